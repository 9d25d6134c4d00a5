// The explosion tool: the player places payloads at points of the world one
// after the other, with no aim, power or fuse. A square cursor follows the
// target helper, "FuseNext" cycles through four weapon items, and each
// confirmed point drops the item datum's payload there with the chosen item
// in the drop record's last word; the gadget then completes and targets
// again until the player cancels. There is no fit test.
#pragma once

#include "grubs/Gadgets/BaseGadget.h"
#include "grubs/Gadgets/GadgetHelper.h"
#include "grubs/Gadgets/TargetHelper.h"
#include "grubs/framework/PropertyInput.h"

class ExplosionToolGadget : public BaseGadget
{
    QOR_DECLARE_TASK_CLASS(ExplosionToolGadget, XEntityClass)

public:
    enum eState : uint32_t
    {
        kExplosionToolStart = 0,
        kExplosionToolShow,
        kExplosionToolTargeting,
        kExplosionToolRestart,
        kExplosionToolIdle,
    };
    static constexpr uint32_t kItemCount = 4;
    static const int32_t s_aItems[kItemCount];
    static constexpr const char* kCursor = "ReticleSquare";
    struct Data
    {
        uint32_t m_State;
        PropertyInput<6> m_Input;
        uint32_t m_ItemIndex;
    };

    class TargetCallback : public TargetHelperCallback
    {
    public:
        bool IsValidTarget(float x, float y) override { return true; }
    };

    ExplosionToolGadget();
    void Initialise() override;
    void Shutdown() override;
    uint32_t GetDataSize() override { return sizeof(Data) + BaseGadget::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void Unequip() override;
    void Equip() override;
    void DisableControls() override;
    void Process(GadgetUpdate& rUpdate) override;

    uint32_t GetState() const { return m_Ed.m_State; }
    uint32_t GetItemIndex() const { return m_Ed.m_ItemIndex; }
    PropertyInput<6>& GetToolInput() { return m_Ed.m_Input; }

private:
    static bool OnInputEvent(void* pUserData, const PropertyInputEvent& rEvent);
    void AdvanceState();
    void CycleItem();
    void DropAtCursor();
    bool IsChained() const { return (m_Ld.m_Flags & kFlag_Chained) != 0; }
    static void ClearMovement(GadgetUpdate& rUpdate);

    Data m_Ed = {};
    TargetCallback m_Callback;
    HelperLink m_Link{"ExplosionToolGadget", kInputLink_Channel};
};

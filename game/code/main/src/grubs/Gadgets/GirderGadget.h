// Builds a girder: a beam taken from the girder manager's pool is held
// under the target cursor, turned in 28 steps per turn with "RotateCW", and
// fixed when the player confirms a spot the girder itself reports valid.
// The gadget only drives the placement; the girders, their validity and
// their look belong to the girder manager, reached through the pool hooks
// (EquipChecks.h). With no free girder (or no girder manager) the first
// attempt is refused once and nothing is built. Main thread.
#pragma once

#include "grubs/Gadgets/BaseGadget.h"
#include "grubs/Gadgets/GadgetTargetCallback.h"
#include "grubs/Gadgets/UtilityGadgetInput.h"

class GirderGadget : public BaseGadget
{
    QOR_DECLARE_TASK_CLASS(GirderGadget, XEntityClass)

public:
    enum eState : uint32_t
    {
        kState_Ready = 0,
        kState_Placing,
        kState_Done,
    };
    enum : uint32_t
    {
        kInput_RotateCW = 0,
        kInput_EquipPanel = 1, // mapped, not acted upon
    };
    enum : uint8_t
    {
        kGirderFlag_Held = 0x01,
    };
    static constexpr uint32_t kAngleSteps = 28;
    // 2 pi / 28 as a float.
    static constexpr float kAngleStep = 0.22439947724342346f;
    // How far above the remembered target (or the grub) a girder starts.
    static constexpr float kStartRaise = 15.0f;
    static constexpr int32_t kMaxGirders = 16;

    struct Data
    {
        uint32_t m_State;
        PropertyInput<2> m_Input;
        int32_t m_GirderIndex;
        uint32_t m_AngleStep;
        float m_Factor;
        float m_Point[2];
        uint8_t m_Flags;
        uint8_t m_Pad[3];
    };
    static_assert(sizeof(Data) == 44, "the girder gadget's snapshot block");

    using TargetCallback = GadgetTargetCallback<GirderGadget>;

    void Initialise() override;
    void Shutdown() override;
    uint32_t GetDataSize() override { return sizeof(Data) + BaseGadget::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void Unequip() override;
    void Equip() override;
    void Process(GadgetUpdate& rUpdate) override;

    virtual void NextState();
    virtual void GetStartPoint(float* pPoint);
    virtual void BeginPlacing(const float* pPoint);
    virtual void EndPlacing(bool bPlaced);
    // Asked by the target helper: the held girder's own valid-place flag.
    bool IsValidTarget(float x, float y);

    const Data& GetOwnData() const { return m_Gd; }
    UtilityGadgetInput<2>& GetControls() { return m_Controls; }

private:
    void Track();
    bool IsHeld() const { return (m_Gd.m_Flags & kGirderFlag_Held) != 0; }

    Data m_Gd = {};
    UtilityGadgetInput<2> m_Controls;
    TargetCallback m_TargetCallback{this};

public:
    GirderGadget();
};

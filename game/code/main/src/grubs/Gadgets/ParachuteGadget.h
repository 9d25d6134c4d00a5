// The parachute: opened by the player in the air, or by itself when the
// grub falls fast, it slows the grub to a steady sink, lets the wind carry
// it, lets the player steer left and right and push up or down a little,
// and closes when the grub touches anything. While descending the player
// may chain a drill or the jetpack. It adds no body: it asks the grub for a
// push and a damping factor through the update record, and sets the grub's
// velocity where it must. The tracked block is the snapshot. Main thread.
#pragma once

#include <cstdint>

#include "grubs/Gadgets/BaseGadget.h"
#include "grubs/Gadgets/GadgetHelper.h"
#include "grubs/framework/EquipFilter.h"

class ParachuteGadget : public BaseGadget
{
    QOR_DECLARE_TASK_CLASS(ParachuteGadget, XEntityClass)

public:
    enum eState : int32_t
    {
        kState_Ready = 0,
        kState_Opening,
        kState_Descending,
        kState_Ending,
        kState_Finished,
    };
    enum eInput : uint32_t
    {
        kIn_Fire = 0,
        kIn_AltFire,
        kIn_WalkLeftRight,
        kIn_AimUpDown,
        kIn_EquipPanel,
    };
    struct Data
    {
        int32_t m_State;
        PropertyInput<5> m_Input;
        uint8_t m_ChainArmed;
        uint8_t m_Pad[3];
    };
    static constexpr uint32_t kDataSize = 40;

    ParachuteGadget();

    void Initialise() override;
    void Shutdown() override;
    uint32_t GetDataSize() override { return kDataSize + BaseGadget::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void RegisterProperties() override;
    void Unequip() override;
    void Equip() override;
    void DisableControls() override;
    void Process(GadgetUpdate& rUpdate) override;

    const Data& GetParachuteData() const { return m_Ld; }
    PropertyInput<5>& GetParachuteInput() { return m_Ld.m_Input; }
    EquipFilter& GetChainFilter() { return m_ChainFilter; }

private:
    static bool OnParachuteInputEvent(void* pUserData, const PropertyInputEvent& rEvent);
    void ReadyStep(GadgetUpdate& rUpdate);
    void OpeningStep(GadgetUpdate& rUpdate);
    void DescendingStep(GadgetUpdate& rUpdate);
    void Close(GadgetUpdate& rUpdate);
    void EndStep(GadgetUpdate& rUpdate);
    void StopLoop();
    float GrubValue(const char* pszName, float fDefault) const;
    void ZeroPadding();

    Data m_Ld;
    EquipFilter m_ChainFilter;
    HelperLink m_OwnLink{"ParachuteGadget", kInputLink_Channel};
};

static_assert(sizeof(ParachuteGadget::Data) == ParachuteGadget::kDataSize, "the parachute's tracked block");

// The jetpack: after take-off the grub flies, steered left and right and
// thrusting upward, each thrust burning fuel, until the player presses fire
// again, the fuel runs out, the turn ends or the grub sinks below the water.
// While flying the player may chain a drill or a parachute from the weapon
// panel. It adds no body: it asks the grub for a push and a facing through
// the update record. The tracked block is the snapshot. Main thread only.
#pragma once

#include <cstdint>

#include "grubs/Gadgets/BaseGadget.h"
#include "grubs/Gadgets/GadgetHelper.h"
#include "grubs/framework/EquipFilter.h"

class JetpackGadget : public BaseGadget
{
    QOR_DECLARE_TASK_CLASS(JetpackGadget, XEntityClass)

public:
    enum eState : int32_t
    {
        kState_Ready = 0,
        kState_Starting,
        kState_Flying,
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
        uint8_t m_Deployed;
        uint8_t m_InfiniteFuel;
        uint8_t m_ChainArmed;
        uint8_t m_Pad0;
        float m_Fuel;
        float m_HorizontalThrust;
        float m_VerticalThrust;
        uint8_t m_Thrusting;
        uint8_t m_WasThrusting;
        uint8_t m_Pad1[2];
    };
    static constexpr uint32_t kDataSize = 56;

    JetpackGadget();

    void Initialise() override;
    void Shutdown() override;
    uint32_t GetDataSize() override { return kDataSize + BaseGadget::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void Unequip() override;
    void Equip() override;
    void DisableControls() override;
    void Process(GadgetUpdate& rUpdate) override;
    void OnTurnEnd() override;

    // The grub's avatar configuration: both flags false while flying.
    void GetGadgetData(bool* pFlags) const;
    // The key of the held loop effect: "BoostFX" while thrusting upward.
    const char* GetLoopEffectKey() const { return m_Ld.m_Thrusting ? "BoostFX" : "LoopFX"; }

    const Data& GetJetpackData() const { return m_Ld; }
    PropertyInput<5>& GetJetpackInput() { return m_Ld.m_Input; }
    EquipFilter& GetChainFilter() { return m_ChainFilter; }

private:
    static bool OnJetpackInputEvent(void* pUserData, const PropertyInputEvent& rEvent);
    void ReadyStep(GadgetUpdate& rUpdate);
    void StartStep(GadgetUpdate& rUpdate);
    void FlyingStep(GadgetUpdate& rUpdate);
    void EndStep(GadgetUpdate& rUpdate);
    void BurnFuel(float x);
    void ApplyThrust(GadgetUpdate& rUpdate);
    void StopSounds();
    void StopJetpack(GadgetUpdate& rUpdate);
    float GrubValue(const char* pszName, float fDefault) const;
    void ZeroPadding();

    Data m_Ld;
    EquipFilter m_ChainFilter;
    HelperLink m_OwnLink{"JetpackGadget", kInputLink_Channel};
};

static_assert(sizeof(JetpackGadget::Data) == JetpackGadget::kDataSize, "the jetpack's tracked block");

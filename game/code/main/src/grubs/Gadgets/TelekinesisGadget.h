// Picks up a scenery object at a distance and sets it down elsewhere: the
// grub aims, fires an unseen grabbing probe along the aim, and the first
// physics object the probe touches is taken; the player then places a ghost
// of it with the target cursor (turning it in 15-degree steps) within a
// largest distance of where it stood. On confirmation the object vanishes
// where it was and shows up at the new place. A fixed-step state machine
// whose waits are absolute game times; main thread.
#pragma once

#include "grubs/Gadgets/BaseGadget.h"
#include "grubs/Gadgets/CarriedObject.h"
#include "grubs/Gadgets/GadgetTargetCallback.h"
#include "grubs/Gadgets/StrikeWorld.h"
#include "grubs/Gadgets/UtilityGadgetInput.h"

class TelekinesisGadget : public BaseGadget
{
    QOR_DECLARE_TASK_CLASS(TelekinesisGadget, XEntityClass)

public:
    enum eState : uint32_t
    {
        kState_Aiming = 0,
        kState_Flight,
        kState_Placing,
        kState_Move,
        kState_Parked,
        kState_Appear,
        kState_WaitTimer,
        kState_Ended,
    };
    enum : uint32_t
    {
        kControl_Fire = 0,
        kControl_RotateCW = 1,
    };
    // The placement probe's category mask and the turn of one press.
    static constexpr uint32_t kPlaceMask = 0x4FFF;
    static constexpr float kRotationStep = 0.2617993950843811f;

    struct Data
    {
        StrikeAvatar m_Probe;
        StrikeAvatar m_Grabbed;
        uint32_t m_State;
        PropertyInput<2> m_Input;
        float m_AimAngle;
        float m_Speed;
        uint32_t m_ExpiryTime;
        uint8_t m_TargetValid;
        uint8_t m_Moved;
        uint8_t m_Pad0[2];
        float m_Rotation;
        float m_PickupAngle;
        float m_SavedMass;
        float m_PlacementX, m_PlacementY;
        float m_ReleaseTime;
        int32_t m_ActivityKey;
    };

    using TargetCallback = GadgetTargetCallback<TelekinesisGadget>;

    TelekinesisGadget();
    ~TelekinesisGadget() override;
    void Initialise() override;
    void Shutdown() override;
    uint32_t GetDataSize() override { return sizeof(Data) + BaseGadget::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void Unequip() override;
    void Equip() override;
    void DisableControls() override;
    void Process(GadgetUpdate& rUpdate) override;
    void OnTurnEnd() override;

    // The placement test the target helper asks: the grabbed object's shape,
    // turned by the rotation, fits at the point and the point lies within
    // "MaxDistance" of the object. The object's probe pose and broadphase
    // box are left as found.
    bool IsValidTarget(float x, float y);

    const Data& GetOwnData() const { return m_Tk; }
    CarriedObject& GetCarried() { return m_Carried; }
    UtilityGadgetInput<2>& GetControls() { return m_Controls; }

private:
    void Aim(GadgetUpdate& rUpdate);
    void Fly(GadgetUpdate& rUpdate);
    void HitTest();
    void Grab(const StrikeAvatar& Object);
    void Place();
    void Move();
    void ReleaseObject();
    void Restore();
    void End();
    void StopLoop();
    void KillProbeEffect();
    void BeginActivity(int32_t Value);
    void EndActivity();
    void OwnerPosition(float* pX, float* pY) const;
    bool IsTurnOver() const;

    Data m_Tk;
    int32_t m_ProbeEffect = -1;
    QorPtr<BaseSound> m_Loop;
    CarriedObject m_Carried;
    TargetCallback m_TargetCallback{this};
    UtilityGadgetInput<2> m_Controls;
};

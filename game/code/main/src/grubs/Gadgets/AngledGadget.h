// The base of every gadget that the grub aims with the aim angle helper and
// fires along the aim (the projectile and direct-fire gadgets): an eleven
// state machine that Process runs once per logical step, one virtual
// handler per state, and AdvanceState, which each subclass defines to walk
// the states in its own order. The defaults keep the aim pose and the aim
// up to date, wait for Fire to be released, show and hide the reticle and
// power bar, wait out the reset delay after a shot and finish.
//
// Times are absolute deadlines on the logic clock, checked once per 33 ms
// step. The tracked block is m_Ad (state, launch time, reset time).
#pragma once

#include "grubs/Gadgets/BaseGadget.h"

class AngledGadget : public BaseGadget
{
    QOR_DECLARE_TASK_CLASS(AngledGadget, XEntityClass)

public:
    enum eState : uint32_t
    {
        kDead = 0,
        kReady,
        kTargetStart,
        kTargeting,
        kWaitRelease,
        kAiming,
        kCharging,
        kFiring,
        kFired,
        kResetting,
        kFinishing,
    };
    struct Data
    {
        uint32_t m_State;
        uint32_t m_LaunchTime;
        uint32_t m_ResetTime;
    };

    void Initialise() override;
    uint32_t GetDataSize() override { return sizeof(Data) + BaseGadget::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void RegisterProperties() override;
    void Unequip() override;
    void Equip() override;
    void Process(GadgetUpdate& rUpdate) override;
    void OnTurnEnd() override;

    virtual void AdvanceState() {}
    virtual void OnReady(GadgetUpdate& rUpdate) { UpdateAimPose(); }
    virtual void OnTargetStart(GadgetUpdate& rUpdate) { UpdateAimPose(); }
    virtual void OnTargeting(GadgetUpdate& rUpdate) { UpdateAimPose(); }
    virtual void OnWaitRelease(GadgetUpdate& rUpdate);
    virtual void OnAiming(GadgetUpdate& rUpdate);
    virtual void OnCharging(GadgetUpdate& rUpdate);
    virtual void OnFiring(GadgetUpdate& rUpdate) { UpdateAimPose(); }
    virtual void OnFired(GadgetUpdate& rUpdate);
    virtual void FinishShot();
    virtual void OnResetting(GadgetUpdate& rUpdate);
    virtual void StopFireEffects() {}
    virtual void OnFinishing(GadgetUpdate& rUpdate);

    // Reads the aim and places the reticle along the launch direction.
    void UpdateAim(GadgetUpdate& rUpdate);

    uint32_t GetState() const { return m_Ad.m_State; }
    void SetState(uint32_t State) { m_Ad.m_State = State; }
    uint32_t GetLaunchTime() const { return m_Ad.m_LaunchTime; }
    void SetLaunchTime(uint32_t Time) { m_Ad.m_LaunchTime = Time; }
    uint32_t GetResetTime() const { return m_Ad.m_ResetTime; }
    const Data& GetAngledData() const { return m_Ad; }

protected:
    // The aim value of the current wedge (angle / 180).
    float GetAimValue() const;
    // The launch direction and offset for the facing and aim value, and
    // the owner avatar's position.
    void GetLaunch(int32_t Facing, float fAim, float* pDirection, float* pOffset) const;
    void GetAvatarPosition(float* pX, float* pY) const;
    // Clears the walk, jump and move permissions (those a payload under
    // control may also veto).
    static void ClearMovement(GadgetUpdate& rUpdate);
    void ShowHud(int32_t Component, bool bShow);

    Data m_Ad = {};
};

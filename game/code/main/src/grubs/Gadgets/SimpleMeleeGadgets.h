// The four melee weapons that keep the base's strike cycle and change only
// a few of its hooks: the prod (a short sideways shove), the hammer (a blow
// along the aim, also in the air), the baseball bat (an aimed swing with a
// reticle) and the knockout, which knocks grubs out instead of striking
// them. Their snapshots are the melee block; the knockout's effect ids are
// presentation and stay outside it.
#pragma once

#include "grubs/Gadgets/MeleeGadget.h"

class ProdGadget : public MeleeGadget
{
    QOR_DECLARE_TASK_CLASS(ProdGadget, XEntityClass)

public:
    uint32_t GetStrikeStory() override { return MakeStory("Payload ProdRound"); }
    void GetPushDelta(const GadgetUpdate& rUpdate, float* pPush) override;
    void Launch(GadgetUpdate& rUpdate) override;
    void Unequip() override;
};

class HammerGadget : public MeleeGadget
{
    QOR_DECLARE_TASK_CLASS(HammerGadget, XEntityClass)

public:
    uint32_t GetStrikeStory() override { return MakeStory("Payload HammerRound"); }
    // (sin a, -cos a) of the aim angle the helper holds.
    void GetPushDelta(const GadgetUpdate& rUpdate, float* pPush) override;
    // Fires without the contact flag: the hammer strikes in the air too.
    void UpdateReady(GadgetUpdate& rUpdate) override;
    void OnStrikeHit() override;
    void OnStrikeMissed() override;
};

class BaseballBatGadget : public MeleeGadget
{
    QOR_DECLARE_TASK_CLASS(BaseballBatGadget, XEntityClass)

public:
    uint32_t GetStrikeStory() override { return MakeStory("Payload BaseballBatRound"); }
    // (sin a, cos a) of the aim angle.
    void GetPushDelta(const GadgetUpdate& rUpdate, float* pPush) override;
    void UpdateReady(GadgetUpdate& rUpdate) override;
    void Launch(GadgetUpdate& rUpdate) override;
    void OnStrikeHit() override;
    void OnStrikeMissed() override;
    void OnGrubStruck(float fContactX, float fContactY, StrikeAvatar Grub) override;
    void Equip() override;
    void Unequip() override;
};

class KnockoutGadget : public MeleeGadget
{
    QOR_DECLARE_TASK_CLASS(KnockoutGadget, XEntityClass)

public:
    static constexpr uint32_t kMaxKeptEffects = 16;

    void Initialise() override;
    void Shutdown() override;
    void Unequip() override;
    uint32_t GetStrikeStory() override { return MakeStory("Payload KnockoutRound"); }
    void UpdateLaunching(GadgetUpdate& rUpdate) override;
    void Strike(GadgetUpdate& rUpdate) override;
    void StrikeTargets(GadgetUpdate& rUpdate, uint32_t Story, float fPushX, float fPushY) override;
    void OnGrubStruck(float fContactX, float fContactY, StrikeAvatar Grub) override;

    uint32_t GetKeptEffectCount() const { return m_EffectCount; }

private:
    // Every knock-out effect a use starts, one per grub, stopped together.
    void StopEffects();

    int32_t m_aEffects[kMaxKeptEffects];
    uint16_t m_aEffectAvatars[kMaxKeptEffects];
    uint32_t m_EffectCount = 0;
};

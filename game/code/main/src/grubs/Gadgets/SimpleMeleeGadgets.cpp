/*
 * Supplies four melee weapons as small changes to the base's cycle of ready, launch and strike.
 * Ready updates decide when to call Trigger, the push methods give the direction of the blow, and
 * the hit and miss callbacks pick a sound. The knockout replaces the strike itself: it goes
 * through the touched avatars, knocks out unshielded grubs and hands over to the base once it
 * meets an object. Sounds and effects depend on MeleePresenting, while the knocking out does not.
 */
#include "grubs/Gadgets/SimpleMeleeGadgets.h"

#include "grubs/Gadgets/AimAngleHelper.h"
#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GadgetIds.h"
#include "grubs/framework/GameUnit.h"
#include "xmath/XMath.h"

QOR_IMPLEMENT_TASK_CLASS(ProdGadget, MeleeGadget, XEntityClass, &CLSID_ProdGadget, &g_GameUnit)
QOR_IMPLEMENT_TASK_CLASS(HammerGadget, MeleeGadget, XEntityClass, &CLSID_HammerGadget, &g_GameUnit)
QOR_IMPLEMENT_TASK_CLASS(BaseballBatGadget, MeleeGadget, XEntityClass, &CLSID_BaseballBatGadget, &g_GameUnit)
QOR_IMPLEMENT_TASK_CLASS(KnockoutGadget, MeleeGadget, XEntityClass, &CLSID_KnockoutGadget, &g_GameUnit)

namespace
{
// Places the sound at the avatar that owns the gadget, not at whatever was struck.
void PlayAtOwner(const MeleeGadget& rGadget, const char* pszSound)
{
    if (!MeleePresenting())
        return;
    float x = 0.0f, y = 0.0f;
    StrikeWorld::GetPosition(rGadget.GetOwnerAvatar(), &x, &y);
    GetStrikeHooks().PlaySound(pszSound, x, y);
}

const char kBatHit[] = "SoundBankGame_BBALLBAT_HIT";
const char kBatMiss[] = "SoundBankGame_BBALLBAT_MISS";
} // namespace

// Prod.
void ProdGadget::GetPushDelta(const GadgetUpdate& rUpdate, float* pPush)
{
    // A mostly level shove: a facing sign of -1 gives (-1, 0.2), so the small vertical part is the
    // same on both sides.
    pPush[0] = FacingSign(rUpdate.m_Facing);
    pPush[1] = 0.2f;
}

void ProdGadget::Launch(GadgetUpdate& rUpdate)
{
    MeleeGadget::Launch(rUpdate);
    PlayAtOwner(*this, "SoundBankGame_PROD");
}

void ProdGadget::Unequip()
{
    MeleeGadget::Unequip();
    HideReticleAndPower();
}

// Hammer.
void HammerGadget::GetPushDelta(const GadgetUpdate& rUpdate, float* pPush)
{
    // The negated cosine turns the vertical part against the bat's: a sine of 0 and a cosine of 1
    // give (0, -1) here and (0, 1) there.
    float s = 0.0f, c = 1.0f;
    AimSinCos(rUpdate.m_Facing, &s, &c);
    pPush[0] = s;
    pPush[1] = -c;
}

void HammerGadget::UpdateReady(GadgetUpdate& rUpdate)
{
    if (CanDeploy(rUpdate) && !IsTurnEnding() && HasDeploymentsLeft() && IsFireEvent())
        Trigger(rUpdate);
}

void HammerGadget::OnStrikeHit() { PlayAtOwner(*this, kBatHit); }
void HammerGadget::OnStrikeMissed() { PlayAtOwner(*this, kBatMiss); }

// Baseball bat.
void BaseballBatGadget::GetPushDelta(const GadgetUpdate& rUpdate, float* pPush)
{
    float s = 0.0f, c = 1.0f;
    AimSinCos(rUpdate.m_Facing, &s, &c);
    pPush[0] = s;
    pPush[1] = c;
}

void BaseballBatGadget::UpdateReady(GadgetUpdate& rUpdate)
{
    // Losing contact or running out of deployments also has to take down the reticle, since this
    // path returns before it is placed again.
    if (!(CanDeploy(rUpdate) && !IsTurnEnding() && HasDeploymentsLeft() && rUpdate.m_Contact))
    {
        HideReticleAndPower();
        return;
    }
    GadgetHooks& rHooks = GetGadgetHooks();
    if (MeleePresenting())
        rHooks.SetHudComponent(kHudComponent_Reticle, true);
    // The angle is brought up to date first, so the reticle and a swing triggered in this same
    // update use the new aim.
    if (m_AimAngleHelper)
        m_AimAngleHelper->Process(rUpdate);
    PlaceAimReticle(rUpdate.m_Facing);
    if (IsFireEvent())
        Trigger(rUpdate);
}

void BaseballBatGadget::Launch(GadgetUpdate& rUpdate)
{
    MeleeGadget::Launch(rUpdate);
    ClearMovement(rUpdate);
    if (MeleePresenting())
        GetGadgetHooks().SetHudComponent(kHudComponent_Reticle, false);
}

void BaseballBatGadget::OnStrikeHit() { PlayAtOwner(*this, kBatHit); }
void BaseballBatGadget::OnStrikeMissed() { PlayAtOwner(*this, kBatMiss); }

void BaseballBatGadget::OnGrubStruck(float fContactX, float fContactY, StrikeAvatar Grub)
{
    if (MeleePresenting())
        GetStrikeHooks().PlayEffect(ReadText("BlastEffect"), fContactX, fContactY);
}

void BaseballBatGadget::Equip()
{
    MeleeGadget::Equip();
    if (MeleePresenting())
        GetGadgetHooks().ShowPrompt(kPrompt_Aim, true);
}

void BaseballBatGadget::Unequip()
{
    MeleeGadget::Unequip();
    HideReticleAndPower();
}

// Knockout.
void KnockoutGadget::Initialise()
{
    MeleeGadget::Initialise();
    // Ids are forgotten here, not stopped; -1 marks an empty effect slot and 0xFFFF an empty
    // avatar slot.
    m_EffectCount = 0;
    for (uint32_t i = 0; i < kMaxKeptEffects; ++i)
    {
        m_aEffects[i] = -1;
        m_aEffectAvatars[i] = 0xFFFF;
    }
}

void KnockoutGadget::Shutdown()
{
    // Covers a shutdown that was not preceded by Unequip; after an Unequip the count is already
    // zero and nothing is stopped twice.
    StopEffects();
    MeleeGadget::Shutdown();
}

void KnockoutGadget::Unequip()
{
    MeleeGadget::Unequip();
    StopEffects();
}

void KnockoutGadget::StopEffects()
{
    for (uint32_t i = 0; i < m_EffectCount; ++i)
        if (m_aEffects[i] >= 0)
            GetStrikeHooks().StopEffect(m_aEffects[i]);
    for (uint32_t i = 0; i < kMaxKeptEffects; ++i)
    {
        m_aEffects[i] = -1;
        m_aEffectAvatars[i] = 0xFFFF;
    }
    m_EffectCount = 0;
}

void KnockoutGadget::UpdateLaunching(GadgetUpdate& rUpdate)
{
    ClearMovement(rUpdate);
    rUpdate.m_Busy = 1;
    // The active grub's own reaction ended the turn: no strike.
    if (GetStrikeHooks().IsTurnInterrupted())
    {
        Trigger(rUpdate);
        return;
    }
    if (m_Md.m_Timer == 0)
    {
        Strike(rUpdate);
        Trigger(rUpdate);
    }
}

// The story is made before the contacts are read because it is handed to the base if an object was
// touched, and it is released after that last use. Grubs knocked out here take neither the story
// nor the push.
void KnockoutGadget::Strike(GadgetUpdate& rUpdate)
{
    PlayAtOwner(*this, "Fendle/Utilities/KnockoutSwing");
    const uint32_t Story = GetStrikeStory();
    float afPush[2] = {0.0f, 0.0f};
    GetPushDelta(rUpdate, afPush);
    StrikeTargets(rUpdate, Story, afPush[0], afPush[1]);
    GetStoryHooks().Release(Story);
}

void KnockoutGadget::StrikeTargets(GadgetUpdate& rUpdate, uint32_t Story, float fPushX, float fPushY)
{
    StrikeHooks& rStrike = GetStrikeHooks();
    StrikeContact Contact;
    while (StrikeWorld::PopInteraction(m_Md.m_StrikeAvatar, Contact))
    {
        if (!Contact.m_bValid)
            continue;
        const uint32_t uCategory = StrikeWorld::GetCategory(Contact.m_Sensor, Contact.m_Other);
        if (uCategory == kCategory_Object)
        {
            // The rest of the touched avatars go the base's way.
            MeleeGadget::StrikeTargets(rUpdate, Story, fPushX, fPushY);
            return;
        }
        if (uCategory != kCategory_Grub || !GetGadgetHooks().HasTeamLogic())
            continue;
        const int32_t Ident = rStrike.GetGrubOfAvatar(Contact.m_Other.m_Index);
        if (Ident < 0)
            continue;
        float x = 0.0f, y = 0.0f;
        StrikeWorld::GetPosition(Contact.m_Other, &x, &y);
        // Called before the shield test, so a shielded grub still gets the effect but is not
        // knocked out and makes no impact sound.
        OnGrubStruck(x, y, Contact.m_Other);
        if (rStrike.IsGrubShielded(Ident))
            continue;
        rStrike.KnockOutGrub(Ident);
        if (MeleePresenting())
            rStrike.PlaySound("Fendle/Utilities/KnockoutImpact", x, y);
    }
}

void KnockoutGadget::OnGrubStruck(float fContactX, float fContactY, StrikeAvatar Grub)
{
    if (!MeleePresenting())
        return;
    // One effect per grub for the whole use, every one of them kept so
    // that all stop together.
    for (uint32_t i = 0; i < m_EffectCount; ++i)
        if (m_aEffectAvatars[i] == Grub.m_Index)
            return;
    // With 16 slots, a seventeenth grub is still knocked out by StrikeTargets; it just gets no
    // effect.
    if (m_EffectCount >= kMaxKeptEffects)
        return;
    const int32_t Id = GetStrikeHooks().StartEffect("KnockOutFireFX", fContactX, fContactY, nullptr);
    if (Id < 0)
        return;
    // Both arrays are filled at the same index and the count goes up last, so a failed start takes
    // up no slot and can be tried again on a later contact.
    m_aEffects[m_EffectCount] = Id;
    m_aEffectAvatars[m_EffectCount] = Grub.m_Index;
    ++m_EffectCount;
}

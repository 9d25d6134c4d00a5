/*
 * Turns one launch into a single blow or a run of repair strikes. UpdateLaunching steps through
 * m_Wd.m_Phase: it waits for the melee timer, lets StrikeTargets fill in the target, then hands a
 * damageable one to Strike and a repairable one to UpdateRepair. Anything else goes straight to
 * the done phase, where Trigger is called. The target is kept between updates, so both handlers
 * check that it is still valid before using it.
 */
#include "grubs/Gadgets/WrenchGadget.h"

#include <cmath>
#include <cstring>

#include "grubs/Gadgets/AimAngleHelper.h"
#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GadgetIds.h"
#include "grubs/World/BaseSound.h"
#include "grubs/framework/GameUnit.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(WrenchGadget, MeleeGadget, XEntityClass, &CLSID_WrenchGadget, &g_GameUnit)

WrenchGadget::WrenchGadget() = default;
// The header only forward-declares BaseSound, while here its full type is known for destroying
// m_RepairSound.
WrenchGadget::~WrenchGadget() = default;

void WrenchGadget::ResetTarget()
{
    m_Wd.m_Phase = kPhase_Choose;
    m_Wd.m_TargetCategory = kWrench_InvalidTarget;
    m_Wd.m_TargetPoint[0] = m_Wd.m_TargetPoint[1] = 0.0f;
    // UpdateLaunching relies on this default handle failing IsValid to tell that nothing was
    // chosen.
    m_Wd.m_TargetAvatar = StrikeAvatar();
}

void WrenchGadget::Initialise()
{
    MeleeGadget::Initialise();
    // It reports what it can hit or mend and the obstacles in the way.
    const uint32_t uReport = (1u << kWrench_Damageable) | (1u << kWrench_Repairable) | (1u << kWrench_Obstacle);
    // The mask is 1 | 2 | 4 = 7, the same three categories StrikeTargets accepts; landscape is
    // left out.
    StrikeWorld::Resense(m_Md.m_StrikeAvatar, "WrenchSensor", "<WrenchAvatar>", 0u, uReport);
    ResetTarget();
    m_Wd.m_StrikesLeft = 0;
    m_RepairSound = BaseSound::CreateChild(this, "");
}

void WrenchGadget::Shutdown()
{
    // The sound has to be stopped while the pointer is still held, as StopRepairSound does nothing
    // once it is null.
    StopRepairSound();
    m_RepairSound = nullptr;
    MeleeGadget::Shutdown();
}

uint32_t WrenchGadget::GetDataSize() { return kWrenchDataSize + MeleeGadget::GetDataSize(); }

uint32_t WrenchGadget::SaveData(uint8_t* pDest)
{
    // The block is copied as raw bytes, so a stray pad value would make equal states save
    // differently.
    m_Wd.m_TargetAvatar.m_Pad = 0;
    std::memcpy(pDest, &m_Wd, kWrenchDataSize);
    return kWrenchDataSize + MeleeGadget::SaveData(pDest + kWrenchDataSize);
}

uint32_t WrenchGadget::LoadData(const uint8_t* pSource)
{
    std::memcpy(static_cast<void*>(&m_Wd), pSource, kWrenchDataSize);
    return kWrenchDataSize + MeleeGadget::LoadData(pSource + kWrenchDataSize);
}

void WrenchGadget::StopRepairSound()
{
    if (m_RepairSound && m_RepairSound->IsPlaying())
        m_RepairSound->Stop(1);
}

void WrenchGadget::Unequip()
{
    MeleeGadget::Unequip();
    StopRepairSound();
    HideReticleAndPower();
}

void WrenchGadget::Equip()
{
    MeleeGadget::Equip();
    if (MeleePresenting())
        GetGadgetHooks().ShowPrompt(kPrompt_Aim, true);
}

void WrenchGadget::GetPushDelta(const GadgetUpdate& rUpdate, float* pPush)
{
    float s = 0.0f, c = 1.0f;
    AimSinCos(rUpdate.m_Facing, &s, &c);
    pPush[0] = s;
    pPush[1] = -c;
}

void WrenchGadget::OnGrubStruck(float fContactX, float fContactY, StrikeAvatar Grub)
{
    if (MeleePresenting())
        GetStrikeHooks().PlayEffect(ReadText("BlastEffect"), fContactX, fContactY);
}

void WrenchGadget::UpdateReady(GadgetUpdate& rUpdate)
{
    if (m_AimAngleHelper)
        m_AimAngleHelper->Process(rUpdate);
    PlaceAimReticle(rUpdate.m_Facing);
    MeleeGadget::UpdateReady(rUpdate);
}

void WrenchGadget::Launch(GadgetUpdate& rUpdate)
{
    MeleeGadget::Launch(rUpdate);
    // StrikeTargets writes the target only when a contact qualifies, so without this reset a miss
    // would reuse the target of the previous launch.
    ResetTarget();
    // Counts repair strikes; a blow ignores it. From 3, UpdateRepair strikes and lowers it to 2,
    // strikes and lowers it to 1, then strikes a third time and finishes.
    m_Wd.m_StrikesLeft = ReadUnsigned("NumWrenchStrikes");
    QOR_CHECK(m_Wd.m_StrikesLeft > 0, "NumWrenchStrikes > 0 && \"Number of wrench strikes must be greater than 0\"");
    if (m_RepairSound)
        m_RepairSound->SetSoundId(ReadText("RepairSound"));
    if (MeleePresenting())
        GetGadgetHooks().SetHudComponent(kHudComponent_Reticle, false);
}

uint32_t WrenchGadget::GetRepairStrikeTime() const
{
    float fSeconds = GetStrikeHooks().GetAnimLength(GetGrubIdent(), ReadText("LoopAnim"));
    // Written as a negated test so that a NaN length also falls back to one second. A length of 0
    // would leave the timer at 0 and run a repair strike in each update.
    if (!(fSeconds > 0.00001f))
        fSeconds = 1.0f;
    return static_cast<uint32_t>(fSeconds * 1000.0f);
}

void WrenchGadget::UpdateLaunching(GadgetUpdate& rUpdate)
{
    rUpdate.m_Busy = 1;
    switch (m_Wd.m_Phase)
    {
    case kPhase_Choose:
        if (m_Md.m_Timer != 0)
            break;
        PlayFireAnim();
        // Done is set first as the default outcome: no target, or an obstacle, leaves it in place,
        // and the two branches below override it.
        m_Wd.m_Phase = kPhase_Done;
        StrikeTargets(rUpdate, 0, 0.0f, 0.0f);
        if (!StrikeWorld::IsValid(m_Wd.m_TargetAvatar))
            break;
        if (m_Wd.m_TargetCategory == kWrench_Damageable)
            m_Wd.m_Phase = kPhase_Strike;
        else if (m_Wd.m_TargetCategory == kWrench_Repairable)
        {
            if (m_RepairSound && m_RepairSound->GetSoundId()[0])
            {
                float x = 0.0f, y = 0.0f;
                StrikeWorld::GetPosition(GetOwnerAvatar(), &x, &y);
                m_RepairSound->PlayAt(x, y, 0);
            }
            PlayLoopAnim();
            // UpdateRepair strikes when the timer is 0, so the first repair lands one full
            // animation length from now.
            m_Md.m_Timer = GetRepairStrikeTime();
            m_Wd.m_Phase = kPhase_Repair;
        }
        break;
    case kPhase_Strike:
        Strike(rUpdate);
        break;
    case kPhase_Repair:
        UpdateRepair(rUpdate);
        break;
    default:
        Trigger(rUpdate);
        break;
    }
}

// Empties the strike avatar's queue of contacts and keeps the one closest to the aim direction. It
// deals no damage itself and does not use Story or the push arguments.
void WrenchGadget::StrikeTargets(GadgetUpdate& rUpdate, uint32_t Story, float fPushX, float fPushY)
{
    float afAim[2] = {0.0f, 0.0f};
    GetPushDelta(rUpdate, afAim);
    // GetPushDelta gives (sin a, -cos a); flipping y gives (sin a, cos a), which is compared with
    // differences of world positions below.
    afAim[1] = -afAim[1];
    const float fAimLength = std::sqrt(afAim[0] * afAim[0] + afAim[1] * afAim[1]);
    if (fAimLength > 0.0f)
    {
        afAim[0] /= fAimLength;
        afAim[1] /= fAimLength;
    }
    float fBest = -9999.0f;
    const char* pszImpact = ReadText("ImpactSound");
    StrikeContact Contact;
    while (StrikeWorld::PopInteraction(m_Md.m_StrikeAvatar, Contact))
    {
        if (!Contact.m_bValid)
            continue;
        const uint32_t uCategory = StrikeWorld::GetCategory(Contact.m_Sensor, Contact.m_Other);
        if (uCategory == kWrench_Damageable)
        {
            // Comes ahead of the facing and aim tests, so each valid damageable contact gets its
            // effect and sound, though at most one contact becomes the target.
            OnGrubStruck(Contact.m_PointX, Contact.m_PointY, Contact.m_Other);
            if (MeleePresenting())
                StrikeWorld::PassToSoundBot(pszImpact, true);
        }
        else if (uCategory != kWrench_Repairable && uCategory != kWrench_Obstacle)
            continue;
        float ax = 0.0f, ay = 0.0f, cx = 0.0f, cy = 0.0f;
        StrikeWorld::GetPosition(Contact.m_Sensor, &ax, &ay);
        StrikeWorld::GetPosition(Contact.m_Other, &cx, &cy);
        // With the sensor at x = 10, an object at x = 8 passes for facing 0 and fails for any
        // other facing; equal x passes only for a facing other than 0.
        const bool bFacingSide = rUpdate.m_Facing == 0 ? ax > cx : ax <= cx;
        if (!bFacingSide)
            continue;
        float dx = cx - ax, dy = cy - ay;
        const float fLength = std::sqrt(dx * dx + dy * dy);
        if (fLength > 0.0f)
        {
            dx /= fLength;
            dy /= fLength;
        }
        // Both vectors have unit length, so the score is the cosine of the angle between them: aim
        // (1, 0) against an offset of (3, 4), scaled to (0.6, 0.8), scores 0.6. Directions more
        // than a right angle away are dropped, and on a tie the earlier contact stays. Coinciding
        // centres score 0.
        const float fScore = afAim[0] * dx + afAim[1] * dy;
        if (fScore < -0.00001f || !(fScore > fBest))
            continue;
        fBest = fScore;
        m_Wd.m_TargetAvatar = StrikeWorld::Reference(Contact.m_Other);
        m_Wd.m_TargetCategory = uCategory;
        m_Wd.m_TargetPoint[0] = Contact.m_PointX;
        m_Wd.m_TargetPoint[1] = Contact.m_PointY;
    }
}

void WrenchGadget::Strike(GadgetUpdate& rUpdate)
{
    if (QOR_CHECK(StrikeWorld::IsValid(m_Wd.m_TargetAvatar),
                  "m_Ld.m_TargetAvatarHandle.IsValid() && \"Invalid target avatar\""))
    {
        // The story made here is released below, once the strike has been delivered.
        const uint32_t Story = GetStrikeStory();
        float afPush[2] = {0.0f, 0.0f};
        GetPushDelta(rUpdate, afPush);
        DeliverStrike(m_Wd.m_TargetAvatar, Story, 0.0f, 0.0f, afPush[0], afPush[1]);
        GetStoryHooks().Release(Story);
    }
    // Outside the check, so a target that has vanished also ends the attack.
    m_Wd.m_Phase = kPhase_Done;
}

void WrenchGadget::UpdateRepair(GadgetUpdate& rUpdate)
{
    if (!StrikeWorld::IsValid(m_Wd.m_TargetAvatar))
    {
        StopRepairSound();
        m_Wd.m_Phase = kPhase_Done;
        return;
    }
    bool bFinished = false;
    if (m_Md.m_Timer == 0)
    {
        if (MeleePresenting())
            GetStrikeHooks().PlayEffect(ReadText("RepairEffect"), m_Wd.m_TargetPoint[0], m_Wd.m_TargetPoint[1]);
        const uint32_t Story = GetStrikeStory();
        StoryHooks& rStory = GetStoryHooks();
        StoryHelper* pHelper = rStory.GetHelper();
        // Builds a second story from the strike story plus the extra words. Both handles are owned
        // here, so both are released after delivery.
        rStory.Open(pHelper, Story);
        rStory.AppendWords(pHelper, "Shock-Range 0");
        const uint32_t Repair = rStory.Close(pHelper);
        StrikeWorld::DeliverStory(m_Wd.m_TargetAvatar, Repair);
        rStory.Release(Repair);
        rStory.Release(Story);
        if (m_Wd.m_StrikesLeft > 1)
        {
            m_Md.m_Timer = GetRepairStrikeTime();
            --m_Wd.m_StrikesLeft;
        }
        else
            bFinished = true;
    }
    // The object must stay within reach of the strike circle.
    float ax = 0.0f, ay = 0.0f, bx = 0.0f, by = 0.0f;
    StrikeWorld::GetPosition(m_Md.m_StrikeAvatar, &ax, &ay);
    StrikeWorld::GetPosition(m_Wd.m_TargetAvatar, &bx, &by);
    // The reach is tested in each update, between strikes too, so moving away cuts the series
    // short. With radii 3 and 2 the limit is 25: an offset of (3, 4) gives 25 and stays in reach,
    // (4, 4) gives 32 and ends the repair.
    const float fReach = StrikeWorld::GetRadius(m_Md.m_StrikeAvatar) + StrikeWorld::GetRadius(m_Wd.m_TargetAvatar);
    const float dx = bx - ax, dy = by - ay;
    if (bFinished || dx * dx + dy * dy > fReach * fReach)
    {
        StopRepairSound();
        m_Wd.m_Phase = kPhase_Done;
    }
}

/*
 * Runs a held torch through aiming, burning and stopping. UpdateReady follows the aim until a fire
 * event; Launch then resets the per-run state, and UpdateLaunching tests the stop conditions each
 * frame before it calls Strike. Strike passes the aim direction to StrikeTargets, which drains the
 * sensor's contacts and moves the crater-cutting head, and afterwards measures how far the grub
 * got. The methods share m_Td, which is saved as one block of bytes. The sieve is listed in Equip
 * alone and calls back into FilterStoryNode until RemoveSieve withdraws it.
 */
#include "grubs/Gadgets/BlowTorchGadget.h"

#include <cmath>
#include <cstring>

#include "grubs/Director/StoryArchive.h"
#include "grubs/Director/StoryHelper.h"
#include "grubs/Director/StoryLexicon.h"
#include "grubs/Director/StoryNode.h"
#include "grubs/Gadgets/AimAngleHelper.h"
#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GadgetIds.h"
#include "grubs/Gadgets/MovementHooks.h"
#include "grubs/Gadgets/StrikeSeams.h"
#include "grubs/World/BaseSound.h"
#include "grubs/framework/GameUnit.h"
#include "xbase/XDebug.h"
#include "xmath/XMath.h"

QOR_IMPLEMENT_TASK_CLASS(BlowTorchGadget, MeleeGadget, XEntityClass, &CLSID_BlowTorchGadget, &g_GameUnit)

namespace
{
// Every MeleeSensor category but the grub whose turn it is.
constexpr uint32_t kTorchReportBits = 0x1FB;
// Every category but that grub and flames, for the segment test.
constexpr uint32_t kTorchRayMask = 0xFB;
// A turn of 45 degrees takes nine steps. A turn of 7 takes one step to leave 2, which is under the
// step and is then closed by taking the aim itself.
constexpr float kSteerStep = 5.0f;
// Tested on each axis apart, so a move of 0.2 along both still counts as standing still although
// its length is about 0.28.
constexpr float kStillDistance = 0.25f;

float Length(float x, float y) { return QorSqrt(x * x + y * y); }

// The value is unsigned, so the last partial step has to stop at zero and not wrap. Counting from
// 7000, the 212th call leaves 4 and the 213th gives 0.
uint32_t CountDown(uint32_t Value) { return Value > 33 ? Value - 33 : 0; }
} // namespace

HRESULT BlowTorchGadget::Sieve::Evaluate(float& rOut, const StoryNode& rNode, const StoryFilter& rFilter,
                                         IXStream* pLog)
{
    // A sieve with no gadget behind it reports failure and leaves rOut unwritten.
    return m_pGadget ? m_pGadget->FilterStoryNode(rOut, rNode, rFilter, pLog) : E_FAIL;
}

// The sieve is a member, so its pointer back to the gadget stays good for as long as the sieve
// itself exists.
BlowTorchGadget::BlowTorchGadget() { m_Sieve.m_pGadget = this; }

// The story front end was handed the address of a member, so the sieve must be withdrawn before
// that member is destroyed.
BlowTorchGadget::~BlowTorchGadget() { RemoveSieve(); }

void BlowTorchGadget::Initialise()
{
    MeleeGadget::Initialise();
    // The torch reports, without colliding, everything it can melt, strike
    // or catch fire from. Before an item is set up there are no item
    // aspects to read: the avatar gets them when it is equipped.
    StrikeWorld::Resense(m_Md.m_StrikeAvatar, "MeleeSensor", m_pGadgetDatum ? GetStrikeAvatarAspects() : "", 0u,
                         kTorchReportBits);
    // The defaults are not all zero: the angle starts at kUnsetAngle and the idle timer at -1,
    // both meaning that there is no value yet.
    m_Td = TorchData();
    m_Td.m_Melting = 0;
}

void BlowTorchGadget::Shutdown()
{
    RemoveSieve();
    MeleeGadget::Shutdown();
}

uint32_t BlowTorchGadget::GetDataSize() { return kTorchDataSize + MeleeGadget::GetDataSize(); }

uint32_t BlowTorchGadget::SaveData(uint8_t* pDest)
{
    // The block is copied as raw bytes, pads included, so these are cleared to keep leftover
    // values out of the saved data.
    for (StrikeAvatar& rSlot : m_Td.m_TouchedTargets)
        rSlot.m_Pad = 0;
    std::memcpy(pDest, &m_Td, kTorchDataSize);
    return kTorchDataSize + MeleeGadget::SaveData(pDest + kTorchDataSize);
}

uint32_t BlowTorchGadget::LoadData(const uint8_t* pSource)
{
    // The order must mirror SaveData, torch block first. The sieve's listing and the shown fuse
    // time lie outside the block and are not restored by it.
    std::memcpy(static_cast<void*>(&m_Td), pSource, kTorchDataSize);
    return kTorchDataSize + MeleeGadget::LoadData(pSource + kTorchDataSize);
}

void BlowTorchGadget::PostLoad()
{
    // Loading can withdraw the sieve but not list it again: a gadget that comes back in any state
    // but launching has no sieve until the next Equip.
    if (m_Md.m_State != kMeleeState_Launching)
        RemoveSieve();
    MeleeGadget::PostLoad();
}

int32_t BlowTorchGadget::LogicalUpdate(uint32_t uClock)
{
    // A touched target may be struck again ten logical updates after it
    // was first struck.
    for (uint32_t i = 0; i < kMaxCollidableGrubAvatarsToCheck; ++i)
    {
        uint8_t& rCooldown = m_Td.m_TouchCooldowns[i];
        // Read before the countdown, so a cooldown of 1 frees its slot in this same update. A slot
        // filled with 10 drops to 1 over nine updates and is emptied by the tenth.
        const bool bExpired = rCooldown <= 1;
        if (rCooldown != 0)
            --rCooldown;
        if (bExpired && !m_Td.m_TouchedTargets[i].IsEmpty())
            m_Td.m_TouchedTargets[i] = StrikeAvatar();
    }
    return 33;
}

// Target i and cooldown i describe the same slot, so the two arrays must be cleared together.
void BlowTorchGadget::ResetTouchedTargets()
{
    for (uint32_t i = 0; i < kMaxCollidableGrubAvatarsToCheck; ++i)
    {
        m_Td.m_TouchedTargets[i] = StrikeAvatar();
        m_Td.m_TouchCooldowns[i] = 0;
    }
}

void BlowTorchGadget::GetGrubPosition(float* pX, float* pY) const
{
    *pX = *pY = 0.0f;
    StrikeWorld::GetPosition(GetOwnerAvatar(), pX, pY);
}

float BlowTorchGadget::ClassValue(const char* pszName, float fDefault) const
{
    return GetStrikeHooks().GetClassValue(GetGrubIdent(), pszName, fDefault);
}

float BlowTorchGadget::AimAngle(int32_t Facing) const
{
    // With no aim helper the angle is 0, which AngleToDirection turns into (0, 1).
    return m_AimAngleHelper ? m_AimAngleHelper->GetAimAngle(Facing) : 0.0f;
}

void BlowTorchGadget::SetFuseTime(uint32_t FuseTime)
{
    // Remembered so that Strike can tell whether a countdown is on show and clear it once, not
    // every frame.
    m_ShownFuseTime = FuseTime;
    GetGadgetHooks().SetFuseTime(FuseTime);
}

void BlowTorchGadget::Equip()
{
    MeleeGadget::Equip();
    // Only the count is reset, since FilterStoryNode writes the key and a zero total whenever it
    // adds an entry. Launch leaves the count alone, so the totals run on across launches until the
    // next Equip.
    m_Td.m_FilterCount = 0;
    m_Td.m_Melting = m_Td.m_WasMelting = m_Td.m_HeadStarted = m_Td.m_TouchedFlame = 0;
    float x = 0.0f, y = 0.0f;
    GetGrubPosition(&x, &y);
    // Head, reference and last position start together at the grub, so the first distances
    // measured from them begin at zero and not from some earlier place.
    m_Td.m_HeadReference[0] = m_Td.m_LastGrubPosition[0] = m_Td.m_TorchHead[0] = x;
    m_Td.m_HeadReference[1] = m_Td.m_LastGrubPosition[1] = m_Td.m_TorchHead[1] = y;
    m_Td.m_IdleTimer = -1;
    m_Td.m_HeadThreshold = 0.0f;
    m_Td.m_HeadReturnTimer = 0;
    ResetTouchedTargets();

    // The sieve joins the story reader under the lexicon's atom of its name.
    RemoveSieve();
    // Only the story engine's own front end has a reader to list it with
    // (a stand-in behind the story seam has none).
    StoryHelper* pHelper = StoryHelper::GetInstance();
    if (pHelper && GetStoryHooks().GetHelper() != pHelper)
        pHelper = nullptr;
    StoryLexicon* pLexicon = pHelper ? pHelper->GetArchive().GetLexicon() : nullptr;
    // If the lexicon does not know the name, the sieve is not listed and m_pSieveHelper stays
    // null.
    if (const StoryAtom* pAtom = pLexicon ? pLexicon->Find("BlowTorchFilter") : nullptr)
    {
        // The atom stays on the sieve after its removal. A later Equip may list it again under the
        // same atom, while a different one trips the check and leaves it unlisted.
        if (QOR_CHECK(m_Sieve.GetAtom() == nullptr || m_Sieve.GetAtom() == pAtom, "(m_Atom == 0) || (m_Atom == Atom)"))
        {
            m_Sieve.SetAtom(pAtom);
            pHelper->AddSieve(&m_Sieve);
            m_pSieveHelper = pHelper;
        }
    }

    // Makes the first AdvanceTorchHead take the aim at once, where an old angle would be steered
    // away from in steps.
    m_Td.m_TorchAngle = kUnsetAngle;
    if (MeleePresenting())
        GetGadgetHooks().ShowPrompt(kPrompt_Aim, true);
}

void BlowTorchGadget::RemoveSieve()
{
    // Only while the front end it was listed with is still the one running.
    if (m_pSieveHelper && m_pSieveHelper == StoryHelper::GetInstance())
        m_pSieveHelper->RemoveSieve(&m_Sieve);
    // Cleared even when the front end has been replaced, so a stale pointer is not kept and a
    // repeated call does nothing.
    m_pSieveHelper = nullptr;
}

void BlowTorchGadget::Unequip()
{
    MeleeGadget::Unequip();
    SetFuseTime(0);
    HideReticleAndPower();
    RemoveSieve();
    m_Td.m_Melting = m_Td.m_WasMelting = 0;
    m_Td.m_HeadReturnTimer = 0;
}

void BlowTorchGadget::OnTurnEnd()
{
    SetFuseTime(0);
    HideReticleAndPower();
    // A torch that is already launching keeps its state here and is ended by the tests in
    // UpdateLaunching.
    if (m_Md.m_State == kMeleeState_Ready)
        m_Md.m_State = kMeleeState_Finishing;
}

void BlowTorchGadget::AngleToDirection(float fDegrees, float* pDirection)
{
    // The sine comes first, so angles are measured from +y: 0 gives (0, 1), 90 gives (1, 0) and
    // -90 gives (-1, 0).
    XMath::SinCos(fDegrees * 3.1415927f / 180.0f, &pDirection[0], &pDirection[1]);
}

void BlowTorchGadget::GetPushDelta(const GadgetUpdate& rUpdate, float* pPush)
{
    AngleToDirection(AimAngle(rUpdate.m_Facing), pPush);
}

void BlowTorchGadget::PlaceStrikeAvatar(const GadgetUpdate& rUpdate, float fGrubX, float fGrubY)
{
    if (!StrikeWorld::IsValid(m_Md.m_StrikeAvatar))
        return;
    float afDelta[2] = {0.0f, 0.0f};
    GetPushDelta(rUpdate, afDelta);
    const float fOffset = ReadFloat("MeleeAvatarOffset");
    // The sensor sits at a fixed distance from the grub along the aim. With an offset of 10 and an
    // aim of 90 degrees it is placed at x + 10 and the same y.
    StrikeWorld::Place(m_Md.m_StrikeAvatar, fGrubX + afDelta[0] * fOffset, fGrubY + afDelta[1] * fOffset);
}

void BlowTorchGadget::UpdateReady(GadgetUpdate& rUpdate)
{
    if (CanDeploy(rUpdate) && !IsTurnEnding() && HasDeploymentsLeft())
    {
        UpdateAimPose();
        if (MeleePresenting())
        {
            GadgetHooks& rHooks = GetGadgetHooks();
            rHooks.SetHudComponent(kHudComponent_Reticle, true);
            rHooks.SetHudComponent(kHudComponent_Power, false);
        }
        // The helper runs before the reticle is placed and the fire event is tested, so both use
        // the aim of this frame.
        if (m_AimAngleHelper)
            m_AimAngleHelper->Process(rUpdate);
        PlaceAimReticle(rUpdate.m_Facing);
        if (IsFireEvent())
            Trigger(rUpdate);
        return;
    }
    SetFuseTime(0);
    HideReticleAndPower();
}

void BlowTorchGadget::Launch(GadgetUpdate& rUpdate)
{
    MeleeGadget::Launch(rUpdate);
    m_Td.m_DistanceTravelled = 0.0f;
    m_Td.m_Melting = m_Td.m_WasMelting = m_Td.m_HeadStarted = m_Td.m_TouchedFlame = 0;
    float x = 0.0f, y = 0.0f;
    GetGrubPosition(&x, &y);
    m_Td.m_HeadReference[0] = m_Td.m_LastGrubPosition[0] = m_Td.m_TorchHead[0] = x;
    m_Td.m_HeadReference[1] = m_Td.m_LastGrubPosition[1] = m_Td.m_TorchHead[1] = y;
    m_Td.m_HeadThreshold = 0.0f;
    m_Td.m_IdleTimer = -1;
    // Strike alone counts this down, so time spent waiting on m_Timer at the start of a launch is
    // not charged to the burn.
    m_Td.m_TorchTimeLeft = kBurnTime;
    PlaceStrikeAvatar(rUpdate, x, y);
    PlayLoopAnim();
    rUpdate.m_StepUpHeight.Set(2.0f);
}

bool BlowTorchGadget::IsTorchSpent() const
{
    // The distance is the length of the path walked, so going back and forth uses it up too. A
    // limit of 100 with a class multiplier of 1.5 allows 150.
    return m_Td.m_DistanceTravelled >= ReadFloat("MaxTorchDistance") * ClassValue("BlowtorchDurationMultiplier", 1.0f);
}

void BlowTorchGadget::StopTorch(GadgetUpdate& rUpdate)
{
    SetFuseTime(0);
    HideReticleAndPower();
    if (MeleePresenting())
        if (BaseSound* pSound = GetDeploymentSound(); pSound && pSound->IsPlaying())
            pSound->Stop(0);
    StrikeSeams::PlaySound("Fendle/Utilities/BlowTorchRelease");
    Trigger(rUpdate);
}

void BlowTorchGadget::UpdateLaunching(GadgetUpdate& rUpdate)
{
    rUpdate.m_Busy = 1;
    // Set ahead of the timer test, so that it also holds on frames that are still waiting.
    rUpdate.m_StepUpHeight.Set(2.0f);
    if (m_Md.m_Timer != 0)
        return;
    // The idle timer is compared with exactly 0 because -1 means that no count is running. The
    // tests come before Strike, so a timer that runs out inside Strike stops the torch on the next
    // update.
    if (IsTorchSpent() || IsFireEvent() || m_Td.m_IdleTimer == 0 || m_Td.m_TorchTimeLeft == 0 ||
        GetStrikeHooks().IsTurnInterrupted())
    {
        StopTorch(rUpdate);
        return;
    }
    // The grub walks on by itself: it may neither walk nor jump at will.
    rUpdate.m_WalkRequest = 1;
    ClearUpdateFlags(rUpdate, {2, 3, 4, 7});
    // Strike reads the aim for both the push and the torch head, so the helper has to be processed
    // first.
    if (m_AimAngleHelper)
        m_AimAngleHelper->Process(rUpdate);
    PlaceAimReticle(rUpdate.m_Facing);
    Strike(rUpdate);
}

void BlowTorchGadget::AccumulateDistance(float x, float y)
{
    // Measures from the previous position, so it must run before Strike stores the new one.
    m_Td.m_DistanceTravelled += Length(x - m_Td.m_LastGrubPosition[0], y - m_Td.m_LastGrubPosition[1]);
}

void BlowTorchGadget::Strike(GadgetUpdate& rUpdate)
{
    const uint32_t Story = GetStrikeStory();
    float afPush[2] = {0.0f, 0.0f};
    GetPushDelta(rUpdate, afPush);
    // StrikeTargets clears m_Melting, so the old value is kept first. The change between the two
    // selects new effects here and starts the head's return in AdvanceTorchHead.
    m_Td.m_WasMelting = m_Td.m_Melting;
    StrikeTargets(rUpdate, Story, afPush[0], afPush[1]);
    // One story serves every target struck in this frame, so it is released only after
    // StrikeTargets is done with it.
    GetStoryHooks().Release(Story);
    if (m_Td.m_Melting != m_Td.m_WasMelting)
    {
        ShowHeldEffects();
        PlayLoopAnim();
    }

    float x = 0.0f, y = 0.0f;
    GetGrubPosition(&x, &y);
    AccumulateDistance(x, y);
    m_Td.m_TorchTimeLeft = CountDown(m_Td.m_TorchTimeLeft);

    bool bCounting = false;
    if (std::fabs(x - m_Td.m_LastGrubPosition[0]) < kStillDistance &&
        std::fabs(y - m_Td.m_LastGrubPosition[1]) < kStillDistance)
    {
        // The head restarts from the grub once it moves again.
        m_Td.m_TorchAngle = kUnsetAngle;
        // The first still frame only loads the timer and the following ones count it down. From
        // 5000, 151 steps leave 17 and the next gives 0, where it stays.
        if (m_Td.m_IdleTimer == -1)
            m_Td.m_IdleTimer = kIdleTime;
        else
            m_Td.m_IdleTimer = m_Td.m_IdleTimer > 33 ? m_Td.m_IdleTimer - 33 : 0;
        if (m_Td.m_IdleTimer != 0)
        {
            bCounting = true;
            GetGadgetHooks().SetAimFacing(rUpdate.m_Facing);
            // The value shown runs 1000 ahead of the timer: it starts at 6000 and the last one is
            // 1017, before the timer reaches 0.
            SetFuseTime(static_cast<uint32_t>(m_Td.m_IdleTimer) + 1000);
        }
    }
    // Entered once, when a visible countdown ends. If the grub moved, the timer goes back to -1;
    // if the time ran out, the 0 is kept because UpdateLaunching stops the torch on it.
    if (!bCounting && m_ShownFuseTime != 0)
    {
        if (m_Td.m_IdleTimer != 0)
            m_Td.m_IdleTimer = -1;
        SetFuseTime(0);
    }
    m_Td.m_LastGrubPosition[0] = x;
    m_Td.m_LastGrubPosition[1] = y;
}

bool BlowTorchGadget::AddTouchedTarget(const StrikeAvatar& Target)
{
    // The slots hold what Reference returns, so the lookup has to compare that same form.
    const StrikeAvatar Touched = StrikeWorld::Reference(Target);
    int32_t Free = -1;
    for (uint32_t i = 0; i < kMaxCollidableGrubAvatarsToCheck; ++i)
    {
        const StrikeAvatar& rSlot = m_Td.m_TouchedTargets[i];
        if (!rSlot.IsEmpty() && rSlot.Same(Touched))
            return true;
        // The first usable slot is only noted and the scan goes on, since the target may sit in a
        // later slot. Stopping here could record it twice and strike it again too early.
        if (Free < 0 && (rSlot.IsEmpty() || !StrikeWorld::IsValid(rSlot)))
            Free = static_cast<int32_t>(i);
    }
    // Every slot holds a live target: the touch has nowhere to be kept and
    // is not struck, rather than written past the table.
    if (Free < 0)
        return true;
    m_Td.m_TouchedTargets[Free] = Touched;
    m_Td.m_TouchCooldowns[Free] = kTouchCooldown;
    return false;
}

void BlowTorchGadget::StrikeTargets(GadgetUpdate& rUpdate, uint32_t Story, float fPushX, float fPushY)
{
    m_Td.m_Melting = 0;
    StrikeContact Contact;
    // The queue is emptied completely, and contacts that are not valid are dropped on the way.
    while (StrikeWorld::PopInteraction(m_Md.m_StrikeAvatar, Contact))
    {
        if (!Contact.m_bValid)
            continue;
        switch (StrikeWorld::GetCategory(Contact.m_Sensor, Contact.m_Other))
        {
        case kCategory_Grub:
        case kCategory_ValidTarget:
        case kCategory_Object:
            if (!AddTouchedTarget(Contact.m_Other))
                DeliverStrike(Contact.m_Other, Story, 0.0f, 0.0f, fPushX, fPushY);
            // Set even when the target is still cooling down, so the melting effects do not
            // flicker between strikes on it.
            m_Td.m_Melting = 1;
            break;
        case kCategory_Landscape:
            m_Td.m_Melting = 1;
            break;
        case kCategory_Flame:
            m_Td.m_TouchedFlame = 1;
            break;
        default:
            break;
        }
    }
    // Runs after the contact loop because it compares m_Melting with m_WasMelting. A hit found
    // only by the ray below is not part of that comparison.
    AdvanceTorchHead(rUpdate);

    // Whatever lies between the grub and the sensor is reached too.
    float gx = 0.0f, gy = 0.0f, sx = 0.0f, sy = 0.0f;
    GetGrubPosition(&gx, &gy);
    StrikeWorld::GetPosition(m_Md.m_StrikeAvatar, &sx, &sy);
    StrikeAvatar Hit;
    const float fFraction = StrikeWorld::RayCast(m_Md.m_StrikeAvatar, gx, gy, sx, sy, kTorchRayMask, &Hit);
    // Shares the table with the contact loop, so a target struck there is not struck a second time
    // by the ray in the same frame.
    if (fFraction > 0.0f && !Hit.IsEmpty() && !AddTouchedTarget(Hit))
    {
        DeliverStrike(Hit, Story, 0.0f, 0.0f, fPushX, fPushY);
        m_Td.m_Melting = 1;
    }
}

void BlowTorchGadget::AdvanceTorchHead(GadgetUpdate& rUpdate)
{
    const float fScale = ClassValue("GrubScale", 1.0f);
    const float w = ClassValue("CollisionBoxWidth", 1.0f) * fScale;
    const float h = ClassValue("CollisionBoxHeight", 1.0f) * fScale;
    const float v = ClassValue("WalkSpeed", 1.0f) * 0.033f;
    const float k = ReadFloat("ScaleFactorAheadOfGrub");
    // The head's step per frame is the grub's own step times the lead factor. A walk speed of 60
    // gives 1.98, and a factor of 2 moves the head 3.96.
    const float s = k * v;
    float gx = 0.0f, gy = 0.0f;
    GetGrubPosition(&gx, &gy);

    // Steering: at most five degrees a frame toward the aim.
    const float a = AimAngle(rUpdate.m_Facing);
    if (a != m_Td.m_TorchAngle)
    {
        if (m_Td.m_TorchAngle == kUnsetAngle)
        {
            m_Td.m_TorchAngle = a;
            m_Td.m_TorchHead[0] = gx;
            m_Td.m_TorchHead[1] = gy;
        }
        else if (std::fabs(m_Td.m_TorchAngle - a) < kSteerStep)
            m_Td.m_TorchAngle = a;
        else
            m_Td.m_TorchAngle += m_Td.m_TorchAngle < a ? kSteerStep : -kSteerStep;
        AngleToDirection(m_Td.m_TorchAngle, m_Td.m_TorchDirection);
    }

    if (!m_Td.m_HeadStarted)
    {
        const float d = Length(gx - m_Td.m_HeadReference[0], gy - m_Td.m_HeadReference[1]);
        const float f = (m_Td.m_TorchAngle >= -90.0f && m_Td.m_TorchAngle <= 90.0f) ? 0.33f : 1.5f;
        // After a launch the threshold is 0, so the head starts at once. After a restart it waits
        // until the grub is near the reference, within 3.3 for a width of 10 and a factor of 0.33,
        // or is at least as far away as when the head was stopped.
        if (f * w > d || d >= m_Td.m_HeadThreshold)
        {
            m_Td.m_HeadStarted = 1;
            m_Td.m_TorchHead[0] = gx;
            m_Td.m_TorchHead[1] = gy;
            AngleToDirection(m_Td.m_TorchAngle, m_Td.m_TorchDirection);
        }
    }
    // The step is provisional: it is taken back below if it carried the head out of reach while
    // the aim was steady.
    m_Td.m_TorchHead[0] += m_Td.m_TorchDirection[0] * s;
    m_Td.m_TorchHead[1] += m_Td.m_TorchDirection[1] * s;

    const float t = m_Td.m_TorchAngle;
    const char* pszScale = "HorizontalGougeScale";
    // Exact comparison works because steering ends by taking the aim value itself. Angles passed
    // on the way, such as 40 on a turn to 45, use the horizontal scale.
    if (t == 45.0f || t == -45.0f || t == 135.0f || t == -135.0f)
        pszScale = "SteepAngleGougeScale";
    else if (t == 67.5f || t == -67.5f || t == 112.5f || t == -112.5f)
        pszScale = "ShallowAngleGougeScale";
    const float g = ReadFloat(pszScale);
    const float R = QorSqrt(w * w + h * h);
    const float D = Length(gx - m_Td.m_TorchHead[0], gy - m_Td.m_TorchHead[1]);

    // The reach is the lead factor times the box width: with 2 and 10 the head may cut while it is
    // less than 20 from the grub.
    if (k * w > D)
    {
        StrikeHooks& rStrike = GetStrikeHooks();
        // The head keeps its advance even when nothing is cut. The crater's height is shifted by R
        // * g - h: with R 20, g 0.5 and h 12 it is cut 2 below the head.
        if (!StrikeWorld::TestElementAt(m_Td.m_TorchHead[0], m_Td.m_TorchHead[1]) &&
            !rStrike.IsTerrainIndestructible())
            rStrike.CutCrater(m_Td.m_TorchHead[0], m_Td.m_TorchHead[1] + R * g - h, R * g);
        return;
    }
    // Out of reach: an aim that moved restarts the head from where it is;
    // a steady aim holds it back, and a torch that just began melting
    // brings it home after fifteen frames.
    if (AimAngle(rUpdate.m_Facing) != m_Td.m_TorchAngle)
    {
        m_Td.m_TorchAngle = kUnsetAngle;
        if (m_Td.m_HeadStarted)
        {
            m_Td.m_HeadStarted = 0;
            m_Td.m_HeadReference[0] = m_Td.m_TorchHead[0];
            m_Td.m_HeadReference[1] = m_Td.m_TorchHead[1];
            // Keeps how far the grub was at the moment of the stop, which the start test above
            // later compares with its current distance.
            m_Td.m_HeadThreshold = Length(gx - m_Td.m_HeadReference[0], gy - m_Td.m_HeadReference[1]);
        }
        return;
    }
    m_Td.m_TorchHead[0] -= m_Td.m_TorchDirection[0] * s;
    m_Td.m_TorchHead[1] -= m_Td.m_TorchDirection[1] * s;
    if (m_Td.m_Melting && !m_Td.m_WasMelting)
        m_Td.m_HeadReturnTimer = kHeadReturnFrames;
    // Counts only on frames where the head is out of reach with a steady aim. The frame that sets
    // the timer already takes one off, so the head returns on the fifteenth such frame.
    if (m_Td.m_HeadReturnTimer > 0 && --m_Td.m_HeadReturnTimer == 0)
    {
        m_Td.m_TorchHead[0] = gx;
        m_Td.m_TorchHead[1] = gy;
    }
}

HRESULT BlowTorchGadget::FilterStoryNode(float& rOut, const StoryNode& rNode, const StoryFilter& rFilter,
                                         IXStream* pLog)
{
    QOR_CHECK(rNode.GetCount() == 5, "Node->GetCount() == 5");
    // The first child names the sieve; the four after it are the numbers.
    float afValues[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (uint32_t i = 0; i < 4; ++i)
    {
        const StoryNode* pChild = i + 1 < rNode.GetCount() ? rNode.GetChild(i + 1) : nullptr;
        if (!pChild)
            return E_FAIL;
        // A failing child ends the evaluation before rOut or any total has been touched.
        const HRESULT hr = pChild->Evaluate(afValues[i], rFilter, pLog);
        if (XFAILED(hr))
            return hr;
    }
    // Packs two numbers into one key: 3 and 5 give 53. The low part must stay below 16, or pairs
    // run together, as 1, 0 and 0, 16 both give 16. The signed step keeps a negative sum from
    // being converted straight to unsigned, which the language leaves undefined.
    const uint32_t Key = static_cast<uint32_t>(static_cast<int32_t>(afValues[0] * 16.0f + afValues[1]));
    uint32_t Entry = 0;
    while (Entry < m_Td.m_FilterCount && m_Td.m_FilterKeys[Entry] != Key)
        ++Entry;
    if (Entry == m_Td.m_FilterCount)
    {
        // A key beyond the table's sixteen has no total to hold: it is
        // granted nothing rather than written past the table.
        if (m_Td.m_FilterCount >= kMaxFilterKeys)
        {
            rOut = 0.0f;
            return S_OK;
        }
        m_Td.m_FilterKeys[Entry] = Key;
        m_Td.m_FilterTotals[Entry] = 0.0f;
        ++m_Td.m_FilterCount;
    }
    const float fCap = afValues[2];
    const float fTotal = m_Td.m_FilterTotals[Entry];
    if (fCap <= fTotal)
    {
        rOut = 0.0f;
        return S_OK;
    }
    float fGrant = afValues[3];
    // The last grant is cut to what the cap has left: with a cap of 50, a total of 40 and 25
    // asked, 10 is granted and later requests get 0.
    if (fCap <= fTotal + fGrant)
        fGrant = fCap - fTotal;
    rOut = fGrant;
    // Evaluating a node spends from its total at once, so evaluating the same node twice is
    // charged twice.
    m_Td.m_FilterTotals[Entry] += fGrant;
    return S_OK;
}

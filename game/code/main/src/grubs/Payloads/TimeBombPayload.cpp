/*
 * Runs a payload's fuse as an absolute game time in m_Timer: Activate sets it from the drop,
 * LogicalUpdate compares it with the clock and explodes the bomb, and removal clears it. The same
 * word drives the on-screen countdown and the warning scene played when the bomb settles, and it
 * is saved ahead of the base's data. BombContact is a contact rule for derived bombs to call, and
 * the two PayloadCommon functions turn the time left into a numbered scene.
 */
#include "grubs/Payloads/TimeBombPayload.h"

#include <cstdio>

#include "grubs/Director/DirectorService.h"
#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Payloads/PayloadCommon.h"
#include "grubs/Payloads/PayloadIds.h"
#include "grubs/Physics/PhysicsAvatar.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/Property.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(TimeBombPayload, ProjectilePayload, XEntityClass, &CLSID_TimeBombPayload, &g_GameUnit)

using namespace PayloadCommon;

namespace
{
// The countdown's place: this far above the payload on the screen.
constexpr float kCountdownOffsetY = 10.0f;
constexpr uint32_t kMaxSeconds = 99;
} // namespace

void TimeBombPayload::Initialise()
{
    ProjectilePayload::Initialise();
    // kNoTimer is the largest 32-bit value, so the fuse test in LogicalUpdate does not pass for a
    // bomb without a fuse at ordinary clock times.
    m_Timer = kNoTimer;
}

uint32_t TimeBombPayload::CountdownSeconds(uint32_t uTimer, uint32_t uTime)
{
    // With the timer at 5000, time 2001 gives 2999 / 1000 + 1 = 3 and time 5000 gives 1. At 7000
    // the signed result is -1, which turns into a huge unsigned value and is capped at 99.
    const int32_t nSeconds = static_cast<int32_t>(uTimer - uTime) / 1000 + 1;
    const uint32_t uSeconds = static_cast<uint32_t>(nSeconds);
    return uSeconds > kMaxSeconds ? kMaxSeconds : uSeconds;
}

int32_t TimeBombPayload::LogicalUpdate(uint32_t uTime)
{
    ProjectilePayload::LogicalUpdate(uTime);
    // The base's update may already have taken the bomb out of play, and its fuse must then not be
    // acted on.
    if (!IsInPlay())
        return 33;
    const uint32_t uSeconds = CountdownSeconds(m_Timer, uTime);
    bool bDisplay = false;
    GetTweak("DisplayTimeBombCountdown", bDisplay);
    if (bDisplay && !PayloadCommon::IsSimulating())
    {
        const XVector2f p = GetAvatarPosition();
        GetGadgetHooks().ShowEquipNumbers(p.x, p.y, 0.0f, kCountdownOffsetY, uSeconds);
    }
    if (uTime >= m_Timer)
    {
        // Cleared ahead of Explode, so no fuse is running any more while the blast is set off.
        m_Timer = kNoTimer;
        Explode();
        RemoveFromPlay();
    }
    return 33;
}

uint32_t TimeBombPayload::SaveData(uint8_t* pDest)
{
    uint8_t* p = pDest;
    // The timer's four bytes come first and the base writes after them. LoadData must read in the
    // same order, and a new field changes both functions, the 4 and kSnapshotSize.
    PutField(p, m_Timer);
    return 4 + ProjectilePayload::SaveData(p);
}

uint32_t TimeBombPayload::LoadData(const uint8_t* pSource)
{
    const uint8_t* p = pSource;
    GetField(p, m_Timer);
    return 4 + ProjectilePayload::LoadData(p);
}

void TimeBombPayload::RegisterProperties()
{
    ProjectilePayload::RegisterProperties();
    Property::Register(&m_Timer, reinterpret_cast<const uint8_t*>(&m_Timer) + sizeof(m_Timer));
}

HRESULT TimeBombPayload::Activate(const PayloadDrop& rDrop)
{
    const HRESULT hr = ProjectilePayload::Activate(rDrop);
    if (XFAILED(hr))
        return hr;
    // A fuse time of -1 means no fuse. Any other is added to the drop's time: dropped at 10000
    // with a fuse of 3000, the bomb goes off at 13000.
    if (rDrop.m_FuseTime == -1)
        m_Timer = kNoTimer;
    else
    {
        m_Timer = rDrop.m_Time + static_cast<uint32_t>(rDrop.m_FuseTime);
        // A fuse of 0 (or one that wraps the clock) goes off at the first
        // update.
        QOR_CHECK(m_Timer > rDrop.m_Time, "m_Ld.m_Timer.Get() > pDrop->m_Time");
    }
    // Called for a bomb without a fuse too, which hides the label.
    ShowCountdown(m_Timer != kNoTimer);
    return hr;
}

void TimeBombPayload::ShowCountdown(bool bShow)
{
    if (!PayloadCommon::IsSimulating())
        GetGadgetHooks().SetHudComponent(kHudComponent_EquipNumbers, bShow);
}

// The trail stops at once; a blast started in this step is left to play
// out (the bomb explodes and leaves play in one step), as the projectile's
// removal does.
void TimeBombPayload::RemoveFromPlay()
{
    ShowCountdown(false);
    m_Timer = kNoTimer;
    ProjectilePayload::RemoveFromPlay();
}

int32_t PayloadCommon::WarningSeconds(uint32_t uTimeLeft)
{
    // The added 200 lifts a time just short of a whole second: 2800 left gives 3, while 2799 gives
    // 2.
    return static_cast<int32_t>(uTimeLeft + 200) / 1000;
}

void PayloadCommon::PlayTimedScene(BasePayload& rActor, uint32_t uTimeLeft)
{
    DirectorService* pDirector = DirectorService::GetInstance();
    if (PayloadCommon::IsSimulating() || !pDirector)
        return;
    char szScene[32];
    std::snprintf(szScene, sizeof(szScene), "TimedPayload%d", static_cast<int>(WarningSeconds(uTimeLeft)));
    pDirector->PlayScene(szScene, rActor.GetHandle());
}

void TimeBombPayload::OnSettled()
{
    // The settled flag is set with or without a fuse; only the warning scene depends on one.
    m_Ld.m_Flags2 |= kFlag2_Settled;
    if (m_Timer != kNoTimer)
        PlayTimedScene(*this, m_Timer - GameTime());
}

void TimeBombPayload::BombContact(const PhysicsInteraction& rContact, bool bFused, bool bBarrels)
{
    const uint32_t uCategory = ContactCategory(rContact);
    if (bFused)
    {
        // Touching the thrower restarts the grace's count: it lasts while
        // the bomb rests against that grub.
        if (uCategory == kCat_ActiveGrub)
            m_Ld.m_GraceSteps = 0;
        return;
    }
    const bool bBursts = uCategory == kCat_Landscape || uCategory == kCat_Grub || uCategory == kCat_Obstacle ||
                         uCategory == kCat_ActiveGrub || (bBarrels && uCategory == kCat_Barrel);
    AvatarHandle& h = GetAvatar();
    if (!bBursts || !h.IsValid())
        return;
    // Moved to the contact point first, so the bomb stands there when it explodes.
    h.SetPosition(rContact.m_vPoint);
    Explode();
    RemoveFromPlay();
}

/*
 * Turns an explosion request into its immediate effects and a timed record, and takes that record
 * down later. Explode reads the story, appends the record and any shake to m_Ld and calls out
 * through g_Hooks; LogicalUpdate ends what has run out. Pending records stay packed at the front
 * of their table, and an activity finds its record through the index in its owner handle's part,
 * so a record that moves needs its activity's owner changed too. Peek and Poke use the same index.
 */
#include "grubs/World/ExplosionMan.h"

#include <cstdio>
#include <cstring>

#include "grubs/Physics/PhysicsMan.h"
#include "grubs/World/ActivityMan.h"
#include "grubs/World/BackgroundMan.h"
#include "grubs/World/BaseSound.h"
#include "grubs/World/SoundMan.h"
#include "grubs/World/WorldClock.h"
#include "grubs/World/WorldIds.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/Property.h"
#include "grubs/framework/ThemeMan.h"
#include "landscape/BaseLandscape.h"
#include "script/ScriptUtils.h"
#include "xbase/XDebug.h"
#include "grubs/framework/SeamAudit.h"

QOR_IMPLEMENT_TASK_CLASS(ExplosionMan, BaseManager, XEntityClass, &CLSID_ExplosionMan, &g_GameUnit)

ExplosionMan* ExplosionMan::c_pTheInstance = nullptr;

namespace
{
ExplosionManHooks g_Hooks;

// A required number of the story; a missing one is reported and reads 0.
float Required(const char* pszName)
{
    float f = 0.0f;
    // Returns a literal 0, so whatever a failed GetNumber left in f is not used.
    if (!QOR_CHECK(GetStoryHooks().GetNumber(pszName, f), "XSUCCEEDED(Result)"))
        return 0.0f;
    return f;
}
} // namespace

void ExplosionManHooks::DefaultPlaySound(const char* pszPath, float x, float y, const char* pszParam, float fValue)
{
    // There is just one parameter, so the addresses of the two arguments serve as arrays of length
    // one.
    if (SoundMan* pSound = SoundMan::GetInstance())
        pSound->PlaySoundWithParams(pszPath, XVector3f{x, y, 0.0f}, 1, &pszParam, &fValue);
}

void ExplosionManHooks::DefaultPlayDebrisSound(float x, float y, float fSize)
{
    ExplosionMan* pMan = ExplosionMan::GetInstance();
    BaseSound* pDebris = pMan ? pMan->GetDebrisSound() : nullptr;
    if (!pDebris)
        return;
    // One sound object serves every explosion, so new debris cuts off debris still playing.
    pDebris->Stop(1);
    pDebris->PlayAt(x, y, 0);
    pDebris->SetParameterByName("Size", fSize);
}

void ExplosionManHooks::DefaultPlaySplash(uint32_t uKind, float x, float y, float z)
{
    if (BackgroundMan* pBackgrounds = BackgroundMan::GetInstance())
    {
        const float aPosition[3] = {x, y, z};
        pBackgrounds->PlaySplash(uKind, aPosition);
    }
}

ExplosionManHooks& ExplosionMan::GetHooks()
{
    return g_Hooks;
}

void ExplosionMan::ResetHooks()
{
    // A fresh object carries the defaults of its member initialisers, so this undoes whatever the
    // neighbours filled in.
    g_Hooks = ExplosionManHooks{};
}

ExplosionMan::ExplosionMan()
{
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0"))
        c_pTheInstance = this;
    // The zeroed m_Ld would leave story id 0 in the records; a free record carries ~0u, the value
    // used here for no story.
    for (PendingExplosion& r : m_Ld.Explosions)
        ClearRecord(r);
}

ExplosionMan::~ExplosionMan()
{
    m_pDebrisSound = nullptr;
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

void ExplosionMan::ClearRecord(PendingExplosion& r)
{
    r = PendingExplosion{0, 0, ~0u, {0.0f, 0.0f}};
}

TrackableHandle ExplosionMan::OwnerOf(uint32_t uIndex) const
{
    // The index fits the handle's one-byte part because the table has 40 slots.
    TrackableHandle h = GetHandle();
    h.SetPart(static_cast<uint8_t>(uIndex));
    return h;
}

void ExplosionMan::Initialise()
{
    for (PendingExplosion& r : m_Ld.Explosions)
        ClearRecord(r);
    m_Ld.NumExplosions = 0;
    m_Ld.Reserved = 0;
    m_Ld.NumShakes = 0;
    std::memset(m_Ld.ShakeEndTimes, 0, sizeof(m_Ld.ShakeEndTimes));
    std::memset(m_Ld.ShakeRequests, 0, sizeof(m_Ld.ShakeRequests));

    // The theme's debris sound; without a theme it has no event yet.
    const Script::Datum* pTheme = ThemeMan::GetTheme();
    if (!pTheme)
    {
        // The sound object is made even without an event, so that GetDebrisSound has something to
        // return.
        m_pDebrisSound = BaseSound::CreateChild(this);
        return;
    }
    const char* pszDebris = "";
    const HRESULT hRes = Script::AsText(pTheme, "Theme.Debris", &pszDebris);
    QOR_CHECK(XSUCCEEDED(hRes), "XSUCCEEDED(hRes)");
    const char* pszTheme = ThemeMan::GetThemeName();
    char szEvent[256];
    // With the text "A" and the theme "B" the event is "A/Themes/B/Debris"; a longer result is cut
    // at 255 characters.
    std::snprintf(szEvent, sizeof(szEvent), "%s/Themes/%s/Debris", pszDebris ? pszDebris : "",
                  pszTheme ? pszTheme : "");
    m_pDebrisSound = BaseSound::CreateChild(this, szEvent);
}

void ExplosionMan::Explode(const float* pPosition, StoryId Story, const char* pszEffect, bool bAllowDebris)
{
    StoryHooks& rStories = GetStoryHooks();
    StoryHelper* pHelper = rStories.GetHelper();
    const float x = pPosition[0], y = pPosition[1];
    const bool bSimulating = WorldIsSimulating();

    // 1. Under water the grammar yields the under-water numbers.
    StoryId Made = ~0u;
    // The box is 4 by 4 units around the point: at (10, 5) it spans 8 to 12 and 3 to 7. A single
    // drop in it is enough.
    if (g_Hooks.GetWaterDropCount(x - 2.0f, y - 2.0f, x + 2.0f, y + 2.0f) > 0)
    {
        // Close yields a story that this method must release on both ways out, at the end only
        // after the physics has used it. If it yields ~0u, the caller's story is used.
        rStories.Open(pHelper, Story);
        rStories.AppendWords(pHelper, "Exp-InWater");
        Made = rStories.Close(pHelper);
    }
    const StoryId Used = Made != ~0u ? Made : Story;

    // 2. The numbers, in this order.
    rStories.SetCurrent(Used);
    // Everything is read up front, because step 4 leaves no story current and the later steps work
    // from these locals.
    const float fRange = Required("Exp-Range");
    const float fTimer = Required("Exp-Timer");
    const float fShake = Required("Exp-Shake");
    const float fEvent = Required("Exp-Event");
    const float fStyle = Required("Exp-Style");
    float fGouge = 0.0f;
    // The gouge radius is optional: a missing one is not reported, and the 0 means that no crater
    // is cut.
    if (!rStories.GetNumber("Land-Gouge-Radius", fGouge))
        fGouge = 0.0f;
    char szSound[64] = "";
    if (!QOR_CHECK(rStories.GetSoundName(szSound, sizeof(szSound)),
                   "Explosion sound hasn't been set in the current story"))
        szSound[0] = '\0';
    const float fPushMax = Required("Push-Range-Max");

    // 3. The water's push.
    if (!bSimulating)
        g_Hooks.RequestWaterPush(x, y, fPushMax);

    // 4.
    rStories.SetCurrent(~0u);

    // 5. A full table drops the explosion whole.
    if (m_Ld.NumExplosions >= kMaxExplosions - 1)
    {
        // Reached with 39 records pending, so Explode leaves the last slot free and the count
        // stays below kMaxExplosions, as LoadData demands.
        if (Made != ~0u)
            rStories.Release(Made);
        return;
    }

    // 6.
    PendingExplosion record;
    record.ActivityKey = 0;
    // The fraction is cut off: 1500.7 adds 1500. The step through int32_t matters for a negative
    // timer, whose direct conversion to unsigned would be undefined; -5 gives an end time 5 before
    // now.
    record.EndTime = WorldGameTime() + static_cast<uint32_t>(static_cast<int32_t>(fTimer));
    record.StoryId = Used;
    record.Position[0] = x;
    record.Position[1] = y;

    if (!bSimulating)
    {
        // 8. The activity points at the record through the handle's part.
        const uint32_t uIndex = m_Ld.NumExplosions;
        int32_t nKey = -1;
        if (ActivityMan* pActivities = ActivityMan::GetInstance())
        {
            // The part is the slot the record is written to below, so a Pos2 query on this handle
            // finds this explosion.
            nKey = pActivities->BeginActivity(OwnerOf(uIndex));
            pActivities->SetActivityBusy(nKey, true);
            pActivities->SetActivityValue(nKey, static_cast<int32_t>(GameOptions::GetInterest("Explosion")));
        }
        // Without an activity manager the key is -1, stored as the largest unsigned value and cast
        // back to -1 when read.
        record.ActivityKey = static_cast<uint32_t>(nKey);
        m_Ld.Explosions[uIndex] = record;
        ++m_Ld.NumExplosions;

        // 9.
        if (fShake > 0.00001f && m_Ld.NumShakes < kMaxShakes)
        {
            // The request and its end time share an index in two parallel arrays, so the count
            // goes up only after both are written. With 20 shakes running this one is left out,
            // but the rest of the explosion goes on.
            m_Ld.ShakeRequests[m_Ld.NumShakes] = g_Hooks.RequestShake(fShake);
            m_Ld.ShakeEndTimes[m_Ld.NumShakes] = WorldGameTime() + kShakeMs;
            ++m_Ld.NumShakes;
        }

        // 10. A large, eventful explosion refreshes the toys twice.
        if (fEvent != 0.0f)
            g_Hooks.RefreshToys("Explosion");
        // The two tests are independent: a radius of 30 without an event refreshes once, and a
        // radius of exactly 27 does not count.
        if (fGouge > 27.0f)
            g_Hooks.RefreshToys("Explosion");

        // 11. Decided before the crater is cut.
        BaseLandscape* pLand = BaseLandscape::GetInstance();
        // Cutting changes the land in this very disc, so a later test could no longer tell whether
        // the blast had struck any. Steps 12 and 13 both use the answer.
        const bool bHitsLand = pLand && !pLand->IsDiscClear(x, y, fGouge);

        // 12.
        if (szSound[0])
        {
            g_Hooks.PlaySound(szSound, x, y, "Size", 1.0f);
            if (bHitsLand)
                g_Hooks.PlayDebrisSound(x, y, fRange);
        }

        // 13.
        if (fGouge > 0.00001f && pLand)
        {
            pLand->CutCrater(x, y, fGouge);
            // The crater is requested even when the disc is clear; only the effect needs
            // destructible land, a hit and the caller's consent.
            if (!pLand->IsIndestructible() && bHitsLand && bAllowDebris)
                g_Hooks.PlayEffect("LandDebrisFX", x, y, 0.0f);
        }

        // 14.
        float fWater = 0.0f;
        // y - fGouge is the crater's lowest point. With y 100 and radius 30 that is 70: water at
        // 80 splashes, at the height 80, and water at 60 does not.
        if (g_Hooks.GetWaterLevel(&fWater) && fWater > y - fGouge)
            g_Hooks.PlaySplash(2, x, fWater, 0.0f);

        // 15. A styled explosion leaves its look to the caller.
        if (fStyle == 0.0f && pszEffect && *pszEffect)
            g_Hooks.PlayEffect(pszEffect, x, y, 0.0f);
    }

    // 16.
    if (PhysicsMan* pPhysics = PhysicsMan::GetInstance())
        pPhysics->ApplyExplosion(XVector2f{x, y}, Used);

    // 17.
    if (Made != ~0u)
        rStories.Release(Made);
}

void ExplosionMan::ClearExplosions()
{
    const bool bSimulating = WorldIsSimulating();
    ActivityMan* pActivities = ActivityMan::GetInstance();
    // This has to come before the records are cleared, as that wipes the keys. During a simulation
    // the activities are left alone, though the records still go.
    for (uint32_t i = 0; i < m_Ld.NumExplosions && i < kMaxExplosions; ++i)
        if (!bSimulating && pActivities)
            pActivities->EndActivity(static_cast<int32_t>(m_Ld.Explosions[i].ActivityKey));
    for (PendingExplosion& r : m_Ld.Explosions)
        ClearRecord(r);
    m_Ld.NumExplosions = 0;
}

// Fills the gap with the last record, so an index is good only until the next removal. With five
// records, removing 1 moves record 4 into slot 1, gives its activity the part 1 and clears slot 4.
void ExplosionMan::RemoveExplosion(uint32_t uIndex)
{
    if (!QOR_CHECK(uIndex < m_Ld.NumExplosions, "(Index < m_Ld.NumExplosions) Explosion Index out of range"))
        return;
    // Lowered first, so that the count is now the index of the last record.
    --m_Ld.NumExplosions;
    ActivityMan* pActivities = ActivityMan::GetInstance();
    // The key must be used before the copy below overwrites it.
    if (pActivities)
        pActivities->EndActivity(static_cast<int32_t>(m_Ld.Explosions[uIndex].ActivityKey));
    m_Ld.Explosions[uIndex] = m_Ld.Explosions[m_Ld.NumExplosions];
    // When the last record itself is removed nothing has moved, and its activity has already
    // ended.
    if (pActivities && uIndex != m_Ld.NumExplosions)
        pActivities->SetActivityOwner(static_cast<int32_t>(m_Ld.Explosions[uIndex].ActivityKey), OwnerOf(uIndex));
    ClearRecord(m_Ld.Explosions[m_Ld.NumExplosions]);
}

int32_t ExplosionMan::LogicalUpdate(uint32_t uClock)
{
    for (uint32_t i = 0; i < m_Ld.NumExplosions; ++i)
        if (WorldGameTime() >= m_Ld.Explosions[i].EndTime)
            RemoveExplosion(i);
    // Runs from the last entry down, so the one swapped into a freed slot has already been
    // checked.
    for (uint32_t i = m_Ld.NumShakes; i-- > 0;)
    {
        if (m_Ld.ShakeEndTimes[i] < uClock)
        {
            g_Hooks.WithdrawShake(m_Ld.ShakeRequests[i]);
            --m_Ld.NumShakes;
            m_Ld.ShakeEndTimes[i] = m_Ld.ShakeEndTimes[m_Ld.NumShakes];
            m_Ld.ShakeRequests[i] = m_Ld.ShakeRequests[m_Ld.NumShakes];
        }
    }
    return 33;
}

void ExplosionMan::Peek(const uint32_t& uCode, TrackableValue& rValue, uint8_t uPart)
{
    // The part is checked against the table, not the pending count: a cleared slot answers (0, 0).
    // A value that is already complete is left as it is.
    if (uCode != PropertyCode::Pos2 || rValue.IsComplete() || uPart >= kMaxExplosions)
        return;
    rValue.SetVector2(m_Ld.Explosions[uPart].Position[0], m_Ld.Explosions[uPart].Position[1]);
}

void ExplosionMan::Poke(const uint32_t& uCode, TrackableValue& rValue, uint8_t uPart)
{
    if (uCode != PropertyCode::Pos2 || rValue.GetType() != TrackableValue::kt_Vector2 || uPart >= kMaxExplosions)
        return;
    // Changes only the stored position that Peek reports; the crater and the effects are already
    // done.
    rValue.GetVector2(m_Ld.Explosions[uPart].Position[0], m_Ld.Explosions[uPart].Position[1]);
}

uint32_t ExplosionMan::SaveData(uint8_t* pDest)
{
    // The record fills 972 bytes and the base class writes behind it, so pDest needs room for
    // kSnapshotSize, 973 bytes.
    std::memcpy(pDest, &m_Ld, sizeof(m_Ld));
    TaskObject::SaveData(pDest + sizeof(m_Ld));
    return kSnapshotSize;
}

uint32_t ExplosionMan::LoadData(const uint8_t* pSource)
{
    // The debris sound is not part of the snapshot and stays as it is.
    std::memcpy(static_cast<void*>(&m_Ld), pSource, sizeof(m_Ld));
    TaskObject::LoadData(pSource + sizeof(m_Ld));
    // Counts outside their tables would let the updates walk past them.
    if (!QOR_CHECK(m_Ld.NumExplosions < kMaxExplosions, "NumExplosions < 40"))
        m_Ld.NumExplosions = 0;
    // Twenty shakes are valid because Explode fills that table completely, while explosions stop
    // at 39; hence <= here and < above.
    if (!QOR_CHECK(m_Ld.NumShakes <= kMaxShakes, "NumShakes <= 20"))
        m_Ld.NumShakes = 0;
    return kSnapshotSize;
}

void ExplosionMan::RegisterProperties()
{
    Property::Register(&m_Ld, reinterpret_cast<const uint8_t*>(&m_Ld) + sizeof(m_Ld));
}

// The seam audit: whether something other than the defaults answers here.
// The dynamic water answers its entries itself while it exists (without it
// "no water" is the answer).
QOR_SEAM_ENTRIES(ExplosionManHooks, g_Hooks, RequestShake, WithdrawShake, RefreshToys, PlayEffect, GetWaterLevel)

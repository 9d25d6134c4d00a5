/*
 * Recycles a fixed set of flame objects and works out the fire groups and their sounds afresh on
 * each step. Initialise must run first: it fills the pool with suspended flames, which
 * SpawnFlameFan takes through GetFreeFlame and launches. LogicalUpdate copies the flames' state
 * into parallel arrays, GroupFlame works on those arrays and the group table, and the results go
 * back to the flames and on to the sounds. What one step relies on from the step before is the
 * SoundOn marks and the parameter index.
 */
#include "grubs/World/FlameMan.h"

#include "grubs/World/BaseSound.h"
#include "grubs/World/Flame.h"
#include "grubs/World/SoundMan.h"
#include "grubs/World/WorldClock.h"
#include "grubs/World/WorldIds.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/TaskMan.h"
#include "xapp/TaskManager.h"
#include "xbase/XDebug.h"
#include "xmath/XMath.h"

QOR_IMPLEMENT_TASK_CLASS(FlameMan, BaseManager, XEntityClass, &CLSID_FlameMan, &g_GameUnit)

FlameMan* FlameMan::c_pTheInstance = nullptr;

FlameMan::FlameMan()
{
    // A second manager is reported and leaves the first as the instance; the destructor's own test
    // then keeps that second one from clearing the pointer.
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0"))
        c_pTheInstance = this;
}

FlameMan::~FlameMan()
{
    for (QorPtr<BaseSound>& p : m_apFireSounds)
        p = nullptr;
    for (QorPtr<Flame>& p : m_apFlames)
        p = nullptr;
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

BaseSound* FlameMan::GetFireSound(uint32_t i) const
{
    return i < kMaxGroups ? m_apFireSounds[i].Get() : nullptr;
}

void FlameMan::Initialise()
{
    TaskMan* pTaskMan = TaskMan::GetInstance();
    for (QorPtr<Flame>& p : m_apFlames)
    {
        // The pool takes hold of the new flame before anything else is done with it. Suspend comes
        // last, so that GetFreeFlame finds the flame inactive.
        Flame* pFlame = static_cast<Flame*>(Flame::c_class.GetCreateFunction()());
        p = pFlame;
        pFlame->Initialise();
        if (pTaskMan)
            pTaskMan->AddChild(this, pFlame);
        pFlame->Suspend();
    }
    for (uint32_t j = 0; j < kMaxGroups; ++j)
    {
        m_apFireSounds[j] = BaseSound::CreateChild(this, "Fendle/Weapons/FireLoop");
        m_aFireGroups[j].SoundOn = false;
    }
    m_IntensityParam = -1;
}

Flame* FlameMan::GetFreeFlame()
{
    // An idle flame is resumed before it is handed out, so the caller can launch it at once. Null
    // comes back only when no slot holds a flame, as before Initialise.
    for (QorPtr<Flame>& p : m_apFlames)
    {
        if (p && !p->IsActive())
        {
            p->Resume();
            return p.Get();
        }
    }
    // All in play: the earliest launched (the lowest index among equals).
    Flame* pOldest = nullptr;
    for (QorPtr<Flame>& p : m_apFlames)
        if (p && (!pOldest || p->GetData().LaunchTime < pOldest->GetData().LaunchTime))
            pOldest = p.Get();
    if (pOldest)
        pOldest->Extinguish(true);
    return pOldest;
}

// The directions divide the spread evenly and leave its two edges empty: 3 flames over 40 degrees
// give a step of 10 and angles of -10, 0 and 10. A single flame gets angle 0, which adds its speed
// to y alone. A positive angle leans towards negative x.
void FlameMan::SpawnFlameFan(uint32_t uCount, const float* pPosition, const float* pBaseVelocity, uint32_t uTurns,
                             float fSpread, int32_t nEnergy, uint8_t uFlag)
{
    if (uCount == 0)
        return;
    const float fStep = fSpread / static_cast<float>(uCount + 1);
    float a = fStep;
    for (uint32_t i = 0; i < uCount; ++i)
    {
        Flame* pFlame = GetFreeFlame();
        if (!pFlame)
            return;
        const float fTheta = (a - fSpread * 0.5f) * 3.1415927f / 180.0f;
        const float s = GameOptions::GetFlameInitialSpeed() * 0.033f;
        const float r = QorLogicRandFloat();
        // Varies the speed around s: a draw of 0 gives 1.1 s, 0.5 gives s, and 1 would give 0.9 s.
        const float fSpeed = s + (s * 0.1f - r * (s * 0.2f));
        a += fStep;
        float fSin = 0.0f, fCos = 1.0f;
        XMath::SinCos(fTheta, &fSin, &fCos);
        const float v[2] = {pBaseVelocity[0] - fSpeed * fSin, pBaseVelocity[1] + fSpeed * fCos};
        pFlame->Launch(pPosition, v, uTurns, nEnergy, uFlag);
    }
}

// Flood fill from one burning flame. A flame joins when it is near any member, not the group's
// centre, so flames at x 0, 15 and 30 on one height form one group although its ends are 30 apart.
// Each nested call is for a flame marked just before it, so the recursion goes at most kPoolSize
// deep.
void FlameMan::GroupFlame(uint32_t uIdx)
{
    QOR_CHECK(m_aFlaming[uIdx], "m_pFlames[uIdx]->IsFlaming()");
    const XVector2f p = m_aPositions[uIdx];
    int32_t g = m_aGroups[uIdx];
    if (g == -1)
    {
        if (m_NumFireGroups < kMaxGroups)
        {
            g = static_cast<int32_t>(m_NumFireGroups++);
            FireGroup& rGroup = m_aFireGroups[g];
            rGroup.Count = 1;
            // The first flame's box reaches 1 to either side and 4 up; later members add just
            // their point. A lone flame at (10, 5) gives 9 to 11 by 5 to 9, so its sound sits at
            // (10, 7).
            rGroup.MinX = p.x - 1.0f;
            rGroup.MinY = p.y;
            rGroup.MaxX = p.x + 1.0f;
            rGroup.MaxY = p.y + 4.0f;
        }
        else
        {
            // A cluster found when all eight groups are open is filed under index 7, so the index
            // stays inside the array.
            g = static_cast<int32_t>(kMaxGroups - 1);
        }
        m_aGroups[uIdx] = g;
    }
    FireGroup& rGroup = m_aFireGroups[g];
    for (uint32_t j = 0; j < kPoolSize; ++j)
    {
        if (j == uIdx || m_aGroups[j] != -1 || !m_aFlaming[j])
            continue;
        const XVector2f q = m_aPositions[j];
        const float dx = q.x - p.x, dy = q.y - p.y;
        // Compared squared: 400 is a reach of 20, and a flame exactly 20 away still joins.
        if (dx * dx + dy * dy > 400.0f)
            continue;
        ++rGroup.Count;
        if (q.x < rGroup.MinX)
            rGroup.MinX = q.x;
        else if (q.x > rGroup.MaxX)
            rGroup.MaxX = q.x;
        if (q.y < rGroup.MinY)
            rGroup.MinY = q.y;
        else if (q.y > rGroup.MaxY)
            rGroup.MaxY = q.y;
        // The mark must be set before the nested call. Otherwise that call would take j for a new
        // seed and open another group for it.
        m_aGroups[j] = g;
        GroupFlame(j);
    }
}

int32_t FlameMan::LogicalUpdate(uint32_t uNow)
{
    // The grouping reads each flame's place and state once per step.
    for (uint32_t i = 0; i < kPoolSize; ++i)
    {
        Flame* pFlame = m_apFlames[i].Get();
        // An empty slot counts as not burning, so GroupFlame never has to look at the pointers.
        m_aFlaming[i] = pFlame && pFlame->IsFlaming();
        m_aPositions[i] = m_aFlaming[i] ? pFlame->GetFlamePosition() : XVector2f{0.0f, 0.0f};
        m_aGroups[i] = -1;
    }
    m_NumFireGroups = 0;
    for (uint32_t i = 0; i < kPoolSize; ++i)
        if (m_aFlaming[i] && m_aGroups[i] == -1)
            GroupFlame(i);
    for (uint32_t i = 0; i < kPoolSize; ++i)
        if (Flame* pFlame = m_apFlames[i].Get())
            pFlame->SetGroupIndex(m_aGroups[i]);
    for (uint32_t j = 0; j < kMaxGroups; ++j)
    {
        FireGroup& rGroup = m_aFireGroups[j];
        BaseSound* pSound = m_apFireSounds[j].Get();
        // Groups are numbered anew each step, so sound j follows whichever group has index j now.
        // SoundOn tells a group that starts its loop from one that only moves it.
        if (j < m_NumFireGroups)
        {
            const float cx = rGroup.MinX + (rGroup.MaxX - rGroup.MinX) * 0.5f;
            const float cy = rGroup.MinY + (rGroup.MaxY - rGroup.MinY) * 0.5f;
            if (!rGroup.SoundOn)
            {
                if (pSound)
                    pSound->PlayAt(cx, cy, 0);
                rGroup.SoundOn = true;
                if (!WorldIsSimulating())
                    if (SoundMan* pSoundMan = SoundMan::GetInstance())
                        pSoundMan->PlaySoundWithParams("Fendle/Weapons/FireIgnite", XVector3f{cx, cy, 0.0f}, 0,
                                                       nullptr, nullptr);
                if (m_IntensityParam == -1)
                {
                    // Looked up once, when the first group lights. A missing sound or parameter
                    // gives index 0, which keeps -1 free to mean not looked up yet and keeps it
                    // from reaching SetParameter.
                    const int32_t n = pSound ? pSound->FindParameterIndex("Intensity") : -1;
                    m_IntensityParam = n < 0 ? 0 : n;
                }
            }
            if (pSound)
            {
                pSound->SetPosition(cx, cy, 0.0f);
                pSound->SetParameter(m_IntensityParam, static_cast<float>(rGroup.Count));
            }
        }
        else if (rGroup.SoundOn)
        {
            if (pSound)
                pSound->Stop(1);
            rGroup.SoundOn = false;
        }
    }
    return 33;
}

void FlameMan::BurnOutAll()
{
    // Idle flames get the call too; the test is for an empty slot, not for activity.
    for (QorPtr<Flame>& p : m_apFlames)
        if (p)
            p->BurnOut();
}

void FlameMan::ClearBurnOutMarks()
{
    for (QorPtr<Flame>& p : m_apFlames)
        if (p)
            p->ClearBurnOutMark();
}

/*
 * Passes sound events to SoundResourceMan after muting and rate limiting them, and keeps a ring of
 * grub speech that the logical update plays one line at a time. Initialise must run before sounds
 * are played through the instance, because it computes the hashes that the limits compare and
 * creates the narration voice. Limits, pacing and ring live in m_Ld, which is saved and loaded as
 * one block, while the playing speech instance and the hashes stay outside it. Positions, pitch
 * and the narration bank come from the hooks.
 */
#include "grubs/World/SoundMan.h"

#include <cstring>
#include <strings.h>

#include "grubs/World/BaseSound.h"
#include "grubs/World/SoundResourceMan.h"
#include "grubs/World/WorldClock.h"
#include "grubs/World/WorldIds.h"
#include "grubs/framework/GameUnit.h"
#include "script/ScriptNatives.h"
#include "sound/IXAudioManager.h"
#include "xapp/TaskManager.h"
#include "xbase/XDebug.h"
#include "xbase/XString.h"
#include "grubs/framework/SeamAudit.h"

QOR_IMPLEMENT_TASK_CLASS(SoundMan, BaseManager, XEntityClass, &CLSID_SoundMan, &g_GameUnit)

SoundMan* SoundMan::c_pTheInstance = nullptr;

namespace
{
SoundManHooks g_DefaultHooks;
SoundManHooks* g_pHooks = nullptr;

// The position in this array also selects the entry in m_auEventHash and m_auLastEventTime, so
// each of the two events has its own limit.
const char* const kLimitedEvents[2] = {"Fendle/Weapons/Explosion", "Fendle/Weapons/NapalmImpact"};
// The leading slash belongs to the suffix: PlayGrubSpeech hashes the path from its last slash
// onwards, slash included.
const char* const kLimitedSuffixes[2] = {"/TouchDWater", "/ShallowDrown"};

// The narration native: a line of the current round's narration bank.
void ScriptNarration(const char* pszLine)
{
    SoundMan::PlayNarration(pszLine, SoundMan::GetHooks().GetCurrentRoundNarrationBank());
}

// The speech pacing: 1.5 s plus a logic draw below 2.5 s.
constexpr uint32_t kSpeechPauseMs = 1500;
constexpr int32_t kSpeechPauseRangeMs = 2500;
} // namespace

void SoundMan::SetHooks(SoundManHooks* pHooks)
{
    g_pHooks = pHooks;
}

SoundManHooks& SoundMan::GetHooks()
{
    // Resolved on every call, so a change of hooks takes effect at the next question asked.
    return g_pHooks ? *g_pHooks : g_DefaultHooks;
}

SoundMan::SoundMan()
{
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0"))
    {
        c_pTheInstance = this;
        Script::SetNarrationLink(&ScriptNarration);
    }
    // The zeroed block would name ring entry 0 as the current line; -1 stands for none.
    m_Ld.m_nCurrent = -1;
}

SoundMan::~SoundMan()
{
    ReleaseSpeech();
    m_pNarrationSound = nullptr;
    // Only the registered instance takes down the narration link, so destroying a rejected second
    // one leaves the first working.
    if (c_pTheInstance == this)
    {
        c_pTheInstance = nullptr;
        Script::SetNarrationLink(nullptr);
    }
}

void SoundMan::ReleaseSpeech()
{
    // Clearing the pointer lets Shutdown and the destructor both call this without releasing the
    // instance twice.
    if (m_pSpeech)
    {
        m_pSpeech->Release();
        m_pSpeech = nullptr;
    }
}

void SoundMan::Initialise()
{
    ReleaseSpeech();
    for (uint32_t i = 0; i < 2; ++i)
    {
        m_auEventHash[i] = QorStringHash(kLimitedEvents[i]);
        m_auSuffixHash[i] = QorStringHash(kLimitedSuffixes[i]);
    }
    std::memset(&m_Ld, 0, sizeof(m_Ld));
    m_Ld.m_nCurrent = -1;
    // A second Initialise keeps the voice it made the first time.
    if (!m_pNarrationSound)
        m_pNarrationSound = BaseSound::CreateChild(this);
}

void SoundMan::Shutdown()
{
    ReleaseSpeech();
}

uint32_t SoundMan::SaveData(uint8_t* pDest)
{
    std::memcpy(pDest, &m_Ld, sizeof(m_Ld));
    // The base class's data follows the block at offset 436, in the one byte that kSnapshotSize
    // adds to reach 437. LoadData reads the same layout.
    TaskObject::SaveData(pDest + sizeof(m_Ld));
    return kSnapshotSize;
}

uint32_t SoundMan::LoadData(const uint8_t* pSource)
{
    std::memcpy(static_cast<void*>(&m_Ld), pSource, sizeof(m_Ld));
    TaskObject::LoadData(pSource + sizeof(m_Ld));
    // Indices outside the ring would read past it: such a block empties the
    // queue rather than walk it.
    if (!QOR_CHECK(m_Ld.m_uHead < kQueueSize && m_Ld.m_uTail < kQueueSize &&
                       m_Ld.m_nCurrent >= -1 && m_Ld.m_nCurrent < int32_t(kQueueSize),
                   "the speech queue's indices"))
    {
        // Equal head and tail mean an empty ring. The time stamps from the snapshot are kept.
        m_Ld.m_uHead = m_Ld.m_uTail = 0;
        m_Ld.m_nCurrent = -1;
    }
    // The paths are later read as C strings, so the last byte of each is forced to zero whatever
    // the snapshot held.
    for (QueueEntry& e : m_Ld.m_aQueue)
        e.m_szPath[sizeof(e.m_szPath) - 1] = 0;
    return kSnapshotSize;
}

void SoundMan::PlaySound(const char* pszPath)
{
    float x = 0.0f, y = 0.0f;
    // A hook that returns false may still have written to x and y, so both are set back to zero.
    if (!GetHooks().GetReferencePoint(x, y))
        x = y = 0.0f;
    const XVector3f v{x, y, 0.0f};
    if (c_pTheInstance)
        c_pTheInstance->PlaySoundWithParams(pszPath, v, 0, nullptr, nullptr);
    else
        SoundResourceMan::PlayEvent(pszPath, v, 0, nullptr, nullptr);
}

void SoundMan::PlaySoundWithParams(const char* pszPath, const XVector3f& vPos, uint32_t uCount,
                                   const char** ppszNames, const float* pfValues)
{
    // Returning before the limits are looked at leaves their time stamps untouched while the world
    // is simulating.
    if (WorldIsSimulating())
        return;
    const uint32_t uNow = WorldGameTime();
    const uint32_t h = QorStringHash(pszPath);
    for (uint32_t i = 0; i < 2; ++i)
        if (h == m_auEventHash[i])
        {
            // With a last event at 1000 ms, one at 1199 is dropped and one at 1200 plays. A
            // dropped event does not move the stamp, so a steady stream still sounds every 200 ms
            // or so.
            if (uNow < m_Ld.m_auLastEventTime[i] + kEventLimitMs)
                return;
            m_Ld.m_auLastEventTime[i] = uNow;
        }
    SoundResourceMan::PlayEvent(pszPath, vPos, uCount, ppszNames, pfValues);
}

// Without an instance the event goes straight to the resource manager, past the simulation check
// and the rate limits.
void SoundMan::PlaySoundAt(const char* pszPath, float x, float y, uint32_t uCount, const char** ppszNames,
                           const float* pfValues)
{
    const XVector3f v{x, y, 0.0f};
    if (c_pTheInstance)
        c_pTheInstance->PlaySoundWithParams(pszPath, v, uCount, ppszNames, pfValues);
    else
        SoundResourceMan::PlayEvent(pszPath, v, uCount, ppszNames, pfValues);
}

void SoundMan::PlaySoundAtWithParams(const char* pszPath, float x, float y, uint32_t uCount,
                                     const char** ppszNames, const float* pfValues)
{
    if (!QOR_CHECK(c_pTheInstance, "GetInstance() != NULL"))
        return;
    c_pTheInstance->PlaySoundWithParams(pszPath, XVector3f{x, y, 0.0f}, uCount, ppszNames, pfValues);
}

void SoundMan::PlayWaterSplash(const XVector3f& vPos, float fSpeed)
{
    const char* apszNames[2] = {"Size", "Velocity"};
    // Speed 5 gives a "Velocity" of 0.5, and anything above 10 is cut to 1.
    float fVelocity = fSpeed / 10.0f;
    if (fVelocity > 1.0f)
        fVelocity = 1.0f;
    const float afValues[2] = {0.99f, fVelocity};
    if (c_pTheInstance)
        c_pTheInstance->PlaySoundWithParams("Fendle/Water/Splash", vPos, 2, apszNames, afValues);
}

void SoundMan::QueueSpeech(uint32_t uGrub, const char* pszBank, const char* pszLine)
{
    const bool bBank = pszBank && *pszBank;
    QOR_CHECK(bBank, "pszBank && *pszBank && \"Invalid speech bank\"");
    if (WorldIsSimulating() || !bBank)
        return;
    // The grub whose line was played last cannot queue another until LogicalUpdate clears
    // m_nCurrent, which happens once the queue's pause is over. The test for -1 comes first
    // because the value is used as an index.
    if (m_Ld.m_nCurrent != -1 && m_Ld.m_aQueue[m_Ld.m_nCurrent].m_uGrub == uGrub)
        return;
    for (uint32_t i = m_Ld.m_uHead; i != m_Ld.m_uTail; i = (i + 1) % kQueueSize)
        if (m_Ld.m_aQueue[i].m_uGrub == uGrub)
            return;
    // A full ring would move the tail onto the head and lose every waiting
    // line: the new line is refused instead.
    const uint32_t uNextTail = (m_Ld.m_uTail + 1) % kQueueSize;
    // One slot stays free, so the five entries hold at most four waiting lines: with head 0 and
    // tail 4 the next tail is 0, and the line is refused. The free slot also protects the current
    // line's entry, which sits just behind the head and is still read for its grub index.
    if (uNextTail == m_Ld.m_uHead)
        return;
    const XString path = SoundResourceMan::SpeechBankPath(pszBank) + "/" + (pszLine ? pszLine : "");
    if (!QOR_CHECK(path.GetLength() < sizeof(QueueEntry::m_szPath), "a queued speech path fits in 63 characters"))
        return;
    QueueEntry& e = m_Ld.m_aQueue[m_Ld.m_uTail];
    // Zeroing the entry supplies the path's terminator, since the copy below leaves it out. It
    // also keeps leftovers of an older path out of the snapshot.
    std::memset(&e, 0, sizeof(e));
    e.m_uGrub = uGrub;
    std::memcpy(e.m_szPath, static_cast<const char*>(path), path.GetLength());
    m_Ld.m_uTail = uNextTail;
}

int32_t SoundMan::LogicalUpdate(uint32_t uTime)
{
    // Without a grub tracker, waiting lines and the pause are dropped at every update.
    if (!GetHooks().HasGrubTracker())
    {
        m_Ld.m_uHead = m_Ld.m_uTail = 0;
        m_Ld.m_nCurrent = -1;
        m_Ld.m_uNextQueueTime = 0;
    }
    // Until the pause has passed, m_nCurrent keeps naming the last speaker, which is what makes
    // QueueSpeech refuse that grub.
    if (uTime < m_Ld.m_uNextQueueTime)
        return 33;
    m_Ld.m_nCurrent = -1;
    if (m_Ld.m_uHead == m_Ld.m_uTail)
        return 33;
    uint32_t uDelay = 0;
    PlayGrubSpeech(m_Ld.m_aQueue[m_Ld.m_uHead].m_uGrub, m_Ld.m_aQueue[m_Ld.m_uHead].m_szPath, uDelay);
    // The queue's pause is a draw of its own, separate from the grub's in PlayGrubSpeech. At time
    // 10000 a draw of 700 lets the next line start at 12200. It comes from the logic stream, so
    // adding, removing or reordering draws changes the ones that follow.
    const int32_t r = QorLogicRandInt(kSpeechPauseRangeMs);
    m_Ld.m_nCurrent = static_cast<int32_t>(m_Ld.m_uHead);
    // The line leaves the ring even when PlayGrubSpeech refused to play it; there is no second
    // try.
    m_Ld.m_uHead = (m_Ld.m_uHead + 1) % kQueueSize;
    m_Ld.m_uNextQueueTime = uTime + kSpeechPauseMs + static_cast<uint32_t>(r);
    return 33;
}

// Plays a line at the grub's position unless the grub is still pausing or the line's suffix was
// heard too recently. A refusal returns before the random draw and leaves ruDelay as the caller
// set it.
void SoundMan::PlayGrubSpeech(uint32_t uGrub, const char* pszPath, uint32_t& ruDelay)
{
    if (WorldIsSimulating())
        return;
    const uint32_t uNow = WorldGameTime();
    if (!QOR_CHECK(uGrub < kMaxGrubsPerRound, "nGrubIndex >= 0 && nGrubIndex < kMaxGrubsPerRound"))
        return;
    if (uNow < m_Ld.m_auNextSpeechTime[uGrub])
        return;
    float x = 0.0f, y = 0.0f;
    GetHooks().GetGrubPosition(uGrub, x, y);
    // For a path ending in "Classic/TouchDWater" this points at "/TouchDWater", so the limit holds
    // whatever the bank.
    const char* pszSuffix = std::strrchr(pszPath, '/');
    const uint32_t s = QorStringHash(pszSuffix ? pszSuffix : "");
    for (uint32_t i = 0; i < 2; ++i)
        if (s == m_auSuffixHash[i])
        {
            // The stamp is shared by all grubs: after one such line at 20000 ms, another is
            // refused until 25000.
            if (uNow < m_Ld.m_auLastSuffixTime[i] + kSuffixLimitMs)
                return;
            m_Ld.m_auLastSuffixTime[i] = uNow;
        }
    SoundResourceMan* pRes = SoundResourceMan::GetInstance();
    if (pRes && pRes->GetAudioManager())
    {
        // There is one speech instance for all grubs, so the previous line's reference is given up
        // before the pointer is filled again.
        ReleaseSpeech();
        SoundResourceMan::CreateSoundInstance(pszPath, &m_pSpeech);
        if (m_pSpeech)
        {
            const XVector3f v{x, y, 0.0f};
            // Position and pitch are set before Start so that the line begins with them.
            m_pSpeech->SetPosition(&v);
            m_pSpeech->SetEventProperty4(GetHooks().GetSpeechPitch(uGrub), true);
            m_pSpeech->Start();
        }
    }
    // The pause is drawn whether or not a sound could be made, so machines
    // with and without audio draw the logic stream alike.
    ruDelay = kSpeechPauseMs + static_cast<uint32_t>(QorLogicRandInt(kSpeechPauseRangeMs));
    m_Ld.m_auNextSpeechTime[uGrub] = uNow + ruDelay;
}

// Plays at once, without the queue, the grubs' pauses or the suffix limit.
void SoundMan::PlaySpeechBankLine(const char* pszBank, const char* pszLine, const XVector3f& vPos)
{
    if (WorldIsSimulating())
        return;
    if (!QOR_CHECK(pszBank && *pszBank, "0 && \"Invalid speech bank\""))
        return;
    const XString path = SoundResourceMan::SpeechBankPath(pszBank) + "/" + (pszLine ? pszLine : "");
    SoundResourceMan::PlayEvent(path, vPos, 0, nullptr, nullptr);
}

void SoundMan::PlayClassicSpeechLine(const char* pszLine, float x, float y)
{
    PlaySpeechBankLine("Classic", pszLine, XVector3f{x, y, 0.0f});
}

void SoundMan::PlayNarration(const char* pszLine, const char* pszFolder)
{
    if (!QOR_CHECK(c_pTheInstance, "GetInstance() != NULL") ||
        !QOR_CHECK(c_pTheInstance->m_pNarrationSound, "GetInstance()->m_pNarrationSound != NULL"))
        return;
    const char* pszName = pszLine ? pszLine : "";
    XString path;
    // The first 11 characters decide, in any case, and the given folder is then ignored.
    // "Contingency_A" becomes "Fendle/Narrator/Contingency/Contingency_A".
    if (strncasecmp(pszName, "contingency", 11) == 0)
        path = XString("Fendle/Narrator/Contingency/") + pszName;
    else
        path = XString(pszFolder ? pszFolder : "") + "/" + pszName;
    BaseSound* pSound = c_pTheInstance->m_pNarrationSound.Get();
    // The one voice is reused for each narration line, and it is played only if it accepted the
    // new path.
    if (pSound->SetSoundId(path))
        pSound->Play(0);
}

void SoundMan::StopNarration()
{
    if (!QOR_CHECK(c_pTheInstance, "GetInstance() != NULL"))
        return;
    // The voice does not exist before Initialise, so stopping that early does nothing.
    if (c_pTheInstance->m_pNarrationSound)
        c_pTheInstance->m_pNarrationSound->Stop(1);
}

// The seam audit: whether something other than the defaults answers here.
QOR_SEAM("SoundManHooks", g_pHooks != nullptr)

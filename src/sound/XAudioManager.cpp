/*
 * Puts the engine's audio calls through to one event layer, m_pSystem, which InitSystem creates
 * and Shutdown destroys; without it many calls do nothing and answer S_OK or E_FAIL. Init prepares
 * the listener and the records and comes first, then InitSystem, then projects and groups, with
 * Update run regularly to pass on the listener and drive the layer. Groups and voices live in
 * fixed arrays whose flags tell which records are taken. Voice data is written into a ring by
 * WriteVoiceData and drained by the ReadVoice stream callback, with the record's lock around both.
 */
#include "sound/XAudioManager.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "platform/audio/XAudioEventSystem.h"
#include "sound/XListener.h"
#include "sound/XMusicInstance.h"
#include "sound/XSoundInstance.h"
#include "sound/XSoundUnit.h"
#include "xbase/Rezur.h"
#include "xbase/Win32Storage.h"
#include "xbase/Win32Timer.h"
#include "xbase/XLogStream.h"
#include "xbase/XMemStorage.h"

QOR_IMPLEMENT_SINGLETON_CLASS(XAudioManager, XAudioManager, &CLSID_XAudioManager, &g_XSoundUnit)

namespace
{
// A lip-sync table larger than this is refused rather than read.
constexpr uint32_t kMaxLipSyncBytes = 16u * 1024u * 1024u;
// Categories whose stored volume is handed to the event layer, in order;
// "master" keeps the layer's own value.
constexpr uint32_t c_auVolumeOrder[] = {kAudioCategorySFX,    kAudioCategoryFrontend, kAudioCategoryAmbientEffect,
                                        kAudioCategoryMusic,  kAudioCategorySpeech,   kAudioCategorySampleSpeech,
                                        kAudioCategoryCustom};
// The sleep between two looks at a loading group, and also the step by which LoadGroup counts its
// waiting time.
constexpr uint32_t kLoadPollMs = 15;
} // namespace

// Defined here and not in the header, because m_pSystem is a unique_ptr to a type the header only
// declares; constructor and destructor need the complete type.
XAudioManager::XAudioManager() = default;

XAudioManager::~XAudioManager()
{
    // Shutdown comes first: it releases the voice streams, so no callback still reads a ring when
    // the loop below drops it.
    Shutdown();
    // StopVoice has already released the rings of voices in use. This catches a ring left in a
    // record whose in-use bit was cleared another way, as Init does.
    for (Voice& voice : m_aVoices)
        if (voice.pRing)
        {
            voice.pRing->Release();
            voice.pRing = nullptr;
        }
    if (m_pListener)
        m_pListener->Release();
    m_pListener = nullptr;
}

// Meant to run before InitSystem, with no group loaded and no voice playing: the records are reset
// without freeing group data or releasing streams, and the volumes set here reach the event layer
// only through a later ApplyVolumes. A second call keeps the existing listener.
HRESULT XAudioManager::Init()
{
    if (!m_pListener)
        QorGetRezur()->CreateInstance(CLSID_XListener, IID_IXListener, reinterpret_cast<void**>(&m_pListener));
    for (Group& group : m_aGroups)
        group = Group();
    for (float& f : m_afVolumes)
        f = 1.0f;
    // A Voice holds a mutex and so cannot be assigned like a Group. Clearing the flags is enough
    // to make the record count as free.
    for (Voice& voice : m_aVoices)
        voice.uFlags = 0;
    return S_OK;
}

HRESULT XAudioManager::InitSystem()
{
    if (m_pSystem)
        return S_OK;
    m_pSystem = std::make_unique<XAudioEventSystem>();
    // Without an output device the layer mixes for nobody: the silent
    // output.
    m_pSystem->Init(true);
    // This goes straight to the event layer, not through the manager's own SetMediaPath, so
    // m_strMediaPrefix keeps its value.
    m_pSystem->SetMediaPath("data\\audio\\");
    // Volumes set while there was no system were merely stored; this hands them over.
    ApplyVolumes();
    return S_OK;
}

// Needs m_pSystem to be set, which both callers make sure of.
void XAudioManager::ApplyVolumes()
{
    for (uint32_t uCategory : c_auVolumeOrder)
        m_pSystem->SetCategoryVolume(uCategory, m_afVolumes[uCategory]);
}

// The order matters: groups, voices and instances all refer to the event layer, so they let go of
// it before it is released. StopVoice in particular needs m_pSystem to release its stream. A
// second call finds no system and returns at once.
HRESULT XAudioManager::Shutdown()
{
    if (!m_pSystem)
        return S_OK;
    UnloadAllGroups();
    for (Voice& voice : m_aVoices)
        if (voice.uFlags & kVoiceInUse)
            StopVoice(voice.uId);
    // Instances that outlive the system keep no event of it.
    for (XSoundInstance* p = XSoundInstance::GetFirst(); p; p = p->GetNext())
        p->Detach();
    XMusicInstance::DetachAll();
    m_pSystem->Release();
    m_pSystem.reset();
    return S_OK;
}

HRESULT XAudioManager::Update(uint32_t uMilliseconds)
{
    if (!m_pSystem)
        return S_OK;
    if (m_pListener)
    {
        XVector3f position, forward, up;
        m_pListener->GetPosition(&position);
        m_pListener->GetOrientation(&forward, &up);
        // A camera looking at its own place (the front end's, before any
        // view is set) gives no direction: the mixer then hears without
        // one, every sound centred, rather than normalising nothing.
        if (forward.LengthSquared() != 0.0f)
            forward.Normalize();
        float afPosition[3] = {position.x, position.y, position.z};
        float afForward[3] = {forward.x, forward.y, forward.z};
        float afUp[3] = {up.x, up.y, up.z};
        m_pSystem->Set3DListener(afPosition, afForward, afUp);
    }
    m_pSystem->Update();
    return S_OK;
}

// An unknown category or a missing system is ignored and still answers S_OK; the pause and resume
// calls below do the same.
HRESULT XAudioManager::StopCategory(uint32_t uCategory)
{
    if (m_pSystem && uCategory < kAudioCategoryCount)
        m_pSystem->StopCategory(uCategory);
    return S_OK;
}

HRESULT XAudioManager::PauseCategory(uint32_t uCategory)
{
    if (m_pSystem && uCategory < kAudioCategoryCount)
        m_pSystem->SetCategoryPaused(uCategory, true);
    return S_OK;
}

HRESULT XAudioManager::ResumeCategory(uint32_t uCategory)
{
    if (m_pSystem && uCategory < kAudioCategoryCount)
        m_pSystem->SetCategoryPaused(uCategory, false);
    return S_OK;
}

// Walks the list of sound instances, so events fired through PlayEventPath, which get no instance,
// are not reached. GetNext is read after the call on p, so that call must not destroy the
// instance. The pause and resume loops work the same way.
HRESULT XAudioManager::StopAllSounds()
{
    for (XSoundInstance* p = XSoundInstance::GetFirst(); p; p = p->GetNext())
        p->StopImmediate();
    return S_OK;
}

HRESULT XAudioManager::PauseAllSounds()
{
    for (XSoundInstance* p = XSoundInstance::GetFirst(); p; p = p->GetNext())
        p->Pause();
    return S_OK;
}

HRESULT XAudioManager::ResumeAllSounds()
{
    for (XSoundInstance* p = XSoundInstance::GetFirst(); p; p = p->GetNext())
        p->Resume();
    return S_OK;
}

// On entry *ppInstance must be null or a reference the caller owns, because it is released when
// replaced. Without a system the answer is S_OK and the pointer is left alone, so callers must
// look at the pointer as well as the result.
HRESULT XAudioManager::CreateSoundInstance(const XString& strPath, IXSoundInstance** ppInstance)
{
    if (!m_pSystem)
        return S_OK;
    IXSoundInstance* pNew = nullptr;
    QorGetRezur()->CreateInstance(CLSID_XSoundInstance, IID_IXSoundInstance, reinterpret_cast<void**>(&pNew));
    if (!QOR_CHECK(pNew, "pInst != 0"))
        return E_FAIL;
    // An unknown event also costs the caller the old instance: it is released and the pointer set
    // to null, so a stale sound cannot be started by mistake.
    XAudioEvent* pEvent = m_pSystem->GetEvent(strPath);
    if (!pEvent)
    {
        if (ppInstance && *ppInstance)
        {
            (*ppInstance)->Release();
            *ppInstance = nullptr;
        }
        pNew->Release();
        return E_FAIL;
    }
    // The cast relies on CLSID_XSoundInstance being created as an XSoundInstance.
    static_cast<XSoundInstance*>(pNew)->Attach(m_pSystem.get(), pEvent, strPath);
    if (!ppInstance)
    {
        pNew->Release();
        return S_OK;
    }
    // The old instance is let go only now that the new one is attached; the reference held in pNew
    // passes to the caller.
    if (*ppInstance)
        (*ppInstance)->Release();
    *ppInstance = pNew;
    return S_OK;
}

HRESULT XAudioManager::PlayEvent(const XString& strPath, const XVector3f* pPosition, uint32_t uUnused,
                                 uint32_t uCount, const char** ppszNames, const float* pfValues,
                                 uint32_t* puLengthMs)
{
    // The interface's default PlayEventPath calls PlayEvent. Here the work is the other way round,
    // so PlayEventPath must not call PlayEvent or the base version, or the two would recurse
    // without end.
    return PlayEventPath(strPath, pPosition, uCount, ppszNames, pfValues, puLengthMs);
}

HRESULT XAudioManager::PlayEventPath(const char* pszPath, const XVector3f* pPosition, uint32_t uCount,
                                     const char** ppszNames, const float* pfValues, uint32_t* puLengthMs)
{
    if (!m_pSystem || !pszPath)
        return E_FAIL;
    XAudioEvent* pEvent = m_pSystem->GetFireAndForgetEvent(pszPath);
    if (!pEvent)
        return E_FAIL;
    // Position and parameters are set before Start, so the event begins with them already in
    // place.
    if (pPosition)
    {
        float af[3] = {pPosition->x, pPosition->y, pPosition->z};
        pEvent->Set3DAttributes(af);
    }
    // Names and values are read in pairs. A null or unknown name is skipped and the rest still
    // apply; if either array is null, no parameter is set.
    for (uint32_t i = 0; i < uCount && ppszNames && pfValues; ++i)
    {
        int32_t nIndex = ppszNames[i] ? pEvent->FindParameter(ppszNames[i]) : -1;
        if (nIndex >= 0)
            pEvent->SetParameterValue(nIndex, pfValues[i]);
    }
    bool bStarted = pEvent->Start();
    // The length is written even when Start failed, but not on the early returns above.
    if (puLengthMs)
        *puLengthMs = pEvent->GetLengthMs();
    return bStarted ? S_OK : E_FAIL;
}

HRESULT XAudioManager::StopEvent(const XString& strPath)
{
    if (!m_pSystem || !m_pSystem->EventExists(strPath))
        return E_FAIL;
    m_pSystem->StopEvents(strPath, false);
    return S_OK;
}

// Fades the sound out but neither releases the instance nor clears the pointer; the caller still
// owns it.
HRESULT XAudioManager::StopSound(IXSoundInstance** ppInstance, uint32_t uUnused)
{
    if (!ppInstance || !*ppInstance)
        return E_FAIL;
    return (*ppInstance)->StopFade();
}

HRESULT XAudioManager::CreateMusicInstance(uint32_t uCueId, IXMusicInstance** ppInstance)
{
    if (!m_pSystem)
        return S_OK;
    IXMusicInstance* pNew = nullptr;
    QorGetRezur()->CreateInstance(CLSID_XMusicInstance, IID_IXMusicInstance, reinterpret_cast<void**>(&pNew));
    if (!pNew)
        return E_FAIL;
    // A missing cue does not stop the hand-over, unlike a missing event in CreateSoundInstance:
    // the caller gets an instance attached to a null cue together with E_FAIL, and must still
    // release it.
    XAudioEvent* pCue = m_pSystem->PrepareCue(uCueId);
    static_cast<XMusicInstance*>(pNew)->Attach(m_pSystem.get(), pCue);
    if (ppInstance)
    {
        if (*ppInstance)
            (*ppInstance)->Release();
        *ppInstance = pNew;
    }
    else
        pNew->Release();
    return pCue ? S_OK : E_FAIL;
}

HRESULT XAudioManager::SetCategoryVolume(uint32_t uCategory, float fVolume)
{
    if (uCategory >= kAudioCategoryCount)
        return S_OK;
    // Without a system the value is stored exactly, with no threshold, for ApplyVolumes to pass on
    // later.
    if (!m_pSystem)
    {
        m_afVolumes[uCategory] = fVolume;
        return S_OK;
    }
    // Changes under 0.01 are not worth a change in the mix.
    if (std::fabs(m_afVolumes[uCategory] - fVolume) > 0.01f)
    {
        // The comparison is with the last value applied, not the last one asked for, so small
        // steps add up. From 0.50, a request for 0.505 is dropped, and a following 0.515 differs
        // by 0.015 and is applied.
        m_pSystem->SetCategoryVolume(uCategory, fVolume);
        m_afVolumes[uCategory] = fVolume;
    }
    return S_OK;
}

float XAudioManager::GetCategoryVolume(uint32_t uCategory)
{
    return uCategory < kAudioCategoryCount ? m_afVolumes[uCategory] : 0.0f;
}

HRESULT XAudioManager::LoadGroup(const char* pszPath)
{
    if (!m_pSystem || !pszPath)
        return E_FAIL;
    // One pass looks for the name and for a free record. The last free one wins, so with all 16
    // free the group goes into record 15.
    int32_t nFree = -1;
    for (uint32_t i = 0; i < kGroupCount; ++i)
    {
        if (m_aGroups[i].bLoaded && m_aGroups[i].strName == pszPath)
            return S_OK;
        if (!m_aGroups[i].bLoaded)
            nFree = static_cast<int32_t>(i);
    }
    if (nFree < 0)
        return E_FAIL;
    // An unknown group answers 1, which is positive and so no failure by sign; callers must
    // compare with S_OK.
    XAudioGroup* pGroup = m_pSystem->GetGroup(pszPath);
    if (!pGroup)
        return 1;
    // The name and bLoaded are filled in after the wait, so a load that is given up leaves the
    // record free for the next call.
    Group& group = m_aGroups[nFree];
    group.pGroup = pGroup;
    pGroup->LoadDataAsync();
    // Wait for the data, keeping a loading screen alive through the tick
    // callback; a load that never finishes is given up rather than waited
    // for for ever.
    uint32_t uWaited = 0;
    // Only the sleeps are counted, not the time spent in the tick callback. With the default 30000
    // ms and steps of 15 ms, the load is given up after 2000 sleeps, and the real time can be
    // longer.
    while (pGroup->GetLoadState() == kAudioGroupLoading)
    {
        if (uWaited >= m_uGroupLoadTimeoutMs)
        {
            XSound::QorGetErrorStream()->Printf("Audio group %s did not load within %u ms\n", pszPath,
                                                 m_uGroupLoadTimeoutMs);
            pGroup->FreeData();
            return E_FAIL;
        }
        if (m_pfnLoadTick)
            m_pfnLoadTick();
        std::this_thread::sleep_for(std::chrono::milliseconds(kLoadPollMs));
        uWaited += kLoadPollMs;
    }
    group.strName = pszPath;
    group.bLoaded = true;
    // The result is ignored on purpose of the return value below: a group whose table cannot be
    // read still counts as loaded.
    if (pGroup->HasProperty("LipSync"))
        LoadLipSync(group);
    return S_OK;
}

HRESULT XAudioManager::LoadLipSync(Group& group)
{
    // The file name is prefix, group name and ".lsd": with the prefix "data/", a group
    // "speech/intro" reads "data/speech/intro.lsd".
    XString strFile = m_strMediaPrefix;
    strFile += group.strName;
    strFile += ".lsd";
    std::vector<uint8_t> data;
    if (!QorReadWholeFile(strFile, kMaxLipSyncBytes, &data, true))
        return E_FAIL;
    // The record may have served another group before, so its old entries go before the new ones
    // are parsed.
    group.LipSync.clear();
    if (!XParseLipSync(data.data(), static_cast<uint32_t>(data.size()), &group.LipSync))
        XSound::QorGetWarningStream()->Printf("Lip-sync table %s is damaged; %u entries kept\n",
                                               static_cast<const char*>(strFile),
                                               static_cast<uint32_t>(group.LipSync.size()));
    return S_OK;
}

void XAudioManager::FreeGroup(Group& group)
{
    if (QOR_CHECK(group.pGroup, "m_aAudioGroups[i].m_pGroup != 0"))
        group.pGroup->FreeData();
    // Pointer, name and table stay in the record, so bLoaded alone tells whether the group is
    // loaded.
    group.bLoaded = false;
}

// A null or unknown path unloads nothing and still answers S_OK.
HRESULT XAudioManager::UnloadGroup(const char* pszPath)
{
    for (Group& group : m_aGroups)
        if (group.bLoaded && pszPath && group.strName == pszPath)
            FreeGroup(group);
    return S_OK;
}

bool XAudioManager::IsGroupLoaded(const char* pszPath)
{
    if (!m_pSystem || !pszPath)
        return false;
    for (const Group& group : m_aGroups)
        if (group.bLoaded && group.strName == pszPath)
            return true;
    return false;
}

HRESULT XAudioManager::UnloadAllGroups()
{
    for (Group& group : m_aGroups)
        if (group.bLoaded)
            FreeGroup(group);
    return S_OK;
}

bool XAudioManager::EventExists(const char* pszPath)
{
    return m_pSystem && pszPath && m_pSystem->EventExists(pszPath);
}

HRESULT XAudioManager::LoadProject(const char* pszFile)
{
    if (!QOR_CHECK(m_pSystem, "m_pFMOD != 0") || !pszFile)
        return S_OK;
    m_pSystem->LoadProject(pszFile);
    // The stored volumes are handed over again, so the event layer has the manager's values once
    // the project is in.
    ApplyVolumes();
    return S_OK;
}

bool XAudioManager::IsProjectLoaded(const char* pszName)
{
    return m_pSystem && pszName && m_pSystem->IsProjectLoaded(pszName);
}

HRESULT XAudioManager::SetMediaPath(const char* pszPath)
{
    if (!m_pSystem || !pszPath)
        return S_OK;
    m_pSystem->SetMediaPath(pszPath);
    // The prefix of lip-sync tables: the path up to the separator before
    // its last element ("data/audio/" gives "data/"). Either slash counts.
    int32_t nLength = static_cast<int32_t>(std::strlen(pszPath));
    // Starting two from the end steps over a trailing separator. "data/audio/" has 11 characters,
    // so the search runs from index 9 back to the slash at 4 and keeps 5 characters. "audio/" has
    // no earlier separator and gives an empty prefix, as does an empty path, where the search
    // starts at -2.
    int32_t i = nLength - 2;
    while (i >= 0 && pszPath[i] != '\\' && pszPath[i] != '/')
        --i;
    m_strMediaPrefix = i >= 0 ? XString(pszPath, static_cast<uint32_t>(i + 1)) : XString();
    return S_OK;
}

HRESULT XAudioManager::GetMemoryStats(uint32_t* puCurrent, uint32_t* puMaximum, bool bBlocking)
{
    if (m_pSystem)
        m_pSystem->GetMemoryStats(puCurrent, puMaximum);
    else
    {
        // Without a system both figures are written as zero, so the caller does not read unset
        // variables.
        if (puCurrent)
            *puCurrent = 0;
        if (puMaximum)
            *puMaximum = 0;
    }
    return S_OK;
}

HRESULT XAudioManager::GetLipSyncHash(IXSoundInstance* pInstance, uint32_t uVariation, int32_t* pnHash)
{
    XSoundInstance* pSound = QorCast<XSoundInstance>(pInstance);
    if (!QOR_CHECK(pSound && pSound->GetEvent(), "pSound->m_pEvent != 0"))
        return E_FAIL;
    // Set before the look-up, so the failures from here on leave -1; the check above returns with
    // *pnHash untouched.
    if (pnHash)
        *pnHash = -1;
    XAudioGroup* pParent = pSound->GetEvent()->GetParentGroup();
    if (!pParent || pParent->GetLoadState() != kAudioGroupLoaded)
        return 1;
    // A record counts when it holds the event's parent group and has a table. The first entry with
    // the event's path decides the answer: with three values, variations 0 to 2 are found and 3
    // gives E_FAIL.
    for (int32_t i = kGroupCount - 1; i >= 0; --i)
    {
        const Group& group = m_aGroups[i];
        if (group.pGroup != pParent || group.LipSync.empty())
            continue;
        for (const XLipSyncEntry& entry : group.LipSync)
        {
            if (!(entry.Path == pSound->GetEventPath()))
                continue;
            // A variation the table does not list has no value.
            if (uVariation >= entry.Values.size())
                return E_FAIL;
            if (pnHash)
                *pnHash = static_cast<int32_t>(entry.Values[uVariation]);
            return S_OK;
        }
    }
    return E_FAIL;
}

HRESULT XAudioManager::StartVoice(uint32_t uVoiceId, uint32_t uValue, uint32_t uSampleRate)
{
    Voice* pVoiceInfo = nullptr;
    for (Voice& voice : m_aVoices)
        if (!(voice.uFlags & kVoiceInUse))
        {
            pVoiceInfo = &voice;
            break;
        }
    if (!QOR_CHECK(pVoiceInfo, "pVoiceInfo != 0") || !m_pSystem)
        return E_FAIL;
    // The ring is made before the record is touched, so a failure here leaves the record free.
    IXDataBuffer* pRing = nullptr;
    QorGetRezur()->CreateInstance(CLSID_XCircularBuffer, IID_IXDataBuffer, reinterpret_cast<void**>(&pRing));
    if (!pRing || XFAILED(pRing->SetCapacity(kVoiceRingBytes, nullptr)))
    {
        if (pRing)
            pRing->Release();
        return E_FAIL;
    }
    {
        // The ring is swapped under the lock that ReadVoice takes, and before the stream exists,
        // so the first callback already finds it.
        std::lock_guard<std::mutex> lock(pVoiceInfo->Lock);
        if (pVoiceInfo->pRing)
            pVoiceInfo->pRing->Release();
        pVoiceInfo->pRing = pRing;
    }
    // Flag and id must be set before the stream is tried, because StopVoice finds the record by
    // them when it cleans up after a failure.
    pVoiceInfo->uFlags = kVoiceInUse;
    pVoiceInfo->uId = uVoiceId;
    pVoiceInfo->uValue = uValue;
    pVoiceInfo->uMuteMask = 0;
    // The stream keeps the record's address as its user pointer. The records are a member array,
    // so that address holds as long as the manager does.
    pVoiceInfo->pStream = m_pSystem->CreateStream(uSampleRate, &XAudioManager::ReadVoice, pVoiceInfo);
    if (!pVoiceInfo->pStream)
    {
        StopVoice(uVoiceId);
        return E_FAIL;
    }
    return S_OK;
}

// The audio thread's side of a voice: what the ring holds, then silence.
void XAudioManager::ReadVoice(void* pUser, void* pBuffer, uint32_t nBytes)
{
    Voice* pVoice = static_cast<Voice*>(pUser);
    uint32_t nRead = 0;
    {
        std::lock_guard<std::mutex> lock(pVoice->Lock);
        if (pVoice->pRing)
            pVoice->pRing->Read(pBuffer, nBytes, &nRead, true);
    }
    // If 4096 bytes are asked for and the ring holds 1000, the other 3096 are zeroed. With no ring
    // nRead stays 0 and the whole buffer is silence. The lock is not needed here, since the buffer
    // belongs to the caller.
    std::memset(static_cast<uint8_t*>(pBuffer) + nRead, 0, nBytes - nRead);
}

void XAudioManager::SetVoiceMuted(uint32_t uVoiceId, bool bMuted)
{
    for (Voice& voice : m_aVoices)
        if ((voice.uFlags & kVoiceInUse) && voice.uId == uVoiceId)
        {
            // Just the mute bit changes, so the record stays in use: flags 1 become 3, and 3
            // become 1 again.
            voice.uFlags = bMuted ? (voice.uFlags | kVoiceMuted) : (voice.uFlags & ~kVoiceMuted);
            if (m_pSystem && voice.pStream)
                m_pSystem->SetStreamMuted(voice.pStream, bMuted);
        }
}

void XAudioManager::SetVoiceMutedFor(uint32_t uVoiceId, uint32_t uListenerVoiceId, bool bMuted)
{
    for (uint32_t i = 0; i < kVoiceCount; ++i)
    {
        if (!(m_aVoices[i].uFlags & kVoiceInUse) || m_aVoices[i].uId != uVoiceId)
            continue;
        // The mask counts by record index, not by voice id: muting the voice in record 2 sets bit
        // 2, value 4, in the listener's mask.
        for (Voice& listener : m_aVoices)
            if ((listener.uFlags & kVoiceInUse) && listener.uId == uListenerVoiceId)
                listener.uMuteMask = bMuted ? (listener.uMuteMask | (1u << i)) : (listener.uMuteMask & ~(1u << i));
    }
}

HRESULT XAudioManager::WriteVoiceData(uint32_t uVoiceId, const void* pData, uint32_t nBytes)
{
    for (Voice& voice : m_aVoices)
        if ((voice.uFlags & kVoiceInUse) && voice.uId == uVoiceId)
        {
            std::lock_guard<std::mutex> lock(voice.Lock);
            if (!voice.pRing)
                return E_FAIL;
            // The ring's own answer is passed on, for instance when the data did not fit; the lock
            // is held until the write is done.
            return voice.pRing->Write(pData, nBytes, nullptr);
        }
    return kVoiceNotFound;
}

void XAudioManager::StopVoice(uint32_t uVoiceId)
{
    for (uint32_t i = 0; i < kVoiceCount; ++i)
    {
        Voice& voice = m_aVoices[i];
        if (!(voice.uFlags & kVoiceInUse) || voice.uId != uVoiceId)
            continue;
        // Once the stream is gone the audio thread no longer reads the ring.
        if (m_pSystem && voice.pStream)
            m_pSystem->ReleaseStream(voice.pStream);
        voice.pStream = nullptr;
        {
            std::lock_guard<std::mutex> lock(voice.Lock);
            if (voice.pRing)
                voice.pRing->Release();
            voice.pRing = nullptr;
        }
        // Bit i belongs to this record, not to the player. Cleared here, it cannot mute whoever
        // gets the record next: for record 2, a mask of 6 becomes 2.
        for (Voice& other : m_aVoices)
            other.uMuteMask &= ~(1u << i);
        // Cleared last, so the record does not count as free until stream, ring and mask bits are
        // gone.
        voice.uFlags = 0;
        return;
    }
}

// Either output may be null; both are left untouched when no voice in use has the id.
bool XAudioManager::GetVoiceState(uint32_t uVoiceId, uint8_t* puFlags, uint32_t* puMuteMask) const
{
    for (const Voice& voice : m_aVoices)
        if ((voice.uFlags & kVoiceInUse) && voice.uId == uVoiceId)
        {
            if (puFlags)
                *puFlags = voice.uFlags;
            if (puMuteMask)
                *puMuteMask = voice.uMuteMask;
            return true;
        }
    return false;
}

// The pointer leads into the group record itself, so its contents change when the record is loaded
// again; do not keep it across LoadGroup.
const std::vector<XLipSyncEntry>* XAudioManager::GetLipSyncTable(const char* pszGroupPath) const
{
    for (const Group& group : m_aGroups)
        if (group.pGroup && pszGroupPath && group.strName == pszGroupPath)
            return &group.LipSync;
    return nullptr;
}

HRESULT XAudioManager::SetAmbientReverb(const char* pszPreset)
{
    if (!m_pSystem)
        return E_FAIL;
    if (pszPreset && *pszPreset)
    {
        XAudioReverb reverb;
        if (m_pSystem->GetReverbPreset(pszPreset, &reverb))
        {
            m_pSystem->SetReverbAmbient(reverb);
            return S_OK;
        }
        // An unknown preset resets the ambient reverb to the default before failing, so the
        // previous one does not linger. A null or empty name does the same reset but answers S_OK.
        m_pSystem->SetReverbAmbient(XAudioReverb());
        return E_FAIL;
    }
    m_pSystem->SetReverbAmbient(XAudioReverb());
    return S_OK;
}

// An audio manager that records the voice calls it receives, one line
// each, and the group loads and unloads apart; it does nothing else. It
// answers for the audio manager interface, so a test can stand it in the
// registry for the real one.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "sound/IXAudioManager.h"

// The voice overrides turn their arguments into one line of text and hand it to Note, so a test
// compares plain strings. Groups are kept in two ways: groups is the history of requests, while
// m_Loaded is the present state, which IsGroupLoaded answers from.
class RecordingAudio final : public IXAudioManager
{
public:
    // Lines of all voices share this one list in the order the calls came. Nothing in the class
    // clears it, so a test that checks one phase at a time clears it itself.
    std::vector<std::string> calls;
    // "load <path>" and "unload <path>", in order.
    std::vector<std::string> groups;

    HRESULT StartVoice(uint32_t uVoiceId, uint32_t uValue, uint32_t uSampleRate) override
    {
        // StartVoice(3, 1, 16000) records "start 3 1 16000".
        return Note("start " + std::to_string(uVoiceId) + " " + std::to_string(uValue) + " " + std::to_string(uSampleRate));
    }
    void SetVoiceMuted(uint32_t uVoiceId, bool bMuted) override
    {
        // std::to_string takes the bool as an int, so the line ends in 1 or 0, not in true or
        // false.
        Note("muted " + std::to_string(uVoiceId) + " " + std::to_string(bMuted));
    }
    void SetVoiceMutedFor(uint32_t uVoiceId, uint32_t uListenerVoiceId, bool bMuted) override
    {
        Note("muted-for " + std::to_string(uVoiceId) + " " + std::to_string(uListenerVoiceId) + " " + std::to_string(bMuted));
    }
    HRESULT WriteVoiceData(uint32_t uVoiceId, const void* pData, uint32_t nBytes) override
    {
        // The bytes are copied by length, so the data needs no terminating zero and the caller may
        // reuse its buffer afterwards. pData must point at nBytes readable bytes; "abc" with 3 for
        // voice 2 gives "data 2 abc".
        return Note("data " + std::to_string(uVoiceId) + " " + std::string(static_cast<const char*>(pData), nBytes));
    }
    void Reserved45(uint32_t uVoiceId, float fValue) override
    {
        // The value is written in hundredths and cut towards zero, which keeps the text free of
        // float formatting: 0.5 gives 50, and 0.255 gives 25.
        Note("duck-headset " + std::to_string(uVoiceId) + " " + std::to_string(int(fValue * 100)));
    }
    void Reserved46(float fValue) override { Note("duck-speakers " + std::to_string(int(fValue * 100))); }
    void StopVoice(uint32_t uVoiceId) override { Note("stop " + std::to_string(uVoiceId)); }

    // Everything else does nothing; the object lives on the test's stack.
    HRESULT QueryInterface(REFGUID riid, void** ppv) override
    {
        // An id other than IID_IXAudioManager stores null in *ppv and gives E_NOINTERFACE. A null
        // ppv is tolerated and gives the same result.
        if (ppv)
            *ppv = riid == IID_IXAudioManager ? static_cast<IXAudioManager*>(this) : nullptr;
        return ppv && *ppv ? S_OK : E_NOINTERFACE;
    }
    // The count is fixed, so holding a reference does not keep the object alive and releasing one
    // never deletes it. It must outlive whatever it is registered with.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    QorClass* GetClass() override { return nullptr; }
    // Here and below, {} is the zero value of the return type: S_OK for an HRESULT, null for a
    // pointer, false or 0 otherwise.
    HRESULT Init() override { return {}; }
    HRESULT Shutdown() override { return {}; }
    HRESULT Update(uint32_t uMilliseconds) override { return {}; }
    HRESULT StopCategory(uint32_t uCategory) override { return {}; }
    HRESULT StopAllSounds() override { return {}; }
    HRESULT PauseCategory(uint32_t uCategory) override { return {}; }
    HRESULT PauseAllSounds() override { return {}; }
    HRESULT ResumeCategory(uint32_t uCategory) override { return {}; }
    HRESULT ResumeAllSounds() override { return {}; }
    // *ppInstance is left as it was although the result reads as success, so a caller has to set
    // its pointer to null beforehand.
    HRESULT CreateSoundInstance(const XString& strPath, IXSoundInstance** ppInstance) override { return {}; }
    HRESULT PlayEvent(const XString& strPath, const XVector3f* pPosition, uint32_t uUnused, uint32_t uCount, const char** ppszNames, const float* pfValues, uint32_t* puLengthMs) override { return {}; }
    HRESULT StopEvent(const XString& strPath) override { return {}; }
    HRESULT StopSound(IXSoundInstance** ppInstance, uint32_t uUnused) override { return {}; }
    HRESULT CreateMusicInstance(uint32_t uCueId, IXMusicInstance** ppInstance) override { return {}; }
    IXListener* GetListener() override { return {}; }
    HRESULT SetCategoryVolume(uint32_t uCategory, float fVolume) override { return {}; }
    float GetCategoryVolume(uint32_t uCategory) override { return {}; }
    HRESULT LoadGroup(const char* pszPath) override
    {
        // The request is noted before the check, so loading a path twice leaves two lines here but
        // one entry in m_Loaded.
        groups.push_back(std::string("load ") + pszPath);
        // Loads are not counted: with no duplicates in m_Loaded, one unload undoes any number of
        // loads of the same path.
        if (!IsGroupLoaded(pszPath))
            m_Loaded.emplace_back(pszPath);
        return S_OK;
    }
    HRESULT UnloadGroup(const char* pszPath) override
    {
        groups.push_back(std::string("unload ") + pszPath);
        // The paths are compared by their characters, not by pointer. Unloading a path that is not
        // loaded erases nothing, yet is still recorded and succeeds.
        m_Loaded.erase(std::remove(m_Loaded.begin(), m_Loaded.end(), pszPath), m_Loaded.end());
        return S_OK;
    }
    bool IsGroupLoaded(const char* pszPath) override
    {
        return std::find(m_Loaded.begin(), m_Loaded.end(), pszPath) != m_Loaded.end();
    }
    HRESULT UnloadAllGroups() override
    {
        // This leaves no line in groups; a test sees it through IsGroupLoaded.
        m_Loaded.clear();
        return S_OK;
    }
    bool EventExists(const char* pszPath) override { return {}; }
    HRESULT Reserved27(uint32_t uValue) override { return {}; }
    float Reserved28() override { return {}; }
    HRESULT Reserved29(uint32_t uValue) override { return {}; }
    float Reserved30() override { return {}; }
    HRESULT Reserved31(uint32_t uValue) override { return {}; }
    HRESULT Reserved32() override { return {}; }
    HRESULT InitSystem() override { return {}; }
    HRESULT LoadProject(const char* pszFile) override { return {}; }
    bool IsProjectLoaded(const char* pszName) override { return {}; }
    HRESULT SetMediaPath(const char* pszPath) override { return {}; }
    HRESULT GetMemoryStats(uint32_t* puCurrent, uint32_t* puMaximum, bool bBlocking) override { return {}; }
    void Reserved38(uint32_t uValue) override {}
    void Reserved39(uint32_t uValue) override {}
    HRESULT GetLipSyncHash(IXSoundInstance* pInstance, uint32_t uVariation, int32_t* pnHash) override { return {}; }
    void SetAudioAsserts(bool bEnabled) override {}
    bool Reserved49() override { return {}; }
    HRESULT SetAmbientReverb(const char* pszPreset) override { return {}; }
    void SetLoadTickCallback(XAudioLoadTickCallback pfnCallback) override {}
    HRESULT Reserved52(uint32_t uValue) override { return {}; }

private:
    std::vector<std::string> m_Loaded;

    HRESULT Note(std::string line)
    {
        calls.push_back(std::move(line));
        return S_OK;
    }
};

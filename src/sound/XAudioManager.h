// The engine's audio service: starts the event layer, loads projects and
// groups, keeps the eight category volumes, makes sound and music
// instances, fires one-shot events, moves the 3-D listener, selects the
// ambient reverb, plays the voice streams of up to eight remote players and
// answers the lip-sync look-ups of speech events.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "sound/IXAudioManager.h"
#include "sound/XLipSync.h"
#include "xbase/IXStream.h"
#include "xbase/QorObject.h"
#include "xbase/QorSingletonClass.h"

class XAudioEventSystem;
class XAudioGroup;
class XAudioStream;

class XAudioManager : public QorObject<IXAudioManager, QOR::OnHeap>
{
    QOR_DECLARE_SINGLETON_CLASS(XAudioManager)
    QOR_BEGIN_INTERFACE_MAP(XAudioManager)
        QOR_INTERFACE_ENTRY(IXAudioManager)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    static constexpr uint32_t kGroupCount = 16;
    static constexpr uint32_t kVoiceCount = 8;
    static constexpr uint32_t kVoiceRingBytes = 65536;
    // WriteVoiceData's answer for a voice id that is not playing.
    static constexpr HRESULT kVoiceNotFound = 8;
    // A group load still running after this long is given up.
    static constexpr uint32_t kDefaultGroupLoadTimeoutMs = 30000;

    XAudioManager();
    ~XAudioManager() override;

    HRESULT Init() override;
    HRESULT Shutdown() override;
    HRESULT Update(uint32_t uMilliseconds) override;
    HRESULT StopCategory(uint32_t uCategory) override;
    HRESULT StopAllSounds() override;
    HRESULT PauseCategory(uint32_t uCategory) override;
    HRESULT PauseAllSounds() override;
    HRESULT ResumeCategory(uint32_t uCategory) override;
    HRESULT ResumeAllSounds() override;
    HRESULT CreateSoundInstance(const XString& strPath, IXSoundInstance** ppInstance) override;
    HRESULT PlayEvent(const XString& strPath, const XVector3f* pPosition, uint32_t uUnused, uint32_t uCount,
                      const char** ppszNames, const float* pfValues, uint32_t* puLengthMs) override;
    HRESULT StopEvent(const XString& strPath) override;
    HRESULT StopSound(IXSoundInstance** ppInstance, uint32_t uUnused) override;
    HRESULT CreateMusicInstance(uint32_t uCueId, IXMusicInstance** ppInstance) override;
    IXListener* GetListener() override { return m_pListener; }
    HRESULT SetCategoryVolume(uint32_t uCategory, float fVolume) override;
    float GetCategoryVolume(uint32_t uCategory) override;
    HRESULT LoadGroup(const char* pszPath) override;
    HRESULT UnloadGroup(const char* pszPath) override;
    bool IsGroupLoaded(const char* pszPath) override;
    HRESULT UnloadAllGroups() override;
    bool EventExists(const char* pszPath) override;
    HRESULT Reserved27(uint32_t uValue) override { return E_FAIL; }
    float Reserved28() override { return 0.0f; }
    HRESULT Reserved29(uint32_t uValue) override { return E_FAIL; }
    float Reserved30() override { return 0.0f; }
    HRESULT Reserved31(uint32_t uValue) override { return E_FAIL; }
    HRESULT Reserved32() override { return S_OK; }
    HRESULT InitSystem() override;
    HRESULT LoadProject(const char* pszFile) override;
    bool IsProjectLoaded(const char* pszName) override;
    HRESULT SetMediaPath(const char* pszPath) override;
    HRESULT GetMemoryStats(uint32_t* puCurrent, uint32_t* puMaximum, bool bBlocking) override;
    void Reserved38(uint32_t uValue) override {}
    void Reserved39(uint32_t uValue) override {}
    HRESULT GetLipSyncHash(IXSoundInstance* pInstance, uint32_t uVariation, int32_t* pnHash) override;
    HRESULT StartVoice(uint32_t uVoiceId, uint32_t uValue, uint32_t uSampleRate) override;
    void SetVoiceMuted(uint32_t uVoiceId, bool bMuted) override;
    void SetVoiceMutedFor(uint32_t uVoiceId, uint32_t uListenerVoiceId, bool bMuted) override;
    HRESULT WriteVoiceData(uint32_t uVoiceId, const void* pData, uint32_t nBytes) override;
    void Reserved45(uint32_t uVoiceId, float fValue) override {}
    void Reserved46(float fValue) override {}
    void StopVoice(uint32_t uVoiceId) override;
    void SetAudioAsserts(bool bEnabled) override { m_bAudioAsserts = bEnabled; }
    bool Reserved49() override { return false; }
    HRESULT SetAmbientReverb(const char* pszPreset) override;
    void SetLoadTickCallback(XAudioLoadTickCallback pfnCallback) override { m_pfnLoadTick = pfnCallback; }
    HRESULT Reserved52(uint32_t uValue) override { return E_FAIL; }
    HRESULT PlayEventPath(const char* pszPath, const XVector3f* pPosition, uint32_t uCount, const char** ppszNames,
                          const float* pfValues, uint32_t* puLengthMs) override;

    // Not part of the interface: the event layer (null without a system),
    // the load time-out, a voice record's flags and mute mask, a group's
    // lip-sync table and the media prefix, for the engine's own tools and
    // tests.
    XAudioEventSystem* GetEventSystem() const { return m_pSystem.get(); }
    void SetGroupLoadTimeout(uint32_t uMilliseconds) { m_uGroupLoadTimeoutMs = uMilliseconds; }
    bool GetVoiceState(uint32_t uVoiceId, uint8_t* puFlags, uint32_t* puMuteMask) const;
    const std::vector<XLipSyncEntry>* GetLipSyncTable(const char* pszGroupPath) const;
    const XString& GetMediaPrefix() const { return m_strMediaPrefix; }

private:
    struct Group
    {
        bool bLoaded = false;
        XAudioGroup* pGroup = nullptr;
        XString strName;
        std::vector<XLipSyncEntry> LipSync;
    };
    struct Voice
    {
        uint8_t uFlags = 0; // bit 0 in use, bit 1 muted
        uint32_t uId = 0;
        uint32_t uValue = 0;
        uint32_t uMuteMask = 0;
        IXDataBuffer* pRing = nullptr;
        XAudioStream* pStream = nullptr;
        // The ring is filled on the game thread and drained on the audio
        // thread: both hold this while they touch it.
        std::mutex Lock;
    };
    static constexpr uint8_t kVoiceInUse = 1;
    static constexpr uint8_t kVoiceMuted = 2;

    void ApplyVolumes();
    void FreeGroup(Group& group);
    HRESULT LoadLipSync(Group& group);
    static void ReadVoice(void* pUser, void* pBuffer, uint32_t nBytes);

    std::unique_ptr<XAudioEventSystem> m_pSystem;
    XString m_strMediaPrefix;
    Group m_aGroups[kGroupCount];
    IXListener* m_pListener = nullptr;
    float m_afVolumes[8] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    Voice m_aVoices[kVoiceCount];
    XAudioLoadTickCallback m_pfnLoadTick = nullptr;
    uint32_t m_uGroupLoadTimeoutMs = kDefaultGroupLoadTimeoutMs;
    bool m_bAudioAsserts = false;
};

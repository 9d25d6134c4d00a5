// The engine's audio service as the application and the game see it: the
// audio manager, its 3-D listener, and the sound and music instances it
// makes. All of them are created through the central registry by class id.
#pragma once

#include <cstdint>

#include "xbase/IXUnknown.h"
#include "xbase/XString.h"
#include "xmath/XVector3.h"

inline constexpr GUID CLSID_XAudioManager = {0x4D84B9A9, 0x5D99, 0x468C, {0xA5, 0xCF, 0xCE, 0x03, 0x44, 0xA0, 0x12, 0x8F}};
inline constexpr GUID CLSID_XListener = {0x2E0DA333, 0xC8AD, 0x40EC, {0xA9, 0x7F, 0xEA, 0x03, 0x32, 0xC7, 0x32, 0x21}};
inline constexpr GUID CLSID_XSoundInstance = {0x19C5E63A, 0x755D, 0x4232, {0xB4, 0x45, 0x20, 0xF7, 0xD2, 0x2B, 0x14, 0xC4}};
inline constexpr GUID CLSID_XMusicInstance = {0x68E53556, 0x92FB, 0x4545, {0x8F, 0xB9, 0x6D, 0xFE, 0xA0, 0x37, 0x7E, 0x31}};

// Category indices.
enum XAudioCategory : uint32_t
{
    kAudioCategorySFX = 0,
    kAudioCategoryAmbientEffect = 1,
    kAudioCategoryMusic = 2,
    kAudioCategorySpeech = 3,
    kAudioCategoryCustom = 4,
    kAudioCategoryMaster = 5,
    kAudioCategoryFrontend = 6,
    kAudioCategorySampleSpeech = 7,
};

class IXListener : public IXTypedObject
{
public:
    // The three setters answer E_FAIL whatever they did; callers ignore it.
    virtual HRESULT SetPosition(const XVector3f* pPosition) = 0;
    virtual HRESULT SetOrientation(const XVector3f* pForward, const XVector3f* pUp) = 0;
    virtual HRESULT SetVelocity(const XVector3f* pVelocity) = 0;
    virtual HRESULT GetPosition(XVector3f* pPosition) = 0;
    virtual HRESULT GetOrientation(XVector3f* pForward, XVector3f* pUp) = 0;
    // Writes the velocity and answers E_FAIL.
    virtual HRESULT GetVelocity(XVector3f* pVelocity) = 0;
    // 16 floats, rows of the listener camera's view matrix.
    virtual void GetViewMatrix(float afMatrix[16]) = 0;
    virtual void ListenerReserved12() = 0;
    virtual bool ListenerReserved13() = 0;
};
QOR_DECLARE_IID(IXListener, IID_IXListener);

class IXSoundInstance : public IXTypedObject
{
public:
    virtual HRESULT Start() = 0;
    virtual HRESULT StopImmediate() = 0;
    virtual HRESULT StopFade() = 0;
    virtual HRESULT Pause() = 0;
    virtual HRESULT Resume() = 0;
    virtual bool IsPlaying() = 0;
    virtual bool IsPaused() = 0;
    // True for an event that does not loop.
    virtual bool IsProperty35Zero() = 0;
    virtual HRESULT SoundReserved13(uint32_t uValue) = 0;
    // The lip-sync value of the variation the last Start picked.
    virtual HRESULT GetLipSyncValue(int32_t* pnValue) = 0;
    // The volume factor.
    virtual void SetEventProperty1(float fValue, bool bThisInstance) = 0;
    virtual float GetEventProperty1(bool bThisInstance) = 0;
    virtual void SetPosition(const XVector3f* pPosition) = 0;
    virtual XVector3f* GetPosition(XVector3f* pPosition) = 0;
    // The pitch factor (4 sets it, 3 reads it).
    virtual void SetEventProperty4(float fValue, bool bThisInstance) = 0;
    virtual float GetEventProperty3(bool bThisInstance) = 0;
    // -1 for an event that plays until stopped.
    virtual int32_t GetLengthMs() = 0;
    virtual int32_t FindParameter(const char* pszName) = 0;
    virtual HRESULT SetParameterByIndex(int32_t nIndex, float fValue) = 0;
    virtual HRESULT SetParameter(const char* pszName, float fValue) = 0;
    virtual float GetParameterByIndex(int32_t nIndex) = 0;
    virtual float GetParameter(const char* pszName) = 0;
    // True for a 3-D event.
    virtual bool IsProperty14Sixteen() = 0;
    virtual HRESULT KeyOff() = 0;
};
QOR_DECLARE_IID(IXSoundInstance, IID_IXSoundInstance);

class IXMusicInstance : public IXTypedObject
{
public:
    virtual HRESULT Start() = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT MusicReserved7(uint32_t uValue) = 0;
    virtual HRESULT MusicReserved8(uint32_t uValue) = 0;
    virtual bool IsActive() = 0;
    virtual bool MusicReserved10() = 0;
};
QOR_DECLARE_IID(IXMusicInstance, IID_IXMusicInstance);

typedef void (*XAudioLoadTickCallback)();

class IXAudioManager : public IXTypedObject
{
public:
    virtual HRESULT Init() = 0;
    virtual HRESULT Shutdown() = 0;
    virtual HRESULT Update(uint32_t uMilliseconds) = 0;
    virtual HRESULT StopCategory(uint32_t uCategory) = 0;
    virtual HRESULT StopAllSounds() = 0;
    virtual HRESULT PauseCategory(uint32_t uCategory) = 0;
    virtual HRESULT PauseAllSounds() = 0;
    virtual HRESULT ResumeCategory(uint32_t uCategory) = 0;
    virtual HRESULT ResumeAllSounds() = 0;
    virtual HRESULT CreateSoundInstance(const XString& strPath, IXSoundInstance** ppInstance) = 0;
    virtual HRESULT PlayEvent(const XString& strPath, const XVector3f* pPosition, uint32_t uUnused, uint32_t uCount,
                              const char** ppszNames, const float* pfValues, uint32_t* puLengthMs) = 0;
    virtual HRESULT StopEvent(const XString& strPath) = 0;
    virtual HRESULT StopSound(IXSoundInstance** ppInstance, uint32_t uUnused) = 0;
    virtual HRESULT CreateMusicInstance(uint32_t uCueId, IXMusicInstance** ppInstance) = 0;
    virtual IXListener* GetListener() = 0;
    virtual HRESULT SetCategoryVolume(uint32_t uCategory, float fVolume) = 0;
    virtual float GetCategoryVolume(uint32_t uCategory) = 0;
    // 0 loaded (or already loaded), 1 no such group, E_FAIL no free record,
    // no system, or a load that did not finish in time.
    virtual HRESULT LoadGroup(const char* pszPath) = 0;
    virtual HRESULT UnloadGroup(const char* pszPath) = 0;
    virtual bool IsGroupLoaded(const char* pszPath) = 0;
    virtual HRESULT UnloadAllGroups() = 0;
    virtual bool EventExists(const char* pszPath) = 0;
    virtual HRESULT Reserved27(uint32_t uValue) = 0;
    virtual float Reserved28() = 0;
    virtual HRESULT Reserved29(uint32_t uValue) = 0;
    virtual float Reserved30() = 0;
    virtual HRESULT Reserved31(uint32_t uValue) = 0;
    virtual HRESULT Reserved32() = 0;
    virtual HRESULT InitSystem() = 0;
    virtual HRESULT LoadProject(const char* pszFile) = 0;
    virtual bool IsProjectLoaded(const char* pszName) = 0;
    virtual HRESULT SetMediaPath(const char* pszPath) = 0;
    virtual HRESULT GetMemoryStats(uint32_t* puCurrent, uint32_t* puMaximum, bool bBlocking) = 0;
    virtual void Reserved38(uint32_t uValue) = 0;
    virtual void Reserved39(uint32_t uValue) = 0;
    // 0 found, 1 the event's group is not loaded, E_FAIL not found.
    virtual HRESULT GetLipSyncHash(IXSoundInstance* pInstance, uint32_t uVariation, int32_t* pnHash) = 0;
    virtual HRESULT StartVoice(uint32_t uVoiceId, uint32_t uValue, uint32_t uSampleRate) = 0;
    virtual void SetVoiceMuted(uint32_t uVoiceId, bool bMuted) = 0;
    virtual void SetVoiceMutedFor(uint32_t uVoiceId, uint32_t uListenerVoiceId, bool bMuted) = 0;
    // S_OK, E_OUTOFMEMORY when not everything fitted, 8 for an unknown voice.
    virtual HRESULT WriteVoiceData(uint32_t uVoiceId, const void* pData, uint32_t nBytes) = 0;
    virtual void Reserved45(uint32_t uVoiceId, float fValue) = 0;
    virtual void Reserved46(float fValue) = 0;
    virtual void StopVoice(uint32_t uVoiceId) = 0;
    virtual void SetAudioAsserts(bool bEnabled) = 0;
    virtual bool Reserved49() = 0;
    virtual HRESULT SetAmbientReverb(const char* pszPreset) = 0;
    virtual void SetLoadTickCallback(XAudioLoadTickCallback pfnCallback) = 0;
    virtual HRESULT Reserved52(uint32_t uValue) = 0;
    // PlayEvent by a plain path, for the fire-and-forget paths that must not
    // build a string per play. By default through PlayEvent.
    virtual HRESULT PlayEventPath(const char* pszPath, const XVector3f* pPosition, uint32_t uCount,
                                  const char** ppszNames, const float* pfValues, uint32_t* puLengthMs)
    {
        return PlayEvent(XString(pszPath), pPosition, 0, uCount, ppszNames, pfValues, puLengthMs);
    }
};
QOR_DECLARE_IID(IXAudioManager, IID_IXAudioManager);

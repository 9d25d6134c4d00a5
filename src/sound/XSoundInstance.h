// One event instance of the audio layer, as the game holds it. Every live
// instance is in a process-wide list, so the manager can stop, pause and
// resume them all.
#pragma once

#include "sound/IXAudioManager.h"
#include "xbase/QorObject.h"

class XAudioEvent;
class XAudioEventSystem;

class XSoundInstance : public QorObject<IXSoundInstance, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(XSoundInstance)
    QOR_BEGIN_INTERFACE_MAP(XSoundInstance)
        QOR_INTERFACE_ENTRY(IXSoundInstance)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    XSoundInstance();
    ~XSoundInstance() override;

    HRESULT Start() override;
    HRESULT StopImmediate() override;
    HRESULT StopFade() override;
    HRESULT Pause() override;
    HRESULT Resume() override;
    bool IsPlaying() override;
    bool IsPaused() override;
    bool IsProperty35Zero() override;
    HRESULT SoundReserved13(uint32_t uValue) override { return E_FAIL; }
    HRESULT GetLipSyncValue(int32_t* pnValue) override;
    void SetEventProperty1(float fValue, bool bThisInstance) override;
    float GetEventProperty1(bool bThisInstance) override;
    void SetPosition(const XVector3f* pPosition) override;
    XVector3f* GetPosition(XVector3f* pPosition) override;
    void SetEventProperty4(float fValue, bool bThisInstance) override;
    float GetEventProperty3(bool bThisInstance) override;
    int32_t GetLengthMs() override;
    int32_t FindParameter(const char* pszName) override;
    HRESULT SetParameterByIndex(int32_t nIndex, float fValue) override;
    HRESULT SetParameter(const char* pszName, float fValue) override;
    float GetParameterByIndex(int32_t nIndex) override;
    float GetParameter(const char* pszName) override;
    bool IsProperty14Sixteen() override;
    HRESULT KeyOff() override;

    // The manager fills these in; Detach drops the event when the audio
    // system goes away before the instance.
    void Attach(XAudioEventSystem* pSystem, XAudioEvent* pEvent, const char* pszPath);
    void Detach();
    XAudioEvent* GetEvent() const { return m_pEvent; }
    const XString& GetEventPath() const { return m_strPath; }

    // The "MultiSelect" value for a draw r in [0, 1] over a range up to
    // fMaximum: r * fMaximum, kept just below the maximum and above 0.
    static float PickVariation(float fDraw, float fMaximum);

    // The live list, oldest first.
    static XSoundInstance* GetFirst() { return c_pFirst; }
    XSoundInstance* GetNext() const { return m_pNext; }
    static uint32_t GetLiveCount() { return c_uCount; }

private:
    XAudioEventSystem* m_pSystem = nullptr;
    XAudioEvent* m_pEvent = nullptr;
    int32_t m_nMultiSelect = -1; // the event's "MultiSelect" parameter, -1 when absent
    XString m_strPath;
    int32_t m_nLipSync = -1;
    XSoundInstance* m_pNext = nullptr;
    XSoundInstance* m_pPrevious = nullptr;

    static XSoundInstance* c_pFirst;
    static XSoundInstance* c_pLast;
    static uint32_t c_uCount;
};

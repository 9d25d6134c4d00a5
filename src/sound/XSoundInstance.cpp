/*
 * Wraps one audio event for the game and forwards playback, property and parameter calls to it.
 * Attach supplies the event and its system, Start picks a variation and its lip-sync value before
 * playing, and Detach gives the event back. Without an event the calls do nothing or return a
 * fixed fallback. The constructor and destructor keep each object in a doubly linked list shared
 * by the class.
 */
#include "sound/XSoundInstance.h"

#include <string>

#include "platform/audio/XAudioEventSystem.h"
#include "sound/XAudioManager.h"
#include "sound/XSoundUnit.h"
#include "xbase/Win32Timer.h"
#include "xbase/XRandom.h"

QOR_IMPLEMENT_CLASS(XSoundInstance, XSoundInstance, &CLSID_XSoundInstance, &g_XSoundUnit)

XSoundInstance* XSoundInstance::c_pFirst = nullptr;
XSoundInstance* XSoundInstance::c_pLast = nullptr;
uint32_t XSoundInstance::c_uCount = 0;

// Appends at the tail, which keeps the list in order of creation. In an empty list the new object
// becomes both first and last.
XSoundInstance::XSoundInstance()
{
    m_pPrevious = c_pLast;
    if (c_pLast)
        c_pLast->m_pNext = this;
    else
        c_pFirst = this;
    c_pLast = this;
    ++c_uCount;
}

XSoundInstance::~XSoundInstance()
{
    // The event goes back first, then the object leaves the list. A missing neighbour means this
    // was an end of the list, so c_pFirst or c_pLast moves instead.
    Detach();
    if (m_pPrevious)
        m_pPrevious->m_pNext = m_pNext;
    else
        c_pFirst = m_pNext;
    if (m_pNext)
        m_pNext->m_pPrevious = m_pPrevious;
    else
        c_pLast = m_pPrevious;
    --c_uCount;
}

void XSoundInstance::Attach(XAudioEventSystem* pSystem, XAudioEvent* pEvent, const char* pszPath)
{
    Detach();
    m_pSystem = pSystem;
    m_pEvent = pEvent;
    m_strPath = pszPath;
    // The index is looked up once per event and reused by each Start; -1 means that the event has
    // no variations to choose from.
    m_nMultiSelect = pEvent ? pEvent->FindParameter("MultiSelect") : -1;
}

void XSoundInstance::Detach()
{
    if (m_pEvent)
    {
        // A playing event is cut off at once, before it is released; no fade could be followed
        // after that. The path is left in place, so GetEventPath still answers after a detach.
        if (m_pEvent->IsPlaying())
            m_pEvent->Stop(true);
        m_pSystem->ReleaseEvent(m_pEvent);
    }
    m_pEvent = nullptr;
    m_pSystem = nullptr;
    m_nMultiSelect = -1;
}

float XSoundInstance::PickVariation(float fDraw, float fMaximum)
{
    // The whole part of the result is the variation. With a maximum of 3, a draw of 0.5 gives 1.5,
    // variation 1; a draw of 1 gives 3, which is lowered to 2.99 so that it stays variation 2 and
    // not a fourth one.
    float v = fDraw * fMaximum;
    if (v >= fMaximum)
        v = v - 0.01f;
    else if (v < 0.0f)
        v = 0.01f;
    return v;
}

// Chooses the variation, fetches the lip-sync hash for it and only then starts the event, so that
// mouth and sound belong to the same variation. Without a manager the sound still starts and
// m_nLipSync keeps its earlier value.
HRESULT XSoundInstance::Start()
{
    if (!m_pEvent)
        return E_FAIL;
    XAudioManager* pManager = XAudioManager::c_pTheInstance;
    if (m_nMultiSelect >= 0)
    {
        float fMax = 0.0f;
        // Only the upper end of the range is needed, so the other outputs are null.
        m_pEvent->GetParameterInfo(m_nMultiSelect, nullptr, nullptr, &fMax);
        // Variations are drawn from the clock: not part of the game's
        // deterministic state.
        XRandom random(QorGetMilliseconds());
        // The same v serves both calls: cut to a whole number it indexes the lip-sync values, and
        // unchanged it sets the parameter. Drawing twice could pair a sound with another
        // variation's hash.
        float v = PickVariation(random.GetFloat(), fMax);
        if (pManager)
            pManager->GetLipSyncHash(this, static_cast<uint32_t>(v), &m_nLipSync);
        m_pEvent->SetParameterValue(m_nMultiSelect, v);
    }
    else if (pManager)
        pManager->GetLipSyncHash(this, 0, &m_nLipSync);
    return m_pEvent->Start() ? S_OK : E_FAIL;
}

HRESULT XSoundInstance::StopImmediate()
{
    if (!m_pEvent)
        return E_FAIL;
    // The event stays attached after a stop, here and in StopFade, so Start can play it again.
    m_pEvent->Stop(true);
    return S_OK;
}

HRESULT XSoundInstance::StopFade()
{
    if (!m_pEvent)
        return E_FAIL;
    m_pEvent->Stop(false);
    return S_OK;
}

HRESULT XSoundInstance::Pause()
{
    if (!m_pEvent)
        return E_FAIL;
    m_pEvent->SetPaused(true);
    return S_OK;
}

HRESULT XSoundInstance::Resume()
{
    if (!m_pEvent)
        return E_FAIL;
    m_pEvent->SetPaused(false);
    return S_OK;
}

bool XSoundInstance::IsPlaying()
{
    return m_pEvent && m_pEvent->IsPlaying();
}

bool XSoundInstance::IsPaused()
{
    // Having no event counts as paused, while IsPlaying reports false for the same case.
    return !m_pEvent || m_pEvent->GetPaused();
}

bool XSoundInstance::IsProperty35Zero()
{
    float f = 1.0f;
    // True only when the property was read and is exactly zero; a missing event or a failed read
    // gives false.
    return m_pEvent && m_pEvent->GetProperty(kEventPropertyLoop, &f) && f == 0.0f;
}

HRESULT XSoundInstance::GetLipSyncValue(int32_t* pnValue)
{
    // The value is written even when it is -1, the mark for no lip-sync; the result tells the two
    // cases apart. A null pointer just asks whether there is one.
    if (pnValue)
        *pnValue = m_nLipSync;
    return m_nLipSync == -1 ? E_FAIL : S_OK;
}

void XSoundInstance::SetEventProperty1(float fValue, bool bThisInstance)
{
    if (m_pEvent)
        m_pEvent->SetProperty(kEventPropertyVolume, fValue);
}

float XSoundInstance::GetEventProperty1(bool bThisInstance)
{
    float f = 0.0f;
    if (!m_pEvent || !m_pEvent->GetProperty(kEventPropertyVolume, &f))
        return 0.0f;
    return f;
}

void XSoundInstance::SetPosition(const XVector3f* pPosition)
{
    if (!m_pEvent || !pPosition)
        return;
    float af[3] = {pPosition->x, pPosition->y, pPosition->z};
    m_pEvent->Set3DAttributes(af);
}

// Without an event the position is the origin. The pointer must not be null, and it is returned to
// the caller.
XVector3f* XSoundInstance::GetPosition(XVector3f* pPosition)
{
    float af[3] = {0.0f, 0.0f, 0.0f};
    if (m_pEvent)
        m_pEvent->Get3DAttributes(af);
    pPosition->x = af[0];
    pPosition->y = af[1];
    pPosition->z = af[2];
    return pPosition;
}

void XSoundInstance::SetEventProperty4(float fValue, bool bThisInstance)
{
    if (m_pEvent)
        m_pEvent->SetProperty(kEventPropertyPitchSet, fValue);
}

float XSoundInstance::GetEventProperty3(bool bThisInstance)
{
    float f = 0.0f;
    if (!m_pEvent || !m_pEvent->GetProperty(kEventPropertyPitch, &f))
        return 0.0f;
    return f;
}

int32_t XSoundInstance::GetLengthMs()
{
    if (!m_pEvent)
        return 0;
    float fKind = 0.0f;
    // Gives -1 for an event with no fixed length and 0 for no event. If the property cannot be
    // read, the event's own length is used.
    if (m_pEvent->GetProperty(kEventPropertyLength, &fKind) &&
        (fKind == kEventLengthNone || fKind == kEventLengthLooping))
        return -1;
    return static_cast<int32_t>(m_pEvent->GetLengthMs());
}

int32_t XSoundInstance::FindParameter(const char* pszName)
{
    if (!m_pEvent || !pszName)
        return -1;
    std::string name;
    // Compares whole names, case included, and returns the first match; an index whose information
    // cannot be read is passed over.
    for (uint32_t i = 0; i < m_pEvent->GetNumParameters(); ++i)
        if (m_pEvent->GetParameterInfo(static_cast<int32_t>(i), &name, nullptr, nullptr) && name == pszName)
            return static_cast<int32_t>(i);
    return -1;
}

HRESULT XSoundInstance::SetParameterByIndex(int32_t nIndex, float fValue)
{
    return m_pEvent && m_pEvent->SetParameterValue(nIndex, fValue) ? S_OK : E_FAIL;
}

HRESULT XSoundInstance::SetParameter(const char* pszName, float fValue)
{
    // A null name or missing event becomes -1, the same as an unknown name, so one test covers
    // them all.
    int32_t nIndex = m_pEvent && pszName ? m_pEvent->FindParameter(pszName) : -1;
    return nIndex >= 0 && m_pEvent->SetParameterValue(nIndex, fValue) ? S_OK : E_FAIL;
}

float XSoundInstance::GetParameterByIndex(int32_t nIndex)
{
    float f = 0.0f;
    if (!m_pEvent || !m_pEvent->GetParameterValue(nIndex, &f))
        return 0.0f;
    return f;
}

float XSoundInstance::GetParameter(const char* pszName)
{
    int32_t nIndex = m_pEvent && pszName ? m_pEvent->FindParameter(pszName) : -1;
    // A result of 0 can be a real value or a missing parameter; FindParameter tells which.
    return nIndex >= 0 ? GetParameterByIndex(nIndex) : 0.0f;
}

bool XSoundInstance::IsProperty14Sixteen()
{
    float f = 0.0f;
    return m_pEvent && m_pEvent->GetProperty(kEventPropertyMode, &f) && f == kEventMode3D;
}

HRESULT XSoundInstance::KeyOff()
{
    return m_pEvent && m_pEvent->KeyOff() ? S_OK : E_FAIL;
}

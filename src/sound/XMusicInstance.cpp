/*
 * Holds one music cue and gives it back to the audio system that it came from. Attach supplies
 * both, Start and Stop drive the cue, and Detach or the destructor releases it. The static list
 * c_Live lets DetachAll reach the instances while the system still exists.
 */
#include "sound/XMusicInstance.h"

#include <algorithm>

#include "platform/audio/XAudioEventSystem.h"
#include "sound/XSoundUnit.h"

QOR_IMPLEMENT_CLASS(XMusicInstance, XMusicInstance, &CLSID_XMusicInstance, &g_XSoundUnit)

std::vector<XMusicInstance*> XMusicInstance::c_Live;

XMusicInstance::XMusicInstance()
{
    c_Live.push_back(this);
}

XMusicInstance::~XMusicInstance()
{
    ReleaseCue();
    // The constructor entered this instance, so the search finds it; erasing the end iterator
    // would be undefined.
    c_Live.erase(std::find(c_Live.begin(), c_Live.end(), this));
}

void XMusicInstance::Attach(XAudioEventSystem* pSystem, XAudioEvent* pCue)
{
    // Must come before the new system is stored, because the old cue goes back to the old system.
    ReleaseCue();
    m_pSystem = pSystem;
    m_pCue = pCue;
}

void XMusicInstance::ReleaseCue()
{
    if (m_pCue)
        m_pSystem->ReleaseEvent(m_pCue);
    m_pCue = nullptr;
}

void XMusicInstance::Detach()
{
    ReleaseCue();
    m_pSystem = nullptr;
}

void XMusicInstance::DetachAll()
{
    // Detach leaves c_Live unchanged, so the loop's iterators stay valid.
    for (XMusicInstance* p : c_Live)
        p->Detach();
}

HRESULT XMusicInstance::Start()
{
    return m_pCue && m_pCue->Start() ? S_OK : E_FAIL;
}

HRESULT XMusicInstance::Stop()
{
    if (!m_pCue)
        return E_FAIL;
    // A cue that is not playing is kept, so Start can still be used on it.
    if (!m_pCue->IsPlaying())
        return S_OK;
    // Ending a cue lets it fade out; the instance holds no cue afterwards.
    m_pCue->Stop(false);
    // From here the cue releases itself. The pointer is cleared so that ReleaseCue does not
    // release it again, and a later Start fails until the next Attach.
    m_pCue->SetAutoRelease();
    m_pCue = nullptr;
    return S_OK;
}

bool XMusicInstance::IsActive()
{
    return m_pCue && m_pCue->IsPlaying();
}

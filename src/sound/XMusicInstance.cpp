#include "sound/XMusicInstance.h"

#include "platform/audio/XAudioEventSystem.h"
#include "sound/XSoundUnit.h"

QOR_IMPLEMENT_CLASS(XMusicInstance, XMusicInstance, &CLSID_XMusicInstance, &g_XSoundUnit)

XMusicInstance* XMusicInstance::c_pFirst = nullptr;

XMusicInstance::XMusicInstance()
{
    m_pNext = c_pFirst;
    if (c_pFirst)
        c_pFirst->m_pPrevious = this;
    c_pFirst = this;
}

XMusicInstance::~XMusicInstance()
{
    ReleaseCue();
    if (m_pPrevious)
        m_pPrevious->m_pNext = m_pNext;
    else
        c_pFirst = m_pNext;
    if (m_pNext)
        m_pNext->m_pPrevious = m_pPrevious;
}

void XMusicInstance::Attach(XAudioEventSystem* pSystem, XAudioEvent* pCue)
{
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
    for (XMusicInstance* p = c_pFirst; p; p = p->m_pNext)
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
    if (!m_pCue->IsPlaying())
        return S_OK;
    // Ending a cue lets it fade out; the instance holds no cue afterwards.
    m_pCue->Stop(false);
    m_pCue->SetAutoRelease();
    m_pCue = nullptr;
    return S_OK;
}

bool XMusicInstance::IsActive()
{
    return m_pCue && m_pCue->IsPlaying();
}

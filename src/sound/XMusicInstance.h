// One prepared music cue. Live instances are listed so that the audio
// manager can detach them when its system goes away first.
#pragma once

#include <vector>

#include "sound/IXAudioManager.h"
#include "xbase/QorObject.h"

class XAudioEvent;
class XAudioEventSystem;

class XMusicInstance : public QorObject<IXMusicInstance, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(XMusicInstance)
    QOR_BEGIN_INTERFACE_MAP(XMusicInstance)
        QOR_INTERFACE_ENTRY(IXMusicInstance)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    XMusicInstance();
    ~XMusicInstance() override;

    HRESULT Start() override;
    HRESULT Stop() override;
    HRESULT MusicReserved7(uint32_t uValue) override { return E_FAIL; }
    HRESULT MusicReserved8(uint32_t uValue) override { return E_FAIL; }
    bool IsActive() override;
    bool MusicReserved10() override { return false; }

    void Attach(XAudioEventSystem* pSystem, XAudioEvent* pCue);
    void Detach();
    static void DetachAll();

private:
    void ReleaseCue();

    XAudioEvent* m_pCue = nullptr;
    XAudioEventSystem* m_pSystem = nullptr;
    static std::vector<XMusicInstance*> c_Live;
};

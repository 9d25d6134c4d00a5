// The one 3-D listener: position, orientation and velocity that the audio
// manager hands to the mixer every frame, mirrored into a scene camera whose
// view matrix can be read.
#pragma once

#include "qorhelp/IXRenderManager.h"
#include "sound/IXAudioManager.h"
#include "xbase/QorObject.h"

class XListener : public QorObject<IXListener, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(XListener)
    QOR_BEGIN_INTERFACE_MAP(XListener)
        QOR_INTERFACE_ENTRY(IXListener)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    XListener();
    ~XListener() override;

    HRESULT SetPosition(const XVector3f* pPosition) override;
    HRESULT SetOrientation(const XVector3f* pForward, const XVector3f* pUp) override;
    HRESULT SetVelocity(const XVector3f* pVelocity) override;
    HRESULT GetPosition(XVector3f* pPosition) override;
    HRESULT GetOrientation(XVector3f* pForward, XVector3f* pUp) override;
    HRESULT GetVelocity(XVector3f* pVelocity) override;
    void GetViewMatrix(float afMatrix[16]) override;
    void ListenerReserved12() override {}
    bool ListenerReserved13() override { return true; }

private:
    void AimCamera();

    IXCamera* m_pListCam = nullptr;
    XVector3f m_Position = {0.0f, 0.0f, 0.0f};
    XVector3f m_Velocity = {0.0f, 0.0f, 0.0f};
    XVector3f m_Up = {0.0f, 1.0f, 0.0f};
    XVector3f m_Forward = {0.0f, 0.0f, 1.0f};
};

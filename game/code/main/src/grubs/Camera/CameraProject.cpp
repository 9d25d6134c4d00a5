#include "grubs/Camera/CameraProject.h"

#include "qorhelp/QorAppBase.h"
#include "xapp/Qor3dAppBase.h"
#include "qorhelp/IXCamera.h"
#include "qorhelp/IXRenderManager.h"

namespace
{
QorHelp::Qor3dAppBase* CurrentApp()
{
    return dynamic_cast<QorHelp::Qor3dAppBase*>(QorHelp::QorAppBase::GetApp());
}
} // namespace

XVector3f ProjectedToScreen(const XVector3f& vProjected, float fWidth, float fHeight)
{
    return {(vProjected.x + 1.0f) * 0.5f * fWidth, (1.0f - vProjected.y) * 0.5f * fHeight, 0.0f};
}

bool GetScreenSize(float* pfWidth, float* pfHeight)
{
    QorHelp::Qor3dAppBase* pApp = CurrentApp();
    IXRenderManager* pRender = pApp ? pApp->GetRenderManager() : nullptr;
    const XDisplaySettings* pSettings = pRender ? pRender->GetDisplaySettings() : nullptr;
    if (!pSettings)
        return false;
    *pfWidth = float(pSettings->uWidth);
    *pfHeight = float(pSettings->uHeight);
    return true;
}

bool ProjectWorldToScreen(const XVector3f& vWorld, XVector3f* pScreen, IXCamera* pCamera)
{
    float fWidth = 0.0f, fHeight = 0.0f;
    if (!GetScreenSize(&fWidth, &fHeight))
        return false;
    IXCamera* pOwn = nullptr;
    if (!pCamera)
    {
        QorHelp::Qor3dAppBase* pApp = CurrentApp();
        pOwn = pApp ? pApp->GetCamera() : nullptr;
        pCamera = pOwn;
    }
    if (!pCamera)
        return false;
    XVector3f p{0.0f, 0.0f, 0.0f};
    const bool bOk = pCamera->Project(vWorld, p) >= 0;
    if (pOwn)
        pOwn->Release();
    if (!bOk)
        return false;
    *pScreen = ProjectedToScreen(p, fWidth, fHeight);
    return true;
}

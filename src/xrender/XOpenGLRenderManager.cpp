#include "xrender/XOpenGLRenderManager.h"

#include <algorithm>

#include "xbase/QorClassManager.h"
#include "xbase/Rezur.h"
#include "xrender/XRenderUnit.h"

// One per process: the first request through the central registry makes it
// and registers it there; later requests get the same manager.
QOR_IMPLEMENT_SINGLETON_CLASS(XOpenGLRenderManager, XOpenGLRenderManager, &CLSID_XOpenGLRenderManager,
                              &g_XRenderUnit)

XOpenGLRenderManager::XOpenGLRenderManager() = default;

XOpenGLRenderManager::~XOpenGLRenderManager()
{
    Shutdown();
}

HRESULT XOpenGLRenderManager::SetDisplaySettings(const XDisplaySettings& settings)
{
    bool bRecreate = m_Window.IsOpen();
    if (bRecreate)
        for (IXRenderEventHandler* pHandler : m_Handlers)
            pHandler->OnWindowLost();
    m_Settings = settings;
    const char* pszTitle = "";
    XString strName;
    if (XSUCCEEDED(QorGetRezur()->GetApplicationName(&strName)))
        pszTitle = strName;
    if (!m_Window.Create(pszTitle, settings.uWidth, settings.uHeight, settings.bFullScreen != 0,
                         settings.nVerticalSync))
        return E_FAIL;
    if (bRecreate)
        for (IXRenderEventHandler* pHandler : m_Handlers)
            pHandler->OnWindowRecreated();
    return S_OK;
}

HRESULT XOpenGLRenderManager::Shutdown()
{
    for (IXRenderEventHandler* pHandler : m_Handlers)
        pHandler->Release();
    m_Handlers.clear();
    m_Window.Destroy();
    return S_OK;
}

HRESULT XOpenGLRenderManager::SetFullScreen(bool bFullScreen)
{
    if (!m_Window.SetFullScreen(bFullScreen))
        return E_FAIL;
    m_Settings.bFullScreen = bFullScreen ? 1 : 0;
    return S_OK;
}

HRESULT XOpenGLRenderManager::SetDisplayOption(uint32_t uValue)
{
    m_uDisplayOption = uValue & 1;
    return S_OK;
}

HRESULT XOpenGLRenderManager::Render(uint32_t uMilliseconds)
{
    if (m_bSuspended || !m_Window.IsOpen())
        return S_OK;
    m_Window.Present();
    ++m_uFramesPresented;
    return S_OK;
}

HRESULT XOpenGLRenderManager::AddRenderEventHandler(IXRenderEventHandler* pHandler)
{
    if (!pHandler)
        return E_POINTER;
    if (std::find(m_Handlers.begin(), m_Handlers.end(), pHandler) != m_Handlers.end())
        return S_FALSE;
    pHandler->AddRef();
    m_Handlers.push_back(pHandler);
    return S_OK;
}

HRESULT XOpenGLRenderManager::RemoveRenderEventHandler(IXRenderEventHandler* pHandler)
{
    auto it = std::find(m_Handlers.begin(), m_Handlers.end(), pHandler);
    if (it == m_Handlers.end())
        return E_FAIL;
    m_Handlers.erase(it);
    pHandler->Release();
    return S_OK;
}

HRESULT XOpenGLRenderManager::SetWindowEventCallback(XWindowEventCallback pfnCallback, void* pContext)
{
    m_Window.SetEventCallback(pfnCallback, pContext);
    return S_OK;
}

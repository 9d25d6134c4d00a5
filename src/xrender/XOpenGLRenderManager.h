// The render manager: owns the window and its OpenGL context and presents a
// frame every time it is asked to render. Scenes, surfaces and the scene
// script come with the renderer proper; until then a frame is a cleared
// back buffer.
#pragma once

#include <vector>

#include "platform/window/XSdlWindow.h"
#include "qorhelp/IXRenderManager.h"
#include "xbase/QorObject.h"
#include "xbase/QorSingletonClass.h"

class XOpenGLRenderManager : public QorObject<IXRenderManager, QOR::OnHeap>, public IXWindow
{
    QOR_DECLARE_SINGLETON_CLASS(XOpenGLRenderManager)
    QOR_BEGIN_INTERFACE_MAP(XOpenGLRenderManager)
        QOR_INTERFACE_ENTRY(IXRenderManager)
        QOR_INTERFACE_ENTRY(IXTypedObject)
        QOR_INTERFACE_ENTRY(IXWindow)
    QOR_END_INTERFACE_MAP()

public:
    XOpenGLRenderManager();
    ~XOpenGLRenderManager() override;

    HRESULT SetDisplaySettings(const XDisplaySettings& settings) override;
    HRESULT PostInit() override { return S_OK; }
    HRESULT Shutdown() override;
    HRESULT SetFullScreen(bool bFullScreen) override;
    HRESULT SetDisplayOption(uint32_t uValue) override;
    HRESULT Render(uint32_t uMilliseconds) override;
    bool IsRenderingSuspended() override { return m_bSuspended; }
    void SetRenderingSuspended(bool bSuspended) override { m_bSuspended = bSuspended; }
    int32_t GetRenderValue() override { return m_nRenderValue; }
    IXWindow* GetWindow() override { return m_Window.IsOpen() ? static_cast<IXWindow*>(this) : nullptr; }
    XTextStream* CreateTextStream(const char* pszArgument) override { return nullptr; }
    HRESULT SetLayerValue(const char* pszLayers, int32_t nValue) override { return E_FAIL; }
    HRESULT GetLayerValue(const char* pszLayer, int32_t* pnValue) override { return E_FAIL; }
    HRESULT AddRenderEventHandler(IXRenderEventHandler* pHandler) override;
    HRESULT RemoveRenderEventHandler(IXRenderEventHandler* pHandler) override;
    bool IsVSyncInEffect() override { return m_Window.IsVSyncInEffect(); }

    HRESULT SetWindowEventCallback(XWindowEventCallback pfnCallback, void* pContext) override;

    uint32_t GetFramesPresented() const { return m_uFramesPresented; }
    const XDisplaySettings& GetSettings() const { return m_Settings; }
    // The window, for what a program reports about it (renderer, driver).
    const XSdlWindow& GetPlatformWindow() const { return m_Window; }
    // The colour each frame is cleared to until scenes are drawn.
    void SetClearColour(float fRed, float fGreen, float fBlue) { m_Window.SetClearColour(fRed, fGreen, fBlue); }

private:
    XSdlWindow m_Window;
    XDisplaySettings m_Settings;
    bool m_bSuspended = false;
    int32_t m_nRenderValue = 0;
    uint32_t m_uDisplayOption = 0;
    uint32_t m_uFramesPresented = 0;
    std::vector<IXRenderEventHandler*> m_Handlers;
};

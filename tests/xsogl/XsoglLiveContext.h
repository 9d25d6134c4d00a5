// A window with a current GL context on it, made through the engine's own
// window and context (SDL's offscreen driver over EGL on Mesa in the tests
// of this folder), for tests that draw and read back on real GL.
#pragma once

#include "platform/gl/XGlFunctions.h"
#include "xsogl/XOglContext.h"
#include "xsogl/XOglWindow.h"
#include "XsoglTestSupport.h"

struct LiveContext
{
    XOglScreen* pScreen = XsoglMake<XOglScreen>(CLSID_XOglScreen);
    XOglWindow* pWindow = XsoglMake<XOglWindow>(CLSID_XOglWindow);
    XOglContext* pContext = XsoglMake<XOglContext>(CLSID_XOglContext);
    HRESULT hrWindow = E_FAIL;
    HRESULT hrContext = E_FAIL;

    LiveContext(int32_t w, int32_t h, const char* pszTitle = "test")
    {
        XGlLoad(nullptr); // the context loads the real table
        hrWindow = pWindow->CreateDisplayWindow(pScreen, XString(pszTitle), 0, 0, w, h, nullptr, false);
        if (hrWindow >= 0)
            hrContext = pContext->Create(static_cast<IXOglWindow*>(pWindow));
    }
    ~LiveContext()
    {
        pContext->Release();
        pWindow->Release();
        pScreen->Release();
        XGlLoad(nullptr);
    }
    LiveContext(const LiveContext&) = delete;
    LiveContext& operator=(const LiveContext&) = delete;
};

// Draws given in clip space cover the whole of a size x size window: the
// viewport is the window, both matrices identity, model-view current.
inline void LiveClipSpaceView(int32_t nSize)
{
    g_Gl.Viewport(0, 0, nSize, nSize);
    g_Gl.MatrixMode(GL_PROJECTION);
    g_Gl.LoadIdentity();
    g_Gl.MatrixMode(GL_MODELVIEW);
    g_Gl.LoadIdentity();
}

// What the application framework asks of the renderer: the render manager
// that owns the window and draws each frame, its window's event interface,
// render-event handlers, and the default camera. The renderer and the scene
// graph implement these; the application creates them by class id through
// the central registry.
#pragma once

#include <cstdint>

#include "platform/window/XSdlWindow.h"
#include "xbase/IXUnknown.h"

class XTextStream;

inline constexpr GUID CLSID_XOpenGLRenderManager = {0x93D5E7BA, 0x0629, 0x43EC, {0xA7, 0xAA, 0xD6, 0x2D, 0x39, 0xB0, 0xE4, 0x9A}};
inline constexpr GUID CLSID_XCamera = {0xFFE4C5F7, 0x607D, 0x4DAC, {0x9B, 0xCC, 0x95, 0x38, 0xB4, 0x09, 0xCF, 0xB7}};

// The display settings handed to the render manager.
struct XDisplaySettings
{
    uint32_t uWidth = 800;
    uint32_t uHeight = 600;
    uint8_t uRefreshRate = 60;
    uint8_t uRefreshRate2 = 60;
    uint8_t uDepth = 24;
    uint8_t uDepth2 = 32;
    int32_t nVerticalSync = 1;
    uint8_t bFullScreen = 0;
    uint8_t uDisplayOptions = 0; // the two further display-flag bits (1 and 2)
};

class IXWindow : public IXUnknown
{
public:
    // Window events reach the callback as the engine's window event codes.
    virtual HRESULT SetWindowEventCallback(XWindowEventCallback pfnCallback, void* pContext) = 0;
};
QOR_DECLARE_IID(IXWindow, IID_IXWindow);

class IXRenderEventHandler : public IXUnknown
{
public:
    virtual HRESULT OnRenderEvent1() = 0;
    // The window is about to be re-created: the old one goes next.
    virtual HRESULT OnWindowLost() = 0;
    // A new window exists.
    virtual HRESULT OnWindowRecreated() = 0;
    virtual HRESULT OnRenderEvent4() = 0;
};
QOR_DECLARE_IID(IXRenderEventHandler, IID_IXRenderEventHandler);

class IXRenderManager : public IXTypedObject
{
public:
    // Creates the window or changes it and the display mode.
    virtual HRESULT SetDisplaySettings(const XDisplaySettings& settings) = 0;
    virtual HRESULT PostInit() = 0;
    virtual HRESULT Shutdown() = 0;
    virtual HRESULT SetFullScreen(bool bFullScreen) = 0;
    // A one-bit display option.
    virtual HRESULT SetDisplayOption(uint32_t uValue) = 0;
    // Draws and presents one frame of uMilliseconds.
    virtual HRESULT Render(uint32_t uMilliseconds) = 0;
    // While set, Render draws nothing.
    virtual bool IsRenderingSuspended() = 0;
    virtual void SetRenderingSuspended(bool bSuspended) = 0;
    // A value kept for derived applications.
    virtual int32_t GetRenderValue() = 0;
    // Borrowed; null while there is no window.
    virtual IXWindow* GetWindow() = 0;
    // A text stream described by the argument (the caller deletes it), or
    // null when the manager cannot make one.
    virtual XTextStream* CreateTextStream(const char* pszArgument) = 0;
    // Per-layer values of the scene script's layers (comma-separated names).
    virtual HRESULT SetLayerValue(const char* pszLayers, int32_t nValue) = 0;
    virtual HRESULT GetLayerValue(const char* pszLayer, int32_t* pnValue) = 0;
    virtual HRESULT AddRenderEventHandler(IXRenderEventHandler* pHandler) = 0;
    virtual HRESULT RemoveRenderEventHandler(IXRenderEventHandler* pHandler) = 0;
    // True when presenting a frame waits for the display's vertical blank,
    // which then paces the main loop.
    virtual bool IsVSyncInEffect() = 0;
};
QOR_DECLARE_IID(IXRenderManager, IID_IXRenderManager);

class IXCamera : public IXUnknown
{
public:
    virtual void SetPosition(float x, float y, float z) = 0;
    virtual void SetTarget(float x, float y, float z) = 0;
    virtual void SetUpVector(float x, float y, float z) = 0;
    virtual void SetFrustum(float fLeft, float fRight, float fBottom, float fTop, float fNear, float fFar) = 0;
    // 16 floats, rows of the view matrix; recomputed when the view changed.
    virtual void GetViewMatrix(float afMatrix[16]) = 0;
};
QOR_DECLARE_IID(IXCamera, IID_IXCamera);

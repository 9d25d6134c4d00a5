// What the application framework asks of the renderer: the render manager
// that owns the display devices and draws each frame as the scene script
// describes it, its window's event interface, the render-event handlers told
// about display changes, and the default camera. The renderer and the scene
// graph implement these; the application creates them by class id through
// the central registry.
#pragma once

#include <cstdint>

#include "qorhelp/IXCamera.h"
#include "qorhelp/XWindowEvents.h"
#include "xbase/IXUnknown.h"

class IXAction;
class IXCullSortAction;
class IXGraphicalResourceManager;
class IXRenderContext;
class IXStorage;
class SceneScript;
class ScenePass;
class XContainer;
class XTextStream;

inline constexpr GUID CLSID_XOpenGLRenderManager = {0x93D5E7BA, 0x0629, 0x43EC, {0xA7, 0xAA, 0xD6, 0x2D, 0x39, 0xB0, 0xE4, 0x9A}};

// The display settings: the application fills the requested set from its
// options; the render manager applies it at the next device creation, when
// full screen may replace size, depth and refresh rate by those of the
// display mode it picks.
struct XDisplaySettings
{
    uint32_t uWidth = 800;
    uint32_t uHeight = 600;
    uint32_t uRefreshRate = 60;  // minimum
    uint32_t uRefreshRate2 = 60; // maximum
    uint32_t uDepth = 24;        // minimum bits per pixel
    uint32_t uDepth2 = 32;       // maximum bits per pixel
    int32_t nVerticalSync = 1;   // swap interval
    uint8_t bFullScreen = 0;
    uint8_t uDisplayOptions = 0; // handed on to window creation
};

class IXWindow : public IXUnknown
{
public:
    // Window events reach the callback as the engine's window event codes.
    virtual HRESULT SetWindowEventCallback(XWindowEventCallback pfnCallback, void* pContext) = 0;
};
QOR_DECLARE_IID(IXWindow, IID_IXWindow);

// Told about display changes. The results are ignored.
class IXRenderEventHandler : public IXTypedObject
{
public:
    // The devices are about to be released (requested settings).
    virtual HRESULT PreDeviceChange(const XDisplaySettings& settings) = 0;
    // The devices exist again (applied settings).
    virtual HRESULT PostDeviceChange(const XDisplaySettings& settings) = 0;
    // Between the two, while no devices exist.
    virtual HRESULT DevicesReleased() = 0;
};
QOR_DECLARE_IID(IXRenderEventHandler, IID_IXRenderEventHandler);

class IXRenderManager : public IXTypedObject
{
public:
    // Creates the devices (screen, window, render context, draw and compile
    // actions) with the requested settings, the bound, cull-sort and scene
    // objects, and sets the draw action's default render states. A failure
    // to create the devices is returned.
    virtual HRESULT Initialise() = 0;
    // Releases the devices.
    virtual HRESULT Shutdown() = 0;
    // Re-creates the devices with the flag, telling the handlers before,
    // between and after.
    virtual HRESULT SetFullScreen(bool bFullScreen) = 0;
    // Writes the window's picture as a 24-bit BMP; without a name the first
    // free "Screen%03d.bmp", without a storage the default storage.
    virtual HRESULT SaveScreenshot(const char* pszName, IXStorage* pStorage) = 0;
    // Draws and presents one frame of nMilliseconds; always 0.
    virtual HRESULT Render(int32_t nMilliseconds) = 0;
    virtual void Present() = 0;
    // The flag is kept for callers; the colour (RGBA) goes to the context.
    virtual HRESULT SetClearColour(bool bFlag, const float* pRgba) = 0;
    virtual bool GetClearColourFlag() = 0;
    // Copied into the requested settings (used at the next device creation).
    virtual HRESULT SetDisplaySettings(const XDisplaySettings& settings) = 0;
    // The applied settings.
    virtual const XDisplaySettings* GetDisplaySettings() = 0;
    // Appends the handler unless present (a reference is kept).
    virtual HRESULT AddRenderEventHandler(IXRenderEventHandler* pHandler) = 0;
    // 0 when removed, 1 when it was not there.
    virtual HRESULT RemoveRenderEventHandler(IXRenderEventHandler* pHandler) = 0;
    virtual IXGraphicalResourceManager* GetGraphicalResourceManager() = 0;
    // Lists the lights and cameras of the light root and every layer in the
    // manager's scene.
    virtual HRESULT GatherScene() = 0;
    // Gives every layer of a comma-separated list the camera; E_FAIL at the
    // first name that is too long or names no layer.
    virtual HRESULT SetLayerCamera(const char* pszLayers, IXCamera* pCamera) = 0;
    // Null without a script or such a layer.
    virtual IXCamera* GetLayerCamera(const char* pszLayer) = 0;
    virtual HRESULT SetDrawAction(IXAction* pAction) = 0;
    virtual IXAction* GetDrawAction() = 0;
    virtual HRESULT SetCullSortAction(IXCullSortAction* pAction) = 0;
    virtual IXCullSortAction* GetCullSortAction() = 0;
    // The debug-text overlay built with the font image, and the text stream
    // that writes into it (owned by the manager; null when the manager
    // cannot make one).
    virtual XTextStream* CreateDebugText(const char* pszFontImage) = 0;
    virtual HRESULT EnableDebugText(bool bEnable) = 0;
    // E_NOTIMPL.
    virtual HRESULT Reserved() = 0;
    // While paused, Render does nothing.
    virtual HRESULT SetPaused(bool bPaused) = 0;
    virtual bool IsPaused() = 0;
    // A one-bit display option, only stored (set initially).
    virtual HRESULT SetDisplayOption(uint32_t uValue) = 0;
    virtual uint32_t GetDisplayOption() = 0;
    // Handed to the render context, whose answer is returned.
    virtual HRESULT ContextOption1(uint32_t uValue) = 0;
    virtual HRESULT ContextOption2(uint32_t uValue) = 0;
    // A second stored flag (clear).
    virtual uint32_t GetSecondOption() = 0;
    // The scene preparation or clean-up function of the layer's first bin.
    virtual HRESULT SetLayerScenePrepFunction(uint32_t uLayer, XContainer* pFunction) = 0;
    virtual HRESULT SetLayerSceneCleanupFunction(uint32_t uLayer, XContainer* pFunction) = 0;
    virtual void NoOperation() = 0;
    virtual void ResetTime() = 0;
    // The sum of the frame times, in seconds.
    virtual float GetTime() = 0;
    virtual SceneScript* GetSceneScript() = 0;
    // Holds the script and moves the old script's layer contents to it.
    virtual HRESULT SetSceneScript(SceneScript* pScript) = 0;
    virtual IXRenderContext* GetRenderContext() = 0;
    // The pass being drawn (null outside Render).
    virtual ScenePass* GetCurrentPass() = 0;

    // The process-wide rendering suspension: while set, Render draws
    // nothing.
    virtual bool IsRenderingSuspended() = 0;
    virtual void SetRenderingSuspended(bool bSuspended) = 0;
    // A value kept for derived applications.
    virtual int32_t GetRenderValue() = 0;
    // Borrowed; null while there is no window.
    virtual IXWindow* GetWindow() = 0;
    // True when presenting a frame waits for the display's vertical blank,
    // which then paces the main loop.
    virtual bool IsVSyncInEffect() = 0;
    // One value of the current render state that the application sets for
    // its programs to read (the game: 1.0 in its menus, 0 in play).
    virtual void SetRenderStateValue(float fValue) = 0;
    virtual float GetRenderStateValue() = 0;
    // Programs compile as the scenes that use them load, so compiling the
    // whole program library at once has nothing left to do: S_OK.
    virtual HRESULT CompileShaderProgramLibrary() = 0;
};
QOR_DECLARE_IID(IXRenderManager, IID_IXRenderManager);

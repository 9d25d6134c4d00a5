// The render manager: owns the OpenGL devices (screen, window, render
// context, draw action, compile action) and turns one call a frame into a
// finished picture. It lets the graphical resource manager step its
// instances, culls and sorts every layer of the scene script into two bins
// of its own, runs the script's passes in order (each into its canvas or
// the window, with its viewport, clears, shadow inputs, draw key and the
// layers' callbacks) and presents. It also switches between windowed and
// full-screen display, telling the render event handlers before, between
// and after, and saves screenshots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qorhelp/IXRenderManager.h"
#include "xbase/QorObject.h"
#include "xbase/QorSingletonClass.h"
#include "xmath/XMatrix.h"
#include "xmath/XVector3.h"

class IXOglDisplayMode;
class XBoundAction;
class XCullSortAction;
class XGatherSceneAction;
class XImage;
class XOglCompileAction;
class XOglContext;
class XOglDisplayMode;
class XOglDrawAction;
class XOglScreen;
class XOglWindow;
class XRenderDebugText;
class XScene;
struct SceneLayerView;
class IXStream;

inline constexpr GUID IID_IXOpenGLRenderManager = {
    0x3F1C7A58, 0xB2E4, 0x4D06, {0x9A, 0x71, 0x5C, 0x08, 0xE6, 0x2B, 0xD4, 0x93}};

// What the OpenGL render manager adds: option bits kept for callers, the
// draw action's debug switches, the screen's display modes and an outside
// window to draw into.
class IXOpenGLRenderManager : public IXRenderManager
{
public:
    virtual HRESULT SetOption0(bool bOn) = 0;
    virtual bool GetOption0() = 0;
    virtual HRESULT SetOption1(bool bOn) = 0;
    virtual bool GetOption1() = 0;
    virtual bool GetOption2() = 0;
    virtual HRESULT SetOption2(bool bOn) = 0;
    // Forwarded to the draw action (no effect without one; false then).
    virtual HRESULT SetTextureReplacement(bool bOn) = 0;
    virtual bool GetTextureReplacement() = 0;
    virtual HRESULT SetShaderIdColours(bool bOn) = 0;
    virtual bool GetShaderIdColours() = 0;
    virtual HRESULT SetGeometryIdColours(bool bOn) = 0;
    virtual bool GetGeometryIdColours() = 0;
    virtual HRESULT SetDrawBounds(bool bOn) = 0;
    virtual bool GetDrawBounds() = 0;
    // The screen's display modes (owned by the screen); null and 0 without
    // a screen.
    virtual XOglDisplayMode* const* GetDisplayModes(uint32_t* puCount) = 0;
    // A window made elsewhere that the next device creation draws into
    // instead of making its own (null: make one).
    virtual HRESULT SetExternalWindow(void* pWindowHandle) = 0;
    virtual HRESULT SetOption4(bool bOn) = 0;
    // 0.
    virtual HRESULT Reserved2() = 0;
};
QOR_DECLARE_IID(IXOpenGLRenderManager, IID_IXOpenGLRenderManager);

class XOpenGLRenderManager : public QorObject<IXOpenGLRenderManager, QOR::OnHeap>, public IXWindow
{
    QOR_DECLARE_SINGLETON_CLASS(XOpenGLRenderManager)
    QOR_BEGIN_INTERFACE_MAP(XOpenGLRenderManager)
        QOR_INTERFACE_ENTRY(IXOpenGLRenderManager)
        QOR_INTERFACE_ENTRY(IXRenderManager)
        QOR_INTERFACE_ENTRY(IXTypedObject)
        QOR_INTERFACE_ENTRY(IXWindow)
    QOR_END_INTERFACE_MAP()

public:
    XOpenGLRenderManager();
    ~XOpenGLRenderManager() override;

    // IXRenderManager
    HRESULT Initialise() override;
    HRESULT Shutdown() override;
    HRESULT SetFullScreen(bool bFullScreen) override;
    HRESULT SaveScreenshot(const char* pszName, IXStorage* pStorage) override;
    HRESULT Render(int32_t nMilliseconds) override;
    void Present() override;
    HRESULT SetClearColour(bool bFlag, const float* pRgba) override;
    bool GetClearColourFlag() override { return m_bClearColour; }
    HRESULT SetDisplaySettings(const XDisplaySettings& settings) override;
    const XDisplaySettings* GetDisplaySettings() override { return &m_Applied; }
    HRESULT AddRenderEventHandler(IXRenderEventHandler* pHandler) override;
    HRESULT RemoveRenderEventHandler(IXRenderEventHandler* pHandler) override;
    IXGraphicalResourceManager* GetGraphicalResourceManager() override { return m_pGrm; }
    HRESULT GatherScene() override;
    HRESULT SetLayerCamera(const char* pszLayers, IXCamera* pCamera) override;
    IXCamera* GetLayerCamera(const char* pszLayer) override;
    HRESULT SetDrawAction(IXAction* pAction) override;
    IXAction* GetDrawAction() override;
    HRESULT SetCullSortAction(IXCullSortAction* pAction) override;
    IXCullSortAction* GetCullSortAction() override;
    XTextStream* CreateDebugText(const char* pszFontImage) override;
    HRESULT EnableDebugText(bool bEnable) override;
    HRESULT Reserved() override { return E_NOTIMPL; }
    HRESULT SetPaused(bool bPaused) override;
    bool IsPaused() override { return m_bPaused != 0; }
    HRESULT SetDisplayOption(uint32_t uValue) override;
    uint32_t GetDisplayOption() override { return m_uDisplayOption; }
    HRESULT ContextOption1(uint32_t uValue) override;
    HRESULT ContextOption2(uint32_t uValue) override;
    uint32_t GetSecondOption() override { return m_uSecondOption; }
    HRESULT SetLayerScenePrepFunction(uint32_t uLayer, XContainer* pFunction) override;
    HRESULT SetLayerSceneCleanupFunction(uint32_t uLayer, XContainer* pFunction) override;
    void NoOperation() override {}
    void ResetTime() override { m_nTotalTime = 0; }
    float GetTime() override { return static_cast<float>(m_nTotalTime) / 1000.0f; }
    SceneScript* GetSceneScript() override { return m_pScript; }
    HRESULT SetSceneScript(SceneScript* pScript) override;
    IXRenderContext* GetRenderContext() override;
    ScenePass* GetCurrentPass() override { return m_pCurrentPass; }
    bool IsRenderingSuspended() override;
    void SetRenderingSuspended(bool bSuspended) override;
    int32_t GetRenderValue() override { return m_nRenderValue; }
    IXWindow* GetWindow() override;
    bool IsVSyncInEffect() override { return m_bVSync; }
    void SetRenderStateValue(float fValue) override { m_fRenderStateValue = fValue; }
    float GetRenderStateValue() override { return m_fRenderStateValue; }
    HRESULT CompileShaderProgramLibrary() override { return S_OK; }

    // IXOpenGLRenderManager
    HRESULT SetOption0(bool bOn) override { return SetOptionBit(0, bOn); }
    bool GetOption0() override { return (m_uOptions & 1u) != 0; }
    HRESULT SetOption1(bool bOn) override { return SetOptionBit(1, bOn); }
    bool GetOption1() override { return (m_uOptions & 2u) != 0; }
    bool GetOption2() override { return (m_uOptions & 4u) != 0; }
    HRESULT SetOption2(bool bOn) override { return SetOptionBit(2, bOn); }
    HRESULT SetTextureReplacement(bool bOn) override;
    bool GetTextureReplacement() override;
    HRESULT SetShaderIdColours(bool bOn) override;
    bool GetShaderIdColours() override;
    HRESULT SetGeometryIdColours(bool bOn) override;
    bool GetGeometryIdColours() override;
    HRESULT SetDrawBounds(bool bOn) override;
    bool GetDrawBounds() override;
    XOglDisplayMode* const* GetDisplayModes(uint32_t* puCount) override;
    HRESULT SetExternalWindow(void* pWindowHandle) override;
    HRESULT SetOption4(bool bOn) override { return SetOptionBit(4, bOn); }
    HRESULT Reserved2() override { return S_OK; }

    // IXWindow: the window's events, as engine window event codes.
    HRESULT SetWindowEventCallback(XWindowEventCallback pfnCallback, void* pContext) override;

    // Draws what the marked bins hold; the draw action's failure or 0.
    HRESULT DrawCollected();
    // Finds or makes the pass's canvas (and its surfaces, shared by name)
    // in the render context and keeps it as the pass's target.
    HRESULT EnsureCanvas(ScenePass* pPass);
    // The draw action's count of draws in the last finished frame.
    uint32_t GetLastDrawCount();
    // The screen's size in pixels: the window's while it is open, else the
    // applied display settings' size.
    void GetScreenSize(int32_t* pnWidth, int32_t* pnHeight);

    // The full-screen display mode for the settings: every mode scores +3
    // for the requested width, +3 for the height, +2 for bits per pixel at
    // least the minimum and +2 at most the maximum, +1 for a refresh rate at
    // least the minimum and +1 at most the maximum; the first mode with the
    // best score wins, and its size, depth and rate replace the requested
    // ones. The index of the winner, -1 for an empty list.
    static int32_t SelectDisplayMode(IXOglDisplayMode* const* ppModes, uint32_t uCount, XDisplaySettings* pSettings);
    // Writes an 8-bit RGB image as an uncompressed 24-bit BMP (rows in image
    // order, blue-green-red); E_FAIL for any other format.
    static HRESULT WriteBmp(XImage* pImage, IXStream* pStream);
    // Saves the image as a BMP file under the name (passed to the storage
    // unchanged), whole or not at all: a failed or interrupted write leaves
    // the old file, or none, never a cut-off one.
    static HRESULT SaveBmp(XImage* pImage, const char* pszName, IXStorage* pStorage);

    // Frames presented since the manager was made.
    uint32_t GetFramesPresented() const { return m_uFramesPresented; }
    // Whether the view differs from the last frame drawn: a layer's or a
    // pass's camera moved or was replaced, or a pass was switched on or off.
    // A loop that holds unchanged frames asks it (a drifting or shaking
    // camera moves every node of its layer on the screen).
    bool HasViewChangedSinceDrawn() const;

    // Where a frame's time goes, pass by pass. Off by default: while on,
    // the manager waits for the driver after each step of the frame, so
    // that a renderer which queues its work (every one does) charges each
    // pass with its own drawing instead of the first call that waits. The
    // steps are the scene's culling and sorting ("cull and sort"), each
    // layer of an enabled pass by its name ("Pass:Layer", its callbacks
    // included), the rest of each pass by the pass's name (its target, its
    // clears) and the finishing overlays with the swap ("present"); times
    // add up over the frames until the next reset.
    struct PassTime
    {
        std::string Name;
        double dMilliseconds = 0.0;
        uint32_t uFrames = 0;
    };
    void SetPassTiming(bool bOn);

    // The scene's passes: every pass before the named one (the first that
    // always draws: the post-process that reads their canvases, with the HUD
    // and the GUI over it). Null or an unknown name: none.
    void SetLivePass(const char* pszPass);
    // For the next Render only: the scene's passes are not drawn, their
    // canvases keep what they drew last, and the live passes draw over that
    // as usual. A loop on a renderer that draws on the processor keeps a
    // scene that has not visibly moved instead of drawing it again for a
    // GUI that changed.
    void HoldScenePasses() { m_bHoldScene = true; }
    // Frames drawn with the scene's passes held since the manager was made.
    uint32_t GetFramesWithSceneHeld() const { return m_uFramesSceneHeld; }
    // How far the scene's view has moved since its passes last drew, in
    // pixels of the window: the largest shift on the screen of the points a
    // camera frames (its target, and the corners of its view at the
    // target's distance) over the cameras of the scene's layers and passes.
    // kViewReplaced when the scene's passes never drew, a camera was
    // replaced, has no target or cannot be inverted, or a pass was switched
    // on or off.
    static constexpr float kViewReplaced = 1.0e9f;
    float GetSceneViewShift();
    // Waits until the driver has drawn everything asked of it. A timed frame
    // ends here: a software driver may queue a whole frame past its present,
    // so a clock read without it times the asking, not the drawing.
    void WaitForDriver();
    // Draws and presents one frame of another scene script in this window
    // and context, as Render draws the manager's own, leaving the manager's
    // script, its resources and its gathered lights untouched: a reference
    // scene timed beside the real one.
    HRESULT RenderOtherScript(SceneScript* pScript, int32_t nMilliseconds);
    bool IsPassTiming() const { return m_bPassTiming; }
    // With bOn, GL becomes the recording table (platform/gl/XGlRecorder.h)
    // from the next call on, answering the queries the engine makes as this
    // context's driver answered them: a frame then costs only the game's own
    // work (logic, traversal, culling and sorting, the HUD, the calls'
    // submission), what a graphics card cannot take off the processor.
    // Nothing is drawn or shown meanwhile (the window keeps its last frame);
    // off loads the driver's table again. For timing, never for play.
    void SetRecordingGl(bool bOn);
    bool IsRecordingGl() const { return m_bRecordingGl; }
    // The GL calls made since the recording began (0 while not recording).
    uint64_t GetRecordedGlCalls() const;
    void ResetPassTimes() { m_PassTimes.clear(); }
    const std::vector<PassTime>& GetPassTimes() const { return m_PassTimes; }
    const XDisplaySettings& GetRequestedSettings() const { return m_Requested; }
    XOglContext* GetOglContext() const { return m_pContext; }
    XOglWindow* GetOglWindow() const { return m_pWindow; }
    XOglDrawAction* GetOglDrawAction() const { return m_pDraw; }
    XCullSortAction* GetCullSort() const { return m_pCullSort; }
    // The lights and cameras GatherScene found.
    XScene* GetScene() const { return m_pScene; }
    XRenderDebugText* GetDebugText() const { return m_pDebugText; }
    // The GL renderer's name, empty without a context.
    const char* GetRendererName() const;
    // A layer's view rectangle and unit factor, through which the GUI maps
    // its units onto the layer. Setting fails without a script or such a
    // layer; getting answers false then, and for a layer without a view.
    HRESULT SetLayerView(const char* pszLayer, float fLeft, float fRight, float fBottom, float fTop, float fUnitFactor);
    bool GetLayerView(const char* pszLayer, SceneLayerView* pView) const;

private:
    HRESULT CreateDevices();
    void ReleaseDevices();
    void SetDefaultOverrides();
    void RenderPass(uint32_t uPass, ScenePass* pPass);
    HRESULT EnsureSurface(int32_t nSurface);
    HRESULT SetOptionBit(uint32_t uBit, bool bOn);
    static void OnWindowMessage(void* pWindowHandle, const void* pEvent, XOglWindow* pWindow);
    static void RouteEvent(const void* pEvent, void* pContext);

    // Debug-text overlay: the overlay, its stream and flag.
    void DrawDebugText();
    XRenderDebugText* m_pDebugText = nullptr;
    XTextStream* m_pDebugStream = nullptr;
    bool m_bDebugText = false;
    bool m_bClearColour = true;
    int64_t m_nTotalTime = 0;
    IXGraphicalResourceManager* m_pGrm = nullptr;
    XBoundAction* m_pBound = nullptr;
    XCullSortAction* m_pCullSort = nullptr;
    XOglScreen* m_pScreen = nullptr;
    XOglWindow* m_pWindow = nullptr;
    XOglContext* m_pContext = nullptr;
    XOglDrawAction* m_pDraw = nullptr;
    XOglCompileAction* m_pCompile = nullptr;
    XGatherSceneAction* m_pGather = nullptr;
    XScene* m_pScene = nullptr;
    SceneScript* m_pScript = nullptr;
    ScenePass* m_pCurrentPass = nullptr;
    XDisplaySettings m_Applied;
    XDisplaySettings m_Requested;
    uint8_t m_bPaused = 0;
    uint32_t m_uDisplayOption = 1;
    uint32_t m_uSecondOption = 0;
    std::vector<IXRenderEventHandler*> m_Handlers;

    uint8_t m_uOptions = 0; // bits 0, 1, 2 and 4
    int32_t m_nRenderValue = 0;
    float m_fRenderStateValue = 0.0f;
    void* m_pExternalWindow = nullptr;

    XWindowEventCallback m_pfnEventCallback = nullptr;
    void* m_pEventContext = nullptr;
    bool m_bVSync = false;
    uint32_t m_uFramesPresented = 0;
    // The view of the last frame drawn, as ReadView reads it.
    void ReadView(std::vector<uint32_t>* pView) const;
    std::vector<uint32_t> m_DrawnView;

    // The scene's view as its passes last drew it: each pass's switch and
    // camera, each of its layers' cameras.
    struct SceneCamera
    {
        IXCamera* pCamera = nullptr;
        XMatrix4f view;
        XMatrix4f viewProjection;
        XVector3f target;
    };
    struct SceneView
    {
        std::vector<uint32_t> switches; // a pass's on or off
        std::vector<SceneCamera> cameras;
    };
    void ReadSceneView(SceneView* pView) const;
    // The index of the live pass, the pass count without one.
    uint32_t FindLivePass() const;
    std::string m_strLivePass;
    SceneView m_SceneView;
    bool m_bSceneDrawn = false;
    int32_t m_nSceneWidth = 0, m_nSceneHeight = 0;
    bool m_bHoldScene = false;
    uint32_t m_uFramesSceneHeld = 0;

    // Waits for the driver, then charges the time since the last mark to
    // the named step and starts the next mark.
    void MarkPass(const char* pszName);
    bool m_bPassTiming = false;
    bool m_bRecordingGl = false;
    int64_t m_nPassMark = 0; // steady-clock nanoseconds
    std::vector<PassTime> m_PassTimes;
};

// The one render manager, null when none exists.
IXRenderManager* QorGetRenderManager();

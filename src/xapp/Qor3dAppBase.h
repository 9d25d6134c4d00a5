// The real-time application: display settings, the render manager that owns
// the window, the default camera, and the main loop with its frame-time
// rules (a 150 ms cap, a fixed step, a time scale, pause), the window event
// pump, full-screen toggling and frame statistics.
#pragma once

#include <cstdint>

#include "qorhelp/IXRenderManager.h"
#include "qorhelp/QorAppBase.h"
#include "xapp/XProfileStream.h"

class XTextStream;
class IXStream;
class XFrameProfiler;

namespace QorHelp
{
// Frames per second over the last 100 samples.
class XFrameStats
{
public:
    static constexpr uint32_t kSamples = 100;

    void Reset();
    // Takes uNow (ms) as the last frame time and zeroes the frame counter.
    void Start(uint32_t uNow);
    // Counts a frame and adds a sample of the time since the last one.
    void End(uint32_t uNow);
    double GetFps() const;
    uint32_t GetFrameCounter() const { return m_uFrameCounter; }

private:
    int32_t m_anFrames[kSamples] = {};
    float m_afMilliseconds[kSamples] = {};
    uint32_t m_uPosition = 0;
    int32_t m_nPreviousIndex = -1;
    int64_t m_nTotalFrames = 0;
    double m_dTotalMilliseconds = 0.0;
    uint32_t m_uLastFrameTime = 0;
    uint32_t m_uFrameCounter = 0;
};

class Qor3dAppBase : public QorAppBase
{
    QOR_DECLARE_CLASS(Qor3dAppBase)

public:
    static constexpr uint32_t kMaxFrameMilliseconds = 150;

    // Running-flag, display-flag and loop-flag bits.
    static constexpr uint8_t kRunning = 1;
    static constexpr uint8_t kDisplayFullScreen = 1, kDisplayOptions = 6, kDisplayToggle = 8, kDisplayChange = 16;
    static constexpr uint8_t kLoopFrameWork = 2, kLoopInEventPump = 8, kLoopOwnsFpsStream = 16;

    Qor3dAppBase();
    ~Qor3dAppBase() override;

    uint32_t WindowEvent(Message* pMsg) override;
    float SetTimeScale(float fFactor) override;
    HRESULT Quit() override;
    HRESULT Run() override;
    HRESULT Initialise(uint32_t uFlag) override;
    HRESULT Shutdown() override;

    virtual HRESULT ExtensionHookA(uint32_t uArg1, uint32_t uArg2) { return S_OK; }
    virtual HRESULT ExtensionHookB(uint32_t uArg1, uint32_t uArg2) { return S_OK; }
    // Drains the waiting window events; 1 when a quit request was met.
    virtual uint32_t PumpEvents();
    virtual void OnStartRun() {}
    virtual void Frame(uint32_t uElapsed);
    // Keeps the floating-point environment deterministic; the task
    // application replaces it with the per-frame update.
    virtual void Update(uint32_t uMilliseconds);
    virtual void ExtensionHookC(uint32_t uValue) {}

    void SetFpsStream(const char* pszArgument);
    IXCamera* GetCamera();
    void SetFixedStep(uint32_t uMilliseconds) { m_uFixedStep = uMilliseconds; }
    // Whether frames wait for the display's refresh tick (on by default). A
    // run that plays on its own, headless, switches it off to play as fast
    // as the machine allows.
    void SetFramePacing(bool bPaced) { m_bUnpaced = bPaced ? 0 : 1; }
    // The most frames a second a paced loop draws (0: the display's refresh
    // rate). A renderer that draws on the processor spends a core or more
    // on each refresh of an unchanged menu; the game's logic moves at
    // 30 steps a second, so frames beyond that show nothing new.
    void SetFrameRateCap(uint32_t uHz) { m_uFrameRateCap = uHz; }
    uint32_t GetFrameRateCap() const { return m_uFrameRateCap; }
    // The rate a paced loop waits for: the cap where it is below the refresh
    // rate (60 Hz when unset), else the refresh rate, or none (0) when the
    // vertical sync already waits for it.
    static uint32_t FramePaceHz(uint32_t uRefreshRate, uint32_t uCap, bool bVSync);
    // The tick the next frame starts at, given the tick the frame just done
    // was due at (0 before the first), the time now and the period between
    // ticks: the following tick, or now when the loop fell more than a tick
    // behind it (counting afresh, not hurrying to catch up). A frame that
    // took longer than a tick starts its successor at once: waiting for the
    // tick after would halve the rate of frames a little over a tick long
    // (a software renderer's 36 ms menu frames drew at 15 a second).
    static uint64_t NextFrameTick(uint64_t nDue, uint64_t nNow, uint64_t nPeriod);
    // A frame whose picture would be the last one drawn is held: nothing is
    // drawn or presented (the window keeps showing the last frame) and the
    // loop waits for the next tick or an input event, whichever comes first.
    // A frame is held once the application has said kSettleFrames frames in
    // a row that nothing it draws changed and no window or input event came
    // meanwhile; the first change draws again at once.
    static constexpr uint32_t kSettleFrames = 2;
    // The frames after one that drained window events, which the
    // application is not asked to defer (DefersFrame).
    static constexpr uint32_t kAnswerFrames = 4;
    bool IsFrameHeld() const { return m_bFrameHeld != 0; }
    uint32_t GetFramesHeld() const { return m_uFramesHeld; }
    void SetDisplay(bool bFullScreen, uint32_t uBitDepth, uint32_t uWidth, uint32_t uHeight, int32_t nVSync,
                    uint32_t uRefreshRate);
    XDisplaySettings GetDisplaySettings() const;

    bool IsRunning() const { return (m_uRunningFlags & kRunning) != 0; }
    uint32_t GetFrameCount() const { return m_uFrameCount; }
    uint8_t GetDisplayFlags() const { return m_uDisplayFlags; }
    IXRenderManager* GetRenderManager() const { return m_pRenderManager; }
    XFrameStats& GetFrameStats() { return m_FrameStats; }
    // The listening endpoint of the profiling stream (null: off).
    void SetProfileListener(IXConnection* pListener) { m_ProfileStream.SetListener(pListener); }
    XProfileStream& GetProfileStream() { return m_ProfileStream; }
    XFrameProfiler* GetFrameProfiler() const { return m_pFrameProfiler; }

protected:
    // True while the task manager is paused: every frame then lasts 0 ms.
    virtual bool IsTaskManagerPaused() const { return false; }
    // Asked once a frame after its update: true when nothing this frame
    // drew would differ from the last frame drawn (the application decides
    // from what it owns; it never compares pictures). By default every
    // frame is drawn.
    virtual bool CanHoldFrame() { return false; }
    // Called before each frame the render manager draws (one not held),
    // with whether the window's pump drained events for it.
    virtual void BeforeRender(bool bEvents) {}
    // Asked for a frame that is not held as unchanged, none of the last
    // kAnswerFrames having drained window events: true when the application
    // shows what changed on a later frame instead (a slow motion drawn at a
    // lower pace than the loop's), and this one is held at once. By default
    // never. The frames just after input are always drawn: the screens may
    // take a key a step or two after the window gave it.
    virtual bool DefersFrame() { return false; }
    // The time the frame about to be drawn moves the drawing's clocks by
    // (the meshes' clips, the particles, the shaders' time): by default the
    // frame's own.
    virtual uint32_t DrawMilliseconds(uint32_t uFrameTime) { return uFrameTime; }
    // Creates the render manager with the display settings, then the camera.
    HRESULT CreateRenderManagerAndCamera();

    float m_fTimeScale = 1.0f;
    uint8_t m_uRunningFlags = kRunning;
    int32_t m_nRendererKind = 2;
    // Size, depths, refresh rates and vertical sync; the full-screen flag
    // and the display options live in the display flags.
    XDisplaySettings m_Display;
    uint8_t m_uDisplayFlags = 0;
    IXCamera* m_pCamera = nullptr;
    int32_t m_nLastUpdateTime = 0;
    IXRenderManager* m_pRenderManager = nullptr;
    IXStream* m_pNullStream = nullptr;
    uint8_t m_uLoopFlags = kLoopFrameWork | kLoopOwnsFpsStream;
    uint32_t m_uFixedStep = 0;
    uint8_t m_bUnpaced = 0;
    uint32_t m_uFrameRateCap = 0;
    uint32_t m_uFrameCount = 0;
    XFrameStats m_FrameStats;
    uint32_t m_uLastLoopTime = 0;
    // The frame profiler this application made (null when one existed);
    // it records only while a profiling client asks for frames.
    XFrameProfiler* m_pFrameProfiler = nullptr;
    XProfileStream m_ProfileStream;

private:
    // Without vertical sync nothing else paces a windowed loop.
    void WaitForFrameTick();
    uint64_t m_nNextFrameTick = 0; // engine ticks; 0 before the first frame
    // The window's event count at the last frame, the frames in a row the
    // application could have held, whether this one was held, and how many
    // were.
    uint32_t m_uEventsSeen = 0;
    uint32_t m_uStillFrames = 0;
    // Frames since the last that drained window events (capped; none yet
    // counts as long ago).
    uint32_t m_uFramesSinceEvents = kAnswerFrames + 1;
    // The time of the frames deferred since the last one drawn.
    uint32_t m_uDeferredMilliseconds = 0;
    uint8_t m_bFrameHeld = 0;
    uint32_t m_uFramesHeld = 0;
};

// The frames-per-second text stream (a null sink until SetFpsStream).
XTextStream* QorGetFpsStream();
} // namespace QorHelp

#include "xapp/Qor3dAppBase.h"

#include <xmmintrin.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/window/XSdlWindow.h"
#include "qorhelp/QorHelpUnit.h"
#include "xapp/Message.h"
#include "xbase/Rezur.h"
#include "xbase/Win32Timer.h"
#include "xbase/XFrameProfiler.h"
#include "xbase/XLogStream.h"
#include "xbase/XTextStream.h"

using QorHelp::Qor3dAppBase;
using QorHelp::XFrameStats;

QOR_IMPLEMENT_CLASS(Qor3dAppBase, QorAppBase, nullptr, &g_QorHelpUnit)

namespace
{
XTextStream* g_pFpsStream = nullptr;
// Set while the stream is the render manager's, which deletes it itself.
bool g_bFpsStreamBorrowed = false;
} // namespace

XTextStream* QorHelp::QorGetFpsStream()
{
    return g_pFpsStream;
}

void XFrameStats::Reset()
{
    *this = XFrameStats();
}

void XFrameStats::Start(uint32_t uNow)
{
    m_uLastFrameTime = uNow;
    m_uFrameCounter = 0;
}

void XFrameStats::End(uint32_t uNow)
{
    ++m_uFrameCounter;
    int32_t nIndex = static_cast<int32_t>(m_uFrameCounter);
    int32_t nFrames = m_nPreviousIndex < 0 ? 0 : nIndex - m_nPreviousIndex;
    float fMilliseconds = static_cast<float>(uNow - m_uLastFrameTime);
    m_nTotalFrames += nFrames - m_anFrames[m_uPosition];
    m_dTotalMilliseconds += static_cast<double>(fMilliseconds) - m_afMilliseconds[m_uPosition];
    m_anFrames[m_uPosition] = nFrames;
    m_afMilliseconds[m_uPosition] = fMilliseconds;
    m_uPosition = (m_uPosition + 1) % kSamples;
    m_nPreviousIndex = nIndex;
    m_uLastFrameTime = uNow;
}

double XFrameStats::GetFps() const
{
    if (m_dTotalMilliseconds <= 0.001)
        return 0.0;
    return static_cast<double>(m_nTotalFrames) * 1000.0 / m_dTotalMilliseconds;
}

Qor3dAppBase::Qor3dAppBase()
{
    IXUnknown* pUnk = QorGetRezur()->CreateInstance(CLSID_XNullStream);
    if (!pUnk)
        pUnk = XNullStream::QorCreate();
    if (pUnk)
        QorQueryInterface(pUnk, &m_pNullStream);
    if (!g_bFpsStreamBorrowed)
        delete g_pFpsStream;
    g_pFpsStream = new XTextStream(m_pNullStream);
    g_bFpsStreamBorrowed = false;
    if (!XFrameProfiler::GetInstance())
    {
        m_pFrameProfiler = new XFrameProfiler();
        m_pFrameProfiler->EnableProfiling(false);
    }
}

Qor3dAppBase::~Qor3dAppBase()
{
    if (m_pCamera)
        m_pCamera->Release();
    if (m_pRenderManager)
        m_pRenderManager->Release();
    m_pCamera = nullptr;
    m_pRenderManager = nullptr;
    if (!g_bFpsStreamBorrowed)
        delete g_pFpsStream;
    g_pFpsStream = nullptr;
    g_bFpsStreamBorrowed = false;
    if (m_pNullStream)
        m_pNullStream->Release();
    m_pNullStream = nullptr;
    delete m_pFrameProfiler;
    m_pFrameProfiler = nullptr;
}

uint32_t Qor3dAppBase::WindowEvent(Message* pMsg)
{
    if (!pMsg)
        return 0;
    switch (pMsg->GetMsgId())
    {
    case kMsgWindowClose:
    case kMsgQuit:
        m_uRunningFlags &= static_cast<uint8_t>(~kRunning);
        return 0;
    case kMsgToggleFullScreen:
        m_uDisplayFlags |= kDisplayToggle;
        return 1;
    default:
        return 1;
    }
}

float Qor3dAppBase::SetTimeScale(float fFactor)
{
    float fPrevious = m_fTimeScale;
    m_fTimeScale = fFactor;
    return fPrevious;
}

HRESULT Qor3dAppBase::Quit()
{
    m_uRunningFlags &= static_cast<uint8_t>(~kRunning);
    return S_OK;
}

XDisplaySettings Qor3dAppBase::GetDisplaySettings() const
{
    XDisplaySettings settings = m_Display;
    settings.bFullScreen = m_uDisplayFlags & kDisplayFullScreen;
    settings.uDisplayOptions = m_uDisplayFlags & kDisplayOptions;
    return settings;
}

HRESULT Qor3dAppBase::CreateRenderManagerAndCamera()
{
    if (m_nRendererKind == 2)
    {
        if (IXUnknown* pUnk = QorGetRezur()->CreateInstance(CLSID_XOpenGLRenderManager))
            QorQueryInterface(pUnk, &m_pRenderManager);
        if (m_pRenderManager)
        {
            m_pRenderManager->SetDisplaySettings(GetDisplaySettings());
            m_pRenderManager->Initialise();
        }
    }
    else if (m_nRendererKind == 1 || m_nRendererKind == 7)
        QOR_ASSERT(false);
    else
        QOR_ASSERT(0);

    if (IXUnknown* pUnk = QorGetRezur()->CreateInstance(CLSID_XCamera))
        QorQueryInterface(pUnk, &m_pCamera);
    QOR_ASSERT(m_pCamera != 0);
    if (m_pCamera)
    {
        m_pCamera->SetPosition(7.0f, 10.0f, 4.0f);
        m_pCamera->SetTarget(0.0f, 0.0f, 0.0f);
        m_pCamera->SetUp(0.0f, 1.0f, 0.0f);
        m_pCamera->SetFrustum({-0.64f, 0.64f, -0.48f, 0.48f, 1.0f, 1000.0f, 0});
    }
    return S_OK;
}

HRESULT Qor3dAppBase::Initialise(uint32_t uFlag)
{
    return CreateRenderManagerAndCamera();
}

HRESULT Qor3dAppBase::Shutdown()
{
    if (m_pRenderManager)
    {
        m_pRenderManager->Shutdown();
        m_pRenderManager->Release();
        m_pRenderManager = nullptr;
    }
    return S_OK;
}

uint32_t Qor3dAppBase::PumpEvents()
{
    QOR_ASSERT((m_uLoopFlags & kLoopInEventPump) == 0 && "m_bInEventPump == false");
    m_uLoopFlags |= kLoopInEventPump;
    bool bQuit = XSdlWindow::PumpEvents();
    m_uLoopFlags &= static_cast<uint8_t>(~kLoopInEventPump);
    return bQuit ? 1 : 0;
}

void Qor3dAppBase::Update(uint32_t uMilliseconds)
{
    // Single-precision SSE arithmetic must round alike on every machine:
    // round to nearest, no flush-to-zero or denormals-are-zero, every
    // exception masked.
    constexpr uint32_t kDeterministicMxcsr = 0x1F80;
    if ((_mm_getcsr() & 0xFFC0u) != kDeterministicMxcsr)
        _mm_setcsr(kDeterministicMxcsr);
}

void Qor3dAppBase::Frame(uint32_t uElapsed)
{
    ++m_uFrameCount;
    uint32_t uFrameTime = m_uFixedStep ? m_uFixedStep
                                       : (uElapsed > kMaxFrameMilliseconds ? kMaxFrameMilliseconds : uElapsed);
    uFrameTime = static_cast<uint32_t>(static_cast<float>(uFrameTime) * m_fTimeScale);
    if (uFrameTime == 0)
        uFrameTime = 1;
    if (IsTaskManagerPaused())
        uFrameTime = 0;

    if ((m_uLoopFlags & kLoopFrameWork) && (m_uRunningFlags & kRunning))
    {
        uint64_t nStart = QorGetTicks();
        Update(uFrameTime);
        m_nLastUpdateTime = static_cast<int32_t>(QorTicksToMicroseconds(QorGetTicks() - nStart));
        PumpEvents();
        if (m_uDisplayFlags & kDisplayToggle)
        {
            m_uDisplayFlags ^= kDisplayFullScreen;
            if (m_pRenderManager)
                m_pRenderManager->SetFullScreen((m_uDisplayFlags & kDisplayFullScreen) != 0);
            m_uDisplayFlags &= static_cast<uint8_t>(~kDisplayToggle);
        }
        else if (m_uDisplayFlags & kDisplayChange)
        {
            if (m_pRenderManager)
            {
                m_pRenderManager->SetDisplaySettings(GetDisplaySettings());
                m_pRenderManager->SetFullScreen((m_uDisplayFlags & kDisplayFullScreen) != 0);
            }
            m_uDisplayFlags &= static_cast<uint8_t>(~kDisplayChange);
        }
    }
    // Every event the window's pump drained (a key, the mouse, the window
    // shown again) is answered with a frame: the screens may take it in
    // ways the application's own answer does not see yet.
    const uint32_t uEvents = XSdlWindow::GetEventCount();
    const bool bEvents = uEvents != m_uEventsSeen;
    m_uEventsSeen = uEvents;
    const bool bStill = CanHoldFrame() && !bEvents;
    m_uStillFrames = bStill ? (m_uStillFrames < kSettleFrames ? m_uStillFrames + 1 : kSettleFrames) : 0;
    m_uFramesSinceEvents = bEvents ? 0 : std::min(m_uFramesSinceEvents + 1, kAnswerFrames + 1);
    const bool bSettled = m_uStillFrames >= kSettleFrames;
    const bool bDeferred = !bSettled && m_uFramesSinceEvents > kAnswerFrames && DefersFrame();
    m_bFrameHeld = bSettled || bDeferred ? 1 : 0;
    if (m_bFrameHeld)
    {
        ++m_uFramesHeld;
        // A deferred frame's time is the next drawn frame's too: the clips
        // it would have moved on (the reason it was deferred) keep their
        // speed.
        if (bDeferred)
            m_uDeferredMilliseconds += uFrameTime;
        return;
    }
    const uint32_t uDrawMilliseconds = DrawMilliseconds(uFrameTime + m_uDeferredMilliseconds);
    m_uDeferredMilliseconds = 0;
    if (m_pRenderManager)
    {
        BeforeRender(bEvents);
        m_pRenderManager->Render(static_cast<int32_t>(uDrawMilliseconds));
    }
}

HRESULT Qor3dAppBase::Run()
{
    OnStartRun();
    uint32_t uNow = QorGetMilliseconds();
    m_uLastLoopTime = uNow;
    m_FrameStats.Start(uNow);
    m_nNextFrameTick = 0;
    while (m_uRunningFlags & kRunning)
    {
        // The text is formatted only when a stream that shows it was set.
        if (g_pFpsStream && !(m_uLoopFlags & kLoopOwnsFpsStream) &&
            !(m_pRenderManager && m_pRenderManager->IsRenderingSuspended()))
            g_pFpsStream->Printf("FPS: %3.1f\n", m_FrameStats.GetFps());
        uNow = QorGetMilliseconds();
        uint32_t uElapsed = uNow - m_uLastLoopTime;
        m_uLastLoopTime = uNow;
        XFrameProfiler* pProfiler = XFrameProfiler::GetInstance();
        if (pProfiler)
            pProfiler->StartFrame();
        if (m_uRunningFlags & kRunning)
            Frame(uElapsed);
        if (pProfiler)
            pProfiler->EndFrame();
        m_ProfileStream.Serve(pProfiler);
        m_FrameStats.End(QorGetMilliseconds());
        if (m_uRunningFlags & kRunning)
            WaitForFrameTick();
    }
    return S_OK;
}

// A window whose frames do not wait for the vertical blank would otherwise
// be redrawn as fast as the machine allows, keeping a core busy for a scene
// that changes at most once a frame tick: wait for the next tick of the
// display's refresh rate (60 Hz when unset). A loop that fell more than a
// tick behind starts counting afresh instead of hurrying to catch up. A loop
// without a window (a test driving frames) is not paced. A frame-rate cap
// below the refresh rate waits for its own ticks, vertical sync or not.
uint32_t Qor3dAppBase::FramePaceHz(uint32_t uRefreshRate, uint32_t uCap, bool bVSync)
{
    const uint32_t uHz = uRefreshRate ? uRefreshRate : 60;
    if (uCap && uCap < uHz)
        return uCap;
    return bVSync ? 0 : uHz;
}

uint64_t Qor3dAppBase::NextFrameTick(uint64_t nDue, uint64_t nNow, uint64_t nPeriod)
{
    if (nDue == 0)
        return nNow + nPeriod;
    const uint64_t nNext = nDue + nPeriod;
    return nNow > nNext + nPeriod ? nNow : nNext;
}

void Qor3dAppBase::WaitForFrameTick()
{
    if (m_bUnpaced || !m_pRenderManager || !m_pRenderManager->GetWindow())
        return;
    // A held frame presented nothing, so the vertical sync did not wait for
    // it: the loop keeps its own ticks then.
    const bool bVSync = m_pRenderManager->IsVSyncInEffect() && !m_bFrameHeld;
    const uint32_t uHz = FramePaceHz(m_Display.uRefreshRate, m_uFrameRateCap, bVSync);
    if (!uHz)
        return;
    const uint64_t nPeriod = static_cast<uint64_t>(QorGetTickFrequency()) / uHz;
    const uint64_t nNow = QorGetTicks();
    m_nNextFrameTick = NextFrameTick(m_nNextFrameTick, nNow, nPeriod);
    if (m_nNextFrameTick <= nNow)
        return;
    // Waiting on the window's events rather than sleeping: a key or the
    // mouse ends the wait and its frame is drawn at once (the next tick
    // stays where it was).
    const uint64_t uMicroseconds = QorTicksToMicroseconds(m_nNextFrameTick - nNow);
    XSdlWindow::WaitForEvent(static_cast<uint32_t>((uMicroseconds + 999) / 1000));
}

void Qor3dAppBase::SetFpsStream(const char* pszArgument)
{
    if (!m_pRenderManager)
        return;
    // The debug-text overlay's stream belongs to the render manager.
    XTextStream* pStream = m_pRenderManager->CreateDebugText(pszArgument);
    if (!pStream)
        return;
    if (!g_bFpsStreamBorrowed)
        delete g_pFpsStream;
    g_pFpsStream = pStream;
    g_bFpsStreamBorrowed = true;
    m_uLoopFlags &= static_cast<uint8_t>(~kLoopOwnsFpsStream);
}

IXCamera* Qor3dAppBase::GetCamera()
{
    if (m_pCamera)
        m_pCamera->AddRef();
    return m_pCamera;
}

void Qor3dAppBase::SetDisplay(bool bFullScreen, uint32_t uBitDepth, uint32_t uWidth, uint32_t uHeight, int32_t nVSync,
                              uint32_t uRefreshRate)
{
    m_Display.uWidth = uWidth;
    m_Display.uHeight = uHeight;
    m_Display.nVerticalSync = nVSync;
    // Full widths: a 360 Hz display kept in a byte would come back as 104 Hz.
    m_Display.uDepth = m_Display.uDepth2 = uBitDepth;
    m_Display.uRefreshRate = m_Display.uRefreshRate2 = uRefreshRate;
    m_uDisplayFlags = static_cast<uint8_t>((m_uDisplayFlags & ~kDisplayFullScreen) | (bFullScreen ? 1 : 0));
    m_uDisplayFlags |= kDisplayChange;
}

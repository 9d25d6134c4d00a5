#include <gtest/gtest.h>

#include <GL/gl.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/gl/XGlFunctions.h"
#include "platform/gl/XGlRecorder.h"
#include "platform/window/XSdlWindow.h"
#include "qorhelp/QorEngineActivity.h"
#include "support/AssertCatcher.h"
#include "support/TempDir.h"
#include "xapp/Message.h"
#include "xapp/QorTaskAppBase.h"
#include "xapp/TaskManager.h"
#include "xbase/Logging.h"
#include "xbase/QorClassManager.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xbase/Win32Storage.h"
#include "xctr/XAction.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Shaders.h"
#include "xrender/SceneScript.h"
#include "xrender/XOpenGLRenderManager.h"
#include "xs/XCamera.h"
#include "qorhelp/IXGraphicalResourceManager.h"
#include "qorhelp/IXOglApiResourceManager.h"
#include "qorhelp/IXResourceManager.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Core.h"
#include "xs/XS_Lights.h"
#include "xs/XS_Main.h"
#include "xs/XS_Scene.h"
#include "xs/XS_CullSort.h"
#include "xs/XS_Image.h"
#include "xs/XS_Textures.h"
#include "xsogl/XOglContext.h"
#include "xsogl/XOglDrawAction.h"
#include "xsogl/XOglWindow.h"
#include "xsogl/XsoglTestSupport.h"

namespace
{
// Windows open on SDL's offscreen driver: no display is needed. The engine
// runs, so window events reach the callbacks.
class WindowEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        QorRegisterAllUnitClasses();
        ASSERT_EQ(QorEngineInit(), S_OK);
        QorClassManager::InitialiseAll();
        XActionClass::InitialiseActionSystem();
    }
    void TearDown() override { QorEngineShutdown(); }
};
const ::testing::Environment* const g_pWindowEnvironment =
    ::testing::AddGlobalTestEnvironment(new WindowEnvironment);

std::vector<uint32_t> g_Events;
uint32_t RecordEvent(uint32_t uEvent, uint32_t uParam, void* pContext)
{
    g_Events.push_back(uEvent);
    return 1;
}

XOpenGLRenderManager* NewManager()
{
    QorGetRezur()->ReleaseSingleton(CLSID_XOpenGLRenderManager);
    IXRenderManager* pInterface = nullptr;
    QorQueryInterface(QorGetRezur()->CreateInstance(CLSID_XOpenGLRenderManager), &pInterface);
    return static_cast<XOpenGLRenderManager*>(pInterface);
}

// What the probe callbacks saw, in order: "name:" then what the probe reads.
std::vector<std::string> g_Probes;

// The pixel at (1, 1) of what is being drawn into, as "r,g,b".
std::string PixelText()
{
    uint8_t a[4] = {};
    g_Gl.ReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, a);
    char sz[32];
    std::snprintf(sz, sizeof sz, "%u,%u,%u", a[0], a[1], a[2]);
    return sz;
}

// Records its argument, the canvas in force, the viewport and the pixel.
void Probe(XActionBase* pAction, XSceneFunc* pFunc)
{
    auto* pDraw = static_cast<XOglDrawAction*>(static_cast<XDrawAction*>(pAction));
    const XRenderCanvas* pCanvas = pDraw->GetOglContext() ? pDraw->GetOglContext()->GetCanvas() : nullptr;
    GLint an[4] = {};
    g_Gl.GetIntegerv(GL_VIEWPORT, an);
    char sz[160];
    std::snprintf(sz, sizeof sz, "%s canvas=%s viewport=%d,%d,%d,%d pixel=%s key=%08X active=%d",
                  static_cast<const char*>(pFunc->m_pParams),
                  pCanvas ? static_cast<const char*>(pCanvas->m_strName) : "window", an[0], an[1], an[2], an[3],
                  PixelText().c_str(), *pDraw->GetDrawKey(), g_nEngineActivityCount.load());
    g_Probes.emplace_back(sz);
}

// Records the draw key in force when the bin it was placed in is drawn.
void KeyProbe(XActionBase* pAction, XSceneFunc* pFunc)
{
    auto* pDraw = static_cast<XOglDrawAction*>(static_cast<XDrawAction*>(pAction));
    char sz[64];
    std::snprintf(sz, sizeof sz, "%s drawn key=%08X", static_cast<const char*>(pFunc->m_pParams), *pDraw->GetDrawKey());
    g_Probes.emplace_back(sz);
}

class RenderManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Probes.clear();
        m_pManager = NewManager();
        ASSERT_NE(m_pManager, nullptr);
    }
    void TearDown() override
    {
        if (m_pScript)
            m_pScript->Release();
        m_pManager->SetSceneScript(nullptr);
        m_pManager->Shutdown();
        m_pManager->Release();
        EXPECT_EQ(QorGetRezur()->ReleaseSingleton(CLSID_XOpenGLRenderManager), S_OK);
    }
    void Open(uint32_t uWidth = 64, uint32_t uHeight = 48)
    {
        XDisplaySettings settings;
        settings.uWidth = uWidth;
        settings.uHeight = uHeight;
        ASSERT_EQ(m_pManager->SetDisplaySettings(settings), S_OK);
        ASSERT_EQ(m_pManager->Initialise(), S_OK) << XSdlWindow::GetError();
    }
    // Parses the script (with the probe registered as "Probe") and hands it
    // to the manager.
    void UseScript(const char* pszText)
    {
        if (m_pScript)
            m_pScript->Release();
        const XDisplaySettings* pSettings = m_pManager->GetDisplaySettings();
        m_pScript = new SceneScript(static_cast<int16_t>(pSettings->uWidth), static_cast<int16_t>(pSettings->uHeight));
        m_pScript->AddRef();
        ASSERT_EQ(m_pScript->RegisterFunction(&Probe, "Probe"), S_OK);
        ASSERT_EQ(m_pScript->Parse(pszText), S_OK) << pszText;
        // The resource manager refuses a script with fewer layers than it holds:
        // that does not concern these tests.
        m_pManager->SetSceneScript(m_pScript);
    }

    XOpenGLRenderManager* m_pManager = nullptr;
    SceneScript* m_pScript = nullptr;
};
} // namespace

TEST(XOpenGLRenderManagerTest, OneManagerComesFromTheRegistryUntilItIsReleased)
{
    QorGetRezur()->ReleaseSingleton(CLSID_XOpenGLRenderManager);
    ASSERT_EQ(XOpenGLRenderManager::c_pTheInstance, nullptr);
    IXUnknown* pFirst = QorGetRezur()->CreateInstance(CLSID_XOpenGLRenderManager);
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(pFirst, static_cast<IXUnknown*>(static_cast<IXRenderManager*>(XOpenGLRenderManager::c_pTheInstance)));
    EXPECT_EQ(QorGetRenderManager(), XOpenGLRenderManager::c_pTheInstance);
    // A second creation by class and the singleton look-up answer the same
    // object, which the registry keeps alive on its own.
    EXPECT_EQ(QorGetRezur()->CreateInstance(CLSID_XOpenGLRenderManager), pFirst);
    EXPECT_EQ(QorGetRezur()->GetSingleton(CLSID_XOpenGLRenderManager), pFirst);
    EXPECT_EQ(XOpenGLRenderManager::c_pTheInstance->QorGetRefCount(), 1u);

    // Held elsewhere, the registry may not let it go.
    pFirst->AddRef();
    EXPECT_NE(QorGetRezur()->ReleaseSingleton(CLSID_XOpenGLRenderManager), S_OK);
    pFirst->Release();
    EXPECT_EQ(QorGetRezur()->ReleaseSingleton(CLSID_XOpenGLRenderManager), S_OK);
    EXPECT_EQ(XOpenGLRenderManager::c_pTheInstance, nullptr);
    EXPECT_EQ(QorGetRenderManager(), nullptr);
    IXUnknown* pNext = QorGetRezur()->GetSingleton(CLSID_XOpenGLRenderManager);
    ASSERT_NE(pNext, nullptr);
    EXPECT_EQ(QorGetRezur()->ReleaseSingleton(CLSID_XOpenGLRenderManager), S_OK);
}

TEST_F(RenderManagerTest, OwnsTheWindowAndReportsWindowEvents)
{
    EXPECT_EQ(m_pManager->GetWindow(), nullptr);
    ASSERT_NO_FATAL_FAILURE(Open(320, 240));
    IXWindow* pWindow = m_pManager->GetWindow();
    ASSERT_NE(pWindow, nullptr);
    int32_t nWidth = 0, nHeight = 0;
    m_pManager->GetOglWindow()->GetSize(&nWidth, &nHeight);
    EXPECT_EQ(nWidth, 320);
    EXPECT_EQ(nHeight, 240);
    EXPECT_EQ(m_pManager->GetDisplaySettings()->uWidth, 320u);
    nWidth = nHeight = 0;
    m_pManager->GetScreenSize(&nWidth, &nHeight);
    EXPECT_EQ(nWidth, 320);
    EXPECT_EQ(nHeight, 240);

    g_Events.clear();
    pWindow->SetWindowEventCallback(&RecordEvent, nullptr);
    XSdlWindow::PumpEvents(); // whatever opening the window queued
    g_Events.clear();
    ASSERT_TRUE(XSdlWindow::PostCloseRequest());
    EXPECT_FALSE(XSdlWindow::PumpEvents());
    EXPECT_EQ(g_Events, (std::vector<uint32_t>{kWindowEventClose}));
    EXPECT_FALSE(XSdlWindow::PumpEvents()); // drained

    EXPECT_EQ(m_pManager->Shutdown(), S_OK);
    EXPECT_EQ(m_pManager->GetWindow(), nullptr);
    ASSERT_NO_FATAL_FAILURE(UseScript("Define Pass 'P' Using Canvas None { 'A' }"));
    EXPECT_EQ(m_pManager->Render(16), S_OK); // nothing to draw on
    EXPECT_EQ(m_pManager->GetFramesPresented(), 0u);
}

TEST(XOpenGLRenderManagerTest, CameraViewMatrix)
{
    IXCamera* pCamera = nullptr;
    ASSERT_EQ(QorQueryInterface(XCamera::QorCreate(), &pCamera), S_OK);
    pCamera->SetPosition(0.0f, 0.0f, 5.0f);
    pCamera->SetTarget(0.0f, 0.0f, 0.0f);
    pCamera->SetUp(0.0f, 1.0f, 0.0f);
    const float* afView = &pCamera->GetViewMatrix().m11;
    // Looking down -z from z = 5: identity rotation, the eye moved to the origin.
    const float afExpected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(afView[i], afExpected[i]) << i;
    pCamera->Release();
}

// Every pass into the window: the window is bound, each pass's viewport is
// set, its clears happen and its layers' callbacks run; a pass without
// layers still clears; a disabled pass does nothing.
TEST_F(RenderManagerTest, PassesWithoutCanvasDrawIntoTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(UseScript("Define Pass 'One' Using Canvas None Viewport (0, 0,%50,%50) Clear Colour (255, 0, 0, 255) Clear Depth\n"
              "{ 'A' Call Function 'Probe' ('one') }\n"
              "Define Pass 'Two' Using Canvas None Viewport (8, 4, 16, 12) Clear Colour (0, 255, 0, 255)\n"
              "{ 'B' Call Function 'Probe' ('two') }\n"
              "Define Pass 'Off' Using Canvas None Disabled Clear Colour (9, 9, 9, 255) { 'B' }\n"
              "Define Pass 'Empty' Using Canvas None Viewport (0, 0,%100,%100) Clear Colour (0, 0, 255, 255) { }\n"
              "Define Pass 'Last' Using Canvas None Viewport (0, 0,%100,%100) { 'A' Call Function 'Probe' ('last') }\n"));
    EXPECT_EQ(m_pManager->Render(16), S_OK);
    EXPECT_EQ(g_Probes, (std::vector<std::string>{
                            "one canvas=window viewport=0,0,32,24 pixel=255,0,0 key=00000000 active=1",
                            "two canvas=window viewport=8,4,16,12 pixel=0,255,0 key=00000000 active=1",
                            "last canvas=window viewport=0,0,64,48 pixel=0,0,255 key=00000000 active=1",
                        }));
    EXPECT_EQ(m_pManager->GetCurrentPass(), nullptr);
    EXPECT_EQ(m_pManager->GetFramesPresented(), 1u);
    EXPECT_EQ(g_nEngineActivityCount.load(), 0);
    EXPECT_FLOAT_EQ(m_pManager->GetTime(), 0.016f);

    // Paused, suspended or without a script a frame does nothing at all.
    m_pManager->SetPaused(true);
    m_pManager->Render(16);
    m_pManager->SetPaused(false);
    m_pManager->SetRenderingSuspended(true);
    EXPECT_TRUE(m_pManager->IsRenderingSuspended());
    m_pManager->Render(16);
    m_pManager->SetRenderingSuspended(false);
    EXPECT_EQ(m_pManager->GetFramesPresented(), 1u);
    EXPECT_FLOAT_EQ(m_pManager->GetTime(), 0.016f);
    m_pManager->Render(34);
    EXPECT_FLOAT_EQ(m_pManager->GetTime(), 0.05f);
    m_pManager->ResetTime();
    EXPECT_EQ(m_pManager->GetTime(), 0.0f);
}

// With the GL recorded a frame does all its own work (its passes and their
// callbacks run, every call is made) but the driver sees none of it, and the
// recording answers the engine's queries as the driver did; turned off, the
// next frame draws again, and a shut-down manager leaves the driver's table
// for the next context.
TEST_F(RenderManagerTest, RecordedGlRunsTheWholeFrameButDrawsNothing)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(UseScript("Define Pass 'One' Using Canvas None Viewport (0, 0,%100,%100) Clear Colour (255, 0, 0, 255) Clear Depth\n"
                                      "{ 'A' Call Function 'Probe' ('one') }\n"));
    const std::string strDriver = m_pManager->GetRendererName();
    const std::string strExtensions = reinterpret_cast<const char*>(g_Gl.GetString(GL_EXTENSIONS));
    GLint nUnits = 0, nAlignment = 0;
    g_Gl.GetIntegerv(GL_MAX_TEXTURE_UNITS, &nUnits);
    g_Gl.GetIntegerv(GL_UNPACK_ALIGNMENT, &nAlignment);
    ASSERT_GT(nUnits, 0);
    ASSERT_NE(strDriver, "Recorder");

    m_pManager->SetRecordingGl(true);
    EXPECT_TRUE(m_pManager->IsRecordingGl());
    EXPECT_EQ(m_pManager->GetRendererName(), std::string("Recorder"));
    EXPECT_EQ(reinterpret_cast<const char*>(g_Gl.GetString(GL_EXTENSIONS)), strExtensions);
    GLint nRecordedUnits = 0, nRecordedAlignment = 0;
    g_Gl.GetIntegerv(GL_MAX_TEXTURE_UNITS, &nRecordedUnits);
    g_Gl.GetIntegerv(GL_UNPACK_ALIGNMENT, &nRecordedAlignment);
    EXPECT_EQ(nRecordedUnits, nUnits);
    EXPECT_EQ(nRecordedAlignment, nAlignment);
    EXPECT_EQ(m_pManager->Render(16), S_OK);
    // The callback ran; what it read came from the recording (no viewport,
    // no pixel), so the driver drew none of it.
    EXPECT_EQ(g_Probes, (std::vector<std::string>{"one canvas=window viewport=0,0,0,0 pixel=0,0,0 key=00000000 active=1"}));
    EXPECT_GE(XGlRecorder::Calls(kGl_Clear), 1u);
    EXPECT_GE(XGlRecorder::Calls(kGl_Viewport), 1u);
    EXPECT_EQ(m_pManager->GetFramesPresented(), 1u);

    m_pManager->SetRecordingGl(false);
    EXPECT_FALSE(m_pManager->IsRecordingGl());
    EXPECT_EQ(m_pManager->GetRendererName(), strDriver);
    g_Probes.clear();
    EXPECT_EQ(m_pManager->Render(16), S_OK);
    EXPECT_EQ(g_Probes, (std::vector<std::string>{"one canvas=window viewport=0,0,64,48 pixel=255,0,0 key=00000000 active=1"}));

    // Shut down while recording: the next manager draws with the driver.
    m_pManager->SetRecordingGl(true);
    m_pManager->SetSceneScript(nullptr);
    m_pManager->Shutdown();
    m_pManager->Release();
    ASSERT_EQ(QorGetRezur()->ReleaseSingleton(CLSID_XOpenGLRenderManager), S_OK);
    m_pManager = NewManager();
    ASSERT_NE(m_pManager, nullptr);
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_FALSE(m_pManager->IsRecordingGl());
    EXPECT_EQ(m_pManager->GetRendererName(), strDriver);
    g_Probes.clear();
    ASSERT_NO_FATAL_FAILURE(UseScript("Define Pass 'One' Using Canvas None Viewport (0, 0,%100,%100) Clear Colour (0, 0, 255, 255) Clear Depth\n"
                                      "{ 'A' Call Function 'Probe' ('again') }\n"));
    EXPECT_EQ(m_pManager->Render(16), S_OK);
    EXPECT_EQ(g_Probes, (std::vector<std::string>{"again canvas=window viewport=0,0,64,48 pixel=0,0,255 key=00000000 active=1"}));
}

// Two canvases on one colour surface share its render surface; each pass
// draws into its canvas, and a second frame finds what the first made.
TEST_F(RenderManagerTest, CanvasesShareSurfacesByName)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(UseScript("Define Surface 'Colour' Format 'ARGB8' Width 32 Height 32\n"
              "Define Surface 'Depth' Format 'DEPTH24' Width 32 Height 32\n"
              "Define Canvas 'First' Colour 'Colour' Depth 'Depth'\n"
              "Define Canvas 'Second' Colour 'Colour' Depth None\n"
              "Define Pass 'A' Using Canvas 'First' Clear Colour (255, 0, 0, 255) Clear Depth\n"
              "{ 'L' Call Function 'Probe' ('a') }\n"
              "Define Pass 'B' Using Canvas 'Second' Clear Colour (0, 0, 255, 255) { 'L' Call Function 'Probe' ('b') }\n"
              "Define Pass 'C' Using Canvas 'First' { 'L' Call Function 'Probe' ('c') }\n"
              "Define Pass 'W' Using Canvas None Clear Colour (0, 255, 0, 255) { 'L' Call Function 'Probe' ('w') }\n"));
    EXPECT_EQ(m_pManager->Render(16), S_OK);
    EXPECT_EQ(g_Probes, (std::vector<std::string>{
                            "a canvas=First viewport=0,0,32,32 pixel=255,0,0 key=00000000 active=1",
                            "b canvas=Second viewport=0,0,32,32 pixel=0,0,255 key=00000000 active=1",
                            "c canvas=First viewport=0,0,32,32 pixel=0,0,255 key=00000000 active=1",
                            "w canvas=window viewport=0,0,64,48 pixel=0,255,0 key=00000000 active=1",
                        }));
    XOglContext* pContext = m_pManager->GetOglContext();
    XRenderCanvas* pFirst = pContext->FindCanvas("First");
    XRenderCanvas* pSecond = pContext->FindCanvas("Second");
    ASSERT_NE(pFirst, nullptr);
    ASSERT_NE(pSecond, nullptr);
    EXPECT_NE(pFirst->m_pColorBuffer.Get(), nullptr);
    EXPECT_EQ(pFirst->m_pColorBuffer.Get(), pSecond->m_pColorBuffer.Get());
    EXPECT_EQ(pSecond->m_pDepthBuffer.Get(), nullptr);
    EXPECT_EQ(m_pScript->FindPass("C")->GetCanvasTarget(), m_pScript->FindPass("A")->GetCanvasTarget());

    g_Probes.clear();
    EXPECT_EQ(m_pManager->Render(16), S_OK);
    EXPECT_EQ(g_Probes.size(), 4u);
    EXPECT_EQ(pContext->FindCanvas("First"), pFirst);
    EXPECT_EQ(pContext->FindCanvas("Second"), pSecond);
}

namespace
{
// A scene pass into its canvas, a live pass that reads that canvas (it draws
// nothing: its probe reads the canvas's pixel) and the window's pass.
const char c_HeldSceneScript[] =
    "Define Surface 'Colour' Format 'ARGB8' Width 32 Height 32\n"
    "Define Canvas 'Scene' Colour 'Colour' Depth None\n"
    "Define Pass 'Draw' Using Canvas 'Scene' Clear Colour (255, 0, 0, 255) { 'S' Call Function 'Probe' ('scene') }\n"
    "Define Pass 'Look' Using Canvas 'Scene' { 'L' Call Function 'Probe' ('look') }\n"
    "Define Pass 'Post' Using Canvas None Clear Colour (0, 255, 0, 255) { 'P' Call Function 'Probe' ('post') }\n";
} // namespace

// The passes before the live one are the scene's: a frame asked to hold
// them leaves them undrawn and their canvas keeps its picture for the live
// passes, for that frame only; a scene never drawn, or drawn before the GL
// was recorded or before the live pass changed, is drawn whatever was asked.
TEST_F(RenderManagerTest, AHeldSceneKeepsItsCanvasWhileTheLivePassesDraw)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(UseScript(c_HeldSceneScript));
    const std::string strRed = "canvas=Scene viewport=0,0,32,32 pixel=255,0,0 key=00000000 active=1";
    const std::string strBlue = "canvas=Scene viewport=0,0,32,32 pixel=0,0,255 key=00000000 active=1";
    const std::string strPost = "post canvas=window viewport=0,0,64,48 pixel=0,255,0 key=00000000 active=1";
    const auto frame = [&](const char* pszStep, bool bHold, const std::vector<std::string>& expected) {
        SCOPED_TRACE(pszStep);
        g_Probes.clear();
        if (bHold)
            m_pManager->HoldScenePasses();
        EXPECT_EQ(m_pManager->Render(16), S_OK);
        EXPECT_EQ(g_Probes, expected);
    };
    m_pManager->SetLivePass("Look");
    frame("never drawn", true, {"scene " + strRed, "look " + strRed, strPost});
    EXPECT_EQ(m_pManager->GetFramesWithSceneHeld(), 0u);

    // The scene would now clear blue: held, its canvas still shows red.
    ScenePass* pDraw = m_pScript->FindPass("Draw");
    ASSERT_NE(pDraw, nullptr);
    const float* pfRed = pDraw->GetClearColour();
    const float afBlue[4] = {pfRed[2], pfRed[1], pfRed[0], pfRed[3]};
    pDraw->SetClearColour(afBlue);
    frame("held", true, {"look " + strRed, strPost});
    EXPECT_EQ(m_pManager->GetFramesWithSceneHeld(), 1u);
    EXPECT_EQ(m_pManager->GetFramesPresented(), 2u);
    frame("the hold was for one frame", false, {"scene " + strBlue, "look " + strBlue, strPost});
    frame("held again", true, {"look " + strBlue, strPost});

    m_pManager->SetRecordingGl(true);
    m_pManager->SetRecordingGl(false);
    frame("after a recording", true, {"scene " + strBlue, "look " + strBlue, strPost});
    m_pManager->SetLivePass("Post");
    frame("another live pass", true, {"scene " + strBlue, "look " + strBlue, strPost});
    frame("held up to it", true, {strPost});
    m_pManager->SetLivePass("NoSuchPass");
    frame("no live pass", true, {"scene " + strBlue, "look " + strBlue, strPost});
    frame("still none", true, {"scene " + strBlue, "look " + strBlue, strPost});
    EXPECT_EQ(m_pManager->GetFramesWithSceneHeld(), 3u);
}

// How far the scene's view moved since its passes drew, in window pixels:
// a camera 20 units from its target with a view 20 by 16 units wide there
// shows 3.2 pixels a unit across and 3 up on the 64 x 48 window. A camera
// moved nearer shifts the framed points off the middle; a replaced camera, a
// switched pass or a scene never drawn count as a new view; the live passes'
// cameras do not count.
TEST_F(RenderManagerTest, TheSceneViewShiftIsHowFarTheFramedPointsMovedOnTheScreen)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(UseScript(c_HeldSceneScript));
    m_pManager->SetLivePass("Look");
    const auto newCamera = [] {
        IXCamera* pCamera = nullptr;
        QorGetRezur()->CreateInstance(CLSID_XCamera, IID_IXCamera, reinterpret_cast<void**>(&pCamera));
        if (pCamera)
        {
            pCamera->SetFrustum({-0.5f, 0.5f, -0.4f, 0.4f, 1.0f, 100.0f, 0});
            pCamera->SetUp(0.0f, 1.0f, 0.0f);
        }
        return pCamera;
    };
    IXCamera* pCamera = newCamera();
    IXCamera* pOther = newCamera();
    ASSERT_NE(pCamera, nullptr);
    ASSERT_NE(pOther, nullptr);
    m_pScript->GetLayer(0)->SetCamera(pCamera);
    m_pScript->GetLayer(2)->SetCamera(pOther);
    const auto place = [](IXCamera* pPlaced, float x, float y, float z, float tx, float ty) {
        pPlaced->SetPosition(x, y, z);
        pPlaced->SetTarget(tx, ty, 0.0f);
    };
    place(pCamera, 0.0f, 0.0f, 20.0f, 0.0f, 0.0f);
    place(pOther, 0.0f, 0.0f, 20.0f, 0.0f, 0.0f);
    EXPECT_EQ(m_pManager->GetSceneViewShift(), XOpenGLRenderManager::kViewReplaced);

    struct Case
    {
        const char* pszName;
        float x, y, z, tx, ty;
        float fShift;
    };
    const Case c_aCases[] = {
        {"unchanged", 0.0f, 0.0f, 20.0f, 0.0f, 0.0f, 0.0f},
        {"slid across", 0.1f, 0.0f, 20.0f, 0.1f, 0.0f, 0.32f},
        {"slid up", 0.0f, 0.1f, 20.0f, 0.0f, 0.1f, 0.3f},
        {"slid both ways", -0.05f, 0.1f, 20.0f, -0.05f, 0.1f, 0.3f},
        // The framed corner (10, 10) at depth 20 comes to depth 19.
        {"a unit nearer", 0.0f, 0.0f, 19.0f, 0.0f, 0.0f, 32.0f * (10.0f / 9.5f - 1.0f)},
    };
    for (const Case& c : c_aCases)
    {
        SCOPED_TRACE(c.pszName);
        place(pCamera, 0.0f, 0.0f, 20.0f, 0.0f, 0.0f);
        ASSERT_EQ(m_pManager->Render(16), S_OK);
        place(pCamera, c.x, c.y, c.z, c.tx, c.ty);
        // The window's pass has a camera of its own, which does not count.
        place(pOther, 5.0f, 0.0f, 20.0f, 5.0f, 0.0f);
        EXPECT_NEAR(m_pManager->GetSceneViewShift(), c.fShift, 1e-3f);
    }

    place(pCamera, 0.0f, 0.0f, 20.0f, 0.0f, 0.0f);
    ASSERT_EQ(m_pManager->Render(16), S_OK);
    m_pScript->GetLayer(0)->SetCamera(pOther);
    EXPECT_EQ(m_pManager->GetSceneViewShift(), XOpenGLRenderManager::kViewReplaced);
    m_pScript->GetLayer(0)->SetCamera(pCamera);
    EXPECT_EQ(m_pManager->GetSceneViewShift(), 0.0f);
    m_pScript->FindPass("Draw")->SetEnabled(false);
    EXPECT_EQ(m_pManager->GetSceneViewShift(), XOpenGLRenderManager::kViewReplaced);
    m_pScript->FindPass("Draw")->SetEnabled(true);
    EXPECT_EQ(m_pManager->GetSceneViewShift(), 0.0f);

    m_pScript->GetLayer(0)->SetCamera(nullptr);
    m_pScript->GetLayer(2)->SetCamera(nullptr);
    pCamera->Release();
    pOther->Release();
}

// A canvas that cannot be made leaves its pass drawing into the window, and
// is tried again the next frame.
TEST_F(RenderManagerTest, ACanvasThatCannotBeMadeFallsBackToTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(UseScript("Define Surface 'Huge' Format 'ARGB8' Width 32 Height 32\n"
              "Define Canvas 'Big' Colour 'Huge' Depth None\n"
              "Define Pass 'A' Using Canvas 'Big' Clear Colour (255, 0, 0, 255) { 'L' Call Function 'Probe' ('a') }\n"));
    // Too large for a render surface.
    m_pScript->GetSurface(0u)->nWidth = -1;
    EXPECT_EQ(m_pManager->Render(16), S_OK);
    ASSERT_EQ(g_Probes.size(), 1u);
    EXPECT_EQ(g_Probes[0].substr(0, 15), "a canvas=window");
    EXPECT_EQ(m_pScript->FindPass("A")->GetCanvasTarget(), nullptr);
    m_pScript->GetSurface(0u)->nWidth = 32;
    EXPECT_EQ(m_pManager->Render(16), S_OK);
    ASSERT_EQ(g_Probes.size(), 2u);
    EXPECT_EQ(g_Probes[1].substr(0, 12), "a canvas=Big");
}

// A layer whose code differs from its pass's is drawn on its own under its
// code, and the pass code holds again for the rest; callbacks of a disabled
// layer still run, a hidden callback does not.
// A layer's kept walk never draws a stale scene: a shape covering the view
// is moved away and back, hidden and shown, removed and put back, and each
// next frame's pixels show it where it is now; frames without a change draw
// the kept walk.
TEST_F(RenderManagerTest, EveryChangeToALayerShowsInTheNextFramesPixels)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(UseScript(
        "Define Pass 'One' Using Canvas None Clear Colour (0, 0, 0, 255) Clear Depth { 'A' Call Function 'Probe' ('a') }\n"));
    IXCamera* pCamera = nullptr;
    QorGetRezur()->CreateInstance(CLSID_XCamera, IID_IXCamera, reinterpret_cast<void**>(&pCamera));
    ASSERT_NE(pCamera, nullptr);
    pCamera->SetFrustum({-0.5f, 0.5f, -0.4f, 0.4f, 1.0f, 100.0f, 0});
    pCamera->SetPosition(0.0f, 0.0f, 20.0f);
    pCamera->SetTarget(0.0f, 0.0f, 0.0f);
    pCamera->SetUp(0.0f, 1.0f, 0.0f);
    SceneLayer* pLayer = m_pScript->GetLayer(0);
    pLayer->SetCamera(pCamera);
    pCamera->Release();

    // One white triangle far wider than the view, under a transform.
    auto* pTriangle = QorCreateHeld<XTriangleSet>();
    auto* pCoords = QorCreateHeld<XCoord3fSet>();
    auto* p = QorMFGetWritableData<XCoord3f>(pCoords, &XCoord3fSet::m_Elements, nullptr, 3);
    p[0] = {-100, -100, 0}, p[1] = {100, -100, 0}, p[2] = {0, 100, 0};
    pTriangle->m_pCoordSet.Set(pCoords);
    pCoords->Release();
    pTriangle->m_uPrimitiveCount = 1;
    auto* pShader = QorCreateHeld<XSimpleShader>();
    auto newShape = [&] {
        auto* pShape = QorCreateHeld<XShape>();
        pShape->m_pShader.Set(pShader);
        pShape->m_pGeometry.Set(pTriangle);
        return pShape;
    };
    auto* pGroup = QorCreateHeld<XGroup>();
    XTransform* pMove = XTransform::Create();
    pGroup->SetCore(pMove);
    XShape* pShape = newShape();
    pGroup->AddChild(pShape);
    pShape->Release();
    pLayer->GetNode()->AddChild(pGroup);

    const std::string strWhite = "a canvas=window viewport=0,0,64,48 pixel=255,255,255 key=00000000 active=1";
    const std::string strBlack = "a canvas=window viewport=0,0,64,48 pixel=0,0,0 key=00000000 active=1";
    XCullSortAction* pCullSort = m_pManager->GetCullSort();
    auto frame = [&](const char* pszStep, const std::string& strExpected, bool bKept) {
        SCOPED_TRACE(pszStep);
        g_Probes.clear();
        const uint32_t nBefore = pCullSort->GetKeptReuseCount();
        EXPECT_EQ(m_pManager->Render(16), S_OK);
        EXPECT_EQ(g_Probes, std::vector<std::string>{strExpected});
        EXPECT_EQ(pCullSort->GetKeptReuseCount() - nBefore, bKept ? 1u : 0u);
    };
    frame("first", strWhite, false);
    frame("unchanged", strWhite, true);
    pMove->SetTranslate(1000.0f, 0.0f, 0.0f);
    frame("moved away", strBlack, false);
    frame("unchanged away", strBlack, true);
    pMove->SetTranslate(0.0f, 0.0f, 0.0f);
    frame("moved back", strWhite, false);
    pGroup->m_uVisible = 0;
    frame("hidden", strBlack, false);
    pGroup->m_uVisible = 1;
    frame("shown", strWhite, false);
    QorMFRemoveRefs(static_cast<XInteriorNode*>(pGroup), &XInteriorNode::m_Children, 0, 1);
    frame("removed", strBlack, false);
    pShape = newShape();
    pGroup->AddChild(pShape);
    pShape->Release();
    frame("added", strWhite, false);
    frame("unchanged again", strWhite, true);

    QorMFRemoveRefs(static_cast<XInteriorNode*>(pLayer->GetNode()), &XInteriorNode::m_Children, 0, 1);
    pMove->Release();
    pGroup->Release();
    pShader->Release();
    pTriangle->Release();
}

TEST_F(RenderManagerTest, LayerCodesAndCallbacks)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(UseScript("Define Pass 'P' Code 'PASS' Using Canvas None\n"
                                      "{ 'Plain' Call Function 'Probe' ('plain') Code 'LAYR' 'Coded' Disabled 'Off' "
                                      "Call Function 'Probe' ('off') Call Function 'Probe' ('hidden') Code 'PASS' "
                                      "'Same' }\n"));
    m_pScript->FindLayer("P:Off")->GetCallback(1)->m_uFlags |= 1u << 26;
    // Each layer's first bin carries a function that reports the draw key
    // in force when the bin is drawn.
    XSceneFunc* apKeys[4] = {};
    const char* apszNames[4] = {"P:Plain", "P:Coded", "P:Off", "P:Same"};
    for (int i = 0; i < 4; ++i)
    {
        apKeys[i] = QorCreateHeld<XSceneFunc>();
        apKeys[i]->SetFunction(&KeyProbe, const_cast<char*>(apszNames[i]));
        const int32_t nLayer = m_pScript->FindLayerIndex(apszNames[i]);
        ASSERT_EQ(m_pManager->SetLayerScenePrepFunction(static_cast<uint32_t>(nLayer), apKeys[i]), S_OK);
    }
    EXPECT_EQ(m_pManager->Render(16), S_OK);
    for (XSceneFunc* p : apKeys)
        p->Release();
    EXPECT_EQ(g_Probes, (std::vector<std::string>{
                            "P:Plain drawn key=53534150",
                            "plain canvas=window viewport=0,0,64,48 pixel=0,0,0 key=53534150 active=1",
                            "P:Coded drawn key=5259414C",
                            "off canvas=window viewport=0,0,64,48 pixel=0,0,0 key=53534150 active=1",
                            "P:Same drawn key=53534150",
                        }));
}

// The draw action's defaults: culling, shading and filling modes, vertex
// alpha and stencil test off, each marked as a default and shared with
// equal attributes through the resource cache.
TEST_F(RenderManagerTest, InitialiseSetsSharedDefaultRenderStates)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    uint32_t uCount = 0;
    XAttribute* const* ppHeld = m_pManager->GetOglDrawAction()->GetAttributes(&uCount);
    ASSERT_EQ(uCount, 5u);
    std::vector<std::string> seen;
    for (uint32_t i = 0; i < uCount; ++i)
    {
        XAttribute* p = ppHeld[i];
        EXPECT_EQ(p->GetInternalFlags() & 1u, 1u) << p->GetClass()->GetClassName();
        if (auto* pCull = QorDynamicCast<XCullFace>(p))
            seen.push_back("cull " + std::to_string(pCull->m_eCullMode));
        else if (auto* pShade = QorDynamicCast<XShadeMode>(p))
            seen.push_back("shade " + std::to_string(pShade->m_eShadeMode));
        else if (auto* pFill = QorDynamicCast<XFillMode>(p))
            seen.push_back("fill " + std::to_string(pFill->m_eFillMode));
        else if (auto* pAlpha = QorDynamicCast<XIgnoreVertexAlpha>(p))
            seen.push_back(std::string("vertex alpha ") + (pAlpha->m_bEnable ? "on" : "off"));
        else if (auto* pStencil = QorDynamicCast<XStencilTest>(p))
            seen.push_back(std::string("stencil ") + (pStencil->m_bEnable ? "on" : "off"));
        IXResourceManager* pCache = QorGetResourceManager();
        ASSERT_NE(pCache, nullptr);
        XAttribute* pShared = pCache->ShareAttribute(p);
        EXPECT_EQ(pShared, p) << p->GetClass()->GetClassName();
        if (pShared)
            pShared->Release();
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"cull 2", "shade 2", "fill 3", "vertex alpha off", "stencil off"}));
}

// The scene lists what the light root and every layer hold.
TEST_F(RenderManagerTest, GatherSceneListsTheLightsOfTheLightRootAndTheLayers)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(UseScript("Define Pass 'P' Using Canvas None { Shared 'A' Shared 'B' }"));
    IXGraphicalResourceManager* pGrm = m_pManager->GetGraphicalResourceManager();
    ASSERT_NE(pGrm, nullptr);
    ASSERT_NE(pGrm->AddLight("Sun", nullptr), nullptr);
    XDirectionalLight* pLayerLight = QorCreateHeld<XDirectionalLight>();
    XGroup* pGroup = QorCreateHeld<XGroup>();
    XTransform* pPlace = QorCreateHeld<XTransform>();
    ASSERT_TRUE(pLayerLight && pGroup && pPlace);
    pGroup->SetCore(pPlace);
    pGroup->AddChild(pLayerLight);
    m_pScript->FindLayer("B")->GetNode()->AddChild(pGroup);
    EXPECT_EQ(m_pManager->GatherScene(), S_OK);
    EXPECT_EQ(m_pManager->GetScene()->GetLightCount(), 2u);
    // Gathering again starts afresh.
    EXPECT_EQ(m_pManager->GatherScene(), S_OK);
    EXPECT_EQ(m_pManager->GetScene()->GetLightCount(), 2u);
    EXPECT_EQ(pGrm->RemoveLight("Sun"), S_OK);
    EXPECT_EQ(m_pManager->GatherScene(), S_OK);
    EXPECT_EQ(m_pManager->GetScene()->GetLightCount(), 1u);
    pPlace->Release();
    pGroup->Release();
    pLayerLight->Release();
}

// Replacing the draw or cull-sort action takes only an action of that kind.
TEST_F(RenderManagerTest, ReplacedActionsMustBeOfTheirKind)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    XOglDrawAction* pDraw = m_pManager->GetOglDrawAction();
    XCullSortAction* pCullSort = m_pManager->GetCullSort();
    pCullSort->AddRef();
    EXPECT_EQ(m_pManager->SetDrawAction(pCullSort), E_INVALIDARG);
    EXPECT_EQ(m_pManager->GetDrawAction(), static_cast<IXAction*>(pDraw));
    EXPECT_EQ(m_pManager->SetCullSortAction(nullptr), S_OK);
    EXPECT_EQ(m_pManager->GetCullSortAction(), nullptr);
    EXPECT_EQ(m_pManager->SetCullSortAction(pCullSort), S_OK);
    EXPECT_EQ(m_pManager->GetCullSortAction(), static_cast<IXCullSortAction*>(pCullSort));
    pCullSort->Release();
    XOglDrawAction* pOther = QorCreateHeld<XOglDrawAction>();
    EXPECT_EQ(m_pManager->SetDrawAction(pOther), S_OK);
    EXPECT_EQ(m_pManager->GetOglDrawAction(), pOther);
    // The debug switches reach the draw action in force.
    EXPECT_EQ(m_pManager->SetDrawBounds(true), S_OK);
    EXPECT_TRUE(pOther->GetDrawBounds());
    EXPECT_TRUE(m_pManager->GetDrawBounds());
    pOther->Release();
}

TEST_F(RenderManagerTest, LayersCarryAViewRectangleAndUnitFactorOnceSet)
{
    SceneLayerView view;
    {
        AssertCatcher catcher;
        EXPECT_EQ(m_pManager->SetLayerView("A", 0.0f, 1.0f, 0.0f, 1.0f, 1.0f), E_FAIL);
        EXPECT_TRUE(catcher.Saw("A scene script must exist for this function to work"));
        // Asking is quiet: the GUI asks at every projection.
        EXPECT_FALSE(m_pManager->GetLayerView("A", &view));
        EXPECT_EQ(catcher.Count(), 1u);
    }
    ASSERT_NO_FATAL_FAILURE(UseScript("Define Pass 'P' Using Canvas None { 'A' 'B' }"));
    EXPECT_FALSE(m_pManager->GetLayerView("P:A", &view));
    EXPECT_EQ(m_pManager->SetLayerView("P:A", -320.0f, 320.0f, -180.0f, 180.0f, 2.0f), S_OK);
    ASSERT_TRUE(m_pManager->GetLayerView("P:A", &view));
    EXPECT_EQ(view.fLeft, -320.0f);
    EXPECT_EQ(view.fRight, 320.0f);
    EXPECT_EQ(view.fBottom, -180.0f);
    EXPECT_EQ(view.fTop, 180.0f);
    EXPECT_EQ(view.fUnitFactor, 2.0f);
    EXPECT_FALSE(m_pManager->GetLayerView("P:B", &view));
    EXPECT_FALSE(m_pManager->GetLayerView(nullptr, &view));
    {
        AssertCatcher catcher;
        EXPECT_EQ(m_pManager->SetLayerView("P:Nowhere", 0.0f, 1.0f, 0.0f, 1.0f, 1.0f), E_FAIL);
        EXPECT_TRUE(catcher.Saw("The layer could not be found"));
    }
    // A copied layer keeps its view.
    const SceneLayer copy(*m_pScript->FindLayer("P:A"));
    EXPECT_EQ(copy.GetView().fRight, 320.0f);
    EXPECT_TRUE(copy.GetView().bSet);
}

TEST_F(RenderManagerTest, LayerCamerasByCommaSeparatedNames)
{
    {
        AssertCatcher catcher;
        EXPECT_EQ(m_pManager->SetLayerCamera("A", nullptr), E_FAIL);
        EXPECT_TRUE(catcher.Saw("A scene script must exist for this function to work"));
    }
    ASSERT_NO_FATAL_FAILURE(UseScript("Define Pass 'P' Using Canvas None { Shared 'A' Shared 'B' Shared 'C' }"));
    IXCamera* pCamera = QorCreateHeld<XCamera>();
    ASSERT_NE(pCamera, nullptr);
    EXPECT_EQ(m_pManager->SetLayerCamera("A,C", pCamera), S_OK);
    EXPECT_EQ(m_pManager->GetLayerCamera("A"), pCamera);
    EXPECT_EQ(m_pManager->GetLayerCamera("B"), nullptr);
    EXPECT_EQ(m_pManager->GetLayerCamera("C"), pCamera);
    {
        // The first is set before the second is found missing.
        AssertCatcher catcher;
        EXPECT_EQ(m_pManager->SetLayerCamera("B,Nowhere", pCamera), E_FAIL);
        EXPECT_TRUE(catcher.Saw("The layer could not be found"));
        EXPECT_EQ(m_pManager->GetLayerCamera("B"), pCamera);
        EXPECT_EQ(m_pManager->GetLayerCamera("Nowhere"), nullptr);
    }
    struct Case
    {
        size_t uLength;
        bool bComma;
        HRESULT hr;
    };
    // Names of 256 characters or more fail, before a comma and after it.
    for (const Case& tc : {Case{255, true, E_FAIL}, Case{256, true, E_FAIL}, Case{300, false, E_FAIL},
                           Case{256, false, E_FAIL}})
    {
        AssertCatcher catcher;
        const std::string strNames = std::string(tc.uLength, 'x') + (tc.bComma ? ",A" : "");
        EXPECT_EQ(m_pManager->SetLayerCamera(strNames.c_str(), nullptr), tc.hr) << tc.uLength;
        EXPECT_TRUE(catcher.Saw(tc.uLength >= 256 ? "Layer name too long" : "The layer could not be found"));
        EXPECT_EQ(m_pManager->GetLayerCamera("A"), pCamera) << tc.uLength;
    }
    pCamera->Release();
}

namespace
{
XOglDisplayMode* Mode(uint16_t w, uint16_t h, uint8_t uBits, uint16_t uRate)
{
    auto* p = new XOglDisplayMode();
    p->AddRef();
    p->m_uWidth = w;
    p->m_uHeight = h;
    p->m_uBitsPerPixel = uBits;
    p->m_uRefreshRate = uRate;
    return p;
}
} // namespace

TEST(XOpenGLRenderManagerTest, FullScreenModeSelectionScoresEveryMode)
{
    struct Case
    {
        const char* pszWhat;
        std::vector<XOglDevMode> modes;
        int32_t nWinner;
    };
    // The request: 1280 x 720, 32 to 32 bits, 60 to 60 Hz.
    const Case cases[] = {
        {"exact at 60 Hz scores 12, at 75 Hz 11", {{1280, 720, 32, 60}, {1280, 720, 32, 75}}, 0},
        {"a later mode must score more", {{1280, 720, 32, 75}, {1280, 720, 32, 50}}, 0},
        {"the better later one wins", {{1280, 720, 16, 60}, {1280, 720, 32, 60}}, 1},
        {"no exact size: the best partial match", {{800, 600, 32, 60}, {1280, 1024, 32, 60}, {1024, 720, 32, 60}}, 1},
        {"a mode without a size is no mode", {{0, 0, 0, 0}, {640, 480, 32, 60}}, 1},
        {"empty", {}, -1},
    };
    for (const Case& tc : cases)
    {
        std::vector<IXOglDisplayMode*> modes;
        for (const XOglDevMode& m : tc.modes)
            modes.push_back(Mode(static_cast<uint16_t>(m.uWidth), static_cast<uint16_t>(m.uHeight),
                                 static_cast<uint8_t>(m.uBitsPerPixel), static_cast<uint16_t>(m.uRefreshRate)));
        XDisplaySettings settings;
        settings.uWidth = 1280;
        settings.uHeight = 720;
        settings.uDepth = settings.uDepth2 = 32;
        settings.uRefreshRate = settings.uRefreshRate2 = 60;
        EXPECT_EQ(XOpenGLRenderManager::SelectDisplayMode(modes.data(), static_cast<uint32_t>(modes.size()), &settings),
                  tc.nWinner)
            << tc.pszWhat;
        if (tc.nWinner >= 0)
        {
            // The winner's values become the applied ones.
            const XOglDevMode& m = tc.modes[static_cast<size_t>(tc.nWinner)];
            EXPECT_EQ(settings.uWidth, m.uWidth) << tc.pszWhat;
            EXPECT_EQ(settings.uHeight, m.uHeight) << tc.pszWhat;
            EXPECT_EQ(settings.uDepth, m.uBitsPerPixel) << tc.pszWhat;
            EXPECT_EQ(settings.uDepth2, m.uBitsPerPixel) << tc.pszWhat;
            EXPECT_EQ(settings.uRefreshRate, m.uRefreshRate) << tc.pszWhat;
            EXPECT_EQ(settings.uRefreshRate2, m.uRefreshRate) << tc.pszWhat;
        }
        for (IXOglDisplayMode* p : modes)
            p->Release();
    }
}

namespace
{
std::vector<std::string> g_HandlerCalls;

class RecordingHandler : public QorObject<IXRenderEventHandler, QOR::OnHeap>
{
    QOR_DECLARE_OBJECT(RecordingHandler)
    QOR_BEGIN_INTERFACE_MAP(RecordingHandler)
        QOR_INTERFACE_ENTRY(IXRenderEventHandler)
    QOR_END_INTERFACE_MAP()
public:
    explicit RecordingHandler(const char* pszName) : m_pszName(pszName) {}
    QorClass* GetClass() override { return nullptr; }
    HRESULT PreDeviceChange(const XDisplaySettings& s) override { return Note("pre", &s); }
    HRESULT PostDeviceChange(const XDisplaySettings& s) override { return Note("post", &s); }
    HRESULT DevicesReleased() override { return Note("released", nullptr); }

private:
    HRESULT Note(const char* pszWhat, const XDisplaySettings* pSettings)
    {
        std::string str = std::string(m_pszName) + " " + pszWhat;
        if (pSettings)
            str += pSettings->bFullScreen ? " full" : " windowed";
        auto* pManager = static_cast<XOpenGLRenderManager*>(QorGetRenderManager());
        str += pManager->GetOglWindow() ? " +window" : " -window";
        g_HandlerCalls.push_back(str);
        return S_OK;
    }
    const char* m_pszName;
};
} // namespace

TEST_F(RenderManagerTest, FullScreenSwitchTellsHandlersInOrder)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    auto* pFirst = new RecordingHandler("first");
    auto* pSecond = new RecordingHandler("second");
    pFirst->AddRef();
    pSecond->AddRef();
    EXPECT_EQ(m_pManager->AddRenderEventHandler(pFirst), S_OK);
    EXPECT_EQ(m_pManager->AddRenderEventHandler(pSecond), S_OK);
    EXPECT_EQ(m_pManager->AddRenderEventHandler(pFirst), S_OK); // once only
    g_HandlerCalls.clear();
    EXPECT_EQ(m_pManager->SetFullScreen(true), S_OK) << XSdlWindow::GetError();
    EXPECT_EQ(g_HandlerCalls, (std::vector<std::string>{"first pre full +window", "second pre full +window",
                                                        "first released -window", "second released -window",
                                                        "first post full +window", "second post full +window"}));
    EXPECT_EQ(m_pManager->GetDisplaySettings()->bFullScreen, 1);
    ASSERT_NE(m_pManager->GetWindow(), nullptr);

    // The new devices draw.
    ASSERT_NO_FATAL_FAILURE(UseScript("Define Pass 'P' Using Canvas None Clear Colour (0, 255, 0, 255) { 'A' Call Function 'Probe' ('p') }"));
    g_Probes.clear();
    m_pManager->Render(16);
    ASSERT_EQ(g_Probes.size(), 1u);
    EXPECT_NE(g_Probes[0].find("pixel=0,255,0"), std::string::npos) << g_Probes[0];

    EXPECT_EQ(m_pManager->RemoveRenderEventHandler(pFirst), S_OK);
    EXPECT_EQ(m_pManager->RemoveRenderEventHandler(pFirst), S_FALSE);
    g_HandlerCalls.clear();
    EXPECT_EQ(m_pManager->SetFullScreen(false), S_OK);
    EXPECT_EQ(g_HandlerCalls, (std::vector<std::string>{"second pre windowed +window", "second released -window",
                                                        "second post windowed +window"}));
    EXPECT_EQ(m_pManager->GetDisplaySettings()->bFullScreen, 0);
    pFirst->Release();
    pSecond->Release();
}

// The window's render targets are the scene script's passes: a camera set
// on a target is the pass's camera and the shadow camera of the passes that
// read it. The window's shader defines and its targets outlive a switch to
// full screen, which makes a new window.
TEST_F(RenderManagerTest, WindowTargetsAreThePassesAndSurviveASwitch)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(UseScript("Define Surface 'SD' Format 'DEPTH24' Width 32 Height 32\n"
                                      "Define Canvas 'ShadowCanvas' Colour None Depth 'SD'\n"
                                      "Define Pass 'BackgroundShadow' Using Canvas 'ShadowCanvas' Clear Depth { 'Shadow' }\n"
                                      "Define Pass 'Main' Using Canvas None Shadow From 'BackgroundShadow' { 'A' }"));
    IXOglWindow* pWindow = m_pManager->GetOglWindow();
    ASSERT_NE(pWindow, nullptr);
    IXOglRenderTargetSet* pTargets = pWindow->GetRenderTargetSet();
    ASSERT_EQ(pTargets, static_cast<IXOglRenderTargetSet*>(m_pScript));
    EXPECT_EQ(pTargets->FindTarget("Nowhere"), nullptr);
    EXPECT_EQ(pTargets->FindTarget("backgroundshadow"), nullptr); // names are exact
    IXOglNamedTarget* pShadow = pTargets->FindTarget("BackgroundShadow");
    ASSERT_NE(pShadow, nullptr);

    IXCamera* pCamera = nullptr;
    ASSERT_EQ(QorQueryInterface(XCamera::QorCreate(), &pCamera), S_OK);
    EXPECT_EQ(pShadow->SetTargetCamera(pCamera), S_OK);
    EXPECT_EQ(pShadow->GetTargetCamera(), pCamera);
    ScenePass* pPass = m_pScript->FindPass("BackgroundShadow");
    EXPECT_EQ(pPass->GetCameraOverride(), pCamera);
    EXPECT_EQ(m_pScript->FindPass("Main")->GetShadowSource()->GetCameraOverride(), pCamera);

    pWindow->GetShaderPrograms()->SetShaderDefines({XString("-DSHADOW_QUALITY=2")});
    ASSERT_EQ(m_pManager->SetFullScreen(true), S_OK) << XSdlWindow::GetError();
    IXOglWindow* pNew = m_pManager->GetOglWindow();
    ASSERT_NE(pNew, nullptr);
    EXPECT_EQ(pNew->GetRenderTargetSet(), static_cast<IXOglRenderTargetSet*>(m_pScript));
    EXPECT_EQ(pNew->GetRenderTargetSet()->FindTarget("BackgroundShadow")->GetTargetCamera(), pCamera);
    ASSERT_EQ(pNew->GetShaderPrograms()->GetShaderDefines().size(), 1u);
    EXPECT_EQ(std::string(pNew->GetShaderPrograms()->GetShaderDefines()[0]), "-DSHADOW_QUALITY=2");
    // The new context compiles with them.
    XOglContext* pContext = m_pManager->GetOglContext();
    ASSERT_NE(pContext, nullptr);
    std::vector<std::string> options;
    for (const char* const* pp = pContext->GetCompileOptions(); *pp; ++pp)
        options.emplace_back(*pp);
    EXPECT_NE(std::find(options.begin(), options.end(), "-DSHADOW_QUALITY=2"), options.end());

    // Without a script the window has no targets; null gives the layers
    // their own cameras back.
    EXPECT_EQ(pShadow->SetTargetCamera(nullptr), S_OK);
    EXPECT_EQ(pPass->GetCameraOverride(), nullptr);
    m_pManager->SetSceneScript(nullptr);
    EXPECT_EQ(pNew->GetRenderTargetSet(), nullptr);
    pCamera->Release();
}

namespace
{
// The fields of a BMP file's two headers.
struct BmpHeader
{
    bool bValid = false;
    uint32_t uFileSize = 0, uOffset = 0, uInfoSize = 0, uImageSize = 0, uPpmX = 0, uPpmY = 0, uCompression = 0;
    int32_t nWidth = 0, nHeight = 0;
    uint16_t uPlanes = 0, uBits = 0;
};

BmpHeader ReadBmpHeader(const std::string& bytes)
{
    BmpHeader h;
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M')
        return h;
    auto U32 = [&](size_t at) {
        uint32_t u = 0;
        for (int i = 3; i >= 0; --i)
            u = (u << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
        return u;
    };
    auto U16 = [&](size_t at) {
        return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
    };
    h.bValid = true;
    h.uFileSize = U32(2);
    h.uOffset = U32(10);
    h.uInfoSize = U32(14);
    h.nWidth = static_cast<int32_t>(U32(18));
    h.nHeight = static_cast<int32_t>(U32(22));
    h.uPlanes = U16(26);
    h.uBits = U16(28);
    h.uCompression = U32(30);
    h.uImageSize = U32(34);
    h.uPpmX = U32(38);
    h.uPpmY = U32(42);
    return h;
}

// A storage whose streams refuse every write.
class RefusingStream : public QorObject<IXStream, QOR::OnHeap>
{
    QOR_DECLARE_OBJECT(RefusingStream)
    QOR_BEGIN_INTERFACE_MAP(RefusingStream)
        QOR_INTERFACE_ENTRY(IXStream)
    QOR_END_INTERFACE_MAP()
public:
    HRESULT Read(void*, uint32_t, uint32_t* pn) override { return pn ? (*pn = 0, E_FAIL) : E_FAIL; }
    HRESULT Write(const void*, uint32_t, uint32_t* pn) override { return pn ? (*pn = 0, E_FAIL) : E_FAIL; }
    HRESULT Seek(uint32_t, uint32_t, uint32_t*) override { return E_FAIL; }
    HRESULT SetSize(uint32_t) override { return E_FAIL; }
    HRESULT Stat(XStreamStats*) override { return E_FAIL; }
};

class RefusingStorage : public XFileSystemStorage
{
public:
    HRESULT CreateStream(const char*, uint32_t, IXStream** ppStream) override
    {
        *ppStream = new RefusingStream();
        (*ppStream)->AddRef();
        return S_OK;
    }
};
} // namespace

TEST_F(RenderManagerTest, ScreenshotsTakeTheFirstFreeNameAndAreBmpFiles)
{
    ASSERT_NO_FATAL_FAILURE(Open(62, 40));
    ASSERT_NO_FATAL_FAILURE(UseScript("Define Pass 'P' Using Canvas None Clear Colour (255, 128, 0, 255) { }"));
    m_pManager->Render(16);

    TempDir dir;
    dir.Write("Screen000.bmp", "x");
    dir.Write("Screen001.bmp", "x");
    XFileSystemStorage* pStorage = XFileSystemStorage::CreateInstance();
    pStorage->AddRef();
    pStorage->SetRoot(dir.Path().string().c_str());
    ASSERT_EQ(m_pManager->SaveScreenshot(nullptr, pStorage), S_OK);
    const std::string bytes = dir.Read("Screen002.bmp");
    // The window read is 64 pixels wide (62 rounded up to whole words).
    const BmpHeader h = ReadBmpHeader(bytes);
    ASSERT_TRUE(h.bValid);
    EXPECT_EQ(h.uFileSize, 54u + 64u * 40u * 3u);
    EXPECT_EQ(bytes.size(), h.uFileSize);
    EXPECT_EQ(h.uOffset, 54u);
    EXPECT_EQ(h.uInfoSize, 40u);
    EXPECT_EQ(h.nWidth, 64);
    EXPECT_EQ(h.nHeight, 40);
    EXPECT_EQ(h.uPlanes, 1);
    EXPECT_EQ(h.uBits, 24);
    EXPECT_EQ(h.uCompression, 0u);
    EXPECT_EQ(h.uImageSize, 64u * 40u * 3u);
    EXPECT_EQ(h.uPpmX, 2834u);
    EXPECT_EQ(h.uPpmY, 2834u);
    // Blue, green, red: the clear colour of the frame shown.
    ASSERT_GT(bytes.size(), 57u);
    EXPECT_EQ(static_cast<uint8_t>(bytes[54]), 0);
    EXPECT_EQ(static_cast<uint8_t>(bytes[55]), 128);
    EXPECT_EQ(static_cast<uint8_t>(bytes[56]), 255);
    const std::string strIdentify = XsoglCommandOutput("identify -format '%m %w %h %z' '" + dir.File("Screen002.bmp") + "' 2>&1");
    if (!strIdentify.empty() && strIdentify.find("not found") == std::string::npos)
    {
        EXPECT_EQ(strIdentify, "BMP3 64 40 8");
    }

    // The counter is not advanced past the file written: the next one skips
    // it again.
    ASSERT_EQ(m_pManager->SaveScreenshot(nullptr, pStorage), S_OK);
    EXPECT_TRUE(ReadBmpHeader(dir.Read("Screen003.bmp")).bValid);
    // A name is used as given; a file that cannot be created is reported.
    ASSERT_EQ(m_pManager->SaveScreenshot("Given.bmp", pStorage), S_OK);
    EXPECT_TRUE(ReadBmpHeader(dir.Read("Given.bmp")).bValid);
    EXPECT_LT(m_pManager->SaveScreenshot("no/such/folder/shot.bmp", pStorage), 0);
    pStorage->Release();

    // The writer's failure is the screenshot's.
    auto* pRefusing = new RefusingStorage();
    pRefusing->AddRef();
    EXPECT_EQ(m_pManager->SaveScreenshot("x.bmp", pRefusing), E_FAIL);
    pRefusing->Release();
}

namespace
{
// An 8-bit RGB image of the size with every byte set to the value.
XImage* NewFilledImage(uint32_t uWidth, uint32_t uHeight, uint8_t uValue)
{
    XImage* pImage = QorCreateHeld<XImage>();
    pImage->m_eFormat = kImageFormat_R8G8B8;
    pImage->m_uWidth = uWidth;
    pImage->m_uHeight = uHeight;
    const uint32_t n = uWidth * uHeight * 3;
    std::memset(QorMFGetWritableData<uint8_t>(pImage, &XImage::m_Data, nullptr, n), uValue, n);
    return pImage;
}
} // namespace

// A screenshot goes through the save helper: a process killed while
// writing leaves the old picture or the new one, whole, and a write that
// fails (here past a file-size limit) leaves the old one and reports it.
TEST(XOpenGLRenderManagerTest, ScreenshotsAreWholeOrNotWrittenAtAll)
{
    TempDir dir;
    XFileSystemStorage* pStorage = XFileSystemStorage::CreateInstance();
    pStorage->AddRef();
    pStorage->SetRoot(dir.Path().string().c_str());
    XImage* pDark = NewFilledImage(320, 240, 0x11);
    XImage* pLight = NewFilledImage(320, 240, 0xEE);
    ASSERT_EQ(XOpenGLRenderManager::SaveBmp(pDark, "Shot.bmp", pStorage), S_OK);
    const std::string dark = dir.Read("Shot.bmp");
    ASSERT_EQ(XOpenGLRenderManager::SaveBmp(pLight, "Shot.bmp", pStorage), S_OK);
    const std::string light = dir.Read("Shot.bmp");
    ASSERT_EQ(dark.size(), 54u + 320u * 240u * 3u);
    ASSERT_EQ(light.size(), dark.size());
    ASSERT_NE(light, dark);

    std::mt19937 random(4801);
    for (int nTry = 0; nTry < 100; ++nTry)
    {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            for (uint32_t i = 0;; ++i)
                XOpenGLRenderManager::SaveBmp((i & 1) ? pDark : pLight, "Shot.bmp", pStorage);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500 + random() % 8000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const std::string now = dir.Read("Shot.bmp");
        ASSERT_TRUE(now == dark || now == light) << "try " << nTry << ": " << now.size() << " bytes";
    }

    // Past a file-size limit the save fails and the old picture stays; the
    // temporaries the killed writers left are gone with this save.
    ASSERT_EQ(XOpenGLRenderManager::SaveBmp(pDark, "Shot.bmp", pStorage), S_OK);
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    void (*pfnOld)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = limit;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const HRESULT hr = XOpenGLRenderManager::SaveBmp(pLight, "Shot.bmp", pStorage);
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, pfnOld);
    EXPECT_TRUE(XFAILED(hr));
    EXPECT_EQ(dir.Read("Shot.bmp"), dark);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"Shot.bmp"});
    pDark->Release();
    pLight->Release();
    pStorage->Release();
}

namespace
{
// Asks for the window to close after a few frames, as a user would.
class ClosingApp : public QorHelp::QorTaskAppBase
{
public:
    uint32_t m_uCloseAfter = 5;
    void OnPostInit() override
    {
        // A script with one pass, so frames are drawn and presented.
        m_pScript = new SceneScript(64, 48);
        m_pScript->AddRef();
        m_pScript->Parse("Define Pass 'P' Using Canvas None Clear Colour (0, 0, 0, 255) { }");
        if (GetRenderManager())
            GetRenderManager()->SetSceneScript(m_pScript);
    }
    void Update(uint32_t uMilliseconds) override
    {
        QorTaskAppBase::Update(uMilliseconds);
        if (GetFrameCount() == m_uCloseAfter)
            XSdlWindow::PostCloseRequest();
    }
    ~ClosingApp() override
    {
        if (m_pScript)
            m_pScript->Release();
    }
    SceneScript* m_pScript = nullptr;
};
} // namespace

TEST(QorTaskAppWindowTest, AWindowCloseEndsTheLoopAfterItsFrame)
{
    ClosingApp app;
    AssertCatcher catcher;
    // The manager outlives an application; this one counts its own frames.
    QorGetRezur()->ReleaseSingleton(CLSID_XOpenGLRenderManager);
    ASSERT_EQ(app.Start("Window Test"), S_OK);
    EXPECT_EQ(catcher.Count(), 0u); // render manager and camera both made
    ASSERT_NE(app.GetRenderManager(), nullptr);
    ASSERT_NE(app.GetRenderManager()->GetWindow(), nullptr);
    IXCamera* pCamera = app.GetCamera();
    ASSERT_NE(pCamera, nullptr);
    pCamera->Release();

    // The close request is queued in frame 5 and pumped in the same frame.
    EXPECT_EQ(app.Run(), S_OK);
    EXPECT_EQ(app.GetFrameCount(), 5u);
    XOpenGLRenderManager* pManager = static_cast<XOpenGLRenderManager*>(app.GetRenderManager());
    EXPECT_EQ(pManager->GetFramesPresented(), 5u);
    EXPECT_EQ(app.Stop(), S_OK);
    EXPECT_EQ(app.GetRenderManager(), nullptr);
    EXPECT_EQ(QorGetRezur()->ReleaseSingleton(CLSID_XOpenGLRenderManager), S_OK);
}

TEST(QorTaskAppWindowTest, AltEnterTogglesFullScreenOnce)
{
    ClosingApp app;
    app.m_uCloseAfter = 0;
    ASSERT_EQ(app.Start("Toggle"), S_OK);
    XOpenGLRenderManager* pManager = static_cast<XOpenGLRenderManager*>(app.GetRenderManager());
    ASSERT_NE(pManager, nullptr);
    XSdlWindow::PumpEvents();
    // The window-event callback turns the toggle into a message for the
    // application, whose next frame flips full screen once.
    QorHelp::QorWindowEventCallback(kWindowEventToggleFullScreen, 0, nullptr);
    app.Frame(16);
    EXPECT_EQ(app.GetDisplayFlags() & QorHelp::Qor3dAppBase::kDisplayFullScreen, 1);
    EXPECT_EQ(pManager->GetDisplaySettings()->bFullScreen, 1);
    ASSERT_NE(pManager->GetWindow(), nullptr);
    app.Frame(16);
    EXPECT_EQ(pManager->GetDisplaySettings()->bFullScreen, 1);
    // The new window's events still reach the application.
    XSdlWindow::PumpEvents();
    ASSERT_TRUE(XSdlWindow::PostCloseRequest());
    app.Frame(16);
    EXPECT_FALSE(app.IsRunning());
    app.Stop();
}

namespace
{
std::vector<std::string> g_Order;
XContainer* g_pLedgerOwner = nullptr;

// Notes, when it dies, whether the application still has its render manager.
class OrderService : public Service
{
    QOR_DECLARE_TASK_CLASS(OrderService, XServiceClass)
public:
    HRESULT HandleMessage(Message* pMsg) override
    {
        if (pMsg->GetMsgId() == kMsgTaskDeath)
        {
            auto* pApp = static_cast<QorHelp::QorTaskAppBase*>(QorHelp::QorAppBase::GetApp());
            g_Order.push_back(pApp->GetRenderManager() ? "service dies, window still open" : "service dies late");
            IXOglApiResourceManager* pLedger = QorGetOglApiResourceManager();
            g_Order.push_back(pLedger && g_pLedgerOwner && pLedger->GetHandle(g_pLedgerOwner) ? "GL objects kept"
                                                                                               : "GL objects gone");
        }
        return Service::HandleMessage(pMsg);
    }
};

class OrderApp : public QorHelp::QorTaskAppBase
{
public:
    void OnPostInit() override
    {
        TaskManager* pTm = GetTaskManager();
        BaseTask* pFirst = pTm ? pTm->GetTask(pTm->GetFirstChild(kTaskIdRoot)) : nullptr;
        g_Order.push_back(std::string("post-init: timer ") + (pFirst ? pFirst->GetClass()->GetClassName() : "none") +
                          ", window " + (GetRenderManager() && GetRenderManager()->GetWindow() ? "open" : "none"));
    }
};
} // namespace

QOR_IMPLEMENT_TASK_CLASS(OrderService, Service, XServiceClass, nullptr, nullptr)

TEST(QorTaskAppWindowTest, StartUpAndShutDownOrder)
{
    g_Order.clear();
    OrderApp app;
    ASSERT_EQ(app.Start("Order"), S_OK);
    // The task manager and its timer stand before the window's post-init;
    // the window exists by then.
    OrderService* pService = QorNewTask<OrderService>();
    pService->AddRef();
    app.GetTaskManager()->AddTask(pService);
    // A GL object some resource owns.
    g_pLedgerOwner = QorCreateHeld<XTextureMap>();
    ASSERT_EQ(QorGetOglApiResourceManager()->RegisterTexture(g_pLedgerOwner, 4242), S_OK);
    ASSERT_EQ(QorGetOglApiResourceManager()->GetHandle(g_pLedgerOwner), 4242u);
    app.Stop();
    // The GL objects go first, then the tasks, then the render manager and
    // its window.
    EXPECT_EQ(g_Order, (std::vector<std::string>{"post-init: timer TimerService, window open",
                                                 "service dies, window still open", "GL objects gone"}));
    pService->Release();
    g_pLedgerOwner->Release();
    g_pLedgerOwner = nullptr;
}

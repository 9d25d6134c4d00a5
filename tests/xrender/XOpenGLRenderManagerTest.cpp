#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/window/XSdlWindow.h"
#include "support/AssertCatcher.h"
#include "xapp/Message.h"
#include "xapp/QorTaskAppBase.h"
#include "xapp/TaskManager.h"
#include "xbase/QorClassManager.h"
#include "xbase/Rezur.h"
#include "xrender/XOpenGLRenderManager.h"
#include "xrender/XRenderUnit.h"
#include "xs/XCamera.h"

namespace
{
// Windows open on SDL's offscreen driver: no display is needed.
class WindowEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        RegisterXRenderClasses();
        RegisterXSClasses();
        QorClassManager::Initialise();
    }
};
const ::testing::Environment* const g_pWindowEnvironment =
    ::testing::AddGlobalTestEnvironment(new WindowEnvironment);

std::vector<uint32_t> g_Events;
uint32_t RecordEvent(uint32_t uEvent, uint32_t uParam, void* pContext)
{
    g_Events.push_back(uEvent);
    return 1;
}
} // namespace

TEST(XOpenGLRenderManagerTest, OneManagerComesFromTheRegistryUntilItIsReleased)
{
    QorGetRezur()->ReleaseSingleton(CLSID_XOpenGLRenderManager);
    ASSERT_EQ(XOpenGLRenderManager::c_pTheInstance, nullptr);
    IXUnknown* pFirst = QorGetRezur()->CreateInstance(CLSID_XOpenGLRenderManager);
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(pFirst, static_cast<IXUnknown*>(static_cast<IXRenderManager*>(XOpenGLRenderManager::c_pTheInstance)));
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
    IXUnknown* pNext = QorGetRezur()->GetSingleton(CLSID_XOpenGLRenderManager);
    ASSERT_NE(pNext, nullptr);
    EXPECT_EQ(pNext, static_cast<IXUnknown*>(static_cast<IXRenderManager*>(XOpenGLRenderManager::c_pTheInstance)));
    EXPECT_EQ(QorGetRezur()->ReleaseSingleton(CLSID_XOpenGLRenderManager), S_OK);
}

TEST(XOpenGLRenderManagerTest, OwnsTheWindowPresentsAndReportsWindowEvents)
{
    IXRenderManager* pInterface = nullptr;
    ASSERT_EQ(QorQueryInterface(QorGetRezur()->CreateInstance(CLSID_XOpenGLRenderManager), &pInterface), S_OK);
    XOpenGLRenderManager* pManager = static_cast<XOpenGLRenderManager*>(pInterface);
    EXPECT_EQ(pManager->GetWindow(), nullptr);
    XDisplaySettings settings;
    settings.uWidth = 320;
    settings.uHeight = 240;
    ASSERT_EQ(pManager->SetDisplaySettings(settings), S_OK) << XSdlWindow::GetError();
    IXWindow* pWindow = pManager->GetWindow();
    ASSERT_NE(pWindow, nullptr);

    EXPECT_EQ(pManager->Render(16), S_OK);
    EXPECT_EQ(pManager->Render(16), S_OK);
    pManager->SetRenderingSuspended(true);
    EXPECT_EQ(pManager->Render(16), S_OK);
    EXPECT_EQ(pManager->GetFramesPresented(), 2u);
    pManager->SetRenderingSuspended(false);

    g_Events.clear();
    pWindow->SetWindowEventCallback(&RecordEvent, nullptr);
    XSdlWindow::PumpEvents(); // whatever opening the window queued
    g_Events.clear();
    ASSERT_TRUE(XSdlWindow::PostCloseRequest());
    EXPECT_FALSE(XSdlWindow::PumpEvents());
    EXPECT_EQ(g_Events, (std::vector<uint32_t>{kWindowEventClose}));
    EXPECT_FALSE(XSdlWindow::PumpEvents()); // drained

    EXPECT_EQ(pManager->Shutdown(), S_OK);
    EXPECT_EQ(pManager->GetWindow(), nullptr);
    EXPECT_EQ(pManager->Render(16), S_OK); // nothing to draw on
    pManager->Release();
    // The next user gets a fresh manager.
    EXPECT_EQ(QorGetRezur()->ReleaseSingleton(CLSID_XOpenGLRenderManager), S_OK);
}

TEST(XOpenGLRenderManagerTest, CameraViewMatrix)
{
    IXCamera* pCamera = nullptr;
    ASSERT_EQ(QorQueryInterface(XCamera::QorCreate(), &pCamera), S_OK);
    pCamera->SetPosition(0.0f, 0.0f, 5.0f);
    pCamera->SetTarget(0.0f, 0.0f, 0.0f);
    pCamera->SetUpVector(0.0f, 1.0f, 0.0f);
    float afView[16];
    pCamera->GetViewMatrix(afView);
    // Looking down -z from z = 5: identity rotation, the eye moved to the origin.
    const float afExpected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(afView[i], afExpected[i]) << i;
    pCamera->Release();
}

namespace
{
// Asks for the window to close after a few frames, as a user would.
class ClosingApp : public QorHelp::QorTaskAppBase
{
public:
    uint32_t m_uCloseAfter = 5;
    void Update(uint32_t uMilliseconds) override
    {
        QorTaskAppBase::Update(uMilliseconds);
        if (GetFrameCount() == m_uCloseAfter)
            XSdlWindow::PostCloseRequest();
    }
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
    EXPECT_EQ(pManager->GetSettings().bFullScreen, 1);
    app.Frame(16);
    EXPECT_EQ(pManager->GetSettings().bFullScreen, 1);
    app.Stop();
}

namespace
{
std::vector<std::string> g_Order;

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
    app.Stop();
    // Tasks are removed before the render manager and its window go.
    EXPECT_EQ(g_Order, (std::vector<std::string>{"post-init: timer TimerService, window open",
                                                 "service dies, window still open"}));
    pService->Release();
}

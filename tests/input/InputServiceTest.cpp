// The input service: device events become input messages for its
// subscribers, and window events reach the application.
#include <SDL.h>

#include <string>

#include "InputTestSupport.h"
#include "input/InputMessages.h"
#include "input/InputService.h"
#include "input/QorInputDeviceManager.h"
#include "qorhelp/QorAppBase.h"
#include "xapp/QorTaskAppBase.h"
#include "xapp/TaskManager.h"

namespace
{
// What a subscriber saw, one line per message.
std::vector<std::string> g_Messages;

// Turns a message into one line of text that the tests compare whole. The message ID picks the
// type to cast to, so a new ID must be paired with the right class here; an ID without a case
// gives its number.
std::string Describe(Message* pMsg)
{
    char sz[160];
    if (!pMsg)
        return "null";
    switch (pMsg->GetMsgId())
    {
    case kMsgKeyboard:
    {
        auto* p = static_cast<KeyboardMessage*>(pMsg);
        snprintf(sz, sizeof(sz), "key %u %d", p->GetKey(), p->IsPressed());
        break;
    }
    // Three status IDs share one class, so the ID is printed to tell the device kinds apart.
    case kMsgKeyboardStatus:
    case kMsgPadStatus:
    case kMsgMouseStatus:
    {
        auto* p = static_cast<StatusMessage*>(pMsg);
        snprintf(sz, sizeof(sz), "status %u device %u: %d %d", pMsg->GetMsgId(), p->GetDeviceIndex(), p->GetStatus(),
                 p->GetValue());
        break;
    }
    case kMsgJoystickButton:
    {
        auto* p = static_cast<JoystickButtonMessage*>(pMsg);
        snprintf(sz, sizeof(sz), "pad %u button %u %d", p->GetDeviceIndex(), p->GetButton(), p->IsPressed());
        break;
    }
    case kMsgJoystickAxis:
    {
        auto* p = static_cast<JoystickAxisMessage*>(pMsg);
        snprintf(sz, sizeof(sz), "pad %u axis %u %.4f", p->GetDeviceIndex(), p->GetAxis(), p->GetValue());
        break;
    }
    case kMsgMouseEvent:
    {
        auto* p = static_cast<MouseEventMessage*>(pMsg);
        snprintf(sz, sizeof(sz), "mouse %u button %u move %d %d at %.4f %.4f wheel %.2f", p->m_uKind, p->m_uButton,
                 p->GetDx(), p->GetDy(), p->GetX(), p->GetY(), p->GetWheel());
        break;
    }
    default:
        snprintf(sz, sizeof(sz), "message %u", pMsg->GetMsgId());
        break;
    }
    return sz;
}

// A plain function, so it reaches the lines through the global list and not through the fixture.
int32_t Subscriber(void*, Message* pMsg)
{
    g_Messages.push_back(Describe(pMsg));
    return 0;
}

// Records the window events it is given.
class RecordingApp : public QorHelp::QorAppBase
{
public:
    std::vector<uint32_t> m_Events;
    uint32_t WindowEvent(Message* pMsg) override
    {
        m_Events.push_back(pMsg ? pMsg->GetMsgId() : 0);
        return 1;
    }
};

class InputServiceTest : public InputFixture
{
protected:
    void SetUp() override
    {
        InputFixture::SetUp();
        // A skip in the base SetUp returns here like a normal call, so it has to be asked for.
        if (IsSkipped())
            return;
        g_Messages.clear();
        m_pTm = static_cast<TaskManager*>(TaskManager::QorCreate());
        m_pTm->AddRef();
        ASSERT_EQ(m_pTm->Init(), S_OK);
        m_pService = QorNewTask<InputService>();
        m_pService->AddRef();
        ASSERT_EQ(InputService::GetInstance(), m_pService);
        // The birth message makes the device manager.
        ASSERT_NE(m_pTm->AddTask(m_pService), kTaskIdInvalid);
        ASSERT_NE(m_pService->GetDeviceManager(), nullptr);
        BaseTask::Subscribe(m_pService, &m_Node, nullptr, &Subscriber);
    }
    void TearDown() override
    {
        // Null after a skip or an early failure in SetUp. The node is unsubscribed while the
        // service still exists, then the tasks go, then the fixture's own reference.
        if (m_pService)
        {
            BaseTask::Unsubscribe(&m_Node);
            m_pTm->RemoveAllTasks();
            m_pService->Release();
        }
        if (m_pTm)
        {
            m_pTm->Shutdown();
            m_pTm->Release();
        }
        InputFixture::TearDown();
    }
    // Runs one frame and gives its lines alone: the events are pumped first, then Poll turns them
    // into messages that Subscriber records.
    std::vector<std::string> Frame()
    {
        g_Messages.clear();
        Pump();
        m_pService->Poll();
        return g_Messages;
    }

    TaskManager* m_pTm = nullptr;
    InputService* m_pService = nullptr;
    MessageHandler m_Node;
};

using Lines = std::vector<std::string>;
} // namespace

TEST(InputServiceRulesTest, AxisDeadZoneAndHatDirections)
{
    struct AxisRow
    {
        float fIn, fOut;
    };
    // Up to 0.25 either way gives 0, and the rest is stretched back to the full range with the
    // sign kept: (0.625 - 0.25) / 0.75 is 0.5.
    for (AxisRow row : {AxisRow{0.2f, 0.0f}, AxisRow{-0.2499f, 0.0f}, AxisRow{0.25f, 0.0f}, AxisRow{0.625f, 0.5f},
                        AxisRow{-0.625f, -0.5f}, AxisRow{-1.0f, -1.0f}, AxisRow{1.0f, 1.0f}})
        EXPECT_FLOAT_EQ(InputService::ApplyDeadZone(row.fIn), row.fOut) << row.fIn;

    const float kPi = 3.14159265f;
    struct PovRow
    {
        float fAngle;
        uint32_t uDirection;
    };
    // Eight directions, each pi/4 wide and centred on its angle, with 0 for a negative angle.
    // Angle pi/2 gives (pi/2 + pi/8) / (pi/4) = 2.5, so index 2 and direction 3; 2 * pi - 0.1
    // wraps round to 1.
    for (PovRow row : {PovRow{-1.0f, 0}, PovRow{0.0f, 1}, PovRow{kPi / 8 - 0.001f, 1}, PovRow{kPi / 8 + 0.001f, 2},
                       PovRow{kPi / 2, 3}, PovRow{3 * kPi / 4, 4}, PovRow{kPi, 5}, PovRow{3 * kPi / 2, 7},
                       PovRow{7 * kPi / 4, 8}, PovRow{2 * kPi - 0.1f, 1}})
        EXPECT_EQ(JoystickPovMessage(2, 0, row.fAngle).GetDirection(), row.uDirection) << row.fAngle;
}

TEST_F(InputServiceTest, KeysBecomeKeyboardMessagesExceptEnterUnderAlt)
{
    // The first frame reports the connected devices once, which is why the later tests discard a
    // frame before they compare.
    EXPECT_EQ(Frame(), (Lines{"status 4098 device 0: 0 -1", "status 4100 device 0: 0 -1"}));
    // Key numbers are not SDL scancodes: Return, 40 in SDL, is published as 28.
    PushKey(SDL_SCANCODE_RETURN, true);
    PushKey(SDL_SCANCODE_RETURN, false);
    EXPECT_EQ(Frame(), (Lines{"key 28 1", "key 28 0"}));
    // Right-Alt+Enter is the full-screen toggle: Enter is not published, nor
    // its release, even after Alt is let go.
    PushKey(SDL_SCANCODE_RALT, true);
    PushKey(SDL_SCANCODE_RETURN, true, KMOD_RALT);
    PushKey(SDL_SCANCODE_RALT, false);
    PushKey(SDL_SCANCODE_RETURN, false);
    EXPECT_EQ(Frame(), (Lines{"key 184 1", "key 184 0"}));
    // The suppression ends with that release, so a fresh press is published again.
    PushKey(SDL_SCANCODE_RETURN, true);
    EXPECT_EQ(Frame(), (Lines{"key 28 1"}));
}

TEST_F(InputServiceTest, MouseMovementAccumulatesClampedAndKeepsTheRawCounts)
{
    Frame();
    PushMouseMotion(400, 0);
    EXPECT_EQ(Frame(), (Lines{"mouse 0 button 0 move 400 0 at 1.0000 0.0000 wheel 0.00"}));
    EXPECT_EQ(m_pService->GetMouseX(), 1.0f);
    // The return to rest is a move of 0; the position stays.
    EXPECT_EQ(Frame(), (Lines{"mouse 0 button 0 move 0 0 at 1.0000 0.0000 wheel 0.00"}));
    // The position changes by 1.0 for 320 counts across or 240 down. The 400 before was clamped at
    // 1.0, so -320 brings it to 0.0, where an unclamped 1.25 would leave 0.25; 24 / 240 adds 0.1.
    // One motion on both axes gives two messages, x first.
    PushMouseMotion(-320, 24);
    PushMouseButton(SDL_BUTTON_RIGHT, true);
    PushWheel(-1);
    EXPECT_EQ(Frame(), (Lines{"mouse 0 button 0 move -320 0 at 0.0000 0.0000 wheel 0.00",
                              "mouse 0 button 0 move 0 24 at 0.0000 0.1000 wheel 0.00",
                              "mouse 2 button 2 move 0 0 at 0.0000 0.1000 wheel 0.00",
                              "mouse 4 button 0 move 0 0 at 0.0000 0.1000 wheel -1.20"}));
}

TEST_F(InputServiceTest, PadEventsBecomeJoystickMessagesAfterTheDeadZone)
{
    int32_t nPad = AttachPad();
    Frame();
    // The service's manager was made before the pad came: it joins at the
    // next re-check of its slot.
    m_pService->ReleaseDeviceManager();
    Pump();
    ASSERT_EQ(m_pService->CreateDeviceManager(), S_OK);
    // A new manager reports its devices afresh, the pad now among them as device 2.
    EXPECT_EQ(Frame(), (Lines{"status 4098 device 0: 0 -1", "status 4100 device 0: 0 -1",
                              "status 4099 device 2: 0 -1"}));
    SetButton(nPad, SDL_CONTROLLER_BUTTON_START, true);
    // 20480 / 32768 is 0.625, which the dead zone turns into 0.5; 9000 gives (0.2747 - 0.25) /
    // 0.75, about 0.0329.
    SetAxis(nPad, SDL_CONTROLLER_AXIS_LEFTX, 20480); // 0.625 of the way
    SetAxis(nPad, SDL_CONTROLLER_AXIS_RIGHTX, 9000); // 0.2747: just past 0.25
    EXPECT_EQ(Frame(), (Lines{"pad 2 button 9 1", "pad 2 axis 0 0.5000", "pad 2 axis 3 0.0329"}));
}

TEST_F(InputServiceTest, ActivationRecreatesTheDevicesAndWindowEventsReachTheApplication)
{
    // Constructing the application is enough for the callback to find it; it is not passed in.
    RecordingApp app;
    Frame();
    EXPECT_EQ(QorHelp::QorWindowEventCallback(kMsgAppActivate, 1, nullptr), 1u);
    EXPECT_NE(m_pService->GetDeviceManager(), nullptr);
    for (uint32_t uEvent : {kMsgWindowClose, kMsgWindowShow, kMsgWindowHide, kMsgAppDeactivate})
        EXPECT_EQ(QorHelp::QorWindowEventCallback(uEvent, 0, nullptr), 1u);
    // 260 stands first because the activation was sent before the loop; 256 to 259 follow in the
    // loop's order.
    EXPECT_EQ(app.m_Events, (std::vector<uint32_t>{260, 256, 257, 258, 259}));
    // Fresh devices: they report in as connected again.
    EXPECT_EQ(Frame(), (Lines{"status 4098 device 0: 0 -1", "status 4100 device 0: 0 -1"}));
}

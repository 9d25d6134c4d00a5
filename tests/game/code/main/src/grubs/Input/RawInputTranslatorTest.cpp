// The raw input translator driven by scripted engine input messages.
#include <string>

#include "TranslatorFixture.h"
#include "input/InputMessages.h"
#include "support/AssertCatcher.h"

namespace
{
using RawInputTranslatorTest = TranslatorFixture;

// Pad devices are numbered in a row from this id: kPad0 + 1 drives GetPadSource(1), and kPad0 + 8
// is the first id past GamePad7.
constexpr uint32_t kPad0 = RawInputTranslator::kFirstPadDevice;

// Deltas are the mouse's own, with y growing downwards. HUD y grows upwards, so a negative dy
// raises the pointer.
MouseEventMessage Motion(int16_t dx, int16_t dy)
{
    MouseEventMessage m;
    m.m_uKind = MouseEventMessage::kMove;
    m.m_nX = dx;
    m.m_nY = dy;
    return m;
}

// The wheel amount travels in the third value; button messages leave it at 0.
MouseEventMessage Mouse(uint32_t uKind, uint32_t uButton, float fWheel = 0.0f)
{
    MouseEventMessage m;
    m.m_uKind = uKind;
    m.m_uButton = uButton;
    m.m_afValues[2] = fWheel;
    return m;
}
} // namespace

TEST_F(RawInputTranslatorTest, OwnsAndRegistersItsSources)
{
    EXPECT_EQ(RawInputTranslator::GetInstance(), m_pTranslator);
    // One keyboard, one mouse, eight pads and eight pointers: 1 + 1 + 8 + 8 = 18. The names below
    // probe both ends of the two numbered groups.
    EXPECT_EQ(InputSystem::GetSourceCount(), 18u);
    for (const char* pszName : {"Keyboard", "Mouse", "GamePad0", "GamePad7", "Pointer0", "Pointer7"})
    {
        InputSource* pSource = InputSystem::FindSource(pszName);
        ASSERT_NE(pSource, nullptr) << pszName;
        EXPECT_STREQ(pSource->GetClassName(), "RawInputTranslator::LocalSource");
    }
    EXPECT_EQ(InputSystem::FindDevice("Pointer"), nullptr); // held, not registered
    InputSource* pPointer = m_pTranslator->GetPointerSource(5);
    // With no motion yet, a pointer stands in the middle of the fixture's 480 x 270 HUD.
    EXPECT_EQ(Value(pPointer, "HudPosX"), 240.0f);
    EXPECT_EQ(Value(pPointer, "HudPosY"), 135.0f);
    EXPECT_EQ(m_pTranslator->GetUpdateFlags(), 3u);
}

TEST_F(RawInputTranslatorTest, KeysButtonsAxesAndStatus)
{
    InputSource* pKeyboard = m_pTranslator->GetKeyboardSource();
    InputSource* pPad = m_pTranslator->GetPadSource(1);
    const std::vector<float> before(pKeyboard->GetValueCount(), 0.0f);
    // An unknown scan code changes nothing.
    KeyboardMessage unknown(0x55, 1);
    m_pTranslator->HandleMessage(&unknown);
    // The whole device is compared, so a write to a wrong action would show as well.
    for (uint32_t i = 0; i < pKeyboard->GetValueCount(); ++i)
        EXPECT_EQ(pKeyboard->GetValue(i), 0.0f) << i;
    KeyboardMessage enter(156, 1), del(211, 1), delUp(211, 0);
    m_pTranslator->HandleMessage(&enter);
    m_pTranslator->HandleMessage(&del);
    EXPECT_EQ(Value(pKeyboard, "NumPadEnter"), 1.0f);
    EXPECT_EQ(Value(pKeyboard, "Delete"), 1.0f);
    // A release waits for a step to have read the press.
    m_pTranslator->HandleMessage(&delUp);
    EXPECT_EQ(Value(pKeyboard, "Delete"), 1.0f);
    // Press and release both came before a step began. The first BeginStep still leaves 1 for that
    // step to read, the second lets the waiting release through; without the delay a tap shorter
    // than a step would be lost.
    m_pTranslator->BeginStep(); // reads the press
    EXPECT_EQ(Value(pKeyboard, "Delete"), 1.0f);
    m_pTranslator->BeginStep(); // the release's
    EXPECT_EQ(Value(pKeyboard, "Delete"), 0.0f);

    JoystickButtonMessage start(kPad0 + 1, 9, 1), stray(kPad0 + 1, 30, 1), nopad(kPad0 + 8, 9, 1);
    m_pTranslator->HandleMessage(&start);
    m_pTranslator->HandleMessage(&stray);
    m_pTranslator->HandleMessage(&nopad);
    EXPECT_EQ(Value(pPad, "Start"), 1.0f);
    // Pad 0 still at 0 shows that the device id selects the pad and that nopad's id does not wrap
    // round to the first one.
    EXPECT_EQ(Value(m_pTranslator->GetPadSource(0), "Start"), 0.0f);
    JoystickAxisMessage axis(kPad0 + 1, 7, 0.75f);
    m_pTranslator->HandleMessage(&axis);
    EXPECT_EQ(Value(pPad, "Rtrigger"), 0.75f);

    // A status equal to the stored one is ignored; a change is passed on.
    StatusMessage same(kMsgPadStatus, kPad0 + 1, 2, -1);
    m_pTranslator->HandleMessage(&same);
    // The repeated status leaves the count at 1 and no event pending. The status 0 sent below
    // raises it to 2, and TakeEvents reports it as a connection.
    EXPECT_EQ(pPad->GetChangeCount(), 1);
    bool bConnected = false, bChanged = false;
    int32_t nArgument = 0;
    EXPECT_FALSE(pPad->TakeEvents(&bConnected, &bChanged, &nArgument));
    StatusMessage connected(kMsgPadStatus, kPad0 + 1, 0, -1);
    m_pTranslator->HandleMessage(&connected);
    EXPECT_EQ(pPad->GetChangeCount(), 2);
    EXPECT_EQ(Value(pPad, "Start"), 0.0f); // a connection starts clean
    EXPECT_TRUE(pPad->TakeEvents(&bConnected, &bChanged, &nArgument));
    EXPECT_TRUE(bConnected);
    StatusMessage keyboard(kMsgKeyboardStatus, 0, 0, -1), mouse(kMsgMouseStatus, 0, 0, -1);
    m_pTranslator->HandleMessage(&keyboard);
    m_pTranslator->HandleMessage(&mouse);
    EXPECT_TRUE(m_pTranslator->GetKeyboardSource()->IsConnected());
    EXPECT_TRUE(m_pTranslator->GetMouseSource()->IsConnected());
}

TEST_F(RawInputTranslatorTest, HatDirections)
{
    InputSource* pPad = m_pTranslator->GetPadSource(0);
    struct Row
    {
        // Radians, clockwise from up: 0 is up, pi is down, and a diagonal such as pi / 4 holds two
        // directions at once. A negative angle is the centred hat.
        float fAngle;
        float fUp, fRight, fDown, fLeft;
    };
    const float kPi = 3.14159265f;
    // The centred row comes right after a diagonal, so it has to clear two held directions.
    const Row aRows[] = {
        {kPi / 4, 1, 1, 0, 0},     {-1.0f, 0, 0, 0, 0}, {kPi, 0, 0, 1, 0},
        {1.75f * kPi, 1, 0, 0, 1}, {0.0f, 1, 0, 0, 0},  {0.75f * kPi, 0, 1, 1, 0},
    };
    for (const Row& row : aRows)
    {
        // One report a step: the directions are buttons, latched until a
        // step has read them.
        m_pTranslator->BeginStep();
        JoystickPovMessage pov(kPad0, 0, row.fAngle);
        m_pTranslator->HandleMessage(&pov);
        EXPECT_EQ(Value(pPad, "DpadUp"), row.fUp) << row.fAngle;
        EXPECT_EQ(Value(pPad, "DpadRight"), row.fRight) << row.fAngle;
        EXPECT_EQ(Value(pPad, "DpadDown"), row.fDown) << row.fAngle;
        EXPECT_EQ(Value(pPad, "DpadLeft"), row.fLeft) << row.fAngle;
    }
}

TEST_F(RawInputTranslatorTest, PointerFollowsTheMouseWithinTheHud)
{
    InputSource* pMouse = m_pTranslator->GetMouseSource();
    // Past the right edge: x stops at W; moving back moves at once.
    MouseEventMessage right = Motion(1000, 0);
    m_pTranslator->HandleMessage(&right);
    // One count is W / w = 480 / 960 = 0.5 HUD units here: 240 + 500 = 740, cut to 480.
    EXPECT_EQ(m_pTranslator->GetPointerPosition(0)[0], 480.0f);
    MouseEventMessage back = Motion(-2, 0);
    m_pTranslator->HandleMessage(&back);
    // The 260 units beyond the edge are dropped, not stored, so two counts back give 480 - 1 = 479
    // at once.
    EXPECT_EQ(m_pTranslator->GetPointerPosition(0)[0], 479.0f);
    for (uint32_t i = 0; i < RawInputTranslator::kPointerCount; ++i)
    {
        InputSource* pPointer = m_pTranslator->GetPointerSource(i);
        EXPECT_EQ(Value(pPointer, "HudPosX"), 479.0f);
        // The GUI position is the HUD position as a fraction of the HUD's width; the world
        // position is what the hook makes of it, 2 x 479.
        EXPECT_FLOAT_EQ(Value(pPointer, "GuiPosX"), 479.0f / 480.0f);
        EXPECT_EQ(Value(pPointer, "WorldPosX"), 958.0f);
    }
    // MouseX holds the latest message's delta, not the sum of both, which would be 998.
    EXPECT_EQ(Value(pMouse, "MouseX"), -2.0f);
    m_pTranslator->LogicalUpdate(33);

    // Sensitivity 2: (3, -4) adds (6, -8) and moves 6 x W / w right and
    // 8 x H / h up.
    m_pTranslator->m_fMouseSensitivity = 2.0f;
    // The screen is now half the HUD's size, so a count is worth 2 HUD units, or 4 with the
    // sensitivity. Motion(-50, 0) then goes from 479 to 279, clear of the edges, where no clamp
    // can disturb the next sums.
    m_Hooks.m_nScreenWidth = 240;
    m_Hooks.m_nScreenHeight = 135;
    MouseEventMessage left = Motion(-50, 0);
    m_pTranslator->HandleMessage(&left); // 200 HUD pixels left
    // Ends the step, so that the -100 gathered by this move is not part of the 6 and -8 checked
    // below.
    m_pTranslator->LogicalUpdate(33);
    const float x0 = m_pTranslator->GetPointerPosition(0)[0];
    EXPECT_EQ(x0, 279.0f);
    const float y0 = m_pTranslator->GetPointerPosition(0)[1];
    MouseEventMessage move = Motion(3, -4);
    m_pTranslator->HandleMessage(&move);
    EXPECT_EQ(m_pTranslator->GetAccumulatedDeltaX(), 6.0f);
    EXPECT_EQ(m_pTranslator->GetAccumulatedDeltaY(), -8.0f);
    EXPECT_EQ(Value(pMouse, "MouseX"), 6.0f);
    EXPECT_EQ(Value(pMouse, "MouseY"), -8.0f);
    EXPECT_FLOAT_EQ(m_pTranslator->GetPointerPosition(0)[0], x0 + 2.0f * 6.0f);
    // The sign flips between mouse and HUD: -8 raises y by 16, from 135 to 151.
    EXPECT_FLOAT_EQ(m_pTranslator->GetPointerPosition(0)[1], y0 + 2.0f * 8.0f);
    // The step publishes the delta and starts a new one.
    m_pTranslator->LogicalUpdate(33);
    // The accumulated delta reaches the pointers only through LogicalUpdate, already scaled by the
    // sensitivity but in mouse counts, not HUD units.
    EXPECT_EQ(Value(m_pTranslator->GetPointerSource(3), "DeltaX"), 6.0f);
    EXPECT_EQ(Value(m_pTranslator->GetPointerSource(3), "DeltaY"), -8.0f);
    EXPECT_EQ(m_pTranslator->GetAccumulatedDeltaX(), 0.0f);
    // A step without motion has to publish 0, or the old delta would be read again.
    m_pTranslator->LogicalUpdate(33);
    EXPECT_EQ(Value(m_pTranslator->GetPointerSource(3), "DeltaX"), 0.0f);
}

TEST_F(RawInputTranslatorTest, ButtonsAndTheWheelWithinOneStep)
{
    InputSource* pMouse = m_pTranslator->GetMouseSource();
    // Buttons 0, 1 and 2 are left, middle and right. Button 3 has no expectation of its own; it
    // must not upset the other three.
    for (uint32_t uButton : {0u, 1u, 2u, 3u})
    {
        MouseEventMessage press = Mouse(MouseEventMessage::kButtonDown, uButton);
        m_pTranslator->HandleMessage(&press);
    }
    EXPECT_EQ(Value(pMouse, "MouseLeft"), 1.0f);
    EXPECT_EQ(Value(pMouse, "MouseMiddle"), 1.0f);
    EXPECT_EQ(Value(pMouse, "MouseRight"), 1.0f);
    // Marks the presses as read. Without this step the release below would wait, as a key's does,
    // and MouseMiddle would still be 1.
    m_pTranslator->BeginStep();
    MouseEventMessage release = Mouse(MouseEventMessage::kButtonUp, 1);
    m_pTranslator->HandleMessage(&release);
    EXPECT_EQ(Value(pMouse, "MouseMiddle"), 0.0f);
    // A message of kind 1 that names button 0 must leave the held left button alone.
    MouseEventMessage odd = Mouse(1, 0);
    m_pTranslator->HandleMessage(&odd);
    EXPECT_EQ(Value(pMouse, "MouseLeft"), 1.0f);

    MouseEventMessage wheel = Mouse(MouseEventMessage::kWheel, 0, 1.0f);
    m_pTranslator->HandleMessage(&wheel);
    // GraphicalUpdate publishes the wheel sum of the current step without clearing it, so two
    // notches give 1 and then 2. LogicalUpdate ends the step, and the next GraphicalUpdate
    // publishes 0.
    m_pTranslator->GraphicalUpdate(0);
    EXPECT_EQ(Value(pMouse, "MouseWheel"), 1.0f);
    m_pTranslator->HandleMessage(&wheel);
    m_pTranslator->GraphicalUpdate(0);
    EXPECT_EQ(Value(pMouse, "MouseWheel"), 2.0f);
    EXPECT_EQ(m_pTranslator->LogicalUpdate(33), 33);
    m_pTranslator->GraphicalUpdate(0);
    EXPECT_EQ(Value(pMouse, "MouseWheel"), 0.0f);
}

TEST_F(RawInputTranslatorTest, ASecondTranslatorIsReported)
{
    // Has to exist before the second translator is made, since the assert is raised while that one
    // is being created.
    AssertCatcher reports;
    RawInputTranslator* pSecond = QorNewTask<RawInputTranslator>();
    EXPECT_TRUE(reports.Saw("c_pTheInstance == 0"));
    // Taking and dropping the one reference destroys the second translator, whose cleanup must not
    // take the first one's sources with it.
    pSecond->AddRef();
    pSecond->Release();
    // The first one's sources are still there.
    EXPECT_EQ(InputSystem::FindSource("Keyboard"), m_pTranslator->GetKeyboardSource());
}

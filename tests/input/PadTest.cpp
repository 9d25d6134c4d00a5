// Pads: the joysticks SDL's game-controller API does not know (buffered, hats
// as direction buttons) and the pads it knows (four slots, dead zones,
// triggers, rumble), through the device manager that numbers them.
#include <SDL.h>

#include <cmath>

#include "InputTestSupport.h"
#include "input/QorInputDeviceManager.h"
#include "input/XJoystickDeviceDx.h"
#include "input/XXInputDevice.h"
#include "support/AssertCatcher.h"
#include "xbase/QorPtr.h"

namespace
{
// Runs pads through the device manager. The manager is not made in SetUp: a test attaches its
// virtual devices first and then calls MakeManager, which decides how they are numbered. Frame and
// Device need that call to have been made.
class PadTest : public InputFixture
{
protected:
    void TearDown() override
    {
        // Null when the test was skipped before it made a manager. The release has to come before
        // the base TearDown stops the input layer.
        if (m_pManager)
            m_pManager->Release();
        m_pManager = nullptr;
        InputFixture::TearDown();
    }
    void MakeManager()
    {
        Pump(); // the arrivals of devices attached so far
        m_pManager = static_cast<QorInputDeviceManagerDx*>(
            static_cast<IQorInputDeviceManager*>(QorInputDeviceManagerDx::QorCreate()));
        m_pManager->AddRef();
        // Subscribes to pads only, so keyboard and mouse events stay out of g_Seen unless a test
        // adds them.
        m_pManager->AddDeviceCallback(&RecordEvent, kDeviceType_Pad);
    }
    std::vector<XDeviceEvent> Frame()
    {
        g_Seen.clear();
        Pump();
        m_pManager->Update();
        return g_Seen;
    }
    // Takes a position in the manager's list, where 0 is the keyboard and 1 the mouse. Null means
    // either a position past the end or an empty pad slot.
    IQorInputDevice* Device(uint32_t uIndex)
    {
        uint32_t uCount = 0;
        IQorInputDevice** ppDevices = m_pManager->GetConnectedDevices(&uCount);
        return uIndex < uCount ? ppDevices[uIndex] : nullptr;
    }

    QorInputDeviceManagerDx* m_pManager = nullptr;
};

// The angle is in radians, clockwise from up, and -1 stands for a centred hat.
XDeviceEvent Pov(uint32_t uIndex, uint32_t uHat, float fAngle)
{
    XDeviceEvent e = XDeviceEvent::Make(kDeviceType_Pad, kElement_Pov, uIndex, uHat);
    e.SetFloat(fAngle);
    return e;
}
} // namespace

TEST(XXInputDeviceTest, SticksAndTriggersAtTheirBoundaries)
{
    struct Row
    {
        int16_t nLX, nLY;
        uint8_t uTrigger;
        float fAxis0, fAxis1, fAxis6;
    };
    // The left stick's dead zone ends between 7848 and 7849, and the trigger's between 30 and 31.
    // Past the edge the raw value is divided by the full range without taking the zone off, so
    // 7849 jumps straight to about 0.24. Y changes sign, and -32768 is held to a full 1.0, since
    // 32768 / 32767 would pass it.
    const Row rows[] = {
        {7848, -7848, 30, 0.0f, 0.0f, 0.0f},
        {7849, 7849, 31, 7849 / 32767.0f, -(7849 / 32767.0f), 31 / 255.0f},
        {-7849, -32768, 255, -7849 / 32767.0f, 1.0f, 1.0f},
        {32767, 32767, 0, 1.0f, -1.0f, 0.0f},
        {-32768, 0, 254, -1.0f, 0.0f, 254 / 255.0f},
    };
    for (const Row& row : rows)
    {
        // Zeroed, so only the three fields under test can move an axis.
        XPlatformInput::XPadRecord record = {};
        record.nThumbLX = row.nLX;
        record.nThumbLY = row.nLY;
        record.uLeftTrigger = row.uTrigger;
        XXInputDevice::Elements elements;
        XXInputDevice::DecodePadState(record, &elements);
        EXPECT_EQ(elements.afAxes[0], row.fAxis0) << row.nLX;
        EXPECT_EQ(elements.afAxes[1], row.fAxis1) << row.nLY;
        EXPECT_EQ(elements.afAxes[6], row.uTrigger == 255 ? 1.0f : row.fAxis6) << int(row.uTrigger);
    }
    // The right stick's dead zone is wider.
    EXPECT_EQ(XXInputDevice::NormaliseThumb(8688, XXInputDevice::kRightThumbDeadZone), 0.0f);
    // One step past the edge keeps the whole value, about -0.265.
    EXPECT_EQ(XXInputDevice::NormaliseThumb(-8689, XXInputDevice::kRightThumbDeadZone), -8689 / 32767.0f);
}

TEST(XXInputDeviceTest, ButtonBitsLandOnTheSharedNumbers)
{
    XPlatformInput::XPadRecord record = {};
    // The bits do not follow the element order. The loop gathers the pressed elements by rising
    // index, so the expected list is sorted. 32 and 35 are the up and left directions, the same
    // numbers a joystick's first hat uses.
    record.uButtons = 0x4000 | 0x1000 | 0x0020 | 0x0001 | 0x0004;
    XXInputDevice::Elements elements;
    XXInputDevice::DecodePadState(record, &elements);
    std::vector<uint32_t> down;
    for (uint32_t i = 0; i < XXInputDevice::kButtonCount; ++i)
        if (elements.auButtons[i])
            down.push_back(i);
    EXPECT_EQ(down, (std::vector<uint32_t>{0, 1, 8, 32, 35}));
}

TEST(XJoystickDeviceDxTest, HatAnglesAxesAndVibrationMagnitudes)
{
    struct HatRow
    {
        float fAngle;
        uint8_t auFlags[4];
    };
    // The flags stand for up, right, down and left. 4500 * 0.00017453294 is about 0.785 radians,
    // or 45 degrees, and sets up and right together. An angle between the eight directions goes to
    // the nearest: 6.0 is about 344 degrees, closer to 360 than to 315, so only up is set.
    const HatRow hats[] = {{-1.0f, {0, 0, 0, 0}},       {0.0f, {1, 0, 0, 0}},
                           {4500 * 0.00017453294f, {1, 1, 0, 0}}, {9000 * 0.00017453294f, {0, 1, 0, 0}},
                           {2.3561945f, {0, 1, 1, 0}}, {3.926991f, {0, 0, 1, 1}},
                           {5.4977875f, {1, 0, 0, 1}}, {6.0f, {1, 0, 0, 0}}};
    for (const HatRow& row : hats)
    {
        uint8_t auFlags[4];
        XJoystickDeviceDx::HatDirections(row.fAngle, auFlags);
        EXPECT_EQ(std::vector<uint8_t>(auFlags, auFlags + 4), std::vector<uint8_t>(row.auFlags, row.auFlags + 4))
            << row.fAngle;
    }
    EXPECT_EQ(XJoystickDeviceDx::NormaliseAxis(-32768, -32768, 32767), -1.0f);
    EXPECT_EQ(XJoystickDeviceDx::NormaliseAxis(32767, -32768, 32767), 1.0f);
    // The middle of the range maps to 0: 500 lies halfway between 0 and 1000.
    EXPECT_EQ(XJoystickDeviceDx::NormaliseAxis(500, 0, 1000), 0.0f);
    // An empty range has no width to divide by and answers 0.
    EXPECT_EQ(XJoystickDeviceDx::NormaliseAxis(123, 0, 0), 0.0f);

    // The third argument at 255 gives half strength and the fourth gives full strength. Both
    // together stay at 10000 and do not add up to 15000.
    EXPECT_EQ(XJoystickDeviceDx::VibrationMagnitude(0.0f, 1.0f, 255, 0), 5000);
    EXPECT_EQ(XJoystickDeviceDx::VibrationMagnitude(0.0f, 1.0f, 0, 255), 10000);
    EXPECT_EQ(XJoystickDeviceDx::VibrationMagnitude(0.0f, 1.0f, 255, 255), 10000);
    EXPECT_EQ(XJoystickDeviceDx::VibrationMagnitude(0.0f, 1.0f, 0, 0), 0);
    EXPECT_EQ(XJoystickDeviceDx::VibrationMagnitude(0.0f, 1.0f, 0x1FF, 0), 5000); // the low byte counts
    EXPECT_EQ(XJoystickDeviceDx::VibrationMagnitude(0.5f, 1.0f, 0, 255), 10000);
    // The first two arguments bound the result: half strength between 0.5 and 1.0 is 0.5 + 0.5 *
    // 0.5 = 0.75, hence 7500.
    EXPECT_EQ(XJoystickDeviceDx::VibrationMagnitude(0.5f, 1.0f, 255, 0), 7500);
}

TEST_F(PadTest, DevicesAreNumberedKeyboardMouseJoysticksThenPadSlots)
{
    // The pad is attached before the joystick on purpose. The joystick still becomes device 2 and
    // the pad device 3, so the numbering goes by kind and not by arrival.
    int32_t nPad = AttachPad();
    int32_t nJoystick = AttachJoystick();
    MakeManager();
    // The pad the game-controller API knows exists once, as slot 0.
    ASSERT_EQ(m_pManager->GetDeviceCount(), 2u + 1u + 4u);
    uint32_t uCount = 0;
    IQorInputDevice** ppDevices = m_pManager->GetConnectedDevices(&uCount);
    // Empty pad slots keep their place as null entries, so the count stays 7 and callers must
    // check each pointer.
    ASSERT_EQ(uCount, 7u);
    EXPECT_EQ(ppDevices[0]->GetDeviceType(), kDeviceType_Keyboard);
    EXPECT_EQ(ppDevices[1]->GetDeviceType(), kDeviceType_Mouse);
    EXPECT_STREQ(ppDevices[2]->GetClass()->GetClassName(), "XJoystickDeviceDx");
    EXPECT_TRUE(ppDevices[3] && ppDevices[3]->IsXInputPad());
    for (uint32_t i = 4; i < 7; ++i)
        EXPECT_EQ(ppDevices[i], nullptr) << "empty slot " << i;

    // Lookups by type and controller index.
    XString name;
    EXPECT_EQ(m_pManager->GetDeviceName(kDeviceType_Pad, 0, &name), S_OK);
    // For pads the index counts pads alone: one joystick and four slots make 0 to 4, so 5 is the
    // first to fail.
    EXPECT_EQ(m_pManager->GetDeviceName(kDeviceType_Pad, 5, &name), E_FAIL);
    // With Any the index counts across all devices, so 1 is the mouse.
    EXPECT_EQ(m_pManager->GetDeviceName(kDeviceType_Any, 1, &name), S_OK);
    EXPECT_STREQ(name, "Mouse");
    AssertCatcher asserts;
    // There is one keyboard, so an index other than 0 raises an assert but is still answered.
    EXPECT_EQ(m_pManager->GetDeviceName(kDeviceType_Keyboard, 1, &name), S_OK);
    EXPECT_STREQ(name, "Keyboard");
    EXPECT_TRUE(asserts.Saw("uControllerIndex == 0"));
    EXPECT_EQ(m_pManager->AddDeviceCallback(&RecordEvent, 3), E_FAIL);

    // Each pad's first reading says it is connected; the slot pads are
    // numbered after the joysticks.
    EXPECT_EQ(Frame(), (std::vector<XDeviceEvent>{Status(kDeviceType_Pad, 2, kStatus_Connected),
                                                  Status(kDeviceType_Pad, 3, kStatus_Connected)}));
    (void)nPad;
    (void)nJoystick;
}

TEST_F(PadTest, WithoutJoysticksThePadSlotsAreDevicesTwoToFive)
{
    MakeManager();
    ASSERT_EQ(m_pManager->GetDeviceCount(), 6u);
    // Starts non-null to show that a successful call really writes null for a slot pad.
    IXDeviceState* pState = reinterpret_cast<IXDeviceState*>(1);
    EXPECT_EQ(m_pManager->GetDeviceState(kDeviceType_Pad, 3, &pState), S_OK);
    EXPECT_EQ(pState, nullptr); // slot pads keep no state record
    // The four slots are pads 0 to 3. Unlike an empty slot, which succeeds, an index past them
    // fails.
    EXPECT_EQ(m_pManager->GetDeviceState(kDeviceType_Pad, 4, &pState), E_FAIL);
    // An absent slot pad says so once when polled.
    IQorInputDevice* pSlot = m_pManager->GetConnectedDevice(2);
    EXPECT_EQ(pSlot, nullptr);
}

TEST_F(PadTest, HatsBecomeDirectionButtonsAndRepeatsAreDropped)
{
    int32_t nJoystick = AttachJoystick();
    MakeManager();
    // Uses up the joystick's Connected event.
    Frame();
    SetHat(nJoystick, 0, SDL_HAT_RIGHTUP);
    // The hat's own event comes first, then one button event for each direction that changed: 32
    // for up, 33 for right.
    EXPECT_EQ(Frame(), (std::vector<XDeviceEvent>{Pov(2, 0, 4500 * 0.00017453294f), Button(kDeviceType_Pad, 2, 32, 1),
                                                  Button(kDeviceType_Pad, 2, 33, 1)}));
    SetHat(nJoystick, 0, SDL_HAT_CENTERED);
    EXPECT_EQ(Frame(), (std::vector<XDeviceEvent>{Pov(2, 0, -1.0f), Button(kDeviceType_Pad, 2, 32, 0),
                                                  Button(kDeviceType_Pad, 2, 33, 0)}));
    // A second hat's directions follow the first's four.
    SetHat(nJoystick, 1, SDL_HAT_LEFT);
    // Each hat takes four buttons from 32 on, and left is the fourth direction: 32 + 1 * 4 + 3 =
    // 39.
    EXPECT_EQ(Frame(), (std::vector<XDeviceEvent>{Pov(2, 1, 27000 * 0.00017453294f), Button(kDeviceType_Pad, 2, 39, 1)}));

    // Pushed as raw events because SDL itself drops a repeated state set through SetButton, and
    // the device would never see the duplicate.
    PushJoyButton(nJoystick, 3, true);
    PushJoyButton(nJoystick, 3, true); // the same state again
    PushJoyButton(nJoystick, 3, false);
    EXPECT_EQ(Frame(), (std::vector<XDeviceEvent>{Button(kDeviceType_Pad, 2, 3, 1), Button(kDeviceType_Pad, 2, 3, 0)}));

    SetAxis(nJoystick, 0, 32767);
    EXPECT_EQ(Frame(), (std::vector<XDeviceEvent>{Axis(2, 0, 1.0f)}));
}

TEST_F(PadTest, AFullBufferOfHatChangesFitsWithItsDirectionButtons)
{
    int32_t nJoystick = AttachJoystick();
    MakeManager();
    Frame();
    // Each entry flips all four directions: 50 entries bring 200 more.
    for (int i = 0; i < 50; ++i)
        PushJoyHat(nJoystick, 0, i % 2 ? SDL_HAT_LEFTDOWN : SDL_HAT_RIGHTUP);
    Frame();
    EXPECT_EQ(SeenOf(kElement_Pov).size(), 50u);
    std::vector<std::pair<uint32_t, uint32_t>> buttons = SeenOf(kElement_Button);
    // The first entry starts from a centred hat and presses two directions. Each of the other 49
    // releases two and presses two, which makes 2 + 196 = 198 button events.
    ASSERT_EQ(buttons.size(), 2u + 49u * 4u);
    // The last entry has i = 49, which is odd, so the hat ends at left and down. The press of
    // left, button 35, closes the list, which shows the end of the buffer was not cut off.
    EXPECT_EQ(buttons.back(), (std::pair<uint32_t, uint32_t>{35, 1}));
}

TEST_F(PadTest, AJoysticksHatsReportCentredOnItsFirstReleaseAll)
{
    AttachJoystick();
    MakeManager();
    Frame();
    // With no other joystick attached, this one follows the keyboard and mouse as device 2.
    IQorInputDevice* pJoystick = Device(2);
    ASSERT_NE(pJoystick, nullptr);
    g_Seen.clear();
    pJoystick->ReleaseAll();
    // The loop below expects four centred hats although the virtual joystick has only two.
    std::vector<XDeviceEvent> expected = {Status(kDeviceType_Pad, 2, kStatus_Lost)};
    for (uint32_t h = 0; h < 4; ++h)
        expected.push_back(Pov(2, h, -1.0f));
    // The joystick's axes rest a hair off zero (the range has no middle
    // value), so they are released too.
    std::vector<XDeviceEvent> seen;
    for (const XDeviceEvent& e : g_Seen)
        if (e.uElementType != kElement_Axis)
            seen.push_back(e);
    EXPECT_EQ(seen, expected);
    g_Seen.clear();
    pJoystick->ReleaseAll();
    // Once everything has been released, a second call has nothing to report, not even the axes.
    EXPECT_TRUE(g_Seen.empty());
}

TEST_F(PadTest, ASlotPadReportsButtonsSticksAndRumble)
{
    int32_t nPad = AttachPad();
    MakeManager();
    Frame();
    SetButton(nPad, SDL_CONTROLLER_BUTTON_A, true);
    SetAxis(nPad, SDL_CONTROLLER_AXIS_LEFTY, -7849); // up
    SetAxis(nPad, SDL_CONTROLLER_AXIS_LEFTX, 7848);  // inside the dead zone
    // SDL counts up as negative and so does the reported axis, so the sign stays. The x value of
    // 7848 is one short of the edge and gives no event.
    EXPECT_EQ(Frame(), (std::vector<XDeviceEvent>{Button(kDeviceType_Pad, 2, 1, 1), Axis(2, 1, -7849 / 32767.0f)}));
    EXPECT_EQ(Frame(), std::vector<XDeviceEvent>{}); // nothing changed

    IQorInputDevice* pPad = Device(2);
    ASSERT_NE(pPad, nullptr);
    // The first strength drives the high-frequency motor and the second the low one. The byte is
    // scaled by 256, so 255 arrives as 65280.
    EXPECT_EQ(pPad->SetVibration(255, 0), S_OK);
    EXPECT_EQ(g_uLowRumble, 0u);
    EXPECT_EQ(g_uHighRumble, 255u * 256u);
    // Checked through the same rumble callback: the stop reaches the pad as a request for zero.
    EXPECT_EQ(m_pManager->StopAllVibration(), S_OK);
    EXPECT_EQ(g_uHighRumble, 0u);

    // Another window taking the focus reads the pad as released.
    PushFocus(false);
    // Unlike the keyboard and mouse, a slot pad sends no Lost status here, only the releases.
    EXPECT_EQ(Frame(), (std::vector<XDeviceEvent>{Button(kDeviceType_Pad, 2, 1, 0), Axis(2, 1, 0.0f)}));
    PushFocus(true);
    // The virtual pad held its button and stick all along, so they are reported again without
    // being set anew.
    EXPECT_EQ(Frame(), (std::vector<XDeviceEvent>{Button(kDeviceType_Pad, 2, 1, 1), Axis(2, 1, -7849 / 32767.0f)}));

    // Unplugged: not connected, once, and everything it held goes.
    DetachJoystick(nPad);
    // The status comes before the releases, so a listener learns of the unplugging first.
    EXPECT_EQ(Frame(), (std::vector<XDeviceEvent>{Status(kDeviceType_Pad, 2, kStatus_Disconnected),
                                                  Button(kDeviceType_Pad, 2, 1, 0), Axis(2, 1, 0.0f)}));
    EXPECT_EQ(Frame(), std::vector<XDeviceEvent>{});
}

TEST_F(PadTest, APadPluggedInLaterJoinsAndLeavesTheConnectedListWithinTheRefreshBound)
{
    MakeManager();
    // Six devices plus one make seven refresh intervals. The bound ends the loops below, so a
    // change that goes unnoticed fails the test and does not hang it.
    const uint32_t uBound = QorInputDeviceManagerDx::kRefreshInterval * (m_pManager->GetDeviceCount() + 1);
    int32_t nPad = AttachPad();
    // Lets the input layer take in SDL's arrival event before the manager starts looking for the
    // pad.
    Pump();
    uint32_t uCalls = 0;
    while (!m_pManager->GetConnectedDevice(2) && uCalls < uBound)
    {
        m_pManager->RefreshConnectedDevices(true);
        ++uCalls;
    }
    EXPECT_NE(m_pManager->GetConnectedDevice(2), nullptr) << "after " << uCalls << " refreshes";
    DetachJoystick(nPad);
    Pump();
    // The departure gets the full bound again.
    uCalls = 0;
    while (m_pManager->GetConnectedDevice(2) && uCalls < uBound)
    {
        m_pManager->RefreshConnectedDevices(true);
        ++uCalls;
    }
    EXPECT_EQ(m_pManager->GetConnectedDevice(2), nullptr) << "after " << uCalls << " refreshes";
    AssertCatcher asserts;
    // A number past the list raises an assert as well as answering null, while the empty slot
    // above is null without one.
    EXPECT_EQ(m_pManager->GetConnectedDevice(99), nullptr);
    EXPECT_TRUE(asserts.Saw("uDeviceIndex<m_connectedDeviceList.size()"));
}

TEST_F(PadTest, TheOverlayReleasesHeldKeysAndHoldsBackInputUntilItCloses)
{
    MakeManager();
    // MakeManager subscribes to pads only, so the keyboard is added here.
    m_pManager->AddDeviceCallback(&RecordEvent, kDeviceType_Keyboard);
    Frame();
    PushKey(SDL_SCANCODE_W, true);
    Frame();
    m_pManager->OnOverlayActivated(true);
    PushKey(SDL_SCANCODE_E, true);
    // 0x11 is W, held when the overlay opened. Frame clears the log before it updates, so these
    // events come from the update and not from OnOverlayActivated. The press of E is missing
    // because it is held back.
    EXPECT_EQ(Frame(), (std::vector<XDeviceEvent>{Status(kDeviceType_Keyboard, 0, kStatus_Lost),
                                                  Button(kDeviceType_Keyboard, 0, 0x11, 0)}));
    EXPECT_EQ(Frame(), std::vector<XDeviceEvent>{});
    m_pManager->OnOverlayActivated(false);
    // 0x12 is E: the press made under the overlay arrives once it closes, whereas a key pressed
    // without the focus is dropped.
    EXPECT_EQ(Frame(), (std::vector<XDeviceEvent>{Status(kDeviceType_Keyboard, 0, kStatus_Connected),
                                                  Button(kDeviceType_Keyboard, 0, 0x12, 1)}));
}

TEST_F(PadTest, HighestContiguousSlotCountsAssignedSlotsFromZero)
{
    // Three pads fill devices 2 to 4; Device would answer null for an empty slot and the SetSlot
    // calls below would have no object.
    int32_t nPadA = AttachPad();
    int32_t nPadB = AttachPad();
    int32_t nPadC = AttachPad();
    MakeManager();
    Device(0)->SetSlot(0);
    Device(2)->SetSlot(1);
    Device(3)->SetSlot(3);
    // Slots 0, 1 and 3 are taken. The count stops at the gap at 2, so the answer is 1.
    EXPECT_EQ(m_pManager->GetHighestContiguousSlot(), 1);
    Device(0)->FreeSlot();
    // Without slot 0 there is no run at all, which gives -1 even though 1 and 3 are still
    // assigned.
    EXPECT_EQ(m_pManager->GetHighestContiguousSlot(), -1);
    Device(4)->SetSlot(0);
    Device(0)->SetSlot(2);
    // Slots 0 to 3 are now all taken. Which device holds which slot does not matter: device 4 has
    // slot 0 and the keyboard slot 2.
    EXPECT_EQ(m_pManager->GetHighestContiguousSlot(), 3);
    (void)nPadA;
    (void)nPadB;
    (void)nPadC;
}

// The device interface's shared rules (callbacks, watches, status events,
// ReleaseAll) and the keyboard and mouse devices, fed by SDL events.
#include <SDL.h>

#include "InputTestSupport.h"
#include "input/XKeyboardDeviceDx.h"
#include "platform/input/XSdlInput.h"
#include "support/AssertCatcher.h"
#include "xbase/QorPtr.h"

namespace
{
// Drives one keyboard and one mouse directly, without the device manager. Both report through
// RecordEvent into g_Seen, and Frame updates the keyboard first, so expected lists put its events
// ahead of the mouse's.
class KeyboardMouseTest : public InputFixture
{
protected:
    void SetUp() override
    {
        InputFixture::SetUp();
        // A skip ends only the base SetUp, so without this check the devices would still be
        // created.
        if (IsSkipped())
            return;
        m_pKeyboard = static_cast<XKeyboardDeviceDx*>(static_cast<IQorInputDevice*>(XKeyboardDeviceDx::QorCreate()));
        m_pKeyboard->AddRef();
        m_pMouse = static_cast<XMouseDeviceDx*>(static_cast<IQorInputDevice*>(XMouseDeviceDx::QorCreate()));
        m_pMouse->AddRef();
        // The number given to Init comes back as the device index in the events: 0 for the
        // keyboard, 1 for the mouse.
        ASSERT_EQ(m_pKeyboard->Init(0), S_OK);
        ASSERT_EQ(m_pMouse->Init(1), S_OK);
        m_pKeyboard->AddCallback(&RecordEvent);
        m_pMouse->AddCallback(&RecordEvent);
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp, when both pointers are still null.
        if (m_pKeyboard)
            m_pKeyboard->Release();
        if (m_pMouse)
            m_pMouse->Release();
        // Last, so the devices are released while the input layer and SDL are still up.
        InputFixture::TearDown();
    }
    // Pumps, updates both devices and answers what they reported.
    std::vector<XDeviceEvent> Frame()
    {
        // Cleared first, so the answer holds this frame only. It is returned as a copy that the
        // next Frame cannot change.
        g_Seen.clear();
        Pump();
        m_pKeyboard->Update(nullptr);
        m_pMouse->Update(nullptr);
        return g_Seen;
    }

    XKeyboardDeviceDx* m_pKeyboard = nullptr;
    XMouseDeviceDx* m_pMouse = nullptr;
};

// The device index is fixed at 1, the number the fixture gives the mouse.
XDeviceEvent Diff(uint32_t uElement, int32_t nDelta)
{
    XDeviceEvent e = XDeviceEvent::Make(kDeviceType_Mouse, kElement_Diff, 1, uElement);
    e.SetDiff(nDelta);
    return e;
}
} // namespace

TEST(QorInputDeviceTest, BaseClassAnswersNothingAndKeepsOwnerAndSlot)
{
    QorPtr<IQorInputDevice> pDevice;
    pDevice = static_cast<IQorInputDevice*>(QorInputDevice::QorCreate());
    // A non-null start value shows that Update writes null itself and does not just leave the
    // pointer alone.
    IXDeviceState* pState = reinterpret_cast<IXDeviceState*>(1);
    EXPECT_EQ(pDevice->Update(&pState), E_NOTIMPL);
    EXPECT_EQ(pState, nullptr);
    EXPECT_EQ(pDevice->AddCallback(&RecordEvent), E_NOTIMPL);
    EXPECT_EQ(pDevice->ReleaseAll(), E_NOTIMPL);
    EXPECT_EQ(pDevice->SetVibration(1, 1), E_NOTIMPL);
    EXPECT_EQ(pDevice->GetDeviceType(), kDeviceType_Any);
    EXPECT_FALSE(pDevice->IsConnected());
    EXPECT_EQ(pDevice->GetState(), nullptr);

    EXPECT_TRUE(pDevice->IsSlotFree());
    pDevice->ReserveSlot();
    // A reserved slot reads -2 and is a state of its own, neither free nor assigned, until
    // SetOwnerAndSlot gives it a number.
    EXPECT_EQ(pDevice->GetSlot(), -2);
    EXPECT_FALSE(pDevice->IsSlotFree());
    EXPECT_FALSE(pDevice->IsSlotAssigned());
    EXPECT_EQ(pDevice->SetOwnerAndSlot(7, 3), S_OK);
    EXPECT_EQ(pDevice->GetOwner(), 7);
    EXPECT_TRUE(pDevice->IsSlotAssigned());
    pDevice->FreeSlot();
    EXPECT_TRUE(pDevice->IsSlotFree());
}

TEST_F(KeyboardMouseTest, FirstReadReportsConnectedAndAPressAndReleaseInOneFrameGiveTwoEvents)
{
    // Key events carry the set-one scan code and not SDL's scancode, so the expected element goes
    // through the same conversion.
    const uint32_t uSpace = XPlatformInput::ScanCodeOfSdlScancode(SDL_SCANCODE_SPACE);
    PushKey(SDL_SCANCODE_SPACE, true);
    PushKey(SDL_SCANCODE_SPACE, false);
    std::vector<XDeviceEvent> seen = Frame();
    std::vector<XDeviceEvent> expected = {Status(kDeviceType_Keyboard, 0, kStatus_Connected),
                                          Button(kDeviceType_Keyboard, 0, uSpace, 1),
                                          Button(kDeviceType_Keyboard, 0, uSpace, 0),
                                          Status(kDeviceType_Mouse, 1, kStatus_Connected)};
    EXPECT_EQ(seen, expected);
    uint32_t uCount = 0;
    // This pointer is read again after the next Frame, so the test relies on the key array being
    // updated in place.
    const uint8_t* pKeys = m_pKeyboard->GetState()->GetButtons(&uCount);
    ASSERT_EQ(uCount, 256u);
    EXPECT_EQ(pKeys[uSpace], 0);
    // Connected is said once; a key repeat is no new press.
    PushKey(SDL_SCANCODE_SPACE, true);
    // Built by hand because PushKey always leaves the repeat field at 0. It shares a frame with
    // the real press, and only that press may be reported.
    SDL_Event repeat;
    SDL_zero(repeat);
    repeat.type = SDL_KEYDOWN;
    repeat.key.repeat = 1;
    repeat.key.keysym.scancode = SDL_SCANCODE_SPACE;
    SDL_PushEvent(&repeat);
    EXPECT_EQ(Frame(), (std::vector<XDeviceEvent>{Button(kDeviceType_Keyboard, 0, uSpace, 1)}));
    EXPECT_EQ(pKeys[uSpace], 1);
}

TEST(XSdlInputTest, ScanCodesAreTheSetOneNumbers)
{
    struct Row
    {
        SDL_Scancode eSdl;
        uint32_t uCode;
    };
    // Keys that share a base code differ by 0x80: Return is 28 (0x1C) and keypad Enter 0x9C, left
    // Alt is 56 (0x38) and right Alt 0xB8.
    const Row rows[] = {{SDL_SCANCODE_ESCAPE, 1},     {SDL_SCANCODE_1, 2},         {SDL_SCANCODE_Q, 16},
                        {SDL_SCANCODE_RETURN, 28},    {SDL_SCANCODE_LALT, 56},     {SDL_SCANCODE_SPACE, 57},
                        {SDL_SCANCODE_F12, 88},       {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_RCTRL, 0x9D},
                        {SDL_SCANCODE_RALT, 0xB8},    {SDL_SCANCODE_UP, 0xC8},     {SDL_SCANCODE_DELETE, 0xD3},
                        {SDL_SCANCODE_LGUI, 0xDB},    {SDL_SCANCODE_UNKNOWN, 0}};
    for (const Row& row : rows)
        EXPECT_EQ(XPlatformInput::ScanCodeOfSdlScancode(row.eSdl), row.uCode) << SDL_GetScancodeName(row.eSdl);
    // A scancode beyond SDL's range gives 0, the same answer as for an unknown key. A code without
    // a name gives an empty string and not null.
    EXPECT_EQ(XPlatformInput::ScanCodeOfSdlScancode(100000), 0u);
    EXPECT_STREQ(XPlatformInput::GetKeyName(1), "Escape");
    EXPECT_STREQ(XPlatformInput::GetKeyName(0xFF), "");
}

TEST_F(KeyboardMouseTest, LosingTheFocusReportsLostOnceAndRegainingItConnectedOnce)
{
    // Uses up the Connected events of the first read, so that later frames show only what the test
    // causes.
    Frame();
    PushFocus(false);
    std::vector<XDeviceEvent> lost = {Status(kDeviceType_Keyboard, 0, kStatus_Lost),
                                      Status(kDeviceType_Mouse, 1, kStatus_Lost)};
    EXPECT_EQ(Frame(), lost);
    // Keys pressed elsewhere are not ours; nothing more is said meanwhile.
    PushKey(SDL_SCANCODE_A, true);
    EXPECT_EQ(Frame(), std::vector<XDeviceEvent>{});
    PushFocus(true);
    std::vector<XDeviceEvent> back = {Status(kDeviceType_Keyboard, 0, kStatus_Connected),
                                      Status(kDeviceType_Mouse, 1, kStatus_Connected)};
    // The A pressed while the focus was away is not delivered late: the list holds the two status
    // events alone.
    EXPECT_EQ(Frame(), back);
}

TEST_F(KeyboardMouseTest, MouseDeltasResetOnceAfterAMove)
{
    Frame();
    PushMouseMotion(5, -3);
    PushWheel(1);
    // Elements 0 and 1 are the x and y movement and 2 is the wheel, where one notch counts as 120.
    EXPECT_EQ(Frame(), (std::vector<XDeviceEvent>{Diff(0, 5), Diff(1, -3), Diff(2, 120)}));
    // The next frame without movement brings each moved axis back once.
    EXPECT_EQ(Frame(), (std::vector<XDeviceEvent>{Diff(0, 0), Diff(1, 0), Diff(2, 0)}));
    EXPECT_EQ(Frame(), std::vector<XDeviceEvent>{});
}

TEST_F(KeyboardMouseTest, MouseButtonsBeyondTheDeviceAreSkipped)
{
    Frame();
    // Catches the assert that the twelfth button raises during Frame, so its text can be checked
    // below.
    AssertCatcher asserts;
    PushMouseButton(SDL_BUTTON_RIGHT, true);
    PushMouseButton(12, true); // SDL's twelfth button: the device has eight
    PushMouseButton(SDL_BUTTON_RIGHT, false);
    // SDL's right button is number 3 and arrives as element 2. Its release was queued after the
    // bad button, so the skip does not end the reading of the queue.
    EXPECT_EQ(Frame(), (std::vector<XDeviceEvent>{Button(kDeviceType_Mouse, 1, 2, 1), Button(kDeviceType_Mouse, 1, 2, 0)}));
    EXPECT_TRUE(asserts.Saw("m_buttonStates.size()"));
}

TEST_F(KeyboardMouseTest, WatchesTakeTheDevicesTypeAndFireForTheirElementOnly)
{
    Frame();
    XDeviceEvent filter = XDeviceEvent::Make(kDeviceType_Any, kElement_Button, 1, 0);
    EXPECT_EQ(m_pMouse->AddElementWatch(&RecordEvent, &filter), S_OK);
    XDeviceEvent wrong = XDeviceEvent::Make(kDeviceType_Keyboard, kElement_Button, 1, 0);
    EXPECT_EQ(m_pMouse->AddElementWatch(&RecordEvent, &wrong), E_FAIL);
    // Drops the callback the fixture added. Otherwise each event would be logged through it too,
    // and the watch could not be judged alone.
    m_pMouse->RemoveCallback(&RecordEvent);

    PushMouseButton(SDL_BUTTON_MIDDLE, true);
    PushMouseButton(SDL_BUTTON_LEFT, true);
    std::vector<XDeviceEvent> seen = Frame();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], Button(kDeviceType_Mouse, 1, 0, 1)); // stored as a mouse watch
    // Removal has to name the watch as it was stored, with the mouse type in place of Any. The
    // second removal finds nothing and fails.
    filter.uDeviceType = kDeviceType_Mouse;
    EXPECT_EQ(m_pMouse->RemoveElementWatch(&RecordEvent, &filter), S_OK);
    EXPECT_EQ(m_pMouse->RemoveElementWatch(&RecordEvent, &filter), E_FAIL);
    EXPECT_EQ(m_pMouse->RemoveCallback(&RecordEvent), E_FAIL);
}

TEST_F(KeyboardMouseTest, ReleaseAllReportsLostOnceAndReleasesHeldElements)
{
    Frame();
    g_Seen.clear();
    m_pMouse->ReleaseAll();
    // The second call adds nothing, because the device already counts as lost.
    m_pMouse->ReleaseAll();
    EXPECT_EQ(g_Seen, (std::vector<XDeviceEvent>{Status(kDeviceType_Mouse, 1, kStatus_Lost)}));

    PushKey(SDL_SCANCODE_LSHIFT, true);
    PushKey(SDL_SCANCODE_Z, true);
    Frame();
    // Drops the two press events, leaving only what ReleaseAll itself reports: the status first,
    // then a release for each held key.
    g_Seen.clear();
    EXPECT_EQ(m_pKeyboard->ReleaseAll(), S_OK);
    EXPECT_EQ(g_Seen, (std::vector<XDeviceEvent>{Status(kDeviceType_Keyboard, 0, kStatus_Lost),
                                                 Button(kDeviceType_Keyboard, 0, 0x2A, 0),
                                                 Button(kDeviceType_Keyboard, 0, 0x2C, 0)}));
}

TEST_F(KeyboardMouseTest, ElementNamesFallBackToTheElementWord)
{
    XString name;
    EXPECT_EQ(m_pKeyboard->GetElementName(kElement_Button, 1, &name), S_OK);
    EXPECT_STREQ(name, "Escape");
    EXPECT_EQ(m_pMouse->GetElementName(kElement_Diff, 2, &name), S_OK);
    EXPECT_STREQ(name, "Diff 2");
    // A button the device does not have fails, yet the name is still filled in with the fallback
    // text.
    EXPECT_EQ(m_pMouse->GetElementName(kElement_Button, 12, &name), E_FAIL);
    EXPECT_STREQ(name, "Button 12");
    AssertCatcher asserts;
    // Status is no nameable element: it fails as well, and raises an assert besides.
    EXPECT_EQ(m_pMouse->GetElementName(kElement_Status, 0, &name), E_FAIL);
    EXPECT_EQ(asserts.Count(), 1u);
    EXPECT_EQ(m_pMouse->GetName(&name), S_OK);
    EXPECT_STREQ(name, "Mouse");
}

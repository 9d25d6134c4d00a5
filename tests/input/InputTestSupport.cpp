/*
 * Holds the event log, the event builders and the fixture bodies that the input tests share. Input
 * enters either as hand-built SDL events pushed on the queue or as changes to SDL virtual
 * joysticks. A pump followed by a device update turns it into XDeviceEvents, which RecordEvent
 * appends to g_Seen for the test to compare. The log and the rumble values are globals filled
 * through plain function callbacks, so SetUp has to reset them before each test.
 */
#include "InputTestSupport.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "platform/input/XSdlInput.h"
#include "platform/window/XSdlWindow.h"

std::vector<XDeviceEvent> g_Seen;
uint16_t g_uLowRumble = 0, g_uHighRumble = 0;

int RecordEvent(IQorInputDevice* pDevice, const XDeviceEvent* pEvent)
{
    // Stores a copy, so the log does not depend on the caller's event once the callback returns.
    g_Seen.push_back(*pEvent);
    return 0;
}

std::vector<std::pair<uint32_t, uint32_t>> SeenOf(uint32_t uElementType)
{
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const XDeviceEvent& e : g_Seen)
        if (e.uElementType == uElementType)
            out.emplace_back(e.uElementIndex, e.uValue);
    return out;
}

// Gives the word SetFloat stores, for comparing a float with the value half of a SeenOf pair.
uint32_t FloatWord(float fValue)
{
    XDeviceEvent e;
    e.SetFloat(fValue);
    return e.uValue;
}

bool operator==(const XDeviceEvent& a, const XDeviceEvent& b)
{
    // Values compare as raw words, so an expected float has to match exactly and not within a
    // tolerance.
    return a.uDeviceType == b.uDeviceType && a.uElementType == b.uElementType && a.uDeviceIndex == b.uDeviceIndex &&
           a.uElementIndex == b.uElementIndex && a.uValue == b.uValue;
}

// GoogleTest picks this overload up for its failure messages. The value is printed both as hex and
// as a float because the word alone does not tell which of the two it holds.
void PrintTo(const XDeviceEvent& e, std::ostream* pOut)
{
    *pOut << "{type " << e.uDeviceType << ", element " << e.uElementType << ", device " << e.uDeviceIndex
          << ", index " << e.uElementIndex << ", value 0x" << std::hex << e.uValue << std::dec << " (" << e.GetFloat()
          << ")}";
}

// The status code travels as the element index, the place where Button and Axis put their element
// number.
XDeviceEvent Status(uint32_t uType, uint32_t uIndex, uint32_t uStatus)
{
    return XDeviceEvent::Make(uType, kElement_Status, uIndex, uStatus);
}

XDeviceEvent Button(uint32_t uType, uint32_t uIndex, uint32_t uElement, uint8_t uDown)
{
    XDeviceEvent e = XDeviceEvent::Make(uType, kElement_Button, uIndex, uElement);
    e.SetButton(uDown);
    return e;
}

XDeviceEvent Axis(uint32_t uIndex, uint32_t uElement, float fValue)
{
    XDeviceEvent e = XDeviceEvent::Make(kDeviceType_Pad, kElement_Axis, uIndex, uElement);
    e.SetFloat(fValue);
    return e;
}

void InputFixture::SetUp()
{
    // The last argument 0 keeps a value already set in the environment, so a run can choose other
    // drivers. All three must be set before Start brings SDL up.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // SDL can drop joystick events while none of its windows has the focus; this hint keeps the
    // virtual devices reporting.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 0);
    g_Seen.clear();
    g_uLowRumble = g_uHighRumble = 0;
    ASSERT_TRUE(XPlatformInput::Start()) << SDL_GetError();
    XPlatformInput::XJoystickInfo aInfo[4];
    if (XPlatformInput::EnumJoysticks(aInfo, 4) != 0)
        GTEST_SKIP() << "a joystick is attached to this machine: the device numbering would differ";
}

void InputFixture::TearDown()
{
    XPlatformInput::Stop();
    // Comes last, since it also closes the joysticks that Opened left open.
    SDL_Quit();
}

void InputFixture::Pump()
{
    XSdlWindow::PumpEvents();
}

namespace
{
void Push(SDL_Event& event)
{
    event.common.timestamp = SDL_GetTicks();
    // SDL_PushEvent answers 0 for an event that a filter dropped, so that fails the test as well
    // as a real error does.
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// Plays the motors of a virtual pad: SDL calls it for a rumble request and takes 0 as success.
// Only the latest request is kept.
int RumbleOf(void*, Uint16 uLow, Uint16 uHigh)
{
    g_uLowRumble = uLow;
    g_uHighRumble = uHigh;
    return 0;
}

// SDL_JoystickFromInstanceID finds only joysticks that are already open. On a miss the device
// indices are searched for the instance and it is opened. The result is null if no attached device
// has that id.
SDL_Joystick* Opened(int32_t nInstance)
{
    SDL_Joystick* pJoystick = SDL_JoystickFromInstanceID(nInstance);
    if (!pJoystick)
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == nInstance)
                pJoystick = SDL_JoystickOpen(i); // held until SDL shuts down
    return pJoystick;
}
} // namespace

void InputFixture::PushKey(uint32_t uSdlScancode, bool bDown, uint16_t uMod)
{
    SDL_Event event;
    // Zeroing leaves the repeat field at 0, so the key reads as a fresh press and not as an
    // auto-repeat.
    std::memset(&event, 0, sizeof(event));
    event.type = bDown ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = bDown ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = static_cast<SDL_Scancode>(uSdlScancode);
    event.key.keysym.sym = SDL_GetKeyFromScancode(event.key.keysym.scancode);
    event.key.keysym.mod = uMod;
    Push(event);
}

void InputFixture::PushMouseMotion(int32_t nDx, int32_t nDy)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof(event));
    event.type = SDL_MOUSEMOTION;
    event.motion.xrel = nDx;
    event.motion.yrel = nDy;
    Push(event);
}

void InputFixture::PushMouseButton(uint8_t uButton, bool bDown)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof(event));
    event.type = bDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = uButton;
    event.button.state = bDown ? SDL_PRESSED : SDL_RELEASED;
    Push(event);
}

void InputFixture::PushWheel(int32_t nNotches)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof(event));
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = nNotches;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    Push(event);
}

void InputFixture::PushFocus(bool bGained)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof(event));
    event.type = SDL_WINDOWEVENT;
    event.window.event = bGained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    Push(event);
}

void InputFixture::PushJoyButton(int32_t nInstance, uint8_t uButton, bool bDown)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof(event));
    event.type = bDown ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    event.jbutton.which = nInstance;
    event.jbutton.button = uButton;
    event.jbutton.state = bDown ? SDL_PRESSED : SDL_RELEASED;
    Push(event);
}

// Queues each change as its own event, so many can fit between two pumps. SetHat instead
// overwrites one stored value, and only the last one before the pump is seen.
void InputFixture::PushJoyHat(int32_t nInstance, uint8_t uHat, uint8_t uValue)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof(event));
    event.type = SDL_JOYHATMOTION;
    event.jhat.which = nInstance;
    event.jhat.hat = uHat;
    event.jhat.value = uValue;
    Push(event);
}

int32_t InputFixture::AttachJoystick()
{
    int nIndex = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 8, 12, 2);
    EXPECT_GE(nIndex, 0) << SDL_GetError();
    // Device indices shift as devices come and go, so callers get the instance id, which stays the
    // same.
    int32_t nInstance = SDL_JoystickGetDeviceInstanceID(nIndex);
    Opened(nInstance);
    return nInstance;
}

int32_t InputFixture::AttachPad()
{
    SDL_VirtualJoystickDesc desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    // One element per SDL controller constant, so SDL_CONTROLLER_AXIS_ and SDL_CONTROLLER_BUTTON_
    // values serve directly as the element numbers for SetAxis and SetButton.
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.Rumble = &RumbleOf;
    int nIndex = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(nIndex, 0) << SDL_GetError();
    int32_t nInstance = SDL_JoystickGetDeviceInstanceID(nIndex);
    // A virtual trigger axis rests at the middle of its range: released
    // triggers sit at the bottom.
    SetAxis(nInstance, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    SetAxis(nInstance, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    return nInstance;
}

// Returns right after the detach because the remaining indices move down. An id that is not
// attached is ignored.
void InputFixture::DetachJoystick(int32_t nInstance)
{
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == nInstance)
        {
            SDL_JoystickDetachVirtual(i);
            return;
        }
}

void InputFixture::SetAxis(int32_t nInstance, int nAxis, int16_t nValue)
{
    SDL_JoystickSetVirtualAxis(Opened(nInstance), nAxis, nValue);
}

void InputFixture::SetButton(int32_t nInstance, int nButton, bool bDown)
{
    SDL_JoystickSetVirtualButton(Opened(nInstance), nButton, bDown ? 1 : 0);
}

void InputFixture::SetHat(int32_t nInstance, int nHat, uint8_t uValue)
{
    SDL_JoystickSetVirtualHat(Opened(nInstance), nHat, uValue);
}

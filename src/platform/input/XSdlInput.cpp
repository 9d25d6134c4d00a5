/*
 * Feeds keyboard, mouse, joystick and game pad input from SDL to polling readers. Start hooks
 * OnEvent into the window's event stream; OnEvent translates each event and Deliver appends it to
 * the queues of the matching open devices, which readers empty with GetData after Acquire. Pads
 * take a second path: OnEvent only tracks their arrival, removal and presses, while GetPadState
 * reads the current controls from SDL. One global state holds the device list, the pad slots, the
 * focus flag and the key tables. Losing focus unacquires every device, so readers must call
 * Acquire again.
 */
#include "platform/input/XSdlInput.h"

#include <SDL.h>

#include <cstring>

#include "platform/window/XSdlWindow.h"

namespace XPlatformInput
{
namespace
{
// Set-1 scan codes by SDL scancode (USB usage numbers). Keys of the
// extended block carry 0x80 on top of the code they share with a base key.
struct ScanCodeRow
{
    SDL_Scancode eSdl;
    uint8_t uCode;
};
const ScanCodeRow c_aScanCodes[] = {
    {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03}, {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05}, {SDL_SCANCODE_5, 0x06}, {SDL_SCANCODE_6, 0x07}, {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09}, {SDL_SCANCODE_9, 0x0A}, {SDL_SCANCODE_0, 0x0B}, {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D}, {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_E, 0x12}, {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14}, {SDL_SCANCODE_Y, 0x15}, {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18}, {SDL_SCANCODE_P, 0x19}, {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B}, {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_S, 0x1F}, {SDL_SCANCODE_D, 0x20}, {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23}, {SDL_SCANCODE_J, 0x24}, {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26}, {SDL_SCANCODE_SEMICOLON, 0x27}, {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29}, {SDL_SCANCODE_LSHIFT, 0x2A}, {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_NONUSHASH, 0x2B}, {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_X, 0x2D}, {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_V, 0x2F}, {SDL_SCANCODE_B, 0x30}, {SDL_SCANCODE_N, 0x31}, {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33}, {SDL_SCANCODE_PERIOD, 0x34}, {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36}, {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39}, {SDL_SCANCODE_CAPSLOCK, 0x3A}, {SDL_SCANCODE_F1, 0x3B},
    {SDL_SCANCODE_F2, 0x3C}, {SDL_SCANCODE_F3, 0x3D}, {SDL_SCANCODE_F4, 0x3E}, {SDL_SCANCODE_F5, 0x3F},
    {SDL_SCANCODE_F6, 0x40}, {SDL_SCANCODE_F7, 0x41}, {SDL_SCANCODE_F8, 0x42}, {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44}, {SDL_SCANCODE_NUMLOCKCLEAR, 0x45}, {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47}, {SDL_SCANCODE_KP_8, 0x48}, {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A}, {SDL_SCANCODE_KP_4, 0x4B}, {SDL_SCANCODE_KP_5, 0x4C},
    {SDL_SCANCODE_KP_6, 0x4D}, {SDL_SCANCODE_KP_PLUS, 0x4E}, {SDL_SCANCODE_KP_1, 0x4F},
    {SDL_SCANCODE_KP_2, 0x50}, {SDL_SCANCODE_KP_3, 0x51}, {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53}, {SDL_SCANCODE_NONUSBACKSLASH, 0x56}, {SDL_SCANCODE_F11, 0x57},
    {SDL_SCANCODE_F12, 0x58}, {SDL_SCANCODE_F13, 0x64}, {SDL_SCANCODE_F14, 0x65}, {SDL_SCANCODE_F15, 0x66},
    {SDL_SCANCODE_LANG3, 0x70}, {SDL_SCANCODE_INTERNATIONAL1, 0x73}, {SDL_SCANCODE_INTERNATIONAL4, 0x79},
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B}, {SDL_SCANCODE_INTERNATIONAL3, 0x7D}, {SDL_SCANCODE_KP_EQUALS, 0x8D},
    {SDL_SCANCODE_AUDIOPREV, 0x90}, {SDL_SCANCODE_AUDIONEXT, 0x99}, {SDL_SCANCODE_KP_ENTER, 0x9C},
    {SDL_SCANCODE_RCTRL, 0x9D}, {SDL_SCANCODE_MUTE, 0xA0}, {SDL_SCANCODE_CALCULATOR, 0xA1},
    {SDL_SCANCODE_AUDIOPLAY, 0xA2}, {SDL_SCANCODE_AUDIOSTOP, 0xA4}, {SDL_SCANCODE_VOLUMEDOWN, 0xAE},
    {SDL_SCANCODE_VOLUMEUP, 0xB0}, {SDL_SCANCODE_AC_HOME, 0xB2}, {SDL_SCANCODE_KP_COMMA, 0xB3},
    {SDL_SCANCODE_KP_DIVIDE, 0xB5}, {SDL_SCANCODE_PRINTSCREEN, 0xB7}, {SDL_SCANCODE_RALT, 0xB8},
    {SDL_SCANCODE_PAUSE, 0xC5}, {SDL_SCANCODE_HOME, 0xC7}, {SDL_SCANCODE_UP, 0xC8},
    {SDL_SCANCODE_PAGEUP, 0xC9}, {SDL_SCANCODE_LEFT, 0xCB}, {SDL_SCANCODE_RIGHT, 0xCD},
    {SDL_SCANCODE_END, 0xCF}, {SDL_SCANCODE_DOWN, 0xD0}, {SDL_SCANCODE_PAGEDOWN, 0xD1},
    {SDL_SCANCODE_INSERT, 0xD2}, {SDL_SCANCODE_DELETE, 0xD3}, {SDL_SCANCODE_LGUI, 0xDB},
    {SDL_SCANCODE_RGUI, 0xDC}, {SDL_SCANCODE_APPLICATION, 0xDD}, {SDL_SCANCODE_POWER, 0xDE},
    {SDL_SCANCODE_SLEEP, 0xDF}, {SDL_SCANCODE_AC_SEARCH, 0xE5}, {SDL_SCANCODE_AC_BOOKMARKS, 0xE6},
    {SDL_SCANCODE_AC_REFRESH, 0xE7}, {SDL_SCANCODE_AC_STOP, 0xE8}, {SDL_SCANCODE_AC_FORWARD, 0xE9},
    {SDL_SCANCODE_AC_BACK, 0xEA}, {SDL_SCANCODE_COMPUTER, 0xEB}, {SDL_SCANCODE_MAIL, 0xEC},
    {SDL_SCANCODE_MEDIASELECT, 0xED},
};

struct PadSlot
{
    // Null marks the slot as free.
    SDL_GameController* pController = nullptr;
    // SDL's instance id, which stays with a pad while it is connected, unlike its device index.
    SDL_JoystickID nInstance = -1;
    // The record last handed to a reader; the next reading is compared with it to decide whether
    // the packet number moves.
    XPadRecord LastRecord = {};
    // Buttons that went down since the last reading: a press and release
    // between two readings still reads as pressed once.
    uint16_t uPressed = 0;
    // The motor speeds last asked for, kept while pads are disabled so that enabling them can
    // restore the rumble.
    uint16_t uLeftMotor = 0;
    uint16_t uRightMotor = 0;
    // SDL tick count at the last rumble call, from which the renewal is timed.
    uint32_t uRumbleTime = 0;
};

static_assert(sizeof(XPadRecord) == 16, "the record is compared byte by byte: no padding");

// The pad record's bit of each controller button.
struct PadButtonBit
{
    SDL_GameControllerButton eButton;
    uint16_t uBit;
};
const PadButtonBit c_aPadButtonBits[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, 0x0001},       {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0x0002},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0x0004},     {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0x0008},
    {SDL_CONTROLLER_BUTTON_START, 0x0010},         {SDL_CONTROLLER_BUTTON_BACK, 0x0020},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, 0x0040},     {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 0x0080},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0x0100},  {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0x0200},
    {SDL_CONTROLLER_BUTTON_A, 0x1000},             {SDL_CONTROLLER_BUTTON_B, 0x2000},
    {SDL_CONTROLLER_BUTTON_X, 0x4000},             {SDL_CONTROLLER_BUTTON_Y, 0x8000}};

struct State
{
    // Start calls not yet matched by a Stop; only the first Start and the last Stop do any work.
    uint32_t uStartCount = 0;
    bool bSubsystemsStarted = false;
    bool bFocus = true;
    bool bPadsEnabled = true;
    // Shared by all devices, so entries read from different queues can be put back in the order
    // they were stored.
    uint32_t uSequence = 0;
    // Head of a list linked through the devices themselves. Open adds to it and the device's
    // destructor removes from it.
    XBufferedDevice* pDevices = nullptr;
    PadSlot aPads[kPadSlotCount];
    uint8_t auCodeOfScancode[SDL_NUM_SCANCODES] = {};
    // The reverse table, where 0 means no key has the code. kKeyCount must exceed the highest code
    // in c_aScanCodes, 0xED.
    uint16_t auScancodeOfCode[kKeyCount] = {};
};
State g_State;

void BuildScanCodeTables()
{
    for (const ScanCodeRow& row : c_aScanCodes)
    {
        // Two SDL keys may share a code: backslash and the non-US hash are both 0x2B. Both map
        // forward, but the reverse entry keeps the first row, so the name of 0x2B is that of the
        // backslash key.
        g_State.auCodeOfScancode[row.eSdl] = row.uCode;
        if (!g_State.auScancodeOfCode[row.uCode])
            g_State.auScancodeOfCode[row.uCode] = static_cast<uint16_t>(row.eSdl);
    }
}

// A controller SDL reports lasts the longest time SDL will rumble for; the
// pad record asks for motors that run until changed, so the rumble is
// renewed well before it runs out.
constexpr uint32_t kRumbleMilliseconds = 0xFFFF;
// Renewing after 30 s leaves about 35 s of the 65.5 s rumble in hand, but it happens only inside
// GetPadState, so it depends on the pad being read regularly.
constexpr uint32_t kRumbleRenewMilliseconds = 30000;

// Sends the slot's wanted speeds, or zeros while pads are disabled, without changing the stored
// values. The slot must hold an open controller.
void ApplyRumble(PadSlot& slot)
{
    uint16_t uLeft = g_State.bPadsEnabled ? slot.uLeftMotor : 0;
    uint16_t uRight = g_State.bPadsEnabled ? slot.uRightMotor : 0;
    SDL_GameControllerRumble(slot.pController, uLeft, uRight, kRumbleMilliseconds);
    slot.uRumbleTime = SDL_GetTicks();
}

// Puts a controller into the first free slot. The same pad can turn up both in Start's scan and in
// an added event, so the whole array is searched for its instance id before a free slot is used.
void AddPad(int nDeviceIndex)
{
    SDL_JoystickID nInstance = SDL_JoystickGetDeviceInstanceID(nDeviceIndex);
    PadSlot* pFree = nullptr;
    for (PadSlot& slot : g_State.aPads)
    {
        if (slot.pController && slot.nInstance == nInstance)
            return; // already in its slot
        if (!slot.pController && !pFree)
            pFree = &slot;
    }
    if (!pFree)
        return; // a fifth pad waits, unread, until a slot frees up
    // Opened before the slot is touched, so a failure leaves the slot free.
    SDL_GameController* pController = SDL_GameControllerOpen(nDeviceIndex);
    if (!pController)
        return;
    *pFree = PadSlot();
    pFree->pController = pController;
    pFree->nInstance = nInstance;
    pFree->LastRecord.uPacket = 1; // differs from the record a reader starts from
}

// Empties the pad's slot without moving the others, so the remaining pads keep their slot numbers.
void RemovePad(SDL_JoystickID nInstance)
{
    for (PadSlot& slot : g_State.aPads)
        if (slot.pController && slot.nInstance == nInstance)
        {
            SDL_GameControllerClose(slot.pController);
            slot = PadSlot();
        }
}

// Hands an entry to every open device of the kind (a joystick's only to its
// own device).
void Deliver(DeviceKind kind, int32_t nInstance, uint32_t uOffset, uint32_t uData, uint32_t uTimeStamp)
{
    // Keyboard and mouse entries go to every device of their kind whatever the instance, which is
    // why callers pass 0 for it.
    for (XBufferedDevice* p = g_State.pDevices; p; p = p->GetNext())
        if (p->GetKind() == kind && (kind != DeviceKind::kJoystick || p->GetInstance() == nInstance))
            p->Append(uOffset, uData, uTimeStamp);
}

// Converts a hat position to hundredths of a degree, clockwise from up; a centred hat or an
// impossible combination gives kHatCentred.
uint32_t HatHundredths(uint8_t uHat)
{
    switch (uHat)
    {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return kHatCentred;
    }
}

// Keeps the bits of a signed value in the unsigned data field: -5 is stored as 0xFFFFFFFB, and a
// reader casts it back.
uint32_t AsData(int32_t nValue)
{
    return static_cast<uint32_t>(nValue);
}

void OnEvent(const void* pEventData, void*)
{
    const SDL_Event& event = *static_cast<const SDL_Event*>(pEventData);
    const uint32_t uTime = event.common.timestamp;
    switch (event.type)
    {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    {
        if (event.key.repeat)
            break; // a held key is one press
        // Keys without a row in the table give 0 and are dropped.
        uint32_t uCode = ScanCodeOfSdlScancode(static_cast<uint32_t>(event.key.keysym.scancode));
        if (uCode)
            Deliver(DeviceKind::kKeyboard, 0, uCode, event.type == SDL_KEYDOWN ? 0x80u : 0u, uTime);
        break;
    }
    case SDL_MOUSEMOTION:
        // SDL also makes up mouse events from touches; they are ignored here and in the button and
        // wheel cases.
        if (event.motion.which == SDL_TOUCH_MOUSEID)
            break;
        // A diagonal move becomes two entries with the same time stamp, and an axis that did not
        // move adds none.
        if (event.motion.xrel)
            Deliver(DeviceKind::kMouse, 0, kMouseOffsetX, AsData(event.motion.xrel), uTime);
        if (event.motion.yrel)
            Deliver(DeviceKind::kMouse, 0, kMouseOffsetY, AsData(event.motion.yrel), uTime);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // Button 0 must be turned away because the offset below subtracts 1 from the number.
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button == 0)
            break;
        // SDL numbers buttons from 1: left, middle, right, then the extras.
        Deliver(DeviceKind::kMouse, 0, kMouseOffsetButton0 + event.button.button - 1u,
                event.type == SDL_MOUSEBUTTONDOWN ? 0x80u : 0u, uTime);
        break;
    case SDL_MOUSEWHEEL:
    {
        if (event.wheel.which == SDL_TOUCH_MOUSEID)
            break;
        // A flipped wheel reports reversed signs, so -1 is turned back into 1 before scaling by
        // kWheelDelta.
        int32_t nNotches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        if (nNotches)
            Deliver(DeviceKind::kMouse, 0, kMouseOffsetWheel, AsData(nNotches * kWheelDelta), uTime);
        break;
    }
    case SDL_JOYAXISMOTION:
        // Axes take four bytes each, so axis 2 has offset 8. The range check keeps further axes
        // from running into the offsets of other controls.
        if (event.jaxis.axis < kJoystickAxisCount)
            Deliver(DeviceKind::kJoystick, event.jaxis.which, 4u * event.jaxis.axis, AsData(event.jaxis.value), uTime);
        break;
    case SDL_JOYHATMOTION:
        if (event.jhat.hat < kJoystickHatCount)
            Deliver(DeviceKind::kJoystick, event.jhat.which, kJoystickOffsetHat0 + 4u * event.jhat.hat,
                    HatHundredths(event.jhat.value), uTime);
        break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        // Unlike axes and hats, buttons are one byte apart.
        if (event.jbutton.button < kJoystickButtonCount)
            Deliver(DeviceKind::kJoystick, event.jbutton.which, kJoystickOffsetButton0 + event.jbutton.button,
                    event.type == SDL_JOYBUTTONDOWN ? 0x80u : 0u, uTime);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
        // Only the press is latched, and only while pads are enabled; GetPadState merges the latch
        // into its record and then clears it.
        for (PadSlot& slot : g_State.aPads)
            if (slot.pController && slot.nInstance == event.cbutton.which && g_State.bPadsEnabled)
                for (const PadButtonBit& bit : c_aPadButtonBits)
                    if (bit.eButton == event.cbutton.button)
                        slot.uPressed = static_cast<uint16_t>(slot.uPressed | bit.uBit);
        break;
    case SDL_CONTROLLERDEVICEADDED:
        AddPad(event.cdevice.which); // a device index here
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        RemovePad(event.cdevice.which); // an instance id here
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
        {
            // Cleared before the devices are told, and Acquire refuses until focus returns.
            // Regaining focus acquires nothing by itself.
            g_State.bFocus = false;
            for (XBufferedDevice* p = g_State.pDevices; p; p = p->GetNext())
                p->OnFocusLost();
        }
        else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
            g_State.bFocus = true;
        break;
    default:
        break;
    }
}

// Searches by instance id because device indices shift as joysticks come and go. The joystick is
// returned open, and the caller must close it.
SDL_Joystick* OpenJoystickByInstance(int32_t nInstance)
{
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == nInstance)
            return SDL_JoystickOpen(i);
    return nullptr;
}
} // namespace

uint32_t ScanCodeOfSdlScancode(uint32_t uSdlScancode)
{
    // Code 1 is Escape, whose SDL scancode is not 0, so an empty entry there means the tables are
    // not built yet. This lets the lookup work before Start.
    if (!g_State.auScancodeOfCode[1])
        BuildScanCodeTables();
    return uSdlScancode < SDL_NUM_SCANCODES ? g_State.auCodeOfScancode[uSdlScancode] : 0;
}

// Gives SDL's name of the key, such as "Return" for 0x1C, or an empty string for a code out of
// range or without a key.
const char* GetKeyName(uint32_t uScanCode)
{
    if (!g_State.auScancodeOfCode[1])
        BuildScanCodeTables();
    if (uScanCode >= kKeyCount || !g_State.auScancodeOfCode[uScanCode])
        return "";
    return SDL_GetScancodeName(static_cast<SDL_Scancode>(g_State.auScancodeOfCode[uScanCode]));
}

bool Start()
{
    // Later calls repeat the first call's result without trying again. A failed Start counts as
    // well and needs its own Stop.
    if (g_State.uStartCount++ > 0)
        return g_State.bSubsystemsStarted;
    g_State.bSubsystemsStarted = SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0;
    g_State.bFocus = true;
    g_State.bPadsEnabled = true;
    // Set even when the joystick subsystems failed, since keyboard and mouse events do not need
    // them.
    XSdlWindow::SetInputEventSink(&OnEvent, nullptr);
    if (g_State.bSubsystemsStarted)
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_IsGameController(i))
                AddPad(i);
    return g_State.bSubsystemsStarted;
}

void Stop()
{
    // A Stop without a matching Start does nothing, and the count cannot fall below zero.
    if (g_State.uStartCount == 0 || --g_State.uStartCount > 0)
        return;
    // The sink is removed before the slots are emptied, so no later event can fill them again.
    XSdlWindow::SetInputEventSink(nullptr, nullptr);
    for (PadSlot& slot : g_State.aPads)
    {
        if (slot.pController)
            SDL_GameControllerClose(slot.pController);
        slot = PadSlot();
    }
    if (g_State.bSubsystemsStarted)
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    g_State.bSubsystemsStarted = false;
}

bool HasFocus()
{
    return g_State.bFocus;
}

// Fills at most uMax entries and answers how many it wrote. The instance id in each is what Open
// expects for a joystick.
uint32_t EnumJoysticks(XJoystickInfo* pInfo, uint32_t uMax)
{
    if (!g_State.bSubsystemsStarted)
        return 0;
    uint32_t uCount = 0;
    for (int i = 0; i < SDL_NumJoysticks() && uCount < uMax; ++i)
    {
        const char* pszName = SDL_JoystickNameForIndex(i);
        pInfo[uCount++] = {SDL_JoystickGetDeviceInstanceID(i), SDL_IsGameController(i) == SDL_TRUE,
                           pszName ? pszName : ""};
    }
    return uCount;
}

// The queue has room for at least one entry, because its positions are taken modulo the capacity
// and a size of 0 would divide by zero.
XBufferedDevice::XBufferedDevice(DeviceKind kind, int32_t nInstance, uint32_t uBufferSize)
    : m_Kind(kind), m_nInstance(nInstance), m_pEntries(new XInputEntry[uBufferSize ? uBufferSize : 1]),
      m_uCapacity(uBufferSize ? uBufferSize : 1)
{
}

XBufferedDevice* XBufferedDevice::Open(DeviceKind kind, int32_t nInstance, uint32_t uBufferSize)
{
    SDL_Joystick* pJoystick = nullptr;
    if (kind == DeviceKind::kJoystick)
    {
        // A joystick needs the started subsystems and a connected device with this id; keyboard
        // and mouse open without either.
        if (!g_State.bSubsystemsStarted || !(pJoystick = OpenJoystickByInstance(nInstance)))
            return nullptr;
    }
    XBufferedDevice* pDevice = new XBufferedDevice(kind, nInstance, uBufferSize);
    pDevice->m_pJoystick = pJoystick;
    // From here on Deliver can find the device, but Append ignores entries until it is acquired.
    pDevice->m_pNext = g_State.pDevices;
    g_State.pDevices = pDevice;
    return pDevice;
}

XBufferedDevice::~XBufferedDevice()
{
    // Walks the links rather than the devices, so removing the first device needs no special case.
    for (XBufferedDevice** pp = &g_State.pDevices; *pp; pp = &(*pp)->m_pNext)
        if (*pp == this)
        {
            *pp = m_pNext;
            break;
        }
    // The haptic device was opened from the joystick, so it is closed first.
    if (m_pHaptic)
        SDL_HapticClose(static_cast<SDL_Haptic*>(m_pHaptic));
    if (m_pJoystick)
        SDL_JoystickClose(static_cast<SDL_Joystick*>(m_pJoystick));
    delete[] m_pEntries;
}

// Fails for a detached joystick and answers kInputLost while the window has no focus.
HRESULT XBufferedDevice::Acquire()
{
    if (GetStatus() != S_OK)
        return E_FAIL;
    if (!g_State.bFocus)
        return kInputLost;
    // Acquiring again while acquired keeps the unread entries. A fresh acquire starts with an
    // empty queue and cancels a loss not yet reported.
    if (!m_bAcquired)
    {
        m_bAcquired = true;
        m_bLost = false;
        m_uFirst = m_uCount = 0;
    }
    return S_OK;
}

// Throws away unread entries but leaves m_bLost alone, which OnFocusLost relies on.
void XBufferedDevice::Unacquire()
{
    m_bAcquired = false;
    m_uFirst = m_uCount = 0;
}

void XBufferedDevice::OnFocusLost()
{
    // Only a device that was acquired has a loss to report.
    if (m_bAcquired)
        m_bLost = true;
    Unacquire();
}

// Moves up to uMax of the oldest entries to the caller. After a focus loss it answers kInputLost
// once, then kNotAcquired until Acquire succeeds.
HRESULT XBufferedDevice::GetData(XInputEntry* pEntries, uint32_t uMax, uint32_t* puCount)
{
    *puCount = 0;
    if (m_bLost)
    {
        m_bLost = false;
        return kInputLost;
    }
    if (!m_bAcquired)
        return kNotAcquired;
    // A joystick unplugged while acquired is noticed here, and its unread entries are dropped.
    if (GetStatus() != S_OK)
    {
        Unacquire();
        return kInputLost;
    }
    // The queue is a ring: with capacity 4, first 3 and count 2, the entries at 3 and 0 are copied
    // and first becomes 1.
    uint32_t uCount = m_uCount < uMax ? m_uCount : uMax;
    for (uint32_t i = 0; i < uCount; ++i)
        pEntries[i] = m_pEntries[(m_uFirst + i) % m_uCapacity];
    m_uFirst = (m_uFirst + uCount) % m_uCapacity;
    m_uCount -= uCount;
    *puCount = uCount;
    return S_OK;
}

void XBufferedDevice::Append(uint32_t uOffset, uint32_t uData, uint32_t uTimeStamp)
{
    // A full queue keeps its oldest entries and drops the new one.
    if (!m_bAcquired || m_uCount == m_uCapacity)
        return;
    // The sequence number advances only for stored entries, starting at 1. An event that reaches
    // two devices takes a number in each.
    m_pEntries[(m_uFirst + m_uCount) % m_uCapacity] = {uOffset, uData, uTimeStamp, ++g_State.uSequence};
    ++m_uCount;
}

// Keyboard and mouse always count as attached; a joystick does until SDL reports it gone.
HRESULT XBufferedDevice::GetStatus() const
{
    if (m_Kind != DeviceKind::kJoystick)
        return S_OK;
    return SDL_JoystickGetAttached(static_cast<SDL_Joystick*>(m_pJoystick)) ? S_OK : E_FAIL;
}

const char* XBufferedDevice::GetName() const
{
    switch (m_Kind)
    {
    case DeviceKind::kKeyboard: return "Keyboard";
    case DeviceKind::kMouse: return "Mouse";
    default:
    {
        const char* pszName = SDL_JoystickName(static_cast<SDL_Joystick*>(m_pJoystick));
        return pszName ? pszName : "";
    }
    }
}

// Reads the keys held now from SDL, apart from the queue and whether the device is acquired. Held
// keys are 0x80, the rest 0, and all are 0 without the video subsystem.
void XBufferedDevice::GetKeys(uint8_t auKeys[kKeyCount]) const
{
    std::memset(auKeys, 0, kKeyCount);
    int nCount = 0;
    const Uint8* pKeys = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetKeyboardState(&nCount) : nullptr;
    for (int i = 0; pKeys && i < nCount; ++i)
        if (pKeys[i])
            if (uint32_t uCode = ScanCodeOfSdlScancode(static_cast<uint32_t>(i)))
                auKeys[uCode] = 0x80;
}

uint32_t XBufferedDevice::GetMouseButtons() const
{
    // With left and right held, bits 0 and 2 are set and the answer is 5. Buttons beyond
    // kMouseButtonCount are masked off.
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return 0;
    // SDL's mask has bit b - 1 for button b.
    return SDL_GetMouseState(nullptr, nullptr) & ((1u << kMouseButtonCount) - 1);
}

// Fills all three arrays completely: controls the joystick lacks read as 0, or as kHatCentred for
// hats, and so does everything on a device without a joystick.
void XBufferedDevice::GetJoystickState(int32_t anAxes[kJoystickAxisCount], uint32_t auHats[kJoystickHatCount],
                                       uint8_t auButtons[kJoystickButtonCount]) const
{
    SDL_Joystick* pJoystick = static_cast<SDL_Joystick*>(m_pJoystick);
    for (uint32_t k = 0; k < kJoystickAxisCount; ++k)
        anAxes[k] = pJoystick && static_cast<int>(k) < SDL_JoystickNumAxes(pJoystick)
                        ? SDL_JoystickGetAxis(pJoystick, static_cast<int>(k))
                        : 0;
    for (uint32_t h = 0; h < kJoystickHatCount; ++h)
        auHats[h] = pJoystick && static_cast<int>(h) < SDL_JoystickNumHats(pJoystick)
                        ? HatHundredths(SDL_JoystickGetHat(pJoystick, static_cast<int>(h)))
                        : kHatCentred;
    for (uint32_t b = 0; b < kJoystickButtonCount; ++b)
        auButtons[b] = pJoystick && static_cast<int>(b) < SDL_JoystickNumButtons(pJoystick) &&
                               SDL_JoystickGetButton(pJoystick, static_cast<int>(b))
                           ? 0x80
                           : 0;
}

// SDL scales every axis to the same 16-bit range, so only the axis's existence is checked. The
// outputs are left untouched on failure.
HRESULT XBufferedDevice::GetAxisRange(uint32_t uAxis, int32_t* pnMin, int32_t* pnMax) const
{
    SDL_Joystick* pJoystick = static_cast<SDL_Joystick*>(m_pJoystick);
    if (!pJoystick || static_cast<int>(uAxis) >= SDL_JoystickNumAxes(pJoystick))
        return E_FAIL;
    *pnMin = -32768;
    *pnMax = 32767;
    return S_OK;
}

namespace
{
SDL_HapticEffect ConstantForce(int32_t nMagnitude)
{
    SDL_HapticEffect effect;
    // The effect is a union, so it is cleared whole before the constant-force fields are set.
    std::memset(&effect, 0, sizeof(effect));
    effect.type = SDL_HAPTIC_CONSTANT;
    effect.constant.direction.type = SDL_HAPTIC_POLAR;
    effect.constant.direction.dir[0] = 0;
    // The force has no end of its own and runs until it is stopped. A magnitude of 5000 gives
    // level 16383, the fraction being cut off.
    effect.constant.length = SDL_HAPTIC_INFINITY;
    // 0..10000 onto SDL's 0..32767.
    effect.constant.level = static_cast<Sint16>(static_cast<int64_t>(nMagnitude) * 32767 / 10000);
    return effect;
}
} // namespace

HRESULT XBufferedDevice::CreateConstantForce(int32_t nMagnitude, int32_t* pnEffect)
{
    // The haptic side is opened by the first effect and then kept for later ones, until
    // ResetForces or the destructor closes it.
    if (!m_pHaptic && m_pJoystick)
        m_pHaptic = SDL_HapticOpenFromJoystick(static_cast<SDL_Joystick*>(m_pJoystick));
    SDL_Haptic* pHaptic = static_cast<SDL_Haptic*>(m_pHaptic);
    if (!pHaptic || !(SDL_HapticQuery(pHaptic) & SDL_HAPTIC_CONSTANT))
        return kUnsupported;
    SDL_HapticEffect effect = ConstantForce(nMagnitude);
    int nEffect = SDL_HapticNewEffect(pHaptic, &effect);
    if (nEffect < 0)
        return SDL_HapticNumEffectsPlaying(pHaptic) >= SDL_HapticNumEffects(pHaptic) ? kDeviceFull : E_FAIL;
    *pnEffect = nEffect;
    return S_OK;
}

// Changes the strength of an effect made by CreateConstantForce, keeping its id.
HRESULT XBufferedDevice::UpdateConstantForce(int32_t nEffect, int32_t nMagnitude)
{
    if (!m_pHaptic)
        return kUnsupported;
    SDL_HapticEffect effect = ConstantForce(nMagnitude);
    return SDL_HapticUpdateEffect(static_cast<SDL_Haptic*>(m_pHaptic), nEffect, &effect) == 0 ? S_OK : E_FAIL;
}

HRESULT XBufferedDevice::StartSolo(int32_t nEffect)
{
    if (!m_pHaptic)
        return kUnsupported;
    SDL_Haptic* pHaptic = static_cast<SDL_Haptic*>(m_pHaptic);
    // Stopping everything first leaves the given effect as the only one running.
    SDL_HapticStopAll(pHaptic);
    return SDL_HapticRunEffect(pHaptic, nEffect, 1) == 0 ? S_OK : E_FAIL;
}

HRESULT XBufferedDevice::ResetForces()
{
    if (!m_pHaptic)
        return kUnsupported;
    // Closing the haptic device removes its effects; it reopens on demand.
    SDL_HapticStopAll(static_cast<SDL_Haptic*>(m_pHaptic));
    SDL_HapticClose(static_cast<SDL_Haptic*>(m_pHaptic));
    // Effect ids from before are no longer valid. Until CreateConstantForce opens the device
    // again, the other force calls answer kUnsupported.
    m_pHaptic = nullptr;
    return S_OK;
}

// The slot number is checked before it is used as an index, so any value may be passed.
bool IsPadPresent(uint32_t uSlot)
{
    return uSlot < kPadSlotCount && g_State.aPads[uSlot].pController &&
           SDL_GameControllerGetAttached(g_State.aPads[uSlot].pController);
}

// Builds a record from the pad's current controls and the latched presses. While pads are disabled
// the record is all zero apart from its packet number.
bool GetPadState(uint32_t uSlot, XPadRecord* pRecord)
{
    if (!IsPadPresent(uSlot))
        return false;
    PadSlot& slot = g_State.aPads[uSlot];
    SDL_GameController* pPad = slot.pController;
    XPadRecord record = {};
    if (g_State.bPadsEnabled)
    {
        for (const PadButtonBit& bit : c_aPadButtonBits)
            if (SDL_GameControllerGetButton(pPad, bit.eButton))
                record.uButtons = static_cast<uint16_t>(record.uButtons | bit.uBit);
        // Adds the presses latched by OnEvent, so a quick tap shows up in exactly one reading.
        record.uButtons = static_cast<uint16_t>(record.uButtons | slot.uPressed);
        // Triggers 0..32767 onto 0..255, rounded.
        auto trigger = [pPad](SDL_GameControllerAxis eAxis) {
            int32_t nValue = SDL_GameControllerGetAxis(pPad, eAxis);
            // Negative readings count as released. Adding 16383, half the divisor, rounds to
            // nearest: 64 gives 0, 65 gives 1 and 32767 gives 255.
            nValue = nValue < 0 ? 0 : nValue;
            return static_cast<uint8_t>((nValue * 255 + 16383) / 32767);
        };
        record.uLeftTrigger = trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT);
        record.uRightTrigger = trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
        // SDL's sticks point down for positive Y; the record's point up.
        auto up = [](int32_t nValue) { return static_cast<int16_t>(nValue == -32768 ? 32767 : -nValue); };
        // X values pass unchanged. Y values are negated, and -32768 becomes 32767 because 32768
        // does not fit in 16 bits.
        record.nThumbLX = SDL_GameControllerGetAxis(pPad, SDL_CONTROLLER_AXIS_LEFTX);
        record.nThumbLY = up(SDL_GameControllerGetAxis(pPad, SDL_CONTROLLER_AXIS_LEFTY));
        record.nThumbRX = SDL_GameControllerGetAxis(pPad, SDL_CONTROLLER_AXIS_RIGHTX);
        record.nThumbRY = up(SDL_GameControllerGetAxis(pPad, SDL_CONTROLLER_AXIS_RIGHTY));
        // The unsigned difference stays right when the tick counter wraps around.
        if ((slot.uLeftMotor || slot.uRightMotor) && SDL_GetTicks() - slot.uRumbleTime > kRumbleRenewMilliseconds)
            ApplyRumble(slot);
    }
    // Cleared even while pads are disabled, so an old press cannot surface once they are enabled.
    slot.uPressed = 0;
    // The old packet number is copied in before the comparison, so only a change in the controls
    // makes the records differ. From packet 7, a new press gives 8, and reading again with nothing
    // changed stays at 8.
    record.uPacket = slot.LastRecord.uPacket;
    if (std::memcmp(&record, &slot.LastRecord, sizeof(record)) != 0)
        ++record.uPacket;
    slot.LastRecord = record;
    *pRecord = record;
    return true;
}

// The speeds are stored even while pads are disabled; the motors then stay still until EnablePads
// turns them on.
HRESULT SetPadState(uint32_t uSlot, uint16_t uLeftMotor, uint16_t uRightMotor)
{
    if (uSlot >= kPadSlotCount || !g_State.aPads[uSlot].pController)
        return E_FAIL;
    PadSlot& slot = g_State.aPads[uSlot];
    slot.uLeftMotor = uLeftMotor;
    slot.uRightMotor = uRightMotor;
    ApplyRumble(slot);
    return S_OK;
}

void EnablePads(bool bEnable)
{
    if (g_State.bPadsEnabled == bEnable)
        return;
    // The flag must change before the loop, because ApplyRumble reads it to choose between the
    // stored speeds and zero.
    g_State.bPadsEnabled = bEnable;
    for (PadSlot& slot : g_State.aPads)
        if (slot.pController && (slot.uLeftMotor || slot.uRightMotor))
            ApplyRumble(slot);
}
} // namespace XPlatformInput

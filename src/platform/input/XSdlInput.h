// The machine's input hardware as the engine's input devices expect to find
// it, over SDL2: the system keyboard, the system mouse and every joystick as
// buffered devices that hand out their changes as entries (the element's
// offset in the device's data format and its new value), oldest first; the
// game-controller pads in four fixed slots read as whole records; rumble.
// Nothing above this folder includes an SDL header.
//
// Events come from the window's event pump (XSdlWindow::PumpEvents), which
// hands every event to this layer after the window has taken its own: there
// is one queue and one place that drains it.
#pragma once

#include <cstdint>

#include "xbase/XTypes.h"

namespace XPlatformInput
{
// Results beyond the engine's common codes.
constexpr HRESULT kInputLost = MakeResult(0x8007001Eu);   // focus went away: the buffer was lost
constexpr HRESULT kNotAcquired = MakeResult(0x8007000Cu); // read before Acquire (or after a loss)
constexpr HRESULT kDeviceFull = MakeResult(0x80040201u);  // no room for another force effect
constexpr HRESULT kUnsupported = MakeResult(0x80004001u); // the device cannot do that

// One buffered change.
struct XInputEntry
{
    uint32_t uOffset;
    uint32_t uData;
    uint32_t uTimeStamp; // SDL's milliseconds
    uint32_t uSequence;  // grows by one per entry across all devices
};

// Data formats. Keyboard: the offset is the key's scan code (the set-1
// numbers, extended keys with 0x80 added), data 0x80 down, 0 up.
// Mouse: X, Y and wheel deltas at 0, 4 and 8 (signed; the wheel moves 120 per
// notch), buttons from 12 (left, middle, right, then the extra buttons).
// Joystick: axis k at 4k (signed, -32768..32767), hat h at 32 + 4h (the
// direction in hundredths of a degree clockwise from up, 0xFFFFFFFF
// centred), button b at 48 + b.
constexpr uint32_t kMouseOffsetX = 0, kMouseOffsetY = 4, kMouseOffsetWheel = 8, kMouseOffsetButton0 = 12;
constexpr uint32_t kMouseButtonCount = 8, kMouseAxisCount = 3;
constexpr int32_t kWheelDelta = 120;
constexpr uint32_t kJoystickAxisCount = 8, kJoystickHatCount = 4, kJoystickButtonCount = 32;
constexpr uint32_t kJoystickOffsetHat0 = 32, kJoystickOffsetButton0 = 48;
constexpr uint32_t kHatCentred = 0xFFFFFFFFu;
constexpr uint32_t kKeyCount = 256;

// The scan code of an SDL scancode; 0 for keys the keyboard format lacks.
uint32_t ScanCodeOfSdlScancode(uint32_t uSdlScancode);
// The display name of a scan code ("" when it names no key).
const char* GetKeyName(uint32_t uScanCode);

// Starts SDL's joystick and game-controller subsystems and takes the event
// pump's input sink; counted, every Start is paired with a Stop. False when
// SDL refused (keyboard and mouse still work once a window is open).
bool Start();
void Stop();

// The engine's window has the input focus: false from a focus-lost event
// of the window until the next focus-gained event.
bool HasFocus();

class XBufferedDevice;

// A joystick at start: its SDL instance id, whether SDL's game-controller
// API knows it (then it is read as a pad slot instead), and its name.
struct XJoystickInfo
{
    int32_t nInstance;
    bool bIsPad;
    const char* pszName;
};
// Up to uMax joysticks in SDL's order; the count found.
uint32_t EnumJoysticks(XJoystickInfo* pInfo, uint32_t uMax);

enum class DeviceKind
{
    kKeyboard,
    kMouse,
    kJoystick
};

// A buffered device. It collects entries only while acquired; losing the
// focus unacquires every device and makes its next read answer kInputLost.
class XBufferedDevice
{
public:
    // nInstance names the joystick (ignored for keyboard and mouse); null
    // when no such joystick exists. uBufferSize entries are kept between
    // reads: further changes are lost, as they are on an overflowing device.
    static XBufferedDevice* Open(DeviceKind kind, int32_t nInstance, uint32_t uBufferSize);
    ~XBufferedDevice();
    XBufferedDevice(const XBufferedDevice&) = delete;
    XBufferedDevice& operator=(const XBufferedDevice&) = delete;

    // Fails with kInputLost while another window has the focus, E_FAIL when
    // the joystick is gone.
    HRESULT Acquire();
    void Unacquire();
    // Moves up to uMax entries out, oldest first.
    HRESULT GetData(XInputEntry* pEntries, uint32_t uMax, uint32_t* puCount);
    // S_OK while the device is attached.
    HRESULT GetStatus() const;
    const char* GetName() const;

    // Current state, for the first reading after opening.
    void GetKeys(uint8_t auKeys[kKeyCount]) const;       // 0x80 while down
    uint32_t GetMouseButtons() const;                    // bit b: button b down
    void GetJoystickState(int32_t anAxes[kJoystickAxisCount], uint32_t auHats[kJoystickHatCount],
                          uint8_t auButtons[kJoystickButtonCount]) const;
    // The range of axis k; E_FAIL when the joystick lacks that axis.
    HRESULT GetAxisRange(uint32_t uAxis, int32_t* pnMin, int32_t* pnMax) const;

    // Force feedback: one constant force (magnitude 0..10000 over the X and
    // Y axes, endless). E_FAIL or kUnsupported without force feedback.
    HRESULT CreateConstantForce(int32_t nMagnitude, int32_t* pnEffect);
    HRESULT UpdateConstantForce(int32_t nEffect, int32_t nMagnitude);
    // Starts the effect once, stopping every other effect of the device.
    HRESULT StartSolo(int32_t nEffect);
    // Stops and removes every effect.
    HRESULT ResetForces();

    // The sink's entry points (internal to this layer).
    void Append(uint32_t uOffset, uint32_t uData, uint32_t uTimeStamp);
    void OnFocusLost();
    DeviceKind GetKind() const { return m_Kind; }
    int32_t GetInstance() const { return m_nInstance; }
    XBufferedDevice* GetNext() const { return m_pNext; }

private:
    XBufferedDevice(DeviceKind kind, int32_t nInstance, uint32_t uBufferSize);

    DeviceKind m_Kind;
    int32_t m_nInstance;
    void* m_pJoystick = nullptr; // SDL_Joystick
    void* m_pHaptic = nullptr;   // SDL_Haptic
    XInputEntry* m_pEntries;
    uint32_t m_uCapacity;
    uint32_t m_uFirst = 0;
    uint32_t m_uCount = 0;
    bool m_bAcquired = false;
    bool m_bLost = false;
    XBufferedDevice* m_pNext = nullptr;
};

// The pads: four slots filled in the order SDL's game-controller API finds
// pads, a pad keeping its slot until it goes.
constexpr uint32_t kPadSlotCount = 4;

// A pad's reading. Buttons: bit values of the pad record (d-pad up 0x0001,
// down 0x0002, left 0x0004, right 0x0008, start 0x0010, back 0x0020, thumbs
// 0x0040 and 0x0080, shoulders 0x0100 and 0x0200, A 0x1000, B 0x2000, X
// 0x4000, Y 0x8000); triggers 0..255; sticks -32768..32767 with up positive.
// The packet number changes whenever the rest of the record does.
struct XPadRecord
{
    uint32_t uPacket;
    uint16_t uButtons;
    uint8_t uLeftTrigger;
    uint8_t uRightTrigger;
    int16_t nThumbLX;
    int16_t nThumbLY;
    int16_t nThumbRX;
    int16_t nThumbRY;
};

// False when no pad is in the slot. While pads are disabled a present pad
// reads as centred with nothing pressed. A button that went down since the
// last reading reads as down once, even when it is already up again: a
// reading is the device's frame, and a short press must not fall between two.
bool GetPadState(uint32_t uSlot, XPadRecord* pRecord);
// Whether a pad is in the slot; it takes no reading.
bool IsPadPresent(uint32_t uSlot);
// Motor speeds 0..65535 (left: low frequency, right: high frequency), kept
// until changed. E_FAIL when no pad is in the slot.
HRESULT SetPadState(uint32_t uSlot, uint16_t uLeftMotor, uint16_t uRightMotor);
// Disabling also stops the motors.
void EnablePads(bool bEnable);
} // namespace XPlatformInput

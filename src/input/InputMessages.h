// The input service's messages. Like every message they are built in the
// message pool and never destroyed one by one (see xapp/Message.h).
#pragma once

#include <cstdint>

#include "xapp/Message.h"

// A key by scan code; pressed 1 down, 0 up.
class KeyboardMessage : public Message
{
public:
    KeyboardMessage(uint32_t uKey, uint8_t uPressed) : Message(kMsgKeyboard), m_uKey(uKey), m_uPressed(uPressed) {}
    uint32_t GetKey() const { return m_uKey; }
    bool IsPressed() const { return m_uPressed != 0; }

private:
    uint32_t m_uKey;
    uint8_t m_uPressed;
};

// A device's status (connected 0, lost 1, not connected 2): id 4098 for the
// keyboard, 4099 for a pad, 4100 for the mouse.
class StatusMessage : public Message
{
public:
    StatusMessage(uint16_t uMsgId, uint32_t uDeviceIndex, int32_t nStatus, int32_t nValue)
        : Message(uMsgId), m_uDeviceIndex(uDeviceIndex), m_nStatus(nStatus), m_nValue(nValue)
    {
    }
    uint32_t GetDeviceIndex() const { return m_uDeviceIndex; }
    int32_t GetStatus() const { return m_nStatus; }
    int32_t GetValue() const { return m_nValue; }

private:
    uint32_t m_uDeviceIndex;
    int32_t m_nStatus;
    int32_t m_nValue;
};

class JoystickButtonMessage : public Message
{
public:
    JoystickButtonMessage(uint32_t uDeviceIndex, uint8_t uButton, uint8_t uPressed)
        : Message(kMsgJoystickButton), m_uDeviceIndex(uDeviceIndex), m_uButton(uButton), m_uPressed(uPressed)
    {
    }
    uint32_t GetDeviceIndex() const { return m_uDeviceIndex; }
    uint32_t GetButton() const { return m_uButton; }
    bool IsPressed() const { return m_uPressed != 0; }

private:
    uint32_t m_uDeviceIndex;
    uint8_t m_uButton;
    uint8_t m_uPressed;
};

// The value is after the service's dead zone, in -1..1.
class JoystickAxisMessage : public Message
{
public:
    JoystickAxisMessage(uint32_t uDeviceIndex, uint32_t uAxis, float fValue)
        : Message(kMsgJoystickAxis), m_uDeviceIndex(uDeviceIndex), m_uAxis(uAxis), m_fValue(fValue)
    {
    }
    uint32_t GetDeviceIndex() const { return m_uDeviceIndex; }
    uint32_t GetAxis() const { return m_uAxis; }
    float GetValue() const { return m_fValue; }

private:
    uint32_t m_uDeviceIndex;
    uint32_t m_uAxis;
    float m_fValue;
};

// The mouse device's message shares its id and layout with the window's
// mouse event: kind 0 move, 2 button down, 3 button up, 4 wheel; the raw
// movement in counts in the x and y words, then the accumulated position in
// -1..1 and the scaled wheel movement in the three floats.
class MouseEventMessage : public Win32MouseEvent
{
public:
    static constexpr uint32_t kMove = 0, kButtonDown = 2, kButtonUp = 3, kWheel = 4;
    int16_t GetDx() const { return m_nX; }
    int16_t GetDy() const { return m_nY; }
    float GetX() const { return m_afValues[0]; }
    float GetY() const { return m_afValues[1]; }
    float GetWheel() const { return m_afValues[2]; }
};

// A hat's angle in radians clockwise from up; negative when centred.
class JoystickPovMessage : public Message
{
public:
    JoystickPovMessage(uint32_t uDeviceIndex, uint32_t uPov, float fAngle)
        : Message(kMsgJoystickPov), m_uDeviceIndex(uDeviceIndex), m_uPov(uPov), m_fAngle(fAngle)
    {
    }
    uint32_t GetDeviceIndex() const { return m_uDeviceIndex; }
    uint32_t GetPov() const { return m_uPov; }
    float GetAngle() const { return m_fAngle; }
    // 0 centred; else 1 (up) to 8 (up-left) clockwise, each the 45-degree
    // sector centred on its direction.
    uint32_t GetDirection() const;

private:
    uint32_t m_uDeviceIndex;
    uint32_t m_uPov;
    float m_fAngle;
};

class PointerEventMessage : public Message
{
public:
    PointerEventMessage() : Message(kMsgPointerEvent) {}
    float m_afValues[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t m_uDeviceIndex = 0;
};

class AccelerometerEventMessage : public Message
{
public:
    AccelerometerEventMessage() : Message(kMsgAccelerometerEvent) {}
    float m_afValues[3] = {0.0f, 0.0f, 0.0f};
    uint8_t m_uElementIndex = 0;
    uint8_t m_uDeviceIndex = 0;
};

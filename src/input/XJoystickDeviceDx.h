// A joystick that SDL's game-controller API does not know, as a buffered pad
// (device type 2). Its elements share the pads' numbering: buttons 0-31 are
// the device's, its four hats become the direction buttons 32-47 (32 + 4 x
// hat + direction: up, right, down, left), and its eight axes (X, Y, Z, the
// three rotations, two sliders) are normalised from their range to -1..1.
#pragma once

#include <cstdint>

#include "input/XKeyboardDeviceDx.h"

class XJoystickDeviceDx : public XBufferedInputDevice
{
    QOR_DECLARE_CLASS(XJoystickDeviceDx)
    QOR_BEGIN_INTERFACE_MAP(XJoystickDeviceDx)
        QOR_INTERFACE_ENTRY(IQorInputDevice)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    static constexpr uint32_t kButtonCount = 48, kAxisCount = 8, kHatCount = 4;

    XJoystickDeviceDx();
    ~XJoystickDeviceDx() override;
    // Opens the joystick with this SDL instance id and reads its state.
    HRESULT Init(int32_t nInstance, uint32_t uDeviceIndex);
    HRESULT Update(IXDeviceState** ppState) override;
    uint32_t GetDeviceType() override { return kDeviceType_Pad; }
    HRESULT GetElementName(uint32_t uElementType, uint32_t uElementIndex, XString* pName) override;
    // A constant force whose magnitude grows with both arguments (heavy
    // twice as much as light) within the vibration range.
    HRESULT SetVibration(uint32_t uLight, uint32_t uHeavy) override;
    HRESULT StopVibration() override { return SetVibration(0, 0); }
    void SetVibrationRange(float fMinimum, float fMaximum);

    // The force magnitude (0..10000) for the arguments' low bytes.
    static int32_t VibrationMagnitude(float fMinimum, float fMaximum, uint32_t uLight, uint32_t uHeavy);
    // A raw axis value within its range onto -1..1; 0 for an empty range.
    static float NormaliseAxis(int32_t nValue, int32_t nMinimum, int32_t nMaximum);
    // The four direction flags (up, right, down, left) of a hat angle in
    // radians; all clear for -1 (centred).
    static void HatDirections(float fAngle, uint8_t auFlags[4]);

private:
    // Every entry read can bring one appended entry per hat direction that
    // changed: the buffer holds the worst case.
    static constexpr uint32_t kWorkBufferSize = kInputReadBufferSize * 5;

    XPlatformInput::XInputEntry m_aReadBuffer[kWorkBufferSize];
    int32_t m_anAxisMin[kAxisCount] = {};
    int32_t m_anAxisMax[kAxisCount] = {};
    uint8_t m_auHatFlags[kHatCount][4] = {};
    uint8_t m_auPreviousHatFlags[kHatCount][4] = {};
    float m_fVibrationMin = 0.0f;
    float m_fVibrationMax = 1.0f;
    // The one force effect, reused by every later SetVibration (-1: none).
    int32_t m_nEffect = -1;
};

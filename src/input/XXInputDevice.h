// A pad that SDL's game-controller API knows, read through one of the four
// fixed pad slots (device type 2). The same numbering as the joysticks:
// buttons 0 X, 1 A, 2 B, 3 Y, 4 and 5 the shoulders, 8 Back, 9 Start, 10 and
// 11 the thumbs, 32-35 the d-pad (up, right, down, left); axes 0 and 1 the
// left stick, 3 and 4 the right stick (Y pointing down), 6 and 7 the
// triggers; 2 and 5 stay at 0.
#pragma once

#include <cstdint>

#include "input/QorInputDevice.h"
#include "platform/input/XSdlInput.h"

class XXInputDevice : public XInputDeviceCore
{
    QOR_DECLARE_CLASS(XXInputDevice)
    QOR_BEGIN_INTERFACE_MAP(XXInputDevice)
        QOR_INTERFACE_ENTRY(IQorInputDevice)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    static constexpr uint32_t kButtonCount = 36, kAxisCount = 8;
    static constexpr int32_t kLeftThumbDeadZone = 7849, kRightThumbDeadZone = 8689;
    static constexpr uint32_t kTriggerThreshold = 30;

    // A record's elements.
    struct Elements
    {
        uint8_t auButtons[kButtonCount];
        float afAxes[kAxisCount];
    };
    static void DecodePadState(const XPlatformInput::XPadRecord& record, Elements* pElements);
    // A stick value: 0 inside the dead zone, else v / 32767 (the range is not
    // rescaled, so values just outside start near 0.24).
    static float NormaliseThumb(int32_t nValue, int32_t nDeadZone);
    // A trigger byte: 0 up to the threshold, else t / 255.
    static float NormaliseTrigger(uint32_t uValue);

    // The pad slot and the device index of slot 0; cannot fail.
    HRESULT Init(uint32_t uUser, uint32_t uBaseDeviceIndex);
    HRESULT Update(IXDeviceState** ppState) override;
    uint32_t GetDeviceType() override { return kDeviceType_Pad; }
    bool IsConnected() override;
    HRESULT SetVibration(uint32_t uLight, uint32_t uHeavy) override;
    HRESULT StopVibration() override;
    HRESULT Reserved1() override { return S_OK; }
    HRESULT Reserved2() override { return S_OK; }
    HRESULT ReleaseAll() override;
    bool IsXInputPad() override { return true; }
    // Kept, not used: the pad's motors take the speeds as given.
    void SetVibrationRange(float fMinimum, float fMaximum);

private:
    // Reports every element that differs between the stored record and this
    // one (watches first, then callbacks) and stores it.
    void ReportChanges(const XPlatformInput::XPadRecord& record);

    uint32_t m_uUser = 0;
    uint32_t m_uBaseDeviceIndex = 0;
    XPlatformInput::XPadRecord m_Record = {};
    float m_fVibrationMin = 0.0f;
    float m_fVibrationMax = 1.0f;
};

// The system keyboard and the system mouse as buffered input devices. The
// keyboard reports keys by scan code (1 Escape, 28 Enter, 57 Space, ...),
// its button array indexed by the same codes; the mouse reports relative X,
// Y and wheel movement as diffs 0, 1 and 2 and its buttons (0 left, 1
// middle, 2 right, then the extra buttons).
#pragma once

#include <cstdint>

#include "input/QorInputDevice.h"
#include "input/XDeviceState.h"
#include "platform/input/XSdlInput.h"

// Entries read per update: the device buffers this many between updates.
constexpr uint32_t kInputReadBufferSize = 50;

// Keyboard, mouse and joystick: a buffered platform device, its read buffer
// and the state record.
class XBufferedInputDevice : public XInputDeviceCore, public XDeviceState
{
public:
    ~XBufferedInputDevice() override;
    IXDeviceState* GetState() override { return this; }
    bool IsConnected() override;
    HRESULT GetName(XString* pName) override;
    HRESULT ReservedA(uint32_t uArg1, uint32_t uArg2) override { return S_OK; }
    HRESULT ReservedB(uint32_t uArg1, uint32_t uArg2) override { return S_OK; }
    HRESULT Reserved1() override { return S_OK; }
    HRESULT Reserved2() override { return S_OK; }
    HRESULT ReleaseAll() override { return ReleaseAllOf(this); }
    // Keyboards and mice have no motors.
    HRESULT SetVibration(uint32_t uLight, uint32_t uHeavy) override { return S_OK; }
    HRESULT StopVibration() override { return S_OK; }

protected:
    // Opens the platform device and acquires it; the failure is answered.
    HRESULT Open(XPlatformInput::DeviceKind kind, int32_t nInstance, uint32_t uDeviceIndex);
    // The looked-up name, or the fallback when there is none; S_OK only
    // when the device has the element.
    HRESULT NameElement(const char* pszName, bool bHasElement, uint32_t uElementType, uint32_t uElementIndex,
                        XString* pName);

    XPlatformInput::XBufferedDevice* m_pDevice = nullptr;
};

class XKeyboardDeviceDx : public XBufferedInputDevice
{
    QOR_DECLARE_CLASS(XKeyboardDeviceDx)
    QOR_BEGIN_INTERFACE_MAP(XKeyboardDeviceDx)
        QOR_INTERFACE_ENTRY(IQorInputDevice)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    XKeyboardDeviceDx();
    // Opens the system keyboard and reads which keys are down (0x80 each).
    HRESULT Init(uint32_t uDeviceIndex);
    HRESULT Update(IXDeviceState** ppState) override;
    uint32_t GetDeviceType() override { return kDeviceType_Keyboard; }
    HRESULT GetElementName(uint32_t uElementType, uint32_t uElementIndex, XString* pName) override;

private:
    XPlatformInput::XInputEntry m_aReadBuffer[kInputReadBufferSize];
};

class XMouseDeviceDx : public XBufferedInputDevice
{
    QOR_DECLARE_CLASS(XMouseDeviceDx)
    QOR_BEGIN_INTERFACE_MAP(XMouseDeviceDx)
        QOR_INTERFACE_ENTRY(IQorInputDevice)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    XMouseDeviceDx();
    // Opens the system mouse: eight buttons, X, Y and the wheel.
    HRESULT Init(uint32_t uDeviceIndex);
    HRESULT Update(IXDeviceState** ppState) override;
    uint32_t GetDeviceType() override { return kDeviceType_Mouse; }
    HRESULT GetElementName(uint32_t uElementType, uint32_t uElementIndex, XString* pName) override;

private:
    XPlatformInput::XInputEntry m_aReadBuffer[kInputReadBufferSize];
};

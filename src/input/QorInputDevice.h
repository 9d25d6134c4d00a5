// The input device base class, and the part every real device shares: its
// listeners, its device index and its connection state.
#pragma once

#include <cstdint>
#include <vector>

#include "input/IQorInputDevice.h"
#include "xbase/QorObject.h"

class XDeviceState;

namespace XPlatformInput
{
class XBufferedDevice;
struct XInputEntry;
} // namespace XPlatformInput

// Answers what a device that does nothing answers: E_NOTIMPL, type
// kDeviceType_Any, never connected. The owner and slot words work alike in
// every device.
class QorInputDevice : public QorObject<IQorInputDevice, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(QorInputDevice)
    QOR_BEGIN_INTERFACE_MAP(QorInputDevice)
        QOR_INTERFACE_ENTRY(IQorInputDevice)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    HRESULT Update(IXDeviceState** ppState) override;
    HRESULT AddElementWatch(XDeviceCallback pfnCallback, const XDeviceEvent* pFilter) override { return E_NOTIMPL; }
    HRESULT RemoveElementWatch(XDeviceCallback pfnCallback, const XDeviceEvent* pFilter) override { return E_NOTIMPL; }
    HRESULT AddCallback(XDeviceCallback pfnCallback) override { return E_NOTIMPL; }
    HRESULT RemoveCallback(XDeviceCallback pfnCallback) override { return E_NOTIMPL; }
    IXDeviceState* GetState() override { return nullptr; }
    uint32_t GetDeviceType() override { return kDeviceType_Any; }
    bool IsConnected() override { return false; }
    HRESULT GetElementName(uint32_t uElementType, uint32_t uElementIndex, XString* pName) override { return E_NOTIMPL; }
    HRESULT GetName(XString* pName) override { return E_NOTIMPL; }
    HRESULT ReservedA(uint32_t uArg1, uint32_t uArg2) override { return E_NOTIMPL; }
    HRESULT ReservedB(uint32_t uArg1, uint32_t uArg2) override { return E_NOTIMPL; }
    HRESULT SetVibration(uint32_t uLight, uint32_t uHeavy) override { return E_NOTIMPL; }
    HRESULT StopVibration() override { return E_NOTIMPL; }
    HRESULT Reserved1() override { return E_NOTIMPL; }
    HRESULT Reserved2() override { return E_NOTIMPL; }
    HRESULT ReleaseAll() override { return E_NOTIMPL; }
    bool IsXInputPad() override { return false; }

    HRESULT SetOwner(int32_t nOwner) override;
    int32_t GetOwner() override { return m_nOwner; }
    HRESULT SetOwnerAndSlot(int32_t nOwner, int32_t nSlot) override;
    HRESULT SetSlot(int32_t nSlot) override;
    int32_t GetSlot() override { return m_nSlot; }
    void ReserveSlot() override { m_nSlot = kSlotReserved; }
    void FreeSlot() override { m_nSlot = kSlotFree; }
    bool IsSlotFree() override { return m_nSlot == kSlotFree; }
    bool IsSlotAssigned() override { return m_nSlot >= 0; }

    static constexpr int32_t kSlotFree = -1, kSlotReserved = -2;

private:
    int32_t m_nOwner = -1;
    int32_t m_nSlot = kSlotFree;
};

// Listeners, device index and connection state of a real device.
class XInputDeviceCore : public QorInputDevice
{
public:
    HRESULT AddElementWatch(XDeviceCallback pfnCallback, const XDeviceEvent* pFilter) override;
    HRESULT RemoveElementWatch(XDeviceCallback pfnCallback, const XDeviceEvent* pFilter) override;
    HRESULT AddCallback(XDeviceCallback pfnCallback) override;
    HRESULT RemoveCallback(XDeviceCallback pfnCallback) override;
    uint32_t GetDeviceIndex() const { return m_uDeviceIndex; }

protected:
    enum Connection : uint8_t
    {
        kConnectionConnected = 0,
        kConnectionLost = 1,
        kConnectionUnknown = 2,
        kConnectionDisconnected = 3,
    };

    // Hands the event to every callback, in registration order.
    void Report(const XDeviceEvent& event);
    // Reports the status (its own device type and index) and moves the
    // connection state, unless the device is in that state already.
    void ReportStatus(uint32_t uStatus);
    // Calls the watch with the element's new value stored in its event.
    void FireWatch(size_t uWatch, uint32_t uValue);
    // Reading a buffered device: a failure reports the loss once and, unless
    // the focus went away, re-acquires the device and reads again; success
    // reports the connection once. The failure is answered.
    HRESULT ReadEntries(XPlatformInput::XBufferedDevice* pDevice, XPlatformInput::XInputEntry* pEntries,
                        uint32_t uMax, uint32_t* puCount);
    // The shared ReleaseAll of devices with a state record.
    HRESULT ReleaseAllOf(XDeviceState* pState);
    // "Button 12", "Axis 3", "Diff 2", "POV 0": the name of an element the
    // device has no name for. E_FAIL (reported) for other element types.
    static HRESULT FallbackElementName(uint32_t uElementType, uint32_t uElementIndex, XString* pName);

    std::vector<XElementWatch> m_Watches;
    std::vector<XDeviceCallback> m_Callbacks;
    uint32_t m_uDeviceIndex = 0;
    Connection m_Connection = kConnectionUnknown;
};

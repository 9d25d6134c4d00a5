// The input device manager: the one owner of the keyboard, the mouse and the
// pads. At construction it makes one device per physical device (keyboard
// 0, mouse 1, then every joystick SDL's game-controller API does not know,
// then four pad slots), keeps a list of which of them count as connected,
// polls the connected ones once per frame, and routes callbacks and element
// watches to devices by device type and controller index.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "input/IQorInputDevice.h"
#include "xbase/QorObject.h"

class IQorInputDeviceManager : public IXTypedObject
{
public:
    // 0, or the last failure of a device.
    virtual HRESULT Update() = 0;
    virtual HRESULT RefreshConnectedDevices(bool bIncremental) = 0;
    // The connected list (null entries for absent devices); null when empty.
    virtual IQorInputDevice** GetConnectedDevices(uint32_t* puCount) = 0;
    // The filter's device index holds the controller index.
    virtual HRESULT AddElementWatch(XDeviceCallback pfnCallback, const XDeviceEvent* pFilter) = 0;
    virtual HRESULT RemoveElementWatch(XDeviceCallback pfnCallback, const XDeviceEvent* pFilter) = 0;
    virtual HRESULT AddDeviceCallback(XDeviceCallback pfnCallback, uint32_t uDeviceType) = 0;
    virtual HRESULT RemoveDeviceCallback(XDeviceCallback pfnCallback, uint32_t uDeviceType) = 0;
    virtual HRESULT GetDeviceState(uint32_t uDeviceType, uint32_t uControllerIndex, IXDeviceState** ppState) = 0;
    virtual HRESULT GetElementName(uint32_t uDeviceType, uint32_t uControllerIndex, uint32_t uElementType,
                                   uint32_t uElementIndex, XString* pName) = 0;
    virtual HRESULT GetDeviceName(uint32_t uDeviceType, uint32_t uControllerIndex, XString* pName) = 0;
    virtual HRESULT StopAllVibration() = 0;
    virtual HRESULT BroadcastReserved1() = 0;
    virtual HRESULT BroadcastReserved2() = 0;
    // Null when that device is not connected.
    virtual IQorInputDevice* GetConnectedDevice(uint32_t uDeviceIndex) = 0;
    // How many slots from 0 up are assigned to connected devices, minus 1.
    virtual int32_t GetHighestContiguousSlot() = 0;
};
QOR_DECLARE_IID(IQorInputDeviceManager, IID_IQorInputDeviceManager);

// The base: polls what GetConnectedDevices returns (nothing here) and
// answers E_NOTIMPL for the rest.
class QorInputDeviceManager : public QorObject<IQorInputDeviceManager, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(QorInputDeviceManager)
    QOR_BEGIN_INTERFACE_MAP(QorInputDeviceManager)
        QOR_INTERFACE_ENTRY(IQorInputDeviceManager)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    HRESULT Update() override;
    HRESULT RefreshConnectedDevices(bool bIncremental) override { return E_NOTIMPL; }
    IQorInputDevice** GetConnectedDevices(uint32_t* puCount) override;
    HRESULT AddElementWatch(XDeviceCallback pfnCallback, const XDeviceEvent* pFilter) override { return E_NOTIMPL; }
    HRESULT RemoveElementWatch(XDeviceCallback pfnCallback, const XDeviceEvent* pFilter) override { return E_NOTIMPL; }
    HRESULT AddDeviceCallback(XDeviceCallback pfnCallback, uint32_t uDeviceType) override { return E_NOTIMPL; }
    HRESULT RemoveDeviceCallback(XDeviceCallback pfnCallback, uint32_t uDeviceType) override { return E_NOTIMPL; }
    HRESULT GetDeviceState(uint32_t uDeviceType, uint32_t uControllerIndex, IXDeviceState** ppState) override
    {
        return E_NOTIMPL;
    }
    HRESULT GetElementName(uint32_t uDeviceType, uint32_t uControllerIndex, uint32_t uElementType,
                           uint32_t uElementIndex, XString* pName) override
    {
        return E_NOTIMPL;
    }
    HRESULT GetDeviceName(uint32_t uDeviceType, uint32_t uControllerIndex, XString* pName) override
    {
        return E_NOTIMPL;
    }
    HRESULT StopAllVibration() override { return E_NOTIMPL; }
    HRESULT BroadcastReserved1() override { return E_NOTIMPL; }
    HRESULT BroadcastReserved2() override { return E_NOTIMPL; }
    IQorInputDevice* GetConnectedDevice(uint32_t uDeviceIndex) override { return nullptr; }
    int32_t GetHighestContiguousSlot() override;
};

class QorInputDeviceManagerDx : public QorInputDeviceManager
{
    QOR_DECLARE_CLASS(QorInputDeviceManagerDx)
    QOR_BEGIN_INTERFACE_MAP(QorInputDeviceManagerDx)
        QOR_INTERFACE_ENTRY(IQorInputDeviceManager)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    QorInputDeviceManagerDx();
    ~QorInputDeviceManagerDx() override;

    HRESULT Update() override;
    HRESULT RefreshConnectedDevices(bool bIncremental) override;
    IQorInputDevice** GetConnectedDevices(uint32_t* puCount) override;
    HRESULT AddElementWatch(XDeviceCallback pfnCallback, const XDeviceEvent* pFilter) override;
    HRESULT RemoveElementWatch(XDeviceCallback pfnCallback, const XDeviceEvent* pFilter) override;
    HRESULT AddDeviceCallback(XDeviceCallback pfnCallback, uint32_t uDeviceType) override;
    HRESULT RemoveDeviceCallback(XDeviceCallback pfnCallback, uint32_t uDeviceType) override;
    HRESULT GetDeviceState(uint32_t uDeviceType, uint32_t uControllerIndex, IXDeviceState** ppState) override;
    HRESULT GetElementName(uint32_t uDeviceType, uint32_t uControllerIndex, uint32_t uElementType,
                           uint32_t uElementIndex, XString* pName) override;
    HRESULT GetDeviceName(uint32_t uDeviceType, uint32_t uControllerIndex, XString* pName) override;
    HRESULT StopAllVibration() override;
    HRESULT BroadcastReserved1() override;
    HRESULT BroadcastReserved2() override;
    IQorInputDevice* GetConnectedDevice(uint32_t uDeviceIndex) override;

    // The platform overlay opened (true) or closed: while it is shown no
    // device is read, and the first update after it opens releases every
    // held element. May be called from another thread.
    void OnOverlayActivated(bool bActive);

    // Every incremental refresh re-checks one device after this many calls.
    static constexpr uint32_t kRefreshInterval = 20;
    // The number of device slots a refresh walks (for tests of the timing).
    uint32_t GetDeviceCount() const { return static_cast<uint32_t>(m_deviceList.size()); }

private:
    // The device for (type, controller index), or null.
    IQorInputDevice* Lookup(uint32_t uDeviceType, uint32_t uControllerIndex);
    typedef HRESULT (IQorInputDevice::*WatchOperation)(XDeviceCallback, const XDeviceEvent*);
    typedef HRESULT (IQorInputDevice::*CallbackOperation)(XDeviceCallback);
    // The watch operation on the device the filter names.
    HRESULT RouteWatch(WatchOperation operation, XDeviceCallback pfnCallback, const XDeviceEvent* pFilter);
    // The callback operation on every device of the type; the last failure.
    HRESULT RouteCallback(CallbackOperation operation, XDeviceCallback pfnCallback, uint32_t uDeviceType);
    void CheckDevice(uint32_t uIndex);
    template <class Operation>
    HRESULT ForEachConnected(Operation operation);

    bool m_bPlatformStarted = false;
    std::vector<IQorInputDevice*> m_deviceList;          // one reference each
    std::vector<IQorInputDevice*> m_connectedDeviceList; // no references
    uint32_t m_uCursor = 0;
    // Written whole by the overlay's thread, read (and reset-pending
    // cleared) by Update on the main thread.
    std::atomic<uint8_t> m_bOverlayShown{0};
    std::atomic<uint8_t> m_bResetPending{0};
};

// The manager's class id (it is created through the central registry).
inline constexpr GUID CLSID_QorInputDeviceManagerDx = {
    0x6A560EEB, 0x08AC, 0x41E5, {0x81, 0x6F, 0x90, 0x87, 0xAB, 0xF7, 0xA7, 0x64}};

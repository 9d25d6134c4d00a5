// Input devices: what a keyboard, mouse or pad reports and how callers
// listen to it.
//
// A device reports every change of one of its elements (a key, button, axis,
// relative axis or hat) as an XDeviceEvent to its element watches (the
// callers interested in that one element) and then to its callbacks, in
// registration order, synchronously inside Update and ReleaseAll. Status
// events (element type kElement_Status, the status in the element index)
// say when a device starts or stops delivering.
#pragma once

#include <cstdint>
#include <cstring>

#include "xbase/IXUnknown.h"
#include "xbase/XString.h"

enum : uint32_t
{
    kDeviceType_Keyboard = 0,
    kDeviceType_Mouse = 1,
    kDeviceType_Pad = 2,
    kDeviceType_Any = 5, // a wildcard in watches and lookups
};

enum : uint32_t
{
    kElement_Button = 0,
    kElement_Axis = 1,
    kElement_Diff = 2, // relative axis
    kElement_Pov = 3,  // hat
    kElement_Pointer = 4,
    kElement_Accelerometer = 5,
    kElement_Status = 6,
};

enum : uint32_t
{
    kStatus_Connected = 0,
    kStatus_Lost = 1,         // reading failed, or the device released its elements
    kStatus_Disconnected = 2, // a pad slot without a pad
};

// Eight 32-bit words. The value word holds a button's byte (1 down, 0 up),
// an axis or hat float, or a relative axis's signed delta; status events
// leave it 0.
struct XDeviceEvent
{
    uint32_t uDeviceType = 0;
    uint32_t uElementType = 0;
    uint32_t uDeviceIndex = 0; // in a watch filter given to the manager: the controller index
    uint32_t uElementIndex = 0;
    uint32_t uValue = 0;
    uint32_t auExtra[3] = {0, 0, 0};

    static XDeviceEvent Make(uint32_t uDeviceType, uint32_t uElementType, uint32_t uDeviceIndex,
                             uint32_t uElementIndex)
    {
        XDeviceEvent event;
        event.uDeviceType = uDeviceType;
        event.uElementType = uElementType;
        event.uDeviceIndex = uDeviceIndex;
        event.uElementIndex = uElementIndex;
        return event;
    }
    void SetButton(uint8_t uDown) { uValue = uDown; }
    uint8_t GetButton() const { return static_cast<uint8_t>(uValue & 0xFF); }
    void SetFloat(float fValue) { std::memcpy(&uValue, &fValue, sizeof(fValue)); }
    float GetFloat() const { return FloatOf(uValue); }
    void SetDiff(int32_t nDelta) { uValue = static_cast<uint32_t>(nDelta); }
    int32_t GetDiff() const { return static_cast<int32_t>(uValue); }
    float GetExtraFloat(uint32_t i) const { return FloatOf(auExtra[i]); }

private:
    static float FloatOf(uint32_t uWord)
    {
        float fValue;
        std::memcpy(&fValue, &uWord, sizeof(fValue));
        return fValue;
    }
};
static_assert(sizeof(XDeviceEvent) == 32, "eight words");

class IQorInputDevice;

// The result is ignored.
typedef int (*XDeviceCallback)(IQorInputDevice* pDevice, const XDeviceEvent* pEvent);

// A callback for one element. Before calling it the device stores the
// element's new value in the watch's event and passes that event.
struct XElementWatch
{
    XDeviceCallback pfnCallback;
    XDeviceEvent event;
};

// A device's current element values. An empty array yields a count of 0
// and a null pointer.
class IXDeviceState
{
public:
    virtual ~IXDeviceState() = default;
    virtual const uint8_t* GetButtons(uint32_t* puCount) = 0; // non-zero while down
    virtual const float* GetAxes(uint32_t* puCount) = 0;
    virtual const int32_t* GetDiffs(uint32_t* puCount) = 0;   // the last delta
    virtual const float* GetPovs(uint32_t* puCount) = 0;      // radians, -1 centred
};

class IQorInputDevice : public IXTypedObject
{
public:
    // Reads the device and reports; hands out the device's state when
    // ppState is given (null for devices without one).
    virtual HRESULT Update(IXDeviceState** ppState) = 0;
    virtual HRESULT AddElementWatch(XDeviceCallback pfnCallback, const XDeviceEvent* pFilter) = 0;
    virtual HRESULT RemoveElementWatch(XDeviceCallback pfnCallback, const XDeviceEvent* pFilter) = 0;
    virtual HRESULT AddCallback(XDeviceCallback pfnCallback) = 0;
    virtual HRESULT RemoveCallback(XDeviceCallback pfnCallback) = 0;
    virtual IXDeviceState* GetState() = 0;
    virtual uint32_t GetDeviceType() = 0;
    virtual bool IsConnected() = 0;
    virtual HRESULT GetElementName(uint32_t uElementType, uint32_t uElementIndex, XString* pName) = 0;
    virtual HRESULT GetName(XString* pName) = 0;
    virtual HRESULT ReservedA(uint32_t uArg1, uint32_t uArg2) = 0;
    virtual HRESULT ReservedB(uint32_t uArg1, uint32_t uArg2) = 0;
    // Rumble: the low byte of each argument counts.
    virtual HRESULT SetVibration(uint32_t uLight, uint32_t uHeavy) = 0;
    virtual HRESULT StopVibration() = 0;
    virtual HRESULT Reserved1() = 0;
    virtual HRESULT Reserved2() = 0;
    // Reports the loss once and returns every element to neutral.
    virtual HRESULT ReleaseAll() = 0;
    virtual bool IsXInputPad() = 0;
    // The words a user of the device keeps on it: an owner, and a slot (-1
    // free, -2 reserved, 0 or more assigned).
    virtual HRESULT SetOwner(int32_t nOwner) = 0;
    virtual int32_t GetOwner() = 0;
    virtual HRESULT SetOwnerAndSlot(int32_t nOwner, int32_t nSlot) = 0;
    virtual HRESULT SetSlot(int32_t nSlot) = 0;
    virtual int32_t GetSlot() = 0;
    virtual void ReserveSlot() = 0;
    virtual void FreeSlot() = 0;
    virtual bool IsSlotFree() = 0;
    virtual bool IsSlotAssigned() = 0;
};
QOR_DECLARE_IID(IQorInputDevice, IID_IQorInputDevice);

/*
 * Builds the input devices, polls the connected ones and routes requests to them. Two parallel
 * lists carry everything: m_deviceList owns every device, and m_connectedDeviceList holds at the
 * same position either that device or null. Both get their full length in the constructor and then
 * keep it until destruction, so a position names one device for the manager's life. Update and
 * GetConnectedDevices each advance a slow re-check of the connected list, while lookups by type
 * and controller index go to the full list and so reach absent devices too.
 */
#include "input/QorInputDeviceManager.h"

#include "input/QorInputUnit.h"
#include "input/XJoystickDeviceDx.h"
#include "input/XKeyboardDeviceDx.h"
#include "input/XXInputDevice.h"
#include "platform/input/XSdlInput.h"
#include "xbase/Rezur.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_CLASS(QorInputDeviceManager, QorInputDeviceManager, nullptr, &g_QorInputUnit)
QOR_IMPLEMENT_CLASS(QorInputDeviceManagerDx, QorInputDeviceManagerDx, &CLSID_QorInputDeviceManagerDx,
                    &g_QorInputUnit)

namespace
{
// Incremental refreshes since the last re-check, across managers.
uint32_t g_uRefreshCount = 0;

// A device of class T made through the central registry by its class id,
// or directly when the registry does not know the class; one reference.
template <class T>
T* CreateDevice()
{
    IXUnknown* pUnk = QorGetRezur()->CreateInstance(*T::GetClassId());
    if (!pUnk)
        pUnk = T::QorCreate();
    T* pDevice = static_cast<T*>(static_cast<IQorInputDevice*>(pUnk));
    // The reference that m_deviceList owns; the manager's destructor gives it back.
    pDevice->AddRef();
    return pDevice;
}

constexpr uint32_t kMaxJoysticks = 64;
} // namespace

HRESULT QorInputDeviceManager::Update()
{
    uint32_t uCount = 0;
    IQorInputDevice** ppDevices = GetConnectedDevices(&uCount);
    HRESULT hrResult = S_OK;
    // A failing device does not stop the loop; the last failure is answered even when later
    // devices succeed.
    for (uint32_t i = 0; ppDevices && i < uCount; ++i)
        if (ppDevices[i])
        {
            HRESULT hr = ppDevices[i]->Update(nullptr);
            if (XFAILED(hr))
                hrResult = hr;
        }
    return hrResult;
}

IQorInputDevice** QorInputDeviceManager::GetConnectedDevices(uint32_t* puCount)
{
    if (puCount)
        *puCount = 0;
    return nullptr;
}

// Collects the assigned slots in a bit mask and counts the ones from bit 0 up to the first gap.
// Slots 0, 1 and 3 give mask 1011 in binary, a count of 2 and the answer 1. With slot 0 unassigned
// the answer is -1. The list comes from the virtual GetConnectedDevices, so derived managers need
// no version of their own.
int32_t QorInputDeviceManager::GetHighestContiguousSlot()
{
    uint32_t uCount = 0;
    IQorInputDevice** ppDevices = GetConnectedDevices(&uCount);
    uint32_t uMask = 0;
    for (uint32_t i = 0; ppDevices && i < uCount; ++i)
        if (ppDevices[i] && ppDevices[i]->IsSlotAssigned())
            uMask |= 1u << (static_cast<uint32_t>(ppDevices[i]->GetSlot()) % 32);
    int32_t nCount = 0;
    while (nCount < 32 && (uMask >> nCount) & 1)
        ++nCount;
    return nCount - 1;
}

// The order of creation fixes the positions that Lookup and CallbackRange rely on: keyboard 0,
// mouse 1, all others from 2 up. A device whose Init fails still takes its place in m_deviceList,
// with null in the connected list, so later positions do not shift and a later re-check can bring
// it in.
QorInputDeviceManagerDx::QorInputDeviceManagerDx()
{
    m_bPlatformStarted = true;
    XPlatformInput::Start();

    XKeyboardDeviceDx* pKeyboard = CreateDevice<XKeyboardDeviceDx>();
    m_connectedDeviceList.push_back(XSUCCEEDED(pKeyboard->Init(0)) ? pKeyboard : nullptr);
    m_deviceList.push_back(pKeyboard);

    XMouseDeviceDx* pMouse = CreateDevice<XMouseDeviceDx>();
    m_connectedDeviceList.push_back(XSUCCEEDED(pMouse->Init(1)) ? pMouse : nullptr);
    m_deviceList.push_back(pMouse);

    // Joysticks the game-controller API knows are read through the pad
    // slots below, so each physical pad exists once.
    XPlatformInput::XJoystickInfo aInfo[kMaxJoysticks];
    uint32_t uFound = XPlatformInput::EnumJoysticks(aInfo, kMaxJoysticks);
    for (uint32_t i = 0; i < uFound; ++i)
    {
        if (aInfo[i].bIsPad)
            continue;
        XJoystickDeviceDx* pJoystick = CreateDevice<XJoystickDeviceDx>();
        // The size before the push is the position this joystick is about to take; the first one
        // gets 2.
        uint32_t uIndex = static_cast<uint32_t>(m_deviceList.size());
        m_connectedDeviceList.push_back(XSUCCEEDED(pJoystick->Init(aInfo[i].nInstance, uIndex)) ? pJoystick
                                                                                               : nullptr);
        m_deviceList.push_back(pJoystick);
    }

    // The position of pad slot 0. With one joystick made above it is 3, without any it is 2.
    const uint32_t uBase = static_cast<uint32_t>(m_deviceList.size());
    for (uint32_t u = 0; u < XPlatformInput::kPadSlotCount; ++u)
    {
        XXInputDevice* pPad = CreateDevice<XXInputDevice>();
        pPad->Init(u, uBase);
        // Presence decides here, not Init's result: an empty pad slot keeps its device and waits
        // for a re-check.
        m_connectedDeviceList.push_back(XPlatformInput::IsPadPresent(u) ? pPad : nullptr);
        m_deviceList.push_back(pPad);
    }
    m_uCursor = 0;
}

QorInputDeviceManagerDx::~QorInputDeviceManagerDx()
{
    // Devices go before the platform is stopped. The connected list holds no references, so it is
    // only cleared.
    for (IQorInputDevice* pDevice : m_deviceList)
        if (pDevice)
            pDevice->Release();
    m_deviceList.clear();
    m_connectedDeviceList.clear();
    if (m_bPlatformStarted)
        XPlatformInput::Stop();
}

void QorInputDeviceManagerDx::OnOverlayActivated(bool bActive)
{
    // Shown is stored before the reset, and Update reads them the other way round, so an update
    // that takes the reset does not miss the overlay that caused it. Closing also withdraws a
    // reset that no update has taken yet.
    m_bOverlayShown.store(bActive ? 1 : 0);
    m_bResetPending.store(bActive ? 1 : 0);
}

HRESULT QorInputDeviceManagerDx::Update()
{
    RefreshConnectedDevices(true);
    // Taken once: an overlay change during the loop counts from the next
    // update and is not lost.
    const bool bReset = m_bResetPending.exchange(0) != 0;
    const bool bShown = m_bOverlayShown.load() != 0;
    HRESULT hrResult = S_OK;
    for (IQorInputDevice* pDevice : m_connectedDeviceList)
    {
        if (!pDevice)
            continue;
        // The release comes before the shown test, because held elements must be let go even
        // though the overlay keeps the device from being read.
        if (bReset)
        {
            HRESULT hr = pDevice->ReleaseAll();
            if (XFAILED(hr))
                hrResult = hr;
        }
        if (!bShown)
        {
            HRESULT hr = pDevice->Update(nullptr);
            if (XFAILED(hr))
                hrResult = hr;
        }
    }
    return hrResult;
}

void QorInputDeviceManagerDx::CheckDevice(uint32_t uIndex)
{
    IQorInputDevice* pDevice = m_deviceList[uIndex];
    // Overwrites the entry in place, so the array handed out by GetConnectedDevices stays valid
    // while its entries may change.
    m_connectedDeviceList[uIndex] = pDevice && pDevice->IsConnected() ? pDevice : nullptr;
}

HRESULT QorInputDeviceManagerDx::RefreshConnectedDevices(bool bIncremental)
{
    if (!bIncremental)
    {
        for (uint32_t i = 0; i < m_deviceList.size(); ++i)
            CheckDevice(i);
        return S_OK;
    }
    // One device per kRefreshInterval calls: the status queries stay rare.
    if (g_uRefreshCount == kRefreshInterval)
    {
        // The counter restarts at 0 and is raised to 1 below. Counting from 0, calls 1 to 20 only
        // count, call 21 checks a device, and the next checks fall on calls 41 and 61. With six
        // devices, one device's turn comes every 120 calls.
        g_uRefreshCount = 0;
        if (!m_deviceList.empty())
        {
            CheckDevice(m_uCursor % m_deviceList.size());
            m_uCursor = (m_uCursor + 1) % m_deviceList.size();
        }
    }
    ++g_uRefreshCount;
    return S_OK;
}

IQorInputDevice** QorInputDeviceManagerDx::GetConnectedDevices(uint32_t* puCount)
{
    // Counts as a refresh call like Update does, so frequent callers speed up the re-checks.
    RefreshConnectedDevices(true);
    if (puCount)
        *puCount = static_cast<uint32_t>(m_connectedDeviceList.size());
    return m_connectedDeviceList.empty() ? nullptr : m_connectedDeviceList.data();
}

// Translates a controller index into a list position. Pad controller 0 is position 2, whether a
// joystick or a pad slot sits there; for kDeviceType_Any the index is the position itself.
IQorInputDevice* QorInputDeviceManagerDx::Lookup(uint32_t uDeviceType, uint32_t uControllerIndex)
{
    const uint32_t uCount = static_cast<uint32_t>(m_deviceList.size());
    switch (uDeviceType)
    {
    case kDeviceType_Keyboard:
    case kDeviceType_Mouse:
        // Only reports a wrong index; the one keyboard or mouse is still answered.
        QOR_CHECK(uControllerIndex == 0, "uControllerIndex == 0");
        // Uses the type's value as the position, so the values of these two types must match the
        // constructor's order.
        return uDeviceType < uCount ? m_deviceList[uDeviceType] : nullptr;
    case kDeviceType_Pad:
        // The first test keeps the unsigned uCount - 2 from wrapping around.
        return uCount > 2 && uControllerIndex < uCount - 2 ? m_deviceList[uControllerIndex + 2] : nullptr;
    case kDeviceType_Any:
        return uControllerIndex < uCount ? m_deviceList[uControllerIndex] : nullptr;
    default:
        return nullptr;
    }
}

HRESULT QorInputDeviceManagerDx::RouteWatch(WatchOperation operation, XDeviceCallback pfnCallback,
                                            const XDeviceEvent* pFilter)
{
    IQorInputDevice* pDevice = pFilter ? Lookup(pFilter->uDeviceType, pFilter->uDeviceIndex) : nullptr;
    if (!pDevice)
        return E_FAIL;
    // The device sees its own index where the caller gave the controller's.
    XDeviceEvent filter = *pFilter;
    // The cast requires every device in the list to derive from XInputDeviceCore.
    filter.uDeviceIndex = static_cast<XInputDeviceCore*>(pDevice)->GetDeviceIndex();
    return (pDevice->*operation)(pfnCallback, &filter);
}

HRESULT QorInputDeviceManagerDx::AddElementWatch(XDeviceCallback pfnCallback, const XDeviceEvent* pFilter)
{
    return RouteWatch(&IQorInputDevice::AddElementWatch, pfnCallback, pFilter);
}

HRESULT QorInputDeviceManagerDx::RemoveElementWatch(XDeviceCallback pfnCallback, const XDeviceEvent* pFilter)
{
    return RouteWatch(&IQorInputDevice::RemoveElementWatch, pfnCallback, pFilter);
}

namespace
{
// The device indices a callback of the type goes to: [first, end).
bool CallbackRange(uint32_t uDeviceType, uint32_t uCount, uint32_t* puFirst, uint32_t* puEnd)
{
    // A short list gives an empty range: for the mouse with one device, first and end are both 1.
    switch (uDeviceType)
    {
    case kDeviceType_Keyboard: *puFirst = 0; *puEnd = uCount < 1 ? uCount : 1; return true;
    case kDeviceType_Mouse: *puFirst = 1; *puEnd = uCount < 2 ? uCount : 2; return true;
    case kDeviceType_Pad: *puFirst = 2; *puEnd = uCount; return true;
    case kDeviceType_Any: *puFirst = 0; *puEnd = uCount; return true;
    default: return false;
    }
}
} // namespace

HRESULT QorInputDeviceManagerDx::RouteCallback(CallbackOperation operation, XDeviceCallback pfnCallback,
                                               uint32_t uDeviceType)
{
    uint32_t uFirst, uEnd;
    if (!CallbackRange(uDeviceType, static_cast<uint32_t>(m_deviceList.size()), &uFirst, &uEnd))
        return E_FAIL;
    HRESULT hrResult = S_OK;
    // Walks the full list, so a pad that is absent now already has the callback when it connects.
    // Nothing is undone after a failure: the other devices keep the change.
    for (uint32_t i = uFirst; i < uEnd; ++i)
    {
        HRESULT hr = (m_deviceList[i]->*operation)(pfnCallback);
        if (XFAILED(hr))
            hrResult = hr;
    }
    return hrResult;
}

HRESULT QorInputDeviceManagerDx::AddDeviceCallback(XDeviceCallback pfnCallback, uint32_t uDeviceType)
{
    return RouteCallback(&IQorInputDevice::AddCallback, pfnCallback, uDeviceType);
}

HRESULT QorInputDeviceManagerDx::RemoveDeviceCallback(XDeviceCallback pfnCallback, uint32_t uDeviceType)
{
    return RouteCallback(&IQorInputDevice::RemoveCallback, pfnCallback, uDeviceType);
}

HRESULT QorInputDeviceManagerDx::GetDeviceState(uint32_t uDeviceType, uint32_t uControllerIndex,
                                                IXDeviceState** ppState)
{
    IQorInputDevice* pDevice = Lookup(uDeviceType, uControllerIndex);
    // On failure *ppState is not written. S_OK means the device was found; the state is whatever
    // its GetState answers, null included.
    if (!pDevice || !ppState)
        return E_FAIL;
    *ppState = pDevice->GetState();
    return S_OK;
}

HRESULT QorInputDeviceManagerDx::GetElementName(uint32_t uDeviceType, uint32_t uControllerIndex,
                                                uint32_t uElementType, uint32_t uElementIndex, XString* pName)
{
    IQorInputDevice* pDevice = Lookup(uDeviceType, uControllerIndex);
    return pDevice ? pDevice->GetElementName(uElementType, uElementIndex, pName) : E_FAIL;
}

HRESULT QorInputDeviceManagerDx::GetDeviceName(uint32_t uDeviceType, uint32_t uControllerIndex, XString* pName)
{
    IQorInputDevice* pDevice = Lookup(uDeviceType, uControllerIndex);
    return pDevice ? pDevice->GetName(pName) : E_FAIL;
}

template <class Operation>
HRESULT QorInputDeviceManagerDx::ForEachConnected(Operation operation)
{
    // Absent devices are skipped without counting as failures, so with none connected the answer
    // is S_OK.
    HRESULT hrResult = S_OK;
    for (IQorInputDevice* pDevice : m_connectedDeviceList)
        if (pDevice)
        {
            HRESULT hr = operation(pDevice);
            if (XFAILED(hr))
                hrResult = hr;
        }
    return hrResult;
}

HRESULT QorInputDeviceManagerDx::StopAllVibration()
{
    return ForEachConnected([](IQorInputDevice* p) { return p->StopVibration(); });
}

HRESULT QorInputDeviceManagerDx::BroadcastReserved1()
{
    return ForEachConnected([](IQorInputDevice* p) { return p->Reserved1(); });
}

HRESULT QorInputDeviceManagerDx::BroadcastReserved2()
{
    return ForEachConnected([](IQorInputDevice* p) { return p->Reserved2(); });
}

IQorInputDevice* QorInputDeviceManagerDx::GetConnectedDevice(uint32_t uDeviceIndex)
{
    // The index is a list position, not a controller index; one past the end is reported and
    // answered with null.
    if (!QOR_CHECK(uDeviceIndex < m_connectedDeviceList.size(), "uDeviceIndex<m_connectedDeviceList.size()"))
        return nullptr;
    return m_connectedDeviceList[uDeviceIndex];
}

/*
 * Reads the system keyboard and mouse through buffered devices, and holds the base they share with
 * the joystick. The base opens, acquires and owns the platform device; each class's Init then
 * seeds its state arrays from the device. Update drains the buffered entries in order and, for
 * each one, stores the new value, fires matching watches and then calls Report. The object serves
 * as its own state record, which Update hands out on success.
 */
#include "input/XKeyboardDeviceDx.h"

#include "input/QorInputUnit.h"
#include "xbase/XDebug.h"

using namespace XPlatformInput;

namespace
{
constexpr GUID CLSID_XKeyboardDeviceDx = {0xD2ECE927, 0xCDB0, 0x4455, {0xA5, 0xCE, 0xF6, 0x90, 0xFA, 0xC9, 0xF4, 0x53}};
constexpr GUID CLSID_XMouseDeviceDx = {0x1CFDD8E2, 0x80C8, 0x429F, {0x9B, 0xCD, 0xBD, 0xFC, 0x66, 0xC7, 0x1C, 0x99}};
} // namespace

QOR_IMPLEMENT_CLASS(XKeyboardDeviceDx, XKeyboardDeviceDx, &CLSID_XKeyboardDeviceDx, &g_QorInputUnit)
QOR_IMPLEMENT_CLASS(XMouseDeviceDx, XMouseDeviceDx, &CLSID_XMouseDeviceDx, &g_QorInputUnit)

XBufferedInputDevice::~XBufferedInputDevice()
{
    // The pointer is null if Open was never called or found no device; otherwise the device is
    // released before it is deleted.
    if (m_pDevice)
        m_pDevice->Unacquire();
    delete m_pDevice;
}

HRESULT XBufferedInputDevice::Open(DeviceKind kind, int32_t nInstance, uint32_t uDeviceIndex)
{
    m_uDeviceIndex = uDeviceIndex;
    // Deleting first lets Open be called again on the same object; the old pointer is replaced at
    // once by the new device or null.
    delete m_pDevice;
    m_pDevice = XBufferedDevice::Open(kind, nInstance, kInputReadBufferSize);
    if (!m_pDevice)
        return E_FAIL;
    // If acquiring fails, the device is kept and still belongs to this object. Callers can tell
    // this from a failed open by testing m_pDevice.
    return m_pDevice->Acquire();
}

bool XBufferedInputDevice::IsConnected()
{
    // Any status other than S_OK counts as not connected, as does having no device.
    return m_pDevice && m_pDevice->GetStatus() == S_OK;
}

HRESULT XBufferedInputDevice::GetName(XString* pName)
{
    if (!m_pDevice)
        return E_FAIL;
    *pName = m_pDevice->GetName();
    return S_OK;
}

HRESULT XBufferedInputDevice::NameElement(const char* pszName, bool bHasElement, uint32_t uElementType,
                                          uint32_t uElementIndex, XString* pName)
{
    *pName = pszName ? pszName : "";
    if (pName->IsEmpty())
    {
        // The fallback is tried even for an element the device lacks, so the caller can receive a
        // name together with E_FAIL. A failure of the fallback itself is returned first.
        HRESULT hr = FallbackElementName(uElementType, uElementIndex, pName);
        if (XFAILED(hr))
            return hr;
    }
    return bHasElement ? S_OK : E_FAIL;
}

XKeyboardDeviceDx::XKeyboardDeviceDx()
{
    // Sized once here: Init has GetKeys fill this array, and Update uses its size as the limit for
    // key codes.
    m_buttonStates.assign(kKeyCount, 0);
}

HRESULT XKeyboardDeviceDx::Init(uint32_t uDeviceIndex)
{
    HRESULT hr = Open(DeviceKind::kKeyboard, 0, uDeviceIndex);
    if (XFAILED(hr))
        return hr;
    // A key already down holds the device's raw 0x80, as it reads.
    m_pDevice->GetKeys(m_buttonStates.data());
    return S_OK;
}

HRESULT XKeyboardDeviceDx::Update(IXDeviceState** ppState)
{
    uint32_t uCount = 0;
    HRESULT hr = ReadEntries(m_pDevice, m_aReadBuffer, kInputReadBufferSize, &uCount);
    if (XFAILED(hr))
        return hr;
    for (uint32_t i = 0; i < uCount; ++i)
    {
        uint32_t uKey = m_aReadBuffer[i].uOffset;
        // The offset is the key's index itself; one past the array is dropped before anything is
        // written.
        if (uKey >= m_buttonStates.size())
            continue;
        uint8_t uDown = m_aReadBuffer[i].uData != 0 ? 1 : 0;
        // Entries store 0 or 1, but a key held since Init keeps 0x80 until its next entry, so
        // readers must test for non-zero and not for 1. Repeats are not filtered: each entry fires
        // the watches and is reported.
        m_buttonStates[uKey] = uDown;
        for (size_t w = 0; w < m_Watches.size(); ++w)
        {
            // A watch of another type ends the update here, after this key's state was stored but
            // before it is reported. Later entries of this read are not processed.
            if (!QOR_CHECK(m_Watches[w].event.uElementType == kElement_Button, "false"))
                return E_FAIL;
            if (m_Watches[w].event.uElementIndex == uKey)
                FireWatch(w, uDown);
        }
        XDeviceEvent event = XDeviceEvent::Make(kDeviceType_Keyboard, kElement_Button, m_uDeviceIndex, uKey);
        event.SetButton(uDown);
        Report(event);
    }
    if (ppState)
        *ppState = this;
    return S_OK;
}

HRESULT XKeyboardDeviceDx::GetElementName(uint32_t uElementType, uint32_t uElementIndex, XString* pName)
{
    // An empty string does two jobs: it selects the fallback name and marks the element as
    // missing. The first character is read unchecked, so the lookup must not return null.
    const char* pszName = uElementType == kElement_Button ? GetKeyName(uElementIndex) : "";
    return NameElement(pszName, pszName[0] != 0, uElementType, uElementIndex, pName);
}

XMouseDeviceDx::XMouseDeviceDx()
{
    m_buttonStates.assign(kMouseButtonCount, 0);
    m_diffStates.assign(kMouseAxisCount, 0);
}

HRESULT XMouseDeviceDx::Init(uint32_t uDeviceIndex)
{
    HRESULT hr = Open(DeviceKind::kMouse, 0, uDeviceIndex);
    if (XFAILED(hr))
        return hr;
    uint32_t uButtons = m_pDevice->GetMouseButtons();
    // Bit b is button b: a mask of 5 sets buttons 0 and 2.
    for (uint32_t b = 0; b < m_buttonStates.size(); ++b)
        m_buttonStates[b] = (uButtons >> b) & 1;
    // Movement is relative, so there is nothing to read at the start; this also clears what an
    // earlier Init and its updates left.
    m_diffStates.assign(m_diffStates.size(), 0);
    return S_OK;
}

HRESULT XMouseDeviceDx::Update(IXDeviceState** ppState)
{
    uint32_t uCount = 0;
    HRESULT hr = ReadEntries(m_pDevice, m_aReadBuffer, kInputReadBufferSize, &uCount);
    if (XFAILED(hr))
        return hr;
    // A frame without entries after movement: each moved axis reports its
    // return to rest once (watches are not told).
    if (uCount == 0)
        for (uint32_t k = 0; k < m_diffStates.size(); ++k)
            if (m_diffStates[k] != 0)
            {
                // Cleared before the report, so a receiver that reads the state sees the axis at
                // rest, and the next empty update does not repeat it.
                m_diffStates[k] = 0;
                Report(XDeviceEvent::Make(kDeviceType_Mouse, kElement_Diff, m_uDeviceIndex, k));
            }
    for (uint32_t i = 0; i < uCount; ++i)
    {
        const uint32_t uOffset = m_aReadBuffer[i].uOffset;
        // Axes come first at four bytes each, then buttons at one byte each. Offset 8 is therefore
        // diff 2, the wheel, and kMouseOffsetButton0 + 2 is button 2.
        const bool bAxis = uOffset < kMouseOffsetButton0;
        const uint32_t uElement = bAxis ? uOffset / 4 : uOffset - kMouseOffsetButton0;
        uint32_t uValue;
        if (bAxis)
        {
            if (uOffset % 4 != 0 || uElement >= m_diffStates.size())
                continue;
            // The value replaces the last one and is not summed: X entries of 3 and 4 in one
            // update are both reported, but the state ends at 4. It stays there until an update
            // brings no entries at all.
            m_diffStates[uElement] = static_cast<int32_t>(m_aReadBuffer[i].uData);
            uValue = m_aReadBuffer[i].uData;
        }
        else
        {
            // A button the device does not have is skipped, not written past
            // the end of the button array.
            if (!QOR_CHECK(uElement < m_buttonStates.size(), "(int32) m_buttonStates.size() > iButtonIndex"))
                continue;
            m_buttonStates[uElement] = m_aReadBuffer[i].uData != 0 ? 1 : 0;
            uValue = m_buttonStates[uElement];
        }
        for (size_t w = 0; w < m_Watches.size(); ++w)
        {
            const XDeviceEvent& filter = m_Watches[w].event;
            if (!QOR_CHECK(filter.uElementType == kElement_Button || filter.uElementType == kElement_Diff, "false"))
                return E_FAIL;
            // The check above leaves only two types, so a filter that is not a diff must be a
            // button.
            if ((filter.uElementType == kElement_Diff) == bAxis && filter.uElementIndex == uElement)
                FireWatch(w, uValue);
        }
        XDeviceEvent event = XDeviceEvent::Make(kDeviceType_Mouse, bAxis ? kElement_Diff : kElement_Button,
                                                m_uDeviceIndex, uElement);
        // A diff travels as its raw bits: a movement of -3 is stored as 0xFFFFFFFD and must be
        // read back as signed.
        event.uValue = uValue;
        Report(event);
    }
    if (ppState)
        *ppState = this;
    return S_OK;
}

HRESULT XMouseDeviceDx::GetElementName(uint32_t uElementType, uint32_t uElementIndex, XString* pName)
{
    bool bHas = (uElementType == kElement_Button && uElementIndex < m_buttonStates.size()) ||
                (uElementType == kElement_Diff && uElementIndex < m_diffStates.size());
    // The empty name always leads to the fallback; the array sizes decide whether the device has
    // the element.
    return NameElement("", bHas, uElementType, uElementIndex, pName);
}

/*
 * Holds the default answers of an input device and the listener and connection handling that real
 * devices build on. ReadEntries pulls buffered input and turns success or failure into a status
 * for ReportStatus, which passes a change of state to the callbacks through Report. Watches are
 * called one at a time through FireWatch. Listeners run inside these methods and may change the
 * two lists in mid-call.
 */
#include "input/QorInputDevice.h"

#include "input/QorInputUnit.h"
#include "input/XDeviceState.h"
#include "platform/input/XSdlInput.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_CLASS(QorInputDevice, QorInputDevice, nullptr, &g_QorInputUnit)

HRESULT QorInputDevice::Update(IXDeviceState** ppState)
{
    if (ppState)
        *ppState = nullptr;
    return E_NOTIMPL;
}

HRESULT QorInputDevice::SetOwner(int32_t nOwner)
{
    m_nOwner = nOwner;
    return S_OK;
}

HRESULT QorInputDevice::SetOwnerAndSlot(int32_t nOwner, int32_t nSlot)
{
    // Goes through the virtual setters, so a class that overrides one of them sees this call too.
    SetOwner(nOwner);
    SetSlot(nSlot);
    return S_OK;
}

HRESULT QorInputDevice::SetSlot(int32_t nSlot)
{
    m_nSlot = nSlot;
    return S_OK;
}

namespace
{
// The filter's type must be the device's own or the wildcard, which becomes
// the device's own.
bool AdoptFilter(uint32_t uOwnType, const XDeviceEvent* pFilter, XDeviceEvent* pOut)
{
    // A refused filter, null included, leaves *pOut untouched.
    if (!pFilter || (pFilter->uDeviceType != uOwnType && pFilter->uDeviceType != kDeviceType_Any))
        return false;
    *pOut = *pFilter;
    pOut->uDeviceType = uOwnType;
    return true;
}
} // namespace

HRESULT XInputDeviceCore::AddElementWatch(XDeviceCallback pfnCallback, const XDeviceEvent* pFilter)
{
    XElementWatch watch{pfnCallback, {}};
    if (!AdoptFilter(GetDeviceType(), pFilter, &watch.event))
        return E_FAIL;
    m_Watches.push_back(watch);
    return S_OK;
}

// The filter is adopted as on adding, so a watch added with kDeviceType_Any can be removed with
// the device's own type. uValue takes no part in the match because FireWatch overwrites it. One
// call removes one watch, the oldest match.
HRESULT XInputDeviceCore::RemoveElementWatch(XDeviceCallback pfnCallback, const XDeviceEvent* pFilter)
{
    XDeviceEvent filter;
    if (!AdoptFilter(GetDeviceType(), pFilter, &filter))
        return E_FAIL;
    for (auto it = m_Watches.begin(); it != m_Watches.end(); ++it)
        if (it->pfnCallback == pfnCallback && it->event.uDeviceType == filter.uDeviceType &&
            it->event.uElementType == filter.uElementType && it->event.uDeviceIndex == filter.uDeviceIndex &&
            it->event.uElementIndex == filter.uElementIndex)
        {
            m_Watches.erase(it);
            return S_OK;
        }
    return E_FAIL;
}

HRESULT XInputDeviceCore::AddCallback(XDeviceCallback pfnCallback)
{
    // Duplicates are kept: a callback added twice is called twice and needs two removals.
    m_Callbacks.push_back(pfnCallback);
    return S_OK;
}

HRESULT XInputDeviceCore::RemoveCallback(XDeviceCallback pfnCallback)
{
    for (auto it = m_Callbacks.begin(); it != m_Callbacks.end(); ++it)
        if (*it == pfnCallback)
        {
            m_Callbacks.erase(it);
            return S_OK;
        }
    return E_FAIL;
}

void XInputDeviceCore::Report(const XDeviceEvent& event)
{
    // By index: a callback may add or remove listeners.
    for (size_t i = 0; i < m_Callbacks.size(); ++i)
        m_Callbacks[i](this, &event);
}

void XInputDeviceCore::ReportStatus(uint32_t uStatus)
{
    Connection target = uStatus == kStatus_Connected ? kConnectionConnected
                        : uStatus == kStatus_Lost    ? kConnectionLost
                                                     : kConnectionDisconnected;
    if (m_Connection == target)
        return;
    // Set before reporting, so a callback that leads back here with the same status ends at the
    // test above.
    m_Connection = target;
    Report(XDeviceEvent::Make(GetDeviceType(), kElement_Status, m_uDeviceIndex, uStatus));
}

void XInputDeviceCore::FireWatch(size_t uWatch, uint32_t uValue)
{
    m_Watches[uWatch].event.uValue = uValue;
    // The call uses a copy: the callback may add or remove watches, which can move or erase the
    // stored one.
    XElementWatch watch = m_Watches[uWatch];
    watch.pfnCallback(this, &watch.event);
}

HRESULT XInputDeviceCore::ReadEntries(XPlatformInput::XBufferedDevice* pDevice, XPlatformInput::XInputEntry* pEntries,
                                      uint32_t uMax, uint32_t* puCount)
{
    *puCount = 0;
    HRESULT hr = pDevice ? pDevice->GetData(pEntries, uMax, puCount) : E_FAIL;
    if (XFAILED(hr))
    {
        // From the connected state, a re-acquire that works gives listeners a loss followed by a
        // connection.
        ReportStatus(kStatus_Lost);
        if (!pDevice || hr == XPlatformInput::kInputLost)
            return hr;
        hr = pDevice->Acquire();
        if (XFAILED(hr))
            return hr;
        hr = pDevice->GetData(pEntries, uMax, puCount);
        if (XFAILED(hr))
            return hr;
    }
    ReportStatus(kStatus_Connected);
    return S_OK;
}

HRESULT XInputDeviceCore::ReleaseAllOf(XDeviceState* pState)
{
    // Leaves the state at lost, so the next successful ReadEntries reports the connection again.
    ReportStatus(kStatus_Lost);
    pState->ReleaseAll(this, m_uDeviceIndex, GetDeviceType(), m_Watches, m_Callbacks);
    return S_OK;
}

HRESULT XInputDeviceCore::FallbackElementName(uint32_t uElementType, uint32_t uElementIndex, XString* pName)
{
    // Indexed by the element type's value, so the order of the words matters and the check's 4 is
    // the table's length.
    static const char* const c_apszWords[] = {"Button ", "Axis ", "Diff ", "POV "};
    if (!QOR_CHECK(uElementType < 4, "false"))
        return E_FAIL;
    pName->Format("%s%u", c_apszWords[uElementType], uElementIndex);
    return S_OK;
}

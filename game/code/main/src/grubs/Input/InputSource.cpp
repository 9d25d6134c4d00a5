/*
 * Holds the live action values of input sources and tells readers when and where they changed. One
 * epoch counter and one ring of recent changes serve all sources together: SetValue logs the
 * address of the value it altered, while a bump logs null, meaning that more than a single value
 * may be affected. Connection reports take a separate path: SetStatus and SetConnected merge them
 * into flags that stay until TakeEvents copies and clears them.
 */
#include "grubs/Input/InputSource.h"

#include <algorithm>
#include <cstring>

#include "grubs/Input/InputDevice.h"
#include "xbase/XDebug.h"

InputSource::InputSource(const char* pszName, InputDevice* pDevice) : m_Name(pszName ? pszName : ""), m_Device(pDevice)
{
    QOR_CHECK(pDevice, "pDevice");
    // Sized once, here: the change log keeps addresses into this array, so a later resize would
    // leave them pointing at freed memory. A null device is reported and gives a source without
    // values.
    m_Values.assign(pDevice ? pDevice->GetActionCount() : 0u, 0.0f);
}

InputSource::~InputSource() = default;

float InputSource::OutOfRange(uint32_t uIndex) const
{
    QOR_CHECK(uIndex < m_Values.size(), "Index < m_Device->GetActionCount()");
    return 0.0f;
}

namespace
{
uint32_t g_uValueEpoch = 0;
// Entry e % size: what moved the epoch to e.
const float* g_apChangeLog[InputSource::kChangeLogSize] = {};
} // namespace

uint32_t InputSource::GetValueEpoch()
{
    return g_uValueEpoch;
}

void InputSource::BumpValueEpoch()
{
    ++g_uValueEpoch;
    g_apChangeLog[g_uValueEpoch % kChangeLogSize] = nullptr;
}

const float* InputSource::GetChangedValue(uint32_t uEpoch)
{
    // The unsigned difference also turns away epochs not reached yet. At epoch 100, step 37 is 63
    // back and still kept, 36 is 64 back and overwritten, and 101 wraps to a huge difference.
    if (g_uValueEpoch - uEpoch >= kChangeLogSize)
        return nullptr;
    return g_apChangeLog[uEpoch % kChangeLogSize];
}

void InputSource::SetValue(uint32_t uIndex, float fValue)
{
    if (!QOR_CHECK(uIndex < m_Values.size(), "Index < GetDevice()->GetActionCount()"))
        return;
    // Bit-for-bit: a NaN or a change of sign of zero counts as a change.
    if (std::memcmp(&m_Values[uIndex], &fValue, sizeof(float)) != 0)
    {
        m_Values[uIndex] = fValue;
        ++g_uValueEpoch;
        g_apChangeLog[g_uValueEpoch % kChangeLogSize] = &m_Values[uIndex];
    }
}

void InputSource::SetStatus(int32_t nStatus, int32_t nArgument)
{
    if (nStatus != kStatus_Reassigned)
    {
        ++m_nChangeCount;
        m_nStatus = nStatus;
    }
    // A connection starts from a clean state.
    if (m_nStatus == kStatus_Connected)
    {
        std::fill(m_Values.begin(), m_Values.end(), 0.0f);
        BumpValueEpoch();
    }
    // This state is never stored: the source ends up connected, and the change is marked even when
    // the connected flag was already set.
    if (nStatus == kStatus_Reassigned)
    {
        ++m_nChangeCount;
        m_bChanged = true;
        m_bPending = true;
        m_nArgument = nArgument;
        m_nStatus = kStatus_Connected;
    }
    const bool bConnected = m_nStatus == kStatus_Connected;
    if (m_bPending && m_bConnected != bConnected)
        m_bChanged = true;
    m_bConnected = bConnected;
    m_bPending = true;
}

bool InputSource::TakeEvents(bool* pbConnected, bool* pbChanged, int32_t* pnArgument)
{
    if (pbConnected)
        *pbConnected = m_bConnected;
    if (pbChanged)
        *pbChanged = m_bChanged;
    if (pnArgument)
        *pnArgument = m_nArgument;
    const bool bPending = m_bPending;
    m_bPending = false;
    m_bChanged = false;
    m_nArgument = -1;
    return bPending;
}

void InputSource::SetConnected(bool bConnected)
{
    if (m_bPending && m_bConnected != bConnected)
        m_bChanged = true;
    m_bConnected = bConnected;
    m_bPending = true;
}

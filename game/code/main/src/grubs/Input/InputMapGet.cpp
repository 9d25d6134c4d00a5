/*
 * Ties a leaf to one float inside its source's value array and answers the tree's calls through
 * it. The constructors set the index and the address together, so a read is a single dereference;
 * a failed check leaves the invalid index and a null address. ReplaceSource keeps the index and
 * moves only the address.
 */
#include "grubs/Input/InputMapGet.h"

#include "grubs/Input/InputDevice.h"
#include "script/ScriptDatum.h"
#include "xbase/XDebug.h"

InputMapGet::InputMapGet(InputSource* pSource, const char* pszAction) : m_pSource(pSource)
{
    // The initializer has already stored the source, so a leaf whose action is unknown still
    // reports it in CollectSources.
    if (!QOR_CHECK(pSource && pSource->GetDevice(), "pSource"))
        return;
    const InputDevice* pDevice = pSource->GetDevice();
    uint32_t uCode = 0;
    HRESULT hResult = pDevice->FindAction(pszAction, &uCode);
    // Values are ordered by action index, not code, so the code found by name must become an index
    // before it can serve as an offset.
    const int32_t nIndex = XSUCCEEDED(hResult) ? pDevice->FindActionByCode(uCode) : E_FAIL;
    hResult = nIndex >= 0 ? S_OK : E_FAIL;
    if (QOR_CHECK(XSUCCEEDED(hResult), "XSUCCEEDED(hResult)"))
    {
        m_uIndex = static_cast<uint32_t>(nIndex);
        m_pValue = pSource->GetValues() + m_uIndex;
    }
}

InputMapGet::InputMapGet(InputSource* pSource, uint32_t uIndex) : m_pSource(pSource)
{
    if (!QOR_CHECK(pSource && pSource->GetDevice(), "pSource") || !QOR_CHECK(uIndex != ~0u, "uIndex != ~0u") ||
        !QOR_CHECK(uIndex < pSource->GetValueCount(), "Index < m_Device->GetActionCount()"))
        return;
    m_uIndex = uIndex;
    m_pValue = pSource->GetValues() + m_uIndex;
}

void InputMapGet::CollectSources(InputSourceList& rList) const
{
    if (m_pSource)
        rList.Add(m_pSource.Get());
}

void InputMapGet::CollectValues(std::vector<const float*>& rValues) const
{
    if (m_pValue)
        rValues.push_back(m_pValue);
}

Script::Datum* InputMapGet::Save(const char* pszName) const
{
    Script::Datum* pDatum = NewNode(pszName, "Get");
    if (!pDatum)
        return nullptr;
    Script::Datum::Add(pDatum, "Source", m_pSource ? m_pSource->GetName() : "");
    const char* pszAction = "";
    // A valid index implies a source with a device, as both constructors check that first.
    if (m_uIndex != kInvalidIndex)
        pszAction = m_pSource->GetDevice()->GetActionName(m_uIndex).GetText();
    Script::Datum::Add(pDatum, "Action", pszAction);
    return pDatum;
}

void InputMapGet::ReplaceSource(InputSource* pSource)
{
    // An index has meaning only within one device, so a source of any other device leaves the leaf
    // as it was.
    if (!pSource || !m_pSource || pSource->GetDevice() != m_pSource->GetDevice())
        return;
    m_pSource = pSource;
    // The old address points into the previous source's array.
    if (m_uIndex != kInvalidIndex)
        m_pValue = pSource->GetValues() + m_uIndex;
    InputBinder::NoteTableChange();
}

bool InputMapGet::GetEvents(bool* pbConnected, bool* pbChanged, int32_t* pnArgument)
{
    if (!m_pSource)
    {
        *pbConnected = true;
        *pbChanged = false;
        *pnArgument = -1;
        return false;
    }
    return m_pSource->TakeEvents(pbConnected, pbChanged, pnArgument);
}

// Graph filters and their contexts.
#include "xs/XS_GraphFilter.h"

#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xs/XSUnit.h"

// Runs a list of graph actions over one root, and keeps a table of named objects and numbers
// beside it. Both classes count references by hand: one is taken when an object is stored and
// dropped when it is removed, replaced or its owner is destroyed. RemoveAction, RemoveEntry and
// Clear take items out of their container before releasing them, since a release may run other
// code. The filter only holds its context for its users; Apply does not read it.
QOR_IMPLEMENT_ACTION(XGraphFilter, XAction, &CLSID_XGraphFilter, &g_XSUnit)
QOR_IMPLEMENT_CLASS(XGraphFilterContext, XGraphFilterContext, &CLSID_XGraphFilterContext, &g_XSUnit)

namespace
{
// Holds the new object before letting go of the old one.
void Exchange(IXUnknown*& pSlot, IXUnknown* pObject)
{
    // The order matters when the slot is set to the object it already holds: releasing first could
    // destroy it. A null object just empties the slot.
    if (pObject)
        pObject->AddRef();
    if (pSlot)
        pSlot->Release();
    pSlot = pObject;
}
} // namespace

// ---------------------------------------------------------------------------
// Graph filter: binds no methods and never walks the graph itself.

XGraphFilter::~XGraphFilter()
{
    for (IXGraphFilterAction* p : m_Actions)
        p->Release();
    if (m_pContext)
        m_pContext->Release();
}

XGraphFilter* XGraphFilter::Create()
{
    return QorCreateHeld<XGraphFilter>();
}

HRESULT XGraphFilter::Apply(XContainer* pRoot)
{
    // Held while applied: an action may change the list.
    std::vector<IXGraphFilterAction*> actions = m_Actions;
    // The copy keeps the loop valid, and the extra references keep a removed action alive until
    // the run ends. Actions added or removed during a run take effect from the next Apply.
    for (IXGraphFilterAction* p : actions)
        p->AddRef();
    HRESULT hr = S_OK;
    for (IXGraphFilterAction* p : actions)
    {
        // Each step runs only if the one before succeeded, so an action whose Apply fails gets no
        // End call.
        hr = p->Begin(pRoot);
        if (XSUCCEEDED(hr))
            hr = p->Apply(pRoot);
        if (XSUCCEEDED(hr))
            hr = p->End(pRoot);
        // Leaves the loop rather than the method, so that the references taken above are still
        // released.
        if (XFAILED(hr))
            break;
    }
    for (IXGraphFilterAction* p : actions)
        p->Release();
    // Other success codes are folded into S_OK, which is also the result for an empty list.
    return XFAILED(hr) ? hr : S_OK;
}

HRESULT XGraphFilter::AttachObject(IXUnknown* pObject)
{
    Exchange(m_pContext, pObject);
    return S_OK;
}

HRESULT XGraphFilter::AddAction(IXGraphFilterAction* pAction)
{
    // An index equal to the count is a valid insert position, and InsertAction does the null
    // check.
    return InsertAction(static_cast<uint32_t>(m_Actions.size()), pAction);
}

HRESULT XGraphFilter::InsertAction(uint32_t nIndex, IXGraphFilterAction* pAction)
{
    if (!QOR_CHECK(pAction != nullptr, "pAction"))
        return E_POINTER;
    if (!QOR_CHECK(nIndex <= m_Actions.size(), "nIndex <= m_Actions.size()"))
        return E_INVALIDARG;
    // Taken only after both checks, so a refused call leaves the count unchanged. An action listed
    // twice holds two references, one for each entry.
    pAction->AddRef();
    m_Actions.insert(m_Actions.begin() + nIndex, pAction);
    return S_OK;
}

HRESULT XGraphFilter::RemoveAction(uint32_t nIndex)
{
    if (!QOR_CHECK(nIndex < m_Actions.size(), "nIndex < m_Actions.size()"))
        return E_INVALIDARG;
    // The pointer is saved and the entry erased first, so code run by the final release finds the
    // list already updated.
    IXGraphFilterAction* p = m_Actions[nIndex];
    m_Actions.erase(m_Actions.begin() + nIndex);
    p->Release();
    return S_OK;
}

IXGraphFilterAction* XGraphFilter::GetAction(uint32_t nIndex)
{
    if (!QOR_CHECK(nIndex < m_Actions.size(), "nIndex < m_Actions.size()"))
        return nullptr;
    // The caller must add its own reference to keep using the action after it is removed from the
    // filter.
    return m_Actions[nIndex];
}

int32_t XGraphFilter::FindActionByName(const char* pszName)
{
    if (!pszName)
        return -1;
    for (size_t i = 0; i < m_Actions.size(); ++i)
    {
        QorClass* pClass = m_Actions[i]->GetClass();
        // Wrapped in XString to compare the text rather than two pointers.
        if (pClass && XString(pClass->GetClassName()) == pszName)
            return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t XGraphFilter::FindActionByClassId(const GUID& clsid)
{
    for (size_t i = 0; i < m_Actions.size(); ++i)
    {
        QorClass* pClass = m_Actions[i]->GetClass();
        // A class may have no GUID; such actions are passed over.
        if (pClass && pClass->GetClassGuid() && *pClass->GetClassGuid() == clsid)
            return static_cast<int32_t>(i);
    }
    return -1;
}

HRESULT XGraphFilter::SetFilterFlag(uint8_t uFlag)
{
    m_uFlag = uFlag;
    return S_OK;
}

// ---------------------------------------------------------------------------
// Graph filter context

XGraphFilterContext::~XGraphFilterContext()
{
    Clear();
}

XGraphFilterContext* XGraphFilterContext::Create()
{
    return QorCreateHeld<XGraphFilterContext>();
}

HRESULT XGraphFilterContext::SetEntry(const char* pszName, IXUnknown* pObject, int32_t nValue)
{
    // Indexing the map creates a missing entry with a null object. A null name is treated as an
    // empty one, as in GetObject and RemoveEntry, so such an entry can be found again.
    Entry& entry = m_Entries[XString(pszName ? pszName : "")];
    Exchange(entry.pObject, pObject);
    entry.nValue = nValue;
    return S_OK;
}

IXUnknown* XGraphFilterContext::GetObject(const char* pszName)
{
    auto it = m_Entries.find(XString(pszName ? pszName : ""));
    // Null can also mean that the entry exists but was stored without an object.
    return it == m_Entries.end() ? nullptr : it->second.pObject;
}

HRESULT XGraphFilterContext::Clear()
{
    // Emptied first: releasing an object may come back here.
    std::map<XString, Entry> entries;
    // An entry set during the releases goes into the emptied m_Entries and outlives this call.
    entries.swap(m_Entries);
    for (auto& item : entries)
        if (item.second.pObject)
            item.second.pObject->Release();
    return S_OK;
}

HRESULT XGraphFilterContext::RemoveEntry(const char* pszName)
{
    auto it = m_Entries.find(XString(pszName ? pszName : ""));
    if (it == m_Entries.end())
        return E_FAIL;
    // Saved before the erase, which invalidates the iterator.
    IXUnknown* pObject = it->second.pObject;
    m_Entries.erase(it);
    if (pObject)
        pObject->Release();
    return S_OK;
}

int32_t XGraphFilterContext::SumValues()
{
    // Wraps like the 32-bit sum it is, without overflowing.
    uint32_t uSum = 0;
    // Unsigned addition is defined on overflow where signed is not: 2147483647 plus 1 comes out as
    // -2147483648.
    for (const auto& item : m_Entries)
        uSum += static_cast<uint32_t>(item.second.nValue);
    return static_cast<int32_t>(uSum);
}

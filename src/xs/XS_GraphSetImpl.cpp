// The graph set: its items, their archive form and the typed look-ups.
#include "xs/XS_GraphSet.h"

#include <algorithm>

#include "xbase/IXObjectInputStream.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/XLogStream.h"
#include "xbase/IXObjectOutputStream.h"
#include "xbase/Rezur.h"
#include "xs/XSUnit.h"

// A data object: archives may hold graph sets.
QOR_IMPLEMENT_CLASS_EX(XGraphSet, XGraphSet, &CLSID_XGraphSet, &g_XSUnit, 0, QorClass::kCategoryClass | QorClass::kArchiveData,
                       nullptr)

XGraphSet::~XGraphSet()
{
    // Items may have no graph: AddGraph accepts null, and ClearReferences leaves null behind.
    for (Item& item : m_Items)
        if (item.pGraph)
            item.pGraph->Release();
}

XGraphSet* XGraphSet::Create()
{
    return QorCreateHeld<XGraphSet>();
}

HRESULT XGraphSet::Write(IXObjectOutputStream* pStream)
{
    if (!QOR_CHECK(pStream != nullptr, "pStream"))
        return E_POINTER;
    // Read expects this exact order of count, GUID, graph and name, so a change here needs the
    // same change there. An empty set writes just the count.
    HRESULT hr = pStream->WriteArrayCount(static_cast<uint32_t>(m_Items.size()), "Type");
    // The first failing write ends the loop and its code is returned; what was already written
    // stays in the stream.
    for (size_t i = 0; i < m_Items.size() && XSUCCEEDED(hr); ++i)
    {
        hr = pStream->WriteGuid(&m_Items[i].Type, "Type", false);
        // Called for an item without a graph too, so no item is skipped and the count written
        // above stays true.
        if (XSUCCEEDED(hr))
            hr = pStream->SaveObject(m_Items[i].pGraph, "Graph");
        if (XSUCCEEDED(hr))
            hr = pStream->WriteString(&m_Items[i].Name, "Name", false);
    }
    return XFAILED(hr) ? hr : S_OK;
}

HRESULT XGraphSet::Read(IXObjectInputStream* pStream)
{
    if (!QOR_CHECK(pStream != nullptr, "pStream"))
        return E_POINTER;
    uint32_t nCount = 0;
    HRESULT hr = pStream->ReadArrayCount(&nCount, "Type");
    if (XFAILED(hr))
        return hr;
    // A count the input cannot hold is refused before anything is sized by
    // it; inputs that cannot tell what remains grow the list as they go.
    if (!QorInputCanHold(pStream, nCount, kMinItemBytes))
    {
        // With kMinItemBytes at 18, a count of 1000 stands for at least 18000 bytes of input. The
        // warning depends on there being a log stream; the failure does not.
        if (XEventLogStream* pLog = XS::QorGetWarningStream())
            pLog->Printf("XGraphSet: %u items cannot fit in what remains of the archive\n", nCount);
        return E_FAIL;
    }
    // Items are added after those already in the set, not in place of them. Space is reserved for
    // at most 1024 new items: a set of 10 reading a count of 5000 reserves 1034 and grows from
    // there as items really arrive.
    m_Items.reserve(m_Items.size() + std::min<uint32_t>(nCount, 1024));
    for (uint32_t i = 0; i < nCount; ++i)
    {
        Item item;
        IXSerializable* pGraph = nullptr;
        hr = pStream->ReadGuid(&item.Type, "Type");
        if (XSUCCEEDED(hr))
            hr = pStream->ReadObject(&pGraph, "Graph");
        if (XSUCCEEDED(hr))
            hr = pStream->ReadString(&item.Name, "Name");
        if (XFAILED(hr))
        {
            // The graph may have been read before the name failed. Item does not release its
            // pointer by itself, so the reference has to be dropped here.
            if (pGraph)
                pGraph->Release();
            return hr;
        }
        // The reference obtained from ReadObject passes to the list, so there is no AddRef here,
        // unlike in AddGraph.
        item.pGraph = pGraph;
        m_Items.push_back(item);
    }
    return S_OK;
}

HRESULT XGraphSet::AddGraph(const GUID& type, IXSerializable* pGraph, const char* pszName)
{
    Item item;
    item.Type = type;
    item.Name = pszName ? pszName : "";
    item.pGraph = pGraph;
    // Copying an Item copies the bare pointer without counting, so the list's reference is taken
    // by hand. Nothing checks for duplicates: the same graph, type and name can be added again as
    // a separate item.
    if (pGraph)
        pGraph->AddRef();
    m_Items.push_back(item);
    return S_OK;
}

HRESULT XGraphSet::RemoveGraph(uint32_t nIndex)
{
    if (!QOR_CHECK(nIndex < m_Items.size(), "nIndex < m_Items.size()"))
        return E_INVALIDARG;
    // Erased before the release, so that code run by the graph's destruction sees the set without
    // the item. Later items move down by one index.
    IXSerializable* pGraph = m_Items[nIndex].pGraph;
    m_Items.erase(m_Items.begin() + nIndex);
    if (pGraph)
        pGraph->Release();
    return S_OK;
}

int64_t XGraphSet::FindOfType(const GUID& type, uint32_t n) const
{
    // n is lowered only on items of the right type, because the type test comes first. For types
    // A, B, A and n = 1, the first A lowers n to 0, B is skipped, and the second A returns index
    // 2.
    for (size_t i = 0; i < m_Items.size(); ++i)
        if (m_Items[i].Type == type && n-- == 0)
            return static_cast<int64_t>(i);
    return -1;
}

HRESULT XGraphSet::RemoveGraphOfType(const GUID& type, uint32_t n)
{
    const int64_t i = FindOfType(type, n);
    return i < 0 ? E_FAIL : RemoveGraph(static_cast<uint32_t>(i));
}

HRESULT XGraphSet::GetGraph(uint32_t nIndex, GUID* pType, IXSerializable** ppGraph, XString* pName)
{
    if (!QOR_CHECK(ppGraph != nullptr, "ppGraph != 0"))
        return E_POINTER;
    *ppGraph = nullptr;
    // The output is already null at this point, so a failed call never leaves an old pointer in
    // it.
    if (!QOR_CHECK(nIndex < m_Items.size(), "nIndex < m_Items.size()"))
        return E_INVALIDARG;
    const Item& item = m_Items[nIndex];
    if (pType)
        *pType = item.Type;
    // An item without a graph still succeeds and hands back null, so S_OK alone does not promise
    // an object.
    if (item.pGraph)
        item.pGraph->AddRef();
    *ppGraph = item.pGraph;
    if (pName)
        *pName = item.Name;
    return S_OK;
}

uint32_t XGraphSet::CountGraphsOfType(const GUID& type)
{
    // Items without a graph count too, which makes every n below this number valid for
    // GetGraphOfType and RemoveGraphOfType.
    return static_cast<uint32_t>(
        std::count_if(m_Items.begin(), m_Items.end(), [&](const Item& item) { return item.Type == type; }));
}

namespace
{
HRESULT Hand(IXSerializable* pGraph, IXSerializable** ppGraph)
{
    // Gives the caller its own reference, which it must release. A null graph is still S_OK,
    // because the item itself was found.
    if (pGraph)
        pGraph->AddRef();
    *ppGraph = pGraph;
    return S_OK;
}
} // namespace

HRESULT XGraphSet::GetGraphOfType(const GUID& type, uint32_t n, IXSerializable** ppGraph)
{
    if (!QOR_CHECK(ppGraph != nullptr, "ppGraph != 0"))
        return E_POINTER;
    *ppGraph = nullptr;
    const int64_t i = FindOfType(type, n);
    return i < 0 ? E_FAIL : Hand(m_Items[static_cast<size_t>(i)].pGraph, ppGraph);
}

HRESULT XGraphSet::FindGraph(const GUID& type, const char* pszName, IXSerializable** ppGraph)
{
    if (!QOR_CHECK(ppGraph != nullptr, "ppGraph != 0"))
        return E_POINTER;
    *ppGraph = nullptr;
    // A null name is compared as an empty one, matching how AddGraph stores it.
    for (const Item& item : m_Items)
        if (item.Type == type && item.Name == (pszName ? pszName : ""))
            return Hand(item.pGraph, ppGraph);
    return E_FAIL;
}

void XGraphSet::ClearReferences()
{
    for (Item& item : m_Items)
    {
        // The field is cleared before the release, so code that comes back to this item during the
        // release finds null and cannot release the graph twice.
        IXSerializable* pGraph = item.pGraph;
        item.pGraph = nullptr;
        if (pGraph)
            pGraph->Release();
    }
}

void XGraphSet::VisitReferences(QorReferenceVisit pfnVisit, void* pContext)
{
    // The visitor gets the set's own pointer with no reference added, and items without a graph
    // are passed over.
    for (const Item& item : m_Items)
        if (item.pGraph)
            pfnVisit(item.pGraph, false, pContext);
}

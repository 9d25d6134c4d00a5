// A serialisable list of typed, named graphs. Each item pairs a graph (any
// serialisable object, usually the root container of a scene graph) with a
// type GUID that says what kind of graph it is, and a name. Loaders collect
// the graphs they build into one set; a set is written to and read from
// the object archives.
//
// Archive form: an array count tagged "Type" (the number of items), then
// for each item "Type" (GUID), "Graph" (object reference) and "Name".
#pragma once

#include <cstdint>
#include <vector>

#include "xbase/QorObject.h"
#include "xbase/XReferenceBreaker.h"
#include "xbase/XString.h"

inline constexpr GUID CLSID_XGraphSet = {0x64BF3D0B, 0x3941, 0x40BB, {0xB1, 0x79, 0x8F, 0x88, 0x2D, 0x14, 0x44, 0x9B}};
inline constexpr GUID IID_IXGraphSet = {0xB82F6D15, 0x47E0, 0x4A93, {0x9C, 0x2E, 0x71, 0x0D, 0x5B, 0xA8, 0xE3, 0x46}};

class IXGraphSet : public IXSerializable
{
public:
    // Appends an item holding a reference to the graph.
    virtual HRESULT AddGraph(const GUID& type, IXSerializable* pGraph, const char* pszName) = 0;
    // Releases and removes the item; past the end: E_INVALIDARG.
    virtual HRESULT RemoveGraph(uint32_t nIndex) = 0;
    // Removes the n-th item (from 0) of the type; E_FAIL when there are not
    // that many.
    virtual HRESULT RemoveGraphOfType(const GUID& type, uint32_t n) = 0;
    virtual uint32_t GetGraphCount() = 0;
    // The item's type, graph (a reference added) and, when asked for, name.
    virtual HRESULT GetGraph(uint32_t nIndex, GUID* pType, IXSerializable** ppGraph, XString* pName) = 0;
    virtual uint32_t CountGraphsOfType(const GUID& type) = 0;
    // The n-th graph of the type (a reference added); none: null, E_FAIL.
    virtual HRESULT GetGraphOfType(const GUID& type, uint32_t n, IXSerializable** ppGraph) = 0;
    // The first graph of the type with the name (exact); none: null, E_FAIL.
    virtual HRESULT FindGraph(const GUID& type, const char* pszName, IXSerializable** ppGraph) = 0;
};
QOR_DECLARE_IID(IXGraphSet, IID_IXGraphSet);

// The archive readers' clean-up breaks and visits a set's references like
// a container's (IXReferenceHolder), so cycles through a set can go.
class XGraphSet : public QorObject<IXGraphSet, QOR::OnHeap>, public IXReferenceHolder
{
    QOR_DECLARE_CLASS(XGraphSet)
    QOR_BEGIN_INTERFACE_MAP(XGraphSet)
        QOR_INTERFACE_ENTRY(IXGraphSet)
        QOR_INTERFACE_ENTRY(IXSerializable)
        QOR_INTERFACE_ENTRY(IXTypedObject)
        QOR_INTERFACE_ENTRY(IXReferenceHolder)
    QOR_END_INTERFACE_MAP()

public:
    ~XGraphSet() override;
    static XGraphSet* Create();

    HRESULT Write(IXObjectOutputStream* pStream) override;
    // Reads the count (bounded by what the input can hold), then each item;
    // the first failing read is returned and the items read so far stay.
    HRESULT Read(IXObjectInputStream* pStream) override;
    HRESULT AddGraph(const GUID& type, IXSerializable* pGraph, const char* pszName) override;
    HRESULT RemoveGraph(uint32_t nIndex) override;
    HRESULT RemoveGraphOfType(const GUID& type, uint32_t n) override;
    uint32_t GetGraphCount() override { return static_cast<uint32_t>(m_Items.size()); }
    HRESULT GetGraph(uint32_t nIndex, GUID* pType, IXSerializable** ppGraph, XString* pName) override;
    uint32_t CountGraphsOfType(const GUID& type) override;
    HRESULT GetGraphOfType(const GUID& type, uint32_t n, IXSerializable** ppGraph) override;
    HRESULT FindGraph(const GUID& type, const char* pszName, IXSerializable** ppGraph) override;
    // Releases every graph and keeps the items (types and names).
    void ClearReferences() override;
    void VisitReferences(QorReferenceVisit pfnVisit, void* pContext) override;

    // The fewest bytes an item takes in a binary archive: its GUID, a
    // reference and a string id.
    static constexpr uint32_t kMinItemBytes = 18;

private:
    struct Item
    {
        IXSerializable* pGraph = nullptr;
        GUID Type{};
        XString Name;
    };
    // The index of the n-th item of the type, or -1.
    int64_t FindOfType(const GUID& type, uint32_t n) const;

    std::vector<Item> m_Items;
};

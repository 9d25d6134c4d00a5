// Graph filters: actions that change a graph in place (clone, flatten,
// prune, optimise and the other transformations) chained into one. A graph
// filter is itself such an action: applying it applies each listed action
// to the same graph, in order, and stops at the first failure.
//
// A graph filter context is a small named table of objects and counts that
// users of a filter keep between its steps.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "xbase/QorObject.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/XString.h"
#include "xctr/XAction.h"

inline constexpr GUID IID_IXGraphFilterAction = {0x9E41B7C3, 0x0A58, 0x4D62, {0xB1, 0x3F, 0x6C, 0x25, 0xE8, 0x97, 0x14, 0xAD}};
inline constexpr GUID CLSID_XGraphFilter = {0x8B86F646, 0x74C1, 0x4B4C, {0x86, 0x97, 0x09, 0xFA, 0x2F, 0x68, 0x39, 0x30}};
inline constexpr GUID IID_IXGraphFilter = {0x3D08F2A9, 0xC714, 0x4E5B, {0x8F, 0x62, 0x17, 0xB0, 0x4A, 0xD3, 0x95, 0xE8}};
inline constexpr GUID CLSID_XGraphFilterContext = {0x247253FC, 0x4DA8, 0x4B27, {0x8B, 0xD7, 0x40, 0xB1, 0x50, 0x46, 0xE1, 0xBD}};
inline constexpr GUID IID_IXGraphFilterContext = {0x61C5A08E, 0x2F93, 0x47D1, {0xA4, 0x0B, 0xD8, 0x5E, 0x13, 0x7C, 0x62, 0xF4}};

// An action that changes a graph in place and can be chained by a filter.
// It may hold one object for its users.
class IXGraphFilterAction : public IXAction
{
public:
    virtual HRESULT AttachObject(IXUnknown* pObject) = 0;
    virtual IXUnknown* GetAttachedObject() = 0;
};
QOR_DECLARE_IID(IXGraphFilterAction, IID_IXGraphFilterAction);

// The part every graph-filter action shares: the one object it holds for
// its users (a reference, released with the action).
template <class Interface>
class QorGraphFilterActionImpl : public QorActionImpl<Interface>
{
public:
    ~QorGraphFilterActionImpl() override
    {
        if (m_pAttached)
            m_pAttached->Release();
    }
    HRESULT AttachObject(IXUnknown* pObject) override
    {
        QorSetInterface(m_pAttached, pObject);
        return S_OK;
    }
    IXUnknown* GetAttachedObject() override { return m_pAttached; }

private:
    IXUnknown* m_pAttached = nullptr;
};

class IXGraphFilter : public IXGraphFilterAction
{
public:
    // Appends, holding a reference.
    virtual HRESULT AddAction(IXGraphFilterAction* pAction) = 0;
    // Inserts before the index (the count appends); past it: E_INVALIDARG.
    virtual HRESULT InsertAction(uint32_t nIndex, IXGraphFilterAction* pAction) = 0;
    // Removes and releases; an index past the end: E_INVALIDARG.
    virtual HRESULT RemoveAction(uint32_t nIndex) = 0;
    // No reference added; null past the end.
    virtual IXGraphFilterAction* GetAction(uint32_t nIndex) = 0;
    virtual uint32_t GetActionCount() = 0;
    // The index of the first action whose class has the name (exact), or -1.
    virtual int32_t FindActionByName(const char* pszName) = 0;
    // The index of the first action whose class has the GUID, or -1.
    virtual int32_t FindActionByClassId(const GUID& clsid) = 0;
    // A flag kept for the filter's users (1 in a new filter).
    virtual HRESULT SetFilterFlag(uint8_t uFlag) = 0;
    virtual uint8_t GetFilterFlag() = 0;
};
QOR_DECLARE_IID(IXGraphFilter, IID_IXGraphFilter);

class XGraphFilter : public QorActionImpl<IXGraphFilter>
{
    QOR_DECLARE_CLASS_KIND(XGraphFilter, XActionClass)
    QOR_BEGIN_INTERFACE_MAP(XGraphFilter)
        QOR_INTERFACE_ENTRY(IXGraphFilter)
        QOR_INTERFACE_ENTRY(IXGraphFilterAction)
        QOR_INTERFACE_ENTRY(IXAction)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    ~XGraphFilter() override;
    static XGraphFilter* Create();

    // Each action in order: its Begin, Apply and End on the root; the
    // first failure stops the filter and is returned.
    HRESULT Apply(XContainer* pRoot) override;
    // The context of the filter (by convention a graph filter context).
    HRESULT AttachObject(IXUnknown* pObject) override;
    IXUnknown* GetAttachedObject() override { return m_pContext; }
    HRESULT SetContext(IXUnknown* pObject) { return AttachObject(pObject); }
    IXUnknown* GetContext() { return m_pContext; }

    HRESULT AddAction(IXGraphFilterAction* pAction) override;
    HRESULT InsertAction(uint32_t nIndex, IXGraphFilterAction* pAction) override;
    HRESULT RemoveAction(uint32_t nIndex) override;
    IXGraphFilterAction* GetAction(uint32_t nIndex) override;
    uint32_t GetActionCount() override { return static_cast<uint32_t>(m_Actions.size()); }
    int32_t FindActionByName(const char* pszName) override;
    int32_t FindActionByClassId(const GUID& clsid) override;
    HRESULT SetFilterFlag(uint8_t uFlag) override;
    uint8_t GetFilterFlag() override { return m_uFlag; }

private:
    std::vector<IXGraphFilterAction*> m_Actions;
    IXUnknown* m_pContext = nullptr;
    uint8_t m_uFlag = 1;
};

class IXGraphFilterContext : public IXUnknown
{
public:
    // Creates the entry or replaces both its fields (the new object's
    // reference is taken, the old one released).
    virtual HRESULT SetEntry(const char* pszName, IXUnknown* pObject, int32_t nValue) = 0;
    // The entry's object (no reference added), or null when absent.
    virtual IXUnknown* GetObject(const char* pszName) = 0;
    virtual HRESULT Clear() = 0;
    // E_FAIL when absent.
    virtual HRESULT RemoveEntry(const char* pszName) = 0;
    // The sum of every entry's value.
    virtual int32_t SumValues() = 0;
    virtual QorClass* GetClass() = 0;
};
QOR_DECLARE_IID(IXGraphFilterContext, IID_IXGraphFilterContext);

class XGraphFilterContext : public QorObject<IXGraphFilterContext, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(XGraphFilterContext)
    QOR_BEGIN_INTERFACE_MAP(XGraphFilterContext)
        QOR_INTERFACE_ENTRY(IXGraphFilterContext)
    QOR_END_INTERFACE_MAP()

public:
    ~XGraphFilterContext() override;
    static XGraphFilterContext* Create();

    HRESULT SetEntry(const char* pszName, IXUnknown* pObject, int32_t nValue) override;
    IXUnknown* GetObject(const char* pszName) override;
    HRESULT Clear() override;
    HRESULT RemoveEntry(const char* pszName) override;
    int32_t SumValues() override;

private:
    struct Entry
    {
        IXUnknown* pObject = nullptr;
        int32_t nValue = 0;
    };
    // Names ordered by byte-wise, case-sensitive comparison.
    std::map<XString, Entry> m_Entries;
};

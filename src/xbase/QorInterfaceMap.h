// Interface maps: the static table from which a class answers QueryInterface.
//
// Each class has one table of entries, ended by an entry whose function is
// null. A plain entry gives the byte offset of an interface's sub-object from
// the object's start; its first entry also answers IXUnknown. A creator entry
// calls a function instead; an entry without an interface id ("blind") is
// tried for every query, which is how a class extends its table with its base
// class's table (QOR_INTERFACE_ENTRY_CHAIN).
//
//     QOR_BEGIN_INTERFACE_MAP(XMyStream)
//         QOR_INTERFACE_ENTRY(IXStream)                  // first: also IXUnknown
//         QOR_INTERFACE_ENTRY2(IXSequentialStream, IXStream)
//         QOR_INTERFACE_ENTRY(IXTypedObject)
//         QOR_INTERFACE_ENTRY_CHAIN(XMyBaseStream)       // the base's entries
//     QOR_END_INTERFACE_MAP()
#pragma once

#include <cstdint>

#include "xbase/IXUnknown.h"

// A creator: called with the object's start, the queried id, the out pointer
// and the entry's data. 0 answers the query; a failure of a non-blind entry
// ends it; anything else goes on with the next entry.
typedef HRESULT _QOR_CREATORARGFUNC(void* pThis, REFGUID riid, void** ppv, uintptr_t dw);

struct _QOR_INTMAP_ENTRY
{
    const GUID* piid;           // null: blind entry
    uintptr_t dw;               // offset of the sub-object, or the creator's data
    _QOR_CREATORARGFUNC* pFunc; // _QOR_SIMPLEMAPENTRY, a creator, or null (end)
};

#define _QOR_SIMPLEMAPENTRY (reinterpret_cast<_QOR_CREATORARGFUNC*>(static_cast<uintptr_t>(1)))

// The table walk behind every QueryInterface.
HRESULT QorInternalQueryInterface(const _QOR_INTMAP_ENTRY* pEntries, void* pThis, REFGUID riid, void** ppv);

// The chain creator: runs the query over a base class's table.
struct _QOR_CHAINDATA
{
    intptr_t nOffset; // of the base part within the object
    const _QOR_INTMAP_ENTRY* (*pfnGetEntries)();
};
HRESULT QorChainCreator(void* pThis, REFGUID riid, void** ppv, uintptr_t dw);

// Byte offset of the Base sub-object within a Derived object.
template <class Base, class Derived>
inline uintptr_t QorOffsetOfBase()
{
    // Storage the size of a Derived: only the address difference counts, no
    // object is constructed or read.
    alignas(Derived) static char s_Probe[sizeof(Derived)];
    Derived* pDerived = reinterpret_cast<Derived*>(s_Probe);
    return reinterpret_cast<uintptr_t>(static_cast<Base*>(pDerived)) - reinterpret_cast<uintptr_t>(pDerived);
}

template <class Base, class Derived>
struct _QorChainRecord
{
    static const _QOR_CHAINDATA& Get()
    {
        static const _QOR_CHAINDATA s_Data = {static_cast<intptr_t>(QorOffsetOfBase<Base, Derived>()),
                                              &Base::_QorGetEntries};
        return s_Data;
    }
};

#define QOR_BEGIN_INTERFACE_MAP(Self)                                  \
public:                                                                \
    static const _QOR_INTMAP_ENTRY* _QorGetEntries()                   \
    {                                                                  \
        typedef Self _QorMapSelf;                                      \
        static const _QOR_INTMAP_ENTRY s_QorEntries[] = {

// The interface I at the object's I sub-object.
#define QOR_INTERFACE_ENTRY(I) {&QorIidOf<I>(), QorOffsetOfBase<I, _QorMapSelf>(), _QOR_SIMPLEMAPENTRY},

// The interface I reached through the base Via (when I is an ambiguous base).
#define QOR_INTERFACE_ENTRY2(I, Via) \
    {&QorIidOf<I>(), QorOffsetOfBase<Via, _QorMapSelf>(), _QOR_SIMPLEMAPENTRY},

// An explicit id answered by the sub-object I.
#define QOR_INTERFACE_ENTRY_IID(iid, I) {&(iid), QorOffsetOfBase<I, _QorMapSelf>(), _QOR_SIMPLEMAPENTRY},

// A creator entry for the id (null id: blind).
#define QOR_INTERFACE_ENTRY_FUNC(piid, data, func) {(piid), static_cast<uintptr_t>(data), (func)},

// Extends the table with the base class's table.
#define QOR_INTERFACE_ENTRY_CHAIN(Base)                                                          \
    {nullptr, reinterpret_cast<uintptr_t>(&_QorChainRecord<Base, _QorMapSelf>::Get()), &QorChainCreator},

#define QOR_END_INTERFACE_MAP()                                        \
    {nullptr, 0, nullptr}                                              \
    }                                                                  \
    ;                                                                  \
    return s_QorEntries;                                               \
    }

// The root interfaces of every engine object.
//
// Every engine interface derives, directly or through others, from IXUnknown
// and begins with its four slots: the virtual destructor, QueryInterface,
// AddRef and Release. IXTypedObject adds GetClass, IXSerializable adds Write
// and Read. Interfaces derive singly, so every interface pointer points at a
// sub-object that starts with an IXUnknown.
#pragma once

#include <cstdint>

#include "xbase/XInterfaceIds.h"
#include "xbase/XTypes.h"

class QorClass;
class IXObjectOutputStream;
class IXObjectInputStream;

// QorIidOf<I>() is the interface id of I. An interface without a declared id
// does not compile when it is queried by type.
template <class I>
struct QorInterfaceId;

template <class I>
constexpr const GUID& QorIidOf()
{
    return QorInterfaceId<I>::Value();
}

// Ties an interface to its id (from XInterfaceIds.h). Use at namespace scope,
// right after the interface.
#define QOR_DECLARE_IID(Interface, iid)                           \
    template <>                                                   \
    struct QorInterfaceId<Interface>                              \
    {                                                             \
        static constexpr const GUID& Value() { return iid; }      \
    }

class IXUnknown
{
public:
    virtual ~IXUnknown() = default;
    // Stores the interface riid of the object through ppv, with a reference
    // added, and returns S_OK; E_NOINTERFACE with *ppv null when the object
    // lacks it; E_POINTER when ppv is null.
    virtual HRESULT QueryInterface(REFGUID riid, void** ppv) = 0;
    // Returns the count before the increment.
    virtual uint32_t AddRef() = 0;
    // Returns the count after the decrement.
    virtual uint32_t Release() = 0;
};
QOR_DECLARE_IID(IXUnknown, IID_IXUnknown);

class IXTypedObject : public IXUnknown
{
public:
    // The object's static run-time class.
    virtual QorClass* GetClass() = 0;
};
QOR_DECLARE_IID(IXTypedObject, IID_IXTypedObject);

class IXSerializable : public IXTypedObject
{
public:
    virtual HRESULT Write(IXObjectOutputStream* pStream) = 0;
    virtual HRESULT Read(IXObjectInputStream* pStream) = 0;
};
QOR_DECLARE_IID(IXSerializable, IID_IXSerializable);

// Typed query: QorQueryInterface(pUnk, &pStream) asks for IXStream's id.
template <class I>
HRESULT QorQueryInterface(IXUnknown* pUnk, I** ppOut)
{
    if (!pUnk)
    {
        if (ppOut)
            *ppOut = nullptr;
        return E_POINTER;
    }
    return pUnk->QueryInterface(QorIidOf<I>(), reinterpret_cast<void**>(ppOut));
}

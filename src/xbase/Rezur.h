// The central object registry: finds run-time classes and types by GUID,
// creates objects by class GUID and keeps the engine's singletons.
//
// One process-wide instance, made on first use through QorGetRezur(). Lookups
// return borrowed pointers: types and classes are static, singletons belong to
// the registry, and an object from CreateInstance(GUID) has a count of 0 and
// belongs to whoever adds the first reference. Used from the main thread.
#pragma once

#include <map>

#include "xbase/QorObject.h"
#include "xbase/XString.h"

namespace XBase
{
class TypeInfo;
}

// Resolves class GUIDs for the object-stream readers.
class IXTypeResolver : public IXUnknown
{
public:
    virtual QorClass* ResolveClass(const GUID* pGuid) = 0;
    virtual QorClass* ResolveClassByName(const char* pszName) = 0;
};
QOR_DECLARE_IID(IXTypeResolver, IID_IXTypeResolver);

class IRezur : public IXUnknown
{
public:
    virtual HRESULT RegisterType(XBase::TypeInfo* pType) = 0;
    virtual HRESULT UnregisterType(XBase::TypeInfo* pType) = 0;
    virtual XBase::TypeInfo* FindType(const GUID* pGuid) = 0;
    virtual uint32_t GetTypeCount() = 0;
    virtual XBase::TypeInfo* GetTypeByIndex(uint32_t uIndex) = 0;
    virtual HRESULT RegisterClass(QorClass* pClass) = 0;
    virtual HRESULT UnregisterClass(QorClass* pClass) = 0;
    virtual QorClass* FindClass(const GUID* pGuid) = 0;
    virtual uint32_t GetClassCount() = 0;
    virtual QorClass* GetClassByIndex(uint32_t uIndex) = 0;
    virtual HRESULT SetHostName(const XString& strName) = 0;
    virtual HRESULT GetHostName(XString* pName) = 0;
    virtual HRESULT SetUserName(const XString& strName) = 0;
    virtual HRESULT GetUserName(XString* pName) = 0;
    virtual HRESULT SetApplicationName(const XString& strName) = 0;
    virtual HRESULT GetApplicationName(XString* pName) = 0;
    // A new object of the class queried for riid (the first reference).
    virtual HRESULT CreateInstance(REFGUID rclsid, REFGUID riid, void** ppv) = 0;
    // A new object of the class with a count of 0, or null.
    virtual IXUnknown* CreateInstance(REFGUID rclsid) = 0;
    // The registered singleton, else a new object of the class (whose create
    // function registers it). No reference is added.
    virtual IXUnknown* GetSingleton(REFGUID rclsid) = 0;
    virtual HRESULT RegisterSingleton(REFGUID rclsid, IXUnknown* pUnk) = 0;
    virtual HRESULT UnregisterSingleton(REFGUID rclsid, IXUnknown* pUnk) = 0;
    // 0: released (only the registry held it); 1: still held elsewhere;
    // E_FAIL: not registered.
    virtual HRESULT ReleaseSingleton(REFGUID rclsid) = 0;
    // Releases, pass after pass, every singleton only the registry holds.
    virtual HRESULT ReleaseUnusedSingletons() = 0;
};
QOR_DECLARE_IID(IRezur, IID_IRezur);

class Rezur : public QorObject<IRezur, QOR::OnHeap>, public IXTypeResolver
{
    QOR_DECLARE_OBJECT(Rezur)
    QOR_BEGIN_INTERFACE_MAP(Rezur)
        QOR_INTERFACE_ENTRY(IRezur)
        QOR_INTERFACE_ENTRY(IXTypeResolver)
    QOR_END_INTERFACE_MAP()

public:
    Rezur();
    ~Rezur() override;

    HRESULT RegisterType(XBase::TypeInfo* pType) override;
    HRESULT UnregisterType(XBase::TypeInfo* pType) override;
    XBase::TypeInfo* FindType(const GUID* pGuid) override;
    uint32_t GetTypeCount() override;
    XBase::TypeInfo* GetTypeByIndex(uint32_t uIndex) override;
    HRESULT RegisterClass(QorClass* pClass) override;
    HRESULT UnregisterClass(QorClass* pClass) override;
    QorClass* FindClass(const GUID* pGuid) override;
    uint32_t GetClassCount() override;
    QorClass* GetClassByIndex(uint32_t uIndex) override;
    HRESULT SetHostName(const XString& strName) override;
    HRESULT GetHostName(XString* pName) override;
    HRESULT SetUserName(const XString& strName) override;
    HRESULT GetUserName(XString* pName) override;
    HRESULT SetApplicationName(const XString& strName) override;
    HRESULT GetApplicationName(XString* pName) override;
    HRESULT CreateInstance(REFGUID rclsid, REFGUID riid, void** ppv) override;
    IXUnknown* CreateInstance(REFGUID rclsid) override;
    IXUnknown* GetSingleton(REFGUID rclsid) override;
    HRESULT RegisterSingleton(REFGUID rclsid, IXUnknown* pUnk) override;
    HRESULT UnregisterSingleton(REFGUID rclsid, IXUnknown* pUnk) override;
    HRESULT ReleaseSingleton(REFGUID rclsid) override;
    HRESULT ReleaseUnusedSingletons() override;

    QorClass* ResolveClass(const GUID* pGuid) override;
    QorClass* ResolveClassByName(const char* pszName) override;

    uint32_t GetSingletonCount() const { return static_cast<uint32_t>(m_Singletons.size()); }

    // Releases every singleton still registered, then the registry goes.
    void QorFinalRelease(QorClass* pClass);

    // The registry holds one reference to itself from its creation, so that
    // a user's query and release (an archive reader asking for the type
    // resolver before any engine start-up) cannot take it back to 0 and
    // destroy it under everyone else. Engine shut-down drops that reference
    // here; the registry then goes once nothing else holds it. No effect
    // when there is no registry or it was dropped already.
    static void ReleaseOwnReference();

    // The one registry, or null before its first use.
    static Rezur* c_pRezur;

private:
    XString m_strHostName;
    XString m_strUserName;
    XString m_strApplicationName;
    // Ordered by the 16 GUID bytes, which fixes the index order and the order
    // of the releasing walks.
    std::map<GUID, XBase::TypeInfo*> m_Types;
    std::map<GUID, QorClass*> m_Classes;
    std::map<GUID, IXUnknown*> m_Singletons;
    bool m_bHoldsItself = false;
};

// The registry, made when it does not exist yet.
inline Rezur* QorGetRezur()
{
    if (!Rezur::c_pRezur)
        new Rezur();
    return Rezur::c_pRezur;
}

// The name of the user running the process (at most 64 characters), or
// E_FAIL and the empty string when the system cannot tell.
HRESULT QorGetSystemUserName(XString* pName);

/*
 * Keeps the process-wide tables that map GUIDs to types, classes and live singleton objects, and
 * creates objects by class GUID. Creation resolves the GUID to a registered class and runs that
 * class's create function, so a class must be registered before it can be instantiated. The
 * singleton table owns one reference on each entry, while the type and class tables store pointers
 * without counting them here. The registry object also holds a reference on itself, which has to
 * be given up explicitly; its final release then empties the singleton table.
 */
#include "xbase/Rezur.h"

#include <pwd.h>
#include <unistd.h>

#include <cstring>
#include <iterator>
#include <vector>

#include "xbase/QorClassManager.h"
#include "xbase/TypeInfo.h"

Rezur* Rezur::c_pRezur = nullptr;

namespace
{
// The index is a position in the map's iteration order, not a lasting handle: registering or
// unregistering between calls can shift it. With three entries, 0 to 2 are valid and 3 gives null.
template <class Map>
typename Map::mapped_type EntryAt(const Map& map, uint32_t uIndex)
{
    if (uIndex >= map.size())
        return nullptr;
    return std::next(map.begin(), uIndex)->second;
}

HRESULT CopyName(const XString& strName, XString* pOut)
{
    if (!pOut)
        return E_POINTER;
    *pOut = strName;
    return S_OK;
}

// Adds and drops a reference: the count before anyone's probe.
uint32_t ProbeCount(IXUnknown* pUnk)
{
    uint32_t uCount = pUnk->AddRef();
    pUnk->Release();
    return uCount;
}
} // namespace

// The self-reference keeps the registry alive when no caller holds it; ReleaseOwnReference drops
// it.
Rezur::Rezur() : m_strHostName("localhost")
{
    QOR_ASSERT(c_pRezur == 0);
    c_pRezur = this;
    AddRef();
    m_bHoldsItself = true;
}

void Rezur::ReleaseOwnReference()
{
    Rezur* pRezur = c_pRezur;
    if (!pRezur || !pRezur->m_bHoldsItself)
        return;
    // Cleared before the release, because that release may destroy the object. The flag also makes
    // a second call do nothing.
    pRezur->m_bHoldsItself = false;
    pRezur->Release();
}

Rezur::~Rezur()
{
    if (c_pRezur == this)
        c_pRezur = nullptr;
}

HRESULT Rezur::RegisterType(XBase::TypeInfo* pType)
{
    if (!pType || !pType->GetRecord() || !pType->GetRecord()->pGuid)
        return E_POINTER;
    // A second registration under the same GUID replaces the first pointer.
    m_Types[*pType->GetRecord()->pGuid] = pType;
    return S_OK;
}

HRESULT Rezur::UnregisterType(XBase::TypeInfo* pType)
{
    if (!pType || !pType->GetRecord() || !pType->GetRecord()->pGuid)
        return E_FAIL;
    return m_Types.erase(*pType->GetRecord()->pGuid) ? S_OK : E_FAIL;
}

XBase::TypeInfo* Rezur::FindType(const GUID* pGuid)
{
    if (!pGuid)
        return nullptr;
    auto it = m_Types.find(*pGuid);
    return it == m_Types.end() ? nullptr : it->second;
}

uint32_t Rezur::GetTypeCount()
{
    return static_cast<uint32_t>(m_Types.size());
}

XBase::TypeInfo* Rezur::GetTypeByIndex(uint32_t uIndex)
{
    return EntryAt(m_Types, uIndex);
}

// A class goes into both tables, so it can be found as a class and as a plain type.
HRESULT Rezur::RegisterClass(QorClass* pClass)
{
    if (!pClass || !pClass->GetClassGuid())
        return E_POINTER;
    m_Classes[*pClass->GetClassGuid()] = pClass;
    return RegisterType(pClass);
}

HRESULT Rezur::UnregisterClass(QorClass* pClass)
{
    if (!pClass || !pClass->GetClassGuid())
        return E_FAIL;
    m_Classes.erase(*pClass->GetClassGuid());
    // The result tells only whether the type table had the entry; a GUID absent from the class
    // table goes unreported.
    return UnregisterType(pClass);
}

QorClass* Rezur::FindClass(const GUID* pGuid)
{
    if (!pGuid)
        return nullptr;
    auto it = m_Classes.find(*pGuid);
    return it == m_Classes.end() ? nullptr : it->second;
}

uint32_t Rezur::GetClassCount()
{
    return static_cast<uint32_t>(m_Classes.size());
}

QorClass* Rezur::GetClassByIndex(uint32_t uIndex)
{
    return EntryAt(m_Classes, uIndex);
}

HRESULT Rezur::SetHostName(const XString& strName)
{
    m_strHostName = strName;
    return S_OK;
}

HRESULT Rezur::GetHostName(XString* pName)
{
    return CopyName(m_strHostName, pName);
}

HRESULT Rezur::SetUserName(const XString& strName)
{
    m_strUserName = strName;
    return S_OK;
}

HRESULT Rezur::GetUserName(XString* pName)
{
    return CopyName(m_strUserName, pName);
}

HRESULT Rezur::SetApplicationName(const XString& strName)
{
    m_strApplicationName = strName;
    return S_OK;
}

HRESULT Rezur::GetApplicationName(XString* pName)
{
    return CopyName(m_strApplicationName, pName);
}

// The caller's reference comes from QueryInterface alone, as the create function's result is
// treated as carrying none.
HRESULT Rezur::CreateInstance(REFGUID rclsid, REFGUID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    IXUnknown* pUnk = CreateInstance(rclsid);
    if (!pUnk)
    {
        *ppv = nullptr;
        return E_FAIL;
    }
    HRESULT hr = pUnk->QueryInterface(riid, ppv);
    if (XFAILED(hr))
    {
        // Nobody owns the new object: one reference up and down frees it.
        pUnk->AddRef();
        pUnk->Release();
    }
    return hr;
}

IXUnknown* Rezur::CreateInstance(REFGUID rclsid)
{
    QorClass* pClass = static_cast<IXTypeResolver*>(this)->ResolveClass(&rclsid);
    // A class can be registered without a create function; it then yields null just as an unknown
    // GUID does.
    if (!pClass || !pClass->GetCreateFunction())
        return nullptr;
    return pClass->CreateInstance();
}

// No reference is added for the caller on a table hit. On a miss the new object is not stored
// here: classes created through QorSingletonCreate register themselves on the way, so the next
// call finds them.
IXUnknown* Rezur::GetSingleton(REFGUID rclsid)
{
    auto it = m_Singletons.find(rclsid);
    if (it != m_Singletons.end())
        return it->second;
    return CreateInstance(rclsid);
}

HRESULT Rezur::RegisterSingleton(REFGUID rclsid, IXUnknown* pUnk)
{
    if (!pUnk)
        return E_POINTER;
    pUnk->AddRef();
    m_Singletons[rclsid] = pUnk;
    return S_OK;
}

HRESULT Rezur::UnregisterSingleton(REFGUID rclsid, IXUnknown* pUnk)
{
    QOR_ASSERT(pUnk != 0);
    auto it = m_Singletons.find(rclsid);
    if (it == m_Singletons.end())
        return E_FAIL;
    m_Singletons.erase(it);
    if (pUnk)
        pUnk->Release();
    return S_OK;
}

HRESULT Rezur::ReleaseSingleton(REFGUID rclsid)
{
    auto it = m_Singletons.find(rclsid);
    if (it == m_Singletons.end())
        return E_FAIL;
    IXUnknown* pUnk = it->second;
    // Someone besides the table still holds the object, so the entry stays; 1 sets this case apart
    // from E_FAIL for an unknown GUID.
    if (ProbeCount(pUnk) != 1)
        return 1;
    // Out of the map before the release: the object's teardown may use the
    // registry.
    m_Singletons.erase(it);
    pUnk->Release();
    return S_OK;
}

// Repeats until a pass releases nothing. Suppose A holds B and B comes first in the snapshot: pass
// one skips B and releases A, pass two releases B, and pass three finds nothing and ends the loop.
HRESULT Rezur::ReleaseUnusedSingletons()
{
    bool bReleased;
    do
    {
        bReleased = false;
        // Walk a snapshot in GUID order; releasing one singleton may release
        // references another one held, which the next pass then sees.
        std::vector<std::pair<GUID, IXUnknown*>> snapshot(m_Singletons.begin(), m_Singletons.end());
        for (const auto& entry : snapshot)
        {
            // An earlier release in this pass may have removed or replaced the entry, leaving the
            // snapshot's pointer stale, so it is compared with the table before being used.
            auto it = m_Singletons.find(entry.first);
            if (it == m_Singletons.end() || it->second != entry.second)
                continue;
            if (ProbeCount(entry.second) == 1)
            {
                m_Singletons.erase(it);
                entry.second->Release();
                bReleased = true;
            }
        }
    } while (bReleased);
    return S_OK;
}

QorClass* Rezur::ResolveClass(const GUID* pGuid)
{
    return FindClass(pGuid);
}

QorClass* Rezur::ResolveClassByName(const char* pszName)
{
    if (QorClass* pClass = QorClassManager::FindClass(pszName))
        return pClass;
    // A class registered here by hand is in no unit's list.
    if (!pszName)
        return nullptr;
    // Linear search with an exact, case-sensitive match.
    for (const auto& entry : m_Classes)
        if (entry.second && std::strcmp(entry.second->GetClassName(), pszName) == 0)
            return entry.second;
    return nullptr;
}

void Rezur::QorFinalRelease(QorClass* pClass)
{
    while (!m_Singletons.empty())
    {
        // Starts again from the beginning each time and erases before releasing, since an object's
        // teardown may change the table and invalidate an iterator kept across the call.
        auto it = m_Singletons.begin();
        IXUnknown* pUnk = it->second;
        m_Singletons.erase(it);
        pUnk->Release();
    }
    QorObject<IRezur, QOR::OnHeap>::QorFinalRelease(pClass);
}

// Looks up the account of the effective user ID, which can differ from the user who started the
// process.
HRESULT QorGetSystemUserName(XString* pName)
{
    if (!pName)
        return E_POINTER;
    char szBuffer[4096];
    struct passwd pw;
    struct passwd* pResult = nullptr;
    // getpwuid_r returns 0 with a null result when the user has no entry, so both are tested.
    if (::getpwuid_r(::geteuid(), &pw, szBuffer, sizeof(szBuffer), &pResult) != 0 || !pResult ||
        !pResult->pw_name)
    {
        *pName = "";
        return E_FAIL;
    }
    uint32_t nLength = 0;
    // Names are cut at 64 bytes. They point into the local buffer, so the text must be copied out
    // before returning.
    while (nLength < 64 && pResult->pw_name[nLength])
        ++nLength;
    pName->Assign(pResult->pw_name, nLength);
    return S_OK;
}

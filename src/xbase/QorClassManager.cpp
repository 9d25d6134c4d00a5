#include "xbase/QorClassManager.h"

#include <algorithm>
#include <vector>

#include "xbase/QorClass.h"
#include "xbase/QorObject.h"
#include "xbase/QorRefArray.h"
#include "xbase/Rezur.h"
#include "xbase/StandardWrappers.h"
#include "xbase/XDebug.h"
#include "xbase/XUnit.h"

// Plain pointers, zero before any constructor runs: classes may be linked
// from any static initialiser.
QorClass* QorClassManager::c_pFirstClass = nullptr;
QorClass* QorClassManager::c_pPending = nullptr;
QorClass* QorClassManager::c_pInitialised = nullptr;

namespace
{
QorClassRegistrar* g_pFirstRegistrar = nullptr;
Rezur* g_pRegistryRef = nullptr;

QorRefArray<IQorClassObserver>& Observers()
{
    static QorRefArray<IQorClassObserver> s_Observers;
    return s_Observers;
}
} // namespace

void QorTrace(const char*, ...)
{
}

void QorLinkClassRegistrar(QorClassRegistrar* pRegistrar)
{
    pRegistrar->pNext = g_pFirstRegistrar;
    g_pFirstRegistrar = pRegistrar;
}

const QorClassRegistrar* QorGetClassRegistrars()
{
    return g_pFirstRegistrar;
}

void QorRegisterUnitClasses(const XUnit* pUnit, const char* const* pszOrder)
{
    // A class already listed stays put: linking it again would tie its list
    // into a ring. So a unit registered twice (once by its own call, once by
    // the list of all units) is harmless.
    std::vector<QorClass*> classes;
    for (QorClassRegistrar* p = g_pFirstRegistrar; p; p = p->pNext)
        if (p->pUnit == pUnit && !QorClassManager::IsListed(p->pClass))
            classes.push_back(p->pClass);
    // The given order first, then the rest by name: the registration order
    // must not depend on the order the linker placed the files in.
    auto Rank = [pszOrder](const QorClass* pClass) {
        uint32_t n = 0;
        if (pszOrder)
            for (; pszOrder[n]; ++n)
                if (QorStrcmp(pszOrder[n], pClass->GetClassName()) == 0)
                    return n;
        return n + 1;
    };
    std::sort(classes.begin(), classes.end(), [&Rank](const QorClass* a, const QorClass* b) {
        uint32_t ra = Rank(a), rb = Rank(b);
        if (ra != rb)
            return ra < rb;
        return QorStrcmp(a->GetClassName(), b->GetClassName()) < 0;
    });
    for (QorClass* pClass : classes)
        QorRegisterClass(pClass);
}

// A program's static initialisers run in link order, a library's before those
// of the libraries it links, so the unit list holds the higher layers first.
// Walking it backwards registers the base library first and the program's
// own layers last, the order start-up has always used (the task manager and
// the render manager's window rely on it).
void QorRegisterAllUnitClasses()
{
    std::vector<XUnit*> units;
    for (XUnit* pUnit = QorGetFirstUnit(); pUnit; pUnit = pUnit->m_pNext)
        units.push_back(pUnit);
    for (auto it = units.rbegin(); it != units.rend(); ++it)
        QorRegisterUnitClasses(*it, (*it)->m_ppszClassOrder);
}

void QorRegisterClass(QorClass* pClass)
{
    if (pClass && QorClassManager::IsListed(pClass))
        return;
    // A class object cannot be probed for readability here; what can be
    // checked is that it is set and aligned as a class object must be.
    const bool bAligned = (reinterpret_cast<uintptr_t>(pClass) % alignof(QorClass)) == 0;
    if (!QOR_CHECK(pClass && QorIsValidAddress(pClass, sizeof(QorClass), false) && bAligned,
                   "((pClass) != 0) && QorIsValidAddress((pClass), sizeof(QorClass), false)"))
        return;
    pClass->SetNextClass(QorClassManager::c_pFirstClass);
    QorClassManager::c_pFirstClass = pClass;
}

bool QorClassManager::Unlink(QorClass** ppHead, QorClass* pClass)
{
    for (QorClass** pp = ppHead; *pp; pp = reinterpret_cast<QorClass**>(&(*pp)->m_pNextType))
    {
        if (*pp == pClass)
        {
            *pp = pClass->GetNextClass();
            return true;
        }
    }
    return false;
}

void QorUnregisterClass(QorClass* pClass)
{
    if (!pClass)
        return;
    if (pClass->GetClassGuid() && g_pRegistryRef)
        g_pRegistryRef->UnregisterClass(pClass);
    // A class whose set-up failed sits in the initialised list without the
    // mark: look in the other list too, or it would stay linked after it is
    // gone.
    const bool bInitialised = pClass->IsInitialised();
    if (!QorClassManager::Unlink(bInitialised ? &QorClassManager::c_pInitialised : &QorClassManager::c_pPending,
                                 pClass))
        QorClassManager::Unlink(bInitialised ? &QorClassManager::c_pPending : &QorClassManager::c_pInitialised,
                                pClass);
    pClass->SetNextClass(nullptr);
    // The registry no longer knows it: a later start takes it over again.
    QorClassManager::DropTakeOver(pClass);
}

void QorClassManager::TakeOver(QorClass* pClass)
{
    if (!g_pRegistryRef)
    {
        g_pRegistryRef = QorGetRezur();
        g_pRegistryRef->AddRef();
    }
    if (pClass->GetClassGuid())
        g_pRegistryRef->RegisterClass(pClass);
    pClass->m_uState |= QorClass::kStateTakenOver;
}

void QorClassManager::DropTakeOver(QorClass* pClass)
{
    pClass->m_uState &= static_cast<uint8_t>(~QorClass::kStateTakenOver);
}

void QorClassManager::Adopt(QorClass* pClass)
{
    if (g_pRegistryRef && !pClass->IsTakenOver())
        TakeOver(pClass);
}

HRESULT QorClassManager::Initialise()
{
    // A class set up before the engine started (the action system does so
    // for its own classes) was linked into a list without the registry
    // hearing of it. The registration of its unit passes over it, as it is
    // listed already: taken over where it sits, or it could never be
    // created by its class id.
    for (QorClass* pHead : {c_pPending, c_pInitialised})
        for (QorClass* p = pHead; p; p = p->GetNextClass())
            if (!p->IsTakenOver())
                TakeOver(p);
    if (!c_pFirstClass)
        return S_OK;
    QorClass* pHead = c_pFirstClass;
    c_pFirstClass = nullptr;
    QorClass* pLast = nullptr;
    for (QorClass* p = pHead; p; p = p->GetNextClass())
    {
        TakeOver(p);
        pLast = p;
    }
    pLast->SetNextClass(c_pPending);
    c_pPending = pHead;
    QOR_ASSERT(c_pFirstClass == 0);
    return S_OK;
}

HRESULT QorClassManager::Shutdown()
{
    while (c_pInitialised)
    {
        QorClass* p = c_pInitialised;
        QorUnregisterClass(p);
        if (c_pInitialised == p) // not marked initialised (its set-up failed)
        {
            c_pInitialised = p->GetNextClass();
            p->SetNextClass(nullptr);
        }
    }
    while (c_pPending)
    {
        QorClass* p = c_pPending;
        QorUnregisterClass(p);
        if (c_pPending == p)
        {
            c_pPending = p->GetNextClass();
            p->SetNextClass(nullptr);
        }
    }
    ClassRegistered().DisconnectAll();
    if (g_pRegistryRef)
    {
        Rezur* pRezur = g_pRegistryRef;
        g_pRegistryRef = nullptr;
        pRezur->Release();
    }
    return S_OK;
}

QorClass* QorClassManager::FindClass(const char* pszName)
{
    if (!QOR_CHECK(pszName, "pszStr1 && pszStr2 && \"QorStrcmp does not handle NULL strings\""))
        return nullptr;
    for (QorClass* p = c_pInitialised; p; p = p->GetNextClass())
        if (QorStrcmp(p->GetClassName(), pszName) == 0)
            return p;
    for (QorClass* p = c_pPending; p; p = p->GetNextClass())
        if (QorStrcmp(p->GetClassName(), pszName) == 0)
            return p;
    return nullptr;
}

void QorClassManager::InitialiseAll()
{
    // A class whose parent fails stays at the head of the pending list; it is
    // set aside so the loop cannot spin on it.
    QorClass* pFailed = nullptr;
    QorClass** ppFailedTail = &pFailed;
    while (c_pPending)
    {
        QorClass* p = c_pPending;
        QorClass::Initialise(p);
        if (c_pPending == p)
        {
            c_pPending = p->GetNextClass();
            p->SetNextClass(nullptr);
            *ppFailedTail = p;
            ppFailedTail = reinterpret_cast<QorClass**>(&p->m_pNextType);
        }
    }
    c_pPending = pFailed;
}

bool QorClassManager::IsListed(const QorClass* pClass)
{
    for (QorClass* pHead : {c_pFirstClass, c_pPending, c_pInitialised})
        for (QorClass* p = pHead; p; p = p->GetNextClass())
            if (p == pClass)
                return true;
    return false;
}

void QorClassManager::AddObserver(IQorClassObserver* pObserver)
{
    Observers().Append(pObserver);
}

void QorClassManager::RemoveObserver(IQorClassObserver* pObserver)
{
    QorRefArray<IQorClassObserver>& array = Observers();
    uint32_t nKept = 0;
    for (uint32_t i = 0; i < array.GetCount(); ++i)
    {
        IQorClassObserver* p = array[i];
        if (p == pObserver)
            continue;
        if (nKept != i)
        {
            if (p)
                p->AddRef();
            IQorClassObserver* pOld = array.GetData()[nKept];
            array.GetData()[nKept] = p;
            if (pOld)
                pOld->Release();
        }
        ++nKept;
    }
    array.Erase(nKept, array.GetCount());
}

void QorClassManager::ClearObservers()
{
    Observers().Clear();
}

uint32_t QorClassManager::GetObserverCount()
{
    return Observers().GetCount();
}

void QorClassManager::NotifyClassInitialised(QorClass* pClass)
{
    QorRefArray<IQorClassObserver>& array = Observers();
    for (uint32_t i = 0; i < array.GetCount(); ++i)
        if (IQorClassObserver* p = array[i])
            p->OnClassInitialised(pClass);
    ClassRegistered().Emit(pClass);
}

QorClassSignal& QorClassManager::ClassRegistered()
{
    static QorClassSignal s_Signal;
    return s_Signal;
}

XUnit* QorFindUnit(const char* pszName)
{
    for (XUnit* p = QorGetFirstUnit(); p; p = p->m_pNext)
        if (p->pszName && pszName && QorStricmp(p->pszName, pszName) == 0)
            return p;
    return nullptr;
}

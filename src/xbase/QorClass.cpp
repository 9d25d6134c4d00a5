/*
 * Run-time class objects that set classes up, create their instances, answer kinship questions and
 * keep a list and count of live instances per class. Initialise works up the parent chain first,
 * moves the class into the manager's initialised list and then runs InitialiseSteps, which calls
 * the class's own set-up function, sets the flag and notifies the manager. CreateInstance triggers
 * that path on demand. The instance list and count change only under one lock, which does not
 * cover the class lists walked here.
 */
#include "xbase/QorClass.h"

#include <mutex>

#include "xbase/QorClassManager.h"
#include "xbase/QorObject.h"
#include "xbase/XDebug.h"
#include "xbase/XUnit.h"

namespace
{
// Guards every class's live-instance list and count: an object's last
// reference may be dropped on any thread. One lock for all classes keeps the
// header small; link and unlink are a few pointer writes.
std::mutex g_InstanceLock;

constexpr uint32_t kInstanceCountShift = 4;
// The count occupies bits 4 to 19 of m_uCategoryWord, directly above the four category bits.
constexpr uint32_t kInstanceCountMask = 0xFFFFu << kInstanceCountShift;

const TypeRecord c_QorClassRecord = {"QorClass", 0, sizeof(QorClass), nullptr, &g_XBaseUnit, 0, 0, nullptr, nullptr};
} // namespace

// The metaclass is its own parent, so every walk up the parents must stop at a self-parent as well
// as at null.
QorClass QorClass::c_class(&c_QorClassRecord, &QorClass::c_class, nullptr, QorClass::kCategoryMetaclass, nullptr);

namespace
{
QorClassRegistrar s_QorClassRegistrar = {&QorClass::c_class, &g_XBaseUnit, nullptr};
QorClassRegistrarLink s_QorClassRegistrarLink(&s_QorClassRegistrar);
} // namespace

QorClass::QorClass(const TypeRecord* pRecord, QorClass* pParent, QorCreateFunc pfnCreate, uint32_t uCategory,
                   QorStaticInitFunc pfnStaticInit)
    : m_pRecord(pRecord), m_pParent(pParent), m_pfnCreateInstance(pfnCreate), m_pfnStaticInit(pfnStaticInit),
      m_pfnCallback(nullptr), m_pFirstInstance(nullptr)
{
    m_uContainerIdWord &= ~0x3FFu;
    m_uState &= static_cast<uint8_t>(~(kStateInitialised | kStateTakenOver));
    // Only the category bits and the kArchiveData flag are taken from the argument, so stray bits
    // in it cannot reach the instance count.
    m_uCategoryWord = (m_uCategoryWord & ~(0xFu | kArchiveData)) | (uCategory & (0xFu | kArchiveData));
}

QorClass::~QorClass()
{
    QorUnregisterClass(this);
}

HRESULT QorClass::QueryInterface(REFGUID riid, void** ppv)
{
    return QorInternalQueryInterface(_QorGetEntries(), static_cast<void*>(this), riid, ppv);
}

QorClass* QorClass::GetClass()
{
    return &QorClass::c_class;
}

IXUnknown* QorClass::CreateInstance()
{
    if (!QOR_CHECK(m_pfnCreateInstance, "m_pfnCreateInstance"))
        return nullptr;
    if (!IsInitialised())
        Initialise(this);
    return m_pfnCreateInstance();
}

void QorClass::ReservedClassOperation(uint32_t, uint32_t)
{
}

HRESULT QorClass::Publish(uintptr_t, uintptr_t)
{
    return E_FAIL;
}

HRESULT QorClass::SetCallback(XPublisherCallback pfnCallback)
{
    m_pfnCallback = pfnCallback;
    return S_OK;
}

// Returns 0 on success or if already set up, and a negative result on failure. For C derived from
// B derived from A the steps run in the order A, B, C; if B fails, A stays initialised and C stays
// in the list it was in.
int32_t QorClass::Initialise(QorClass* pClass)
{
    if (pClass->IsInitialised())
        return 0;
    if (pClass->m_pParent && pClass->m_pParent != pClass)
    {
        int32_t nResult = Initialise(pClass->m_pParent);
        if (nResult < 0)
            return nResult;
    }
    // A class whose set-up failed earlier is already in the initialised
    // list; it must not be linked there twice.
    bool bInInitialisedList = false;
    for (QorClass* p = QorClassManager::c_pInitialised; p; p = p->GetNextClass())
        if (p == pClass)
            bInInitialisedList = true;
    if (!bInInitialisedList)
    {
        // A class still in the start-up list leaves it too: its link is
        // about to join the initialised list, which would cut the rest of
        // the start-up list off.
        if (!QorClassManager::Unlink(&QorClassManager::c_pPending, pClass))
            QorClassManager::Unlink(&QorClassManager::c_pFirstClass, pClass);
        pClass->SetNextClass(QorClassManager::c_pInitialised);
        QorClassManager::c_pInitialised = pClass;
        QorClassManager::Adopt(pClass);
    }
    // The class is linked before its steps run, so being in the initialised list does not prove
    // that set-up succeeded; IsInitialised does.
    return InitialiseSteps(pClass);
}

// Runs the steps again even when the flag is set, and leaves the class lists alone.
int32_t QorClass::Reinitialise(QorClass* pClass)
{
    if (pClass->m_pParent && pClass->m_pParent != pClass && !pClass->m_pParent->IsInitialised())
    {
        int32_t nResult = Initialise(pClass->m_pParent);
        if (nResult < 0)
            return nResult;
    }
    return InitialiseSteps(pClass);
}

int32_t QorClass::InitialiseSteps(QorClass* pClass)
{
    QorTrace("Initialising class %s (sizeof = %d), category = %d\n", pClass->GetClassName(),
             static_cast<int>(pClass->GetInstanceSize()), static_cast<int>(pClass->GetCategory()));
    if (pClass->m_pfnStaticInit)
    {
        int32_t nResult = pClass->m_pfnStaticInit(pClass);
        if (nResult < 0)
            return nResult;
    }
    // Set only after the static set-up succeeds, so that a failed class is tried again, and before
    // the notification, so that whoever is notified sees it as initialised. The set-up function
    // must not call CreateInstance on its own class, because the flag is still clear then.
    pClass->m_uState |= kStateInitialised;
    QorClassManager::NotifyClassInitialised(pClass);
    return 0;
}

// A class is a kind of itself, and a null argument gives false.
bool QorClass::IsKindOf(const QorClass* pOther) const
{
    const QorClass* pClass = this;
    for (;;)
    {
        if (pClass == pOther)
            return true;
        if (!pClass->m_pParent || pClass->m_pParent == pClass)
            return false;
        pClass = pClass->m_pParent;
    }
}

uint32_t QorClass::GetInstanceCount() const
{
    std::lock_guard<std::mutex> lock(g_InstanceLock);
    return (m_uCategoryWord & kInstanceCountMask) >> kInstanceCountShift;
}

void QorClass::LinkInstance(Qor_IdObjectRootBase* pHeader)
{
    if (!pHeader)
        return;
    std::lock_guard<std::mutex> lock(g_InstanceLock);
    pHeader->m_pPrevInstance = nullptr;
    pHeader->m_pNextInstance = m_pFirstInstance;
    if (m_pFirstInstance)
        m_pFirstInstance->m_pPrevInstance = pHeader;
    m_pFirstInstance = pHeader;
    // The sum is masked so that a carry cannot spill into other bits: 0x32 (count 3, category 2)
    // becomes 0x42, and a count of 0xFFFF wraps to 0.
    m_uCategoryWord = (m_uCategoryWord & ~kInstanceCountMask) |
                      ((m_uCategoryWord + (1u << kInstanceCountShift)) & kInstanceCountMask);
}

void QorClass::UnlinkInstance(Qor_IdObjectRootBase* pHeader)
{
    if (!pHeader)
        return;
    std::lock_guard<std::mutex> lock(g_InstanceLock);
    // Objects made with plain new were never linked: nothing to do for them.
    if (!pHeader->m_pPrevInstance && m_pFirstInstance != pHeader)
        return;
    // The first instance has no predecessor, so the list head must move on instead.
    if (pHeader->m_pPrevInstance)
        pHeader->m_pPrevInstance->m_pNextInstance = pHeader->m_pNextInstance;
    else
        m_pFirstInstance = pHeader->m_pNextInstance;
    if (pHeader->m_pNextInstance)
        pHeader->m_pNextInstance->m_pPrevInstance = pHeader->m_pPrevInstance;
    // Cleared links make a second unlink of the same object return at the check above, leaving the
    // count alone.
    pHeader->m_pNextInstance = nullptr;
    pHeader->m_pPrevInstance = nullptr;
    m_uCategoryWord = (m_uCategoryWord & ~kInstanceCountMask) |
                      ((m_uCategoryWord - (1u << kInstanceCountShift)) & kInstanceCountMask);
}

// Looks only at classes in the initialised list. The lock is taken anew for each count, so the
// answer can be out of date if other threads create or release objects meanwhile.
bool QorClass::UnitHasLiveInstances(const XUnit* pUnit)
{
    for (QorClass* p = QorClassManager::GetInitialisedClasses(); p; p = p->GetNextClass())
        if (p->GetClassUnit() == pUnit && p->GetInstanceCount() > 0)
            return true;
    return false;
}

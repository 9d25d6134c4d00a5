/*
 * Attaches typed values to objects through a table of value blocks. Creating a descriptor reserves
 * a slot offset shared by all objects; its Set asks the manager for a writable block, which gives
 * the object a table index on first use, and its Get reads without allocating. When an object with
 * values is destroyed, the release hook leads to ReleaseObject, which drops stored references,
 * frees the block and recycles the index.
 */
#include "xbase/XDxFieldManager.h"

#include <cstring>

#include "xbase/PrimitiveTypeInfo.h"
#include "xbase/StandardWrappers.h"
#include "xbase/XBaseUnit.h"

QOR_IMPLEMENT_SINGLETON_CLASS(XDxFieldManager, XDxFieldManager, &CLSID_XDxFieldManager, &g_XBaseUnit)

XDxFieldManager* XDxFieldManager::c_pManager = nullptr;

namespace
{
// An index must fit the 24 bits kept for it in the object's header, so the largest one is
// 16777215.
constexpr uint32_t kMaxDxIndex = 1u << 24;

// The hook is a plain function without context, so it finds the manager through c_pManager and
// does nothing once that is null.
void ReleaseHook(Qor_IdObjectRootBase* pHeader)
{
    if (XDxFieldManager::c_pManager)
        XDxFieldManager::c_pManager->ReleaseObject(pHeader);
}

// Left undefined, so a descriptor for a type without a specialisation below does not compile.
template <class T>
struct DxKind;
template <>
struct DxKind<bool>
{
    static XBase::TypeInfo* Type() { return &XBase::BooleanTypeInfo::c_instance; }
};
template <>
struct DxKind<int32_t>
{
    static XBase::TypeInfo* Type() { return &XBase::Int32TypeInfo::c_instance; }
};
template <>
struct DxKind<uint32_t>
{
    static XBase::TypeInfo* Type() { return &XBase::Uint32TypeInfo::c_instance; }
};
template <>
struct DxKind<IXUnknown*>
{
    static XBase::TypeInfo* Type() { return &XBase::InterfaceTypeInfo::c_instance; }
};

// One descriptor class per kind: name, index, slot offset, type.
template <class I, class T>
class XDxDescriptor : public QorObject<I, QOR::OnHeap>
{
public:
    typedef I QorPrimaryInterface;
    typedef QOR::OnHeap QorPolicy;
    QOR_DECLARE_OBJECT(XDxDescriptor)
    QOR_BEGIN_INTERFACE_MAP(XDxDescriptor)
        QOR_INTERFACE_ENTRY(I)
    QOR_END_INTERFACE_MAP()

public:
    static constexpr uint32_t kSize = std::is_pointer_v<T> ? 4 : sizeof(T);
    // Pointers also get 4, so a pointer slot may begin at offset 4 or 12. Set and Get therefore
    // move values with memcpy, which needs no alignment.
    static constexpr uint32_t kAlign = std::is_same_v<T, bool> ? 1 : 4;

    ~XDxDescriptor() override = default;
    const char* GetName() override { return m_strName; }
    uint16_t GetIndex() override { return m_uIndex; }
    XBase::TypeInfo* GetType() override { return DxKind<T>::Type(); }
    HRESULT Copy(Qor_IdObjectRootBase* pDest, Qor_IdObjectRootBase* pSrc, void*) override
    {
        // A source without a value yields the default, which is then stored, so the destination
        // gets a block even in that case.
        return Set(pDest, Get(pSrc));
    }
    // An object without a value equals one that holds the default, such as 0 or null.
    bool Equals(Qor_IdObjectRootBase* pA, Qor_IdObjectRootBase* pB) override { return Get(pA) == Get(pB); }
    uint32_t GetSize() override { return kSize; }
    // This tests the block's reach, not whether Set ran for this slot. With int32 slots at 0 and
    // 4, setting only the second makes the block 8 bytes long, and the first then counts as not
    // empty and reads 0.
    bool IsEmpty(Qor_IdObjectRootBase* pObject) override { return !m_pManager->GetBlockForRead(pObject, End()); }
    HRESULT Set(Qor_IdObjectRootBase* pObject, T value) override
    {
        uint8_t* pBlock = m_pManager->GetBlockForWrite(pObject, End());
        if (!pBlock)
            return E_FAIL;
        T* pSlot = reinterpret_cast<T*>(pBlock + m_uOffset);
        if constexpr (std::is_pointer_v<T>)
        {
            // The new object gains its reference before the old one loses its own, so storing the
            // same object again cannot destroy it.
            if (value)
                value->AddRef();
            T pOld = nullptr;
            std::memcpy(&pOld, pSlot, sizeof(T));
            std::memcpy(pSlot, &value, sizeof(T));
            // Released last, when the slot already holds the new value, since the release may run
            // a destructor that reads this field.
            if (pOld)
                pOld->Release();
        }
        else
            std::memcpy(pSlot, &value, sizeof(T));
        return S_OK;
    }
    // A stored pointer is returned without an added reference.
    T Get(Qor_IdObjectRootBase* pObject) override
    {
        T value{};
        if (const uint8_t* pBlock = m_pManager->GetBlockForRead(pObject, End()))
            std::memcpy(&value, pBlock + m_uOffset, sizeof(T));
        return value;
    }

    // The slot's end in the block; a pointer slot is as wide as a pointer.
    uint32_t End() const { return m_uOffset + static_cast<uint32_t>(sizeof(T)); }

    XString m_strName;
    uint16_t m_uIndex = 0;
    uint16_t m_uOffset = 0;
    // Not counted; a descriptor can be used only while its manager lives.
    XDxFieldManager* m_pManager = nullptr;
};

typedef XDxDescriptor<IXDxBoolDescriptor, bool> XDxBoolDescriptor;
typedef XDxDescriptor<IXDxInt32Descriptor, int32_t> XDxInt32Descriptor;
typedef XDxDescriptor<IXDxUint32Descriptor, uint32_t> XDxUint32Descriptor;
typedef XDxDescriptor<IXDxRefDescriptor, IXUnknown*> XDxRefDescriptor;
} // namespace

XDxFieldManager::XDxFieldManager()
{
    // Index 0 means "no values". Its record has size 0, so GetBlockForRead returns null for such
    // objects without a special case.
    m_CtrData.push_back(new ValueRecord{nullptr, 0});
    m_NextFree.push_back(0);
    c_pManager = this;
    QorSetDxReleaseHook(&ReleaseHook);
}

XDxFieldManager::~XDxFieldManager()
{
    // Unhooked first, so that objects destroyed from here on do not reach tables that are being
    // freed.
    QorSetDxReleaseHook(nullptr);
    for (size_t i = 0; i < m_CtrData.size(); ++i)
    {
        // Entries on the free list are null.
        if (m_CtrData[i])
        {
            delete[] m_CtrData[i]->pBlock;
            delete m_CtrData[i];
        }
    }
    m_Descriptors.Clear();
    if (c_pManager == this)
        c_pManager = nullptr;
}

IXDxFieldDescriptor* XDxFieldManager::FindDescriptor(const char* pszName)
{
    for (uint32_t i = 0; i < m_Descriptors.GetCount(); ++i)
        if (QorStricmp(m_Descriptors[i]->GetName(), pszName) == 0)
            return m_Descriptors[i];
    return nullptr;
}

IXDxFieldDescriptor* XDxFieldManager::GetDescriptor(uint32_t nIndex)
{
    if (!(nIndex < m_Descriptors.GetCount()))
    {
        QorAssertFailed(__FILE__, __LINE__, "nIndex < m_Descriptors.size()");
        return nullptr;
    }
    return m_Descriptors[nIndex];
}

template <class D>
D* XDxFieldManager::Create(const char* pszName)
{
    // A null name skips the duplicate test, so several unnamed descriptors can exist. An empty
    // string is tested and fails once an unnamed one is there.
    if (pszName && FindDescriptor(pszName))
        return nullptr;
    D* pFD = new D();
    // Rounds up to the slot's alignment: after one bool the size is 1, and an int32 slot gets (1 +
    // 3) & ~3 = 4, leaving the size at 8.
    m_uBlockSize = (m_uBlockSize + D::kAlign - 1) & ~(D::kAlign - 1);
    pFD->m_pManager = this;
    // The index equals the position in m_Descriptors, which is what GetDescriptor takes.
    pFD->m_uIndex = static_cast<uint16_t>(m_Descriptors.GetCount());
    pFD->m_strName = (pszName && *pszName) ? pszName : "";
    pFD->m_uOffset = static_cast<uint16_t>(m_uBlockSize);
    m_Descriptors.Append(pFD);
    m_uBlockSize += static_cast<uint32_t>(pFD->End() - pFD->m_uOffset);
    return pFD;
}

IXDxBoolDescriptor* XDxFieldManager::CreateBoolDescriptor(const char* pszName)
{
    return Create<XDxBoolDescriptor>(pszName);
}

IXDxInt32Descriptor* XDxFieldManager::CreateInt32Descriptor(const char* pszName)
{
    return Create<XDxInt32Descriptor>(pszName);
}

IXDxUint32Descriptor* XDxFieldManager::CreateUint32Descriptor(const char* pszName)
{
    return Create<XDxUint32Descriptor>(pszName);
}

IXDxRefDescriptor* XDxFieldManager::CreateRefDescriptor(const char* pszName)
{
    return Create<XDxRefDescriptor>(pszName);
}

uint8_t* XDxFieldManager::GetBlockForWrite(Qor_IdObjectRootBase* pObject, uint32_t uEnd)
{
    uint32_t nIndex = pObject->GetDxIndex();
    if (!(nIndex < m_CtrData.size()))
    {
        QorAssertFailed(__FILE__, __LINE__, "nIndex < m_CtrData.size()");
        return nullptr;
    }
    if (nIndex == 0)
    {
        if (m_uFreeHead)
        {
            // Reuses the index released last; m_NextFree leads to the one before it, and 0 ends
            // the list.
            nIndex = m_uFreeHead;
            m_uFreeHead = m_NextFree[nIndex];
        }
        else
        {
            nIndex = static_cast<uint32_t>(m_CtrData.size());
            if (!(nIndex < kMaxDxIndex))
            {
                QorAssertFailed(__FILE__, __LINE__, "nIndex < (1 << 24)");
                return nullptr;
            }
            // Both vectors grow together because one index addresses both.
            m_CtrData.push_back(nullptr);
            m_NextFree.push_back(0);
        }
        m_CtrData[nIndex] = new ValueRecord{nullptr, 0};
        m_NextFree[nIndex] = 0;
        pObject->SetDxIndex(nIndex);
    }
    ValueRecord* pRecord = m_CtrData[nIndex];
    if (pRecord->uSize < uEnd)
    {
        // Grows only as far as the slot being set, not to m_uBlockSize. The zero fill matters: Set
        // reads the old pointer from a reference slot and would release garbage otherwise. Growing
        // moves the block, so earlier block pointers become invalid.
        uint8_t* pNew = new uint8_t[uEnd]();
        if (pRecord->pBlock)
            std::memcpy(pNew, pRecord->pBlock, pRecord->uSize);
        delete[] pRecord->pBlock;
        pRecord->pBlock = pNew;
        pRecord->uSize = uEnd;
    }
    return pRecord->pBlock;
}

const uint8_t* XDxFieldManager::GetBlockForRead(Qor_IdObjectRootBase* pObject, uint32_t uEnd)
{
    uint32_t nIndex = pObject->GetDxIndex();
    if (!(nIndex < m_CtrData.size()))
    {
        QorAssertFailed(__FILE__, __LINE__, "nIndex < m_CtrData.size()");
        return nullptr;
    }
    ValueRecord* pRecord = m_CtrData[nIndex];
    if (!pRecord || pRecord->uSize < uEnd)
        return nullptr;
    return pRecord->pBlock;
}

void XDxFieldManager::ReleaseObject(Qor_IdObjectRootBase* pObject)
{
    uint32_t nIndex = pObject->GetDxIndex();
    if (!nIndex)
    {
        QorAssertFailed(__FILE__, __LINE__, "nDxIndex");
        return;
    }
    if (!(nIndex < m_CtrData.size()) || !m_CtrData[nIndex])
        return;
    for (uint32_t i = 0; i < m_Descriptors.GetCount(); ++i)
    {
        IXDxFieldDescriptor* pFD = m_Descriptors[i];
        // The IsEmpty test keeps Set from growing the block just to store null. Setting null
        // releases the held reference, which must happen before the block is deleted.
        if (pFD->GetType() == &XBase::InterfaceTypeInfo::c_instance && !pFD->IsEmpty(pObject))
            static_cast<IXDxRefDescriptor*>(pFD)->Set(pObject, nullptr);
    }
    delete[] m_CtrData[nIndex]->pBlock;
    delete m_CtrData[nIndex];
    m_CtrData[nIndex] = nullptr;
    // Freeing 3 and then 5 makes 5 the head with 3 behind it, so the next object gets 5.
    m_NextFree[nIndex] = m_uFreeHead;
    m_uFreeHead = nIndex;
    pObject->SetDxIndex(0);
}

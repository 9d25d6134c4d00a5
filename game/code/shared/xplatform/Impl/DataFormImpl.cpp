#include "xplatform/Impl/DataFormImpl.h"

#include <cstring>
#include <new>

#include "xbase/XDebug.h"
#include "xplatform/XPlatformRealm.h"

namespace XPlatform
{
namespace
{
// Log realms, registered during start-up.
[[maybe_unused]] const int32_t s_DataFormRealm = RegisterRealm("XPlatform::DataForm");
} // namespace

DataFormImpl::DataFormImpl(uint32_t uCode, const XtsVector<char>& group, DataFormImpl* pInherit)
    : m_Code(uCode), m_Group(group), m_Inherit(pInherit)
{
}

DataFormImpl::DataFormImpl(const char* pszName, const char* pszGroup, DataFormImpl* pInherit)
    : DataFormImpl(HashName(pszName), XtsVector<char>(pszGroup), pInherit)
{
}

DataFormImpl::~DataFormImpl()
{
    while (m_pPool)
    {
        FreeBlock* p = m_pPool;
        m_pPool = p->pNext;
        ::operator delete(p);
    }
}

void DataFormImpl::LockPool() const
{
    while (m_PoolLock.exchange(true, std::memory_order_acquire))
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
}

void* DataFormImpl::TakePageBlock(size_t uBytes)
{
    LockPool();
    ++m_PageCount;
    FreeBlock* p = m_pPool;
    if (p)
    {
        m_pPool = p->pNext;
        --m_PoolCount;
    }
    UnlockPool();
    return p ? static_cast<void*>(p) : ::operator new(uBytes);
}

void DataFormImpl::GivePageBlock(void* pBlock)
{
    FreeBlock* p = ::new (pBlock) FreeBlock{nullptr};
    LockPool();
    QOR_CHECK(m_PageCount > 0, "m_PageCount > 0");
    if (m_PageCount > 0)
        --m_PageCount;
    const bool bKeep = m_PoolCount < kMaxPooledPages;
    if (bKeep)
    {
        p->pNext = m_pPool;
        m_pPool = p;
        ++m_PoolCount;
    }
    const bool bLastHolder = m_PageCount == 0 && m_bPagesHoldRef;
    if (bLastHolder)
        m_bPagesHoldRef = false;
    UnlockPool();
    if (!bKeep)
        ::operator delete(pBlock);
    // The pages' shared reference; nothing else can make a page of the form
    // now, as that takes a reference of one's own.
    if (bLastHolder)
        Release();
}

void DataFormImpl::Destroy()
{
    LockPool();
    const bool bPagesLive = m_PageCount > 0;
    if (bPagesLive)
    {
        // Nobody holds a reference, so none can be added meanwhile: the
        // pages take one, the last of them drops it.
        m_bPagesHoldRef = true;
        AddRef();
    }
    UnlockPool();
    if (!bPagesLive)
        ObjectImpl::Destroy();
}

uint32_t DataFormImpl::GetPooledPageCount() const
{
    LockPool();
    const uint32_t uCount = m_PoolCount;
    UnlockPool();
    return uCount;
}

bool DataFormImpl::AddDesc(DataDescImpl* pDesc)
{
    if (!QOR_CHECK(pDesc != nullptr, "DataDesc != 0") ||
        !QOR_CHECK(!m_bSealed.load(std::memory_order_relaxed), "!m_bSealed"))
        return false;
    QOR_CHECK(Search(pDesc->GetCode()) == nullptr, "Search(DataDesc->GetCode()) == 0");
    if (!QOR_CHECK(pDesc->GetOffs() >= m_Size, "DataDesc->GetOffs() >= m_Size"))
        return false;
    const uint64_t uEnd = static_cast<uint64_t>(pDesc->GetOffs()) + pDesc->GetSize();
    if (!QOR_CHECK(uEnd <= 0x7FFFFFFFu, "DataDesc->GetOffs() + DataDesc->GetSize() <= 0x7FFFFFFF"))
        return false;
    m_Descs.PushBack(Handle<DataDescImpl>(pDesc));
    m_Size = static_cast<uint32_t>(uEnd);
    const XtsVector<Step>& steps = m_Steps;
    const uint32_t uSteps = steps.GetTailSize();
    m_FreshBlock.resize(m_Size, 0);
    if (pDesc->IsHolder())
    {
        std::memcpy(&m_FreshBlock[pDesc->GetOffs()], &m_HolderCount, sizeof(uint32_t));
        ++m_HolderCount;
        m_Steps.PushBack({pDesc->GetOffs(), 0, pDesc});
    }
    else if (uSteps && !steps[uSteps - 1].pHolder &&
             steps[uSteps - 1].uOffs + steps[uSteps - 1].uSize == pDesc->GetOffs())
        m_Steps[uSteps - 1].uSize += pDesc->GetSize();
    else
        m_Steps.PushBack({pDesc->GetOffs(), pDesc->GetSize(), nullptr});
    return true;
}

bool DataFormImpl::AddField(const char* pszName, uint32_t uClassId)
{
    Handle<DataDescImpl> desc(new DataDescImpl(pszName, uClassId, m_Size));
    return AddDesc(desc.Get());
}

DataDescImpl* DataFormImpl::Search(uint32_t uCode) const
{
    for (const Handle<DataDescImpl>& desc : m_Descs)
        if (desc->GetCode() == uCode)
            return desc.Get();
    return nullptr;
}
} // namespace XPlatform

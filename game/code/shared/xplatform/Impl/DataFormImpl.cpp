/*
 * Builds a form's layout field by field and recycles the allocations of its pages in two tiers: a
 * few per thread, reached without a lock, and a list in the form under a spin lock. AddDesc keeps
 * the fields, the starting block and the byte-form steps in line with each other. Blocks leave
 * through TakeSharedBlock, which counts them, and come back through GiveBlocks, which uncounts
 * them, so a block kept by a thread still counts as a page. That count decides in Destroy and
 * GiveBlocks when the form itself may go.
 */
#include "xplatform/Impl/DataFormImpl.h"

#include <cstring>
#include <new>

#include "xbase/XDebug.h"
#include "xplatform/Impl/DataPageImpl.h"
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
    : DataFormImpl(pszName, XtsVector<char>(pszGroup), pInherit)
{
}

DataFormImpl::DataFormImpl(const char* pszName, const XtsVector<char>& group, DataFormImpl* pInherit)
    : DataFormImpl(HashName(pszName), group, pInherit)
{
    if (pszName)
        m_Name = XtsVector<char>(pszName);
}

constinit thread_local DataFormImpl::ThreadPool DataFormImpl::t_ThreadPool{};

namespace
{
struct ThreadPoolFlusher
{
    ~ThreadPoolFlusher() { DataFormImpl::GiveBackThreadBlocks(); }
};
thread_local ThreadPoolFlusher t_ThreadPoolFlusher;
} // namespace

DataFormImpl::ThreadPool::Slot* DataFormImpl::ThreadPool::Claim(DataFormImpl* pForm)
{
    // Once the thread has given its blocks back, nothing would flush a new slot and its blocks
    // would be stranded.
    if (bGone)
        return nullptr;
    if (!bArmed)
    {
        // Registers the thread's flusher.
        [[maybe_unused]] volatile const void* p = &t_ThreadPoolFlusher;
        bArmed = true;
    }
    if (Slot* pSlot = Find(pForm))
        return pSlot;
    for (Slot& slot : aSlots)
        if (!slot.uCount)
        {
            slot = Slot{pForm, nullptr, 0};
            return &slot;
        }
    // All four slots hold other forms' blocks, so they are evicted in turn: uNext runs 0, 1, 2, 3,
    // 0.
    Slot& slot = aSlots[uNext];
    uNext = (uNext + 1) % kSlots;
    Flush(slot);
    slot.pForm = pForm;
    return &slot;
}

void DataFormImpl::GiveBackThreadBlocks()
{
    ThreadPool& pool = t_ThreadPool;
    // Set before flushing, so that a page dropped while the blocks go back cannot claim a slot
    // again.
    pool.bGone = true;
    for (ThreadPool::Slot& slot : pool.aSlots)
        ThreadPool::Flush(slot);
}

DataFormImpl::~DataFormImpl()
{
    while (m_pPool)
    {
        // The link lies in the block itself, so it is read before the block is freed. No lock is
        // taken: Destroy lets the form go only when it counts no pages.
        FreeBlock* p = m_pPool;
        m_pPool = p->pNext;
        DataPageImpl::FreeBlock(*this, p);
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

void* DataFormImpl::TakeSharedBlock(size_t uBytes, bool* pbFresh)
{
    LockPool();
    // Counted for reused and new blocks alike; TakeThreadBlock does not count, as its blocks were
    // never uncounted.
    ++m_PageCount;
    FreeBlock* p = m_pPool;
    if (p)
    {
        m_pPool = p->pNext;
        m_PoolCount.store(m_PoolCount.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    }
    UnlockPool();
    if (p)
        return p;
    *pbFresh = true;
    return ::operator new(uBytes);
}

void DataFormImpl::GiveBlockSlow(void* pBlock)
{
    FreeBlock* p = ::new (pBlock) FreeBlock{nullptr};
    if (!m_bPagesHoldRef.load(std::memory_order_acquire))
    {
        ThreadPool& pool = t_ThreadPool;
        ThreadPool::Slot* pSlot = pool.Find(this);
        if (!pSlot)
            pSlot = pool.Claim(this);
        if (pSlot && pSlot->uCount < kThreadPooledPages &&
            m_PoolCount.load(std::memory_order_relaxed) + pSlot->uCount < kMaxPooledPages)
        {
            p->pNext = pSlot->pList;
            pSlot->pList = p;
            ++pSlot->uCount;
            return;
        }
        if (pSlot && pSlot->uCount)
        {
            // Full: the thread's share goes to the form's list with this one.
            p->pNext = pSlot->pList;
            // With 8 blocks kept, the dropped one makes 9, handed over under one lock. The slot
            // stays with the form, so its next drops can be kept again.
            const uint32_t uCount = pSlot->uCount + 1;
            *pSlot = ThreadPool::Slot{this, nullptr, 0};
            GiveBlocks(p, uCount);
            return;
        }
        GiveBlocks(p, 1);
        return;
    }
    // The form waits for its last pages: what the thread keeps of it goes
    // back now.
    ThreadPool& pool = t_ThreadPool;
    if (ThreadPool::Slot* pSlot = pool.Find(this); pSlot && pSlot->uCount)
    {
        FreeBlock* pLast = pSlot->pList;
        while (pLast->pNext)
            pLast = pLast->pNext;
        pLast->pNext = p;
        const uint32_t uCount = pSlot->uCount + 1;
        // The whole share is chained in front of the dropped block, and the slot forgets the form
        // before GiveBlocks, which may delete it.
        p = pSlot->pList;
        *pSlot = ThreadPool::Slot{};
        GiveBlocks(p, uCount);
        return;
    }
    GiveBlocks(p, 1);
}

void DataFormImpl::GiveBlocks(FreeBlock* pList, uint32_t uCount)
{
    FreeBlock* pSpare = nullptr;
    LockPool();
    QOR_CHECK(m_PageCount >= uCount, "m_PageCount > 0");
    m_PageCount = m_PageCount >= uCount ? m_PageCount - uCount : 0;
    uint32_t uPool = m_PoolCount.load(std::memory_order_relaxed);
    while (pList)
    {
        FreeBlock* p = pList;
        pList = p->pNext;
        // With 30 blocks listed and 9 coming back, 2 are kept and 7 go to pSpare.
        if (uPool < kMaxPooledPages)
        {
            p->pNext = m_pPool;
            m_pPool = p;
            ++uPool;
        }
        else
        {
            p->pNext = pSpare;
            pSpare = p;
        }
    }
    m_PoolCount.store(uPool, std::memory_order_relaxed);
    const bool bLastHolder = m_PageCount == 0 && m_bPagesHoldRef.load(std::memory_order_relaxed);
    if (bLastHolder)
        m_bPagesHoldRef.store(false, std::memory_order_relaxed);
    UnlockPool();
    // Freed outside the lock: FreeBlock may drop parked pages, whose blocks go back through their
    // own forms. It still needs this form, so Release comes last.
    while (pSpare)
    {
        FreeBlock* p = pSpare;
        pSpare = p->pNext;
        DataPageImpl::FreeBlock(*this, p);
    }
    // The pages' shared reference; nothing else can make a page of the form
    // now, as that takes a reference of one's own.
    if (bLastHolder)
        Release();
}

void DataFormImpl::Destroy()
{
    LockPool();
    // Copied under the lock: once that is released, another thread may give back the last block
    // and delete the form.
    const bool bPagesLive = m_PageCount > 0;
    if (bPagesLive)
    {
        // Nobody holds a reference, so none can be added meanwhile: the
        // pages take one, the last of them drops it.
        m_bPagesHoldRef.store(true, std::memory_order_release);
        AddRef();
    }
    UnlockPool();
    if (!bPagesLive)
        ObjectImpl::Destroy();
}

uint32_t DataFormImpl::GetPooledPageCount() const
{
    LockPool();
    uint32_t uCount = m_PoolCount.load(std::memory_order_relaxed);
    UnlockPool();
    ThreadPool& pool = t_ThreadPool;
    if (const ThreadPool::Slot* pSlot = pool.Find(this))
        uCount += pSlot->uCount;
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
    // Summed in 64 bits: offset 0xFFFFFFFC plus size 8 is 0x100000004 here, where 32 bits would
    // wrap to 4.
    const uint64_t uEnd = static_cast<uint64_t>(pDesc->GetOffs()) + pDesc->GetSize();
    if (!QOR_CHECK(uEnd <= 0x7FFFFFFFu, "DataDesc->GetOffs() + DataDesc->GetSize() <= 0x7FFFFFFF"))
        return false;
    // The refusals all lie above, so a refused field leaves the form unchanged.
    m_Descs.PushBack(Handle<DataDescImpl>(pDesc));
    m_Size = static_cast<uint32_t>(uEnd);
    const XtsVector<Step>& steps = m_Steps;
    const uint32_t uSteps = steps.GetTailSize();
    m_FreshBlock.resize(m_Size, 0);
    if (pDesc->IsHolder())
    {
        // The starting block carries the index of the field's holder: 0 for the first holder
        // field, 1 for the second.
        std::memcpy(&m_FreshBlock[pDesc->GetOffs()], &m_HolderCount, sizeof(uint32_t));
        m_Steps.PushBack({pDesc->GetOffs(), 0, pDesc, pDesc->GetClass(), m_HolderCount});
        ++m_HolderCount;
        return true;
    }
    m_ValueBytes += pDesc->GetSize();
    // Fields of 4 bytes at 0 and 4 merge into one run of 8; a next field at 12 leaves a gap and
    // starts a new step.
    if (uSteps && !steps[uSteps - 1].pHolder && steps[uSteps - 1].uOffs + steps[uSteps - 1].uSize == pDesc->GetOffs())
        m_Steps[uSteps - 1].uSize += pDesc->GetSize();
    else
        m_Steps.PushBack({pDesc->GetOffs(), pDesc->GetSize(), nullptr, 0, 0});
    if (!m_HolderCount)
    {
        m_LeadSteps = m_Steps.GetTailSize();
        m_LeadBytes = m_ValueBytes;
    }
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

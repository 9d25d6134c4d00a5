// The layout of one message kind: its fields in order (inherited fields
// first) and the size of a page's data block. Forms are not changed once a
// dictionary holds them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "xbase/XtsVector.h"
#include "xplatform/Impl/DataDescImpl.h"
#include "xplatform/Impl/ObjectImpl.h"

namespace XPlatform
{
class DataFormImpl : public ObjectImpl
{
public:
    static constexpr uint32_t c_ClassId = kClassId_DataForm;

    // Code = name hash of the form's name. A form made from its code alone
    // has no name text (GetNameText gives "").
    DataFormImpl(uint32_t uCode, const XtsVector<char>& group, DataFormImpl* pInherit);
    DataFormImpl(const char* pszName, const char* pszGroup, DataFormImpl* pInherit = nullptr);
    DataFormImpl(const char* pszName, const XtsVector<char>& group, DataFormImpl* pInherit);
    // Frees the allocations kept for pages.
    ~DataFormImpl() override;

    bool IsKindOf(uint32_t uClassId) const override { return uClassId == c_ClassId || ObjectImpl::IsKindOf(uClassId); }
    uint32_t GetClassId() const override { return c_ClassId; }

    // Reports "Search(DataDesc->GetCode()) == 0" for a field code already
    // present (and adds it all the same). A field whose offset lies inside
    // the fields laid out is reported "DataDesc->GetOffs() >= m_Size" and
    // refused: it would overlap them and shrink the block. A form that pages
    // were made of is sealed: a field added then is reported "!m_bSealed"
    // and refused, since those pages are laid out by the form as it was.
    bool AddDesc(DataDescImpl* pDesc);
    // A new field at the current size, rounded up to the field's size.
    bool AddField(const char* pszName, uint32_t uClassId);

    uint32_t GetDescCount() const { return m_Descs.GetTailSize(); }
    // Empty (reported) for an index at or beyond the count.
    Handle<DataDescImpl> GetDesc(uint32_t uIndex) const { return GetElement(m_Descs, uIndex); }
    const HandleVector<DataDescImpl>& GetDescs() const { return m_Descs; }
    // The first field of that code, or null.
    DataDescImpl* Search(uint32_t uCode) const;

    uint32_t GetCode() const { return m_Code; }
    // The name the form was defined by, kept only so that a report about
    // one of its pages can say which form it was.
    const char* GetNameText() const { return m_Name.Begin() ? m_Name.Begin() : ""; }
    const XtsVector<char>& GetGroup() const { return m_Group; }
    uint32_t GetSize() const { return m_Size; }
    const Handle<DataFormImpl>& GetInherit() const { return m_Inherit; }
    // Fields that hold an object (text, buffer, vector, page).
    uint32_t GetHolderCount() const { return m_HolderCount; }
    // Bytes of the value fields in the byte form (the runs together).
    uint32_t GetValueBytes() const { return m_ValueBytes; }

    // The byte form walks a page in steps: a run of value fields that lie
    // back to back in the data block travels as one piece (the byte form
    // has no padding, so only runs without gaps merge); every holder field
    // is a step of its own.
    struct Step
    {
        uint32_t uOffs;
        uint32_t uSize;              // bytes of the run; 0 for a holder
        const DataDescImpl* pHolder; // the holder field, or null for a run
        uint32_t uClass;             // the holder field's class
        uint32_t uHolder;            // the index of the field's holder
    };
    const XtsVector<Step>& GetSteps() const { return m_Steps; }
    // The steps before the first holder field (all of them for a form of
    // value fields only), and their bytes: a reader or writer that has room
    // for those bytes moves them with one check.
    uint32_t GetLeadSteps() const { return m_LeadSteps; }
    uint32_t GetLeadBytes() const { return m_LeadBytes; }
    // Called by every page made of the form (written once, so that pages
    // made on several threads only read the flag's line).
    void Seal()
    {
        if (!m_bSealed.load(std::memory_order_relaxed))
            m_bSealed.store(true, std::memory_order_relaxed);
    }

    // A new page's data block as it starts: value fields zero, each holder
    // field the index of its holder.
    const uint8_t* GetFreshBlock() const { return m_FreshBlock.data(); }

    // Pages made through the dictionary live in one allocation each, all of
    // one size per form; when a page dies its allocation is kept (up to
    // kMaxPooledPages) for the next page of the form. Each thread keeps a
    // few allocations of the forms it uses lately for itself (at most
    // kThreadPooledPages a form), so that a page made or dropped on the
    // thread that dropped or made one before costs no locked instruction;
    // the rest go to the form's own list, guarded by a spin lock held for a
    // pointer swap, since pages are made and dropped on the switch's worker
    // and the main thread alike.
    //
    // Such pages point to their form without a reference: the form counts
    // them under the same lock instead, allocations kept by threads
    // included. A form whose last reference goes while pages of it live
    // stays until the last of them is dropped; a thread that drops a page
    // of such a form gives back all it keeps of it at once.
    static constexpr uint32_t kMaxPooledPages = 32;
    static constexpr uint32_t kThreadPooledPages = 8;
    // An allocation of that many bytes (the same for every call on a form)
    // for a new page, which the form counts from now on. The caller holds
    // a reference to the form.
    // *pbFresh tells a new allocation from one a page had before. The
    // calling thread's own allocations are taken inline.
    void* TakePageBlock(size_t uBytes, bool* pbFresh)
    {
        if (void* p = TakeThreadBlock())
            return p;
        return TakeSharedBlock(uBytes, pbFresh);
    }
    // An allocation the calling thread keeps for the form (one a page had
    // before, already counted by the form), or null.
    void* TakeThreadBlock()
    {
        ThreadShare* pShare = FindThreadShare();
        return pShare ? TakeFromShare(*pShare) : nullptr;
    }
    // The calling thread's share of the form's allocations (null when it
    // keeps none), found once for a run of pages of the form. It stays the
    // form's while the thread takes and gives allocations only through
    // TakeFromShare and GiveToShare.
    struct ThreadShare;
    ThreadShare* FindThreadShare() { return t_ThreadPool.Find(this); }
    // An allocation of the share, or null when it has none.
    static void* TakeFromShare(ThreadShare& share)
    {
        if (!share.uCount)
            return nullptr;
        FreeBlock* p = share.pList;
        share.pList = p->pNext;
        --share.uCount;
        return p;
    }
    // GiveThreadBlock into a share found before.
    bool GiveToShare(ThreadShare& share, void* pBlock)
    {
        if (share.uCount >= kThreadPooledPages ||
            m_PoolCount.load(std::memory_order_relaxed) + share.uCount >= kMaxPooledPages ||
            m_bPagesHoldRef.load(std::memory_order_acquire))
            return false;
        FreeBlock* p = ::new (pBlock) FreeBlock{share.pList};
        share.pList = p;
        ++share.uCount;
        return true;
    }
    bool IsSealed() const { return m_bSealed.load(std::memory_order_relaxed); }
    // The allocation of a page that died; the form no longer counts it.
    // Kept by the thread while the form's list and the thread's share stay
    // within the form's bound (the list's count read without the lock only
    // steers where the allocation goes).
    void GivePageBlock(void* pBlock)
    {
        if (!GiveThreadBlock(pBlock))
            GiveBlockSlow(pBlock);
    }
    // Keeps the allocation in the thread's own share when that is where it
    // goes; false (nothing done) otherwise.
    bool GiveThreadBlock(void* pBlock)
    {
        ThreadShare* pShare = FindThreadShare();
        return pShare && GiveToShare(*pShare, pBlock);
    }
    // Allocations kept for the form's next pages: its own list and the
    // calling thread's.
    uint32_t GetPooledPageCount() const;
    // Waits for the form's pages to die when they outlive its references.
    void Destroy() override;
    // Gives every allocation the calling thread keeps back to its form (done
    // when a thread ends; from then on the thread keeps none).
    static void GiveBackThreadBlocks();

private:
    uint32_t m_Code;
    XtsVector<char> m_Name;
    XtsVector<char> m_Group;
    HandleVector<DataDescImpl> m_Descs;
    uint32_t m_Size = 0;
    Handle<DataFormImpl> m_Inherit;
    uint32_t m_HolderCount = 0;
    uint32_t m_ValueBytes = 0;
    XtsVector<Step> m_Steps;
    uint32_t m_LeadSteps = 0;
    uint32_t m_LeadBytes = 0;
    std::atomic<bool> m_bSealed{false};
    std::vector<uint8_t> m_FreshBlock;

    struct FreeBlock
    {
        FreeBlock* pNext;
    };
public:
    struct ThreadShare
    {
        // Names the share; read only while the share holds allocations,
        // which the form counts, so it is alive then.
        DataFormImpl* pForm;
        FreeBlock* pList;
        uint32_t uCount;
    };

private:
    // The allocations one thread keeps, for a few forms at a time. Plain
    // data without a destructor, so it stays usable while the thread's
    // other objects die; a second object gives the allocations back when
    // the thread ends.
    struct ThreadPool
    {
        using Slot = ThreadShare;
        static constexpr uint32_t kSlots = 4;
        Slot aSlots[kSlots];
        uint32_t uNext;
        // The thread's flusher is registered; the thread is ending.
        bool bArmed;
        bool bGone;

        Slot* Find(const DataFormImpl* pForm)
        {
            for (Slot& slot : aSlots)
                if (slot.pForm == pForm)
                    return &slot;
            return nullptr;
        }
        static void Flush(Slot& slot)
        {
            const Slot old = slot;
            slot = Slot{};
            if (old.uCount)
                old.pForm->GiveBlocks(old.pList, old.uCount);
        }
        // The form's slot, an empty one, or the next in turn once it has
        // given its allocations back; null while the thread is ending.
        Slot* Claim(DataFormImpl* pForm);
    };
    static constinit thread_local ThreadPool t_ThreadPool;
    // The ways of TakePageBlock and GivePageBlock past the thread's own
    // allocations.
    void* TakeSharedBlock(size_t uBytes, bool* pbFresh);
    void GiveBlockSlow(void* pBlock);
    // Takes back a list of uCount allocations a thread kept (which the form
    // still counts as pages): the list keeps what fits, the rest is freed.
    void GiveBlocks(FreeBlock* pList, uint32_t uCount);
    void LockPool() const;
    void UnlockPool() const { m_PoolLock.store(false, std::memory_order_release); }
    mutable std::atomic<bool> m_PoolLock{false};
    FreeBlock* m_pPool = nullptr;
    // Changed under the lock; read without it to steer a dropped page's
    // allocation.
    std::atomic<uint32_t> m_PoolCount{0};
    // Pages made of the pool and not yet given back.
    uint32_t m_PageCount = 0;
    // The form's last reference went while pages lived: the pages hold one
    // reference together, dropped with the last of them.
    // Read without the lock by a thread that drops a page, which then gives
    // back what it keeps of the form.
    std::atomic<bool> m_bPagesHoldRef{false};
};
} // namespace XPlatform

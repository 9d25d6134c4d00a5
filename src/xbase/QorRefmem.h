// Reference-counted memory blocks: one heap allocation holding a run of
// elements of one type behind a 16-byte header.
//
// The holder of a block is a single data pointer (T*) to the first element,
// or null when it holds no block. Copying a holder shares the block; a holder
// that wants to change a shared block first takes a private copy through
// QorRefmemResize. Every change of the count or the contents runs under the
// block's own spin lock, so holders of one block may live on several threads;
// one holder variable is not guarded.
//
// The count is written only under the lock, each change a release store, so
// a holder that reads a count of 1 (an acquire load) knows it is the only
// holder: no other holder exists to copy from, and every other holder's
// work on the block happened before it let go. Once it also sees the lock
// free (the last holder that let go may not have unlocked yet), it drops
// the block without taking the lock.
//
// Elements are value-initialised when created, copy-constructed only when a
// shared block is copied, destroyed when dropped, and moved byte-wise when the
// sole holder's block is reallocated: element types must survive relocation
// (no pointers into themselves).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>

#include "xbase/XDebug.h"

// The header directly in front of the first element. Tail and Stop are kept
// as element counts, so they stay right when realloc moves the block.
struct QorRefmemHeader
{
    uint32_t Refs; // holders of the block; 1 after creation (see above)
    uint32_t Tail; // constructed elements
    uint32_t Stop; // elements the allocation can hold
    uint32_t Lock; // spin-lock word: 0 free, 1 taken
};
static_assert(sizeof(QorRefmemHeader) == 16, "the block header is 16 bytes");

// The largest block, header included: sizes and counts are 32-bit.
constexpr uint64_t kQorRefmemMaxBytes = 0xFFFFFFFFu;

void QorRefmemLock(QorRefmemHeader* pHeader);
void QorRefmemUnlock(QorRefmemHeader* pHeader);

template <class T> inline QorRefmemHeader* QorRefmemHeaderOf(T* pData)
{
    if (!pData)
        return nullptr;
    return reinterpret_cast<QorRefmemHeader*>(
               const_cast<char*>(reinterpret_cast<const char*>(pData))) - 1;
}

template <class T> inline uint32_t QorRefmemGetTailSize(T* const* ppData)
{
    return *ppData ? QorRefmemHeaderOf(*ppData)->Tail : 0;
}

template <class T> inline uint32_t QorRefmemGetStopSize(T* const* ppData)
{
    return *ppData ? QorRefmemHeaderOf(*ppData)->Stop : 0;
}

namespace QorRefmemDetail
{
template <class T> inline T* DataOf(QorRefmemHeader* pHeader) { return reinterpret_cast<T*>(pHeader + 1); }

// True when the caller's holder is the block's only one and no other holder
// is still inside the block's lock: the block is the caller's alone. (The
// lock word is read after the count: a holder whose release left the count
// at 1 took the lock before, so the word reads taken until it lets go.)
inline bool IsSoleHolder(const QorRefmemHeader* pHeader)
{
    return __atomic_load_n(&pHeader->Refs, __ATOMIC_ACQUIRE) == 1 &&
           __atomic_load_n(&pHeader->Lock, __ATOMIC_ACQUIRE) == 0;
}
// Changes of the count, made under the lock.
inline void AddHolder(QorRefmemHeader* pHeader)
{
    __atomic_store_n(&pHeader->Refs, __atomic_load_n(&pHeader->Refs, __ATOMIC_RELAXED) + 1, __ATOMIC_RELAXED);
}
// Returns the holders left.
inline uint32_t DropHolder(QorRefmemHeader* pHeader)
{
    const uint32_t uLeft = __atomic_load_n(&pHeader->Refs, __ATOMIC_RELAXED) - 1;
    __atomic_store_n(&pHeader->Refs, uLeft, __ATOMIC_RELEASE);
    return uLeft;
}

template <class T> inline void DestroyAll(QorRefmemHeader* pHeader)
{
    if constexpr (!std::is_trivially_destructible_v<T>)
    {
        T* p = DataOf<T>(pHeader);
        for (uint32_t i = 0; i < pHeader->Tail; ++i)
            p[i].~T();
    }
}

template <class T> inline void Construct(T* p, uint32_t uFrom, uint32_t uTo)
{
    for (uint32_t i = uFrom; i < uTo; ++i)
        ::new (static_cast<void*>(p + i)) T();
}

// Bytes for a block of n elements, or 0 when that exceeds the limit.
template <class T> inline size_t BlockBytes(uint32_t n)
{
    uint64_t uBytes = static_cast<uint64_t>(n) * sizeof(T) + sizeof(QorRefmemHeader);
    return uBytes <= kQorRefmemMaxBytes ? static_cast<size_t>(uBytes) : 0;
}

// A fresh block with one holder; null (reported) when memory is short.
inline QorRefmemHeader* NewBlock(size_t uBytes, uint32_t uTailSize, uint32_t uStopSize)
{
    QorRefmemHeader* h = static_cast<QorRefmemHeader*>(std::malloc(uBytes));
    QOR_ASSERT(h && "QorRefmemResize: out of memory");
    if (h)
    {
        h->Refs = 1;
        h->Lock = 0;
        h->Stop = uStopSize;
        h->Tail = uTailSize;
    }
    return h;
}

// Drops one reference of a locked block; the last one destroys the elements
// (first to last) and frees the block, which then needs no unlock.
template <class T> inline void DropLocked(QorRefmemHeader* pHeader)
{
    if (DropHolder(pHeader) == 0)
    {
        DestroyAll<T>(pHeader);
        std::free(pHeader);
    }
    else
        QorRefmemUnlock(pHeader);
}
} // namespace QorRefmemDetail

// The destination now refers to the source block, which gains a reference.
// The destination's former value is overwritten without a release.
template <class T> inline void QorRefmemAddRef(T** ppDest, T* pSrc)
{
    if (QorRefmemHeader* h = QorRefmemHeaderOf(pSrc))
    {
        QorRefmemLock(h);
        QorRefmemDetail::AddHolder(h);
        QorRefmemUnlock(h);
    }
    *ppDest = pSrc;
}

// Drops the holder's reference and clears the holder.
template <class T> inline void QorRefmemRelease(T** ppData)
{
    if (QorRefmemHeader* h = QorRefmemHeaderOf(*ppData))
    {
        if (QorRefmemDetail::IsSoleHolder(h))
        {
            QorRefmemDetail::DestroyAll<T>(h);
            std::free(h);
        }
        else
        {
            QorRefmemLock(h);
            QorRefmemDetail::DropLocked<T>(h);
        }
    }
    *ppData = nullptr;
}

// The destination refers to the source block; its former block loses one
// reference. Both blocks are locked, the higher data address first, which is
// the one order every pair of blocks is locked in.
template <class T> inline void QorRefmemAssign(T** ppDest, T* pSrc)
{
    T* pOld = *ppDest;
    if (pOld == pSrc)
        return;
    QorRefmemHeader* hSrc = QorRefmemHeaderOf(pSrc);
    QorRefmemHeader* hOld = QorRefmemHeaderOf(pOld);
    bool bSrcFirst = reinterpret_cast<uintptr_t>(pSrc) > reinterpret_cast<uintptr_t>(pOld);
    QorRefmemHeader* hFirst = bSrcFirst ? hSrc : hOld;
    QorRefmemHeader* hSecond = bSrcFirst ? hOld : hSrc;
    if (hFirst)
        QorRefmemLock(hFirst);
    if (hSecond)
        QorRefmemLock(hSecond);
    if (hSrc)
        QorRefmemDetail::AddHolder(hSrc);
    if (hOld)
        QorRefmemDetail::DropLocked<T>(hOld);
    if (hSrc)
        QorRefmemUnlock(hSrc);
    *ppDest = pSrc;
}

// Gives the holder a private block with uTailSize constructed elements and
// room for exactly uStopSize. On a sole-held block this works in place (an
// unchanged capacity never reallocates); a shared block is copied and the
// other holders keep it unchanged. A resize to the current sizes is the
// un-share step.
//
// Returns the new data pointer (also stored in the holder and in *ppResult).
// When the block cannot be had (size beyond the 32-bit limit or no memory)
// the failure is reported, the holder keeps its block and contents, and the
// result is null.
template <class T> T* QorRefmemResize(T** ppData, uint32_t uTailSize, uint32_t uStopSize, T** ppResult)
{
    static_assert(alignof(T) <= 16, "elements follow a 16-byte header");
    using namespace QorRefmemDetail;
    QOR_ASSERT(uStopSize >= uTailSize);
    if (uStopSize < uTailSize)
        uStopSize = uTailSize; // never place an element beyond the capacity

    T* pResult = nullptr;
    const size_t uBytes = BlockBytes<T>(uStopSize);
    QOR_ASSERT(uBytes != 0 && "QorRefmemResize: block size beyond the 32-bit limit");
    if (uBytes == 0)
    {
        if (ppResult)
            *ppResult = nullptr;
        return nullptr;
    }

    QorRefmemHeader* h = QorRefmemHeaderOf(*ppData);
    if (!h)
    {
        h = NewBlock(uBytes, uTailSize, uStopSize);
        if (h)
        {
            Construct(DataOf<T>(h), 0, uTailSize);
            pResult = DataOf<T>(h);
        }
    }
    else
    {
        QorRefmemLock(h);
        if (__atomic_load_n(&h->Refs, __ATOMIC_RELAXED) == 1)
        {
            // Grow the allocation before touching any element, so that a
            // failure leaves the block as it was.
            if (uStopSize > h->Stop)
            {
                QorRefmemHeader* hNew = static_cast<QorRefmemHeader*>(std::realloc(h, uBytes));
                QOR_ASSERT(hNew && "QorRefmemResize: out of memory");
                if (!hNew)
                {
                    QorRefmemUnlock(h);
                    if (ppResult)
                        *ppResult = nullptr;
                    return nullptr;
                }
                h = hNew; // the lock word moved with the block and is still taken
                h->Stop = uStopSize;
            }
            if constexpr (!std::is_trivially_destructible_v<T>)
            {
                T* p = DataOf<T>(h);
                while (h->Tail > uTailSize)
                    p[--h->Tail].~T(); // the last element goes first
            }
            else if (h->Tail > uTailSize)
                h->Tail = uTailSize;
            if (uStopSize < h->Stop)
            {
                // A failed shrink keeps the larger block, which is still sound.
                if (QorRefmemHeader* hNew = static_cast<QorRefmemHeader*>(std::realloc(h, uBytes)))
                    h = hNew;
                h->Stop = uStopSize;
            }
            Construct(DataOf<T>(h), h->Tail, uTailSize);
            if (h->Tail < uTailSize)
                h->Tail = uTailSize;
            QorRefmemUnlock(h);
            pResult = DataOf<T>(h);
        }
        else
        {
            QorRefmemHeader* hNew = NewBlock(uBytes, uTailSize, uStopSize);
            if (hNew)
            {
                const T* pOld = DataOf<T>(h);
                T* p = DataOf<T>(hNew);
                const uint32_t uCopy = h->Tail < uTailSize ? h->Tail : uTailSize;
                for (uint32_t i = 0; i < uCopy; ++i)
                    ::new (static_cast<void*>(p + i)) T(pOld[i]);
                Construct(p, uCopy, uTailSize);
                DropHolder(h); // other holders remain, so it stays at least 1
                pResult = p;
            }
            QorRefmemUnlock(h);
        }
    }
    if (pResult)
        *ppData = pResult;
    if (ppResult)
        *ppResult = pResult;
    return pResult;
}

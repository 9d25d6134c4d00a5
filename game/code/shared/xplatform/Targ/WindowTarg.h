// The transport window: a fixed ring of bytes, allocated once. Writers ask
// how much is free, readers how much is used; both are handed out as two
// parts (head, stop) because they may wrap past the end of the storage.
// Reading part 1 to its end and then part 2 visits the bytes in order; an
// empty part is (null, null).
//
// Asking for more than there is (advancing, peeking or poking past the used
// or free bytes) is a caller's error: it is reported and the operation
// does nothing, so nothing outside the storage is ever touched.
#pragma once

#include <cstdint>

#include "xbase/XDebug.h"
#include "xplatform/Impl/ObjectImpl.h"

namespace XPlatform
{
class WindowTarg : public ObjectImpl
{
public:
    static constexpr uint32_t c_ClassId = kClassId_Window;

    explicit WindowTarg(uint32_t uSize);
    ~WindowTarg() override;

    bool IsKindOf(uint32_t uClassId) const override { return uClassId == c_ClassId || ObjectImpl::IsKindOf(uClassId); }
    uint32_t GetClassId() const override { return c_ClassId; }

    uint32_t GetSize() const { return static_cast<uint32_t>(m_Stop - m_Buffer); }
    uint32_t GetUsedSize() const { return m_UsedSize; }
    uint32_t GetFreeSize() const { return GetSize() - m_UsedSize; }

    // Declares Size bytes after the tail written ("Size <= GetFreeSize()").
    void AdvanceTail(uint32_t Size);
    // Drops the Size oldest bytes ("Size <= GetUsedSize()").
    void AdvanceHead(uint32_t Size);
    void GetUsedParts(uint8_t** Head_1, uint8_t** Stop_1, uint8_t** Head_2, uint8_t** Stop_2) const;
    void GetFreeParts(uint8_t** Head_1, uint8_t** Stop_1, uint8_t** Head_2, uint8_t** Stop_2) const;
    // Copies used bytes from Offs after the head without dropping them
    // ("Offs + Size <= GetUsedSize()"); false when refused.
    bool PeekUsed(uint32_t Offs, void* pDest, uint32_t Size) const;
    // Copies bytes into the free space from Offs after the tail without
    // declaring them written ("Offs + Size <= GetFreeSize()").
    bool PokeFree(uint32_t Offs, const void* pSource, uint32_t Size);

private:
    // The Size bytes from pFrom on, which end at pTo, as two parts: the
    // used bytes run from the head to the tail, the free ones back round.
    void GetParts(uint8_t* pFrom, uint8_t* pTo, uint32_t Size, uint8_t** Head_1, uint8_t** Stop_1, uint8_t** Head_2,
                  uint8_t** Stop_2) const;
    // The pointer Size bytes after p, wrapped from the end to the start.
    uint8_t* Wrap(uint8_t* p, uint32_t Size) const;
    // Copies between the caller's bytes and the used (or free) parts from
    // Offs on; the range was checked by the caller.
    void CopyAt(bool bUsed, uint32_t Offs, uint8_t* pOut, const uint8_t* pIn, uint32_t Size) const;

    uint8_t* m_Buffer;
    uint8_t* m_Head;
    uint8_t* m_Tail;
    uint8_t* m_Stop;
    uint32_t m_UsedSize = 0;
};

// The window's bookkeeping is inline: a page stream asks for the parts and
// commits bytes once per page.
inline uint8_t* WindowTarg::Wrap(uint8_t* p, uint32_t Size) const
{
    // Offsets, so that no pointer past the storage is ever formed.
    const uint64_t uOffs = static_cast<uint64_t>(p - m_Buffer) + Size;
    const uint64_t uSize = GetSize();
    return m_Buffer + (uOffs >= uSize ? uOffs - uSize : uOffs);
}

inline void WindowTarg::AdvanceTail(uint32_t Size)
{
    if (!QOR_CHECK(Size <= GetFreeSize(), "Size <= GetFreeSize()") || Size == 0)
        return;
    m_Tail = Wrap(m_Tail, Size);
    m_UsedSize += Size;
}

inline void WindowTarg::AdvanceHead(uint32_t Size)
{
    if (!QOR_CHECK(Size <= GetUsedSize(), "Size <= GetUsedSize()") || Size == 0)
        return;
    m_Head = Wrap(m_Head, Size);
    m_UsedSize -= Size;
}

inline void WindowTarg::GetParts(uint8_t* pFrom, uint8_t* pTo, uint32_t Size, uint8_t** Head_1, uint8_t** Stop_1,
                                 uint8_t** Head_2, uint8_t** Stop_2) const
{
    *Head_1 = *Stop_1 = *Head_2 = *Stop_2 = nullptr;
    if (Size == 0)
        return;
    *Head_1 = pFrom;
    if (pFrom < pTo)
        *Stop_1 = pTo;
    else
    {
        *Stop_1 = m_Stop;
        *Head_2 = m_Buffer;
        *Stop_2 = pTo;
    }
    QOR_CHECK((*Stop_1 - *Head_1) + (*Stop_2 - *Head_2) == Size, "(*Stop_1 - *Head_1) + (*Stop_2 - *Head_2) == Size");
}

inline void WindowTarg::GetUsedParts(uint8_t** Head_1, uint8_t** Stop_1, uint8_t** Head_2, uint8_t** Stop_2) const
{
    GetParts(m_Head, m_Tail, GetUsedSize(), Head_1, Stop_1, Head_2, Stop_2);
}

inline void WindowTarg::GetFreeParts(uint8_t** Head_1, uint8_t** Stop_1, uint8_t** Head_2, uint8_t** Stop_2) const
{
    GetParts(m_Tail, m_Head, GetFreeSize(), Head_1, Stop_1, Head_2, Stop_2);
}
} // namespace XPlatform

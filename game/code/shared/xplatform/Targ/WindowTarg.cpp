/*
 * Copies bytes into and out of the ring without moving its head or tail. PeekUsed and PokeFree
 * check the range against the used or free count, then CopyAt fetches the matching two parts and
 * CopyParts splits the copy between them. Only the inline Advance calls change which bytes count
 * as used.
 */
#include "xplatform/Targ/WindowTarg.h"

#include <cstdlib>
#include <cstring>

#include "xbase/XDebug.h"

namespace XPlatform
{
namespace
{
// Copies Size bytes starting Offs bytes into the two parts, splitting at the
// end of part 1. Part 2 lies below part 1 in the storage, so a copy that
// starts in part 2 never splits.
void CopyParts(uint8_t* Head_1, uint8_t* Stop_1, uint8_t* Head_2, uint32_t Offs, uint8_t* pOut, const uint8_t* pIn,
               uint32_t Size)
{
    auto Move = [&](uint8_t* pAt, uint32_t uDone, uint32_t n) {
        // An empty part has null pointers, which must not reach memcpy even for zero bytes.
        if (n == 0)
            return;
        if (pOut)
            std::memcpy(pOut + uDone, pAt, n);
        else
            std::memcpy(pAt, pIn + uDone, n);
    };
    const uint32_t uPart1 = static_cast<uint32_t>(Stop_1 - Head_1);
    if (Offs >= uPart1)
    {
        Move(Head_2 + (Offs - uPart1), 0, Size);
        return;
    }
    // With 4 bytes in part 1, Offs 3 and Size 5, 1 byte goes to part 1 and 4 to the start of part
    // 2.
    const uint32_t uFirst = uPart1 - Offs < Size ? uPart1 - Offs : Size;
    Move(Head_1 + Offs, 0, uFirst);
    Move(Head_2, uFirst, Size - uFirst);
}
} // namespace

WindowTarg::WindowTarg(uint32_t uSize)
{
    // A size of 0 still allocates one byte, so null means only that the allocation failed; GetSize
    // stays 0 in both cases.
    m_Buffer = static_cast<uint8_t*>(std::malloc(uSize ? uSize : 1));
    QOR_CHECK(m_Buffer != nullptr, "m_Buffer != 0");
    m_Head = m_Tail = m_Buffer;
    m_Stop = m_Buffer ? m_Buffer + uSize : nullptr;
}

WindowTarg::~WindowTarg()
{
    std::free(m_Buffer);
}

bool WindowTarg::PeekUsed(uint32_t Offs, void* pDest, uint32_t Size) const
{
    // The sum is 64-bit because Offs 0xFFFFFFFF plus Size 2 would wrap to 1 in 32 bits and pass.
    if (!QOR_CHECK(static_cast<uint64_t>(Offs) + Size <= GetUsedSize(), "Offs + Size <= GetUsedSize()"))
        return false;
    CopyAt(true, Offs, static_cast<uint8_t*>(pDest), nullptr, Size);
    return true;
}

bool WindowTarg::PokeFree(uint32_t Offs, const void* pSource, uint32_t Size)
{
    if (!QOR_CHECK(static_cast<uint64_t>(Offs) + Size <= GetFreeSize(), "Offs + Size <= GetFreeSize()"))
        return false;
    CopyAt(false, Offs, nullptr, static_cast<const uint8_t*>(pSource), Size);
    return true;
}

void WindowTarg::CopyAt(bool bUsed, uint32_t Offs, uint8_t* pOut, const uint8_t* pIn, uint32_t Size) const
{
    if (Size == 0)
        return;
    uint8_t *Head_1, *Stop_1, *Head_2, *Stop_2;
    if (bUsed)
        GetUsedParts(&Head_1, &Stop_1, &Head_2, &Stop_2);
    else
        GetFreeParts(&Head_1, &Stop_1, &Head_2, &Stop_2);
    CopyParts(Head_1, Stop_1, Head_2, Offs, pOut, pIn, Size);
}
} // namespace XPlatform

#include "xbase/XMemoryPool.h"

#include <cstdlib>
#include <new>

#include "xbase/XDebug.h"

uint32_t XMemoryPool::c_nDefaultBlockSize = 8192;

namespace
{
// Block memory comes from the allocator on this boundary; larger alignments
// are reached by padding inside the block.
constexpr size_t kBlockAlignment = alignof(std::max_align_t);

// Bytes of padding needed to move p up to an nAlign boundary.
size_t PaddingFor(const uint8_t* p, uint32_t nAlign)
{
    const uintptr_t addr = reinterpret_cast<uintptr_t>(p);
    return static_cast<size_t>((nAlign - (addr & (nAlign - 1))) & (nAlign - 1));
}

uint32_t CheckedAlignment(uint32_t nAlign)
{
    const bool bPowerOfTwo = nAlign != 0 && (nAlign & (nAlign - 1)) == 0;
    QOR_ASSERT(bPowerOfTwo && "alignment must be a power of two");
    return bPowerOfTwo ? nAlign : XMemoryPool::kDefaultAlignment;
}
} // namespace

XMemoryPool::XMemoryPool() : XMemoryPool(c_nDefaultBlockSize) {}

XMemoryPool::XMemoryPool(uint32_t nBlockSize) : m_nBlockSize(nBlockSize), m_pHead(nullptr), m_pCurrent(nullptr)
{
    AddBlock(m_nBlockSize);
}

XMemoryPool::~XMemoryPool()
{
    FreeAll();
}

void* XMemoryPool::AddBlock(uint32_t nSize)
{
    return NewBlock(nSize)->pStart;
}

XMemoryPool::Block* XMemoryPool::NewBlock(size_t nSize)
{
    Block* pBlock = new Block;
    pBlock->pStart = static_cast<uint8_t*>(::operator new(nSize, std::align_val_t(kBlockAlignment)));
    pBlock->pEnd = pBlock->pStart + nSize;
    pBlock->pFirstFree = pBlock->pStart;
    pBlock->pNext = m_pHead;
    m_pHead = pBlock;
    m_pCurrent = pBlock;
    return pBlock;
}

void* XMemoryPool::Allocate(uint32_t nBytes, uint32_t nAlign)
{
    nAlign = CheckedAlignment(nAlign);
    for (Block* pBlock = m_pCurrent; pBlock; pBlock = pBlock->pNext)
    {
        const size_t nRemaining = static_cast<size_t>(pBlock->pEnd - pBlock->pFirstFree);
        const size_t nPadding = PaddingFor(pBlock->pFirstFree, nAlign);
        // Strictly more than needed: a block with exactly the request left is
        // passed over, as the pool always has.
        if (nRemaining > nPadding && nRemaining - nPadding > nBytes)
        {
            uint8_t* p = pBlock->pFirstFree + nPadding;
            pBlock->pFirstFree = p + nBytes;
            m_pCurrent = pBlock;
            return p;
        }
    }

    // A fresh block starts on kBlockAlignment; a stricter alignment needs
    // room to pad up to it.
    const size_t nExtra = nAlign > kBlockAlignment ? nAlign - kBlockAlignment : 0;
    const size_t nNeeded = static_cast<size_t>(nBytes) + nExtra;
    Block* pBlock = NewBlock(m_nBlockSize > nNeeded ? m_nBlockSize : nNeeded);
    QOR_ASSERT((size_t)(pBlock->pEnd - pBlock->pFirstFree) > nBytes);
    uint8_t* p = pBlock->pFirstFree + PaddingFor(pBlock->pFirstFree, nAlign);
    pBlock->pFirstFree = p + nBytes;
    return p;
}

void XMemoryPool::Reset()
{
    for (Block* pBlock = m_pHead; pBlock; pBlock = pBlock->pNext)
        pBlock->pFirstFree = pBlock->pStart;
    m_pCurrent = m_pHead;
}

void XMemoryPool::FreeAll()
{
    while (m_pHead)
    {
        Block* pNext = m_pHead->pNext;
        ::operator delete(m_pHead->pStart, std::align_val_t(kBlockAlignment));
        delete m_pHead;
        m_pHead = pNext;
    }
    m_pCurrent = nullptr;
}

void XMemoryPool::SetDefaultBlockSize(uint32_t nSize)
{
    c_nDefaultBlockSize = nSize;
}

uint32_t XMemoryPool::GetDefaultBlockSize()
{
    return c_nDefaultBlockSize;
}

// An arena allocator: hands out runs of bytes from large blocks by bumping a
// pointer, with no header per allocation. Nothing is freed individually; the
// owner rewinds every block at once (Reset, keeping them) or frees them all.
#pragma once

#include <cstddef>
#include <cstdint>

class XMemoryPool
{
public:
    // Allocations start on this boundary unless the caller asks otherwise, so
    // any record (pointers, 64-bit integers, doubles) can be stored in them,
    // as with malloc.
    static constexpr uint32_t kDefaultAlignment = alignof(std::max_align_t);

    struct Block
    {
        Block* pNext;        // the block added before this one, or null
        uint8_t* pStart;     // first byte of the block's memory
        uint8_t* pEnd;       // one past its last byte
        uint8_t* pFirstFree; // first byte not yet handed out
    };

    // A pool of blocks of the class default size (8192 unless changed).
    XMemoryPool();
    explicit XMemoryPool(uint32_t nBlockSize);
    ~XMemoryPool();
    XMemoryPool(const XMemoryPool&) = delete;
    XMemoryPool& operator=(const XMemoryPool&) = delete;

    // nBytes bytes starting on an nAlign boundary (a power of two); never
    // null. The blocks are searched from the one that served last towards
    // the oldest (after a reset, from the head); a block serves a request
    // only when strictly more than the request (after alignment) remains in
    // it. When none does, a block of max(block size, request) is added at
    // the head and serves it.
    void* Allocate(uint32_t nBytes, uint32_t nAlign = kDefaultAlignment);

    // Room for one T, aligned for T (not constructed).
    template <typename T>
    T* AllocateFor()
    {
        return static_cast<T*>(Allocate(static_cast<uint32_t>(sizeof(T)), static_cast<uint32_t>(alignof(T))));
    }

    // Adds an empty block of nSize bytes at the head; returns its first byte.
    void* AddBlock(uint32_t nSize);

    // Makes every block's memory free again; the blocks stay allocated.
    void Reset();
    // Frees every block.
    void FreeAll();

    uint32_t GetBlockSize() const { return m_nBlockSize; }
    const Block* GetHead() const { return m_pHead; }

    static void SetDefaultBlockSize(uint32_t nSize);
    static uint32_t GetDefaultBlockSize();

private:
    // Links a new, empty block of nSize bytes at the head.
    Block* NewBlock(size_t nSize);

    uint32_t m_nBlockSize;
    Block* m_pHead;
    // Where the search starts. Newer blocks before it have already turned a
    // request away; starting past them keeps a frame of many small
    // allocations linear in the number of blocks rather than quadratic.
    Block* m_pCurrent;

    static uint32_t c_nDefaultBlockSize;
};

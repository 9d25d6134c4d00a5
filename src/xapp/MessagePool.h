// The message pool: one ring buffer from which every message is carved.
//
// Allocation bumps one offset; nothing is freed one by one. Messages carry a
// virtual table, so blocks are aligned for pointers: each block is a multiple
// of 8 bytes and starts with an 8-byte header whose last 32 bits hold the
// block's size (header included), so a message of unknown type can be
// copied. The fence marks where the messages still waiting for delivery
// begin: a wrap must not run over them.
#pragma once

#include <cstdint>

class MessagePool
{
public:
    static constexpr uint32_t kAlignment = 8;
    static constexpr uint32_t kHeaderSize = 8;
    // The block a message of uByteCount bytes takes.
    static constexpr uint32_t BlockSizeOf(uint32_t uByteCount)
    {
        return ((uByteCount + kAlignment - 1) & ~(kAlignment - 1)) + kHeaderSize;
    }

    MessagePool() = default;
    ~MessagePool();
    MessagePool(const MessagePool&) = delete;
    MessagePool& operator=(const MessagePool&) = delete;

    // Allocates the buffer (reported when it exists already) and installs
    // the pool as the process-wide one. False when the size is 0 or the
    // buffer cannot be had.
    bool Create(uint32_t uBufferSize);
    // Frees the buffer; the process-wide pool goes when it is this one.
    void Destroy();

    // An 8-byte-aligned block of uByteCount bytes, or null (reported) when
    // the pool has no buffer or a block of that size cannot fit in it.
    void* Allocate(uint32_t uByteCount);
    // True from the buffer's start up to and including its end.
    bool Contains(const void* pPointer) const;
    void SetFence() { m_uFence = m_uBufferPosition; }

    uint32_t GetPosition() const { return m_uBufferPosition; }
    uint32_t GetCapacity() const { return m_uBufferCapacity; }
    uint32_t GetFence() const { return m_uFence; }
    uint8_t* GetBase() const { return m_pBufferBase; }

    // The size of the block (header included) of a message from the pool.
    static uint32_t GetBlockSize(const void* pMessage);

    static MessagePool* GetInstance() { return c_pInstance; }

private:
    uint8_t* m_pBufferBase = nullptr;
    uint32_t m_uBufferPosition = 0;
    uint32_t m_uBufferCapacity = 0;
    uint32_t m_uFence = 0;

    static MessagePool* c_pInstance;
};

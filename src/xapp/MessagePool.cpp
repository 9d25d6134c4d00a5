#include "xapp/MessagePool.h"

#include <cstdlib>
#include <cstring>

#include "xbase/XDebug.h"

MessagePool* MessagePool::c_pInstance = nullptr;

MessagePool::~MessagePool()
{
    Destroy();
}

bool MessagePool::Create(uint32_t uBufferSize)
{
    QOR_ASSERT(m_pBufferBase == 0);
    if (m_pBufferBase || uBufferSize == 0)
        return false;
    // Whole blocks only, so every block stays aligned.
    uBufferSize &= ~(kAlignment - 1);
    if (uBufferSize == 0)
        return false;
    m_pBufferBase = static_cast<uint8_t*>(std::aligned_alloc(kAlignment, uBufferSize));
    if (m_pBufferBase)
        std::memset(m_pBufferBase, 0, uBufferSize);
    if (!m_pBufferBase)
        return false;
    m_uBufferPosition = 0;
    m_uBufferCapacity = uBufferSize;
    m_uFence = uBufferSize;
    c_pInstance = this;
    return true;
}

void MessagePool::Destroy()
{
    std::free(m_pBufferBase);
    m_pBufferBase = nullptr;
    m_uBufferPosition = m_uBufferCapacity = m_uFence = 0;
    if (c_pInstance == this)
        c_pInstance = nullptr;
}

void* MessagePool::Allocate(uint32_t uByteCount)
{
    QOR_ASSERT(m_pBufferBase != 0);
    if (!m_pBufferBase)
        return nullptr;
    // A block that could never fit is refused before anything moves: it
    // would otherwise be written past the end of the buffer.
    if (!QOR_CHECK(uByteCount < m_uBufferCapacity && uByteCount <= m_uBufferCapacity - kHeaderSize &&
                       BlockSizeOf(uByteCount) <= m_uBufferCapacity,
                   "uByteCount < m_uBufferCapacity"))
        return nullptr;
    uint32_t uBlockSize = BlockSizeOf(uByteCount);
    if (m_uBufferCapacity - m_uBufferPosition < uBlockSize)
    {
        QOR_ASSERT(m_uFence <= m_uBufferPosition);
        m_uBufferPosition = 0;
    }
    uint8_t* pBlock = m_pBufferBase + m_uBufferPosition;
    std::memcpy(pBlock + kHeaderSize - sizeof(uBlockSize), &uBlockSize, sizeof(uBlockSize));
    m_uBufferPosition += uBlockSize;
    return pBlock + kHeaderSize;
}

bool MessagePool::Contains(const void* pPointer) const
{
    const uint8_t* p = static_cast<const uint8_t*>(pPointer);
    return m_pBufferBase && p >= m_pBufferBase && p <= m_pBufferBase + m_uBufferCapacity;
}

uint32_t MessagePool::GetBlockSize(const void* pMessage)
{
    uint32_t uSize = 0;
    std::memcpy(&uSize, static_cast<const uint8_t*>(pMessage) - sizeof(uSize), sizeof(uSize));
    return uSize;
}

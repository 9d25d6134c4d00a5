/*
 * The stack tracks the index of its top word and the queue a head and a length, so popping moves
 * only these numbers and leaves old words in place.
 */
#include "grubs/AI/AIStack.h"

#include "xbase/XDebug.h"

void AIStack::Push(uint32_t uWord)
{
    // m_Sp + 1 is the slot about to be written: 255 is the last one allowed, and the 257th word is
    // refused.
    if (!QOR_CHECK(m_Sp + 1 < kMaxSize, "(m_Sp < kMaxSize) && \"AI stack overflow\""))
        return;
    m_auItems[++m_Sp] = uWord;
}

void AIStack::Pop(int32_t nCount)
{
    if (!QOR_CHECK(nCount >= 0 && m_Sp - nCount >= -1, "(m_Sp - Count >= -1) && \"AI stack underflow\""))
    {
        // A program that lost its count is not run further.
        m_Sp = -1;
        return;
    }
    m_Sp -= nCount;
}

uint32_t AIStack::Peek(int32_t nOffset) const
{
    if (!QOR_CHECK(nOffset <= 0 && m_Sp + nOffset >= 0,
                   "(Offset <= 0) && (m_Sp + Offset >= 0) && \"AI stack underflow\""))
        return 0;
    return m_auItems[m_Sp + nOffset];
}

void AIQueue::Push(uint32_t uWord)
{
    if (!QOR_CHECK(m_Length < kMaxItems, "m_Length < kMaxItems && \"AI queue overflow\""))
        return;
    // The tail follows from head and length: head 250 with 10 words held writes slot 260 % 256 =
    // 4.
    m_auItems[(m_Head + m_Length) % kMaxItems] = uWord;
    ++m_Length;
}

uint32_t AIQueue::Peek(int32_t nOffset) const
{
    if (!QOR_CHECK(nOffset >= 0 && nOffset < m_Length,
                   "(offset >= 0) && (offset < m_Length) && \"AI queue underflow\""))
        return 0;
    return m_auItems[(m_Head + nOffset) % kMaxItems];
}

void AIQueue::Pop(int32_t nCount)
{
    if (!QOR_CHECK(nCount >= 0 && m_Length - nCount >= 0, "m_Length - n >= 0 && \"AI Queue underflow\""))
    {
        // An overlong count empties the queue; a negative one changes nothing.
        if (nCount > m_Length)
        {
            m_Head = (m_Head + m_Length) % kMaxItems;
            m_Length = 0;
        }
        return;
    }
    m_Length -= nCount;
    m_Head = (m_Head + nCount) % kMaxItems;
}

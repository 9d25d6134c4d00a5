// The computer player's two word containers. AIStack holds its command
// program, last in first out: the processor looks at the top word, runs it,
// and the command pops itself when done or stays to run again next update;
// a sequence is therefore pushed in reverse (the last word pushed runs
// first). AIQueue is a first-in first-out ring of the same size; the
// movement nodes keep their test queues of (node, move) pairs in it.
//
// Both are fixed 256-word stores. Every operation checks its bound and
// reports; a refused push writes nothing, a pop beyond empty leaves the
// container empty, and a peek outside the held words answers 0 (no
// command), so nothing is ever read or written outside the 256 words.
#pragma once

#include <cstdint>

class AIStack
{
public:
    static constexpr int32_t kMaxSize = 256;

    void Push(uint32_t uWord);
    void Pop(int32_t nCount = 1);
    // The word at top + nOffset: 0 is the top, -1 the word just below it.
    uint32_t Peek(int32_t nOffset = 0) const;
    void Reset() { m_Sp = -1; }

    // The index of the top word; -1 when empty.
    int32_t GetSp() const { return m_Sp; }
    bool IsEmpty() const { return m_Sp < 0; }

private:
    int32_t m_Sp = -1;
    uint32_t m_auItems[kMaxSize] = {};
};

class AIQueue
{
public:
    static constexpr int32_t kMaxItems = 256;

    void Push(uint32_t uWord);
    // The word nOffset places after the oldest (0 is the oldest).
    uint32_t Peek(int32_t nOffset = 0) const;
    void Pop(int32_t nCount = 1);
    void Reset()
    {
        m_Head = 0;
        m_Length = 0;
    }

    int32_t GetLength() const { return m_Length; }
    int32_t GetHead() const { return m_Head; }
    bool IsEmpty() const { return m_Length == 0; }

private:
    uint32_t m_auItems[kMaxItems] = {};
    int32_t m_Head = 0;
    int32_t m_Length = 0;
};

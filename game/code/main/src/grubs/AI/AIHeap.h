// The open list of the computer player's route search: a fixed binary
// min-heap of (key, id) entries. It never grows: a full heap reports the
// insertion and drops it, so the search loses that branch rather than
// allocating inside a logical step.
#pragma once

#include <cstdint>

class AIHeap
{
public:
    static constexpr uint32_t kAiMaxHeapSize = 256;
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    struct Entry
    {
        uint32_t Val; // the key; the smallest is at the top
        uint32_t Id;
    };

    void Insert(uint32_t uId, uint32_t uKey);
    // The id with the smallest key, removed; kNone when empty.
    uint32_t PopMin();
    // Lowers the key of the entry with this id and moves it up. A missing
    // id is reported and changes nothing; a key that is not smaller is
    // reported but stored all the same (and moved down where it belongs).
    void DecreaseKey(uint32_t uId, uint32_t uKey);
    void Clear();

    uint32_t GetCount() const { return m_NumElements; }
    bool IsEmpty() const { return m_NumElements == 0; }
    const Entry& GetEntry(uint32_t u) const { return m_Heap[u]; }

private:
    // Equal keys move up, so of two equal keys the later one is taken first.
    void SiftUp(uint32_t u);
    void SiftDown(uint32_t u);

    Entry m_Heap[kAiMaxHeapSize] = {};
    uint32_t m_NumElements = 0;
};

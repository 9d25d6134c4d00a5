// The broadphase: one integer box per avatar slot, the x endpoints kept
// sorted by small insertion moves from step to step (avatars move little),
// with an interval test on y. It answers which spans overlap which (one
// sweep fills a chained overlap list per span) and which spans overlap a
// query box. Everything is fixed storage inside the physics manager.
#pragma once

#include <cstdint>

class OrderedSpanArray
{
public:
    static constexpr int32_t kSpanCount = 512;
    static constexpr int32_t kOverlapChunks_Max = 1536;
    static constexpr int32_t kEndBit = 0x200;
    static constexpr int32_t kParkedMaxY = -2000;
    static constexpr int32_t kParkedMinY = -1000;

    OrderedSpanArray() { Clear(); }

    void Clear();
    void Update(int32_t n, int32_t x0, int32_t x1, int32_t y0, int32_t y1);
    void Park(int32_t n);
    void FindOverlaps();
    // Fills span n's overlap list alone, partners in the order the whole
    // sweep would list them; the other spans' lists are left stale (only a
    // sweep makes them current again).
    void FindOverlapsOf(int32_t n);
    int32_t Query(float fMaxX, float fMaxY, float fMinX, float fMinY, int32_t* pBuffer, int32_t nCapacity);

    // The overlap list of a span: 15 entries a chunk, the sixteenth word the
    // next chunk, -1 at the end.
    const int32_t* GetChunk(int32_t nChunk) const { return m_aChunks[nChunk]; }
    bool IsInserted(int32_t n) const { return m_aPositions[n].nStart >= 0; }
    // The box span n was last given (false when it is not in the list), so
    // a caller that moves a span for a query can put it back exactly.
    bool GetSpan(int32_t n, int32_t* pX0, int32_t* pX1, int32_t* pY0, int32_t* pY1) const;
    int32_t GetEndpointCount() const;
    void SetDirty() { m_uDirty = 1; }
    bool IsDirty() const { return m_uDirty != 0; }

    // Calls f(partner) for every partner in span n's overlap list.
    template <class F>
    void ForEachOverlap(int32_t n, F&& f) const
    {
        const int32_t* pChunk = m_aChunks[n];
        for (;;)
        {
            for (int32_t i = 0; i < 15; ++i)
            {
                if (pChunk[i] < 0)
                    return;
                f(pChunk[i]);
            }
            int32_t nNext = pChunk[15];
            if (nNext < kSpanCount || nNext >= kOverlapChunks_Max)
                return;
            pChunk = m_aChunks[nNext];
        }
    }

private:
    struct Endpoint
    {
        int32_t nToken;
        int32_t nCoord;
    };
    struct Positions
    {
        int32_t nStart;
        int32_t nEnd;
    };
    struct YInterval
    {
        int32_t nMax;
        int32_t nMin;
    };
    struct Cursor
    {
        int32_t nChunk;
        int32_t nCount;
    };

    void SetPos(int32_t nEntry);
    void MoveUp(int32_t& i);
    void MoveDown(int32_t& i);
    bool Append(int32_t nActive, int32_t nValue);
    void Terminate(int32_t nActive);

    static constexpr int32_t kEntries = 1030;
    Endpoint m_aList[kEntries];
    Positions m_aPositions[kSpanCount];
    YInterval m_aY[kSpanCount];
    int32_t m_aActive[kSpanCount];
    int32_t m_aActivePos[kSpanCount];
    int32_t m_nActive = 0;
    Cursor m_aCursors[kSpanCount];
    int32_t m_aChunks[kOverlapChunks_Max][16];
    int32_t m_nNextFreeChunk = kSpanCount;
    int32_t m_nListEnd = 1; // first entry past the list
    bool m_bChunksReported = false;
    uint8_t m_uDirty = 0;
};

#include "grubs/Physics/OrderedSpanArray.h"

#include <cstring>

#include "xbase/XDebug.h"

void OrderedSpanArray::Clear()
{
    std::memset(m_aList, 0xFF, sizeof(m_aList));
    std::memset(m_aPositions, 0xFF, sizeof(m_aPositions));
    std::memset(m_aY, 0, sizeof(m_aY));
    std::memset(m_aActive, 0, sizeof(m_aActive));
    std::memset(m_aActivePos, 0xFF, sizeof(m_aActivePos));
    std::memset(m_aCursors, 0, sizeof(m_aCursors));
    // Every list starts empty, so a span never swept reads as no partner.
    for (auto& chunk : m_aChunks)
        for (int32_t& w : chunk)
            w = -1;
    m_nActive = 0;
    m_nNextFreeChunk = kSpanCount;
    m_nListEnd = 1;
    m_uDirty = 0;
}

int32_t OrderedSpanArray::GetEndpointCount() const
{
    return m_nListEnd - 1;
}

void OrderedSpanArray::SetPos(int32_t nEntry)
{
    int32_t t = m_aList[nEntry].nToken;
    if (t & kEndBit)
        m_aPositions[t & ~kEndBit].nEnd = nEntry;
    else
        m_aPositions[t].nStart = nEntry;
}

// Moves the endpoint at i towards higher positions while the next
// coordinate is smaller (never past an equal one). The entries it passes
// shift down one place each and the endpoint is written once where it
// stops: the order is that of swapping it along, at half the stores.
void OrderedSpanArray::MoveUp(int32_t& i)
{
    const Endpoint e = m_aList[i];
    int32_t j = i;
    while (j + 1 < m_nListEnd && m_aList[j + 1].nCoord < e.nCoord)
    {
        m_aList[j] = m_aList[j + 1];
        SetPos(j);
        ++j;
    }
    if (j == i)
        return;
    m_aList[j] = e;
    SetPos(j);
    i = j;
}

void OrderedSpanArray::MoveDown(int32_t& i)
{
    const Endpoint e = m_aList[i];
    int32_t j = i;
    while (j > 1 && m_aList[j - 1].nCoord > e.nCoord)
    {
        m_aList[j] = m_aList[j - 1];
        SetPos(j);
        --j;
    }
    if (j == i)
        return;
    m_aList[j] = e;
    SetPos(j);
    i = j;
}

void OrderedSpanArray::Update(int32_t n, int32_t x0, int32_t x1, int32_t y0, int32_t y1)
{
    if (!QOR_CHECK(n < kSpanCount, "nRef < kSpanCount") || !QOR_CHECK(n >= 0, "nRef >= 0"))
        return;
    m_aY[n].nMax = y1;
    m_aY[n].nMin = y0;
    Positions& rPos = m_aPositions[n];
    if (rPos.nStart < 0)
    {
        if (!QOR_CHECK(m_nListEnd + 2 <= kSpanCount * 2, "i < (kSpanCount*2 - 1)"))
            return;
        // The start goes before the first greater coordinate, the end
        // before the first coordinate greater than x1.
        int32_t i = 1;
        while (i < m_nListEnd && m_aList[i].nCoord <= x0)
            ++i;
        std::memmove(&m_aList[i + 1], &m_aList[i], sizeof(Endpoint) * size_t(m_nListEnd - i));
        m_aList[i] = {n, x0};
        ++m_nListEnd;
        int32_t j = i + 1;
        while (j < m_nListEnd && m_aList[j].nCoord <= x1)
            ++j;
        std::memmove(&m_aList[j + 1], &m_aList[j], sizeof(Endpoint) * size_t(m_nListEnd - j));
        m_aList[j] = {n | kEndBit, x1};
        ++m_nListEnd;
        m_aList[m_nListEnd].nToken = -1;
        for (int32_t k = i; k < m_nListEnd; ++k)
            SetPos(k);
        return;
    }
    int32_t s = rPos.nStart, e = rPos.nEnd;
    int32_t nOldX0 = m_aList[s].nCoord, nOldX1 = m_aList[e].nCoord;
    m_aList[s].nCoord = x0;
    m_aList[e].nCoord = x1;
    if (x1 > nOldX1)
    {
        MoveUp(e);
        s = rPos.nStart;
        if (x0 >= nOldX0)
            MoveUp(s);
        else
            MoveDown(s);
    }
    else
    {
        if (x0 < nOldX0)
            MoveDown(s);
        else
            MoveUp(s);
        e = rPos.nEnd;
        MoveDown(e);
    }
}

bool OrderedSpanArray::GetSpan(int32_t n, int32_t* pX0, int32_t* pX1, int32_t* pY0, int32_t* pY1) const
{
    if (n < 0 || n >= kSpanCount || m_aPositions[n].nStart < 0)
        return false;
    *pX0 = m_aList[m_aPositions[n].nStart].nCoord;
    *pX1 = m_aList[m_aPositions[n].nEnd].nCoord;
    *pY0 = m_aY[n].nMin;
    *pY1 = m_aY[n].nMax;
    return true;
}

void OrderedSpanArray::Park(int32_t n)
{
    if (!QOR_CHECK(n < kSpanCount && n >= 0, "nRef < kSpanCount"))
        return;
    m_aY[n].nMax = kParkedMaxY;
    m_aY[n].nMin = kParkedMinY;
}

// Appends a value to the list of the active entry; false when the chunks
// ran out (reported once per sweep, nothing written past the storage).
bool OrderedSpanArray::Append(int32_t nActive, int32_t nValue)
{
    Cursor& c = m_aCursors[nActive];
    if (c.nChunk < 0)
        return false;
    if (c.nCount == 15)
    {
        if (m_nNextFreeChunk >= kOverlapChunks_Max)
        {
            if (!m_bChunksReported)
                QOR_CHECK(false, "to.chunk < kOverlapChunks_Max");
            m_bChunksReported = true;
            // The list ends here; later partners are dropped.
            c.nChunk = -1 - c.nChunk;
            return false;
        }
        int32_t nNew = m_nNextFreeChunk++;
        m_aChunks[c.nChunk][15] = nNew;
        c.nChunk = nNew;
        c.nCount = 0;
    }
    m_aChunks[c.nChunk][c.nCount++] = nValue;
    return true;
}

void OrderedSpanArray::Terminate(int32_t nActive)
{
    Cursor& c = m_aCursors[nActive];
    int32_t nChunk = c.nChunk < 0 ? -1 - c.nChunk : c.nChunk;
    if (c.nChunk >= 0 && c.nCount < 15)
        m_aChunks[nChunk][c.nCount] = -1;
    else
        m_aChunks[nChunk][15] = -1; // a full last chunk links nowhere
}

void OrderedSpanArray::FindOverlaps()
{
    m_nNextFreeChunk = kSpanCount;
    m_nActive = 0;
    m_bChunksReported = false;
    for (int32_t i = 1; i < m_nListEnd; ++i)
    {
        int32_t t = m_aList[i].nToken;
        if (!(t & kEndBit))
        {
            int32_t n = t;
            int32_t a = m_nActive;
            m_aActive[a] = n;
            m_aActivePos[n] = a;
            m_aCursors[a] = {n, 0};
            m_aChunks[n][15] = -1;
            const YInterval yn = m_aY[n];
            for (int32_t k = 0; k < a; ++k)
            {
                int32_t m = m_aActive[k];
                const YInterval ym = m_aY[m];
                if (ym.nMax >= yn.nMin && yn.nMax >= ym.nMin)
                {
                    Append(a, m);
                    Append(k, n);
                }
            }
            ++m_nActive;
        }
        else
        {
            int32_t n = t & ~kEndBit;
            int32_t a = m_aActivePos[n];
            if (a < 0 || a >= m_nActive || m_aActive[a] != n)
                continue;
            Terminate(a);
            int32_t nLast = m_nActive - 1;
            m_aActive[a] = m_aActive[nLast];
            m_aCursors[a] = m_aCursors[nLast];
            m_aActivePos[m_aActive[a]] = a;
            m_aActivePos[n] = -1;
            m_nActive = nLast;
        }
    }
    m_uDirty = 0;
}

void OrderedSpanArray::FindOverlapsOf(int32_t n)
{
    if (!QOR_CHECK(n >= 0 && n < kSpanCount, "nRef < kSpanCount"))
        return;
    m_nNextFreeChunk = kSpanCount;
    m_bChunksReported = false;
    m_aChunks[n][0] = -1;
    m_aChunks[n][15] = -1;
    const int32_t nStart = m_aPositions[n].nStart, nEnd = m_aPositions[n].nEnd;
    if (nStart < 0 || nEnd <= nStart || nEnd >= m_nListEnd)
        return;
    // The sweep lists first the spans open where n opens, in the order its
    // active table holds them then (removals swap the last one in), so that
    // table is replayed up to n's start without any list work.
    m_nActive = 0;
    for (int32_t i = 1; i < nStart; ++i)
    {
        const int32_t t = m_aList[i].nToken;
        if (!(t & kEndBit))
        {
            m_aActivePos[t] = m_nActive;
            m_aActive[m_nActive++] = t;
            continue;
        }
        const int32_t m = t & ~kEndBit;
        const int32_t a = m_aActivePos[m];
        if (a < 0 || a >= m_nActive || m_aActive[a] != m)
            continue;
        const int32_t nLast = m_aActive[--m_nActive];
        m_aActive[a] = nLast;
        m_aActivePos[nLast] = a;
        m_aActivePos[m] = -1;
    }
    const YInterval yn = m_aY[n];
    const int32_t nSlot = m_nActive;
    m_aCursors[nSlot] = {n, 0};
    for (int32_t k = 0; k < m_nActive; ++k)
    {
        const YInterval ym = m_aY[m_aActive[k]];
        if (ym.nMax >= yn.nMin && yn.nMax >= ym.nMin)
            Append(nSlot, m_aActive[k]);
    }
    // Then every span that opens while n is open, in list order.
    for (int32_t i = nStart + 1; i < nEnd; ++i)
    {
        const int32_t t = m_aList[i].nToken;
        if (t & kEndBit)
            continue;
        const YInterval ym = m_aY[t];
        if (ym.nMax >= yn.nMin && yn.nMax >= ym.nMin)
            Append(nSlot, t);
    }
    Terminate(nSlot);
    for (int32_t k = 0; k < m_nActive; ++k)
        m_aActivePos[m_aActive[k]] = -1;
    m_nActive = 0;
}

static int32_t TruncToInt(float f)
{
    // Clamped before the conversion: an out-of-range float has no integer.
    if (!(f > -2.0e9f))
        return -2000000000;
    if (!(f < 2.0e9f))
        return 2000000000;
    return static_cast<int32_t>(f);
}

int32_t OrderedSpanArray::Query(float fMaxX, float fMaxY, float fMinX, float fMinY, int32_t* pBuffer,
                                int32_t nCapacity)
{
    const int32_t nMaxX = TruncToInt(fMaxX), nMaxY = TruncToInt(fMaxY);
    const int32_t nMinX = TruncToInt(fMinX), nMinY = TruncToInt(fMinY);
    m_nActive = 0;
    bool bReached = false;
    for (int32_t i = 1; i < m_nListEnd; ++i)
    {
        const Endpoint& ep = m_aList[i];
        if (ep.nCoord >= nMaxX)
            break;
        if (ep.nCoord >= nMinX)
            bReached = true;
        if (!(ep.nToken & kEndBit))
        {
            int32_t n = ep.nToken;
            if (m_aY[n].nMin <= nMaxY && m_aY[n].nMax >= nMinY)
            {
                m_aActivePos[n] = m_nActive;
                m_aActive[m_nActive++] = n;
            }
            else
                m_aActivePos[n] = -1;
        }
        else if (!bReached)
        {
            int32_t n = ep.nToken & ~kEndBit;
            int32_t a = m_aActivePos[n];
            if (a >= 0 && a < m_nActive && m_aActive[a] == n)
            {
                int32_t nLast = m_aActive[--m_nActive];
                m_aActive[a] = nLast;
                m_aActivePos[nLast] = a;
                m_aActivePos[n] = -1;
            }
        }
    }
    int32_t nCount = m_nActive;
    if (!QOR_CHECK(nCapacity >= nCount, "nBufferSize >= m_nCurrentOverlapListSize"))
        nCount = nCapacity < 0 ? 0 : nCapacity;
    for (int32_t i = 0; i < nCount; ++i)
        pBuffer[i] = m_aActive[i];
    // The query's marks are not the sweep's: leave no span marked active.
    for (int32_t i = 0; i < m_nActive; ++i)
        m_aActivePos[m_aActive[i]] = -1;
    m_nActive = 0;
    return nCount;
}

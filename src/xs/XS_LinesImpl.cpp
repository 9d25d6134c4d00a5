// Line sets (see XS_Lines.h).
#include "xctr/XContainerDeclImpl.h"
#include "xs/XS_Lines.h"

// Defines the line set containers and counts what strips use. Plain and indexed strip sets share
// one walk over their lengths, whose entry total means vertices for the first and indices for the
// second.
QOR_DEFINE_CONTAINER(XS_XLINESET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XLINESTRIPSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XINDEXEDLINESET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XINDEXEDLINESTRIPSET, &g_XSUnit)

namespace
{
// The entries and segments of the first nStrips strips (as many as there
// are lengths).
void CountStrips(const QorMFMember& lengths, uint32_t nStrips, uint32_t* pnEntries, uint32_t* pnSegments)
{
    // Guards the read below when "PrimitiveCount" exceeds the number of lengths stored.
    const uint32_t n = nStrips < lengths.GetCount() ? nStrips : lengths.GetCount();
    const uint16_t* p = lengths.Elements<uint16_t>();
    uint32_t nEntries = 0, nSegments = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        nEntries += p[i];
        // A strip of k entries draws k - 1 segments. The test keeps an empty strip from wrapping 0
        // - 1u to 4294967295. Lengths 4, 0, 3 give 7 entries and 3 + 0 + 2 = 5 segments.
        nSegments += p[i] > 0 ? p[i] - 1u : 0u;
    }
    *pnEntries = nEntries;
    *pnSegments = nSegments;
}
} // namespace

uint32_t XLineStripSet::GetUsedVertexCount() const
{
    uint32_t nEntries = 0, nSegments = 0;
    CountStrips(m_StripLength, m_uPrimitiveCount, &nEntries, &nSegments);
    return nEntries;
}

uint32_t XLineStripSet::GetSegmentCount() const
{
    uint32_t nEntries = 0, nSegments = 0;
    CountStrips(m_StripLength, m_uPrimitiveCount, &nEntries, &nSegments);
    return nSegments;
}

uint32_t XIndexedLineStripSet::GetUsedIndexCount() const
{
    uint32_t nEntries = 0, nSegments = 0;
    CountStrips(m_StripLength, m_uPrimitiveCount, &nEntries, &nSegments);
    return nEntries;
}

uint32_t XIndexedLineStripSet::GetSegmentCount() const
{
    uint32_t nEntries = 0, nSegments = 0;
    CountStrips(m_StripLength, m_uPrimitiveCount, &nEntries, &nSegments);
    return nSegments;
}

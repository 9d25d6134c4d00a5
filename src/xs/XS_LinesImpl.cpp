// Line sets (see XS_Lines.h).
#include "xctr/XContainerDeclImpl.h"
#include "xs/XS_Lines.h"

QOR_DEFINE_CONTAINER(XS_XLINESET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XLINESTRIPSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XINDEXEDLINESET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XINDEXEDLINESTRIPSET, &g_XSUnit)

namespace
{
struct StripCounts
{
    uint32_t nEntries = 0;
    uint32_t nSegments = 0;
};

// The entries and segments of the first nStrips strips (as many as there
// are lengths).
StripCounts CountStrips(const QorMFMember& lengths, uint32_t nStrips)
{
    const uint32_t n = nStrips < lengths.GetCount() ? nStrips : lengths.GetCount();
    const uint16_t* p = lengths.Elements<uint16_t>();
    StripCounts counts;
    for (uint32_t i = 0; i < n; ++i)
    {
        counts.nEntries += p[i];
        counts.nSegments += p[i] > 0 ? p[i] - 1u : 0u;
    }
    return counts;
}
} // namespace

uint32_t XLineStripSet::GetUsedVertexCount() const
{
    return CountStrips(m_StripLength, m_uPrimitiveCount).nEntries;
}

uint32_t XLineStripSet::GetSegmentCount() const
{
    return CountStrips(m_StripLength, m_uPrimitiveCount).nSegments;
}

uint32_t XIndexedLineStripSet::GetUsedIndexCount() const
{
    return CountStrips(m_StripLength, m_uPrimitiveCount).nEntries;
}

uint32_t XIndexedLineStripSet::GetSegmentCount() const
{
    return CountStrips(m_StripLength, m_uPrimitiveCount).nSegments;
}

// Line geometry: independent segments and connected strips, plain or
// through an index set. (The line width and stipple attributes are with
// the other attributes.)
#pragma once

#include "xs/XS_Geometry.h"

// Segment s uses entries 2s and 2s + 1.
#define XS_XLINESET(CLASS, FIELD) CLASS(XLineSet, XGeoSet, "{28FE2F58-C1BB-411F-96E4-D3D7BA186FC5}", 0)

class XLineSet : public XGeoSet
{
    QOR_CONTAINER(XS_XLINESET)
public:
    // The vertices the segments use, and the segments drawn.
    uint32_t GetUsedVertexCount() const { return 2 * m_uPrimitiveCount; }
    uint32_t GetSegmentCount() const { return m_uPrimitiveCount; }
};

// Strip k uses "StripLength"[k] consecutive vertices after strip k - 1;
// "StripLength" is to hold "PrimitiveCount" entries (stored as given when
// it does not; the renderer reports it).
#define XS_XLINESTRIPSET(CLASS, FIELD)                                                                      \
    CLASS(XLineStripSet, XGeoSet, "{84D636BA-7F2C-4D6A-96E0-CE32AB3EC8E6}", 0)                              \
    FIELD(Uint16, m_StripLength, "StripLength", Multi, {})

class XLineStripSet : public XGeoSet
{
    QOR_CONTAINER(XS_XLINESTRIPSET)
public:
    uint32_t GetUsedVertexCount() const;
    uint32_t GetSegmentCount() const;
};

#define XS_XINDEXEDLINESET(CLASS, FIELD)                                                                    \
    CLASS(XIndexedLineSet, XIndexedGeoSet, "{9CAEDA2D-4FC6-4102-917B-977A8AD8EBC2}", 0)

class XIndexedLineSet : public XIndexedGeoSet
{
    QOR_CONTAINER(XS_XINDEXEDLINESET)
public:
    // The indices the segments use (the first 2 x "PrimitiveCount").
    uint32_t GetUsedIndexCount() const { return 2 * m_uPrimitiveCount; }
    uint32_t GetSegmentCount() const { return m_uPrimitiveCount; }
};

#define XS_XINDEXEDLINESTRIPSET(CLASS, FIELD)                                                               \
    CLASS(XIndexedLineStripSet, XIndexedGeoSet, "{F0EE677B-511C-4502-83EC-813BBD139CEC}", 0)                \
    FIELD(Uint16, m_StripLength, "StripLength", Multi, {})

class XIndexedLineStripSet : public XIndexedGeoSet
{
    QOR_CONTAINER(XS_XINDEXEDLINESTRIPSET)
public:
    uint32_t GetUsedIndexCount() const;
    uint32_t GetSegmentCount() const;
};

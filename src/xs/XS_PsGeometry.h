// Programmable geometry: vertex data streams (XS_PsShaders.h) bound to
// named vertex-program inputs, an index set and a primitive type; and a
// list of such sets with run-time visibility flags.
#pragma once

#include "xs/XS_Geometry.h"
#include "xs/XS_PsShaders.h"

enum PsGeoSetEnum : uint32_t
{
    kPsGeoType_IndexedTriangles = 0,
    kPsGeoType_IndexedTriangleStrip = 1,
    kPsGeoType_Quads = 2,
};
inline constexpr const char* c_apszPsGeoSet[] = {"kPsGeoType_IndexedTriangles", "kPsGeoType_IndexedTriangleStrip",
                                                   "kPsGeoType_Quads", nullptr};

#define XS_XPSGEOSET(CLASS, FIELD)                                                                          \
    CLASS(XPsGeoSet, XGeometry, "{D3E4A072-9E5D-4F01-A8AB-9A34297E122A}", 0)                                \
    FIELD(Uint32, m_uPrimitiveCount, "PrimitiveCount", Single, 0)                                           \
    FIELD(Ctr, m_VertexData, "VertexData", Multi, {}, .Element("XPsVertexDataSet"))                         \
    FIELD(Ctr, m_pIndexSet, "IndexSet", Single, nullptr, .Element("XIndexArray"))                           \
    FIELD(Enum, m_eType, "Type", Single, kPsGeoType_IndexedTriangles, .Enum("PsGeoSetEnum", c_apszPsGeoSet))

class XPsGeoSet : public XGeometry
{
    QOR_CONTAINER(XS_XPSGEOSET)
public:
    uint32_t GetStreamCount() const { return m_VertexData.GetCount(); }
    XPsVertexDataSet* GetStream(uint32_t i) const;
    // The indexed types draw through the index set; quads come straight
    // from the streams.
    bool NeedsIndexSet() const { return m_eType != kPsGeoType_Quads; }
};

#define XS_XPSMULTIGEOSET(CLASS, FIELD)                                                                     \
    CLASS(XPsMultiGeoSet, XGeometry, "{0D57FC71-9B7D-45BF-8FEC-1435268C4248}", 0)                           \
    FIELD(Ctr, m_Geosets, "Geosets", Multi, {}, .Element("XPsGeoSet"))                                      \
    FIELD(Bool, m_Visibilities, "Visibilities", Multi, {}, .Transient())

class XPsMultiGeoSet : public XGeometry
{
    QOR_CONTAINER(XS_XPSMULTIGEOSET)
};

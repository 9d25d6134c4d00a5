// Geometry and its payload: vertex data sets in every float and packed
// layout, 16-bit, 8-bit and multi-index arrays, the geometry sets that bind
// them into primitives, interleaved and shader-language geometry, and the
// full-screen quad, particle and screen-text geometries.
//
// Each class is one block (see xctr/XContainerDecl.h). The element arrays of
// the vertex and index sets are bulk arrays (.Plain()): archived as their
// count and the raw little-endian elements. What these classes store is kept
// as given; XS_Validate.h checks it for the code that walks it.
#pragma once

#include <vector>

#include "xs/XS_Core.h"

// ---------------------------------------------------------------------------
// Vertex data sets

// Base of every per-vertex array. Both handles are the renderer's run-time
// state, never archived.
#define XS_XVERTEXDATASET(CLASS, FIELD)                                                                     \
    CLASS(XVertexDataSet, XContainer, "{C5E4D088-A8CA-4A64-A6ED-A17534CB4271}", 0)                          \
    FIELD(Int32, m_nSlHandle, "SlHandle", Single, -1, .Transient())                                         \
    FIELD(Int32, m_nVbHandle, "VbHandle", Single, 0, .Transient())

// Holding only an XVertexDataSet pointer gives no way to reach the data: m_Elements is declared
// separately in the concrete sets, with a different element type from one to the next. Generic
// code goes through XsVertexCount and XsDecodeVertex instead. The two handles start from different
// values, -1 for m_nSlHandle and 0 for m_nVbHandle, so one test for "not set yet" doesn't fit
// both.
class XVertexDataSet : public XContainer
{
    // The members come from the block: the macro is handed XS_XVERTEXDATASET by name and supplies
    // its own CLASS and FIELD, so one list can be expanded more than once with different meanings.
    // Change a field in the block, not here, or the member and its archived description would
    // drift apart.
    QOR_CONTAINER(XS_XVERTEXDATASET)
};

// The families: what the elements mean. They add no fields.
#define XS_XCOORDSET(CLASS, FIELD) CLASS(XCoordSet, XVertexDataSet, "{3F6F9329-3368-46C9-8C1F-5D7068E5B6FB}", 0)
// Normals, binormals and tangents share the element types Normal3f, Normal3s, Normal3b, Normal4f
// and Normal4b. What an array means therefore rests on its class, not on its elements, and the
// normal slot of XGeoSet names this family as its element class.
#define XS_XNORMALSET(CLASS, FIELD) CLASS(XNormalSet, XVertexDataSet, "{B388D1D9-5A78-451C-88D2-012ABCBC06F4}", 0)
// The concrete binormal sets name their array "Normal", just as the normal sets do. Code that
// looks a field up by name has to check the class as well to tell the two apart.
#define XS_XBINORMALSET(CLASS, FIELD) CLASS(XBinormalSet, XVertexDataSet, "{F6DD0F6C-BEBE-4CC2-B714-4950A1856A89}", 0)
// The concrete tangent sets also name their array "Normal". Like binormals, tangents have a slot
// in XGeoSet that belongs to schema 2 and starts out null.
#define XS_XTANGENTSET(CLASS, FIELD) CLASS(XTangentSet, XVertexDataSet, "{C722E567-8545-4FA6-9D9B-F6614DBECFD8}", 0)
// A colour set need not hold one entry per vertex: XConstColorSet is in this family too, and
// XsVertexCount gives 0 for it. A count of 0 from a colour set is thus not proof that the geometry
// has no colour.
#define XS_XCOLORSET(CLASS, FIELD) CLASS(XColorSet, XVertexDataSet, "{7245A8DC-FC83-4375-BC62-5D6A2E48B277}", 0)
// XMultiTexCoordSet is itself a member of this family. That lets the single texture-coordinate
// slot of XGeoSet hold either one plain set or a list of sets, so a reader must tell the two apart
// before decoding: XsDecodeVertex returns 0 for the list, and its entries have to be decoded one
// by one.
#define XS_XTEXCOORDSET(CLASS, FIELD) CLASS(XTexCoordSet, XVertexDataSet, "{1918AFD0-3D89-4FC8-AE3F-D129A8F7F7D0}", 0)

// The parent is written twice, here and in the CLASS line of the block, and the two must name the
// same class. Order matters as well: a base has to be complete before a class can derive from it,
// so the families come after XVertexDataSet and ahead of the concrete sets.
XS_PLAIN_CLASS(XCoordSet, XVertexDataSet, XS_XCOORDSET)
XS_PLAIN_CLASS(XNormalSet, XVertexDataSet, XS_XNORMALSET)
XS_PLAIN_CLASS(XBinormalSet, XVertexDataSet, XS_XBINORMALSET)
XS_PLAIN_CLASS(XTangentSet, XVertexDataSet, XS_XTANGENTSET)
XS_PLAIN_CLASS(XColorSet, XVertexDataSet, XS_XCOLORSET)
XS_PLAIN_CLASS(XTexCoordSet, XVertexDataSet, XS_XTEXCOORDSET)

// A concrete set: one bulk element array as field 2.
#define XS_VERTEX_SET_BLOCK(CLASS, FIELD, Self, Parent, Guid, Type, Name) \
    CLASS(Self, Parent, Guid, 0)                                              \
    FIELD(Type, m_Elements, Name, Multi, {}, .Plain())

#define XS_XCOORD3FSET(CLASS, FIELD) XS_VERTEX_SET_BLOCK(CLASS, FIELD, XCoord3fSet, XCoordSet, "{896D8D3E-E9DE-42B1-ACD0-33B0249B2838}", Coord3f, "Coord")
#define XS_XCOORD3SSET(CLASS, FIELD) XS_VERTEX_SET_BLOCK(CLASS, FIELD, XCoord3sSet, XCoordSet, "{FA0A3268-9312-4824-B0F9-91C5201BEA73}", Coord3s, "Coord")
#define XS_XCOORD4SSET(CLASS, FIELD) XS_VERTEX_SET_BLOCK(CLASS, FIELD, XCoord4sSet, XCoordSet, "{239614D3-B6C3-4265-BA18-D72D684D7859}", Coord4s, "Coord")
#define XS_XNORMAL3FSET(CLASS, FIELD) XS_VERTEX_SET_BLOCK(CLASS, FIELD, XNormal3fSet, XNormalSet, "{5A319FAB-2807-42CF-B8F5-E45CFD49DFE1}", Normal3f, "Normal")
#define XS_XNORMAL3SSET(CLASS, FIELD) XS_VERTEX_SET_BLOCK(CLASS, FIELD, XNormal3sSet, XNormalSet, "{EC8CEC6B-C37D-4B5E-A2C1-AB789FDF998D}", Normal3s, "Normal")
#define XS_XNORMAL3BSET(CLASS, FIELD) XS_VERTEX_SET_BLOCK(CLASS, FIELD, XNormal3bSet, XNormalSet, "{2FD59F6D-C8BD-42BE-9BE3-B67FB1D53210}", Normal3b, "Normal")
#define XS_XNORMAL4FSET(CLASS, FIELD) XS_VERTEX_SET_BLOCK(CLASS, FIELD, XNormal4fSet, XNormalSet, "{4D28C3EE-60A8-4761-9B0E-D1C9C6451224}", Normal4f, "Normal")
#define XS_XNORMAL4BSET(CLASS, FIELD) XS_VERTEX_SET_BLOCK(CLASS, FIELD, XNormal4bSet, XNormalSet, "{7F368278-BF3C-4819-AD69-DB1BC3F65A7D}", Normal4b, "Normal")
#define XS_XBINORMAL3FSET(CLASS, FIELD) XS_VERTEX_SET_BLOCK(CLASS, FIELD, XBinormal3fSet, XBinormalSet, "{1E2949F2-A501-470C-A44A-757EE217F577}", Normal3f, "Normal")
#define XS_XBINORMAL3SSET(CLASS, FIELD) XS_VERTEX_SET_BLOCK(CLASS, FIELD, XBinormal3sSet, XBinormalSet, "{DF23A938-7504-459D-835E-96C081D05F36}", Normal3s, "Normal")
#define XS_XBINORMAL3BSET(CLASS, FIELD) XS_VERTEX_SET_BLOCK(CLASS, FIELD, XBinormal3bSet, XBinormalSet, "{E7A150BC-188D-4387-8FCC-7027895E9A14}", Normal3b, "Normal")
#define XS_XBINORMAL4FSET(CLASS, FIELD) XS_VERTEX_SET_BLOCK(CLASS, FIELD, XBinormal4fSet, XBinormalSet, "{9AD46626-2410-4005-9F4B-E9B3EC5BFA56}", Normal4f, "Normal")
#define XS_XBINORMAL4BSET(CLASS, FIELD) XS_VERTEX_SET_BLOCK(CLASS, FIELD, XBinormal4bSet, XBinormalSet, "{3FF60492-CD02-427C-AE58-CC5E1B7AE7FA}", Normal4b, "Normal")
#define XS_XTANGENT3FSET(CLASS, FIELD) XS_VERTEX_SET_BLOCK(CLASS, FIELD, XTangent3fSet, XTangentSet, "{BF24F90E-7699-4DA1-98DB-2291111397EB}", Normal3f, "Normal")
#define XS_XTANGENT3SSET(CLASS, FIELD) XS_VERTEX_SET_BLOCK(CLASS, FIELD, XTangent3sSet, XTangentSet, "{818C8770-B91D-48E2-8F3C-157F62CD2D65}", Normal3s, "Normal")
#define XS_XTANGENT3BSET(CLASS, FIELD) XS_VERTEX_SET_BLOCK(CLASS, FIELD, XTangent3bSet, XTangentSet, "{84173DE6-BAEC-473A-86B3-B644A2B42CF0}", Normal3b, "Normal")
#define XS_XTANGENT4FSET(CLASS, FIELD) XS_VERTEX_SET_BLOCK(CLASS, FIELD, XTangent4fSet, XTangentSet, "{D0DABC40-FA50-4B3C-9E90-F9C324C92C44}", Normal4f, "Normal")
#define XS_XTANGENT4BSET(CLASS, FIELD) XS_VERTEX_SET_BLOCK(CLASS, FIELD, XTangent4bSet, XTangentSet, "{55165D9B-C5EA-48E5-8D6C-CFF649178E51}", Normal4b, "Normal")
#define XS_XCOLOR4FSET(CLASS, FIELD) XS_VERTEX_SET_BLOCK(CLASS, FIELD, XColor4fSet, XColorSet, "{76FE9FF8-21EB-4EF6-97AF-8321148906A9}", Color4f, "Color")
#define XS_XCOLOR4UBSET(CLASS, FIELD) XS_VERTEX_SET_BLOCK(CLASS, FIELD, XColor4ubSet, XColorSet, "{1E96CAA0-6108-4256-9425-BB3D0075970B}", Color4ub, "Color")
#define XS_XCOLOR4444SET(CLASS, FIELD) XS_VERTEX_SET_BLOCK(CLASS, FIELD, XColor4444Set, XColorSet, "{CC1DD5A5-2B77-44AC-8839-E5A638D373E1}", Color4444, "Color")
#define XS_XTEXCOORD2FSET(CLASS, FIELD) XS_VERTEX_SET_BLOCK(CLASS, FIELD, XTexCoord2fSet, XTexCoordSet, "{00F8A32F-30D6-4C86-B065-D3C986CF4CF0}", Coord2f, "TexCoord")
#define XS_XTEXCOORD3FSET(CLASS, FIELD) XS_VERTEX_SET_BLOCK(CLASS, FIELD, XTexCoord3fSet, XTexCoordSet, "{E9672490-9F02-4AD9-983B-E3EE700CD7B0}", Coord3f, "TexCoord")
#define XS_XTEXCOORD2SSET(CLASS, FIELD) XS_VERTEX_SET_BLOCK(CLASS, FIELD, XTexCoord2sSet, XTexCoordSet, "{ADAC2024-9D14-4C46-B4E8-93E0B4A15229}", Coord2s, "TexCoord")
#define XS_XTEXCOORD4SSET(CLASS, FIELD) XS_VERTEX_SET_BLOCK(CLASS, FIELD, XTexCoord4sSet, XTexCoordSet, "{29A5FE20-0354-4C13-B490-3F6C072A9CAD}", Coord4s, "TexCoord")

XS_PLAIN_CLASS(XCoord3fSet, XCoordSet, XS_XCOORD3FSET)
XS_PLAIN_CLASS(XCoord3sSet, XCoordSet, XS_XCOORD3SSET)
XS_PLAIN_CLASS(XCoord4sSet, XCoordSet, XS_XCOORD4SSET)
XS_PLAIN_CLASS(XNormal3fSet, XNormalSet, XS_XNORMAL3FSET)
XS_PLAIN_CLASS(XNormal3sSet, XNormalSet, XS_XNORMAL3SSET)
XS_PLAIN_CLASS(XNormal3bSet, XNormalSet, XS_XNORMAL3BSET)
XS_PLAIN_CLASS(XNormal4fSet, XNormalSet, XS_XNORMAL4FSET)
XS_PLAIN_CLASS(XNormal4bSet, XNormalSet, XS_XNORMAL4BSET)
XS_PLAIN_CLASS(XBinormal3fSet, XBinormalSet, XS_XBINORMAL3FSET)
XS_PLAIN_CLASS(XBinormal3sSet, XBinormalSet, XS_XBINORMAL3SSET)
XS_PLAIN_CLASS(XBinormal3bSet, XBinormalSet, XS_XBINORMAL3BSET)
XS_PLAIN_CLASS(XBinormal4fSet, XBinormalSet, XS_XBINORMAL4FSET)
XS_PLAIN_CLASS(XBinormal4bSet, XBinormalSet, XS_XBINORMAL4BSET)
XS_PLAIN_CLASS(XTangent3fSet, XTangentSet, XS_XTANGENT3FSET)
XS_PLAIN_CLASS(XTangent3sSet, XTangentSet, XS_XTANGENT3SSET)
XS_PLAIN_CLASS(XTangent3bSet, XTangentSet, XS_XTANGENT3BSET)
XS_PLAIN_CLASS(XTangent4fSet, XTangentSet, XS_XTANGENT4FSET)
XS_PLAIN_CLASS(XTangent4bSet, XTangentSet, XS_XTANGENT4BSET)
XS_PLAIN_CLASS(XColor4fSet, XColorSet, XS_XCOLOR4FSET)
XS_PLAIN_CLASS(XColor4ubSet, XColorSet, XS_XCOLOR4UBSET)
XS_PLAIN_CLASS(XColor4444Set, XColorSet, XS_XCOLOR4444SET)
XS_PLAIN_CLASS(XTexCoord2fSet, XTexCoordSet, XS_XTEXCOORD2FSET)
XS_PLAIN_CLASS(XTexCoord3fSet, XTexCoordSet, XS_XTEXCOORD3FSET)
XS_PLAIN_CLASS(XTexCoord2sSet, XTexCoordSet, XS_XTEXCOORD2SSET)
XS_PLAIN_CLASS(XTexCoord4sSet, XTexCoordSet, XS_XTEXCOORD4SSET)

// Positions as 16-bit integers around an origin: Origin + Coord * Scale.
#define XS_XCOORD3PSSET(CLASS, FIELD)                                                                       \
    CLASS(XCoord3psSet, XCoord3sSet, "{AA403EC1-F3A6-4A4E-AD32-E8600EC7AF5D}", 0)                           \
    FIELD(Coord3f, m_Origin, "Origin", Single, {})                                                          \
    FIELD(Vector3f, m_Scale, "Scale", Single, {})
XS_PLAIN_CLASS(XCoord3psSet, XCoord3sSet, XS_XCOORD3PSSET)

// Positions as 16-bit integers: Coord * Scale / 32768 (x, y, z).
#define XS_XCOORD3SSET_4FSCALE(CLASS, FIELD)                                                                \
    CLASS(XCoord3sSet_4fScale, XCoord3sSet, "{6CA85B5A-23E2-40F1-B000-BF667408DF49}", 0)                    \
    FIELD(Coord4f, m_Scale, "Scale", Single, {})
XS_PLAIN_CLASS(XCoord3sSet_4fScale, XCoord3sSet, XS_XCOORD3SSET_4FSCALE)

// Positions in fixed point: Coord / 2^FractionalBits.
#define XS_XCOORD3SSET_1USCALE(CLASS, FIELD)                                                                \
    CLASS(XCoord3sSet_1uScale, XCoord3sSet, "{C327099F-7DE0-462A-8F17-9D9D64DF976A}", 0)                    \
    FIELD(Uint8, m_uFractionalBits, "FractionalBits", Single, 0)
XS_PLAIN_CLASS(XCoord3sSet_1uScale, XCoord3sSet, XS_XCOORD3SSET_1USCALE)

// Homogeneous positions; "Skinned" is the run-time array of skinned ones.
#define XS_XCOORD4FSET(CLASS, FIELD)                                                                        \
    CLASS(XCoord4fSet, XCoordSet, "{4F48566F-2A7D-4F04-B189-4853F42E2CC3}", 0)                              \
    FIELD(Coord4f, m_Elements, "Coord", Multi, {}, .Plain())                                                \
    FIELD(Coord4f, m_Skinned, "Skinned", Multi, {}, .Transient())
XS_PLAIN_CLASS(XCoord4fSet, XCoordSet, XS_XCOORD4FSET)

#define XS_XCOORD4PSSET(CLASS, FIELD)                                                                       \
    CLASS(XCoord4psSet, XCoord4sSet, "{8BAF0309-5B3E-42A2-9B4E-955E9FBB5619}", 0)                           \
    FIELD(Coord4f, m_Origin, "Origin", Single, {})                                                          \
    FIELD(Vector4f, m_Scale, "Scale", Single, {})
XS_PLAIN_CLASS(XCoord4psSet, XCoord4sSet, XS_XCOORD4PSSET)

// Normals in fixed point: Normal / 2^FractionalBits.
#define XS_XNORMAL3SSET_1USCALE(CLASS, FIELD)                                                               \
    CLASS(XNormal3sSet_1uScale, XNormal3sSet, "{E647218D-A085-4818-A920-98CBE16F26E2}", 0)                  \
    FIELD(Uint8, m_uFractionalBits, "FractionalBits", Single, 0)
XS_PLAIN_CLASS(XNormal3sSet_1uScale, XNormal3sSet, XS_XNORMAL3SSET_1USCALE)

// One colour for every vertex.
#define XS_XCONSTCOLORSET(CLASS, FIELD)                                                                     \
    CLASS(XConstColorSet, XColorSet, "{BD86901B-845C-41BD-8FAF-0F352AE66A3C}", 0)                           \
    FIELD(Color4f, m_Color, "Color", Single, (XColor4f{1, 1, 1, 1}))
XS_PLAIN_CLASS(XConstColorSet, XColorSet, XS_XCONSTCOLORSET)

// One texture-coordinate set per texture unit, entry n for unit n.
#define XS_XMULTITEXCOORDSET(CLASS, FIELD)                                                                  \
    CLASS(XMultiTexCoordSet, XTexCoordSet, "{98B18C27-E7B9-42B0-B681-25C6E0A704AC}", 0)                     \
    FIELD(Ctr, m_TexCoordSets, "TexCoordSets", Multi, {}, .Element("XTexCoordSet"))
XS_PLAIN_CLASS(XMultiTexCoordSet, XTexCoordSet, XS_XMULTITEXCOORDSET)

// Element nIndex of a vertex data set decoded to floats (scales and origins
// applied, colour bytes over 255, packed colours unpacked). Returns the
// number of components written to aOut (at most 4), or 0 when the index is
// past the set's elements or the set has no per-vertex elements (constant
// colours, multiple texture-coordinate sets).
uint32_t XsDecodeVertex(XVertexDataSet* pSet, uint32_t nIndex, float aOut[4]);
// The element count of a set's per-vertex array: 0 for sets without one,
// and for the other platform's skinned coordinates, whose grouping only its
// tools know; whole vertices of "WeightCount" weights for weight sets.
uint32_t XsVertexCount(XVertexDataSet* pSet);

// ---------------------------------------------------------------------------
// Index arrays

#define XS_XINDEXARRAY(CLASS, FIELD)                                                                        \
    CLASS(XIndexArray, XContainer, "{4F350A17-ED9F-4048-A5A2-7D1B9DBC594A}", 0)                             \
    FIELD(Uint32, m_uIndexApiHandle, "IndexAPIHandle", Single, 0, .Transient())
// The base has no entries of its own. XIndexSet holds 16-bit entries and so reaches vertices 0 to
// 65535, XIndexSet8 holds 8-bit ones and reaches 0 to 255, and XMultiIndexSet holds no numbers but
// up to four further arrays. XsGetIndices returns false for that last kind, so its position,
// normal, colour and texture-coordinate arrays must be passed to it separately, and a null one
// gives false too.
XS_PLAIN_CLASS(XIndexArray, XContainer, XS_XINDEXARRAY)

#define XS_XINDEXSET(CLASS, FIELD)                                                                          \
    CLASS(XIndexSet, XIndexArray, "{3980830B-1963-43FA-B753-116C5DA74C16}", 0)                              \
    FIELD(Uint16, m_Index, "Index", Multi, {}, .Plain())
XS_PLAIN_CLASS(XIndexSet, XIndexArray, XS_XINDEXSET)

#define XS_XINDEXSET8(CLASS, FIELD)                                                                         \
    CLASS(XIndexSet8, XIndexArray, "{2AFBF81A-E13E-4920-8FA6-B813E68835A3}", 0)                             \
    FIELD(Uint8, m_Index, "Index", Multi, {}, .Plain())
XS_PLAIN_CLASS(XIndexSet8, XIndexArray, XS_XINDEXSET8)

// One index array per vertex component.
#define XS_XMULTIINDEXSET(CLASS, FIELD)                                                                     \
    CLASS(XMultiIndexSet, XIndexArray, "{5834DADC-96BB-427B-96A4-60B1E8B3F253}", 0)                         \
    FIELD(Ctr, m_pPositionIndices, "PositionIndices", Single, nullptr, .Element("XIndexArray"))             \
    FIELD(Ctr, m_pNormalIndices, "NormalIndices", Single, nullptr, .Element("XIndexArray"))                 \
    FIELD(Ctr, m_pColorIndices, "ColorIndices", Single, nullptr, .Element("XIndexArray"))                   \
    FIELD(Ctr, m_pTexCoordIndices, "TexCoordIndices", Single, nullptr, .Element("XIndexArray"))
XS_PLAIN_CLASS(XMultiIndexSet, XIndexArray, XS_XMULTIINDEXSET)

// The entries of an XIndexSet or XIndexSet8 widened to 32 bits, appended to
// out; false (out unchanged) for any other array or none.
bool XsGetIndices(XIndexArray* pArray, std::vector<uint32_t>* pOut);

// ---------------------------------------------------------------------------
// Geometry

// Base of every geometry. Besides its fields it carries the renderer's
// display-list handle (0 until the renderer makes one; never archived).
#define XS_XGEOMETRY(CLASS, FIELD)                                                                          \
    CLASS(XGeometry, XContainer, "{5B23F9B9-EF3F-4DE0-B7A9-87367921A69D}", 0)                               \
    FIELD(BoundBox, m_BoundBox, "BoundBox", Single, c_EmptyBoundBox)                                        \
    FIELD(Enum, m_eBoundMode, "BoundMode", Single, kUpdateModeDynamic, .Enum("UpdateMode", c_apszUpdateMode))

// Callers can ask for the transparency mode through this base without knowing the kind of
// geometry; in this header XGeoSet is the class that overrides the answer. XSlGeoSet,
// XFullScreenQuad, XParticleSet and XScreenText derive from here directly, so they have none of
// XGeoSet's component slots, and a cast to XGeoSet is wrong for them. A new geometry starts with
// c_EmptyBoundBox, which holds no real extent until bounds are set or loaded.
class XGeometry : public XContainer
{
    // The public label after the block keeps GetGeomClass and m_uDisplayList reachable whatever
    // access level the macro ends on.
    QOR_CONTAINER(XS_XGEOMETRY)
public:
    // The transparency mode (0 opaque, 1 blended, 2 alpha-tested); 0 here.
    virtual uint32_t GetGeomClass() { return 0; }

    // This is a plain member and not a FIELD, so whatever is generated from the block passes it
    // over. The handles of the vertex and index sets take the other way: they are fields marked
    // .Transient(), known to the block but left out of the archive. Moving this one into the block
    // would add an entry to the field list of the base of every geometry.
    uint32_t m_uDisplayList = 0;
};

// Vertex data sets bound into primitives.
#define XS_XGEOSET(CLASS, FIELD)                                                                            \
    CLASS(XGeoSet, XGeometry, "{F1337197-F57E-4ACB-9770-63794A52DEAE}", 2)                                  \
    FIELD(Uint32, m_uFlags, "Flags", Single, 0)                                                             \
    FIELD(Uint32, m_uPrimitiveCount, "PrimitiveCount", Single, 0)                                           \
    FIELD(Ctr, m_pCoordSet, "CoordSet", Single, nullptr, .Element("XCoordSet"))                             \
    FIELD(Ctr, m_pNormalSet, "NormalSet", Single, nullptr, .Element("XNormalSet"))                          \
    FIELD(Ctr, m_pBiNormalSet, "BiNormalSet", Single, nullptr, .Element("XBinormalSet").Schema(2))          \
    FIELD(Ctr, m_pTangentSet, "TangentSet", Single, nullptr, .Element("XTangentSet").Schema(2))             \
    FIELD(Ctr, m_pColorSet, "ColorSet", Single, nullptr, .Element("XColorSet"))                             \
    FIELD(Ctr, m_pTexCoordSet, "TexCoordSet", Single, nullptr, .Element("XTexCoordSet"))                    \
    FIELD(Ctr, m_pWeightSet, "WeightSet", Single, nullptr, .Element("XWeightSet"))

// The component slots start out null and a geometry may leave some of them empty, so test each one
// before use. The binormal and tangent slots carry .Schema(2), matching the 2 in the CLASS line:
// they belong to the second version of the layout although they stand in the middle of the list,
// and data of an earlier version leaves them null. What m_uPrimitiveCount counts depends on the
// derived class, for example triangles in XTriangleSet.
class XGeoSet : public XGeometry
{
    // GetGeomClass and SetTransparencyMode share m_uFlags with its other bits, so the setter
    // clears just bits 1 and 2 (mask 6) before it puts the mode in. With flags 5 the mode is (5 >>
    // 1) & 3 = 2. Setting mode 1 gives (5 & ~6) | 2 = 3, which reads back as 1, and bit 0 is kept.
    // The & 3u stops a large mode from spilling into bit 3: mode 5 is stored as 1. Mode 3 fits the
    // two bits though it has no named meaning.
    QOR_CONTAINER(XS_XGEOSET)
public:
    // Bits 1 and 2 of "Flags".
    uint32_t GetGeomClass() override { return (m_uFlags >> 1) & 3u; }
    // Replaces bits 1 and 2 of "Flags" with the mode.
    void SetTransparencyMode(uint32_t uMode) { m_uFlags = (m_uFlags & ~6u) | ((uMode & 3u) << 1); }
};

// Nothing is added to XGeoSet: the class itself says how the vertices are grouped. The inherited
// m_uPrimitiveCount is the number of triangles, which XsTriangleCount hands back as it stands.
#define XS_XTRIANGLESET(CLASS, FIELD) CLASS(XTriangleSet, XGeoSet, "{E56F2656-B077-43E6-AB05-EA9FE008A0C0}", 0)
// Quads are neither triangle sets, strips nor fans, so XsTriangleCount gives 0 for them. Don't
// take that 0 to mean that nothing is drawn; the inherited m_uPrimitiveCount has to be looked at
// for that.
#define XS_XQUADSET(CLASS, FIELD) CLASS(XQuadSet, XGeoSet, "{A775C61B-1556-4A21-9438-F4C0FA234A99}", 0)
// One entry per strip, counted in vertices: a strip of n vertices makes n - 2 triangles, so
// lengths 4, 3 and 2 give 2 + 1 + 0 = 3. The subtraction needs the guard for short strips, since 1
// - 2 in unsigned arithmetic would wrap to a huge count. Unlike the 16-bit array of XIndexSet this
// one isn't marked .Plain(), so it isn't archived as a bulk array; adding the mark would change
// the stored form.
#define XS_XTRIANGLESTRIPSET(CLASS, FIELD)                                                                  \
    CLASS(XTriangleStripSet, XGeoSet, "{D4F0041D-DF34-41C3-A7CD-11638993247B}", 0)                          \
    FIELD(Uint16, m_StripLength, "StripLength", Multi, {})
// Fans have the same length rule as strips, for example 5 and 6 give 3 + 4 = 7 triangles, but the
// vertices join differently: a fan's triangles all share its first vertex, while a strip's
// triangle is made of three vertices in a row. Hence the separate class and the separate field
// name.
#define XS_XTRIANGLEFANSET(CLASS, FIELD)                                                                    \
    CLASS(XTriangleFanSet, XGeoSet, "{F2407411-DF9B-4CA1-B135-F0687DA85E81}", 0)                            \
    FIELD(Uint16, m_FanLength, "FanLength", Multi, {})
// The slot accepts any XIndexArray, so a reader must be ready for 16-bit, 8-bit and multi-index
// arrays and for null. XsGetIndices widens the first two and returns false for the rest. It
// appends and doesn't clear, so a vector used for several geometries must be emptied in between,
// and on false it still holds what was there before.
#define XS_XINDEXEDGEOSET(CLASS, FIELD)                                                                     \
    CLASS(XIndexedGeoSet, XGeoSet, "{7DD1BB1B-5A50-4266-BFD6-9C66CB7EEA47}", 0)                             \
    FIELD(Ctr, m_pIndexSet, "IndexSet", Single, nullptr, .Element("XIndexArray"))
// m_uPrimitiveCount still counts triangles here, not indices. A triangle list takes three indices
// per triangle, so a count of 2 needs 6 entries in the index set.
#define XS_XINDEXEDTRIANGLESET(CLASS, FIELD) \
    CLASS(XIndexedTriangleSet, XIndexedGeoSet, "{99504FA1-C2D2-4E88-972C-38194B782488}", 0)
// This class derives from XIndexedGeoSet and not from XQuadSet, so a type test for XQuadSet
// doesn't find it. Code that handles quads has to name both classes.
#define XS_XINDEXEDQUADSET(CLASS, FIELD) CLASS(XIndexedQuadSet, XIndexedGeoSet, "{3C4A9FAF-2AF3-487C-AC37-38436180A595}", 0)
// m_StripLength is declared anew here because XTriangleStripSet lies on another branch of the
// tree. Although name and type are the same, the two fields are unrelated members, so code that
// walks strips needs a case for each class. The vertices of a strip are picked by index, and the
// triangle sum stays the same: lengths 5 and 4 give 3 + 2 = 5.
#define XS_XINDEXEDTRIANGLESTRIPSET(CLASS, FIELD)                                                           \
    CLASS(XIndexedTriangleStripSet, XIndexedGeoSet, "{F9EA3152-F471-4189-9AA5-3E374C0355CD}", 0)            \
    FIELD(Uint16, m_StripLength, "StripLength", Multi, {})
// As with strips, this m_FanLength is separate from the one in XTriangleFanSet, and a cast between
// the two classes isn't possible without going through XGeoSet.
#define XS_XINDEXEDTRIANGLEFANSET(CLASS, FIELD)                                                             \
    CLASS(XIndexedTriangleFanSet, XIndexedGeoSet, "{D7697586-71C9-4A44-9167-166631AC7B92}", 0)              \
    FIELD(Uint16, m_FanLength, "FanLength", Multi, {})

// XGeoSet had to be defined in full before these lines, and XIndexedGeoSet has to come before the
// four classes derived from it. All nine inherit the transparency mode in m_uFlags, so
// GetGeomClass works on them without further code.
XS_PLAIN_CLASS(XTriangleSet, XGeoSet, XS_XTRIANGLESET)
XS_PLAIN_CLASS(XQuadSet, XGeoSet, XS_XQUADSET)
XS_PLAIN_CLASS(XTriangleStripSet, XGeoSet, XS_XTRIANGLESTRIPSET)
XS_PLAIN_CLASS(XTriangleFanSet, XGeoSet, XS_XTRIANGLEFANSET)
XS_PLAIN_CLASS(XIndexedGeoSet, XGeoSet, XS_XINDEXEDGEOSET)
XS_PLAIN_CLASS(XIndexedTriangleSet, XIndexedGeoSet, XS_XINDEXEDTRIANGLESET)
XS_PLAIN_CLASS(XIndexedQuadSet, XIndexedGeoSet, XS_XINDEXEDQUADSET)
XS_PLAIN_CLASS(XIndexedTriangleStripSet, XIndexedGeoSet, XS_XINDEXEDTRIANGLESTRIPSET)
XS_PLAIN_CLASS(XIndexedTriangleFanSet, XIndexedGeoSet, XS_XINDEXEDTRIANGLEFANSET)

// Formats of the components of an interleaved vertex.
inline constexpr const char* c_apszCoordFormat[] = {"kCoordInvalid", "kCoord3f", "kCoord3s", "kCoord3s_4fScale",
                                                    "kCoord3s_1uScale", nullptr};
// The tables carry no numbers, so a name's value is its position: kNormalInvalid is 0,
// kNormal3s_1uScale is 3 and kNormal4b is 6. Putting a name in the middle would shift the meaning
// of stored values after it; a new one belongs just before the nullptr. That nullptr marks the
// end, since an array passed on as a pointer no longer knows its length.
inline constexpr const char* c_apszNormalFormat[] = {"kNormalInvalid", "kNormal3f", "kNormal3s", "kNormal3s_1uScale",
                                                     "kNormal3b", "kNormal4f", "kNormal4b", nullptr};
// The order differs from the coordinate and normal tables, where the float format comes first:
// here 1 is kColor4ub and 2 is kColor4f. A format number therefore means something only together
// with its own table.
inline constexpr const char* c_apszColorFormat[] = {"kColorInvalid", "kColor4ub", "kColor4f", "kColor4444",
                                                    "kConstColor", nullptr};
// kTexCoordMulti takes position 1, so the two-float format is 2 and not 1. The last name,
// kTexCoord2b, is 6 and has no vertex set class of the same layout above, unlike the 2f, 3f, 2s
// and 4s formats.
inline constexpr const char* c_apszTexCoordFormat[] = {"kTexCoordInvalid", "kTexCoordMulti", "kTexCoord2f",
                                                       "kTexCoord3f", "kTexCoord2s", "kTexCoord4s", "kTexCoord2b",
                                                       nullptr};
// Value 0 stands for no weights, as the first entry does in the other component tables.
inline constexpr const char* c_apszWeightFormat[] = {"kWeightInvalid", "kWeight", "kPaletteWeight", nullptr};
// Here 0 is a real kind, kIntGeoType_Normal, and not an invalid marker as in the format tables. A
// new interleaved geometry thus starts with a usable type but with its five component formats
// invalid.
inline constexpr const char* c_apszInterleavedGeom[] = {"kIntGeoType_Normal", "kIntGeoType_Stripped",
                                                        "kIntGeoType_Rectangles", nullptr};

// Every vertex component packed into one buffer: vertex v is bytes
// [v * Stride, (v + 1) * Stride) of "VertexData", each component at its
// stored offset.
#define XS_XINTERLEAVEDGEOSET(CLASS, FIELD)                                                                 \
    CLASS(XInterleavedGeoSet, XGeoSet, "{FDD2CCB5-81ED-46CB-A189-D97B46176C49}", 0)                         \
    FIELD(Enum, m_eCoordFormat, "CoordFormat", Single, 0, .Enum("CoordFormatEnum", c_apszCoordFormat))      \
    FIELD(Enum, m_eNormalFormat, "NormalFormat", Single, 0, .Enum("NormalFormatEnum", c_apszNormalFormat))  \
    FIELD(Enum, m_eColorFormat, "ColorFormat", Single, 0, .Enum("ColorFormatEnum", c_apszColorFormat))      \
    FIELD(Enum, m_eTexCoordFormat, "TexCoordFormat", Single, 0,                                             \
          .Enum("TexCoordFormatEnum", c_apszTexCoordFormat))                                                \
    FIELD(Enum, m_eWeightFormat, "WeightFormat", Single, 0, .Enum("WeightFormatEnum", c_apszWeightFormat))  \
    FIELD(Enum, m_eType, "Type", Single, 0, .Enum("InterleavedGeomEnum", c_apszInterleavedGeom))            \
    FIELD(Uint32, m_uNumVertices, "NumVertices", Single, 0)                                                 \
    FIELD(Uint8, m_VertexData, "VertexData", Multi, {})                                                     \
    FIELD(Uint32, m_uInternalVertexFormat, "InternalVertexFormat", Single, 0)                               \
    FIELD(Coord4f, m_CoordScale, "CoordScale", Single, {})                                                  \
    FIELD(Uint8, m_uStride, "Stride", Single, 0)                                                            \
    FIELD(Uint8, m_uTexCoordOffset, "TexCoordOffset", Single, 0)                                            \
    FIELD(Uint8, m_uColorOffset, "ColorOffset", Single, 0)                                                  \
    FIELD(Uint8, m_uNormalOffset, "NormalOffset", Single, 0)                                                \
    FIELD(Uint8, m_uCoordOffset, "CoordOffset", Single, 0)
// With a stride of 24, vertex 2 is bytes 48 to 71, and a component at offset 12 starts at byte 60.
// Stride and offsets are single bytes, so a vertex is at most 255 bytes long. Work out v * Stride
// in 64 bits, as 20,000,000 * 255 is already past 32 bits. Offset 0 is the default but also a
// valid place for the first component, so read the format, not the offset, to see whether a
// component is present. NumVertices and the size of VertexData are stored independently and must
// be checked against each other before walking.
XS_PLAIN_CLASS(XInterleavedGeoSet, XGeoSet, XS_XINTERLEAVEDGEOSET)

inline constexpr const char* c_apszSlGeoSet[] = {"kSlGeoType_IndexedTriagles", "kSlGeoType_IndexedTriangleStrip",
                                                 nullptr};

// Geometry of the shader-language path: vertex streams, named shader
// inputs and one 16-bit index set.
#define XS_XSLGEOSET(CLASS, FIELD)                                                                          \
    CLASS(XSlGeoSet, XGeometry, "{71575EC4-C4AF-44C3-9872-11C6EEA0E876}", 2)                                \
    FIELD(Uint32, m_uFlags, "Flags", Single, 0)                                                             \
    FIELD(Uint32, m_uPrimitiveCount, "PrimitiveCount", Single, 0)                                           \
    FIELD(Ctr, m_VertexData, "VertexData", Multi, {}, .Element("XVertexDataSet"))                           \
    FIELD(Ctr, m_pIndexSet, "IndexSet", Single, nullptr, .Element("XIndexArray"))                           \
    FIELD(Ctr, m_Attributes, "Attributes", Multi, {}, .Element("XNamedAttribute"))                          \
    FIELD(Uint16, m_StripLength, "StripLength", Multi, {}, .Schema(2))                                      \
    FIELD(Enum, m_eType, "Type", Single, 0, .Enum("SlGeoSetEnum", c_apszSlGeoSet).Schema(2))
// m_uFlags and m_uPrimitiveCount repeat names from XGeoSet but are separate members, as this class
// isn't an XGeoSet. m_VertexData is one list of sets of any family, so a stream is told by its
// class and not by a named slot. The index slot is typed as the general XIndexArray; check the
// result of XsGetIndices before using the entries. Without the two schema 2 fields the defaults
// apply: type 0, an indexed triangle list, and no strip lengths. Type 1 is the strip form, which
// is where m_StripLength matters.
XS_PLAIN_CLASS(XSlGeoSet, XGeometry, XS_XSLGEOSET)

#define XS_XFULLSCREENQUAD(CLASS, FIELD) CLASS(XFullScreenQuad, XGeometry, "{4DF679B8-1F99-4ABD-90BD-AB98D9801F29}", 0)
XS_PLAIN_CLASS(XFullScreenQuad, XGeometry, XS_XFULLSCREENQUAD)

// Per-particle arrays drawn as sprites; "PositionSize" gives the count, the
// others are empty or as long.
#define XS_XPARTICLESET(CLASS, FIELD)                                                                       \
    CLASS(XParticleSet, XGeometry, "{E5BFAFCC-D9F2-4DFD-9507-A68A34C25482}", 0)                             \
    FIELD(Coord4f, m_PositionSize, "PositionSize", Multi, {})                                               \
    FIELD(Float32, m_Alpha, "Alpha", Multi, {})                                                             \
    FIELD(Color4f, m_Color, "Color", Multi, {})                                                             \
    FIELD(Float32, m_Frame, "Frame", Multi, {})                                                             \
    FIELD(Float32, m_Rotation, "Rotation", Multi, {})
XS_PLAIN_CLASS(XParticleSet, XGeometry, XS_XPARTICLESET)

// Strings drawn in screen space; the four arrays run in parallel.
#define XS_XSCREENTEXT(CLASS, FIELD)                                                                        \
    CLASS(XScreenText, XGeometry, "{E6FDA4DD-AB56-4539-9528-900F611FCBC5}", 0)                              \
    FIELD(Ctr, m_pFont, "Font", Single, nullptr, .Element("XTexFont"))                                      \
    FIELD(String, m_Text, "Text", Multi, {})                                                                \
    FIELD(Color4f, m_Color, "Color", Multi, {})                                                             \
    FIELD(Uint16, m_FontSize, "FontSize", Multi, {})                                                        \
    FIELD(Coord2f, m_Position, "Position", Multi, {})
XS_PLAIN_CLASS(XScreenText, XGeometry, XS_XSCREENTEXT)

// Triangles a geometry draws: the primitive count of triangle sets, the sum
// of (length - 2) over strips and fans (a length below 3 adds none); 0 for
// other kinds.
uint64_t XsTriangleCount(XGeometry* pGeometry);

// Vertex data sets, index arrays and geometry (see XS_Geometry.h).
#include <cmath>

#include "xbase/ValueTypeInfo.h"
#include "xctr/XContainerDeclImpl.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Skinning.h"

// Registers the container classes with g_XSUnit and turns stored vertex, index and primitive data
// into plain numbers. XsVertexCount and XsDecodeVertex both locate a set's element array through
// ElementField, so they agree on which sets have one. XsDecodeVertex then reads the raw numbers
// with Component and applies the scale, origin or fixed-point rule of the exact class.
// XsGetIndices widens index arrays to 32 bits, and XsTriangleCount works from primitive counts or
// from strip and fan lengths without reading any index.
QOR_DEFINE_CONTAINER(XS_XVERTEXDATASET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XCOORDSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XNORMALSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XBINORMALSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XTANGENTSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XCOLORSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XTEXCOORDSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XCOORD3FSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XCOORD3SSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XCOORD4SSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XNORMAL3FSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XNORMAL3SSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XNORMAL3BSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XNORMAL4FSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XNORMAL4BSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XBINORMAL3FSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XBINORMAL3SSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XBINORMAL3BSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XBINORMAL4FSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XBINORMAL4BSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XTANGENT3FSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XTANGENT3SSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XTANGENT3BSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XTANGENT4FSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XTANGENT4BSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XCOLOR4FSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XCOLOR4UBSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XCOLOR4444SET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XTEXCOORD2FSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XTEXCOORD3FSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XTEXCOORD2SSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XTEXCOORD4SSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XCOORD3PSSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XCOORD3SSET_4FSCALE, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XCOORD3SSET_1USCALE, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XCOORD4FSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XCOORD4PSSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XNORMAL3SSET_1USCALE, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XCONSTCOLORSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XMULTITEXCOORDSET, &g_XSUnit)

QOR_DEFINE_CONTAINER(XS_XINDEXARRAY, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XINDEXSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XINDEXSET8, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XMULTIINDEXSET, &g_XSUnit)

QOR_DEFINE_CONTAINER(XS_XGEOMETRY, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XGEOSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XTRIANGLESET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XQUADSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XTRIANGLESTRIPSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XTRIANGLEFANSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XINDEXEDGEOSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XINDEXEDTRIANGLESET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XINDEXEDQUADSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XINDEXEDTRIANGLESTRIPSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XINDEXEDTRIANGLEFANSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XINTERLEAVEDGEOSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XSLGEOSET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XFULLSCREENQUAD, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XPARTICLESET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XSCREENTEXT, &g_XSUnit)

namespace
{
// The per-vertex element array of a vertex data set: its field 2 when that
// is a multi-value field of numbers. Null for the sets without one.
XMFDescriptor* ElementField(XVertexDataSet* pSet)
{
    // The other platform's skinned coordinates are plain floats whose
    // grouping only its tools know.
    if (!pSet || pSet->GetClass() == &XConstColorSet::c_class || QorCast<XMultiTexCoordSet>(pSet) ||
        QorCast<XWeightSet>(pSet) || QorCast<XNgcSkinCoordSet>(pSet))
        return nullptr;
    // The array is found by its position in the class's field list, not by name. A set class whose
    // fields are reordered would be decoded from the wrong field, or reported as having no
    // vertices.
    const std::vector<XFieldDescriptor*>& list = pSet->GetContainerClass()->GetFieldList();
    if (list.size() < 3 || !list[2]->IsMField())
        return nullptr;
    auto* pMFD = static_cast<XMFDescriptor*>(list[2]);
    // A multi-value field of another kind is refused, because the callers step through raw bytes
    // by element size.
    return pMFD->GetKind() == kArrayPlain ? pMFD : nullptr;
}

// One stored number as a float.
float Component(XBase::TypeInfo* pType, const uint8_t* p)
{
    // Numbers come back unscaled, so an int16 of 16384 becomes 16384.0; scaling is left to
    // XsDecodeVertex. The multi-byte cases copy with memcpy because p is a byte pointer into an
    // element and need not be aligned for the type. A type code not listed here reads as 0.
    switch (pType->GetTypeCode())
    {
    case XBase::kTypeFloat32:
    {
        float f;
        std::memcpy(&f, p, 4);
        return f;
    }
    case XBase::kTypeInt16:
    {
        int16_t n;
        std::memcpy(&n, p, 2);
        return n;
    }
    case XBase::kTypeUint16:
    {
        uint16_t n;
        std::memcpy(&n, p, 2);
        return n;
    }
    // The cast keeps the sign: byte 0xFF is -1 here and 255 in the unsigned case below.
    case XBase::kTypeInt8:
        return static_cast<int8_t>(*p);
    case XBase::kTypeUint8:
        return *p;
    default:
        return 0.0f;
    }
}
} // namespace

uint32_t XsVertexCount(XVertexDataSet* pSet)
{
    // Weight sets come first because ElementField refuses them. Their weights lie in one flat
    // array, so 12 weights at 4 per vertex make 3 vertices; a remainder is dropped, and a count of
    // 0 per vertex gives 0 instead of a division by zero.
    if (auto* pWeights = QorCast<XWeightSet>(pSet))
        return pWeights->m_uWeightCount ? pWeights->m_Weight.GetCount() / pWeights->m_uWeightCount : 0;
    XMFDescriptor* pMFD = ElementField(pSet);
    if (!pMFD)
        return 0;
    uint32_t nCount = 0;
    pMFD->GetElements(pSet, &nCount);
    return nCount;
}

// Returns how many entries of aOut were decoded. 0 means that the set has no element array or the
// index is past its end, so check the result before reading aOut. A weight set has a vertex count
// but still decodes to 0 here.
uint32_t XsDecodeVertex(XVertexDataSet* pSet, uint32_t nIndex, float aOut[4])
{
    XMFDescriptor* pMFD = ElementField(pSet);
    if (!pMFD)
        return 0;
    uint32_t nCount = 0;
    const uint8_t* pElements = pMFD->GetElements(pSet, &nCount);
    // Also covers an empty array: with a count of 0 every index is refused before pElements is
    // used.
    if (nIndex >= nCount)
        return 0;
    // Widened before multiplying: index 400,000,000 with 12-byte elements is offset 4,800,000,000,
    // which does not fit in 32 bits.
    const uint8_t* pElement = pElements + static_cast<size_t>(nIndex) * pMFD->GetElementSize();
    QorClass* pClass = pSet->GetClass();

    // Handled before the general path because four components share one 16-bit number, lowest four
    // bits first. 0xF08F gives 1.0, 8/15, 0 and 1.0. This test and those below compare the exact
    // class, so a class derived from one of these would not get its scaling.
    if (pClass == &XColor4444Set::c_class)
    {
        uint16_t u;
        std::memcpy(&u, pElement, 2);
        for (uint32_t c = 0; c < 4; ++c)
            aOut[c] = static_cast<float>((u >> (4 * c)) & 0xF) / 15.0f;
        return 4;
    }

    // The stored numbers, component by component.
    XBase::TypeInfo* pType = pMFD->GetType();
    // A structured value is read through its field records, which supply each component's type and
    // offset. The count is capped at 4 because aOut has room for no more.
    uint32_t nComponents = 0;
    if (auto* pValue = dynamic_cast<XBase::ValueTypeInfo*>(pType))
    {
        nComponents = pValue->GetFieldCount() < 4 ? pValue->GetFieldCount() : 4;
        for (uint32_t c = 0; c < nComponents; ++c)
        {
            const XBase::FieldRecord* pField = pValue->GetFieldRecord(c);
            aOut[c] = Component(pField->pType, pElement + pField->uOffset);
        }
    }
    else
    {
        // The element type is itself a single number.
        nComponents = 1;
        aOut[0] = Component(pType, pElement);
    }

    // Stored numbers are steps from an origin: with origin 10 and scale 0.5, a stored 4 decodes to
    // 12.
    if (pClass == &XCoord3psSet::c_class)
    {
        auto* p = static_cast<XCoord3psSet*>(pSet);
        const float aOrigin[3] = {p->m_Origin.x, p->m_Origin.y, p->m_Origin.z};
        const float aScale[3] = {p->m_Scale.x, p->m_Scale.y, p->m_Scale.z};
        for (uint32_t c = 0; c < 3; ++c)
            aOut[c] = aOrigin[c] + aOut[c] * aScale[c];
    }
    else if (pClass == &XCoord4psSet::c_class)
    {
        auto* p = static_cast<XCoord4psSet*>(pSet);
        const float aOrigin[4] = {p->m_Origin.x, p->m_Origin.y, p->m_Origin.z, p->m_Origin.w};
        const float aScale[4] = {p->m_Scale.x, p->m_Scale.y, p->m_Scale.z, p->m_Scale.w};
        for (uint32_t c = 0; c < 4; ++c)
            aOut[c] = aOrigin[c] + aOut[c] * aScale[c];
    }
    else if (pClass == &XCoord3sSet_4fScale::c_class)
    {
        // The scale is the size that a stored 32768 would stand for: with scale 2, a stored 16384
        // decodes to 1.0.
        auto* p = static_cast<XCoord3sSet_4fScale*>(pSet);
        const float aScale[3] = {p->m_Scale.x, p->m_Scale.y, p->m_Scale.z};
        for (uint32_t c = 0; c < 3; ++c)
            aOut[c] = aOut[c] * aScale[c] / 32768.0f;
    }
    else if (pClass == &XCoord3sSet_1uScale::c_class || pClass == &XNormal3sSet_1uScale::c_class)
    {
        // Both classes store fixed-point numbers, but each has its own m_uFractionalBits, so the
        // cast must follow the class just tested. With 8 fractional bits, a stored 384 becomes 384
        // / 256 = 1.5.
        uint8_t uBits = pClass == &XCoord3sSet_1uScale::c_class
                            ? static_cast<XCoord3sSet_1uScale*>(pSet)->m_uFractionalBits
                            : static_cast<XNormal3sSet_1uScale*>(pSet)->m_uFractionalBits;
        for (uint32_t c = 0; c < 3; ++c)
            aOut[c] = std::ldexp(aOut[c], -static_cast<int>(uBits));
    }
    else if (pClass == &XColor4ubSet::c_class)
    {
        // Maps 0..255 onto 0..1, so 51 becomes 0.2.
        for (uint32_t c = 0; c < 4; ++c)
            aOut[c] /= 255.0f;
    }
    // Sets matched by none of the classes above return their stored numbers as they are, so a
    // stored 127 comes out as 127.0.
    return nComponents;
}

// Appends to pOut and keeps what it already holds, so several arrays can be gathered in one list.
// For an array of another class it returns false and leaves pOut alone.
bool XsGetIndices(XIndexArray* pArray, std::vector<uint32_t>* pOut)
{
    if (auto* p16 = QorCast<XIndexSet>(pArray))
    {
        const uint16_t* p = p16->m_Index.Elements<uint16_t>();
        pOut->insert(pOut->end(), p, p + p16->m_Index.GetCount());
        return true;
    }
    if (auto* p8 = QorCast<XIndexSet8>(pArray))
    {
        const uint8_t* p = p8->m_Index.Elements<uint8_t>();
        pOut->insert(pOut->end(), p, p + p8->m_Index.GetCount());
        return true;
    }
    return false;
}

namespace
{
// A strip or fan of n vertices makes n - 2 triangles, so lengths 5, 2 and 4 give 3 + 0 + 2 = 5.
// The test for 3 matters because the subtraction is unsigned: a length of 1 would otherwise add
// 4294967295. Degenerate triangles are counted like the others.
uint64_t StripTriangles(const QorMFMember& lengths)
{
    uint64_t n = 0;
    const uint16_t* p = lengths.Elements<uint16_t>();
    for (uint32_t i = 0; i < lengths.GetCount(); ++i)
        n += p[i] >= 3 ? p[i] - 2u : 0u;
    return n;
}
} // namespace

// 0 is also the answer for null and for geometry classes not tested here, so it does not prove
// that the geometry is empty.
uint64_t XsTriangleCount(XGeometry* pGeometry)
{
    if (!pGeometry)
        return 0;
    // Separate triangles need no length list; the stored primitive count is the triangle count.
    if (QorCast<XTriangleSet>(pGeometry) || QorCast<XIndexedTriangleSet>(pGeometry) ||
        QorCast<XPS2SkinnedTriSet>(pGeometry))
        return static_cast<XGeoSet*>(pGeometry)->m_uPrimitiveCount;
    if (auto* p = QorCast<XTriangleStripSet>(pGeometry))
        return StripTriangles(p->m_StripLength);
    if (auto* p = QorCast<XIndexedTriangleStripSet>(pGeometry))
        return StripTriangles(p->m_StripLength);
    if (auto* p = QorCast<XPS2SkinnedTriStripSet>(pGeometry))
        return StripTriangles(p->m_StripLength);
    if (auto* p = QorCast<XTriangleFanSet>(pGeometry))
        return StripTriangles(p->m_FanLength);
    if (auto* p = QorCast<XIndexedTriangleFanSet>(pGeometry))
        return StripTriangles(p->m_FanLength);
    // Here the object's own type value, not its class, decides: 1 counts from the strip lengths,
    // and other values use the stored primitive count.
    if (auto* p = QorCast<XSlGeoSet>(pGeometry))
        return p->m_eType == 1 ? StripTriangles(p->m_StripLength) : p->m_uPrimitiveCount;
    return 0;
}

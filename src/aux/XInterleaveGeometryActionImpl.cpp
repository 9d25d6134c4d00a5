// The interleave geometry action.
//
// Palette weights are spread into eight floats a vertex, each weight at the
// float its bone index names, in a scratch array made for the set being
// packed, so a set of any size can be packed and two actions can run at
// once. An attribute whose set holds fewer elements than there are
// coordinates is left out rather than read past its end.
#include "aux/XInterleaveGeometryAction.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "aux/DataSetIndexer.h"
#include "aux/XAuxFilterAction.h"
#include "aux/XSAuxUnit.h"
#include "xbase/Logging.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/XLogStream.h"
#include "xctr/XMFDescriptor.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Shaders.h"
#include "xs/XS_Skinning.h"

namespace
{
// Fixes the room for weights at 32 bytes a vertex, however few weights the source has, and is also
// the limit for bone indices.
constexpr uint32_t kMaxPSPWeights = 8;

// These codes are written into the format fields of the new set, where 0 means that the attribute
// is absent. Each attribute has its own numbering and the numbers repeat between them, so a code
// has meaning only together with its field.
enum : uint32_t
{
    kCoord3f = 1,
    kCoord3s = 2,
    kCoord3s_4fScale = 3,
    kCoord3s_1uScale = 4,
    kNormal3f = 1,
    kNormal3s = 2,
    kNormal3s_1uScale = 3,
    kNormal3b = 4,
    kNormal4f = 5,
    kNormal4b = 6,
    kColor4ub = 1,
    kColor4f = 2,
    kColor4444 = 3,
    kConstColor = 4,
    kTexCoord2f = 2,
    kTexCoord3f = 3,
    kTexCoord2s = 4,
    kTexCoord4s = 5,
    kPaletteWeight = 2,
    kIntGeoType_Stripped = 1,
};

class XInterleaveGeometryAction : public XAuxFilterActionImpl<IXInterleaveGeometryAction>
{
    QOR_DECLARE_CLASS_KIND(XInterleaveGeometryAction, XActionClass)
    QOR_BEGIN_INTERFACE_MAP(XInterleaveGeometryAction)
        QOR_INTERFACE_ENTRY(IXInterleaveGeometryAction)
        QOR_INTERFACE_ENTRY(IXGraphFilterAction)
        QOR_INTERFACE_ENTRY(IXAction)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    HRESULT SetTarget(int32_t nTarget) override
    {
        m_nTarget = nTarget;
        return S_OK;
    }
    int32_t GetTarget() override { return m_nTarget; }
    HRESULT SetStripped(bool b) override
    {
        m_bStripped = b;
        return S_OK;
    }
    HRESULT SetInterleaveNormals(bool b) override
    {
        m_bNormals = b;
        return S_OK;
    }
    // There is no call that takes this back; the flag stays set for the life of the action unless
    // the member is changed directly.
    HRESULT UseConstantColor() override
    {
        m_bConstantColor = true;
        return S_OK;
    }
    HRESULT SetInterleaveTexCoords(bool b) override
    {
        m_bTexCoords = b;
        return S_OK;
    }

    // Starts at a value that converts nothing, so SetTarget has to be called with 9 before the
    // action has an effect.
    int32_t m_nTarget = 0;
    bool m_bStripped = false;
    bool m_bNormals = false;
    bool m_bConstantColor = false;
    bool m_bTexCoords = false;
};

// One interleaved attribute: where its values come from and how they lie.
struct Attribute
{
    uint32_t eFormat = 0;
    // Null marks the attribute as absent: layout, copying and format codes all test this. It
    // points into the source set or the weight scratch array and owns nothing.
    const uint8_t* pData = nullptr;
    uint32_t nCount = 0;
    // Also the alignment of the attribute. Three 16-bit coordinates are 2 x 3 and may start at any
    // even offset, while a packed four-byte colour is one element of 4 and starts at a multiple of
    // 4.
    uint32_t nElementSize = 0;
    uint32_t nComponents = 0;
    uint32_t nOffset = 0;
    uint32_t Size() const { return nElementSize * nComponents; }
};

// Since the last matching row wins, a list must name a base class before the classes derived from
// it; the other way round, the base row would hide the derived format.
struct FormatRow
{
    QorClass* pClass;
    uint32_t eFormat, nElementSize, nComponents;
};

// Reads the set's elements into the attribute; false (after the report)
// for a class of no row.
bool Describe(XContainer* pSet, std::initializer_list<FormatRow> rows, const char* pszAssert, Attribute* pOut)
{
    // The last row whose class the set is (or derives from) decides.
    const FormatRow* pRow = nullptr;
    for (const FormatRow& row : rows)
        if (pSet->GetClass()->IsKindOf(row.pClass))
            pRow = &row;
    if (!QorCheck(pRow != nullptr, __FILE__, __LINE__, pszAssert))
        return false;
    const XVertexArrays arrays = XVertexArrays::Of(pSet);
    if (arrays.nArrays == 0)
        return false;
    pOut->eFormat = pRow->eFormat;
    pOut->nElementSize = pRow->nElementSize;
    pOut->nComponents = pRow->nComponents;
    // The pointer leads into the set's own storage, so the set must stay alive and unchanged until
    // Fill has copied the vertices.
    pOut->pData = arrays.a[0].pField->GetElements(pSet, &pOut->nCount);
    return true;
}

// The palette weights as eight floats a vertex: weight w of a vertex at the
// float its bone index names.
bool SpreadWeights(XPaletteWeightSet* pSet, uint32_t nVertices, std::vector<float>& scratch)
{
    const uint32_t nPerVertex = pSet->m_uWeightCount;
    // A count of 0 has to be turned away here, because the count is the divisor below.
    if (!QOR_CHECK(nPerVertex <= kMaxPSPWeights, "WeightCount<=kMaxPSPWeights") || nPerVertex == 0)
        return false;
    uint32_t nWeights = 0, nIndices = 0;
    const float* pWeights = QorMFGetData<float>(pSet, &XWeightSet::m_Weight, &nWeights);
    const uint8_t* pBones = QorMFGetData<uint8_t>(pSet, &XPaletteWeightSet::m_Indices, &nIndices);
    // Weights and bone indices run in parallel, so the shorter array limits how many vertices are
    // complete.
    if (std::min(nWeights, nIndices) / nPerVertex < nVertices)
        return false;
    // Starts at zero, so bones that a vertex does not name have no influence on it.
    scratch.assign(static_cast<size_t>(nVertices) * kMaxPSPWeights, 0.0f);
    for (uint32_t v = 0; v < nVertices; ++v)
        for (uint32_t w = 0; w < nPerVertex; ++w)
        {
            const uint32_t i = v * nPerVertex + w;
            // With two weights a vertex, those of vertex 3 are at 6 and 7. If their bones are 5
            // and 0, they land at floats 29 and 24 of the scratch array. An index of 8 or more
            // would land in the next vertex, so that weight is skipped.
            if (QOR_CHECK(pBones[i] < kMaxPSPWeights, "BoneIndex<kMaxPSPWeights"))
                scratch[static_cast<size_t>(v) * kMaxPSPWeights + pBones[i]] = pWeights[i];
        }
    return true;
}

void LogShort(const char* pszWhat)
{
    XSAux::QorGetWarningStream()->Printf("Interleave: the %s set holds fewer elements than there are vertices; left out\n",
                                         pszWhat);
}

HRESULT Fill(XInterleaveGeometryAction* pSelf, XGeoSet* pGeo, XInterleavedGeoSet* pOut)
{
    Attribute coord, normal, color, tex, weight;
    if (XContainer* pSet = pGeo->m_pCoordSet.Get())
        Describe(pSet,
                 {{&XCoord3fSet::c_class, kCoord3f, 4, 3},
                  {&XCoord3sSet::c_class, kCoord3s, 2, 3},
                  {&XCoord3sSet_4fScale::c_class, kCoord3s_4fScale, 2, 3},
                  {&XCoord3sSet_1uScale::c_class, kCoord3s_1uScale, 2, 3}},
                 "Format!=kCoordInvalid", &coord);
    // The coordinates decide how many vertices there are, which is why they are described first;
    // the other attributes are measured against this count.
    const uint32_t nVertices = coord.nCount;
    if (XContainer* pSet = pGeo->m_pNormalSet.Get(); pSet && pSelf->m_bNormals)
        Describe(pSet,
                 {{&XNormal3fSet::c_class, kNormal3f, 4, 3},
                  {&XNormal3sSet::c_class, kNormal3s, 2, 3},
                  {&XNormal3sSet_1uScale::c_class, kNormal3s_1uScale, 2, 3},
                  {&XNormal3bSet::c_class, kNormal3b, 1, 3},
                  {&XNormal4fSet::c_class, kNormal4f, 4, 4},
                  {&XNormal4bSet::c_class, kNormal4b, 1, 4}},
                 "Format!=kNormalInvalid", &normal);
    XContainer* pColorSet = pGeo->m_pColorSet.Get();
    // Only the format is set and the data pointer stays null, so a constant colour takes no room
    // in the vertex. The set itself is attached further down.
    if (pColorSet && (pSelf->m_bConstantColor || QorIsKindOf<XConstColorSet>(pColorSet)))
        color.eFormat = kConstColor;
    else if (pColorSet)
        Describe(pColorSet,
                 {{&XColor4ubSet::c_class, kColor4ub, 4, 1},
                  {&XColor4fSet::c_class, kColor4f, 4, 4},
                  {&XColor4444Set::c_class, kColor4444, 2, 1}},
                 "Format!=kColorInvalid", &color);
    if (XContainer* pSet = pGeo->m_pTexCoordSet.Get(); pSet && pSelf->m_bTexCoords)
        Describe(pSet,
                 {{&XTexCoord2fSet::c_class, kTexCoord2f, 4, 2},
                  {&XTexCoord3fSet::c_class, kTexCoord3f, 4, 3},
                  {&XTexCoord2sSet::c_class, kTexCoord2s, 2, 2},
                  {&XTexCoord4sSet::c_class, kTexCoord4s, 2, 4}},
                 "Format!=kTexCoordInvalid", &tex);
    // Declared at this level because the weight attribute points into it until the copy loop is
    // done.
    std::vector<float> scratch;
    if (XContainer* pSet = pGeo->m_pWeightSet.Get())
    {
        auto* pPalette = QorDynamicCast<XPaletteWeightSet>(pSet);
        if (QOR_CHECK(pPalette != nullptr, "Format!=kWeightInvalid") && SpreadWeights(pPalette, nVertices, scratch))
            weight = {kPaletteWeight, reinterpret_cast<const uint8_t*>(scratch.data()), nVertices, 4, kMaxPSPWeights};
    }

    // Interleaved in this order, each at the next multiple of its element size.
    const std::pair<Attribute*, const char*> order[] = {
        {&weight, "weight"}, {&tex, "texture coordinate"}, {&color, "colour"}, {&normal, "normal"}, {&coord, "coordinate"}};
    // Two-component 16-bit texture coordinates take bytes 0 to 3, a 4444 colour 4 to 5, three-byte
    // normals 6 to 8, and 16-bit coordinates start at 10 after one byte of padding. The end and
    // the stride are both 16. nLargest starts at 1 so that the rounding below has a valid divisor
    // even with no attribute.
    uint32_t nEnd = 0, nLargest = 1;
    for (auto [pAttr, pszName] : order)
    {
        if (!pAttr->pData)
            continue;
        // Resetting the attribute clears its pointer, offset and format together, so everything
        // below treats it as absent. A set with more elements than vertices is accepted, and the
        // surplus is not copied.
        if (pAttr->nCount < nVertices)
        {
            LogShort(pszName);
            *pAttr = Attribute();
            continue;
        }
        pAttr->nOffset = (nEnd + pAttr->nElementSize - 1) / pAttr->nElementSize * pAttr->nElementSize;
        nEnd = pAttr->nOffset + pAttr->Size();
        nLargest = std::max(nLargest, pAttr->nElementSize);
    }
    // Rounding up to the largest element size keeps every vertex aligned, not just the first.
    // Float texture coordinates (8 bytes) followed by 16-bit coordinates (6) end at 14; the stride
    // becomes 16, so the next vertex's floats start on a multiple of 4.
    const uint32_t nStride = (nEnd + nLargest - 1) / nLargest * nLargest;
    // Multiplied in 64 bits because the product can pass 32 bits, while the buffer's size is given
    // in 32. A larger product gives no buffer and fails below.
    const uint64_t nBytes = static_cast<uint64_t>(nVertices) * nStride;
    uint8_t* pBuffer = nBytes <= 0xFFFFFFFFu ? QorMFGetWritableData<uint8_t>(pOut, &XInterleavedGeoSet::m_VertexData,
                                                                            nullptr, static_cast<uint32_t>(nBytes))
                                             : nullptr;
    if (!QOR_CHECK(pBuffer != nullptr || nBytes == 0, "0"))
        return E_FAIL;
    // Clears the padding bytes, which the copy loop does not write.
    if (nBytes)
        std::memset(pBuffer, 0, static_cast<size_t>(nBytes));
    for (uint32_t v = 0; v < nVertices; ++v)
        for (auto [pAttr, pszName] : order)
            if (pAttr->pData)
                std::memcpy(pBuffer + static_cast<size_t>(v) * nStride + pAttr->nOffset,
                            pAttr->pData + static_cast<size_t>(v) * pAttr->Size(), pAttr->Size());

    pOut->m_eCoordFormat = coord.pData ? coord.eFormat : 0;
    pOut->m_eNormalFormat = normal.pData ? normal.eFormat : 0;
    // A constant colour has no data in the vertex but still needs its code, so the format is
    // tested as well as the pointer.
    pOut->m_eColorFormat = color.pData || color.eFormat == kConstColor ? color.eFormat : 0;
    pOut->m_eTexCoordFormat = tex.pData ? tex.eFormat : 0;
    pOut->m_eWeightFormat = weight.pData ? weight.eFormat : 0;
    // The stored integers mean nothing without this scale, and the set that held it is no longer
    // the shape's geometry afterwards. The format code proves the class, which makes the
    // static_cast valid.
    if (pOut->m_eCoordFormat == kCoord3s_4fScale)
        pOut->m_CoordScale = static_cast<XCoord3sSet_4fScale*>(pGeo->m_pCoordSet.Get())->m_Scale;
    if (pSelf->m_bStripped)
        pOut->m_eType = kIntGeoType_Stripped;
    if (color.eFormat == kConstColor)
        pOut->m_pColorSet.Set(pColorSet);
    // The offsets and the stride are stored in 8 bits. The largest mix of the formats above is 32
    // + 12 + 16 + 16 + 12 = 88 bytes; further attributes must keep the stride below 256. An absent
    // attribute has the offset 0, so its format has to be consulted first.
    pOut->m_uTexCoordOffset = static_cast<uint8_t>(tex.nOffset);
    pOut->m_uColorOffset = static_cast<uint8_t>(color.nOffset);
    pOut->m_uNormalOffset = static_cast<uint8_t>(normal.nOffset);
    pOut->m_uCoordOffset = static_cast<uint8_t>(coord.nOffset);
    pOut->m_uStride = static_cast<uint8_t>(nStride);
    pOut->m_uNumVertices = nVertices;
    pOut->m_uPrimitiveCount = pGeo->m_uPrimitiveCount;
    pOut->m_uFlags = pGeo->m_uFlags;
    return S_OK;
}

// Only the first stage counts: a shader whose first entry is null is taken as untextured even if a
// later stage is filled. The count is tested before that entry is read.
bool ShaderHasTexture(XContainer* pShader)
{
    XSimpleShader* pSimple = QorCast<XSimpleShader>(pShader);
    return pSimple && pSimple->m_TextureStages.GetCount() > 0 &&
           pSimple->m_TextureStages.Elements<XContainer*>()[0] != nullptr;
}

HRESULT ShapeMethod(XActionBase* pAction, XContainer* pCtr)
{
    auto* pSelf = static_cast<XInterleaveGeometryAction*>(pAction);
    if (pSelf->m_nTarget != IXInterleaveGeometryAction::kTargetInterleaved)
        return S_OK;
    XShape* pShape = static_cast<XShape*>(pCtr);
    // Must come before Fill, which reads the flag. The action is thus changed by each shape it
    // converts.
    pSelf->m_bTexCoords = ShaderHasTexture(pShape->m_pShader.Get());
    XGeoSet* pGeo = QorDynamicCast<XGeoSet>(pShape->m_pGeometry.Get());
    // An interleaved set has no separate sets left to pack.
    if (!pGeo || QorIsKindOf<XInterleavedGeoSet>(pGeo))
        return S_OK;
    // Fill only reads the old geometry, so a set shared by several shapes stays intact, and each
    // shape gets an interleaved copy of its own, with or without texture coordinates as its shader
    // requires.
    QorPtr<XInterleavedGeoSet> pNew(QorCreateInstance<XInterleavedGeoSet>());
    // The shape is switched over after the new set is complete. On failure it keeps its old
    // geometry, and S_OK is still returned.
    if (pNew && Fill(pSelf, pGeo, pNew.Get()) == S_OK)
        pShape->m_pGeometry.Set(pNew.Get());
    return S_OK;
}

// Shapes are the one class bound, because the replacement needs both the shape's geometry field
// and its shader.
const XMethodBinding c_XInterleaveGeometryActionMethods[] = {{&XShape::c_clsid, &ShapeMethod, 1, 0},
                                                              {nullptr, nullptr, 0, 0}};
} // namespace

QOR_IMPLEMENT_ACTION(XInterleaveGeometryAction, XAction, &CLSID_XInterleaveGeometryAction, &g_XSAuxUnit)
QOR_ACTION_METHODS(XInterleaveGeometryAction, &CLSID_XInterleaveGeometryAction, c_XInterleaveGeometryActionMethods)

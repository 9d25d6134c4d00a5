// The to-paletted-skinning action.
#include "aux/XToPalettedSkinningAction.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "aux/XSAuxUnit.h"
#include "xbase/QorObjectHelpers.h"
#include "xctr/XMFImpl.h"
#include "xmath/XCoord.h"
#include "xs/XS_Skinning.h"

// Converts skinned geometry in one of two ways, chosen by IsPacking. Normally GeoSetMethod or
// SlGeoSetMethod walks its children, ConvertWeightSet leaves its result in m_pNewWeightSet, and
// the geometry method puts it in place of the old set. In pack mode SkinShapeMethod applies the
// action to the geometry, BuildSkinnedSet allocates the new arrays and applies the action to the
// coordinate, texture-coordinate and weight sets, and their methods fill those arrays through the
// m_pPacked pointers. The members serve as return values between nested calls, so each caller
// clears them before descending.
QOR_IMPLEMENT_ACTION(XToPalettedSkinningAction, XAction, &CLSID_XToPalettedSkinningAction, &g_XSAuxUnit)

XToPalettedSkinningAction::~XToPalettedSkinningAction() = default;

namespace
{
template <class T>
QorPtr<T> NewContainer()
{
    return QorPtr<T>(QorCreateInstance<T>());
}

// The packed fourth position component: the float 4 s1 + 29 whose low 16
// bits (its first two bytes in memory) hold the integer 4 s0 + 29.
float PackSlots(uint16_t uSlot0, uint16_t uSlot1)
{
    // Example: slots 0 and 1 give 33.0, whose bits are 0x42040000, and the integer 29, or 0x001D;
    // together they make 0x4204001D.
    const float f = 4.0f * uSlot1 + 29.0f;
    uint32_t uBits;
    std::memcpy(&uBits, &f, 4);
    uBits = (uBits & 0xFFFF0000u) | static_cast<uint16_t>(4 * uSlot0 + 29);
    float out;
    std::memcpy(&out, &uBits, 4);
    return out;
}

// The product is cut toward zero, not rounded: 0.25 becomes 1024 and 1.0 becomes 4096. Sixteen
// bits hold values from -8 up to, but not including, 8.
int16_t Fixed(float f)
{
    return static_cast<int16_t>(f * XToPalettedSkinningAction::kFixedOne);
}
} // namespace

// The source stores a weight for every bone of every vertex, so a weight's place within its vertex
// is its bone number. A refused set returns before m_pNewWeightSet is assigned, and the caller
// then keeps the old one.
void XToPalettedSkinningAction::ConvertWeightSet(XWeightSet* pSet)
{
    const uint32_t nW = pSet->m_uWeightCount;
    uint32_t nWeights = 0;
    const float* pWeights = QorMFGetData<float>(pSet, &XWeightSet::m_Weight, &nWeights);
    if (!QOR_CHECK(nW <= kMaxBones, "uWeightCount <= 256") ||
        !QOR_CHECK(nW != 0 && nWeights % nW == 0, "the weights are whole vertices"))
        return;
    const uint32_t nVertices = nWeights / nW;
    // With a maximum of 4 and a source of 2 weights per vertex, k is 2, or 4 with padding.
    const uint32_t k = m_bPadWeights ? m_nMaxWeights : std::min(m_nMaxWeights, nW);
    if (m_bPack && !QOR_CHECK(k >= 2 && nVertices == m_nPacked && m_pPackedPositions && m_pPackedTexCoords,
                              "pack mode keeps two weights of every vertex of the geometry"))
        return;
    // The product is tested in 64 bits because the array sizes below are computed in 32.
    if (!QOR_CHECK(static_cast<uint64_t>(nVertices) * k <= 0xFFFFFFFFu, "the palette weights fit 32-bit counts"))
        return;
    m_pNewWeightSet = NewContainer<XPaletteWeightSet>();
    if (!m_pNewWeightSet)
        return;
    XPaletteWeightSet* pNew = m_pNewWeightSet.Get();
    pNew->m_uWeightCount = static_cast<uint16_t>(k);
    float* pOutWeights = QorMFGetModifiedData<float>(pNew, &XWeightSet::m_Weight, nullptr, nVertices * k);
    uint8_t* pOutBones = QorMFGetModifiedData<uint8_t>(pNew, &XPaletteWeightSet::m_Indices, nullptr, nVertices * k);
    // Null arrays are accepted for a set without elements. On a real failure the half-made set is
    // dropped, so the caller does not install it.
    if (nVertices * k != 0 && (!pOutWeights || !pOutBones))
    {
        m_pNewWeightSet = nullptr;
        return;
    }
    m_BoneTable.fill(0);

    struct Entry
    {
        float fWeight;
        uint32_t uBone;
    };
    // Sized for the larger of the two counts, as sorting needs all source weights and padding
    // needs k entries. The same buffer is refilled for each vertex.
    std::vector<Entry> entries(std::max(nW, k));
    for (uint32_t v = 0; v < nVertices; ++v)
    {
        for (uint32_t i = 0; i < entries.size(); ++i)
            entries[i] = {i < nW ? pWeights[static_cast<size_t>(v) * nW + i] : 0.0f, i < nW ? i : 0};
        // Largest first; equal weights keep their bone order.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.fWeight > b.fWeight; });
        // Example with k = 2: weights 0.1, 0.5, 0, 0.4 keep 0.5 of bone 1 and 0.4 of bone 3. Their
        // sum is 0.9, so about 0.556 and 0.444 are stored with the bone bytes 1 and 3.
        float fSum = 0.0f;
        for (uint32_t i = 0; i < k; ++i)
            fSum += entries[i].fWeight;
        for (uint32_t i = 0; i < k; ++i)
        {
            pOutWeights[static_cast<size_t>(v) * k + i] = fSum != 0.0f ? entries[i].fWeight / fSum : entries[i].fWeight;
            pOutBones[static_cast<size_t>(v) * k + i] = static_cast<uint8_t>(entries[i].uBone);
            // A kept weight of zero marks its bone as well, padding with bone 0 included, so every
            // bone byte written has a slot when the table is numbered below.
            m_BoneTable[entries[i].uBone] = 1;
        }
    }
    if (!m_bPack)
        return;

    // Number the used bones in increasing order; the palette is their list.
    m_nPaletteSize = 0;
    // The table changes meaning here, from a used flag to a slot number. With bones 1 and 3 used,
    // entry 1 becomes 0, entry 3 becomes 1 and the rest kNoSlot.
    for (uint16_t& uEntry : m_BoneTable)
        uEntry = uEntry ? static_cast<uint16_t>(m_nPaletteSize++) : kNoSlot;
    for (uint32_t v = 0; v < nVertices; ++v)
    {
        const size_t e = static_cast<size_t>(v) * k;
        // Elements e and e + 1 are the vertex's two largest weights; the earlier test for k >= 2
        // keeps e + 1 within the same vertex. The larger weight goes to w and the second to z:
        // 0.556 and 0.444 from the example above become 2275 and 1820.
        m_pPackedPositions[v].w = PackSlots(m_BoneTable[pOutBones[e]], m_BoneTable[pOutBones[e + 1]]);
        m_pPackedTexCoords[v].z = Fixed(pOutWeights[e + 1]);
        m_pPackedTexCoords[v].w = Fixed(pOutWeights[e]);
    }
    // In pack mode the result is in the packed arrays and the table, so the intermediate set is
    // released.
    m_pNewWeightSet = nullptr;
}

// nFloats is the distance between source vertices, 3 or 4. A fourth source float is not copied,
// because w carries the bone slots written by ConvertWeightSet. Without a set being built, the
// call does nothing.
void XToPalettedSkinningAction::PackPositions(const float* pSource, uint32_t nCount, uint32_t nFloats)
{
    if (!m_pPackedPositions || !QOR_CHECK(nCount == m_nPacked, "the positions match the geometry's vertices"))
        return;
    for (uint32_t i = 0; i < nCount; ++i)
    {
        m_pPackedPositions[i].x = pSource[nFloats * i];
        m_pPackedPositions[i].y = pSource[nFloats * i + 1];
        m_pPackedPositions[i].z = pSource[nFloats * i + 2];
    }
}

// The callers pass one of the two sources and null for the other. Shorts are copied unscaled,
// floats go through Fixed; z and w are left for the weights.
void XToPalettedSkinningAction::PackTexCoords(const int16_t* pShorts, const float* pFloats, uint32_t nCount)
{
    if (!m_pPackedTexCoords ||
        !QOR_CHECK(nCount == m_nPacked, "the texture coordinates match the geometry's vertices"))
        return;
    for (uint32_t i = 0; i < nCount; ++i)
    {
        m_pPackedTexCoords[i].x = pShorts ? pShorts[2 * i] : Fixed(pFloats[2 * i]);
        m_pPackedTexCoords[i].y = pShorts ? pShorts[2 * i + 1] : Fixed(pFloats[2 * i + 1]);
    }
}

// Leaves the new set in m_pNewGeometry, which SkinShapeMethod installs. The source geometry is not
// changed.
void XToPalettedSkinningAction::BuildSkinnedSet(XGeoSet* pGeo)
{
    uint32_t n = 0;
    if (XTriangleStripSet* pStrips = QorDynamicCast<XTriangleStripSet>(pGeo))
    {
        auto pNew = NewContainer<XPS2SkinnedTriStripSet>();
        if (!pNew)
            return;
        uint32_t nStrips = 0;
        const uint16_t* pLengths = QorMFGetData<uint16_t>(pStrips, &XTriangleStripSet::m_StripLength, &nStrips);
        // The first strip's length alone gives the vertex count, and the new set gets a single
        // strip of that length.
        n = nStrips ? pLengths[0] : 0;
        uint16_t* pOut = QorMFGetModifiedData<uint16_t>(pNew.Get(), &XPS2SkinnedTriStripSet::m_StripLength, nullptr, 1);
        if (pOut)
            *pOut = static_cast<uint16_t>(n);
        m_pNewGeometry = pNew;
    }
    else if (QorIsKindOf<XTriangleSet>(pGeo))
    {
        m_pNewGeometry = NewContainer<XPS2SkinnedTriSet>();
        // The vertices are not indexed: 10 triangles mean 30 vertices.
        n = 3u * static_cast<uint16_t>(pGeo->m_uPrimitiveCount);
    }
    else
    {
        QOR_CHECK(false, "pack mode converts triangle and strip sets only");
        return;
    }
    XGeoSet* pNew = m_pNewGeometry.Get();
    if (!pNew)
        return;
    auto pCoords = NewContainer<XCoord4fSet>();
    auto pTexCoords = NewContainer<XTexCoord4sSet>();
    if (!pCoords || !pTexCoords)
        return;
    // Normals and colours are shared with the source set; they stay valid because packing keeps
    // the number and order of the vertices.
    pNew->m_pNormalSet.Set(pGeo->m_pNormalSet.Get());
    pNew->m_pColorSet.Set(pGeo->m_pColorSet.Get());
    pNew->m_uPrimitiveCount = pGeo->m_uPrimitiveCount;
    pNew->m_pTexCoordSet.Set(pTexCoords.Get());
    pNew->m_pCoordSet.Set(pCoords.Get());
    m_pPackedPositions = QorMFGetModifiedData<XCoord4f>(pCoords.Get(), &XCoord4fSet::m_Elements, nullptr, n);
    m_pPackedTexCoords = QorMFGetModifiedData<XCoord4s>(pTexCoords.Get(), &XTexCoord4sSet::m_Elements, nullptr, n);
    m_nPacked = m_pPackedPositions && m_pPackedTexCoords ? n : 0;
    // Clearing gives defined values to components whose source set is absent or refused.
    if (n)
        std::memset(m_pPackedPositions, 0, sizeof(XCoord4f) * n), std::memset(m_pPackedTexCoords, 0, sizeof(XCoord4s) * n);
    m_nPaletteSize = 0;
    // If the weight set is refused, ConvertWeightSet does not touch the table, and the palette
    // below comes out empty.
    m_BoneTable.fill(kNoSlot);
    // The three sets may come in any order, as they write different components, but they must all
    // be visited while the m_pPacked pointers are set.
    for (XContainer* p : {pGeo->m_pCoordSet.Get(), pGeo->m_pTexCoordSet.Get(), pGeo->m_pWeightSet.Get()})
        if (p)
            QorApplyAction(this, p);
    // The pointers lead into arrays owned by the new sets. Once they are null, a coordinate set
    // visited outside this method is ignored.
    m_pPackedPositions = nullptr;
    m_pPackedTexCoords = nullptr;
    m_nPacked = 0;

    // Slots were numbered by increasing bone, so collecting the bones in the same order makes a
    // palette position equal its slot: bones 1 and 3 sit at positions 0 and 1.
    std::vector<uint16_t> palette;
    for (uint32_t b = 0; b < kMaxBones; ++b)
        if (m_BoneTable[b] != kNoSlot)
            palette.push_back(static_cast<uint16_t>(b));
    uint16_t* pBones = nullptr;
    // The two classes each have their own bone list field. The static cast in the other branch
    // holds because this method creates no third class.
    if (XPS2SkinnedTriSet* pTris = QorDynamicCast<XPS2SkinnedTriSet>(pNew))
        pBones = QorMFGetModifiedData<uint16_t>(pTris, &XPS2SkinnedTriSet::m_BoneIndices, nullptr,
                                                static_cast<uint32_t>(palette.size()));
    else
        pBones = QorMFGetModifiedData<uint16_t>(static_cast<XPS2SkinnedTriStripSet*>(pNew),
                                                &XPS2SkinnedTriStripSet::m_BoneIndices, nullptr,
                                                static_cast<uint32_t>(palette.size()));
    if (pBones && !palette.empty())
        std::memcpy(pBones, palette.data(), palette.size() * sizeof(uint16_t));
}

namespace
{
XToPalettedSkinningAction* Self(XActionBase* pAction)
{
    return static_cast<XToPalettedSkinningAction*>(pAction);
}

HRESULT WeightSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    // The exact class is compared because a palette weight set is also a weight set; one that is
    // already converted is passed over.
    if (pCtr->GetClass() == &XWeightSet::c_class)
        Self(pAction)->ConvertWeightSet(static_cast<XWeightSet*>(pCtr));
    return S_OK;
}

HRESULT GeoSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    XToPalettedSkinningAction* pThis = Self(pAction);
    XGeoSet* pGeo = static_cast<XGeoSet*>(pCtr);
    if (pThis->IsPacking())
    {
        // Geometry without weights is left alone, so m_pNewGeometry stays null and the shape keeps
        // it.
        if (pGeo->m_pWeightSet.Get())
            pThis->BuildSkinnedSet(pGeo);
        return S_OK;
    }
    // Cleared before the walk, or a geometry whose own weight set is missing or refused would
    // receive the result of an earlier one.
    pThis->m_pNewWeightSet = nullptr;
    QorStandardMethod(pAction, pCtr);
    if (pThis->m_pNewWeightSet)
        pGeo->m_pWeightSet.Set(pThis->m_pNewWeightSet.Get());
    return S_OK;
}

// Here the weight set is one entry of the vertex data list, not a field of its own. Pack mode does
// not convert this kind of geometry.
HRESULT SlGeoSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    XToPalettedSkinningAction* pThis = Self(pAction);
    if (pThis->IsPacking())
        return S_OK;
    pThis->m_pNewWeightSet = nullptr;
    QorStandardMethod(pAction, pCtr);
    if (!pThis->m_pNewWeightSet)
        return S_OK;
    XSlGeoSet* pGeo = static_cast<XSlGeoSet*>(pCtr);
    uint32_t n = 0;
    XContainer* const* ppData = QorMFGetData<XContainer*>(pGeo, &XSlGeoSet::m_VertexData, &n);
    for (uint32_t i = 0; i < n; ++i)
        if (ppData[i] && ppData[i]->GetClass() == &XWeightSet::c_class)
        {
            // The entry is replaced at its own index, so the other vertex data keep their places.
            // The loop stops at once and does not read ppData after the list has changed.
            QorMFSetRef(pGeo, &XSlGeoSet::m_VertexData, pThis->m_pNewWeightSet.Get(), i);
            break;
        }
    return S_OK;
}

// Normally the geometry is edited in place and the shape needs no change. In pack mode a new
// geometry object is built, so the shape must be pointed at it; when none was built it keeps its
// old one.
HRESULT SkinShapeMethod(XActionBase* pAction, XContainer* pCtr)
{
    XToPalettedSkinningAction* pThis = Self(pAction);
    XSkinShape* pShape = static_cast<XSkinShape*>(pCtr);
    XContainer* pGeometry = pShape->m_pGeometry.Get();
    if (!pThis->IsPacking())
        return pGeometry ? (QorApplyAction(pAction, pGeometry), S_OK) : S_OK;
    pThis->m_pNewGeometry = nullptr;
    if (pGeometry)
        QorApplyAction(pAction, pGeometry);
    if (pThis->m_pNewGeometry)
        pShape->m_pGeometry.Set(pThis->m_pNewGeometry.Get());
    return S_OK;
}

HRESULT Coord4fSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    if (Self(pAction)->IsPacking())
    {
        uint32_t n = 0;
        const XCoord4f* p = QorMFGetData<XCoord4f>(static_cast<XCoord4fSet*>(pCtr), &XCoord4fSet::m_Elements, &n);
        Self(pAction)->PackPositions(&p->x, n, 4);
    }
    return S_OK;
}

HRESULT Coord3fSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    if (Self(pAction)->IsPacking())
    {
        uint32_t n = 0;
        const XCoord3f* p = QorMFGetData<XCoord3f>(static_cast<XCoord3fSet*>(pCtr), &XCoord3fSet::m_Elements, &n);
        Self(pAction)->PackPositions(&p->x, n, 3);
    }
    return S_OK;
}

// Positions in 16-bit form have no packed conversion and are refused in pack mode; otherwise they
// need no work.
HRESULT Coord3sSetMethod(XActionBase* pAction, XContainer*)
{
    if (!Self(pAction)->IsPacking())
        return S_OK;
    QOR_CHECK(false, "0");
    return E_NOTIMPL;
}

HRESULT TexCoord2sSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    if (Self(pAction)->IsPacking())
    {
        uint32_t n = 0;
        const XCoord2s* p =
            QorMFGetData<XCoord2s>(static_cast<XTexCoord2sSet*>(pCtr), &XTexCoord2sSet::m_Elements, &n);
        Self(pAction)->PackTexCoords(&p->x, nullptr, n);
    }
    return S_OK;
}

HRESULT TexCoord2fSetMethod(XActionBase* pAction, XContainer* pCtr)
{
    if (Self(pAction)->IsPacking())
    {
        uint32_t n = 0;
        const XCoord2f* p =
            QorMFGetData<XCoord2f>(static_cast<XTexCoord2fSet*>(pCtr), &XTexCoord2fSet::m_Elements, &n);
        Self(pAction)->PackTexCoords(nullptr, &p->x, n);
    }
    return S_OK;
}

// The coordinate and texture-coordinate methods act in pack mode alone; in the normal mode just
// the weight set, geometry and shape entries do work. The null row ends the table.
const XMethodBinding c_XToPalettedSkinningActionMethods[] = {
    {&XWeightSet::c_clsid, &WeightSetMethod, 1, 0},
    {&XGeoSet::c_clsid, &GeoSetMethod, 1, 0},
    {&XSlGeoSet::c_clsid, &SlGeoSetMethod, 1, 0},
    {&XSkinShape::c_clsid, &SkinShapeMethod, 1, 0},
    {&XCoord4fSet::c_clsid, &Coord4fSetMethod, 1, 0},
    {&XCoord3fSet::c_clsid, &Coord3fSetMethod, 1, 0},
    {&XCoord3sSet::c_clsid, &Coord3sSetMethod, 1, 0},
    {&XTexCoord2sSet::c_clsid, &TexCoord2sSetMethod, 1, 0},
    {&XTexCoord2fSet::c_clsid, &TexCoord2fSetMethod, 1, 0},
    {nullptr, nullptr, 0, 0}};
} // namespace

QOR_ACTION_METHODS(XToPalettedSkinningAction, &CLSID_XToPalettedSkinningAction, c_XToPalettedSkinningActionMethods)

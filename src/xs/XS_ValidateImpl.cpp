// Checks of stored payloads before they are walked (see XS_Validate.h).
#include <cstdarg>
#include <cstdio>
#include <utility>
#include <vector>

#include "xbase/XLogStream.h"
#include "xs/XS_Exported.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Image.h"
#include "xs/XS_Skinning.h"
#include "xs/XS_Validate.h"

namespace
{
// Reports a fault of pObject: the warning stream and *pWhy. Returns false.
bool Fail(XContainer* pObject, std::string* pWhy, const char* pszFormat, ...)
{
    // Longer messages are cut to 255 characters by vsnprintf, which still terminates them. The
    // class name is added afterwards and does not count towards that limit.
    char szText[256];
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(szText, sizeof(szText), pszFormat, args);
    va_end(args);
    std::string text = std::string(pObject ? pObject->GetClass()->GetClassName() : "(none)") + ": " + szText;
    // The finished text is passed as an argument and not as the format, so a percent sign in it is
    // printed as it stands. Without a stream the fault still reaches *pWhy.
    if (XEventLogStream* pLog = XS::QorGetWarningStream())
        pLog->Printf("%s\n", text.c_str());
    if (pWhy)
        *pWhy = text;
    // The constant result lets a check report and leave in one statement, "return Fail(...)".
    return false;
}

uint64_t Sum(const QorMFMember& lengths)
{
    // Summed in 64 bits: each length can be 65535, so a 32-bit total could wrap once there are
    // more than 65537 of them and make an oversized set look small.
    uint64_t n = 0;
    const uint16_t* p = lengths.Elements<uint16_t>();
    for (uint32_t i = 0; i < lengths.GetCount(); ++i)
        n += p[i];
    return n;
}

// The vertex sets of a geometry set, or of a shader-language set, agree on
// one vertex count (*pnVertices; 0 when there is no per-vertex set).
bool ParallelSets(XContainer* pOwner, const std::vector<XVertexDataSet*>& sets, uint64_t* pnVertices,
                  std::string* pWhy)
{
    // bAny tells "no set seen yet" from "a set with 0 vertices". Without it, an empty first set
    // followed by one of 8 vertices would pass as parallel.
    bool bAny = false;
    uint64_t nVertices = 0;
    for (XVertexDataSet* pSet : sets)
    {
        // A constant colour has no per-vertex data; the other platform's
        // skinned coordinates have no vertex count of their own.
        if (!pSet || pSet->GetClass() == &XConstColorSet::c_class || QorCast<XNgcSkinCoordSet>(pSet))
            continue;
        // Weights are checked before they are counted, so a set that ends in the middle of a
        // vertex fails here with its own message.
        if (auto* pWeights = QorCast<XWeightSet>(pSet))
            if (!XsCheckWeights(pWeights, pWhy))
                return false;
        // A multi-texture set is opened up and each of its coordinate sets compared singly,
        // because each must match the other vertex sets. Any other set is a list of one.
        std::vector<XVertexDataSet*> parts;
        if (auto* pMulti = QorCast<XMultiTexCoordSet>(pSet))
        {
            IXSerializable* const* pp = pMulti->m_TexCoordSets.Elements<IXSerializable*>();
            for (uint32_t i = 0; i < pMulti->m_TexCoordSets.GetCount(); ++i)
                if (auto* pPart = QorCast<XVertexDataSet>(static_cast<XContainer*>(pp[i])))
                    parts.push_back(pPart);
        }
        else
            parts.push_back(pSet);
        for (XVertexDataSet* pPart : parts)
        {
            uint64_t n = XsVertexCount(pPart);
            if (bAny && n != nVertices)
                return Fail(pOwner, pWhy, "%s has %llu vertices, another set %llu",
                            pPart->GetClass()->GetClassName(), static_cast<unsigned long long>(n),
                            static_cast<unsigned long long>(nVertices));
            nVertices = n;
            bAny = true;
        }
    }
    *pnVertices = nVertices;
    // The count is written only on success; both callers give up on failure and do not read it.
    return true;
}

// An index array of a geometry: nUsed corners, each a vertex below
// nVertices. Multi-index sets give each component its own count.
bool CheckIndexArray(XContainer* pOwner, XIndexArray* pArray, uint64_t nUsed, uint64_t nVertices, std::string* pWhy)
{
    // Callers pass the result of a cast, so a reference to an object of the wrong class also ends
    // up here as a missing index set.
    if (!pArray)
        return Fail(pOwner, pWhy, "no index set");
    std::vector<uint32_t> indices;
    // XsGetIndices fails for sets that are not plain 16-bit or 8-bit lists. Of those only the
    // multi-index set is accepted, and it is checked part by part.
    if (!XsGetIndices(pArray, &indices))
    {
        if (!QorCast<XMultiIndexSet>(pArray))
            return Fail(pOwner, pWhy, "index set of class %s", pArray->GetClass()->GetClassName());
        // Each component's indices are checked against the geometry's
        // vertices: the component sets run in parallel.
        auto* pMulti = static_cast<XMultiIndexSet*>(pArray);
        XContainer* aParts[] = {pMulti->m_pPositionIndices, pMulti->m_pNormalIndices, pMulti->m_pColorIndices,
                                pMulti->m_pTexCoordIndices};
        // Each component that is present goes through this same function with the same corner
        // count, so each must be long enough for all primitives. Absent components are skipped,
        // except that positions are required below.
        for (XContainer* pPart : aParts)
            if (pPart && !CheckIndexArray(pOwner, QorCast<XIndexArray>(pPart), nUsed, nVertices, pWhy))
                return false;
        if (!pMulti->m_pPositionIndices)
            return Fail(pOwner, pWhy, "multi-index set without position indices");
        return true;
    }
    // Spare indices beyond the used ones are allowed, but XsCheckIndices tests them too, so an
    // index out of range fails even if no primitive uses it.
    if (nUsed > indices.size())
        return Fail(pOwner, pWhy, "primitives use %llu indices, the set has %zu",
                    static_cast<unsigned long long>(nUsed), indices.size());
    if (!XsCheckIndices(pArray, nVertices, pWhy))
        return false;
    return true;
}

// Corners used by a geometry set's primitives, and whether its length
// array matches its primitive count.
bool CornersUsed(XGeoSet* pSet, uint64_t* pnUsed, std::string* pWhy)
{
    // Strips and fans set pLengths, lists set a fixed corner count. A class named in neither group
    // keeps 0 corners and so passes the later comparisons of use against supply.
    const QorMFMember* pLengths = nullptr;
    uint32_t nPerPrimitive = 0;
    if (auto* p = QorCast<XTriangleStripSet>(pSet))
        pLengths = &p->m_StripLength;
    else if (auto* p = QorCast<XIndexedTriangleStripSet>(pSet))
        pLengths = &p->m_StripLength;
    else if (auto* p = QorCast<XPS2SkinnedTriStripSet>(pSet))
        pLengths = &p->m_StripLength;
    else if (auto* p = QorCast<XTriangleFanSet>(pSet))
        pLengths = &p->m_FanLength;
    else if (auto* p = QorCast<XIndexedTriangleFanSet>(pSet))
        pLengths = &p->m_FanLength;
    else if (QorCast<XTriangleSet>(pSet) || QorCast<XIndexedTriangleSet>(pSet) || QorCast<XPS2SkinnedTriSet>(pSet))
        nPerPrimitive = 3;
    else if (QorCast<XQuadSet>(pSet) || QorCast<XIndexedQuadSet>(pSet))
        nPerPrimitive = 4;
    // The lengths must match the primitive count one to one before they are summed. Two strips of
    // 4 and 5 corners use 9; ten triangles without lengths use 30.
    if (pLengths)
    {
        if (pLengths->GetCount() != pSet->m_uPrimitiveCount)
            return Fail(pSet, pWhy, "%u lengths for %u primitives", pLengths->GetCount(), pSet->m_uPrimitiveCount);
        *pnUsed = Sum(*pLengths);
    }
    else
        *pnUsed = static_cast<uint64_t>(nPerPrimitive) * pSet->m_uPrimitiveCount;
    return true;
}

// Bytes of one interleaved component of each format (0: absent or none).
uint32_t CoordBytes(uint32_t e)
{
    // Formats index the table directly. One past its end gives ~0u, which CheckInterleaved reports
    // as unknown, whereas 0 is a valid answer for a component with no bytes. Format 4 here gives 6
    // and format 5 gives ~0u. The three functions below work the same way.
    static const uint8_t a[] = {0, 12, 6, 6, 6};
    return e < std::size(a) ? a[e] : ~0u;
}
uint32_t NormalBytes(uint32_t e)
{
    static const uint8_t a[] = {0, 12, 6, 6, 3, 16, 4};
    return e < std::size(a) ? a[e] : ~0u;
}
uint32_t ColorBytes(uint32_t e)
{
    static const uint8_t a[] = {0, 4, 16, 2, 0};
    return e < std::size(a) ? a[e] : ~0u;
}
uint32_t TexCoordBytes(uint32_t e)
{
    // Multi and 2b have no fixed element here: only their offset is checked.
    static const uint8_t a[] = {0, 0, 8, 12, 4, 8, 2};
    return e < std::size(a) ? a[e] : ~0u;
}

bool CheckInterleaved(XInterleavedGeoSet* p, std::string* pWhy)
{
    // The product is formed in 64 bits, so a huge vertex count cannot wrap round to the real
    // buffer size. The match must be exact: 100 vertices of 32 bytes need 3200 bytes, and spare
    // bytes at the end fail as well.
    const uint64_t nExpected = static_cast<uint64_t>(p->m_uNumVertices) * p->m_uStride;
    if (p->m_VertexData.GetCount() != nExpected)
        return Fail(p, pWhy, "%u bytes of vertex data for %u vertices of %u bytes", p->m_VertexData.GetCount(),
                    p->m_uNumVertices, p->m_uStride);
    // One row for each component lets a single loop apply the same rules to all four. Format 0
    // means the component is absent, and its offset is then not looked at.
    struct Component
    {
        const char* pszName;
        uint32_t eFormat, uBytes, uOffset;
    } aComponents[] = {
        {"coordinate", p->m_eCoordFormat, CoordBytes(p->m_eCoordFormat), p->m_uCoordOffset},
        {"normal", p->m_eNormalFormat, NormalBytes(p->m_eNormalFormat), p->m_uNormalOffset},
        {"colour", p->m_eColorFormat, ColorBytes(p->m_eColorFormat), p->m_uColorOffset},
        {"texture coordinate", p->m_eTexCoordFormat, TexCoordBytes(p->m_eTexCoordFormat), p->m_uTexCoordOffset},
    };
    for (const Component& c : aComponents)
    {
        if (c.uBytes == ~0u)
            return Fail(p, pWhy, "unknown %s format %u", c.pszName, c.eFormat);
        if (c.eFormat != 0 && c.uOffset + c.uBytes > p->m_uStride)
            return Fail(p, pWhy, "%s at %u (%u bytes) outside the stride %u", c.pszName, c.uOffset, c.uBytes,
                        p->m_uStride);
    }
    return true;
}

bool SameLength(XContainer* pOwner, const char* pszName, uint32_t nCount, uint32_t nExpected, bool bEmptyAllowed,
                std::string* pWhy)
{
    // bEmptyAllowed marks optional arrays: they may be missing altogether but not partly filled.
    // With 50 expected entries, 0 passes and 49 fails.
    if (nCount == nExpected || (bEmptyAllowed && nCount == 0))
        return true;
    return Fail(pOwner, pWhy, "\"%s\" has %u entries, not %u", pszName, nCount, nExpected);
}
} // namespace

bool XsCheckIndices(XIndexArray* pArray, uint64_t nVertexCount, std::string* pWhy)
{
    // The indices are unpacked into one 32-bit list, so both widths share the loop below. A null
    // array is reported under the class name "(none)".
    std::vector<uint32_t> indices;
    if (!pArray || !XsGetIndices(pArray, &indices))
        return Fail(pArray, pWhy, "not a 16-bit or 8-bit index set");
    // The count is the first invalid index: with 24 vertices, 23 passes and 24 fails. With no
    // vertices any index fails, while an empty index set still passes.
    for (size_t i = 0; i < indices.size(); ++i)
        if (indices[i] >= nVertexCount)
            return Fail(pArray, pWhy, "index %zu is %u, past the %llu vertices", i, indices[i],
                        static_cast<unsigned long long>(nVertexCount));
    return true;
}

bool XsCheckWeights(XWeightSet* p, std::string* pWhy)
{
    if (!p)
        return Fail(nullptr, pWhy, "no weight set");
    const uint32_t nWeights = p->m_Weight.GetCount();
    // The zero test must come before the remainder, which is undefined for a divisor of 0. Twelve
    // weights at 4 per vertex are 3 vertices; ten weights fail. A set without weights passes
    // whatever its weight count.
    if (nWeights && (p->m_uWeightCount == 0 || nWeights % p->m_uWeightCount != 0))
        return Fail(p, pWhy, "%u weights are not whole vertices of %u", nWeights, p->m_uWeightCount);
    if (auto* pPalette = QorCast<XPaletteWeightSet>(p))
        return SameLength(p, "Indices", pPalette->m_Indices.GetCount(), nWeights, false, pWhy);
    return true;
}

bool XsCheckGeometry(XGeometry* pGeometry, std::string* pWhy)
{
    if (!pGeometry)
        return Fail(nullptr, pWhy, "no geometry");
    if (auto* p = QorCast<XParticleSet>(pGeometry))
    {
        // The position and size array sets the particle count. The other arrays are optional, so
        // each may be empty. The chain stops at the first mismatch, which keeps it to one reported
        // fault.
        const uint32_t n = p->m_PositionSize.GetCount();
        return SameLength(p, "Alpha", p->m_Alpha.GetCount(), n, true, pWhy) &&
               SameLength(p, "Color", p->m_Color.GetCount(), n, true, pWhy) &&
               SameLength(p, "Frame", p->m_Frame.GetCount(), n, true, pWhy) &&
               SameLength(p, "Rotation", p->m_Rotation.GetCount(), n, true, pWhy);
    }
    if (auto* p = QorCast<XScreenText>(pGeometry))
    {
        // Screen text has no optional arrays: each string needs its own position, size and colour.
        const uint32_t n = p->m_Text.GetCount();
        return SameLength(p, "Position", p->m_Position.GetCount(), n, false, pWhy) &&
               SameLength(p, "FontSize", p->m_FontSize.GetCount(), n, false, pWhy) &&
               SameLength(p, "Color", p->m_Color.GetCount(), n, false, pWhy);
    }
    if (auto* p = QorCast<XSlGeoSet>(pGeometry))
    {
        std::vector<XVertexDataSet*> sets;
        IXSerializable* const* pp = p->m_VertexData.Elements<IXSerializable*>();
        // A stream of another class is refused here and not skipped, because the list built from
        // it is compared as vertex sets next.
        for (uint32_t i = 0; i < p->m_VertexData.GetCount(); ++i)
        {
            auto* pSet = QorCast<XVertexDataSet>(static_cast<XContainer*>(pp[i]));
            if (!pSet)
                return Fail(p, pWhy, "vertex stream %u is not a vertex data set", i);
            sets.push_back(pSet);
        }
        uint64_t nVertices = 0;
        if (!ParallelSets(p, sets, &nVertices, pWhy))
            return false;
        // This test is what allows the unchecked cast to an index array at the end of the branch.
        // An 8-bit or multi-index set is refused here, although plain geometry sets may use them.
        if (!QorCast<XIndexSet>(p->m_pIndexSet.Get()))
            return Fail(p, pWhy, "the index set is not a 16-bit index set");
        // Type 0 is a triangle list, so 10 primitives need 30 indices. Type 1 is strips and
        // replaces this figure with the sum of the strip lengths.
        uint64_t nUsed = static_cast<uint64_t>(p->m_uPrimitiveCount) * 3;
        if (p->m_eType == 1)
        {
            if (p->m_StripLength.GetCount() != p->m_uPrimitiveCount)
                return Fail(p, pWhy, "%u lengths for %u primitives", p->m_StripLength.GetCount(),
                            p->m_uPrimitiveCount);
            nUsed = Sum(p->m_StripLength);
        }
        else if (p->m_eType != 0)
            return Fail(p, pWhy, "unknown type %u", p->m_eType);
        return CheckIndexArray(p, static_cast<XIndexArray*>(p->m_pIndexSet.Get()), nUsed, nVertices, pWhy);
    }
    auto* pSet = QorCast<XGeoSet>(pGeometry);
    if (!pSet)
        return true; // the full-screen quad and geometries without arrays
    // Interleaved sets keep their vertices in one buffer, so only that buffer is checked and the
    // separate vertex sets below are not consulted.
    if (auto* p = QorCast<XInterleavedGeoSet>(pSet))
        return CheckInterleaved(p, pWhy);

    std::vector<XVertexDataSet*> sets;
    // Absent sets are normal and skipped. A reference that holds something other than vertex data
    // is a fault and is not passed over.
    for (XContainer* pRef : {pSet->m_pCoordSet.Get(), pSet->m_pNormalSet.Get(), pSet->m_pBiNormalSet.Get(),
                             pSet->m_pTangentSet.Get(), pSet->m_pColorSet.Get(), pSet->m_pTexCoordSet.Get(),
                             pSet->m_pWeightSet.Get()})
        if (pRef)
        {
            auto* pVertexSet = QorCast<XVertexDataSet>(pRef);
            if (!pVertexSet)
                return Fail(pSet, pWhy, "a vertex set reference holds %s", pRef->GetClass()->GetClassName());
            sets.push_back(pVertexSet);
        }
    uint64_t nVertices = 0;
    if (!ParallelSets(pSet, sets, &nVertices, pWhy))
        return false;
    uint64_t nUsed = 0;
    if (!CornersUsed(pSet, &nUsed, pWhy))
        return false;
    // With indices, the corners count against the index array and the index values against the
    // vertices.
    if (auto* pIndexed = QorCast<XIndexedGeoSet>(pSet))
        return CheckIndexArray(pSet, QorCast<XIndexArray>(pIndexed->m_pIndexSet.Get()), nUsed, nVertices, pWhy);
    // Without indices each corner takes the next vertex, so the sum of corners may not exceed the
    // vertices. Spare vertices are accepted.
    if (nUsed > nVertices)
        return Fail(pSet, pWhy, "primitives use %llu vertices, the sets have %llu",
                    static_cast<unsigned long long>(nUsed), static_cast<unsigned long long>(nVertices));
    return true;
}

bool XsCheckImage(XImage* p, std::string* pWhy)
{
    if (!p)
        return Fail(nullptr, pWhy, "no image");
    const uint32_t nLevels = p->m_uMipLevels;
    // Both counts are compared before the loop, which reads one stride and one offset for each
    // level.
    if (p->m_Strides.GetCount() != nLevels || p->m_Offsets.GetCount() != nLevels)
        return Fail(p, pWhy, "%u strides and %u offsets for %u levels", p->m_Strides.GetCount(),
                    p->m_Offsets.GetCount(), nLevels);
    const uint32_t* pStrides = p->m_Strides.Elements<uint32_t>();
    const uint32_t* pOffsets = p->m_Offsets.Elements<uint32_t>();
    const uint64_t nData = p->m_Data.GetCount();
    for (uint32_t i = 0; i < nLevels; ++i)
    {
        XImageLevelLayout level;
        if (!XsImageLevelLayout(p->m_eFormat, p->m_uWidth, p->m_uHeight, i, &level))
            return Fail(p, pWhy, "format %u has no layout", p->m_eFormat);
        // Block formats keep a whole level in one stride; the others have
        // one stride per row.
        const bool bBlocks = p->m_eFormat == kImageFormat_DXT1 || p->m_eFormat == kImageFormat_DXT3 ||
                             p->m_eFormat == kImageFormat_DXT5;
        // Rows are the level's tight size divided by its tight stride, with a divisor of 1 in
        // place of 0. A level of 16384 bytes with 256 in a row has 64 rows.
        const uint64_t nRows = bBlocks ? 1 : level.uSize / (level.uStride ? level.uStride : 1);
        if (pStrides[i] < level.uStride)
            return Fail(p, pWhy, "level %u stride %u is below %llu", i, pStrides[i],
                        static_cast<unsigned long long>(level.uStride));
        // The end is measured with the stored stride, which may be wider than the tight one. At
        // offset 1024, 64 rows of 320 bytes end at 21504, so the data must hold at least that
        // much.
        const uint64_t uEnd = static_cast<uint64_t>(pOffsets[i]) + static_cast<uint64_t>(pStrides[i]) * nRows;
        if (uEnd > nData)
            return Fail(p, pWhy, "level %u ends at byte %llu of %llu", i, static_cast<unsigned long long>(uEnd),
                        static_cast<unsigned long long>(nData));
    }
    const bool bIndexed = p->m_eFormat == kImageFormat_P8 || p->m_eFormat == kImageFormat_P4 ||
                          p->m_eFormat == kImageFormat_P2P8 || p->m_eFormat == kImageFormat_P2P4;
    if (bIndexed)
    {
        XPalette* pPalette = p->GetPalette();
        if (!pPalette)
            return Fail(p, pWhy, "indexed image without a palette");
        // The size is checked for this palette format only: index size 8 needs 4 shifted left by
        // 8, or 1024 bytes. Index sizes of 32 and more are refused before the shift, so a corrupt
        // value cannot shift by more than the type allows.
        if (pPalette->m_eFormat == kPaletteFormat_R8G8B8A8 &&
            (pPalette->m_uIndexSize >= 32 ||
             pPalette->m_Data.GetCount() != (uint64_t{4} << pPalette->m_uIndexSize)))
            return Fail(p, pWhy, "palette of %u bytes for index size %u", pPalette->m_Data.GetCount(),
                        pPalette->m_uIndexSize);
    }
    return true;
}

bool XsCheckTreeCull(XTreeCullNode* p, uint64_t nShapes, std::string* pWhy)
{
    if (!p)
        return Fail(nullptr, pWhy, "no tree");
    const uint32_t n = p->m_NextOutside.GetCount();
    // "NextOutside" holds 16-bit values and its first entry is the node count itself, so a larger
    // tree could not be written down.
    if (n > 0xFFFF)
        return Fail(p, pWhy, "%u nodes, at most 65535", n);
    const std::pair<const char*, uint32_t> aArrays[] = {
        {"Min", p->m_Min.GetCount()},           {"Max", p->m_Max.GetCount()},
        {"ShapeIndex", p->m_ShapeIndex.GetCount()}, {"ShapeCount", p->m_ShapeCount.GetCount()},
        {"Splits", p->m_Splits.GetCount()},     {"Axes", p->m_Axes.GetCount()}};
    // These lengths are settled before the loops below read the arrays by node number.
    for (const auto& a : aArrays)
        if (!SameLength(p, a.first, a.second, n, false, pWhy))
            return false;
    // The table has one row of bits for each node: 10 nodes need 2 bytes a row and 20 in all.
    const uint64_t nPvs = static_cast<uint64_t>(n) * XTreeCullNode::PvsRowBytes(n);
    if (p->m_PVS.GetCount() != nPvs)
        return Fail(p, pWhy, "\"PVS\" has %u bytes, not %llu", p->m_PVS.GetCount(),
                    static_cast<unsigned long long>(nPvs));
    // An empty tree passes, but only after its other arrays have proved empty too. The walk below
    // starts at node 0 and needs at least one node.
    if (n == 0)
        return true;
    const uint16_t* pNext = p->m_NextOutside.Elements<uint16_t>();
    const uint16_t* pAxes = p->m_Axes.Elements<uint16_t>();
    const uint32_t* pShapeIndex = p->m_ShapeIndex.Elements<uint32_t>();
    const uint16_t* pShapeCount = p->m_ShapeCount.Elements<uint16_t>();
    // Fields that can be judged node by node come first; the links between nodes follow in the
    // walk. The shape range is added in 64 bits so that a large start index cannot wrap back below
    // nShapes.
    for (uint32_t k = 0; k < n; ++k)
    {
        if (pAxes[k] > 2 && pAxes[k] != XTreeCullNode::kAxisLeaf)
            return Fail(p, pWhy, "node %u has axis %u", k, pAxes[k]);
        if (nShapes != UINT64_MAX && static_cast<uint64_t>(pShapeIndex[k]) + pShapeCount[k] > nShapes)
            return Fail(p, pWhy, "node %u owns shapes %u to %u of %llu", k, pShapeIndex[k],
                        pShapeIndex[k] + pShapeCount[k], static_cast<unsigned long long>(nShapes));
    }
    // Walk the pre-order layout: node k's subtree is [k, end) and
    // "NextOutside"[k] = end; an interior node's min child is k + 1 with
    // subtree [k + 1, m), m = "NextOutside"[k + 1], its max child m with
    // subtree [m, end). Every node is reached exactly once.
    std::vector<std::pair<uint32_t, uint32_t>> stack = {{0, n}};
    uint32_t nVisited = 0;
    while (!stack.empty())
    {
        auto [k, uEnd] = stack.back();
        stack.pop_back();
        ++nVisited;
        // A node's skip index must equal the end of the range its parent gave it. That ties the
        // stored links to the layout and catches a subtree that runs past its parent.
        if (k >= n || pNext[k] != uEnd)
            return Fail(p, pWhy, "node %u skips to %u, not %u", k, k < n ? pNext[k] : 0u, uEnd);
        if (pAxes[k] == XTreeCullNode::kAxisLeaf)
        {
            // A leaf's range is the leaf alone, so its skip index is the next node.
            if (uEnd != k + 1)
                return Fail(p, pWhy, "leaf %u has a subtree up to %u", k, uEnd);
            continue;
        }
        const uint32_t uMin = k + 1;
        if (uMin >= uEnd)
            return Fail(p, pWhy, "interior node %u has no children", k);
        // The read stays inside the array: uMin is below uEnd, and uEnd is never above n, since
        // the walk starts with n and only hands smaller ends down.
        const uint32_t uMax = pNext[uMin];
        // Both children need a range that is not empty. This also makes each pushed range smaller
        // than its parent's, so the walk ends even on corrupt links.
        if (uMax <= uMin || uMax >= uEnd)
            return Fail(p, pWhy, "interior node %u has its max child at %u, outside (%u, %u)", k, uMax, uMin, uEnd);
        // The max child is pushed first, so the min child is popped first and nodes are visited in
        // index order.
        stack.push_back({uMax, uEnd});
        stack.push_back({uMin, uMax});
    }
    if (nVisited != n)
        return Fail(p, pWhy, "%u of %u nodes reached", nVisited, n);
    return true;
}

bool XsCheckVisibilityData(XVisibilityData* p, std::string* pWhy)
{
    if (!p)
        return Fail(nullptr, pWhy, "no visibility data");
    // The shape list is shared by the items, and each item names a range within it by start and
    // count. Ranges are not compared with each other, so overlapping items pass.
    const uint32_t nShapes = p->m_Shapes.GetCount();
    IXSerializable* const* pp = p->m_Data.Elements<IXSerializable*>();
    for (uint32_t i = 0; i < p->m_Data.GetCount(); ++i)
    {
        auto* pItem = QorCast<XVisibilityDataItem>(static_cast<XContainer*>(pp[i]));
        if (!pItem)
            return Fail(p, pWhy, "item %u is not a visibility item", i);
        if (static_cast<uint32_t>(pItem->m_uShapeIndex) + pItem->m_uShapeCount > nShapes)
            return Fail(p, pWhy, "item %u owns shapes %u to %u of %u", i, pItem->m_uShapeIndex,
                        pItem->m_uShapeIndex + pItem->m_uShapeCount, nShapes);
    }
    return true;
}

bool XsCheckStringTable(XStringTable* p, std::string* pWhy)
{
    if (!p)
        return Fail(nullptr, pWhy, "no string table");
    const uint32_t n = p->m_StringOffset.GetCount();
    // The lengths are matched first, because the loop reads both arrays with one counter.
    if (!SameLength(p, "StringLength", p->m_StringLength.GetCount(), n, false, pWhy))
        return false;
    const uint32_t* pOffsets = p->m_StringOffset.Elements<uint32_t>();
    const uint16_t* pLengths = p->m_StringLength.Elements<uint16_t>();
    // Added in 64 bits, so an offset near the top of the 32-bit range cannot wrap. With 10
    // characters stored, a string of 3 at offset 7 passes and one of 4 fails; an empty string may
    // start at the very end. Strings may overlap or stand in any order.
    for (uint32_t i = 0; i < n; ++i)
        if (static_cast<uint64_t>(pOffsets[i]) + pLengths[i] > p->m_StringData.GetCount())
            return Fail(p, pWhy, "string %u at %u (%u units) past the %u characters", i, pOffsets[i], pLengths[i],
                        p->m_StringData.GetCount());
    return true;
}

bool XsCheckSkeleton(XSkeleton* p, std::string* pWhy)
{
    if (!p)
        return Fail(nullptr, pWhy, "no skeleton");
    // The joint transforms set the count for the other four arrays, and none of those may be left
    // out. A skeleton with no joints passes when all five are empty.
    const uint32_t n = p->m_JointTransforms.GetCount();
    return SameLength(p, "ParentTransforms", p->m_ParentTransforms.GetCount(), n, false, pWhy) &&
           SameLength(p, "JointNames", p->m_JointNames.GetCount(), n, false, pWhy) &&
           SameLength(p, "PoseMatrices", p->m_PoseMatrices.GetCount(), n, false, pWhy) &&
           SameLength(p, "Transforms", p->m_Transforms.GetCount(), n, false, pWhy);
}

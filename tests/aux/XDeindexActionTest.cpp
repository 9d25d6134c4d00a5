// The de-index action: indexed sets become their plain counterparts with
// every vertex set expanded through the indices.
#include <gtest/gtest.h>

#include "GeometryTestSupport.h"
#include "aux/XDeindexAction.h"
#include "support/AssertCatcher.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Skinning.h"

// Named, not anonymous: the folder's test files share unity batches.
namespace deindex_test
{
using namespace geotest;

// Puts hand-made geometry into a fresh shape, applies the action to that shape and hands back
// whatever geometry the shape holds afterwards, so a test can tell a replaced set from an
// untouched one by its pointer. The result is borrowed from the shape in pShape, and a second call
// with the same pShape replaces that shape, so an earlier result must be checked first. Indexed
// makes the input sets and Xs reads the expanded coordinates back as a list.
XContainer* Deindex(XContainer* pGeometry, QorPtr<XShape>& pShape)
{
    pShape = New<XShape>();
    pShape->m_pGeometry.Set(pGeometry);
    QorPtr<IXDeindexAction> pAction = Create<IXDeindexAction>(CLSID_XDeindexAction);
    EXPECT_EQ(pAction->Apply(pShape.Get()), S_OK);
    return pShape->m_pGeometry.Get();
}

// Each coordinate's x equals its own index, so the expanded x values read like the index list
// itself. The primitive count is 2 whatever the number of indices; it and the flags are there to
// be seen copied.
template <class Set>
QorPtr<Set> Indexed(const std::vector<uint16_t>& indices)
{
    QorPtr<Set> pGeo = New<Set>();
    QorPtr<XIndexSet> pIndexSet = New<XIndexSet>();
    SetArray(pIndexSet.Get(), &XIndexSet::m_Index, indices);
    pGeo->m_pIndexSet.Set(pIndexSet.Get());
    // The made set is a temporary whose pointer dies with this statement, so the geometry's own
    // reference is what keeps it.
    pGeo->m_pCoordSet.Set(
        MakeSet<XCoord3fSet>(std::vector<XCoord3f>{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}).Get());
    pGeo->m_uFlags = 4;
    pGeo->m_uPrimitiveCount = 2;
    return pGeo;
}

// Casts without a check, so the set must hold an XCoord3fSet.
std::vector<float> Xs(XGeoSet* pGeo)
{
    std::vector<float> out;
    for (const XCoord3f& c : GetArray<XCoord3f>(static_cast<XCoord3fSet*>(pGeo->m_pCoordSet.Get()), &XCoord3fSet::m_Elements))
        out.push_back(c.x);
    return out;
}

TEST(DeindexAction, ExpandsEveryVertexSetThroughTheIndices)
{
    QorPtr<XIndexedTriangleSet> pGeo = Indexed<XIndexedTriangleSet>({0, 1, 2, 2, 1, 3});
    pGeo->m_pColorSet.Set(New<XConstColorSet>().Get());
    QorPtr<XMultiTexCoordSet> pMulti = New<XMultiTexCoordSet>();
    // The bases keep the two texture sets apart: the second holds 10 to 13, so its last vertex,
    // index 3, must read 13.
    for (float base : {0.0f, 10.0f})
        QorMFAppendRef(pMulti.Get(), &XMultiTexCoordSet::m_TexCoordSets,
                       MakeSet<XTexCoord2fSet>(std::vector<XCoord2f>{{base, 0}, {base + 1, 0}, {base + 2, 0}, {base + 3, 0}})
                           .Get());
    pGeo->m_pTexCoordSet.Set(pMulti.Get());
    QorPtr<XPaletteWeightSet> pWeights = New<XPaletteWeightSet>();
    // With two weights a vertex, vertex v holds weights v and v + 0.5 and bone indices 2v and 2v +
    // 1. Index 2 must therefore bring 2 and 2.5 together with 4 and 5.
    pWeights->m_uWeightCount = 2;
    SetArray(pWeights.Get(), &XWeightSet::m_Weight, std::vector<float>{0, 0.5f, 1, 1.5f, 2, 2.5f, 3, 3.5f});
    SetArray(pWeights.Get(), &XPaletteWeightSet::m_Indices, std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7});
    pGeo->m_pWeightSet.Set(pWeights.Get());
    pGeo->m_pTangentSet.Set(MakeSet<XTangent3fSet>(std::vector<XNormal3f>(4)).Get());

    QorPtr<XShape> pShape;
    auto* pOut = QorDynamicCast<XTriangleSet>(Deindex(pGeo.Get(), pShape));
    ASSERT_TRUE(pOut);
    EXPECT_EQ(pOut->m_uFlags, 4u);
    EXPECT_EQ(pOut->m_uPrimitiveCount, 2u);
    EXPECT_EQ(Xs(pOut), (std::vector<float>{0, 1, 2, 2, 1, 3}));
    // The constant colour is copied, not expanded.
    auto* pColor = QorDynamicCast<XConstColorSet>(pOut->m_pColorSet.Get());
    ASSERT_TRUE(pColor);
    // A different pointer shows that the output has its own colour set and does not share the
    // input's.
    EXPECT_NE(pColor, pGeo->m_pColorSet.Get());
    // A new multi set with both texture sets expanded, in order.
    auto* pOutMulti = QorDynamicCast<XMultiTexCoordSet>(pOut->m_pTexCoordSet.Get());
    ASSERT_TRUE(pOutMulti);
    ASSERT_EQ(pOutMulti->m_TexCoordSets.GetCount(), 2u);
    auto* pUnit1 = static_cast<XTexCoord2fSet*>(pOutMulti->m_TexCoordSets.Elements<XContainer*>()[1]);
    const auto uv = GetArray<XCoord2f>(pUnit1, &XTexCoord2fSet::m_Elements);
    ASSERT_EQ(uv.size(), 6u);
    EXPECT_EQ(uv[5].x, 13.0f);
    // Palette weights keep their bone indices with them.
    auto* pOutWeights = QorDynamicCast<XPaletteWeightSet>(pOut->m_pWeightSet.Get());
    ASSERT_TRUE(pOutWeights);
    EXPECT_EQ(GetArray<float>(pOutWeights, &XWeightSet::m_Weight),
              (std::vector<float>{0, 0.5f, 1, 1.5f, 2, 2.5f, 2, 2.5f, 1, 1.5f, 3, 3.5f}));
    EXPECT_EQ(GetArray<uint8_t>(pOutWeights, &XPaletteWeightSet::m_Indices),
              (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 4, 5, 2, 3, 6, 7}));
    // The input had a tangent set; the output is expected to carry none.
    EXPECT_FALSE(pOut->m_pTangentSet.Get());
}

TEST(DeindexAction, StripsAndFansKeepTheirLengths)
{
    // The reversed indices show that the vertices follow the index order and not the stored order.
    QorPtr<XIndexedTriangleStripSet> pStrips = Indexed<XIndexedTriangleStripSet>({3, 2, 1, 0});
    SetArray(pStrips.Get(), &XIndexedTriangleStripSet::m_StripLength, std::vector<uint16_t>{4});
    QorPtr<XShape> pShape;
    auto* pStripOut = QorDynamicCast<XTriangleStripSet>(Deindex(pStrips.Get(), pShape));
    ASSERT_TRUE(pStripOut);
    EXPECT_EQ(GetArray<uint16_t>(pStripOut, &XTriangleStripSet::m_StripLength), (std::vector<uint16_t>{4}));
    EXPECT_EQ(Xs(pStripOut), (std::vector<float>{3, 2, 1, 0}));

    QorPtr<XIndexedTriangleFanSet> pFans = Indexed<XIndexedTriangleFanSet>({0, 1, 2, 3, 0, 2});
    // Expansion writes one vertex for each index, so the lengths 4 and 2 still add up to the six
    // vertices and can be copied as they are.
    SetArray(pFans.Get(), &XIndexedTriangleFanSet::m_FanLength, std::vector<uint16_t>{4, 2});
    auto* pFanOut = QorDynamicCast<XTriangleFanSet>(Deindex(pFans.Get(), pShape));
    ASSERT_TRUE(pFanOut);
    EXPECT_EQ(GetArray<uint16_t>(pFanOut, &XTriangleFanSet::m_FanLength), (std::vector<uint16_t>{4, 2}));
}

// Plain sets, quads and indexed sets without an index set keep their
// geometry; an index past the coordinates is reported and its vertex zeroed.
TEST(DeindexAction, KeepsWhatItCannotExpandAndChecksIndices)
{
    QorPtr<XShape> pShape;
    QorPtr<XTriangleSet> pPlain = New<XTriangleSet>();
    // The same pointer coming back means that the shape's geometry was not replaced.
    EXPECT_EQ(Deindex(pPlain.Get(), pShape), pPlain.Get());
    QorPtr<XIndexedQuadSet> pQuads = Indexed<XIndexedQuadSet>({0, 1, 2, 3});
    EXPECT_EQ(Deindex(pQuads.Get(), pShape), pQuads.Get());
    QorPtr<XIndexedTriangleSet> pNoIndex = Indexed<XIndexedTriangleSet>({});
    pNoIndex->m_pIndexSet.Set(nullptr);
    EXPECT_EQ(Deindex(pNoIndex.Get(), pShape), pNoIndex.Get());

    AssertCatcher asserts;
    QorPtr<XIndexedTriangleSet> pBad = Indexed<XIndexedTriangleSet>({0, 1, 9});
    auto* pOut = QorDynamicCast<XTriangleSet>(Deindex(pBad.Get(), pShape));
    ASSERT_TRUE(pOut);
    EXPECT_TRUE(asserts.Saw("nIndex < nInCount"));
    // Index 9 lies past the four coordinates, so the third vertex becomes zero while the first two
    // stand. Three vertices come out although the primitive count is 2: the length of the index
    // list decides.
    EXPECT_EQ(Xs(pOut), (std::vector<float>{0, 1, 0}));
}
} // namespace deindex_test

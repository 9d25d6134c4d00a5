// The to-triangle-set action and the data-set indexer: strips and fans
// become triangle lists with their vertices copied; sets it cannot convert
// are left alone.
#include <gtest/gtest.h>

#include "GeometryTestSupport.h"
#include "aux/DataSetIndexer.h"
#include "aux/XToTriangleSetAction.h"
#include "support/AssertCatcher.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Skinning.h"

// Named, not anonymous: the folder's test files share unity batches.
namespace totriangles_test
{
using namespace geotest;

// Vertex v of the source is at (v, 10 v, 0) with colour (v, 0, 0, 255)
// and weights (v, -v): where a triangle corner came from can be read off
// every attribute.
template <class Set>
QorPtr<Set> Source(uint32_t nVertices, const std::vector<uint16_t>& lengths, QorMFMember Set::*pLengths)
{
    QorPtr<Set> pGeo = New<Set>();
    std::vector<XCoord3f> coords;
    std::vector<XColor4ub> colors;
    std::vector<float> weights;
    for (uint32_t v = 0; v < nVertices; ++v)
    {
        coords.push_back({float(v), 10.0f * v, 0});
        colors.push_back({uint8_t(v), 0, 0, 255});
        weights.insert(weights.end(), {float(v), -float(v)});
    }
    pGeo->m_pCoordSet.Set(MakeSet<XCoord3fSet>(coords).Get());
    pGeo->m_pColorSet.Set(MakeSet<XColor4ubSet>(colors).Get());
    pGeo->m_pBiNormalSet.Set(MakeSet<XBinormal3fSet>(std::vector<XNormal3f>(nVertices)).Get());
    QorPtr<XWeightSet> pWeights = New<XWeightSet>();
    pWeights->m_uWeightCount = 2;
    SetArray(pWeights.Get(), &XWeightSet::m_Weight, weights);
    pGeo->m_pWeightSet.Set(pWeights.Get());
    SetArray(pGeo.Get(), pLengths, lengths);
    pGeo->m_uPrimitiveCount = static_cast<uint32_t>(lengths.size());
    return pGeo;
}

// Applies the action to a shape holding the geometry; returns the shape's
// geometry afterwards.
XContainer* Convert(XContainer* pGeometry, QorPtr<XShape>& pShape)
{
    pShape = New<XShape>();
    pShape->m_pGeometry.Set(pGeometry);
    QorPtr<IXToTriangleSetAction> pAction = Create<IXToTriangleSetAction>(CLSID_XToTriangleSetAction);
    EXPECT_EQ(pAction->Apply(pShape.Get()), S_OK);
    return pShape->m_pGeometry.Get();
}

// The source vertex of each corner, read from the coordinates, and checked
// against the colours and weights.
std::vector<uint32_t> CornerSources(XTriangleSet* pTris)
{
    const auto coords = GetArray<XCoord3f>(static_cast<XCoord3fSet*>(pTris->m_pCoordSet.Get()), &XCoord3fSet::m_Elements);
    const auto colors = GetArray<XColor4ub>(static_cast<XColor4ubSet*>(pTris->m_pColorSet.Get()), &XColor4ubSet::m_Elements);
    auto* pWeightSet = static_cast<XWeightSet*>(pTris->m_pWeightSet.Get());
    const auto weights = GetArray<float>(pWeightSet, &XWeightSet::m_Weight);
    EXPECT_EQ(pWeightSet->m_uWeightCount, 2u);
    std::vector<uint32_t> out;
    for (size_t i = 0; i < coords.size(); ++i)
    {
        const uint32_t v = static_cast<uint32_t>(coords[i].x);
        EXPECT_EQ(coords[i].y, 10.0f * v);
        EXPECT_EQ(colors.at(i).r, v);
        EXPECT_EQ(weights.at(2 * i + 1), -float(v));
        out.push_back(v);
    }
    return out;
}

TEST(ToTriangleSetAction, StripsAndFansBecomeTriangleLists)
{
    struct Case
    {
        const char* pszName;
        bool bFan;
        std::vector<uint16_t> lengths;
        std::vector<uint32_t> corners;
    } cases[] = {
        {"one strip of 4", false, {4}, {0, 1, 2, 1, 2, 3}},
        {"one fan of 5", true, {5}, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
        // The next primitive starts right after the last vertex of the one before.
        {"strips of 3 and 4", false, {3, 4}, {0, 1, 2, 3, 4, 5, 4, 5, 6}},
        {"fans of 4, 2 and 3", true, {4, 2, 3}, {0, 1, 2, 0, 2, 3, 6, 7, 8}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        uint32_t nVertices = 0;
        for (uint16_t L : c.lengths)
            nVertices += L;
        QorPtr<XContainer> pSource =
            c.bFan ? QorPtr<XContainer>(Source(nVertices, c.lengths, &XTriangleFanSet::m_FanLength).Get())
                   : QorPtr<XContainer>(Source(nVertices, c.lengths, &XTriangleStripSet::m_StripLength).Get());
        QorPtr<XShape> pShape;
        auto* pTris = QorDynamicCast<XTriangleSet>(Convert(pSource.Get(), pShape));
        ASSERT_TRUE(pTris);
        EXPECT_EQ(pTris->m_uPrimitiveCount, c.corners.size() / 3);
        EXPECT_EQ(CornerSources(pTris), c.corners);
        EXPECT_FALSE(pTris->m_pBiNormalSet.Get());
        EXPECT_FALSE(pTris->m_pNormalSet.Get()); // absent in the source: skipped
    }
}

TEST(ToTriangleSetAction, SetsItCannotConvertAreLeftAlone)
{
    QorPtr<XShape> pShape;
    // Already triangles.
    QorPtr<XTriangleSet> pTris = New<XTriangleSet>();
    EXPECT_EQ(Convert(pTris.Get(), pShape), pTris.Get());
    // Lengths naming more vertices than the sets hold.
    QorPtr<XTriangleStripSet> pLong = Source(4, {5}, &XTriangleStripSet::m_StripLength);
    EXPECT_EQ(Convert(pLong.Get(), pShape), pLong.Get());
    // A colour layout the indexer does not copy.
    QorPtr<XTriangleStripSet> pPacked = Source(4, {4}, &XTriangleStripSet::m_StripLength);
    pPacked->m_pColorSet.Set(MakeSet<XColor4444Set>(std::vector<XColor4444>(4)).Get());
    EXPECT_EQ(Convert(pPacked.Get(), pShape), pPacked.Get());
}

TEST(DataSetIndexer, CopiesValuesOfOneKindWithinBounds)
{
    QorPtr<XCoord3fSet> pSrc = MakeSet<XCoord3fSet>(std::vector<XCoord3f>{{1, 2, 3}, {4, 5, 6}});
    QorPtr<XCoord3fSet> pDest = New<XCoord3fSet>();
    QorPtr<XColor4fSet> pOther = MakeSet<XColor4fSet>(std::vector<XColor4f>(2));
    DataSetIndexer src, dest, other;
    src.SetDataSet(pSrc.Get());
    dest.SetDataSet(pDest.Get());
    other.SetDataSet(pOther.Get());
    EXPECT_EQ(src.GetType(), DataSetIndexer::kCoord3f);
    EXPECT_EQ(src.GetElementSize(), 12u);
    EXPECT_EQ(other.GetType(), DataSetIndexer::kColor4f);
    ASSERT_TRUE(dest.Resize(3));
    EXPECT_TRUE(dest.CopyValue(2, src, 1));
    EXPECT_EQ(GetArray<XCoord3f>(pDest.Get(), &XCoord3fSet::m_Elements)[2].z, 6.0f);

    AssertCatcher asserts;
    EXPECT_FALSE(dest.CopyValue(0, src, 2));
    EXPECT_FALSE(dest.CopyValue(3, src, 0));
    EXPECT_FALSE(dest.CopyValue(0, other, 0));
    EXPECT_TRUE(asserts.Saw("nSrcIndex < nSrcSize"));
    EXPECT_TRUE(asserts.Saw("nDestIndex < nDestSize"));
    EXPECT_TRUE(asserts.Saw("GetType() == rhs.GetType()"));
}
} // namespace totriangles_test

// The mesh builder: grouping, welding, output sets, the stream interface,
// and its limits (16-bit indices, bad units and weight counts, wrong state).
#include <gtest/gtest.h>

#include <random>

#ifdef QOR_HAVE_MESHOPTIMIZER
#include <meshoptimizer.h>
#endif

#include "GeometryTestSupport.h"
#include "aux/XMeshBuilder.h"
#include "support/AssertCatcher.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Skinning.h"

// Named, not anonymous: the folder's test files share unity batches.
namespace meshbuilder_test
{
using namespace geotest;

struct P3
{
    float x, y, z;
};

class MeshBuilderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pBuilder = Create<IXMeshBuilder>(CLSID_XMeshBuilder);
        ASSERT_TRUE(m_pBuilder);
        // Tolerances are process-wide: every test starts from the defaults.
        m_pBuilder->SetPositionTolerance(0.001f);
        m_pBuilder->SetNormalTolerance(0.001f);
        m_pBuilder->SetTexCoordTolerance(1.0f / 1024);
        m_pBuilder->SetWeightTolerance(0.01f);
        m_pBuilder->SetBuildMode(1);
    }

    void Polygon(std::initializer_list<P3> corners)
    {
        m_pBuilder->BeginPolygon();
        for (const P3& p : corners)
            m_pBuilder->Vertex(p.x, p.y, p.z);
        m_pBuilder->EndPolygon();
    }

    XIndexedGeoSet* Set(uint32_t i, bool* pbTransparent = nullptr)
    {
        return static_cast<XIndexedGeoSet*>(m_pBuilder->GetGeoSet(i, pbTransparent));
    }

    static std::vector<uint16_t> Indices(XIndexedGeoSet* pGeo)
    {
        return GetArray<uint16_t>(static_cast<XIndexSet*>(pGeo->m_pIndexSet.Get()), &XIndexSet::m_Index);
    }

    static std::vector<XCoord3f> Coords(XGeoSet* pGeo)
    {
        return GetArray<XCoord3f>(static_cast<XCoord3fSet*>(pGeo->m_pCoordSet.Get()), &XCoord3fSet::m_Elements);
    }

    QorPtr<IXMeshBuilder> m_pBuilder;
};

TEST_F(MeshBuilderTest, PolygonsBecomeTriangleFansAroundTheirFirstCorner)
{
    m_pBuilder->DisableOption(IXMeshBuilder::kOptionFans);
    Polygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    Polygon({{5, 0, 0}, {6, 0, 0}}); // two corners: nothing
    m_pBuilder->Vertex(100, 100, 100); // outside a polygon: widens the box only
    ASSERT_EQ(m_pBuilder->Build(), 1u);
    EXPECT_EQ(m_pBuilder->GetPolygonCount(), 2u);
    XIndexedGeoSet* pGeo = Set(0);
    ASSERT_TRUE(QorIsKindOf<XIndexedTriangleSet>(pGeo));
    EXPECT_EQ(pGeo->m_uPrimitiveCount, 2u);
    EXPECT_EQ(Indices(pGeo), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(Coords(pGeo).size(), 4u);
    EXPECT_EQ(pGeo->GetInternalFlags() & 1u, 1u);

    // With the fan option the same polygon is one fan of four.
    m_pBuilder->EnableOption(IXMeshBuilder::kOptionFans);
    ASSERT_EQ(m_pBuilder->Build(), 1u);
    auto* pFan = QorDynamicCast<XIndexedTriangleFanSet>(Set(0));
    ASSERT_TRUE(pFan);
    EXPECT_EQ(pFan->m_uPrimitiveCount, 1u);
    EXPECT_EQ(GetArray<uint16_t>(pFan, &XIndexedTriangleFanSet::m_FanLength), (std::vector<uint16_t>{4}));
    EXPECT_EQ(Indices(pFan), (std::vector<uint16_t>{0, 1, 2, 3}));
}

TEST_F(MeshBuilderTest, TransparentPolygonsGetTheirOwnSetUnlessSingleGroup)
{
    for (int nSingle : {0, 1})
    {
        m_pBuilder->Reset();
        m_pBuilder->SetBuildMode(1);
        m_pBuilder->SetSingleGroup(nSingle);
        Polygon({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        m_pBuilder->BeginPolygon();
        m_pBuilder->Vertex(0, 0, 1);
        m_pBuilder->Color(1, 1, 1, 0.5f);
        m_pBuilder->Vertex(1, 0, 1);
        m_pBuilder->Color(1, 1, 1, 1);
        m_pBuilder->Vertex(0, 1, 1);
        m_pBuilder->EndPolygon();
        bool bTransparent = true;
        if (nSingle)
        {
            ASSERT_EQ(m_pBuilder->Build(), 1u);
            EXPECT_EQ(Set(0, &bTransparent)->m_uPrimitiveCount, 2u);
            EXPECT_FALSE(bTransparent);
            continue;
        }
        ASSERT_EQ(m_pBuilder->Build(), 2u);
        XGeoSet* pFirst = Set(0, &bTransparent);
        EXPECT_FALSE(bTransparent);
        Set(1, &bTransparent);
        EXPECT_TRUE(bTransparent);
        // A second build remakes the same sets in the same order.
        ASSERT_EQ(m_pBuilder->Build(), 2u);
        EXPECT_NE(Set(0), pFirst);
        EXPECT_EQ(Coords(Set(0))[2].y, 1.0f);
        Set(1, &bTransparent);
        EXPECT_TRUE(bTransparent);
    }
}

// Two triangles sharing an edge, the second one's shared corners moved:
// how many vertices the set keeps says what welded.
TEST_F(MeshBuilderTest, WeldsWithinTolerancesInTheVertexsOwnBucket)
{
    struct Case
    {
        const char* pszName;
        P3 shift;        // added to the second triangle's copies of the shared corners
        float fAlpha;    // alpha of the second triangle
        uint32_t nVerts; // welded vertex count
    } cases[] = {
        {"exact", {0, 0, 0}, 1.0f, 4},
        {"0.0005 along y welds", {0, 0.0005f, 0}, 1.0f, 4},
        {"0.002 along y stays apart", {0, 0.002f, 0}, 1.0f, 6},
        {"alpha differs", {0, 0, 0}, 0.5f, 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        m_pBuilder->Reset();
        m_pBuilder->SetBuildMode(1);
        m_pBuilder->SetSingleGroup(1);
        Polygon({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        m_pBuilder->BeginPolygon();
        m_pBuilder->Color(1, 1, 1, c.fAlpha);
        m_pBuilder->Vertex(1 + c.shift.x, 0 + c.shift.y, c.shift.z);
        m_pBuilder->Vertex(1, 1, 0);
        m_pBuilder->Vertex(0 + c.shift.x, 1 + c.shift.y, c.shift.z);
        m_pBuilder->EndPolygon();
        ASSERT_EQ(m_pBuilder->Build(), 1u);
        EXPECT_EQ(Coords(Set(0)).size(), c.nVerts);
    }
}

// Three corners of one line along y, tolerance 0.001: A and B are too far
// apart to weld, C is within reach of both. C takes A, the earlier pool
// vertex, even though B sits in C's own grid cell; and corners a hair apart
// in neighbouring x buckets never weld.
TEST_F(MeshBuilderTest, FirstMatchingPoolVertexWinsAndNeighbouringBucketsStayApart)
{
    m_pBuilder->SetSingleGroup(1);
    Polygon({{0, 0.00095f, 0}, {0, 0.00201f, 0}, {0, 0.0015f, 0}});
    Polygon({{0.9999f, 5, 0}, {1.0001f, 5, 0}, {3, 6, 0}});
    Polygon({{256, 7, 0}, {256, 8, 0}, {256, 9, 0}}); // x extent 0..256: one bucket per unit
    ASSERT_EQ(m_pBuilder->Build(), 1u);
    const std::vector<uint16_t> idx = Indices(Set(0));
    ASSERT_EQ(idx.size(), 9u);
    EXPECT_EQ(idx[2], idx[0]);
    EXPECT_NE(idx[1], idx[0]);
    EXPECT_NE(idx[3], idx[4]);
}

TEST_F(MeshBuilderTest, OutputFlagsChooseTheVertexSets)
{
    Polygon({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    ASSERT_EQ(m_pBuilder->Build(), 1u);
    XGeoSet* pGeo = Set(0);
    EXPECT_TRUE(QorIsKindOf<XCoord3fSet>(pGeo->m_pCoordSet.Get()));
    EXPECT_TRUE(QorIsKindOf<XBinormal3fSet>(pGeo->m_pBiNormalSet.Get()));
    EXPECT_TRUE(QorIsKindOf<XTangent3fSet>(pGeo->m_pTangentSet.Get()));
    EXPECT_FALSE(pGeo->m_pNormalSet.Get() || pGeo->m_pColorSet.Get() || pGeo->m_pTexCoordSet.Get() ||
                 pGeo->m_pWeightSet.Get());

    m_pBuilder->Reset();
    m_pBuilder->SetBuildMode(1);
    for (uint32_t uBit : {IXMeshBuilder::kOutputNormals, IXMeshBuilder::kOutputColors, IXMeshBuilder::kOutputTexUnit0})
        m_pBuilder->EnableOutput(uBit);
    m_pBuilder->BeginPolygon();
    m_pBuilder->Normal(0, 0, 1);
    m_pBuilder->Color(0.2f, 0.5f, 1.5f, 1.0f); // blue clamped to 1
    m_pBuilder->TexCoord(0.25f, 0.75f, 0);
    m_pBuilder->TexCoord(9, 9, 1);
    for (float x : {0.0f, 1.0f, 2.0f})
        m_pBuilder->Vertex(x, x * x, 0);
    m_pBuilder->EndPolygon();
    ASSERT_EQ(m_pBuilder->Build(), 1u);
    pGeo = Set(0);
    const auto normals = GetArray<XNormal3f>(static_cast<XNormal3fSet*>(pGeo->m_pNormalSet.Get()),
                                             &XNormal3fSet::m_Elements);
    ASSERT_EQ(normals.size(), 3u);
    EXPECT_EQ(normals[1].z, 1.0f);
    const auto colors = GetArray<XColor4ub>(static_cast<XColor4ubSet*>(pGeo->m_pColorSet.Get()),
                                            &XColor4ubSet::m_Elements);
    ASSERT_EQ(colors.size(), 3u);
    EXPECT_EQ(colors[0].r, 51);  // 0.2 * 255 + 0.5 = 51.5
    EXPECT_EQ(colors[0].g, 128); // 127.5 + 0.5
    EXPECT_EQ(colors[0].b, 255);
    auto* pTex = QorDynamicCast<XTexCoord2fSet>(pGeo->m_pTexCoordSet.Get());
    ASSERT_TRUE(pTex);
    EXPECT_EQ(GetArray<XCoord2f>(pTex, &XTexCoord2fSet::m_Elements)[2].y, 0.75f);

    // Two active units keep both sets in a multi set.
    m_pBuilder->EnableOutput(IXMeshBuilder::kOutputTexUnit0 + 1);
    ASSERT_EQ(m_pBuilder->Build(), 1u);
    auto* pMulti = QorDynamicCast<XMultiTexCoordSet>(Set(0)->m_pTexCoordSet.Get());
    ASSERT_TRUE(pMulti);
    ASSERT_EQ(pMulti->m_TexCoordSets.GetCount(), 2u);
    auto* pUnit1 = static_cast<XTexCoord2fSet*>(pMulti->m_TexCoordSets.Elements<XContainer*>()[1]);
    EXPECT_EQ(GetArray<XCoord2f>(pUnit1, &XTexCoord2fSet::m_Elements)[0].x, 9.0f);
}

TEST_F(MeshBuilderTest, WeightsAreCopiedPerVertexAndBadCountsOrUnitsAreIgnored)
{
    m_pBuilder->SetWeightCount(2);
    AssertCatcher asserts;
    m_pBuilder->BeginPolygon();
    const float w[3] = {0.25f, 0.75f, 9.0f};
    m_pBuilder->Weights(w, 2);
    EXPECT_EQ(m_pBuilder->Weights(w, 3), E_INVALIDARG); // more than the weight count
    EXPECT_EQ(m_pBuilder->TexCoord(5, 5, 2), E_INVALIDARG);
    EXPECT_EQ(m_pBuilder->SetWeightCount(-1), E_INVALIDARG);
    m_pBuilder->Vertex(0, 0, 0);
    m_pBuilder->WeightsFromList({0.5f}); // short: the missing weight is zero
    m_pBuilder->Vertex(1, 0, 0);
    m_pBuilder->Vertex(0, 1, 0);
    m_pBuilder->EndPolygon();
    EXPECT_TRUE(asserts.Saw("nTexUnit < kTU"));
    ASSERT_EQ(m_pBuilder->Build(), 1u);
    auto* pWeights = QorDynamicCast<XWeightSet>(Set(0)->m_pWeightSet.Get());
    ASSERT_TRUE(pWeights);
    EXPECT_EQ(pWeights->m_uWeightCount, 2u);
    EXPECT_EQ(GetArray<float>(pWeights, &XWeightSet::m_Weight),
              (std::vector<float>{0.25f, 0.75f, 0.5f, 0.0f, 0.5f, 0.0f}));
}

TEST_F(MeshBuilderTest, BuildMakesNothingInBuildModeZeroOrWithAPolygonOpen)
{
    m_pBuilder->Reset(); // build mode 0
    Polygon({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    EXPECT_EQ(m_pBuilder->Build(), 0u);

    m_pBuilder->Reset();
    m_pBuilder->SetBuildMode(1);
    Polygon({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    ASSERT_EQ(m_pBuilder->Build(), 1u);
    m_pBuilder->BeginPolygon();
    m_pBuilder->Vertex(3, 3, 3);
    AssertCatcher asserts;
    EXPECT_EQ(m_pBuilder->Build(), 0u);
    EXPECT_TRUE(asserts.Saw("m_eState == kStateIdle"));
    EXPECT_EQ(m_pBuilder->GetGeoSetCount(), 0u);
    EXPECT_EQ(m_pBuilder->GetGeoSet(0, nullptr), nullptr);
}

TEST_F(MeshBuilderTest, StreamMakesOneTriangleForEveryThreeVertices)
{
    IXGeometryInputStream* pStream = nullptr;
    ASSERT_EQ(QorQueryInterface(m_pBuilder.Get(), &pStream), S_OK);
    QorPtr<IXGeometryInputStream> held(pStream);
    pStream->Release();
    EXPECT_EQ(pStream->BeginPrimitives(4), E_FAIL);
    pStream->BeginStream(0);
    pStream->DeclareAttribute(kGeoAttrPosition, 0, 3);
    pStream->DeclareAttribute(kGeoAttrColor, 0, 4);
    pStream->DeclareAttribute(kGeoAttrWeights, 0, 1);
    ASSERT_EQ(pStream->BeginPrimitives(0), S_OK);
    for (int v = 0; v < 6; ++v)
    {
        const float pos[3] = {static_cast<float>(v % 3), static_cast<float>(v / 3), 0};
        const float color[4] = {1, 0, 0, 1};
        const float weight[1] = {0.5f};
        pStream->SetAttribute(kGeoAttrPosition, 0, pos);
        pStream->SetAttribute(kGeoAttrColor, 0, color);
        pStream->SetAttribute(kGeoAttrWeights, 0, weight);
        pStream->EmitVertex();
    }
    pStream->EndPrimitives();
    AssertCatcher asserts;
    const float junk[4] = {};
    EXPECT_EQ(pStream->SetAttribute(7, 0, junk), E_INVALIDARG);
    EXPECT_EQ(m_pBuilder->GetPolygonCount(), 2u);
    ASSERT_EQ(m_pBuilder->Build(), 1u);
    EXPECT_EQ(Set(0)->m_uPrimitiveCount, 2u);
    EXPECT_TRUE(QorIsKindOf<XWeightSet>(Set(0)->m_pWeightSet.Get()));

    // Four vertices leave a partial triangle behind.
    pStream->BeginPrimitives(0);
    for (int v = 0; v < 4; ++v)
        pStream->EmitVertex();
    pStream->EndPrimitives();
    EXPECT_TRUE(asserts.Saw("mVertexCount==0"));
}

#ifdef QOR_HAVE_MESHOPTIMIZER
// The welded index list of corners that are exact copies of a few distinct
// ones (spaced far beyond the tolerances) must be the remap an independent
// de-duplication computes: first occurrences numbered in order. Both a
// random cloud and a wall at constant x (every corner in one x bucket).
TEST_F(MeshBuilderTest, WeldingMatchesAnIndependentDeduplication)
{
    struct Corner
    {
        float pos[3];
        float normal[3];
        float uv[2];
    };
    for (bool bWall : {false, true})
    {
        SCOPED_TRACE(bWall ? "wall" : "cloud");
        std::mt19937 rng(bWall ? 7 : 3);
        std::uniform_int_distribution<int> grid(0, 40);
        std::vector<Corner> distinct(600);
        for (size_t i = 0; i < distinct.size(); ++i)
        {
            Corner& c = distinct[i];
            const float a = grid(rng) * 0.25f, b = grid(rng) * 0.25f, d = grid(rng) * 0.25f;
            c = {{bWall ? 2.0f : a, b, d}, {0, 0, (i % 2) ? 1.0f : -1.0f}, {(i % 3) * 0.5f, 0}};
        }
        std::uniform_int_distribution<size_t> pick(0, distinct.size() - 1);
        std::vector<Corner> corners(3 * 2000);
        for (Corner& c : corners)
            c = distinct[pick(rng)];

        m_pBuilder->Reset();
        m_pBuilder->SetBuildMode(1);
        m_pBuilder->SetSingleGroup(1);
        m_pBuilder->EnableOutput(IXMeshBuilder::kOutputNormals);
        m_pBuilder->EnableOutput(IXMeshBuilder::kOutputTexUnit0);
        for (size_t i = 0; i < corners.size(); i += 3)
        {
            m_pBuilder->BeginPolygon();
            for (size_t k = i; k < i + 3; ++k)
            {
                m_pBuilder->Normal(corners[k].normal[0], corners[k].normal[1], corners[k].normal[2]);
                m_pBuilder->TexCoord(corners[k].uv[0], corners[k].uv[1], 0);
                m_pBuilder->Vertex(corners[k].pos[0], corners[k].pos[1], corners[k].pos[2]);
            }
            m_pBuilder->EndPolygon();
        }
        ASSERT_EQ(m_pBuilder->Build(), 1u);

        std::vector<unsigned int> remap(corners.size());
        const size_t nUnique = meshopt_generateVertexRemap(remap.data(), nullptr, corners.size(), corners.data(),
                                                           corners.size(), sizeof(Corner));
        const std::vector<uint16_t> idx = Indices(Set(0));
        EXPECT_EQ(Coords(Set(0)).size(), nUnique);
        ASSERT_EQ(idx.size(), remap.size());
        EXPECT_TRUE(std::equal(idx.begin(), idx.end(), remap.begin()));
    }
}
#endif

// Corners scattered within a few tolerances of a handful of centres, on a
// wall and in a cloud: the builder's welded indices must equal those of the
// plain definition, a scan of the corner's x bucket in pool order taking
// the first vertex within the position tolerance.
TEST_F(MeshBuilderTest, WeldingEqualsAScanOfTheBucketInPoolOrder)
{
    for (bool bWall : {false, true})
    {
        SCOPED_TRACE(bWall ? "wall" : "cloud");
        std::mt19937 rng(bWall ? 11 : 12);
        std::uniform_real_distribution<float> jitter(-0.0012f, 0.0012f);
        std::uniform_int_distribution<int> centre(0, 30);
        std::vector<P3> corners(3 * 3000);
        for (P3& c : corners)
        {
            const int k = centre(rng);
            c = {bWall ? 1.0f : 0.01f * k + jitter(rng), 0.01f * (k % 7) + jitter(rng), 0.01f * (k / 7) + jitter(rng)};
        }
        m_pBuilder->Reset();
        m_pBuilder->SetBuildMode(1);
        m_pBuilder->SetSingleGroup(1);
        for (size_t i = 0; i < corners.size(); i += 3)
            Polygon({corners[i], corners[i + 1], corners[i + 2]});
        ASSERT_EQ(m_pBuilder->Build(), 1u);

        float fMin = corners[0].x, fMax = corners[0].x;
        for (const P3& c : corners)
            fMin = std::min(fMin, c.x), fMax = std::max(fMax, c.x);
        const float fCell = (fMax - fMin) * (1.0f / 256);
        const float fTolSq = 0.001f * 0.001f;
        std::vector<P3> pool;
        std::vector<uint32_t> bucketOf, expected;
        for (const P3& c : corners)
        {
            const float f = (c.x - fMin) / fCell;
            const uint32_t n = !(f < 255.0f) ? 255u : f < 0.0f ? 0u : static_cast<uint32_t>(f);
            uint32_t w = static_cast<uint32_t>(pool.size());
            for (uint32_t i = 0; i < pool.size(); ++i)
            {
                const float dx = pool[i].x - c.x, dy = pool[i].y - c.y, dz = pool[i].z - c.z;
                if (bucketOf[i] == n && dx * dx + dy * dy + dz * dz <= fTolSq)
                {
                    w = i;
                    break;
                }
            }
            if (w == pool.size())
            {
                pool.push_back(c);
                bucketOf.push_back(n);
            }
            expected.push_back(w);
        }
        const std::vector<uint16_t> idx = Indices(Set(0));
        EXPECT_EQ(Coords(Set(0)).size(), pool.size());
        ASSERT_EQ(idx.size(), expected.size());
        EXPECT_TRUE(std::equal(idx.begin(), idx.end(), expected.begin()));
        EXPECT_LT(pool.size(), corners.size() / 2); // the case does weld
    }
}

// More welded vertices than 16-bit indices address: the group is split into
// sets of at most 65536 vertices, polygons kept whole and in order.
TEST_F(MeshBuilderTest, MoreThan65536VerticesSplitIntoSeveralSets)
{
    m_pBuilder->SetSingleGroup(1);
    constexpr uint32_t kTriangles = 23000; // 69000 distinct corners
    for (uint32_t t = 0; t < kTriangles; ++t)
    {
        const float y = static_cast<float>(t);
        Polygon({{0, y, 0}, {1, y, 0}, {0, y, 1}});
    }
    const uint32_t nSets = m_pBuilder->Build();
    ASSERT_EQ(nSets, 2u);
    uint32_t t = 0;
    for (uint32_t s = 0; s < nSets; ++s)
    {
        XIndexedGeoSet* pGeo = Set(s);
        const auto coords = Coords(pGeo);
        const auto idx = Indices(pGeo);
        EXPECT_LE(coords.size(), 65536u);
        ASSERT_EQ(idx.size(), 3u * pGeo->m_uPrimitiveCount);
        for (uint32_t i = 0; i < idx.size(); i += 3, ++t)
        {
            ASSERT_LT(idx[i + 2], coords.size());
            EXPECT_EQ(coords[idx[i]].y, static_cast<float>(t));
            EXPECT_EQ(coords[idx[i + 1]].x, 1.0f);
            EXPECT_EQ(coords[idx[i + 2]].z, 1.0f);
        }
    }
    EXPECT_EQ(t, kTriangles);
}
} // namespace meshbuilder_test

// The bound action: spheres merged up the graph, moved by transforms, the
// total box in the root's space, and boxes of programmable positions that
// never read past their data.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "XsTestSupport.h"
#include "support/AssertCatcher.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Bound.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Lights.h"
#include "xs/XS_Main.h"
#include "xs/XS_PsGeometry.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"

namespace bound_test
{
// A shape whose two points lie at x = c - 1 and x = c + 1: its sphere is
// centred at (c, 0, 0) with radius 1.
XShape* UnitShape(float c)
{
    // Each parent takes its own reference in Set, so the local one is released straight after. The
    // shape itself goes back with one reference, which the caller must hand on or release.
    XShape* pShape = XsNew<XShape>();
    XTriangleSet* pGeo = XsNew<XTriangleSet>();
    XCoord3fSet* pCoords = XsNew<XCoord3fSet>();
    XCoord3f* p = QorMFGetWritableData<XCoord3f>(pCoords, &XCoord3fSet::m_Elements, nullptr, 2);
    p[0] = {c - 1.0f, 0.0f, 0.0f};
    p[1] = {c + 1.0f, 0.0f, 0.0f};
    pGeo->m_pCoordSet.Set(pCoords);
    pCoords->Release();
    pShape->m_pGeometry.Set(pGeo);
    pGeo->Release();
    return pShape;
}

// A negative radius stands for no sphere, so tests of unbounded nodes compare Radius directly
// instead of coming through here.
void ExpectSphere(const XBoundSphere& s, float x, float y, float z, float r)
{
    EXPECT_NEAR(s.x, x, 1e-4f);
    EXPECT_NEAR(s.y, y, 1e-4f);
    EXPECT_NEAR(s.z, z, 1e-4f);
    EXPECT_NEAR(s.Radius, r, 1e-4f);
}

// Components 0 to 2 in a failure message are the minimum corner and 3 to 5 the maximum, each in x,
// y, z order.
void ExpectBox(const XBoundBox& b, float x0, float y0, float z0, float x1, float y1, float z1)
{
    const float aGot[] = {b.min_x, b.min_y, b.min_z, b.max_x, b.max_y, b.max_z};
    const float aWant[] = {x0, y0, z0, x1, y1, z1};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(aGot[i], aWant[i], 1e-3f) << "component " << i;
}

class XsBound : public ::testing::Test
{
protected:
    void SetUp() override
    {
        XActionClass::InitialiseActionSystem();
        // Counted after the action system is up and before the action exists, so TearDown has to
        // release the action before it compares the counts.
        m_nLiveBefore = XsLiveObjects();
        m_pBound = XBoundAction::Create();
        ASSERT_NE(m_pBound, nullptr);
    }
    void TearDown() override
    {
        m_pBound->Release();
        EXPECT_EQ(XsLiveObjects(), m_nLiveBefore);
    }
    uint32_t m_nLiveBefore = 0;
    XBoundAction* m_pBound = nullptr;
};

TEST_F(XsBound, GroupsTakeTheUnionOfTheirChildren)
{
    XGroup* pRoot = XsNew<XGroup>();
    // XsAdopt leaves the root as owner, so pA and pB are borrowed pointers that must not be used
    // after the root is released at the end.
    XShape* pA = XsAdopt(pRoot, UnitShape(0.0f));
    XShape* pB = XsAdopt(pRoot, UnitShape(4.0f));
    // Added after both shapes on purpose: the box check below relies on the shapes having been
    // bounded by the time this group is reached.
    XGroup* pEmpty = XsAdopt(pRoot, XsNew<XGroup>());
    // A group holding only a light gets no sphere from what was bounded
    // before it.
    XGroup* pLit = XsAdopt(pRoot, XsNew<XGroup>());
    XsAdopt(pLit, XsNew<XPointLight>());
    ASSERT_EQ(m_pBound->Apply(pRoot), S_OK);

    ExpectSphere(pA->m_Bounds, 0, 0, 0, 1);
    ExpectSphere(pB->m_Bounds, 4, 0, 0, 1);
    // The child spheres span x from -1 to 1 and from 3 to 5, so their union runs from -1 to 5:
    // centre 2, radius 3. The empty and the lit group add nothing to it.
    ExpectSphere(pRoot->m_Bounds, 2, 0, 0, 3);
    ExpectSphere(m_pBound->GetSphere(), 2, 0, 0, 3);
    EXPECT_EQ(pEmpty->m_Bounds.Radius, -1.0f);
    EXPECT_LT(pLit->m_Bounds.Radius, 0.0f);
    ExpectBox(m_pBound->GetTotalBox(), -1, 0, 0, 5, 0, 0);
    // A geometry's box covers its own points alone, 3 to 5 here, unlike the total box, which has
    // gathered both shapes.
    ExpectBox(static_cast<XGeometry*>(pB->m_pGeometry.Get())->m_BoundBox, 3, 0, 0, 5, 0, 0);
    // A node bounded late holds everything bounded so far in its box.
    ExpectBox(pEmpty->m_BoundBox, -1, 0, 0, 5, 0, 0);
    pRoot->Release();
}

TEST_F(XsBound, TransformsMoveTheGroupSphereAndTheTotalBox)
{
    XGroup* pRoot = XsNew<XGroup>();
    XGroup* pMoved = XsAdopt(pRoot, XsNew<XGroup>());
    XTransform* pTransform = XsNew<XTransform>();
    // The setter also marks the transform as changed, and without that mark the traversal would
    // keep the stored matrix.
    pTransform->SetTranslate(10.0f, 0.0f, 0.0f);
    pMoved->SetCore(pTransform);
    pTransform->Release();
    XShape* pShape = XsAdopt(pMoved, UnitShape(0.0f));
    ASSERT_EQ(m_pBound->Apply(pRoot), S_OK);

    // The shape keeps its own space; its group lands in the root's.
    ExpectSphere(pShape->m_Bounds, 0, 0, 0, 1);
    ExpectSphere(pMoved->m_Bounds, 10, 0, 0, 1);
    // The root has no core, so it takes over its child's sphere as it stands, already moved to x =
    // 10.
    ExpectSphere(pRoot->m_Bounds, 10, 0, 0, 1);
    ExpectBox(m_pBound->GetTotalBox(), 9, 0, 0, 11, 0, 0);
    ExpectBox(static_cast<XGeometry*>(pShape->m_pGeometry.Get())->m_BoundBox, -1, 0, 0, 1, 0, 0);
    pRoot->Release();
}

TEST_F(XsBound, CoordinateLayoutsAndInterleavedSets)
{
    XGroup* pRoot = XsNew<XGroup>();
    // 16-bit coordinates scaled per axis (value x scale / 32768), and by a
    // power of two.
    XShape* pScaled = XsAdopt(pRoot, XsNew<XShape>());
    XTriangleSet* pGeo = XsNew<XTriangleSet>();
    XCoord3sSet_4fScale* pScaledCoords = XsNew<XCoord3sSet_4fScale>();
    // The fourth scale is deliberately large: only the first three belong to an axis, and a use of
    // 100 would show in the box.
    pScaledCoords->m_Scale = {2.0f, 4.0f, 8.0f, 100.0f};
    XCoord3s* ps = QorMFGetWritableData<XCoord3s>(pScaledCoords, &XCoord3sSet_4fScale::m_Elements, nullptr, 2);
    ps[0] = {16384, -16384, 32767};
    ps[1] = {0, 0, 0};
    pGeo->m_pCoordSet.Set(pScaledCoords);
    pScaledCoords->Release();
    pScaled->m_pGeometry.Set(pGeo);
    pGeo->Release();

    XShape* pFixed = XsAdopt(pRoot, XsNew<XShape>());
    pGeo = XsNew<XTriangleSet>();
    XCoord3sSet_1uScale* pFixedCoords = XsNew<XCoord3sSet_1uScale>();
    // Four fractional bits divide by 16, so 48, 16 and -32 become 3, 1 and -2. With a single point
    // the box has equal corners.
    pFixedCoords->m_uFractionalBits = 4;
    ps = QorMFGetWritableData<XCoord3s>(pFixedCoords, &XCoord3sSet_1uScale::m_Elements, nullptr, 1);
    ps[0] = {48, 16, -32};
    pGeo->m_pCoordSet.Set(pFixedCoords);
    pFixedCoords->Release();
    pFixed->m_pGeometry.Set(pGeo);
    pGeo->Release();

    XShape* pInterleaved = XsAdopt(pRoot, XsNew<XShape>());
    XInterleavedGeoSet* pInter = XsNew<XInterleavedGeoSet>();
    pInterleaved->m_pGeometry.Set(pInter);
    pInter->Release();

    ASSERT_EQ(m_pBound->Apply(pRoot), S_OK);
    // x is 16384 * 2 / 32768 = 1, y is -16384 * 4 / 32768 = -2 and z is 32767 * 8 / 32768 =
    // 7.99975586. The second point, at the origin, supplies the other corner values.
    ExpectBox(static_cast<XGeometry*>(pScaled->m_pGeometry.Get())->m_BoundBox, 0, -2, 0, 1, 0, 7.99975586f);
    ExpectBox(static_cast<XGeometry*>(pFixed->m_pGeometry.Get())->m_BoundBox, 3, 1, -2, 3, 1, -2);
    // The interleaved set was given no data, and its box is a fixed one reaching 10000 each way on
    // every axis.
    ExpectBox(pInter->m_BoundBox, -10000, -10000, -10000, 10000, 10000, 10000);
    pRoot->Release();
}

// A programmable shape with one position stream.
struct PsShapeFixture
{
    // The fixture keeps its own reference to all three objects beside those the graph holds, so
    // tests can edit the stream directly. Declare it in an inner block, so that it is gone before
    // TearDown counts live objects.
    XPsShape* pShape = XsNew<XPsShape>();
    XPsGeoSet* pGeo = XsNew<XPsGeoSet>();
    XPsVertexDataSet* pStream = XsNew<XPsVertexDataSet>();

    PsShapeFixture()
    {
        pStream->m_eUsageType = kPsVertexStreamUsage_Position;
        QorMFAppendRef(pGeo, &XPsGeoSet::m_VertexData, pStream);
        pShape->m_pGeometry.Set(pGeo);
    }
    ~PsShapeFixture()
    {
        pStream->Release();
        pGeo->Release();
        pShape->Release();
    }
    void SetData(const void* pData, uint32_t nBytes)
    {
        uint8_t* p = QorMFGetWritableData<uint8_t>(pStream, &XPsVertexDataSet::m_Data, nullptr, nBytes);
        std::memcpy(p, pData, nBytes);
    }
    // Builds the chain from shape to shader to uniform instance to matrix. The x, y and z scales
    // sit in m11, m21 and m31, and the other elements are left as created.
    void SetDequant(float x, float y, float z)
    {
        XPsShaderInstance* pShader = XsNew<XPsShaderInstance>();
        XUniformMatrix4f* pMatrix = XsNew<XUniformMatrix4f>();
        pMatrix->m_strName = "deQuantValues";
        pMatrix->m_Value.m11 = x;
        pMatrix->m_Value.m21 = y;
        pMatrix->m_Value.m31 = z;
        XUniformInstance* pInstance = XsNew<XUniformInstance>();
        pInstance->SetContents(pMatrix);
        pMatrix->Release();
        QorMFAppendRef(pShader, &XPsShaderInstance::m_Uniforms, pInstance);
        pInstance->Release();
        pShape->m_pShader.Set(pShader);
        pShader->Release();
    }
};

TEST_F(XsBound, ProgrammablePositionsStayInsideTheirData)
{
    {
        // Two whole float vertices and a stray tail, though the stream
        // claims a hundred: only the two are read.
        PsShapeFixture f;
        f.pStream->m_nFormat = 5126;
        f.pStream->m_nDimensions = 3;
        f.pStream->m_nElementCount = 100;
        // These 29 bytes hold two vertices of 12 bytes and 5 left over. A third vertex started
        // from the zero tail would pull the lowest y from 2 down to 0.
        std::vector<uint8_t> bytes(2 * 12 + 5, 0);
        const float a[6] = {1, 2, 3, -1, 5, 0};
        std::memcpy(bytes.data(), a, sizeof(a));
        f.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
        ASSERT_EQ(m_pBound->Apply(f.pShape), S_OK);
        ExpectBox(m_pBound->GetBox(), -1, 2, 0, 1, 5, 3);
        // No transform lies above the shape, so the box in its own space and the total box agree.
        ExpectBox(m_pBound->GetTotalBox(), -1, 2, 0, 1, 5, 3);
        EXPECT_GT(f.pShape->m_Bounds.Radius, 0.0f);
    }
    {
        // 16-bit positions, four to a vertex, dequantised by the shader's
        // values; the count limits what is read too.
        PsShapeFixture f;
        f.SetDequant(2.0f, 4.0f, 8.0f);
        f.pStream->m_nFormat = 5122;
        f.pStream->m_nDimensions = 4;
        // Were the second vertex read as well, its x of 30000 * 2 / 32768, about 1.83, would widen
        // the box past 1.
        f.pStream->m_nElementCount = 1;
        const int16_t a[8] = {16384, -16384, 32767, 0, 30000, 30000, 30000, 0};
        f.SetData(a, sizeof(a));
        ASSERT_EQ(m_pBound->Apply(f.pShape), S_OK);
        ExpectBox(m_pBound->GetBox(), 1, -2, 7.99975586f, 1, -2, 7.99975586f);
    }
    {
        // A dimension with no layout is reported and adds nothing.
        PsShapeFixture f;
        f.pStream->m_nFormat = 5126;
        f.pStream->m_nDimensions = 2;
        const float a[4] = {1, 2, 3, 4};
        f.SetData(a, sizeof(a));
        // Has to exist before Apply runs, since the report is raised during the traversal, which
        // still returns S_OK.
        AssertCatcher catcher;
        ASSERT_EQ(m_pBound->Apply(f.pShape), S_OK);
        EXPECT_TRUE(catcher.Saw("don't know how to deal with this dimension of position set"));
        // The same action has already bounded two other shapes in this test, so an empty total box
        // also shows that each Apply starts afresh.
        EXPECT_TRUE(m_pBound->GetTotalBox().IsEmpty());
        EXPECT_LT(f.pShape->m_Bounds.Radius, 0.0f);
    }
}
} // namespace bound_test

// The flatten action and the update-detail-centres action over small
// graphs. Folded points and normals are checked against an independent
// transform (GLM, column vectors: points by the matrix, normals by its
// inverse transpose); collapsing against the order the children must end
// in; the keep flag, shared sub-graphs and a graph filter's double Begin.
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <vector>

#include "XsTestSupport.h"
#include "support/AssertCatcher.h"
#include "xs/XS_Core.h"
#include "xs/XS_DetailCenters.h"
#include "xs/XS_Flatten.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_GraphFilter.h"
#include "xs/XS_Main.h"

namespace flatten_test
{
constexpr uint8_t kKeep = 0x08;

class XsFlatten : public ::testing::Test
{
protected:
    void SetUp() override
    {
        XActionClass::InitialiseActionSystem();
        m_nLiveBefore = XsLiveObjects();
    }
    void TearDown() override { EXPECT_EQ(XsLiveObjects(), m_nLiveBefore); }

    static void Flatten(XContainer* pRoot, uint32_t uOptions)
    {
        XFlattenAction* p = XFlattenAction::Create();
        ASSERT_NE(p, nullptr);
        p->SetFlattenOptions(uOptions);
        EXPECT_EQ(p->Apply(pRoot), S_OK);
        p->Release();
    }

    uint32_t m_nLiveBefore = 0;
};

XGroup* MatrixGroup(XInteriorNode* pParent, const XMatrix43f& m, uint8_t uCoreFlags = 0)
{
    XGroup* pGroup = XsAdopt(pParent, XsNew<XGroup>());
    XMatrix* pMatrix = XsNew<XMatrix>();
    pMatrix->m_Matrix = m;
    pMatrix->SetInternalFlags(uCoreFlags);
    pGroup->SetCore(pMatrix);
    pMatrix->Release();
    return pGroup;
}

const std::vector<XCoord3f> c_Points = {{1, 0, 0}, {0, 2, 0}, {-1, 1, 3}};
const std::vector<XNormal3f> c_Normals = {{1, 0, 0}, {0, 0.6f, 0.8f}};

XShape* GeometryShape(XInteriorNode* pParent)
{
    XShape* pShape = XsAdopt(pParent, XsNew<XShape>());
    XGeoSet* pGeo = XsNew<XGeoSet>();
    XCoord3fSet* pCoords = XsNew<XCoord3fSet>();
    SetArray(pCoords, &XCoord3fSet::m_Elements, c_Points);
    XNormal3fSet* pNormals = XsNew<XNormal3fSet>();
    SetArray(pNormals, &XNormal3fSet::m_Elements, c_Normals);
    pGeo->m_pCoordSet.Set(pCoords);
    pGeo->m_pNormalSet.Set(pNormals);
    pShape->m_pGeometry.Set(pGeo);
    for (XContainer* p : std::initializer_list<XContainer*>{pCoords, pNormals, pGeo})
        p->Release();
    return pShape;
}

XGeoSet* GeometryOf(XNode* pShape)
{
    return static_cast<XGeoSet*>(static_cast<XShape*>(pShape)->m_pGeometry.Get());
}

// A scale, a rotation about an oblique axis and a translation, as rows.
XMatrix43f Oblique()
{
    XMatrix43f m;
    m.SetRotation(0.48f, 0.6f, 0.64f, 0.7f);
    m.PreScale(2.0f, 0.5f, 3.0f);
    m.m41 = 4.0f;
    m.m42 = -1.0f;
    m.m43 = 0.5f;
    return m;
}

// The matrix as GLM sees it: column i is row i, so m * v is v times the rows.
glm::mat3 Basis(const XMatrix43f& m)
{
    return glm::mat3(m.m11, m.m12, m.m13, m.m21, m.m22, m.m23, m.m31, m.m32, m.m33);
}

void ExpectFolded(XGeoSet* pGeo, const XMatrix43f& m)
{
    const glm::mat3 basis = Basis(m);
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(basis));
    std::vector<XCoord3f> points = GetArray<XCoord3f>(static_cast<XCoord3fSet*>(pGeo->m_pCoordSet.Get()),
                                                      &XCoord3fSet::m_Elements);
    ASSERT_EQ(points.size(), c_Points.size());
    for (size_t i = 0; i < points.size(); ++i)
    {
        glm::vec3 expected = basis * glm::vec3(c_Points[i].x, c_Points[i].y, c_Points[i].z) + glm::vec3(m.m41, m.m42, m.m43);
        EXPECT_NEAR(points[i].x, expected.x, 1e-4f);
        EXPECT_NEAR(points[i].y, expected.y, 1e-4f);
        EXPECT_NEAR(points[i].z, expected.z, 1e-4f);
    }
    std::vector<XNormal3f> normals = GetArray<XNormal3f>(static_cast<XNormal3fSet*>(pGeo->m_pNormalSet.Get()),
                                                         &XNormal3fSet::m_Elements);
    ASSERT_EQ(normals.size(), c_Normals.size());
    for (size_t i = 0; i < normals.size(); ++i)
    {
        // Not renormalised: the scale leaves its length.
        glm::vec3 expected = normalMatrix * glm::vec3(c_Normals[i].x, c_Normals[i].y, c_Normals[i].z);
        EXPECT_NEAR(normals[i].x, expected.x, 1e-4f);
        EXPECT_NEAR(normals[i].y, expected.y, 1e-4f);
        EXPECT_NEAR(normals[i].z, expected.z, 1e-4f);
    }
}

// Root { Moved (oblique matrix) { Shape }, Still (identity matrix) { Shape } }
TEST_F(XsFlatten, FoldsTransformsIntoNewVertexSets)
{
    XGroup* pRoot = XsNew<XGroup>();
    XGroup* pMoved = MatrixGroup(pRoot, Oblique());
    XShape* pShape = GeometryShape(pMoved);
    XGroup* pStill = MatrixGroup(pRoot, c_IdentityMatrix43f);
    XShape* pStillShape = GeometryShape(pStill);
    XContainer* pStillCoords = GeometryOf(pStillShape)->m_pCoordSet.Get();

    // Options 0 change nothing.
    Flatten(pRoot, 0);
    EXPECT_EQ(pRoot->GetChild(0), pMoved);
    EXPECT_NE(pMoved->GetCore(), nullptr);

    // Held, to check the source sub-graph after the root lets go of it.
    pMoved->AddRef();
    Flatten(pRoot, kFlattenFoldTransforms);
    XGroup* pMovedNow = static_cast<XGroup*>(pRoot->GetChild(0));
    ASSERT_NE(pMovedNow, pMoved); // changed in a copy
    EXPECT_EQ(pMovedNow->GetCore(), nullptr);
    XNode* pShapeNow = pMovedNow->GetChild(0);
    EXPECT_NE(pShapeNow, pShape);
    ExpectFolded(GeometryOf(pShapeNow), Oblique());
    // The source sub-graph is untouched.
    EXPECT_NE(pMoved->GetCore(), nullptr);
    EXPECT_EQ(GetArray<XCoord3f>(static_cast<XCoord3fSet*>(GeometryOf(pShape)->m_pCoordSet.Get()),
                                 &XCoord3fSet::m_Elements)[1].y,
              2.0f);
    // Identity: the core goes, the data stays.
    EXPECT_EQ(pRoot->GetChild(1), pStill);
    EXPECT_EQ(pStill->GetCore(), nullptr);
    EXPECT_EQ(GeometryOf(pStillShape)->m_pCoordSet.Get(), pStillCoords);
    pMoved->Release();
    pRoot->Release();
}

// Nested transforms compose, the outer applying last; a kept matrix (or a
// kept group) stops folding below it.
TEST_F(XsFlatten, NestedAndKeptTransforms)
{
    XMatrix43f outer;
    outer.SetTranslation(0.0f, 0.0f, 5.0f);
    XGroup* pRoot = XsNew<XGroup>();
    XGroup* pOuter = MatrixGroup(pRoot, outer);
    XGroup* pInner = MatrixGroup(pOuter, Oblique());
    GeometryShape(pInner);
    XGroup* pKept = MatrixGroup(pOuter, Oblique(), kKeep);
    XShape* pKeptShape = GeometryShape(pKept);
    XGroup* pKeptGroup = MatrixGroup(pOuter, Oblique());
    pKeptGroup->SetInternalFlags(kKeep);
    XShape* pKeptGroupShape = GeometryShape(pKeptGroup);

    Flatten(pRoot, kFlattenFoldTransforms);
    XGroup* pOuterNow = static_cast<XGroup*>(pRoot->GetChild(0));
    EXPECT_EQ(pOuterNow->GetCore(), nullptr);
    XMatrix43f both;
    XMatrix43f::Multiply(both, Oblique(), outer);
    XGroup* pInnerNow = static_cast<XGroup*>(pOuterNow->GetChild(0));
    EXPECT_EQ(pInnerNow->GetCore(), nullptr);
    ExpectFolded(GeometryOf(pInnerNow->GetChild(0)), both);
    EXPECT_EQ(pOuterNow->GetChild(1), pKept);
    EXPECT_NE(pKept->GetCore(), nullptr);
    EXPECT_EQ(pKept->GetChild(0), pKeptShape);
    EXPECT_EQ(pOuterNow->GetChild(2), pKeptGroup);
    EXPECT_NE(pKeptGroup->GetCore(), nullptr);
    EXPECT_EQ(pKeptGroup->GetChild(0), pKeptGroupShape);
    pRoot->Release();
}

// Plain groups below the root disappear and their children follow the
// root's remaining children in visit order; selectors stay and gather.
TEST_F(XsFlatten, CollapsesPlainGroups)
{
    XGroup* pRoot = XsNew<XGroup>();
    XGroup* pA = XsAdopt(pRoot, XsNew<XGroup>());
    XGroup* pB = XsAdopt(pA, XsNew<XGroup>());
    XNode* pN1 = XsAdopt(pB, XsNew<XNode>());
    XNode* pN2 = XsAdopt(pA, XsNew<XNode>());
    XNode* pN0 = XsAdopt(pRoot, XsNew<XNode>());
    XBinSelector* pSelector = XsAdopt(pRoot, XsNew<XBinSelector>());
    XGroup* pC = XsAdopt(pSelector, XsNew<XGroup>());
    XNode* pN3 = XsAdopt(pC, XsNew<XNode>());

    Flatten(pRoot, kFlattenCollapse);
    ASSERT_EQ(pRoot->GetChildCount(), 4u);
    EXPECT_EQ(pRoot->GetChild(0), pN0);
    EXPECT_EQ(pRoot->GetChild(1), pSelector);
    EXPECT_EQ(pRoot->GetChild(2), pN1);
    EXPECT_EQ(pRoot->GetChild(3), pN2);
    ASSERT_EQ(pSelector->GetChildCount(), 1u);
    EXPECT_EQ(pSelector->GetChild(0), pN3);
    pRoot->Release();
}

// Both options: folded in the first pass, the group that lost its core
// collapsed in the second. A sub-graph shared with another graph is copied
// on the way to the changed data, the root changed in place, and the other
// graph keeps its data. Run through a graph filter, whose Begin runs twice.
TEST_F(XsFlatten, FoldThenCollapseKeepsSharedGraphsIntact)
{
    XGroup* pRoot = XsNew<XGroup>();
    XGroup* pMoved = MatrixGroup(pRoot, Oblique());
    XGroup* pShared = XsAdopt(pMoved, XsNew<XGroup>());
    XShape* pShape = GeometryShape(pShared);
    XGroup* pOther = XsNew<XGroup>();
    pOther->AddChild(pShared);

    XFlattenAction* pFlatten = XFlattenAction::Create();
    pFlatten->SetFlattenOptions(kFlattenCollapse | kFlattenFoldTransforms);
    XGraphFilter* pFilter = XGraphFilter::Create();
    pFilter->AddAction(pFlatten);
    EXPECT_EQ(pFilter->Apply(pRoot), S_OK);
    pFilter->Release();
    pFlatten->Release();

    ASSERT_EQ(pRoot->GetChildCount(), 1u);
    XNode* pShapeNow = pRoot->GetChild(0);
    EXPECT_NE(pShapeNow, pShape);
    EXPECT_EQ(pShapeNow->GetClass(), &XShape::c_class);
    ExpectFolded(GeometryOf(pShapeNow), Oblique());
    EXPECT_EQ(pOther->GetChild(0), pShared);
    EXPECT_EQ(pShared->GetChild(0), pShape);
    EXPECT_EQ(GetArray<XCoord3f>(static_cast<XCoord3fSet*>(GeometryOf(pShape)->m_pCoordSet.Get()),
                                 &XCoord3fSet::m_Elements)[0].x,
              1.0f);
    pOther->Release();
    pRoot->Release();
}

// A shader geometry set is rebuilt: its index set and count carried over,
// its vertex data in order with the rewritten sets in place. A coordinate
// set of another format is reported and left as it is.
TEST_F(XsFlatten, RebuildsShaderGeometryAndLeavesOtherFormats)
{
    XGroup* pRoot = XsNew<XGroup>();
    XGroup* pMoved = MatrixGroup(pRoot, Oblique());
    XShape* pShape = XsAdopt(pMoved, XsNew<XShape>());
    XSlGeoSet* pSl = XsNew<XSlGeoSet>();
    pSl->m_uPrimitiveCount = 7;
    XIndexSet* pIndices = XsNew<XIndexSet>();
    pSl->m_pIndexSet.Set(pIndices);
    XTexCoord2fSet* pUv = XsNew<XTexCoord2fSet>();
    XCoord3fSet* pCoords = XsNew<XCoord3fSet>();
    SetArray(pCoords, &XCoord3fSet::m_Elements, c_Points);
    XNormal3fSet* pNormals = XsNew<XNormal3fSet>();
    SetArray(pNormals, &XNormal3fSet::m_Elements, c_Normals);
    for (XContainer* p : std::initializer_list<XContainer*>{pUv, pCoords, pNormals})
        QorMFAppendRef(pSl, &XSlGeoSet::m_VertexData, p);
    pShape->m_pGeometry.Set(pSl);
    XShape* pShortShape = XsAdopt(pMoved, XsNew<XShape>());
    XGeoSet* pShortGeo = XsNew<XGeoSet>();
    XCoord3sSet* pShort = XsNew<XCoord3sSet>();
    pShortGeo->m_pCoordSet.Set(pShort);
    pShortShape->m_pGeometry.Set(pShortGeo);

    AssertCatcher asserts;
    Flatten(pRoot, kFlattenFoldTransforms);
    EXPECT_TRUE(asserts.Saw("false"));
    XGroup* pMovedNow = static_cast<XGroup*>(pRoot->GetChild(0));
    XSlGeoSet* pSlNow = static_cast<XSlGeoSet*>(static_cast<XShape*>(pMovedNow->GetChild(0))->m_pGeometry.Get());
    ASSERT_NE(pSlNow, pSl);
    EXPECT_EQ(pSlNow->m_uPrimitiveCount, 7u);
    EXPECT_EQ(pSlNow->m_pIndexSet.Get(), pIndices);
    ASSERT_EQ(pSlNow->m_VertexData.GetCount(), 3u);
    XContainer* const* ppData = reinterpret_cast<XContainer* const*>(pSlNow->m_VertexData.Elements<IXSerializable*>());
    EXPECT_EQ(ppData[0], pUv);
    EXPECT_NE(ppData[1], pCoords);
    EXPECT_NE(ppData[2], pNormals);
    XGeoSet* pAsGeoSet = XsNew<XGeoSet>();
    pAsGeoSet->m_pCoordSet.Set(ppData[1]);
    pAsGeoSet->m_pNormalSet.Set(ppData[2]);
    ExpectFolded(pAsGeoSet, Oblique());
    EXPECT_EQ(GeometryOf(pMovedNow->GetChild(1))->m_pCoordSet.Get(), pShort);

    for (XContainer* p : std::initializer_list<XContainer*>{pAsGeoSet, pSl, pIndices, pUv, pCoords, pNormals,
                                                            pShortGeo, pShort, pRoot})
        p->Release();
}

// ---------------------------------------------------------------------------
// Detail centres

XGroup* SwitchGroup(XInteriorNode* pParent, XDetailSwitch** ppSwitch)
{
    XGroup* pGroup = XsAdopt(pParent, XsNew<XGroup>());
    *ppSwitch = XsNew<XDetailSwitch>();
    pGroup->SetCore(*ppSwitch);
    (*ppSwitch)->Release();
    return pGroup;
}

// A shape whose geometry spans (c - 1, c + 1) along x.
void ShapeAround(XInteriorNode* pParent, XCoord3f c)
{
    XShape* pShape = XsAdopt(pParent, XsNew<XShape>());
    XGeoSet* pGeo = XsNew<XGeoSet>();
    XCoord3fSet* pCoords = XsNew<XCoord3fSet>();
    SetArray(pCoords, &XCoord3fSet::m_Elements, std::vector<XCoord3f>{{c.x - 1, c.y, c.z}, {c.x + 1, c.y, c.z}});
    pGeo->m_pCoordSet.Set(pCoords);
    pGeo->m_uPrimitiveCount = 1;
    pShape->m_pGeometry.Set(pGeo);
    pCoords->Release();
    pGeo->Release();
}

TEST_F(XsFlatten, DetailCentresFollowTheLastShapeInTheRootsFrame)
{
    XMatrix43f shift;
    shift.SetTranslation(10.0f, 0.0f, 0.0f);
    XMatrix43f turn;
    turn.SetRotation(0.0f, 0.0f, 1.0f, 1.5707963f);
    turn.m41 = 3.0f;

    // Root { shift { switch A { shape at 0 } }, turn { switch B { shape at
    // (5, 0, 0), shape at (0, 0, 2) } } }
    XGroup* pRoot = XsNew<XGroup>();
    XDetailSwitch* pA = nullptr;
    ShapeAround(SwitchGroup(MatrixGroup(pRoot, shift), &pA), {0, 0, 0});
    XDetailSwitch* pB = nullptr;
    XGroup* pBGroup = SwitchGroup(MatrixGroup(pRoot, turn), &pB);
    ShapeAround(pBGroup, {5, 0, 0});
    ShapeAround(pBGroup, {0, 0, 2});

    XUpdateDetailCentersAction* p = XUpdateDetailCentersAction::Create();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Apply(pRoot), S_OK);
    p->Release();
    EXPECT_NEAR(pA->m_Center.x, 0.0f, 1e-4f);
    EXPECT_NEAR(pA->m_Center.y, 0.0f, 1e-4f);
    EXPECT_NEAR(pA->m_Center.z, 0.0f, 1e-4f);
    // The last shape's centre, turned but not moved back: (0, 0, 2) stays
    // on the z axis whatever the turn about z.
    EXPECT_NEAR(pB->m_Center.x, 0.0f, 1e-4f);
    EXPECT_NEAR(pB->m_Center.y, 0.0f, 1e-4f);
    EXPECT_NEAR(pB->m_Center.z, 2.0f, 1e-4f);

    // With only the shape at (5, 0, 0) the rotation shows: (0, 5, 0).
    QorMFRemoveRefs(pBGroup, &XInteriorNode::m_Children, 1, 1);
    p = XUpdateDetailCentersAction::Create();
    EXPECT_EQ(p->Apply(pRoot), S_OK);
    p->Release();
    EXPECT_NEAR(pB->m_Center.x, 0.0f, 1e-3f);
    EXPECT_NEAR(pB->m_Center.y, 5.0f, 1e-3f);
    EXPECT_NEAR(pB->m_Center.z, 0.0f, 1e-4f);
    pRoot->Release();
}
} // namespace flatten_test

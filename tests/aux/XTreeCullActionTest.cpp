// The tree-cull action: the stored tree checked by an independent walk
// (pre-order, skip indices, nested boxes, shape ranges, no triangle lost),
// its limits and edge cases, and the conversion of the source in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "AuxSceneBuilder.h"
#include "aux/XTreeCullAction.h"
#include "support/AssertCatcher.h"
#include "xs/XS_Exported.h"
#include "xs/XS_Main.h"
#include "xs/XS_Validate.h"

namespace treecull_test
{
struct TreeView
{
    std::vector<XCoord3f> Min, Max;
    std::vector<uint32_t> ShapeIndex;
    std::vector<uint16_t> ShapeCount, NextOutside, Axes;
    std::vector<float> Splits;
    // The visibility bits are read in place: at the node limit they are
    // half a gigabyte.
    const uint8_t* pPVS = nullptr;
    size_t nPVS = 0;
};

template <class T, class C, class D>
std::vector<T> Array(D* p, QorMFMember C::*pField)
{
    uint32_t n = 0;
    const T* pData = QorMFGetData<T>(p, pField, &n);
    return std::vector<T>(pData, pData + n);
}

TreeView View(XTreeCullNode* p)
{
    TreeView v;
    v.Min = Array<XCoord3f>(p, &XTreeCullNode::m_Min);
    v.Max = Array<XCoord3f>(p, &XTreeCullNode::m_Max);
    v.ShapeIndex = Array<uint32_t>(p, &XTreeCullNode::m_ShapeIndex);
    v.ShapeCount = Array<uint16_t>(p, &XTreeCullNode::m_ShapeCount);
    v.NextOutside = Array<uint16_t>(p, &XTreeCullNode::m_NextOutside);
    v.Axes = Array<uint16_t>(p, &XTreeCullNode::m_Axes);
    v.Splits = Array<float>(p, &XTreeCullNode::m_Splits);
    uint32_t nPVS = 0;
    v.pPVS = QorMFGetData<uint8_t>(p, &XTreeCullNode::m_PVS, &nPVS);
    v.nPVS = nPVS;
    return v;
}

// Whether every byte is 0xFF, compared a block at a time.
bool AllSet(const uint8_t* p, size_t n)
{
    static const std::vector<uint8_t> c_Block(1 << 16, 0xFF);
    for (size_t at = 0; at < n; at += c_Block.size())
        if (std::memcmp(p + at, c_Block.data(), std::min(c_Block.size(), n - at)) != 0)
            return false;
    return true;
}

float Coord(const XCoord3f& c, int a)
{
    return a == 0 ? c.x : (a == 1 ? c.y : c.z);
}

// Walks the tree from the root by its own rules (a node's subtree is the
// index range [k, NextOutside[k]); an interior node's min side starts at
// k + 1 and its max side at NextOutside[k + 1]) and checks every node is
// reached once, in order, with its box inside its parent's.
void ExpectWellFormed(const TreeView& t)
{
    const uint32_t N = static_cast<uint32_t>(t.NextOutside.size());
    ASSERT_GT(N, 0u);
    ASSERT_EQ(t.Min.size(), N);
    ASSERT_EQ(t.Max.size(), N);
    ASSERT_EQ(t.Axes.size(), N);
    ASSERT_EQ(t.Splits.size(), N);
    ASSERT_EQ(t.ShapeIndex.size(), N);
    ASSERT_EQ(t.ShapeCount.size(), N);
    ASSERT_EQ(t.NextOutside[0], N);
    ASSERT_EQ(t.nPVS, size_t{N} * ((N + 7) / 8));
    EXPECT_TRUE(AllSet(t.pPVS, t.nPVS));
    uint32_t nNext = 0; // the index pre-order reaches next
    std::function<void(uint32_t, uint32_t)> walk = [&](uint32_t k, uint32_t nEnd) {
        ASSERT_EQ(k, nNext) << "pre-order";
        ++nNext;
        ASSERT_EQ(t.NextOutside[k], nEnd) << "node " << k;
        if (t.Axes[k] == XTreeCullAction::kLeaf)
        {
            ASSERT_EQ(nEnd, k + 1) << "a leaf's subtree is itself";
            return;
        }
        ASSERT_LT(t.Axes[k], 3u);
        const uint32_t a = t.Axes[k];
        const uint32_t lower = k + 1, upper = t.NextOutside[k + 1];
        ASSERT_GT(upper, lower);
        ASSERT_LT(upper, nEnd);
        for (uint32_t c : {lower, upper})
            for (int i = 0; i < 3; ++i)
            {
                EXPECT_GE(Coord(t.Min[c], i), Coord(t.Min[k], i)) << "child " << c;
                EXPECT_LE(Coord(t.Max[c], i), Coord(t.Max[k], i)) << "child " << c;
            }
        EXPECT_EQ(Coord(t.Min[lower], a), Coord(t.Min[k], a));
        EXPECT_EQ(Coord(t.Max[upper], a), Coord(t.Max[k], a));
        EXPECT_GE(Coord(t.Max[lower], a), t.Splits[k]);
        EXPECT_LE(Coord(t.Min[upper], a), t.Splits[k]);
        walk(lower, upper);
        walk(upper, nEnd);
    };
    walk(0, N);
    EXPECT_EQ(nNext, N);
}

class AuxTreeCull : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pRoot = AuxNew<XGroup>();
        m_pRoot->m_strName = "Level";
        m_pShaders[0] = AuxNew<XSimpleShader>();
        m_pShaders[1] = AuxNew<XSimpleShader>();
        m_pAction = XTreeCullAction::Create();
        ASSERT_NE(m_pAction, nullptr);
    }
    void TearDown() override
    {
        m_pAction->Release();
        m_pShaders[0]->Release();
        m_pShaders[1]->Release();
        m_pRoot->Release();
    }
    // Shapes of at most 20000 triangles each, shaders alternating.
    void AddShapes(const AuxTriangles& all, XInteriorNode* pParent = nullptr)
    {
        const size_t nPerShape = 20000 * 9;
        for (size_t i = 0, s = 0; i < all.size(); i += nPerShape, ++s)
        {
            AuxTriangles part(all.begin() + i, all.begin() + std::min(all.size(), i + nPerShape));
            XShape* pShape = AuxMeshShape(part, m_pShaders[s % 2]);
            (pParent ? pParent : m_pRoot)->AddChild(pShape);
            pShape->Release();
        }
    }
    XGroup* Build()
    {
        m_pAction->Apply(m_pRoot);
        return QorDynamicCast<XGroup>(m_pAction->BuildTree());
    }
    XGroup* m_pRoot = nullptr;
    XSimpleShader* m_pShaders[2] = {};
    XTreeCullAction* m_pAction = nullptr;
};

AuxTriangles RandomTriangles(size_t n, uint32_t uSeed, float fSize)
{
    std::mt19937 rng(uSeed);
    std::uniform_real_distribution<float> where(0.0f, 100.0f), delta(-fSize, fSize);
    AuxTriangles out;
    for (size_t i = 0; i < n; ++i)
    {
        const float c[3] = {where(rng), where(rng) * 0.5f, where(rng) * 0.3f};
        for (int k = 0; k < 3; ++k)
            for (int a = 0; a < 3; ++a)
                out.push_back(c[a] + delta(rng));
    }
    return out;
}

// The triangles of a rebuilt shape.
uint32_t TriangleCount(XShape* pShape, const XCoord3f& lo, const XCoord3f& hi, bool* pbInside)
{
    XIndexedTriangleSet* pSet = QorDynamicCast<XIndexedTriangleSet>(pShape->m_pGeometry.Get());
    if (!pSet)
        return 0;
    const auto coords = Array<XCoord3f>(static_cast<XCoord3fSet*>(pSet->m_pCoordSet.Get()), &XCoord3fSet::m_Elements);
    for (const XCoord3f& c : coords)
        for (int a = 0; a < 3; ++a)
            if (Coord(c, a) < Coord(lo, a) - 0.02f || Coord(c, a) > Coord(hi, a) + 0.02f)
                *pbInside = false;
    return pSet->m_uPrimitiveCount;
}

TEST_F(AuxTreeCull, StoredTreeIsWellFormedAndKeepsEveryTriangle)
{
    const AuxTriangles tris = RandomTriangles(3000, 5, 1.5f);
    AddShapes(tris);
    m_pAction->SetReplaceSource(0);
    m_pAction->SetMaxLeafTriangles(32);
    XGroup* pGroup = Build();
    ASSERT_NE(pGroup, nullptr);
    EXPECT_STREQ(static_cast<const char*>(pGroup->m_strName), "KD_Root_Level");
    XTreeCullNode* pTree = QorDynamicCast<XTreeCullNode>(pGroup->m_pCore.Get());
    ASSERT_NE(pTree, nullptr);
    const TreeView t = View(pTree);
    EXPECT_GT(t.NextOutside.size(), 20u);
    ExpectWellFormed(t);
    EXPECT_TRUE(XsCheckTreeCull(pTree, pGroup->GetChildCount()));

    // Shape ranges tile the group's children; each shape lies in its
    // node's box; together they hold every triangle (of both shaders).
    std::vector<int> owner(pGroup->GetChildCount(), -1);
    uint32_t nTriangles = 0;
    for (uint32_t k = 0; k < t.NextOutside.size(); ++k)
        for (uint32_t j = 0; j < t.ShapeCount[k]; ++j)
        {
            const uint32_t i = t.ShapeIndex[k] + j;
            ASSERT_LT(i, owner.size());
            EXPECT_EQ(owner[i], -1);
            owner[i] = static_cast<int>(k);
            XShape* pShape = QorDynamicCast<XShape>(pGroup->GetChild(i));
            ASSERT_NE(pShape, nullptr);
            EXPECT_TRUE(pShape->m_pShader.Get() == m_pShaders[0] || pShape->m_pShader.Get() == m_pShaders[1]);
            bool bInside = true;
            nTriangles += TriangleCount(pShape, t.Min[k], t.Max[k], &bInside);
            EXPECT_TRUE(bInside) << "node " << k;
        }
    for (int o : owner)
        EXPECT_NE(o, -1);
    EXPECT_EQ(nTriangles, tris.size() / 9);
    // The source is left as it was.
    EXPECT_EQ(m_pRoot->GetChildCount(), 1u);

    // A second build makes the same tree into new containers.
    XGroup* pAgain = QorDynamicCast<XGroup>(m_pAction->BuildTree());
    ASSERT_NE(pAgain, nullptr);
    const TreeView t2 = View(QorDynamicCast<XTreeCullNode>(pAgain->m_pCore.Get()));
    EXPECT_EQ(t2.NextOutside, t.NextOutside);
    EXPECT_EQ(t2.Splits, t.Splits);
}

TEST_F(AuxTreeCull, EdgeCases)
{
    // No triangles: one leaf with the empty box, one PVS byte.
    {
        m_pAction->SetReplaceSource(0);
        XGroup* pGroup = Build();
        ASSERT_NE(pGroup, nullptr);
        const TreeView t = View(QorDynamicCast<XTreeCullNode>(pGroup->m_pCore.Get()));
        ASSERT_EQ(t.NextOutside.size(), 1u);
        EXPECT_EQ(t.Axes[0], XTreeCullAction::kLeaf);
        EXPECT_EQ(t.Min[0].x, 1e30f);
        EXPECT_EQ(t.Max[0].z, -1e30f);
        EXPECT_EQ(std::vector<uint8_t>(t.pPVS, t.pPVS + t.nPVS), std::vector<uint8_t>{0xFF});
        EXPECT_EQ(t.ShapeCount[0], 0u);
        EXPECT_EQ(pGroup->m_Bounds.Radius, -1.0f);
    }
    // Coincident triangles above the leaf size: no split separates them.
    {
        XTreeCullAction* p = XTreeCullAction::Create();
        AuxTriangles same;
        for (int i = 0; i < 40; ++i)
            same.insert(same.end(), {0, 0, 0, 1, 0, 0, 0, 1, 0});
        XGroup* pRoot = AuxNew<XGroup>();
        XShape* pShape = AuxMeshShape(same, m_pShaders[0]);
        pRoot->AddChild(pShape);
        pShape->Release();
        p->SetReplaceSource(0);
        p->SetMaxLeafTriangles(8);
        p->Apply(pRoot);
        XGroup* pGroup = QorDynamicCast<XGroup>(p->BuildTree());
        const TreeView t = View(QorDynamicCast<XTreeCullNode>(pGroup->m_pCore.Get()));
        EXPECT_EQ(t.NextOutside.size(), 1u);
        EXPECT_EQ(t.Axes[0], XTreeCullAction::kLeaf);
        p->Release();
        pRoot->Release();
    }
}

// More triangles than a tree of 65535 nodes can separate one by one: the
// build stops splitting at the limit and the tree stays well formed.
TEST_F(AuxTreeCull, NodeCountStopsAtTheSixteenBitLimit)
{
    // Cost splits leave about two triangles a leaf here.
    AuxTriangles tris;
    for (int i = 0; i < 80000; ++i)
    {
        const float x = static_cast<float>(i % 400) * 3.0f, y = static_cast<float>(i / 400) * 3.0f;
        tris.insert(tris.end(), {x, y, 0, x + 1, y, 0, x, y + 1, 0});
    }
    AddShapes(tris);
    m_pAction->SetReplaceSource(0);
    m_pAction->SetMaxLeafTriangles(0);
    XGroup* pGroup = Build();
    ASSERT_NE(pGroup, nullptr);
    XTreeCullNode* pTree = QorDynamicCast<XTreeCullNode>(pGroup->m_pCore.Get());
    const TreeView t = View(pTree);
    EXPECT_LE(t.NextOutside.size(), 65535u);
    EXPECT_GE(t.NextOutside.size(), 65533u);
    ExpectWellFormed(t);
    EXPECT_TRUE(XsCheckTreeCull(pTree, pGroup->GetChildCount()));
}

// Shapes under a transform are gathered in world space; with replace
// source the emptied shapes give way to the new group under the root.
TEST_F(AuxTreeCull, TransformsApplyAndTheSourceIsConvertedInPlace)
{
    XGroup* pMoved = AuxNew<XGroup>();
    XMatrix* pMatrix = AuxNew<XMatrix>();
    pMatrix->m_Matrix = {1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 20, 30};
    pMoved->SetCore(pMatrix);
    pMatrix->Release();
    m_pRoot->AddChild(pMoved);
    pMoved->Release();
    AuxTriangles box;
    const float lo[3] = {0, 0, 0}, hi[3] = {1, 2, 3};
    AuxAddBox(box, lo, hi);
    AddShapes(box, pMoved);
    XShape* pSource = QorDynamicCast<XShape>(pMoved->GetChild(0));
    pSource->AddRef();

    XContainer* pResult = (m_pAction->Apply(m_pRoot), m_pAction->BuildTree());
    EXPECT_EQ(pResult, m_pRoot);
    // The emptied shape is pruned, and with it the group it left empty.
    ASSERT_EQ(m_pRoot->GetChildCount(), 1u);
    XGroup* pGroup = QorDynamicCast<XGroup>(m_pRoot->GetChild(m_pRoot->GetChildCount() - 1));
    ASSERT_NE(pGroup, nullptr);
    const TreeView t = View(QorDynamicCast<XTreeCullNode>(pGroup->m_pCore.Get()));
    EXPECT_EQ(t.Min[0].x, 10.0f);
    EXPECT_EQ(t.Min[0].y, 20.0f);
    EXPECT_EQ(t.Max[0].z, 33.0f);
    EXPECT_EQ(pSource->m_pGeometry.Get(), nullptr);
    EXPECT_EQ(pSource->m_pShader.Get(), nullptr);
    pSource->Release();
}

// A normal only one shape supplies is declared to the rebuild and set for
// that shape's corners, moved by the inverse transpose of the transform and
// not renormalised.
TEST_F(AuxTreeCull, NormalsFollowTheTransformAndOnlyWhereSupplied)
{
    XGroup* pScaled = AuxNew<XGroup>();
    XMatrix* pMatrix = AuxNew<XMatrix>();
    pMatrix->m_Matrix = {2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    pScaled->SetCore(pMatrix);
    pMatrix->Release();
    m_pRoot->AddChild(pScaled);
    pScaled->Release();
    AddShapes({0, 0, 0, 1, 0, 0, 0, 1, 0}, pScaled);
    AddShapes({5, 0, 0, 6, 0, 0, 5, 1, 0}, pScaled);
    // The first shape's corners carry the normal (1, 0, 0).
    XIndexedGeoSet* pSet = QorDynamicCast<XIndexedGeoSet>(QorDynamicCast<XShape>(pScaled->GetChild(0))->m_pGeometry.Get());
    XNormal3fSet* pNormals = AuxNew<XNormal3fSet>();
    XNormal3f* pN = QorMFGetWritableData<XNormal3f>(pNormals, &XNormal3fSet::m_Elements, nullptr, 3);
    for (int i = 0; i < 3; ++i)
        pN[i] = {1, 0, 0};
    pSet->m_pNormalSet.Set(pNormals);
    pNormals->Release();

    // Both shapes share a shader: one rebuilt shape holds both triangles.
    m_pAction->SetReplaceSource(0);
    XGroup* pGroup = Build();
    ASSERT_NE(pGroup, nullptr);
    ASSERT_EQ(pGroup->GetChildCount(), 1u);
    XGeoSet* pGeo = QorDynamicCast<XGeoSet>(QorDynamicCast<XShape>(pGroup->GetChild(0))->m_pGeometry.Get());
    ASSERT_NE(pGeo, nullptr);
    const auto coords = Array<XCoord3f>(static_cast<XCoord3fSet*>(pGeo->m_pCoordSet.Get()), &XCoord3fSet::m_Elements);
    XNormal3fSet* pOut = QorDynamicCast<XNormal3fSet>(pGeo->m_pNormalSet.Get());
    ASSERT_NE(pOut, nullptr);
    const auto normals = Array<XNormal3f>(pOut, &XNormal3fSet::m_Elements);
    ASSERT_EQ(normals.size(), coords.size());
    ASSERT_EQ(coords.size(), 6u);
    for (size_t v = 0; v < coords.size(); ++v)
    {
        SCOPED_TRACE(v);
        // The scale doubles x: the first triangle spans 0..2, the second 10..12.
        EXPECT_TRUE(coords[v].x == 0.0f || coords[v].x == 2.0f || coords[v].x == 10.0f || coords[v].x == 12.0f);
        // The other shape's corners set no normal: the builder keeps the
        // last one it was given, so only the supplier's are checked.
        if (coords[v].x < 5.0f)
        {
            EXPECT_FLOAT_EQ(normals[v].x, 0.5f);
            EXPECT_EQ(normals[v].y, 0.0f);
            EXPECT_EQ(normals[v].z, 0.0f);
        }
    }
}
} // namespace treecull_test

// The compare-graphs action over pairs of small graphs: deep and shallow
// modes, list order, fields that are not archived, and the disabled-test
// rules for depth, stencil and alpha tests.
#include <gtest/gtest.h>

#include "XsTestSupport.h"
#include "support/AssertCatcher.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_CompareGraphs.h"
#include "xs/XS_Core.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Shaders.h"

namespace compare_graphs_test
{
// Fixture for all the tests below. Each one compares graphs through Compare and must release
// whatever it made, because TearDown checks the live object count.
class XsCompareGraphs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        XActionClass::InitialiseActionSystem();
        // Counted after the action system is initialised, so objects that step may leave alive are
        // not mistaken for a leak of the test.
        m_nLiveBefore = XsLiveObjects();
    }
    void TearDown() override { EXPECT_EQ(XsLiveObjects(), m_nLiveBefore); }

    // Returns 0 for equal graphs and 1 for different ones. Both are success codes, so test the
    // exact value; SUCCEEDED cannot tell them apart. A new action is made for each call, so no
    // mode or reference graph carries over.
    static HRESULT Compare(XContainer* pA, XContainer* pB, int32_t nMode = kCompareDeep)
    {
        XCompareGraphsAction* p = XCompareGraphsAction::Create();
        EXPECT_NE(p, nullptr);
        p->SetCompareMode(nMode);
        p->SetReferenceGraph(pB);
        HRESULT hr = p->Apply(pA);
        p->Release();
        return hr;
    }

    uint32_t m_nLiveBefore = 0;
};

// Root { Shape "S" (shader with a depth test, geometry with coordinates) }
XGroup* Build(const char* pszShape = "S", float fFarZ = 1.0f)
{
    // The caller owns the returned root. Every part below it drops its creation reference once its
    // holder has one, so a single Release of the root frees the whole graph.
    XGroup* pRoot = XsNew<XGroup>();
    XShape* pShape = XsNew<XShape>();
    pShape->m_strName = pszShape;
    XSimpleShader* pShader = XsNew<XSimpleShader>();
    XDepthTest* pDepth = XsNew<XDepthTest>();
    pDepth->m_fFarZ = fFarZ;
    QorMFAppendRef(pShader, &XSimpleShader::m_Attributes, pDepth);
    pDepth->Release();
    pShape->m_pShader.Set(pShader);
    pShader->Release();
    XGeoSet* pGeo = XsNew<XGeoSet>();
    XCoord3fSet* pCoords = XsNew<XCoord3fSet>();
    SetArray(pCoords, &XCoord3fSet::m_Elements, std::vector<XCoord3f>{{1, 2, 3}, {4, 5, 6}});
    pGeo->m_pCoordSet.Set(pCoords);
    pCoords->Release();
    pShape->m_pGeometry.Set(pGeo);
    pGeo->Release();
    XsAdopt(pRoot, pShape);
    return pRoot;
}

// Fits only graphs shaped like those of Build: the casts are unchecked and no reference is added,
// so the result lives no longer than the graph.
XContainer* CoordsOf(XGroup* pRoot)
{
    XShape* pShape = static_cast<XShape*>(pRoot->GetChild(0));
    return static_cast<XGeoSet*>(pShape->m_pGeometry.Get())->m_pCoordSet.Get();
}

TEST_F(XsCompareGraphs, DeepComparesContentShallowComparesObjects)
{
    XGroup* pA = Build();
    XGroup* pB = Build();
    EXPECT_EQ(Compare(pA, pA), 0);
    EXPECT_EQ(Compare(pA, pA, kCompareShallow), 0);
    EXPECT_EQ(Compare(pA, pB), 0);
    // Separately built graphs match in content, but their children are different objects, which is
    // what shallow mode looks at.
    EXPECT_EQ(Compare(pA, pB, kCompareShallow), 1);

    // A difference deep down, in a plain field or in a vertex array.
    XGroup* pName = Build("T");
    // Only the far value differs, 0.5 against 1.0, in the depth test under the shape's shader.
    // Build leaves m_bEnable at its default, and the expected 1 relies on that default being on,
    // since disabled depth tests compare equal.
    XGroup* pFar = Build("S", 0.5f);
    EXPECT_EQ(Compare(pA, pName), 1);
    EXPECT_EQ(Compare(pA, pFar), 1);
    // The first coordinate stays the same and the second is dropped, so the arrays differ in
    // length alone. From here on pB no longer equals pA, hence the new graph pC below.
    SetArray(static_cast<XCoord3fSet*>(CoordsOf(pB)), &XCoord3fSet::m_Elements, std::vector<XCoord3f>{{1, 2, 3}});
    EXPECT_EQ(Compare(pA, pB), 1);

    // Run-time handles are not archived and never make a difference.
    XGroup* pC = Build();
    static_cast<XVertexDataSet*>(CoordsOf(pC))->m_nVbHandle = 42;
    EXPECT_EQ(Compare(pA, pC), 0);

    for (XGroup* p : {pA, pB, pC, pName, pFar})
        p->Release();
}

// The same children in another order differ; a missing reference differs
// from a set one.
TEST_F(XsCompareGraphs, ListOrderAndMissingReferencesMatter)
{
    XGroup* pA = XsNew<XGroup>();
    XGroup* pB = XsNew<XGroup>();
    XNode* pFirst = XsAdopt(pA, XsNew<XNode>());
    XNode* pSecond = XsAdopt(pA, XsNew<XNode>());
    // Without distinct names the two nodes would have equal content, and deep mode would find no
    // difference in the swapped lists. Now position 0 holds "1" in pA and "2" in pB.
    pFirst->m_strName = "1";
    pSecond->m_strName = "2";
    pB->AddChild(pSecond);
    pB->AddChild(pFirst);
    EXPECT_EQ(Compare(pA, pB), 1);
    EXPECT_EQ(Compare(pA, pB, kCompareShallow), 1);

    XShape* pWithShader = XsNew<XShape>();
    XSimpleShader* pShader = XsNew<XSimpleShader>();
    pWithShader->m_pShader.Set(pShader);
    pShader->Release();
    XShape* pWithout = XsNew<XShape>();
    // Checked in both directions, so a null is met once on the reference side and once on the
    // applied side.
    EXPECT_EQ(Compare(pWithShader, pWithout), 1);
    EXPECT_EQ(Compare(pWithout, pWithShader), 1);
    EXPECT_EQ(Compare(pWithout, pWithout), 0);
    // Different classes differ.
    EXPECT_EQ(Compare(pWithout, pA), 1);
    for (XContainer* p : std::initializer_list<XContainer*>{pA, pB, pWithShader, pWithout})
        p->Release();
}

// Disabled depth and stencil tests are equal whatever else they hold;
// disabled alpha tests only when both may be shared.
TEST_F(XsCompareGraphs, DisabledTestsCompareEqual)
{
    struct Case
    {
        // Serves as the trace label and also selects the class under test by its prefix, so a new
        // row must begin with "depth" or "stencil"; any other name makes alpha tests.
        const char* pszName;
        bool bEnable;
        bool bShareableA, bShareableB;
        HRESULT hrExpected;
    };
    const Case cases[] = {
        {"depth off", false, false, false, 0},
        {"depth on", true, false, false, 1},
        {"stencil off", false, false, false, 0},
        {"stencil on", true, false, false, 1},
        {"alpha off, both shareable", false, true, true, 0},
        {"alpha off, one shareable", false, true, false, 1},
        {"alpha off, none shareable", false, false, false, 1},
        {"alpha on, both shareable", true, true, true, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        XContainer* pA = nullptr;
        XContainer* pB = nullptr;
        const std::string name = c.pszName;
        // A search limited to position 0 is a starts-with check: "depth off" gives 0, "stencil
        // off" gives npos.
        if (name.rfind("depth", 0) == 0)
        {
            XDepthTest* a = XsNew<XDepthTest>();
            XDepthTest* b = XsNew<XDepthTest>();
            a->m_bEnable = b->m_bEnable = c.bEnable;
            // Each pair differs in one field on purpose, so an expected 0 can only come from the
            // rule for disabled tests.
            a->m_eCompareFunction = kCompareFunctionLess;
            b->m_eCompareFunction = kCompareFunctionGreater;
            pA = a, pB = b;
        }
        else if (name.rfind("stencil", 0) == 0)
        {
            XStencilTest* a = XsNew<XStencilTest>();
            XStencilTest* b = XsNew<XStencilTest>();
            a->m_bEnable = b->m_bEnable = c.bEnable;
            a->m_eFailOp = kStencilOpKeep;
            b->m_eFailOp = kStencilOpZero;
            pA = a, pB = b;
        }
        else
        {
            XAlphaTest* a = XsNew<XAlphaTest>();
            XAlphaTest* b = XsNew<XAlphaTest>();
            a->m_bEnable = b->m_bEnable = c.bEnable;
            a->m_fRefValue = 0.25f;
            b->m_fRefValue = 0.75f;
            pA = a, pB = b;
        }
        // Bit 0x01 marks an object as shareable. In the row "alpha off, one shareable" pA gets 1
        // and pB gets 0, and the pair must differ.
        pA->SetInternalFlags(c.bShareableA ? 0x01 : 0);
        pB->SetInternalFlags(c.bShareableB ? 0x01 : 0);
        EXPECT_EQ(Compare(pA, pB), c.hrExpected);
        pA->Release();
        pB->Release();
    }
}

TEST_F(XsCompareGraphs, WithoutReferenceGraphFails)
{
    XGroup* pA = XsNew<XGroup>();
    // Made by hand because Compare always sets a reference graph.
    XCompareGraphsAction* p = XCompareGraphsAction::Create();
    // Has to exist before Apply, so that the assertion raised there is recorded.
    AssertCatcher asserts;
    EXPECT_EQ(p->Apply(pA), E_POINTER);
    // The text looked for is the member's name in the assertion, so renaming that member means
    // changing this string too.
    EXPECT_TRUE(asserts.Saw("m_pReference"));
    p->Release();
    pA->Release();
}
} // namespace compare_graphs_test

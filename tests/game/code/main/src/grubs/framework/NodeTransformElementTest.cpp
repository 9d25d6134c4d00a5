// Node transform chains: named and nameless searches over small models,
// the chain's product, and the depth that goes back up after a transform's
// walk.
#include <gtest/gtest.h>

#include "grubs/framework/NodeTransformElement.h"
#include "xbase/QorClassManager.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/XUnit.h"
#include "xctr/XAction.h"
#include "xmath/XMatrix.h"
#include "xs/XS_Core.h"
#include "xs/XS_Main.h"

namespace
{
class NodeTransformTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        QorRegisterAllUnitClasses();
        ASSERT_EQ(QorEngineInit(), S_OK);
        QorClassManager::InitialiseAll();
        XActionClass::InitialiseActionSystem();
    }
    static void TearDownTestSuite() { QorEngineShutdown(); }
    void TearDown() override
    {
        for (XContainer* p : m_Made)
            p->Release();
    }

    template <class T>
    T* Make(const char* pszName = "")
    {
        T* p = QorCreateInstance<T>();
        p->AddRef();
        if constexpr (std::is_base_of_v<XNode, T>)
            p->m_strName = pszName;
        m_Made.push_back(p);
        return p;
    }
    // A group named so, with a transform core translating by (x, y, z).
    XGroup* Moved(const char* pszName, float x, float y, float z, XContainer* pParent = nullptr)
    {
        XGroup* pGroup = Make<XGroup>(pszName);
        XMatrix* pMatrix = Make<XMatrix>();
        pMatrix->m_Matrix = {1, 0, 0, 0, 1, 0, 0, 0, 1, x, y, z};
        pGroup->SetCore(pMatrix);
        if (auto* pInterior = QorDynamicCast<XInteriorNode>(pParent))
            pInterior->AddChild(pGroup);
        return pGroup;
    }
    std::vector<XContainer*> m_Made;
};

TEST_F(NodeTransformTest, NamedSearchChainsEveryTransformOnTheWay)
{
    // root(1,0,0) ── arm(0,5,0) ── hand(0,0,2); "hand" again under a second
    // child of arm, which the walk never reaches.
    XGroup* pRoot = Moved("root", 1, 0, 0);
    XGroup* pArm = Moved("arm", 0, 5, 0, pRoot);
    XGroup* pHand = Moved("hand", 0, 0, 2, pArm);
    Moved("hand", 9, 9, 9, pArm);
    NodeTransformElement element;
    ASSERT_EQ(NodeTransformElement::Find("hand", &element, pRoot), S_OK);
    ASSERT_EQ(element.m_Chain.size(), 3u);
    EXPECT_EQ(NodeTransformElement::GetLast(&element), pHand->m_pCore.Get());
    XMatrix43f m{};
    NodeTransformElement::Concatenate(&element, &m);
    EXPECT_EQ(m.m41, 1.0f);
    EXPECT_EQ(m.m42, 5.0f);
    EXPECT_EQ(m.m43, 2.0f);
    EXPECT_TRUE(NodeTransformElement::IsNamed(&element, "hand"));
    EXPECT_FALSE(NodeTransformElement::IsNamed(&element, "Hand"));
    // It follows the transforms as they change.
    static_cast<XMatrix*>(pArm->m_pCore.Get())->m_Matrix.m42 = 7.0f;
    NodeTransformElement::Concatenate(&element, &m);
    EXPECT_EQ(m.m42, 7.0f);

    // A name no group carries: E_FAIL, the chain stays.
    EXPECT_EQ(NodeTransformElement::Find("tail", &element, pRoot), E_FAIL);
    EXPECT_EQ(element.m_Chain.size(), 3u);
    EXPECT_TRUE(NodeTransformElement::IsNamed(&element, "hand"));
}

TEST_F(NodeTransformTest, ChainProductAppliesTheFoundNodesTransformFirst)
{
    XGroup* pRoot = Moved("root", 1, 0, 0);
    XGroup* pScaled = Moved("scaled", 0, 5, 0, pRoot);
    static_cast<XMatrix*>(pScaled->m_pCore.Get())->m_Matrix = {2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 5, 0};
    NodeTransformElement element;
    ASSERT_EQ(NodeTransformElement::Find("scaled", &element, pRoot), S_OK);
    XMatrix43f m{};
    NodeTransformElement::Concatenate(&element, &m);
    XVector3f out{};
    m.TransformPoint({1, 0, 0}, out);
    EXPECT_EQ(out.x, 3.0f); // scaled, moved up, then moved along x
    EXPECT_EQ(out.y, 5.0f);

    NodeTransformElement never;
    NodeTransformElement::Concatenate(&never, &m);
    EXPECT_EQ(m.m11, 1.0f);
    EXPECT_EQ(m.m41, 0.0f);
    EXPECT_EQ(NodeTransformElement::GetLast(&never), nullptr);
}

TEST_F(NodeTransformTest, NamelessSearchCountsDepthPerBranch)
{
    // An interior node visits all its children: under the first one's
    // transform the walk finds nothing, and the depth must be back at 1
    // when the second is met, so the group found is the one below exactly
    // one transform (inner), not the second child itself.
    XInteriorNode* pTop = Make<XInteriorNode>("top");
    XGroup* pFirst = Moved("first", 1, 0, 0, pTop);
    pFirst->AddChild(Make<XShape>("leaf"));
    XGroup* pSecond = Moved("second", 0, 1, 0, pTop);
    XGroup* pInner = Moved("inner", 0, 0, 1, pSecond);
    NodeTransformElement element;
    ASSERT_EQ(NodeTransformElement::Find(nullptr, &element, pTop), S_OK);
    ASSERT_EQ(element.m_Chain.size(), 2u);
    EXPECT_EQ(element.m_Chain[0], pSecond->m_pCore.Get());
    EXPECT_EQ(NodeTransformElement::GetLast(&element), pInner->m_pCore.Get());
    EXPECT_STREQ(element.m_strName, "");
    NodeTransformElement::Clear(&element);
    EXPECT_TRUE(element.m_Chain.empty());
}

TEST_F(NodeTransformTest, FirstOfTwoEqualNamesWins)
{
    XInteriorNode* pTop = Make<XInteriorNode>("top");
    XGroup* pA = Moved("same", 1, 0, 0, pTop);
    Moved("same", 2, 0, 0, pTop);
    NodeTransformElement element;
    ASSERT_EQ(NodeTransformElement::Find("same", &element, pTop), S_OK);
    EXPECT_EQ(NodeTransformElement::GetLast(&element), pA->m_pCore.Get());
}
} // namespace

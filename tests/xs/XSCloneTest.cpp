// The clone actions over small hand-built graphs: what each mode copies,
// shared sub-objects copied once, cycles reproduced among the copies, the
// shared-class list and the callbacks, and the conservative clone's paths.
// Every test checks that nothing is left alive afterwards.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "XsTestSupport.h"
#include "xs/XS_Clone.h"
#include "xs/XS_Core.h"
#include "xs/XS_GraphFilter.h"
#include "xs/XS_Main.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"

namespace clone_test
{
XNode* Child(XContainer* pNode, uint32_t i)
{
    return static_cast<XInteriorNode*>(pNode)->GetChild(i);
}

template <class T>
T* Named(XInteriorNode* pParent, const char* pszName)
{
    T* p = XsNew<T>();
    p->m_strName = pszName;
    return pParent ? XsAdopt(pParent, p) : p;
}

// Drops a node's children, which breaks a cycle through them.
void Cut(XInteriorNode* pNode)
{
    QorMFRemoveRefs(pNode, &XInteriorNode::m_Children, 0, pNode->GetChildCount());
}

class XsClone : public ::testing::Test
{
protected:
    void SetUp() override
    {
        XActionClass::InitialiseActionSystem();
        m_nLiveBefore = XsLiveObjects();
    }
    void TearDown() override { EXPECT_EQ(XsLiveObjects(), m_nLiveBefore); }

    // Applies the action to the root and returns its result with a
    // reference; the action is released.
    template <class Action>
    XContainer* Run(Action* pAction, XContainer* pRoot)
    {
        EXPECT_EQ(pAction->Apply(pRoot), S_OK);
        XContainer* pResult = pAction->GetResult();
        if (pResult)
            pResult->AddRef();
        pAction->Release();
        return pResult;
    }

    uint32_t m_nLiveBefore = 0;
};

// Root { Mid (group, switch core) { Leaf (shape, shader) } }.
struct Chain
{
    XGroup* pRoot;
    XGroup* pMid;
    XSwitch* pCore;
    XShape* pLeaf;
    XSimpleShader* pShader;

    Chain()
    {
        pRoot = Named<XGroup>(nullptr, "Root");
        pMid = Named<XGroup>(pRoot, "Mid");
        pCore = XsNew<XSwitch>();
        pMid->SetCore(pCore);
        pCore->Release();
        pLeaf = Named<XShape>(pMid, "Leaf");
        pShader = XsNew<XSimpleShader>();
        pLeaf->m_pShader.Set(pShader);
        pShader->Release();
    }
    ~Chain() { pRoot->Release(); }
};

// Which objects of the chain each mode copies (true) or shares.
TEST_F(XsClone, ModesCopyWhatTheyName)
{
    struct Case
    {
        int32_t nMode;
        bool bMid, bCore, bLeaf, bShader;
    };
    const Case cases[] = {
        {kCloneShallow, false, false, false, false},
        {kCloneHierarchy, true, true, false, false},
        {kCloneDeep, true, true, true, true},
        {7, true, true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nMode);
        Chain g;
        XCloneAction* pClone = XCloneAction::Create();
        ASSERT_NE(pClone, nullptr);
        pClone->SetCloneMode(c.nMode);
        XContainer* pCopy = Run(pClone, g.pRoot);
        ASSERT_NE(pCopy, nullptr);
        ASSERT_NE(pCopy, g.pRoot);
        ASSERT_EQ(pCopy->GetClass(), &XGroup::c_class);
        XGroup* pMid = static_cast<XGroup*>(Child(pCopy, 0));
        EXPECT_EQ(pMid != g.pMid, c.bMid);
        EXPECT_EQ(pMid->GetCore() != g.pCore, c.bCore);
        XShape* pLeaf = static_cast<XShape*>(Child(pMid, 0));
        EXPECT_EQ(pLeaf != g.pLeaf, c.bLeaf);
        EXPECT_EQ(pLeaf->m_pShader.Get() != g.pShader, c.bShader);
        // Copies carry the source's field values, and the source is intact.
        EXPECT_EQ(pLeaf->m_strName, XString("Leaf"));
        EXPECT_EQ(Child(g.pMid, 0), g.pLeaf);
        EXPECT_EQ(g.pLeaf->m_pShader.Get(), g.pShader);
        pCopy->Release();
    }
}

// Two groups sharing one child: the copies share one copy of it. A cycle
// back to the root ends at the root's copy.
TEST_F(XsClone, SharedObjectsAndCyclesAreReproduced)
{
    XGroup* pRoot = Named<XGroup>(nullptr, "Root");
    XGroup* pLeft = Named<XGroup>(pRoot, "Left");
    XGroup* pRight = Named<XGroup>(pRoot, "Right");
    XShape* pShared = Named<XShape>(pLeft, "Shared");
    pRight->AddChild(pShared);
    pRight->AddChild(pRoot); // Root -> Right -> Root

    XCloneAction* pClone = XCloneAction::Create();
    pClone->SetCloneMode(kCloneDeep);
    XContainer* pCopy = Run(pClone, pRoot);
    XNode* pLeftCopy = Child(pCopy, 0);
    XNode* pRightCopy = Child(pCopy, 1);
    EXPECT_NE(pLeftCopy, pLeft);
    EXPECT_NE(pRightCopy, pRight);
    EXPECT_NE(Child(pLeftCopy, 0), pShared);
    EXPECT_EQ(Child(pLeftCopy, 0), Child(pRightCopy, 0));
    EXPECT_EQ(Child(pRightCopy, 1), pCopy);
    EXPECT_EQ(Child(pRight, 1), pRoot);

    Cut(pRight);
    Cut(static_cast<XInteriorNode*>(pRightCopy));
    pCopy->Release();
    pRoot->Release();
}

// Shallow: every reference of the root's copy still points to the source,
// except one to the root itself.
TEST_F(XsClone, ShallowCopyPointsBackAtItself)
{
    XGroup* pRoot = Named<XGroup>(nullptr, "Root");
    XGroup* pChild = Named<XGroup>(pRoot, "Child");
    pRoot->AddChild(pRoot);
    XCloneAction* pClone = XCloneAction::Create();
    XContainer* pCopy = Run(pClone, pRoot);
    EXPECT_EQ(Child(pCopy, 0), pChild);
    EXPECT_EQ(Child(pCopy, 1), pCopy);
    Cut(pRoot);
    Cut(static_cast<XInteriorNode*>(pCopy));
    pCopy->Release();
    pRoot->Release();
}

// A shared class also shares the classes derived from it; the callback has
// the last word, and a callback that shares the root gives the root back.
TEST_F(XsClone, SharedClassesAndCallbackDecide)
{
    XGroup* pRoot = Named<XGroup>(nullptr, "Root");
    XShape* pShape = Named<XShape>(pRoot, "Shape");
    XPsShape* pPsShape = Named<XPsShape>(pRoot, "PsShape");
    XGroup* pGroup = Named<XGroup>(pRoot, "Group");

    XCloneAction* pClone = XCloneAction::Create();
    pClone->SetCloneMode(kCloneDeep);
    pClone->AddSharedClass(&XShape::c_class);
    XContainer* pCopy = Run(pClone, pRoot);
    EXPECT_EQ(Child(pCopy, 0), pShape);
    EXPECT_EQ(Child(pCopy, 1), pPsShape);
    EXPECT_NE(Child(pCopy, 2), pGroup);
    pCopy->Release();

    // The callback sees the verdict and overrides it: copy the shapes,
    // share the group.
    static std::map<std::string, int> s_Verdicts;
    s_Verdicts.clear();
    pClone = XCloneAction::Create();
    pClone->SetCloneMode(kCloneDeep);
    pClone->AddSharedClass(&XShape::c_class);
    pClone->SetCloneCallback(
        [](XContainer* pCtr, uint8_t bCopy, uintptr_t) -> uint8_t {
            const std::string name = static_cast<const char*>(pCtr->GetName());
            s_Verdicts[name] = bCopy;
            return name != "Group";
        },
        0);
    pCopy = Run(pClone, pRoot);
    EXPECT_NE(Child(pCopy, 0), pShape);
    EXPECT_NE(Child(pCopy, 1), pPsShape);
    EXPECT_EQ(Child(pCopy, 2), pGroup);
    EXPECT_EQ(s_Verdicts, (std::map<std::string, int>{{"Root", 1}, {"Shape", 0}, {"PsShape", 0}, {"Group", 1}}));
    pCopy->Release();

    pClone = XCloneAction::Create();
    pClone->SetCloneMode(kCloneDeep);
    pClone->SetCloneCallback([](XContainer*, uint8_t, uintptr_t) -> uint8_t { return 0; }, 0);
    const uint32_t nLive = XsLiveObjects();
    pCopy = Run(pClone, pRoot);
    EXPECT_EQ(pCopy, pRoot);
    EXPECT_EQ(XsLiveObjects(), nLive);
    pCopy->Release();
    pRoot->Release();
}

// Applied by a graph filter (Begin and End run twice), the clone still
// copies the root, and a second application starts a fresh map.
TEST_F(XsClone, RunsInAGraphFilterAndAgain)
{
    Chain g;
    XCloneAction* pClone = XCloneAction::Create();
    pClone->SetCloneMode(kCloneHierarchy);
    XGraphFilter* pFilter = XGraphFilter::Create();
    pFilter->AddAction(pClone);
    EXPECT_EQ(pFilter->Apply(g.pRoot), S_OK);
    XContainer* pFirst = pClone->GetResult();
    pFirst->AddRef();
    EXPECT_NE(pFirst, g.pRoot);
    EXPECT_EQ(pClone->Apply(g.pRoot), S_OK);
    EXPECT_NE(pClone->GetResult(), pFirst);
    EXPECT_NE(Child(pClone->GetResult(), 0), Child(pFirst, 0));
    pFirst->Release();
    pFilter->Release();
    pClone->Release();
}

// ---------------------------------------------------------------------------
// Conservative clone

// Root { A { A1 { L }, A2 }, B }
struct Tree
{
    XGroup* pRoot;
    XGroup* pA;
    XGroup* pA1;
    XShape* pL;
    XGroup* pA2;
    XGroup* pB;
    XShape* pBLeaf;

    Tree()
    {
        pRoot = Named<XGroup>(nullptr, "Root");
        pA = Named<XGroup>(pRoot, "A");
        pA1 = Named<XGroup>(pA, "A1");
        pL = Named<XShape>(pA1, "L");
        pA2 = Named<XGroup>(pA, "A2");
        pB = Named<XGroup>(pRoot, "B");
        pBLeaf = Named<XShape>(pB, "BLeaf");
    }
    ~Tree() { pRoot->Release(); }
};

// The callback's picks by name: "L" = 1 copies L, "A=3" copies A's subtree.
uint32_t PickByName(XContainer* pCtr, uintptr_t uUserData)
{
    const std::map<std::string, uint32_t>& picks = *reinterpret_cast<const std::map<std::string, uint32_t>*>(uUserData);
    auto it = picks.find(static_cast<const char*>(pCtr->GetName()));
    return it == picks.end() ? 0 : it->second;
}

XContainer* Conservative(const std::map<std::string, uint32_t>& picks, XContainer* pRoot)
{
    XConservativeCloneAction* pClone = XConservativeCloneAction::Create();
    EXPECT_NE(pClone, nullptr);
    pClone->SetCloneCallback(&PickByName, reinterpret_cast<uintptr_t>(&picks));
    EXPECT_EQ(pClone->Apply(pRoot), S_OK);
    XContainer* pResult = pClone->GetResult();
    pResult->AddRef();
    pClone->Release();
    return pResult;
}

TEST_F(XsClone, ConservativeCopiesOnlyThePathsToPickedObjects)
{
    Tree t;
    // Nothing picked: the source root and no new object.
    const uint32_t nLive = XsLiveObjects();
    XContainer* pCopy = Conservative({}, t.pRoot);
    EXPECT_EQ(pCopy, t.pRoot);
    EXPECT_EQ(XsLiveObjects(), nLive);
    pCopy->Release();

    // One deep leaf: the path Root, A, A1, L is copied; A2 and B are shared.
    pCopy = Conservative({{"L", kConservativeCopy}}, t.pRoot);
    XNode* pA = Child(pCopy, 0);
    XNode* pA1 = Child(pA, 0);
    EXPECT_NE(pCopy, t.pRoot);
    EXPECT_NE(pA, t.pA);
    EXPECT_NE(pA1, t.pA1);
    EXPECT_NE(Child(pA1, 0), t.pL);
    EXPECT_EQ(Child(pA, 1), t.pA2);
    EXPECT_EQ(Child(pCopy, 1), t.pB);
    EXPECT_EQ(XsLiveObjects(), nLive + 4);
    EXPECT_EQ(Child(t.pA1, 0), t.pL);
    pCopy->Release();

    // Value 3 on A copies all below A, whatever the callback says there;
    // it does not reach A's sibling B.
    pCopy = Conservative({{"A", kConservativeCopySubtree}}, t.pRoot);
    pA = Child(pCopy, 0);
    EXPECT_NE(pA, t.pA);
    EXPECT_NE(Child(pA, 0), t.pA1);
    EXPECT_NE(Child(Child(pA, 0), 0), t.pL);
    EXPECT_NE(Child(pA, 1), t.pA2);
    EXPECT_EQ(Child(pCopy, 1), t.pB);
    pCopy->Release();
}

// A cycle through a picked object: both ends are copied and the copies
// reference each other; an object shared twice is copied once.
TEST_F(XsClone, ConservativeReproducesCyclesAndSharing)
{
    XGroup* pRoot = Named<XGroup>(nullptr, "Root");
    XGroup* pA = Named<XGroup>(pRoot, "A");
    XGroup* pB = Named<XGroup>(pA, "B");
    pB->AddChild(pA); // A -> B -> A
    XShape* pShared = Named<XShape>(pRoot, "Shared");
    pB->AddChild(pShared);

    XContainer* pCopy = Conservative({{"B", kConservativeCopy}, {"Shared", kConservativeCopy}}, pRoot);
    XNode* pACopy = Child(pCopy, 0);
    XNode* pBCopy = Child(pACopy, 0);
    EXPECT_NE(pACopy, pA);
    EXPECT_NE(pBCopy, pB);
    EXPECT_EQ(Child(pBCopy, 0), pACopy);
    EXPECT_NE(Child(pCopy, 1), pShared);
    EXPECT_EQ(Child(pCopy, 1), Child(pBCopy, 1));
    EXPECT_EQ(Child(pB, 0), pA);

    Cut(pB);
    Cut(static_cast<XInteriorNode*>(pBCopy));
    pCopy->Release();
    pRoot->Release();
}
} // namespace clone_test

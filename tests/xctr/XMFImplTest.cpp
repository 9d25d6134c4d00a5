// The inline field helpers containers use on their own members.
#include <gtest/gtest.h>

#include <vector>

#include "support/TestContainers.h"
#include "support/AssertCatcher.h"
#include "xctr/XMFImpl.h"

namespace
{
// Each test starts from a fresh node and gives it up in TearDown, so counts, stamps and flags set
// in one test cannot reach the next.
class XMFImplTest : public ::testing::Test
{
protected:
    void SetUp() override { m_pNode = NewTestNode(); }
    void TearDown() override { ReleaseGraph(m_pNode); }

    // Copies the child pointers into a vector, which stays usable when a later call replaces the
    // array. The copies take no references.
    std::vector<XContainer*> Children()
    {
        uint32_t n = 0;
        XContainer* const* pp = QorMFGetData<XContainer*>(m_pNode, &TestNode::m_Children, &n);
        return std::vector<XContainer*>(pp, pp + n);
    }

    TestNode* m_pNode = nullptr;
};
} // namespace

TEST_F(XMFImplTest, WritableDataCopiesSharedArraysAndOnlyMarksOwnOnes)
{
    float* p = QorMFGetWritableData<float>(m_pNode, &TestNode::m_Weights, nullptr, 3);
    ASSERT_NE(p, nullptr);
    p[0] = 1, p[1] = 2, p[2] = 3;
    // Kept as a raw pointer so that the checks below can compare the identity of the array, not
    // just its contents.
    QorArray* pOwn = m_pNode->m_Weights.Get();

    // Unshared, same count: the same array, its change counter moved on.
    const uint16_t uStamp = pOwn->GetStamp();
    uint32_t nOld = 0;
    EXPECT_EQ(QorMFGetWritableData<float>(m_pNode, &TestNode::m_Weights, &nOld, 3), p);
    EXPECT_EQ(nOld, 3u);
    EXPECT_EQ(m_pNode->m_Weights.Get(), pOwn);
    // The cast matters because uStamp + 1 is computed as int: a stamp of 65535 must be followed by
    // 0, not 65536.
    EXPECT_EQ(pOwn->GetStamp(), static_cast<uint16_t>(uStamp + 1));

    // Shared with a second node: writing gets a copy, the other keeps its own.
    TestNode* pOther = NewTestNode();
    XFieldDescriptor* pFD = m_pNode->Field(TestNode::kWeights);
    ASSERT_EQ(pFD->Copy(pOther, m_pNode, pFD), S_OK);
    float* pCopy = QorMFGetWritableData<float>(pOther, &TestNode::m_Weights, nullptr, 3);
    ASSERT_NE(pCopy, nullptr);
    // Writing just element 0 lets the 2 and 3 checked below prove that the new array took over the
    // old contents.
    pCopy[0] = 9;
    EXPECT_NE(pOther->m_Weights.Get(), pOwn);
    EXPECT_EQ(pOther->GetArray<float>(TestNode::kWeights), (std::vector<float>{9, 2, 3}));
    EXPECT_EQ(m_pNode->GetArray<float>(TestNode::kWeights), (std::vector<float>{1, 2, 3}));
    ReleaseGraph(pOther);

    // Counts: relative adds, grow-only never shrinks.
    const struct
    {
        uint32_t nCount;
        uint32_t uFlags;
        uint32_t nExpected;
    } cases[] = {
        {2, kResizeRelative, 5},
        {1, kResizeGrowOnly, 5},
        {7, kResizeGrowOnly, 7},
        {2, 0, 2},
    };
    // The cases run in order on one field, each starting from the count the last one left: 3 + 2 =
    // 5, then 1 is below 5 and changes nothing, then 7 grows the array, and without flags 2 cuts
    // it down.
    for (const auto& c : cases)
    {
        QorMFGetWritableData<float>(m_pNode, &TestNode::m_Weights, nullptr, c.nCount, c.uFlags);
        uint32_t n = 0;
        QorMFGetData<float>(m_pNode, &TestNode::m_Weights, &n);
        EXPECT_EQ(n, c.nExpected) << c.nCount << " with flags " << c.uFlags;
    }
    // The first two values have to outlast every resize above.
    EXPECT_EQ(m_pNode->GetArray<float>(TestNode::kWeights), (std::vector<float>{1, 2}));
}

TEST_F(XMFImplTest, ReferencesAreFoundAndReplacedByClass)
{
    TestNode* pNode = NewTestNode();
    TestLeaf* pLeaf = NewTestLeaf();
    TestLeaf* pLeaf2 = NewTestLeaf();

    // Only plain nodes held: a leaf is not one of them, so it is appended.
    ASSERT_EQ(QorMFAppendRef(m_pNode, &TestNode::m_Children, pNode), S_OK);
    EXPECT_EQ(QorMFFindByClass(m_pNode, &TestNode::m_Children, &TestLeaf::c_class), kQorMFNotFound);
    EXPECT_FALSE(QorMFReplaceOrAppendByClass(m_pNode, &TestNode::m_Children, pLeaf));
    EXPECT_EQ(Children(), (std::vector<XContainer*>{pNode, pLeaf}));
    EXPECT_EQ(QorMFFindByClass(m_pNode, &TestNode::m_Children, &TestLeaf::c_class), 1u);
    // Every element derives from the node class: the first one is found.
    EXPECT_EQ(QorMFFindByClass(m_pNode, &TestNode::m_Children, &TestNode::c_class), 0u);

    // Another leaf replaces the first leaf, which loses its reference.
    const uint32_t nLeafRefs = pLeaf->QorGetRefCount();
    EXPECT_TRUE(QorMFReplaceOrAppendByClass(m_pNode, &TestNode::m_Children, pLeaf2));
    EXPECT_EQ(Children(), (std::vector<XContainer*>{pNode, pLeaf2}));
    EXPECT_EQ(pLeaf->QorGetRefCount(), nLeafRefs - 1);

    // A plain node replaces the first element that is a node or derives
    // from one.
    TestNode* pNode2 = NewTestNode();
    // The leaf class derives from the node class, so both elements match; the search stops at
    // index 0 and pLeaf2 keeps its place.
    EXPECT_TRUE(QorMFReplaceOrAppendByClass(m_pNode, &TestNode::m_Children, pNode2));
    EXPECT_EQ(Children(), (std::vector<XContainer*>{pNode2, pLeaf2}));

    // Index 1 is overwritten, which turns the list into {pNode2, pNode}; removing one entry at
    // index 0 then leaves pNode.
    EXPECT_EQ(QorMFSetRef(m_pNode, &TestNode::m_Children, pNode, 1), S_OK);
    EXPECT_EQ(QorMFRemoveRefs(m_pNode, &TestNode::m_Children, 0, 1), S_OK);
    EXPECT_EQ(Children(), (std::vector<XContainer*>{pNode}));

    // These give up the references the test itself holds from creation; m_Children still holds
    // pNode until TearDown releases the graph.
    pNode->Release();
    pNode2->Release();
    pLeaf->Release();
    pLeaf2->Release();
}

TEST_F(XMFImplTest, MemberOfABaseClassIsFoundInADerivedContainer)
{
    TestLeaf* pLeaf = NewTestLeaf();
    TestNode* pChild = NewTestNode();
    ASSERT_EQ(QorMFAppendRef(pLeaf, &TestNode::m_Children, pChild), S_OK);
    uint32_t n = 0;
    XContainer* const* pp = QorMFGetData<XContainer*>(pLeaf, &TestNode::m_Children, &n);
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(pp[0], pChild);
    // The same member the field table describes.
    EXPECT_EQ(pLeaf->GetArray<XContainer*>(TestNode::kChildren), (std::vector<XContainer*>{pChild}));
    pChild->Release();
    ReleaseGraph(pLeaf);
}

TEST_F(XMFImplTest, NullContainerIsReportedAndGivesNothing)
{
    TestNode* pNull = nullptr;
    AssertCatcher catcher;
    // Starts at a value other than 0, so the check below proves that the helper writes the count
    // even when it fails.
    uint32_t n = 7;
    EXPECT_EQ(QorMFGetData<float>(pNull, &TestNode::m_Weights, &n), nullptr);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(QorMFGetWritableData<float>(pNull, &TestNode::m_Weights, nullptr, 1), nullptr);
    EXPECT_EQ(QorMFFindByClass(pNull, &TestNode::m_Children, &TestNode::c_class), kQorMFNotFound);
    EXPECT_FALSE(QorMFReplaceOrAppendByClass(pNull, &TestNode::m_Children, m_pNode));
    EXPECT_EQ(QorMFAppendRef(pNull, &TestNode::m_Children, m_pNode), E_POINTER);
    // Five calls were made and each owes at least one report; the bound is a minimum, so a call
    // that reports twice still passes.
    EXPECT_GE(catcher.Count(), 5u);
    EXPECT_TRUE(catcher.Saw("pCtr != 0"));
}

TEST_F(XMFImplTest, ClassLookupsRefuseFieldsOfPlainValues)
{
    // Floats are no objects: reported, nothing read as a pointer or added.
    QorMFGetWritableData<float>(m_pNode, &TestNode::m_Weights, nullptr, 2)[0] = 1.0f;
    AssertCatcher catcher;
    EXPECT_EQ(QorMFFindByClass(m_pNode, &TestNode::m_Weights, &TestNode::c_class), kQorMFNotFound);
    EXPECT_FALSE(QorMFReplaceOrAppendByClass(m_pNode, &TestNode::m_Weights, m_pNode));
    EXPECT_EQ(catcher.Count(), 2u);
    uint32_t n = 0;
    QorMFGetData<float>(m_pNode, &TestNode::m_Weights, &n);
    EXPECT_EQ(n, 2u);
}

TEST_F(XMFImplTest, SettersMarkTheContainerModified)
{
    // The flags are cleared before each write, otherwise the mark left by the previous setter
    // would satisfy the next check.
    QorResetFlags(*m_pNode);
    ASSERT_FALSE(QorIsModified(*m_pNode));
    QorSetField(m_pNode, &TestNode::m_fScale, 2.5f);
    EXPECT_EQ(m_pNode->m_fScale, 2.5f);
    EXPECT_TRUE(QorIsModified(*m_pNode));

    QorResetFlags(*m_pNode);
    QorSetField(m_pNode, &TestNode::m_strName, "named");
    EXPECT_STREQ(m_pNode->m_strName, "named");
    EXPECT_TRUE(QorIsModified(*m_pNode));

    QorResetFlags(*m_pNode);
    // No value is stored through the returned pointer: asking for it is enough to mark the
    // container.
    QorMFGetModifiedData<float>(m_pNode, &TestNode::m_Weights, nullptr, 1);
    EXPECT_TRUE(QorIsModified(*m_pNode));
}

// Copy-on-write arrays of multi-value fields and the element operations on
// reference arrays.
#include <gtest/gtest.h>

#include <cstddef>

#include "support/TestContainers.h"
#include "xctr/QorArray.h"
#include "xctr/QorCtrArray.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
// Two nodes of the same class, so a test can copy or compare a field between them. The descriptors
// are taken from m_pA but serve m_pB as well, because the member is looked up in whichever node is
// passed in. TearDown drops both nodes, so a test releases only the references it took itself.
class QorArrayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pA = NewTestNode();
        m_pB = NewTestNode();
    }
    void TearDown() override
    {
        ReleaseGraph(m_pA);
        ReleaseGraph(m_pB);
    }
    XMFDescriptor* MF(uint32_t nField) { return static_cast<XMFDescriptor*>(m_pA->Field(nField)); }
    // Reads the member's array pointer anew at each call. Writing or resizing can put another
    // array behind the member, so a pointer kept from before may no longer be the node's own.
    QorArray* ArrayOf(TestNode* p, uint32_t nField) { return *MF(nField)->GetMember(p); }

    TestNode* m_pA = nullptr;
    TestNode* m_pB = nullptr;
};

// The QorMF...Refs functions find the array by its byte offset in the node, not through a
// descriptor.
const uint32_t kChildrenOffset = static_cast<uint32_t>(offsetof(TestNode, m_Children));
} // namespace

TEST_F(QorArrayTest, CopySharesTheArrayAndWritingUnsharesIt)
{
    m_pA->SetArray<float>(TestNode::kWeights, {1, 2, 3});
    QorArray* pShared = ArrayOf(m_pA, TestNode::kWeights);
    EXPECT_EQ(pShared->GetRefCount(), 1u);
    // Copies the pointer and counts one more user; no element is copied until someone writes.
    ASSERT_EQ(MF(TestNode::kWeights)->Copy(m_pB, m_pA, MF(TestNode::kWeights)), S_OK);
    EXPECT_EQ(ArrayOf(m_pB, TestNode::kWeights), pShared);
    EXPECT_EQ(pShared->GetRefCount(), 2u);

    // Asking for write access is what separates the nodes, even though the count stays 3. m_pB
    // gets its own copy of {1, 2, 3}, and the old array falls back to one user.
    float* p = reinterpret_cast<float*>(MF(TestNode::kWeights)->GetElementsForWrite(m_pB, 3, 0, nullptr));
    p[0] = 9;
    EXPECT_NE(ArrayOf(m_pB, TestNode::kWeights), pShared);
    EXPECT_EQ(pShared->GetRefCount(), 1u);
    EXPECT_EQ(m_pA->GetArray<float>(TestNode::kWeights), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(m_pB->GetArray<float>(TestNode::kWeights), (std::vector<float>{9, 2, 3}));
}

TEST_F(QorArrayTest, UnsharedPlainArraysGrowByPowersOfTwo)
{
    // Five elements are allocated exactly. The sixth no longer fits and raises the capacity to 8,
    // which lasts through the eighth; the ninth raises it to 16.
    m_pA->SetArray<float>(TestNode::kWeights, {0, 1, 2, 3, 4});
    EXPECT_EQ(ArrayOf(m_pA, TestNode::kWeights)->GetCapacity(), 5 * sizeof(float)); // first allocation: exact
    const struct
    {
        uint32_t nCount;
        uint32_t nCapacity;
    } steps[] = {{6, 8}, {7, 8}, {8, 8}, {9, 16}};
    for (const auto& step : steps)
    {
        uint32_t nOld = 0;
        // With kResizeRelative the 1 is an increment, and nOld receives the count before it, which
        // is the index of the new element. The pointer is fetched again in each round because
        // growing can move the elements.
        float* p = reinterpret_cast<float*>(
            MF(TestNode::kWeights)->GetElementsForWrite(m_pA, 1, kResizeRelative, &nOld));
        p[nOld] = static_cast<float>(nOld);
        EXPECT_EQ(ArrayOf(m_pA, TestNode::kWeights)->GetElementCount(), step.nCount);
        EXPECT_EQ(ArrayOf(m_pA, TestNode::kWeights)->GetCapacity(), step.nCapacity * sizeof(float));
    }
    EXPECT_EQ(m_pA->GetArray<float>(TestNode::kWeights), (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(QorArrayTest, GrownElementsStartAtZero)
{
    // What a caller grows but does not fill is written to archives as it
    // stands, so it must never be left-over heap bytes: a fresh array and a
    // reallocation both start at zero.
    const auto Weights = [this] { return m_pA->GetArray<float>(TestNode::kWeights); };
    MF(TestNode::kWeights)->GetElementsForWrite(m_pA, 3, 0, nullptr);
    EXPECT_EQ(Weights(), (std::vector<float>{0, 0, 0}));
    // 64 elements do not fit the array made for 3, so this call takes the reallocation path.
    float* p = reinterpret_cast<float*>(MF(TestNode::kWeights)->GetElementsForWrite(m_pA, 64, 0, nullptr));
    p[0] = 5;
    EXPECT_EQ(Weights(), [] { std::vector<float> v(64, 0.0f); v[0] = 5; return v; }());
}

TEST_F(QorArrayTest, ResizeFlagsAndSharedEmpties)
{
    QorArrayManager* pPlain = QorArrayManager::ForKind(kArrayPlain);
    EXPECT_EQ(ArrayOf(m_pA, TestNode::kWeights), pPlain->GetEmptyArray()); // new members start there
    m_pA->SetArray<float>(TestNode::kWeights, {1, 2});

    // Grow-only keeps the larger count; 0 with flag 0x08 goes back to the
    // shared empty array.
    MF(TestNode::kWeights)->GetElementsForWrite(m_pA, 1, kResizeGrowOnly, nullptr);
    EXPECT_EQ(ArrayOf(m_pA, TestNode::kWeights)->GetElementCount(), 2u);
    // Takes the address of the member, not the array, because it has to swap the pointer for the
    // shared empty array.
    QorMFResize(MF(TestNode::kWeights)->GetMember(m_pA), 0, sizeof(float), kResizeEmptyToShared);
    EXPECT_EQ(ArrayOf(m_pA, TestNode::kWeights), pPlain->GetEmptyArray());

    // The shared empties are never freed by counting, however many members
    // take and drop them.
    QorArray* pEmpty = pPlain->GetEmptyArray();
    // Each pass builds and destroys one member. 70000 passes are more than a 16-bit counter could
    // hold, so a count that moved with each of them would show here.
    for (int i = 0; i < 70000; ++i)
        QorMFMember member(kArrayPlain);
    EXPECT_EQ(pPlain->GetEmptyArray(), pEmpty);
    EXPECT_EQ(pEmpty->GetElementCount(), 0u);
    EXPECT_TRUE(pEmpty->IsShared());
}

TEST_F(QorArrayTest, StringArraysShrinkAndGrowWithEmptyStrings)
{
    m_pA->SetArray<XString>(TestNode::kTags, {XString("a"), XString("b"), XString("c")});
    // The address of the member stays valid across both resizes, even if the array behind it is
    // replaced.
    QorArray** ppTags = MF(TestNode::kTags)->GetMember(m_pA);
    // Shrinking to 2 has to end the string "c", and growing to 4 has to construct new strings at 2
    // and 3. If the old slot were merely uncovered again, tags[2] would not be empty.
    QorMFResize(ppTags, 2, sizeof(XString), 0);
    QorMFResize(ppTags, 4, sizeof(XString), 0);
    std::vector<XString> tags = m_pA->GetArray<XString>(TestNode::kTags);
    ASSERT_EQ(tags.size(), 4u);
    EXPECT_STREQ(tags[0], "a");
    EXPECT_STREQ(tags[1], "b");
    EXPECT_TRUE(tags[2].IsEmpty());
    EXPECT_TRUE(tags[3].IsEmpty());
}

TEST_F(QorArrayTest, ReferenceElementOperations)
{
    // The test holds one reference to each node until the loop at the end. A count of 2 below
    // therefore means that the array holds the node once.
    XContainer* c[3] = {NewTestNode(), NewTestNode(), NewTestNode()};
    ASSERT_EQ(QorMFAppendRefs(m_pA, kChildrenOffset, c, 2), S_OK);
    EXPECT_EQ(QorMFInsertRefs(m_pA, kChildrenOffset, &c[2], 1, 1), S_OK); // c0 c2 c1
    EXPECT_EQ(c[2]->QorGetRefCount(), 2u);
    uint32_t nIndex = 99;
    QorArray* pChildren = ArrayOf(m_pA, TestNode::kChildren);
    EXPECT_EQ(QorMFIndexOf(pChildren, c[1], &nIndex), S_OK);
    EXPECT_EQ(nIndex, 2u);
    EXPECT_EQ(QorMFFindKindOf(pChildren, &TestNode::c_class), c[0]);
    EXPECT_FALSE(QorMFContainsKindOf(pChildren, &TestLeaf::c_class));

    // Removes two elements from index 0, c0 and c2, and drops the array's references to them.
    EXPECT_EQ(QorMFRemoveRefs(m_pA, kChildrenOffset, 0, 2), S_OK); // c1
    EXPECT_EQ(c[0]->QorGetRefCount(), 1u);
    EXPECT_EQ(c[2]->QorGetRefCount(), 1u);
    // Replacing the element takes a reference to c0 and gives up the one to c1.
    EXPECT_EQ(QorMFSetRef(m_pA, kChildrenOffset, c[0], 0), S_OK); // c0
    EXPECT_EQ(c[1]->QorGetRefCount(), 1u);

    // Out of range: refused, nothing written or released.
    const struct
    {
        const char* pszWhat;
        HRESULT hr;
    } refused[] = {
        {"insert past the end", QorMFInsertRefs(m_pA, kChildrenOffset, c, 1, 1)},
        {"set past the end", QorMFSetRef(m_pA, kChildrenOffset, c[1], 1)},
        {"remove past the end", QorMFRemoveRefs(m_pA, kChildrenOffset, 0, 2)},
        {"remove from past the end", QorMFRemoveRefs(m_pA, kChildrenOffset, 1, 1)},
    };
    for (const auto& r : refused)
        EXPECT_EQ(r.hr, E_INVALIDARG) << r.pszWhat;
    // A count of 0 is answered before the index matters: 5 is out of range, yet the result is
    // S_FALSE and not an error.
    EXPECT_EQ(QorMFRemoveRefs(m_pA, kChildrenOffset, 5, 0), S_FALSE); // nothing to do
    EXPECT_EQ(ArrayOf(m_pA, TestNode::kChildren)->GetElementCount(), 1u);
    EXPECT_EQ(c[0]->QorGetRefCount(), 2u);
    EXPECT_EQ(c[1]->QorGetRefCount(), 1u);
    for (XContainer* p : c)
        p->Release();
}

TEST_F(QorArrayTest, EqualArraysAreSharedAndReferencesReplaced)
{
    m_pA->SetArray<float>(TestNode::kWeights, {1, 2});
    m_pB->SetArray<float>(TestNode::kWeights, {1, 2});
    EXPECT_NE(ArrayOf(m_pA, TestNode::kWeights), ArrayOf(m_pB, TestNode::kWeights));
    // The pass is not limited to these two nodes, so other equal arrays alive in the process may
    // add to the number.
    EXPECT_GE(XContainer::ShareEqualArrays(), 1u);
    EXPECT_EQ(ArrayOf(m_pA, TestNode::kWeights), ArrayOf(m_pB, TestNode::kWeights));
    EXPECT_EQ(ArrayOf(m_pA, TestNode::kWeights)->GetRefCount(), 2u);

    XContainer* pOld = NewTestNode();
    XContainer* pNew = NewTestNode();
    m_pA->AddChild(pOld);
    // The assignment to m_pParent counts nothing itself, so the reference that the field owns is
    // taken by hand.
    pOld->AddRef();
    m_pB->m_pParent = pOld;
    // Two places refer to pOld: the child element of m_pA and the parent field of m_pB. Both
    // references move, so pOld keeps only the test's own, and pNew has 1 + 2 = 3.
    EXPECT_EQ(XContainer::ReplaceReferences(&pOld, 1, pNew), 2u);
    EXPECT_EQ(m_pB->m_pParent, pNew);
    EXPECT_EQ(m_pA->GetArray<IXSerializable*>(TestNode::kChildren)[0], static_cast<IXSerializable*>(pNew));
    EXPECT_EQ(pOld->QorGetRefCount(), 1u);
    EXPECT_EQ(pNew->QorGetRefCount(), 3u);
    pOld->Release();
    pNew->Release();
}

TEST(QorCtrArrayTest, ReserveGrowsInStepsThatDouble)
{
    QorCtrArray array;
    // Reserve rounds 5 up to a step of 8 and changes the capacity only; the count stays 0.
    EXPECT_TRUE(array.Reserve(5));
    EXPECT_EQ(array.GetCapacity(), 8u);
    EXPECT_EQ(array.GetGrowCount(), 8u);
    EXPECT_EQ(array.GetCount(), 0u);

    XContainer* p[3] = {NewTestNode(), NewTestNode(), NewTestNode()};
    for (XContainer* pObject : p)
        EXPECT_TRUE(array.Append(pObject));
    QorCtrArray copy = array;
    // One reference each for the test, the array and its copy. Erase below takes away the array's,
    // and the copy still holds its own.
    EXPECT_EQ(p[1]->QorGetRefCount(), 3u);
    EXPECT_TRUE(array.Erase(0, 2));
    EXPECT_EQ(array.GetCount(), 1u);
    EXPECT_EQ(array[0], p[2]);
    EXPECT_EQ(p[1]->QorGetRefCount(), 2u);
    // One element is left, so a range of two reaches past the end and nothing is erased.
    EXPECT_FALSE(array.Erase(0, 2)); // outside: refused
    EXPECT_FALSE(array.Set(1, p[0]));
    EXPECT_FALSE(array.Resize(70000));
    for (XContainer* pObject : p)
        pObject->Release();
}

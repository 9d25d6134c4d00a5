// Instances: pools, layers, transforms under each inherit mask (against an
// independent product), locators, layer order, the update lists and moving
// to a new scene script.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "XrmTestSupport.h"
#include "support/AssertCatcher.h"
#include "support/FakeTicks.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/Win32Timer.h"
#include "xrm/XCustomResource.h"
#include "xrm/XMeshDescriptor.h"
#include "xrm/XMeshInstance.h"
#include "xrm/XSpriteSetResource.h"
#include "xrm/XTextDescriptor.h"
#include "xrm/XTextInstance.h"

namespace
{
// Runs resource instances through creation, layer placement, attachment, updating and release
// against a manager set up anew by the fixture. SetUp loads one bundle with the null descriptor
// "Anchor" and one with the test kinds "Thing" and "Other", and the tests create instances by
// those names. A layer's content is read back as the ordered child list of its node in m_pScript,
// so the tests check both membership and order. Transform results are compared with the separate
// matrix code in Local and Mul. Tests release their instances before they end, because TearDown
// unloads the bundles those instances came from.
class InstanceTest : public GrmFixture
{
protected:
    // The null pool holds exactly three instances. The pool test depends on this number: it
    // expects indices 2, 1 and 0 and a refusal on the fourth request.
    std::vector<std::pair<uint32_t, uint32_t>> Pools() override { return {{kRDT_Null, 3}}; }
    void SetUp() override
    {
        GrmFixture::SetUp();
        const std::vector<uint8_t> nulls = MakeBundle<XNullDescriptor>({"Anchor"});
        // A fatal failure here makes gtest skip the test body but still run TearDown, so tests may
        // take both bundles as loaded.
        ASSERT_EQ(m_pManager->LoadBundleFrom("Nulls", nulls.data(), static_cast<uint32_t>(nulls.size())), S_OK);
        const std::vector<uint8_t> kinds = MakeBundle<XTestKindDescriptor>({"Thing", "Other"}, 4);
        ASSERT_EQ(m_pManager->LoadBundleFrom("Kinds", kinds.data(), static_cast<uint32_t>(kinds.size())), S_OK);
    }
    // Undoes SetUp in reverse: the bundles go while m_pManager is still usable, and the base class
    // is torn down last.
    void TearDown() override
    {
        m_pManager->UnloadBundle("Nulls");
        m_pManager->UnloadBundle("Kinds");
        GrmFixture::TearDown();
    }
    // Takes a snapshot of the layer's children in child order. The pointers are borrowed, so they
    // must not be used once their instance is released. The result of FindLayer is used unchecked,
    // so the name must exist in m_pScript.
    std::vector<XNode*> LayerChildren(const char* pszLayer)
    {
        std::vector<XNode*> children;
        XInteriorNode* pNode = m_pScript->FindLayer(pszLayer)->GetNode();
        for (uint32_t i = 0; i < pNode->GetChildCount(); ++i)
            children.push_back(pNode->GetChild(i));
        return children;
    }
};

TEST_F(InstanceTest, PoolsHandOutTheirLastInstanceFirstAndRefuseWhenFull)
{
    IXBaseResourceDescriptor* pAnchor = m_pManager->FindDescriptor("Anchor");
    IXResourceInstance* apInstances[3] = {};
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_EQ(m_pManager->CreateInstance("Anchor", &apInstances[i], "P:A", false), S_OK);
        // Slots are taken from the top of the pool: i = 0 gets index 2, i = 1 gets 1 and i = 2
        // gets 0.
        EXPECT_EQ(apInstances[i]->GetPoolIndex(), 2 - i);
    }
    EXPECT_EQ(pAnchor->FindFirstInstance(), 0);
    int32_t nPos = pAnchor->FindFirstInstance();
    uint32_t uWalked = 0;
    // Starting from the first position, three calls succeed, so the first call already accounts
    // for the instance at that position instead of skipping it.
    while (pAnchor->NextInstance(&nPos))
        ++uWalked;
    EXPECT_EQ(uWalked, 3u);
    EXPECT_EQ(m_pManager->GetNumFreeInstances(kRDT_Null), 0u);
    EXPECT_EQ(pAnchor->GetNumInstances(), 3u);
    {
        AssertCatcher asserts;
        IXResourceInstance* pExtra = nullptr;
        // A refused request leaves the output pointer null and raises neither the descriptor's
        // count nor the section's count.
        EXPECT_EQ(m_pManager->CreateInstance("Anchor", &pExtra, "P:A", false), E_FAIL);
        EXPECT_EQ(pExtra, nullptr);
        EXPECT_EQ(pAnchor->GetNumInstances(), 3u);
        EXPECT_EQ(XBaseResourceDescriptor::c_uSectionInstanceCount[0], 3u);
    }
    EXPECT_EQ(LayerChildren("P:A").size(), 3u);
    // This instance holds index 1 (2 - 1). It is the one free slot afterwards, so the next
    // creation must get index 1 back. From here apInstances[1] is stale, which is why only pAgain,
    // [0] and [2] are released below.
    apInstances[1]->Release();
    IXResourceInstance* pAgain = nullptr;
    ASSERT_EQ(m_pManager->CreateInstance("Anchor", &pAgain, "P:A", false), S_OK);
    EXPECT_EQ(pAgain->GetPoolIndex(), 1);
    pAgain->Release();
    apInstances[0]->Release();
    apInstances[2]->Release();
    EXPECT_EQ(m_pManager->GetNumFreeInstances(kRDT_Null), 3u);
    EXPECT_EQ(pAnchor->GetNumInstances(), 0u);
    // With no instance alive there is no first position, and -1 says so; 0 would be a valid pool
    // index.
    EXPECT_EQ(pAnchor->FindFirstInstance(), -1);
    EXPECT_TRUE(LayerChildren("P:A").empty());
}

TEST_F(InstanceTest, AFailedInitialiseGivesThePoolIndexBackAndChangesNoCount)
{
    IXBaseResourceDescriptor* pThing = m_pManager->FindDescriptor("Thing");
    const uint16_t uFree = XTestKindDescriptor::Pool().GetNumFree();
    IXResourceInstance* pInstance = nullptr;
    // The layer list "fail" is what makes this creation fail; the same call with "P:A" succeeds
    // below.
    EXPECT_EQ(m_pManager->CreateInstance("Thing", &pInstance, "fail", false), E_FAIL);
    EXPECT_EQ(pInstance, nullptr);
    EXPECT_EQ(XTestKindDescriptor::Pool().GetNumFree(), uFree);
    EXPECT_EQ(pThing->GetNumInstances(), 0u);
    EXPECT_EQ(XBaseResourceDescriptor::c_uSectionInstanceCount[4], 0u);
    ASSERT_EQ(m_pManager->CreateInstance("Thing", &pInstance, "P:A", false), S_OK);
    // Had the failed call kept its slot, this index would be uFree - 2.
    EXPECT_EQ(pInstance->GetPoolIndex(), uFree - 1); // the same slot again
    EXPECT_EQ(XBaseResourceDescriptor::c_uSectionInstanceCount[4], 1u);
    pInstance->Release();
}

// Every instance a kind's pool makes is counted while it exists, whatever
// size the pool had before.
TEST_F(InstanceTest, EachKindCountsTheInstancesItsPoolConstructs)
{
    // Holds plain function pointers to each kind's static pool functions, so one loop can run the
    // same steps on unrelated classes that share no interface for this.
    struct Kind
    {
        const char* pszName;
        HRESULT (*pfnSetMax)(uint32_t);
        uint16_t (*pfnGetMax)();
        uint32_t (*pfnConstructed)();
    };
    const Kind kinds[] = {
        {"null", &XNullDescriptor::SetMaxInstances, &XNullDescriptor::GetMaxInstances,
         &XNullInstance::GetConstructedCount},
        {"custom", &XCustomDescriptor::SetMaxInstances, &XCustomDescriptor::GetMaxInstances,
         &XCustomInstance::GetConstructedCount},
        {"mesh", &XMeshDescriptor::SetMaxInstances, &XMeshDescriptor::GetMaxInstances,
         &XMeshInstance::GetConstructedCount},
        {"sprite set", &XSpriteSetDescriptor::SetMaxInstances, &XSpriteSetDescriptor::GetMaxInstances,
         &XSpriteSetInstance::GetConstructedCount},
        {"text", &XTextDescriptor::SetMaxInstances, &XTextDescriptor::GetMaxInstances,
         &XTextInstance::GetConstructedCount},
    };
    for (const Kind& kind : kinds)
    {
        SCOPED_TRACE(kind.pszName);
        const uint16_t uKept = kind.pfnGetMax();
        // Instances of this kind that exist without belonging to the pool. They must stay constant
        // through every resize. With a pool of 3 and none outside, the constructed count should go
        // 3, 6, 0 and back to 3.
        const uint32_t uOutside = kind.pfnConstructed() - uKept;
        ASSERT_EQ(kind.pfnSetMax(uKept + 3u), S_OK);
        EXPECT_EQ(kind.pfnConstructed(), uOutside + uKept + 3u);
        // Shrinking to nothing must destroy every pooled instance. The test creates no instances
        // of its own, so no slot is in use at this point.
        ASSERT_EQ(kind.pfnSetMax(0), S_OK);
        EXPECT_EQ(kind.pfnConstructed(), uOutside);
        // The pool size is static and outlives this loop, so the size found at the start is put
        // back.
        ASSERT_EQ(kind.pfnSetMax(uKept), S_OK);
        EXPECT_EQ(kind.pfnConstructed(), uOutside + uKept);
    }
}

TEST_F(InstanceTest, ANewNullInstanceStartsAtTheOrigin)
{
    ExpectANewInstanceStartsAtTheOrigin(m_pManager, "Anchor");
}

TEST_F(InstanceTest, LayerListsFromNamesStopAtNine)
{
    XTestKindInstance* p = NewTestInstance(m_pManager, "Thing", "P:A,Shared,Nope");
    ASSERT_NE(p, nullptr); // an unknown name is skipped
    XString strNames;
    p->GetLayerNames(&strNames);
    EXPECT_STREQ(strNames, "P:A,Shared");
    EXPECT_EQ(LayerChildren("Shared").size(), 1u);
    // A layer added after creation is tracked like the initial ones: the Release below must clear
    // P:B as well.
    EXPECT_EQ(p->AddToLayerByName("P:B"), S_OK);
    EXPECT_EQ(p->AddToLayerByName("Nope"), E_FAIL);
    p->Release();
    EXPECT_TRUE(LayerChildren("P:A").empty());
    EXPECT_TRUE(LayerChildren("P:B").empty());
    EXPECT_TRUE(LayerChildren("Shared").empty());

    // Fills the list exactly: nine names, with P:A last so that it lands in entry 8.
    const std::string nine = "Q:A,Q:B,Q:C,Q:D,Q:E,Q:F,Q:G,Q:H,P:A";
    p = NewTestInstance(m_pManager, "Thing", nine.c_str());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetLayers()[8], m_pScript->FindLayerIndex("P:A"));
    // The list ends with -1, so nine layers occupy entries 0 to 8 and the terminator sits in entry
    // 9.
    EXPECT_EQ(p->GetLayers()[9], -1);
    EXPECT_EQ(p->AddToLayerByName("P:B"), E_FAIL); // does not fit
    EXPECT_TRUE(LayerChildren("P:B").empty());
    p->Release();
    {
        AssertCatcher asserts;
        // Too many layers at creation is handled differently from AddToLayerByName: an assertion
        // is raised and the first nine layers are kept, where the later call returns E_FAIL.
        XTestKindInstance* pTen = NewTestInstance(m_pManager, "Thing", (nine + ",P:B").c_str());
        ASSERT_NE(pTen, nullptr); // the graph-based kinds go on without the extra layer
        EXPECT_TRUE(asserts.Saw("Maximum number of layers exceeded"));
        EXPECT_EQ(pTen->GetLayers()[9], -1);
        EXPECT_TRUE(LayerChildren("P:B").empty());
        pTen->Release();
    }
    // Checks the first, eighth and ninth layers, so a release that stopped short of the end of a
    // full list would show up here.
    for (const char* psz : {"Q:A", "Q:H", "P:A"})
        EXPECT_TRUE(LayerChildren(psz).empty()) << psz;
}

// The independent reference: double precision, fixed-axis rotations about
// x, then y, then z, for row vectors.
struct M43
{
    // Rows 0 to 2 hold rotation and scale, row 3 the translation. The missing fourth column is
    // taken as 0, 0, 0, 1.
    double m[4][3];
};

// Builds scale, then rotation, then translation. Angles are in radians.
M43 Local(const XVector3f& t, const XVector3f& r, const XVector3f& s)
{
    const double sx = std::sin(r.x), cx = std::cos(r.x), sy = std::sin(r.y), cy = std::cos(r.y);
    const double sz = std::sin(r.z), cz = std::cos(r.z);
    M43 o = {{{cy * cz, cy * sz, -sy},
              {sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy},
              {cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy},
              {t.x, t.y, t.z}}};
    const double sc[3] = {s.x, s.y, s.z};
    // Scaling whole rows applies the scale before the rotation. Row 3 is left out, so the
    // translation is not scaled: scale (2, 0.5, 3) with translation (1, 2, 3) still ends in (1, 2,
    // 3).
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            o.m[i][j] *= sc[i];
    return o;
}

// Applies a first and then b, so a child's local matrix goes on the left and its parent's on the
// right. Swapping the arguments gives a different result.
M43 Mul(const M43& a, const M43& b)
{
    M43 o{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
        {
            // Only row 3 has a 1 in the implied fourth column, so only it picks up b's
            // translation. If a moves by (1, 2, 3) and b scales by 2 and moves by (10, 0, 0), row
            // 3 becomes (12, 4, 6).
            double v = i == 3 ? b.m[3][j] : 0.0;
            for (int k = 0; k < 3; ++k)
                v += a.m[i][k] * b.m[k][j];
            o.m[i][j] = v;
        }
    return o;
}

void ExpectNear(const XMatrix43f& actual, const M43& expected, const std::string& what)
{
    // Reads the matrix as twelve consecutive floats from m11, which needs XMatrix43f to store its
    // rows one after another without padding. Element 7, for example, is row 2, column 1. The
    // tolerance is absolute, not relative to the element's size.
    const float* p = &actual.m11;
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(p[i], expected.m[i / 3][i % 3], 1e-2) << what << " element " << i;
}

TEST_F(InstanceTest, AttachedChildrenFollowTheirParentUnderEachInheritMask)
{
    const XVector3f grandT = {5, -1, 2}, grandR = {0.1f, 0.2f, 0.3f}, grandS = {1, 1, 1};
    const XVector3f parentT = {1, 2, 3}, parentR = {0.4f, -0.7f, 1.1f}, parentS = {2, 0.5f, 3};
    const XVector3f childT = {0.5f, 0, -1}, childR = {0.3f, 0, 0}, childS = {1, 2, 1};
    // Covers all eight combinations of the three mask bits: 1 for translation, 2 for rotation and
    // 4 for scale.
    for (uint8_t uMask = 0; uMask < 8; ++uMask)
    {
        XTestKindInstance* pGrand = NewTestInstance(m_pManager, "Thing", "P:A");
        XTestKindInstance* pParent = NewTestInstance(m_pManager, "Thing", "P:A");
        XTestKindInstance* pChild = NewTestInstance(m_pManager, "Other", "P:A");
        ASSERT_TRUE(pGrand && pParent && pChild);
        pGrand->SetPosition(grandT, false);
        pGrand->SetRotation(grandR, false);
        // An empty locator name and a null one both attach directly to the parent, without a
        // locator node.
        ASSERT_EQ(pGrand->AttachChild(pParent, ""), S_OK);
        ASSERT_EQ(pParent->AttachChild(pChild, nullptr), S_OK);
        EXPECT_EQ(pParent->GetChildLocator(0), nullptr);
        // The mask and transforms are set after attaching, so the changes have to reach children
        // that are already connected.
        pParent->SetInheritMask(uMask);
        pParent->SetScale(parentS, false);
        pParent->SetRotation(parentR, false);
        pParent->SetPosition(parentT, false);
        pChild->SetRotation(childR, false);
        pChild->SetScale(childS, false);
        pChild->SetPosition(childT, false);

        const M43 grand = Local(grandT, grandR, grandS);
        // The parent's own world matrix uses all its parts whatever the mask says; the mask limits
        // only what its children receive.
        const M43 parentWorld = Mul(Local(parentT, parentR, parentS), grand);
        // The parent passes on the parts its mask names, then its own parent.
        const XVector3f zero = {0, 0, 0}, one = {1, 1, 1};
        // Mask 5 keeps translation and scale but drops rotation: the child's position (0.5, 0, -1)
        // becomes (1, 0, -3) after scaling and (2, 2, 0) after moving, before the grandparent
        // applies. With mask 1 it would be (1.5, 2, 2).
        const M43 filtered = Mul(Local((uMask & 1) ? parentT : zero, (uMask & 2) ? parentR : zero,
                                       (uMask & 4) ? parentS : one),
                                 grand);
        const std::string what = "mask " + std::to_string(uMask);
        XMatrix43f m;
        pParent->GetRootMatrix(&m);
        ExpectNear(m, parentWorld, what + " parent");
        ExpectNear(pChild->GetParentMatrix(), filtered, what + " child's parent matrix");
        pChild->GetRootMatrix(&m);
        ExpectNear(m, Mul(Local(childT, childR, childS), filtered), what + " child");
        pChild->GetWorldMatrix(&m);
        ExpectNear(m, Mul(Local(childT, childR, childS), filtered), what + " child world");
        pGrand->Release(); // detaches the parent, which keeps its own reference
        EXPECT_FALSE(pParent->GetAttached());
        // Losing its own parent must not cost the middle instance its child.
        EXPECT_EQ(pParent->GetNumChildren(), 1u);
        // Releasing a parent detaches the child but does not destroy it, so the child still needs
        // its own Release.
        pParent->Release();
        EXPECT_FALSE(pChild->GetAttached());
        pChild->Release();
    }
}

TEST_F(InstanceTest, LocatorChildrenFollowTheNamedNode)
{
    XTestKindInstance* pParent = NewTestInstance(m_pManager, "Thing", "P:A");
    XTestKindInstance* pChild = NewTestInstance(m_pManager, "Other", "P:A");
    ASSERT_TRUE(pParent && pChild);
    const XVector3f parentT = {10, 0, 0}, parentR = {0, 0, 0.25f}, parentS = {2, 2, 2};
    pParent->SetPosition(parentT, false);
    pParent->SetRotation(parentR, false);
    pParent->SetScale(parentS, false);
    // An unknown node name fails and leaves the child unattached, so the later attach to "Hand"
    // starts from a clean state.
    EXPECT_EQ(pParent->AttachChild(pChild, "Nowhere"), E_FAIL);
    EXPECT_EQ(pParent->AttachChild(pChild, "Tip"), E_FAIL); // a leaf cannot hold the proxy
    EXPECT_FALSE(pChild->GetAttached());
    ASSERT_EQ(pParent->AttachChild(pChild, "Hand"), S_OK);
    XInteriorNode* pHand = pParent->GetChildLocator(0);
    ASSERT_NE(pHand, nullptr);
    EXPECT_EQ(pHand->GetChildCount(), 1u); // the proxy
    // The placement of "Hand" relative to the instance root, as the expectations below assume it.
    // It has to agree with the node tree that the test kind builds.
    const M43 arm = Local({1, 2, 3}, {0, 0, 0.5f}, {1, 1, 1});
    const M43 world = Local(parentT, parentR, parentS);
    // No mask has been set yet, so this also shows that by default translation, rotation and scale
    // are all passed on.
    ExpectNear(pChild->GetParentMatrix(), Mul(arm, world), "locator");
    // Translation only: the child keeps its own orientation and size.
    pParent->SetInheritMask(1);
    const M43 full = Mul(arm, world);
    // The position is still the locator's true world position, with the parent's scale and
    // rotation worked in: (1, 2, 3) doubles to (2, 4, 6), turns by 0.25 about z and moves by 10,
    // giving about (10.95, 4.37, 6). Only the axes are reset to identity.
    const M43 moved = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {full.m[3][0], full.m[3][1], full.m[3][2]}}};
    ExpectNear(pChild->GetParentMatrix(), moved, "locator, translation only");
    // Without scale the rotation is kept and the rows are unit length.
    pParent->SetInheritMask(3);
    const XMatrix43f& m = pChild->GetParentMatrix();
    // With the parent's scale of 2 left in, this squared length would be 4.
    EXPECT_NEAR(m.m11 * m.m11 + m.m12 * m.m12 + m.m13 * m.m13, 1.0, 1e-4);
    // The two z rotations add up, 0.5 from the locator and 0.25 from the parent, so m11 is
    // cos(0.75), about 0.73.
    EXPECT_NEAR(m.m11, std::cos(0.75), 2e-3);
    EXPECT_EQ(pParent->DetachChild(pChild), S_OK);
    // Detaching must also remove the proxy that attaching placed under the locator node.
    EXPECT_EQ(pHand->GetChildCount(), 0u);
    {
        AssertCatcher asserts;
        EXPECT_EQ(pParent->DetachChild(pChild), E_FAIL);
    }
    // With no child left the root transform shows its own parts again.
    XTransform* pTransform = pParent->GetRootTransform();
    EXPECT_TRUE(pTransform->IsChanged());
    EXPECT_EQ(pTransform->m_Translate.x, 10.0f);
    EXPECT_EQ(pTransform->m_Scale.y, 2.0f);
    pChild->Release();
    pParent->Release();
}

TEST_F(InstanceTest, MoveToFrontAndSetLayerOrder)
{
    XTestKindInstance* ap[3];
    for (auto*& p : ap)
        ASSERT_NE(p = NewTestInstance(m_pManager, "Thing", "P:A,P:B"), nullptr);
    // Translates a layer's child nodes into creation numbers, so an order can be compared as a
    // short list such as {1, 2, 0}.
    auto order = [&](const char* pszLayer) {
        std::vector<int> o;
        for (XNode* pNode : LayerChildren(pszLayer))
            for (int i = 0; i < 3; ++i)
                if (pNode == ap[i]->GetRootNode())
                    o.push_back(i);
        return o;
    };
    // Front means the end of the child list: 0 moves behind 1 and 2, while the same instance's
    // place in P:B stays as it was.
    EXPECT_EQ(ap[0]->MoveToFront("P:A"), S_OK);
    EXPECT_EQ(order("P:A"), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(order("P:B"), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(ap[0]->MoveToFront("P:A"), E_FAIL); // already last
    // The instance is already last in P:A, yet the call succeeds because it moves in P:B. One
    // layer that changes is enough.
    EXPECT_EQ(ap[0]->MoveToFront("P:A,P:B"), S_OK);
    EXPECT_EQ(order("P:B"), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(ap[0]->SetLayerOrder("P:A", 0), S_OK);
    EXPECT_EQ(order("P:A"), (std::vector<int>{0, 1, 2}));
    // The position is a zero-based child index: moving 2 to position 1 turns {0, 1, 2} into {0, 2,
    // 1}.
    EXPECT_EQ(ap[2]->SetLayerOrder("P:A", 1), S_OK);
    EXPECT_EQ(order("P:A"), (std::vector<int>{0, 2, 1}));
    AssertCatcher asserts;
    EXPECT_EQ(ap[0]->SetLayerOrder("P:A", 3), E_FAIL); // past the child count
    EXPECT_EQ(ap[0]->SetLayerOrder("Nope", 0), E_FAIL);
    EXPECT_EQ(ap[0]->MoveToFront("P:C"), E_FAIL); // not in it
    // The rejected calls above must leave the order as it was.
    EXPECT_EQ(order("P:A"), (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(ap[1]->RemoveFromLayer("P:A"), S_OK);
    EXPECT_EQ(ap[1]->RemoveFromLayer("P:A"), E_FAIL);
    // AddToLayer takes a layer index where RemoveFromLayer takes a name. Putting the instance back
    // means the final releases clean up all three from P:A.
    EXPECT_EQ(ap[1]->AddToLayer(m_pScript->FindLayerIndex("P:A")), S_OK);
    for (auto* p : ap)
        p->Release();
    EXPECT_TRUE(LayerChildren("P:A").empty());
}

// The update callback is a free function that receives only the instance being updated, so the
// manager and the instance to remove are passed through these globals.
IXGraphicalResourceManager* g_pUpdating = nullptr;
XTestKindInstance* g_pVictim = nullptr;
// Asks for the removal once: clearing g_pVictim turns later calls into no-ops, which matters
// because the callback stays set for the following Update.
void RemoveVictim(XTestKindInstance*)
{
    if (g_pVictim)
        g_pUpdating->RemoveFromUpdateList(g_pVictim);
    g_pVictim = nullptr;
}

TEST_F(InstanceTest, UpdateListsPausedNormalAndRealTime)
{
    QorSetTickSource(&FakeTicks, 1000); // one tick per millisecond
    g_nFakeTicks = 1000;
    auto make = [&](const char* pszLabel, bool bRealTime) {
        XTestKindInstance* p = NewTestInstance(m_pManager, "Thing", "P:A", bRealTime);
        p->m_strLabel = pszLabel;
        // A gtest ASSERT macro needs a function returning void, and this lambda returns a pointer,
        // so the check is an EXPECT.
        EXPECT_EQ(m_pManager->AddToUpdateList(p), S_OK);
        return p;
    };
    XTestKindInstance* pNormal = make("normal", false);
    XTestKindInstance* pReal = make("real", true);
    EXPECT_EQ(m_pManager->SetPaused(true), S_OK);
    // Pausing again while paused is not an error: the result 1 is S_FALSE, a success code meaning
    // nothing changed.
    EXPECT_EQ(m_pManager->SetPaused(true), 1);
    // Added during the pause, so it is updated while paused, unlike "normal", which was added
    // before.
    XTestKindInstance* pPaused = make("paused", false);

    g_TestUpdates.clear();
    ASSERT_EQ(m_pManager->Update(0.5f), S_OK);
    // The real-time instance takes its step from the tick source, which has not moved, so it gets
    // 0 and not the 0.5 passed to Update. "normal" is absent because of the pause. The floats are
    // compared for exact equality.
    const std::vector<std::pair<std::string, float>> first = {{"real", 0.0f}, {"paused", 0.5f}};
    EXPECT_EQ(g_TestUpdates, first);

    g_nFakeTicks += 250; // real time is cut to 0.1 s
    EXPECT_EQ(m_pManager->SetPaused(false), S_OK);
    g_TestUpdates.clear();
    ASSERT_EQ(m_pManager->Update(0.0f), S_OK);
    const std::vector<std::pair<std::string, float>> second = {
        {"real", 0.1f}, {"normal", 0.0f}, {"paused", 0.0f}}; // the paused one moved to the end
    EXPECT_EQ(g_TestUpdates, second);

    // A removal asked for during Update takes effect after the lists ran.
    g_pUpdating = m_pManager;
    g_pVictim = pPaused;
    pNormal->m_pfnOnUpdate = &RemoveVictim;
    g_nFakeTicks += 40;
    g_TestUpdates.clear();
    ASSERT_EQ(m_pManager->Update(0.25f), S_OK);
    // The victim is still updated in the pass that asked for its removal. Forty ticks at 1000 per
    // second give the real-time step of 0.04, below the 0.1 limit.
    const std::vector<std::pair<std::string, float>> third = {{"real", 0.04f}, {"normal", 0.25f}, {"paused", 0.25f}};
    EXPECT_EQ(g_TestUpdates, third);
    g_TestUpdates.clear();
    ASSERT_EQ(m_pManager->Update(0.25f), S_OK);
    // Only "real" and "normal" are left once the removal has taken effect.
    EXPECT_EQ(g_TestUpdates.size(), 2u);
    {
        AssertCatcher asserts;
        EXPECT_EQ(m_pManager->RemoveFromUpdateList(pPaused), E_FAIL);
    }
    EXPECT_EQ(m_pManager->RemoveFromUpdateList(pNormal), S_OK);
    EXPECT_EQ(m_pManager->RemoveFromUpdateList(pReal), S_OK);
    for (auto* p : {pNormal, pReal, pPaused})
        p->Release();
    // The tick source is set globally and would outlast this test, so FakeTicks is taken out
    // again.
    QorSetTickSource(nullptr, 0);
}

TEST_F(InstanceTest, SetSceneScriptMovesLayerContents)
{
    XTestKindInstance* p = NewTestInstance(m_pManager, "Thing", "P:B");
    ASSERT_NE(p, nullptr);
    SceneScript* pSmall = new SceneScript(640, 480);
    pSmall->AddRef();
    ASSERT_EQ(pSmall->Parse("Define Pass 'P' Using Canvas None { 'A' }"), S_OK);
    // This script's pass P has only layer A, which leaves no P:B for the live instance to move to.
    // The change is refused and the current script stays in place.
    EXPECT_EQ(m_pManager->SetSceneScript(pSmall), E_FAIL);
    EXPECT_EQ(m_pManager->GetSceneScript(), m_pScript);
    pSmall->Release();

    SceneScript* pBigger = NewTestScript("Define Pass 'R' Using Canvas None { 'Z' }");
    ASSERT_EQ(m_pManager->SetSceneScript(pBigger), S_OK);
    EXPECT_EQ(m_pManager->GetSceneScript(), pBigger);
    // Read from pBigger directly, because LayerChildren looks in m_pScript, which still points to
    // the earlier script.
    ASSERT_EQ(pBigger->FindLayer("P:B")->GetNode()->GetChildCount(), 1u);
    // The very same root node is moved across; it is not rebuilt or copied.
    EXPECT_EQ(pBigger->FindLayer("P:B")->GetNode()->GetChild(0), p->GetRootNode());
    EXPECT_EQ(m_pManager->GetLayerRoot("P:B"), pBigger->FindLayer("P:B")->GetNode());
    EXPECT_EQ(m_pManager->GetLayerRoot("Nope"), nullptr);
    p->Release();
    // Release has to take the node out of the new script's layer, not the one the instance was
    // created in.
    EXPECT_EQ(pBigger->FindLayer("P:B")->GetNode()->GetChildCount(), 0u);
    pBigger->Release();
}

TEST_F(InstanceTest, VisibilityAndReferenceLimits)
{
    XTestKindInstance* p = NewTestInstance(m_pManager, "Thing", "P:A");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->IsVisible());
    EXPECT_EQ(p->SetVisible(false), S_OK);
    // Bit 0x04 of the root node's flags is set while the instance is hidden and cleared when it is
    // shown.
    EXPECT_EQ(p->GetRootNode()->GetInternalFlags() & 0x04, 0x04);
    EXPECT_EQ(p->SetVisible(true), S_OK);
    EXPECT_EQ(p->GetRootNode()->GetInternalFlags() & 0x04, 0);
    // Same vector, not forced: the transform is not touched.
    p->GetRootTransform()->ClearChanged();
    p->SetPosition(*p->GetPosition(), false);
    EXPECT_FALSE(p->GetRootTransform()->IsChanged());
    // The force argument applies the vector even though it equals the current one.
    p->SetPosition(*p->GetPosition(), true);
    EXPECT_TRUE(p->GetRootTransform()->IsChanged());
    // After SetMatrix an equal vector is applied again.
    XMatrix43f m = {1, 0, 0, 0, 1, 0, 0, 0, 1, 7, 8, 9};
    EXPECT_EQ(p->SetMatrix(m), S_OK);
    XMatrix43f out;
    p->GetRootMatrix(&out);
    EXPECT_EQ(out.m41, 7.0f);
    p->SetPosition(*p->GetPosition(), false);
    EXPECT_TRUE(p->GetRootTransform()->IsChanged());
    EXPECT_EQ(p->FindNode("Hand")->m_strName, XString("Hand"));
    EXPECT_EQ(p->FindNode("Nope"), nullptr);
    AssertCatcher asserts;
    EXPECT_EQ(p->FindCamera("Arm"), nullptr); // not a camera: reported
    EXPECT_TRUE(asserts.Saw("IsKindOf"));
    p->Release();
}
} // namespace

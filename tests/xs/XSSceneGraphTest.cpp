// Scene graphs as a whole: ownership of groups, cores and children, graphs
// of every node kind through binary and XML archives, external references,
// the changed bit of transforms, and the selectors' checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "XsTestSupport.h"
#include "support/AssertCatcher.h"
#include "support/TestContainers.h"
#include "xctr/XMFImpl.h"
#include "support/XmlTestSupport.h"
#include "xs/XCamera.h"
#include "xs/XS_Main.h"

namespace
{
// Each test is bracketed by a count of live objects, taken before it runs and compared after it
// ends. Every object a test creates must therefore be released by its last line. A failed ASSERT
// returns early and skips those releases, so it usually brings a second failure from TearDown.
class XsSceneGraph : public ::testing::Test
{
protected:
    void SetUp() override { m_nLiveBefore = XsLiveObjects(); }
    void TearDown() override { EXPECT_EQ(XsLiveObjects(), m_nLiveBefore); }
    uint32_t m_nLiveBefore = 0;
};

TEST_F(XsSceneGraph, ReleasingAGroupReleasesItsCoreAndEachChildOnce)
{
    XGroup* pGroup = XsNew<XGroup>();
    XTransform* pCore = XsNew<XTransform>();
    pGroup->SetCore(pCore);
    XNode* pShared = XsNew<XShape>();
    XNode* pOwned = XsNew<XProxy>();
    ASSERT_EQ(pGroup->AddChild(pShared), S_OK);
    ASSERT_EQ(pGroup->AddChild(pOwned), S_OK);
    ASSERT_EQ(pGroup->AddChild(pOwned), S_OK); // the same child twice: two references
    EXPECT_EQ(pGroup->AddChild(nullptr), E_POINTER);
    // From here the group's own reference keeps the core alive. The local pointer stays usable for
    // comparisons only until the group goes.
    pCore->Release();
    // The creation reference and two AddChild calls make three; this drops pOwned to two, one for
    // each slot it fills.
    pOwned->Release();
    // Three slots, not four: the rejected null added nothing.
    EXPECT_EQ(pGroup->GetChildCount(), 3u);
    EXPECT_EQ(pGroup->GetCore(), pCore);
    EXPECT_EQ(pShared->QorGetRefCount(), 2u);
    EXPECT_EQ(XProxy::c_class.GetInstanceCount(), 1u);

    EXPECT_EQ(pGroup->Release(), 0u);
    // The child held elsewhere survives with its own reference; the rest is
    // gone, each object freed once (a second free would be seen by the
    // sanitizer, a missing one by the counts).
    EXPECT_EQ(pShared->QorGetRefCount(), 1u);
    EXPECT_EQ(XsLiveObjects(), m_nLiveBefore + 1);
    EXPECT_EQ(XTransform::c_class.GetInstanceCount(), 0u);
    EXPECT_EQ(XProxy::c_class.GetInstanceCount(), 0u);
    // Checked besides the count, so that a freed object cannot stay linked as the class's first
    // instance.
    EXPECT_EQ(XTransform::c_class.GetFirstInstance(), nullptr);
    pShared->Release();
}

TEST_F(XsSceneGraph, CastsToTheWrongClassGiveNull)
{
    XGroup* pGroup = XsNew<XGroup>();
    XContainer* pAsContainer = pGroup;
    // The catcher must exist before the failing cast, because the cast both asserts and returns
    // null.
    AssertCatcher catcher;
    EXPECT_EQ(QorCast<XShape>(pAsContainer), nullptr);
    EXPECT_TRUE(catcher.Saw("pObj->GetClass()->IsKindOf(&T::c_class)"));
    // A base class of the real class is accepted: the check is IsKindOf, not equality of classes.
    EXPECT_EQ(QorCast<XInteriorNode>(pAsContainer), pGroup);
    // A core slot holding something that is not a core reads as none.
    XProxy* pNotACore = XsNew<XProxy>();
    // Writes the field directly, because a proxy is not something to hand to SetCore. The field
    // takes its own reference, which is why pNotACore is still released below.
    pGroup->m_pCore.Set(pNotACore);
    EXPECT_EQ(pGroup->GetCore(), nullptr);
    pNotACore->Release();
    pGroup->Release();
}

// A graph with a node of most kinds: what is written, read back and written
// again gives the same bytes (binary) and the same text (XML).
XGroup* BuildGraph()
{
    // The caller receives the one creation reference of the root and must release it; every other
    // object ends up held only by its parents. The order of the AddChild calls matters: the shape
    // becomes child 0 and the bin selector child 1, and the round-trip test looks them up by those
    // indices.
    XGroup* pRoot = XsNew<XGroup>();
    pRoot->m_strName = "root";
    XPivotTransform* pPivot = XsNew<XPivotTransform>();
    pPivot->SetTranslate(1, 2, 3);
    pPivot->m_RotatePivot = {0.5f, 0.25f, 0.125f};
    pRoot->SetCore(pPivot);
    pPivot->Release();

    // Held through an XShape pointer although the object is an XBlurEffect, so the graph contains
    // a child whose class differs from the pointer's type.
    XShape* pShape = XsNew<XBlurEffect>();
    pShape->m_strName = "blur";
    pShape->m_uSortKey = 7;
    XParameterChunk* pChunk = XsNew<XParameterChunk>();
    QorMFAppendRef(pShape, &XShape::m_Parameters, pChunk);
    pChunk->Release();
    pRoot->AddChild(pShape);

    XBinSelector* pBins = XsNew<XBinSelector>();
    XChildSelector* pSelector = XsNew<XChildSelector>();
    pSelector->m_uSelectedChild = 1;
    pBins->SetCore(pSelector);
    pSelector->Release();
    pBins->AddChild(pShape); // shared between two parents
    XSceneCamera* pCamera = XsNew<XSceneCamera>();
    pCamera->m_fFocalLength = 35;
    pBins->AddChild(pCamera);
    pCamera->Release();
    // Creation, root and bin selector gave three references; two remain, one for each parent. The
    // loaded copies are expected to show the same count.
    pShape->Release();
    pRoot->AddChild(pBins);
    pBins->Release();

    XPfxEffectBase* pEffect = XsNew<XPfxEffectBase>();
    pEffect->SetEffectPosition(4, 5, 6);
    XPfxEmitterBase* pEmitter = XsNew<XPfxEmitterBase>();
    pEmitter->m_uPassTag = 0x41424344;
    pEffect->AddChild(pEmitter);
    pEmitter->Release();
    pRoot->AddChild(pEffect);
    pEffect->Release();

    XDetailSwitch* pDetail = XsNew<XDetailSwitch>();
    // Makes room for two floats in the field and returns its storage, so the values are written in
    // place with no further call.
    float* pRanges = QorMFGetWritableData<float>(pDetail, &XDetailSwitch::m_Range, nullptr, 2);
    pRanges[0] = 10;
    pRanges[1] = 20;
    XGroup* pLod = XsNew<XGroup>();
    pLod->SetCore(pDetail);
    pDetail->Release();
    pRoot->AddChild(pLod);
    pLod->Release();
    return pRoot;
}

TEST_F(XsSceneGraph, GraphsRoundTripThroughBinaryAndXmlArchives)
{
    XGroup* pRoot = BuildGraph();
    HRESULT hr = E_FAIL;
    std::vector<uint8_t> bytes = SaveGraph(pRoot, &hr);
    ASSERT_EQ(hr, S_OK);
    std::string text = SaveXml(pRoot, &hr);
    ASSERT_EQ(hr, S_OK);

    IXSerializable* pBinary = nullptr;
    ASSERT_EQ(LoadGraph(bytes, &pBinary), S_OK);
    // Saving the loaded graph again compares the whole content at once: a field lost or altered in
    // reading would change the bytes.
    EXPECT_EQ(SaveGraph(pBinary, &hr), bytes);
    IXSerializable* pXml = nullptr;
    ASSERT_EQ(LoadXml(text, &pXml), S_OK);
    EXPECT_EQ(SaveXml(pXml, &hr), text);

    // The shared shape is one object after reading, held by both parents.
    for (IXSerializable* pLoaded : {pBinary, pXml})
    {
        // The loader hands back the serialisable interface, so the pointer is first cast
        // statically to XContainer; QorCast then checks the real class.
        XGroup* pGroup = QorCast<XGroup>(static_cast<XContainer*>(pLoaded));
        ASSERT_NE(pGroup, nullptr);
        XBinSelector* pBins = QorCast<XBinSelector>(pGroup->GetChild(1));
        ASSERT_NE(pBins, nullptr);
        // Comparing pointers, not contents: a shape written once per parent would load as two
        // equal but separate objects.
        EXPECT_EQ(pGroup->GetChild(0), pBins->GetChild(0));
        // One reference for each parent and none left over from the loader, so releasing the root
        // below frees the shape too.
        EXPECT_EQ(pGroup->GetChild(0)->QorGetRefCount(), 2u);
        pLoaded->Release();
    }
    pRoot->Release();
}

TEST_F(XsSceneGraph, ExternalReferencesWriteWithoutTheirTargetAndKeepIt)
{
    XExternalReference* pRef = XsNew<XExternalReference>();
    pRef->m_strResourceName = "level|tree";
    XNode* pTarget = XsNew<XNode>();
    pRef->m_pResolvedTarget.Set(pTarget);
    pTarget->Release(); // the reference alone holds it now

    HRESULT hr = E_FAIL;
    std::vector<uint8_t> bytes = SaveGraph(pRef, &hr);
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(pRef->m_pResolvedTarget.Get(), pTarget);
    // Saving must neither drop the target's reference nor leave an extra one behind.
    EXPECT_EQ(pTarget->QorGetRefCount(), 1u);
    std::string text = SaveXml(pRef, &hr);
    EXPECT_EQ(text.find("XNode"), std::string::npos) << "the target is not in the archive";

    IXSerializable* pLoaded = nullptr;
    ASSERT_EQ(LoadGraph(bytes, &pLoaded), S_OK);
    auto* pLoadedRef = QorCast<XExternalReference>(static_cast<XContainer*>(pLoaded));
    ASSERT_NE(pLoadedRef, nullptr);
    EXPECT_STREQ(pLoadedRef->m_strResourceName, "level|tree");
    EXPECT_EQ(pLoadedRef->m_pResolvedTarget.Get(), nullptr);
    EXPECT_EQ(XNode::c_class.GetInstanceCount(), 1u) << "only the original target";
    pLoaded->Release();
    pRef->Release();
}

TEST_F(XsSceneGraph, TransformSettersMarkTheTransformChanged)
{
    XTransform* pTransform = XsNew<XTransform>();
    EXPECT_TRUE(pTransform->IsChanged()) << "construction marks";
    using Setter = void (XTransform::*)(float, float, float);
    for (Setter pfn : {&XTransform::SetTranslate, &XTransform::SetRotate, &XTransform::SetScale})
    {
        // Cleared on each pass; otherwise the mark left by construction or by the previous setter
        // would hide one that fails to mark.
        pTransform->ClearChanged();
        (pTransform->*pfn)(1, 2, 3);
        EXPECT_TRUE(pTransform->IsChanged());
    }
    // SetScale ran last with (1, 2, 3), so z is 3.
    EXPECT_EQ(pTransform->m_Scale.z, 3.0f);

    // The field setters of the other inputs mark too.
    XJointTransform* pJoint = XsNew<XJointTransform>();
    for (const char* pszField : {"RotateOrder", "RotateAxis", "JointOrientation", "Translate"})
    {
        pJoint->ClearChanged();
        auto* pFD = static_cast<XSFDescriptor*>(XContainerClass::FindFieldByName(pJoint->GetContainerClass(), pszField));
        ASSERT_NE(pFD, nullptr) << pszField;
        // One sixteen-byte buffer serves all four fields. Only RotateOrder has its stored value
        // checked, the leading 1; for the others just the changed bit matters.
        const uint32_t auValue[4] = {1, 0, 0, 0};
        EXPECT_EQ(pFD->SetValue(pJoint, auValue), S_OK);
        EXPECT_TRUE(pJoint->IsChanged()) << pszField;
    }
    EXPECT_EQ(pJoint->m_eRotateOrder, 1u) << "the setter stores the value it is given";

    // The particle effect's position and the quaternion are not inputs of a
    // rebuild: they leave the bit alone.
    XPfxEffectBase* pEffect = XsNew<XPfxEffectBase>();
    pEffect->ClearChanged();
    pEffect->SetEffectPosition(1, 2, 3);
    EXPECT_FALSE(pEffect->IsChanged());
    EXPECT_EQ(pEffect->m_EffectPosition.y, 2.0f);

    XQuatTransform* pQuat = XsNew<XQuatTransform>();
    EXPECT_EQ(pQuat->m_uQuatChanged, 1u);
    // The quaternion has a flag of its own, apart from the changed bit. Both are cleared first, so
    // the checks below show which of them the field setter touches.
    pQuat->m_uQuatChanged = 0;
    pQuat->ClearChanged();
    auto* pQuatFD = static_cast<XSFDescriptor*>(XContainerClass::FindFieldByName(pQuat->GetContainerClass(), "Quat"));
    const XQuat q = {0, 0, 0, 1};
    EXPECT_EQ(pQuatFD->SetValue(pQuat, &q), S_OK);
    EXPECT_EQ(pQuat->m_uQuatChanged, 1u);
    EXPECT_FALSE(pQuat->IsChanged());
    EXPECT_EQ(pQuat->m_Quat.w, 1.0f);

    // The list type is spelled out because the four pointers have different types and a plain
    // braced list could not deduce a common one.
    for (XContainer* p : std::initializer_list<XContainer*>{pTransform, pJoint, pEffect, pQuat})
        p->Release();
}

TEST_F(XsSceneGraph, TransformsAreCreatedThroughTheRegistry)
{
    XTransform* pTransform = XTransform::Create();
    ASSERT_NE(pTransform, nullptr);
    // Exact class, not merely a kind of XTransform.
    EXPECT_EQ(pTransform->GetClass(), &XTransform::c_class);
    EXPECT_EQ(pTransform->QorGetRefCount(), 1u);
    pTransform->Release();
}

TEST_F(XsSceneGraph, MasksAndPlatformSelectorsGateTraversal)
{
    XTraversalMask* pMask = XsNew<XTraversalMask>();
    EXPECT_TRUE(pMask->Admits(1));
    EXPECT_TRUE(pMask->Admits(0x40000000));
    EXPECT_FALSE(pMask->Admits(0x80000000)) << "bit 31 is outside the default mask";
    pMask->m_uMask = 0;
    // An empty mask refuses even a value with every bit set.
    EXPECT_FALSE(pMask->Admits(0xFFFFFFFF));
    pMask->Release();

    // Values are bit sets: 3 is bits 0 and 1, 63 is bits 0 to 5. Note that kPlatformAll is
    // expected to be refused, whatever its name suggests, as is the empty set.
    struct Case
    {
        uint32_t uPlatform;
        bool bTraversed;
    } cases[] = {{kPlatformPC, true}, {3, true}, {63, true}, {kPlatformPS2, false}, {kPlatformAll, false}, {0, false}};
    XPlatformSelector* pSelector = XsNew<XPlatformSelector>();
    EXPECT_FALSE(pSelector->IsTraversed()) << "the default set lacks the PC bit";
    for (const Case& c : cases)
    {
        pSelector->m_ePlatform = c.uPlatform;
        EXPECT_EQ(pSelector->IsTraversed(), c.bTraversed) << c.uPlatform;
    }
    pSelector->Release();
}

TEST_F(XsSceneGraph, ContainerSelectorsReportBadChoices)
{
    XContainerSelector* pSelector = XsNew<XContainerSelector>();
    {
        // With no choices the default index 0 already fails the range check, since 0 < 0 is false.
        // Each block has its own catcher, so the text it sees comes from that block's call.
        AssertCatcher catcher;
        EXPECT_EQ(pSelector->GetCurrent(), nullptr);
        EXPECT_TRUE(catcher.Saw("nChoice < nCount"));
    }
    XNode* pNode = XsNew<XNode>();
    QorMFAppendRef(pSelector, &XContainerSelector::m_Choices, pNode);
    // Grows the list by one relative to its present size, from one entry to two, and leaves the
    // new slot null.
    QorMFGetWritableData<XContainer*>(pSelector, &XContainerSelector::m_Choices, nullptr, 1, kResizeRelative);
    EXPECT_EQ(pSelector->GetCurrent(), pNode);
    // Index 1 passes the range check (1 < 2) and reaches the empty slot, so the second assertion
    // is the one that fires.
    pSelector->m_uCurrentChoice = 1;
    {
        AssertCatcher catcher;
        EXPECT_EQ(pSelector->GetCurrent(), nullptr);
        EXPECT_TRUE(catcher.Saw("pChoices[nChoice] != 0"));
    }
    pNode->Release();
    pSelector->Release();
}

TEST_F(XsSceneGraph, SceneFunctionsCallTheirFunctionWithThemselves)
{
    // Static, so the lambda can use it without a capture; only a lambda that captures nothing
    // converts to a plain function pointer.
    static XSceneFunc* s_pSeen = nullptr;
    XSceneFunc* pFunc = XsNew<XSceneFunc>();
    EXPECT_EQ(pFunc->Invoke(nullptr), 0) << "no function: nothing happens";
    int nParams = 5;
    pFunc->SetFunction([](XActionBase*, XSceneFunc* p) { s_pSeen = p; }, &nParams);
    EXPECT_EQ(pFunc->Invoke(nullptr), 0);
    EXPECT_EQ(s_pSeen, pFunc);
    // The address itself is kept, not a copy of the number, so the parameters must outlive any use
    // made of them through the function object.
    EXPECT_EQ(pFunc->m_pParams, &nParams);
    pFunc->Release();
}

TEST_F(XsSceneGraph, NamedObjectsAnswerWithTheirName)
{
    XShape* pShape = XsNew<XShape>();
    pShape->m_strName = "hull";
    XDataFloat* pData = XsNew<XDataFloat>();
    pData->m_strName = "gloss";
    XCore* pCore = XsNew<XCore>();
    // Called through the base pointer, so the answer has to come from the object's own class.
    EXPECT_STREQ(static_cast<XContainer*>(pShape)->GetName(), "hull");
    EXPECT_STREQ(static_cast<XContainer*>(pData)->GetName(), "gloss");
    // A core with no name set answers with an empty string, not null; EXPECT_STREQ tells the two
    // apart.
    EXPECT_STREQ(static_cast<XContainer*>(pCore)->GetName(), "");
    pShape->Release();
    pData->Release();
    pCore->Release();
}
} // namespace

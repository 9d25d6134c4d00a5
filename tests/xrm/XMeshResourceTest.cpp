// Mesh resources: a mesh bundle built in code, written with the binary
// archive writer and loaded by the manager; the shadow set-up, the clone
// policy, colours, lights, selectors, locators, animation through
// instances, custom and null resources, and paper-clip generation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "XrmTestSupport.h"
#include "anim/XAnimClipLibrary.h"
#include "anim/XAnimData.h"
#include "anim/XAnimInstance.h"
#include "anim/XAnimScheduler.h"
#include "support/AssertCatcher.h"
#include "xbase/QorObjectHelpers.h"
#include "xctr/XMFImpl.h"
#include "xrm/XBitmapResource.h"
#include "xrm/XCustomResource.h"
#include "xrm/XGraphicalResourceManager.h"
#include "xrm/XMeshDescriptor.h"
#include "xrm/XMeshInstance.h"
#include "xs/XS_GraphSet.h"
#include "xs/XS_Lights.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"
#include "xs/XS_SlShaders.h"

namespace
{
// The index is the field's place in its class's field list, which the clip library stores to say
// what a curve drives. A name that isn't found marks the test as failed but lets it run on with
// index 0. The result is one byte, so a field past index 255 could not be expressed.
uint8_t FieldIndex(XContainer* pCtr, const char* pszName)
{
    const std::vector<XFieldDescriptor*>& list = pCtr->GetContainerClass()->GetFieldList();
    for (size_t i = 0; i < list.size(); ++i)
        if (std::strcmp(list[i]->GetName(), pszName) == 0)
            return static_cast<uint8_t>(i);
    ADD_FAILURE() << pszName;
    return 0;
}

// The group comes back without a reference of the caller's own. Callers pass it on to a parent,
// which keeps it alive, and don't release it. The core is optional, and a plain group is built
// without one.
XGroup* Group(const char* pszName, XCore* pCore = nullptr)
{
    XGroup* p = QorCreateInstance<XGroup>();
    p->m_strName = pszName;
    if (pCore)
        p->SetCore(pCore);
    return p;
}

// Unlike Group, this returns an object the caller must release, because Create already counts one
// reference. NewMesh does so once the groups hold their cores.
XTransform* Translate(float x, float y, float z)
{
    XTransform* p = XTransform::Create();
    p->SetTranslate(x, y, z);
    return p; // one reference
}

// The pair (1, slope) is given twice, so both sides of the key point along the straight line
// through it. For a curve rising from 0 to 10 in one second the first key is {0, 0, 1, 10, 1, 10}.
XAnimKey LinearKey(float t, float v, float fSlope)
{
    return {t, v, 1.0f, fSlope, 1.0f, fSlope};
}

// Two keys whose tangents match the chord give a straight line, so the tests can work out a value
// at a given time by simple proportion. Outside the keys the curve holds its end values.
XAnimCurve LinearCurve(uint16_t uAttribute, float v0, float v1, float fLength)
{
    XAnimCurve curve;
    curve.Set(XAnimCurve::kMustContribute, true);
    curve.SetPreInfinity(kInfinityConstant);
    curve.SetPostInfinity(kInfinityConstant);
    curve.uAttribute = uAttribute;
    // The length is a divisor and must not be 0. "Loop" rises by 1 in 0.5 s, so its slope is 2;
    // "Base" stays at 0 and has slope 0.
    const float fSlope = (v1 - v0) / fLength;
    curve.Keys = {LinearKey(0, v0, fSlope), LinearKey(fLength, v1, fSlope)};
    return curve;
}

// The mesh of these tests:
//   Root (transform)
//     Arm (translate 1, 0, 0; animated x)
//       HandShape (interior node, translate 0, 2, 0)
//     Selector (child selector, three children) and $Private (likewise)
//     Body: a shape-language geo set drawn with a shader instance whose
//       parameters are "xPixelOffset" and "Glow", with a uniform
//     Tint: a triangle set with its own constant colour set
//     Still (never moves)
// Its graph set also holds a clip library ("Base", "Wave" of 1 s moving the
// arm's x from 0 to 10, "Loop" of 0.5 s), an animation info and, for
// paper-clip generation, a paper-clip library with the nodes "HandShape"
// and "Still".
XMeshDescriptor* NewMesh(const char* pszId, uint16_t uFlags, bool bPaperNodes)
{
    // Build order matters little for the graph itself, but the three cores made by Translate are
    // kept in variables: each carries a reference to give back at the end, and the arm's core is
    // also needed to look up its field index.
    XGroup* pRoot = Group("Root");
    XTransform* pRootCore = Translate(0, 0, 0);
    pRoot->SetCore(pRootCore);
    XTransform* pArmCore = Translate(1, 0, 0);
    XGroup* pArm = Group("Arm", pArmCore);
    XTransform* pHandCore = Translate(0, 2, 0);
    XGroup* pHand = Group("HandShape", pHandCore);
    pArm->AddChild(pHand);
    pRoot->AddChild(pArm);
    for (const char* pszSelector : {"Selector", "$Private"})
    {
        XChildSelector* pSelector = QorCreateInstance<XChildSelector>();
        // Child 1 is selected instead of the first, so a test that reads 1 back knows the value
        // came through the archive.
        pSelector->m_uSelectedChild = 1;
        XGroup* pGroup = Group(pszSelector, pSelector);
        for (int i = 0; i < 3; ++i)
            pGroup->AddChild(Group("Option"));
        pRoot->AddChild(pGroup);
    }
    XShape* pBody = QorCreateInstance<XShape>();
    pBody->m_strName = "Body";
    XSlGeoSet* pSlGeo = QorCreateInstance<XSlGeoSet>();
    XSlShaderInstance* pShader = QorCreateInstance<XSlShaderInstance>();
    // The order is relied on: tests read the pixel offset at index 0 and "Glow" at index 1. Both
    // start at 2, so after loading it shows which of the two was changed.
    for (const char* pszParameter : {"xPixelOffset", "Glow"})
    {
        XNamedAttribute* pParameter = QorCreateInstance<XNamedAttribute>();
        pParameter->m_strName = pszParameter;
        XDataFloat* pValue = QorCreateInstance<XDataFloat>();
        pValue->m_fValue = 2.0f;
        pParameter->m_pData.Set(pValue);
        QorMFAppendRef(pShader, &XSlShaderInstance::m_Attributes, pParameter);
    }
    // This uniform is what makes each instance get a shader instance of its own; without it the
    // comparison of two instances' shaders in the sharing test would have nothing to show.
    QorMFAppendRef(pShader, &XSlShaderInstance::m_ShaderAttributes, QorCreateInstance<XUniformFloat>());
    pBody->m_pGeometry.Set(pSlGeo);
    pBody->m_pShader.Set(pShader);
    pRoot->AddChild(pBody);
    XShape* pTint = QorCreateInstance<XShape>();
    pTint->m_strName = "Tint";
    XTriangleSet* pTriangles = QorCreateInstance<XTriangleSet>();
    // The triangle set starts with a colour set of its own, so the tests can tell whether an
    // instance swapped in its own set and whether the source mesh kept this one.
    XConstColorSet* pOwnColour = QorCreateInstance<XConstColorSet>();
    pTriangles->m_pColorSet.Set(pOwnColour);
    pTint->m_pGeometry.Set(pTriangles);
    pTint->m_pShader.Set(QorCreateInstance<XSimpleShader>());
    pRoot->AddChild(pTint);
    pRoot->AddChild(Group("Still"));

    XAnimClipLibrary* pLibrary = new XAnimClipLibrary;
    // The reference taken here keeps the library alive while it is filled. It is given back below,
    // after the graph set has received the library.
    pLibrary->AddRef();
    // The attribute must exist before it is assigned. It addresses component 0, the x, of the
    // "Translate" field in the core of the node named "Arm", which is why the field index is
    // looked up on the core and not on the group.
    pLibrary->SetAttributeCount(1);
    *pLibrary->GetAttribute(0) = {"Arm", FieldIndex(pArmCore, "Translate"), 0, XAnimInstance::kFlagCore};
    // AddClipCurves hands back where the new clip's curves are to be stored. The one variable
    // serves all three clips, so each clip is filled before the next is added.
    std::vector<XAnimCurve>* pCurves = nullptr;
    pLibrary->AddClipCurves({"Base", 1.0f}, &pCurves, 0);
    *pCurves = {LinearCurve(0, 0, 0, 1.0f)};
    // "Wave" is the clip most tests measure with: the arm's x is 10 times the clip time, so 0.25 s
    // gives 2.5 and 0.5 s gives 5.
    pLibrary->AddClipCurves({"Wave", 1.0f}, &pCurves, 0);
    *pCurves = {LinearCurve(0, 0, 10, 1.0f)};
    pLibrary->AddClipCurves({"Loop", 0.5f}, &pCurves, 0);
    *pCurves = {LinearCurve(0, 0, 1, 0.5f)};
    // This runs once all three clips have their curves. The check is non-fatal, so a failure is
    // reported and the mesh is still built.
    EXPECT_EQ(pLibrary->Optimise(), S_OK);

    XGraphSet* pSet = XGraphSet::Create();
    pSet->AddGraph(GUID_MeshSceneGraph, pRoot, "Root");
    pSet->AddGraph(GUID_MeshClipLibrary, pLibrary, "Clips");
    XAnimInfo* pInfo = QorCreateInstance<XAnimInfo>();
    // Only the colour flag is set. The loading test expects animated colour but no animated alpha,
    // so the two can't be mixed up unnoticed.
    pInfo->m_bHasAnimatedColor = true;
    pSet->AddGraph(GUID_MeshAnimInfo, pInfo, "Info");
    if (bPaperNodes)
    {
        XPaperClipLibrary* pPaper = QorCreateInstance<XPaperClipLibrary>();
        pPaper->m_eAxis = kPaperAxis_Z;
        // This status says the nodes are listed but no clips exist yet. GeneratePaperClips starts
        // from it and moves the library on to kPaperLib_Complete; a refused call leaves it as it
        // is.
        pPaper->m_eStatus = kPaperLib_NodesComplete;
        for (const char* pszNode : {"HandShape", "Still"})
        {
            XPaperNode* pNode = QorCreateInstance<XPaperNode>();
            pNode->m_strName = pszNode;
            // The frame id 3 turns up again as the last of the eight values stored for each node
            // in frame 0 of a generated clip.
            pNode->m_uTextureFrameID = 3;
            QorMFAppendRef(pPaper, &XPaperClipLibrary::m_PaperNodes, pNode);
        }
        // The node count is a field of its own beside the array and has to agree with the two
        // nodes appended above.
        pPaper->m_uNumNodes = 2;
        pSet->AddGraph(GUID_MeshPaperClipLibrary, pPaper, "Paper");
    }
    // From here on the graph set holds the library and the groups hold their cores. Releasing any
    // earlier could destroy an object that nothing else refers to yet.
    pLibrary->Release();
    pRootCore->Release();
    pArmCore->Release();
    pHandCore->Release();

    XMeshDescriptor* pMesh = QorCreateInstance<XMeshDescriptor>();
    pMesh->SetResourceId(pszId);
    pMesh->SetFlags(uFlags);
    // The descriptor takes over the set, so the reference from XGraphSet::Create is dropped right
    // afterwards.
    pMesh->SetGraphSet(pSet);
    pSet->Release();
    // The descriptor's own root and info references, as a converter sets
    // them before writing.
    pMesh->LoadFrom(pMesh);
    return pMesh;
}

// Every test starts with the same three meshes loaded, and ends with a check that no descriptor or
// instance is still alive. A test therefore has to release the instances it creates and unload the
// further bundles it loads.
class MeshTest : public GrmFixture
{
protected:
    // Each pair is a resource type and the number of instances its pool holds. Tests depend on the
    // sizes: one uses up all 6 mesh instances and expects indices 5 down to 0, another needs all 4
    // custom ones at once.
    std::vector<std::pair<uint32_t, uint32_t>> Pools() override
    {
        return {{kRDT_Mesh, 6}, {kRDT_Null, 2}, {kRDT_Custom, 4}};
    }
    void SetUp() override
    {
        // The base set-up comes first because the manager used below belongs to it.
        GrmFixture::SetUp();
        // "Plain" has no lights, colour set or paper nodes, "Lit" has lights and a colour set, and
        // "Paper" carries the nodes for paper-clip generation. Each call to NewMesh builds a
        // separate graph, so a change to one mesh can't show up in another.
        const std::vector<uint8_t> bundle =
            MakeArchive({{GUID_GraphicalResource, NewMesh("Plain", 0, false)},
                         {GUID_GraphicalResource, NewMesh("Lit", kMeshFlag_Lighting | kMeshFlag_ColorSet, false)},
                         {GUID_GraphicalResource, NewMesh("Paper", 0, true)}});
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on the
        // bundle being there.
        ASSERT_EQ(m_pManager->LoadBundleFrom("Meshes", bundle.data(), static_cast<uint32_t>(bundle.size())), S_OK);
    }
    void TearDown() override
    {
        // The bundle goes while the manager still exists. The counts are read only after the base
        // class has torn down, when an object still alive was kept by a reference that was never
        // given back.
        m_pManager->UnloadBundle("Meshes");
        GrmFixture::TearDown();
        EXPECT_EQ(XMeshDescriptor::GetLiveCount(), 0u);
        EXPECT_EQ(XMeshInstance::GetInitialisedCount(), 0u);
        EXPECT_EQ(XCustomInstance::GetInitialisedCount(), 0u);
    }
    // Returns null when the manager refuses, as it does for a full pool. The static cast is valid
    // only for names of mesh resources. The caller owns the returned instance and releases it.
    XMeshInstance* NewMeshInstance(const char* pszName, const char* pszLayer = "P:A")
    {
        IXResourceInstance* p = nullptr;
        if (XFAILED(m_pManager->CreateInstance(pszName, &p, pszLayer, false)))
            return nullptr;
        return static_cast<XMeshInstance*>(p);
    }
};

TEST_F(MeshTest, ABundleLoadsWithItsShadowSetUp)
{
    XMeshDescriptor* pMesh = static_cast<XMeshDescriptor*>(m_pManager->FindDescriptor("Plain"));
    ASSERT_NE(pMesh, nullptr);
    ASSERT_TRUE(pMesh->IsLoaded());
    ASSERT_NE(pMesh->GetGraphSet(), nullptr);
    ASSERT_NE(pMesh->GetGraphRootNode(), nullptr);
    EXPECT_NE(pMesh->GetClipLibrary(), nullptr);
    // These are "Base", "Loop" and "Wave" from NewMesh.
    EXPECT_EQ(pMesh->GetAnimCount(), 3u);
    float fLength = 0;
    EXPECT_EQ(pMesh->GetAnimLengthByName("Loop", &fLength), S_OK);
    EXPECT_FLOAT_EQ(fLength, 0.5f);
    EXPECT_TRUE(pMesh->HasAnimatedColor());
    EXPECT_FALSE(pMesh->HasAnimatedAlpha());

    XShape* pBody = QorCast<XShape>(GrmFindNode(pMesh->GetGraphRootNode(), "Body"));
    ASSERT_NE(pBody, nullptr);
    XSlGeoSet* pGeo = QorCast<XSlGeoSet>(pBody->m_pGeometry.Get());
    // NewMesh gives the geo set no attributes, so the single one found here was added when the
    // mesh was loaded. The same holds for the texture stage below.
    ASSERT_EQ(pGeo->m_Attributes.GetCount(), 1u);
    XNamedAttribute* pMatrix = pGeo->m_Attributes.Elements<XNamedAttribute*>()[0];
    EXPECT_STREQ(pMatrix->m_strName, "shadowMapMatrix");
    EXPECT_TRUE(QorIsKindOf<XDataMatrix4f>(pMatrix->m_pData.Get()));
    XSlShaderInstance* pShader = QorCast<XSlShaderInstance>(pBody->m_pShader.Get());
    ASSERT_EQ(pShader->m_TextureStages.GetCount(), 1u);
    XSlShadowMap* pShadow = QorCast<XSlShadowMap>(pShader->m_TextureStages.Elements<XContainer*>()[0]);
    ASSERT_NE(pShadow, nullptr);
    EXPECT_STREQ(pShadow->m_strSlName, "shadowMap");
    // The pixel offset was written as 2, and setting up the shadow map on load turns it to 0.
    XDataFloat* pOffset = QorCast<XDataFloat>(pShader->m_Attributes.Elements<XNamedAttribute*>()[0]->m_pData.Get());
    EXPECT_EQ(pOffset->m_fValue, 0.0f);
    EXPECT_EQ(QorCast<XDataFloat>(pShader->m_Attributes.Elements<XNamedAttribute*>()[1]->m_pData.Get())->m_fValue,
              2.0f); // "Glow" is left alone
}

TEST_F(MeshTest, PoolHandsOutItsLastInstanceFirstAndRefusesWhenFull)
{
    std::vector<XMeshInstance*> instances;
    for (int i = 0; i < 6; ++i)
    {
        instances.push_back(NewMeshInstance("Plain"));
        ASSERT_NE(instances.back(), nullptr);
        // The pool of 6 is handed out from its end: the first instance has index 5 and the sixth
        // has index 0.
        EXPECT_EQ(instances.back()->GetPoolIndex(), 5 - i);
    }
    {
        // The seventh request must fail. The catcher takes the assertion this raises, so that only
        // the null result counts.
        AssertCatcher asserts;
        EXPECT_EQ(NewMeshInstance("Plain"), nullptr);
    }
    // instances[1] was the second one handed out and so has index 4. As the only free one, it must
    // be what the next request gets.
    instances[1]->Release();
    XMeshInstance* pAgain = NewMeshInstance("Plain");
    ASSERT_NE(pAgain, nullptr);
    EXPECT_EQ(pAgain->GetPoolIndex(), 4);
    // The new pointer takes the released one's place, so the loop at the end releases six live
    // instances once each.
    instances[1] = pAgain;
    {
        // Resizing, even to the same size, is refused while instances are out.
        AssertCatcher asserts;
        EXPECT_EQ(XMeshDescriptor::SetMaxInstances(6), E_FAIL);
    }
    for (XMeshInstance* p : instances)
        p->Release();
    EXPECT_EQ(XMeshDescriptor::GetNumAllocatedInstances(), 0u);
    // The size the pool has keeps the pool (and its instances) as it is.
    XMeshInstance* pFirst = XMeshDescriptor::GetPooledInstance(0);
    EXPECT_EQ(XMeshDescriptor::SetMaxInstances(6), S_OK);
    EXPECT_EQ(XMeshDescriptor::GetPooledInstance(0), pFirst);
}

TEST_F(MeshTest, InstancesShareGeometryAndCopyWhatTheyChange)
{
    XMeshInstance* pA = NewMeshInstance("Lit");
    XMeshInstance* pB = NewMeshInstance("Lit");
    ASSERT_TRUE(pA && pB);
    // The descriptor's own graph is the source that both instances were cloned from, so each check
    // can compare a copy with its source as well as with the other copy.
    XMeshDescriptor* pMesh = pA->GetMeshDescriptor();
    auto find = [](XNode* pRoot, const char* pszName) { return GrmFindNode(pRoot, pszName); };
    XNode* pSource = pMesh->GetGraphRootNode();
    XShape* pBodyA = QorCast<XShape>(find(pA->GetRoot(), "Body"));
    XShape* pBodyB = QorCast<XShape>(find(pB->GetRoot(), "Body"));
    XShape* pBodySource = QorCast<XShape>(find(pSource, "Body"));
    ASSERT_TRUE(pBodyA && pBodyB && pBodySource);
    // Shader-language geometry is shared; the shader with a uniform is not.
    EXPECT_EQ(pBodyA->m_pGeometry.Get(), pBodySource->m_pGeometry.Get());
    // Both shaders are copies for their own instance, since the shader carries a uniform whose
    // value may differ between them.
    EXPECT_NE(pBodyA->m_pShader.Get(), pBodyB->m_pShader.Get());
    // Transforms are copied.
    XGroup* pArmA = QorCast<XGroup>(find(pA->GetRoot(), "Arm"));
    XGroup* pArmSource = QorCast<XGroup>(find(pSource, "Arm"));
    // The core must be a copy because animation writes into it; a shared one would move the arm of
    // every instance.
    EXPECT_NE(pArmA->GetCore(), pArmSource->GetCore());
    // The colour set: every geo set of an instance draws with its own
    // constant colour, and setting it leaves the other instance alone.
    XShape* pTintA = QorCast<XShape>(find(pA->GetRoot(), "Tint"));
    XShape* pTintB = QorCast<XShape>(find(pB->GetRoot(), "Tint"));
    XGeoSet* pGeoA = QorCast<XGeoSet>(pTintA->m_pGeometry.Get());
    XGeoSet* pGeoB = QorCast<XGeoSet>(pTintB->m_pGeometry.Get());
    // The triangle set was built with its own colour set, so finding the instance's set here shows
    // that cloning replaced it.
    EXPECT_EQ(pGeoA->m_pColorSet.Get(), pA->GetColorSet());
    EXPECT_EQ(pGeoB->m_pColorSet.Get(), pB->GetColorSet());
    // Red has a green part of 0 while an untouched set has 1, so green alone tells which instance
    // was changed.
    ASSERT_EQ(pA->SetColour({1, 0, 0, 1}), S_OK);
    EXPECT_EQ(pA->GetColorSet()->m_Color.g, 0.0f);
    EXPECT_EQ(pB->GetColorSet()->m_Color.g, 1.0f);
    XShape* pTintSource = QorCast<XShape>(find(pSource, "Tint"));
    // The replacement happens in the copy only, and the source mesh still refers to another colour
    // set.
    EXPECT_NE(QorCast<XGeoSet>(pTintSource->m_pGeometry.Get())->m_pColorSet.Get(), pA->GetColorSet());
    // A mesh without a colour set reports and changes nothing.
    XMeshInstance* pPlain = NewMeshInstance("Plain");
    {
        AssertCatcher asserts;
        EXPECT_EQ(pPlain->SetColour({1, 0, 0, 1}), E_FAIL);
        // One assertion is expected, so the refused call has to report itself exactly once.
        EXPECT_EQ(asserts.Count(), 1u);
    }
    // Shader values reach the parameter data, which the instances of a mesh
    // share (only uniforms are copied).
    EXPECT_EQ(pA->SetShaderFloat("Glow", 7.0f), S_OK);
    XSlShaderInstance* pShaderA = QorCast<XSlShaderInstance>(pBodyA->m_pShader.Get());
    XSlShaderInstance* pShaderB = QorCast<XSlShaderInstance>(pBodyB->m_pShader.Get());
    auto glow = [](XSlShaderInstance* p) {
        return QorCast<XDataFloat>(p->m_Attributes.Elements<XNamedAttribute*>()[1]->m_pData.Get())->m_fValue;
    };
    // The value was set through the first instance but is seen through both. The shader instances
    // differ, while the named attributes inside them refer to the same float.
    EXPECT_EQ(glow(pShaderA), 7.0f);
    EXPECT_EQ(glow(pShaderB), 7.0f);
    // A parameter name that no shader has is not an error: the call succeeds.
    EXPECT_EQ(pA->SetShaderFloat("Missing", 1.0f), S_OK);
    pPlain->Release();
    pA->Release();
    pB->Release();
}

TEST_F(MeshTest, LightScopesAreAddedToAndShared)
{
    XMeshInstance* pA = NewMeshInstance("Lit");
    XMeshInstance* pB = NewMeshInstance("Lit");
    XMeshInstance* pPlain = NewMeshInstance("Plain");
    ASSERT_TRUE(pA && pB && pPlain);
    // IsLit answers with a result code, not a bool. Both S_OK and E_FAIL would mislead if tested
    // for truth, since S_OK is 0.
    EXPECT_EQ(pA->IsLit(), S_OK);
    EXPECT_EQ(pPlain->IsLit(), E_FAIL);
    // The copy hangs below the light group.
    ASSERT_NE(pA->GetLightGroup(), nullptr);
    EXPECT_EQ(pA->GetRoot()->GetChild(0), pA->GetLightGroup());
    XDirectionalLight* pLight = QorCreateInstance<XDirectionalLight>();
    // A newly created object has no holder yet. This reference keeps the light alive when the
    // scope lets go of it in RemoveLights, and is given back at the end.
    pLight->AddRef();
    EXPECT_EQ(pA->AddLight(pLight), S_OK);
    EXPECT_EQ(pA->GetLightScope()->m_Lights.GetCount(), 1u);
    {
        AssertCatcher asserts;
        EXPECT_EQ(pA->AddLight(pLight), S_OK); // reported, not added twice
        EXPECT_EQ(asserts.Count(), 1u);
        EXPECT_EQ(pA->GetLightScope()->m_Lights.GetCount(), 1u);
        // Unlit meshes have no scope to share or to take from.
        EXPECT_EQ(pPlain->ShareLights(pA), E_FAIL);
        EXPECT_EQ(pA->ShareLights(pPlain), E_FAIL);
    }
    // Sharing makes both instances refer to one scope object; no lights are copied.
    EXPECT_EQ(pB->ShareLights(pA), S_OK);
    EXPECT_EQ(pB->GetLightScope(), pA->GetLightScope());
    // As the scope is shared, removing the lights through the second instance empties it for the
    // first one too.
    EXPECT_EQ(pB->RemoveLights(), S_OK);
    EXPECT_EQ(pA->GetLightScope()->m_Lights.GetCount(), 0u);
    pLight->Release();
    pPlain->Release();
    pB->Release();
    pA->Release();
}

TEST_F(MeshTest, SelectorsSkipPrivateGroupsAndLocatorsFollowTheGraph)
{
    XMeshInstance* p = NewMeshInstance("Plain");
    ASSERT_NE(p, nullptr);
    // The graph has two child selectors, but the one whose name starts with "$" is left out of the
    // count and can't be reached by index.
    ASSERT_EQ(p->GetSelectorCount(), 1u);
    EXPECT_STREQ(p->GetSelectorName(0), "Selector");
    EXPECT_EQ(p->GetSelectorChildCount(0), 3u);
    uint32_t uChild = 0;
    EXPECT_EQ(p->SetSelectorChild(0, 2), S_OK);
    EXPECT_EQ(p->GetSelectedChildByName("Selector", &uChild), S_OK);
    EXPECT_EQ(uChild, 2u);
    // Looking up by name does find the private selector. It still has child 1, as NewMesh set it,
    // so changing "Selector" did not affect it.
    EXPECT_EQ(p->GetSelectedChildByName("$Private", &uChild), S_OK);
    EXPECT_EQ(uChild, 1u);
    // "Arm" exists, but its core is a transform and not a child selector, so the lookup fails just
    // as it does for a null name.
    EXPECT_EQ(p->GetSelectedChildByName("Arm", &uChild), E_FAIL);
    EXPECT_EQ(p->GetSelectedChildByName(nullptr, &uChild), E_FAIL);
    {
        AssertCatcher asserts;
        // With one selector the only valid index is 0.
        EXPECT_EQ(p->SetSelectorChild(1, 0), E_FAIL);
    }

    // Instance at (10, 0, 0) scaled (2, 3, 4): the hand's frame is its own
    // translation, then the arm's, then the instance's, as row vectors.
    p->SetPosition({10, 0, 0}, false);
    p->SetScale({2, 3, 4}, false);
    XNode* pHand = GrmFindNode(p->GetRoot(), "HandShape");
    // The count is taken before the locator is asked for and compared afterwards, so a query that
    // leaves a helper node in the graph would be noticed.
    const uint32_t uChildren = static_cast<XInteriorNode*>(pHand)->GetChildCount();
    XMatrix43f m;
    ASSERT_EQ(p->GetLocatorTransform("HandShape", &m), S_OK);
    // Four rows of three: the scale on the diagonal, then the translation. The hand at (0, 2, 0)
    // plus the arm at (1, 0, 0) gives (1, 2, 0); scaled by (2, 3, 4) that is (2, 6, 0), and with
    // the position added (12, 6, 0).
    const float expected[12] = {2, 0, 0, 0, 3, 0, 0, 0, 4, (0 + 1) * 2 + 10, (2 + 0) * 3 + 0, 0};
    // The matrix is read as twelve floats in a row starting at m11, so the comparison depends on
    // its rows lying one after another in memory.
    const float* pGot = &m.m11;
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(pGot[i], expected[i], 1e-5) << i;
    EXPECT_EQ(static_cast<XInteriorNode*>(pHand)->GetChildCount(), uChildren);
    EXPECT_EQ(p->GetLocatorTransform("Nowhere", &m), E_FAIL);
    EXPECT_EQ(p->GetLocatorTransform(nullptr, &m), E_FAIL);
    p->Release();
}

TEST_F(MeshTest, PlayingJoinsAndLeavesTheUpdateList)
{
    XMeshInstance* p = NewMeshInstance("Plain");
    ASSERT_TRUE(p && p->HasAnimation());
    uint32_t uWave = 0;
    ASSERT_EQ(p->FindAnim("Wave", &uWave), S_OK);
    EXPECT_EQ(p->FindAnim("Nothing", &uWave), E_FAIL);
    // The lookup is repeated so that uWave holds the index of "Wave" whatever the failed search
    // did to the variable.
    ASSERT_EQ(p->FindAnim("Wave", &uWave), S_OK);
    // The odd start value shows that a failed play writes -1 to the handle and doesn't just leave
    // it alone.
    int32_t nHandle = -5;
    EXPECT_EQ(p->PlayAnimByName("Nothing", false, 1, 0, 0, &nHandle), E_FAIL);
    EXPECT_EQ(nHandle, -1);
    {
        AssertCatcher asserts;
        // The time scale stretches the clip's length, so 0 and negative values are rejected as
        // invalid arguments.
        EXPECT_EQ(p->PlayAnim(uWave, false, 0.0f, 0, 0, &nHandle), E_INVALIDARG);
        EXPECT_EQ(p->PlayAnim(uWave, false, -1.0f, 0, 0, &nHandle), E_INVALIDARG);
    }
    // Neither the play by an unknown name nor the rejected ones may have put the instance on the
    // update list.
    EXPECT_FALSE(p->GetMeshFlags() & XMeshInstance::kMesh_Listed);
    // Time scale 2: the 1 s clip takes 2 s.
    ASSERT_EQ(p->PlayAnim(uWave, false, 2.0f, 0, 0, &nHandle), S_OK);
    EXPECT_TRUE(p->GetMeshFlags() & XMeshInstance::kMesh_Listed);
    EXPECT_TRUE(p->IsAnimPlaying(nHandle));
    EXPECT_FALSE(p->IsAnimFinished(nHandle));
    XTransform* pArm = QorCast<XTransform>(QorCast<XGroup>(GrmFindNode(p->GetRoot(), "Arm"))->GetCore());
    ASSERT_NE(pArm, nullptr);
    // One second at time scale 2 brings the clip to 0.5 s, where "Wave" has the arm at x = 5.
    m_pManager->Update(1.0f);
    EXPECT_NEAR(pArm->m_Translate.x, 5.0f, 1e-3);
    float fLeft = 0;
    EXPECT_TRUE(p->GetAnimTimeRemaining(nHandle, &fLeft));
    // The remaining time is in stretched seconds: 2 s in all less the 1 s gone by, not the 0.5 s
    // left in the clip.
    EXPECT_NEAR(fLeft, 1.0f, 1e-4);
    // These two steps bring the total to 2.5 s, past the 2 s the play takes. With nothing left to
    // play, the instance leaves the list.
    m_pManager->Update(1.0f);
    m_pManager->Update(0.5f);
    EXPECT_TRUE(p->IsAnimFinished(nHandle));
    // An unknown handle counts as finished, so a caller that waits for the end of a play doesn't
    // wait forever on a stale one.
    EXPECT_TRUE(p->IsAnimFinished(12345)); // never existed
    EXPECT_FALSE(p->GetMeshFlags() & XMeshInstance::kMesh_Listed);

    // A looping play keeps the instance listed; a queued one is not playing.
    int32_t nLoop = -1, nQueued = -1;
    uint32_t uLoop = 0;
    ASSERT_EQ(p->FindAnim("Loop", &uLoop), S_OK);
    ASSERT_EQ(p->PlayAnim(uLoop, true, 1.0f, 0, 0, &nLoop), S_OK);
    // The play is queued 5 s ahead. The three updates below only come to 3 s, so it has not
    // started by the time everything is stopped.
    ASSERT_EQ(p->PlayAnim(uWave, false, 1.0f, 5.0f, 0, &nQueued), S_OK);
    EXPECT_FALSE(p->IsAnimPlaying(nQueued));
    // A queued play is neither playing nor finished, so the one answer can't be derived from the
    // other.
    EXPECT_FALSE(p->IsAnimFinished(nQueued));
    for (int i = 0; i < 3; ++i)
        m_pManager->Update(1.0f);
    EXPECT_TRUE(p->GetMeshFlags() & XMeshInstance::kMesh_Listed);
    // A looping play has no end, so the call returns false and gives no remaining time.
    EXPECT_FALSE(p->GetAnimTimeRemaining(nLoop, &fLeft)); // loops
    // Stop everything: every clip weight goes to 0 at once.
    EXPECT_EQ(p->StopAnims(-1), S_OK);
    for (uint32_t i = 0; i < p->GetAnimCount(); ++i)
        EXPECT_EQ(p->GetAnimWeight(i), 0.0f) << i;
    EXPECT_TRUE(p->IsAnimFinished(nLoop));
    // The instance leaves the list during an update, not in StopAnims itself, so one more update
    // is needed before the flag is checked.
    m_pManager->Update(0.1f);
    EXPECT_FALSE(p->GetMeshFlags() & XMeshInstance::kMesh_Listed);
    p->Release();
}

TEST_F(MeshTest, PosesAndPausesAndAutoUpdateOff)
{
    XMeshInstance* p = NewMeshInstance("Plain");
    ASSERT_NE(p, nullptr);
    XTransform* pArm = QorCast<XTransform>(QorCast<XGroup>(GrmFindNode(p->GetRoot(), "Arm"))->GetCore());
    uint32_t uWave = 0;
    ASSERT_EQ(p->FindAnim("Wave", &uWave), S_OK);
    // At 0.25 s with full weight "Wave" puts the arm at 10 * 0.25 = 2.5.
    EXPECT_EQ(p->SetAnimPoseByName("Wave", 0.25f, 1.0f), S_OK);
    EXPECT_EQ(p->SetAnimPoseByName("Nothing", 0.25f, 1.0f), E_FAIL);
    EXPECT_TRUE(p->GetMeshFlags() & XMeshInstance::kMesh_Listed);
    // SetAnimPose only records the pose and lists the instance; applying it here writes it to the
    // nodes without waiting for an update.
    EXPECT_EQ(p->ApplyAnimPose(), S_OK);
    EXPECT_NEAR(pArm->m_Translate.x, 2.5f, 1e-3);
    EXPECT_EQ(p->GetAnimWeight(uWave), 1.0f);
    // Paused: the animation clock stands.
    p->PauseAnim();
    // An update of a paused instance still succeeds but leaves its clock at 0. After ResumeAnim
    // the same step counts in full, and the second spent paused is not made up for.
    EXPECT_EQ(p->Update(1.0f), S_OK);
    EXPECT_EQ(p->GetAnimTime(), 0.0f);
    p->ResumeAnim();
    EXPECT_EQ(p->Update(1.0f), S_OK);
    EXPECT_EQ(p->GetAnimTime(), 1.0f);
    // Nothing plays: the update took it off the list.
    EXPECT_FALSE(p->GetMeshFlags() & XMeshInstance::kMesh_Listed);
    p->Release();

    // With auto-update off a play neither joins the list nor updates at once.
    XMeshInstance* pManual = NewMeshInstance("Plain")->DisableAutoUpdate();
    int32_t nHandle = -1;
    ASSERT_EQ(pManual->PlayAnimByName("Wave", false, 1, 0, 0, &nHandle), S_OK);
    EXPECT_FALSE(pManual->GetMeshFlags() & XMeshInstance::kMesh_Listed);
    EXPECT_EQ(pManual->GetAnimTime(), 0.0f);
    // The owner now has to drive the instance itself. Half a second of "Wave" at time scale 1
    // gives x = 5.
    EXPECT_EQ(pManual->Update(0.5f), S_OK);
    XTransform* pManualArm =
        QorCast<XTransform>(QorCast<XGroup>(GrmFindNode(pManual->GetRoot(), "Arm"))->GetCore());
    EXPECT_NEAR(pManualArm->m_Translate.x, 5.0f, 1e-3);
    pManual->Release();
}

TEST_F(MeshTest, NullInstancesAnchorAtALocatorAndFollowTheAnimation)
{
    const std::vector<uint8_t> nulls = MakeBundle<XNullDescriptor>({"Anchor"});
    ASSERT_EQ(m_pManager->LoadBundleFrom("Nulls", nulls.data(), static_cast<uint32_t>(nulls.size())), S_OK);
    XMeshInstance* pMesh = NewMeshInstance("Plain");
    IXResourceInstance* pAnchor = nullptr;
    ASSERT_EQ(m_pManager->CreateInstance("Anchor", &pAnchor, "P:B", false), S_OK);
    ASSERT_EQ(pMesh->AttachChild(pAnchor, "HandShape"), S_OK);
    // With the mesh at rest, the anchor's parent matrix is the hand's frame: x = 1 from the arm
    // and y = 2 from the hand.
    EXPECT_NEAR(static_cast<XResourceInstance*>(pAnchor)->GetParentMatrix().m41, 1.0f, 1e-5);
    EXPECT_NEAR(static_cast<XResourceInstance*>(pAnchor)->GetParentMatrix().m42, 2.0f, 1e-5);
    int32_t nHandle = -1;
    ASSERT_EQ(pMesh->PlayAnimByName("Wave", false, 1, 0, 0, &nHandle), S_OK);
    m_pManager->Update(0.5f);
    // The clip replaces the arm's resting x of 1 and doesn't add to it, so after 0.5 s the anchor
    // is at 5, not 6. The attached child is brought up to date by the same manager update that
    // moves the mesh.
    EXPECT_NEAR(static_cast<XResourceInstance*>(pAnchor)->GetParentMatrix().m41, 5.0f, 1e-3);
    pMesh->DetachChild(pAnchor);

    // A mesh placed by a whole matrix (a scene's placement) keeps it when
    // its last child leaves; before, it jumped back to its position,
    // rotation and scale, all at rest.
    XMatrix43f placed{};
    placed.m11 = placed.m22 = placed.m33 = 2.0f;
    placed.m41 = 30.0f, placed.m42 = -20.0f, placed.m43 = 5.0f;
    ASSERT_EQ(pMesh->SetMatrix(placed), S_OK);
    // Attaching and detaching the only child is the step under examination; the root matrix read
    // afterwards must still be the one set above.
    ASSERT_EQ(pMesh->AttachChild(pAnchor, "HandShape"), S_OK);
    pMesh->DetachChild(pAnchor);
    XMatrix43f world{};
    ASSERT_EQ(pMesh->GetRootMatrix(&world), S_OK);
    EXPECT_EQ(world.m41, 30.0f);
    // And it stands there: its world matrix is the one it was placed by.
    XMatrix43f stands{};
    ASSERT_EQ(pMesh->GetWorldMatrix(&stands), S_OK);
    EXPECT_EQ(stands.m41, 30.0f);
    EXPECT_EQ(stands.m42, -20.0f);
    EXPECT_EQ(stands.m22, 2.0f);
    EXPECT_EQ(world.m42, -20.0f);
    EXPECT_EQ(world.m11, 2.0f);
    // Placed by its parts, it takes them back as before.
    pMesh->SetPosition(XVector3f{1.0f, 2.0f, 3.0f}, true);
    ASSERT_EQ(pMesh->AttachChild(pAnchor, "HandShape"), S_OK);
    pMesh->DetachChild(pAnchor);
    ASSERT_EQ(pMesh->GetRootMatrix(&world), S_OK);
    EXPECT_EQ(world.m41, 1.0f);
    EXPECT_EQ(world.m42, 2.0f);
    // Both instances are given back before the anchor's bundle is unloaded.
    pAnchor->Release();
    pMesh->Release();
    m_pManager->UnloadBundle("Nulls");
}

TEST_F(MeshTest, PaperClipsAreSampledThirtyTimesASecond)
{
    XMeshInstance* p = NewMeshInstance("Paper");
    ASSERT_NE(p, nullptr);
    XMeshDescriptor* pMesh = p->GetMeshDescriptor();
    XPaperClipLibrary* pPaper = pMesh->GetPaperClipLibrary();
    ASSERT_NE(pPaper, nullptr);
    ASSERT_EQ(p->GeneratePaperClips(), S_OK);
    EXPECT_EQ(pPaper->m_eStatus, kPaperLib_Complete);
    // One paper clip is made for each of the three animation clips.
    ASSERT_EQ(pPaper->GetClipCount(), 3u);
    EXPECT_FLOAT_EQ(pPaper->m_fFrameTimeLength, 1.0f / 30.0f);
    // The clip library keeps its clips sorted by name: Base, Loop, Wave.
    EXPECT_EQ(pPaper->m_PaperClips.Elements<XPaperClip*>()[1]->m_uNumFrames, 15u);
    const XPaperClip* pWave = pPaper->m_PaperClips.Elements<XPaperClip*>()[2];
    EXPECT_STREQ(pWave->m_strName, "Wave");
    ASSERT_EQ(pWave->m_uNumFrames, 30u);
    // Only the hand moves, and only its position.
    ASSERT_EQ(pWave->m_ActiveNodeElements.GetCount(), 2u);
    EXPECT_EQ(pWave->m_ActiveNodeElements.Elements<uint16_t>()[0], 1u);
    EXPECT_EQ(pWave->m_ActiveNodeElements.Elements<uint16_t>()[1], 0u);
    // Each frame after the first holds three values, the hand's position. The next node's data
    // would therefore start at offset 3, as the line below checks.
    EXPECT_EQ(pWave->m_uFrameNodeSize, 3u);
    EXPECT_EQ(pWave->m_NodeOffsets.Elements<uint16_t>()[1], 3u);
    // Frame 0 stores eight values for both nodes and the other 29 frames three values each: 16 +
    // 87 = 103.
    ASSERT_EQ(pWave->m_FrameData.GetCount(), 3u * 29u + 2u * 8u);
    const int16_t* pData = pWave->m_FrameData.Elements<int16_t>();
    // Frame 0: 2x2 transform, position, texture frame of each node.
    const int16_t frame0[16] = {128, 0, 0, 128, 0, 256, 0, 3, 128, 0, 0, 128, 0, 0, 0, 3};
    // Values are fixed point with 128 for 1.0, so the hand's y of 2 is stored as 256. Its x is 0,
    // since "Wave" starts at 0 and overrides the arm's resting 1. The second eight values belong
    // to "Still".
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(pData[i], frame0[i]) << i;
    // Later frames: the hand's position at t = f / 30, where the clip
    // drives the arm's x as 10 t.
    for (uint32_t f = 1; f < 30; ++f)
    {
        const double x = 10.0 * (static_cast<double>(f) / 30.0);
        // The frames follow the 16 values of frame 0 without gaps: frame 1 starts at 16 and frame
        // 29 at 100, so its last value is at 102, the end of the data.
        const int16_t* pFrame = pData + 16 + (f - 1) * 3;
        // In frame 15 x is 5, stored as 640. A difference of 1 is allowed because a tiny rounding
        // error before the cut to an integer can change the result by one step.
        EXPECT_NEAR(pFrame[0], std::trunc(x * 128.0), 1.0) << f;
        EXPECT_EQ(pFrame[1], 256) << f;
        EXPECT_EQ(pFrame[2], 0) << f;
    }
    // Node order by depth (equal depths keep their order); "Shape" dropped.
    EXPECT_EQ(pWave->m_NodeOrder.Elements<uint8_t>()[0], 0u);
    EXPECT_STREQ(pPaper->m_PaperNodes.Elements<XPaperNode*>()[0]->m_strName, "Hand");
    {
        AssertCatcher asserts;
        EXPECT_EQ(p->GeneratePaperClips(), E_FAIL); // already generated
    }
    p->Release();

    // Written afterwards, the mesh keeps only its paper-clip animation.
    const std::vector<uint8_t> bytes = MakeArchive({{GUID_GraphicalResource, pMesh}});
    EXPECT_EQ(pMesh->GetGraphSet()->GetGraphCount(), 3u);
    IXSerializable* pGraph = nullptr;
    EXPECT_EQ(pMesh->GetGraphSet()->GetGraphOfType(GUID_MeshClipLibrary, 0, &pGraph), E_FAIL);
    EXPECT_EQ(pMesh->GetGraphRootNode(), nullptr);
    EXPECT_EQ(pMesh->GetAnimInfo(), nullptr);
}

TEST_F(MeshTest, PaperClipGenerationRefusesMoreNodesThanThePlayerTakes)
{
    XMeshInstance* p = NewMeshInstance("Paper");
    XPaperClipLibrary* pPaper = p->GetMeshDescriptor()->GetPaperClipLibrary();
    // With the two nodes from NewMesh this makes 65, which is more than generation accepts.
    for (int i = 0; i < 63; ++i)
        QorMFAppendRef(pPaper, &XPaperClipLibrary::m_PaperNodes, QorCreateInstance<XPaperNode>());
    {
        AssertCatcher asserts;
        EXPECT_EQ(p->GeneratePaperClips(), E_FAIL);
        EXPECT_EQ(asserts.Count(), 1u);
    }
    // The refusal comes before the library is altered, so its status is unchanged.
    EXPECT_EQ(pPaper->m_eStatus, kPaperLib_NodesComplete);
    // The 63 extra nodes start at index 2, after "HandShape" and "Still", so removing them
    // restores the original list.
    QorMFRemoveRefs(pPaper, &XPaperClipLibrary::m_PaperNodes, 2, 63);
    p->Release();
}

// A custom resource whose graph is made by code: shared by its instances,
// or copied for each (Flags bit 0) with shaders still shared.
TEST_F(MeshTest, CustomInstancesShareOrCopyTheGraph)
{
    XCustomDescriptor* pShared = QorCreateInstance<XCustomDescriptor>();
    pShared->SetResourceId("SharedThing");
    // The longest id whose instance name still fits: 246 bytes.
    const std::string longId(246, 'x');
    XCustomDescriptor* pCopied = QorCreateInstance<XCustomDescriptor>();
    pCopied->SetResourceId(longId.c_str());
    pCopied->SetFlags(XCustomDescriptor::kFlagCloneGraph);
    const std::vector<uint8_t> bundle =
        MakeArchive({{GUID_GraphicalResource, pShared}, {GUID_GraphicalResource, pCopied}});
    ASSERT_EQ(m_pManager->LoadBundleFrom("Customs", bundle.data(), static_cast<uint32_t>(bundle.size())), S_OK);
    XShape* pShape = QorCreateInstance<XShape>();
    pShape->m_pShader.Set(QorCreateInstance<XSimpleShader>());
    pShape->m_pGeometry.Set(QorCreateInstance<XTriangleSet>());
    XGroup* pGraph = Group("Made", nullptr);
    pGraph->AddChild(pShape);
    // The test holds the graph itself, so it can compare against it safely until its own release
    // at the end.
    pGraph->AddRef();
    // The bundle brings the descriptors without a graph, so both get the same one here, before
    // their first instance is created.
    for (const char* pszName : {"SharedThing", longId.c_str()})
        static_cast<XCustomDescriptor*>(m_pManager->FindDescriptor(pszName))->SetGraph(pGraph);

    // Instances 0 and 1 come from the sharing resource, 2 and 3 from the copying one. Together
    // they fill the custom pool of 4.
    IXResourceInstance* apInstances[4] = {};
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(m_pManager->CreateInstance(i < 2 ? "SharedThing" : longId.c_str(), &apInstances[i], "P:A", false),
                  S_OK);
    auto content = [&](int i) { return static_cast<XCustomInstance*>(apInstances[i])->GetContent(); };
    EXPECT_EQ(content(0), pGraph);
    EXPECT_EQ(content(1), pGraph);
    EXPECT_NE(content(2), pGraph);
    // The two copies must also differ from each other, not only from the source.
    EXPECT_NE(content(2), content(3));
    XShape* pCopy = QorCast<XShape>(static_cast<XInteriorNode*>(content(2))->GetChild(0));
    EXPECT_NE(pCopy, pShape);
    // The clone policy can be seen within one shape: the shader is the source's own, while the
    // triangle set is a copy.
    EXPECT_EQ(pCopy->m_pShader.Get(), pShape->m_pShader.Get());
    EXPECT_NE(pCopy->m_pGeometry.Get(), pShape->m_pGeometry.Get());
    // The root group's name keeps the whole id.
    EXPECT_EQ(std::string(static_cast<XGraphBasedInstance*>(apInstances[2])->GetRootNode()->m_strName),
              "Instance-" + longId);
    for (IXResourceInstance* p : apInstances)
        p->Release();
    pGraph->Release();
    m_pManager->UnloadBundle("Customs");
}

// One counter for each kind of callback. They are global because plain functions carry no state,
// and the test sets them to 0 before each case.
int g_nSceneCalls = 0;
int g_nInstanceCalls = 0;
int g_nMeshCalls = 0;
// The three functions differ in parameter type, and this one also in return type. That signature
// is what marks the kind of a callback when it is registered under a name.
void CountScene(XCustomDescriptor*)
{
    ++g_nSceneCalls;
}
HRESULT CountInstance(XCustomInstance*)
{
    ++g_nInstanceCalls;
    return S_OK;
}
HRESULT CountMesh(IXGraphSet*)
{
    ++g_nMeshCalls;
    return S_OK;
}

// A bundle names its resources' callbacks by index in the string tables,
// and so decides how each is called: a resource takes only a function of
// the kind it calls, so one whose bundle names a function of another kind
// (a damaged or hostile file) calls nothing rather than a function through
// a pointer of the wrong type.
TEST_F(MeshTest, ResourcesCallOnlyCallbacksOfTheirOwnKind)
{
    XBundleStringTables* pTables = QorCreateInstance<XBundleStringTables>();
    uint32_t uOld = 0;
    XString* pNames = QorMFGetWritableData<XString>(pTables, &XBundleStringTables::m_CallbackFunctions, &uOld, 3);
    // The positions are the indices that the cases below use: 0 for the scene function, 1 for the
    // instance function and 2 for the mesh function.
    pNames[0] = "Scene";
    pNames[1] = "Instance";
    pNames[2] = "Mesh";
    const std::vector<uint8_t> tables = MakeArchive({{GUID_BundleStringTables, pTables}});
    // The tables are loaded first, so the names are known when the functions are registered and
    // the resources refer to them by index.
    ASSERT_EQ(m_pManager->LoadStringTablesFrom("tables", tables.data(), static_cast<uint32_t>(tables.size())), S_OK);
    ASSERT_EQ(m_pManager->SetCallbackFunction("Scene", &CountScene), S_OK);
    ASSERT_EQ(m_pManager->SetCallbackFunction("Instance", &CountInstance), S_OK);
    ASSERT_EQ(m_pManager->SetCallbackFunction("Mesh", &CountMesh), S_OK);

    struct Case
    {
        const char* pszName;
        int32_t nCreate;   // the custom resource's creator, or the mesh's init callback
        int32_t nInstance; // the custom resource's instance callback (-1 for a mesh)
        int nScenes;
        int nInstances;
        int nMeshes;
    };
    // "CustomRight" names a scene function as creator and an instance function as instance
    // callback, so each runs once. "CustomSwapped" has the same two the wrong way round and calls
    // neither. Among the meshes only index 2 fits, so "MeshRight" alone counts a mesh call.
    const Case cases[] = {
        {"CustomRight", 0, 1, 1, 1, 0},   {"CustomSwapped", 1, 0, 0, 0, 0}, {"CustomMeshes", 2, 2, 0, 0, 0},
        {"MeshRight", 2, -1, 0, 0, 1},    {"MeshScene", 0, -1, 0, 0, 0},    {"MeshInstance", 1, -1, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        g_nSceneCalls = g_nInstanceCalls = g_nMeshCalls = 0;
        XContainer* pResource = nullptr;
        // The sign of nInstance chooses the resource type as well: negative builds a mesh,
        // anything else a custom resource.
        if (c.nInstance >= 0)
        {
            XCustomDescriptor* pCustom = QorCreateInstance<XCustomDescriptor>();
            pCustom->SetResourceId(c.pszName);
            pCustom->SetCallbackIndices(c.nCreate, c.nInstance, -1);
            pResource = pCustom;
        }
        else
        {
            XMeshDescriptor* pMesh = NewMesh(c.pszName, 0, false);
            pMesh->SetInitCallbackNameIndex(c.nCreate);
            pResource = pMesh;
        }
        const std::vector<uint8_t> bundle = MakeArchive({{GUID_GraphicalResource, pResource}});
        ASSERT_EQ(m_pManager->LoadBundleFrom("Called", bundle.data(), static_cast<uint32_t>(bundle.size())), S_OK)
            << c.pszName;
        IXResourceInstance* pInstance = nullptr;
        // Creation must succeed in every case. A callback of the wrong kind is skipped and is not
        // an error for the resource.
        ASSERT_EQ(m_pManager->CreateInstance(c.pszName, &pInstance, "P:A", false), S_OK) << c.pszName;
        pInstance->Release();
        // The counts cover loading and creating together, so it doesn't matter which of the two
        // steps makes the call.
        EXPECT_EQ(g_nSceneCalls, c.nScenes) << c.pszName;
        EXPECT_EQ(g_nInstanceCalls, c.nInstances) << c.pszName;
        EXPECT_EQ(g_nMeshCalls, c.nMeshes) << c.pszName;
        // Unloading in every round frees the bundle name "Called" for the next case.
        EXPECT_EQ(m_pManager->UnloadBundle("Called"), S_OK) << c.pszName;
    }
}

TEST_F(MeshTest, ANewInstanceStartsAtTheOrigin)
{
    // The checks are in a shared helper, so other resource types can be held to the same starting
    // state.
    ExpectANewInstanceStartsAtTheOrigin(m_pManager, "Plain");
}

// The bundle fuzz target starts from a mesh bundle of these tests; the
// committed seed must still load (QOR_WRITE_SEEDS=1 writes it afresh).
TEST_F(MeshTest, TheFuzzSeedBundleLoads)
{
    // The lambda builds the bundle afresh when the seed is to be written. It covers a lit mesh
    // with a colour set and one with paper nodes, so the seed holds both variants.
    const std::vector<uint8_t> bytes = FuzzSeedBundle("meshes.bin", [&] {
        const uint16_t uFlags = kMeshFlag_Lighting | kMeshFlag_ColorSet;
        return MakeArchive({{GUID_GraphicalResource, NewMesh("SeedPlain", uFlags, false)},
                            {GUID_GraphicalResource, NewMesh("SeedPaper", 0, true)}});
    });
    ASSERT_FALSE(bytes.empty());
    ASSERT_EQ(m_pManager->LoadBundleFrom("Seed", bytes.data(), static_cast<uint32_t>(bytes.size())), S_OK);
    XMeshInstance* p = NewMeshInstance("SeedPaper");
    ASSERT_NE(p, nullptr);
    // Creating an instance and counting its clips shows that the seed holds a usable mesh and not
    // merely an archive that parses.
    EXPECT_EQ(p->GetAnimCount(), 3u);
    p->Release();
    m_pManager->UnloadBundle("Seed");
}
} // namespace

// The fixture is declared in the unnamed namespace above, and its name can still be used here,
// later in the same translation unit.
TEST_F(MeshTest, SkinTextureIsTheBitmapsTextureInEverySimpleShader)
{
    // The skin is a bitmap whose shader refers to a single texture map. That map is what the mesh
    // should end up drawing with.
    XBitmapDescriptor* pSkin = QorCreateInstance<XBitmapDescriptor>();
    pSkin->SetResourceId("Skin");
    XPsTexFont* pFont = QorCreateInstance<XPsTexFont>();
    XPsTextureReference* pReference = QorCreateInstance<XPsTextureReference>();
    pReference->m_pTextureMap.Set(QorCreateInstance<XOglTextureMap>());
    QorMFAppendRef(pFont, &XPsShaderInstance::m_Textures, pReference);
    pSkin->SetShader(pFont);
    const std::vector<uint8_t> bundle = MakeArchive(
        {{GUID_GraphicalResource, NewMesh("Skinned", kMeshFlag_SkinControl, false)}, {GUID_GraphicalResource, pSkin}});
    ASSERT_EQ(m_pManager->LoadBundleFrom("Skins", bundle.data(), static_cast<uint32_t>(bundle.size())), S_OK);
    // The texture is compared with the descriptor the manager loaded, not with pSkin, because
    // loading the archive creates new objects.
    XBitmapDescriptor* pLoaded = GrmDescriptorCast<XBitmapDescriptor>(m_pManager->FindDescriptor("Skin"));
    ASSERT_NE(pLoaded, nullptr);
    XMeshInstance* p = NewMeshInstance("Skinned");
    ASSERT_NE(p, nullptr);
    // A skin is looked up by resource name, so a name that isn't loaded fails.
    EXPECT_EQ(p->SetSkinTexture("NoSuchBitmap"), E_FAIL);
    ASSERT_EQ(p->SetSkinTexture("Skin"), S_OK);
    XShape* pTint = QorCast<XShape>(GrmFindNode(p->GetRoot(), "Tint"));
    XSimpleShader* pShader = QorCast<XSimpleShader>(pTint->m_pShader.Get());
    // NewMesh gives the shader of "Tint" no texture stages, so the one found here is the skin.
    ASSERT_EQ(pShader->m_TextureStages.GetCount(), 1u);
    // The stage is the bitmap's own texture object and not a copy of it.
    EXPECT_EQ(pShader->m_TextureStages.Elements<XContainer*>()[0], pLoaded->GetTexture());
    // A second skin replaces the first stage rather than adding one.
    ASSERT_EQ(p->SetSkinTexture("Skin"), S_OK);
    EXPECT_EQ(pShader->m_TextureStages.GetCount(), 1u);
    p->Release();
    m_pManager->UnloadBundle("Skins");
}

// The scene object, the update action and the gather-scene action: which
// cameras, lights and proxies a walk registers, with which transform
// chains, and the world matrices computed from them later.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "XsTestSupport.h"
#include "support/AssertCatcher.h"
#include "xs/XCamera.h"
#include "xs/XS_Lights.h"
#include "xs/XS_Main.h"
#include "xs/XS_Scene.h"

namespace scene_test
{
// A group under the parent whose core is a transform moving by (x, y, z).
XGroup* Moved(XInteriorNode* pParent, float x, float y, float z, XTransform** ppCore = nullptr)
{
    XGroup* pGroup = XsAdopt(pParent, XsNew<XGroup>());
    XTransform* pTransform = XsNew<XTransform>();
    pTransform->SetTranslate(x, y, z);
    pGroup->SetCore(pTransform);
    pTransform->Release();
    if (ppCore)
        *ppCore = pTransform;
    return pGroup;
}

uintptr_t Id(XContainer* pRoot)
{
    return reinterpret_cast<uintptr_t>(pRoot);
}

class XsScene : public ::testing::Test
{
protected:
    void SetUp() override
    {
        XActionClass::InitialiseActionSystem();
        m_nLiveBefore = XsLiveObjects();
        m_pScene = XScene::Create();
        m_pGather = XGatherSceneAction::Create();
        ASSERT_TRUE(m_pScene && m_pGather);
        m_pGather->SetScene(m_pScene);
    }
    void TearDown() override
    {
        m_pGather->Release();
        m_pScene->Release();
        EXPECT_EQ(XScene::c_class.GetInstanceCount(), 0u);
        EXPECT_EQ(XsLiveObjects(), m_nLiveBefore);
    }
    uint32_t m_nLiveBefore = 0;
    XScene* m_pScene = nullptr;
    XGatherSceneAction* m_pGather = nullptr;
};

TEST_F(XsScene, GatherRegistersItemsWithTheirTransformChains)
{
    XGroup* pRoot = XsNew<XGroup>();
    XTransform *pOuter = nullptr, *pInner = nullptr;
    XGroup* pInnerGroup = Moved(Moved(pRoot, 1, 0, 0, &pOuter), 0, 2, 0, &pInner);
    XSceneCamera* pCamera = XsAdopt(pInnerGroup, XsNew<XSceneCamera>());
    XProxy* pNestedProxy = XsAdopt(pInnerGroup, XsNew<XProxy>());
    XsAdopt(pRoot, XsNew<XProxy>()); // under the root: not registered
    XPointLight* pRootLight = XsAdopt(pRoot, XsNew<XPointLight>());
    // Subtrees skipped by a traversal mask or a platform selector.
    XGroup* pMasked = XsAdopt(pRoot, XsNew<XGroup>());
    XTraversalMask* pMask = XsNew<XTraversalMask>();
    pMask->m_uMask = 0;
    pMasked->SetCore(pMask);
    pMask->Release();
    XsAdopt(pMasked, XsNew<XSceneCamera>());
    XPlatformSelector* pSelector = XsAdopt(pRoot, XsNew<XPlatformSelector>());
    pSelector->m_ePlatform = kPlatformPS2;
    XsAdopt(pSelector, XsNew<XSceneCamera>());

    ASSERT_EQ(m_pGather->Apply(pRoot), S_OK);
    ASSERT_EQ(m_pScene->GetCameraCount(), 1u);
    XContainer* pItem = nullptr;
    uintptr_t uGraph = 0;
    ASSERT_EQ(m_pScene->GetCamera(0, &pItem, &uGraph), S_OK);
    EXPECT_EQ(pItem, pCamera);
    EXPECT_EQ(uGraph, Id(pRoot));
    ASSERT_EQ(m_pScene->GetProxyCount(), 1u);
    ASSERT_EQ(m_pScene->GetProxy(0, &pItem, &uGraph), S_OK);
    EXPECT_EQ(pItem, pNestedProxy);
    ASSERT_EQ(m_pScene->GetLightCount(), 1u);
    ASSERT_EQ(m_pScene->GetLight(0, &pItem, &uGraph), S_OK);
    EXPECT_EQ(pItem, pRootLight);

    // The camera's chain is the two cores, outer first: its world matrix
    // moves by both; the light under the root has the identity.
    const XMatrix43f* pWorld = nullptr;
    ASSERT_EQ(m_pScene->GetCameraMatrix(pCamera, Id(pRoot), &pWorld), S_OK);
    EXPECT_FLOAT_EQ(pWorld->m41, 1.0f);
    EXPECT_FLOAT_EQ(pWorld->m42, 2.0f);
    ASSERT_EQ(m_pScene->GetLightMatrix(pRootLight, Id(pRoot), &pWorld), S_OK);
    EXPECT_TRUE(pWorld->IsIdentity(0.0f));

    // Gathering again updates the entries instead of adding more.
    ASSERT_EQ(m_pGather->Apply(pRoot), S_OK);
    EXPECT_EQ(m_pScene->GetCameraCount(), 1u);
    EXPECT_EQ(m_pScene->GetProxyCount(), 1u);
    EXPECT_EQ(m_pScene->GetLightCount(), 1u);

    // A setter changes the next matrix without any walk of the graph; the
    // inner core applies first.
    pInner->SetRotate(0.0f, 0.0f, static_cast<float>(M_PI / 2));
    ASSERT_EQ(m_pScene->GetCameraMatrix(pCamera, Id(pRoot), &pWorld), S_OK);
    EXPECT_NEAR(pWorld->m11, 0.0f, 1e-2f);
    EXPECT_NEAR(pWorld->m12, 1.0f, 1e-2f);
    EXPECT_NEAR(pWorld->m41, 1.0f, 1e-4f);
    EXPECT_NEAR(pWorld->m42, 2.0f, 1e-4f);
    (void)pOuter;
    pRoot->Release();
}

TEST_F(XsScene, EntriesAreKeyedByGraphAndItem)
{
    XGroup* pRootA = XsNew<XGroup>();
    XGroup* pRootB = XsNew<XGroup>();
    XSceneCamera* pCamera = XsNew<XSceneCamera>();
    XTransform* pFirst = XsNew<XTransform>();
    XTransform* pSecond = XsNew<XTransform>();
    pFirst->SetTranslate(1, 0, 0);
    pSecond->SetTranslate(0, 0, 7);
    XMatrix* apFirst[] = {pFirst};
    XMatrix* apSecond[] = {pSecond};

    // Added twice under one graph: one entry, the second path.
    EXPECT_EQ(m_pScene->AddCamera(pCamera, Id(pRootA), apFirst, 1), S_OK);
    EXPECT_EQ(m_pScene->AddCamera(pCamera, Id(pRootA), apSecond, 1), S_OK);
    EXPECT_EQ(m_pScene->AddCamera(pCamera, Id(pRootB), nullptr, 0), S_OK);
    EXPECT_EQ(m_pScene->GetCameraCount(), 2u);
    const XMatrix43f* pWorld = nullptr;
    ASSERT_EQ(m_pScene->GetCameraMatrix(pCamera, Id(pRootA), &pWorld), S_OK);
    EXPECT_FLOAT_EQ(pWorld->m41, 0.0f);
    EXPECT_FLOAT_EQ(pWorld->m43, 7.0f);

    // Past the count: reported, and nothing is read.
    {
        AssertCatcher catcher;
        XContainer* pItem = pCamera;
        uintptr_t uGraph = 1;
        EXPECT_EQ(m_pScene->GetCamera(2, &pItem, &uGraph), E_INVALIDARG);
        EXPECT_EQ(pItem, nullptr);
        EXPECT_EQ(m_pScene->GetLight(0, &pItem, &uGraph), E_INVALIDARG);
        EXPECT_EQ(m_pScene->GetProxy(0, &pItem, &uGraph), E_INVALIDARG);
        EXPECT_TRUE(catcher.Saw("n < m_CameraList.size()"));
        EXPECT_TRUE(catcher.Saw("n < m_LightList.size()"));
        EXPECT_TRUE(catcher.Saw("n < m_ProxyList.size()"));
    }
    // Absent entries.
    EXPECT_EQ(m_pScene->GetLightMatrix(pCamera, Id(pRootA), &pWorld), E_FAIL);
    EXPECT_EQ(pWorld, nullptr);
    EXPECT_EQ(m_pScene->RemoveCamera(pCamera, 12345), E_FAIL);

    // Removing a graph's entries leaves the other graph's.
    EXPECT_EQ(m_pScene->RemoveCamera(nullptr, Id(pRootA)), S_OK);
    ASSERT_EQ(m_pScene->GetCameraCount(), 1u);
    uintptr_t uGraph = 0;
    XContainer* pItem = nullptr;
    EXPECT_EQ(m_pScene->GetCamera(0, &pItem, &uGraph), S_OK);
    EXPECT_EQ(uGraph, Id(pRootB));
    EXPECT_EQ(m_pScene->RemoveCamera(pCamera, Id(pRootB)), S_OK);
    EXPECT_EQ(m_pScene->GetCameraCount(), 0u);

    // The scene holds what it lists until cleared.
    EXPECT_EQ(m_pScene->AddLight(pCamera, 1, apFirst, 1), S_OK);
    const uint32_t nLive = XsLiveObjects();
    for (XContainer* p : {static_cast<XContainer*>(pCamera), static_cast<XContainer*>(pFirst),
                          static_cast<XContainer*>(pSecond), static_cast<XContainer*>(pRootA),
                          static_cast<XContainer*>(pRootB)})
        p->Release();
    EXPECT_EQ(XsLiveObjects(), nLive - 3);
    EXPECT_EQ(m_pScene->Clear(), S_OK);
    EXPECT_EQ(m_pScene->GetLightCount(), 0u);
}

TEST_F(XsScene, UpdateActionRebuildsOnlyTheTransformItIsAppliedTo)
{
    XUpdateAction* pUpdate = XUpdateAction::Create();
    ASSERT_NE(pUpdate, nullptr);
    XGroup* pRoot = XsNew<XGroup>();
    XTransform* pCore = nullptr;
    XGroup* pGroup = Moved(pRoot, 3, 0, 0, &pCore);
    XTransform* pBelow = nullptr;
    Moved(pGroup, 0, 4, 0, &pBelow);

    // Applied to the groups: nothing is rebuilt, nothing below is visited.
    EXPECT_EQ(pUpdate->Apply(pRoot), S_OK);
    EXPECT_EQ(pUpdate->Apply(pGroup), S_OK);
    EXPECT_TRUE(pCore->IsChanged());
    EXPECT_FLOAT_EQ(pCore->m_Matrix.m41, 0.0f);
    // Applied to the transform: rebuilt, the bit cleared; the one below
    // stays stale.
    EXPECT_EQ(pUpdate->Apply(pCore), S_OK);
    EXPECT_FALSE(pCore->IsChanged());
    EXPECT_FLOAT_EQ(pCore->m_Matrix.m41, 3.0f);
    EXPECT_TRUE(pBelow->IsChanged());
    // Unchanged: nothing is computed (an edit without a setter stays unseen).
    pCore->m_Translate.x = 9.0f;
    EXPECT_EQ(pUpdate->Apply(pCore), S_OK);
    EXPECT_FLOAT_EQ(pCore->m_Matrix.m41, 3.0f);
    pRoot->Release();
    pUpdate->Release();
}
} // namespace scene_test

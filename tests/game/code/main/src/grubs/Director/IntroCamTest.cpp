// The cameras' animated resources as the data root holds them, read through
// the graphical resource manager: the intro camera follows the "Camera"
// flight's locators, the switcher's shake plays the "CameraActions" clip;
// and the free-view camera's blend speeds by device.
#include <gtest/gtest.h>

#include <string>

#include "CameraManTestSupport.h"
#include "TestRootStorage.h"
#include "grubs/Director/FreeViewCam.h"
#include "grubs/Director/IntroCam.h"
#include "support/AssertCatcher.h"
#include "support/TestPaths.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xctr/XAction.h"
#include "xmath/XMatrix.h"
#include "xrender/SceneScript.h"
#include "xrm/XGraphicalResourceManager.h"
#include "xrm/XMeshInstance.h"
#include "xs/XS_CullSort.h"

namespace
{
// The manager as the game starts it, with the passes of the cameras'
// render layers and the generated "In-Game" bundle loaded.
class CameraMeshTest : public CameraManFixture
{
protected:
    void SetUp() override
    {
        static const bool bActions = (XActionClass::InitialiseActionSystem(), true);
        (void)bActions;
        CameraFixture::SetUp();
        m_pBundles = new TestRootStorage(std::string(QOR_DATA_ROOT) + "/DataPC/Bundles", "bundles");
        m_pManager = QorGetSingleton<XGraphicalResourceManager>();
        ASSERT_NE(m_pManager, nullptr);
        m_pManager->AddRef();
        ASSERT_EQ(m_pManager->SetMaxInstances(kRDT_Mesh, 8), S_OK);
        ASSERT_EQ(QorGetRezur()->CreateInstance(CLSID_XCullSortAction, IID_IXCullSortAction,
                                                reinterpret_cast<void**>(&m_pCullSort)),
                  S_OK);
        ASSERT_EQ(m_pManager->Initialise(static_cast<XCullSortAction*>(m_pCullSort)), S_OK);
        m_pScript = new SceneScript(1280, 720);
        m_pScript->AddRef();
        ASSERT_EQ(m_pScript->Parse("Define Pass 'MainBack' Using Canvas None { 'Background' }\n"
                                   "Define Pass 'BackgroundShadow' Using Canvas None { 'Shadow' }\n"),
                  S_OK);
        ASSERT_EQ(m_pManager->SetSceneScript(m_pScript), S_OK);
        ASSERT_EQ(m_pManager->LoadBundle("bundles:/In-Game.bdl"), S_OK);
        // The manager and its switcher with the resources there.
        CreateManager();
    }
    void TearDown() override
    {
        const uint32_t uMeshes = XMeshInstance::GetInitialisedCount();
        ReleaseManager();
        // Both instances went with their cameras.
        EXPECT_EQ(XMeshInstance::GetInitialisedCount(), uMeshes - 2);
        if (m_pManager)
        {
            EXPECT_EQ(m_pManager->UnloadBundle("bundles:/In-Game.bdl"), S_OK);
            m_pManager->Release();
        }
        if (m_pScript)
            m_pScript->Release();
        EXPECT_EQ(QorGetRezur()->ReleaseSingleton(CLSID_XGraphicalResourceManager), S_OK);
        if (m_pCullSort)
            m_pCullSort->Release();
        delete m_pBundles;
        CameraFixture::TearDown();
    }
    static XVector3f Locator(XMeshInstance* pMesh, const char* pszName)
    {
        XMatrix43f m;
        EXPECT_EQ(pMesh->GetLocatorTransform(pszName, &m), S_OK) << pszName;
        return XVector3f{m.m41, m.m42, m.m43};
    }

    TestRootStorage* m_pBundles = nullptr;
    XGraphicalResourceManager* m_pManager = nullptr;
    SceneScript* m_pScript = nullptr;
    IXCullSortAction* m_pCullSort = nullptr;
};
} // namespace

// Every frame of the flight the intro camera stands on "Cam" and looks at
// "Aim"; in the frame the clip ends it takes the final pose and reports the
// flight finished; a second start plays it again from its first frame.
TEST_F(CameraMeshTest, TheIntroCameraFollowsTheFlightsLocators)
{
    auto* pIntro = static_cast<IntroCam*>(m_pSwitcher->GetCamera(kCameraType_Intro));
    XMeshInstance* pMesh = pIntro->GetMesh();
    ASSERT_NE(pMesh, nullptr);
    EXPECT_FLOAT_EQ(pMesh->GetAnimLengthByName("In"), 4.0f);
    pIntro->Start();
    EXPECT_TRUE(pIntro->IsPlaying());
    uint32_t uFrames = 0;
    XVector3f vLast = {0, 0, 0};
    for (uint32_t t = 0; uFrames < 200 && !pIntro->IsFinished(); t += 33, ++uFrames)
    {
        pMesh->Update(0.033f);
        pIntro->GraphicalUpdate(t);
        vLast = Locator(pMesh, "Cam");
        EXPECT_TRUE(pIntro->GetPosition().IsEqual(vLast, 1e-4f)) << t;
        EXPECT_TRUE(pIntro->GetLookAt().IsEqual(Locator(pMesh, "Aim"), 1e-4f)) << t;
    }
    EXPECT_TRUE(pIntro->IsFinished());
    EXPECT_FALSE(pIntro->IsPlaying());
    EXPECT_EQ(uFrames, 122u); // 4 s at 33 ms
    // The final pose: the flight's end over a world placed at its middle
    // (the landscape 4000 wide).
    EXPECT_NEAR(vLast.x, 2000.0f + 192.0f, 1e-2f);
    EXPECT_NEAR(vLast.z, 450.0f, 1e-2f);

    pIntro->Start();
    EXPECT_TRUE(pIntro->IsPlaying());
    EXPECT_TRUE(pIntro->IsFinished()); // stays from the earlier flight
    pMesh->Update(0.0f);
    pIntro->GraphicalUpdate(5000);
    EXPECT_NEAR(pIntro->GetPosition().x, 2000.0f - 384.0f, 1e-2f);
    EXPECT_NEAR(pIntro->GetPosition().z, 900.0f, 1e-2f);
}

// Shakes summed in one step play one clip that moves the render look-at;
// a new shake restarts the clip; when it ends the shake is over.
TEST_F(CameraMeshTest, ShakesPlayTheShakeClip)
{
    XMeshInstance* pActions = m_pSwitcher->GetActionsMesh();
    ASSERT_NE(pActions, nullptr);
    Step(33);
    m_pMan->RequestShake(1.0f);
    m_pMan->RequestShake(2.0f);
    Step(66);
    const int32_t nFirst = m_pSwitcher->GetShakeHandle();
    ASSERT_GE(nFirst, 0);
    EXPECT_TRUE(pActions->IsAnimPlaying(nFirst));
    EXPECT_FLOAT_EQ(m_pSwitcher->GetShakeAmount(), 3.0f);
    pActions->Update(0.1f);
    Frame(99);
    const XVector3f vShaker = Locator(pActions, "Shaker");
    ASSERT_GT(vShaker.x * vShaker.x + vShaker.y * vShaker.y, 0.0f);
    // Mid height: shake factor 2 in the test options.
    const XVector3f vLook = m_pSwitcher->GetCurrentCamera()->GetLookAt();
    EXPECT_NEAR(m_pSwitcher->GetRenderLookAt().x, vLook.x - vShaker.x * 3.0f * 2.0f, 1e-3f);
    float fLeft = 0.0f;
    ASSERT_TRUE(pActions->GetAnimTimeRemaining(nFirst, &fLeft));
    EXPECT_NEAR(fLeft, 0.5f, 1e-4f);
    // A new shake while the clip plays starts it again.
    m_pMan->RequestShake(0.5f);
    Step(132);
    const int32_t nSecond = m_pSwitcher->GetShakeHandle();
    ASSERT_TRUE(pActions->GetAnimTimeRemaining(nSecond, &fLeft));
    EXPECT_NEAR(fLeft, 0.6f, 1e-4f);
    EXPECT_FLOAT_EQ(m_pSwitcher->GetShakeAmount(), 0.5f);
    pActions->Update(1.0f);
    Frame(165);
    EXPECT_EQ(m_pSwitcher->GetShakeAmount(), 0.0f);
}

// The free-view camera blends with the speeds of the device that moved it
// last.
TEST_F(CameraManFixture, FreeViewBlendSpeedsFollowTheLastDevice)
{
    auto* pFree = static_cast<FreeViewCam*>(m_pSwitcher->GetCamera(kCameraType_FreeView));
    EXPECT_STREQ(pFree->GetName(), "FreeCam");
    const struct
    {
        void (FreeViewCam::*pfnMove)(float, float, float);
        float fPosition, fLookAt;
    } kMoves[] = {{&FreeViewCam::MoveByMouse, 0.4f, 0.41f},
                  {&FreeViewCam::MoveByGamepad, 0.3f, 0.31f},
                  {&FreeViewCam::MoveByKeyboard, 0.2f, 0.21f}};
    for (const auto& m : kMoves)
    {
        const XVector3f before = pFree->GetDesiredPosition();
        (pFree->*m.pfnMove)(10.0f, -5.0f, 0.0f);
        EXPECT_FLOAT_EQ(pFree->GetDesiredPosition().x, before.x + 10.0f);
        EXPECT_FLOAT_EQ(pFree->GetPositionBlendSpeed(), m.fPosition);
        EXPECT_FLOAT_EQ(pFree->GetLookAtBlendSpeed(), m.fLookAt);
    }
    EXPECT_EQ(pFree->GraphicalUpdate(33), 0);
}

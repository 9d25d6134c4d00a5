// The generated data root's grubs, through the real readers: the class and
// attachment groups read from their group files, the "In-Game" bundle
// loaded by the graphical resource manager, and one poser per class built
// on engine mesh instances, wearing the default match's four attachments
// loaded from their resource files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "GrubPoserTestSupport.h"
#include "grubs/Grubs/GrubPoser.h"
#include "grubs/Grubs/GrubPoserCore.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/World/MeshViewCreate.h"
#include "grubs/framework/Dictionary.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/framework/ResourceGroupReaders.h"
#include "grubs/framework/TaskMan.h"
#include "script/ScriptDatum.h"
#include "support/AssertCatcher.h"
#include "xapp/TaskManager.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xbase/Win32Storage.h"
#include "xbase/XMultiStorage.h"
#include "xctr/XAction.h"
#include "xrender/SceneScript.h"
#include "xrm/XGraphicalResourceManager.h"
#include "xrm/XMeshInstance.h"
#include "xs/XS_CullSort.h"
#include "xs/XS_Shaders.h"

using Script::Datum;

namespace
{
std::vector<uint8_t> ReadFile(const std::string& strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct ClassCase
{
    const char* pszClass;
    const char* pszShort;
    const char* pszMesh;
};
const ClassCase c_Classes[] = {
    {"Soldier", "Sol", "GrubSoldier"},
    {"Scout", "Sco", "GrubScout"},
    {"Heavy", "Hea", "GrubHeavy"},
    {"Scientist", "Sci", "GrubScientist"},
};

class GrubRigData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        XActionClass::InitialiseActionSystem();
        m_pEngine = QorNewTask<TaskManager>();
        m_pEngine->AddRef();
        m_pTaskMan = QorNewTask<TaskMan>();
        m_pTaskMan->AddRef();
        Datum::Init();
        m_nDatums = Datum::GetLiveCount();

        // The data root as the game names it: "data" for its "DataPC"
        // folder, "scripts" for its script folder.
        m_pFiles = XFileSystemStorage::CreateInstance();
        m_pFiles->AddRef();
        m_pFiles->SetRoot(QOR_DATA_ROOT);
        m_pStorage = XMultiStorage::CreateInstance();
        m_pStorage->AddRef();
        m_pStorage->AddStorage(m_pFiles);
        m_pStorage->AddRoot("data", "DataPC/", nullptr);
        m_pStorage->AddRoot("scripts", "commondata/", nullptr);
        QorSetDefaultStorage(m_pStorage);

        m_pGroups = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
        m_pGroups->AddRef();
        ResourceGroupMan::LoadGroupFile("scripts:/Scripts/", "GrubClasses.txt");
        ResourceGroupMan::LoadGroupFile("scripts:/Scripts/", "GrubAttachments.txt");

        m_pManager = QorGetSingleton<XGraphicalResourceManager>();
        ASSERT_NE(m_pManager, nullptr);
        m_pManager->AddRef();
        ASSERT_EQ(m_pManager->SetMaxInstances(kRDT_Mesh, 32), S_OK);
        ASSERT_EQ(QorGetRezur()->CreateInstance(CLSID_XCullSortAction, IID_IXCullSortAction,
                                                reinterpret_cast<void**>(&m_pCullSort)),
                  S_OK);
        ASSERT_EQ(m_pManager->Initialise(static_cast<XCullSortAction*>(m_pCullSort)), S_OK);
        m_pScript = new SceneScript(1280, 720);
        m_pScript->AddRef();
        ASSERT_EQ(m_pScript->Parse("Define Pass 'Main' Using Canvas None { 'Grubs' }\n"
                                   "Define Pass 'MainBack' Using Canvas None { 'Accessories' 'BackgroundSnow' }\n"
                                   "Define Pass 'ForegroundShadow' Using Canvas None { 'Shadow' }\n"
                                   "Define Pass 'BackgroundShadow' Using Canvas None { 'Shadow' }\n"),
                  S_OK);
        ASSERT_EQ(m_pManager->SetSceneScript(m_pScript), S_OK);
        const std::string strBundles = std::string(QOR_DATA_ROOT) + "/DataPC/Bundles/";
        const std::vector<uint8_t> tables = ReadFile(strBundles + "BundleStrings.qor");
        const std::vector<uint8_t> bundle = ReadFile(strBundles + "In-Game.bdl");
        ASSERT_EQ(m_pManager->LoadStringTablesFrom("tables", tables.data(), static_cast<uint32_t>(tables.size())),
                  S_OK);
        ASSERT_EQ(m_pManager->LoadBundleFrom("In-Game", bundle.data(), static_cast<uint32_t>(bundle.size())), S_OK);
        m_bBundle = true;
    }

    void TearDown() override
    {
        for (GrubPoserCore* p : m_Posers)
            p->Release();
        m_Posers.clear();
        if (m_bBundle)
            m_pManager->UnloadBundle("In-Game");
        if (m_pScript)
            m_pScript->Release();
        if (m_pManager)
        {
            m_pManager->Release();
            EXPECT_EQ(QorGetRezur()->ReleaseSingleton(CLSID_XGraphicalResourceManager), S_OK);
        }
        if (m_pCullSort)
            m_pCullSort->Release();
        EXPECT_EQ(XMeshInstance::GetInitialisedCount(), 0u);
        TaskManager::SetUpdateType(kUpdateTypeLogical);
        Dictionary::Shutdown();
        TaskManager::SetUpdateType(kUpdateTypeNone);
        m_pGroups->Release();
        QorResetDefaultStorage();
        m_pStorage->Release();
        m_pFiles->Release();
        EXPECT_EQ(Datum::GetLiveCount(), m_nDatums);
        Datum::Term();
        m_pTaskMan->Reset();
        m_pTaskMan->Release();
        m_pEngine->Release();
    }

    GrubPoserCore* MakePoser(const char* pszClass)
    {
        GrubPoserCore* p = QorNewTask<GrubPoserCore>();
        p->AddRef();
        m_Posers.push_back(p);
        EXPECT_EQ(p->CreateMesh(pszClass, "Main:Grubs,ForegroundShadow:Shadow", false), S_OK) << pszClass;
        return p;
    }

    TaskManager* m_pEngine = nullptr;
    TaskMan* m_pTaskMan = nullptr;
    XFileSystemStorage* m_pFiles = nullptr;
    XMultiStorage* m_pStorage = nullptr;
    ResourceGroupMan* m_pGroups = nullptr;
    XGraphicalResourceManager* m_pManager = nullptr;
    IXCullSortAction* m_pCullSort = nullptr;
    SceneScript* m_pScript = nullptr;
    bool m_bBundle = false;
    std::vector<GrubPoserCore*> m_Posers;
    int32_t m_nDatums = 0;
};

float UniformValue(MeshView* pMesh, const char* pszShader, const char* pszParameter)
{
    XUniformFloat* p = QorDynamicCast<XUniformFloat>(pMesh->FindShaderParameter(pszShader, pszParameter));
    return p ? p->m_fValue : -1.0f;
}

XVector3f LocatorAt(MeshView* pMesh, const char* pszLocator)
{
    XMatrix43f m;
    EXPECT_TRUE(pMesh->GetLocatorTransform(pszLocator, &m)) << pszLocator;
    return XVector3f{m.m41, m.m42, m.m43};
}

void ExpectSame(const XVector3f& a, const XVector3f& b)
{
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
}
} // namespace

// Every class builds its poser from the data root without a report: both
// meshes, the Blend node, the grub shaders' values, every clip the face
// poses, and the four attachments on their locators, each loaded once from
// the class's own resource file and released with the last wearer.
TEST_F(GrubRigData, EveryClassBuildsAPoserAndWearsTheDefaultAttachments)
{
    AssertCatcher catcher;
    for (const ClassCase& c : c_Classes)
    {
        SCOPED_TRACE(c.pszClass);
        GrubPoserCore* p = MakePoser(c.pszClass);
        MeshView* pMesh = p->GetMesh();
        ASSERT_NE(pMesh, nullptr);
        ASSERT_NE(pMesh->GetEngineInstance(), nullptr);
        ASSERT_NE(p->GetElectrocutedMesh(), nullptr);
        EXPECT_TRUE(p->GetElectrocutedMesh()->HasParent());

        // The pose clips are found by name (clip 0 is only ever the first
        // name's own index).
        for (uint32_t i = 0; i < GrubPoserCore::kNumPoseClips; ++i)
        {
            uint32_t uClip = 0;
            EXPECT_TRUE(pMesh->FindAnim(GrubPoserCore::GetPoseClipName(i), &uClip))
                << GrubPoserCore::GetPoseClipName(i);
            EXPECT_EQ(p->GetPoseClip(i), uClip) << GrubPoserCore::GetPoseClipName(i);
        }
        for (const char* pszClip : {"Happy", "HappyMouth", "Terror", "TerrorMouth", "HopLeft", "HopRight"})
        {
            uint32_t uClip = 0;
            EXPECT_TRUE(pMesh->FindAnim(pszClip, &uClip)) << pszClip;
            EXPECT_TRUE(p->GetElectrocutedMesh()->FindAnim(pszClip, &uClip)) << pszClip;
        }
        float afHappy[3];
        uint32_t uHappy = 0;
        ASSERT_TRUE(pMesh->FindAnim("Happy", &uHappy));
        GrubPoserCore::GetEmoteSettings(uHappy, afHappy);
        EXPECT_EQ(afHappy[0], 1.0f);
        EXPECT_EQ(afHappy[1], 0.0f);

        // The shader values of this grub's own instance.
        p->SetDamageShading(25, true, false);
        EXPECT_FLOAT_EQ(UniformValue(pMesh, "GrubShader", "DamageNum"), 7.5f);
        EXPECT_FLOAT_EQ(UniformValue(pMesh, "GrubShaderMorph", "q"), 7.5f);
        EXPECT_FLOAT_EQ(UniformValue(pMesh, "GrubShader", "PoisonNum"), 1.0f);
        EXPECT_NE(QorDynamicCast<XUniformVector4f>(pMesh->FindShaderParameter("GrubShaderMorph", "morphWeights0")),
                  nullptr);
        EXPECT_NE(QorDynamicCast<XUniformVector4f>(pMesh->FindShaderParameter("GrubShaderMorph", "morphWeights1")),
                  nullptr);

        const char* const apszAttachments[] = {"Hat01", "Glasses01", "Face01", "Trinket01"};
        for (const char* pszName : apszAttachments)
            EXPECT_EQ(p->PutOnAttachment(pszName, c.pszShort, false), S_OK) << pszName;
        for (uint32_t u = 0; u < kGrubAttachment_Num; ++u)
        {
            EXPECT_EQ(p->GetAttachmentName(u), apszAttachments[u]);
            ASSERT_NE(p->GetAttachment(u), nullptr) << apszAttachments[u];
            EXPECT_TRUE(p->GetAttachment(u)->HasParent()) << apszAttachments[u];
        }
        EXPECT_NE(m_pManager->FindSingleResource("Hat01"), nullptr);
    }
    EXPECT_EQ(GrubPoserCore::GetInstanceCount(), 4u);
    EXPECT_EQ(catcher.Count(), 0u) << (catcher.Count() ? catcher.Reports().front() : "");

    // Each class loaded its own file under the one name; the last wearer
    // releases it.
    const SingleResourceRecord* pHat = m_pManager->FindSingleResource("Hat01");
    ASSERT_NE(pHat, nullptr);
    EXPECT_EQ(pHat->uRefs, 4u);
    for (GrubPoserCore* p : m_Posers)
        p->RemoveAttachment(kGrubAttachment_Head);
    EXPECT_EQ(m_pManager->FindSingleResource("Hat01"), nullptr);
    EXPECT_NE(m_pManager->FindSingleResource("Trinket01"), nullptr);
}

// The rig moves as the face expects: the head clips turn the head (and the
// hat's locator with it) from -90 degrees at time 0 to +90 at time 2, the
// emotes drive the Blend node's mouth channel, and the hops move the body.
TEST_F(GrubRigData, TheRigsClipsMoveTheFace)
{
    GrubPoserCore* p = MakePoser("Scout");
    MeshView* pMesh = p->GetMesh();
    ASSERT_NE(pMesh, nullptr);
    const XVector3f restTop = LocatorAt(pMesh, "HeadTop");
    const XVector3f restEyes = LocatorAt(pMesh, "Eyes");
    const float fQuarter = GrubPoserCore::AngleToClipTime(1.5707964f);
    // A quarter turn about y swings the eyes, 3.2 units ahead of the head,
    // out to the side; the hat's locator on top stays.
    const uint32_t uTurn = p->GetPoseClip(GrubPoserCore::kClip_HeadRotY);
    pMesh->SetAnimPose(uTurn, fQuarter, 1.0f);
    pMesh->UpdatePose();
    EXPECT_NEAR(std::abs(LocatorAt(pMesh, "Eyes").x - restEyes.x), 3.2f, 1e-3f);
    EXPECT_NEAR(LocatorAt(pMesh, "Eyes").z, restEyes.z - 3.2f, 1e-3f);
    EXPECT_NEAR(LocatorAt(pMesh, "HeadTop").x, restTop.x, 1e-3f);
    // Back to neutral (time 1), as the face always poses its head.
    pMesh->SetAnimPose(uTurn, 1.0f, 1.0f);
    // A quarter turn about x lays the 6-unit stalk of the hat along z.
    const uint32_t uNod = p->GetPoseClip(GrubPoserCore::kClip_HeadRotX);
    pMesh->SetAnimPose(uNod, fQuarter, 1.0f);
    pMesh->UpdatePose();
    const XVector3f nodded = LocatorAt(pMesh, "HeadTop");
    EXPECT_NEAR(nodded.y, restTop.y - 6.0f, 1e-3f);
    EXPECT_NEAR(std::abs(nodded.z - restTop.z), 6.0f, 1e-3f);
    pMesh->SetAnimPose(uNod, 1.0f, 1.0f);

    uint32_t uHappy = 0, uHop = 0;
    ASSERT_TRUE(pMesh->FindAnim("Happy", &uHappy));
    ASSERT_TRUE(pMesh->FindAnim("HopRight", &uHop));
    const XVector3f body = LocatorAt(pMesh, "Neck");
    pMesh->SetAnimPose(uHappy, 0.5f, 1.0f);
    pMesh->SetAnimPose(uHop, pMesh->GetAnimLength(uHop), 1.0f);
    pMesh->UpdatePose();
    EXPECT_NEAR(LocatorAt(pMesh, "Blend").y, 0.3f, 1e-5f);
    EXPECT_NEAR(LocatorAt(pMesh, "Neck").x, body.x + 3.0f, 1e-4f);
    // A locator found once reads what the lookup by name reads, as the
    // clips move it; an unknown name has no handle.
    const int32_t nNeck = pMesh->FindLocator("Neck");
    ASSERT_GE(nNeck, 0);
    XVector3f found;
    ASSERT_TRUE(pMesh->GetFoundLocatorPosition(nNeck, &found));
    ExpectSame(found, LocatorAt(pMesh, "Neck"));
    pMesh->SetAnimPose(uHop, 0.0f, 1.0f);
    pMesh->UpdatePose();
    ASSERT_TRUE(pMesh->GetFoundLocatorPosition(nNeck, &found));
    ExpectSame(found, LocatorAt(pMesh, "Neck"));
    EXPECT_NEAR(found.x, body.x, 1e-4f);
    EXPECT_EQ(pMesh->FindLocator("NoSuchLocator"), -1);
    EXPECT_FALSE(pMesh->GetFoundLocatorPosition(-1, &found));
}

// The match poser finds every clip of its states, the tail's clips and the
// twin's "Electrocuted" in each class's mesh; the thought bubble, the default
// gravestone and the vital grub's mark are there to be made.
TEST_F(GrubRigData, EveryClassHasTheMatchClips)
{
    AssertCatcher catcher;
    for (const ClassCase& c : c_Classes)
    {
        SCOPED_TRACE(c.pszClass);
        GrubPoser* p = QorNewTask<GrubPoser>();
        p->AddRef();
        m_Posers.push_back(p);
        p->Initialise();
        ASSERT_EQ(p->CreateMesh(c.pszClass, "Main:Grubs,ForegroundShadow:Shadow", false), S_OK);
        MeshView* pMesh = p->GetMesh();
        uint32_t uClip = 0;
        for (uint32_t i = 0; i < GrubPoser::kNumMatchClips; ++i)
        {
            EXPECT_TRUE(pMesh->FindAnim(GrubPoser::GetMatchClipName(i), &uClip)) << GrubPoser::GetMatchClipName(i);
            EXPECT_EQ(p->GetMatchClip(i), uClip) << GrubPoser::GetMatchClipName(i);
            EXPECT_GT(p->GetMatchClipLength(i), 0.0f);
        }
        for (const char* pszClip : {"TailAngle1", "TailAngle2", "TailAngle3", "TailLag", "TailTwist"})
            EXPECT_TRUE(pMesh->FindAnim(pszClip, &uClip)) << pszClip;
        XMatrix43f m;
        for (const char* pszNode : {"TailLocator", "tail2", "tail3", "Tail4"})
            EXPECT_TRUE(pMesh->GetLocatorTransform(pszNode, &m)) << pszNode;
        EXPECT_TRUE(p->GetElectrocutedMesh()->FindAnim("Electrocuted", &uClip));
        EXPECT_EQ(p->PutOnAttachment("Vital01", c.pszShort, false), S_OK);
        EXPECT_NE(p->GetAttachment(kGrubAttachment_Trinket), nullptr);
    }
    std::unique_ptr<MeshView> pBubble = CreateMeshView("ThoughtBubble", "Main:Grubs");
    ASSERT_NE(pBubble, nullptr);
    uint32_t uClip = 0;
    for (const char* pszClip : {"ThinkStart", "ThinkLoop", "ThinkEnd"})
        EXPECT_TRUE(pBubble->FindAnim(pszClip, &uClip)) << pszClip;
    EXPECT_NE(CreateMeshView("G01", "Main:Grubs"), nullptr);
    EXPECT_EQ(catcher.Count(), 0u) << (catcher.Count() ? catcher.Reports().front() : "");
}

// A clip that scales the body keeps the grub's shape while the poser fades
// it in or out: the poser writes "Base" at full weight every update and an
// acting clip at its weight, which it raises or lowers by tenths (a clip
// that takes over from another starts near 0). At every weight the body's
// height lies between its rest and the clip's own pose, a clip at full
// weight shows the rig's value, and once the clip's weight is 0 again the
// body stands at its rest: a weighted scale that counted from 0 squashed
// the grub to a disc as the clip came in, and left it so.
TEST_F(GrubRigData, AClipThatScalesTheBodyKeepsItsShapeAtEveryWeight)
{
    struct ScaleCase
    {
        const char* pszClip;
        float fTime, fScale; // the rig's body height factor at that time
    };
    const ScaleCase cases[] = {
        {"Jump_Start", 0.3f, 0.8f}, {"Jump", 0.0f, 0.9f}, {"Jump", 1.0f, 1.1f}, {"Die", 1.0f, 0.1f}};
    for (const ClassCase& c : c_Classes)
    {
        SCOPED_TRACE(c.pszClass);
        GrubPoserCore* p = MakePoser(c.pszClass);
        MeshView* pMesh = p->GetMesh();
        ASSERT_NE(pMesh, nullptr);
        const uint32_t uBase = p->GetPoseClip(GrubPoserCore::kClip_Base);
        pMesh->SetAnimPose(uBase, 0.0f, 1.0f);
        pMesh->UpdatePose();
        // The hat's locator stands 16 units above the body's foot.
        const float fRest = LocatorAt(pMesh, "HeadTop").y;
        ASSERT_GT(fRest, 10.0f);
        for (const ScaleCase& k : cases)
        {
            SCOPED_TRACE(std::string(k.pszClip) + " at " + std::to_string(k.fTime));
            uint32_t uClip = 0;
            ASSERT_TRUE(pMesh->FindAnim(k.pszClip, &uClip));
            const float fLow = std::min(1.0f, k.fScale) - 1e-3f, fHigh = std::max(1.0f, k.fScale) + 1e-3f;
            float fPrevious = 1.0f;
            for (float fWeight : {0.05f, 0.1f, 0.2f, 0.5f, 0.8f, 1.0f})
            {
                pMesh->SetAnimPose(uBase, 0.0f, 1.0f);
                pMesh->SetAnimPose(uClip, k.fTime, fWeight);
                pMesh->UpdatePose();
                const float fFactor = LocatorAt(pMesh, "HeadTop").y / fRest;
                EXPECT_GE(fFactor, fLow) << "at weight " << fWeight;
                EXPECT_LE(fFactor, fHigh) << "at weight " << fWeight;
                // Each tenth more weight takes it further from the rest.
                EXPECT_GE(std::abs(fFactor - 1.0f), std::abs(fPrevious - 1.0f) - 1e-4f) << "at weight " << fWeight;
                fPrevious = fFactor;
            }
            EXPECT_NEAR(fPrevious, k.fScale, 1e-3f) << "at full weight";
            // Stopped, as the poser stops a slot: weight 0.
            pMesh->SetAnimPose(uClip, 0.0f, 0.0f);
            pMesh->SetAnimPose(uBase, 0.0f, 1.0f);
            pMesh->UpdatePose();
            EXPECT_NEAR(LocatorAt(pMesh, "HeadTop").y / fRest, 1.0f, 1e-4f) << "after the clip";
        }
    }
}

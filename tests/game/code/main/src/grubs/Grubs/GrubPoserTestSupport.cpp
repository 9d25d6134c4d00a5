/*
 * Builds the world a grub poser test runs in and takes it down again. Class and attachment groups
 * come from script text held here, while meshes are recordings registered by name, so no resource
 * files are read for them. SetUp installs process-wide hooks (mesh view factory, resource loader)
 * that point at this bed, and TearDown clears them once the posers are gone. Helpers make posers,
 * step them and poke their properties, switching the global update type to logical only around
 * calls that need it.
 */
#include "GrubPoserTestSupport.h"

#include "RecordingMeshView.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/framework/Dictionary.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "script/ScriptDatum.h"
#include "xapp/TaskManager.h"
#include "xbase/QorClassManager.h"
#include "xbase/XUnit.h"

using Script::Datum;

namespace
{
// Registers the unit classes before initialising the class manager, once for the whole run rather
// than per test.
class GrubsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        QorRegisterAllUnitClasses();
        QorClassManager::Initialise();
    }
};
// The pointer exists so that its initialiser runs before main; googletest owns the environment and
// deletes it.
const ::testing::Environment* const g_pGrubsEnvironment = ::testing::AddGlobalTestEnvironment(new GrubsEnvironment);

// Created by the first SetUp and shared by later tests; TearDown leaves its reference in place.
TaskManager* g_pEngine = nullptr;

// Scout and Big share one electrocuted mesh but differ in their defaults: Big has zero coyness and
// eye zone. Helmet01 sits on HeadTop like the hats yet also covers the eyes, so it overlaps with
// Glasses01 in coverage though not in locator.
const char* const c_pszGroups = R"(G = {
Scout = { Type = "GrubClass"; GrubClass = { Name = "N"; Desc = "D"; ShortName = "Sco"; MeshResource = "GrubScout";
  ElectrocutedMeshResource = "GrubScoutElectrocuted"; DefaultCoyness = 10; DefaultEyeZone = 20;
  DefaultBlendRate = 0.2; DefaultNeckInertia = 2.5; DefaultNeckBlend = 6.5; EyeLevel = 10.0; SpeechPitch = 1.0; } }
Big = { Type = "GrubClass"; GrubClass = { Name = "N"; Desc = "D"; ShortName = "Big"; MeshResource = "GrubBig";
  ElectrocutedMeshResource = "GrubScoutElectrocuted"; DefaultCoyness = 0; DefaultEyeZone = 0;
  DefaultBlendRate = 0.2; DefaultNeckInertia = 2; DefaultNeckBlend = 6; EyeLevel = 9.0; SpeechPitch = 1.0; } }
Hat01 = { Type = "GrubAttachment"; Attachment = { Name = "n"; Desc = "d"; Resource = "Hat01"; MappedPath = "Attachments/Hat01";
  Locator = "HeadTop"; CoversHead = true; CoversEyes = false; CoversMouth = false; FEToyLocator = "t"; } }
Hat02 = { Type = "GrubAttachment"; Attachment = { Name = "n"; Desc = "d"; Resource = "Hat02"; MappedPath = "Attachments/Hat02";
  Locator = "HeadTop"; CoversHead = true; CoversEyes = false; CoversMouth = false; FEToyLocator = "t"; } }
Helmet01 = { Type = "GrubAttachment"; Attachment = { Name = "n"; Desc = "d"; Resource = "Helmet01"; MappedPath = "Attachments/Helmet01";
  Locator = "HeadTop"; CoversHead = true; CoversEyes = true; CoversMouth = false; FEToyLocator = "t"; } }
Glasses01 = { Type = "GrubAttachment"; Attachment = { Name = "n"; Desc = "d"; Resource = "Glasses01"; MappedPath = "Attachments/Glasses01";
  Locator = "Eyes"; CoversHead = false; CoversEyes = true; CoversMouth = false; FEToyLocator = "t"; } }
Trinket01 = { Type = "GrubAttachment"; Attachment = { Name = "n"; Desc = "d"; Resource = "Trinket01"; MappedPath = "Attachments/Trinket01";
  Locator = "Trinket1Locator"; CoversHead = false; CoversEyes = false; CoversMouth = false; FEToyLocator = "t"; } }
Trinket02 = { Type = "GrubAttachment"; Attachment = { Name = "n"; Desc = "d"; Resource = "Trinket02"; MappedPath = "Attachments/Trinket02";
  Locator = "Trinket2Locator"; CoversHead = false; CoversEyes = false; CoversMouth = false; FEToyLocator = "t"; } }
}
)";
} // namespace

// Position in the list matters: pose clips fill 0 to kNumPoseClips - 1, so "Happy" lands at
// kNumPoseClips and "HopRight" at kNumPoseClips + 7. The list is built once, and the returned
// reference stays valid.
const std::vector<std::pair<std::string, float>>& TestRigClips()
{
    static const std::vector<std::pair<std::string, float>> s = [] {
        std::vector<std::pair<std::string, float>> v;
        for (uint32_t i = 0; i < GrubPoserCore::kNumPoseClips; ++i)
            v.push_back({GrubPoserCore::GetPoseClipName(i), 2.0f});
        for (auto& c : v)
            if (c.first == "PoseBlend" || c.first == "EmoteBlend")
                c.second = 1.0f;
        v.push_back({"Happy", 1.0f});
        v.push_back({"HappyMouth", 1.0f});
        v.push_back({"Terror", 1.0f});
        v.push_back({"TerrorMouth", 1.0f});
        v.push_back({"Wave", 1.0f});
        v.push_back({"Shrug", 0.5f});
        v.push_back({"HopLeft", 0.5f});
        v.push_back({"HopRight", 0.5f});
        return v;
    }();
    return s;
}

void GrubPoserFixture::SetUp()
{
    if (!g_pEngine)
    {
        g_pEngine = QorNewTask<TaskManager>();
        g_pEngine->AddRef();
    }
    m_pTaskMan = QorNewTask<TaskMan>();
    m_pTaskMan->AddRef();
    m_pTaskMan->SetHooks(&m_Hooks);
    Datum::Init();
    // Baseline for TearDown's leak check, taken before the group text is parsed.
    m_nDatums = Datum::GetLiveCount();
    m_pGroups = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
    m_pGroups->AddRef();
    const std::string body = c_pszGroups;
    Datum* pRoot = Datum::LoadText(body.data(), static_cast<uint32_t>(body.size()), "groups");
    ASSERT_NE(pRoot, nullptr);
    ResourceGroupMan::ReadGroups("scripts:/", pRoot);
    pRoot->Release();

    RecordingMeshes& r = RecordingMeshes::Get();
    // The recordings are shared between tests, so entries of the previous one are dropped first.
    r.Clear();
    RecordingMeshResource grub;
    grub.clips = TestRigClips();
    grub.bLit = true;
    grub.locators = {{"Blend", {0, 0, 0}}, {"HeadTop", {0, 12, 0}},        {"Eyes", {0, 10, 1}},
                     {"Mouth", {0, 8, 1}}, {"Trinket1Locator", {1, 5, 0}}, {"Trinket2Locator", {-1, 5, 0}}};
    grub.parameters = {{"GrubShaderMorph|morphWeights0", 'c'},
                       {"GrubShaderMorph|morphWeights1", 'c'},
                       {"GrubShaderMorph|q", 'f'},
                       {"GrubShader|DamageNum", 'f'},
                       {"GrubShader|PoisonNum", 'f'},
                       {"GrubShader|TeethframeNum", 'f'}};
    r.Add("GrubScout", grub);
    RecordingMeshResource big = grub;
    // The extras go on the end, so Big's shared clips keep Scout's indices and only the total
    // grows by six.
    for (int i = 0; i < 6; ++i)
        big.clips.push_back({"Extra" + std::to_string(i), 1.0f});
    r.Add("GrubBig", big);
    // The twin has the same clips but no locators or shader parameters.
    RecordingMeshResource twin;
    twin.clips = grub.clips;
    r.Add("GrubScoutElectrocuted", twin);
    RecordingMeshResource lit;
    lit.bLit = true;
    // Attachment meshes are named by resource plus class ShortName, as "Hat01" + "Sco"; none are
    // registered for Big's "Big" suffix.
    for (const char* psz :
         {"Hat01Sco", "Hat02Sco", "Helmet01Sco", "Glasses01Sco", "Trinket01Sco", "Trinket02Sco", "HeadBucket"})
        r.Add(psz, lit);
    BaseMesh::SetViewFactory(&RecordingMeshView::Factory);
    GrubPoserCore::SetResourceLoader(&m_Loader);
}

void GrubPoserFixture::TearDown()
{
    // Posers go first, while the loader, view factory and groups they were built with are still in
    // place.
    for (GrubPoserCore* p : m_Posers)
        p->Release();
    m_Posers.clear();
    // The loader is a member of the fixture, so the static pointer must not outlive this test.
    GrubPoserCore::SetResourceLoader(nullptr);
    BaseMesh::SetViewFactory(nullptr);
    TaskManager::SetUpdateType(kUpdateTypeLogical);
    Dictionary::Shutdown();
    TaskManager::SetUpdateType(kUpdateTypeNone);
    m_pGroups->Release();
    // Counted after the groups are released and before Term, so a datum still held by then shows
    // up as a difference.
    EXPECT_EQ(Datum::GetLiveCount(), m_nDatums);
    Datum::Term();
    m_pTaskMan->SetHooks(nullptr);
    m_pTaskMan->Reset();
    m_pTaskMan->Release();
}

// The poser is listed before its mesh is built, so TearDown releases it even when CreateMesh
// fails; callers must not release the reference themselves.
GrubPoserCore* GrubPoserFixture::MakePoser(const char* pszClass)
{
    GrubPoserCore* p = QorNewTask<GrubPoserCore>();
    p->AddRef();
    m_Posers.push_back(p);
    EXPECT_EQ(p->CreateMesh(pszClass, "Main:Grubs,ForegroundShadow:Shadow", false), S_OK);
    return p;
}

// Ends with the type at None whatever it was before, so a caller that had set logical must set it
// again.
void GrubPoserFixture::Step(GrubPoserCore* p)
{
    TaskManager::SetUpdateType(kUpdateTypeLogical);
    p->UpdatePose();
    TaskManager::SetUpdateType(kUpdateTypeNone);
}

// The property receives the dictionary's number for the name, not the text; the lookup is why the
// update type is switched here and not in PokeFloat.
void GrubPoserFixture::PokeName(GrubPoserCore* p, uint32_t uCode, const char* pszName)
{
    TaskManager::SetUpdateType(kUpdateTypeLogical);
    TrackableValue v;
    v.SetUint32(Dictionary::Lookup(pszName));
    EXPECT_TRUE(v.Poke(p->GetHandle(), uCode));
    TaskManager::SetUpdateType(kUpdateTypeNone);
}

void GrubPoserFixture::PokeFloat(GrubPoserCore* p, uint32_t uCode, float f)
{
    TrackableValue v;
    v.SetFloat32(f);
    EXPECT_TRUE(v.Poke(p->GetHandle(), uCode));
}

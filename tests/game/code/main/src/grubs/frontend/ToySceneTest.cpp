// The scene's mesh and grub toys on recorded meshes: own meshes, the team's
// looks and their rebuilds, clips of own and scene meshes, attachment to the
// scene and to other toys; grubs borrowing their class's poser, dressed in
// the player's uniform, acting, looking, the electrocuted look; snapshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "../World/RecordingMeshView.h"
#include "ToyTestSupport.h"
#include "grubs/Grubs/GrubPoserCore.h"
#include "grubs/PlayerData/UserDataCache.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/framework/Dictionary.h"
#include "grubs/framework/Property.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/framework/ResourceGroupMoods.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/Trackable.h"
#include "grubs/frontend/ToyGrub.h"
#include "grubs/frontend/ToyGrubPoser.h"
#include "grubs/frontend/ToyMan.h"
#include "grubs/frontend/ToyMesh.h"
#include "grubs/frontend/ToyParticle.h"
#include "script/ScriptDatum.h"
#include "support/AssertCatcher.h"
#include "xapp/TaskManager.h"

namespace ToySceneTest
{
using ToyTest::LogicalScope;
// Stands in for the real resource loader and keeps an ordered text log of loads and releases. A
// load is written as folder plus name, a release as the bare name, so loading a stone from
// graves:/ gives "load graves:/GraveStone01" and letting it go gives "release GraveStone01". Both
// calls report success, so tests judge the log and not the results.
class CountingLoader : public GrubResourceLoader
{
public:
    HRESULT Load(const char* pszFolder, const char* pszName) override
    {
        m_Calls.push_back(std::string("load ") + pszFolder + pszName);
        return S_OK;
    }
    HRESULT Release(const char* pszName) override
    {
        m_Calls.push_back(std::string("release ") + pszName);
        return S_OK;
    }
    std::vector<std::string> m_Calls;
};

// The groups: two grub classes on the recorded rig, attachments, two
// gravestones.
const char* const c_pszGroups = R"(
Scout = { Type = "GrubClass"; GrubClass = { Name = "N"; Desc = "D"; ShortName = "Sco"; MeshResource = "GrubScout";
  ElectrocutedMeshResource = "GrubScoutZap"; DefaultCoyness = 0; DefaultEyeZone = 20;
  DefaultBlendRate = 0.2; DefaultNeckInertia = 2.5; DefaultNeckBlend = 6.5; EyeLevel = 10.0; SpeechPitch = 1.0; } }
Heavy = { Type = "GrubClass"; GrubClass = { Name = "N"; Desc = "D"; ShortName = "Hea"; MeshResource = "GrubHeavy";
  ElectrocutedMeshResource = "GrubScoutZap"; DefaultCoyness = 0; DefaultEyeZone = 20;
  DefaultBlendRate = 0.2; DefaultNeckInertia = 2.5; DefaultNeckBlend = 6.5; EyeLevel = 12.0; SpeechPitch = 1.0; } }
Hat01 = { Type = "GrubAttachment"; Attachment = { Name = "n"; Desc = "d"; Resource = "Hat01"; MappedPath = "att:/";
  Locator = "HeadTop"; CoversHead = true; CoversEyes = false; CoversMouth = false; FEToyLocator = "t"; } }
Hat02 = { Type = "GrubAttachment"; Attachment = { Name = "n"; Desc = "d"; Resource = "Hat02"; MappedPath = "att:/";
  Locator = "HeadTop"; CoversHead = true; CoversEyes = false; CoversMouth = false; FEToyLocator = "t"; } }
Glasses01 = { Type = "GrubAttachment"; Attachment = { Name = "n"; Desc = "d"; Resource = "Glasses01"; MappedPath = "att:/";
  Locator = "Eyes"; CoversHead = false; CoversEyes = true; CoversMouth = false; FEToyLocator = "t"; } }
Trinket01 = { Type = "GrubAttachment"; Attachment = { Name = "n"; Desc = "d"; Resource = "Trinket01"; MappedPath = "att:/";
  Locator = "Trinket1Locator"; CoversHead = false; CoversEyes = false; CoversMouth = false; FEToyLocator = "t"; } }
GraveStone01 = { Type = "GraveStone"; Gravestone = { Name = "n"; Desc = "d"; Resource = "GraveStone01";
  MappedPath = "graves:/"; FEScaleMultiplier = 1.0; FEOffset = { x = 0; y = 0; z = 0; } } }
GraveStone02 = { Type = "GraveStone"; Gravestone = { Name = "n"; Desc = "d"; Resource = "GraveStone02";
  MappedPath = "graves:/"; FEScaleMultiplier = 1.0; FEOffset = { x = 0; y = 0; z = 0; } } }
)";

// Builds the ToyPosition block that MeshToy and GrubToy splice into a toy. Only x varies, y, z and
// scale being fixed, so a check on x is enough to recognise the base position: Position(4.0f)
// writes x = 4.000000.
std::string Position(float x, const char* pszAttach = "NOTHING", const char* pszLocator = "", bool bMovable = false)
{
    return std::string("ToyPosition = { AttachTo = \"") + pszAttach + "\"; Locator = \"" + pszLocator +
           "\"; Position = { x = " + std::to_string(x) +
           "; y = 2; z = 3; } Scale = { x = 2; y = 2; z = 2; } Movable = " + (bMovable ? "true" : "false") + "; }";
}

// Writes one mesh toy entry. The resource is either a recorded mesh such as "Block" or one of the
// words GRAVESTONE, BACKGROUND and INTRO, which the toy resolves differently. The extra text lands
// inside MeshInfo, so it must be whole statements with their semicolons, like LayerName =
// "Main:3D";.
std::string MeshToy(const std::string& name, const std::string& resource, const std::string& position,
                    const std::string& mood = "Still", const std::string& extra = "")
{
    return "  " + name + " = { Type = \"FeToy\"; Toy = { ToyType = \"Mesh\"; Background = \"Main\"; Tag = \"Props\"; " +
           position + " MoodInfo = { DefaultMoodGID = \"" + mood + "\"; } MeshInfo = { MeshResource = \"" + resource +
           "\"; UseLighting = true; " + extra + " } } }\n";
}

// Writes one grub toy entry. The eyes are left at DEFAULT and so follow the player, while the
// trinket is fixed by the data. The head is the caller's choice: "DEFAULT" follows the player too,
// a GID such as "Hat02" does not.
std::string GrubToy(const std::string& name, const std::string& grubClass, const std::string& head,
                    const std::string& position, const std::string& mood = "Still", const std::string& tag = "Grubs")
{
    return "  " + name + " = { Type = \"FeToy\"; Toy = { ToyType = \"Grub\"; Background = \"Main\"; Tag = \"" + tag +
           "\"; " + position + " MoodInfo = { DefaultMoodGID = \"" + mood + "\"; } Grub = { GrubGID = \"" + grubClass +
           "\"; HeadGID = \"" + head +
           "\"; EyesGID = \"DEFAULT\"; MouthGID = \"\"; TrinketGID = \"Trinket01\"; "
           "UseLighting = true; } } }\n";
}

std::string Mood(const std::string& name, const std::string& blocks)
{
    return "  " + name + " = { Type = \"Mood\"; Moods = { " + blocks + " } }\n";
}

// The scene mesh the toys hang on, and the title screen's presence.
std::unique_ptr<MeshView> g_pScene;
// The link callbacks set up below capture nothing, so what they share with the tests lives at
// namespace scope and SetUp must reset it for each test.
bool g_bTitle = false;
// Log of scene clip calls that also numbers the handles: a play returns the log's size after its
// own entry, so the first play in an empty log has handle 1. Clearing the log restarts the
// numbering.
std::vector<std::string> g_SceneClips;

// Puts recorded meshes, counting loaders and scene links in place of the real ones before a test
// builds its toys, and takes them out again afterwards. These hooks are static, so whatever is set
// in SetUp needs its counterpart in TearDown.
class ToySceneFixture : public ToyTest::ToyTaskFixture
{
protected:
    void SetUp() override
    {
        ToyTaskFixture::SetUp();
        RecordingMeshes& r = RecordingMeshes::Get();
        // The recordings are shared by the whole program; entries left from an earlier test would
        // raise the totals that Count returns.
        r.Clear();
        RecordingMeshResource grub;
        // The pose clips come first, in the order of GetPoseClipName, so a clip's index in the rig
        // equals its pose index. The clips for acting are appended behind them.
        for (uint32_t i = 0; i < GrubPoserCore::kNumPoseClips; ++i)
            grub.clips.push_back({GrubPoserCore::GetPoseClipName(i), 2.0f});
        for (const char* psz : {"Wave", "Jump", "Electrocuted"})
            grub.clips.push_back({psz, 1.0f});
        grub.bLit = true;
        // The last three names are the ones the attachment records give as Locator, so hats,
        // glasses and trinkets find their place on the rig.
        grub.locators = {
            {"Blend", {0, 0, 0}}, {"HeadTop", {0, 12, 0}}, {"Eyes", {0, 10, 1}}, {"Trinket1Locator", {1, 5, 0}}};
        r.Add("GrubScout", grub);
        r.Add("GrubHeavy", grub);
        RecordingMeshResource twin;
        // Half a second, against one second for the clip of the same name on the grub itself. The
        // electrocution test expects 500 ms, which shows that the length is taken from this twin.
        twin.clips = {{"Electrocuted", 0.5f}};
        r.Add("GrubScoutZap", twin);
        RecordingMeshResource plain;
        plain.bLit = true;
        // Attachment meshes are named by the record's Resource followed by the class's ShortName:
        // "Hat01" on a Scout becomes "Hat01Sco". Gravestones belong to no class and keep their
        // plain name.
        for (const char* psz : {"Hat01Sco", "Hat02Sco", "Glasses01Sco", "Trinket01Sco", "Hat01Hea", "Glasses01Hea",
                                "Trinket01Hea", "GraveStone01", "GraveStone02", "Block"})
            r.Add(psz, plain);
        RecordingMeshResource slider;
        slider.clips = {{"Slide", 1.0f}, {"Spin", 0.5f}};
        r.Add("Slider", slider);
        RecordingMeshResource scene;
        scene.bLit = true;
        scene.clips = {{"Idle", 1.0f}};
        // The toys that stand in the scene name these two spots as the Locator of their position.
        scene.locators = {{"GrubSpot", {10, 0, 0}}, {"StoneSpot", {0, -5, 0}}};
        r.Add("Scene", scene);
        // The factory and both loaders are set before a test reads its data, so the meshes its
        // toys make later are recorded ones.
        BaseMesh::SetViewFactory(&RecordingMeshView::Factory);
        GrubPoserCore::SetResourceLoader(&m_PoserLoader);
        ToyMesh::SetResourceLoader(&m_Loader);
        // The scene view is made directly by the factory and owned here; the links hand out a
        // plain pointer to it.
        g_pScene = RecordingMeshView::Factory("Scene", "Main:GuiBackground");
        g_bTitle = false;
        g_SceneClips.clear();
        ToyLinks links;
        links.pfnGetSceneView = [](bool, const char* pszScene, const char*) -> MeshView* {
            // INTRO has no view, while other scene names, BACKGROUND among them, share the one
            // recorded scene.
            return std::string(pszScene) == "INTRO" ? nullptr : g_pScene.get();
        };
        links.pfnHasTitle = [] { return g_bTitle; };
        links.pfnPlaySceneClip = [](bool, const char* pszScene, const char* pszClip, bool bLoop) {
            g_SceneClips.push_back(std::string("play ") + pszScene + " " + pszClip + (bLoop ? " loop" : ""));
            return static_cast<int32_t>(g_SceneClips.size());
        };
        links.pfnStopSceneClip = [](bool, const char*, int32_t nHandle) {
            g_SceneClips.push_back("stop " + std::to_string(nHandle));
        };
        // A scene clip never ends by itself here. A toy that played one can turn idle only because
        // the clip was stopped.
        links.pfnIsSceneClipDone = [](bool, const char*, int32_t) { return false; };
        ToySetLinks(links);
    }
    void TearDown() override
    {
        // The base goes first, while the scene view, the factory and the loaders are still in
        // place, so whatever its teardown releases can still reach them.
        ToyTaskFixture::TearDown();
        g_pScene.reset();
        UserDataCache::RemoveAllUsers();
        BaseMesh::SetViewFactory(nullptr);
        GrubPoserCore::SetResourceLoader(nullptr);
        ToyMesh::SetResourceLoader(nullptr);
        // The poser table is static. An entry left behind would carry over into the next test and
        // upset the checks there on its size and on entry 0.
        EXPECT_TRUE(ToyGrub::GetPoserTable().empty());
    }

    // Hides the base fixture's Read to put the shared groups in front, so a test's body can name
    // the classes, attachments and stones without defining them.
    void Read(const std::string& body) { ToyTaskFixture::Read(std::string(c_pszGroups) + body); }
    void ShowLayer(const char* pszLayer)
    {
        // The scope lasts for this call alone; steps a test runs afterwards are outside it.
        LogicalScope logical;
        ToyMan::GetInstance()->SetLayer(pszLayer);
    }
    // The player's stable wearing these.
    static void Wear(const char* pszHead, const char* pszEyes, const char* pszGravestone)
    {
        UserStableData stable;
        UserTeamAppearance look;
        look.m_HeadAttachmentGID = pszHead;
        look.m_EyesAttachmentGID = pszEyes;
        look.m_GravestoneGID = pszGravestone;
        stable.SetAppearance(look);
        const UserDataToken token(0, UserDataToken::kNone);
        // The look is changed in place when user 0 already exists, so calling Wear again in a test
        // alters the same player and does not add a second one. The stable built above serves the
        // first call only.
        if (UserStableData* pStable = UserDataCache::PeekByToken(token))
            pStable->SetAppearance(look);
        else
            UserDataCache::AddUser(stable, token);
    }
    // Totals run from SetUp and not from the previous check, so a repeated event must be expected
    // with its full number.
    static size_t Count(const std::string& prefix) { return RecordingMeshes::Get().Find(prefix).size(); }

    // One loader serves the mesh toys and the other the posers, which keeps stone files and
    // attachment files in separate logs. The static hooks hold their addresses, so TearDown must
    // clear them before the fixture dies.
    CountingLoader m_Loader;
    CountingLoader m_PoserLoader;
};

// A mood that does nothing but pause, so the clips a test sees come from its own calls. Toys use
// this mood by default, hence a body has to include it.
const std::string c_Still = Mood("Still", "StartAction = { Do = \"Pause 100000\"; }");

// --- Mesh toys -----------------------------------------------------------------

TEST_F(ToySceneFixture, AGravestoneToyShowsThePlayersStoneAndRebuildsOnlyAfterAChange)
{
    // The player must be dressed before the layer is shown, because that is when the toy looks up
    // the stone and makes its mesh.
    Wear("Hat01", "", "GraveStone01");
    Read(MeshToy("Stone", "GRAVESTONE", Position(4.0f, "BACKGROUND", "StoneSpot")) + c_Still);
    ToyMan* pMan = FrontEnd();
    ToyMesh* pStone = FindAs<ToyMesh>("Stone");
    ASSERT_NE(pStone, nullptr);
    EXPECT_EQ(pStone->GetMesh(), nullptr) << "the mesh is made at the first show";
    ShowLayer("Main");
    ASSERT_NE(pStone->GetMesh(), nullptr);
    EXPECT_EQ(pStone->GetKind(), uint32_t{ToyMesh::kKind_Own});
    EXPECT_TRUE(pStone->GetResolvedResource() == "GraveStone01");
    EXPECT_EQ(pStone->GetMesh()->GetParent(), pStone);
    // The front end's scene layers, hung at its locator with the scene's
    // lights, its file loaded from the folder its record maps.
    EXPECT_EQ(Count("GraveStone01: create Main:GuiBackground,ForegroundShadow:Shadow"), 1u);
    EXPECT_EQ(Count("Scene: attach GraveStone01 StoneSpot"), 1u);
    EXPECT_EQ(Count("GraveStone01: sharelights Scene"), 1u);
    // The folder comes from the stone's MappedPath. The exact list also shows that one show loads
    // the file once.
    EXPECT_EQ(m_Loader.m_Calls, (std::vector<std::string>{"load graves:/GraveStone01"}));
    EXPECT_TRUE(pStone->IsAttached());
    EXPECT_FLOAT_EQ(pStone->GetMesh()->GetData().m_afPosition[0], 4.0f);

    // No change: nothing is rebuilt.
    const BaseMesh* pFirst = pStone->GetMesh();
    // The command succeeds even when there is nothing to do; the unchanged pointer is what proves
    // that the mesh was kept.
    EXPECT_EQ(pStone->CustomCommand("UpdateLook", nullptr), S_OK);
    EXPECT_EQ(pStone->GetMesh(), pFirst);
    // The team's stone changed: the old mesh and file go, the new one stands
    // at the base position.
    Wear("Hat01", "", "GraveStone02");
    {
        LogicalScope logical;
        EXPECT_EQ(pStone->CustomCommand("UpdateLook", nullptr), S_OK);
    }
    ASSERT_NE(pStone->GetMesh(), nullptr);
    EXPECT_EQ(Count("GraveStone01: release"), 1u);
    EXPECT_EQ(Count("GraveStone02: create"), 1u);
    EXPECT_EQ(Count("Scene: attach GraveStone02 StoneSpot"), 1u);
    EXPECT_TRUE(pStone->GetResolvedResource() == "GraveStone02");
    // The order matters as well as the content: the old file is released before the new one is
    // loaded.
    EXPECT_EQ(m_Loader.m_Calls, (std::vector<std::string>{"load graves:/GraveStone01", "release GraveStone01",
                                                          "load graves:/GraveStone02"}));
    // The new mesh starts afresh, so the position from the data has to be applied to it again.
    EXPECT_FLOAT_EQ(pStone->GetMesh()->GetData().m_afPosition[0], 4.0f);
    EXPECT_TRUE(pStone->IsVisible());
    // An unknown stone keeps what was shown, its file let go.
    Wear("Hat01", "", "NoSuchStone");
    // A stone that cannot be found still differs from the one shown, so the look counts as out of
    // date before any update is tried.
    EXPECT_TRUE(pStone->IsLookOutOfDate());
    {
        LogicalScope logical;
        // "Props" is the Tag that MeshToy writes. The update is asked for both through the manager
        // and directly, and the shown stone has to survive both.
        pMan->RefreshToysById("Props");
        pStone->CustomCommand("UpdateLook", nullptr);
    }
    EXPECT_TRUE(pStone->GetResolvedResource() == "GraveStone02");
    EXPECT_EQ(m_Loader.m_Calls.back(), "release GraveStone02");
    pStone->Hide(true);
    EXPECT_FALSE(pStone->IsAttached());
    EXPECT_FALSE(pStone->IsVisible());
}

TEST_F(ToySceneFixture, OwnMeshesPlayClipsAndLoopsThatNoneStops)
{
    Read(MeshToy("Slide", "Slider", Position(1.0f)) + c_Still);
    FrontEnd();
    ShowLayer("Main");
    ToyMesh* pSlide = FindAs<ToyMesh>("Slide");
    ASSERT_NE(pSlide, nullptr);
    BaseMesh* pMesh = pSlide->GetMesh();
    ASSERT_NE(pMesh, nullptr);
    EXPECT_FALSE(pSlide->IsAttached()) << "NOTHING attaches nowhere";
    EXPECT_TRUE(pSlide->IsIdle());
    {
        LogicalScope logical;
        pSlide->PlayAnim("Slide");
    }
    EXPECT_EQ(pSlide->GetAnimHandle(), 0);
    EXPECT_FALSE(pSlide->IsIdle());
    // Forty steps are enough to pass the one second of the Slide clip.
    Steps(40);
    EXPECT_TRUE(pSlide->IsIdle()) << "a single play ends with its clip";

    pSlide->PlayLoopingAnim("Spin");
    const int32_t nLoop = pSlide->GetLoopingHandle();
    ASSERT_EQ(nLoop, 1);
    Steps(3);
    // No step runs between this reading and the next, so the two must match exactly; a restart
    // would put the time back.
    const float fTime = pMesh->GetAnimTime(nLoop);
    // Asking again for the loop that plays changes nothing.
    pSlide->PlayLoopingAnim("Spin");
    EXPECT_EQ(pMesh->GetAnimTime(nLoop), fTime);
    EXPECT_TRUE(pMesh->IsAnimPlaying(nLoop));
    // Looping clips are ended with the word NONE. The handle then returns to -1, its value for no
    // loop.
    pSlide->PlayLoopingAnim("NONE");
    EXPECT_EQ(pSlide->GetLoopingHandle(), -1);
    EXPECT_FALSE(pMesh->IsAnimPlaying(nLoop)) << "NONE stops the loop and starts nothing";
    EXPECT_TRUE(pSlide->IsIdle());
}

TEST_F(ToySceneFixture, SceneMeshesAnimateTheSceneAndAnIntroWithoutTitleNeverSettles)
{
    // The resource words BACKGROUND and INTRO choose the toy's kind, so these two toys pass their
    // clips to the scene links and own no mesh.
    Read(MeshToy("Back", "BACKGROUND", Position(0.0f)) + MeshToy("Intro", "INTRO", Position(0.0f)) + c_Still);
    FrontEnd();
    ShowLayer("Main");
    ToyMesh* pBack = FindAs<ToyMesh>("Back");
    ToyMesh* pIntro = FindAs<ToyMesh>("Intro");
    EXPECT_EQ(pBack->GetKind(), uint32_t{ToyMesh::kKind_Background});
    EXPECT_EQ(pBack->GetMesh(), nullptr) << "a scene mesh toy makes no mesh";
    // Traced through the log: this play gets handle 1 and the loop gets handle 2. The second
    // request for the same loop adds nothing, and the null clip stops handle 1 while the loop goes
    // on. A running loop does not keep the toy from being idle.
    pBack->PlayAnim("Idle");
    pBack->PlayLoopingAnim("Idle");
    pBack->PlayLoopingAnim("Idle");
    pBack->PlayAnim(nullptr);
    EXPECT_EQ(g_SceneClips, (std::vector<std::string>{"play BACKGROUND Idle", "play BACKGROUND Idle loop", "stop 1"}));
    EXPECT_TRUE(pBack->IsIdle());
    AssertCatcher reports;
    // A scene mesh cannot be hidden through its toy: the call returns S_OK yet the toy stays
    // visible. Attaching, in contrast, returns E_FAIL.
    EXPECT_EQ(pBack->SetVisibility(false), S_OK);
    EXPECT_TRUE(pBack->IsVisible());
    EXPECT_EQ(pBack->AttachMesh(nullptr, "x", false), E_FAIL);
    EXPECT_TRUE(reports.Saw("Only valid for local meshes"));

    g_SceneClips.clear();
    EXPECT_FALSE(pIntro->IsIdle()) << "no title screen: never idle";
    pIntro->PlayAnim("Idle");
    pIntro->PlayLoopingAnim("Idle");
    EXPECT_TRUE(g_SceneClips.empty()) << "and animations are ignored";
    // The title flag is asked for at the time of each call, so the toy comes to life without being
    // shown again.
    g_bTitle = true;
    EXPECT_TRUE(pIntro->IsIdle());
    pIntro->PlayAnim("Idle");
    EXPECT_EQ(g_SceneClips, (std::vector<std::string>{"play INTRO Idle"}));
}

TEST_F(ToySceneFixture, AMeshOnAnotherToysGidTakesItsLayersAndHangsOnIt)
{
    // Rider names no layer of its own, so "Main:3D" can reach it only from Base. Block is
    // registered without locators, so the hanging at "Top" is checked by the recorded attach call.
    Read(MeshToy("Base", "Block", Position(0.0f), "Still", "LayerName = \"Main:3D\";") +
         MeshToy("Rider", "Slider", Position(0.0f, "Base", "Top")) + c_Still);
    FrontEnd();
    ShowLayer("Main");
    ToyMesh* pRider = FindAs<ToyMesh>("Rider");
    ASSERT_NE(pRider->GetMesh(), nullptr);
    EXPECT_STREQ(pRider->GetRenderLayerName(), "Main:3D");
    EXPECT_EQ(Count("Slider: create Main:3D"), 1u);
    EXPECT_EQ(Count("Block: attach Slider Top"), 1u);
    EXPECT_TRUE(pRider->IsAttached());
    // Another toy's GID that names nothing is reported.
    AssertCatcher reports;
    Read(MeshToy("Lost", "Block", Position(0.0f, "Nobody", "")));
    // The manager has to go so that FrontEnd builds a new one from the data just read. Toys found
    // before this point belong to the old manager and must not be used after it.
    ToyMan::Destroy();
    FrontEnd();
    ShowLayer("Main");
    EXPECT_TRUE(reports.Saw("There is no toy with that GID"));
}

// --- Grub toys -------------------------------------------------------------------

TEST_F(ToySceneFixture, GrubsOfOneClassNeverShareAPoserAndThereAreNoMoreThanClasses)
{
    // Three grubs over two classes: one more than the poser table may hold.
    Read(GrubToy("A", "Scout", "Hat01", Position(0.0f)) + GrubToy("B", "Scout", "Hat01", Position(1.0f)) +
         GrubToy("C", "Heavy", "Hat01", Position(2.0f)) + c_Still);
    FrontEnd();
    ToyGrub* a = FindAs<ToyGrub>("A");
    ToyGrub* b = FindAs<ToyGrub>("B");
    ToyGrub* c = FindAs<ToyGrub>("C");
    EXPECT_EQ(ToyGrub::GetTotalGrubClasses(), 2u);
    {
        LogicalScope logical;
        // The toys are shown one by one and not through the layer, because the order decides who
        // goes without: A and B fill both entries, so C is refused although it is the only Heavy.
        a->Show(true);
        b->Show(true);
    }
    ASSERT_NE(a->GetPoser(), nullptr);
    ASSERT_NE(b->GetPoser(), nullptr);
    EXPECT_NE(a->GetPoser(), b->GetPoser());
    EXPECT_EQ(ToyGrub::GetPoserTable().size(), 2u) << "the second Scout took the table's last entry";
    EXPECT_EQ(a->GetPoser()->GetParent(), a);
    EXPECT_TRUE(a->GetPoser()->GetClassName() == "Scout");
    EXPECT_STREQ(a->GetRenderLayerName(), "Main:Grubs,ForegroundShadow:Shadow");
    {
        // The catcher lives in this block alone, so the reports it sees come from showing C.
        AssertCatcher reports;
        LogicalScope logical;
        c->Show(true);
        EXPECT_EQ(c->GetPoser(), nullptr);
        EXPECT_TRUE(reports.Saw("We are trying to create more grubs than there are classes"));
        EXPECT_TRUE(reports.Saw("No Grubs were available"));
    }
    // A hidden toy gives its poser back, hidden, for the next of its class.
    ToyGrubPoser* pFirst = a->GetPoser();
    {
        LogicalScope logical;
        a->Hide(false);
        // C never got a poser, so this also covers hiding a toy that has none. B stays shown and
        // keeps the second entry, which leaves the first as the free one.
        c->Hide(false);
    }
    EXPECT_EQ(a->GetPoser(), nullptr);
    // Giving a poser back only clears the flag. The entry stays in the table at its index, ready
    // to be lent again.
    EXPECT_FALSE(ToyGrub::GetPoserTable()[0].InUse);
    EXPECT_TRUE(pFirst->IsSuspended());
    {
        LogicalScope logical;
        a->Show(true);
    }
    EXPECT_EQ(a->GetPoser(), pFirst);
    // 2.5 is the DefaultNeckInertia of the Scout record.
    EXPECT_FLOAT_EQ(pFirst->GetProperties().Neck, 2.5f) << "the class's settings stay with a poser lent again";
}

TEST_F(ToySceneFixture, ADefaultHeadWearsThePlayersHatAndChangesOnUpdateLook)
{
    Wear("Hat01", "Glasses01", "GraveStone01");
    Read(GrubToy("Me", "Scout", "DEFAULT", Position(0.0f, "BACKGROUND", "GrubSpot")) +
         GrubToy("Other", "Heavy", "Hat02", Position(1.0f)) + c_Still);
    FrontEnd();
    ShowLayer("Main");
    ToyGrub* pMe = FindAs<ToyGrub>("Me");
    ToyGrubPoser* pPoser = pMe->GetPoser();
    ASSERT_NE(pPoser, nullptr);
    // Head and eyes are DEFAULT in the data and come from the player; the trinket is named by the
    // data itself.
    EXPECT_TRUE(pPoser->GetAttachmentName(kGrubAttachment_Head) == "Hat01");
    EXPECT_TRUE(pPoser->GetAttachmentName(kGrubAttachment_Eyes) == "Glasses01");
    EXPECT_TRUE(pPoser->GetAttachmentName(kGrubAttachment_Mouth).IsEmpty());
    EXPECT_TRUE(pPoser->GetAttachmentName(kGrubAttachment_Trinket) == "Trinket01");
    // Standing in the scene: its layers, hung at the locator; the
    // attachments drawn in the grub's layers.
    EXPECT_STREQ(pMe->GetRenderLayerName(), "Main:GuiBackground,ForegroundShadow:Shadow");
    EXPECT_EQ(Count("GrubScout: create Main:GuiBackground,ForegroundShadow:Shadow"), 1u);
    EXPECT_EQ(Count("Scene: attach GrubScout GrubSpot"), 1u);
    EXPECT_EQ(Count("Hat01Sco: layers Main:GuiBackground,ForegroundShadow:Shadow"), 1u);
    EXPECT_TRUE(ToyGrub::GetPoserTable()[0].Attached);
    EXPECT_FALSE(pMe->IsUniformChanged());
    // The other toy wears what its data names.
    EXPECT_TRUE(FindAs<ToyGrub>("Other")->GetPoser()->GetAttachmentName(kGrubAttachment_Head) == "Hat02");

    Wear("Hat02", "", "GraveStone01");
    EXPECT_TRUE(pMe->IsUniformChanged());
    {
        LogicalScope logical;
        // The poser is not fetched again for the checks below: a new look swaps attachments on the
        // poser the grub already has.
        EXPECT_EQ(pMe->CustomCommand("UpdateLook", nullptr), S_OK);
    }
    EXPECT_TRUE(pPoser->GetAttachmentName(kGrubAttachment_Head) == "Hat02");
    EXPECT_TRUE(pPoser->GetAttachmentName(kGrubAttachment_Eyes).IsEmpty()) << "the player took his glasses off";
    EXPECT_FALSE(pMe->IsUniformChanged());
    // The glasses are the last thing let go, so the hat was already exchanged by then. The log
    // uses the record's Resource, without the class's short name.
    EXPECT_EQ(m_PoserLoader.m_Calls.back(), "release Glasses01");

    // Hiding must clear the table's flag and detach the poser itself; if the two disagreed, the
    // next toy to borrow it would start from a wrong state.
    pMe->Hide(false);
    EXPECT_FALSE(ToyGrub::GetPoserTable()[0].Attached);
    EXPECT_FALSE(pPoser->IsAttached());
}

TEST_F(ToySceneFixture, ElectrocutionStartsAtTheNextStepAndEndsAfterItsClip)
{
    Read(GrubToy("Zap", "Scout", "Hat01", Position(0.0f)) + c_Still);
    FrontEnd();
    ShowLayer("Main");
    ToyGrub* pZap = FindAs<ToyGrub>("Zap");
    ToyGrubPoser* pPoser = pZap->GetPoser();
    ASSERT_NE(pPoser, nullptr);
    EXPECT_EQ(pPoser->GetElectrocutionLength(), 500u);
    EXPECT_TRUE(pZap->IsIdle());
    pZap->PlayAnim("Electrocuted");
    // A start of 0 means the look is not running. The toy already counts as busy, since the
    // pending request alone ends its idleness.
    EXPECT_EQ(pPoser->GetElectrocutionStart(), 0u) << "only the request is set";
    EXPECT_FALSE(pZap->IsIdle());
    Step();
    const uint32_t uStart = pPoser->GetElectrocutionStart();
    EXPECT_NE(uStart, 0u);
    // Past the clip's 500 ms of game clock the look ends (within the step
    // that passes it), the twin hidden again.
    uint32_t uSteps = 0, uBefore = m_pTaskMan->GetGameClock();
    // The limit of 40 steps keeps a look that never ends from hanging the test; the check after
    // the loop tells that case from a normal end.
    while (pPoser->GetElectrocutionStart() != 0 && uSteps < 40)
    {
        EXPECT_FALSE(pZap->IsIdle());
        uBefore = m_pTaskMan->GetGameClock();
        Step();
        ++uSteps;
    }
    EXPECT_LT(uSteps, 40u);
    // uBefore is the clock before the last step, when the look was still on, and the clock now is
    // the one after it. Together the two checks enclose the moment of ending from both sides.
    EXPECT_LE(uBefore - uStart, 500u + 33u);
    EXPECT_GT(m_pTaskMan->GetGameClock() - uStart, 500u);
    EXPECT_TRUE(pZap->IsIdle());
    const std::vector<std::string> twin = RecordingMeshes::Get().Find("GrubScoutZap: visible");
    ASSERT_FALSE(twin.empty());
    EXPECT_EQ(twin.back(), "GrubScoutZap: visible 0");
    // Stopping early ends it too.
    pZap->PlayAnim("Electrocuted");
    // The step lets the look really start. Without it the stop would merely withdraw a request.
    Step();
    pZap->PlayAnim("NOTHING");
    EXPECT_TRUE(pZap->IsIdle());
    // Stopping takes effect at once, with no step in between, unlike starting.
    EXPECT_EQ(pPoser->GetElectrocutionStart(), 0u);
}

TEST_F(ToySceneFixture, GrubsActLookAtOthersNotThemselvesAndKeepALoopGoing)
{
    Read(GrubToy("Me", "Scout", "Hat01", Position(0.0f)) + GrubToy("You", "Heavy", "Hat01", Position(30.0f)) + c_Still);
    FrontEnd();
    ShowLayer("Main");
    ToyGrub* pMe = FindAs<ToyGrub>("Me");
    ToyGrubPoser* pPoser = pMe->GetPoser();
    ASSERT_NE(pPoser, nullptr);
    const uint32_t uNone = ActorProperties::kHandleUnchanged;
    // A known marker is written first, so that a look at itself can be shown to leave the property
    // untouched.
    pPoser->GetProperties().Focu = uNone;
    EXPECT_EQ(pMe->LookAt("Me"), S_OK);
    EXPECT_EQ(pPoser->GetProperties().Focu, uNone) << "looking at itself sends nothing";
    EXPECT_EQ(pMe->LookAt("You"), S_OK);
    EXPECT_EQ(TrackableHandle(pPoser->GetProperties().Focu).m_uValue, FindAs<ToyGrub>("You")->GetHandle().m_uValue);
    Step();
    // The property changes at once, but the pose takes over the new focus only in a step.
    EXPECT_EQ(pPoser->GetPoseState().FocusHandle, FindAs<ToyGrub>("You")->GetHandle().m_uValue);
    EXPECT_EQ(pMe->LookAt("NOTHING"), S_OK);
    EXPECT_FALSE(TrackableHandle(pPoser->GetProperties().Focu).IsValid());

    // A clip asked for plays from the next step, and the toy waits for it.
    {
        LogicalScope logical;
        pMe->PlayAnim("Wave");
    }
    // Unlike the electrocution request, an ordinary clip leaves the toy idle until the step that
    // starts it. Code that waits for the toy must not test for idleness before then.
    EXPECT_TRUE(pMe->IsIdle());
    Step();
    EXPECT_FALSE(pMe->IsIdle());
    Steps(40);
    EXPECT_TRUE(pMe->IsIdle());

    // A loop already playing is not restarted.
    pMe->PlayLoopingAnim("Jump");
    const int32_t nSlot = pPoser->GetLoopingSlot();
    ASSERT_GE(nSlot, 0);
    Steps(5);
    const float fTime = pPoser->GetSlot(static_cast<uint32_t>(nSlot)).Time;
    // Guards the comparison below: if the loop had not moved, an equal time would prove nothing
    // about a restart.
    EXPECT_GT(fTime, 0.0f);
    pMe->PlayLoopingAnim("Jump");
    EXPECT_EQ(pPoser->GetLoopingSlot(), nSlot);
    EXPECT_EQ(pPoser->GetSlot(static_cast<uint32_t>(nSlot)).Time, fTime);
    pMe->PlayLoopingAnim("NONE");
    EXPECT_EQ(pPoser->GetLoopingSlot(), -1);
    // Ending the loop also gives its slot back for other clips.
    EXPECT_TRUE(pPoser->GetSlot(static_cast<uint32_t>(nSlot)).IsFree());
}

TEST_F(ToySceneFixture, AMenuOpeningOverTheSceneMakesItsGrubsReactAndNothingElse)
{
    Read(GrubToy("Me", "Scout", "Hat01", Position(0.0f)) + MeshToy("Stone", "Block", Position(1.0f)) + c_Still +
         Mood(ToyMan::kMenuOpenedMood, "StartAction = { Do = \"PlayAnim Wave\"; Do = \"SetMood DEFAULT\"; }"));
    ToyMan* pMan = FrontEnd();
    ShowLayer("Main");
    // Lets the toys settle in their starting mood, so the pending mood checked below comes from
    // the menu.
    Steps(2);
    ToyGrub* pMe = FindAs<ToyGrub>("Me");
    {
        LogicalScope logical;
        pMan->ReactToMenu();
    }
    // The reaction is only queued here. The following steps adopt the mood and start its clip,
    // which lasts one second and is therefore still running after two steps.
    EXPECT_STREQ(pMe->GetPendingMood(), ToyMan::kMenuOpenedMood);
    EXPECT_TRUE(FindAs<ToyMesh>("Stone")->GetPendingMood().IsEmpty()) << "only the grubs react";
    Steps(2);
    EXPECT_FALSE(pMe->IsIdle()) << "the reaction plays its clip";
}

// --- Snapshots -------------------------------------------------------------------

static_assert(ToyMesh::kBlockSize == 36);
// Saved sizes are part of the snapshot layout. Adding or removing a saved field stops the build
// here, before the byte checks below run.
static_assert(ToyGrub::kBlockSize == 28);
static_assert(ToyGrubPoser::kBlockSize == 16);

TEST_F(ToySceneFixture, MeshGrubAndPoserSnapshotsRoundTripByteForByte)
{
    Wear("Hat01", "", "GraveStone01");
    Read(MeshToy("Stone", "GRAVESTONE", Position(4.0f, "BACKGROUND", "StoneSpot")) +
         GrubToy("Me", "Scout", "DEFAULT", Position(0.0f)) + c_Still);
    FrontEnd();
    ShowLayer("Main");
    ToyGrub* pMe = FindAs<ToyGrub>("Me");
    // A loop, an electrocution and a few steps fill the grub and its poser with state worth
    // saving; a snapshot of defaults could match even if a field were lost.
    pMe->PlayLoopingAnim("Jump");
    pMe->PlayAnim("Electrocuted");
    Steps(3);
    // The sum is 177, which makes the expected sizes 213 for the mesh toy and 205 for the grub
    // toy.
    constexpr uint32_t kMoody = 1 + 27 + 111 + 38;
    ToyBase* apToys[] = {FindAs<ToyMesh>("Stone"), pMe};
    const uint32_t auSizes[] = {kMoody + 36, kMoody + 28};
    for (uint32_t i = 0; i < 2; ++i)
    {
        ToyBase* pToy = apToys[i];
        SCOPED_TRACE(static_cast<const char*>(pToy->GetGid()));
        ASSERT_EQ(pToy->GetDataSize(), auSizes[i]);
        // The two buffers start with different fills, so a byte that SaveData leaves unwritten
        // stays 0xAB in one and 0xCD in the other and the comparison fails.
        std::vector<uint8_t> first(auSizes[i], 0xAB), second(auSizes[i], 0xCD);
        ASSERT_EQ(pToy->SaveData(first.data()), auSizes[i]);
        QorPtr<ToyBase> copy(static_cast<ToyBase*>(pToy->GetClass()->CreateInstance()));
        ASSERT_EQ(copy->LoadData(first.data()), auSizes[i]);
        ASSERT_EQ(copy->SaveData(second.data()), auSizes[i]);
        EXPECT_EQ(first, second);
    }
    ToyGrubPoser* pPoser = pMe->GetPoser();
    ASSERT_EQ(pPoser->GetDataSize(), 497u);
    std::vector<uint8_t> first(497, 0xAB), second(497, 0xCD);
    ASSERT_EQ(pPoser->SaveData(first.data()), 497u);
    // The buffer was filled with 0xAB, so zeros at bytes 13 to 15 mean the padding is written on
    // purpose and snapshots of equal state stay equal.
    EXPECT_EQ(first[13], 0) << "the fill after the request is zero";
    EXPECT_EQ(first[14], 0);
    EXPECT_EQ(first[15], 0);
    QorPtr<ToyGrubPoser> copy(static_cast<ToyGrubPoser*>(ToyGrubPoser::c_class.CreateInstance()));
    ASSERT_EQ(copy->LoadData(first.data()), 497u);
    ASSERT_EQ(copy->SaveData(second.data()), 497u);
    EXPECT_EQ(first, second);
    EXPECT_EQ(copy->GetLoopingSlot(), pPoser->GetLoopingSlot());

    // A mesh saved attached and loaded over a detached one hangs again.
    ToyMesh* pStone = FindAs<ToyMesh>("Stone");
    std::vector<uint8_t> block(pStone->GetDataSize());
    ASSERT_EQ(pStone->SaveData(block.data()), block.size());
    {
        LogicalScope logical;
        pStone->Hide(false);
    }
    EXPECT_FALSE(pStone->IsAttached());
    // Loading over a living toy is framed by PreLoad and PostLoad, unlike the fresh copies above,
    // which are only compared by their bytes. The attachment is checked once PostLoad has run.
    pStone->PreLoad();
    ASSERT_EQ(pStone->LoadData(block.data()), block.size());
    pStone->PostLoad();
    EXPECT_TRUE(pStone->IsAttached());
    // One attach comes from showing the layer and one from the load, since the count runs over the
    // whole test.
    EXPECT_EQ(Count("Scene: attach GraveStone01 StoneSpot"), 2u);
}
} // namespace ToySceneTest

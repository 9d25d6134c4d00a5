// The toys of the front end's scene: the manager loading the generated toy
// files and small groups of their own, layers, finding toys by ID, moods by
// ID lists, the variable store, positioned toys and the cursor, the mood
// language on a seeded logic stream, the camera's shake and snapshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstring>
#include <set>
#include <strings.h>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "grubs/PlayerData/ProgressTracking.h"
#include "grubs/World/BaseParticleEffect.h"
#include "grubs/framework/Dictionary.h"
#include "grubs/framework/Property.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/framework/ResourceGroupMoods.h"
#include "grubs/framework/ResourceGroupToys.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/Trackable.h"
#include "grubs/frontend/FeSettingsLinks.h"
#include "grubs/frontend/ToyBase.h"
#include "grubs/frontend/ToyCamera.h"
#include "grubs/frontend/ToyMan.h"
#include "grubs/frontend/ToyMoody.h"
#include "grubs/frontend/ToyParticle.h"
#include "grubs/frontend/ToyPositioned.h"
#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"
#include "sound/IXAudioManager.h"
#include "ToyTestSupport.h"
#include "support/AssertCatcher.h"
#include "xapp/TaskManager.h"
#include "xbase/QorObject.h"
#include "xbase/QorPtr.h"
#include "xbase/Win32Storage.h"
#include "xbase/Win32Timer.h"
#include "xbase/XMultiStorage.h"
#include "xrender/SceneScript.h"

namespace ToyTest
{
// A moody toy that records what its steps ask of it and is idle when told.
class RecordingToy : public ToyMoody
{
    // Pairs with QOR_IMPLEMENT_TASK_CLASS below the class. AddRecording creates its toys through
    // the QorCreate of this class, since no ToyType in a toy file names it.
    QOR_DECLARE_TASK_CLASS(RecordingToy, XEntityClass)
public:
    // One entry per call in call order, the call's name, a space and its argument, such as
    // "PlayAnim Wave". Tests compare whole vectors, so a change to this format or an extra
    // recorded call breaks their expectations.
    std::vector<std::string> m_Calls;
    // Answers IsIdle. A test sets it to false to play an animation that has not finished, which
    // holds back the toy's next action as long as no pause was given.
    bool m_bIdle = true;
    bool m_bVisible = true;
    HRESULT LookAt(const char* pszId) override { return Record("LookAt", pszId), S_OK; }
    HRESULT GestureAt(const char* pszId) override { return Record("GestureAt", pszId), S_OK; }
    // Stores the flag before recording, so IsVisible reports the last visibility a step asked for.
    HRESULT SetVisibility(bool b) override { return m_bVisible = b, Record("SetVisibility", b ? "true" : "false"), S_OK; }
    bool IsVisible() override { return m_bVisible; }
    HRESULT CustomCommand(const char* pszCommand, const char* pszParam) override
    {
        // The parameter is dropped from the record; a test that needs it has to look elsewhere.
        return Record("CustomCommand", pszCommand), S_OK;
    }
    bool IsIdle() override { return m_bIdle; }
    void PlayAnim(const char* pszAnim) override { Record("PlayAnim", pszAnim); }
    // A null name is a valid argument here, and Record would build a std::string from it, which is
    // undefined. The placeholder "(none)" stands in for it.
    void PlayLoopingAnim(const char* pszAnim) override { Record("PlayLoopingAnim", pszAnim ? pszAnim : "(none)"); }
    void PlayEmote(const char* pszEmote) override { Record("PlayEmote", pszEmote); }
    // Hands the toy a sound of its own (one reference).
    void GiveSound(IXSoundInstance* pSound)
    {
        // The caller passes a fresh sound and never releases it, so this is the reference whose
        // end deletes it. SoundParametersReachTheToysOwnSound relies on that to see "released" in
        // the log once the toy lets go.
        pSound->AddRef();
        m_SoundSample = pSound;
    }

private:
    // Neither pointer may be null, since both go straight into string concatenation.
    void Record(const char* pszCall, const char* pszArg) { m_Calls.push_back(std::string(pszCall) + " " + pszArg); }
};
QOR_IMPLEMENT_TASK_CLASS(RecordingToy, ToyMoody, XEntityClass, nullptr, nullptr)

// A sound event that records its volume and parameters.
class FakeSound : public QorObject<IXSoundInstance, QOR::OnHeap>
{
    QOR_DECLARE_OBJECT(FakeSound)
    QOR_BEGIN_INTERFACE_MAP(FakeSound)
        QOR_INTERFACE_ENTRY(IXSoundInstance)
        QOR_INTERFACE_ENTRY(IXTypedObject)
    QOR_END_INTERFACE_MAP()

public:
    // Static because the destructor writes to it too: the "released" entry has to outlive the
    // object that logged it. It is shared by all instances and kept between tests, so a test
    // clears it before use.
    static std::vector<std::string> s_Log;
    ~FakeSound() override { s_Log.push_back("released"); }
    QorClass* GetClass() override { return nullptr; }
    HRESULT Start() override { return S_OK; }
    HRESULT StopImmediate() override { return s_Log.push_back("stop"), S_OK; }
    HRESULT StopFade() override { return S_OK; }
    HRESULT Pause() override { return S_OK; }
    HRESULT Resume() override { return S_OK; }
    bool IsPlaying() override { return true; }
    bool IsPaused() override { return false; }
    bool IsProperty35Zero() override { return true; }
    HRESULT SoundReserved13(uint32_t) override { return S_OK; }
    HRESULT GetLipSyncValue(int32_t* pn) override { return *pn = 0, S_OK; }
    // The toy's "Volume" parameter arrives here and other names arrive in SetParameter, so the log
    // tells the two routes apart: "volume 0.500000" in lower case against "Speed 2.000000".
    // std::to_string prints six decimals, which the expected strings spell out.
    void SetEventProperty1(float f, bool) override { s_Log.push_back("volume " + std::to_string(f)); }
    float GetEventProperty1(bool) override { return 1.0f; }
    void SetPosition(const XVector3f*) override {}
    XVector3f* GetPosition(XVector3f* p) override { return p; }
    void SetEventProperty4(float, bool) override {}
    float GetEventProperty3(bool) override { return 1.0f; }
    int32_t GetLengthMs() override { return -1; }
    int32_t FindParameter(const char*) override { return -1; }
    HRESULT SetParameterByIndex(int32_t, float) override { return S_OK; }
    HRESULT SetParameter(const char* pszName, float f) override
    {
        return s_Log.push_back(std::string(pszName) + " " + std::to_string(f)), S_OK;
    }
    float GetParameterByIndex(int32_t) override { return 0.0f; }
    float GetParameter(const char*) override { return 0.0f; }
    bool IsProperty14Sixteen() override { return true; }
    HRESULT KeyOff() override { return S_OK; }
};
std::vector<std::string> FakeSound::s_Log;

// Writes the ToyPosition block that the toy groups below share. The defaults give an unattached,
// immovable toy at the origin with scale 1; y and z stay 0, so a test that needs other coordinates
// moves the toy afterwards or supplies a locator.
std::string Position(float x = 0.0f, bool bMovable = false, const char* pszAttach = "NOTHING",
                     const char* pszLocator = "")
{
    return std::string("ToyPosition = { AttachTo = \"") + pszAttach + "\"; Locator = \"" + pszLocator +
           "\"; Position = { x = " + std::to_string(x) + "; y = 0; z = 0; } Scale = { x = 1; y = 1; z = 1; } Movable = " +
           (bMovable ? "true" : "false") + "; }";
}

// One toy group of the row: its type, layer, tag and further blocks.
std::string Toy(const std::string& name, const std::string& type, const std::string& layer, const std::string& tag,
                const std::string& blocks, const char* pszRow = "FeToy", const std::string& extra = "")
{
    // The group's name becomes the toy's GID and the layer goes into Background. The row type
    // decides which manager takes the group: "FeToy" for the front end, "GameToy" for a match. The
    // text in extra lands among the toy's plain fields, ahead of the nested blocks.
    return "  " + name + " = { Type = \"" + pszRow + "\"; Toy = { ToyType = \"" + type + "\"; Background = \"" + layer +
           "\"; Tag = \"" + tag + "\"; " + extra + blocks + " } }\n";
}

// Shorthand for the plainest toy with a mood. The mood it names needs a Mood group in the same
// text, which is why most callers append a "Still" group whose start action just exits.
std::string MoodToy(const std::string& name, const std::string& layer, const std::string& tag,
                    const std::string& mood = "Still", const char* pszRow = "FeToy", const std::string& extra = "")
{
    return Toy(name, "Mood", layer, tag, Position() + " MoodInfo = { DefaultMoodGID = \"" + mood + "\"; }", pszRow,
               extra);
}

// A mood group: its blocks as text.
std::string Mood(const std::string& name, const std::string& blocks)
{
    // Blocks are StartAction and Action groups plus settings such as MaxChance. The steps inside a
    // block are repeated Do and Else entries, and their order is the order they run in.
    return "  " + name + " = { Type = \"Mood\"; Moods = { " + blocks + " } }\n";
}

// Base of the toy tests. It adds seeding, recording toys and a trace of mood steps to the task
// fixture, and puts back the process-wide hooks a test may have set.
class ToyFixture : public ToyTaskFixture
{
protected:
    void SetUp() override
    {
        ToyTaskFixture::SetUp();
        // The trace is static, so entries of an earlier test would otherwise still be in it.
        s_Trace.clear();
        s_uTraceStart = 0;
    }
    void TearDown() override
    {
        // The links and the script source are global and call lambdas that read objects local to a
        // test. They are dropped before the base class tears the tasks down, so that a toy hidden
        // or destroyed there cannot reach a camera or script that has gone.
        ToySetCameraLinks(ToyCameraLinks());
        ToyMan::SetSceneScriptSource(nullptr);
        ToyTaskFixture::TearDown();
        // Few tests initialise the progress tracking, so it is shut down only where one did.
        if (ProgressTracking::IsInitialised())
            ProgressTracking::Shutdown();
    }
    void Seed(uint32_t uSeed)
    {
        // Seeding takes a whole logic step. The root's body runs first in it, so toys that act in
        // this same step already draw from the new stream.
        InStep([uSeed] { QorSeedLogicRand(uSeed); });
    }
    uint32_t Clock() const { return m_pTaskMan->GetGameClock(); }
    // A recording toy of the mood, added to the manager's table and tree.
    RecordingToy* AddRecording(const char* pszName, const char* pszMood, const char* pszTag = "Rec")
    {
        // Creating the toy and adding it to the tree are logic work, so they happen inside a
        // logical scope, which ends when the function returns.
        LogicalScope logical;
        RecordingToy* pToy = static_cast<RecordingToy*>(RecordingToy::QorCreate());
        // Keeps the new toy alive until it is in the manager's tree and table. The pointer
        // returned to the test is a plain one and is good only while the manager keeps the toy.
        QorPtr<ToyBase> hold(pToy);
        pToy->Initialise();
        m_pTaskMan->AddChild(ToyMan::GetInstance(), pToy);
        ToyMoodData data;
        data.GroupName = pszName;
        data.ToyType = "Mood";
        // An "ALL" toy shows on whatever layer is set. That is why tests with recording toys call
        // SetLayer("Any"), a name no toy of theirs carries.
        data.Background = "ALL";
        data.Tag = pszTag;
        data.DefaultMoodGID = pszMood;
        // The GID, tag and default mood come from this data, so it is read before AddToy enters
        // the toy in the table that is searched by those names.
        pToy->ReadMoodData(data);
        EXPECT_EQ(ToyMan::GetInstance()->AddToy(pToy), S_OK);
        return pToy;
    }
    // Step observer that writes "GID@clock:arguments", for instance "W@1234:500", with null
    // arguments left empty. It is installed as a plain function pointer and so has no fixture to
    // write to; hence the static trace and start time.
    static void Trace(const ToyMoody* pToy, uint32_t, const char* pszArguments)
    {
        s_Trace.push_back(std::string(static_cast<const char*>(pToy->GetGid())) + "@" +
                          std::to_string(TaskMan::GetInstance()->GetGameClock() - s_uTraceStart) + ":" +
                          (pszArguments ? pszArguments : ""));
    }

    static std::vector<std::string> s_Trace;
    // Subtracted from the clock in Trace. At 0 the trace holds absolute game times; set to the
    // current clock it holds times since the start of a run, so that two runs can be compared.
    static uint32_t s_uTraceStart;
};
std::vector<std::string> ToyFixture::s_Trace;
uint32_t ToyFixture::s_uTraceStart = 0;

// --- The generated toy files -------------------------------------------------

class GeneratedToysTest : public ToyFixture
{
protected:
    void SetUp() override
    {
        ToyFixture::SetUp();
        const std::string root = QOR_DATA_ROOT;
        // Skipping leaves SetUp here, before the storages are made and the directory is changed.
        // TearDown still runs after a skip and must cope with that.
        if (root.empty() || !std::filesystem::exists(root + "/commondata/Scripts/FeToys.txt"))
            GTEST_SKIP() << "this build generates no data root";
        // Both storages are held with a reference of the test's own, which TearDown gives back.
        m_pFiles = XFileSystemStorage::CreateInstance();
        m_pFiles->AddRef();
        m_pFiles->SetRoot(root.c_str());
        m_pMulti = XMultiStorage::CreateInstance();
        m_pMulti->AddRef();
        m_pMulti->AddStorage(m_pFiles);
        // Makes "scripts:/Scripts/FeToys.txt" stand for "./commondata/Scripts/FeToys.txt", the
        // file checked for above. The root is relative, so the working directory has to be the
        // data root while files are loaded.
        m_pMulti->AddRoot("scripts", "./commondata", nullptr);
        // Saved before the change, because later tests in this process expect the directory they
        // started in.
        m_OldDir = std::filesystem::current_path();
        std::filesystem::current_path(root);
        QorSetDefaultStorage(m_pMulti);
        for (const char* pszFile : {"FeToys.txt", "Moods.txt", "Speech.txt"})
            ResourceGroupMan::LoadGroupFile("scripts:/Scripts/", pszFile);
        ResourceGroupMan::LoadGroupFile("scripts:/Scripts/Themes/", "GardenToys.txt");
    }
    void TearDown() override
    {
        // Null when SetUp skipped. Then neither the default storage nor the working directory was
        // touched, and there is nothing to put back.
        if (m_pMulti)
        {
            // The default storage is unset before the releases below, so that nothing can open a
            // file through a storage already deleted.
            QorSetDefaultStorage(nullptr);
            std::filesystem::current_path(m_OldDir);
            m_pMulti->Release();
            m_pFiles->Release();
        }
        ToyFixture::TearDown();
    }
    XFileSystemStorage* m_pFiles = nullptr;
    XMultiStorage* m_pMulti = nullptr;
    std::filesystem::path m_OldDir;
};

TEST_F(GeneratedToysTest, TheFrontEndSceneLoadsEveryToyHiddenUnderItsClass)
{
    // Installed before the manager is made, so it catches reports raised while the toys load.
    AssertCatcher reports;
    ToyMan* pMan = FrontEnd();
    ASSERT_NE(pMan, nullptr);
    EXPECT_EQ(reports.Count(), 0u) << (reports.Count() ? reports.Reports()[0] : "");
    EXPECT_EQ(pMan->GetParent(), m_pRoot);
    EXPECT_TRUE(pMan->HasVariableStore());
    // Equal to the number of rows below, so a toy added to the generated files fails here until it
    // gets a row of its own.
    EXPECT_EQ(pMan->GetToyCount(), 10u);
    const struct
    {
        const char* pszGid;
        uint32_t uType;
        const char* pszLayer;
    } rows[] = {
        {"MenuGrubSoldier", kToyType_Grub, "ContentsMainMenu"}, {"MenuGrubScout", kToyType_Grub, "ContentsMainMenu"},
        {"MenuGravestone", kToyType_Mesh, "ContentsMainMenu"},  {"MenuSlider", kToyType_Mesh, "ContentsMainMenu"},
        {"MenuSmoke", kToyType_Particle, "ContentsMainMenu"},   {"MenuMarker", kToyType_Locator, "ContentsMainMenu"},
        {"MenuCursor", kToyType_Cursor, "ALL"},                 {"MenuCamera", kToyType_Camera, "ALL"},
        {"UniformGrub", kToyType_Grub, "ContentsCustomisation"}, {"DiscoGrub", kToyType_Grub, "ContentsAudio"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.pszGid);
        ToyBase* pToy = Find(row.pszGid);
        ASSERT_NE(pToy, nullptr);
        // A toy answers to several types: MenuSmoke is a particle toy and also a positioned one,
        // which the next line checks for each row.
        EXPECT_TRUE(pToy->IsType(row.uType));
        EXPECT_TRUE(pToy->IsType(kToyType_Positioned));
        // Loading alone shows nothing. A toy stays inactive and suspended until SetLayer picks its
        // layer, and that includes the toys on "ALL".
        EXPECT_FALSE(pToy->IsToyActive());
        EXPECT_TRUE(pToy->IsSuspended());
        EXPECT_EQ(pToy->GetParent(), pMan);
        EXPECT_TRUE(pToy->GetLayerName() == row.pszLayer);
    }
    EXPECT_EQ(FindAs<ToyCursor>("MenuCursor")->GetMode(), uint32_t{ToyCursor::kMode_Highlight});
    EXPECT_FALSE(FindAs<ToyCamera>("MenuCamera")->IsIntroCamera());
}

TEST_F(GeneratedToysTest, TheMainMenuLayerPlaysItsMoodsAndAnotherLayerRemovesThem)
{
    ToyMan* pMan = FrontEnd();
    ASSERT_NE(pMan, nullptr);
    // A fixed seed before the first layer makes the moods' random choices the same on each run of
    // the test.
    Seed(7);
    {
        LogicalScope logical;
        pMan->SetLayer("ContentsMainMenu");
    }
    // This ID is a tag shared by the grubs rather than one toy's GID, so the answer is true only
    // if the whole group runs.
    EXPECT_TRUE(pMan->AreToysRunning("MenuGrubs"));
    EXPECT_TRUE(pMan->AreToysRunning("MenuCursor"));
    Steps(90);
    // The soldier's start action made its counter; its greetings count up.
    XString greetings;
    // The variable exists only once a step has created it, so a successful read shows that the
    // start action ran.
    ASSERT_EQ(pMan->GetVariableText("Greetings", &greetings), S_OK);
    // Which of the two moods the soldier is in after 90 steps depends on the draws, so either one
    // passes.
    EXPECT_TRUE(pMan->AreToysInMood("MenuGrubSoldier", "GrubIdle") ||
                pMan->AreToysInMood("MenuGrubSoldier", "GrubReact"));
    {
        LogicalScope logical;
        pMan->SetLayer("ContentsAudio");
    }
    EXPECT_FALSE(pMan->IsToyReady("MenuGrubSoldier"));
    EXPECT_FALSE(pMan->AreToysRunning("MenuSmoke"));
    // The all-layers toys stay.
    EXPECT_TRUE(pMan->IsToyReady("MenuCursor"));
    EXPECT_TRUE(pMan->IsToyReady("Cameras"));
}

// The audio settings' grub, through the links the game gives the settings
// screens: ready on its layer, it takes the mood the music bar asks for
// (bored with the music off, dancing with it on) and keeps it.
TEST_F(GeneratedToysTest, TheAudioSettingsGrubTakesTheMoodTheScreenAsksThroughTheGamesLinks)
{
    ToyMan* pMan = FrontEnd();
    ASSERT_NE(pMan, nullptr);
    // Passing null selects the game's own links, as the checks below show: the functions a screen
    // would call are set.
    FeSetSettingsLinks(nullptr);
    const FeSettingsLinks& links = FeGetSettingsLinks();
    ASSERT_NE(links.pfnIsToyReady, nullptr);
    ASSERT_NE(links.pfnHasToyReachedMood, nullptr);
    ASSERT_NE(links.pfnSetToyMood, nullptr);
    EXPECT_FALSE(links.pfnIsToyReady("DiscoGrub")) << "not on the main menu's layer";
    Seed(3);
    {
        LogicalScope logical;
        pMan->SetLayer("ContentsAudio");
    }
    Steps(2);
    ASSERT_TRUE(links.pfnIsToyReady("DiscoGrub"));
    // Bored comes twice so that the last round shows the grub leaving the dance again, and not
    // just entering each mood for the first time.
    for (const char* pszMood : {"DiscoGrubBored", "DiscoGrubDancing", "DiscoGrubBored"})
    {
        SCOPED_TRACE(pszMood);
        // The screen's request is made inside a step, as the mood change belongs to the logic. Two
        // more steps let the toy take it up before the first check.
        InStep([&] { links.pfnSetToyMood("DiscoGrub", pszMood, "Menu", 1); });
        Steps(2);
        EXPECT_TRUE(links.pfnHasToyReachedMood("DiscoGrub", pszMood));
        Steps(60);
        EXPECT_TRUE(links.pfnHasToyReachedMood("DiscoGrub", pszMood)) << "kept while it plays";
    }
}

TEST_F(GeneratedToysTest, AMatchsManagerLoadsItsThemeAndEveryThemesToysOnly)
{
    // The decimal text of the name's hash. The first row passes this and the second the plain name
    // "Arena", so the test covers both forms in which a match can name its theme.
    const std::string meadow = std::to_string(Script::Token::CalcHash("Meadow"));
    const struct
    {
        std::string name;
        // The full list for the theme, since the toy count is compared with its size.
        // SuddenDeathBell stands in both rows because its layer belongs to every theme.
        std::vector<const char*> toys;
    } rows[] = {
        {meadow, {"MeadowMarker", "MeadowScarecrow", "SuddenDeathBell"}},
        {"Arena", {"SuddenDeathBell"}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        AssertCatcher reports;
        ToyMan* pMan = InGame(row.name.c_str());
        ASSERT_NE(pMan, nullptr);
        EXPECT_EQ(reports.Count(), 0u);
        EXPECT_FALSE(pMan->HasVariableStore());
        EXPECT_EQ(pMan->GetToyCount(), row.toys.size());
        for (const char* pszToy : row.toys)
            EXPECT_NE(Find(pszToy), nullptr) << pszToy;
        // An explosion shows the theme's explosion toys; their start action
        // draws nothing from the match's random stream.
        uint32_t auBefore[5];
        // Taken in a step, before the refreshes. The state is five words, and comparing all of
        // them shows whether even one number was drawn in between.
        InStep([&] { QorGetLogicRandState(auBefore); });
        pMan->RefreshToysById("Explosion");
        pMan->RefreshToysById("SuddenDeath");
        Steps(3);
        uint32_t auAfter[5];
        InStep([&] { QorGetLogicRandState(auAfter); });
        // A cosmetic toy that drew from this stream would shift each later random result of the
        // match, so showing the theme's toys has to leave the state bit for bit the same.
        EXPECT_EQ(std::memcmp(auBefore, auAfter, sizeof(auBefore)), 0);
        EXPECT_TRUE(pMan->AreToysRunning("SuddenDeath"));
        pMan->HideForegroundToys();
        EXPECT_TRUE(pMan->AreToysRunning("SuddenDeath")) << "its layer is ALLGAME, not FOREGROUND";
        // Destroyed inside the loop so that the next theme starts with no manager. The checks
        // after it make sure that neither the instance pointer nor a child of the root remains.
        ToyMan::Destroy();
        EXPECT_EQ(ToyMan::GetInstance(), nullptr);
        EXPECT_EQ(m_pRoot->GetFirstChild(), nullptr);
    }
}

// --- The manager ----------------------------------------------------------------

TEST_F(ToyFixture, The129thToyIsRefusedAndADuplicateKeepsTheFirst)
{
    // The table takes 128 toys. The loop writes T0 to T128, which is 129 groups, so T128 is the
    // one that finds no room.
    std::string toys;
    for (int i = 0; i < 129; ++i)
        toys += MoodToy("T" + std::to_string(i), "Main", "Many");
    Read(toys + Mood("Still", "StartAction = { Do = \"Exit\"; }"));
    AssertCatcher reports;
    ToyMan* pMan = FrontEnd();
    ASSERT_NE(pMan, nullptr);
    EXPECT_EQ(pMan->GetToyCount(), 128u);
    EXPECT_TRUE(reports.Saw("Too many toys being added"));
    EXPECT_EQ(Find("T128"), nullptr);
    uint32_t uChildren = 0;
    // Counts the tree as well as the table: a refused toy must not stay behind as a child that
    // nobody can find by ID.
    for (TaskObject* p = pMan->GetFirstChild(); p; p = p->GetNextSibling())
        ++uChildren;
    EXPECT_EQ(uChildren, 128u);

    // Loading a second time meets each group again as a duplicate. The same pointer afterwards
    // shows that the first toy was kept and not replaced by an equal one.
    ToyBase* pFirst = Find("T0");
    {
        LogicalScope logical;
        pMan->LoadToys();
    }
    EXPECT_EQ(Find("T0"), pFirst);
    EXPECT_EQ(pMan->GetToyCount(), 128u);
}

TEST_F(ToyFixture, ToyTypesMakeTheirClassesAndOthersAreRefused)
{
    Read(Toy("Spot", "Locator", "Main", "t", Position()) +
         Toy("Pointer", "Cursor", "Main", "t", Position() + " CursorInfo = { Mouse = true; Highlight = false; }") +
         Toy("Eye", "Camera", "Main", "t",
             Position() + " MoodInfo = { DefaultMoodGID = \"Still\"; } CameraInfo = { IntroCamera = true; }") +
         Toy("Lamp", "Light", "Main", "t", Position()) + Toy("Odd", "Gadget", "Main", "t", Position()) +
         Mood("Still", "StartAction = { Do = \"Exit\"; }"));
    AssertCatcher reports;
    ToyMan* pMan = FrontEnd();
    // One report each for "Light" and "Gadget". The other three of the five groups become toys,
    // which gives the count of 3 below.
    EXPECT_EQ(reports.Count(), 2u);
    EXPECT_TRUE(reports.Saw("UNKNOWN TOY TYPE"));
    EXPECT_EQ(pMan->GetToyCount(), 3u);
    EXPECT_NE(FindAs<ToyLocator>("Spot"), nullptr);
    EXPECT_EQ(FindAs<ToyCursor>("Pointer")->GetMode(), uint32_t{ToyCursor::kMode_Mouse});
    EXPECT_TRUE(FindAs<ToyCamera>("Eye")->IsIntroCamera());
    EXPECT_EQ(Find("Lamp"), nullptr) << "no toy type makes a light";
    // Cleared so that the next expectation sees only the report of the IsType call, not those of
    // the loading.
    reports.Clear();
    EXPECT_FALSE(Find("Spot")->IsType(kFeToyType_Max));
    EXPECT_TRUE(reports.Saw("Index too high, not that many toy types"));
}

TEST_F(ToyFixture, AnInGameManagerSkipsCamerasSilently)
{
    // Three groups and one toy: Eye is on the right layer but is a camera, Other belongs to a
    // different theme, and Prop is left. No report may come from the camera, unlike the unknown
    // types in the front end.
    Read(Toy("Eye", "Camera", "Arena", "t",
             Position() + " MoodInfo = { DefaultMoodGID = \"Still\"; } CameraInfo = { IntroCamera = false; }",
             "GameToy") +
         MoodToy("Prop", "Arena", "t", "Still", "GameToy") + MoodToy("Other", "Elsewhere", "t", "Still", "GameToy") +
         Mood("Still", "StartAction = { Do = \"Exit\"; }"));
    AssertCatcher reports;
    ToyMan* pMan = InGame("Arena");
    EXPECT_EQ(reports.Count(), 0u);
    EXPECT_EQ(pMan->GetToyCount(), 1u);
    EXPECT_NE(Find("Prop"), nullptr);
    // The variable store belongs to the front end.
    XString value;
    EXPECT_EQ(pMan->GetVariableText("Count", &value), E_FAIL);
    EXPECT_TRUE(reports.Saw("Error: No variable store created"));
}

// --- Layers -------------------------------------------------------------------------

class ClearingPassScript
{
public:
    // Parses a small scene script that holds nothing but the six passes switched on when a layer
    // is hidden, all starting disabled. If parsing fails, the parser's reports become test
    // failures and m_pScript stays null, so a test has to check it before use.
    ClearingPassScript()
    {
        std::string text = "Define Surface 'SC' Format 'ARGB8' Width 64 Height 32\n"
                           "Define Canvas 'C' Colour 'SC' Depth None\n";
        for (const char* pszPass :
             {"InitialFluidClear", "InitialSmokeClear", "FluidClear2", "FluidClear3", "FluidClear4", "FluidClear5"})
            text += std::string("Define Pass '") + pszPass +
                    "' Using Canvas 'C' Clear Colour (0, 0, 0, 0) Disabled { }\n";
        m_pScript = new SceneScript(64, 64);
        // The object's own reference, released by the destructor, or at once when the text does
        // not parse.
        m_pScript->AddRef();
        AssertCatcher reports;
        if (m_pScript->Parse(text.c_str()) != S_OK)
        {
            for (const std::string& r : reports.Reports())
                ADD_FAILURE() << r;
            m_pScript->Release();
            m_pScript = nullptr;
        }
    }
    ~ClearingPassScript()
    {
        if (m_pScript)
            m_pScript->Release();
    }
    SceneScript* m_pScript = nullptr;
};

TEST_F(ToyFixture, LayersShowOneAtATimeAndLastComesBack)
{
    Read(MoodToy("OptionsToy", "Options", "t") + MoodToy("MainToy", "Main", "t") + MoodToy("Everywhere", "ALL", "t") +
         MoodToy("LastToy", "LAST", "t") + Mood("Still", "StartAction = { Do = \"Exit\"; }"));
    ToyMan* pMan = FrontEnd();
    LogicalScope logical;
    // Lists the active toys in the fixed order of the names below, not in the order they were
    // shown, so the results can be compared as plain strings.
    auto shown = [&] {
        std::string s;
        for (const char* psz : {"OptionsToy", "MainToy", "Everywhere", "LastToy"})
            if (Find(psz)->IsToyActive())
                s += std::string(psz) + " ";
        return s;
    };
    pMan->SetLayer("Options");
    EXPECT_EQ(shown(), "OptionsToy Everywhere ");
    // The first show happened with the call above, so the mark for it is used up.
    EXPECT_FALSE(Find("Everywhere")->IsFirstShowPending());
    pMan->SetLayer("Main");
    EXPECT_EQ(shown(), "MainToy Everywhere ");
    pMan->HideLayer();
    EXPECT_EQ(shown(), "Everywhere ");
    EXPECT_TRUE(pMan->GetLayerName().IsEmpty());
    // "LAST" is a command in the front end: it returns to the layer shown before the hide, here
    // "Main". A toy whose own layer is called "LAST" therefore stays hidden.
    pMan->SetLayer("LAST");
    EXPECT_EQ(shown(), "MainToy Everywhere ");
    EXPECT_TRUE(pMan->GetLayerName() == "Main");

    // In a match "LAST" is a layer like any other.
    ToyMan::Destroy();
    // The front end's manager is already gone, so the remembered layer is cleared through a static
    // call; the match then begins without "Main" in memory.
    ToyMan::ClearLastLayer();
    std::string game;
    // Puts three toys on Main and GLastToy on "LAST", under new names so that they do not clash
    // with the groups read before.
    for (const char* psz : {"OptionsToy", "MainToy", "Everywhere", "LastToy"})
        game += MoodToy(std::string("G") + psz, std::string(psz) == "LastToy" ? "LAST" : "Main", "t", "Still", "GameToy");
    Read(game);
    ToyMan* pGame = ToyMan::CreateInGame("");
    pGame->SetLayer("Main");
    pGame->SetLayer("LAST");
    EXPECT_TRUE(pGame->GetLayerName() == "LAST");
    EXPECT_TRUE(Find("GLastToy")->IsToyActive());
    EXPECT_FALSE(Find("GMainToy")->IsToyActive());
}

TEST_F(ToyFixture, HidingALayerSwitchesTheClearingPassesOnAndSkipsWhatIsMissing)
{
    Read(MoodToy("MainToy", "Main", "t") + Mood("Still", "StartAction = { Do = \"Exit\"; }"));
    ToyMan* pMan = FrontEnd();
    // The source is a lambda without captures and cannot reach a local variable. The static
    // pointer gives it a way to the script, which lives on this test's stack.
    static ClearingPassScript* s_pScript = nullptr;
    ClearingPassScript script;
    ASSERT_NE(script.m_pScript, nullptr);
    s_pScript = &script;
    ToyMan::SetSceneScriptSource([] { return s_pScript->m_pScript; });
    LogicalScope logical;
    pMan->SetLayer("Main");
    // Showing a layer leaves the passes alone; the hide below is what turns them on.
    EXPECT_FALSE(script.m_pScript->FindPass("FluidClear5")->IsEnabled());
    pMan->HideLayer();
    for (const char* pszPass :
         {"InitialFluidClear", "InitialSmokeClear", "FluidClear2", "FluidClear3", "FluidClear4", "FluidClear5"})
        EXPECT_TRUE(script.m_pScript->FindPass(pszPass)->IsEnabled()) << pszPass;
    // No script at all: the layer still goes.
    ToyMan::SetSceneScriptSource([]() -> SceneScript* { return nullptr; });
    // Shows and hides again with a source that returns null. The toys must still be hidden
    // although there is no pass to switch.
    pMan->SetLayer("Main");
    pMan->HideLayer();
    EXPECT_FALSE(Find("MainToy")->IsToyActive());
}

// --- Finding toys -----------------------------------------------------------------

TEST_F(ToyFixture, AnIdNamesToysByGidTagOrType)
{
    Read(MoodToy("Alpha", "Main", "Pair") + MoodToy("Beta", "Main", "Pair") +
         Toy("Spot", "Locator", "Main", "Marks", Position()) + Mood("Still", "StartAction = { Do = \"Exit\"; }"));
    ToyMan* pMan = FrontEnd();
    const struct
    {
        const char* pszId;
        // The toys expected, in table order. "Pair" is a tag and "Mood" a toy type, and both reach
        // the same two toys. "alpha" finds none, so IDs are matched with regard to case.
        const char* pszFound;
    } rows[] = {{"Alpha", "Alpha "}, {"Pair", "Alpha Beta "}, {"Mood", "Alpha Beta "}, {"Locator", "Spot "},
                {"alpha", ""},       {"Marks", "Spot "}};
    for (const auto& row : rows)
    {
        std::string found;
        // FindNextToy moves this index on past each toy it returns, so the loop starts at 0 and
        // ends at the first null.
        uint32_t uCursor = 0;
        while (ToyBase* pToy = pMan->FindNextToy(&uCursor, row.pszId, false))
            found += std::string(static_cast<const char*>(pToy->GetGid())) + " ";
        EXPECT_EQ(found, row.pszFound) << row.pszId;
    }
    AssertCatcher reports;
    // An empty ID matches nothing and is reported, with -1 as the index.
    EXPECT_EQ(pMan->FindToyIndex("", 0), -1);
    EXPECT_TRUE(reports.Saw("No toyID was passed in"));
}

TEST_F(ToyFixture, QuestionsAboutToysByIdAnswerAsATable)
{
    Read(MoodToy("Alpha", "Main", "Pair", "Calm") + MoodToy("Beta", "Other", "Pair", "Calm") +
         Toy("Spot", "Locator", "Main", "Marks", Position()) + Mood("Calm", "StartAction = { Do = \"Exit\"; }"));
    ToyMan* pMan = FrontEnd();
    {
        LogicalScope logical;
        pMan->SetLayer("Main");
    }
    // Gives the shown toys time to take up their default mood before the questions are asked.
    Steps(2);
    const struct
    {
        const char* pszId;
        bool bRunning, bShown, bInCalm;
    } rows[] = {
        // Beta is hidden: the pair is not running; Alpha alone is.
        {"Pair", false, false, true},
        {"Alpha", true, false, true}, // a plain moody toy is never visible
        {"Spot", true, false, true},  // no moody toy: none shown, none in another mood
        {"Nobody", false, false, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.pszId);
        EXPECT_EQ(pMan->AreToysRunning(row.pszId), row.bRunning);
        EXPECT_EQ(pMan->AreMoodyToysShown(row.pszId), row.bShown);
        // The question is really whether some matching moody toy is in another mood. With no such
        // toy the answer is true, even for "Nobody", so a caller who must know that the toy exists
        // has to ask separately.
        EXPECT_EQ(pMan->AreToysInMood(row.pszId, "Calm"), row.bInCalm);
    }
    // The counterpart to the table: a toy that matches and is in another mood makes the answer
    // false.
    EXPECT_FALSE(pMan->AreToysInMood("Alpha", "Cross"));
    EXPECT_TRUE(pMan->IsToyReady("Alpha"));
    EXPECT_FALSE(pMan->IsToyReady("Beta"));
    EXPECT_TRUE(pMan->IsToyIdle("Pair"));
    EXPECT_FALSE(pMan->IsBusy());
}

TEST_F(ToyFixture, RefreshingByTagShowsAvailableToysAndKeepsLockedOnesHidden)
{
    // Needed before toys with a ProgressRequired field are asked whether they are unlocked. The
    // fixture's TearDown shuts it down again.
    ProgressTracking::Initialise();
    Read(MoodToy("Free", "Main", "Uniform") +
         MoodToy("Open", "Main", "Uniform", "Still", "FeToy", "ProgressRequired = \"NO_LOCK\"; ") +
         MoodToy("Locked", "Main", "Uniform", "Still", "FeToy", "ProgressRequired = \"NEVER_UNLOCKED\"; ") +
         MoodToy("Elsewhere", "Options", "Uniform") + Mood("Still", "StartAction = { Do = \"Exit\"; }"));
    ToyMan* pMan = FrontEnd();
    LogicalScope logical;
    pMan->SetLayer("Main");
    // Hidden first, so that an active toy afterwards can only be the work of the refresh.
    pMan->HideToysById("Uniform");
    pMan->RefreshToysById("Uniform");
    EXPECT_TRUE(Find("Free")->IsToyActive());
    EXPECT_TRUE(Find("Open")->IsToyActive());
    EXPECT_FALSE(Find("Locked")->IsToyActive());
    EXPECT_FALSE(Find("Elsewhere")->IsToyActive()) << "another layer's toy stays out of this scene";
    // The lock must also hold when the layer itself is shown again, not just on a refresh by tag.
    pMan->HideLayer();
    pMan->HideToysById("Uniform");
    pMan->SetLayer("Main");
    EXPECT_FALSE(Find("Locked")->IsToyActive());
    // A new local player refreshes the uniform toys at the next step.
    pMan->HideToysById("Uniform");
    // The change only marks the refresh as pending. LogicalUpdate, called directly here in place
    // of a step, carries it out and clears the mark.
    pMan->SetCurrentPeep(1);
    EXPECT_TRUE(pMan->IsUniformRefreshPending());
    pMan->LogicalUpdate(0);
    EXPECT_FALSE(pMan->IsUniformRefreshPending());
    // A gamer loaded for a GUI user marks the refresh; the same user's next
    // load does not.
    ToyMan::OnGamerLoaded(3);
    EXPECT_TRUE(pMan->IsUniformRefreshPending());
    pMan->LogicalUpdate(0);
    // The same user 3 as before, so no refresh is marked. A different user would mark one again.
    ToyMan::OnGamerLoaded(3);
    EXPECT_FALSE(pMan->IsUniformRefreshPending());
    // Ends on -1 so that user 3 is not left as the last one loaded.
    ToyMan::OnGamerLoaded(-1);
}

// --- Moods by ID lists -----------------------------------------------------------

TEST_F(ToyFixture, MoodChangesByIdListReachTheToysTheModeAllows)
{
    // "Busy" makes its toy unavailable and then pauses for so long that it stays that way through
    // the test. It provides the case in which mode 0 and mode 1 differ.
    Read(Mood("Still", "StartAction = { Do = \"Exit\"; }") + Mood("Busy", "StartAction = { Do = \"SetUnavailable\"; Do = \"Pause 100000\"; }"));
    FrontEnd();
    RecordingToy* pA = AddRecording("A", "Still");
    RecordingToy* pB = AddRecording("B", "Busy");
    RecordingToy* pC = AddRecording("C", "Still", "Kept");
    ToyMan* pMan = ToyMan::GetInstance();
    {
        LogicalScope logical;
        pMan->SetLayer("Any");
    }
    Steps(2);
    ASSERT_FALSE(pB->IsMoodAvailable());
    LogicalScope logical;
    AssertCatcher reports;
    // An ID too long for the list's buffer. It is reported and passed over, and the IDs after it,
    // A and B, are still handled.
    const std::string longId(300, 'x');
    // Remembered because mode 0 must leave the timing alone: the new mood is noted as pending and
    // the current action runs out first.
    const uint32_t uWake = pA->GetWakeTime();
    EXPECT_EQ(pMan->ChangeMoods((longId + ",A,B").c_str(), "Happy", "C", 0), S_OK);
    EXPECT_TRUE(reports.Saw("Length of string to large"));
    EXPECT_TRUE(pA->GetPendingMood() == "Happy");
    EXPECT_TRUE(pA->GetActivator() == "C");
    EXPECT_EQ(pA->GetWakeTime(), uWake) << "mode 0 waits for the current action";
    EXPECT_FALSE(pB->IsChangeRequested()) << "mode 0 spares an unavailable toy";
    EXPECT_EQ(pMan->ChangeMoods("B", "Happy", "C", 1), S_OK);
    EXPECT_TRUE(pB->IsChangeRequested());
    // Mode 1 reaches the unavailable toy and replaces its wake time, which lay 100000 ms ahead.
    // With 1 the pause is over, so the toy acts at its next step.
    EXPECT_EQ(pB->GetWakeTime(), 1u);
    EXPECT_EQ(pMan->ChangeMoods("", "Happy", "C", 1), E_FAIL);

    // The first argument names the toys to spare and the second those to change. C matches "Kept"
    // in both, and the exception wins, so it keeps "Still" while A and B, tagged "Rec", change.
    EXPECT_EQ(pMan->SetDefaultMoods("Kept", "Rec,Kept", "Sleepy"), S_OK);
    EXPECT_TRUE(pA->GetDefaultMood() == "Sleepy");
    EXPECT_TRUE(pB->GetDefaultMood() == "Sleepy");
    EXPECT_TRUE(pC->GetDefaultMood() == "Still");
}

// --- Variables ------------------------------------------------------------------------

TEST_F(ToyFixture, VariablesAreNumbersAsTextInTheCLocale)
{
    ToyMan* pMan = FrontEnd();
    ASSERT_NE(pMan, nullptr);
    LogicalScope logical;
    const char* const apszLocales[] = {"C", "de_DE.utf8"};
    for (const char* pszLocale : apszLocales)
    {
        // Copied into a string, as the text that setlocale returns may be overwritten by the next
        // call.
        const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
        // A locale that is not installed on the machine is passed over and does not fail the test.
        if (!std::setlocale(LC_NUMERIC, pszLocale))
            continue;
        SCOPED_TRACE(pszLocale);
        // Results have six decimals and a point, also where the locale writes a comma: "2" plus
        // 1.5 is "3.500000". Text that is no number counts as 0, so "abc" plus 1 is "1.000000".
        // The values are exact in binary, so no rounding enters.
        const struct
        {
            const char* pszStart;
            double fAdd;
            const char* pszEnd;
        } rows[] = {{"2", 1.5, "3.500000"}, {"3", 1.0, "4.000000"}, {"-0.25", 0.125, "-0.125000"}, {"abc", 1.0, "1.000000"}};
        for (const auto& row : rows)
        {
            ASSERT_EQ(pMan->SetVariable("Count", row.pszStart), S_OK);
            ASSERT_EQ(pMan->AddToVariable("Count", row.fAdd), S_OK);
            XString value;
            ASSERT_EQ(pMan->GetVariableText("Count", &value), S_OK);
            EXPECT_TRUE(value == row.pszEnd) << static_cast<const char*>(value);
        }
        double f = 0.0;
        ASSERT_EQ(pMan->SetVariable("Half", "0.5"), S_OK);
        ASSERT_EQ(pMan->GetVariableFloat("Half", &f), S_OK);
        EXPECT_EQ(f, 0.5);
        // The locale belongs to the whole process. Left changed, it would alter the numbers that
        // std::to_string writes into the toy texts of later tests.
        std::setlocale(LC_NUMERIC, previous.c_str());
    }
    EXPECT_EQ(pMan->AddToVariable("Missing", 1.0), E_FAIL);

    // Inserted at the sorted place: the order of a full sort.
    for (const char* psz : {"Zeta", "alpha", "Mid", "beta", "ALPHA", "Gamma", "x1", "x2"})
        pMan->CreateVariable(psz, "v");
    const Script::Datum* pStore = pMan->GetVariableStore();
    // Starts at 1 because each entry is compared with the one before it. Entries are ordered by
    // name hash, and equal hashes by name without regard to case; the strict comparison also rules
    // out two neighbours with the same hash and name.
    for (int32_t i = 1; i < pStore->GetCount(); ++i)
    {
        const Script::Datum* pA = pStore->GetChild(i - 1);
        const Script::Datum* pB = pStore->GetChild(i);
        EXPECT_TRUE(pA->GetNameHash() < pB->GetNameHash() ||
                    (pA->GetNameHash() == pB->GetNameHash() &&
                     strcasecmp(pA->GetName().GetText(), pB->GetName().GetText()) < 0))
            << i;
    }
    XString value;
    EXPECT_EQ(pMan->GetVariableText("ALPHA", &value), S_OK) << "names match without regard to case";
}

// --- Positioned toys --------------------------------------------------------------

TEST_F(ToyFixture, CursorsFollowThePointerOrTheHighlightedItem)
{
    // Both cursors are movable and differ in their mode: Mouse takes the pointer, Glow the
    // highlighted item. Glow starts at x = 1 to show that its own position counts too.
    Read(Toy("Mouse", "Cursor", "ALL", "t", Position(0.0f, true) + " CursorInfo = { Mouse = true; Highlight = false; }") +
         Toy("Glow", "Cursor", "ALL", "t", Position(1.0f, true) + " CursorInfo = { Mouse = false; Highlight = true; }"));
    ToyLinks links;
    links.pfnGetPointer = [](float* pfX, float* pfY) {
        *pfX = 0.5f;
        *pfY = -0.25f;
        return true;
    };
    ToySetLinks(links);
    ToyMan* pMan = FrontEnd();
    {
        LogicalScope logical;
        pMan->SetLayer("Any");
        EXPECT_TRUE(pMan->SetHighlightPosition(2.0f, 3.0f, 4.0f));
        // The same position again is no change, and the result says so.
        EXPECT_FALSE(pMan->SetHighlightPosition(2.0f, 3.0f, 4.0f));
    }
    Step();
    const XVector3f mouse = FindAs<ToyCursor>("Mouse")->GetCurrentPosition();
    // The pointer's 0.5 and -0.25 come out as 10 and -5, that is 20 times as much, on a fixed
    // depth of 100.
    EXPECT_FLOAT_EQ(mouse.x, 10.0f);
    EXPECT_FLOAT_EQ(mouse.y, -5.0f);
    EXPECT_FLOAT_EQ(mouse.z, 100.0f);
    const XVector3f glow = FindAs<ToyCursor>("Glow")->GetCurrentPosition();
    // The highlight is added to the toy's own position: 1 + 2 = 3 for x, while y and z start from
    // 0 and take the highlight's 3 and 4.
    EXPECT_FLOAT_EQ(glow.x, 3.0f);
    EXPECT_FLOAT_EQ(glow.y, 3.0f);
    EXPECT_FLOAT_EQ(glow.z, 4.0f);
}

TEST_F(ToyFixture, PositionsChangeOnceAndLocatorsAreReadOncePerShow)
{
    Read(Toy("Spot", "Locator", "Main", "t", Position(0.0f, false, "NOTHING", "Node")) +
         Toy("Pin", "Locator", "Main", "t", Position()));
    ToyLinks links;
    // Fills in the position in any case but reports success only for "Node", so a toy that names
    // another locator does not count as placed.
    links.pfnFindLocator = [](bool, const char* pszNode, XVector3f* pPosition) {
        *pPosition = {7.0f, 8.0f, 9.0f};
        return std::strcmp(pszNode, "Node") == 0;
    };
    ToySetLinks(links);
    ToyMan* pMan = FrontEnd();
    LogicalScope logical;
    ToyLocator* pSpot = FindAs<ToyLocator>("Spot");
    pSpot->Show(false);
    EXPECT_FLOAT_EQ(pSpot->GetCurrentPosition().y, 8.0f);
    // Asking also clears the mark, which is why the same question on the next line gives false.
    EXPECT_TRUE(pSpot->ConsumePositionChanged());
    EXPECT_FALSE(pSpot->ConsumePositionChanged());
    AssertCatcher reports;
    XVector3f position;
    // Show has already read the locator, and a second read while the toy is shown is refused and
    // reported. Hide below allows one read again.
    EXPECT_EQ(pSpot->GetLocatorPosition(&position), E_FAIL);
    EXPECT_TRUE(reports.Saw("Don't call this more than once"));
    pSpot->Hide(false);
    EXPECT_EQ(pSpot->GetLocatorPosition(&position), S_OK);

    ToyPositioned* pPin = FindAs<ToyPositioned>("Pin");
    pPin->SetPosition(1.0f, 2.0f, 3.0f);
    pPin->SetPosition(1.0f, 2.0f, 3.0f);
    EXPECT_TRUE(pPin->ConsumePositionChanged());
    EXPECT_FALSE(pPin->ConsumePositionChanged());

    // A poke of "Pos3" moves a shown toy; the manager reads it back.
    pPin->Show(false);
    // The value goes in through the toy's handle and a property code, the way a trackable changes
    // it, and not through SetPosition.
    TrackableValue value;
    value.SetVector3(4.0f, 5.0f, 6.0f);
    EXPECT_TRUE(value.Poke(pPin->GetHandle(), PropertyCode::Pos3));
    XVector3f read;
    ASSERT_EQ(pMan->GetToyPosition("Pin", &read), S_OK);
    EXPECT_FLOAT_EQ(read.x, 4.0f);
    EXPECT_FLOAT_EQ(read.z, 6.0f);
    EXPECT_EQ(pMan->GetToyPosition("", &read), E_FAIL);
    EXPECT_TRUE(reports.Saw("There must be a named toy"));

    // 70 characters are cut to 63, which with the closing zero fills 64 bytes. The cut is
    // reported.
    pPin->SetRenderLayerName(std::string(70, 'L').c_str());
    EXPECT_TRUE(reports.Saw("Toy layer name exceeds buffer size"));
    EXPECT_EQ(std::strlen(pPin->GetRenderLayerName()), 63u);
}

TEST_F(ToyFixture, SoundParametersReachTheToysOwnSound)
{
    Read(Mood("Still", "StartAction = { Do = \"Exit\"; }"));
    FrontEnd();
    RecordingToy* pToy = AddRecording("A", "Still");
    AssertCatcher reports;
    // The toy has no sound yet, so the parameter has nowhere to go and is reported.
    pToy->SetSoundParam("Volume", 0.5f);
    EXPECT_TRUE(reports.Saw("No sound sample is available"));
    FakeSound::s_Log.clear();
    pToy->GiveSound(new FakeSound);
    pToy->SetSoundParam("Volume", 0.5f);
    pToy->SetSoundParam("Speed", 2.0f);
    pToy->Show(false);
    // Hiding with release stops the sound before letting go of it, so the log must read "stop" and
    // then "released".
    pToy->Hide(true);
    EXPECT_EQ(FakeSound::s_Log,
              (std::vector<std::string>{"volume 0.500000", "Speed 2.000000", "stop", "released"}));
    EXPECT_EQ(pToy->GetSound(), nullptr);
}

// --- The mood language --------------------------------------------------------------

TEST_F(ToyFixture, PausesWaitExactlyAndAnimationsWaitForIdle)
{
    // Both ends of the range in "WaitRange" are 500, so the random pause has one possible length
    // and can be checked exactly like the plain one.
    Read(Mood("Wait", "Action = { Do = \"Pause 500\"; }") + Mood("WaitRange", "Action = { Do = \"Pause 500 500\"; }") +
         Mood("Anim", "Action = { Do = \"PlayAnim Wave\"; }"));
    FrontEnd();
    RecordingToy* pWait = AddRecording("W", "Wait");
    RecordingToy* pRange = AddRecording("R", "WaitRange");
    RecordingToy* pAnim = AddRecording("A", "Anim");
    pAnim->m_bIdle = false;
    {
        LogicalScope logical;
        ToyMan::GetInstance()->SetLayer("Any");
    }
    // Set for a single step, so the first entry in the trace belongs to the run whose clock is
    // needed below.
    ToyMoody::SetStepObserver(&Trace);
    Step();
    ToyMoody::SetStepObserver(nullptr);
    ASSERT_FALSE(s_Trace.empty());
    // "W@<clock>:500": the clock the run saw.
    const uint32_t uRun = static_cast<uint32_t>(std::stoul(s_Trace[0].substr(2)));
    EXPECT_EQ(pWait->GetWakeTime(), uRun + 500);
    EXPECT_EQ(pRange->GetWakeTime(), uRun + 500);
    // The animation started with no pause: the toy waits until it is idle.
    EXPECT_EQ(pAnim->GetWakeTime(), 0u);
    Steps(10);
    EXPECT_EQ(pAnim->m_Calls.size(), 1u);
    pAnim->m_bIdle = true;
    Step();
    EXPECT_EQ(pAnim->m_Calls.size(), 2u);
}

TEST_F(ToyFixture, StepsTargetTheActivatorAndBranchOnItsMood)
{
    // Traced for B with A as activator: it looks at A, finds A in "Grumpy" and not "Happy", so the
    // Do after the check is skipped and the Else runs. "Continue" ends the branch, and the emote
    // plays in either case.
    Read(Mood("Happy", "StartAction = { Do = \"Exit\"; }") + Mood("Grumpy", "StartAction = { Do = \"Exit\"; }") +
         Mood("React", "StartAction = { Do = \"SetTarget ACTIVATOR\"; Do = \"LookAtTarget\"; Do = \"TargetInMoodCheck "
                       "Happy\"; Do = \"PlayAnim Jump\"; Else = \"PlayAnim Sulk\"; Else = \"Continue\"; Do = \"Emote "
                       "Done\"; }"));
    FrontEnd();
    RecordingToy* pA = AddRecording("A", "Grumpy");
    RecordingToy* pB = AddRecording("B", "Happy");
    ToyMan* pMan = ToyMan::GetInstance();
    {
        LogicalScope logical;
        pMan->SetLayer("Any");
    }
    // Lets both toys enter their default moods first, since the check reads the mood A is really
    // in.
    Step();
    {
        LogicalScope logical;
        pMan->ChangeMoods("B", "React", "A", 1);
    }
    Step();
    EXPECT_EQ(pB->m_Calls, (std::vector<std::string>{"LookAt A", "PlayAnim Sulk", "PlayEmote Done"}));
    // Being a target has no effect on A: the steps act on the toy that runs them.
    EXPECT_TRUE(pA->m_Calls.empty());
}

TEST_F(ToyFixture, WeightedActionsPickByTheDraw)
{
    // An action without PlayChance weighs 1, so the weights are 1, 3 and 1, five in all. In
    // "Sparse" the single action weighs 2 out of a MaxChance of 8, and the rest of the range
    // stands for doing nothing.
    Read(Mood("Weighted", "Action = { PlayChance = 1; Do = \"PlayAnim One\"; } Action = { PlayChance = 3; Do = "
                          "\"PlayAnim Three\"; } Action = { Do = \"PlayAnim Plain\"; }") +
         Mood("Sparse", "MaxChance = 8; Action = { PlayChance = 2; Do = \"PlayAnim Two\"; }"));
    FrontEnd();
    RecordingToy* pToy = AddRecording("A", "Weighted");
    RecordingToy* pSparse = AddRecording("S", "Sparse");
    {
        LogicalScope logical;
        ToyMan::GetInstance()->SetLayer("Any");
    }
    Seed(1234);
    // The first run of a mood without a start action already picks.
    std::vector<uint32_t> draws;
    std::set<std::string> seen;
    uint32_t uSparseNone = 0;
    for (int i = 0; i < 60; ++i)
    {
        // The root's body runs first in the step, then the toys draw.
        uint32_t auState[5];
        uint32_t uDraw = 0;
        // Cleared before each step, so that the lists hold the calls of one step. The toy is idle
        // and its actions have no pause, so it picks exactly one per step.
        pToy->m_Calls.clear();
        pSparse->m_Calls.clear();
        InStep([&] {
            // Peeks at the next number: save the state, draw, put the state back. The toy then
            // draws the same number. This works because it was added before the sparse toy and is
            // the first to draw after the root.
            QorGetLogicRandState(auState);
            uDraw = QorLogicRand();
            QorSetLogicRandState(auState);
        });
        ASSERT_EQ(pToy->m_Calls.size(), 1u);
        // Out of five: 0 picks "One", 1 to 3 pick "Three" and 4 picks "Plain". A draw of 7 gives 2
        // and so "Three".
        const uint32_t r = uDraw % 5;
        const char* pszExpected = r == 0 ? "PlayAnim One" : (r <= 3 ? "PlayAnim Three" : "PlayAnim Plain");
        EXPECT_EQ(pToy->m_Calls[0], pszExpected) << "r = " << r;
        seen.insert(pToy->m_Calls[0]);
        uSparseNone += pSparse->m_Calls.empty() ? 1 : 0;
    }
    // Makes sure the 60 draws covered each action, as otherwise the comparison above could pass
    // without testing one of them.
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_GT(uSparseNone, 0u) << "a MaxChance above the weights sometimes takes no action";
    EXPECT_LT(uSparseNone, 60u);
}

TEST_F(ToyFixture, MalformedStepsAreReportedAndSkipped)
{
    // One byte more than a parameter may have.
    const std::string p71(71, 'p');
    Read(Mood("Odd", "StartAction = { Do = \"PlayAnim Keep " + p71 + " After\"; Do = \"Frobnicate\"; Do = \"Pause 9 3\"; "
                     "Do = \"CreateVar 9Lives\"; Do = \"CreateVar -x\"; Do = \"CreateVar Count 3\"; Do = \"Calc Count += 1\"; "
                     "Do = \"Emote\"; Do = \"SetTargetMood Happy\"; Do = \"ExitIfTrue Count > 3\"; Do = \"PlayAnim Never\"; }"));
    ToyMan* pMan = FrontEnd();
    RecordingToy* pToy = AddRecording("A", "Odd");
    {
        LogicalScope logical;
        pMan->SetLayer("Any");
    }
    // Installed after the loading, so the reports checked below come from running the steps.
    AssertCatcher reports;
    Step();
    EXPECT_TRUE(reports.Saw("Too long, must be smaller"));
    EXPECT_TRUE(reports.Saw("Unknown Action"));
    EXPECT_TRUE(reports.Saw("Min number must be less than or equal to max number"));
    EXPECT_TRUE(reports.Saw("Can't create vars that start with a dash or a number"));
    EXPECT_TRUE(reports.Saw("No emote"));
    EXPECT_TRUE(reports.Saw("No Target or mood has been set up in the mood.txt file"));
    // "Keep" stays, the long one and the one after it are dropped; the exit
    // stops the run before "Never".
    EXPECT_EQ(pToy->m_Calls, (std::vector<std::string>{"PlayAnim Keep"}));
    XString value;
    ASSERT_EQ(pMan->GetVariableText("Count", &value), S_OK);
    // "CreateVar Count 3" and "Calc Count += 1" are well formed and still run between the bad
    // steps. The result of 4 is also what makes "ExitIfTrue Count > 3" stop the run.
    EXPECT_TRUE(value == "4.000000");
    EXPECT_EQ(pMan->GetVariableText("9Lives", &value), E_FAIL);
}

TEST_F(ToyFixture, AResolvedParameterTooLongIsCutBeforeTheCharacterItWouldSplit)
{
    // The variable's text is resolved into a 70-byte parameter: a longer
    // one is cut, and the cut steps back over a sequence that byte 70 would
    // split, so the toy never receives half a character.
    Read(Mood("Play", "Action = { Do = \"PlayAnim Long\"; }"));
    ToyMan* pMan = FrontEnd();
    RecordingToy* pToy = AddRecording("A", "Play");
    {
        LogicalScope logical;
        pMan->SetLayer("Any");
    }
    const std::string e = "\xC3\xA9";             // two bytes
    const std::string euro = "\xE2\x82\xAC";      // three
    const std::string face = "\xF0\x9F\x98\x80";  // four
    // With 69 letters and a two-byte character the text has 71 bytes; a cut at 70 would keep half
    // the character, so 69 remain. With 67 letters, four bytes and a "z", byte 70 falls inside the
    // character and the cut goes back to 67. With 68 letters and two bytes it fits exactly.
    const struct
    {
        std::string value;
        size_t nKept;
        bool bCut;
    } rows[] = {
        // The bytes of the sequence past the 70th: one, two, three; one
        // with more after it; none (a plain cut); and no cut at all.
        {std::string(69, 'a') + e, 69, true},
        {std::string(69, 'a') + euro, 69, true},
        {std::string(69, 'a') + face, 69, true},
        {std::string(67, 'a') + face + "z", 67, true},
        {std::string(70, 'a') + e, 70, true},
        {std::string(68, 'a') + e, 70, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.value.size());
        {
            LogicalScope logical;
            ASSERT_EQ(pMan->SetVariable("Long", row.value.c_str()), S_OK);
        }
        pToy->m_Calls.clear();
        AssertCatcher reports;
        Step();
        ASSERT_FALSE(pToy->m_Calls.empty());
        EXPECT_EQ(pToy->m_Calls.back(), "PlayAnim " + row.value.substr(0, row.nKept));
        // The report must come exactly when something was cut, so the row that fits in 70 bytes
        // must stay silent.
        EXPECT_EQ(reports.Saw("A resolved toy parameter is too long and was cut"), row.bCut);
    }
}

// The engine clock on a tick source of the test's, one tick a millisecond,
// for as long as it lives: the clock a reseed reads.
class FixedClock
{
public:
    explicit FixedClock(uint32_t uMs)
    {
        s_nTicks = 1000000;
        // 1000 ticks a second, hence one a millisecond.
        QorSetTickSource(&Ticks, 1000);
        QorGetMilliseconds(); // starts the clock at this tick
        // The clock took its zero at the read above, so moving the ticks on by uMs makes
        // QorGetMilliseconds return just that. Nothing moves them later, so steps do not advance
        // this clock.
        s_nTicks += uMs;
    }
    // Gives the engine its normal tick source back, even when an assertion leaves the test early.
    ~FixedClock() { QorSetTickSource(nullptr, 0); }
    // Not copyable: the destructor of a copy would take the tick source away while the first
    // object still needs it.
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;

private:
    static uint64_t Ticks() { return s_nTicks; }
    static inline uint64_t s_nTicks = 0;
};

TEST_F(ToyFixture, ResetRandomNumberReseedsFromTheClockInTheFrontEndAndIsIgnoredInAMatch)
{
    // A match's logic stream is part of its hashed state: reseeding it from
    // the clock would make two machines or a replay differ, so only the
    // front end's toys may do it.
    Read(Mood("Reset", "StartAction = { Do = \"ResetRandomNumber\"; Do = \"PlayAnim Done\"; }"));
    constexpr uint32_t kClockMs = 4321;
    // The state that a reseed at kClockMs must produce, worked out in advance by seeding with that
    // number. The stream's own state is saved before and restored after.
    uint32_t auClockSeeded[5];
    {
        uint32_t auKeep[5];
        QorGetLogicRandState(auKeep);
        QorSeedLogicRand(kClockMs);
        QorGetLogicRandState(auClockSeeded);
        QorSetLogicRandState(auKeep);
    }
    const FixedClock clock(kClockMs);
    ASSERT_EQ(QorGetMilliseconds(), kClockMs);
    for (const bool bFrontEnd : {true, false})
    {
        SCOPED_TRACE(bFrontEnd ? "front end" : "in a match");
        ToyMan* pMan = bFrontEnd ? FrontEnd() : InGame("Arena");
        ASSERT_NE(pMan, nullptr);
        RecordingToy* pToy = AddRecording("A", "Reset");
        {
            LogicalScope logical;
            pMan->SetLayer("Any");
        }
        uint32_t auBefore[5];
        // Starts from a seed other than the clock's, so that a reseeded stream and an untouched
        // one cannot be mistaken for each other.
        InStep([&] {
            QorSeedLogicRand(1234);
            QorGetLogicRandState(auBefore);
        });
        Steps(3);
        // Comparing whole states works because the mood has just a start action and draws nothing
        // itself. A step that used a random number would move the state on in both rows.
        uint32_t auAfter[5];
        InStep([&] { QorGetLogicRandState(auAfter); });
        EXPECT_EQ(pToy->m_Calls, (std::vector<std::string>{"PlayAnim Done"})) << "the start action ran past the reset";
        if (bFrontEnd)
            EXPECT_EQ(std::memcmp(auAfter, auClockSeeded, sizeof(auAfter)), 0) << "reseeded from the clock";
        else
            EXPECT_EQ(std::memcmp(auAfter, auBefore, sizeof(auAfter)), 0) << "the match's stream untouched";
        // The next row makes a manager of the other kind and needs the place to be free.
        ToyMan::Destroy();
    }
}

TEST_F(ToyFixture, TwoRunsOnOneSeedGiveTheSameTrace)
{
    Read(Mood("Idle", "Action = { PlayChance = 2; Do = \"PlayAnim A\"; Do = \"Pause 100 400\"; } Action = { Do = "
                      "\"SetVar Roll 1 9\"; Do = \"Pause 66 99\"; } Action = { Do = \"Emote E\"; }"));
    // Each run in a fresh game: a new task manager, clock and dictionary.
    bool bFirst = true;
    auto run = [&] {
        // The first run uses the game that the fixture has set up already. The second ends it and
        // begins another, and has to read the moods again because the dictionary is new. The
        // fixture's final TearDown then ends that second game.
        if (!bFirst)
        {
            TearDown();
            SetUp();
            Read(Mood("Idle", "Action = { PlayChance = 2; Do = \"PlayAnim A\"; Do = \"Pause 100 400\"; } Action = { Do = "
                              "\"SetVar Roll 1 9\"; Do = \"Pause 66 99\"; } Action = { Do = \"Emote E\"; }"));
        }
        bFirst = false;
        FrontEnd();
        AddRecording("A", "Idle");
        AddRecording("B", "Idle");
        {
            LogicalScope logical;
            ToyMan::GetInstance()->SetLayer("Any");
        }
        s_Trace.clear();
        // Seeded before the observer is set, so the step that this takes is not in the trace. It
        // happens alike in both runs.
        Seed(99);
        ToyMoody::SetStepObserver(&Trace);
        // Times count from here, so a difference in the absolute clock between the two games does
        // not show in the trace.
        s_uTraceStart = Clock();
        Steps(100);
        ToyMoody::SetStepObserver(nullptr);
        return s_Trace;
    };
    const std::vector<std::string> first = run();
    const std::vector<std::string> second = run();
    // Guards against two empty or very short traces passing as equal.
    EXPECT_GT(first.size(), 20u);
    EXPECT_EQ(first, second);
}

TEST(ToyCompare, NumbersCompareAsNumbersAndTextAsBytes)
{
    // Two numbers compare by value: "10" is above "9", though as text it would be below, and "0"
    // equals "0.0". If one side is no number, both are text, so "abc" is not equal to "0". The
    // last row needs unsigned bytes, as 0xC3 is above "z" only then.
    const struct
    {
        const char *pszLeft, *pszOp, *pszRight;
        bool bResult;
    } rows[] = {
        {"3", ">", "2", true},      {"10", ">", "9", true},    {"abc", "<", "abd", true}, {"0", "==", "0.0", true},
        {"abc", "==", "0", false},  {"2", "<=", "2", true},    {"-1", "<", "0", true},    {"1.5", "!=", "1.50", false},
        {"b", ">=", "a", true},     {"\xC3\xA9", ">", "z", true},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ToyMoody::Compare(row.pszOp, row.pszLeft, row.pszRight), row.bResult)
            << row.pszLeft << " " << row.pszOp << " " << row.pszRight;
    AssertCatcher reports;
    // An operator that is not known gives false and a report, whatever the operands are.
    EXPECT_FALSE(ToyMoody::Compare("=>", "3", "2"));
    EXPECT_TRUE(reports.Saw("Unknown test condition"));
}

// --- The camera and the light ------------------------------------------------------

struct FakeCamera
{
    // The place the camera looks from and the point it looks at start out equal, which gives the
    // shake a known point to return to.
    float afPosition[3] = {10.0f, 20.0f, 30.0f};
    float afTarget[3] = {10.0f, 20.0f, 30.0f};
    // Each point the shake asked for, in order, including the final return.
    std::vector<std::vector<float>> moves;
};
// The camera links are lambdas without captures and find the fake through this pointer. It is set
// for the length of one test.
FakeCamera* g_pCamera = nullptr;

TEST_F(ToyFixture, TheCameraShakesWithAFallingAmplitudeAndReturns)
{
    Read(Toy("Eye", "Camera", "ALL", "t",
             Position() + " MoodInfo = { DefaultMoodGID = \"Calm\"; } CameraInfo = { IntroCamera = false; }") +
         Mood("Calm", "StartAction = { Do = \"Exit\"; }") + Mood("Shaky", "StartAction = { Do = \"ShakeCamera\"; }"));
    FakeCamera camera;
    g_pCamera = &camera;
    ToyCameraLinks links;
    links.pfnGetPosition = [](float af[3]) { return std::copy(g_pCamera->afPosition, g_pCamera->afPosition + 3, af), true; };
    links.pfnGetTarget = [](float af[3]) { return std::copy(g_pCamera->afTarget, g_pCamera->afTarget + 3, af), true; };
    // Stores the new point as the target as well. The toy reads the target back, and a value other
    // than its own last move tells it that something else has moved the camera.
    links.pfnMoveTo = [](const float af[3], float) {
        g_pCamera->moves.push_back({af[0], af[1], af[2]});
        std::copy(af, af + 3, g_pCamera->afTarget);
    };
    ToySetCameraLinks(links);
    ToyMan* pMan = FrontEnd();
    ToyCamera* pEye = FindAs<ToyCamera>("Eye");
    {
        LogicalScope logical;
        pMan->SetLayer("Any");
    }
    InStep([&] { EXPECT_EQ(pEye->CustomCommand("ShakeCamera", "6"), S_OK); });
    Steps(6);
    // The largest offset allowed per move for a strength of 6. It is half the count that is left:
    // 3 for the first two moves, then 5/2, 4/2, 3/2 and 2/2. The offsets are random, so the test
    // checks limits and not values.
    const float afAmplitude[] = {3.0f, 3.0f, 2.5f, 2.0f, 1.5f, 1.0f};
    ASSERT_EQ(camera.moves.size(), 7u);
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_LE(std::fabs(camera.moves[i][0] - 10.0f), afAmplitude[i]) << i;
        EXPECT_LE(std::fabs(camera.moves[i][1] - 20.0f), afAmplitude[i]) << i;
        EXPECT_EQ(camera.moves[i][2], 30.0f);
    }
    // The seventh move is no shake but the exact return, without which the camera would stay
    // slightly off its place.
    EXPECT_EQ(camera.moves[6], (std::vector<float>{10.0f, 20.0f, 30.0f}));
    EXPECT_EQ(pEye->GetShakeCounter(), 0u);

    // A second shake during one is ignored; moving the camera elsewhere ends
    // it where it is; hiding ends it too.
    InStep([&] {
        pEye->StartShake(4);
        // Ignored because a shake is running: the counter stays at 4 and does not become 9.
        pEye->StartShake(9);
        EXPECT_EQ(pEye->GetShakeCounter(), 4u);
    });
    // Plays the part of another piece of code moving the camera. The shake gives up without a move
    // of its own, since a return to the old place would undo that other move.
    camera.afTarget[0] = 99.0f;
    const size_t nMoves = camera.moves.size();
    Step();
    EXPECT_EQ(pEye->GetShakeCounter(), 0u);
    EXPECT_EQ(camera.moves.size(), nMoves);
    // Puts the target back on the resting point, so that the next shake does not end at once for
    // the same reason as the last.
    std::copy(camera.afPosition, camera.afPosition + 3, camera.afTarget);
    InStep([&] { pEye->StartShake(4); });
    pEye->Hide(false);
    EXPECT_EQ(pEye->GetShakeCounter(), 0u);

    // Without a strength the command is refused; the step shakes with 3.
    AssertCatcher reports;
    EXPECT_EQ(pEye->CustomCommand("ShakeCamera", nullptr), E_FAIL);
    EXPECT_TRUE(reports.Saw("Must have a param"));
    pEye->Show(true);
    {
        LogicalScope logical;
        pEye->ChangeMood("Shaky", "", true);
    }
    Step();
    EXPECT_EQ(pEye->GetShakeCounter(), 3u) << "a shake of 3 has just begun";
    // The fake is a local variable and is about to go. The fixture's TearDown removes the links
    // that would read it.
    g_pCamera = nullptr;
}

TEST_F(ToyFixture, ALightNeverBecomesActive)
{
    FrontEnd();
    LogicalScope logical;
    // Created directly, as no entry in a toy file leads to this class.
    ToyLight* pLight = static_cast<ToyLight*>(ToyLight::QorCreate());
    QorPtr<ToyBase> hold(pLight);
    pLight->Initialise();
    pLight->Show(true);
    EXPECT_FALSE(pLight->IsToyActive());
    // It counts as a mesh toy for those who ask by type, although it never becomes active.
    EXPECT_TRUE(pLight->IsType(kToyType_Mesh));
    EXPECT_EQ(pLight->SetVisibility(false), S_OK);
    EXPECT_EQ(pLight->AttachToToy(nullptr, "x"), E_FAIL);
    EXPECT_EQ(pLight->CustomCommand("UpdateLook", nullptr), S_OK);
    EXPECT_EQ(pLight->CustomCommand("Other", nullptr), E_FAIL);
}

TEST_F(ToyFixture, AParticleToyWaitsSwitchedOffAndReattachesOnCommand)
{
    Read(Toy("Smoke", "Particle", "Main", "t",
             Position(5.0f, false, "BACKGROUND", "Chimney") +
                 " MoodInfo = { DefaultMoodGID = \"Calm\"; } ParticleInfo = { ParticleResource = \"Smoke_Puff\"; "
                 "UseLighting = true; }") +
         Mood("Calm", "StartAction = { Do = \"Pause 100000\"; }"));
    // Static for the lambda below, which captures nothing, and so emptied at the start in case the
    // test is run more than once in a process.
    static std::vector<std::string> s_Attached;
    s_Attached.clear();
    ToyLinks links;
    links.pfnAttachEffect = [](bool bInGame, const char* pszScene, const char* pszNode, BaseParticleEffect* pEffect,
                               bool bLighting) {
        s_Attached.push_back(std::string(pszScene) + " " + pszNode + (bLighting ? " lit" : ""));
        // Succeeds only for a real effect in the front end, so IsAttached further down also shows
        // that the toy passed both correctly.
        return pEffect != nullptr && !bInGame;
    };
    ToySetLinks(links);
    ToyMan* pMan = FrontEnd();
    ToyParticle* pSmoke = FindAs<ToyParticle>("Smoke");
    ASSERT_NE(pSmoke, nullptr);
    EXPECT_EQ(pSmoke->GetEffect(), nullptr) << "the effect is made at the first show";
    {
        LogicalScope logical;
        pMan->SetLayer("Main");
    }
    ASSERT_NE(pSmoke->GetEffect(), nullptr);
    EXPECT_EQ(pSmoke->GetEffect()->GetParent(), pSmoke);
    EXPECT_FALSE(pSmoke->IsVisible()) << "a new effect waits for StartParticle";
    EXPECT_TRUE(pSmoke->IsIdle());
    EXPECT_TRUE(pSmoke->IsAttached());
    EXPECT_FLOAT_EQ(pSmoke->GetCurrentPosition().x, 5.0f);
    EXPECT_EQ(pSmoke->SetVisibility(true), S_OK);
    EXPECT_TRUE(pSmoke->IsVisible());

    pSmoke->Hide(true);
    EXPECT_FALSE(pSmoke->IsAttached());
    EXPECT_FALSE(pSmoke->IsVisible()) << "a release kills the effect";
    // The command attaches again although the toy was hidden with release, which adds the second
    // entry to the list below.
    EXPECT_EQ(pSmoke->CustomCommand("REATTACH", nullptr), S_OK);
    EXPECT_TRUE(pSmoke->IsAttached());
    EXPECT_EQ(s_Attached, (std::vector<std::string>{"BACKGROUND Chimney lit", "BACKGROUND Chimney lit"}));
    EXPECT_EQ(pSmoke->CustomCommand("Other", nullptr), E_FAIL);

    // A snapshot taken while attached attaches again at its post-load, and
    // its block is its own 6 bytes before the moody toy's.
    ASSERT_EQ(pSmoke->GetDataSize(), 1u + 27 + 111 + 38 + 6);
    std::vector<uint8_t> block(pSmoke->GetDataSize());
    ASSERT_EQ(pSmoke->SaveData(block.data()), block.size());
    // Detaches the live toy, so that being attached after the load can only come from the
    // snapshot.
    pSmoke->Hide(false);
    EXPECT_FALSE(pSmoke->IsAttached());
    // The three calls belong together in this order. LoadData restores the fields, and the
    // attaching waits for PostLoad, which makes the third entry in the list.
    pSmoke->PreLoad();
    ASSERT_EQ(pSmoke->LoadData(block.data()), block.size());
    pSmoke->PostLoad();
    EXPECT_TRUE(pSmoke->IsAttached());
    EXPECT_EQ(s_Attached.size(), 3u);

    AssertCatcher reports;
    EXPECT_EQ(pSmoke->AttachMesh(nullptr, "Node", false), E_FAIL);
    EXPECT_TRUE(reports.Saw("You can not attach to paricles in the toy system"));
}

// --- Snapshots --------------------------------------------------------------------

static_assert(ToyBase::kBlockSize == 27);
// These sizes are part of the snapshot layout. A field added to a class's block stops the build
// here, and the sums in the tests below have to change along with it.
static_assert(ToyPositioned::kBlockSize == 111);
static_assert(ToyCursor::kBlockSize == 4);
static_assert(ToyMoody::kBlockSize == 38);
static_assert(ToyCamera::kBlockSize == 29);
static_assert(ToyParticle::kBlockSize == 6);
static_assert(ToyMan::kBlockSize == 13);

TEST_F(ToyFixture, EveryToyClassRoundTripsItsSnapshotByteForByte)
{
    // Fields are given values other than the defaults where possible, such as x = 3, movable, a
    // locator and a linked toy, so that a field lost on the way shows as a difference.
    Read(Toy("Spot", "Locator", "Main", "t", Position(3.0f, true, "BACKGROUND", "Node")) +
         Toy("Glow", "Cursor", "ALL", "t", Position(1.0f) + " CursorInfo = { Mouse = false; Highlight = true; }") +
         Toy("Eye", "Camera", "ALL", "t",
             Position() + " MoodInfo = { DefaultMoodGID = \"Calm\"; LinkedGID = \"Spot\"; } CameraInfo = { IntroCamera = true; }") +
         MoodToy("Prop", "Main", "t", "Calm") + Mood("Calm", "Action = { Do = \"Pause 70 90\"; }"));
    ToyMan* pMan = FrontEnd();
    {
        LogicalScope logical;
        pMan->SetLayer("Main");
    }
    Steps(5);
    const struct
    {
        const char* pszId;
        uint32_t uSize;
    } rows[] = {{"Spot", 1 + 27 + 111}, {"Glow", 1 + 27 + 111 + 4}, {"Eye", 1 + 27 + 111 + 38 + 29}, {"Prop", 1 + 27 + 111 + 38}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.pszId);
        ToyBase* pToy = Find(row.pszId);
        ASSERT_EQ(pToy->GetDataSize(), row.uSize);
        // The two buffers start with different bytes. A byte that SaveData counts but does not
        // write stays 0xAB in one and 0xCD in the other, and the comparison finds it. The 8 extra
        // bytes are room at the end and are not compared.
        std::vector<uint8_t> first(row.uSize + 8, 0xAB), second(row.uSize + 8, 0xCD);
        ASSERT_EQ(pToy->SaveData(first.data()), row.uSize);
        // A bare object of the same class, made through its class object and not entered in the
        // manager, so what it saves can come only from the block it loaded.
        QorPtr<ToyBase> copy(static_cast<ToyBase*>(pToy->GetClass()->CreateInstance()));
        ASSERT_EQ(copy->LoadData(first.data()), row.uSize);
        ASSERT_EQ(copy->SaveData(second.data()), row.uSize);
        EXPECT_TRUE(std::equal(first.begin(), first.begin() + row.uSize, second.begin()));
        EXPECT_TRUE(copy->GetGid() == row.pszId);
        EXPECT_EQ(copy->IsToyActive(), pToy->IsToyActive());
    }
    std::vector<uint8_t> manager(pMan->GetDataSize());
    // The manager's 13 bytes and one leading byte, as with the toys.
    ASSERT_EQ(pMan->SaveData(manager.data()), 14u);
    EXPECT_EQ(pMan->LoadData(manager.data()), 14u);
    EXPECT_TRUE(pMan->GetLayerName() == "Main");
}
} // namespace ToyTest

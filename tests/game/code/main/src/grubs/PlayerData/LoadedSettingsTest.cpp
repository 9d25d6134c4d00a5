// A gamer's loaded settings reaching the subsystems, with a recording sound
// sink: volumes (the master at full), his user schemes replaced, his stable
// in the cache, his mouse sensitivity in the translator; and the game pad
// remapping of his bindings, which skips a "Get" without its source.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "grubs/Input/InputDevice.h"
#include "grubs/Input/InputMapper.h"
#include "grubs/Input/InputSource.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Input/RawInputTranslator.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Match/SchemeMan.h"
#include "grubs/Match/SchemeValueMapping.h"
#include "grubs/PlayerData/LoadedSettings.h"
#include "grubs/PlayerData/ProgressTracking.h"
#include "grubs/PlayerData/SaveData.h"
#include "grubs/PlayerData/SaveGameHelper.h"
#include "grubs/PlayerData/SaveGameStable.h"
#include "grubs/PlayerData/UserDataCache.h"
#include "grubs/PlayerData/UserStableData.h"
#include "xapp/BaseTask.h"
#include "xbase/QorPtr.h"
#include "script/ScriptDatum.h"
#include "support/AssertCatcher.h"
#include "support/ScriptsRoot.h"
#include "support/TempDir.h"

using Script::Datum;

namespace LoadedSettingsTest
{
constexpr uint64_t kGamer = 0x6161;
constexpr uint32_t kPeep = 1;

Datum* Parse(const std::string& text)
{
    return Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), "settings");
}

std::vector<float> g_Volumes;
void RecordVolumes(float fMusic, float fEffects, float fNarration, float fMaster)
{
    g_Volumes = {fMusic, fEffects, fNarration, fMaster};
}

struct Settings : ::testing::Test
{
    TempDir dir;
    // An absolute path reads the project's file itself.
    std::string init = dir.Write("InitSave.txt", dir.Read(QOR_INIT_SAVE));
    std::string classes = (std::filesystem::create_directories(dir.Path() / "scripts"),
                           dir.Write("scripts/GrubStable.txt", dir.Read(QOR_GRUB_STABLE)));
    ScriptsRoot root{dir.Path().string()};
    const UserDataToken token{kPeep, UserDataToken::kNone};

    void SetUp() override
    {
        SchemeValueMapping::Initialise();
        SaveGame::StartUp();
        ProgressTracking::Initialise();
        ASSERT_TRUE(SaveGame::InitialiseGamer(kGamer));
        LoadedSettings::SetVolumeSink(&RecordVolumes);
        g_Volumes.clear();
    }
    void TearDown() override
    {
        LoadedSettings::SetVolumeSink(nullptr);
        SchemeMan::RemoveUserSchemes(kPeep);
        UserDataCache::RemoveAllUsers();
        ProgressTracking::Shutdown();
        SaveGame::ShutDown();
        SchemeValueMapping::Shutdown();
    }
};
} // namespace LoadedSettingsTest

using LoadedSettingsTest::Settings;
using LoadedSettingsTest::kGamer;
using LoadedSettingsTest::kPeep;

TEST_F(Settings, VolumesSchemesStableAndMouseReachTheirSubsystems)
{
    SaveGameHelper::SetVolume(kGamer, "NarrationVolume", 0.25f);
    SaveGameHelper::SetVolume(kGamer, "MusicVolume", 0.5f);
    SaveGameHelper::SetVolume(kGamer, "SoundVolume", 0.75f);
    SaveGameHelper::SetMouseSensitivity(kGamer, 2.5f);
    // Two saved schemes replace the one the player had.
    if (Datum* pOld = LoadedSettingsTest::Parse("S = { Old = { GameType = \"deathmatch\"; } }"))
    {
        SchemeMan::AddUserScheme(kPeep, pOld->GetChild(0));
        pOld->Release();
    }
    ASSERT_EQ(SchemeMan::GetNumUserSchemes(kPeep), 1u);
    Datum* pSchemes = LoadedSettingsTest::Parse("S = { A = { GameType = \"deathmatch\"; } B = { GameType = \"forts\"; } }");
    ASSERT_NE(pSchemes, nullptr);
    SaveGameHelper::SetListCount(kGamer, 2, "SchemeList", "Scheme");
    SaveGameHelper::SetListEntry(kGamer, 0, pSchemes->GetChild(0), "SchemeList", "Scheme");
    SaveGameHelper::SetListEntry(kGamer, 1, pSchemes->GetChild(1), "SchemeList", "Scheme");
    pSchemes->Release();
    // The stable in the save, with a name of the player's.
    UserStableData stable;
    ASSERT_TRUE(SaveGameHelper::ReadStable(kGamer, stable));
    stable.GetGrub(0)->SetName("Saved Name");
    SaveGameHelper::WriteStable(kGamer, stable);

    RawInputTranslator* pTranslator = QorNewTask<RawInputTranslator>();
    pTranslator->AddRef();
    static std::vector<int32_t> s_GuiUsers;
    s_GuiUsers.clear();
    LoadedSettings::SetGuiUserSink([](int32_t nUser) { s_GuiUsers.push_back(nUser); });
    LoadedSettings::ApplyTo(kGamer, token, kPeep, 2, nullptr);
    LoadedSettings::ApplyTo(kGamer, token, UserMan::kMaxPeeps, 2, nullptr);
    LoadedSettings::SetGuiUserSink(nullptr);
    // The toys hear of the local player's GUI user, and of none for a gamer
    // who is no local player.
    EXPECT_EQ(s_GuiUsers, (std::vector<int32_t>{UserMan::GetGuiUser(kPeep), -1}));
    EXPECT_FLOAT_EQ(pTranslator->m_fMouseSensitivity, 2.5f);
    pTranslator->Release();

    EXPECT_EQ(LoadedSettingsTest::g_Volumes, (std::vector<float>{0.5f, 0.75f, 0.25f, 1.0f}));
    EXPECT_EQ(SchemeMan::GetNumUserSchemes(kPeep), 2u);
    const UserStableData* pCached = UserDataCache::PeekByToken(token);
    ASSERT_NE(pCached, nullptr);
    EXPECT_STREQ(static_cast<const char*>(pCached->GetGrub(0)->GetName()), "Saved Name");

    // A second load replaces the cached stable rather than adding one.
    const uint32_t uEntries = UserDataCache::GetNumEntries();
    LoadedSettings::ApplyTo(kGamer, token, kPeep, 2, nullptr);
    EXPECT_EQ(UserDataCache::GetNumEntries(), uEntries);
}

// The remapping by mapper type: "Get" sources naming the game pad take the
// player's pad, others stay; "Xor" walks its children and "Map" its input;
// a "Get" without "Source" and an unknown type are reported and skipped.
TEST_F(Settings, GamePadSourcesTakeThePlayersPadAndBrokenNodesAreSkipped)
{
    Datum* pBinder = LoadedSettingsTest::Parse(
        "Binder = {"
        " Fire = \"Xor\" { a = \"Get\" { Source = \"GamePad0.Button1\"; } b = \"Get\" { Source = \"Keyboard.Space\"; }"
        "                c = \"Get\" { Other = 1; } }"
        " Move = \"Map\" { m0 = 0; m1 = 0; m2 = 0; m3 = 0; in = \"Get\" { Source = \"GamePad1.LeftX\"; } }"
        " Odd = \"Blend\" { a = \"Get\" { Source = \"GamePad0.Button2\"; } }"
        "}");
    ASSERT_NE(pBinder, nullptr);
    Datum* pTree = pBinder;
    AssertCatcher reports;
    for (int32_t i = 0; i < pTree->GetCount(); ++i)
        LoadedSettings::RemapGamePad(pTree->GetChild(i), "GamePad", 2);
    const struct
    {
        const char* pszPath;
        const char* pszSource;
    } c_Expected[] = {
        {"Fire.a.Source", "GamePad2"},
        {"Fire.b.Source", "Keyboard.Space"},
        {"Move.in.Source", "GamePad2"},
        {"Odd.a.Source", "GamePad0.Button2"}, // the walk stopped at "Blend"
    };
    for (const auto& expected : c_Expected)
    {
        const Datum* pSource = pTree->Find(expected.pszPath);
        ASSERT_NE(pSource, nullptr) << expected.pszPath;
        EXPECT_STREQ(pSource->GetValue().GetText(), expected.pszSource) << expected.pszPath;
    }
    EXPECT_EQ(reports.Count(), 2u);
    EXPECT_TRUE(reports.Saw("Child != 0"));
    EXPECT_TRUE(reports.Saw("Controls screen failure, invalid mapper type"));
    pBinder->Release();
}

// A "Binder" without children leaves the player's binder as it was; a
// gamer who is no local player keeps his saved sources.
TEST_F(Settings, AnEmptyBinderKeepsTheCurrentBinding)
{
    QorPtr<InputBinder> pTop = new InputBinder;
    const uint32_t uEpoch = InputBinder::GetTableEpoch();
    LoadedSettings::ApplyTo(kGamer, token, kPeep, 2, pTop.Get());
    EXPECT_EQ(InputBinder::GetTableEpoch(), uEpoch);
    EXPECT_EQ(pTop->GetSize(), 0u);
}

// The saved bindings, adapted to the player's pad, become his top binder.
TEST_F(Settings, TheSavedBindingsLoadOnThePlayersPad)
{
    InputSystem::Init();
    UserMan::RegisterChannels();
    {
        QorPtr<InputSource> pPad0(new InputSource("GamePad0", InputSystem::FindDevice("GamePad")));
        QorPtr<InputSource> pPad2(new InputSource("GamePad2", InputSystem::FindDevice("GamePad")));
        InputSystem::AddSource(pPad0.Get());
        InputSystem::AddSource(pPad2.Get());
        Datum* pSaved = LoadedSettingsTest::Parse(
            "Binder = { CameraZoomIn = \"Map\" { Imin = 0; Imax = 1; Omin = 0; Omax = 1;"
            " Mapper = \"Get\" { Source = \"GamePad0\"; Action = \"Rtrigger\"; } } }");
        ASSERT_NE(pSaved, nullptr);
        SaveGameHelper::SetBinder(kGamer, pSaved);
        pSaved->Release();
        for (const int32_t nPad : {2, -1})
        {
            QorPtr<InputBinder> pTop(new InputBinder);
            LoadedSettings::ApplyTo(kGamer, token, kPeep, nPad, pTop.Get());
            Datum* pNow = pTop->Save();
            ASSERT_NE(pNow, nullptr) << nPad;
            const Datum* pSource = pNow->Find("CameraZoomIn.Mapper.Source");
            ASSERT_NE(pSource, nullptr) << nPad;
            // Without a pad the saved source stays.
            EXPECT_STREQ(pSource->GetValue().GetText(), nPad < 0 ? "GamePad0" : "GamePad2");
            pNow->Release();
        }
    }
    InputSystem::Clear();
}

// A gamer's save read before he is a local player (the stored gamer's, read
// at the front end's start, before the title claims him): his saved
// bindings are his own business, kept in the save and neither loaded nor
// reported.
TEST_F(Settings, SavedBindingsOfAGamerWhoIsNoLocalPlayerAreLeftUnreported)
{
    InputSystem::Init();
    UserMan::RegisterChannels();
    {
        Datum* pSaved =
            LoadedSettingsTest::Parse("Binder = { Prior = \"Get\" { Source = \"Keyboard\"; Action = \"j\"; } }");
        ASSERT_NE(pSaved, nullptr);
        SaveGameHelper::SetBinder(kGamer, pSaved);
        pSaved->Release();
        AssertCatcher reports;
        LoadedSettings::ApplyTo(kGamer, token, UserMan::kMaxPeeps, -1, nullptr);
        EXPECT_EQ(reports.Count(), 0u) << ::testing::PrintToString(reports.Reports());
        Datum* pKept = SaveGameHelper::GetBinder(kGamer);
        ASSERT_NE(pKept, nullptr);
        EXPECT_NE(pKept->Find("Prior"), nullptr);
        pKept->Release();
    }
    InputSystem::Clear();
}

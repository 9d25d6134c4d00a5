// A stable in a gamer's save data and back, over the project's initial
// save data and grub class entries: what is written reads back, loadout
// lists grow and shrink, made-up names leave the class references, and a
// damaged save gives a smaller stable with a report for each fault.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "grubs/Grubs/GrubNameGenerator.h"
#include "grubs/PlayerData/ProgressTracking.h"
#include "grubs/PlayerData/SaveData.h"
#include "grubs/PlayerData/SaveGameHelper.h"
#include "grubs/PlayerData/SaveGameStable.h"
#include "grubs/PlayerData/UserStableData.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "support/AssertCatcher.h"
#include "support/FileBytes.h"
#include "support/ScriptsRoot.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

using Script::Datum;

namespace StableSaveTest
{
// One test also borrows kGamer + 1 for a moment, so that number must stay free for it.
constexpr uint64_t kGamer = 0x5151;

using TestFiles::ReadFile;

// The save tree with one gamer of the initial data; "scripts:" holds the
// initial data and the grub class entries where the game finds them.
struct StableSave : ::testing::Test
{
    // The order of these members matters, since C++ builds them as declared: the folder first,
    // then the two files written into it, then the scripts root over its path. Destruction runs
    // backwards, so the root goes before the folder it points at. All of it happens before SetUp,
    // so the files are on disk when StartUp runs.
    TempDir dir;
    std::string init = dir.Write("InitSave.txt", ReadFile(QOR_INIT_SAVE));
    // The comma expression makes the scripts folder first and yields only the result of Write,
    // which lets a member initialiser do both steps.
    std::string classes = (std::filesystem::create_directories(dir.Path() / "scripts"),
                           dir.Write("scripts/GrubStable.txt", ReadFile(QOR_GRUB_STABLE)));
    ScriptsRoot root{dir.Path().string()};
    void SetUp() override
    {
        SaveGame::StartUp();
        ProgressTracking::Initialise();
        ASSERT_TRUE(SaveGame::InitialiseGamer(kGamer));
    }
    // Takes down in the reverse of SetUp, progress tracking before the save data.
    void TearDown() override
    {
        ProgressTracking::Shutdown();
        SaveGame::ShutDown();
    }
    // Uses EXPECT because a gtest ASSERT can't return from a function that has a value. After a
    // failed read the caller therefore still gets a stable and goes on with it.
    static UserStableData Read()
    {
        UserStableData stable;
        EXPECT_TRUE(SaveGameHelper::ReadStable(kGamer, stable));
        return stable;
    }
    // Edits the live main data through a clone stored back.
    static void EditMain(const std::function<void(Datum*)>& edit)
    {
        // The edit changes only the clone, and the live data sees it at SetMainData. The clone is
        // this helper's to release. A failed ASSERT here leaves the helper alone, not the test
        // that called it.
        Datum* pMain = SaveGame::CloneMainData(kGamer);
        ASSERT_NE(pMain, nullptr);
        edit(pMain);
        SaveData::SetMainData(kGamer, pMain);
        pMain->Release();
    }
};

// Builds a loadout whose lines follow the order of the slots given, each slot an index into the
// stable's sixteen grubs. Nothing here checks the count or range, so callers keep to four slots,
// each below 16.
UserStableLoadout Loadout(const std::string& name, std::vector<uint8_t> slots)
{
    UserStableLoadout loadout;
    loadout.SetName(name.c_str());
    for (uint8_t u : slots)
    {
        UserLoadoutGrub line;
        line.SetStableSlot(u);
        loadout.AddGrub(line);
    }
    return loadout;
}

TEST_F(StableSave, TheInitialStableReadsWithItsClasses)
{
    // Must exist before the read, or a report made during it would not be counted.
    AssertCatcher reports;
    const UserStableData stable = Read();
    EXPECT_EQ(reports.Count(), 0u) << (reports.Count() ? reports.Reports()[0] : "");
    EXPECT_EQ(stable.GetName(), "[Invalid Gamer]") << "no portal lists the gamer";
    EXPECT_EQ(stable.GetGrub(0)->GetName(), "Soldier 1");
    EXPECT_EQ(stable.GetGrub(0)->GetClass(), "Soldier");
    EXPECT_EQ(stable.GetGrub(15)->GetClass(), "Scientist");
    EXPECT_EQ(stable.GetGrub(15)->GetPrice(), 400u);
    // Grub 4 is owned through the same criterion that puts grub 5 up for sale. The index is looked
    // up by name, so the order of the criteria can change without breaking the test.
    EXPECT_EQ(stable.GetGrub(4)->GetOwnedLock(), ProgressTracking::GetCriteriaIndex("Scout01"));
    EXPECT_EQ(stable.GetGrub(4)->GetForSaleLock(), uint32_t(ProgressTracking::NO_LOCK));
    EXPECT_EQ(stable.GetGrub(5)->GetForSaleLock(), ProgressTracking::GetCriteriaIndex("Scout01"));
    ASSERT_EQ(stable.GetNumLoadouts(), 1);
    EXPECT_EQ(stable.GetLoadout(0)->GetName(), "Loadout 1");
    EXPECT_EQ(stable.GetLoadout(0)->GetNumGrubs(), 4);
    EXPECT_EQ(stable.GetCurrentLoadout(), 0);
    EXPECT_EQ(stable.GetAppearance().m_FortGID, "Fort01");
    EXPECT_EQ(stable.GetAppearance().m_VictoryDanceAnimGID, "Victory1");

    // The fixture never initialises gamer 0, so the read has to say no.
    UserStableData none;
    EXPECT_FALSE(SaveGameHelper::ReadStable(0, none));
}

// Each row: a save holding some loadouts, a stable of another number
// written over it; everything written reads back, and the save's list has
// exactly the stable's loadouts.
TEST_F(StableSave, WrittenStablesReadBackWhateverTheSaveHeld)
{
    struct Case
    {
        uint32_t uBefore, uAfter;
    } cases[] = {{5, 3}, {3, 5}, {1, 0}, {2, 10}};
    // The save is not reset between rows: each starts from what the last one wrote, so the fourth
    // begins with the empty list left by {1, 0}.
    for (const Case& c : cases)
    {
        UserStableData stable = Read();
        stable.RemoveAllLoadouts();
        for (uint32_t l = 0; l < c.uBefore; ++l)
            stable.AddLoadout(Loadout("Before " + std::to_string(l), {uint8_t(l), 1, 2, 3}));
        SaveGameHelper::WriteStable(kGamer, stable);
        ASSERT_EQ(SaveGameHelper::GetListCount(kGamer, "LoadoutList"), c.uBefore);

        stable.RemoveAllLoadouts();
        for (uint32_t l = 0; l < c.uAfter; ++l)
        {
            // Sizes cycle through one to four lines and the slots step by three, wrapping at 16.
            // Loadout 5 gets slots 5 and 8; loadout 7 gets 7, 10, 13 and 0.
            std::vector<uint8_t> slots;
            for (uint32_t g = 0; g <= l % 4; ++g)
                slots.push_back(uint8_t((l + g * 3) % 16));
            stable.AddLoadout(Loadout("After " + std::to_string(l), slots));
        }
        // With no loadouts, uAfter - 1 would wrap round to 4294967295, so the current loadout is
        // left alone.
        if (c.uAfter > 0)
            stable.SetCurrentLoadout(c.uAfter - 1);
        // The two escaped bytes are one accented letter in UTF-8, so the names also test text
        // beyond ASCII. Multiplying by 7 keeps each name distinct, from 0 to 105, and a grub read
        // into the wrong place would show.
        for (uint32_t u = 0; u < kMaxGrubsPerStable; ++u)
            stable.GetGrub(u)->SetName(("Grub \xC3\xA9 " + std::to_string(u * 7)).c_str());
        for (uint32_t u = 0; u < UserTeamAppearance::kNumNames; ++u)
            stable.GetAppearance().Name(u) = ("Look" + std::to_string(u)).c_str();
        SaveGameHelper::WriteStable(kGamer, stable);
        EXPECT_EQ(SaveGameHelper::GetListCount(kGamer, "LoadoutList"), c.uAfter);

        AssertCatcher reports;
        const UserStableData back = Read();
        EXPECT_EQ(reports.Count(), 0u) << c.uBefore << " then " << c.uAfter;
        for (uint32_t u = 0; u < kMaxGrubsPerStable; ++u)
        {
            EXPECT_EQ(back.GetGrub(u)->GetName(), stable.GetGrub(u)->GetName());
            EXPECT_EQ(back.GetGrub(u)->GetClass(), stable.GetGrub(u)->GetClass());
        }
        // Has to stop the test on a mismatch, because the loop below indexes the loadouts read
        // back by the count written. The grub count inside the loop is asserted for the same
        // reason.
        ASSERT_EQ(back.GetNumLoadouts(), c.uAfter);
        for (uint32_t l = 0; l < c.uAfter; ++l)
        {
            const UserStableLoadout& a = *stable.GetLoadout(l);
            const UserStableLoadout& b = *back.GetLoadout(l);
            EXPECT_EQ(b.GetName(), a.GetName());
            ASSERT_EQ(b.GetNumGrubs(), a.GetNumGrubs()) << "loadout " << l;
            for (uint32_t g = 0; g < a.GetNumGrubs(); ++g)
                EXPECT_EQ(b.GetGrub(g)->GetStableSlot(), a.GetGrub(g)->GetStableSlot());
        }
        EXPECT_EQ(back.GetCurrentLoadout(), stable.GetCurrentLoadout());
        for (uint32_t u = 0; u < UserTeamAppearance::kNumNames; ++u)
            EXPECT_EQ(back.GetAppearance().Name(u), stable.GetAppearance().Name(u));
        // And the save still makes a main file that reads back.
        std::string text;
        ASSERT_EQ(SaveData::WriteMainFile(kGamer, text), S_OK);
        EXPECT_EQ(SaveData::ReadMainFile(kGamer, text.data(), uint32_t(text.size())), S_OK);
    }
}

TEST_F(StableSave, MadeUpNamesReplaceEveryTitleAndKeepTheClasses)
{
    std::vector<std::string> tweaks;
    for (uint32_t u = 0; u < kMaxGrubsPerStable; ++u)
    {
        // Each cloned entry is the test's to release, and the reference is copied into a string
        // before that happens.
        Datum* pEntry = SaveGameHelper::CloneListEntry(kGamer, u, "GrubList");
        tweaks.push_back(std::string(SaveGameHelper::GetTweakRef(pEntry)));
        pEntry->Release();
    }
    QorPtr<GrubNameGenerator> pNames = new GrubNameGenerator;
    // Two names for sixteen grubs means repeats are certain, so the check below accepts either
    // name for any grub.
    ASSERT_TRUE(pNames->Init("Nib,Nob", 3));
    GrubNameGenerator::SetShared(pNames.Get());
    SaveGameHelper::RandomiseGrubNames(kGamer);
    // Dropping the shared generator here is what sets up the last call of the test, which runs
    // with no names to draw from.
    GrubNameGenerator::ReleaseShared();
    for (uint32_t u = 0; u < kMaxGrubsPerStable; ++u)
    {
        Datum* pEntry = SaveGameHelper::CloneListEntry(kGamer, u, "GrubList");
        const std::string title(SaveGameHelper::GetGrubTitle(pEntry));
        EXPECT_TRUE(title == "Nib" || title == "Nob") << title;
        EXPECT_EQ(std::string(SaveGameHelper::GetTweakRef(pEntry)), tweaks[u]);
        pEntry->Release();
    }
    // Without names to give, a grub keeps its own.
    SaveGameHelper::RandomiseGrubNames(kGamer);
    EXPECT_NE(std::string(Read().GetGrub(0)->GetName()), "");
}

// Each row damages the save one way: the stable read is smaller, never
// broken, and the fault is reported.
TEST_F(StableSave, DamagedSavesGiveASmallerStableWithAReport)
{
    // Reaches the first loadout's own GrubList, not the stable's list of the same name. The value
    // goes in as text, so a row can store something that is no number. There are no null checks:
    // the initial data must hold a loadout with that line.
    auto setLine = [](Datum* pMain, uint32_t uLine, const char* pszValue) {
        Datum* pLine = pMain->Find("LoadoutList")->GetChild(0)->Find("GrubList")->GetChild(int32_t(uLine));
        pLine->SetValueText(pszValue);
    };
    struct Case
    {
        const char* pszRow;
        std::function<void(Datum*)> damage;
        std::function<void(const UserStableData&)> check;
        // Part of the failed condition's text that must be among the reports; null leaves the
        // reports unchecked.
        const char* pszReport;
    } cases[] = {
        {"a class entry the stable file lacks",
         [](Datum* p) { Script::SetText(p->Find("GrubList")->GetChild(2), "TweakRef", "Nobody07"); },
         [](const UserStableData& s) {
             EXPECT_EQ(s.GetGrub(2)->GetName(), "Soldier 3") << "the name stays the player's";
             EXPECT_EQ(s.GetGrub(2)->GetClass(), "");
             EXPECT_EQ(s.GetGrub(3)->GetClass(), "Soldier");
         },
         "Child != 0"},
        {"a loadout line of 16", [&](Datum* p) { setLine(p, 1, "16"); },
         [](const UserStableData& s) {
             // The bad line is dropped and the later ones close up, so index 1 now holds slot 2,
             // which stood at index 2 before.
             ASSERT_EQ(s.GetLoadout(0)->GetNumGrubs(), 3);
             EXPECT_EQ(s.GetLoadout(0)->GetGrub(1)->GetStableSlot(), 2);
         },
         "Slot < kMaxGrubsPerStable"},
        {"a loadout line of 4294967295", [&](Datum* p) { setLine(p, 0, "4294967295"); },
         [](const UserStableData& s) { EXPECT_EQ(s.GetLoadout(0)->GetNumGrubs(), 3); }, "Slot < kMaxGrubsPerStable"},
        {"a loadout line that is no number", [&](Datum* p) { setLine(p, 3, "three"); },
         [](const UserStableData& s) { EXPECT_EQ(s.GetLoadout(0)->GetNumGrubs(), 3); }, "Slot < kMaxGrubsPerStable"},
        {"a fifth loadout line",
         [](Datum* p) { Script::AddNumber(p->Find("LoadoutList")->GetChild(0)->Find("GrubList"), "Grub", 9); },
         [](const UserStableData& s) { EXPECT_EQ(s.GetLoadout(0)->GetNumGrubs(), 4); },
         "m_NumGrubs < kMaxGrubsPerLoadout"},
        {"a seventeenth grub",
         [](Datum* p) {
             // Lands at index 16, just past the last valid slot, and must not push out or
             // overwrite grub 15.
             Datum* pGrub = Datum::Add(p->Find("GrubList"), "Grub", "");
             Datum::Add(pGrub, "GrubTitle", "Extra");
             Datum::Add(pGrub, "TweakRef", "Soldier01");
         },
         [](const UserStableData& s) { EXPECT_EQ(s.GetGrub(15)->GetName(), "Scientist 4"); },
         "Slot < kMaxGrubsPerStable"},
        {"a current loadout past the list", [](Datum* p) { Script::SetNumber(p, "CurrentLoadout", 7u); },
         [](const UserStableData& s) { EXPECT_EQ(s.GetCurrentLoadout(), 0); }, "CurrentLoadout < m_NumLoadouts"},
        {"a loadout without lines",
         [](Datum* p) { p->Find("LoadoutList")->GetChild(0)->RemoveChild("GrubList"); },
         [](const UserStableData& s) {
             // The loadout itself still counts, only with no grubs in it.
             ASSERT_EQ(s.GetNumLoadouts(), 1);
             EXPECT_EQ(s.GetLoadout(0)->GetNumGrubs(), 0);
         },
         nullptr},
    };
    for (const Case& c : cases)
    {
        // Removing and initialising kGamer again gives each row fresh data, so damage doesn't add
        // up from row to row. The second gamer is there first and leaves last, so the save is
        // never without one.
        ASSERT_TRUE(SaveGame::InitialiseGamer(kGamer + 1));
        SaveData::RemoveGamer(kGamer);
        ASSERT_TRUE(SaveGame::InitialiseGamer(kGamer));
        SaveData::RemoveGamer(kGamer + 1);
        EditMain(c.damage);
        // Starts after the edit, so the reports come from reading the damaged save and not from
        // making the damage.
        AssertCatcher reports;
        const UserStableData stable = Read();
        // Puts the row's name on failures inside the check, which doesn't know its row. An ASSERT
        // there ends only the check, and the loop carries on.
        SCOPED_TRACE(c.pszRow);
        c.check(stable);
        if (c.pszReport)
        {
            EXPECT_TRUE(reports.Saw(c.pszReport)) << c.pszRow;
        }
    }
}
} // namespace StableSaveTest

// The save tree, its stored block, its version upgrades, the field
// accessors and progress tracking, over the project's initial save data
// and progress locks.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "grubs/PlayerData/ProgressTrackerImpl.h"
#include "grubs/PlayerData/ProgressTracking.h"
#include "grubs/PlayerData/SaveBlock.h"
#include "grubs/PlayerData/SaveData.h"
#include "grubs/PlayerData/SaveGameHelper.h"
#include "grubs/framework/GameOptions.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "support/AssertCatcher.h"
#include "support/ScriptsRoot.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

using Script::Datum;

namespace SaveDataTest
{
constexpr uint64_t kGamer = 0x1234567890ull;

// The save tree started with one gamer of the initial data, "scripts:" a
// folder holding the project's InitSave.txt.
struct SaveFixture : ::testing::Test
{
    TempDir dir;
    std::string init = dir.Write("InitSave.txt", ReadFile(QOR_INIT_SAVE));
    ScriptsRoot root{dir.Path().string()};
    void SetUp() override
    {
        SaveGame::StartUp();
        ASSERT_TRUE(SaveGame::InitialiseGamer(kGamer));
    }
    void TearDown() override { SaveGame::ShutDown(); }
    static std::string ReadFile(const char* pszPath)
    {
        TempDir none;
        (void)none;
        FILE* p = std::fopen(pszPath, "rb");
        std::string text;
        if (!p)
            return text;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), p)) > 0;)
            text.append(buffer, n);
        std::fclose(p);
        return text;
    }
    static std::string MainText(uint64_t uGamer = kGamer)
    {
        std::string text;
        EXPECT_EQ(SaveData::WriteMainFile(uGamer, text), S_OK);
        return text;
    }
};

// The block: the largest text fills exactly 307,200 bytes with zero fill,
// the check and the length; one byte more is refused.
TEST(SaveBlock, TheLargestTextFitsAndOneMoreIsRefused)
{
    std::string block;
    const std::string text(SaveBlock::kMaxText, 'x');
    ASSERT_EQ(SaveBlock::kMaxText, 307067u);
    ASSERT_TRUE(SaveBlock::Build(text, block));
    ASSERT_EQ(block.size(), 307200u);
    EXPECT_EQ(block.compare(0, text.size(), text), 0);
    EXPECT_EQ(block.find_first_not_of('\0', text.size()), 307188u) << "zero fill up to the check";
    EXPECT_EQ(block.compare(307188, 4, "QSV1"), 0);
    const uint32_t uLength = static_cast<uint8_t>(block[307196]) | static_cast<uint8_t>(block[307197]) << 8 |
                             static_cast<uint8_t>(block[307198]) << 16 | static_cast<uint8_t>(block[307199]) << 24;
    EXPECT_EQ(uLength, 307067u);
    const SaveBlock::ReadResult read = SaveBlock::Read(block.data(), static_cast<uint32_t>(block.size()));
    EXPECT_EQ(read.eResult, SaveBlock::kRead_Ok);
    EXPECT_EQ(read.uLength, 307067u);
    EXPECT_TRUE(read.bChecked);
    std::string refused = "untouched";
    EXPECT_FALSE(SaveBlock::Build(std::string(307068, 'x'), refused));
    EXPECT_EQ(refused, "untouched");
}

// Damaged blocks, one row each: every one is refused with its reason; a
// dirty fill byte still reads (with the flag for the warning), and a block
// written without the check reads too.
TEST(SaveBlock, DamagedBlocksAreRefusedWithTheirReason)
{
    const std::string text = "MainFile = { VersionName = \"mercury\"; MainData; SlotList; }";
    std::string good;
    ASSERT_TRUE(SaveBlock::Build(text, good));
    auto flip = [&](size_t at) {
        std::string b = good;
        b[at] = static_cast<char>(b[at] ^ 0x20);
        return b;
    };
    auto length = [&](uint32_t u) {
        std::string b = good;
        for (int i = 0; i < 4; ++i)
            b[307196 + i] = static_cast<char>(u >> (8 * i));
        return b;
    };
    const uint32_t n = static_cast<uint32_t>(text.size());
    struct Case
    {
        const char* pszRow;
        std::string bytes;
        SaveBlock::eRead eExpected;
    } cases[] = {
        {"empty", "", SaveBlock::kRead_WrongSize},
        {"3 bytes", good.substr(0, 3), SaveBlock::kRead_WrongSize},
        {"4 bytes", good.substr(0, 4), SaveBlock::kRead_WrongSize},
        {"307196 bytes", good.substr(0, 307196), SaveBlock::kRead_WrongSize},
        {"307199 bytes", good.substr(0, 307199), SaveBlock::kRead_WrongSize},
        {"length 307197", length(307197), SaveBlock::kRead_BadLength},
        {"length n + 1", length(n + 1), SaveBlock::kRead_BadCheck},
        {"first text byte", flip(0), SaveBlock::kRead_BadCheck},
        {"middle text byte", flip(n / 2), SaveBlock::kRead_BadCheck},
        {"last text byte", flip(n - 1), SaveBlock::kRead_BadCheck},
        {"mark byte", flip(307189), SaveBlock::kRead_BadCheck},
        {"crc byte", flip(307194), SaveBlock::kRead_BadCheck},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SaveBlock::Read(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())).eResult, c.eExpected)
            << c.pszRow;
    std::string unchecked = good;
    std::memset(unchecked.data() + 307188, 0, 8);
    auto dirtyUnchecked = [&](size_t at) {
        std::string b = unchecked;
        b[at] = 1;
        return b;
    };
    // The fill runs from the text's end to the mark: a stray byte anywhere
    // in it, its first and last included, is seen, and a text byte is not
    // fill (a block without the check keeps its check field zero, or it
    // would read as a checked block with a bad check).
    struct FillCase
    {
        const char* pszRow;
        std::string bytes;
        bool bChecked, bDirty;
    } fills[] = {
        {"clean", good, true, false},
        {"first fill byte", flip(n), true, true},
        {"middle fill byte", flip(n + 100), true, true},
        {"last fill byte", flip(307187), true, true},
        {"unchecked, clean", unchecked, false, false},
        {"unchecked, first fill byte", dirtyUnchecked(n), false, true},
        {"unchecked, last text byte", dirtyUnchecked(n - 1), false, false},
        {"unchecked, last byte before the check field", dirtyUnchecked(307187), false, true},
    };
    for (const FillCase& c : fills)
    {
        const SaveBlock::ReadResult read = SaveBlock::Read(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        EXPECT_EQ(read.eResult, SaveBlock::kRead_Ok) << c.pszRow;
        EXPECT_EQ(read.bChecked, c.bChecked) << c.pszRow;
        EXPECT_EQ(read.bDirtyFill, c.bDirty) << c.pszRow;
        EXPECT_EQ(read.uLength, n) << c.pszRow;
    }
}

// The initial data holds every required key: each accessor reads its
// value; a fresh gamer counts as changed, a loaded file does not, and the
// text comparison sees changes the digest's separator-less feed misses.
TEST_F(SaveFixture, InitialDataReadsBackAndChangesAreSeen)
{
    EXPECT_EQ(SaveGameHelper::GetListCount(kGamer, "GrubList"), 16u);
    Datum* pGrub = SaveGameHelper::CloneListEntry(kGamer, 4, "GrubList");
    ASSERT_NE(pGrub, nullptr);
    EXPECT_STREQ(SaveGameHelper::GetTweakRef(pGrub), "Scout01");
    pGrub->Release();
    EXPECT_EQ(SaveGameHelper::GetCurrentLoadout(kGamer), 0u);
    EXPECT_STREQ(SaveGameHelper::GetAppearance(kGamer, "FortGID"), "Fort01");
    EXPECT_EQ(SaveGameHelper::GetMouseSensitivity(kGamer), 1.0f);
    EXPECT_EQ(SaveGameHelper::GetVolume(kGamer, "MusicVolume"), 1.0f);
    EXPECT_FALSE(SaveGameHelper::IsIntroCompleted(kGamer));
    EXPECT_TRUE(SaveData::IsMainDataChanged(kGamer)) << "a new gamer has never been saved";

    const std::string text = MainText();
    ASSERT_EQ(SaveData::ReadMainFile(kGamer, text.data(), static_cast<uint32_t>(text.size())), S_OK);
    EXPECT_FALSE(SaveData::IsMainDataChanged(kGamer, &text));
    SaveGameHelper::SetCreditsEarned(kGamer, 7);
    EXPECT_TRUE(SaveData::IsMainDataChanged(kGamer));
    SaveData::UpdateMainDigest(kGamer, true);
    EXPECT_FALSE(SaveData::IsMainDataChanged(kGamer)) << "the digest alone";
    const std::string now = MainText();
    EXPECT_TRUE(SaveData::IsMainDataChanged(kGamer, &now)) << "but the text differs from the loaded one";

    // "Fort12 = 3" and "Fort1 = 23" feed the same bytes to the digest.
    ASSERT_EQ(SaveGameHelper::SetFortCount(kGamer, "Fort12", 3), S_OK);
    const std::string before = MainText();
    SaveData::MarkSaved(kGamer, SaveData::DigestMainData(kGamer), before);
    Datum* pMain = SaveGame::CloneMainData(kGamer);
    pMain->GetChild("FortsUsedList")->RemoveChild("Fort12");
    Script::AddNumber(pMain->GetChild("FortsUsedList"), "Fort1", 23);
    SaveData::SetMainData(kGamer, pMain);
    pMain->Release();
    EXPECT_EQ(SaveData::DigestMainData(kGamer), SaveData::GetStoredDigest(kGamer));
    const std::string after = MainText();
    EXPECT_TRUE(SaveData::IsMainDataChanged(kGamer, &after));
}

// Versions: "noodle" passes all three upgrades, "platinum" gains
// "MicMode", "micmode" loses its binder, "MERCURY" runs nothing, and an
// unknown version or a file of another shape changes nothing.
TEST_F(SaveFixture, OldVersionsUpgradeAndUnknownOnesChangeNothing)
{
    auto file = [](const char* pszVersion, const char* pszMain) {
        return std::string("MainFile = { VersionName = \"") + pszVersion + "\"; MainData = { " + pszMain +
               " } SlotList = { Slot = \"a\"; } }";
    };
    struct Case
    {
        const char* pszVersion;
        const char* pszMain;
        int32_t nBinderChildren; // -1: no "Binder"
        bool bMicMode;
    } cases[] = {
        {"noodle", "Binder = { Key = 1; Key = 2; } ProgressLocks;", 0, true},
        {"platinum", "ProgressLocks;", -1, true},
        {"micmode", "Binder = { Key = 1; } MicMode = 3; ProgressLocks;", 0, true},
        {"MERCURY", "Binder = { Key = 1; } ProgressLocks;", 1, false},
    };
    for (const Case& c : cases)
    {
        const std::string text = file(c.pszVersion, c.pszMain);
        ASSERT_EQ(SaveData::ReadMainFile(kGamer, text.data(), static_cast<uint32_t>(text.size())), S_OK) << c.pszVersion;
        const Datum* pMain = SaveData::GetMainData(kGamer);
        const Datum* pBinder = pMain->GetChild("Binder");
        EXPECT_EQ(pBinder ? pBinder->GetCount() : -1, c.nBinderChildren) << c.pszVersion;
        EXPECT_EQ(pMain->GetChild("MicMode") != nullptr, c.bMicMode) << c.pszVersion;
        EXPECT_EQ(SaveData::GetSlotList(kGamer)->GetCount(), 1);
    }
    const std::string kept = MainText();
    AssertCatcher asserts;
    for (const std::string& bad : {file("venus", "ProgressLocks;"), std::string("NotMain = { VersionName = \"mercury\"; MainData; SlotList; }"),
                                   std::string("MainFile = { VersionName = \"mercury\"; MainData; }"), std::string("MainFile = {")})
    {
        EXPECT_NE(SaveData::ReadMainFile(kGamer, bad.data(), static_cast<uint32_t>(bad.size())), S_OK) << bad;
        EXPECT_EQ(MainText(), kept) << bad;
    }
}

// The accessors' cases, and a write group storing once.
TEST_F(SaveFixture, AccessorsKeepTheirRules)
{
    // A changed value replaces the stored one (one entry).
    SaveGameHelper::SetSystemSpec(kGamer, "Cpu", "first");
    SaveGameHelper::SetSystemSpec(kGamer, "Cpu", "second");
    EXPECT_STREQ(SaveGameHelper::GetSystemSpec(kGamer, "Cpu"), "second");
    SaveGameHelper::SetSystemSpec(kGamer, "Cpu", "second");
    EXPECT_STREQ(SaveGameHelper::GetSystemSpec(kGamer, "Cpu"), "second");
    EXPECT_EQ(SaveData::GetMainData(kGamer)->GetChild("SystemSpecs")->GetCount(), 1);
    SaveGameHelper::UnlockAchievement(kGamer, "Winner");
    SaveGameHelper::UnlockAchievement(kGamer, "Winner");
    EXPECT_TRUE(SaveGameHelper::IsAchievementUnlocked(kGamer, "Winner"));
    EXPECT_EQ(SaveData::GetMainData(kGamer)->GetChild("Achievements")->GetCount(), 1);
    SaveGameHelper::AddRivalMet(kGamer, 0x100000002ull);
    SaveGameHelper::AddRivalMet(kGamer, 0x100000002ull);
    EXPECT_EQ(SaveGameHelper::GetRivalsMet(kGamer), 1u);
    for (uint64_t u = 0; u < 45; ++u)
        SaveGameHelper::AddRivalMet(kGamer, 1000 + u);
    EXPECT_EQ(SaveGameHelper::GetRivalsMet(kGamer), 40u) << "no 41st";
    SaveGameHelper::SetListCount(kGamer, 5, "CampaignList", "Campaign");
    SaveGameHelper::SetListCount(kGamer, 3, "CampaignList", "Campaign");
    EXPECT_EQ(SaveGameHelper::GetListCount(kGamer, "CampaignList"), 3u);
    SaveGameHelper::SetListCount(kGamer, 0, "CampaignList", "Campaign");
    SaveGameHelper::SetCampaignCompletion(kGamer, "Campaign01", 10);
    SaveGameHelper::SetCampaignCompletion(kGamer, "Campaign01", 20);
    EXPECT_EQ(SaveGameHelper::GetListCount(kGamer, "CampaignList"), 1u);
    EXPECT_EQ(SaveGameHelper::FindCampaignEntry(kGamer, "Campaign01"), 20u);
    uint32_t uValue = 9;
    EXPECT_EQ(SaveGameHelper::GetCounter(kGamer, "Retries_Campaign01", &uValue), E_FAIL);
    EXPECT_EQ(uValue, 0u);
    EXPECT_EQ(SaveGameHelper::SetCounter(kGamer, "Retries_Campaign01", 4), S_OK);
    EXPECT_EQ(SaveGameHelper::GetCounter(kGamer, "Retries_Campaign01", &uValue), S_OK);
    EXPECT_EQ(uValue, 4u);
    // A key that is no identifier is refused and leaves the data savable.
    EXPECT_EQ(SaveGameHelper::SetCounter(kGamer, "Bad key", 1), E_FAIL);
    EXPECT_EQ(SaveGameHelper::SetFortCount(kGamer, "a.b", 1), E_FAIL);
    std::string text;
    EXPECT_EQ(SaveData::WriteMainFile(kGamer, text), S_OK);

    // A write group stores once at its end, and nothing when abandoned.
    const Datum* pBefore = SaveData::GetMainData(kGamer);
    {
        SaveGameHelper::WriteGroup group(kGamer);
        SaveGameHelper::SetCreditsSpent(kGamer, 5);
        SaveGameHelper::SetMicMode(kGamer, 2);
        EXPECT_EQ(SaveData::GetMainData(kGamer), pBefore) << "nothing stored yet";
        EXPECT_EQ(SaveGameHelper::GetMicMode(kGamer), 2u) << "the group reads its own writes";
    }
    EXPECT_NE(SaveData::GetMainData(kGamer), pBefore);
    EXPECT_EQ(SaveGameHelper::GetCreditsSpent(kGamer), 5u);
    {
        SaveGameHelper::WriteGroup group(kGamer);
        SaveGameHelper::SetMicMode(kGamer, 7);
        group.Abandon();
    }
    EXPECT_EQ(SaveGameHelper::GetMicMode(kGamer), 2u);
}

// Progress over the project's locks: indices, the empty gamer, the quests,
// a cycle, stored states and CompleteAll.
struct ProgressFixture : SaveFixture
{
    Datum* pGroup = nullptr;
    void SetUp() override
    {
        SaveFixture::SetUp();
        GameOptions::Init();
        ProgressTracking::Initialise();
        const std::string text = ReadFile(QOR_PROGRESS_LOCKS);
        Datum* pFile = Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), "ProgressLocks");
        ASSERT_NE(pFile, nullptr);
        pGroup = Datum::Clone(pFile->GetChild("ProgressLocks"), true);
        pFile->Release();
    }
    void TearDown() override
    {
        if (pGroup)
            pGroup->Release();
        ProgressTracking::Shutdown();
        GameOptions::Term();
        SaveFixture::TearDown();
    }
    // A tracker over the project's group (the resource-group manager is
    // not part of these tests).
    QorPtr<ProgressTracking::ProgressTrackerImpl> Tracker(uint64_t uGamer = kGamer)
    {
        QorPtr<ProgressTracking::ProgressTrackerImpl> p;
        {
            AssertCatcher noManager;
            p = new ProgressTracking::ProgressTrackerImpl(uGamer);
        }
        p->ReadGroup(pGroup);
        return p;
    }
};

TEST_F(ProgressFixture, IndicesQuestsStatesAndCompleteAll)
{
    using namespace ProgressTracking;
    EXPECT_EQ(GetCriteriaIndex("Campaign01"), 3u);
    EXPECT_EQ(GetCriteriaIndex("Scout01"), 95u);
    EXPECT_EQ(GetCriteriaIndex("MarsPerfect"), 108u);
    EXPECT_EQ(GetCriteriaIndex("NewOne"), 109u);
    EXPECT_EQ(GetCriteriaIndex("NewTwo"), 110u);
    EXPECT_EQ(GetCriteriaIndex("NewOne"), 109u);
    for (uint32_t u = 0; u <= 108; ++u)
        EXPECT_EQ(GetTracker(uint64_t(0))->IsComplete(u), u == NO_LOCK) << u;

    QorPtr<ProgressTrackerImpl> t = Tracker();
    EXPECT_GE(t->GetRecordCount(), 109u);
    const uint32_t uAllCampaign = GetCriteriaIndex("AllCampaign");
    const uint32_t uAllSingle = GetCriteriaIndex("AllSinglePlayer");
    EXPECT_FALSE(t->IsComplete(uAllCampaign));
    t->Complete(uAllCampaign);
    EXPECT_TRUE(t->IsComplete(uAllCampaign));
    EXPECT_TRUE(t->IsSeekingAttention(uAllCampaign));
    uint32_t uState = 0;
    EXPECT_EQ(SaveGameHelper::GetProgressLock(kGamer, "Campaign50", &uState), S_OK);
    EXPECT_EQ(uState, 3u) << "each required objective stored";
    t->Acknowledge(uAllCampaign);
    EXPECT_EQ(SaveGameHelper::GetProgressLock(kGamer, "AllCampaign", &uState), S_OK);
    EXPECT_EQ(uState, 3u);
    EXPECT_FALSE(t->IsComplete(uAllSingle));

    // States 1, 2 and 3 survive a reload of the tracker.
    SaveGameHelper::SetProgressLock(kGamer, "Puzzle01", 1);
    SaveGameHelper::SetProgressLock(kGamer, "AllPuzzles", 2);
    QorPtr<ProgressTrackerImpl> again = Tracker();
    EXPECT_FALSE(again->IsComplete(GetCriteriaIndex("Puzzle01")));
    EXPECT_TRUE(again->IsSeekingAttention(GetCriteriaIndex("AllPuzzles"))) << "a stored 2 completes a quest";
    EXPECT_TRUE(again->IsComplete(uAllCampaign));
    EXPECT_FALSE(again->IsSeekingAttention(uAllCampaign));

    // A stored value above 3 leaves the objective locked.
    {
        AssertCatcher corrupt;
        SaveGameHelper::SetProgressLock(kGamer, "Scout01", 4);
        EXPECT_FALSE(Tracker()->IsComplete(95));
        EXPECT_TRUE(corrupt.Saw("Saved Progress Data seems to be corrupt"));
    }

    // CompleteAll: everything but NEVER_UNLOCKED, stored as 3 in one
    // store, so a new tracker finds every named criterion complete.
    QorPtr<ProgressTrackerImpl> all = Tracker();
    const Datum* pBefore = SaveData::GetMainData(kGamer);
    all->CompleteAll();
    EXPECT_NE(SaveData::GetMainData(kGamer), pBefore);
    for (uint32_t u = 0; u <= 108; ++u)
        EXPECT_EQ(all->IsComplete(u), u != NEVER_UNLOCKED) << u;
    QorPtr<ProgressTrackerImpl> reloaded = Tracker();
    for (uint32_t u = 3; u <= 108; ++u)
        EXPECT_TRUE(reloaded->IsComplete(u)) << u;
    EXPECT_EQ(SaveGameHelper::GetProgressLock(kGamer, "MarsPerfect", &uState), S_OK);
    EXPECT_EQ(uState, 3u);
    EXPECT_EQ(SaveGameHelper::GetProgressLock(kGamer, "NEVER_UNLOCKED", &uState), S_OK);
    EXPECT_EQ(uState, 0u);

    // "IgnoreLocks" (read again when the options change) completes all but
    // NEVER_UNLOCKED for an empty gamer too.
    EXPECT_FALSE(GetTracker(uint64_t(0))->IsComplete(3));
    GameOptions::SetTrue("IgnoreLocks");
    for (uint32_t u = 0; u <= 108; ++u)
        EXPECT_EQ(GetTracker(uint64_t(7))->IsComplete(u), u != NEVER_UNLOCKED) << u;
}

// A two-quest cycle counts as incomplete instead of descending forever,
// and a quest without "Criteria" has no requirements.
TEST_F(ProgressFixture, CyclesAreIncompleteAndBareQuestsHaveNoRequirements)
{
    const char kLocks[] = "G = { Quest = { Name = \"LoopA\"; Criteria = { c = \"LoopB\"; } } "
                          "Quest = { Name = \"LoopB\"; Criteria = { c = \"LoopA\"; } } Quest = { Name = \"Bare\"; } }";
    Datum* pLoop = Datum::LoadText(kLocks, sizeof(kLocks) - 1, "locks");
    ASSERT_NE(pLoop, nullptr);
    QorPtr<ProgressTracking::ProgressTrackerImpl> t = Tracker();
    t->ReadGroup(pLoop);
    pLoop->Release();
    EXPECT_FALSE(t->IsComplete(ProgressTracking::GetCriteriaIndex("LoopA")));
    EXPECT_FALSE(t->IsComplete(ProgressTracking::GetCriteriaIndex("Bare")));
    t->Complete(ProgressTracking::GetCriteriaIndex("Bare"));
    EXPECT_TRUE(t->IsComplete(ProgressTracking::GetCriteriaIndex("Bare")));
}
} // namespace SaveDataTest

// The save manager against the local platform target: each gamer's data
// goes through the file requests into the target's folder and comes back;
// damaged, cut-short and unanswered files lose nothing that was saved. Over
// the online target, a save its service refuses loses nothing either.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/code/shared/xplatform/PlatformTestSupport.h"
#include "game/code/shared/xplatform/Targ/Mswin/Steam/SteamTestSupport.h"
#include "grubs/Match/RoundLogicHooksChain.h"
#include "grubs/Match/SchemeMan.h"
#include "grubs/PlayerData/Achievements.h"
#include "grubs/PlayerData/PlayerDataLinks.h"
#include "grubs/PlayerData/ProgressTracking.h"
#include "grubs/PlayerData/SaveBlock.h"
#include "grubs/PlayerData/SaveData.h"
#include "grubs/PlayerData/SaveGameHelper.h"
#include "grubs/PlayerData/SaveGameMan.h"
#include "grubs/PlayerData/SaveGameStable.h"
#include "grubs/PlayerData/UserDataCache.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "platform/online/XServiceConnection.h"
#include "platform/online/XServiceLog.h"
#include "platform/online/XServiceReply.h"
#include "script/ScriptDatum.h"
#include "support/AssertCatcher.h"
#include "support/LogCapture.h"
#include "support/OnlineService.h"
#include "support/TempDir.h"
#include "xplatform/Impl/BridgeImpl.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/Impl/PortalImpl.h"
#include "xplatform/Impl/StorageImpl.h"
#include "xplatform/Targ/Mswin/Steam/SteamClient.h"

using namespace XPlatform;

namespace SaveGameManTest
{
constexpr uint64_t kGamer = 4096; // the local target's signed-in gamer
constexpr uint64_t kOther = 5000;

StorageImpl* g_pStorage = nullptr;
Storage TestStorage()
{
    return Storage(g_pStorage);
}

std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The text a stored block holds, empty when it is not a good block.
std::string BlockText(const std::string& block)
{
    const SaveBlock::ReadResult read = SaveBlock::Read(block.data(), static_cast<uint32_t>(block.size()));
    return read.eResult == SaveBlock::kRead_Ok ? block.substr(0, read.uLength) : std::string();
}

std::string Block(const std::string& text)
{
    std::string block;
    EXPECT_TRUE(SaveBlock::Build(text, block));
    return block;
}

std::string MainText(uint64_t uGamer = kGamer)
{
    std::string text;
    EXPECT_EQ(SaveData::WriteMainFile(uGamer, text), S_OK);
    return text;
}

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The platform with the local target keeping its files in "data", its
// gamer signed in and the storage open; "scripts:" holds the project's
// initial save data. The save tree, a resource-group manager (empty: the
// trackers read no locks) and the manager live as long as it does.
struct SaveWorld
{
    TempDir dir;
    std::filesystem::path dataDir;
    std::string scripts = PlatformTest::LocalScripts(dir.Path(), dataDir);
    bool bInit = CopyInitSave();
    PlatformTest::ProjectPlatform p{false, true, scripts};
    Handle<GamerImpl> signedIn = p.SignIn();
    Handle<StorageImpl> storage;
    Gamer gamer;
    ResourceGroupMan* pGroups = nullptr;
    SaveGameMan* pMan = nullptr;
    bool bReady = false;

    bool CopyInitSave() const
    {
        WriteBytes(std::filesystem::path(scripts) / "InitSave.txt", ReadBytes(QOR_INIT_SAVE));
        return true;
    }
    // The target's files in the folder given, else in "data" of its own.
    explicit SaveWorld(const std::filesystem::path& data = {}) : dataDir(data.empty() ? dir.Path() / "data" : data)
    {
        if (!signedIn || signedIn->GetGamerCode() != kGamer)
            return;
        storage = new StorageImpl;
        storage->Setup(p.portal.Get());
        storage->Open();
        if (!p.PumpUntil([&] { return storage->GetResult() != kResult_Pending; }) ||
            storage->GetResult() != kResult_Running)
            return;
        g_pStorage = storage.Get();
        SaveGameMan::SetStorageSource(&TestStorage);
        gamer = Gamer(signedIn.Get());
        pGroups = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
        pGroups->AddRef();
        SaveGame::StartUp();
        pMan = static_cast<SaveGameMan*>(SaveGameMan::QorCreate());
        pMan->AddRef();
        bReady = true;
    }
    ~SaveWorld()
    {
        if (pMan)
            pMan->Release();
        // Each load handed the gamer's stable to the user data cache.
        UserDataCache::RemoveAllUsers();
        SaveGame::ShutDown();
        if (pGroups)
            pGroups->Release();
        SaveGameMan::SetStorageSource(nullptr);
        g_pStorage = nullptr;
        if (signedIn)
            Target().SetFileAnswer(PersistLocal::kFile_Now);
        storage.Reset();
    }
    SaveWorld(const SaveWorld&) = delete;
    SaveWorld& operator=(const SaveWorld&) = delete;
    PersistLocal& Target() const
    {
        return *static_cast<PersistLocal*>(p.matron->GetSwitch()->GetTarget()->GetPersist().Get());
    }
    // One update of the manager, after the platform has delivered what the
    // target answered.
    void Update()
    {
        p.matron->Pump();
        pMan->LogicalUpdate(0);
    }
    // Updates until the manager is idle (the target answering meanwhile);
    // false when it is not within about three seconds.
    // Updates (about a millisecond apart) until the manager is idle: the
    // target's worker writes through the durable save, whose syncs take
    // their time on a busy disk; a minute without it fails.
    bool RunToIdle()
    {
        return UpdateWhile([&] { return !pMan->IsIdle(); });
    }
    template <class F>
    bool UpdateWhile(F busy)
    {
        const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (busy() && std::chrono::steady_clock::now() < stop)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Update();
        }
        return !busy();
    }
    // A number of updates, the target answering meanwhile.
    void Pump(int nUpdates)
    {
        for (int i = 0; i < nUpdates; ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Update();
        }
    }
    std::filesystem::path File(const char* pszName, uint64_t uGamer = kGamer) const
    {
        return dataDir / std::to_string(uGamer) / (std::string(pszName) + ".dat");
    }
    std::vector<std::string> Files(uint64_t uGamer = kGamer) const
    {
        std::vector<std::string> names;
        if (std::filesystem::is_directory(File("x", uGamer).parent_path()))
            for (const auto& entry : std::filesystem::directory_iterator(File("x", uGamer).parent_path()))
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // A gamer signing in: his initial data, then a load of his file.
    void SignIn(const Gamer& who, bool bSaveAfterLoad = true)
    {
        pMan->InitialiseGamerData(who);
        pMan->TriggerLoadGame(who, bSaveAfterLoad);
    }
    // He signs out and in again: the initial data, then his stored file.
    void SignInAgain(const Gamer& who, bool bSaveAfterLoad = true)
    {
        pMan->UnregisterGamer(who);
        SignIn(who, bSaveAfterLoad);
    }
    // A stored "MainData" with a change the initial data does not have
    // (mic mode 1), which a wrong save would lose.
    std::string StoreRealSave()
    {
        SignIn(gamer);
        EXPECT_TRUE(RunToIdle());
        SaveGameHelper::SetMicMode(kGamer, 1);
        pMan->TriggerSaveGame();
        EXPECT_TRUE(RunToIdle());
        const std::string stored = ReadBytes(File("MainData"));
        EXPECT_NE(BlockText(stored).find("MicMode = 1;"), std::string::npos);
        return stored;
    }
};

struct ManagerFixture : ::testing::Test, SaveWorld
{
    void SetUp() override { ASSERT_TRUE(bReady); }
};

// The first load finds no file and writes one; saving unchanged data sends
// nothing; a changed key is written again, and what was written (progress
// states among it) comes back on the next load.
TEST_F(ManagerFixture, AFirstLoadCreatesTheFileAndOnlyChangesAreWritten)
{
    SignIn(gamer);
    ASSERT_TRUE(RunToIdle());
    const std::string first = ReadBytes(File("MainData"));
    ASSERT_EQ(first.size(), SaveBlock::kFixedSaveSize);
    EXPECT_EQ(BlockText(first), MainText());
    EXPECT_TRUE(pMan->IsLoaded(gamer));

    const auto stamp = std::filesystem::last_write_time(File("MainData"));
    pMan->TriggerSaveGame();
    Update();
    EXPECT_TRUE(pMan->IsIdle()) << "nothing changed: no request";
    EXPECT_EQ(std::filesystem::last_write_time(File("MainData")), stamp);

    SaveGameHelper::SetMicMode(kGamer, 1);
    SaveGameHelper::SetProgressLock(kGamer, "Campaign01", 1);
    SaveGameHelper::SetProgressLock(kGamer, "Campaign02", 2);
    SaveGameHelper::SetProgressLock(kGamer, "Campaign03", 3);
    pMan->TriggerSaveGame();
    ASSERT_TRUE(RunToIdle());
    const std::string second = ReadBytes(File("MainData"));
    EXPECT_EQ(BlockText(second), MainText());
    EXPECT_NE(second, first);

    SignInAgain(gamer);
    EXPECT_EQ(SaveGameHelper::GetMicMode(kGamer), 0u) << "the initial data until the load answers";
    ASSERT_TRUE(RunToIdle());
    EXPECT_EQ(SaveGameHelper::GetMicMode(kGamer), 1u);
    for (const auto& [pszLock, uState] : {std::pair{"Campaign01", 1u}, {"Campaign02", 2u}, {"Campaign03", 3u}})
    {
        uint32_t uRead = 0;
        EXPECT_EQ(SaveGameHelper::GetProgressLock(kGamer, pszLock, &uRead), S_OK);
        EXPECT_EQ(uRead, uState) << pszLock;
    }
    EXPECT_EQ(ReadBytes(File("MainData")), second) << "a load writes nothing";
    EXPECT_EQ(Files(), std::vector<std::string>{"MainData.dat"});
}

// What the indicator was told, in order.
struct RecordingIndicator : SaveIndicator
{
    std::string shown;
    void Show(bool bShow) override { shown += bShow ? "1" : "0"; }
};

// What the stable screens change (the points a purchase spends and the
// class order it starts, a grub's new name, a new team, the uniform) is
// saved and comes back whole when a fresh manager, over a fresh save tree,
// loads the stored file.
TEST_F(ManagerFixture, TheStableScreensChangesComeBackThroughAFreshManager)
{
    SignIn(gamer);
    ASSERT_TRUE(RunToIdle());
    UserStableData stable;
    ASSERT_TRUE(SaveGameHelper::ReadStable(kGamer, stable));
    ASSERT_GT(stable.GetNumLoadouts(), 0u);
    SaveGameHelper::SetCreditsEarned(kGamer, 500);
    SaveGameHelper::SetCreditsSpent(kGamer, SaveGameHelper::GetCreditsSpent(kGamer) + 120);
    SaveGameHelper::SetClassUnlockOrder(kGamer, "Sco_Hea");
    stable.GetGrub(0)->SetName("Mended Name");
    UserStableLoadout team;
    team.SetName("Fresh Team");
    for (uint8_t u = 0; u < 3; ++u)
    {
        UserLoadoutGrub line;
        line.SetStableSlot(u);
        team.AddGrub(line);
    }
    const uint8_t uTeam = stable.AddLoadout(team);
    ASSERT_NE(uTeam, kNoLoadout);
    stable.GetAppearance().m_HeadAttachmentGID = "Hat02";
    stable.GetAppearance().m_EyesAttachmentGID = "";
    SaveGameHelper::WriteStable(kGamer, stable);
    const uint32_t uSpent = SaveGameHelper::GetCreditsSpent(kGamer);
    pMan->TriggerSaveGame();
    ASSERT_TRUE(RunToIdle());

    // A fresh manager and save tree: what is read is the stored file.
    pMan->Release();
    SaveGame::ShutDown();
    SaveGame::StartUp();
    pMan = static_cast<SaveGameMan*>(SaveGameMan::QorCreate());
    pMan->AddRef();
    SignIn(gamer);
    ASSERT_TRUE(RunToIdle());
    UserStableData loaded;
    ASSERT_TRUE(SaveGameHelper::ReadStable(kGamer, loaded));
    EXPECT_EQ(SaveGameHelper::GetCreditsEarned(kGamer), 500u);
    EXPECT_EQ(SaveGameHelper::GetCreditsSpent(kGamer), uSpent);
    EXPECT_STREQ(SaveGameHelper::GetClassUnlockOrder(kGamer), "Sco_Hea");
    EXPECT_STREQ(loaded.GetGrub(0)->GetName(), "Mended Name");
    ASSERT_EQ(loaded.GetNumLoadouts(), stable.GetNumLoadouts());
    const UserStableLoadout* pTeam = loaded.GetLoadout(uTeam);
    ASSERT_NE(pTeam, nullptr);
    EXPECT_STREQ(pTeam->GetName(), "Fresh Team");
    ASSERT_EQ(pTeam->GetNumGrubs(), 3u);
    for (uint8_t u = 0; u < 3; ++u)
        EXPECT_EQ(pTeam->GetGrub(u)->GetStableSlot(), u);
    EXPECT_STREQ(loaded.GetAppearance().m_HeadAttachmentGID, "Hat02");
    EXPECT_TRUE(loaded.GetAppearance().m_EyesAttachmentGID.IsEmpty());
    for (uint32_t u = 0; u < UserTeamAppearance::kNumNames; ++u)
        EXPECT_STREQ(loaded.GetAppearance().Name(u), stable.GetAppearance().Name(u)) << u;
}

// The indicator shows while the save is on its way; the update in which
// the save's answer arrives is not yet idle, the next one hides the
// indicator and is.
TEST_F(ManagerFixture, IdleComesOneUpdateAfterTheSavesAnswer)
{
    SignIn(gamer);
    ASSERT_TRUE(RunToIdle());
    RecordingIndicator indicator;
    pMan->SetIndicator(&indicator);
    SaveGameHelper::SetMicMode(kGamer, 2);
    pMan->TriggerSaveGame();
    Update();
    ASSERT_TRUE(pMan->IsSaving());
    EXPECT_EQ(indicator.shown, "");
    UpdateWhile([&] { return pMan->IsSaving(); });
    ASSERT_FALSE(pMan->IsSaving());
    EXPECT_FALSE(pMan->IsIdle());
    EXPECT_EQ(indicator.shown.find('0'), std::string::npos);
    EXPECT_FALSE(indicator.shown.empty());
    Update();
    EXPECT_TRUE(pMan->IsIdle());
    EXPECT_EQ(indicator.shown.back(), '0');
    pMan->SetIndicator(nullptr);
    EXPECT_NE(BlockText(ReadBytes(File("MainData"))).find("MicMode = 2;"), std::string::npos);
}

// Two changed gamers are written by two requests, in the order they were
// registered.
TEST_F(ManagerFixture, TwoGamersAreWrittenInTurnInRegistrationOrder)
{
    Handle<GamerImpl> second(new GamerImpl(p.portal.Get(), kOther, "Other", {}));
    const Gamer other(second.Get());
    SignIn(gamer);
    SignIn(other);
    ASSERT_TRUE(RunToIdle());
    EXPECT_EQ(ReadBytes(File("MainData", kOther)).size(), SaveBlock::kFixedSaveSize);

    SaveGameHelper::SetMicMode(kOther, 1);
    SaveGameHelper::SetMicMode(kGamer, 1);
    LogCapture log(true);
    pMan->TriggerSaveGame();
    int nRequests = 0;
    bool bWasSaving = false;
    UpdateWhile([&] {
        nRequests += pMan->IsSaving() && !bWasSaving;
        bWasSaving = pMan->IsSaving();
        return !pMan->IsIdle();
    });
    EXPECT_EQ(nRequests, 2);
    const size_t first = log.Text().find("\"MainData\" of gamer 4096 is written");
    const size_t then = log.Text().find("\"MainData\" of gamer 5000 is written");
    ASSERT_NE(first, std::string::npos) << log.Text();
    ASSERT_NE(then, std::string::npos) << log.Text();
    EXPECT_LT(first, then);
    EXPECT_EQ(BlockText(ReadBytes(File("MainData", kOther))), MainText(kOther));
    pMan->UnregisterGamer(other);
}

// Without a gamer in the save tree every trigger does nothing.
TEST_F(ManagerFixture, WithoutAGamerTriggersDoNothing)
{
    pMan->TriggerSaveGame();
    pMan->TriggerLoadGame(gamer, true);
    pMan->TriggerSaveGameOnBoot(gamer);
    pMan->ReEnableSaving(gamer, true);
    EXPECT_TRUE(pMan->IsIdle());
    Pump(20);
    EXPECT_TRUE(pMan->IsIdle());
    EXPECT_FALSE(pMan->IsSaveEnabled(gamer));
    EXPECT_TRUE(Files().empty());
}

// A load that failed or was never answered leaves the gamer with his
// initial data: however often a save is asked for, his stored file stays.
TEST_F(ManagerFixture, AFailedOrUnansweredLoadNeverWritesTheInitialDataOverASave)
{
    const std::string stored = StoreRealSave();
    const struct
    {
        const char* pszRow;
        PersistLocal::FileAnswer eAnswer;
        uint32_t uRequests;
    } cases[] = {
        {"enumeration failed", PersistLocal::kFile_Failed, PersistLocal::kRequest_Enum},
        {"load failed", PersistLocal::kFile_Failed, PersistLocal::kRequest_Load},
        {"enumeration unanswered", PersistLocal::kFile_Pending, PersistLocal::kRequest_Enum},
        {"load unanswered", PersistLocal::kFile_Pending, PersistLocal::kRequest_Load},
    };
    for (const auto& c : cases)
    {
        Target().SetFileAnswer(c.eAnswer, c.uRequests);
        // A failure settles (the manager goes idle); an unanswered request
        // never does, so a number of updates stands for "a while".
        const auto settle = [&] {
            if (c.eAnswer == PersistLocal::kFile_Failed)
                EXPECT_TRUE(RunToIdle()) << c.pszRow;
            else
                Pump(30);
        };
        SignInAgain(gamer);
        settle();
        SaveGameHelper::SetCreditsEarned(kGamer, 77);
        pMan->TriggerSaveGame();
        settle();
        EXPECT_EQ(ReadBytes(File("MainData")), stored) << c.pszRow;
        EXPECT_FALSE(pMan->IsLoaded(gamer)) << c.pszRow;
        if (c.eAnswer == PersistLocal::kFile_Failed)
        {
            EXPECT_TRUE(pMan->IsIdle()) << c.pszRow;
            EXPECT_TRUE(pMan->HasLoadFailed(gamer)) << c.pszRow;
        }
        else
            EXPECT_FALSE(pMan->IsIdle()) << c.pszRow << ": still waiting";
        // The same platform, answering again: a new manager loads the save.
        Target().SetFileAnswer(PersistLocal::kFile_Now);
        pMan->Release();
        pMan = static_cast<SaveGameMan*>(SaveGameMan::QorCreate());
        pMan->AddRef();
        SignIn(gamer);
        ASSERT_TRUE(RunToIdle()) << c.pszRow;
        EXPECT_EQ(SaveGameHelper::GetMicMode(kGamer), 1u) << c.pszRow;
        EXPECT_EQ(ReadBytes(File("MainData")), stored) << c.pszRow;
    }
}

// An aborted or duplicated enumeration, or a file the platform calls
// corrupt, turns the gamer's saving off (with a report) until saving is
// enabled again. Then a corrupt file is rewritten; after the others the
// save waits for a load that succeeds.
TEST_F(ManagerFixture, TroubleWithTheStoredFileTurnsSavingOffUntilItIsEnabledAgain)
{
    const std::string stored = StoreRealSave();
    const struct
    {
        const char* pszRow;
        PersistLocal::FileAnswer eAnswer;
        uint32_t uRequests;
        bool bRewrite;
    } cases[] = {
        {"enumeration aborted", PersistLocal::kFile_Aborted, PersistLocal::kRequest_Enum, false},
        {"file duplicated", PersistLocal::kFile_Duplicated, PersistLocal::kRequest_Enum, false},
        {"listed corrupt", PersistLocal::kFile_Corrupt, PersistLocal::kRequest_Enum, true},
        {"loaded corrupt", PersistLocal::kFile_Corrupt, PersistLocal::kRequest_Load, true},
    };
    for (const auto& c : cases)
    {
        WriteBytes(File("MainData"), stored);
        Target().SetFileAnswer(c.eAnswer, c.uRequests);
        {
            LogCapture log;
            SignInAgain(gamer);
            ASSERT_TRUE(RunToIdle()) << c.pszRow;
            EXPECT_FALSE(pMan->IsSaveEnabled(gamer)) << c.pszRow;
            EXPECT_EQ(pMan->IsSaveDuplicated(gamer), c.eAnswer == PersistLocal::kFile_Duplicated) << c.pszRow;
            EXPECT_EQ(Occurrences(log.Text(), "saving for gamer 4096 is off until it is enabled again"), 1u)
                << c.pszRow << "\n"
                << log.Text();
        }
        Target().SetFileAnswer(PersistLocal::kFile_Now);
        SaveGameHelper::SetCreditsEarned(kGamer, 77);
        pMan->TriggerSaveGame();
        ASSERT_TRUE(RunToIdle()) << c.pszRow;
        EXPECT_EQ(ReadBytes(File("MainData")), stored) << c.pszRow;

        pMan->ReEnableSaving(gamer, true);
        ASSERT_TRUE(RunToIdle()) << c.pszRow;
        EXPECT_TRUE(pMan->IsSaveEnabled(gamer)) << c.pszRow;
        if (c.bRewrite)
        {
            EXPECT_EQ(BlockText(ReadBytes(File("MainData"))), MainText()) << c.pszRow << ": rewritten";
            continue;
        }
        EXPECT_EQ(ReadBytes(File("MainData")), stored) << c.pszRow << ": not loaded yet";
        pMan->TriggerLoadGame(gamer, true);
        ASSERT_TRUE(RunToIdle()) << c.pszRow;
        EXPECT_EQ(SaveGameHelper::GetMicMode(kGamer), 1u) << c.pszRow;
        SaveGameHelper::SetCreditsEarned(kGamer, 78);
        pMan->TriggerSaveGame();
        ASSERT_TRUE(RunToIdle()) << c.pszRow;
        EXPECT_NE(BlockText(ReadBytes(File("MainData"))).find("CreditsEarned = 78;"), std::string::npos) << c.pszRow;
    }
}

// Every damaged "MainData" gets one report naming it and what is wrong,
// leaves the gamer's data as it was, is kept byte for byte as the first
// free "MainDataKept" copy, and only then replaced by a fresh file.
TEST_F(ManagerFixture, ADamagedFileIsReportedKeptAndThenReplaced)
{
    SignIn(gamer, false);
    ASSERT_TRUE(RunToIdle());
    const std::string initial = MainText();
    const std::string good = Block(initial);
    const uint32_t n = static_cast<uint32_t>(initial.size());
    auto flip = [&](size_t at) {
        std::string b = good;
        b[at] = static_cast<char>(b[at] ^ 0x20);
        return b;
    };
    auto sizeWord = [&](uint32_t u) {
        std::string b = good;
        for (int i = 0; i < 4; ++i)
            b[307196 + i] = static_cast<char>(u >> (8 * i));
        return b;
    };
    auto versioned = [&](const char* pszVersion) {
        std::string text = initial;
        text.replace(text.find("\"mercury\""), 9, std::string("\"") + pszVersion + "\"");
        return Block(text);
    };
    std::string noSlots = initial;
    noSlots.replace(noSlots.find("SlotList"), 8, "SlotLost");
    std::string notMain = initial;
    notMain.replace(0, 8, "MainFilm");
    const struct
    {
        const char* pszRow;
        std::string bytes;
        const char* pszReason;
    } cases[] = {
        {"0 bytes", "", "wrong size"},
        {"3 bytes", good.substr(0, 3), "wrong size"},
        {"4 bytes", good.substr(0, 4), "wrong size"},
        {"307196 bytes", good.substr(0, 307196), "wrong size"},
        {"307199 bytes", good.substr(0, 307199), "wrong size"},
        {"size word 307197", sizeWord(307197), "wrong length"},
        {"size word n + 1", sizeWord(n + 1), "bad check"},
        {"first text byte", flip(0), "bad check"},
        {"middle text byte", flip(n / 2), "bad check"},
        {"last text byte", flip(n - 1), "bad check"},
        {"mark byte", flip(SaveBlock::kMarkOffset + 1), "bad check"},
        {"check byte", flip(SaveBlock::kCrcOffset + 2), "bad check"},
        {"unparseable text", Block("MainFile = { VersionName = \"mercury\"; MainData = {"), "no main file"},
        {"top node not the main file", Block(notMain), "no main file"},
        {"no slot list", Block(noSlots), "no main file"},
        {"unknown version", versioned("venus"), "no main file"},
    };
    for (const auto& c : cases)
    {
        for (const std::string& name : Files())
            std::filesystem::remove(File("x").parent_path() / name);
        WriteBytes(File("MainData"), c.bytes);
        LogCapture log;
        SignInAgain(gamer);
        ASSERT_TRUE(RunToIdle()) << c.pszRow;
        EXPECT_EQ(Occurrences(log.Text(), "\"MainData\" of gamer 4096 is damaged"), 1u) << c.pszRow << "\n"
                                                                                        << log.Text();
        EXPECT_NE(log.Text().find(c.pszReason), std::string::npos) << c.pszRow << "\n" << log.Text();
        EXPECT_EQ(MainText(), initial) << c.pszRow << ": the data as it was";
        EXPECT_EQ(ReadBytes(File("MainDataKept1")), c.bytes) << c.pszRow;
        EXPECT_EQ(ReadBytes(File("MainData")), good) << c.pszRow << ": a fresh file";
        EXPECT_TRUE(pMan->IsSaveEnabled(gamer)) << c.pszRow;
    }

    // The next damaged file takes the next copy; with all nine taken,
    // nothing is replaced and saving stops.
    WriteBytes(File("MainData"), flip(5));
    SignInAgain(gamer);
    ASSERT_TRUE(RunToIdle());
    EXPECT_EQ(ReadBytes(File("MainDataKept2")), flip(5));
    for (int i = 3; i <= 9; ++i)
        WriteBytes(File(("MainDataKept" + std::to_string(i)).c_str()), "taken");
    WriteBytes(File("MainData"), flip(6));
    {
        LogCapture log;
        SignInAgain(gamer);
        ASSERT_TRUE(RunToIdle());
        EXPECT_TRUE(log.Saw("all nine copies are taken")) << log.Text();
    }
    EXPECT_FALSE(pMan->IsSaveEnabled(gamer));
    SaveGameHelper::SetMicMode(kGamer, 3);
    pMan->TriggerSaveGame();
    ASSERT_TRUE(RunToIdle());
    EXPECT_EQ(ReadBytes(File("MainData")), flip(6));
    EXPECT_EQ(Files().size(), 10u);

    // A changed fill byte is read, with a warning, and nothing is kept.
    for (const std::string& name : Files())
        std::filesystem::remove(File("x").parent_path() / name);
    const std::string dirty = flip(n + 1000);
    WriteBytes(File("MainData"), dirty);
    LogCapture log;
    pMan->UnregisterGamer(gamer);
    pMan->InitialiseGamerData(gamer);
    SaveGameHelper::SetMicMode(kGamer, 2);
    pMan->TriggerLoadGame(gamer, true);
    ASSERT_TRUE(RunToIdle());
    EXPECT_TRUE(log.Saw("has bytes in its fill; read all the same")) << log.Text();
    EXPECT_EQ(MainText(), initial);
    EXPECT_EQ(Files(), std::vector<std::string>{"MainData.dat"});
    EXPECT_EQ(ReadBytes(File("MainData")), dirty);
}

// A main file one byte longer than a block holds is refused: the old file
// stays and the data still counts as changed, so it is written once it
// fits again.
TEST_F(ManagerFixture, AMainFileTooLongForTheBlockIsRefusedAndWrittenOnceItFits)
{
    SignIn(gamer);
    ASSERT_TRUE(RunToIdle());
    const std::string stored = ReadBytes(File("MainData"));
    // Padding in the main data, sized so that the main file is exactly
    // the length asked for.
    auto pad = [&](uint32_t uLength) {
        Script::Datum* pMain = SaveData::GetMainData(kGamer);
        pMain->RemoveChild("Pad");
        const uint32_t uBase = static_cast<uint32_t>(MainText().size());
        Script::Datum::Add(pMain, "Pad", std::string(uLength - uBase, 'x').c_str());
        const uint32_t uNow = static_cast<uint32_t>(MainText().size());
        pMain->RemoveChild("Pad");
        Script::Datum::Add(pMain, "Pad", std::string(2 * (uLength - uBase) - (uNow - uBase), 'x').c_str());
        return static_cast<uint32_t>(MainText().size());
    };
    ASSERT_EQ(pad(SaveBlock::kMaxText + 1), 307068u);
    {
        AssertCatcher tooLong;
        LogCapture log;
        pMan->TriggerSaveGame();
        ASSERT_TRUE(RunToIdle());
        EXPECT_TRUE(tooLong.Saw("Save size is too close to Fixed Size"));
        EXPECT_TRUE(log.Saw("is 307068 bytes, more than the 307067 a stored file holds; not saved")) << log.Text();
    }
    EXPECT_EQ(ReadBytes(File("MainData")), stored);
    EXPECT_TRUE(SaveData::IsMainDataChanged(kGamer));
    EXPECT_TRUE(pMan->IsSaveEnabled(gamer));

    ASSERT_EQ(pad(SaveBlock::kMaxText), 307067u);
    pMan->TriggerSaveGame();
    ASSERT_TRUE(RunToIdle());
    const std::string written = ReadBytes(File("MainData"));
    ASSERT_EQ(written.size(), SaveBlock::kFixedSaveSize);
    EXPECT_EQ(BlockText(written), MainText());
    EXPECT_FALSE(SaveData::IsMainDataChanged(kGamer));
}

// Round hooks of another subsystem, installed over or under the player
// data's: each answers its own calls and passes the rest on.
class OtherRoundHooks : public RoundLogicHooksChain
{
public:
    int32_t GetPlacementState(TaskObject*) override { return 5; }
};

// The round logic's save rows and the scheme manager's save hooks reach the
// gamer's save data, progress and the manager, whichever order the hooks
// were installed in; taken out, the defaults answer again.
TEST_F(ManagerFixture, TheMatchsSaveHooksReachTheSaveDataInEitherInstallOrder)
{
    SignIn(gamer);
    ASSERT_TRUE(RunToIdle());
    OtherRoundHooks other;
    for (const bool bOtherFirst : {false, true})
    {
        if (bOtherFirst)
            other.Install(true);
        PlayerDataLinks::Install(true);
        if (!bOtherFirst)
            other.Install(true);
        RoundLogicHooks& rHooks = GetRoundLogicHooks();
        EXPECT_EQ(rHooks.GetPlacementState(nullptr), 5);
        rHooks.SetCredits(kGamer, 120 + bOtherFirst);
        EXPECT_EQ(SaveGameHelper::GetCreditsEarned(kGamer), 120u + bOtherFirst);
        EXPECT_EQ(rHooks.GetCredits(kGamer), 120u + bOtherFirst);
        EXPECT_EQ(rHooks.GetCredits(kOther), 0u) << "no save data, no credits";
        EXPECT_EQ(rHooks.GetCriterionIndex("Campaign01"), 3);
        EXPECT_EQ(rHooks.GetCriterionIndex(""), -1);
        rHooks.CompleteCriterion(kGamer, 3);
        EXPECT_TRUE(ProgressTracking::IsUnlocked(kGamer, 3));
        EXPECT_EQ(rHooks.GetGamerBySlot(0), 0u) << "no player in the slot";
        EXPECT_TRUE(rHooks.IsSaveIdle());
        rHooks.RequestSave();
        EXPECT_FALSE(rHooks.IsSaveIdle());
        {
            AssertCatcher busy;
            SchemeMan::SaveUserSchemes(0);
            EXPECT_TRUE(busy.Saw("IsIdle()"));
        }
        ASSERT_TRUE(RunToIdle());
        EXPECT_TRUE(rHooks.IsSaveIdle());
        EXPECT_NE(BlockText(ReadBytes(File("MainData"))).find("CreditsEarned = " + std::to_string(120 + bOtherFirst)),
                  std::string::npos);
        // Taken out in the order they went in: the first stays while the
        // second is over it (nothing behind it is lost), the second goes.
        if (bOtherFirst)
            other.Install(false);
        PlayerDataLinks::Install(false);
        if (!bOtherFirst)
            other.Install(false);
        EXPECT_EQ(GetRoundLogicHooks().GetCredits(kGamer), bOtherFirst ? 0u : 120u);
        EXPECT_EQ(GetRoundLogicHooks().GetPlacementState(nullptr), bOtherFirst ? 5 : 3);
        other.Install(false);
        PlayerDataLinks::Install(false);
        EXPECT_EQ(GetRoundLogicHooks().GetCredits(kGamer), 0u) << "the defaults";
        EXPECT_EQ(GetRoundLogicHooks().GetPlacementState(nullptr), 3);
    }
}

// The two trees the cut-short saves alternate between.
void SetTree(bool bB)
{
    SaveGameHelper::SetMicMode(kGamer, bB ? 2 : 1);
    SaveGameHelper::SetClassUnlockOrder(kGamer, std::string(bB ? 30000 : 20000, bB ? 'b' : 'a').c_str());
}

// A gamer's saves, cut short by a kill at any moment, leave a file that
// loads as exactly one of the two trees the child was saving in turn.
TEST(SaveGameManKill, ASaveCutShortLeavesOneWholeTree)
{
    TempDir marks;
    const std::filesystem::path data = marks.Path() / "data";
    const std::filesystem::path started = marks.Path() / "started";
    const std::filesystem::path where = marks.Path() / "where";
    std::string a, b;
    {
        // The texts the child forms, formed the same way here.
        ScriptsRoot root(marks.Path().string());
        WriteBytes(marks.Path() / "InitSave.txt", ReadBytes(QOR_INIT_SAVE));
        SaveGame::StartUp();
        SaveGame::InitialiseGamer(kGamer);
        SetTree(false);
        a = MainText();
        SetTree(true);
        b = MainText();
        SaveGame::ShutDown();
        ASSERT_NE(a, b);
    }
    std::mt19937 random(119);
    for (int nTry = 0; nTry < 50; ++nTry)
    {
        std::filesystem::remove(started);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            // The child: a platform, tree and manager of its own over the
            // shared data folder, saving the two trees in turn for ever.
            SaveWorld world(data);
            WriteBytes(where, world.dir.Path().string());
            if (!world.bReady)
                _exit(1);
            world.SignIn(world.gamer);
            world.RunToIdle();
            for (uint32_t i = 0;; ++i)
            {
                SetTree(i & 1);
                world.pMan->TriggerSaveGame();
                world.RunToIdle();
                if (i == 1)
                    WriteBytes(started, "");
            }
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int nStatus = 0;
        bool bEnded = false;
        while (!std::filesystem::exists(started) && !bEnded && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            bEnded = ::waitpid(child, &nStatus, WNOHANG) == child;
        }
        if (!bEnded)
        {
            // A moment within the next save or two.
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
            ::kill(child, SIGKILL);
            ::waitpid(child, &nStatus, 0);
        }
        // The child's own folder (its scripts) goes; the data stays.
        const std::string folder = ReadBytes(where);
        if (!folder.empty())
            std::filesystem::remove_all(folder);
        ASSERT_FALSE(bEnded) << "try " << nTry << ": the child ended";
        const std::string block = ReadBytes(data / "4096/MainData.dat");
        const std::string text = BlockText(block);
        EXPECT_TRUE(text == a || text == b) << "try " << nTry << ": " << block.size() << " bytes, text of "
                                             << text.size();
    }
}
// The save manager makes the achievement manager: an achievement earned
// from the saved counters goes to the platform, whose local target writes
// it into the gamer's award file, and into the save data once.
TEST_F(ManagerFixture, AnEarnedAchievementReachesTheAwardFile)
{
    SignIn(gamer);
    ASSERT_TRUE(RunToIdle());
    ASSERT_TRUE(Achievements::IsInstalled());
    SaveGameHelper::SetCounter(kGamer, "NumUsedMine", 50);
    EXPECT_TRUE(Achievements::CheckAchievement(kGamer, 28));
    EXPECT_TRUE(SaveGameHelper::IsAchievementUnlocked(kGamer, "OldGuard"));
    const std::filesystem::path awards = dataDir / "Awards" / (std::to_string(kGamer) + ".txt");
    std::string text;
    for (int i = 0; i < 3000 && text.find("achievement OldGuard") == std::string::npos; ++i)
    {
        Pump(1);
        text = ReadBytes(awards);
    }
    EXPECT_NE(text.find("achievement OldGuard"), std::string::npos) << text;
}

// The save manager over the online target, whose service holds at most 64
// stored files a user: the bridge, the portal and the storage opened on the
// real switch, as the game opens them with "/PLATFORM:Steam".
struct OnlineSaveWorld
{
    explicit OnlineSaveWorld(TestOnlineService& service)
        : scripts(SteamTest::SteamScripts(dir.Path(), service, "alice", "Alice")), bInit(CopyInitSave()),
          p(false, true, scripts)
    {
        p.bridge = new BridgeImpl;
        p.bridge->Setup(p.matron.Get(), "Steam");
        p.bridge->Open();
        if (!p.PumpUntil([&] { return p.bridge->GetResult() != kResult_Pending && !p.bridge->GetLogins().empty(); }))
            return;
        p.portal = new PortalImpl;
        p.portal->Setup({}, p.bridge.Get());
        p.portal->Open();
        if (!p.PumpUntil([&] { return !p.portal->GetGamers().empty(); }))
            return;
        gamer = Gamer(p.portal->GetGamers()[0].Get());
        storage = new StorageImpl;
        storage->Setup(p.portal.Get());
        storage->Open();
        if (!p.PumpUntil([&] { return storage->GetResult() != kResult_Pending; }) ||
            storage->GetResult() != kResult_Running)
            return;
        g_pStorage = storage.Get();
        SaveGameMan::SetStorageSource(&TestStorage);
        pGroups = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
        pGroups->AddRef();
        SaveGame::StartUp();
        pMan = static_cast<SaveGameMan*>(SaveGameMan::QorCreate());
        pMan->AddRef();
        bReady = ConnectAsAdmin(direct, service);
    }
    ~OnlineSaveWorld()
    {
        if (pMan)
            pMan->Release();
        UserDataCache::RemoveAllUsers();
        if (pGroups)
        {
            SaveGame::ShutDown();
            pGroups->Release();
        }
        SaveGameMan::SetStorageSource(nullptr);
        g_pStorage = nullptr;
        storage.Reset();
    }
    OnlineSaveWorld(const OnlineSaveWorld&) = delete;
    OnlineSaveWorld& operator=(const OnlineSaveWorld&) = delete;
    bool CopyInitSave() const
    {
        WriteBytes(std::filesystem::path(scripts) / "InitSave.txt", ReadBytes(QOR_INIT_SAVE));
        return true;
    }
    // Pumps until the manager is idle: the service's replies come over a
    // socket; a minute without it fails.
    bool RunToIdle()
    {
        const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!pMan->IsIdle() && std::chrono::steady_clock::now() < stop)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            p.matron->Pump();
            pMan->LogicalUpdate(0);
        }
        return pMan->IsIdle();
    }
    std::string Id() const { return Steam::Client::FormatId(Steam::GetClient()->GetId().ConvertToUint64()); }
    // The stored bytes of the user's file, "<none>" when there are none.
    std::string Stored(const std::string& name)
    {
        const XServiceReplyPtr reply = direct.Call({"GET", "qor:file:" + Id() + ":" + name});
        return reply && reply->Is(XServiceReply::kString) ? std::string(reply->Text()) : std::string("<none>");
    }

    TempDir dir;
    std::string scripts;
    bool bInit;
    PlatformTest::ProjectPlatform p;
    Gamer gamer;
    Handle<StorageImpl> storage;
    ResourceGroupMan* pGroups = nullptr;
    SaveGameMan* pMan = nullptr;
    XServiceConnection direct;
    bool bReady = false;
};

// The online service's lines while in scope. They come from the switch's
// worker, one at a time under the log's own lock.
struct ServiceLines
{
    ServiceLines() : previous(XServiceSetLogSink([this](const std::string& line) { text += line + "\n"; })) {}
    ~ServiceLines() { XServiceSetLogSink(previous); }
    ServiceLines(const ServiceLines&) = delete;
    ServiceLines& operator=(const ServiceLines&) = delete;
    std::string text;
    XServiceLogSink previous;
};

// The user already holds the service's 64 files: the first save of his
// "MainData" is refused, which turns his saving off with its report; what
// he plays afterwards stays in the manager, changed and not saved, and
// nothing is half stored. Once the service has room and saving is enabled
// again, that data is what is stored.
TEST(SaveGameManOnline, ARefusedSaveKeepsTheDataUntilSavingIsEnabledAgain)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    TestOnlineService service;
    ASSERT_TRUE(service.Start());
    OnlineSaveWorld w(service);
    ASSERT_TRUE(w.bReady);
    const uint64_t uCode = w.gamer.GetCode();
    const std::string files = "qor:files:" + w.Id();
    for (int i = 0; i < 64; ++i)
        w.direct.Call({"SADD", files, "Other" + std::to_string(i) + ".dat"});

    {
        LogCapture log;
        ServiceLines service;
        w.pMan->InitialiseGamerData(w.gamer);
        w.pMan->TriggerLoadGame(w.gamer, true);
        ASSERT_TRUE(w.RunToIdle());
        EXPECT_FALSE(w.pMan->IsSaveEnabled(w.gamer));
        EXPECT_EQ(Occurrences(log.Text(), "is off until it is enabled again: the stored file could not be written"), 1u)
            << log.Text();
        EXPECT_EQ(Occurrences(service.text, "a file was not stored: ERR too many files"), 1u) << service.text;
    }
    SaveGameHelper::SetMicMode(uCode, 1);
    w.pMan->TriggerSaveGame();
    ASSERT_TRUE(w.RunToIdle());
    EXPECT_EQ(SaveGameHelper::GetMicMode(uCode), 1u);
    EXPECT_TRUE(SaveData::IsMainDataChanged(uCode, nullptr)) << "the data is still to be saved";
    for (const char* pszName : {"MainData.dat", "special.dat", "version.dat"})
        EXPECT_EQ(w.Stored(pszName), "<none>") << pszName;

    // Room for the save's three files ("MainData.dat", "special.dat",
    // "version.dat"), and saving enabled again.
    w.direct.Call({"SREM", files, "Other0.dat", "Other1.dat", "Other2.dat"});
    LogCapture log;
    w.pMan->ReEnableSaving(w.gamer, true);
    ASSERT_TRUE(w.RunToIdle());
    EXPECT_TRUE(w.pMan->IsSaveEnabled(w.gamer)) << log.Text();
    EXPECT_FALSE(SaveData::IsMainDataChanged(uCode, nullptr));
    const std::string stored = BlockText(w.Stored("MainData.dat"));
    EXPECT_EQ(stored, MainText(uCode));
    EXPECT_NE(stored.find("MicMode = 1;"), std::string::npos);
}

} // namespace SaveGameManTest

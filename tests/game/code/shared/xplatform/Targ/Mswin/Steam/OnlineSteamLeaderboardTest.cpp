// The online target's leaderboards against a service of the test's own:
// period names, keep-best and forced uploads, the ranges of the three
// filters with their empty-board messages, the score cache while signed out
// and in a lobby, two writes in flight, a refused upload, an upload whose
// connection is lost after its find and a find that answers another board,
// the in-match read failure, and the cache file's restore.
#include "xplatform/Targ/Mswin/Steam/OnlineSteamLeaderboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/online/XServiceConnection.h"
#include "platform/online/XServiceReply.h"
#include "support/AssertCatcher.h"
#include "support/OnlineService.h"
#include "support/TempDir.h"
#include "game/code/shared/xplatform/Targ/Mswin/Steam/SteamTestSupport.h"
#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Targ/Mswin/Steam/SteamApi.h"
#include "xplatform/Targ/Mswin/Steam/SteamClient.h"
#include "xplatform/XPlatformResult.h"

using namespace XPlatform;
using SteamTest::HandRig;
using SteamTest::SteamScripts;
using SteamTest::WaitUntil;

namespace LeaderboardSteamTest
{
std::string TextOf(const DataPageImpl& page, const char* pszField)
{
    const XtsVector<char> text = page.MustGetString(pszField);
    return text.Begin() ? std::string(text.Begin()) : std::string();
}

// The target's files, with the sort of "OnlineRankedClassic_Monthly" made 0
// (the latest score wins) so that every sort has a board.
std::string BoardScripts(const std::filesystem::path& folder, TestOnlineService& service,
                         const std::string& account = "alice")
{
    const std::string scripts = SteamScripts(folder, service, account, account);
    const std::filesystem::path file = std::filesystem::path(scripts) / "PlatformSteam.txt";
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    SteamTest::Replace(text, "id = 6;\n            sort = 1;", "id = 6;\n            sort = 0;");
    std::ofstream(file, std::ios::binary) << text;
    return scripts;
}

struct Boards : HandRig
{
    explicit Boards(const std::string& scripts) : HandRig(scripts)
    {
        Tick(2);
        Posted();
    }
    OnlineSteamLeaderboard& Lb() { return Online()->Leaderboard(); }
    Handle<DataPageImpl> Write(uint32_t uGophid, const char* pszBoard, const char* pszColumn, int64_t nValue)
    {
        Handle<DataPageImpl> page = Page("PortalWriteLeaderboard");
        page->MustSetUint32("Gophid", uGophid);
        page->MustSetUint64("GamerCode", User());
        page->MustSetText("Leaderboard", pszBoard);
        Handle<DataPageImpl> column = Page("LeaderboardColumn");
        column->MustSetText("ColumnName", pszColumn);
        column->MustSetSint64("Value", nValue);
        HandleVector<ObjectImpl> columns;
        columns.PushBack(Handle<ObjectImpl>(column));
        page->MustSetVector("Columns", columns);
        return page;
    }
    Handle<DataPageImpl> Read(uint32_t uGophid, const char* pszBoard, const char* pszFilter, uint32_t uStart = 1)
    {
        Handle<DataPageImpl> page = Page("PortalReadLeaderboard");
        page->MustSetUint32("Gophid", uGophid);
        page->MustSetUint64("GamerCode", User());
        page->MustSetText("Leaderboard", pszBoard);
        page->MustSetText("Filter", pszFilter);
        page->MustSetUint32("StartRank", uStart);
        return page;
    }
    // Ticks until the ticket's answer comes; the other pages are kept.
    Handle<DataPageImpl> AnswerTo(uint32_t uGophid, uint32_t uMs = 4000)
    {
        Handle<DataPageImpl> found;
        for (auto it = others.begin(); it != others.end(); ++it)
            if (Is(*it, "TargetAnswer") && (*it)->MustGetUint32("Gophid") == uGophid)
            {
                found = *it;
                others.erase(it);
                return found;
            }
        WaitUntil(
            [&] {
                Tick();
                for (const auto& page : Posted())
                {
                    if (!found && Is(page, "TargetAnswer") && page->MustGetUint32("Gophid") == uGophid)
                        found = page;
                    else
                        others.push_back(page);
                }
                return static_cast<bool>(found);
            },
            uMs);
        return found;
    }
    // The read's results page.
    static Handle<DataPageImpl> Results(const Handle<DataPageImpl>& answer)
    {
        const HandleVector<ObjectImpl> list = answer->MustGetVector("Answer");
        return list.GetTailSize() ? Handle<DataPageImpl>(static_cast<DataPageImpl*>(list[0].Get())) : Handle<DataPageImpl>();
    }
    // "first-last" of the rows' ranks, "none" without rows.
    static std::string Ranks(const DataPageImpl& results)
    {
        const HandleVector<ObjectImpl> rows = results.MustGetVector("Rows");
        if (rows.GetTailSize() == 0)
            return "none";
        return std::to_string(static_cast<DataPageImpl*>(rows[0].Get())->MustGetUint32("Rank")) + "-" +
               std::to_string(static_cast<DataPageImpl*>(rows[rows.GetTailSize() - 1].Get())->MustGetUint32("Rank"));
    }
    size_t Count(const char* pszForm)
    {
        size_t uCount = 0;
        for (const auto& page : others)
            uCount += Is(page, pszForm) ? 1 : 0;
        return uCount;
    }
    std::vector<Handle<DataPageImpl>> others;
};

// A direct connection to the service, to fill boards.
struct Direct
{
    explicit Direct(const TestOnlineService& service)
    {
        EXPECT_TRUE(ConnectAsAdmin(connection, service));
    }
    // The board's handle by its service name, 0 when it has none yet.
    std::string Handle(const std::string& name)
    {
        const XServiceReplyPtr reply = connection.Call({"HGET", "qor:lb:names", name});
        return reply && reply->Is(XServiceReply::kString) ? std::string(reply->Text()) : std::string();
    }
    // Members 1 to uCount with score i (ascending boards rank i at i),
    // skipping the one at the user's place, where the user stands.
    void Fill(const std::string& handle, uint32_t uCount, uint64_t uUser, uint32_t uUserAt, bool bDescending)
    {
        static const char* const c_pszFill = R"lua(
local key, count, user, at, desc = KEYS[1], tonumber(ARGV[1]), ARGV[2], tonumber(ARGV[3]), ARGV[4] == '1'
for i = 1, count do
  local score = i
  if desc then score = count + 1 - i end
  local member = string.format('01%014X', 1000000 + i)
  if i == at then member = user end
  redis.call('ZADD', key, score, member)
end
return 1
)lua";
        connection.Call({"EVAL", c_pszFill, "1", "qor:lb:" + handle, std::to_string(uCount),
                         Steam::Client::FormatId(uUser), std::to_string(uUserAt), bDescending ? "1" : "0"});
    }
    XServiceConnection connection;
};
} // namespace LeaderboardSteamTest

using namespace LeaderboardSteamTest;

TEST(OnlineSteamLeaderboard, WeeklyAndMonthlyBoardsAreKeptUnderTheirPeriodsName)
{
    struct Case
    {
        const char* pszReset;
        uint32_t uTime;
        const char* pszName;
    };
    const uint32_t uZero = OnlineSteamLeaderboard::kWeekZero;
    for (const Case& c : {Case{"Weekly", uZero + 3 * 604800, "CampaignMission9_Weekly_3"},
                          Case{"Weekly", uZero + 604799, "CampaignMission9_Weekly_0"},
                          Case{"Weekly", uZero + 604800, "CampaignMission9_Weekly_1"},
                          // 4 February and 5 March 2013, UTC.
                          Case{"Monthly", 1359936000, "CampaignMission9_Monthly_14"},
                          Case{"Monthly", 1362441600, "CampaignMission9_Monthly_15"},
                          Case{"None", 1362441600, "CampaignMission9"}})
        EXPECT_EQ(OnlineSteamLeaderboard::SearchedName("CampaignMission9", c.pszReset, c.uTime), c.pszName) << c.uTime;
    EXPECT_EQ(OnlineSteamLeaderboard::SearchedName(std::string(250, 'b'), "Weekly", uZero), "") << "past 256 bytes";
}

TEST(OnlineSteamLeaderboard, KeepBestKeepsTheBetterScoreByTheBoardsSortAndAForcedUploadTakesAny)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    TestOnlineService service;
    ASSERT_TRUE(service.Start());
    TempDir dir;
    Boards rig(BoardScripts(dir.Path(), service));
    Steam::ISteamUserStats* pStats = Steam::SteamUserStats();
    ASSERT_NE(pStats, nullptr);
    struct Listener
    {
        void OnFound(Steam::LeaderboardFindResult_t* p, bool) { found = *p; }
        void OnUploaded(Steam::LeaderboardScoreUploaded_t* p, bool) { uploaded = *p; }
        Steam::LeaderboardFindResult_t found;
        Steam::LeaderboardScoreUploaded_t uploaded;
    } listener;
    Steam::CCallResult<Listener, Steam::LeaderboardFindResult_t> find;
    Steam::CCallResult<Listener, Steam::LeaderboardScoreUploaded_t> upload;
    find.Set(pStats->FindOrCreateLeaderboard("Ascending", 1, 3), &listener, &Listener::OnFound);
    ASSERT_TRUE(WaitUntil([&] {
        Steam::SteamAPI_RunCallbacks();
        return !find.IsActive();
    }));
    ASSERT_TRUE(listener.found.m_bFound);
    EXPECT_STREQ(pStats->GetLeaderboardName(listener.found.m_Leaderboard), "Ascending");
    struct Step
    {
        int32_t iMethod;
        int32_t nScore;
        bool bChanged;
    };
    for (const Step& s : {Step{1, 65000, true}, Step{1, 61000, true}, Step{1, 65000, false}, Step{2, 65000, true}})
    {
        upload.Set(pStats->UploadLeaderboardScore(listener.found.m_Leaderboard, s.iMethod, s.nScore, nullptr, 0),
                   &listener, &Listener::OnUploaded);
        ASSERT_TRUE(WaitUntil([&] {
            Steam::SteamAPI_RunCallbacks();
            return !upload.IsActive();
        }));
        EXPECT_TRUE(listener.uploaded.m_bSuccess);
        EXPECT_EQ(listener.uploaded.m_bScoreChanged, s.bChanged) << s.nScore << " by method " << s.iMethod;
        EXPECT_EQ(listener.uploaded.m_GlobalRankNew, 1);
    }
    EXPECT_EQ(pStats->GetLeaderboardEntryCount(listener.found.m_Leaderboard), 1);
}

TEST(OnlineSteamLeaderboard, TheFiltersReadTheirRangesAndAnEmptyReadSaysWhy)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    TestOnlineService service;
    ASSERT_TRUE(service.Start());
    TempDir dir;
    Boards rig(BoardScripts(dir.Path(), service));
    Direct direct(service);

    // The board list: the 30 boards of the configuration.
    Handle<DataPageImpl> list = rig.Page("LeaderboardsEnumReq");
    list->MustSetUint32("Gophid", 1);
    EXPECT_TRUE(rig.Despatch(list));
    const Handle<DataPageImpl> boards = rig.AnswerTo(1);
    ASSERT_TRUE(boards);
    EXPECT_EQ(boards->MustGetVector("Answer").GetTailSize(), 30u);

    // An empty board: no scores.
    EXPECT_TRUE(rig.Despatch(rig.Read(2, "CampaignMission10", "All")));
    Handle<DataPageImpl> answer = rig.AnswerTo(2);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->MustGetUint32("Result"), kResult_Success);
    EXPECT_EQ(TextOf(*Boards::Results(answer), "MessageIdent"), "XPlatform.EmptyLeaderboard.NoScores");
    EXPECT_EQ(TextOf(*Boards::Results(answer), "Leaderboard"), "CampaignMission10");

    // 1,000 entries, the user at rank 500 of an ascending board.
    const std::string handle = direct.Handle("CampaignMission10");
    ASSERT_FALSE(handle.empty());
    direct.Fill(handle, 1000, rig.User(), 500, false);
    struct Case
    {
        const char* pszFilter;
        uint32_t uStart;
        const char* pszRanks;
        uint32_t uRows;
    };
    uint32_t uGophid = 10;
    for (const Case& c : {Case{"All", 1, "1-100", 100}, Case{"MyScore", 1, "450-550", 101},
                          Case{"All", 950, "950-1000", 51}, Case{"Friends", 1, "500-500", 1}})
    {
        EXPECT_TRUE(rig.Despatch(rig.Read(++uGophid, "CampaignMission10", c.pszFilter, c.uStart)));
        answer = rig.AnswerTo(uGophid);
        ASSERT_TRUE(answer) << c.pszFilter;
        const Handle<DataPageImpl> results = Boards::Results(answer);
        EXPECT_EQ(Boards::Ranks(*results), c.pszRanks) << c.pszFilter << " from " << c.uStart;
        EXPECT_EQ(results->MustGetUint32("NumRows"), c.uRows) << c.pszFilter;
        EXPECT_EQ(results->MustGetUint32("TotalRows"), 1000u);
    }
    // The user's row names the user and carries the score as "Time".
    const HandleVector<ObjectImpl> rows = Boards::Results(answer)->MustGetVector("Rows");
    ASSERT_EQ(rows.GetTailSize(), 1u);
    const auto& row = *static_cast<DataPageImpl*>(rows[0].Get());
    EXPECT_EQ(row.MustGetUint64("GamerCode"), rig.User());
    EXPECT_EQ(TextOf(row, "GamerName"), "alice");
    const HandleVector<ObjectImpl> columns = row.MustGetVector("Columns");
    ASSERT_EQ(columns.GetTailSize(), 1u);
    EXPECT_EQ(TextOf(*static_cast<DataPageImpl*>(columns[0].Get()), "ColumnName"), "Time");
    EXPECT_EQ(static_cast<DataPageImpl*>(columns[0].Get())->MustGetSint64("Value"), 500);

    // Near the top the range is cut at rank 1.
    const std::string handle11 = [&] {
        EXPECT_TRUE(rig.Despatch(rig.Read(30, "CampaignMission11", "All")));
        rig.AnswerTo(30);
        return direct.Handle("CampaignMission11");
    }();
    direct.Fill(handle11, 1000, rig.User(), 3, false);
    EXPECT_TRUE(rig.Despatch(rig.Read(31, "CampaignMission11", "MyScore")));
    answer = rig.AnswerTo(31);
    ASSERT_TRUE(answer);
    EXPECT_EQ(Boards::Ranks(*Boards::Results(answer)), "1-53");

    // A board without the user: none around the user, and none among the
    // friends (a user without friends has a count of 0).
    EXPECT_TRUE(rig.Despatch(rig.Read(32, "CampaignMission12", "All")));
    rig.AnswerTo(32);
    direct.Fill(direct.Handle("CampaignMission12"), 10, 0x0100000000ABCDEFull, 0, false);
    struct Empty
    {
        const char* pszFilter;
        const char* pszMessage;
    };
    uGophid = 40;
    for (const Empty& e : {Empty{"MyScore", "XPlatform.EmptyLeaderboard.PlayerNotPosted"},
                           Empty{"Friends", "XPlatform.EmptyLeaderboard.FriendsNotPosted"}})
    {
        EXPECT_TRUE(rig.Despatch(rig.Read(++uGophid, "CampaignMission12", e.pszFilter)));
        answer = rig.AnswerTo(uGophid);
        ASSERT_TRUE(answer);
        const Handle<DataPageImpl> results = Boards::Results(answer);
        EXPECT_EQ(results->MustGetUint32("NumRows"), 0u);
        EXPECT_EQ(TextOf(*results, "MessageIdent"), e.pszMessage) << e.pszFilter;
    }

    // An unknown filter reads nothing: answered with failure at once.
    AssertCatcher reports;
    EXPECT_TRUE(rig.Despatch(rig.Read(50, "CampaignMission12", "Everybody")));
    answer = rig.AnswerTo(50);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->MustGetUint32("Result"), kResult_Failure);
    EXPECT_TRUE(reports.Saw("Filter not implemented"));
}

TEST(OnlineSteamLeaderboard, AFriendCountOfOneTellsThePlayerToPost)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    TestOnlineService service;
    ASSERT_TRUE(service.Start());
    TempDir dir;
    std::string scripts = BoardScripts(dir.Path(), service);
    // The friend is an account of the service too.
    ASSERT_FALSE(service.KeyFile("bob").empty());
    {
        const std::filesystem::path file = std::filesystem::path(scripts) / "PlatformSteam.txt";
        std::ifstream in(file, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        SteamTest::Replace(text, "friends =\n        {\n", "friends =\n        {\n            bob;\n");
        std::ofstream(file, std::ios::binary) << text;
    }
    Boards rig(scripts);
    EXPECT_TRUE(rig.Despatch(rig.Read(1, "CampaignMission13", "Friends")));
    const Handle<DataPageImpl> answer = rig.AnswerTo(1);
    ASSERT_TRUE(answer);
    EXPECT_EQ(TextOf(*Boards::Results(answer), "MessageIdent"), "XPlatform.EmptyLeaderboard.PlayerNotPosted");
}

TEST(OnlineSteamLeaderboard, AScoreThatCannotBeSentIsKeptByItsSortAndSentOnceSignedIn)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    TestOnlineService service;
    ASSERT_TRUE(service.Start());
    TempDir dir;
    Boards rig(BoardScripts(dir.Path(), service));
    const uint64_t uUser = rig.User();
    OnlineSteamLeaderboard& lb = rig.Lb();
    lb.CreateCache();

    // Signed out: each write is answered with failure at once, and the
    // cache keeps the lower, the higher or the later score by the sort.
    service.Stop();
    ASSERT_TRUE(WaitUntil([&] {
        rig.Tick();
        return !Steam::SteamUser()->BLoggedOn();
    }));
    rig.Posted();
    struct Board
    {
        const char* pszName;
        const char* pszColumn;
        int32_t nIndex;
        int64_t nFirst, nSecond, nKept;
    };
    uint32_t uGophid = 0;
    for (const Board& b : {Board{"CampaignMission9", "Time", 6, 61000, 65000, 61000},
                           Board{"OnlineRankedDeathmatch_Weekly", "Points", 0, 10, 30, 30},
                           Board{"OnlineRankedClassic_Monthly", "Points", 5, 30, 10, 10}})
    {
        for (const int64_t nValue : {b.nFirst, b.nSecond})
        {
            EXPECT_TRUE(rig.Despatch(rig.Write(++uGophid, b.pszName, b.pszColumn, nValue)));
            const std::vector<Handle<DataPageImpl>> posted = rig.Posted();
            ASSERT_GE(posted.size(), 1u);
            EXPECT_TRUE(HandRig::Is(posted[0], "TargetAnswer"));
            EXPECT_EQ(posted[0]->MustGetUint32("Result"), kResult_Failure);
            // A save is asked for whenever the cache took the score.
            const bool bTaken = nValue == b.nFirst || nValue == b.nKept;
            ASSERT_EQ(posted.size(), bTaken ? 2u : 1u) << b.pszName << " " << nValue;
            if (bTaken)
            {
                EXPECT_TRUE(HandRig::Is(posted[1], "XPlatformSaveReq"));
                EXPECT_EQ(posted[1]->MustGetUint64("GamerCode"), uUser);
            }
        }
        const OnlineSteamLeaderboard::Record* pRecord = lb.GetRecord(b.nIndex);
        ASSERT_NE(pRecord, nullptr);
        EXPECT_EQ(pRecord->uPending, 1u) << b.pszName;
        EXPECT_EQ(pRecord->name, b.pszName);
        EXPECT_EQ(pRecord->nScore, b.nKept) << b.pszName;
    }

    // In a lobby nothing is kept.
    lb.SetNoLobby(false);
    EXPECT_TRUE(rig.Despatch(rig.Write(++uGophid, "CampaignMission9", "Time", 50000)));
    const std::vector<Handle<DataPageImpl>> lobby = rig.Posted();
    ASSERT_EQ(lobby.size(), 1u) << "answered, no save asked for";
    EXPECT_EQ(lobby[0]->MustGetUint32("Result"), kResult_Failure);
    EXPECT_EQ(lb.GetRecord(6)->nScore, 61000);

    // Signed in again: the kept scores go one at a time, each upload asking
    // for a save of the cache without it.
    ASSERT_TRUE(service.Start());
    ASSERT_TRUE(WaitUntil([&] {
                    rig.Tick();
                    rig.Posted();
                    return Steam::SteamUser()->BLoggedOn();
                },
                8000));
    uint32_t uSaves = 0;
    ASSERT_TRUE(WaitUntil([&] {
        rig.Tick();
        for (const auto& page : rig.Posted())
            uSaves += HandRig::Is(page, "XPlatformSaveReq") ? 1 : 0;
        return uSaves == 3;
    }));
    for (const int32_t nIndex : {6, 0, 5})
        EXPECT_EQ(lb.GetRecord(nIndex)->uPending, 0u);
    std::vector<uint8_t> cache;
    lb.GetCache(cache);
    EXPECT_EQ(cache.size(), 3000u);
    EXPECT_EQ(cache[6 * 100], 0u) << "saved with pending 0";
    rig.Tick(3);
    EXPECT_FALSE(lb.HasPendingScores());

    // The campaign board now holds the kept 61,000.
    EXPECT_TRUE(rig.Despatch(rig.Read(100, "CampaignMission9", "MyScore")));
    const Handle<DataPageImpl> answer = rig.AnswerTo(100);
    ASSERT_TRUE(answer);
    const HandleVector<ObjectImpl> rows = Boards::Results(answer)->MustGetVector("Rows");
    ASSERT_EQ(rows.GetTailSize(), 1u);
    const HandleVector<ObjectImpl> columns = static_cast<DataPageImpl*>(rows[0].Get())->MustGetVector("Columns");
    EXPECT_EQ(static_cast<DataPageImpl*>(columns[0].Get())->MustGetSint64("Value"), 61000);
}

TEST(OnlineSteamLeaderboard, TwoWritesInFlightAreEachAnsweredAndAFailedReadInAMatchRaisesItsDialog)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    TestOnlineService service;
    ASSERT_TRUE(service.Start());
    TempDir dir;
    Boards rig(BoardScripts(dir.Path(), service));

    EXPECT_TRUE(rig.Despatch(rig.Write(1, "CampaignMission20", "Time", 9000)));
    EXPECT_TRUE(rig.Despatch(rig.Write(2, "OnlineRankedForts_Weekly", "Points", 12)));
    const Handle<DataPageImpl> first = rig.AnswerTo(1);
    const Handle<DataPageImpl> second = rig.AnswerTo(2);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->MustGetUint32("Result"), kResult_Success);
    EXPECT_EQ(second->MustGetUint32("Result"), kResult_Success);
    EXPECT_EQ(rig.Count("XPlatformSaveReq"), 0u) << "both had their own answer";

    // Three operations fill the slots: a fourth write is answered with
    // failure at once and its score kept, not dropped unanswered.
    {
        AssertCatcher full;
        for (uint32_t uGophid = 10; uGophid < 13; ++uGophid)
            EXPECT_TRUE(rig.Despatch(rig.Write(uGophid, "CampaignMission21", "Time", 5000 + uGophid)));
        EXPECT_TRUE(rig.Despatch(rig.Write(13, "CampaignMission22", "Time", 4321)));
        const std::vector<Handle<DataPageImpl>> posted = rig.Posted();
        ASSERT_GE(posted.size(), 2u);
        EXPECT_TRUE(HandRig::Is(posted[0], "TargetAnswer"));
        EXPECT_EQ(posted[0]->MustGetUint32("Gophid"), 13u);
        EXPECT_EQ(posted[0]->MustGetUint32("Result"), kResult_Failure);
        EXPECT_TRUE(HandRig::Is(posted[1], "XPlatformSaveReq"));
        EXPECT_TRUE(full.Saw("nextLeaderBoardSlot>=0"));
        const OnlineSteamLeaderboard::Record* pKept = rig.Lb().GetRecord(6 + 22 - 9);
        ASSERT_NE(pKept, nullptr);
        EXPECT_EQ(pKept->uPending, 1u);
        EXPECT_EQ(pKept->nScore, 4321);
        for (uint32_t uGophid = 10; uGophid < 13; ++uGophid)
        {
            const Handle<DataPageImpl> answer = rig.AnswerTo(uGophid);
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->MustGetUint32("Result"), kResult_Success);
        }
    }

    // A value past 32 bits is refused with a report: the write has no score.
    AssertCatcher reports;
    EXPECT_TRUE(rig.Despatch(rig.Write(3, "CampaignMission20", "Time", int64_t(1) << 40)));
    const Handle<DataPageImpl> wide = rig.AnswerTo(3);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->MustGetUint32("Result"), kResult_Failure);
    EXPECT_TRUE(reports.Saw("32 bits"));

    // The access request while signed in.
    Handle<DataPageImpl> access = rig.Page("PortalLeaderboardsAccessReq");
    access->MustSetUint32("Gophid", 4);
    EXPECT_TRUE(rig.Despatch(access));
    EXPECT_EQ(rig.AnswerTo(4)->MustGetUint32("Result"), kResult_Success);

    // In a match, a read whose search fails raises the in-match dialog; its
    // acknowledgement opens the in-game menu.
    Handle<DataPageImpl> involved = rig.Page("TargetUpdateInvolved");
    involved->MustSetUint64("GamerCode", rig.User());
    involved->MustSetUint32("Involved", 2 | 8);
    rig.Despatch(involved);
    service.Stop();
    ASSERT_TRUE(WaitUntil([&] {
        rig.Tick();
        return !Steam::SteamUser()->BLoggedOn();
    }));
    rig.Posted();
    rig.others.clear();
    EXPECT_TRUE(rig.Despatch(rig.Read(5, "CampaignMission20", "All")));
    const Handle<DataPageImpl> failed = rig.AnswerTo(5);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->MustGetUint32("Result"), kResult_Failure);
    Handle<DataPageImpl> dialog;
    for (const auto& page : rig.others)
        if (HandRig::Is(page, "DialogReq") && TextOf(*page, "BodyIdent") == "Gui.Platform.LeaderboardReadInGameFailed.Message")
            dialog = page;
    ASSERT_TRUE(dialog);
    Handle<DataPageImpl> ack = rig.Page("DialogAck");
    ack->MustSetUint32("DialogCode", dialog->MustGetUint32("DialogCode"));
    EXPECT_TRUE(rig.Despatch(ack));
    bool bMenu = false;
    for (const auto& page : rig.Posted())
        bMenu |= HandRig::Is(page, "InGameMenuReq");
    EXPECT_TRUE(bMenu);
}

TEST(OnlineSteamLeaderboard, ARefusedUploadKeepsItsScoreAndAFindNamingAnotherBoardFailsAtOnce)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    TestOnlineService service;
    ASSERT_TRUE(service.Start());
    TempDir dir;
    Boards rig(BoardScripts(dir.Path(), service));
    Direct direct(service);
    OnlineSteamLeaderboard& lb = rig.Lb();
    const std::string user = Steam::Client::FormatId(rig.User());
    // A read makes each board's handle; campaign board N is record N - 3.
    uint32_t uGophid = 0;
    auto handleOf = [&](const char* pszBoard) {
        EXPECT_TRUE(rig.Despatch(rig.Read(++uGophid, pszBoard, "All")));
        EXPECT_TRUE(rig.AnswerTo(uGophid));
        return direct.Handle(pszBoard);
    };

    // The board found, the upload refused (a board without its sort): the
    // write is answered with failure and its score kept, pending.
    const std::string h23 = handleOf("CampaignMission23");
    ASSERT_FALSE(h23.empty());
    direct.connection.Call({"HDEL", "qor:lb:" + h23 + ":meta", "sort"});
    rig.others.clear();
    EXPECT_TRUE(rig.Despatch(rig.Write(++uGophid, "CampaignMission23", "Time", 7000)));
    const Handle<DataPageImpl> refused = rig.AnswerTo(uGophid);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->MustGetUint32("Result"), kResult_Failure);
    EXPECT_GE(rig.Count("XPlatformSaveReq"), 1u) << "the cache with the kept score is saved";
    ASSERT_NE(lb.GetRecord(20), nullptr);
    EXPECT_EQ(lb.GetRecord(20)->uPending, 1u);
    EXPECT_EQ(lb.GetRecord(20)->nScore, 7000);
    EXPECT_TRUE(lb.HasPendingScores());
    // Once the board takes uploads again the kept score reaches it.
    direct.connection.Call({"HSET", "qor:lb:" + h23 + ":meta", "sort", "1"});
    ASSERT_TRUE(WaitUntil([&] {
        rig.Tick();
        rig.Posted();
        return !lb.HasPendingScores();
    }));
    EXPECT_EQ(lb.GetRecord(20)->uPending, 0u);
    const XServiceReplyPtr sent = direct.connection.Call({"ZSCORE", "qor:lb:" + h23, user});
    ASSERT_TRUE(sent && sent->Is(XServiceReply::kString));
    EXPECT_EQ(sent->Text(), "7000");

    // The name list points board 24's name at board 25 (five scores of
    // others): the find answers a board of another name, so neither the
    // write nor the read goes on with it; each fails at once with the
    // report, and board 25 neither takes the score nor shows its rows as
    // board 24's.
    const std::string h25 = handleOf("CampaignMission25");
    ASSERT_FALSE(h25.empty());
    handleOf("CampaignMission24");
    direct.Fill(h25, 5, 0x0100000000ABCDEFull, 0, false);
    direct.connection.Call({"HSET", "qor:lb:names", "CampaignMission24", h25});
    AssertCatcher reports;
    rig.others.clear();
    EXPECT_TRUE(rig.Despatch(rig.Write(++uGophid, "CampaignMission24", "Time", 8000)));
    const Handle<DataPageImpl> crossedWrite = rig.AnswerTo(uGophid);
    ASSERT_TRUE(crossedWrite);
    EXPECT_EQ(crossedWrite->MustGetUint32("Result"), kResult_Failure);
    EXPECT_TRUE(reports.Saw("currOp.m_BoardSearchedFor==checkName"));
    EXPECT_EQ(lb.GetRecord(21)->uPending, 1u);
    EXPECT_EQ(lb.GetRecord(21)->nScore, 8000);
    reports.Clear();
    EXPECT_TRUE(rig.Despatch(rig.Read(++uGophid, "CampaignMission24", "All")));
    const Handle<DataPageImpl> crossedRead = rig.AnswerTo(uGophid);
    ASSERT_TRUE(crossedRead);
    EXPECT_EQ(crossedRead->MustGetUint32("Result"), kResult_Failure);
    EXPECT_EQ(Boards::Results(crossedRead)->MustGetUint32("NumRows"), 0u);
    EXPECT_TRUE(reports.Saw("currOp.m_BoardSearchedFor==checkName"));
    const XServiceReplyPtr taken = direct.connection.Call({"ZSCORE", "qor:lb:" + h25, user});
    ASSERT_TRUE(taken);
    EXPECT_TRUE(taken->Is(XServiceReply::kNil)) << "board 25 took board 24's score";
}

// The board found, then the service gone before the upload is answered:
// the upload fails on its connection, the write is answered with failure
// and its score kept (a lost score would never reach the board), and once
// the service is back the kept score is sent.
TEST(OnlineSteamLeaderboard, AnUploadWhoseConnectionIsLostAfterTheFindKeepsItsScoreUntilTheServiceIsBack)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    TestOnlineService service;
    ASSERT_TRUE(service.Start());
    TempDir dir;
    Boards rig(BoardScripts(dir.Path(), service));
    OnlineSteamLeaderboard& lb = rig.Lb();
    lb.CreateCache();
    rig.Posted();

    EXPECT_TRUE(rig.Despatch(rig.Write(1, "CampaignMission23", "Time", 7000)));
    // The call results and the leaderboard's steps one at a time, so that
    // the service can go between the find's answer and the upload's call.
    ASSERT_TRUE(WaitUntil([&] {
        Steam::SteamAPI_RunCallbacks();
        if (lb.GetSlotState(0) == OnlineSteamLeaderboard::kState_FoundForWrite)
            return true;
        lb.Tick();
        return false;
    }));
    service.Kill();
    lb.Tick();
    // The client has not seen the loss yet: the upload is sent, and fails.
    ASSERT_EQ(lb.GetSlotState(0), OnlineSteamLeaderboard::kState_Uploading);
    const Handle<DataPageImpl> failed = rig.AnswerTo(1);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->MustGetUint32("Result"), kResult_Failure);
    EXPECT_GE(rig.Count("XPlatformSaveReq"), 1u) << "the cache with the kept score is saved";
    EXPECT_FALSE(lb.IsBusy());
    ASSERT_NE(lb.GetRecord(20), nullptr);
    EXPECT_EQ(lb.GetRecord(20)->uPending, 1u);
    EXPECT_EQ(lb.GetRecord(20)->nScore, 7000);

    // Back: the client signs in again and the kept score reaches the board.
    ASSERT_TRUE(service.Start());
    ASSERT_TRUE(WaitUntil([&] {
                    rig.Tick();
                    rig.Posted();
                    return Steam::SteamUser()->BLoggedOn();
                },
                8000));
    ASSERT_TRUE(WaitUntil([&] {
        rig.Tick();
        rig.Posted();
        return !lb.HasPendingScores() && !lb.IsBusy();
    }));
    EXPECT_EQ(lb.GetRecord(20)->uPending, 0u);
    EXPECT_TRUE(rig.Despatch(rig.Read(2, "CampaignMission23", "MyScore")));
    const Handle<DataPageImpl> read = rig.AnswerTo(2);
    ASSERT_TRUE(read);
    const HandleVector<ObjectImpl> rows = Boards::Results(read)->MustGetVector("Rows");
    ASSERT_EQ(rows.GetTailSize(), 1u);
    const HandleVector<ObjectImpl> columns = static_cast<DataPageImpl*>(rows[0].Get())->MustGetVector("Columns");
    ASSERT_GE(columns.GetTailSize(), 1u);
    EXPECT_EQ(static_cast<DataPageImpl*>(columns[0].Get())->MustGetSint64("Value"), 7000);
}

TEST(OnlineSteamLeaderboard, TheCacheFileRestoresWholeRecordsAndIgnoresBadOnes)
{
    QOR_REQUIRE_ONLINE_SERVICE();
    TestOnlineService service;
    ASSERT_TRUE(service.Start());
    TempDir dir;
    Boards rig(BoardScripts(dir.Path(), service));
    OnlineSteamLeaderboard& lb = rig.Lb();
    lb.CreateCache();
    ASSERT_EQ(lb.GetNumberOfBoards(), 30);

    auto record = [](const char* pszName, int32_t nScore, uint8_t uPending = 0, int32_t nSort = -1) {
        OnlineSteamLeaderboard::Record r;
        r.uPending = uPending;
        r.name = pszName;
        r.nScore = nScore;
        r.nSort = nSort;
        std::vector<uint8_t> bytes(OnlineSteamLeaderboard::kRecordBytes);
        OnlineSteamLeaderboard::WriteRecord(r, bytes.data());
        return bytes;
    };
    struct Case
    {
        const char* pszWhy;
        std::vector<uint8_t> bytes;
        std::string name;
        int32_t nScore;
    };
    std::vector<uint8_t> unterminated = record("x", 7);
    std::memset(unterminated.data() + 3, 'N', 32);
    std::memset(unterminated.data() + 35, 'D', 16);
    std::vector<uint8_t> pending7 = record("OnlineRankedDeathmatch_Weekly", 8);
    pending7[0] = 7;
    std::vector<uint8_t> sort5 = record("OnlineRankedDeathmatch_Weekly", 9);
    sort5[96] = 5;
    std::vector<uint8_t> otherBoard = record("CampaignMission30", 10, 1);
    for (const Case& c : {Case{"a name without its terminator", unterminated, std::string(31, 'N'), 7},
                          Case{"pending byte 7", pending7, "EMPTY", 666}, Case{"sort 5", sort5, "EMPTY", 666},
                          Case{"pending for another board", otherBoard, "EMPTY", 666}})
    {
        AssertCatcher reports;
        // Each case over fresh records: the good record of board 1 is kept.
        std::vector<uint8_t> bytes(3000, 0);
        for (int i = 0; i < 30; ++i)
        {
            const std::vector<uint8_t> fresh = record("EMPTY", 666, 0, 0);
            std::copy(fresh.begin(), fresh.end(), bytes.begin() + i * 100);
        }
        lb.RestoreCache(bytes.data(), bytes.size());
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin());
        lb.RestoreCache(bytes.data(), bytes.size());
        EXPECT_EQ(lb.GetRecord(0)->name, c.name) << c.pszWhy;
        EXPECT_EQ(lb.GetRecord(0)->nScore, c.nScore) << c.pszWhy;
        EXPECT_EQ(lb.GetRecord(0)->displayType, c.name == "EMPTY" ? "" : std::string(15, 'D')) << c.pszWhy;
        EXPECT_TRUE(lb.HasPendingScores());
    }

    // A short file covers the leading records; bytes past the boards are
    // ignored.
    std::vector<uint8_t> shortFile = record("CampaignMission9", 100);
    lb.RestoreCache(shortFile.data(), 150);
    EXPECT_EQ(lb.GetRecord(0)->name, "CampaignMission9");
    EXPECT_EQ(lb.GetRecord(1)->name, "EMPTY");
    std::vector<uint8_t> longFile(31 * 100, 0);
    for (int i = 0; i < 31; ++i)
    {
        const std::vector<uint8_t> one = record(("Board" + std::to_string(i)).c_str(), i);
        std::copy(one.begin(), one.end(), longFile.begin() + i * 100);
    }
    lb.RestoreCache(longFile.data(), longFile.size());
    EXPECT_EQ(lb.GetRecord(29)->name, "Board29");
    EXPECT_EQ(lb.GetRecord(30), nullptr);

    // Nothing is pending: the first idle tick clears the flag.
    rig.Tick();
    EXPECT_FALSE(lb.HasPendingScores());
}

/*
 * Sends leaderboard reads and writes through a signed-in portal to the local target, which keeps
 * one text file per board in a temporary folder. A request gives back a ticket; pumping the
 * platform settles it, and its answer page is unpacked after that. The tests also go round the
 * portal, planting files in the folder and comparing what a write left there. Ranking and
 * best-score rules depend on the boards listed in the target file, so listed and unlisted names
 * are not interchangeable here.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "game/code/shared/xplatform/PlatformTestSupport.h"
#include "support/TempDir.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/Targ/Local/TargetLocal.h"

using namespace XPlatform;

namespace LocalLeaderboardTest
{
// The local target behind a signed-in portal, its data folder a test
// folder.
struct LocalLeaderboards : ::testing::Test
{
    // The order of these four members matters: each initialiser uses the one before it.
    // Destruction runs the other way, so the platform is gone before its folder is.
    TempDir dir;
    std::string scripts = PlatformTest::LocalScripts(dir.Path(), dir.Path());
    PlatformTest::ProjectPlatform p{false, true, scripts};
    Handle<GamerImpl> gamer = p.SignIn();

    // Reaches past the portal for the target's test setting. The cast is unchecked and holds
    // because the platform was started with the local target's scripts.
    OnlineLocal& Target() const
    {
        return *static_cast<OnlineLocal*>(p.matron->GetSwitch()->GetTarget()->GetOnline().Get());
    }
    // Gamer 4096 is the code that appears in the rows on disk. The default filter asks for that
    // gamer's own row. Pass the ticket to Settle before looking at its answers.
    Handle<GopherImpl> Read(const char* pszBoard, const char* pszFilter = "Single")
    {
        Handle<DataPageImpl> page = p.Page("PortalReadLeaderboard");
        page->MustSetUint64("GamerCode", 4096);
        page->MustSetText("Leaderboard", pszBoard);
        page->MustSetText("Filter", pszFilter);
        page->MustSetUint32("StartRank", 1);
        return p.portal->Send(page);
    }
    // All columns travel in one request, in the order given, so they are accepted or refused
    // together.
    Handle<GopherImpl> Write(const char* pszBoard, std::initializer_list<std::pair<const char*, int64_t>> columns)
    {
        Handle<DataPageImpl> page = p.Page("PortalWriteLeaderboard");
        page->MustSetUint64("GamerCode", 4096);
        page->MustSetText("Leaderboard", pszBoard);
        HandleVector<ObjectImpl> list;
        for (const auto& [pszName, nValue] : columns)
        {
            Handle<DataPageImpl> column = p.Page("LeaderboardColumn");
            column->MustSetText("ColumnName", pszName);
            column->MustSetSint64("Value", nValue);
            list.PushBack(Handle<ObjectImpl>(std::move(column)));
        }
        page->MustSetVector("Columns", list);
        return p.portal->Send(page);
    }
    // If pumping gives up first, the expectation fails and the result returned is still pending,
    // so this does not suit a ticket meant to stay unanswered. A ticket made inside the call's
    // argument lives until the call is over.
    Result Settle(const Handle<GopherImpl>& ticket)
    {
        EXPECT_TRUE(p.PumpUntil([&] { return ticket->GetResult() != kResult_Pending; }));
        return ticket->GetResult();
    }
    // The first column's value of the answer's one row; "rows 0" without
    // one.
    static std::string Answer(const Handle<GopherImpl>& ticket)
    {
        // Checked first because the lines below take answer 0 for granted.
        if (ticket->GetLength() != 1)
            return "answers " + std::to_string(ticket->GetLength());
        const auto* pAnswer = static_cast<const DataPageImpl*>(ticket->GetAnswer(0).Get());
        const HandleVector<ObjectImpl> rows = pAnswer->MustGetVector("Rows");
        const uint32_t uRows = pAnswer->MustGetUint32("NumRows");
        // Both the stated count and the real length of the list must be 1 before row 0 is opened.
        if (uRows != 1 || rows.GetTailSize() != 1)
            return "rows " + std::to_string(uRows);
        const HandleVector<ObjectImpl> columns = static_cast<const DataPageImpl*>(rows[0].Get())->MustGetVector("Columns");
        // Every column is joined in the page's order, so a row with Points 9 and Time 1200 gives
        // "Points=9;Time=1200;".
        std::string text;
        for (uint32_t i = 0; i < columns.GetTailSize(); ++i)
        {
            const auto* pColumn = static_cast<const DataPageImpl*>(columns[i].Get());
            text += std::string(pColumn->MustGetString("ColumnName").Begin()) + "=" +
                    std::to_string(pColumn->MustGetSint64("Value")) + ";";
        }
        return text;
    }
};

TEST_F(LocalLeaderboards, AnswersTheGamersRowFromOneFilePerBoard)
{
    ASSERT_TRUE(gamer);
    Handle<GopherImpl> empty = Read("OnlineRankedClassic_Weekly");
    ASSERT_EQ(Settle(empty), kResult_Success);
    EXPECT_EQ(Answer(empty), "rows 0") << "no file: no row";

    Handle<GopherImpl> write = Write("OnlineRankedClassic_Weekly", {{"Points", 7}});
    ASSERT_EQ(Settle(write), kResult_Success);
    // Points is replaced and Time added within the one row. As 9 is both the later and the higher
    // value, the result is the same whether a board keeps the latest or the best.
    Handle<GopherImpl> again = Write("OnlineRankedClassic_Weekly", {{"Points", 9}, {"Time", 1200}});
    ASSERT_EQ(Settle(again), kResult_Success);
    EXPECT_EQ(dir.Read("Leaderboards/OnlineRankedClassic_Weekly.txt"), "leaderboard 1\nrow 4096 Points 9 Time 1200\n");
    Handle<GopherImpl> read = Read("OnlineRankedClassic_Weekly");
    ASSERT_EQ(Settle(read), kResult_Success);
    EXPECT_EQ(Answer(read), "Points=9;Time=1200;");
    Handle<GopherImpl> other = Read("OnlineRankedClassic_Monthly");
    ASSERT_EQ(Settle(other), kResult_Success);
    EXPECT_EQ(Answer(other), "rows 0") << "each board its own file";

    // Refused: a name that would leave the folder, a filter not kept, a
    // column name that is not one (the board left as it was), a damaged
    // file.
    EXPECT_EQ(Settle(Read("../Awards/4096")), kResult_Failure);
    EXPECT_EQ(Settle(Write("a/b", {{"Points", 1}})), kResult_Failure);
    EXPECT_EQ(Settle(Read("OnlineRankedClassic_Weekly", "Everybody")), kResult_Failure);
    EXPECT_EQ(Settle(Read("NotABoardOfTheList", "All")), kResult_Failure);
    // The first column is valid and the second is not. The file compared below must be unchanged,
    // so the valid one may not be written on its own.
    EXPECT_EQ(Settle(Write("OnlineRankedClassic_Weekly", {{"Points", 1}, {"Bad name", 2}})), kResult_Failure);
    EXPECT_EQ(dir.Read("Leaderboards/OnlineRankedClassic_Weekly.txt"), "leaderboard 1\nrow 4096 Points 9 Time 1200\n");
    // A header with another number makes the file unreadable, and the read has to fail rather than
    // answer "rows 0" as it does when there is no file.
    dir.Write("Leaderboards/Damaged.txt", "leaderboard 9\n");
    EXPECT_EQ(Settle(Read("Damaged")), kResult_Failure);
}

// The ranks of a read's rows, "first-last (rows/total)", or the message of
// an empty read.
std::string Window(const Handle<GopherImpl>& ticket)
{
    if (ticket->GetLength() != 1)
        return "answers " + std::to_string(ticket->GetLength());
    const auto* pAnswer = static_cast<const DataPageImpl*>(ticket->GetAnswer(0).Get());
    const HandleVector<ObjectImpl> rows = pAnswer->MustGetVector("Rows");
    if (rows.GetTailSize() == 0)
        return pAnswer->MustGetString("MessageIdent").Begin();
    // Just the two end ranks are shown. NumRows counts the rows in this answer and TotalRows those
    // of the whole board, so "70-150 (81/150)" is a window of 81 rows on a board of 150.
    const auto* pFirst = static_cast<const DataPageImpl*>(rows[0].Get());
    const auto* pLast = static_cast<const DataPageImpl*>(rows[rows.GetTailSize() - 1].Get());
    return std::to_string(pFirst->MustGetUint32("Rank")) + "-" + std::to_string(pLast->MustGetUint32("Rank")) + " (" +
           std::to_string(pAnswer->MustGetUint32("NumRows")) + "/" + std::to_string(pAnswer->MustGetUint32("TotalRows")) +
           ")";
}

TEST_F(LocalLeaderboards, TheScreensFiltersReadThisMachinesBoardsRankedByTheirSort)
{
    ASSERT_TRUE(gamer);
    // The list is the target file's; the access is always granted.
    Handle<DataPageImpl> list = p.Page("LeaderboardsEnumReq");
    Handle<GopherImpl> boards = p.portal->Send(list);
    ASSERT_EQ(Settle(boards), kResult_Success);
    // One answer comes per listed board, so this number has to follow the target file's list.
    EXPECT_EQ(boards->GetLength(), 30u);
    Handle<DataPageImpl> access = p.Page("PortalLeaderboardsAccessReq");
    EXPECT_EQ(Settle(p.portal->Send(access)), kResult_Success);

    // These reads must come before the file is planted below. An empty board is a success whose
    // page carries a message, and the message depends on the filter.
    for (const auto& [pszFilter, pszMessage] : {std::pair{"All", "XPlatform.EmptyLeaderboard.NoScores"},
                                                std::pair{"MyScore", "XPlatform.EmptyLeaderboard.PlayerNotPosted"}})
    {
        Handle<GopherImpl> empty = Read("CampaignMission9", pszFilter);
        ASSERT_EQ(Settle(empty), kResult_Success);
        EXPECT_EQ(Window(empty), pszMessage);
    }
    // 150 rows of other gamers and this machine's at the 120th best time.
    dir.Write("Leaderboards/CampaignMission9.txt", [] {
        std::string text = "leaderboard 1\n";
        // Time grows with i and the lowest is best, so a row's rank equals its i. The other codes
        // start at 10001 and cannot clash with 4096, which gets rank 120 with 120000.
        for (int i = 1; i <= 150; ++i)
            text += "row " + std::to_string(i == 120 ? 4096 : 10000 + i) + " Time " + std::to_string(1000 * i) + "\n";
        return text;
    }());
    struct Case
    {
        const char* pszFilter;
        const char* pszWindow;
    };
    // "All" stops after 100 rows. "MyScore" starts 50 ranks above the player's, 120 - 50 = 70, and
    // ends with the board at 150, which makes 81 rows. "Friends" gives the player's row alone,
    // still with its rank on the whole board.
    for (const Case& c : {Case{"All", "1-100 (100/150)"}, Case{"MyScore", "70-150 (81/150)"},
                          Case{"Friends", "120-120 (1/150)"}})
    {
        Handle<GopherImpl> read = Read("CampaignMission9", c.pszFilter);
        ASSERT_EQ(Settle(read), kResult_Success) << c.pszFilter;
        EXPECT_EQ(Window(read), c.pszWindow) << c.pszFilter;
    }
    // A higher-is-better board ranks the other way; the own row names the
    // player.
    EXPECT_EQ(Settle(Write("OnlineRankedDeathmatch_Weekly", {{"Points", 5}})), kResult_Success);
    // Two rows are appended to the text the target has just written. The file then has 4096 first,
    // while the points 9, 5 and 1 rank it second, so an answer in file order would not pass.
    dir.Write("Leaderboards/OnlineRankedDeathmatch_Weekly.txt",
              dir.Read("Leaderboards/OnlineRankedDeathmatch_Weekly.txt") + "row 7 Points 9\nrow 8 Points 1\n");
    Handle<GopherImpl> ranked = Read("OnlineRankedDeathmatch_Weekly", "All");
    ASSERT_EQ(Settle(ranked), kResult_Success);
    const auto* pAnswer = static_cast<const DataPageImpl*>(ranked->GetAnswer(0).Get());
    const HandleVector<ObjectImpl> rows = pAnswer->MustGetVector("Rows");
    // Stops the test here if the count is off, since rows[1] is opened below.
    ASSERT_EQ(rows.GetTailSize(), 3u);
    std::string order;
    for (uint32_t i = 0; i < rows.GetTailSize(); ++i)
        order += std::to_string(static_cast<const DataPageImpl*>(rows[i].Get())->MustGetUint64("GamerCode")) + ";";
    EXPECT_EQ(order, "7;4096;8;");
    EXPECT_STREQ(static_cast<const DataPageImpl*>(rows[1].Get())->MustGetString("GamerName").Begin(), "Player One");
}

// A listed board keeps each gamer's best score by its sort: a mission won
// again more slowly leaves the best time, ranked points that fall leave
// the higher; every write is answered as done. A board the target file
// does not list keeps the latest.
TEST_F(LocalLeaderboards, AListedBoardKeepsTheGamersBestScoreByItsSort)
{
    ASSERT_TRUE(gamer);
    struct Case
    {
        const char* pszBoard;
        const char* pszColumn;
        std::vector<int64_t> writes;
        int64_t nKept;
    };
    // In the first two cases the best score is the middle write, so keeping the first or the last
    // would both fail. "Unlisted" gets the same points as the board above it and must end with 5
    // instead of 9.
    for (const Case& c : {Case{"CampaignMission9", "Time", {65000, 61000, 63000}, 61000},
                          Case{"OnlineRankedForts_Weekly", "Points", {7, 9, 5}, 9},
                          Case{"Unlisted", "Points", {7, 9, 5}, 5}})
    {
        SCOPED_TRACE(c.pszBoard);
        for (const int64_t nScore : c.writes)
            EXPECT_EQ(Settle(Write(c.pszBoard, {{c.pszColumn, nScore}})), kResult_Success) << nScore;
        // The whole file is compared, so three writes must leave a single row.
        EXPECT_EQ(dir.Read(std::string("Leaderboards/") + c.pszBoard + ".txt"),
                  "leaderboard 1\nrow 4096 " + std::string(c.pszColumn) + " " + std::to_string(c.nKept) + "\n");
    }
}

TEST_F(LocalLeaderboards, TestSettingsHoldFailOrDelayTheAnswers)
{
    ASSERT_TRUE(gamer);
    // A setting stays in force until the next call, so each block below begins by choosing its
    // own.
    Target().SetLeaderboardAnswer(OnlineLocal::kLeaderboard_Failed);
    EXPECT_EQ(Settle(Read("Board")), kResult_Failure);
    EXPECT_EQ(Settle(Write("Board", {{"Points", 1}})), kResult_Failure);
    EXPECT_EQ(dir.Read("Leaderboards/Board.txt"), "") << "a failed write writes nothing";

    Target().SetLeaderboardAnswer(OnlineLocal::kLeaderboard_Empty);
    Handle<GopherImpl> bare = Read("Board");
    EXPECT_EQ(Settle(bare), kResult_Success);
    // No answer page at all is a different case from "rows 0", which is one page without rows.
    EXPECT_EQ(bare->GetLength(), 0u) << "a success without the answer page";

    Target().SetLeaderboardAnswer(OnlineLocal::kLeaderboard_Pending);
    Handle<GopherImpl> pending = Read("Board");
    // Pumped by hand because Settle expects an answer. The 200 turns sleep at least a millisecond
    // each, which gives a late answer some 200 ms to show itself.
    for (int i = 0; i < 200; ++i)
    {
        p.matron->Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(pending->GetResult(), kResult_Pending) << "never answered";

    Target().SetLeaderboardAnswer(OnlineLocal::kLeaderboard_Delayed, 300);
    // Taken before the request is sent, so the whole wait is measured. Only a lower bound is
    // checked, and a slow machine cannot fail it.
    const auto start = std::chrono::steady_clock::now();
    Handle<GopherImpl> delayed = Read("Board");
    EXPECT_EQ(Settle(delayed), kResult_Success);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_EQ(Answer(delayed), "rows 0");

    Target().SetLeaderboardAnswer(OnlineLocal::kLeaderboard_Now);
    EXPECT_EQ(Settle(Write("Board", {{"Points", 2}})), kResult_Success);
    // The row holds the 2 of this write; the 1 of the failed write must not turn up.
    EXPECT_EQ(dir.Read("Leaderboards/Board.txt"), "leaderboard 1\nrow 4096 Points 2\n");
}
} // namespace LocalLeaderboardTest

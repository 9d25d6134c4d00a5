// The leaderboards screens against a fake of the platform's pages: the
// board list and its category's first board, the window around the player,
// the arrows, scrolling bounds, the delayed read of stepped boards, what
// acts while a read is busy, the time scale's skipping, the texts of ranks,
// counts and values, the empty read's message, a player's details, the
// presence, and the mode choice's categories. The boards' configuration and
// the page forms are the generated data root's. Last, the whole way of a
// score on this machine: a won generated mission's time written by the
// score keeper to the local target's board, and read back and shown by the
// screen.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "../../../../shared/xplatform/PlatformTestSupport.h"
#include "FeTestSupport.h"
#include "grubs/Gui/FeMultiStateButton.h"
#include "grubs/Gui/GuiBlob.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/ScoreKeeper.h"
#include "grubs/Platform/PlatformInternal.h"
#include "grubs/Stats/BaseRoundStats.h"
#include "grubs/Stats/StatsHooks.h"
#include "grubs/frontend/FeValueMaps.h"
#include "grubs/frontend/LeaderboardGameModeHandler.h"
#include "grubs/frontend/LeaderboardServices.h"
#include "grubs/frontend/ScreenLeaderboardsHandler.h"
#include "script/ScriptDatum.h"
#include "support/MatchSpecBuild.h"
#include "support/PlatformForms.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "xapp/BaseTask.h"
#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/Impl/MethodImpl.h"
#include "xplatform/XPlatformResult.h"

using namespace FeTest;
using XPlatform::DataPageImpl;
using XPlatform::Handle;
using XPlatform::HandleVector;
using XPlatform::ObjectImpl;

namespace LeaderboardScreensTest
{
// Lays out one item as the text LoadTree parses. The children go in between the size and the
// target line, so they must already carry the deeper indent and end in a newline; an empty string
// gives an item without children.
std::string Item(const std::string& name, const char* pszKind, const std::string& children = "")
{
    return "    " + name + " " + pszKind + " at 0 0 {\n        flags 0x7\n        size 100 40\n" + children +
           "        target -\n        noNavigation 0\n        chatTopic -\n        silent 0\n    }\n";
}

// The indent goes in front of each line, so the same block serves as a screen's own item with four
// spaces or as a child passed to Item with eight. A text id of "-" is used where the tests set no
// text of their own.
std::string Text(const std::string& name, const char* pszIndent = "    ", const char* pszTextId = "-")
{
    const std::string in = pszIndent;
    return in + name + " TextItemImpl at 0 0 {\n" + in + "    flags 0x1\n" + in + "    size 100 30\n" + in +
           "    textId " + pszTextId + "\n" + in + "    fontSize 20\n" + in + "    colour 255 0 0 0\n" + in +
           "    colour2 255 0 0 0\n" + in + "    backColour 0 0 0 0\n" + in + "    align -\n" + in + "}\n";
}

// The names must match what the handler and the tests look up. The dialog screen is part of the
// same tree because the handler puts up a please-wait box while it reads.
std::string BoardsLayout()
{
    std::string items = "    LeaderboardType GridItemImpl at 0 0 {\n        flags 0x3\n        size 100 30\n" +
                        Text("LeaderboardName", "        ") + "    }\n";
    for (const char* pszText : {"TextGameMode", "NumEntries", "NoResultsMessage", "TextDescriptiveCriteria1"})
        items += Text(pszText);
    for (const char* pszButton : {"ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown", "ArrowPageUp", "ArrowPageDown",
                                  "Back"})
        items += Item(pszButton, "FeButtonItemImpl");
    for (const char* pszChoice : {"GameMode", "Criteria1", "Criteria2"})
        items += Item(pszChoice, "FeMultiStateButton", Text("TextValue", "        "));
    // Ten slots are one full window of rows. Their three texts are reached by dotted path, such as
    // "Slot0.TextRank".
    for (int k = 0; k < 10; ++k)
        items += Item("Slot" + std::to_string(k), "FeButtonItemImpl",
                      Text("TextRank", "        ") + Text("TextPlayerName", "        ") +
                          Text("TextCriteriaValue1", "        "));
    return Screen("ScreenLeaderboardsALT", "-", false, items) +
           Screen("PleaseWaitDialog", "POSITION", true, Text("Title") + Text("Body"));
}

// Without bLastText the last button gets no TextDescriptive child, which lets a test see what
// happens when the row of texts ends one short.
std::string ModeLayout(bool bLastText)
{
    std::string items;
    const char* const apszTexts[] = {"Text.Rating", "Text.Deathmatch", "Text.Forts", "Text.Classic", "Text.Single"};
    // The texts are indexed along with the buttons, so apszTexts needs at least kButtons entries.
    // For the last index the first half of the condition is false and bLastText alone decides.
    for (uint32_t i = 0; i < LeaderboardGameModeHandler::kButtons; ++i)
        items += Item(LeaderboardGameModeHandler::c_apszButtons[i], "FeButtonItemImpl",
                      i + 1 < LeaderboardGameModeHandler::kButtons || bLastText
                          ? Text("TextDescriptive", "        ", apszTexts[i])
                          : std::string());
    items += Item("Back", "FeButtonItemImpl");
    return Screen("LeaderboardGameMode", "-", false, items);
}

std::string ReadFile(const std::string& path)
{
    // A file that cannot be opened gives an empty string, not an error; binary mode keeps the line
    // ends as they are on disk.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The platform as the screens see it: pages of the generated forms, the
// local target file's configuration, a clock the test moves, tickets the
// test answers.
struct FakePlatform : LeaderboardServices
{
    // The fixture holds this as a member, so it is built before SetUp can decide to skip. Nothing
    // is asserted here; SetUp checks dict and pConfig for what did not load.
    FakePlatform()
    {
        const std::string commondata = std::string(QOR_DATA_ROOT) + "/commondata";
        dict = PlatformForms::Load(commondata, "PlatformSwitch.txt", "Switch");
        const std::string text = ReadFile(commondata + "/PlatformLocal.txt");
        pConfig = Script::Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), "PlatformLocal.txt");
        gamer = XPlatform::Gamer(new XPlatform::GamerImpl(nullptr, 4096, "Player One", {}));
    }
    ~FakePlatform() override
    {
        // The loaded configuration is held by a raw pointer with one reference, given back here.
        if (pConfig)
            pConfig->Release();
    }
    XPlatform::Docket CreatePage(const char* pszForm) override
    {
        return dict ? XPlatform::Docket(dict->CreatePage(pszForm)) : XPlatform::Docket();
    }
    // Nothing is answered here. The returned Gopher and the stored handle share one ticket, so a
    // later Complete on tickets[i] reaches the screen that sent sent[i]. Ticket numbers start at
    // 1.
    XPlatform::Gopher Send(XPlatform::Docket page) override
    {
        Handle<XPlatform::GopherImpl> ticket(new XPlatform::GopherImpl(static_cast<uint32_t>(sent.size() + 1), 0));
        sent.push_back(page);
        tickets.push_back(ticket);
        return XPlatform::Gopher(ticket);
    }
    const Script::Datum* GetConfig() override { return pConfig; }
    uint32_t GetMilliseconds() override { return uNow; }
    XPlatform::Gamer GetGamer(int32_t) override { return gamer; }
    bool IsInMatch() override { return bInMatch; }
    bool IsInFrontEnd() override { return !bInMatch; }
    XString GetMissionName() override { return XString(mission.c_str()); }
    void PlaySound(const char* pszSound) override { sounds.push_back(pszSound); }
    void SetFrontEndArea(const XPlatform::Gamer&, const char* pszArea) override { areas.push_back(pszArea); }

    // The last page sent of the form, and its ticket's index; -1 when none.
    int32_t Last(const char* pszForm) const
    {
        // The countdown tests i before lowering it, so index 0 is still visited and an empty list
        // ends at once without indexing. The form is compared by the hash of its name, as pages
        // carry a code and not the name.
        for (size_t i = sent.size(); i-- > 0;)
            if (sent[i].IsValid() && sent[i].Get()->GetFormCode() == XPlatform::HashName(pszForm))
                return static_cast<int32_t>(i);
        return -1;
    }
    // Counts over the whole life of the fixture, so a test compares totals: a refused action shows
    // as an unchanged count.
    size_t Count(const char* pszForm) const
    {
        size_t n = 0;
        for (const auto& page : sent)
            n += page.IsValid() && page.Get()->GetFormCode() == XPlatform::HashName(pszForm) ? 1 : 0;
        return n;
    }
    // nSent must be an index that Last has found. Its -1 for "none" would become a huge index in
    // the cast, which is why helpers assert on it first.
    std::string Field(int32_t nSent, const char* pszField) const
    {
        XString text;
        sent[static_cast<size_t>(nSent)].GetString(pszField, text);
        return static_cast<const char*>(text);
    }
    Handle<DataPageImpl> Page(const char* pszForm) const { return dict->CreatePage(pszForm); }

    Handle<XPlatform::DataDictImpl> dict;
    Script::Datum* pConfig = nullptr;
    XPlatform::Gamer gamer;
    // Time stands still unless a test or AnswerRead adds to it, so delays can be crossed to the
    // millisecond.
    uint32_t uNow = 1000;
    bool bInMatch = false;
    std::string mission;
    std::vector<XPlatform::Docket> sent;
    // Runs parallel to sent: both grow by one in Send, and the index from Last is valid for
    // either.
    std::vector<Handle<XPlatform::GopherImpl>> tickets;
    std::vector<std::string> sounds;
    std::vector<std::string> areas;
};

// One row: its player's name, rank and value.
struct Row
{
    std::string name;
    uint32_t uRank;
    int64_t nValue;
};

// Drives the handlers by handing events to their screens directly, with the platform faked. The
// usual order is Enter, ListBoards, AnswerRead, then presses, because a screen with a read
// outstanding refuses most input.
struct LeaderboardScreens : Fixture
{
    void SetUp() override
    {
        Fixture::SetUp();
        // The skip leaves SetUp early, but TearDown still runs, so TearDown has to cope with
        // mappings and texts that were never made. A derived SetUp must check for the skip itself.
        if (std::string(QOR_DATA_ROOT).empty())
            GTEST_SKIP() << "this build generates no data root";
        ASSERT_TRUE(platform.dict);
        ASSERT_NE(platform.pConfig, nullptr);
        // Set before a handler can exist, since the handlers take pages, time and configuration
        // from here.
        LeaderboardServices::Set(&platform);
        FeCreateButtonValueMappings();
        ASSERT_TRUE(LoadTree(BoardsLayout() + ModeLayout(true)));
        ASSERT_TRUE(FeSetScreenCreator(Gui::Hash("ScreenLeaderboardsALT"), &ScreenLeaderboardsHandler::Create));
        ASSERT_TRUE(FeSetScreenCreator(Gui::Hash("LeaderboardGameMode"), &LeaderboardGameModeHandler::Create));
        // The category is static and outlives a screen, so one left by an earlier test would
        // change which board is read first.
        ScreenLeaderboardsHandler::SetCategory(ScreenLeaderboardsHandler::kCategory_Campaign);
        // The keys are hashes of the ids that the configuration, the layouts and the answers name.
        // A test that expects a new text needs its entry here.
        const std::vector<uint8_t> texts = Gui::WriteLanguageTable(
            {{Gui::Hash::Of("XPlatform.EmptyLeaderboard.NoScores"), "No scores"},
             {Gui::Hash::Of("Gui.Leaderboards.Name.CampaignMission12"), "Mission 4"},
             {Gui::Hash::Of("Gui.Leaderboards.ColumnName.Time"), "Time"},
             {Gui::Hash::Of("Gui.Local.SinglePlayer"), "Single Player"},
             {Gui::Hash::Of("Gui.Leaderboards.RankedDeathMatch"), "Ranked Deathmatch"},
             {Gui::Hash::Of("XPlatform.Leaderboards.ReadingLeaderboards"), "Reading"},
             {Gui::Hash::Of("Text.Rating"), "rating"},
             {Gui::Hash::Of("Text.Deathmatch"), "deathmatch"},
             {Gui::Hash::Of("Text.Forts"), "forts"},
             {Gui::Hash::Of("Text.Classic"), "classic"},
             {Gui::Hash::Of("Text.Single"), "single"}},
            false);
        ASSERT_TRUE(Gui::TextLibImplLoadFrom(0, texts.data(), static_cast<uint32_t>(texts.size()), "texts"));
    }
    void TearDown() override
    {
        FeClearScreens();
        // The screens go with the kill queue, and then the please-wait box
        // their handlers queued: before the texts they show are freed.
        Gui::Update();
        Gui::Update();
        // The mappings are missing when SetUp skipped or failed before making them.
        if (FeHasButtonValueMappings())
            FeDeleteButtonValueMappings();
        Gui::TextLibImplFree();
        // The services pointer leads to a member of the fixture and must be cleared before that
        // member is destroyed.
        LeaderboardServices::Set(nullptr);
        Fixture::TearDown();
    }
    // The screen entered by user 0 (the stack tells it so), its board list
    // asked for (as the transition's help event asks).
    ScreenLeaderboardsHandler* Enter()
    {
        // The handler is fetched back from the stack and cast. A wrong or missing handler gives
        // null, which the tests assert on before they go on.
        FeSetBaseScreen(Main(), Gui::Hash("ScreenLeaderboardsALT"));
        auto* pHandler = dynamic_cast<ScreenLeaderboardsHandler*>(FeGetScreenHandler(0));
        if (!pHandler)
            return nullptr;
        Event(pHandler, 43);
        return pHandler;
    }
    // With an item name the event has that item as its source, without one the screen itself. In
    // both cases it is the screen that handles it, so even a hidden or disabled button can be
    // pressed this way.
    void Event(FeBaseScreenHandler* pHandler, int32_t nType, const char* pszItem = nullptr) const
    {
        Gui::GridItem screen(pHandler->GetScreen());
        Gui::UserEventImpl event(nType, pszItem ? screen.FindItem(pszItem).Get() : screen.Get(), 0);
        screen->HandleEvent(&event);
    }
    // Lets the handler take finished tickets and check its delays against the clock. It does not
    // move the clock, so a test adds to uNow first.
    void Pump(FeBaseScreenHandler* pHandler) const
    {
        Gui::GridItem screen(pHandler->GetScreen());
        Gui::ItemEventImpl pump(Gui::kGuiEvent_Pump, screen.Get());
        screen->HandleEvent(&pump);
    }
    void Press(FeBaseScreenHandler* pHandler, const char* pszItem) const { Event(pHandler, 29, pszItem); }
    // A multi-state button moved on to the entry and activated.
    void Choose(FeBaseScreenHandler* pHandler, const char* pszItem, uint32_t uEntry) const
    {
        auto* pButton = Gui::Cast<FeMultiStateButton>(Gui::GridItem(pHandler->GetScreen()).FindItem(pszItem).Get());
        ASSERT_NE(pButton, nullptr);
        // The entry is changed before the press, so the handler finds the new value when it
        // reacts. If it refuses, it has to put the old one back, which Entry can then show.
        pButton->SetEntry(uEntry);
        Press(pHandler, pszItem);
    }
    uint32_t Entry(FeBaseScreenHandler* pHandler, const char* pszItem) const
    {
        auto* pButton = Gui::Cast<FeMultiStateButton>(Gui::GridItem(pHandler->GetScreen()).FindItem(pszItem).Get());
        // The 99 marks a button that was not found, so a comparison fails instead of a null
        // pointer being followed.
        return pButton ? pButton->GetEntry() : 99;
    }
    // Answers the board list with the names.
    void ListBoards(ScreenLeaderboardsHandler* pHandler, std::initializer_list<const char*> names)
    {
        // Answers the newest list request. An assertion failing here leaves only this helper, not
        // the test that called it.
        const int32_t n = platform.Last("LeaderboardsEnumReq");
        ASSERT_GE(n, 0);
        HandleVector<ObjectImpl> answers;
        for (const char* pszName : names)
        {
            Handle<DataPageImpl> board = platform.Page("LeaderboardsEnumData");
            board->MustSetText("Name", pszName);
            answers.PushBack(Handle<ObjectImpl>(board));
        }
        // Completing the ticket only stores the answer; the pump after it is what lets the handler
        // pick it up and ask for the first board's rows.
        platform.tickets[static_cast<size_t>(n)]->Complete(XPlatform::kResult_Success, answers);
        Pump(pHandler);
    }
    // Answers the last read with the rows ("NumRows" as given, the list's
    // own rows as many as given), then lets the busy time pass.
    void AnswerRead(ScreenLeaderboardsHandler* pHandler, const std::vector<Row>& rows, int32_t nNumRows = -1,
                    const char* pszMessage = "", uint32_t uTotal = 0)
    {
        // Negative nNumRows and zero uTotal stand for the true row count. Rows(12) with 30 gives a
        // page that claims 30 rows, carries 12 and has a total of 12.
        const int32_t n = platform.Last("PortalReadLeaderboard");
        ASSERT_GE(n, 0);
        Handle<DataPageImpl> results = platform.Page("LeaderboardRows");
        // The name is copied from the request, so the answer is for the board that was asked
        // about.
        results->MustSetText("Leaderboard", platform.Field(n, "Leaderboard").c_str());
        results->MustSetUint32("NumRows", nNumRows < 0 ? static_cast<uint32_t>(rows.size()) : static_cast<uint32_t>(nNumRows));
        results->MustSetUint32("TotalRows", uTotal ? uTotal : static_cast<uint32_t>(rows.size()));
        results->MustSetText("MessageIdent", pszMessage);
        HandleVector<ObjectImpl> list;
        for (const Row& row : rows)
        {
            Handle<DataPageImpl> page = platform.Page("LeaderboardRow");
            // The code is derived from the rank to make it predictable: the row with rank 7
            // belongs to gamer 10007.
            page->MustSetUint64("GamerCode", 10000 + row.uRank);
            page->MustSetText("GamerName", row.name.c_str());
            page->MustSetUint32("Rank", row.uRank);
            Handle<DataPageImpl> column = platform.Page("LeaderboardColumn");
            column->MustSetText("ColumnName", "Time");
            column->MustSetSint64("Value", row.nValue);
            HandleVector<ObjectImpl> columns;
            columns.PushBack(Handle<ObjectImpl>(column));
            page->MustSetVector("Columns", columns);
            list.PushBack(Handle<ObjectImpl>(page));
        }
        // The row list is attached after the loop has filled it, and the page is then wrapped in a
        // one-element answer list, the shape in which a ticket delivers results.
        results->MustSetVector("Rows", list);
        HandleVector<ObjectImpl> answers;
        answers.PushBack(Handle<ObjectImpl>(results));
        platform.tickets[static_cast<size_t>(n)]->Complete(XPlatform::kResult_Success, answers);
        Pump(pHandler);
        // The first pump takes the rows while the screen still counts as busy. Going one
        // millisecond past the busy time and pumping again ends that, so the test can press
        // buttons straight away.
        platform.uNow += ScreenLeaderboardsHandler::kBusyMs + 1;
        Pump(pHandler);
    }
    // Row i has rank i + 1 and value 1000 * (i + 1): index 2 is rank 3 with 3000. The default of
    // -1 matches no index, so every row is then a rival.
    static std::vector<Row> Rows(uint32_t uCount, int32_t nPlayerAt = -1)
    {
        std::vector<Row> rows;
        for (uint32_t i = 0; i < uCount; ++i)
            rows.push_back({static_cast<int32_t>(i) == nPlayerAt ? "Player One" : "Rival " + std::to_string(i), i + 1,
                            1000 * (i + 1)});
        return rows;
    }
    bool Visible(FeBaseScreenHandler* pHandler, const char* pszItem) const
    {
        // An item that is not found counts as not visible, so a misspelt name passes a check for
        // hidden. Enabled treats a missing item the same way.
        Gui::BaseItem item = Gui::GridItem(pHandler->GetScreen()).FindItem(pszItem);
        return item.IsValid() && item->AreAnyFlags(Gui::kBaseFlag_Visible);
    }
    bool Enabled(FeBaseScreenHandler* pHandler, const char* pszItem) const
    {
        Gui::BaseItem item = Gui::GridItem(pHandler->GetScreen()).FindItem(pszItem);
        return item.IsValid() && item->AreAnyFlags(Gui::kBaseFlag_Active);
    }
    // Takes a dotted path for texts inside another item. The item must exist in the layout, as the
    // lookup is not checked.
    std::string TextAt(FeBaseScreenHandler* pHandler, const char* pszItem) const
    {
        return static_cast<const char*>(Gui::TextItem(Gui::GridItem(pHandler->GetScreen()).FindItem(pszItem)).GetText());
    }
    // The shown slots' player names, "-" for a hidden slot.
    std::string Shown(FeBaseScreenHandler* pHandler) const
    {
        // Each slot adds one entry closed by a semicolon, so two rows give two names followed by
        // eight dashes and a whole window compares as one string.
        std::string shown;
        for (int k = 0; k < 10; ++k)
        {
            const std::string slot = "Slot" + std::to_string(k);
            shown += Visible(pHandler, slot.c_str()) ? TextAt(pHandler, (slot + ".TextPlayerName").c_str()) : "-";
            shown += ";";
        }
        return shown;
    }
    // The screen on a campaign board, read with the filter and answered.
    ScreenLeaderboardsHandler* OnBoard(const std::vector<Row>& rows, uint32_t uFilter, int32_t nNumRows = -1)
    {
        ScreenLeaderboardsHandler* pHandler = Enter();
        if (!pHandler)
            return nullptr;
        // One campaign board is enough, and it is read at once with the filter the screen starts
        // with.
        ListBoards(pHandler, {"CampaignMission9"});
        // That first read is answered empty just to end the busy time. Without it the filter
        // choice below would be refused and no second read would be sent for the rows.
        AnswerRead(pHandler, {});
        Choose(pHandler, "Criteria1", uFilter);
        AnswerRead(pHandler, rows, nNumRows);
        return pHandler;
    }

    FakePlatform platform;
};
} // namespace LeaderboardScreensTest

using namespace LeaderboardScreensTest;

TEST(LeaderboardScreenTexts, RanksCountsAndValuesHaveTheirFormats)
{
    // Ranks are padded to four digits, entry counts to seven and plain numbers to six.
    EXPECT_EQ(ScreenLeaderboardsHandler::FormatRank(7), "0007");
    EXPECT_EQ(ScreenLeaderboardsHandler::FormatEntries(1234), "0001234");
    EXPECT_EQ(ScreenLeaderboardsHandler::FormatValue("NumberFormat", 42), "000042");
    // The value is in milliseconds: 61234 is 1 minute, 1 second and 234 ms, of which hundredths
    // are shown. A negative time keeps the same digits behind a minus sign.
    EXPECT_EQ(ScreenLeaderboardsHandler::FormatValue("TimeFormat", 61234), "01:01.23");
    EXPECT_EQ(ScreenLeaderboardsHandler::FormatValue("TimeFormat", -61234), "-01:01.23");
    // A format that is not known falls back to the bare number without padding.
    EXPECT_EQ(ScreenLeaderboardsHandler::FormatValue("Other", 42), "42");
    EXPECT_EQ(ScreenLeaderboardsHandler::MissionNumberOf("Campaign12"), 12);
    // No digits at the end of the name gives -1, which no mission can have.
    EXPECT_EQ(ScreenLeaderboardsHandler::MissionNumberOf("Campaign"), -1);
    // Placing the window: four rows above, within the board.
    struct Case
    {
        int32_t nIndex;
        uint32_t uRows;
        int32_t nFirst;
    };
    // Index 14 of 30 starts at 14 - 4 = 10. Index 2 would start at -2 and is held at 0. Index 25
    // would start at 21, but the last full window starts at 30 - 10 = 20. Eight or five rows fit
    // in one window, so those start at 0.
    for (const Case& c : {Case{2, 30, 0}, Case{25, 30, 20}, Case{6, 8, 0}, Case{14, 30, 10}, Case{3, 5, 0}})
        EXPECT_EQ(ScreenLeaderboardsHandler::PlaceAround(c.nIndex, c.uRows), c.nFirst) << c.nIndex << " of " << c.uRows;
}

TEST_F(LeaderboardScreens, TheWindowIsPlacedAroundThePlayerWithinTheBoard)
{
    struct Case
    {
        uint32_t uRows;
        int32_t nPlayerAt;
        int32_t nFirst;
        uint32_t uShown;
    };
    // The player at index 25 of 30 gives first row 20 and so rank text "0021" in the top slot.
    // With eight rows slots 8 and 9 must be hidden.
    for (const Case& c : {Case{30, 2, 0, 10}, Case{30, 25, 20, 10}, Case{8, 6, 0, 8}})
    {
        ScreenLeaderboardsHandler* pHandler = OnBoard(Rows(c.uRows, c.nPlayerAt), ScreenLeaderboardsHandler::kFilter_MyScore);
        ASSERT_NE(pHandler, nullptr);
        EXPECT_EQ(pHandler->GetFirstRow(), c.nFirst) << c.nPlayerAt << " of " << c.uRows;
        // Ranks count from 1 and rows from 0, hence the added one.
        EXPECT_EQ(TextAt(pHandler, "Slot0.TextRank"), ScreenLeaderboardsHandler::FormatRank(static_cast<uint32_t>(c.nFirst) + 1));
        for (uint32_t k = 0; k < 10; ++k)
            EXPECT_EQ(Visible(pHandler, ("Slot" + std::to_string(k)).c_str()), k < c.uShown) << k;
        EXPECT_FALSE(pHandler->IsBusy());
        // The screen is dropped so that the next round enters a new one. Pages from earlier rounds
        // stay in the fake, which does no harm because Last finds the newest.
        FeClearScreens();
        Gui::Update();
    }
}

TEST_F(LeaderboardScreens, TheArrowsShowPastTenRowsAndScrollingStaysWithinTheRowsRead)
{
    // Ten rows: no arrows; scrolling changes nothing.
    ScreenLeaderboardsHandler* pHandler = OnBoard(Rows(10), ScreenLeaderboardsHandler::kFilter_All);
    ASSERT_NE(pHandler, nullptr);
    EXPECT_FALSE(Visible(pHandler, "ArrowDown"));
    // The event goes to the screen whether or not the arrow shows, so this tests the scroll bound
    // itself and not the hidden button.
    Press(pHandler, "ArrowDown");
    EXPECT_EQ(pHandler->GetFirstRow(), 0);

    // Eleven: the arrows show, down and page down enabled at row 0 only.
    Choose(pHandler, "Criteria1", ScreenLeaderboardsHandler::kFilter_All);
    // Pressing the filter again starts a new read even though its entry is unchanged; the tests
    // use this to put other rows on the same screen.
    AnswerRead(pHandler, Rows(11));
    for (const char* pszArrow : {"ArrowUp", "ArrowDown", "ArrowPageUp", "ArrowPageDown"})
        EXPECT_TRUE(Visible(pHandler, pszArrow)) << pszArrow;
    EXPECT_TRUE(Enabled(pHandler, "ArrowDown"));
    EXPECT_TRUE(Enabled(pHandler, "ArrowPageDown"));
    EXPECT_FALSE(Enabled(pHandler, "ArrowUp"));
    Press(pHandler, "ArrowDown");
    // With eleven rows the last window starts at 11 - 10 = 1, so one step reaches the end and the
    // enabled arrows change sides.
    EXPECT_EQ(pHandler->GetFirstRow(), 1);
    EXPECT_FALSE(Enabled(pHandler, "ArrowDown"));
    EXPECT_TRUE(Enabled(pHandler, "ArrowUp"));
    Press(pHandler, "ArrowPageDown");
    EXPECT_EQ(pHandler->GetFirstRow(), 1) << "the last window";
    // Slot 9 shows row 1 + 9 = 10, counted from 0.
    EXPECT_EQ(TextAt(pHandler, "Slot9.TextPlayerName"), "Rival 10");

    // Five rows: nothing to scroll (a count below ten must not wrap).
    Choose(pHandler, "Criteria1", ScreenLeaderboardsHandler::kFilter_All);
    AnswerRead(pHandler, Rows(5));
    for (const char* pszArrow : {"ArrowDown", "ArrowPageDown"})
    {
        Press(pHandler, pszArrow);
        EXPECT_EQ(pHandler->GetFirstRow(), 0) << pszArrow;
    }
    EXPECT_EQ(Shown(pHandler), "Rival 0;Rival 1;Rival 2;Rival 3;Rival 4;-;-;-;-;-;");

    // A read claiming more rows than it carries scrolls within the rows it
    // carries.
    AssertCatcher reports;
    Choose(pHandler, "Criteria1", ScreenLeaderboardsHandler::kFilter_All);
    AnswerRead(pHandler, Rows(12), 30);
    // The handler reports the mismatch through an assertion, so the catcher has to be in place
    // before the answer is pumped.
    EXPECT_TRUE(reports.Saw("RowsList.GetTailSize() == m_NumRows"));
    for (int i = 0; i < 5; ++i)
        Press(pHandler, "ArrowDown");
    // Twelve rows end at 12 - 10 = 2. Had the claimed 30 been the bound, five presses would have
    // reached row 5 and shown slots without a row behind them.
    EXPECT_EQ(pHandler->GetFirstRow(), 2);
    EXPECT_EQ(TextAt(pHandler, "Slot9.TextPlayerName"), "Rival 11");
}

TEST_F(LeaderboardScreens, TheFirstBoardOfTheCategoryIsReadAndARowShowsItsTexts)
{
    ScreenLeaderboardsHandler* pHandler = Enter();
    ASSERT_NE(pHandler, nullptr);
    // The area is reported on entry, before a board list has come back.
    EXPECT_EQ(platform.areas, (std::vector<std::string>{"FrontEndLeaderboards"}));
    EXPECT_EQ(TextAt(pHandler, "TextGameMode"), "Single Player");
    // A board the configuration does not describe is not offered.
    AssertCatcher reports;
    ListBoards(pHandler, {"OnlineRankedDeathmatch_Weekly", "Unlisted", "CampaignMission12", "CampaignMission13"});
    // Indices count the boards kept, not the names answered: with "Unlisted" dropped,
    // CampaignMission12 moves from place 2 to index 1.
    ASSERT_EQ(pHandler->GetBoards().size(), 3u);
    EXPECT_EQ(pHandler->GetCurrentBoardIndex(), 1) << "the campaign's first";
    const int32_t nRead = platform.Last("PortalReadLeaderboard");
    ASSERT_GE(nRead, 0);
    EXPECT_EQ(platform.Field(nRead, "Leaderboard"), "CampaignMission12");
    // The filter was not touched, so this is the one a new screen starts with.
    EXPECT_EQ(platform.Field(nRead, "Filter"), "Friends");
    EXPECT_TRUE(pHandler->HasBusyMessage());
    EXPECT_FALSE(Visible(pHandler, "Criteria2")) << "the campaign has one time scale";

    // One row with rank 7 and a total of 1234 keeps the sources apart: the rank text comes from
    // the row and not from the slot, and the entry count from the total and not from the rows
    // carried.
    AnswerRead(pHandler, {{"Player One", 7, 61234}}, -1, "", 1234);
    EXPECT_FALSE(pHandler->HasBusyMessage());
    EXPECT_EQ(TextAt(pHandler, "Slot0.TextRank"), "0007");
    EXPECT_EQ(TextAt(pHandler, "Slot0.TextCriteriaValue1"), "01:01.23");
    EXPECT_EQ(TextAt(pHandler, "NumEntries"), "0001234");
    EXPECT_EQ(TextAt(pHandler, "LeaderboardType.LeaderboardName"), "Mission 4");
    EXPECT_EQ(TextAt(pHandler, "TextDescriptiveCriteria1"), "Time");

    // A player's details go to the platform with the row's gamer.
    Press(pHandler, "Slot0");
    const int32_t nDetails = platform.Last("GamerDetailsReq");
    ASSERT_GE(nDetails, 0);
    uint64_t uTarget = 0;
    platform.sent[static_cast<size_t>(nDetails)].GetUint64("GamerCode", uTarget);
    // Rank 7 was given the code 10000 + 7 by AnswerRead.
    EXPECT_EQ(uTarget, 10007u);
    Press(pHandler, "Slot5");
    EXPECT_EQ(platform.Count("GamerDetailsReq"), 1u) << "an empty slot has no player";

    // An empty read shows its message; leaving asks for the general area.
    Choose(pHandler, "Criteria1", ScreenLeaderboardsHandler::kFilter_All);
    // The answer carries a text id, and the screen shows the text found for it in the table loaded
    // by SetUp.
    AnswerRead(pHandler, {}, -1, "XPlatform.EmptyLeaderboard.NoScores");
    EXPECT_TRUE(Visible(pHandler, "NoResultsMessage"));
    EXPECT_EQ(TextAt(pHandler, "NoResultsMessage"), "No scores");
    EXPECT_EQ(Shown(pHandler), "-;-;-;-;-;-;-;-;-;-;");
    Choose(pHandler, "Criteria1", ScreenLeaderboardsHandler::kFilter_All);
    // The same empty read without an id must also take down the message left by the read before
    // it.
    AnswerRead(pHandler, {});
    EXPECT_FALSE(Visible(pHandler, "NoResultsMessage")) << "no message given";
    Event(pHandler, 30);
    EXPECT_EQ(platform.areas.back(), "FrontEndGeneral");
}

TEST_F(LeaderboardScreens, SteppingThroughBoardsReadsOnlyTheLastAndBusyRefusesAllButScrollingDetailsAndTheTimeScale)
{
    ScreenLeaderboardsHandler* pHandler = Enter();
    ASSERT_NE(pHandler, nullptr);
    // The first board, index 0, is read at once. Three steps right from there end at index 3,
    // CampaignMission12.
    ListBoards(pHandler, {"CampaignMission9", "CampaignMission10", "CampaignMission11", "CampaignMission12"});
    // The first read has to be answered, otherwise the arrows below would be refused as busy.
    AnswerRead(pHandler, Rows(20));
    ASSERT_EQ(platform.Count("PortalReadLeaderboard"), 1u);
    for (int i = 0; i < 3; ++i)
    {
        Press(pHandler, "ArrowRight");
        // Each step waits 100 ms, less than the delay, so the pump after it must not send a read.
        platform.uNow += 100;
        Pump(pHandler);
    }
    EXPECT_EQ(platform.Count("PortalReadLeaderboard"), 1u) << "within 350 ms of the last step";
    // A step makes its sound at once, even though its read is put off.
    EXPECT_EQ(platform.sounds.size(), 3u);
    // The loop left 100 ms since the last step, so 260 more make 360 and the delay of 350 is over.
    // A single read goes out, and the boards passed on the way are not asked for.
    platform.uNow += 260;
    Pump(pHandler);
    ASSERT_EQ(platform.Count("PortalReadLeaderboard"), 2u);
    EXPECT_EQ(platform.Field(platform.Last("PortalReadLeaderboard"), "Leaderboard"), "CampaignMission12");

    // Busy: the boards and the filter wait, the time scale springs back.
    ASSERT_TRUE(pHandler->IsBusy());
    Press(pHandler, "ArrowLeft");
    Choose(pHandler, "Criteria1", ScreenLeaderboardsHandler::kFilter_All);
    // 400 ms would be enough for a delayed read to fall due, so the unchanged count shows that the
    // arrow press was dropped and not just postponed.
    platform.uNow += 400;
    Pump(pHandler);
    EXPECT_EQ(platform.Count("PortalReadLeaderboard"), 2u);
    Choose(pHandler, "Criteria2", 1);
    // Choose has already moved the button to entry 1, so equality with the handler's own time
    // scale means the handler has set the button back.
    EXPECT_EQ(Entry(pHandler, "Criteria2"), static_cast<uint32_t>(pHandler->GetTimeScale())) << "springs back";
    // The screen left with the read outstanding: the platform is told.
    Event(pHandler, 37);
    // The read was sent but not answered, so leaving sends a reset page for it, and the busy
    // message goes without waiting for the answer.
    EXPECT_EQ(platform.Count("PortalReadLeaderboardRst"), 1u);
    EXPECT_FALSE(pHandler->HasBusyMessage());

    // Not busy again: the previous board steps back.
    AnswerRead(pHandler, Rows(3));
    Press(pHandler, "ArrowLeft");
    // One millisecond past the delay. The step goes from index 3 to 2, which also shows that the
    // left press made while busy did not count.
    platform.uNow += 351;
    Pump(pHandler);
    EXPECT_EQ(platform.Field(platform.Last("PortalReadLeaderboard"), "Leaderboard"), "CampaignMission11");
}

TEST_F(LeaderboardScreens, ATimeScaleTheGroupLacksIsSkipped)
{
    // Must come before Enter, because the screen picks its first board by category as soon as the
    // list arrives. SetUp had set the campaign.
    ScreenLeaderboardsHandler::SetCategory(ScreenLeaderboardsHandler::kCategory_OnlineDeathmatch);
    ScreenLeaderboardsHandler* pHandler = Enter();
    ASSERT_NE(pHandler, nullptr);
    // The deathmatch group has a weekly board at index 0 and a monthly one at index 1 but none for
    // all time. The forts board belongs to another group and must not be taken as a substitute.
    ListBoards(pHandler, {"OnlineRankedDeathmatch_Weekly", "OnlineRankedDeathmatch_Monthly", "OnlineRankedForts_Weekly"});
    EXPECT_EQ(TextAt(pHandler, "TextGameMode"), "Ranked Deathmatch");
    EXPECT_TRUE(Visible(pHandler, "Criteria2"));
    EXPECT_FALSE(Visible(pHandler, "ArrowLeft")) << "one board of a kind outside the campaign";
    AnswerRead(pHandler, Rows(2));
    ASSERT_EQ(pHandler->GetTimeScale(), ScreenLeaderboardsHandler::kTimeScale_Weekly);
    Choose(pHandler, "Criteria2", ScreenLeaderboardsHandler::kTimeScale_Monthly);
    EXPECT_EQ(pHandler->GetTimeScale(), ScreenLeaderboardsHandler::kTimeScale_Monthly);
    EXPECT_EQ(pHandler->GetCurrentBoardIndex(), 1);
    // A change of time scale selects the board at once but reads it after the same delay as an
    // arrow step.
    platform.uNow += 351;
    Pump(pHandler);
    AnswerRead(pHandler, Rows(2));
    // Monthly to all time: the group has no such board, so weekly again.
    Choose(pHandler, "Criteria2", ScreenLeaderboardsHandler::kTimeScale_AllTime);
    EXPECT_EQ(pHandler->GetTimeScale(), ScreenLeaderboardsHandler::kTimeScale_Weekly);
    // The button was moved to all time by Choose, so it has to follow the handler on to weekly, or
    // it would show a scale that is not the one in use.
    EXPECT_EQ(Entry(pHandler, "Criteria2"), static_cast<uint32_t>(ScreenLeaderboardsHandler::kTimeScale_Weekly));
    EXPECT_EQ(pHandler->GetCurrentBoardIndex(), 0);
}

TEST_F(LeaderboardScreens, TheModeChoiceMovesTheTextsWithTheCategoriesWhichOutliveTheScreen)
{
    // The second round loads the layout without the last button's text, so the shift of texts has
    // nothing to take for its last step.
    for (const bool bLastText : {true, false})
    {
        ASSERT_TRUE(LoadTree(BoardsLayout() + ModeLayout(bLastText)));
        FeSetBaseScreen(Main(), Gui::Hash("LeaderboardGameMode"));
        auto* pHandler = dynamic_cast<LeaderboardGameModeHandler*>(FeGetScreenHandler(0));
        ASSERT_NE(pHandler, nullptr);
        // The layout gives the buttons rating, deathmatch, forts, classic and single in order. The
        // handler moves each text one button forward, so the first button shows the second text
        // and the fourth shows the fifth. With the fifth missing, the fourth keeps its own
        // "classic".
        EXPECT_EQ(TextAt(pHandler, "Rating.TextDescriptive"), "deathmatch");
        EXPECT_EQ(TextAt(pHandler, "Reduz.TextDescriptive"), "classic");
        EXPECT_EQ(TextAt(pHandler, "Classic.TextDescriptive"), bLastText ? "single" : "classic")
            << "kept without the last button's text";
        // Its text and category have moved to the button before it, so the last button is left
        // with nothing to choose.
        EXPECT_FALSE(Visible(pHandler, "SinglePlayer"));
        EXPECT_FALSE(Enabled(pHandler, "SinglePlayer"));
        Press(pHandler, "Rating");
        // The category follows the moved text and not the button's name: "Rating" now reads
        // deathmatch and selects deathmatch.
        EXPECT_EQ(ScreenLeaderboardsHandler::c_Category, ScreenLeaderboardsHandler::kCategory_OnlineDeathmatch);
        Press(pHandler, "Classic");
        EXPECT_EQ(ScreenLeaderboardsHandler::c_Category, ScreenLeaderboardsHandler::kCategory_Campaign);
        // The screen is destroyed but the static category stays, as the boards screen below relies
        // on.
        FeClearScreens();
        Gui::Update();
    }
    // The category chosen is the boards screen's when it is entered later,
    // and its "GameMode" button changes the same value.
    ScreenLeaderboardsHandler* pBoards = Enter();
    ASSERT_NE(pBoards, nullptr);
    EXPECT_EQ(TextAt(pBoards, "TextGameMode"), "Single Player");
    ListBoards(pBoards, {"CampaignMission9", "OnlineRankedDeathmatch_Weekly"});
    // Ends the busy time, during which the mode button could not be used.
    AnswerRead(pBoards, Rows(1));
    EXPECT_EQ(Entry(pBoards, "GameMode"), static_cast<uint32_t>(ScreenLeaderboardsHandler::kCategory_Campaign));
    Choose(pBoards, "GameMode", ScreenLeaderboardsHandler::kCategory_OnlineDeathmatch);
    EXPECT_EQ(ScreenLeaderboardsHandler::c_Category, ScreenLeaderboardsHandler::kCategory_OnlineDeathmatch);
}

namespace LeaderboardScreensTest
{
// The screens' platform as the game gives it (pages, tickets and
// configuration through the platform bridge, the mission from the match
// spec), in a match, with the test's clock and the signed-in gamer.
struct InMatchServices : LeaderboardServices
{
    uint32_t GetMilliseconds() override { return uNow; }
    XPlatform::Gamer GetGamer(int32_t) override { return gamer; }
    bool IsInMatch() override { return true; }
    bool IsInFrontEnd() override { return false; }
    void PlaySound(const char*) override {}
    void SetFrontEndArea(const XPlatform::Gamer&, const char*) override {}
    uint32_t uNow = 1000;
    XPlatform::Gamer gamer;
};

// The player of match slot 0 is the signed-in gamer; there is no session.
struct MissionKeeperServices : ScoreKeeperServices
{
    // Installs itself on construction and keeps what was there before, so the destructor can put
    // it back. Such objects must be destroyed in the reverse order of their making.
    MissionKeeperServices() { pPrevious = ScoreKeeper::SetServices(this); }
    ~MissionKeeperServices() override { ScoreKeeper::SetServices(pPrevious); }
    // A code of 0 stands for a slot without a signed-in player, so a score is kept for slot 0
    // alone.
    uint64_t GetSlotGamerCode(int32_t nSlot) override { return nSlot == 0 ? uGamerCode : 0; }
    void OpenUmpire(XPlatform::Umpire&) override {}
    uint64_t uGamerCode = 0;
    ScoreKeeperServices* pPrevious = nullptr;
};

// The player's team, alliance 0, wins.
struct PlayerWins : TallyManHooks
{
    PlayerWins() { pPrevious = SetTallyMan(this); }
    ~PlayerWins() override { SetTallyMan(pPrevious); }
    uint32_t GetWinningAlliance() override { return 0; }
    TallyManHooks* pPrevious = nullptr;
};

// Derived to be able to call Assign, which makes the handle from the implementation pointer the
// test platform holds.
struct MatronOf : XPlatform::Matron
{
    explicit MatronOf(XPlatform::MatronImpl* pMatron) { Assign(pMatron); }
};

// The local target signed in behind the platform bridge, its data folder
// (the user-data folder's) a test folder, and the generated beach mission
// won: the score keeper writes its time, the screen then reads it.
struct LocalBoardAfterAMission : LeaderboardScreens
{
    // The order of these members matters: the scripts need the folder's path, the platform needs
    // the scripts and the sign-in needs the platform. Destruction runs backwards, so the platform
    // is gone before its folder.
    TempDir dir;
    std::string scripts = PlatformTest::LocalScripts(dir.Path(), dir.Path());
    PlatformTest::ProjectPlatform p{false, true, scripts};
    XPlatform::Handle<XPlatform::GamerImpl> signedIn = p.SignIn();
    InMatchServices services;
    // These two hook themselves in when the fixture is built, before SetUp, and unhook when it is
    // destroyed, after TearDown.
    MissionKeeperServices keeper;
    PlayerWins winner;
    BaseRoundStats* pRound = nullptr;

    void SetUp() override
    {
        LeaderboardScreens::SetUp();
        // A skip or a failed assertion in the base returns from the base's SetUp only, so it has
        // to be asked for here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(signedIn);
        Platform::Internal::State& s = Platform::Internal::S();
        // From here the bridge's own state leads to the test platform, so the default page and
        // ticket calls of the services reach the local target.
        s.matron = MatronOf(p.matron.Get());
        s.portal = XPlatform::Portal(p.portal.Get());
        services.gamer = XPlatform::Gamer(signedIn.Get());
        // The keeper's slot 0 and the screen's gamer must have the same code, or the row written
        // would not be the player's own when read back.
        keeper.uGamerCode = services.gamer.GetCode();
        // Comes after the base's SetUp, which had installed the fake.
        LeaderboardServices::Set(&services);
    }
    void TearDown() override
    {
        // The screens go first, while the platform state they may still use is in place.
        LeaderboardScreens::TearDown();
        ScoreKeeper::Reset();
        // Null when the test was skipped or stopped before the round's statistics were made.
        if (pRound)
            pRound->Release();
        MatchSpec::ResetForTests();
        // A fresh state drops the handles to the matron and the portal before the platform they
        // point into is destroyed.
        Platform::Internal::S() = Platform::Internal::State();
    }
    // Pumps the platform and the screen until the condition holds.
    bool PumpScreenUntil(ScreenLeaderboardsHandler* pHandler, const std::function<bool()>& done)
    {
        // The screen is pumped before the condition is asked, so an answer that came in this turn
        // is already seen. The screen's clock does not move here.
        return p.PumpUntil([&] {
            Pump(pHandler);
            return done();
        });
    }
};

TEST_F(LocalBoardAfterAMission, AWonMissionsTimeIsReadBackByTheScreenFromThisMachinesBoard)
{
    // The mission as the mission screen reads it from the data root, won
    // in 61.05 s.
    const std::string spec = std::string(QOR_DATA_ROOT) + "/commondata/Missions/Beach/Campaign09/Campaign09";
    ASSERT_EQ(MatchSpecBuild::ReadFile(spec), S_OK) << spec;
    // The spec is filled first, then locked, then a round is opened in it; the keeper reads the
    // mission from that state.
    MatchSpec::LockMatch();
    MatchSpec::OpenRound();
    pRound = QorNewTask<BaseRoundStats>();
    // The fixture's own reference, released in TearDown.
    pRound->AddRef();
    pRound->SetRoundTimeElapsed(61050);
    ScoreKeeper::SetMatchKind(ScoreKeeper::kMatchKind_Mission);
    ScoreKeeper::Begin();
    // Ten updates at most, so a keeper that hangs fails the assertion below and does not loop for
    // ever. IsRunning is asked before the step's name is compared.
    for (int i = 0; i < 10 && ScoreKeeper::IsRunning() && std::string(ScoreKeeper::GetStepName()) != "Finish"; ++i)
        ScoreKeeper::Update();
    ASSERT_STREQ(ScoreKeeper::GetStepName(), "Finish");
    // The keeper stays at "Finish" until it is told that the result is ready; the update after
    // that ends it.
    ScoreKeeper::SetResultReady();
    ScoreKeeper::Update();
    EXPECT_FALSE(ScoreKeeper::IsRunning());
    const std::string board = (std::filesystem::path(dir.Path()) / "Leaderboards" / "CampaignMission9.txt").string();
    // The write goes through the platform and is finished by pumping, so the file is waited for
    // before the screen asks for the board.
    ASSERT_TRUE(p.PumpUntil([&] { return std::filesystem::exists(board); })) << "the keeper's write";

    // Still in the match, the screen's campaign category prefers the
    // mission's own board and reads the player's row from the target.
    ScreenLeaderboardsHandler* pHandler = Enter();
    ASSERT_NE(pHandler, nullptr);
    // No answer is made up here: the list comes from the local target, so pumping has to go on
    // until it arrives.
    ASSERT_TRUE(PumpScreenUntil(pHandler, [&] { return !pHandler->GetBoards().empty(); }));
    EXPECT_EQ(pHandler->GetBoards().size(), 30u) << "the target's list";
    ASSERT_GE(pHandler->GetCurrentBoardIndex(), 0);
    EXPECT_EQ(static_cast<const char*>(pHandler->GetBoards()[static_cast<size_t>(pHandler->GetCurrentBoardIndex())].m_Name),
              std::string("CampaignMission9"));
    ASSERT_TRUE(PumpScreenUntil(pHandler, [&] { return Visible(pHandler, "Slot0"); })) << "the read's row";
    // This fixture's screens run on the clock of services, so moving the fake's clock would not
    // end the busy time.
    services.uNow += ScreenLeaderboardsHandler::kBusyMs + 1;
    Pump(pHandler);
    EXPECT_FALSE(pHandler->HasBusyMessage());
    EXPECT_EQ(TextAt(pHandler, "Slot0.TextRank"), "0001");
    EXPECT_EQ(TextAt(pHandler, "Slot0.TextPlayerName"), static_cast<const char*>(services.gamer.GetName()));
    // 61050 ms is 1 minute, 1 second and 50 ms, so the hundredths are "05" and the leading zero
    // has to be kept.
    EXPECT_EQ(TextAt(pHandler, "Slot0.TextCriteriaValue1"), "01:01.05");
    EXPECT_EQ(TextAt(pHandler, "NumEntries"), "0000001");
    // Cutting at the first semicolon removes the player's name, checked above, and leaves the nine
    // slots that must be hidden.
    EXPECT_EQ(Shown(pHandler).substr(Shown(pHandler).find(';')), ";-;-;-;-;-;-;-;-;-;") << "one row only";
}
} // namespace LeaderboardScreensTest

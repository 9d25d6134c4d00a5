// The leaderboards screen ("ScreenLeaderboardsALT"): one board at a time as
// a window of ten rows (rank, player, one score column). The player steps
// between the boards of the chosen category, switches the filter (friends,
// around the player's own entry, everyone) and the time scale (weekly,
// monthly, all time), scrolls and pages the rows and opens a listed
// player's details. Everything comes through the platform's pages: the
// board list ("LeaderboardsEnumReq") and one read a board
// ("PortalReadLeaderboard"); the boards' category, time scale, group and
// display format come from "LeaderboardInfo" of the platform configuration.
//
// A read keeps the screen busy until its answer and at least 1000 ms after
// it was sent (a please-wait box shows meanwhile); stepping through boards
// reads only the last one, 350 ms after the last step. While busy only
// scrolling, a player's details and the time-scale button (which springs
// back) act.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "grubs/Gui/GuiNavLinks.h"
#include "grubs/frontend/FeScreenHandler.h"
#include "xbase/XString.h"
#include "xplatform/XPlatformHandle.h"
#include "xplatform/XPlatformPlayers.h"

struct FeScreenArgument;

class ScreenLeaderboardsHandler : public FeBaseScreenHandler
{
public:
    enum eCategory : uint32_t
    {
        kCategory_Campaign = 0,
        kCategory_OnlineDeathmatch = 1,
        kCategory_OnlineForts = 2,
        kCategory_OnlineClassic = 3,
        kCategory_OnlineRating = 4,
        // An unknown category's name.
        kCategory_Invalid = 5,
    };
    enum eTimeScale : uint32_t
    {
        kTimeScale_Weekly = 0,
        kTimeScale_Monthly = 1,
        kTimeScale_AllTime = 2,
        kTimeScale_Invalid = 3,
    };
    enum eFilter : uint32_t
    {
        kFilter_Friends = 0,
        kFilter_MyScore = 1,
        kFilter_All = 2,
    };
    static constexpr int32_t kShownRows = 10;
    static constexpr uint32_t kBusyMs = 1000;
    static constexpr uint32_t kStepReadMs = 350;

    struct BoardInfo
    {
        XString m_Name;
        eCategory m_Category = kCategory_Campaign;
        eTimeScale m_TimeScale = kTimeScale_AllTime;
        // The hash of the board's "Group" text.
        uint32_t m_Group = 0;
    };

    // The category shown, for the whole program: the mode choice and the
    // "GameMode" button set it, and it outlives the screen.
    static eCategory c_Category;
    static void SetCategory(eCategory eCategory) { c_Category = eCategory; }

    ScreenLeaderboardsHandler(const Gui::Object& parent, Gui::Hash screenId);
    ~ScreenLeaderboardsHandler() override;
    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);
    static bool OnLeaderboardsEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    void OnEnter() override;
    bool HandleLeaderboardsEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    // The texts the rows show: a rank as "%04d", the entry count as "%07d",
    // a value by its display format ("NumberFormat" "%06d", "TimeFormat"
    // milliseconds as "%02d:%02d.%02d", any other the plain number).
    static std::string FormatRank(uint32_t uRank);
    static std::string FormatEntries(uint32_t uEntries);
    static std::string FormatValue(const std::string& format, int64_t nValue);
    // h = 5381, h = h * 33 ^ each byte taken unsigned.
    static uint32_t HashText(const char* pszText);
    static eCategory CategoryOf(const std::string& name);
    static eTimeScale TimeScaleOf(const std::string& name);
    // The number after a mission name's first eight characters; -1 for a
    // name of eight characters or fewer.
    static int32_t MissionNumberOf(const char* pszMission);
    // The first row shown to place the row at the index: four above it,
    // within 0 and max(0, rows - 10).
    static int32_t PlaceAround(int32_t nIndex, uint32_t uRows);

    const std::vector<BoardInfo>& GetBoards() const { return m_AvailableBoards; }
    int32_t GetCurrentBoardIndex() const { return m_CurrentBoardIndex; }
    int32_t GetFirstRow() const { return m_FirstRow; }
    uint32_t GetNumRows() const { return m_NumRows; }
    eFilter GetFilter() const { return m_Filter; }
    eTimeScale GetTimeScale() const { return m_TimeScale; }
    bool IsBusy() const { return m_ReadGopher.IsValid() || m_BusyUntil != 0; }
    bool IsReadPending() const { return m_ReadGopher.IsValid(); }
    bool HasBusyMessage() const { return m_BusyMessage.IsValid(); }
    const XPlatform::Gamer& GetGamer() const { return m_Gamer; }

private:
    using Sub = void (ScreenLeaderboardsHandler::*)();

    void RequestBoardList();
    void WaitForBoardList();
    void WaitForRead();
    void DelayedRead();
    void ReadCurrentBoard();
    void SetButtons();
    void FillBoard();
    void ClearBoard();
    void ShowArrows(bool bShown);
    void UpdateArrows();
    void ApplyNavLinks();
    void FillNavLinks();
    void ShowBusyMessage();
    void KillBusyMessage();
    void ShowCategoryHeader();
    // The board's text id "Gui.Leaderboards.Name.<board>".
    void ShowBoardName(const XString& board);
    // The largest first row: max(0, rows - 10), rows being the read's own
    // list when it is shorter than "NumRows".
    int32_t LastFirstRow() const;
    void SetFirstRow(int32_t nRow);
    void ScrollUp();
    void ScrollDown();
    void PageUp();
    void PageDown();
    bool NextBoard(bool bSameGroup);
    bool PreviousBoard();
    // One board on (1) or back (-1); false, nothing changed, when no other
    // board matches.
    bool StepBoard(int32_t nStep, bool bSameGroup);
    // Starts the delayed read of the board now current.
    void StepToBoard();
    bool IsValidBoard(int32_t nIndex) const;
    void OnFilterChange();
    void OnTimeScaleChange();
    void OnCategoryChange();
    void OnPlayerDetails(uint32_t uSlot);
    void PlaceAroundUser();
    // The read's rows (at most "NumRows" of them).
    XtsVector<XPlatform::Docket> Rows() const;
    class FeMultiStateButton* FindButton(const char* pszName) const;
    void Show(const char* pszItem, bool bShown) const;

    Sub m_UpdateSub = nullptr;
    std::vector<BoardInfo> m_AvailableBoards;
    int32_t m_CurrentBoardIndex = -1;
    eTimeScale m_TimeScale = kTimeScale_Weekly;
    eFilter m_Filter = kFilter_Friends;
    int32_t m_FirstRow = 0;
    uint32_t m_NumRows = 0;
    uint32_t m_BusyUntil = 0;
    uint32_t m_ReadAt = 0;
    Gui::BaseItem m_BusyMessage;
    XPlatform::Gopher m_BoardListGopher;
    XPlatform::Gopher m_ReadGopher;
    XPlatform::Docket m_ReadResult;
    XPlatform::Gamer m_Gamer;
    GuiNavLinks m_NavLinks;
};

// The debriefings that end a round. Each is a brief logic the round logic
// creates by the class the current round names, activates once it reports
// itself ready and removes once it reports itself finished; in between it
// holds "shown" until its GUI screen dies.
//
// - RoundEndScreen: the plain screen "ScreenRoundEnd", closed by the
//   "Select" input or back.
// - RoundEndScreenWithTally: "ScreenRoundMatchResults", with the podium of
//   the match teams, the round's leading tallies (overall and per team,
//   page by page), the titles of the result and, when a subclass enables
//   it, the result pane with the medal and the best time of a mission.
// - PuzzleRoundEndScreen and CampaignRoundEndScreen: the tally screen that
//   offers "Retry" and opens on its result pane.
//
// The screens read the match state (match spec, round and match statistics,
// tallies, team logic) and write only GUI items and the match statistics'
// retry flag; they save no block of their own. What they need of players,
// the platform, sounds and player data goes through RoundEndServices,
// which tests replace. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiNavLinks.h"
#include "grubs/Gui/GuiText.h"
#include "grubs/Match/FlowLogic.h"
#include "xbase/XString.h"

namespace Gui
{
class BaseEventImpl;
}

// The neighbours of the debriefings. The defaults answer from the user
// manager, the platform, the sound manager, the campaign resource group
// and the save data.
class RoundEndServices
{
public:
    virtual ~RoundEndServices() = default;
    virtual void PlaySound(const char* pszEvent);
    // The GUI user of the main local player (that of peep 100 when none).
    virtual uint32_t GetGuiUser();
    // The platform portal is in its running state.
    virtual bool IsPortalRunning();
    // A ranked network match of the online cache.
    virtual bool IsRankedGame();
    // The login of a match slot: false when none; its status word (non-zero
    // for a player of this machine) and gamer code.
    virtual bool GetSlotLogin(uint32_t uSlot, uint32_t* puStatus, uint64_t* puCode);
    // The local gamer of a match slot, and that of a GUI user.
    virtual bool GetSlotGamer(uint32_t uSlot, uint64_t* puCode);
    virtual bool GetGuiUserGamer(uint32_t uGuiUser, uint64_t* puCode);
    // The mission's medal times in milliseconds: bronze, silver, gold.
    virtual bool GetMedalTimes(const char* pszCampaign, const char* pszMission, uint32_t auTimes[3]);
    // The GUI user's stored completion time of the mission (0: none).
    virtual uint32_t GetBestTime(uint32_t uGuiUser, const char* pszMission);
    // The mission-passed flag of the round logic that created the screen
    // (false for a screen outside a round).
    virtual bool IsMissionPassed(const BaseBriefLogic& rScreen);
    // A "GamerDetailsReq" page to the portal; its ticket is not kept.
    virtual void SendGamerDetails(uint64_t uRequester, uint64_t uTarget);

    // Null restores the defaults; not owned.
    static void Set(RoundEndServices* pServices);
    static RoundEndServices& Get();
};

// The plain debriefing.
class RoundEndScreen : public BaseBriefLogic
{
    QOR_DECLARE_TASK_CLASS(RoundEndScreen, XEntityClass)
public:
    RoundEndScreen();
    ~RoundEndScreen() override;
    // Started: ready; activated: shown. Always 33.
    int32_t LogicalUpdate(uint32_t uClock) override;
    void Shutdown() override;

    const Gui::BaseItem& GetScreenItem() const { return m_ScreenItem; }
    static bool HandleEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

private:
    void Show();
    Gui::BaseItem m_ScreenItem;
    uint32_t m_uWord = 0;
};

class RoundEndScreenWithTally : public BaseBriefLogic
{
    QOR_DECLARE_TASK_CLASS(RoundEndScreenWithTally, XEntityClass)
public:
    static constexpr uint32_t kMaxTeams = 4;
    static constexpr uint32_t kOverallRows = 4;
    static constexpr uint32_t kPlayerRows = 10;
    static constexpr uint32_t kNoDeadline = 0xFFFFFFFFu;
    enum ePane : uint32_t
    {
        kPane_Overall = 0,
        kPane_Player = 1,
        kPane_Result = 2,
        kPane_None = 4,
    };
    enum eMedal : uint32_t
    {
        kMedal_Bronze = 0,
        kMedal_Silver = 1,
        kMedal_Gold = 2,
        kMedal_None = 4,
    };
    struct PlayerEntry
    {
        Gui::Text text;
        bool bValid = false;
    };
    struct OverallEntry
    {
        Gui::Text text;
        bool bValid = false;
        XString value;
        uint8_t aLight[4] = {255, 255, 255, 255};
        uint8_t aDark[4] = {255, 255, 255, 255};
    };

    RoundEndScreenWithTally();
    ~RoundEndScreenWithTally() override;

    // The navigation links and the campaign-mission flag.
    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uClock) override;
    void Shutdown() override;
    // Called once by Show, after the first pane: the subclasses' result.
    virtual void ShowResult() {}

    void Show();
    bool BuildTallies();
    void SetPane(uint32_t uPane);
    void PreviousPane();
    void NextPane();
    void ShowPage(uint32_t uPage);
    void PageUp();
    void PageDown();
    void SelectTeam(uint32_t uTeam);
    void PreviousTeam();
    void NextTeam();
    void ShowRetry(bool bOffered);
    void EnableResultPane(bool bEnabled);
    void RequestGamerDetails(uint32_t uTeam, uint32_t uGuiUser);
    uint32_t GetPageCount() const;

    static const char* GetGrubTallyLabel(uint32_t uKind);
    static const char* GetOverallTallyLabel(uint32_t uKind);

    // The podium, the titles and the medal.
    void SortTeams();
    void SetUpPlinth(Gui::BaseItemImpl* pItem, int32_t nTeam, bool bPlayer);
    void SetPlayerNameItem(int32_t nTeam, Gui::BaseItemImpl* pItem);
    void ApplyTeamColour(Gui::BaseItemImpl* pMeshItem, uint32_t uTeam);
    void SetTitles();
    void SetResultHeader(const Gui::Text& headline);
    void ShowCampaignMedal();
    // "--:--.--" for 0, else minutes (at most 99), seconds and hundredths.
    static Gui::Text FormatTime(uint32_t uMs);
    // The medal of a round time against bronze, silver and gold times.
    static uint32_t FindMedal(uint32_t uTime, const uint32_t auTimes[3]);

    static bool HandleEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    // Readings for the owner's tests and the drawn checks.
    const Gui::BaseItem& GetScreenItem() const { return m_ScreenItem; }
    uint32_t GetCurrentPane() const { return m_CurrentPane; }
    uint32_t GetCurrentPage() const { return m_CurrentPage; }
    uint32_t GetSelectedTeam() const { return m_SelectedTeam; }
    uint32_t GetTeamsShown() const { return m_TeamsShown; }
    uint32_t GetTeamOrder(uint32_t uSlot) const { return m_TeamOrder[uSlot]; }
    uint32_t GetWinnerAlliance() const { return m_WinnerAlliance; }
    bool IsMatchOver() const { return m_bMatchOver; }
    bool AreTalliesBuilt() const { return m_bTalliesBuilt; }
    bool IsRetryOffered() const { return m_bRetryOffered; }
    bool IsResultPaneEnabled() const { return m_bResultPaneEnabled; }
    uint32_t GetCloseDeadline() const { return m_CloseDeadline; }
    const std::vector<OverallEntry>& GetOverallList() const { return m_OverallList; }
    const std::vector<PlayerEntry>& GetGrubList(uint32_t uTeam) const { return m_GrubLists[uTeam]; }
    Gui::BaseItemImpl* FindItem(Gui::Hash name) const;

protected:
    // The screen's direct child of that name, of the kind (reported when
    // found of another kind).
    template <class T> T* Find(Gui::Hash name) const;
    Gui::BaseItemImpl* PlinthOfSlot(uint32_t uSlot) const;
    Gui::BaseItemImpl* NameOfSlot(uint32_t uSlot) const;
    bool IsNetworkMatch() const;
    void QueueClose();
    void FocusItem(Gui::Hash name);
    void ApplyLinks();
    void BuildPaneItems();
    void ShowPaneItems(uint32_t uPane, bool bShow);
    bool AddOverallTally(uint32_t uKind);
    bool AddGrubTally(uint32_t uTeam, uint32_t uKind);
    void PlayShift();
    void PlayReject();
    bool OnEvent(Gui::BaseEventImpl* pEvent);
    void OnPump();

    Gui::BaseItem m_ScreenItem;
    uint32_t m_GuiUser = 0;
    bool m_bMatchOver = false;
    std::vector<PlayerEntry> m_GrubLists[kMaxTeams];
    std::vector<OverallEntry> m_OverallList;
    bool m_bTalliesBuilt = false;
    bool m_bRetryOffered = false;
    uint32_t m_WinnerAlliance = ~0u;
    bool m_bResultPaneEnabled = false;
    bool m_bCampaignMission = false;
    uint32_t m_CurrentPane = kPane_None;
    std::vector<Gui::Hash> m_PaneItems[3];
    uint32_t m_TeamOrder[kMaxTeams] = {0, 1, 2, 3};
    uint32_t m_CloseDeadline = kNoDeadline;
    Gui::BaseItem m_PendingColour[kMaxTeams];
    Gui::Text m_SavedHeaders[3]; // centre, right, left
    Gui::BaseItem m_Headers[3];  // left, centre, right
    uint32_t m_CurrentPage = 0;
    uint32_t m_SelectedTeam = 0;
    uint32_t m_TeamsShown = kMaxTeams;
    GuiNavLinks m_Links;
    uint32_t m_uWord = 0;
};

// The tally screen of a puzzle: "Retry" offered, the result pane first.
class PuzzleRoundEndScreen : public RoundEndScreenWithTally
{
    QOR_DECLARE_TASK_CLASS(PuzzleRoundEndScreen, XEntityClass)
public:
    void ShowResult() override;
};

// The tally screen of a campaign mission, likewise.
class CampaignRoundEndScreen : public RoundEndScreenWithTally
{
    QOR_DECLARE_TASK_CLASS(CampaignRoundEndScreen, XEntityClass)
public:
    void ShowResult() override;
};

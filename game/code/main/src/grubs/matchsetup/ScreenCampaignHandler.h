// The mission screen: one mission of a campaign set at a time (title, paged
// briefing, photo, best time and medal, a padlock while it is locked) and
// the player's team. The player steps through the set's missions, may open
// his player card, and starts the mission: its folders are mounted, its
// match spec read, his team put in team 0 and the match asked for. The
// screen stays on the stack during the match; the game flow reaches it
// through GetInstance to play on, and event 50 tells it the front end is
// back, when a won mission leads on to the next one (or the next set) and
// newly reached milestones get their congratulation page.
//
// "ScreenCampaign" (story and training, mode 1) and "ScreenPuzzles"
// (mode 0) share the class.
#pragma once

#include <cstdint>
#include <vector>

#include "grubs/Gui/FeHelpDialog.h"
#include "grubs/Gui/GuiNavLinks.h"
#include "grubs/frontend/FeScreenHandler.h"
#include "grubs/framework/ResourceGroupCampaigns.h"

class ScreenVersusPlayerCardHandler;
struct FeScreenArgument;

class ScreenCampaignHandler : public FeBaseScreenHandler
{
public:
    static constexpr uint32_t kMaxMissionPeeps = 4;
    // A group's GID is kept in 32 bytes with its terminator.
    static constexpr size_t kMaxGidLength = 31;

    ScreenCampaignHandler(const Gui::Object& parent, Gui::Hash screenId, int32_t nMode);
    ~ScreenCampaignHandler() override;
    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);
    static bool OnCampaignEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    // False (reported, nothing kept) for an empty GID or one of 32 or more
    // characters.
    static bool SetCampaignGid(const char* pszGid);
    static const char* GetCampaignGid();
    // Set by the single-player menu when it opens a campaign directly.
    static void SetEnteredDirectly(bool bDirect);
    static ScreenCampaignHandler* GetInstance() { return c_pTheInstance; }

    void OnEnter() override;
    bool HandleCampaignEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    // The game flow's operations after a mission.
    bool IsNextMission();
    void StartNextMission();
    void RemoveMissionPeeps();
    // False when nothing was started (locked, or a file of the mission did
    // not read: the roots and the span file are then as they were).
    bool StartMission();
    void OnReturnFromGame();

    void NextMission();
    void PreviousMission();
    void NextInfoPage();
    void PrevInfoPage();
    void UpdateMissionDisplay();
    void UpdatePlayerSlot();
    void RefreshCampaignLocks();
    bool IsCampaignUnlocked(uint32_t uGidHash) const;
    void OpenPlayerCard(uint32_t uUser);
    static void OnPlayerCardClosed(void* pContext);
    static void OnGameStateChanged(void* pContext);

    // "%02d:%02d.%02d" of the time, "--:--.--" for 0.
    static void FormatBestTime(uint32_t uMs, char* pszOut, size_t uSize);
    // The medal mesh a best time earns on the mission's limits.
    static const char* MedalFor(uint32_t uMs, const CampaignInfo& info);
    // The presence mode (2 puzzle, 3 campaign, 4 training, 5 boss, 11 extra
    // content), level number and score kind of a mission; a mode other than
    // 0 or 1 gives number 0 and mode and kind -1 (unchanged).
    struct Presence
    {
        int32_t nMode;
        uint32_t uNumber;
        int32_t nScoreKind;
    };
    static Presence PresenceFor(int32_t nMode, uint32_t uSet, uint32_t uMission);

    int32_t GetMissionIndex() const { return m_MissionIndex; }
    void SetMissionIndex(int32_t nIndex) { m_MissionIndex = nIndex; }
    int32_t GetMode() const { return m_Mode; }
    uint32_t GetPlayerPeep() const { return m_PlayerPeep; }
    uint32_t GetNumMissionPeeps() const { return m_NumMissionPeeps; }
    uint32_t GetMissionPeep(uint32_t u) const { return u < kMaxMissionPeeps ? m_MissionPeeps[u] : 100u; }
    const CampaignInfo& GetCampaignData();
    uint32_t GetNumMissions();
    ScreenVersusPlayerCardHandler* GetPlayerCard() const { return m_pPlayerSetupScreen; }
    FeHelpDialog& GetCongratDialog() { return m_CongratDialog; }
    bool IsWaitingForCongrat() const { return m_UpdateSub == &ScreenCampaignHandler::WaitForCongratDialog; }

private:
    using SubState = void (ScreenCampaignHandler::*)();
    struct CampaignLock
    {
        uint32_t uGidHash;
        bool bUnlocked;
    };

    void BuildNavLinks();
    void ApplyNavLinks() const;
    void ReloadIfInvalid();
    void UpdatePageArrows();
    void ShowPreStartHelp(bool bForce);
    bool IsCriterionUnlocked(const char* pszCriterion, bool bMissingIsUnlocked) const;
    uint64_t PlayerGamerCode() const;
    void WaitForCongratDialog();
    uint32_t UserMask() const;

    int32_t m_MissionIndex = 0;
    ScreenVersusPlayerCardHandler* m_pPlayerSetupScreen = nullptr;
    int32_t m_Mode = 1;
    uint32_t m_PlayerPeep = 100;
    uint32_t m_MissionPeeps[kMaxMissionPeeps] = {100, 100, 100, 100};
    uint32_t m_NumMissionPeeps = 0;
    float m_CameraMoveTime = 1000.0f;
    bool m_bEnteredDirectly = false;
    bool m_bObserving = false;
    bool m_bCacheLocked = false;
    GuiNavLinks m_NavLinks;
    CampaignInfo m_CampaignData;
    std::vector<CampaignLock> m_CampaignLocks;
    SubState m_UpdateSub = nullptr;
    FeHelpDialog m_CongratDialog;
    bool m_bAllTutorialsDone = false;
    bool m_bBeachStageDone = false;
    bool m_bGardenStageDone = false;
    bool m_bAllCampaignDone = false;
    bool m_bAllPuzzlesDone = false;

    static ScreenCampaignHandler* c_pTheInstance;
};

// The round logic: the flow logic that plays one round. It builds the
// round's landscape and world, creates every manager of the round in a
// fixed order, places the grubs, shows the intro and the briefing, lets the
// turn logic play, turns the round ender's verdict into a result with its
// awards, shows the round-end screen and removes everything again, as a
// machine of 32 main states stepped once per logical step.
//
// Between some states it runs a five-step loading-screen sequence (the
// pre-phase) that holds the main state: started at step 0 it brings the
// loading screen up, at step 2 it takes it down.
//
// Managers are created by class through the registry; a class the program
// does not have is reported once when it is met and skipped by every later
// step. What the round asks of its other neighbours goes through
// RoundLogicHooks.
//
// Snapshot: the six words of m_Ld, then the flow logic's block (37 bytes).
// When play begins the round queues a snapshot of the tree, the script
// machine and the stories; a restart restores it. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "grubs/Match/FlowLogic.h"
#include "grubs/framework/DataSnapshot.h"
#include "xbase/QorPtr.h"
#include "xbase/XTypes.h"

class BaseRoundStats;

inline constexpr GUID CLSID_BaseRoundLogic = {0x7C3D5A18, 0x4E2B, 0x4F61, {0x9A, 0x07, 0xB5, 0x2C, 0x61, 0xE8, 0x3D, 0x94}};

class BaseRoundLogic : public BaseFlowLogic
{
    QOR_DECLARE_TASK_CLASS(BaseRoundLogic, XEntityClass)

public:
    enum eUpdateMain : int32_t
    {
        kUpdateMain_WaitStart = 0,
        kUpdateMain_PrepareLand = 1,
        kUpdateMain_CreateKnockOut = 2,
        kUpdateMain_OpenGenerator = 3,
        kUpdateMain_WaitLand = 4,
        kUpdateMain_LoadTheme = 5,
        kUpdateMain_WaitWater = 6,
        kUpdateMain_Settle1 = 7,
        kUpdateMain_Settle2 = 8,
        kUpdateMain_Settle3 = 9,
        kUpdateMain_CreateRound = 10,
        kUpdateMain_WaitPlacement = 11,
        kUpdateMain_WaitTurnLogic = 12,
        kUpdateMain_WaitActivate = 13,
        kUpdateMain_StartBackground = 14,
        kUpdateMain_IntroMenuUnlock = 15,
        kUpdateMain_Intro = 16,
        kUpdateMain_Briefing = 17,
        kUpdateMain_WaitBriefing = 18,
        kUpdateMain_WaitTeleport = 19,
        kUpdateMain_Play = 20,
        kUpdateMain_WaitVerdict = 21,
        kUpdateMain_WaitTurnEnd = 22,
        kUpdateMain_Result = 23,
        kUpdateMain_WinnerCamera = 24,
        kUpdateMain_Awards = 25,
        kUpdateMain_RoundEndScreen = 26,
        kUpdateMain_WaitRoundEndScreen = 27,
        kUpdateMain_WaitTurnLogicGone = 28,
        kUpdateMain_LockInput = 29,
        kUpdateMain_TearDown = 30,
        kUpdateMain_Idle = 31,
        kUpdateMain_Count = 32,
    };
    static constexpr int32_t kUpdateSub_None = 5;
    static constexpr int32_t kCountdown = 30;
    static constexpr int32_t kInvalidCameraRequestId = -1;
    // The play snapshot: task tree, landscape, script machine and stories.
    static constexpr uint16_t kPlaySnapshotFlags = 0x3b;
    static constexpr uint32_t kFiringRangeKind = 5;

    // The logic data saved with the snapshot (24 bytes).
    struct Data
    {
        int32_t UpdateMain;
        int32_t UpdateSub;
        int32_t m_tCamZoomReqId;
        int32_t m_tCamTypeReqId;
        int32_t m_IntroCamReqId;
        int32_t m_Countdown;
    };
    static_assert(sizeof(Data) == 24, "the round logic's snapshot words");

    BaseRoundLogic();
    ~BaseRoundLogic() override;

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uClock) override;
    void Shutdown() override;
    uint32_t GetDataSize() override { return sizeof(Data) + BaseFlowLogic::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;

    int32_t GetUpdateMain() const { return m_Ld.UpdateMain; }
    int32_t GetUpdateSub() const { return m_Ld.UpdateSub; }
    const Data& GetData() const { return m_Ld; }
    BaseFlowLogic* GetTurnLogic() const;
    BaseFlowEnder* GetTurnEnder() const;
    BaseFlowLogic* GetBriefLogic() const;
    TaskObject* GetPlacer() const { return m_Placer.Get(); }
    BaseRoundStats* GetRoundStats() const { return m_pRoundStats; }
    const DataSnapshot& GetPlaySnapshot() const { return m_PlaySnapshot; }
    bool IsThemeLoaded() const { return m_bThemeLoaded != 0; }
    // Set when the round's result is known: the round belongs to a match
    // that names a campaign and a mission, and the player's alliance (0)
    // won it. The round's debriefing reads it for its headline and medal.
    bool IsMissionPassed() const { return m_bMissionPassed != 0; }

    // The classes created in state 10, in the order they are created (the
    // turn ender, turn logic and placer by the round's class ids between
    // them, marked by their field names).
    static const char* const kCreationOrder[];
    static const uint32_t kCreationCount;

    // The mission award of a score against the three {threshold, credits}
    // pairs, loosest first: 0 for a score of 0 or one above the loosest
    // threshold; a lower score earns more.
    static uint32_t MissionAward(uint32_t uScore, const uint32_t auThreshold[3], const uint32_t auCredits[3]);

    // The classes the set-up asked the registry for, in order (a missing
    // class is listed too).
    const std::vector<const char*>& GetCreationLog() const { return m_Created; }

private:
    // Every state change, checked against a running pre-phase.
    void SetMain(int32_t nState);
    void StartPrePhase(int32_t nStep);
    void UpdatePrePhase();

    // Set-up states.
    void Update_PrepareLand();
    void Update_CreateKnockOut();
    void Update_OpenGenerator();
    void Update_WaitLand();
    void Update_LoadTheme();
    void Update_WaitLand5();
    void Update_WaitInit1();
    void LoadTeamResources();
    void ReleaseTeamResources();
    void SetLandVisibility(bool bVisible);
    // Play states.
    void Update_WaitPlacement();
    void Update_WaitTurnLogic();
    void Update_StartBackground();
    void Update_Intro();
    void Update_Briefing();
    void Update_WaitBriefing();
    void Update_WaitTeleport();
    void Update_Play();
    void Update_WaitVerdict();
    // End states.
    void Update_WaitTurnEnd();
    void Update_Result();
    void Update_WinnerCamera();
    void Update_Awards();
    void GiveMissionAwards(const std::vector<uint64_t>& rWinners);
    void Update_RoundEndScreen();
    void Update_WaitRoundEndScreen();
    void Update_WaitDead3();
    void StopFanfare();

    // Creates a child of the class by name through the registry; null (and
    // reported once) when the program has no such class.
    TaskObject* CreateChild(const char* pszClass);
    // Ends the round without a result: creation enabled, the tree unlocked,
    // the round ender at kSignal_Abort, kSignal_Ending, state 28.
    void Abandon(bool bSetRoundEnder);
    void UnlockPlay();
    bool IsTurnEnderAt(int32_t nVerdict) const;
    bool IsRoundEnderAt(int32_t nVerdict) const;
    void SetRoundEnder(int32_t nVerdict);
    void SetTurnEnder(int32_t nVerdict);
    bool HasIntroCamera() const;
    // The winning alliance from the round statistics (-1: nobody).
    int32_t GetWinner() const;
    bool AllianceHasPerson(int32_t nAlliance) const;
    // The position of a live grub of the winning alliance (false: none).
    bool FindWinnerGrub(float afPosition[3]) const;

    Data m_Ld;
    BaseRoundStats* m_pRoundStats = nullptr;
    QorPtr<TaskObject> m_FlowLogic;
    QorPtr<TaskObject> m_FlowEnder;
    QorPtr<TaskObject> m_BriefLogic;
    QorPtr<TaskObject> m_Placer;
    TaskObject* m_pWater = nullptr;
    TaskObject* m_pLandObjects = nullptr;
    DataSnapshot m_PlaySnapshot;
    uint8_t m_bSpeechBanksLoaded = 0;
    uint8_t m_bThemeLoaded = 0;
    uint8_t m_bAiCreated = 0;
    // What the set-up loaded, so that the Shutdown gives back only that.
    uint8_t m_bTeamResourcesLoaded = 0;
    uint8_t m_bNarrationLoaded = 0;
    // Whether the round holds a count of the loading screen: it is entered
    // behind the one the way in took, lets it go before its intro and
    // takes one for its tear-down, which it leaves for the way on to let
    // go. A round that ends before its intro still holds the first, and
    // takes no second (not part of the snapshot: presentation only).
    uint8_t m_bHoldsLoading = 1;
    // Whether the presentation stream was seeded from the round's seed as
    // the round began to play (not part of the snapshot: presentation only).
    uint8_t m_bPresentationSeeded = 0;
    // The same for the game flow's user-interface lock: the way in took
    // it, the round lets it go once it is set up (and for the generator's
    // screen) and takes it for its tear-down.
    uint8_t m_bHoldsUiLock = 1;
    uint8_t m_bFanfareStopped = 0;
    // Written once, with the result, after the last snapshot the round can
    // go back to; nothing the simulation decides reads it.
    uint8_t m_bMissionPassed = 0;
    // The classes asked for.
    std::vector<const char*> m_Created;
};

// The turn logic: runs the turns of a round as a machine of 26 main states
// stepped once per 33 ms logical step. It hands the hot seat from team to
// team, times the turn, lets the grub act, waits for the world to come to
// rest, plays damage and deaths one grub at a time, lets the water rise in
// sudden death and leaves play when the round is decided.
//
// Every state change goes through SetMainState, which tells the HUD
// elements and the computer player first. What the machine needs of the
// grubs, the HUD, the cameras and director, the world, the gadgets and the
// network game goes through the seams of TurnLogicHooks.h. The handlers are
// split by concern: TurnLogic.cpp (the loop, the settle test, timers and
// snapshots), TurnLogicStart.cpp (turn start, crates, hot seat, running
// turn), TurnLogicEnd.cpp (retreat, end of turn, grace period, leaving
// play) and TurnLogicDamage.cpp (damage rounds, sudden death, water).
//
// Snapshot: m_Ld whole (32 bytes), then the turn logic base's block. Main
// thread only; game time and the logic random stream only.
#pragma once

#include <cstdint>

#include "grubs/Match/FlowLogic.h"
#include "xbase/XTypes.h"

class ActivityMan;
struct PropertyInputEvent;

inline constexpr GUID CLSID_TurnLogic = {0x5B7E2C1D, 0x3A49, 0x4F6E, {0x9C, 0x21, 0x7D, 0x4E, 0x88, 0x0B, 0x13, 0xA5}};

class TurnLogic : public BaseTurnLogic
{
    QOR_DECLARE_TASK_CLASS(TurnLogic, XEntityClass)

public:
    enum eMainState : uint32_t
    {
        kMainState_WaitStart = 0,
        kMainState_Init = 1,
        kMainState_WaitActivate = 2,
        kMainState_EnterMatch = 3,
        kMainState_SuddenDeath = 4,
        kMainState_RandomCrates = 5,
        kMainState_SettleBeforeHotSeat = 6,
        kMainState_KnockOutCheck = 7,
        kMainState_HotSeat = 8,
        kMainState_GrubSelectStart = 9,
        kMainState_GrubSelect = 10,
        kMainState_TurnRunning = 11,
        kMainState_ActionSettle = 12,
        kMainState_ActionDamage = 13,
        kMainState_Retreat = 14,
        kMainState_LeaveTurn = 15,
        kMainState_TurnDamage = 16,
        kMainState_SettleAfterDamage = 17,
        kMainState_SettleBeforeWater = 18,
        kMainState_WaterRise = 19,
        kMainState_SettleAfterWater = 20,
        kMainState_WaterDamage = 21,
        kMainState_DelayedEndOfTurn = 22,
        kMainState_WaitDelay = 23,
        kMainState_GracePeriod = 24,
        kMainState_None = 25,
        kMainState_Count = 26,
    };
    enum : uint8_t
    {
        kTurnFlag_FiveSecondWarning = 0x01,
        kTurnFlag_IdleHint = 0x02,
        kTurnFlag_NoTurnTimer = 0x04,
        kTurnFlag_SuddenDeath = 0x10,
        kTurnFlag_FifteenSecondWarning = 0x40,
    };
    enum : uint8_t
    {
        kTurnFlag2_HotSeatPopup = 0x02,
    };
    static constexpr int32_t kIdleSceneSteps = 200;
    static constexpr uint32_t kPopupSteps = 15;
    static constexpr uint32_t kNameShowMs = 10000;
    static constexpr uint32_t kTurnTimeOutCredit = 5;
    static constexpr uint32_t kWaterShake = 30;

    struct Data
    {
        uint32_t m_MainState;
        uint32_t m_DamageStep;
        uint8_t m_Flags;
        uint8_t m_Flags2;
        // The team whose turn came before the current one (-1 before the
        // round's second turn); the hot-seat card reads it.
        int8_t m_PreviousTeam;
        uint8_t m_Pad;
        int32_t m_DyingGrub;
        int32_t m_IdleSceneCountdown;
        int32_t m_CameraRequest;
        uint32_t m_WaterWaitStart;
        // The game time since which busy activities or moving bodies have
        // held the world back without a break (0: nothing holds it).
        uint32_t m_HeldSince;
    };
    static_assert(sizeof(Data) == 32, "the turn logic's snapshot block");
    // The longest busy activities and moving bodies hold the world back:
    // two minutes of game time, far beyond any shot, flight or blast.
    static constexpr uint32_t kHeldTimeoutMs = 120000;

    // The three settle options as one logical step reads them.
    struct SettleOptions
    {
        float m_WaterThreshold;
        uint32_t m_WaterTimeout;
        float m_PhysicsThreshold;
    };

    TurnLogic();
    ~TurnLogic() override;
    static TurnLogic* GetInstance() { return c_pTheInstance; }

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uClock) override;
    void Shutdown() override {}
    uint32_t GetDataSize() override { return sizeof(Data) + BaseTurnLogic::GetDataSize(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void PostLoad() override;

    const Data& GetData() const { return m_Ld; }
    uint32_t GetMainState() const { return m_Ld.m_MainState; }
    int32_t GetPreviousTeam() const { return m_Ld.m_PreviousTeam; }

    // The world-settle test (the water wait is part of the state).
    bool IsWorldSettled();
    // The three options read through their paths (what IsWorldSettled
    // reads once per step).
    static SettleOptions ReadSettleOptions();

    // Observes every script event the logic raises and every flow signal it
    // sets ("Signal 5") (tools and tests).
    typedef void (*EventObserver)(void* pUser, const char* pszEvent);
    static void SetEventObserver(EventObserver pfn, void* pUser);

    // The logical GUI input links' handlers (link 0 menu, link 1 hot seat).
    static bool OnMenuInput(void* pUserData, const PropertyInputEvent& rEvent);
    static bool OnHotSeatInput(void* pUserData, const PropertyInputEvent& rEvent);

    // The multiplayer status a team publishes among the health totals.
    static const char* GetMultiplayerStatus(const uint32_t* puHealth, uint32_t uCount, uint32_t uTeam);

private:
    void ReportHeldWorld(const ActivityMan* pActivities);
    // Shared mechanisms (TurnLogic.cpp).
    void SetMainState(uint32_t uState);
    void UpdateTimers();
    void SetTurnTime(uint32_t uMs);
    void RaiseEvent(const char* pszEvent);
    // Signal, told to the event observer as "Signal <n>".
    void SetFlowSignal(int32_t nSignal);
    static bool IsDelayNextTurnSet();
    bool IsEnderEndingTurn() const;
    bool HasRoundEnderSignalled() const;
    void SetEnderDone();
    void ShowGrubsInPlay();

    // Turn start (TurnLogicStart.cpp).
    void StateEnterMatch();
    void BeginNextTurn();
    void SetGuiUserMasks();
    void StateRandomCrates();
    void SpawnRandomCrates();
    void StateSettleBeforeHotSeat();
    void StateKnockOutCheck();
    void EnterHotSeat();
    void StateHotSeat();
    void EnterTurn();
    void StateGrubSelectStart();
    void StateGrubSelect();
    void EnterTurnRunning();
    void TurnEndConditions();
    void StateTurnRunning();

    // End of turn (TurnLogicEnd.cpp).
    void StateActionSettle();
    void EnterActionDamage();
    void EnterRetreat();
    void StateRetreat();
    void LeaveTurn();
    void StateLeaveTurn();
    void StateSettleAfterDamage();
    void StateSettleBeforeWater();
    void StateSettleAfterWater();
    void StateDelayedEndOfTurn();
    void StateWaitDelay();
    void EnterGracePeriod();
    void StateGracePeriod();
    void LeavePlay();
    void PublishMultiplayerStatus();

    // Damage (TurnLogicDamage.cpp).
    bool RunDamageRound();
    bool CheckVitalGrubs();
    void ApplyScienceHealthBuff();
    bool IsScienceBuffTiming(const char* pszWhen) const;
    void StartSuddenDeath();
    void StateActionDamage();
    void StateTurnDamage();
    void StateWaterDamage();
    void RaiseWater();

    static TurnLogic* c_pTheInstance;

    Data m_Ld;
    // The settle options of the step they were read in (not saved: they
    // are read again in the next step).
    SettleOptions m_StepOptions = {};
    uint32_t m_StepOptionsTime = ~0u;
    uint32_t m_StepOptionsChange = ~0u;
    // Whether the log already tells of the hold that ran out (not saved:
    // only the log reads it).
    bool m_bHeldReported = false;
    uint32_t m_LinkOwner[2] = {0, 0};
};

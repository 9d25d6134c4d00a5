// A headless round of the turn logic: a match of fake grubs (health,
// in-play and dying flags under the caller's control), a scripted player
// that acts, retreats or lets the time run out, and the turn logic with its
// siblings in a task tree stepped by the 33 ms logical step. It records
// the trace of main states and script events, hashes the saved state after
// every step and takes and restores whole snapshots (tree, fakes and the
// logic random stream). The turnsim program, the turn logic's determinism
// test and its benchmark drive it. One at a time; main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "grubs/Match/TurnLogicHooks.h"
#include "grubs/framework/GrubLimits.h"

class BaseEntity;
class QorClass;
class TaskMan;
class TaskObject;
class TurnLogic;

namespace TurnSim
{
constexpr uint32_t kMaxGrubs = GrubLimits::kMaxGrubsPerRound;

// Sets a game option (digits: an unsigned number, with a point: a float,
// else a text).
void SetOption(const char* pszName, const char* pszValue);

struct Config
{
    uint32_t m_Seed = 1;
    uint32_t m_Teams = 2;
    uint32_t m_Grubs = 2;
    // Bit t: team t is a computer team.
    uint32_t m_CpuTeams = 0;
    uint8_t m_HotSeatTime = 5;
    uint8_t m_TurnTime = 30;
    // Minutes.
    uint8_t m_RoundTime = 10;
    uint32_t m_Kind = 0;
    bool m_SuddenDeathHealth = false;
    bool m_SuddenDeathWater = false;
    float m_WaterRiseRate = 0.5f;
    uint8_t m_CratesPerTurn = 0;
    uint8_t m_WeaponCrateChance = 0;
    uint8_t m_HealthCrateChance = 0;
    uint8_t m_UtilityCrateChance = 0;
    uint8_t m_CoinChance = 0;
    bool m_IdleScenes = false;
    const char* m_IntroText = "";
    uint32_t m_Health = 100;
    // Bit n: the round's grub n (team-major) is vital.
    uint32_t m_VitalMask = 0;
    // The scripted player: acts m_ActStep steps into each running turn
    // (0: never acts, every turn times out), hits a random enemy for
    // m_Damage, keeps the world busy m_ShotSteps steps, then retreats for
    // m_RetreatTime seconds.
    uint32_t m_ActStep = 20;
    uint32_t m_Damage = 30;
    uint32_t m_ShotSteps = 10;
    float m_RetreatTime = 3.0f;
    // Steps a death keeps the world busy.
    uint32_t m_DeathSteps = 15;
    // Game options.
    uint32_t m_GracePeriodMs = 0;
    uint32_t m_WaterTimeout = 5;
    const char* m_ScienceBuffTiming = "none";
};

// One line of the trace: a step at which the main state changed or events
// were raised.
struct TraceLine
{
    uint32_t m_Step;
    uint32_t m_State;
    int32_t m_Signal;
    std::string m_Events;
};

// Everything a restore needs.
struct Snapshot
{
    std::vector<uint8_t> m_Tree;
    std::vector<uint8_t> m_Fakes;
    uint32_t m_Rand[5];
    uint32_t m_Step;
    uint32_t m_State;
};

// The fakes' state: plain bytes, saved in snapshots.
struct FakeState
{
    uint32_t m_Health[kMaxGrubs];
    int32_t m_Pending[kMaxGrubs];
    uint8_t m_Dying[kMaxGrubs];
    uint8_t m_Gone[kMaxGrubs];
    // A grub hit by a dying grub's explosion, -1 none, and by how much.
    int32_t m_ChainTarget[kMaxGrubs];
    uint32_t m_ChainDamage[kMaxGrubs];
    int32_t m_BusyKey;
    uint32_t m_BusyLeft;
    int32_t m_DeathGrub;
    uint32_t m_TurnSteps;
    uint32_t m_Actions;
    uint32_t m_LastTurn;
    uint32_t m_CratesInPlay;
    uint32_t m_WaterRises;
    uint32_t m_ScientistMask;
};

class Sim : public TurnGrubServices,
            public TurnHudHooks,
            public TurnDirectorHooks,
            public TurnWorldHooks,
            public TurnAiHooks,
            public TurnOnlineHooks,
            public TurnGadgetHooks
{
public:
    Sim();
    ~Sim() override;

    // Builds the match, the options, the task tree and the turn logic and
    // starts it; false (after a message on stderr) when the match spec
    // refuses the configuration.
    bool Open(const Config& rConfig);
    void Close();
    // One logical step: the scripted player and the fakes, then the task
    // tree's update; the round logic's Activate once the logic is ready.
    void Step();
    // Steps until play has ended or the limit is reached; the steps run.
    uint32_t Run(uint32_t uMaxSteps);

    uint32_t GetStep() const { return m_Step; }
    uint32_t GetState() const;
    int32_t GetSignal() const;
    TurnLogic* GetLogic() const { return m_pLogic; }
    FakeState& Fakes() { return m_Fakes; }
    const std::vector<TraceLine>& GetTrace() const { return m_Trace; }
    // The step's hash of the saved tree and fakes.
    uint64_t HashState() const;
    void Save(Snapshot* pOut) const;
    void Restore(const Snapshot& rSnapshot);
    // Every call to the fakes worth checking, in order.
    std::vector<std::string> m_Calls;
    // Whether the calls are recorded (the benchmark switches them off).
    bool m_bRecordCalls = true;

    // The trace as a table: step range, state, events.
    static std::string FormatTable(const std::vector<TraceLine>& rTrace);

    // The fakes.
    bool IsGrubInPlay(uint32_t uGrub) override;
    void ApplyPendingDamage() override;
    int32_t FindDyingGrub() override;
    void StartDeath(uint32_t uGrub) override;
    void SetSuddenDeathHealth() override;
    bool IsScientist(uint32_t uGrub) override { return uGrub < kMaxGrubs && ((m_Fakes.m_ScientistMask >> uGrub) & 1u); }
    void HealTeam(uint32_t uTeam, uint32_t uHealth) override;
    const char* GetGrubName(uint32_t uGrub) override;
    void ShowCommentary(const char* pszText) override;
    void SetGuiUserMask(uint32_t uMask, uint32_t uUsers) override;
    // The cameras, the story engine, the screen effects and the background:
    // recorded, then passed on to what the program installed (the game's
    // links when its units run, else the defaults).
    void PlayScene(const char* pszScene, uint32_t uGrub) override;
    void Speak(uint32_t uGrub, const char* pszLine) override;
    void SkipScenes() override { m_pNextDirector->SkipScenes(); }
    void ReactToDamage(uint32_t uCurrentGrub) override { m_pNextDirector->ReactToDamage(uCurrentGrub); }
    void TurnBegins() override { m_pNextDirector->TurnBegins(); }
    void RequestGrubCamera(uint32_t uGrub) override { m_pNextDirector->RequestGrubCamera(uGrub); }
    int32_t RequestShake(uint32_t uAmount) override;
    bool IsRequestActive(int32_t nRequest) override { return m_pNextDirector->IsRequestActive(nRequest); }
    void WithdrawRequest(int32_t nRequest) override { m_pNextDirector->WithdrawRequest(nRequest); }
    uint32_t OpenTurnStory(uint32_t uRoundStory, uint32_t uTeamTurns) override
    {
        return m_pNextDirector->OpenTurnStory(uRoundStory, uTeamTurns);
    }
    void ReleaseStory(uint32_t uStory) override { m_pNextDirector->ReleaseStory(uStory); }
    void DebrisTurnHook() override { m_pNextWorld->DebrisTurnHook(); }
    void SceneryTurnBegins() override { m_pNextWorld->SceneryTurnBegins(); }
    void SceneryTurnEnds() override { m_pNextWorld->SceneryTurnEnds(); }
    void AddScreenEffect(const char* pszEffect, uint32_t uSteps) override;
    void RemoveScreenEffect(const char* pszEffect, uint32_t uSteps) override
    {
        m_pNextWorld->RemoveScreenEffect(pszEffect, uSteps);
    }
    uint32_t CountCrates() override { return m_Fakes.m_CratesInPlay; }
    bool AnyWeaponInCrates() override { return m_bWeaponCrates; }
    bool AnyUtilityInCrates() override { return m_bUtilityCrates; }
    void SpawnRandomPayloads(uint32_t uKind, uint32_t uCount) override;
    void BackgroundSuddenDeath() override;
    void RaiseWater(float fAmount) override;
    void SetGadgetsEnabled(bool bEnabled) override;
    void AllowGadgetSelect() override { Record("gadget select allowed"); }
    void PrepareTurn(uint32_t) override { Record("prepare turn"); }

    bool m_bWeaponCrates = true;
    bool m_bUtilityCrates = false;
    // Damage a grub takes (pending) as the caller's explosion; busy steps.
    void Hit(uint32_t uGrub, uint32_t uDamage, uint32_t uBusySteps);

private:
    void Record(const std::string& s)
    {
        if (m_bRecordCalls)
            m_Calls.push_back(s);
    }
    static void OnEvent(void* pUser, const char* pszEvent);
    void ActAsPlayer();
    void StepFakes();
    void Busy(uint32_t uSteps);
    void SyncTeams();

    // What was installed before the fakes: put back by Close, and the
    // director's and world's calls passed on to it.
    struct Installed
    {
        TurnGrubServices* m_pGrubs = nullptr;
        TurnHudHooks* m_pHud = nullptr;
        TurnDirectorHooks* m_pDirector = nullptr;
        TurnWorldHooks* m_pWorld = nullptr;
        TurnAiHooks* m_pAi = nullptr;
        TurnOnlineHooks* m_pOnline = nullptr;
        TurnGadgetHooks* m_pGadgets = nullptr;
    };
    Installed m_Installed;
    TurnDirectorHooks* m_pNextDirector = nullptr;
    TurnWorldHooks* m_pNextWorld = nullptr;

    Config m_Config;
    FakeState m_Fakes = {};
    TaskMan* m_pTaskMan = nullptr;
    BaseEntity* m_pRoot = nullptr;
    TaskObject* m_pTurnEnder = nullptr;
    TurnLogic* m_pLogic = nullptr;
    uint32_t m_PreviousGoal = 0;
    uint32_t m_Step = 0;
    uint32_t m_LastState = ~0u;
    std::string m_StepEvents;
    std::vector<TraceLine> m_Trace;
    std::vector<std::string> m_Names;
    std::vector<QorClass*> m_Registered;
};
} // namespace TurnSim

// The computer player's turn processor: it plays the turns of computer
// teams by running a program of command words (AIStack) in two passes.
//
// The acting pass (LogicUpdate) runs at the start of every logical step,
// before the turn logic: it executes the Wait, Move, Pad and Shot words,
// which touch the grub only through the "AI" input source, as a pad would.
// The thinking pass (ThinkUpdate) runs in the AI manager's update with the
// property mode set to simulation: it executes the Think words, each inside
// a simulation bracket, so that whatever a Think word tries on the live
// world is put back before the step ends. A thinking pass does a bounded
// amount of work: two light words, or one step of a heavy one (the work
// counter).
//
// A turn's program, as StartTurn pushes it, runs: AssessSituation (choose
// the grub), CrateSearch (walk to a crate when worthwhile), FindBestShot
// (discover nodes, test weapons, choose), CancelHotseat, TakeShot (the
// chosen item's sequence, ending in a retreat for most items).
//
// One instance, owned by the AI manager. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "grubs/AI/AIShotMan.h"
#include "grubs/AI/AIStack.h"
#include "grubs/AI/AIWaterBuckets.h"

class AIAStarMan;
class AvatarHandle;
class AIEquipPriorityList;
class AIGrubMan;
class AINodeMan;
class AIRopeMan;
class AISimulationManager;
class Grub;

class AIProcessor
{
public:
    // Wait limits, in ms of the acting pass.
    static constexpr uint32_t kGrubIdleTimeoutMs = 15000;
    static constexpr uint32_t kBackflipTimeoutMs = 500;
    static constexpr uint32_t kOneSecondMs = 1000;
    static constexpr uint32_t kStepMs = 33;
    // Thinking gets at least this long (seconds).
    static constexpr float kMinThinkLimit = 10.0f;
    // A move that ends farther than this from its node is replanned.
    static constexpr float kNodeTolerance = 6.0f;
    static constexpr uint32_t kMaxStuck = 20;
    static constexpr uint32_t kMaxEscapeAttempts = 7;
    // Steps PowerUp keeps storing the exact power after letting go of Fire.
    static constexpr uint32_t kMaxReleaseSteps = 30;
    // Degrees: an aim angle this close to the wanted one is the wanted one.
    static constexpr float kAimTolerance = 0.01f;
    // The aim key is held at most this many steps (a whole half turn at a
    // degree a step): an aim that does not come round by then is set.
    static constexpr uint32_t kMaxAimSteps = 180;
    // The waits the program plans on a gadget or on the grub's landing end
    // after these at the latest: a gadget that never answers (it did not
    // take the press) or a charge that never rises would hold the grub
    // still to the end of the turn.
    static constexpr uint32_t kGadgetResponseTimeoutMs = 10000;
    static constexpr uint32_t kMaxChargeSteps = 150;
    static constexpr uint32_t kMaxLandingSteps = kGrubIdleTimeoutMs / kStepMs;

    // Watches the gadget the shot is played with: its first notification
    // answers Wait_GadgetResponded.
    class RealtimeAIWatcher : public GadgetWatcher
    {
    public:
        explicit RealtimeAIWatcher(AIProcessor* pOwner) : m_pOwner(pOwner) {}
        void OnDeploying() override { m_pOwner->m_abWatcher[0] = 1; }
        void OnFinished() override { m_pOwner->m_abWatcher[1] = 1; }
        void Reserved() override { m_pOwner->m_abWatcher[2] = 1; }

    private:
        AIProcessor* m_pOwner;
    };

    // Makes the helpers the computer player needs that do not exist yet
    // (the shot search always; the node manager, planners, simulation
    // bracket, input source and priority list when absent).
    AIProcessor();
    ~AIProcessor();
    AIProcessor(const AIProcessor&) = delete;
    AIProcessor& operator=(const AIProcessor&) = delete;
    static AIProcessor* GetInstance() { return c_pTheInstance; }

    // ---- The turn logic's calls ---------------------------------------------
    void StartTurn();
    void LogicUpdate();
    int32_t ThinkUpdate();
    void Abort();
    void Replan();
    void SetHotSeat(bool b) { m_bHotSeat = b ? 1 : 0; }
    void SetInTurn(bool b) { m_bInTurn = b ? 1 : 0; }
    void ClearGrubSelection() { m_bGrubSelectionPending = 0; }
    bool IsHotSeat() const { return m_bHotSeat != 0; }
    bool IsInTurn() const { return m_bInTurn != 0; }
    bool IsGrubSelectionPending() const { return m_bGrubSelectionPending != 0; }
    bool WasGrubSwitched() const { return m_bGrubSwitched != 0; }

    // Runs a node discovery spread over updates; true once it has finished
    // and the command was popped.
    bool RunSearch(uint32_t uLimit, uint32_t uBudget);

    // ---- Figures ----------------------------------------------------------------
    // Thinking may go on while this much turn time is left: the time left
    // less the character's TimeOut, at least kMinThinkLimit.
    static float ComputeThinkLimit(float fTimeLeft, float fTimeOut);
    // How far the grub may still walk: WalkSpeed / 6 per second left of
    // the turn (less a second of margin), at most 9 seconds' worth.
    static uint32_t ComputeWalkBudget(float fTurnSeconds, uint32_t uElapsedMs, float fWalkSpeed);
    uint32_t GetWalkBudget() const;
    // The full retreat's discovery limit: 20 calls per second of retreat
    // time the round gives the item just used, at most 75.
    static uint32_t ComputeFullRetreatLimit(uint32_t uRetreatSeconds);
    uint32_t GetFullRetreatLimit() const;
    // The slot of the team's grub best placed to play: the nearest to a
    // target in clear sight within 100, else the first that stands on an
    // object or has come to rest; the grub's own slot when none is better.
    static int32_t FindBestGrubSlot(Grub* pGrub, int32_t nTeam);
    // Whether an object lies on the grub at (x, y): it stands on one, or
    // one of three upward rays (its middle and a width to each side) meets
    // one within 40 over its head (the object through pObject).
    static bool ProbeUnderObject(Grub* pGrub, float x, float y, AvatarHandle* pObject);
    float GetThinkLimit() const { return m_fThinkLimit; }
    uint32_t GetElapsed() const { return m_uElapsed; }
    uint32_t GetWaitTimer() const { return m_uWaitTimer; }

    // ---- The turn's record ----------------------------------------------------
    // What a computer turn did, from StartTurn to the turn logic's end of
    // it: the acting passes it ran (one a logical step), those of its
    // thinking passes that ran a Think word, the item it played (the last:
    // a grub select or a flight hands on to a shot of its own), the damage
    // to enemies that item's test predicted and the step of the turn its
    // first item was played at. A turn that played nothing says what
    // held it: the thinking still going, an action still going, or nothing
    // to shoot at.
    struct TurnRecord
    {
        enum eEnd : uint32_t
        {
            kEnd_Played = 0,
            kEnd_Thinking = 1,
            kEnd_Acting = 2,
            kEnd_NoTarget = 3,
            kEnd_TurnTaken = 4,
        };
        uint32_t m_uTeam = 0;
        uint32_t m_uGrub = 0;
        uint32_t m_uSteps = 0;
        uint32_t m_uThinkSteps = 0;
        int32_t m_nItem = -1;
        float m_fPredictedDamage = 0.0f;
        uint32_t m_uPlayedAtStep = 0;
        uint32_t m_uEnd = kEnd_Acting;
        uint32_t m_uTurnSteps = 0; // the round's turn time in steps
        // The turn stopped running before anything was played.
        bool m_bTaken = false;
    };
    // Closes the turn's record (false when no computer turn was open) and
    // fills it in.
    bool FinishTurnRecord(TurnRecord* pOut);
    // The record's line: "AITurn team 1 grub 0 item Bazooka damage 34
    // think 120 of 390 steps (31%) played at step 250 of 909".
    static void FormatTurnRecord(const TurnRecord& r, char* pszOut, uint32_t uSize);

    // ---- Work counter (the AI manager zeroes it around the thinking pass) ---
    void ResetWork() { m_uWork = 0; }
    // Counts a unit; true when one had been spent already this update.
    bool SpendWork() { return m_uWork++ > 0; }
    uint64_t GetWork() const { return m_uWork; }

    // ---- Inspection -----------------------------------------------------------
    AIStack& GetStack() { return m_Stack; }
    uint32_t GetCurrentCommand() const { return m_uCurrentCommand; }
    uint32_t GetPreviousCommand() const { return m_uPreviousCommand; }
    AIShotMan& GetShotMan() { return *m_pShotMan; }
    // Called right before (false) and after (true) every thinking bracket
    // (tests check that thinking leaves no trace).
    using ThinkObserver = void (*)(bool bAfter);
    static void SetThinkObserver(ThinkObserver pfn) { s_pfnThinkObserver = pfn; }
    // Every word the acting and thinking passes executed, in order, while
    // a log is set (tests).
    using CommandLog = void (*)(uint32_t uCommand);
    static void SetCommandLog(CommandLog pfn) { s_pfnCommandLog = pfn; }
    // Every simulated step the thinking runs (a move test's or a trial
    // flight's), counted since the program started: what a turn's thinking
    // costs is measured against as many plain steps.
    static void CountSimulatedStep() { ++s_uSimulatedSteps; }
    static uint64_t GetSimulatedSteps() { return s_uSimulatedSteps; }

private:
    friend class RealtimeAIWatcher;
    static AIProcessor* c_pTheInstance;
    static ThinkObserver s_pfnThinkObserver;
    static CommandLog s_pfnCommandLog;
    static inline uint64_t s_uSimulatedSteps = 0;

    bool IsFirstExecution() const { return m_uCurrentCommand != m_uPreviousCommand; }
    static Grub* CurrentGrub();
    static bool IsDying(const Grub* pGrub);
    void ShowThinking(bool bOn);
    void ReleaseInputs(bool bPush);
    void SetSlot(uint32_t uSlot, float fValue);
    float GetSlot(uint32_t uSlot) const;
    AIShot* BestShot();
    void ResetShotSearch();
    bool IsArtilleryMode() const;

    void RunThink(uint32_t uCommand);
    void RunWait(uint32_t uCommand);
    void RunMove(uint32_t uCommand);
    void RunPad(uint32_t uCommand);
    void RunShot(uint32_t uCommand);
    void TakeShot(bool bSecond);
    // Switches to the best placed grub of the team: the select helper's
    // cycle presses to reach its slot go on the stack.
    void ChooseGrub(Grub* pGrub, int32_t nTeam);
    // An object straight over (x, y) within the grub's height and 40.
    static bool FindObjectAbove(Grub* pGrub, float x, float y, AvatarHandle* pObject);
    static bool FindObjectAbove(Grub* pGrub, float x, float fFromY, float fToY, float fOffset, AvatarHandle* pObject);
    void PushSequence(const uint32_t* puRun, uint32_t uCount);
    void PushPath(int32_t nNode);
    void SampleWalk();
    void RunWalk(uint32_t uCommand, float fDirection);
    void RunJump(uint32_t uCommand, bool bRight);
    void RunBackflip(uint32_t uCommand, bool bFacingRight);
    bool PlaceOnNode(int32_t nNode);
    bool TestEquipOnce(int32_t EquipID, bool bFirst);

    AIStack m_Stack;
    uint32_t m_uCurrentCommand = ~0u;
    uint32_t m_uPreviousCommand = ~0u;
    uint64_t m_uWork = 0;

    std::unique_ptr<AIShotMan> m_pShotMan;
    std::unique_ptr<AINodeMan> m_pNodeMan;
    std::unique_ptr<AIAStarMan> m_pAStar;
    std::unique_ptr<AIRopeMan> m_pRope;
    std::unique_ptr<AISimulationManager> m_pSimulation;
    std::unique_ptr<AIGrubMan> m_pGrubMan;
    std::unique_ptr<AIEquipPriorityList> m_pPriorities;

    uint32_t m_uElapsed = 0;
    uint32_t m_uWaitTimer = 0;
    // The open turn's record.
    bool m_bRecording = false;
    bool m_bNoTarget = false;
    TurnRecord m_Record;
    float m_fThinkLimit = 0.0f;
    bool m_bThinkLimitSet = false;
    // Walk progress.
    uint32_t m_uStuck = 0;
    uint8_t m_bStopped = 0;
    uint32_t m_uWalkSteps = 0;
    float m_afLastSample[2] = {};
    // Dig progress.
    float m_fDigDistance = 0.0f;
    float m_fDigInfluence = 0.0f;
    uint8_t m_uDigStalls = 0;
    uint8_t m_uDigDrops = 0;
    // Written by the turn logic.
    uint8_t m_bHotSeat = 0;
    uint8_t m_bInTurn = 0;
    uint8_t m_bGrubSelectionPending = 0;
    uint8_t m_bKeepNodes = 0;
    RealtimeAIWatcher m_Watcher{this};
    uint8_t m_abWatcher[3] = {};
    uint8_t m_uEscapeAttempts = 0;
    uint8_t m_bThinkingShown = 0;
    uint8_t m_bGrubSwitched = 0;
    int32_t m_LastEquip = kEquip_Nothing;
    AIWaterBucketScan m_WaterScan;
    uint32_t m_uReleaseSteps = 0;
    // The aim key's presses so far and how far the aim was from the shot's
    // angle at the last one.
    uint32_t m_uAimSteps = 0;
    float m_fAimDistance = 0.0f;
    // Steps Fire has been held for the charge, and a move's wait to land.
    uint32_t m_uChargeSteps = 0;
    uint32_t m_uLandingSteps = 0;
};

// The computer player's shot search. It does not solve ballistics: for each
// item the turn processor asks about it sets up candidate shots ("tests"),
// fires each one in simulation on the live world (the simulation bracket
// puts the world back), watches what the shot does, scores it with the
// playing team's character weights and files it. When the search is over
// the processor asks it to choose one of the filed shots, which the grub
// then plays for real through its input source.
//
// Filing keeps three things: up to ten good shots (score above 5), the best
// bad shot (a score in (0, 5]) and the best sacrificial shot (one that
// hurts friends badly); the choice prefers good shots, then the
// sacrificial, then the bad one. Which good shot is played depends on the
// character: its score range picks a position in the table sorted by score.
//
// One instance, a member of the turn processor. Main thread only.
#pragma once

#include <cstdint>

#include "grubs/AI/AIPayloadMan.h"
#include "grubs/AI/AIWeights.h"
#include "grubs/Grubs/GadgetUpdate.h"

class AIPathPlanner;
class Grub;
class PhysicalEntity;
struct StoryPreview;

// One shot's scored terms, and with the same layout one character's
// weights: field k of a shot holds the term made with weight k, except the
// subtotals (and the last field, which counts friendly hits).
struct AIShotScore
{
    float GrubDamageScore;        // 0: raw damage to surviving enemies
    float GrubHealthRegenScore;   // 1
    float NearMissScore;          // 2
    float GrubDiedScore;          // 3: kills
    float BarrelHitBonus;         // 4
    float CrateHitBonus;          // 5
    float FlameBonus;             // 6
    float SentryGunHitBonus;      // 7
    float HumanGrubBonus;         // 8
    float StrongestTeamBonus;     // 9
    float FriendlyGrubPenalty;    // 10
    float DropEnemyDownBonus;     // 11
    float RevengeBonus;           // 12
    float BullyBonus;             // 13
    float CloseGrubBonus;         // 14
    float NextGrubBonus;          // 15
    float LastGrubBonus;          // 16
    float GrubEffectsTotal;       // 17: subtotal
    float LowAmmoPenalty;         // 18
    float LongshotPenalty;        // 19
    float OverTheShoulderPenalty; // 20
    float CloseExplosionPenalty;  // 21
    float BendyPenalty;           // 22
    float IllegalArcPenalty;      // 23
    float RangePenalty;           // 24
    float LandVolumePenalty;      // 25: aim quality in a shot
    float CrateCollectScore;      // 26
    float GeometryTotal;          // 27: subtotal
    float BomberBirdMultiplier;   // 28
    float Unused29;               // 29
    float GrubDrownedScore;       // 30
    float MinefieldScore;         // 31
    float BlastedGrubTotal;       // 32: subtotal
    float SentryGunScore;         // 33
    float ElectromagnetScore;     // 34
    float Unused35;               // 35
    float WaterBombScore;         // 36
    float ClusterBonus;           // 37
    float DangerPenalty;          // 38
    float DangerTotal;            // 39: subtotal
    float Skill;                  // 40
    float MaxPowerError;          // 41
    float MinPowerError;          // 42
    float MinShotScoreRange;      // 43
    float MaxShotScoreRange;      // 44
    float TimeOut;                // 45
    float EquipFrequencyPenalty;  // 46
    float EquipFrequencyPenaltyDecrement; // 47
    uint32_t FriendlyHits;        // 48

    float* Fields() { return &GrubDamageScore; }
    const float* Fields() const { return &GrubDamageScore; }
};
static_assert(sizeof(AIShotScore) == AIWeights::kShotFields * 4, "the shot score record");

// A candidate shot. A cleared record has no item (kEquip_Nothing) and seed 0.
struct AIShot
{
    uint32_t m_uShotNumber;
    int32_t EquipID;
    int32_t m_Node;
    uint32_t m_Facing; // 0 left, 1 right
    // Degrees: 0 straight up, 90 horizontal towards the facing side; a
    // negative angle points below the horizontal, measured from straight
    // down.
    float fAimAngle;
    float fPower; // 0..1 of the gadget's power range
    float m_afFiringPosition[2];
    float m_afTargetPosition[2];
    Grub* m_pTargetGrub;
    float m_fFuseTime; // seconds
    uint8_t m_bBlast;  // the test follows the grub it hits
    uint32_t m_uSeed;
    uint32_t m_uStrikeDirection;
    uint32_t m_uSide;
    float m_afEndPosition[2];
    float m_afFirstContact[2];
    uint32_t m_uDarksideCount;
    float m_fPathLength;
    float fTotalScore;
    // The health the shot's explosions take from enemy grubs (a kill counts
    // the health the grub had): what the turn's log names as predicted.
    float m_fEnemyDamage;
    uint32_t m_uCPUCharacter;
    AIShotScore WeaponScoreDetails;
    AINodeScore m_UtilityScore;
    uint32_t m_uCrateFlags;
    uint32_t m_uPlannerSteps;

    void Clear();
    bool IsEmpty() const;
};

class AIShotMan
{
public:
    static constexpr uint32_t kMaxGoodShots = 10;
    static constexpr uint32_t kMaxTargets = 26;
    // A shot scoring this or less is bad.
    static constexpr float kBadShotScore = 5.0f;
    // A friendly penalty below this makes a shot sacrificial.
    static constexpr float kSacrificialPenalty = -20.0f;
    enum eShotPhase : int32_t
    {
        kFirstShot = 0,
        kSecondShot = 1,
        kAfterShot = 2,
    };

    struct Target
    {
        Grub* m_pGrub;
        float x, y;
        uint8_t m_bMarked; // in a hollow water can fill
    };

    // One entity a test's shot reached, with what the explosions' stories
    // would do to it.
    struct Hit
    {
        PhysicalEntity* m_pEntity;
        float m_afPush[2];
        float m_fDamage;
        float m_fHealthGain;
    };
    static constexpr uint32_t kMaxHits = 10;
    // The record a test runs on: the payload pools' part (position, path,
    // first contact, clock), what was hit, and the shot as loaded.
    struct SimRecord
    {
        AISimData m_Payload;
        Hit m_aHits[kMaxHits];
        AIShot m_Shot;
        // Phase 1: the grub the shot pushed is followed until it lands.
        uint8_t m_uPhase;
        Grub* m_pBlastedGrub;
        float m_afBlastStart[2];
        float m_afBlastEnd[2];
        uint32_t m_uFollowElapsed;
        // The entity's entry (free or already its own), null when the ten
        // are taken by others.
        Hit* FindEntry(PhysicalEntity* pEntity);
        void AddHit(PhysicalEntity* pEntity, float fDamage, float fHealthGain, float fPushX, float fPushY);
        void Reset();
    };
    // A test stepping a payload that never finishes is cut off here.
    static constexpr uint32_t kMaxTestSteps = 50000;

    // What SolveShotPower needs of the item and the round.
    struct Ballistics
    {
        float m_fGravity = 0.0f;  // round gravity x the payload's factor
        float m_fWind = 0.0f;     // wind x 150 x the payload's factor
        float m_fMinPower = 0.0f; // the gadget's launch speed range
        float m_fMaxPower = 0.0f;
    };

    // The gadgets fired by the direct tests report through this watcher:
    // each operation sets one of the owner's three report bytes.
    class SimulationWatcher : public GadgetWatcher
    {
    public:
        explicit SimulationWatcher(AIShotMan* pOwner) : m_pOwner(pOwner) {}
        void OnDeploying() override { m_pOwner->m_abReports[0] = 1; }
        void OnFinished() override { m_pOwner->m_abReports[1] = 1; }
        void Reserved() override { m_pOwner->m_abReports[2] = 1; }

    private:
        AIShotMan* m_pOwner;
    };

    // Loads the character file's shot weights.
    AIShotMan();
    // With the weights given (tests, tools).
    explicit AIShotMan(const AIShotScore aWeights[AIWeights::kNumLevels]);
    ~AIShotMan();
    AIShotMan(const AIShotMan&) = delete;
    AIShotMan& operator=(const AIShotMan&) = delete;
    static AIShotMan* GetInstance() { return c_pTheInstance; }

    const AIShotScore& GetWeights(uint32_t uLevel) const;

    // ---- Targets ----------------------------------------------------------
    // Every grub in play, alive, not surrendered and in another alliance
    // than the own grub's; true when there is one.
    bool FindTargets(const Grub* pOwnGrub);
    static bool IsEnemy(const Grub* pA, const Grub* pB);
    uint32_t GetNumTargets() const { return m_NumTargets; }
    void GetTargetPosition(uint32_t uTarget, float* pfX, float* pfY) const;
    int32_t GetTargetGrubIndex(uint32_t uTarget) const;
    const Target* GetTarget(uint32_t uTarget) const;
    void SetTargetMarked(uint32_t uTarget, bool bMarked);
    // The first target the straight line from (x, y) reaches without
    // meeting land; its distance.
    bool FindVisibleTarget(float x, float y, float* pfDistance) const;
    // Tests and tools: list targets by hand.
    void ClearTargets() { m_NumTargets = 0; }
    void AddTarget(Grub* pGrub, float x, float y);

    // ---- Filing and choosing ----------------------------------------------
    void ClearShots();
    // Files the shot where it belongs (see the file's head); true when it
    // was kept.
    bool RecordShot(const AIShot& rShot);
    // Selects the shot to play. Mode 1: the best; otherwise the
    // character's score range and a random fraction pick a position in the
    // table sorted by score (highest first, equal scores in table order).
    void ChooseShot(uint32_t uMode);
    void ChooseShot(uint32_t uMode, float fRandom);
    // Spoils a long or powerful shot's power by the character's error; the
    // sign is negative when fSign < 0.5 or under a closed roof.
    void ApplyPowerError(AIShot& rShot);
    void ApplyPowerError(AIShot& rShot, float fRandom, float fSign, bool bCavern) const;
    // The chance to end the search now that the table is full of decent
    // shots: 0 unless ten entries score at least 10.
    float GetEarlyStopChance() const;
    float GetTimeOut() const;
    float GetAverageGoodScore() const;
    float GetLowestGoodScore() const;
    bool HasNoShot() const;
    // What the blow torch's tunnel walk asks of the world, so that the walk
    // can be tried on any land.
    class TunnelLand
    {
    public:
        virtual ~TunnelLand() = default;
        virtual bool IsSolid(float x, float y) const = 0;
        virtual bool IsInPixelArea(float x, float y) const = 0;
        virtual float GetWaterLevel() const = 0;
    };
    // The tunnel from pfFrom towards pfTo in steps of fStep across: its
    // land must start within four steps; unless every node is under
    // water, the rest must run through land above the water with land on
    // both sides, and more than half of it must be land.
    static bool IsTunnelUsable(const TunnelLand& rLand, const float* pfFrom, const float* pfTo, float fStep,
                               bool bAllUnderwater);
    // While a second shotgun shot is pending: whether the search holds a
    // shot to fire with it (good, bad or sacrificial).
    bool HasSecondShot() const { return !HasNoShot(); }

    uint32_t GetNumGoodShots() const { return m_uNumGoodShots; }
    const AIShot& GetGoodShot(uint32_t u) const { return m_aGoodShots[u < kMaxGoodShots ? u : 0]; }
    const AIShot& GetBestBadShot() const { return m_BestBadShot; }
    const AIShot& GetBestSacrificialShot() const { return m_BestSacrificialShot; }
    uint32_t GetWorstIndex() const { return m_uWorstIndex; }
    uint32_t GetBestIndex() const { return m_uBestIndex; }
    // Selecting a shot also tells the node store where it will land, so
    // that the places the grub may retreat to weigh its blast.
    void SelectShot(uint32_t uIndex);
    // The reach of the item's blast for the grub's class ("Exp-Range" of
    // the payload's story); 0 when the item's payload gives none.
    static float ReadBlastRange(int32_t EquipID, Grub* pGrub);
    uint32_t GetSelectedIndex() const { return m_uSelectedIndex; }
    AIShot* GetSelectedShot() const { return m_pSelectedShot; }

    // ---- State the turn processor keeps ------------------------------------
    int32_t GetShotPhase() const { return m_nShotPhase; }
    void SetShotPhase(int32_t nPhase) { m_nShotPhase = nPhase; }
    int32_t GetEquipUnderTest() const { return m_EquipUnderTest; }
    void SetEquipUnderTest(int32_t EquipID) { m_EquipUnderTest = EquipID; }
    void ClearFired() { m_bFired = 0; }
    // The character level the current turn's scores use.
    void SetCpuLevel(uint32_t uLevel) { m_uCpuLevel = uLevel < AIWeights::kNumLevels ? uLevel : AIWeights::kNormalLevel; }
    uint32_t GetCpuLevel() const { return m_uCpuLevel; }

    // ---- Aim ----------------------------------------------------------------
    // The power that carries a payload from the shot's firing position to
    // its target at its aim angle; may flip the facing and the angle's sign
    // to match the solution (kept even when it then fails). False without
    // a solution in range.
    bool SolveShotPower();
    static bool SolveShotPower(const Ballistics& rB, AIShot& rShot);
    // The item's ballistics in the current round (false after a report
    // when a value could not be read).
    static bool GetBallistics(int32_t EquipID, Ballistics* pOut);
    // Aims straight at the target: facing towards it and the angle of the
    // line; true when the angle lies within the item's wedge.
    bool AimDirect(AIShot& rShot) const;
    static bool AimDirect(AIShot& rShot, float fMin, float fMax);
    // Facing towards the target, an angle drawn within the item's wedge.
    void PickWedgeAngle(AIShot& rShot);
    float GetRandomInRange(float a, float b);
    // The computer player's own draws (its influence map's generator); 0
    // without a map.
    static float GetRandomFraction();
    static uint32_t GetRandom();
    // The item's wedge (false after a report when unreadable).
    static bool GetWedge(int32_t EquipID, float* pfMin, float* pfMax);

    // ---- Pieces of the scoring ---------------------------------------------
    // How much a long path weighs: 0 up to 400, growing to 1 at 1000.
    static float GetLongShotFactor(float fPathLength);
    // Bomblet j of n lands this far from the shell's end, s apart and
    // centred on it.
    static float GetBombletOffset(uint32_t j, uint32_t n, float fSpacing);

    // ---- Tests --------------------------------------------------------------
    // The search over one item: StartTests for the first test and
    // StartNextTest for each further one (0: a test started, 1: the item
    // has no further test), each start followed by UpdateTest until it
    // answers 1.
    uint8_t StartTests(int32_t EquipID);
    uint8_t StartNextTest(int32_t EquipID);
    uint8_t UpdateTest(int32_t EquipID);
    uint32_t GetTestsRun() const { return m_uTestsRun; }
    AIShot& GetCurrentShot() { return m_CurrentShot; }
    SimRecord& GetSimData() { return m_SimData; }

    // Loads the current shot into the simulation record and fires it.
    void StartTest();
    // One step of the started test; true when it is over.
    bool StepTest();
    // Fires the record's shot on its first call (a drop into the computer
    // player's pools) and steps its payloads; true once they are done.
    bool SimulateWeapon(SimRecord* pRecord);
    // The bomblets a cluster or scatter shell leaves: n of them spread
    // evenly about the shell's end, each going off on the ground below
    // its place.
    void ExplodeBomblets(int32_t EquipID);
    // Every barrel the test hit, and every crate it hurt, goes off where it
    // stands, in the current team's story, so its blast counts in the
    // shot's score.
    void ProcessTestResult();
    // The first grub the test's explosions pushed is blasted and followed
    // (false); true when none was pushed.
    bool BlastHitGrub();
    // One step of the followed grub's fall; true once it is over.
    bool StepBlastedGrub();
    // The explosion stories' effect on an entity while simulating.
    void OnStoryPreviewed(PhysicalEntity* pEntity, const StoryPreview& rPreview);
    // Scores the current shot from what its test did; files it unless
    // bRecordFlag (a chosen strike replayed).
    void ScoreWeapon(bool bRecordFlag);
    float GetScoreBonus(float v, bool bFriendly, Grub* pGrub, const Grub* pFirstEnemy);
    static float GetEnemyStrength(int32_t nTeam);
    // How much of the neighbourhood of the shot's end is land (0 .. 1).
    float GetLandFraction() const;
    // The set-ups built so far.
    uint8_t SetUpFiredTest(int32_t EquipID);
    uint8_t SetUpHomingTest();
    uint8_t SetUpPassTurnTest();
    uint8_t SetUpThrownTest(int32_t EquipID);
    // Guns: every (node, target) pair within the budget is fired through
    // the real gadget, driven by the "AI" input source.
    uint8_t SetUpGunTest(int32_t EquipID);
    // Fire must be answered within this many tries, the shot's end within
    // this many steps; a gadget that stays silent drops the candidate.
    static constexpr uint32_t kMaxFireTries = 201;
    static constexpr uint32_t kMaxFinishSteps = 2001;
    // A strike's gadget must let its bombs go within this many tries.
    static constexpr uint32_t kMaxStrikeTries = 1001;
    // One step of the current grub and the physics.
    void StepCurrentGrub();
    void GrubStep();
    // One of the item's fuse times (seconds, at most 8 read), drawn at
    // random; 3 when the item lists none.
    float GetRandomFuseTime(int32_t EquipID);
    static uint32_t GetFuseTimeCount(int32_t EquipID);
    static float GetFuseTime(int32_t EquipID, uint32_t uIndex);
    // The item's test budget (its test count, truncated).
    uint32_t GetTestBudget(int32_t EquipID) const;

    // ---- The newer items and the direct tests --------------------------------
    // Animals: both facings of nodes 0, 3, 6, ... each flown in the pools.
    uint8_t SetUpAnimalTest(int32_t EquipID);
    // The electromagnet from each (node, facing) pair whose drop fits there.
    uint8_t SetUpMagnetTest();
    // A sentry gun set down on each node with nothing about it, weighed at
    // once.
    uint8_t SetUpSentryGunTest();
    uint8_t SetUpRocketYakTest();
    // Mine and dynamite: placed on each node another grub touches.
    uint8_t SetUpPlacedTest(int32_t EquipID);
    // Kamikaze and flame orb: from each node at the first target level with
    // it (within 10 up or down) on each side.
    uint8_t SetUpCloseRangeTest(int32_t EquipID, uint8_t bBlast);
    uint8_t SetUpMonolithTest();
    // The monolith dropped on target uTarget: every grub standing within
    // its blast's reach + 50 of the column takes its shock.
    void SimulateMonolith(uint32_t uTarget);
    // The hits of a monolith on the column at fTargetX: the round's grubs
    // strictly inside fRange + 50 of it, in index order, at most kMaxHits,
    // each with damage fShock and no push.
    void FillMonolithHits(float fTargetX, float fRange, float fShock);
    uint8_t SetUpBunkerBusterTest();
    // Strikes: each target from the left and then from the right.
    // kCandidate when the current shot holds the next one, kSkip when the
    // target does not suit the item (no test this time), kNoMore at the end.
    enum eCandidate : uint8_t
    {
        kNoMore = 0,
        kCandidate = 1,
        kSkip = 2
    };
    eCandidate NextStrikeCandidate(int32_t EquipID);
    uint8_t SetUpStrikeTest(int32_t EquipID);
    // Calls the strike in through the real gadget on the current shot's
    // target and weighs what its bombs did (filed unless bRecordFlag).
    // 1 when the gadget did not answer in time (the item's tests end).
    uint8_t RunStrikeTest(bool bRecordFlag);
    // The selected shot, when it is a strike (air, napalm or water), run
    // again (RunStrikeTest with the record flag: scored, not filed); its
    // record takes the new end and scores and the node store hears of it.
    // False when nothing is selected, the shot is no strike or the gadget
    // did not answer (the record is then left as filed).
    bool ResimulateSelectedStrike();
    // A called strike, the next grub of the round from either side: the
    // lightning strike an enemy of the current grub's, or a friend lying
    // dead, above the water and under open sky, struck where it stands (a
    // blast of the bolt's round 1 above it); the bomber bird an enemy, its
    // grenades' blast where the grub stands. Weighed at once from node 0.
    uint8_t SetUpCalledStrike(int32_t EquipID);
    // The next grub of the round, with the direction it is tried from;
    // null once the grubs are used up (an empty slot is reported and
    // passed over).
    Grub* NextStrikeGrub(int32_t* pnDirection);
    // Melee: the next (node, facing) with an enemy touching the node but
    // not standing over it; false when the nodes are used up.
    bool NextMeleeCandidate(int32_t EquipID);
    uint8_t SetUpMeleeTest(int32_t EquipID);
    // Whether the item's payload can fly in the computer's pools (a pool
    // of its kind); the set-ups that fly a payload try only such items.
    static bool FliesInPools(int32_t EquipID);
    // An explosion told with the words (after the current grub's source)
    // at the point, then one physics step.
    void StoryExplosion(const char* pszWords, const float* pfAt);
    // A number of the story the item's payload tells for the current grub
    // ("Exp-Range", ...); false when the item or the story gives none.
    bool ReadPayloadStoryNumber(int32_t EquipID, const char* pszKey, float* pfValue);
    // Fire is held through the "AI" source, and the gadget's own Fire
    // pressed each step, until the gadget's first report (at most uMaxTries
    // steps), then released; false after every AI input is let go when the
    // report does not come.
    bool HoldFireUntilReport(uint32_t uMaxTries);
    // While simulating, the players' input reaches no gadget (the live step
    // hands it on): the current gadget's own Fire slot is driven, as the
    // movement tests drive the grub's. bPress marks the step it goes down.
    static void DriveFire(bool bDown, bool bPress);
    // Grub steps until the gadget's second report; false after every AI
    // input is let go when it does not come within uMaxSteps.
    bool StepUntilFinished(uint32_t uMaxSteps);

    // ---- Utilities ----------------------------------------------------------
    // A utility needs no flight: its candidate is weighed at once as a
    // place the grub ends up (its target position) and filed.
    void RecordUtilityShot();
    // Each takes the next candidate (0), or answers 1 when the item has no
    // further one.
    uint8_t SetUpGirderTest();
    uint8_t SetUpDoomsdayTest();
    uint8_t SetUpDrillTest();
    uint8_t SetUpGrubSelectTest();
    // Only when every node is under water; the first pair that can plug
    // is the item's only candidate.
    uint8_t SetUpPlugHoleTest();
    uint8_t SetUpBlowTorchTest();
    // Files a blow-torch tunnel from the node facing that way when the
    // tunnel is worth digging.
    void TestBlowTorch(int32_t EquipID, int32_t nFacing, int32_t nNode);
    // Teleport (ClimbingRope and JetPack: routes planned by the movement
    // planners): crates of the team first, then free places found by the
    // landscape's spawn search.
    uint8_t SetUpRelocationTest(int32_t EquipID);
    // Up to 4 spawn searches for a free place at least 25 over the water
    // and farther than 80 from the grub; false when none is found.
    bool FindRelocationTarget(float* pfX, float* pfY);
    // Whether the grub, put 3 under (x, y), overlaps nothing; it is put
    // back where it stood.
    bool CanTeleportTo(float x, float y);
    // One step of a route test: weighs the shot first, plans only when it
    // could be one of the good shots; files it when the route exists.
    // 1 when the test is over.
    uint8_t UpdatePlannerTest(AIPathPlanner* pPlanner);
    // The current shot's route test starts afresh at the next update.
    void BeginPlannerTest() { m_bPlanStarted = 0; }
    // Where a drill dug down from (x, y) comes out: the first free point
    // under the land within the drill's reach, over ground above the
    // water. False when there is none.
    static bool FindDrillExit(float x, float y, float* pfExitX, float* pfExitY);
    // The dig depth of a drill running fDuration ms at fSpeed with a hole
    // of fRadius.
    static float GetDrillDepth(uint32_t uDuration, uint32_t uSpeed, float fRadius);
    // Whether the shot's payload fits where it would be launched.
    bool CanLaunch();
    uint8_t GetReport(uint32_t u) const { return u < 3 ? m_abReports[u] : 0; }
    void ClearReports() { m_abReports[0] = m_abReports[1] = m_abReports[2] = 0; }
    GadgetWatcher* GetWatcher() { return &m_Watcher; }
    // A fresh shot number for a new candidate.
    static uint32_t NextShotNumber() { return ++s_uShotCounter; }

private:
    static AIShotMan* c_pTheInstance;
    static uint32_t s_uShotCounter;
    void Register();
    void RecomputeBounds();

    int32_t m_EquipUnderTest = kEquip_Nothing;
    int32_t m_nShotPhase = kFirstShot;
    uint32_t m_NumTargets = 0;
    Target m_aTargets[kMaxTargets] = {};
    void NewShot(int32_t EquipID);
    // Hands the selected shot (none: cleared) to the node store.
    void ShareSelectedShot() const;
    void RunGunTest(int32_t EquipID);
    uint32_t m_uElapsed = 0;
    Grub* CurrentGrub() const;
    int32_t m_nTargetCursor = -1;
    // Relocation targets: the team's crates (at most 16 a kind, 4 kinds).
    static constexpr uint32_t kMaxRelocationCrates = 64;
    uint32_t m_uNumRelocationCrates = 0;
    float m_afRelocationCrates[kMaxRelocationCrates][2] = {};
    uint8_t m_bPlanStarted = 0;
    int32_t m_nSecondCursor = 0;
    int32_t m_nNodeCursor = 0;
    uint32_t m_auSortOrder[kMaxGoodShots] = {};
    AIShot m_BestSacrificialShot = {};
    AIShot m_BestBadShot = {};
    uint32_t m_uWorstIndex = 0;
    uint32_t m_uBestIndex = 0;
    uint32_t m_uNumGoodShots = 0;
    uint32_t m_uSelectedIndex = 0;
    AIShot* m_pSelectedShot = nullptr;
    AIShotScore m_CPUScore[AIWeights::kNumLevels] = {};
    AIShot m_CurrentShot = {};
    SimRecord m_SimData = {};
    uint32_t m_uTestsRun = 0;
    uint8_t m_bFired = 0;
    SimulationWatcher m_Watcher{this};
    uint8_t m_abReports[3] = {};
    uint32_t m_uCpuLevel = AIWeights::kNormalLevel;
    AIShot m_aGoodShots[kMaxGoodShots] = {};
};

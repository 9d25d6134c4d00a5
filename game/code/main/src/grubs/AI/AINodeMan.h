// Where the active computer grub can get to this turn, and how good each
// place is. The computer player does not reason about the terrain: it tries
// the grub's real moves on the live world (inside the simulation bracket)
// and keeps every distinct resting place a move leads to as a movement
// node. The nodes form a tree of at most kMaxNodes rooted at the grub's
// start, each knowing the node and the move it was reached from, so that
// the turn can replay the chain of moves to any node.
//
// Each node is then scored with the computer character's weights (one set
// per difficulty level, read from the character file): the risk of the
// rising water, drowning and falls, mines, barrels and flames nearby,
// crates to collect, and more; SelectBestNode picks the destination. The
// same terms score a planned use of a utility item for the shot search.
//
// One instance, owned by the turn processor; fixed arrays only, nothing
// allocated after construction. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "grubs/AI/AICommands.h"
#include "grubs/AI/AIGrubMan.h"
#include "grubs/AI/AIParachuteLink.h"
#include "grubs/AI/AIStack.h"
#include "grubs/AI/AIWeights.h"
#include "grubs/Physics/PhysicsAvatar.h"

class Grub;

// The vicinity flags of a place: what the probe found there, and crates
// collected on the way to it.
namespace AIVicinity
{
constexpr uint32_t kHealthCrate = 0x1;
constexpr uint32_t kWeaponCrate = 0x2;
constexpr uint32_t kUtilityCrate = 0x4;
constexpr uint32_t kMine = 0x8;
constexpr uint32_t kBarrel = 0x10;
constexpr uint32_t kGrub = 0x20;
constexpr uint32_t kMagnetPolarised = 0x40;
constexpr uint32_t kMagnet = 0x80;
constexpr uint32_t kFlame = 0x100;
constexpr uint32_t kSentryGun = 0x200;
constexpr uint32_t kObject = 0x400;
constexpr uint32_t kCoinCrate = 0x800;
constexpr uint32_t kDynamite = 0x1000;
constexpr uint32_t kGirder = 0x2000;
// Near the selected shot's impact (marked by the scoring, not the probe).
constexpr uint32_t kNearShot = 0x4000;
constexpr uint32_t kCrates = kHealthCrate | kWeaponCrate | kUtilityCrate | kCoinCrate;
} // namespace AIVicinity

// What the node scoring needs of the shot the shot search selected: its
// item, where it ends, its first score term, the "Exp-Range" of its
// payload for the active grub's class and whether the equipment table marks
// the item explosive. The shot search gives it; without one the shot's
// terms add nothing.
struct AIShot;

struct AISelectedShot
{
    int32_t m_nEquip = -1;
    float m_fEndX = 0.0f, m_fEndY = 0.0f;
    float m_fFirstScore = 0.0f;
    float m_fExpRange = 0.0f;
    bool m_bExplosive = false;
};

struct AINode
{
    float x, y;
    int32_t m_Parent; // -1 for the root
    int32_t m_Move;   // the eAIMove that led here; -1 for the root
    uint8_t m_bNeedsParachute;
    uint8_t m_bWasBlasted;
    uint8_t m_bIsUnderwater;
    uint8_t m_Pad;
    // Written on the node a test started from when it ended badly.
    uint32_t m_Outcome;
    uint32_t m_Flags;
    int32_t m_ProbeGrub;      // the grub the probe found here, -1 none
    uint32_t m_BlockedWalks;  // bit 0: a walk left never left; bit 1: right
    float m_fTotalScore;
    AINodeScore m_Utility;
};

class AINodeMan
{
public:
    static constexpr uint32_t kMaxNodes = 60;
    static constexpr int32_t kInvalidNodeId = -1;
    static constexpr int32_t kNoMove = -1;
    // Two places closer than this in x and in y are the same place.
    static constexpr float kNodeSize = 6.0f;
    static constexpr uint32_t kMaxGrubs = 16;

    enum eOutcome : uint32_t
    {
        kOutcome_None = 0,
        kOutcome_Water = 1,
        kOutcome_Fell = 4,
    };
    enum eBlocked : uint32_t
    {
        kBlocked_WalkLeft = 0x1,
        kBlocked_WalkRight = 0x2,
    };

    // Loads the character file's node weights.
    AINodeMan();
    // With the weights given (tests, tools).
    explicit AINodeMan(const AINodeScore aWeights[AIWeights::kNumLevels]);
    ~AINodeMan();
    AINodeMan(const AINodeMan&) = delete;
    AINodeMan& operator=(const AINodeMan&) = delete;
    static AINodeMan* GetInstance() { return c_pTheInstance; }

    // A test that has not ended after this many steps (about 10 s) ends
    // without a node: a grub that never settles would otherwise hold the
    // logical step for ever, each test running inside one call.
    static constexpr uint32_t kMaxTestSteps = 300;
    // Steps a grub on walkable ground is given to come to rest once its
    // test has let go of the inputs.
    static constexpr uint32_t kMaxStableWait = 10;

    // ---- Discovery ------------------------------------------------------
    // Forgets every node and starts a discovery from (x, y): at most
    // uTestCallLimit calls of UpdateDiscovery, and discovery stops once
    // more than twice uNodeBudget nodes are found.
    void Start(uint32_t uTestCallLimit, float x, float y, uint32_t uNodeBudget);
    // Runs the test under way to its end and starts the next; true when
    // discovery is over.
    bool UpdateDiscovery();
    // One simulated step of the test under way; true when it is over.
    bool UpdateTest();
    // The parachute gadget opened during the test under way.
    void MarkParachuteOpened() { m_Test.m_bNeedsParachute = 1; }
    uint32_t GetTestCallCount() const { return m_TestCallCount; }
    uint32_t GetTestSteps() const { return m_TestSteps; }
    uint32_t GetSettleCount() const { return m_SettleCount; }
    // The grub the tests move and the terms score for; null (the default):
    // the turn's active grub.
    void SetGrubUnderTest(Grub* pGrub) { m_pGrubUnderTest = pGrub; }

    // ---- The node store -------------------------------------------------
    // Forgets every node, clears the test state and queues, and keeps one
    // root node at (x, y): the grub is to stay where it is.
    void Reset(float x, float y);
    // Adds a node after probing its place; nothing when the store is full
    // (reported) or, for any node but the root, when a mine or a flame is
    // near. The new node's six tests are queued.
    void AddNode(float x, float y, int32_t nParent, int32_t nMove, uint32_t uFlags, bool bNeedsParachute,
                 bool bWasBlasted, bool bIsUnderwater);
    // Takes the next (node, move) test off the queues: walks, jumps, back
    // flips; after the shot jumps and back flips first. -1, -1 when none.
    void GetNextTest();
    void ClearTestQueues();
    int32_t GetTestNode() const { return m_TestNode; }
    int32_t GetTestMove() const { return m_TestMove; }
    const AIQueue& GetQueue(uint32_t u) const { return m_aQueues[u < 3 ? u : 0]; }

    // ---- Queries (a bad index is reported and answers 0 / -1 / false) ----
    uint32_t GetNumNodes() const { return m_NumNodes; }
    void GetNodePosition(int32_t nNode, float* pfX, float* pfY) const;
    int32_t GetParent(int32_t nNode) const;
    int32_t GetMove(int32_t nNode) const;
    bool GetNodeIsUnderwater(int32_t nNode) const;
    bool GetNodeWasBlasted(int32_t nNode) const;
    bool GetNodeNeedsParachute(int32_t nNode) const;
    uint32_t GetNodeFlags(int32_t nNode) const;
    uint32_t GetNodeCrateFlags(int32_t nNode) const { return GetNodeFlags(nNode) & AIVicinity::kCrates; }
    int32_t GetNodeProbeGrub(int32_t nNode) const;
    uint32_t GetNodeBlockedWalks(int32_t nNode) const;
    uint32_t GetNodeOutcome(int32_t nNode) const;
    float GetNodeScore(int32_t nNode) const;
    const AINode* GetNode(int32_t nNode) const;
    bool IsInsideNode(int32_t nNode, float x, float y) const;
    bool AreAllNodesUnderwater() const;
    bool IsNearExistingNode(float x, float y) const;
    // The node with the highest total; ties keep the lower index.
    int32_t SelectBestNode() const;
    // Marks written by the discovery (and tests).
    void SetNodeOutcome(int32_t nNode, uint32_t uOutcome);
    void SetNodeBlockedWalk(int32_t nNode, uint32_t uBit);
    void SetNodeScore(int32_t nNode, float fScore);
    void SetNodeIsUnderwater(int32_t nNode, bool bUnderwater);

    // What the shot search is doing: 0 before the shot, 2 after it. After
    // the shot grubs are probed with the object box, and jumps are tried
    // before walks.
    void SetShotPhase(int32_t nPhase) { m_nShotPhase = nPhase; }
    int32_t GetShotPhase() const { return m_nShotPhase; }

    // ---- Probe and water ------------------------------------------------
    // The vicinity flags at (x, y) and the grub touching it (-1 none),
    // through the physics' vicinity explorer; nothing without physics.
    void ProbeVicinity(float x, float y, uint32_t* puFlags, int32_t* pnGrub);
    // The same probe with the object and grub looks given one box of half
    // extents (fHalfW, fHalfH): a column over a target, say.
    void ProbeVicinity(float x, float y, float fHalfW, float fHalfH, uint32_t* puFlags, int32_t* pnGrub);
    // The grub-sized box at (x, y) holds more than 2 drops and y is below
    // the highest of them. The drop count through pnCount.
    static bool IsGrubUnderwaterAt(Grub* pGrub, float x, float y, uint32_t* puCount = nullptr);

    // ---- Weights and scoring --------------------------------------------
    const AINodeScore& GetWeights(uint32_t uLevel) const;
    // The current team's difficulty level (from its computer character).
    static uint32_t GetCurrentLevel();
    // 0..1: the water at (x, y) for the active grub: 1 under it, else the
    // drops in its box / 4, else the influence map's water, else its flow.
    float GetDrowningDanger(float x, float y) const;

    // The terms. Each writes its weighted value into its slot of the score
    // record and adds it to the running total.
    void AddBasicScore(uint32_t uLevel, AINodeScore& rScore, float& rTotal, uint32_t uFlags, uint32_t uOutcome,
                       int32_t nProbeGrub, float fSuddenDeathFactor) const;
    void AddCrateScore(uint32_t uLevel, AINodeScore& rScore, float& rTotal, uint32_t uFlags) const;
    void AddUnderwaterScore(uint32_t uLevel, AINodeScore& rScore, float& rTotal, float x, float y) const;
    void AddOverheadCover(uint32_t uLevel, AINodeScore& rScore, float& rTotal, float x, float y) const;
    void AddDarksideScore(uint32_t uLevel, AINodeScore& rScore, float& rTotal, int32_t nNode, float fDestX,
                          float fDestY, uint32_t uCount) const;
    void AddDoomsdayScore(uint32_t uLevel, AINodeScore& rScore, float& rTotal, float fOwnStrength,
                          float fEnemyStrength) const;
    void AddEquipScore(uint32_t uLevel, AINodeScore& rScore, float& rTotal, int32_t nTeam, int32_t nEquip,
                       float fSuddenDeathRisk, float fOwnStrength, float fEnemyStrength) const;

    // The shot the shot search selected (null: none).
    void SetSelectedShot(const AISelectedShot* pShot);
    const AISelectedShot* GetSelectedShot() const { return m_bHasSelectedShot ? &m_SelectedShot : nullptr; }
    // Nodes within reach of the selected shot's blast (its item one that
    // blasts, its first score term above 0) get the near-shot flag.
    void MarkNodesNearSelectedShot();
    // The selected shot's blast at (x, y), then the influence map's danger
    // under the grub's feet.
    void AddDangerScore(uint32_t uLevel, AINodeScore& rScore, float& rTotal, float x, float y) const;
    // The active grub stands on a physics object it may want to leave.
    void AddPObjEscapeScore(uint32_t uLevel, AINodeScore& rScore, float& rTotal) const;
    // Teammates within 60 of (x, y); then a place above a drop of more
    // than 30 beside it, over thin land or water, keeps a tenth of a
    // positive total.
    void AddTeammateScore(uint32_t uLevel, AINodeScore& rScore, float& rTotal, float x, float y) const;

    // The terms whose sight questions the shot search answers (whether a
    // shot target is in clear line of sight from a place, and how far):
    // grub g as the grub to switch to: worth the weight in the record, its
    // share of it in the total when it stands on a physics object or has
    // come to rest (less what the grub has been worth before), all of it
    // with a target in sight within 100.
    void AddGrubSelectScore(uint32_t uLevel, AINodeScore& rScore, float& rTotal, int32_t nGrub,
                            bool bTargetInSightWithin100) const;
    // A place from which a target comes into sight that the node has none
    // of: the weight times the distance to it / 200. Nothing when the node
    // already sees a target or none is found from the place.
    void AddNewVisibleTargetScore(uint32_t uLevel, AINodeScore& rScore, float& rTotal, bool bNodeSeesTarget,
                                  bool bTargetFromPlace, float fDistanceFromPlace) const;

    // A planned use of a utility item, weighed at its target position as a
    // place the grub would end up: the character level, the utility terms
    // and the total go into the shot. The shot must come with a total of 0.
    void ScoreUtility(AIShot& rShot);

    // The node passes: each zeroes every node's total and record first.
    void ScoreNodesBasic();
    void ScoreNodesForCrates();
    // Getting away from a physics object over the grub (or under it).
    void ScoreNodesForObjectEscape();
    // Getting away from the selected shot's blast and known danger. It
    // also keeps the retreat gains: what staying at the root costs in
    // danger (blast and traps) and in water; a gain below 0 means the grub
    // had better leave at once.
    void ScoreNodesForDanger();
    void GetRetreatGains(float* pfDanger, float* pfWater) const
    {
        *pfDanger = m_afRetreatGains[0];
        *pfWater = m_afRetreatGains[1];
    }
    // Everything a retreat weighs.
    void ScoreNodesFull();
    // Where the object the grub would escape lies and 1 / its half width
    // (0 when there is none): the physics object the grub stands on, else
    // the first object a ray meets from 40 above the grub down to just
    // above its head.
    void FindObjectOverGrub(float* pfX, float* pfInvHalfWidth) const;

    float GetGrubValue(uint32_t uGrub) const { return uGrub < kMaxGrubs ? m_afGrubValues[uGrub] : 0.0f; }
    // The AI manager's end of a round lets the values fade.
    void FadeGrubValues();

private:
    void Probe(float x, float y, float fObjectW, float fObjectH, float fGrubW, float fGrubH, uint32_t* puFlags,
               int32_t* pnGrub);
    // The test under way: where the grub was before the step and is after
    // it, the markers and crate flags collected on the way, and the place
    // and step count of the last settle sample.
    struct TestRecord
    {
        float m_afPrevious[2];
        float m_afCurrent[2];
        uint8_t m_bNeedsParachute;
        uint8_t m_bWasBlasted;
        uint32_t m_uCrateFlags;
        uint8_t m_uStep;
        float m_afLastSample[2];
    };

    void StartTest();
    void ClearTestRecord();
    // The grub under test as discovery started: each test starts from it.
    void SaveGrubStart();
    void RestoreGrubStart();
    void UpdateSettleCount(Grub* pGrub);
    // Step 8 of a test: a node where the grub came to rest, if it is a new
    // place it stands on; true (the test is over) unless it must wait.
    bool ConsiderNode(Grub* pGrub);
    static bool TeamHasParachute();
    void Register();
    void CreateProbe();
    bool CheckNode(int32_t nNode, const char* pszText) const;
    // The grub under test, else the turn's active grub (null before the
    // first turn).
    Grub* GetActiveGrub() const;

    static AINodeMan* c_pTheInstance;

    AvatarHandle m_Probe;
    uint32_t m_NumNodes = 0;
    uint32_t m_NodeBudget = kMaxNodes;
    AINode m_aNodes[kMaxNodes] = {};
    // The walk, jump and back-flip queues of (node, move) pairs.
    AIQueue m_aQueues[3];
    int32_t m_TestNode = kInvalidNodeId;
    int32_t m_TestMove = kNoMove;
    uint32_t m_TestCallLimit = 0;
    uint32_t m_TestCallCount = 0;
    uint32_t m_SettleCount = 0;
    uint32_t m_FallCount = 0;
    uint32_t m_TestSteps = 0;
    uint32_t m_StableWait = 0;
    TestRecord m_Test = {};
    AIGrubMan::MoveTest m_MoveTest;
    int32_t m_nShotPhase = 0;
    Grub* m_pGrubUnderTest = nullptr;
    Grub* m_pStartGrub = nullptr;
    // The parachute's signal reaches the test under way through it.
    AIParachuteLink m_ParachuteLink;
    // The grub's data and body image, sized once per grub kind.
    std::vector<uint8_t> m_GrubStart;
    AINodeScore m_CPUScore[AIWeights::kNumLevels] = {};
    AISelectedShot m_SelectedShot;
    bool m_bHasSelectedShot = false;
    float m_afGrubValues[kMaxGrubs] = {};
    float m_afRetreatGains[2] = {};
};

// The game's two-dimensional rigid-body simulation: a fixed table of 500
// avatars stepped once per 33 ms logical update (one call, one tick; no time
// variable), in 32-bit floats, in a fixed order, so every machine computes
// the same bytes. The physics data block m_Pd is the snapshot.
#pragma once

#include <cstdint>

#include "grubs/Physics/OrderedSpanArray.h"
#include "grubs/Physics/PhysicsAvatar.h"
#include "grubs/framework/TaskObject.h"

class PhysicsMan;
typedef bool (*PostmasterHandler)(PhysicsContact* pContact);
typedef bool (PhysicsMan::*PhysicsPairTest)();
typedef void (PhysicsMan::*PhysicsContactGenerator)();

// One overlap of a shape with the landscape (or a descriptor image): a
// pixel column and rows counted from the top. Row B is written only by the
// tests that record ranges.
struct PhysicsOverlap
{
    int32_t nColumn;
    int32_t nRowA;
    int32_t nRowB;
    int32_t nSpare;
};

// What a ray cast hit: the point and a reference to the avatar.
struct RayCastResult
{
    XVector2f m_vPoint{0.0f, 0.0f};
    AvatarHandle m_Avatar;
};
struct PhysicsCheck;
typedef PhysicsPairTest (*ShapeTestSelector)(PhysicsMan* pMan, const PhysicsCheck& rCheck, bool* pbSwapped);

// One candidate's routing: the handler that receives its contacts, the
// selector of its shape test, and whether the handler belongs to the other
// avatar's side.
struct PhysicsCheck
{
    PostmasterHandler m_pHandler;
    ShapeTestSelector m_pSelector;
    uint32_t m_uSwapped;
};

// The dynamic water's coupling with avatars. The water manager installs
// itself; without one the step's water coupling is skipped.
class PhysicsWater
{
public:
    virtual ~PhysicsWater() = default;
    // The water in the box: flow velocity, drop count and surface value.
    virtual void TouchWater(const XVector2f& vMin, const XVector2f& vMax, float fStrength, const XVector2f& vVel,
                            XVector2f& rFlow, float& rDepth, float& rSurface) = 0;
};

// The computer player's view of a simulated shot. The defaults accept every
// interaction, know no simulated avatar and record nothing.
class PhysicsAIHooks
{
public:
    virtual ~PhysicsAIHooks() = default;
    virtual bool AcceptInteraction(AvatarIndex_t uReceiver) { return true; }
    virtual bool AcceptInteraction(const AvatarHandle& Receiver, const PhysicsContact& rContact) { return true; }
    virtual bool IsSimulatedAvatar(AvatarIndex_t uIdent) { return false; }
    virtual void RecordPrediction(PhysicalEntity* pEntity, const struct StoryPreview& rPreview) {}
};

class PhysicsMan : public BaseManager
{
    QOR_DECLARE_TASK_CLASS(PhysicsMan, XEntityClass)

public:
    static constexpr int32_t kMaxAvatarRadius = 300;
    static constexpr int32_t kDiscTableSize = kMaxAvatarRadius * (kMaxAvatarRadius + 2);
    static constexpr int32_t kQueryMax = 1000;
    // The snapshot block: work records, avatar records, links, keys, counts.
    struct Data
    {
        PhysicsWork m_aWork[AVATARS_MAX];
        PhysicsAvatar m_pAvatarArray[AVATARS_MAX];
        PhysicsLink m_aLinks[LINKS_MAX];
        uint32_t m_auKeys[AVATARS_MAX];
        int32_t m_nActiveCount;
        int32_t m_nLinkCount;
    };
    static_assert(sizeof(Data) == 201208, "the physics snapshot block");
    static constexpr uint32_t kSnapshotSize = sizeof(Data) + 1;

private:
    // The large tables live in one block of their own (the run-time class
    // record counts an object's size in 16 bits).
    struct Store
    {
        OrderedSpanArray m_Broadphase;
        AvatarIndex_t m_auCandidates[CANDIDATES_MAX];
        PhysicsCheck m_aChecks[CANDIDATES_MAX];
        Data m_Pd;
        PhysicsInteraction m_aInteractions[INTERACTIONS_MAX];
        PhysicsContact m_aContacts[PENETRATIONS_MAX];
        // The computer player's backups, outside the snapshot.
        PhysicsAvatar m_aBackupAvatars[AVATARS_MAX];
        PhysicsWork m_aBackupWork[AVATARS_MAX];
        // The link table and every avatar's link slots as the simulation
        // found them: a trial shot may link and unlink bodies, including
        // ones it does not simulate.
        PhysicsLink m_aBackupLinks[LINKS_MAX];
        int32_t m_nBackupLinkCount;
        int32_t m_anBackupLinkSlots[AVATARS_MAX][kAvatarLinkSlots];
        // The step's interactions and active list as the simulation found
        // them: the trial steps refill the pool and the list, and the live
        // step's pending contacts and counts must come back with the world.
        PhysicsInteraction m_aBackupInteractions[INTERACTIONS_MAX];
        int32_t m_nBackupInteractionCount;
        int32_t m_anBackupHeads[AVATARS_MAX][2];
        int32_t m_nBackupActiveCount;
        AvatarIndex_t m_auBackupActiveIdents[AVATARS_MAX];
        PhysicsAvatar* m_apBackupActive[AVATARS_MAX];
        uint32_t m_uBackupPoolFills;
        // The slots a trial creates avatars in, as they were before (free),
        // and every slot's key: a trial's bodies leave no trace.
        PhysicsAvatar m_aCreatedBackupAvatars[AVATARS_MAX];
        PhysicsWork m_aCreatedBackupWork[AVATARS_MAX];
        uint8_t m_abCreatedInSim[AVATARS_MAX];
        uint32_t m_auBackupKeys[AVATARS_MAX];
        // The disc table: per pixel radius r (1 .. 300) the half heights of
        // the disc's 2r + 1 columns, from index r * r - 1 on.
        int32_t m_anDisc[kDiscTableSize];
        int32_t m_anQuery[kQueryMax];
    };
    Store* m_pStore;

public:
    PhysicsContact (&m_aContacts)[PENETRATIONS_MAX] = m_pStore->m_aContacts;

private:
    OrderedSpanArray& m_Broadphase = m_pStore->m_Broadphase;
    AvatarIndex_t (&m_auCandidates)[CANDIDATES_MAX] = m_pStore->m_auCandidates;
    PhysicsCheck (&m_aChecks)[CANDIDATES_MAX] = m_pStore->m_aChecks;
    Data& m_Pd = m_pStore->m_Pd;
    PhysicsInteraction (&m_aInteractions)[INTERACTIONS_MAX] = m_pStore->m_aInteractions;
    PhysicsAvatar (&m_aBackupAvatars)[AVATARS_MAX] = m_pStore->m_aBackupAvatars;
    PhysicsWork (&m_aBackupWork)[AVATARS_MAX] = m_pStore->m_aBackupWork;

public:

    PhysicsMan();
    ~PhysicsMan() override;
    static PhysicsMan* GetInstance() { return c_pTheInstance; }

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uClock) override;
    void Shutdown() override;
    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void PostLoad() override;

    AvatarIndex_t CreateAvatar(uint32_t eShape, int32_t nEntity);
    void DestroyAvatar(AvatarIndex_t uIdent);

    void PrepareStep();
    void Step();

    void BeginSimulation();
    void EndSimulation();
    void BeginSimulatingAvatar(const AvatarHandle& Handle);
    bool IsSimulationRunning() const { return m_bSimulationRunning != 0; }
    // Counts the steps of the real world (not those of a computer player's
    // simulation); scratch, not part of the snapshot.
    uint32_t GetStepSerial() const { return m_uStepSerial; }
    void SetCollisionsSuspended(bool b) { m_bCollisionsSuspended = b ? 1 : 0; }

    int32_t AddEntity(PhysicalEntity* pEntity);
    // An entity going away leaves its slot empty, so that no step calls it.
    void RemoveEntity(int32_t nIndex, const PhysicalEntity* pEntity);
    PhysicalEntity* GetEntity(int32_t nIndex) const;
    uint32_t GetNumEntities() const { return m_NumEntities; }

    // Links.
    PhysicsLink* CreateLink(AvatarIndex_t a, AvatarIndex_t b, float fLength, float fStiffApart,
                            float fStiffTogether, float fAx, float fAy, float fBx, float fBy);
    void DestroyLink(AvatarIndex_t a, AvatarIndex_t b);
    void SetLinkAnchorB(AvatarIndex_t a, AvatarIndex_t b, const XVector2f* pPoint);
    // Moves the attachment point on uSide's end of the link between uSide
    // and uOther (created in either order), in uSide's own frame: a rope
    // keeps its last link at the hand of a grub that turns. False when the
    // two are not linked.
    bool SetLinkOffset(AvatarIndex_t uSide, AvatarIndex_t uOther, const XVector2f& vOffset);

    // Interactions.
    typedef int32_t (*MergeFunc)(const PhysicsContact& rContact, const PhysicsInteraction& rRecord);
    static int32_t MergeReplace(const PhysicsContact&, const PhysicsInteraction&) { return 0; }
    void AppendInteraction(AvatarIndex_t uReceiver, const PhysicsContact& rContact, MergeFunc pfnMerge,
                           int32_t nValue);
    bool PopInteraction(AvatarIndex_t uIdent, PhysicsInteraction& rOut);
    // Interactions are queued only inside the step; tools and tests that
    // drive handlers by hand open and close the window themselves.
    void SetCanAppendInteractions(bool b) { m_bCanAppendInteractions = b ? 1 : 0; }

    // Seams.
    void SetWater(PhysicsWater* pWater) { m_pWater = pWater; }
    static void SetAIHooks(PhysicsAIHooks* pHooks);
    static PhysicsAIHooks& GetAIHooks();
    // The computer player's shot simulation (TaskManHooks::IsSimulatingShot).
    static bool IsPredicting();

    // Descriptors (loaded by the descriptor files; not owned here).
    void SetDescriptorSlot(uint32_t uIndex, const AvatarDescriptor* pDescriptor);
    const AvatarDescriptor* GetDescriptorSlot(int32_t nIndex) const;

    // Records.
    Data& GetData() { return m_Pd; }
    PhysicsAvatar& GetAvatar(AvatarIndex_t i) { return m_Pd.m_pAvatarArray[i]; }
    PhysicsWork& GetWork(AvatarIndex_t i) { return m_Pd.m_aWork[i]; }
    uint32_t GetKey(AvatarIndex_t i) const { return i < AVATARS_MAX ? m_Pd.m_auKeys[i] : 0xFFFFFFFFu; }
    const AvatarHandle& GetLandscapeAvatar() const { return m_LandscapeAvatar; }
    const AvatarHandle& GetRayAvatar() const { return m_RayAvatar; }
    OrderedSpanArray& GetBroadphase() { return m_Broadphase; }
    int32_t GetActiveCount() const { return m_Pd.m_nActiveCount; }
    AvatarIndex_t GetActiveIdent(int32_t i) const { return m_auActiveIdents[i]; }
    uint32_t GetModeMask() const { return m_uModeMask; }
    // How much the world still moves: the largest squared speed (units a
    // step) of the movable bodies the step moves. Read from the avatar
    // records, so a loaded snapshot answers as the saved world did.
    float GetActivityLevel() const;
    // A 64-bit hash of the snapshot block.
    uint64_t HashState() const;
    // The avatar's broadphase box from its position and half extents.
    void RefreshBroadphase(AvatarIndex_t i);

    // Collision context, for the shape tests and selectors.
    struct ShapeSummary
    {
        uint32_t uKind;
        int32_t nDescriptor;
        float fRadius;
        float fHalfW;
        float fHalfH;
    };
    ShapeSummary m_aSummary[2];
    PhysicsAvatar* m_pA[2] = {nullptr, nullptr};
    AvatarIndex_t m_auIdent[2] = {0, 0};
    bool m_bTestSwapped = false;
    PhysicsPairTest m_aPairTests[6][6];
    bool m_aPairSwapped[6][6];
    // Fills the context's summaries and returns the pair's test.
    PhysicsPairTest SelectPair(bool* pbSwapped);
    // Puts a pair into the context with no contacts and returns its test
    // from the shape-pair table (for tests and tools that test one pair).
    PhysicsPairTest SetPair(AvatarIndex_t uA, AvatarIndex_t uB);

    // Queries, explorations and blasts (outside the step, or from handlers
    // of the final pass).
    float RayCast(const XVector2f& vFrom, const XVector2f& vTo, uint32_t uSensor, uint32_t uMask,
                  RayCastResult* pResult);
    bool ExploreAvatar(AvatarIndex_t uIdent, uint32_t uSensor, uint32_t uMask);
    bool ExploreAvatarInPlace(AvatarIndex_t uIdent, uint32_t uSensor, uint32_t uMask);
    void ApplyExplosion(const XVector2f& vPoint, uint32_t uStory);
    void DeliverBlast(AvatarIndex_t uIdent, float fTorque, const XVector2f& vPush, uint32_t uBaseStory);
    // The avatar's overlaps with the landscape (at most 256); *ppOut points
    // at the records.
    int32_t GetLandscapeContacts(AvatarIndex_t uIdent, const PhysicsOverlap** ppOut);
    void UpdateBroadphase(AvatarIndex_t uIdent) { RefreshBroadphase(uIdent); }
    // Loads the named physics-object descriptor into a free slot; null after
    // a report (unknown name, no free slot, a file refused).
    const AvatarDescriptor* LoadDescriptor(const char* pszName);
    // Whether a descriptor shape lies wholly inside the map.
    bool IsShapeInsideMap(AvatarIndex_t uIdent);
    // Marks the cells of the water's 256 x 128 grid (row 0 at world y 0)
    // that descriptor shapes blocking water cover, with their idents.
    void RasterizeWaterObstacles(uint16_t* pGrid, float fCellsPerUnit, float fOffsetX);
    // The half height of column j (0 .. 2r) of the disc of pixel radius r.
    int32_t DiscHeight(int32_t r, int32_t j) const { return m_pStore->m_anDisc[r * r - 1 + j]; }

    // Shape tests (first and second shape as the pair table gives them).
    bool TestNone() { return false; }
    bool TestCircleLand();
    bool TestBoxLand();
    bool TestRayLand();
    bool TestDescLand();
    bool TestDescCircle();
    bool TestDescBox();
    bool TestDescDesc();
    bool TestRayDesc();
    // Runs one test and, on a hit, its contact generator.
    bool TestOnce(PhysicsPairTest pTest);

    // Contact generators: overlap records into contacts.
    void GenCircleLand();
    void GenBoxLand();
    void GenDescLand();
    void GenDescBox();
    void GenDescDesc();
    // The outward direction of the generator's descriptor at a landscape
    // pixel (its normal map turned by the committed angle).
    XVector2f DescriptorDirection(float fColumn, float fRow) const;

    // The shape tests' overlap records and the generator's inputs.
    PhysicsOverlap m_aOverlaps[PENETRATIONS_MAX];
    int32_t m_nOverlapCount = 0;
    int32_t m_nGenInputs = 0;
    XVector2f m_vGenCentre{0.0f, 0.0f};
    XVector2f m_vGenVelocity{0.0f, 0.0f};
    PhysicsContactGenerator m_pGenerator = nullptr;
    // The descriptor image's frame: rotation {c, s, -s, c}, image centre in
    // pixels, committed angle, and the descriptor itself; the box's pixel
    // rectangle {left, last column, top, bottom}; which avatar the frame is
    // of (descriptor pairs).
    float m_afGenRot[4] = {1.0f, 0.0f, -0.0f, 1.0f};
    XVector2f m_vGenImageCentre{0.0f, 0.0f};
    float m_fGenAngle = 0.0f;
    const AvatarDescriptor* m_pGenDescriptor = nullptr;
    int32_t m_anGenBox[4] = {0, 0, 0, 0};
    int32_t m_nGenSource = 0;
    // The circle test records first and last rows (a simulation's land
    // measure) instead of the middle row.
    bool m_bRecordRanges = false;
    bool TestCircleCircle();
    bool TestCircleBox();
    bool TestBoxBox();
    bool TestRayCircle();
    bool TestRayBox();
    bool TestSwept(PhysicsPairTest pTest);
    // Counts of the swept test: pairs swept, shape tests run, and pairs
    // whose sub-steps were held at the cap of 256.
    uint32_t m_uSweptPairs = 0;
    uint32_t m_uSweptTests = 0;
    uint32_t m_uSweptCapped = 0;

    // The contacts of the pair being tested.
    int32_t m_nPenetrationCount = 0;
    void AddContact(const XVector2f& vPoint, const XVector2f& vNormal);

    // The ray being cast.
    XVector2f m_vRayFrom{0, 0}, m_vRayTo{0, 0};
    float m_fRayHitFraction = 0.0f;

private:
    enum Filter : uint32_t
    {
        kFilter_IdentOrder,
        kFilter_IdentOrderSim,
        kFilter_Any,
        kFilter_SameLevel,
        kFilter_SameLevelSim,
        kFilter_HigherLevel,
    };
    enum Callback : uint32_t
    {
        kCallback_Gather,
        kCallback_Impulse,
        kCallback_ImpulseSim,
        kCallback_Final,
    };

    void ResetAvatar(AvatarIndex_t i);
    void BeginAvatarStep(PhysicsAvatar& a, PhysicsWork& w);
    void SetSweptBox(AvatarIndex_t i);
    // One-sided (an exploration): only the avatar's own masks and handlers
    // count; its neighbours' wish to collide with it is the step's business.
    void BuildCandidates(AvatarIndex_t i, bool bOneSided = false);
    void WaterCoupling();
    void Commit();
    bool Admits(AvatarIndex_t a, AvatarIndex_t b) const;
    PhysicsPairTest BeginPair(AvatarIndex_t uB, const PhysicsCheck& rCheck);
    bool LinkEnds(AvatarIndex_t uS, int32_t nLink, AvatarIndex_t& rP, XVector2f& rS, XVector2f& rPt) const;
    void LinkEndsNow(AvatarIndex_t uS, int32_t nLink, XVector2f& rS, XVector2f& rP) const;
    bool ProcessCandidates(AvatarIndex_t uA);
    bool RunCallback(AvatarIndex_t uA, const PhysicsCheck& rCheck);
    bool GatherRecorder(AvatarIndex_t uA);
    bool ImpulseResponse(AvatarIndex_t uA, const PhysicsCheck& rCheck, bool bSim);
    bool FinalDispatch(AvatarIndex_t uA, const PhysicsCheck& rCheck);
    void FillContact(PhysicsContact& c, bool bSim);
    XVector2f CarriedPointVelocity(AvatarIndex_t u, const XVector2f& r) const;
    void Gather();
    void Group();
    void Visit(AvatarIndex_t v);
    void BuildGroupGraph();
    int32_t Depth(int32_t k);
    void Rank();
    void Resolve();
    void FinalIntersections();
    void SolveLinks(AvatarIndex_t uS);
    void AddLinkEdges(AvatarIndex_t uS);
    void AddEdge(AvatarIndex_t uFrom, AvatarIndex_t uTo);
    void RemoveLinkIndex(int32_t i);
    void LinkSlotRemove(AvatarIndex_t uAvatar, int32_t nLink);
    void LinkSlotAdd(AvatarIndex_t uAvatar, int32_t nLink);
    void ReportOnce(uint32_t uBit, bool bCondition, const char* pszText);
    void BuildDiscTable();
    // The three-contact generators: the chosen records with the normal of
    // their kind.
    enum ChosenNormal
    {
        kChosen_Circle,
        kChosen_DescriptorLand,
        kChosen_Descriptor,
    };
    void GenerateChosen(ChosenNormal eNormal);
    void FreeDescriptors();
    void AddOverlap(int32_t nColumn, int32_t nRowA, int32_t nRowB);
    bool Explore(AvatarIndex_t uIdent, uint32_t uSensor, uint32_t uMask, bool bInPlace);

    static PhysicsMan* c_pTheInstance;

    uint8_t m_bStepEnabled = 0;
    uint8_t m_bStepOnce = 0;
    PhysicsAvatar* m_apActive[AVATARS_MAX];
    AvatarIndex_t m_auActiveIdents[AVATARS_MAX];
    XVector2f m_vCachedImpulse[AVATARS_MAX];
    float m_afCachedAngular[AVATARS_MAX];
    // Per avatar ident, the velocity and spin it entered the current step
    // with (scratch of the step, not part of the snapshot).
    XVector2f m_avCarriedVel[AVATARS_MAX];
    float m_afCarriedSpin[AVATARS_MAX];
    int32_t m_nNextCollisionCheck = 0;
    int32_t m_nNextIntersectionCheck = static_cast<int32_t>(CANDIDATES_MAX);
    Filter m_eFilter = kFilter_IdentOrder;
    Callback m_eCallback = kCallback_Impulse;
    uint8_t m_bSimulationRunning = 0;
    uint8_t m_bCollisionsSuspended = 0;
    int32_t m_nContactMode = 0;
    float m_fRestitution = 1.0f;
    float m_fRestitutionFactor = 1.0f;
    int32_t m_nCollisionCounter = 0;
    AvatarIndex_t m_auEdges[COLLISIONS_MAX];
    AvatarIndex_t m_auStack[AVATARS_MAX];
    struct GroupSpan
    {
        uint16_t uFirst;
        uint16_t uCount;
    };
    GroupSpan m_aGroups[AVATARS_MAX];
    GroupSpan m_aGroupGraph[AVATARS_MAX];
    AvatarIndex_t m_auMembers[AVATARS_MAX];
    uint16_t m_auGroupEdges[COLLISIONS_MAX];
    uint16_t m_auMarker[AVATARS_MAX];
    int32_t m_anDepth[AVATARS_MAX];
    const AvatarDescriptor* m_apDescriptors[DESCRIPTORS_MAX];
    // The descriptors this manager loaded (freed at shutdown).
    AvatarDescriptor* m_apLoaded[DESCRIPTORS_MAX];
    XVector2f m_vMargin{2.0f, 2.0f};
    PhysicalEntity* m_apEntities[AVATARS_MAX];
    uint32_t m_NumEntities = 0;
    int32_t m_nTarjan = 0, m_nGroupCount = 0, m_nGroupEdgeCount = 0, m_nMemberCount = 0, m_nStackTop = 0;
    int32_t m_nMaxDepth = 1, m_nCurrentLevel = 0;
    uint32_t m_uModeMask = kAF_Enabled;
    int32_t m_nInteractionCount = 0;
    // The interaction pool is not part of the image, but an image's list
    // heads still name its records when nothing has refilled the pool since
    // that image was taken: a save counts the pool's fills and a checksum of
    // the block, and a load of the same block before the next fill keeps its
    // heads (a restore at the step it was taken in loses no interaction).
    uint32_t m_uPoolFills = 0;
    uint32_t m_uSavedPoolFills = 0;
    uint32_t m_uSavedBlockCrc = 0;
    bool m_bSavedBlock = false;
    uint8_t m_bCanAppendInteractions = 0;
    uint32_t m_uStepSerial = 0;
    uint32_t m_uReported = 0; // limits reported this step
    AvatarHandle m_LandscapeAvatar;
    AvatarHandle m_RayAvatar;
    PhysicsWater* m_pWater = nullptr;
};

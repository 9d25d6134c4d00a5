// The playable creature of a round: a physical entity whose body is a box
// avatar, in exactly one of 16 single-bit states at a time, set up from its
// class values, with its own story words and damage rules, movement, input,
// equipment and gadget control, and a child poser that draws it.
//
// Everything a restart, a replay or the computer player's simulation must
// reproduce lies in one 460-byte block copied whole into snapshots, followed
// by the physical entity's record (501 bytes in all). The equipment filter,
// the derived jump values and the custom name lie outside it: they are
// recomputed or set again. The operations are spread over files by concern:
// Grub.cpp (set-up, snapshot, step order), GrubStates.cpp (the state
// machine), GrubDamage.cpp (stories and damage), GrubMovement.cpp and
// GrubInput.cpp. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "grubs/Grubs/GrubPoserLink.h"
#include "grubs/Physics/PhysicalEntity.h"
#include "grubs/framework/EquipFilter.h"
#include "grubs/framework/PropertyInput.h"
#include "xmath/XVector2.h"

struct PhysicsInteraction;

// The class id of the grub's run-time class.
inline constexpr GUID CLSID_Grub = {0x3E9C5A17, 0x64B2, 0x4D0F, {0x9A, 0x3C, 0x15, 0x7E, 0xD2, 0x48, 0xB0, 0x6F}};

// The 16 grub states, one bit each.
enum GrubState : uint32_t
{
    kGrubState_Stable = 0x1,
    kGrubState_Walking = 0x2,
    kGrubState_Turning = 0x4,
    kGrubState_Jumping = 0x8,
    kGrubState_Falling = 0x10,
    kGrubState_Blasted = 0x20,
    kGrubState_Sliding = 0x40,
    kGrubState_Recovering = 0x80,
    kGrubState_Drowning = 0x100,
    kGrubState_Dying = 0x200,
    kGrubState_Dead = 0x400,
    kGrubState_KnockedOut = 0x800,
    kGrubState_OnGadget = 0x1000,
    kGrubState_Surrendering = 0x2000,
    kGrubState_Resurrection = 0x4000,
    kGrubState_Electrocution = 0x8000,
};
constexpr uint32_t kNumGrubStates = 16;

// Flag byte A.
enum : uint8_t
{
    kGrubA_Active = 0x01,
    kGrubA_HasControl = 0x02,
    kGrubA_MovementLocked = 0x04,
    kGrubA_InContact = 0x08,
    kGrubA_TouchingEntity = 0x10,
    kGrubA_OnWalkableGround = 0x20,
    kGrubA_InWater = 0x40,
    kGrubA_Phantom = 0x80,
};
// Flag byte B.
enum : uint8_t
{
    kGrubB_DirectorActor = 0x01,
    kGrubB_Bit2 = 0x04,
    kGrubB_Backflipping = 0x08,
    kGrubB_StandingOnPayload = 0x10,
    kGrubB_TurnDone = 0x20,
    kGrubB_IdlePosed = 0x40,
    kGrubB_MayWalk = 0x80,
};
// Flag byte C (gadget permissions).
enum : uint8_t
{
    kGrubC_MayJump = 0x01,
    kGrubC_Permission1 = 0x02,
    kGrubC_Permission2 = 0x04,
    kGrubC_ContactFlagA = 0x08,
    kGrubC_MayDrown = 0x10,
    kGrubC_TakesFallDamage = 0x20,
    kGrubC_ShowLookDirection = 0x40,
    kGrubC_MayFall = 0x80,
};
// Flag byte D.
enum : uint8_t
{
    kGrubD_Pushable = 0x01,
    kGrubD_MayBePoisoned = 0x02,
    kGrubD_GadgetWalking = 0x04,
    kGrubD_LeavesGravestoneTag = 0x08,
    kGrubD_MaySteerInAir = 0x10,
    kGrubD_UseRopeSlideSpeed = 0x20,
    kGrubD_UseGadgetSlideLimit = 0x40,
    kGrubD_ScriptedSlide = 0x80,
};
// Flag byte E.
enum : uint8_t
{
    kGrubE_Supported = 0x01,
    kGrubE_UseGadgetStepHeight = 0x02,
    kGrubE_NewlyPoisoned = 0x04,
};

// An overlap of the interaction circle tracked over steps: the pair of
// avatars and a countdown (20 bytes, part of the snapshot block).
struct GrubInteraction
{
    AvatarHandle m_First;
    AvatarHandle m_Second;
    int32_t m_nCountdown;
};
static_assert(sizeof(GrubInteraction) == 20, "a tracked interaction is 20 bytes");

// The grub's input record: 13 inputs ("WalkLeftRight", "Jump",
// "EquipPanel", "ToggleGadget1" .. "ToggleGadget10").
typedef PropertyInput<13> GrubInputBlock;
static_assert(sizeof(GrubInputBlock) == 72, "the grub's input record");

class Grub;
typedef void (Grub::*GrubStateFunc)();

// One row of a grub's state table.
struct GrubStateEntry
{
    uint32_t m_uState;
    const char* m_pszName;
    GrubStateFunc m_pfnEnter;
    GrubStateFunc m_pfnUpdate;
    GrubStateFunc m_pfnExit;
};

// One cell of the transition table shared by all grubs.
struct GrubTransition
{
    uint32_t m_uResult;
    GrubStateFunc m_pfnTransition;
};

class Grub : public PhysicalEntity
{
    QOR_DECLARE_TASK_CLASS(Grub, XEntityClass)

public:
    static constexpr int32_t kNoEquipment = 61;
    static constexpr uint32_t kMaxInteractions = 8;

    // The snapshot block, copied byte for byte.
    struct Data
    {
        AvatarHandle m_InteractionAvatar;
        uint8_t m_FlagsA;
        uint8_t m_FlagsB;
        uint8_t m_FlagsC;
        uint8_t m_FlagsD;
        uint8_t m_FlagsE;
        // Set by the surrender gadget on its own grub until it gives up
        // itself; shields the grub as the surrendered flag does.
        uint8_t m_SurrenderPending;
        uint8_t m_auPad0[2];
        uint32_t m_State;
        uint32_t m_SubState;
        float m_WalkVelocity;
        uint32_t m_Timer;
        uint32_t m_StateEnteredAt;
        int32_t m_GrubIndex;
        int32_t m_UnitIndex;
        int32_t m_Equipment;
        int32_t m_PendingEquipment;
        int32_t m_ActivityKey;
        int32_t m_GadgetActivityKey;
        uint8_t m_Hidden;
        uint8_t m_KnockedOut;
        uint8_t m_Invulnerable;
        uint8_t m_Surrendered;
        uint8_t m_Resurrected;
        uint8_t m_Electrocuted;
        // Packed beside the six flags so the block stays 460 bytes: the skid
        // flag, and whether the impact that ended a fall ended a blast.
        uint8_t m_Skidding;
        uint8_t m_BlastRecovery;
        uint32_t m_Word0;
        XVector2f m_LastPosition;
        XVector2f m_LastVelocity;
        XVector2f m_GroundNormal;
        XVector2f m_LookDirection;
        float m_ShockTotal;
        float m_FallTotal;
        float m_FireTotal;
        float m_PoisonTotal;
        float m_DrowningTotal;
        float m_HealthTotal;
        int32_t m_HatedGrub;
        float m_SlideSpeed;
        int32_t m_LastBounceAt;
        int32_t m_BounceCount;
        GrubInteraction m_Interactions[kMaxInteractions];
        uint32_t m_InteractionCount;
        uint32_t m_Word1;
        uint32_t m_Word2;
        uint32_t m_SkidTimer;
        GrubInputBlock m_Input;
        uint32_t m_PoisonStory;
        float m_WaterJumpStrength;
        int32_t m_VaultFrames;
        XVector2f m_VaultTarget;
        int32_t m_ClimbFrames;
        XVector2f m_ClimbTarget;
        float m_RopeSlideSpeed;
        float m_GadgetSlideLimit;
        uint8_t m_Burning;
        uint8_t m_auPad2[3];
        float m_FallStartY;
        float m_GadgetStepHeight;
        AvatarHandle m_StandingOn;
        AvatarHandle m_NoCrateAvatar;
    };
    static_assert(sizeof(Data) == 460, "the grub's snapshot block");
    static constexpr uint32_t kDataSize = sizeof(Data) + PhysicalEntity::kDataSize;
    static_assert(kDataSize == 501, "the grub's snapshot record");

    Grub();
    ~Grub() override;

    // Task and snapshot.
    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uClock) override;
    int32_t GraphicalUpdate(uint32_t uClock) override;
    uint32_t GetDataSize() override { return kDataSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void PostLoad() override;
    void RegisterProperties() override;

    // Stories (the story words are the grub's own operations below).
    void DescribeAsSource(StoryHelper* pHelper) override { AddStorySource(pHelper); }
    void DescribeAsTarget(StoryHelper* pHelper) override { AddStoryTarget(pHelper); }
    void PreviewStory(StoryHelper* pHelper, StoryPreview& rPreview) override;
    bool ApplyStory(StoryId Story) override;
    void UpdateAvatarInfo() override { UpdateContactInfo(); }
    const std::string& GetName() const override;
    void ApplyPendingDamage() override;
    // Negative amounts heal; true when the grub is Dead.
    virtual bool TakeDamage(int32_t nAmount, bool bLimited);

    // Properties go to the poser first.
    void Peek(const uint32_t& uCode, TrackableValue& rValue, uint8_t uPart) override;
    void Poke(const uint32_t& uCode, TrackableValue& rValue, uint8_t uPart) override;

    // Set-up (the grub manager): indices, team and name.
    void Setup(int32_t nGrubIndex, int32_t nTeam, int32_t nUnit, const char* pszName);
    void SetCustomName(const char* pszName);
    void ClearCustomName();
    void ComputeJumpImpulses();
    void SetUpAvatar();

    // Play and turns.
    void SetInPlay(bool bInPlay, bool bTouchAvatar);
    bool IsInPlay() const { return (GetState().m_uFlags & 1) != 0; }
    void Stop();
    void OnTurnEnd();
    void LockMovement();
    void SetTargetMarker(bool bOn);
    void ShowThoughtBubble(bool bOn);

    // The state machine.
    uint32_t ChangeState(uint32_t uRequested);
    bool IsInState(uint32_t uMask) const { return (m_Data.m_State & uMask) != 0; }
    void SetSubState(uint32_t uSubState);
    void UpdateState();
    void UpdateActivityBusy();
    void UpdateContactInfo();
    void SetTags();
    // The interest level of a state's text ("None" .. "VeryHigh" give 0 .. 5,
    // without regard to case; anything else 6).
    static int32_t InterestFromName(const char* pszName);
    static const GrubTransition& GetTransition(uint32_t uFrom, uint32_t uTo);
    const GrubStateEntry* FindStateEntry(uint32_t uState) const;
    static const char* GetStateName(uint32_t uState);

    // The turn statistics learn of the player's moves (moved, acted) and
    // input; the computer player's simulation leaves them alone. Gadgets
    // that move the grub themselves say so through the same calls.
    static void NoteTurnMoved(bool bSimulating);
    // The logical GUI input link and channel the active grub takes its
    // input through.
    static constexpr const char* kInputLinkName = "Grub";
    static constexpr uint32_t kInputChannel = 4;
    // Defines the input link of this grub's index with this grub as its
    // owner (taking over one an earlier grub of the index left); false for
    // an index outside the round's, which has no link.
    bool DefineInputLink();
    static void NoteTurnInputSeen(bool bSimulating);

    // Stories and damage.
    void AddStorySource(StoryHelper* pHelper);
    void AddStoryTarget(StoryHelper* pHelper);
    void ApplyPoison();
    void ApplyDrowning();
    void ApplyFallDamage(float fImpactSpeed);
    // The crush of one step: the sum of the contributions and their pushes.
    static float CrushContribution(float fOtherMass, float fImpulse);
    void ApplyCrushDamage(float fSum, const XVector2f& vPush);
    bool Kill();
    void EnterWater();
    void Blast(const XVector2f& vPush);
    void Surrender();
    void SetKnockedOut(bool bKnockedOut);
    void Electrocute();
    void Resurrect();
    void SetHidden(bool bHidden);
    void SetHealthToOne();
    void ScriptApplyDamage(int32_t nDamage);
    void RecordDamageDealt(StoryId Story, bool bPushed, int32_t nDealt);
    float FallSpeedForHeight(float fHeight) const;
    bool IsImpactDamaging(float fSpeed) const;
    bool IsFallDamaging() const;
    // The largest damage total's kind (0 shock .. 5 health).
    int32_t GetDamageKindSummary() const;
    void ClearDamageTotals();

    // Movement.
    int32_t Step(float fDx, float fDown, float fUp);
    void StartWalk();
    void StartSlide(float fSpeed);
    void PlaceAt(bool bRelative, float x, float y);
    void CheckSupport();
    void ReactToImpact(const PhysicsInteraction& rContact);
    void ProcessContacts();
    void StepMotionTimers();
    void TryStartWalk();
    bool ProcessWalkInput();
    bool TryJump();
    void UpdateJumpTiming();
    float GetWalkInput() const;
    bool CanRecover(const PhysicsInteraction& rContact) const;
    bool ShouldSlide(const PhysicsInteraction& rContact) const;
    bool IsNearRest(const PhysicsInteraction& rContact) const;
    // Whether the body lies on walkable ground, touching it this step, no
    // faster than the stable threshold.
    bool IsRestingOnGround() const;
    void UpdatePhysicsSlide();
    void SlideBounce();
    bool ShouldStopSliding() const;

    // Input, equipment and gadget control.
    static bool OnInputLink(void* pGrub, const PropertyInputEvent& rEvent);
    void HandleInputEvent(const PropertyInputEvent& rEvent);
    void SetActive(bool bActive);
    void SetControl(bool bOn, bool bReselect);
    bool RequestEquipment(int32_t nEquip);
    void SelectEquipment(int32_t nEquip);
    void UpdateGadgetControl(uint32_t uContext);
    void ProcessActiveInput();
    void ProcessInteractions();
    void ClearInput(uint32_t uInput);
    void SetInputPress(uint32_t uInput, float fValue);
    void ClearInputEdges();

    // Readers.
    int32_t GetGrubIndex() const { return m_Data.m_GrubIndex; }
    // The input record the grub is steered with (the computer player's
    // move tests press it directly).
    GrubInputBlock& GetInputRecord() { return m_Data.m_Input; }
    int32_t GetUnitIndex() const { return m_Data.m_UnitIndex; }
    int32_t GetTeamIndex() const { return GetState().m_nSubclass; }
    int32_t GetEquipment() const { return m_Data.m_Equipment; }
    int32_t GetPendingEquipment() const { return m_Data.m_PendingEquipment; }
    int32_t GetHatedGrub() const { return m_Data.m_HatedGrub; }
    int32_t GetActivityKey() const { return m_Data.m_ActivityKey; }
    uint32_t GetCurrentState() const { return m_Data.m_State; }
    uint32_t GetSubState() const { return m_Data.m_SubState; }
    bool IsHidden() const { return m_Data.m_Hidden != 0; }
    bool IsKnockedOut() const { return m_Data.m_KnockedOut != 0; }
    bool IsInvulnerable() const { return m_Data.m_Invulnerable != 0; }
    bool IsSurrendered() const { return m_Data.m_Surrendered != 0; }
    bool IsSurrenderPending() const { return m_Data.m_SurrenderPending != 0; }
    // The surrender gadget's marks; the state change is the caller's.
    void SetSurrenderFlags(bool bSurrendered, bool bPending)
    {
        m_Data.m_Surrendered = bSurrendered ? 1 : 0;
        m_Data.m_SurrenderPending = bPending ? 1 : 0;
    }
    bool IsResurrected() const { return m_Data.m_Resurrected != 0; }
    bool IsElectrocuted() const { return m_Data.m_Electrocuted != 0; }
    void SetInvulnerable(bool b) { m_Data.m_Invulnerable = b ? 1 : 0; }
    bool HasPoisonStory() const { return m_Data.m_PoisonStory != ~0u; }
    bool TestA(uint8_t uBits) const { return (m_Data.m_FlagsA & uBits) != 0; }
    bool TestB(uint8_t uBits) const { return (m_Data.m_FlagsB & uBits) != 0; }
    bool TestC(uint8_t uBits) const { return (m_Data.m_FlagsC & uBits) != 0; }
    bool TestD(uint8_t uBits) const { return (m_Data.m_FlagsD & uBits) != 0; }
    bool TestE(uint8_t uBits) const { return (m_Data.m_FlagsE & uBits) != 0; }
    bool IsActive() const { return TestA(kGrubA_Active); }
    Data& GetData() { return m_Data; }
    const Data& GetData() const { return m_Data; }
    EquipFilter& GetEquipFilter() { return m_EquipFilter; }
    const XVector2f& GetForwardJumpImpulse() const { return m_vForwardJump; }
    const XVector2f& GetBackflipImpulse() const { return m_vBackflip; }
    float GetWalkableSlopeCos() const { return m_fWalkableSlopeCos; }
    GrubPoserLink& GetPoser() const { return m_pPoserLink ? *m_pPoserLink : GrubPoserLink::GetDefault(); }
    TaskObject* GetPoserTask() const { return m_pPoser; }
    // A poser made elsewhere (the grub does not own it; null detaches).
    void AttachPoser(TaskObject* pPoser);
    // Replaces the link to the poser (not owned; null: the do-nothing one),
    // for a poser that is not the grub's child task and for tests.
    void SetPoserLink(GrubPoserLink* pLink) { m_pPoserLink = pLink; }
    // A class value of this grub by its keyword (0 without statistics).
    float GetClassValue(int32_t nKind) const;

    // Look direction: one step towards the ground normal.
    static XVector2f StepLookDirection(const XVector2f& vLook, const XVector2f& vNormal);

    // The options the grubs share, read at initialisation.
    static float s_fWaterJumpStrengthMod;
    static float s_fWaterJumpStrengthFade;

private:
    void SetFlag(uint8_t& rByte, uint8_t uBits, bool bOn)
    {
        rByte = bOn ? uint8_t(rByte | uBits) : uint8_t(rByte & ~uBits);
    }
    static void BuildTransitionTable();
    // The interest level for the state's text, or its "Current" or
    // "WaterPush" child.
    void SetInterestLevel(uint32_t uState, const char* pszChild);
    void LeavePlay();
    void PlayIdleAnim();
    void SetPoserIdle(bool bIdle);
    void PokePoser(uint32_t uCode, int32_t nValue);
    void PokePoserBool(uint32_t uCode, bool bValue);
    void RefreshEquipFilterFromState();
    uint32_t Now() const;
    bool IsSimulating() const;

    // Damage helpers: the preview of the story selected in the reader (and
    // whether its shock damage is limited), the
    // poison or drowning damage of a turn, whether the body is under the
    // water, whether the team keeps a live grub besides this one, and the
    // replay markers of a death.
    void ReadPreview(StoryPreview& rPreview, bool* pbShockLimited = nullptr);
    void ApplyOverTurnDamage(float fDamage, bool bCanDie, int32_t nKind);
    bool IsBodyUnderWater() const;
    bool TeamHasOtherLiveGrub() const;
    void RecordDeathMarkers(int32_t nCause);

    // State operations.
    void EnterStable();
    void UpdateStable();
    void ExitStable();
    void EnterWalking();
    void UpdateWalking();
    void UpdateTurning();
    void EnterJumping();
    void UpdateJumping();
    void ExitJumping();
    void EnterFalling();
    void UpdateFalling();
    void ExitFalling();
    void EnterBlasted();
    void UpdateBlasted();
    void ExitBlasted();
    void EnterSliding();
    void UpdateSliding();
    void ExitSliding();
    void EnterRecovering();
    void UpdateRecovering();
    void ExitRecovering();
    void UpdateDrowning();
    void UpdateDying();
    void EnterDead();
    void ExitDead();
    void EnterKnockedOut();
    void ExitKnockedOut();
    void EnterSurrendering();
    void UpdateSurrendering();
    void ExitSurrendering();
    void EnterResurrection();
    void UpdateResurrection();
    void EnterElectrocution();
    void UpdateElectrocution();
    void ExitElectrocution();

    // Movement helpers.
    void LaunchJump(XVector2f vImpulse);

    EquipFilter m_EquipFilter;
    Data m_Data;
    XVector2f m_vForwardJump{0.0f, 0.0f};
    XVector2f m_vBackflip{0.0f, 0.0f};
    float m_fWalkableSlopeCos = 0.0f;
    uint8_t m_HasCustomName = 0;
    std::string m_CustomName;
    TaskObject* m_pPoser = nullptr;
    GrubPoserLink* m_pPoserLink = nullptr;

    static GrubTransition s_aTransitions[kNumGrubStates][kNumGrubStates];
    static bool s_bTransitionsBuilt;
};

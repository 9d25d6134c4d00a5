// The collision handlers the postmaster's tables attach to (sensor,
// category) pairs, the explorers' handlers and result stores, the crate
// collection check, and the per-avatar side tables the handlers read
// (written each step by grubs, payloads and the climbing rope).
//
// A handler shapes one contact's response, queues interactions for the
// avatars and bots that must learn of it, and returns true when the contact
// gets no collision response.
#pragma once

#include <cstdint>

#include "grubs/Physics/PhysicsMan.h"

class PhysicalEntity;

// What a grub tells the handlers about itself.
struct GrubContactRecord
{
    uint32_t uFlags; // 1: can be shoved by a sliding grub; 2: no contact shaping; 4: moving; 0x20: has overlaps
    uint32_t uKind;  // 1 other, 2 standing, 4 walking, 8 jumping, 16 blasted, 32 sliding
    float fClassValue;
    float fSlopeLimit;
    uint8_t uActive;
    uint8_t auRefreshed[2];
    uint8_t uPad;
};

// What a payload tells the handlers about itself.
struct PayloadContactRecord
{
    uint32_t uFlags; // see the payload flag constants
    float fMagnetic;
    float fBounceSpeed;
};

enum PayloadContactFlags : uint32_t
{
    kPCF_NoBounce = 0x2,
    kPCF_OneShot = 0x4,
    kPCF_ActiveGrubPasses = 0x8,
    kPCF_Directional = 0x10,
    kPCF_AtRest = 0x20,
    kPCF_GrubsStand = 0x40,
    kPCF_NoSpinByGrubs = 0x80,
    kPCF_GrubsPass = 0x200,
};

enum GrubContactKind : uint32_t
{
    kGCK_Other = 1,
    kGCK_Standing = 2,
    kGCK_Walking = 4,
    kGCK_Jumping = 8,
    kGCK_Blasted = 16,
    kGCK_Sliding = 32,
};

extern GrubContactRecord g_aGrubContactRecords[AVATARS_MAX];
extern PayloadContactRecord g_aPayloadContactRecords[AVATARS_MAX];
extern uint32_t g_auRopeContactFlags[AVATARS_MAX];
extern const char* g_apAvatarSoundNames[AVATARS_MAX];
// Back to the start-up values: grubs flags 0, kind 1; payloads flags 1;
// rope flags 0; no sound names; overlap lists empty.
void PhysicsHandlers_ResetSideTables();

// The singletons that receive recorded contacts on their avatars. A bot
// whose handle is invalid (not created yet) records nothing.
enum PhysicsBot : uint32_t
{
    kBot_Gadget,
    kBot_CrateInteraction,
    kBot_CrateDestruction,
    kBot_CrateCollection,
    kBot_BarrelDestruction,
    kBot_CollisionSound,
    kBot_Count,
};
void PhysicsHandlers_SetBotAvatar(PhysicsBot eBot, const AvatarHandle& Avatar);

// What the handlers and explorers need of grubs, crates, magnets, the turn
// statistics and the turn ender, whose subsystems come later. The defaults
// know no grub, no crate, no magnet, no current team and an ender state 0.
class PhysicsGameHooks
{
public:
    virtual ~PhysicsGameHooks() = default;
    virtual bool IsGrub(PhysicalEntity* pEntity) { return false; }
    virtual bool IsActiveGrub(PhysicalEntity* pGrub) { return false; }
    virtual int32_t GetGrubRoundIndex(PhysicalEntity* pGrub) { return -1; }
    // Falling, and fallen at least its class's fall-damage height.
    virtual bool IsGrubFallingTooFar(PhysicalEntity* pGrub) { return false; }
    virtual bool IsCrate(PhysicalEntity* pEntity) { return false; }
    // The team a team-specific crate belongs to; false for any team's crate.
    virtual bool GetCrateTeam(PhysicalEntity* pCrate, int32_t* pTeam) { return false; }
    virtual bool IsMagnet(PhysicalEntity* pEntity) { return false; }
    virtual void GetMagnet(PhysicalEntity* pMagnet, float* pfStrength, bool* pbPolarity) {}
    // The turn statistics' current team, -1 when none.
    virtual int32_t GetCurrentTeam() { return -1; }
    virtual uint32_t GetTurnEnderState() { return 0; }
};
// Null restores the defaults.
void PhysicsHandlers_SetGameHooks(PhysicsGameHooks* pHooks);
PhysicsGameHooks& PhysicsHandlers_GetGameHooks();

// The merge test that keeps a queued contact while it approached at least
// as fast as the new one.
int32_t MergeKeepFaster(const PhysicsContact& rContact, const PhysicsInteraction& rRecord);

// The handler of a name (null for a name no handler has).
PostmasterHandler PhysicsHandlers_Find(const char* pszName);

// The grub overlap lists: per avatar up to 16 grubs it overlaps.
void GrubOverlapExplorer_ClearOverlaps(const AvatarHandle& Avatar);
void GrubOverlapExplorer_AddOverlap(AvatarIndex_t uSubject, AvatarIndex_t uOther);
bool GrubOverlapExplorer_HasOverlaps(const AvatarHandle& Avatar);
bool GrubOverlapExplorer_AreOverlapping(const AvatarHandle& A, const AvatarHandle& B);

// The computer player's vicinity flags and the last grub found.
struct AIVicinityResult
{
    uint32_t uFlags;
    int32_t nGrubRoundIndex;
};
extern AIVicinityResult g_AIVicinity;
// The normal of the last contact a location exploration saw.
extern XVector2f g_vLocationNormal;

// Whether the grub (null: none) may collect the crate.
bool CrateDongles_CanCollect(PhysicalEntity* pGrub, PhysicalEntity* pCrate);

// Handlers.
bool RecordAndCollide(PhysicsContact* c);
bool RecordAndPass(PhysicsContact* c);
bool HandleStrikeTarget(PhysicsContact* c);
bool HandleUFOTeleport(PhysicsContact* c);
bool HandleDrillTarget(PhysicsContact* c);
bool HandleMonolithContact(PhysicsContact* c);
bool HandleBunkerBusterContact(PhysicsContact* c);
bool HandleGrubInteractionObject(PhysicsContact* c);
bool HandleGrubInteractionGrub(PhysicsContact* c);
bool HandleSentryGunTarget(PhysicsContact* c);
bool HandleMagnetPayload(PhysicsContact* c);
bool HandleFlameObstacle(PhysicsContact* c);
bool HandleFlameTarget(PhysicsContact* c);
bool HandleGrubCavernBorderL(PhysicsContact* c);
bool HandleGrubCavernBorderR(PhysicsContact* c);
bool HandleGrubBarrel(PhysicsContact* c);
bool HandleRopeGrubContact(PhysicsContact* c);
bool HandleRopeSegmentContact(PhysicsContact* c);
bool HandleKamikazeContact(PhysicsContact* c);
bool HandlePhysicsObjectContact(PhysicsContact* c);
bool HandleBarrelObstacle(PhysicsContact* c);
bool HandleBarrelPayload(PhysicsContact* c);
bool HandleBarrelDestroy(PhysicsContact* c);
bool HandleCrateDestroy(PhysicsContact* c);
bool HandleCrateObstacle(PhysicsContact* c);
bool HandleCratePayloadObstacle(PhysicsContact* c);
bool HandleCrateGrub(PhysicsContact* c);
bool HandleCrateCollect(PhysicsContact* c);
bool HandleGrubBlocker(PhysicsContact* c);
bool HandleGrubGrub(PhysicsContact* c);
bool HandlePayloadContact(PhysicsContact* c);
bool SoftenGrubLanding(PhysicsContact* c);
bool RecordGrubOverlap(PhysicsContact* c);
bool RecordVicinity(PhysicsContact* c);
bool RecordLocationNormal(PhysicsContact* c);

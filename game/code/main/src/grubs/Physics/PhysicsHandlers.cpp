/*
 * Answers the contacts that the physics finds between avatars. A handler is looked up by name with
 * PhysicsHandlers_Find and gets one contact; it may rewrite the normal, friction, elasticity or
 * inverse masses, queue the contact on an avatar or on a bot, and return true to let the bodies
 * pass or false to let them collide. The choices rest on side tables indexed by avatar ident, on
 * the category of the B side and on the game hooks. Overlaps, vicinity and the location normal are
 * left in tables and globals for later reading. Handlers need a live PhysicsMan.
 */
#include "grubs/Physics/PhysicsHandlers.h"

#include <cstring>

#include "grubs/Physics/PhysicalEntity.h"
#include "grubs/Physics/Postmaster.h"
#include "xbase/XDebug.h"
#include "grubs/framework/SeamAudit.h"

// These tables are indexed by ident alone, without the handle's key, so an entry cannot tell
// whether its avatar has since been replaced by another under the same ident.
GrubContactRecord g_aGrubContactRecords[AVATARS_MAX];
PayloadContactRecord g_aPayloadContactRecords[AVATARS_MAX];
uint32_t g_auRopeContactFlags[AVATARS_MAX];
const char* g_apAvatarSoundNames[AVATARS_MAX];
AIVicinityResult g_AIVicinity = {0, -1};
XVector2f g_vLocationNormal{0.0f, 0.0f};

namespace
{
// Each avatar has a fixed list of 16 overlaps, filled from the front and ended by the first
// kNoOverlap.
constexpr uint32_t kOverlapSlots = 16;
constexpr AvatarIndex_t kNoOverlap = 0xFFFF;
uint16_t g_aauOverlaps[AVATARS_MAX][kOverlapSlots];

AvatarHandle g_aBots[kBot_Count];
PhysicsGameHooks g_DefaultGameHooks;
PhysicsGameHooks* g_pGameHooks = nullptr;

// The pairs that struck each other hard in the last real step and in this
// one, so that one strike spread over the few steps a body takes to stop
// sounds once. Only sound decisions read them.
class StrikeMemory
{
public:
    // Whether the pair (either order) also struck in the step before; the
    // pair is remembered for the next step.
    bool Continues(AvatarIndex_t uA, AvatarIndex_t uB, uint32_t uSerial)
    {
        // The tables roll over on the first hard strike of a new step, not at the step itself, as
        // this is called for hard strikes only.
        if (uSerial != m_Now.uSerial)
        {
            // Only the step directly before counts. With strikes noted in step 7, a call in step 8
            // compares against them, but a next call in step 9 finds m_Before emptied, so that
            // strike sounds anew.
            if (uSerial == m_Now.uSerial + 1)
                m_Before = m_Now;
            else
                m_Before.uCount = 0;
            m_Now.uSerial = uSerial;
            m_Now.uCount = 0;
        }
        // The smaller ident goes into the upper half, so (5, 3) and (3, 5) both give 0x00030005.
        const uint32_t uKey = uA < uB ? (uint32_t(uA) << 16) | uB : (uint32_t(uB) << 16) | uA;
        // A pair beyond the 256th of a step is not remembered, so in the next step it counts as a
        // new strike.
        if (!m_Now.Has(uKey) && m_Now.uCount < kMaxPairs)
            m_Now.auKeys[m_Now.uCount++] = uKey;
        return m_Before.Has(uKey);
    }
    // Zero counts are enough, since Has never reads keys past uCount.
    void Clear() { m_Before.uCount = m_Now.uCount = 0; }

private:
    static constexpr uint32_t kMaxPairs = 256;
    struct Step
    {
        uint32_t uSerial = 0;
        uint32_t uCount = 0;
        uint32_t auKeys[kMaxPairs] = {};
        bool Has(uint32_t uKey) const
        {
            for (uint32_t i = 0; i < uCount; ++i)
                if (auKeys[i] == uKey)
                    return true;
            return false;
        }
    };
    Step m_Before, m_Now;
};
// Must stay above g_SideTableStart: statics of one source file are constructed in order of
// definition, and the reset run there clears this object.
StrikeMemory g_Strikes;

// The side tables hold their start-up values before anything runs.
struct SideTableStart
{
    SideTableStart() { PhysicsHandlers_ResetSideTables(); }
} g_SideTableStart;

PhysicsMan& Man()
{
    return *PhysicsMan::GetInstance();
}

// An ident outside the tables is mapped to 0, so the result can index any of them without a
// further check; such a contact then reads entry 0.
AvatarIndex_t IdentA(const PhysicsContact* c)
{
    return c->m_A.GetIdent() < AVATARS_MAX ? c->m_A.GetIdent() : 0;
}
AvatarIndex_t IdentB(const PhysicsContact* c)
{
    return c->m_B.GetIdent() < AVATARS_MAX ? c->m_B.GetIdent() : 0;
}
GrubContactRecord& GrubA(const PhysicsContact* c)
{
    return g_aGrubContactRecords[IdentA(c)];
}
GrubContactRecord& GrubB(const PhysicsContact* c)
{
    return g_aGrubContactRecords[IdentB(c)];
}

// True during a prediction, not during the real step, whatever the name suggests.
bool Simulating()
{
    return PhysicsMan::IsPredicting();
}

// Queues the contact on A's avatar, replacing what the pair queued before.
void Record(PhysicsContact* c, int32_t nCode = 0)
{
    Man().AppendInteraction(c->m_A.GetIdent(), *c, &PhysicsMan::MergeReplace, nCode);
}

// Queues the contact on a bot's avatar instead of on one of the two bodies. A bot without a valid
// avatar simply misses it.
void RecordForBot(PhysicsContact* c, PhysicsBot eBot)
{
    const AvatarHandle& bot = g_aBots[eBot];
    if (bot.IsValid())
        Man().AppendInteraction(bot.GetIdent(), *c, &PhysicsMan::MergeReplace, 0);
}

// A strike worth a sound: the pair approaches faster than 0.3, already did
// so before this step's pushes, and did not strike in the step before. A
// body resting under gravity meets the ground at one step's worth of
// gravity every step (0.33 under the usual -300), which is no impact; a
// landing body takes a few steps to stop, which is one impact.
void RecordSoundIfHard(PhysicsContact* c)
{
    if (!(c->m_fApproachSpeed > 0.3f && c->m_fCarriedSpeed > 0.3f))
        return;
    // The prediction is tested first so that predicted strikes never reach the strike memory; they
    // would otherwise silence the real strike that follows. Calling Continues also remembers the
    // pair, so it must come after the speed test.
    if (!Simulating() && g_Strikes.Continues(IdentA(c), IdentB(c), Man().GetStepSerial()))
        return;
    RecordForBot(c, kBot_CollisionSound);
}

// A category index of a sensor's table, by name, looked up once.
struct Category
{
    const char* pszSensor;
    const char* pszName;
    // -2 means not looked up yet. Whatever else the lookup gives is kept for as long as the object
    // lives, so categories must be registered before the first Get.
    int32_t nIndex = -2;
    uint32_t Get()
    {
        if (nIndex == -2)
            nIndex = Postmaster_FindCategory(pszSensor, pszName);
        return uint32_t(nIndex);
    }
};

uint32_t CategoryOfB(const PhysicsContact* c, const char* pszMask)
{
    // Key 1 makes the temporary handle a mere reference; an owning one would destroy the avatar at
    // the end of the statement.
    return AvatarHandle(IdentA(c), 1).GetCategoryAs(IdentB(c), Postmaster_MaskTypeId(pszMask));
}
} // namespace

// Also runs during static construction, before there is a manager, so nothing here may call Man().
// The bots' avatars and the game hooks are left as they are.
void PhysicsHandlers_ResetSideTables()
{
    for (uint32_t i = 0; i < AVATARS_MAX; ++i)
    {
        // The values are matched to the record's fields by position, so reordering the fields
        // changes what this line sets.
        g_aGrubContactRecords[i] = {0, kGCK_Other, 0.0f, 0.0f, 0, {0, 0}, 0};
        g_aPayloadContactRecords[i] = {1, 0.0f, 0.0f};
        g_auRopeContactFlags[i] = 0;
        g_apAvatarSoundNames[i] = nullptr;
        for (uint16_t& u : g_aauOverlaps[i])
            u = kNoOverlap;
    }
    g_AIVicinity = {0, -1};
    g_vLocationNormal = {0.0f, 0.0f};
    g_Strikes.Clear();
}

void PhysicsHandlers_SetBotAvatar(PhysicsBot eBot, const AvatarHandle& Avatar)
{
    // The stored handle is built anew from the ident and the key the manager holds for it now.
    // Without a manager the key becomes 0xFFFFFFFF.
    if (eBot < kBot_Count)
        g_aBots[eBot] = AvatarHandle(Avatar.GetIdent(), PhysicsMan::GetInstance()
                                                            ? PhysicsMan::GetInstance()->GetKey(Avatar.GetIdent())
                                                            : 0xFFFFFFFFu);
}

// The hooks are kept as a bare pointer, so they must outlive their use here. Null brings back the
// defaults, which is why the getter can always return a reference.
void PhysicsHandlers_SetGameHooks(PhysicsGameHooks* pHooks)
{
    g_pGameHooks = pHooks;
}

PhysicsGameHooks& PhysicsHandlers_GetGameHooks()
{
    return g_pGameHooks ? *g_pGameHooks : g_DefaultGameHooks;
}

int32_t MergeKeepFaster(const PhysicsContact& rContact, const PhysicsInteraction& rRecord)
{
    return rRecord.m_fApproachSpeed >= rContact.m_fApproachSpeed ? 1 : 0;
}

// Simple handlers -----------------------------------------------------------------

bool RecordAndCollide(PhysicsContact* c)
{
    Record(c);
    return false;
}

bool RecordAndPass(PhysicsContact* c)
{
    Record(c);
    return true;
}

bool HandleStrikeTarget(PhysicsContact* c)
{
    return RecordAndPass(c);
}

bool HandleDrillTarget(PhysicsContact* c)
{
    return RecordAndPass(c);
}

// The saucer's sensor meeting an object it may take: the contact is queued
// on the saucer, which picks its object from them.
bool HandleUFOTeleport(PhysicsContact* c)
{
    return RecordAndPass(c);
}

bool HandleMonolithContact(PhysicsContact* c)
{
    return RecordAndPass(c);
}

bool HandleBunkerBusterContact(PhysicsContact* c)
{
    // Bodies that are parting or merely touching are neither queued nor passed.
    if (c->m_fApproachSpeed <= 0.0f)
        return false;
    return RecordAndPass(c);
}

bool HandleGrubInteractionObject(PhysicsContact* c)
{
    return RecordAndPass(c);
}

bool HandleGrubInteractionGrub(PhysicsContact* c)
{
    // Only an active grub on the B side is queued and passed; against any other this answers false
    // and leaves no record.
    if (GrubB(c).uActive)
        return RecordAndPass(c);
    return false;
}

bool HandleSentryGunTarget(PhysicsContact* c)
{
    // The flag decides only whether the target is queued; the sensor itself never blocks anything.
    if (GrubB(c).uFlags & 4)
        Record(c);
    return true;
}

bool HandleMagnetPayload(PhysicsContact* c)
{
    if (g_aPayloadContactRecords[IdentB(c)].fMagnetic != 0.0f)
        Record(c);
    return true;
}

bool HandleFlameObstacle(PhysicsContact* c)
{
    // The bounce is removed before the contact is handed to the queue, so both the queue and the
    // collision get the changed contact.
    c->m_fElasticityA = c->m_fElasticityB = 0.0f;
    Record(c);
    return false;
}

bool HandleFlameTarget(PhysicsContact* c)
{
    c->m_fElasticityA = c->m_fElasticityB = 0.0f;
    Record(c);
    // Passes only when the normal points up; side and downward contacts block the flame. The
    // target is queued in either case.
    return c->m_vNormal.y > 0.0f;
}

bool HandleGrubCavernBorderL(PhysicsContact* c)
{
    // The border's normal is forced to be horizontal whatever the shapes produced, and before
    // queuing, so that readers of the record see the same direction as the collision.
    c->m_vNormal = {-1.0f, 0.0f};
    Record(c);
    return false;
}

bool HandleGrubCavernBorderR(PhysicsContact* c)
{
    c->m_vNormal = {1.0f, 0.0f};
    Record(c);
    return false;
}

bool HandleGrubBarrel(PhysicsContact* c)
{
    // An inverse mass of 0 means a body that cannot be moved, so the grub is stopped by the barrel
    // without pushing it.
    c->m_fInvMassB = 0.0f;
    return HandleGrubBlocker(c);
}

bool HandleRopeGrubContact(PhysicsContact* c)
{
    if (c->m_fApproachSpeed <= 0.0f)
        return false;
    c->m_fInvMassB = 0.0f;
    RecordForBot(c, kBot_Gadget);
    return false;
}

bool HandleRopeSegmentContact(PhysicsContact* c)
{
    if (c->m_fApproachSpeed <= 0.0f)
        return false;
    // Without bit 1 in its rope flags the segment only reports the contact and passes. With it,
    // the B side is made immovable in both position and rotation, and the segment collides.
    if (!(g_auRopeContactFlags[IdentA(c)] & 1))
        return RecordAndPass(c);
    c->m_fInvMassB = 0.0f;
    c->m_fInvMomentB = 0.0f;
    Record(c);
    return false;
}

bool HandleKamikazeContact(PhysicsContact* c)
{
    // The excluded bit takes the avatar out of further pairs, so a one-shot body strikes once.
    if (g_aPayloadContactRecords[IdentA(c)].uFlags & kPCF_OneShot)
        Man().GetAvatar(IdentA(c)).m_eShape |= kAS_ExcludedBit;
    Record(c);
    RecordSoundIfHard(c);
    return true;
}

bool HandlePhysicsObjectContact(PhysicsContact* c)
{
    if (c->m_fApproachSpeed <= 0.0f)
        return false;
    Record(c);
    if (!Simulating())
        RecordSoundIfHard(c);
    return false;
}

bool HandleBarrelObstacle(PhysicsContact* c)
{
    Record(c);
    if (!Simulating())
        RecordSoundIfHard(c);
    return false;
}

bool HandleBarrelPayload(PhysicsContact* c)
{
    Record(c);
    // A movable payload is made very light against the barrel. The test keeps bodies of inverse
    // mass 0 fixed; without it they would start to move.
    if (c->m_fInvMassB > 0.0f)
        c->m_fInvMassB = 100.0f;
    // Interactions are queued on the A side, so the contact is flipped to give the payload its
    // record as well. The second flip restores the sides for the caller.
    c->Flip();
    Man().AppendInteraction(c->m_A.GetIdent(), *c, &PhysicsMan::MergeReplace, 0);
    c->Flip();
    return false;
}

bool HandleBarrelDestroy(PhysicsContact* c)
{
    RecordForBot(c, kBot_BarrelDestruction);
    return false;
}

bool HandleCrateDestroy(PhysicsContact* c)
{
    RecordForBot(c, kBot_CrateDestruction);
    return false;
}

bool HandleCrateObstacle(PhysicsContact* c)
{
    RecordForBot(c, kBot_CrateInteraction);
    RecordSoundIfHard(c);
    return false;
}

bool HandleCratePayloadObstacle(PhysicsContact* c)
{
    RecordSoundIfHard(c);
    // Skipped only when both bodies are at rest; one moving body is enough to tell the crate bot.
    if (!((g_aPayloadContactRecords[IdentA(c)].uFlags & kPCF_AtRest) &&
          (g_aPayloadContactRecords[IdentB(c)].uFlags & kPCF_AtRest)))
        RecordForBot(c, kBot_CrateInteraction);
    return false;
}

bool HandleCrateGrub(PhysicsContact* c)
{
    RecordForBot(c, kBot_CrateInteraction);
    // HandleGrubBlocker expects the grub on the A side, while here the crate is there. The crate
    // bot has already been given the contact with the crate first.
    c->Flip();
    const bool bResult = HandleGrubBlocker(c);
    c->Flip();
    return bResult;
}

// Grubs -------------------------------------------------------------------------------

namespace
{
// The shaping of a grub's contact by its kind (the grub is the given side
// of the contact, its record GR); true when the contact is passed in the
// prediction.
bool ShapeForGrub(PhysicsContact* c, const GrubContactRecord& GR, float& rFriction, float fAvatarFriction)
{
    const uint32_t k = GR.uKind;
    // High friction holds a grub on ground that is flat enough: with a limit of 0.7, a normal y of
    // -1 qualifies and one of -0.5 does not. The comparison with the avatar's own friction leaves
    // alone a contact whose friction has already been changed.
    if ((k == kGCK_Standing || k == kGCK_Walking) && GR.fSlopeLimit <= -c->m_vNormal.y &&
        rFriction == fAvatarFriction)
        rFriction = 20.0f;
    // A blasted grub gets no friction on the same kind of ground, so it keeps sliding.
    if (k == kGCK_Blasted && GR.fSlopeLimit <= -c->m_vNormal.y)
        c->m_fFrictionA = c->m_fFrictionB = 0.0f;
    if (k != kGCK_Jumping)
    {
        // Passing here returns before the elasticity is cleared, and HandleGrubBlocker then queues
        // nothing for the contact.
        if (!Simulating() && c->m_nMode == 0)
            return true;
        c->m_fElasticityA = c->m_fElasticityB = 0.0f;
    }
    else if (c->m_vNormal.y < 0.0f)
    {
        // A jumping grub is shaped only when it comes down on something. Against walls and
        // ceilings it falls through to the end and keeps its elasticity.
        if (c->m_nMode == 0)
            return true;
        c->m_fElasticityA = c->m_fElasticityB = 0.0f;
    }
    return false;
}
} // namespace

// The grub must be on the A side; callers that have it on B flip the contact around the call.
// Approach speeds up to 0.00001 are ignored, and flag 2 in the grub's record turns the shaping
// off.
bool HandleGrubBlocker(PhysicsContact* c)
{
    if (!(c->m_fApproachSpeed > 0.00001f))
        return false;
    const GrubContactRecord& GA = GrubA(c);
    if (!(GA.uFlags & 2) &&
        ShapeForGrub(c, GA, c->m_fFrictionA, Man().GetAvatar(IdentA(c)).m_fFriction))
        return true;
    Man().AppendInteraction(c->m_A.GetIdent(), *c, &MergeKeepFaster, 8);
    RecordSoundIfHard(c);
    return false;
}

bool SoftenGrubLanding(PhysicsContact* c)
{
    if (c->m_fApproachSpeed <= 0.0f)
        return false;
    // Takes the bounce out of a landing on ground within about 45 degrees of level: a normal y of
    // -0.8 is softened, one of -0.5 is not. Flag 2 on either grub prevents it.
    if (!(GrubA(c).uFlags & 2) && !(GrubB(c).uFlags & 2) && c->m_vNormal.y >= -1.0f && c->m_vNormal.y <= -0.707f)
        c->m_fElasticityA = c->m_fElasticityB = 0.0f;
    Man().AppendInteraction(c->m_A.GetIdent(), *c, &MergeKeepFaster, 0);
    return false;
}

bool HandleGrubGrub(PhysicsContact* c)
{
    if (c->m_fApproachSpeed <= 0.0f)
        return false;
    const GrubContactRecord& GA = GrubA(c);
    const GrubContactRecord& GB = GrubB(c);
    // Overlap lists are one-way, so each grub carrying the flag is looked up in its own list.
    // Grubs that already overlap pass through each other, since colliding would force them apart,
    // but both still get their records.
    if (((GA.uFlags & 0x20) && GrubOverlapExplorer_AreOverlapping(c->m_A, c->m_B)) ||
        ((GB.uFlags & 0x20) && GrubOverlapExplorer_AreOverlapping(c->m_B, c->m_A)))
    {
        SoftenGrubLanding(c);
        c->Flip();
        SoftenGrubLanding(c);
        c->Flip();
        return true;
    }
    // A standing grub does not give way to a jumping one, except when the contact is exactly
    // vertical in the one direction tested; the second branch is the mirror case with the opposite
    // normal.
    if (GA.uKind == kGCK_Standing && GB.uKind == kGCK_Jumping)
        c->m_fInvMassA = c->m_vNormal.y == -1.0f ? 0.035f : 0.0f;
    else if (GA.uKind == kGCK_Jumping && GB.uKind == kGCK_Standing)
        c->m_fInvMassB = c->m_vNormal.y == 1.0f ? 0.035f : 0.0f;
    else if (GA.uKind == kGCK_Sliding && (GB.uFlags & 1) && GB.uKind != kGCK_Blasted && GB.uKind != kGCK_Sliding)
    {
        // The sliding grub knocks the other away: the struck one is made light, if it can move at
        // all, and alone gets the record, with code 2.
        if (c->m_fInvMassB > 0.0f)
            c->m_fInvMassB = 100.0f;
        c->Flip();
        Man().AppendInteraction(c->m_A.GetIdent(), *c, &PhysicsMan::MergeReplace, 2);
        c->Flip();
        return false;
    }
    // A sliding A meeting a blasted B also ends up here, because the branch above leaves out
    // blasted grubs.
    if (GB.uKind == kGCK_Blasted)
    {
        Man().AppendInteraction(c->m_A.GetIdent(), *c, &MergeKeepFaster, 4);
        return false;
    }
    // Mirror of the sliding case above; the struck grub is already on the A side, so no flip is
    // needed.
    if (GB.uKind == kGCK_Sliding && (GA.uFlags & 1) && GA.uKind != kGCK_Blasted && GA.uKind != kGCK_Sliding)
    {
        if (c->m_fInvMassA > 0.0f)
            c->m_fInvMassA = 100.0f;
        Man().AppendInteraction(c->m_A.GetIdent(), *c, &PhysicsMan::MergeReplace, 2);
        return false;
    }
    // SoftenGrubLanding queues on the A side only, so it runs once for each grub.
    SoftenGrubLanding(c);
    c->Flip();
    SoftenGrubLanding(c);
    c->Flip();
    return false;
}

bool HandlePayloadContact(PhysicsContact* c)
{
    static Category s_Grub{"PayloadSensor", "Grub"}, s_Active{"PayloadSensor", "ActiveGrub"},
        s_BorderL{"PayloadSensor", "CavernBorderL"}, s_BorderR{"PayloadSensor", "CavernBorderR"};
    const PayloadContactRecord& P = g_aPayloadContactRecords[IdentA(c)];
    const uint32_t t = CategoryOfB(c, "PayloadSensorMask");
    // Contacts the payload is set to pass through leave before anything below changes them; in
    // particular, they do not use up a one-shot payload.
    if ((t == s_Active.Get() && (P.uFlags & kPCF_ActiveGrubPasses)) || (t == s_Grub.Get() && (P.uFlags & kPCF_GrubsPass)))
    {
        Man().AppendInteraction(c->m_A.GetIdent(), *c, &PhysicsMan::MergeReplace, 256);
        return true;
    }
    if (t == s_BorderL.Get())
        c->m_vNormal = {-1.0f, 0.0f};
    else if (t == s_BorderR.Get())
        c->m_vNormal = {1.0f, 0.0f};
    int32_t nCode = 0;
    bool bResult = false;
    if (c->m_fApproachSpeed > 0.0f)
    {
        PhysicsAvatar& A = Man().GetAvatar(IdentA(c));
        if (P.uFlags & kPCF_Directional)
        {
            // Along the payload's own axis: its up direction.
            const float d = c->m_vNormal.x * -A.m_vDir.y + c->m_vNormal.y * A.m_vDir.x;
            // With m_vDir as (1, 0) the up axis is (0, 1). A normal of (0, -1) gives d = -1 and
            // sets code 16; (0.6, -0.8) gives -0.8 and does not. The limit is about 26 degrees off
            // the axis.
            if (-d > 0.9f)
                nCode = 16;
        }
        if (P.uFlags & kPCF_NoBounce)
            c->m_fElasticityA = 0.0f;
        if (P.fBounceSpeed > 0.00001f && c->m_fElasticityA > 0.0f)
        {
            // Slow impacts bounce less. With a bounce speed of 200, an impact at 50 gives k = 0.25
            // and turns an elasticity of 0.8 into 0.2; from 200 upwards the full value stays. The
            // test above keeps the divisor from being zero.
            float k = c->m_fApproachSpeed / P.fBounceSpeed;
            k = k < 0.0f ? 0.0f : (k > 1.0f ? 1.0f : k);
            c->m_fElasticityA *= k;
        }
        if (P.uFlags & kPCF_OneShot)
            A.m_eShape |= kAS_ExcludedBit;
        if (t == s_Grub.Get())
        {
            // Contact with a grub may not turn the payload unless the normal is exactly (0, 1).
            if ((P.uFlags & kPCF_NoSpinByGrubs) && c->m_vNormal.y != 1.0f)
                c->m_fInvMomentA = 0.0f;
            if (c->m_vNormal.y < 0.0f || !(P.uFlags & kPCF_GrubsStand))
                c->m_fInvMassB = 0.03f;
            else
            {
                // The payload serves as ground for the grub, so the grub's own handler decides,
                // with the grub flipped to the A side.
                c->Flip();
                bResult = HandleGrubBlocker(c);
                c->Flip();
            }
        }
        else if (t == s_Active.Get())
        {
            if (GrubB(c).uKind == kGCK_Jumping)
            {
                c->m_fInvMassA = 0.03f;
                c->m_fInvMomentA = 0.0f;
            }
            // A one-shot payload skips the blocker handling, so the active grub gets no record
            // from it here.
            if (!(P.uFlags & kPCF_OneShot))
            {
                if ((P.uFlags & kPCF_NoSpinByGrubs) && c->m_vNormal.y != 1.0f)
                    c->m_fInvMomentA = 0.0f;
                c->Flip();
                bResult = HandleGrubBlocker(c);
                c->Flip();
            }
        }
    }
    // Reached for parting contacts too, with code 0, and also when the grub's handler chose to
    // pass, so the payload is told in each case.
    Man().AppendInteraction(c->m_A.GetIdent(), *c, &PhysicsMan::MergeReplace, nCode);
    if (!Simulating())
        RecordSoundIfHard(c);
    return bResult;
}

bool HandleCrateCollect(PhysicsContact* c)
{
    PhysicsGameHooks& hooks = PhysicsHandlers_GetGameHooks();
    PhysicalEntity* pCrate = c->m_A.IsValid() ? c->m_A.GetEntity() : nullptr;
    if (!pCrate || !hooks.IsCrate(pCrate))
        return false;
    PhysicalEntity* pGrub = c->m_B.IsValid() ? c->m_B.GetEntity() : nullptr;
    // A collector that is not a grub is treated as none, which leaves only the team to be checked
    // in CrateDongles_CanCollect.
    if (pGrub && !hooks.IsGrub(pGrub))
        pGrub = nullptr;
    if (CrateDongles_CanCollect(pGrub, pCrate))
    {
        RecordForBot(c, kBot_CrateCollection);
        return false;
    }
    const GrubContactRecord& GB = GrubB(c);
    if (pGrub && !(GB.uFlags & 2) &&
        ShapeForGrub(c, GB, c->m_fFrictionA, Man().GetAvatar(IdentB(c)).m_fFriction))
        return true;
    // The collector first, the rest of the contact as it stands.
    const AvatarHandle a = c->m_A;
    c->m_A = c->m_B;
    c->m_B = a;
    Man().AppendInteraction(c->m_A.GetIdent(), *c, &PhysicsMan::MergeReplace, 0);
    return false;
}

// Explorers ----------------------------------------------------------------------------

void GrubOverlapExplorer_ClearOverlaps(const AvatarHandle& Avatar)
{
    if (Avatar.GetIdent() < AVATARS_MAX)
        for (uint16_t& u : g_aauOverlaps[Avatar.GetIdent()])
            u = kNoOverlap;
}

void GrubOverlapExplorer_AddOverlap(AvatarIndex_t uSubject, AvatarIndex_t uOther)
{
    // An ident past the table is reported and stored nowhere.
    if (!QOR_CHECK(uSubject < AVATARS_MAX && uOther < AVATARS_MAX, "Subject < AVATARS_MAX && Other < AVATARS_MAX"))
        return;
    // Taking the first free slot keeps the list without gaps, which the readers below rely on.
    // Duplicates are not looked for, so the same avatar added twice uses two slots.
    for (uint16_t& u : g_aauOverlaps[uSubject])
        if (u == kNoOverlap)
        {
            u = uOther;
            return;
        }
    // With all 16 slots taken the further overlap is reported and dropped.
    QOR_CHECK(false, "0 && \"Ran out of room to store an overlapping grub.\"");
}

bool GrubOverlapExplorer_HasOverlaps(const AvatarHandle& Avatar)
{
    // As the list has no gaps, the first slot alone tells whether it is empty.
    return Avatar.GetIdent() < AVATARS_MAX && g_aauOverlaps[Avatar.GetIdent()][0] != kNoOverlap;
}

// Reads A's list only; B having recorded A does not count.
bool GrubOverlapExplorer_AreOverlapping(const AvatarHandle& A, const AvatarHandle& B)
{
    if (A.GetIdent() >= AVATARS_MAX)
        return false;
    for (uint16_t u : g_aauOverlaps[A.GetIdent()])
    {
        if (u == kNoOverlap)
            return false;
        if (u == B.GetIdent())
            return true;
    }
    return false;
}

bool RecordGrubOverlap(PhysicsContact* c)
{
    static Category s_Grub{"GrubOverlapExplorer", "Grub"}, s_Active{"GrubOverlapExplorer", "ActiveGrub"};
    const uint32_t t = CategoryOfB(c, "GrubOverlapExplorerMask");
    if (t != s_Grub.Get() && t != s_Active.Get())
        return false;
    const PhysicsAvatar& A = Man().GetAvatar(IdentA(c));
    const PhysicsAvatar& B = Man().GetAvatar(IdentB(c));
    const float sx = A.m_vHalfExtents.x + B.m_vHalfExtents.x, sy = A.m_vHalfExtents.y + B.m_vHalfExtents.y;
    // Shapes of no extent overlap nothing (and must not divide by zero).
    if (sx == 0.0f || sy == 0.0f)
        return false;
    const float dx = B.m_vPos.x - A.m_vPos.x, dy = B.m_vPos.y - A.m_vPos.y;
    // The share of overlap along x: 1 for equal centres, 0 where the boxes just touch. With a
    // combined half width of 20, a distance of 12 gives 0.4 and passes, 16 gives 0.2 and fails.
    // Both axes must exceed a quarter.
    const float ox = 1.0f - (dx < 0.0f ? -dx : dx) / sx;
    if (!(ox > 0.25f))
        return false;
    const float oy = 1.0f - (dy < 0.0f ? -dy : dy) / sy;
    if (oy > 0.25f)
        GrubOverlapExplorer_AddOverlap(IdentA(c), IdentB(c));
    return false;
}

namespace
{
// A crate the current team may use: any team's, or its own.
bool UsableCrate(PhysicsGameHooks& hooks, PhysicalEntity* pCrate)
{
    int32_t nTeam = -1;
    if (!hooks.GetCrateTeam(pCrate, &nTeam))
        return true;
    const int32_t nCurrent = hooks.GetCurrentTeam();
    // The check for a negative team stops a crate with team -1 from matching when there is no
    // current team.
    return nCurrent >= 0 && nTeam == nCurrent;
}
} // namespace

bool RecordVicinity(PhysicsContact* c)
{
    // The order is fixed: s_auFlags runs parallel to it, and the code below singles out index 0
    // for grubs, 3 for magnets and 9 upwards for crates.
    static Category s_Cat[13] = {{"AIVicinityExplorer", "Grub"},        {"AIVicinityExplorer", "Dynamite"},
                                 {"AIVicinityExplorer", "Girder"},      {"AIVicinityExplorer", "Magnet"},
                                 {"AIVicinityExplorer", "Mine"},        {"AIVicinityExplorer", "SentryGun"},
                                 {"AIVicinityExplorer", "Barrel"},      {"AIVicinityExplorer", "Object"},
                                 {"AIVicinityExplorer", "Flame"},       {"AIVicinityExplorer", "WeaponCrate"},
                                 {"AIVicinityExplorer", "UtilityCrate"}, {"AIVicinityExplorer", "HealthCrate"},
                                 {"AIVicinityExplorer", "CoinCrate"}};
    // The flag of each category; 0 where the entity decides.
    static const uint32_t s_auFlags[13] = {0x20, 0x1000, 0x2000, 0, 0x8, 0x200, 0x10, 0x400, 0x100, 0x2, 0x4, 0x1, 0x800};
    const uint32_t t = CategoryOfB(c, "AIVicinityExplorerMask");
    int32_t k = 0;
    while (k < 13 && s_Cat[k].Get() != t)
        ++k;
    if (k == 13)
        return false;
    PhysicsGameHooks& hooks = PhysicsHandlers_GetGameHooks();
    PhysicalEntity* pEntity = c->m_B.IsValid() ? c->m_B.GetEntity() : nullptr;
    if (k == 0)
    {
        if (!QOR_CHECK(pEntity && hooks.IsGrub(pEntity),
                       "pGrub!=0 && \"failed to cast grub, index2 is returning the wrong mask?\""))
            return false;
        if (hooks.IsActiveGrub(pEntity))
            return false;
        // Flags add up over all contacts, so the caller must clear g_AIVicinity before exploring.
        // The round index holds just one grub, the last one met.
        g_AIVicinity.uFlags |= 0x20;
        g_AIVicinity.nGrubRoundIndex = hooks.GetGrubRoundIndex(pEntity);
    }
    else if (k == 3)
    {
        if (!QOR_CHECK(pEntity && hooks.IsMagnet(pEntity),
                       "pMagnet!=0 && \"failed to cast magnet, index2 is returning the wrong mask?\""))
            return false;
        float fStrength = 0.0f;
        bool bPolarity = false;
        hooks.GetMagnet(pEntity, &fStrength, &bPolarity);
        // A magnet without positive strength sets no flag; otherwise its polarity picks which of
        // the two is set.
        if (fStrength > 0.0f)
            g_AIVicinity.uFlags |= bPolarity ? 0x40 : 0x80;
    }
    else if (k >= 9)
    {
        if (!QOR_CHECK(pEntity && hooks.IsCrate(pEntity), "pCrate"))
            return false;
        if (UsableCrate(hooks, pEntity))
            g_AIVicinity.uFlags |= s_auFlags[k];
    }
    else
        g_AIVicinity.uFlags |= s_auFlags[k];
    return false;
}

bool RecordLocationNormal(PhysicsContact* c)
{
    // Each contact overwrites the one before, so the last one handled is what remains.
    g_vLocationNormal = c->m_vNormal;
    return false;
}

bool CrateDongles_CanCollect(PhysicalEntity* pGrub, PhysicalEntity* pCrate)
{
    if (!QOR_CHECK(pCrate != nullptr, "pCrate != NULL && \"No crate for collection check\""))
        return false;
    PhysicsGameHooks& hooks = PhysicsHandlers_GetGameHooks();
    int32_t nTeam = -1;
    if (hooks.GetCrateTeam(pCrate, &nTeam) && nTeam != hooks.GetCurrentTeam())
        return false;
    // Without a grub the team test above is the whole answer.
    if (!pGrub)
        return true;
    if (hooks.IsGrubFallingTooFar(pGrub))
        return false;
    const uint32_t uEnder = hooks.GetTurnEnderState();
    return !(uEnder == 1 || uEnder == 3 || uEnder == 4);
}

// The table ------------------------------------------------------------------------------

PostmasterHandler PhysicsHandlers_Find(const char* pszName)
{
    static const struct
    {
        const char* pszName;
        PostmasterHandler pHandler;
    } s_Table[] = {
        {"RecordAndCollide", &RecordAndCollide},
        {"RecordAndPass", &RecordAndPass},
        {"HandleStrikeTarget", &HandleStrikeTarget},
        {"HandleDrillTarget", &HandleDrillTarget},
        {"HandleUFOTeleport", &HandleUFOTeleport},
        {"HandleMonolithContact", &HandleMonolithContact},
        {"HandleBunkerBusterContact", &HandleBunkerBusterContact},
        {"HandleGrubInteractionObject", &HandleGrubInteractionObject},
        {"HandleGrubInteractionGrub", &HandleGrubInteractionGrub},
        {"HandleSentryGunTarget", &HandleSentryGunTarget},
        {"HandleMagnetPayload", &HandleMagnetPayload},
        {"HandleFlameObstacle", &HandleFlameObstacle},
        {"HandleFlameTarget", &HandleFlameTarget},
        {"HandleGrubCavernBorderL", &HandleGrubCavernBorderL},
        {"HandleGrubCavernBorderR", &HandleGrubCavernBorderR},
        {"HandleGrubBarrel", &HandleGrubBarrel},
        {"HandleRopeGrubContact", &HandleRopeGrubContact},
        {"HandleRopeSegmentContact", &HandleRopeSegmentContact},
        {"HandleKamikazeContact", &HandleKamikazeContact},
        {"HandlePhysicsObjectContact", &HandlePhysicsObjectContact},
        {"HandleBarrelObstacle", &HandleBarrelObstacle},
        {"HandleBarrelPayload", &HandleBarrelPayload},
        {"HandleBarrelDestroy", &HandleBarrelDestroy},
        {"HandleCrateDestroy", &HandleCrateDestroy},
        {"HandleCrateObstacle", &HandleCrateObstacle},
        {"HandleCratePayloadObstacle", &HandleCratePayloadObstacle},
        {"HandleCrateGrub", &HandleCrateGrub},
        {"HandleCrateCollect", &HandleCrateCollect},
        {"HandleGrubBlocker", &HandleGrubBlocker},
        {"HandleGrubGrub", &HandleGrubGrub},
        {"HandlePayloadContact", &HandlePayloadContact},
        {"RecordGrubOverlap", &RecordGrubOverlap},
        {"RecordVicinity", &RecordVicinity},
        {"RecordLocationNormal", &RecordLocationNormal},
    };
    for (const auto& e : s_Table)
        if (std::strcmp(e.pszName, pszName) == 0)
            return e.pHandler;
    return nullptr;
}

// The seam audit: whether something other than the defaults answers here.
QOR_SEAM("PhysicsGameHooks", g_pGameHooks != nullptr)

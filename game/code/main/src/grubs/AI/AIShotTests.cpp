// The shot search's tests: the set-ups that choose a candidate, the
// simulated flight of its payload in the computer player's pools, and the
// scoring of what it did.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "grubs/AI/AIAStarMan.h"
#include "grubs/AI/AIEquipPriorityList.h"
#include "grubs/AI/AIPathPlanner.h"
#include "grubs/AI/AIRopeMan.h"
#include "grubs/AI/AIGrubMan.h"
#include "grubs/Gadgets/AimAngleHelper.h"
#include "grubs/Gadgets/BaseGadget.h"
#include "grubs/Gadgets/GadgetMan.h"
#include "grubs/AI/AINodeMan.h"
#include "grubs/AI/AIPayloadMan.h"
#include "grubs/AI/AIShotMan.h"
#include "grubs/AI/AIProcessor.h"
#include "grubs/AI/AISimulationManager.h"
#include "grubs/AI/AIRisk.h"
#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubMan.h"
#include "grubs/Grubs/GrubStats.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/Payloads/BasePayload.h"
#include "grubs/Payloads/PayloadMan.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/Stats/BaseRoundStats.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/World/ExplosionMan.h"
#include "grubs/framework/BaseEntity.h"
#include "grubs/framework/EquipData.h"
#include "landscape/BaseLandscape.h"
#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"
#include "script/ScriptUtils.h"
#include "xbase/XString.h"
#include "xbase/XDebug.h"
#include "xmath/XMath.h"

namespace
{
// Shot angles are held in degrees and converted just before XMath::SinCos; 90 degrees becomes
// about 1.5708.
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

// Reads the first two elements of each array, so two-element and three-element positions can be
// mixed.
float Distance(const float* a, const float* b)
{
    const float dx = a[0] - b[0], dy = a[1] - b[1];
    return std::sqrt(dx * dx + dy * dy);
}

// A number of the item's tweak datum, with a fall-back when the item does
// not give it (false then, without a report).
bool ReadOptional(int32_t EquipID, const char* pszPath, float* pf)
{
    // A null datum stops the expression before the read, so *pf keeps the value the caller put
    // there. Callers therefore set their default first, as StepTest does with 0 for the magnet
    // flag and ScoreWeapon with 1 for the multipliers.
    const Script::Datum* pDatum = EquipData::GetDatum(EquipID);
    return pDatum && XSUCCEEDED(Script::ToNumber(pDatum, pszPath, pf));
}

// A missing grub answers -1, so callers can compare alliances without testing the pointer first.
int32_t Alliance(const Grub* pGrub)
{
    return pGrub ? MatchSpec::GetTeamAlliance(uint32_t(pGrub->GetTeamIndex())) : -1;
}

// Missing round stats and a negative team both answer 0. Callers that divide by this value have to
// test it, as GetScoreBonus does.
float TeamStrength(int32_t nTeam)
{
    const BaseRoundStats* pRound = BaseRoundStats::GetInstance();
    return pRound && nTeam >= 0 ? static_cast<float>(pRound->GetTeamHealth(nTeam)) : 0.0f;
}

// The team with the highest total health, the first of equal ones.
int32_t StrongestTeam()
{
    // The -1 makes the first team win the first comparison even with no health left; -1 comes back
    // when there are no teams. The comparison is strict, so totals of 120, 150 and 150 answer team
    // 1.
    int32_t nBest = -1;
    float fBest = 0.0f;
    for (uint32_t t = 0; t < MatchSpec::GetNumTeams(); ++t)
        if (nBest < 0 || TeamStrength(int32_t(t)) > fBest)
        {
            nBest = int32_t(t);
            fBest = TeamStrength(int32_t(t));
        }
    return nBest;
}

// Without physics or a valid avatar the answer is ~0u, which equals none of the kCat values below,
// so such an entity falls through the category tests.
uint32_t AiCategory(PhysicalEntity* pEntity)
{
    PhysicsMan* pPhysics = PhysicsMan::GetInstance();
    if (!pPhysics || !pEntity || !pEntity->GetAvatar().IsValid())
        return ~0u;
    const uint32_t uSensor = Postmaster_GetSensorId("AISensor");
    return pPhysics->GetWork(pEntity->GetAvatar().GetIdent()).m_auCategories[uSensor];
}

// The AI sensor's categories the scoring reads.
constexpr uint32_t kCat_Grub = 1;
constexpr uint32_t kCat_Gravestone = 2;
// The crate categories from here to kCat_CoinCrate must stay consecutive and in the order of the
// name table in ProcessTestResult, which subtracts this value to get its index: 6 picks entry 0,
// and 9 picks entry 3.
constexpr uint32_t kCat_HealthCrate = 6;
constexpr uint32_t kCat_CoinCrate = 9;
constexpr uint32_t kCat_CrateCollectionBot = 11;
constexpr uint32_t kCat_Barrel = 16;
constexpr uint32_t kCat_SentryGun = 17;
} // namespace

// ---- The simulation record ------------------------------------------------------------

void AIShotMan::SimRecord::Reset()
{
    // The zeroing has to come first, because the shot's own defaults are written into the same
    // memory afterwards. It also empties the hit table, where a null entity marks a free entry,
    // and sets the phase to 0, the payload's flight.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    m_Shot.Clear();
    m_Shot.m_Facing = 1;
    m_Shot.m_fFuseTime = 3.0f;
}

// Entries are filled from the front without gaps, so the first null entity is the end of the used
// part. The search returns the entity's own entry if it has one, else the first free entry, and
// null when the table is full of other entities.
AIShotMan::Hit* AIShotMan::SimRecord::FindEntry(PhysicalEntity* pEntity)
{
    for (Hit& r : m_aHits)
        if (r.m_pEntity == nullptr || r.m_pEntity == pEntity)
            return &r;
    return nullptr;
}

void AIShotMan::SimRecord::AddHit(PhysicalEntity* pEntity, float fDamage, float fHealthGain, float fPushX,
                                  float fPushY)
{
    // An effect with neither damage nor push takes up no entry. A push without damage does get
    // one, and ScoreWeapon later counts it as a near miss if the entity is a grub.
    if (fDamage == 0.0f && fPushX == 0.0f && fPushY == 0.0f)
        return;
    Hit* p = FindEntry(pEntity);
    // With the table full, effects on further entities are dropped; those already listed still add
    // up.
    if (!p)
        return;
    p->m_pEntity = pEntity;
    // Several blasts on one entity share its entry: 20 and then 15 points of damage leave 35, and
    // the pushes add up as a vector.
    p->m_fDamage += fDamage;
    p->m_fHealthGain += fHealthGain;
    p->m_afPush[0] += fPushX;
    p->m_afPush[1] += fPushY;
}

void AIShotMan::OnStoryPreviewed(PhysicalEntity* pEntity, const StoryPreview& rPreview)
{
    // The test's own payloads are what explodes, not what is hit.
    if (AIPayloadMan* pPools = AIPayloadMan::GetInstance())
        for (uint32_t i = 0; i < pPools->GetPoolSize(pPools->GetCurrentKind()); ++i)
            if (static_cast<PhysicalEntity*>(pPools->GetPoolPayload(pPools->GetCurrentKind(), i)) == pEntity)
                return;
    // The preview's values are read by position: damage, health gain, then the push in x and y.
    m_SimData.AddHit(pEntity, rPreview.m_afValues[0], rPreview.m_afValues[1], rPreview.m_afValues[2],
                     rPreview.m_afValues[3]);
}

// ---- Helpers ------------------------------------------------------------------------------

Grub* AIShotMan::CurrentGrub() const
{
    GrubMan* pGrubs = GrubMan::GetInstance();
    return pGrubs ? pGrubs->GetCurrentGrub() : nullptr;
}

// Wipes the whole candidate, so a set-up must call this before it fills in node, position, target
// or angle. The fuse default of 3 seconds matches the one in SimRecord::Reset.
void AIShotMan::NewShot(int32_t EquipID)
{
    m_CurrentShot.Clear();
    m_CurrentShot.m_uShotNumber = NextShotNumber();
    m_CurrentShot.EquipID = EquipID;
    m_CurrentShot.m_fFuseTime = 3.0f;
}

// The list holds a fractional number and the count drops the fraction, so 12.9 gives 12 tests. The
// sign is tested before the cast, since converting a negative float to unsigned is undefined.
uint32_t AIShotMan::GetTestBudget(int32_t EquipID) const
{
    const AIEquipPriorityList* pList = AIEquipPriorityList::GetInstance();
    const float f = pList ? pList->GetNumTests(EquipID) : 0.0f;
    return f > 0.0f ? static_cast<uint32_t>(f) : 0u;
}

// ---- The search over one item ---------------------------------------------------------------

uint8_t AIShotMan::StartTests(int32_t EquipID)
{
    // The target cursor starts one short because SetUpGunTest advances it before use; the first
    // pair tried is then node 0 with target 0.
    m_nTargetCursor = -1;
    m_nSecondCursor = 0;
    m_nNodeCursor = 0;
    m_uTestsRun = 0;
    return StartNextTest(EquipID);
}

// An answer of 0 tells the caller to go on with UpdateTest; 1 ends the search for this item, for
// instance when the budget is spent or there are no nodes. The record is cleared first, so no hits
// of the previous candidate reach the next one's score.
uint8_t AIShotMan::StartNextTest(int32_t EquipID)
{
    m_SimData.Reset();
    switch (EquipID)
    {
    case kEquip_Bazooka:
    case kEquip_PetrolBomb:
    case kEquip_WaterBomb:
        return SetUpFiredTest(EquipID);
    case kEquip_HomingMissile:
        return SetUpHomingTest();
    case kEquip_Grenade:
    case kEquip_ClusterBomb:
    case kEquip_ScatterBomb:
    case kEquip_MegaGrenade:
        return SetUpThrownTest(EquipID);
    case kEquip_Shotgun:
    case kEquip_MachinePistol:
        return SetUpGunTest(EquipID);
    case kEquip_PassTurn:
        return SetUpPassTurnTest();
    case kEquip_Doomsday:
        return SetUpDoomsdayTest();
    case kEquip_Girder:
        return SetUpGirderTest();
    case kEquip_PneumaticDrill:
        return SetUpDrillTest();
    case kEquip_GrubSelect:
        return SetUpGrubSelectTest();
    case kEquip_PlugHole:
        return SetUpPlugHoleTest();
    case kEquip_ClimbingRope:
    case kEquip_JetPack:
    case kEquip_Teleport:
        return SetUpRelocationTest(EquipID);
    case kEquip_BlowTorch:
        return SetUpBlowTorchTest();
    case kEquip_Yak:
    case kEquip_RagingBison:
        // An item whose payload cannot be flown in the pools is ended at once, without a
        // candidate.
        return FliesInPools(EquipID) ? SetUpAnimalTest(EquipID) : 1;
    case kEquip_RocketYak:
        return FliesInPools(EquipID) ? SetUpRocketYakTest() : 1;
    case kEquip_LightningStrike:
    case kEquip_BomberBird:
        return SetUpCalledStrike(EquipID);
    case kEquip_Electromagnet:
        return FliesInPools(EquipID) ? SetUpMagnetTest() : 1;
    case kEquip_SentryGun:
        return SetUpSentryGunTest();
    case kEquip_Mine:
    case kEquip_Dynamite:
        return FliesInPools(EquipID) ? SetUpPlacedTest(EquipID) : 1;
    case kEquip_Kamikaze:
    case kEquip_FlameOrb:
        return FliesInPools(EquipID) ? SetUpCloseRangeTest(EquipID, EquipID == kEquip_FlameOrb ? 1 : 0) : 1;
    case kEquip_Monolith:
        return SetUpMonolithTest();
    case kEquip_BunkerBuster:
        return SetUpBunkerBusterTest();
    case kEquip_NapalmStrike:
    case kEquip_AirStrike:
    case kEquip_WaterStrike:
        return SetUpStrikeTest(EquipID);
    case kEquip_FlameFist:
    case kEquip_BaseballBat:
    case kEquip_Prod:
        return SetUpMeleeTest(EquipID);
    default:
        // The items whose set-ups are still to come have no test.
        return 1;
    }
}

// Finishes the test that StartNextTest set up. It answers 0 while a route is still being planned,
// and the caller has to come back with the same item; otherwise the test is completed and counted
// within this one call.
uint8_t AIShotMan::UpdateTest(int32_t EquipID)
{
    switch (EquipID)
    {
    case kEquip_ClimbingRope:
    case kEquip_JetPack:
    {
        // A route planned step by step; the search comes back while it runs.
        AIPathPlanner* pPlanner = nullptr;
        if (EquipID == kEquip_ClimbingRope)
            pPlanner = AIRopeMan::GetInstance();
        else
            pPlanner = AIAStarMan::GetInstance();
        if (!UpdatePlannerTest(pPlanner))
            return 0;
        break;
    }
    case kEquip_PassTurn:
    case kEquip_Doomsday:
    case kEquip_Girder:
    case kEquip_PneumaticDrill:
    case kEquip_GrubSelect:
    case kEquip_PlugHole:
    case kEquip_Teleport:
    case kEquip_BlowTorch:
    case kEquip_Shotgun:
    case kEquip_MachinePistol:
    case kEquip_SentryGun:
    case kEquip_Monolith:
    case kEquip_BunkerBuster:
    case kEquip_NapalmStrike:
    case kEquip_AirStrike:
    case kEquip_WaterStrike:
    case kEquip_LightningStrike:
    case kEquip_BomberBird:
    case kEquip_FlameFist:
    case kEquip_BaseballBat:
    case kEquip_Prod:
        // The set-up ran the whole test.
        break;
    default:
    {
        uint32_t uSteps = 0;
        // The whole flight, and the fall of a pushed grub after it, runs inside this loop.
        // StepTest does the scoring on its last step, so a test cut off at kMaxTestSteps is
        // counted below but leaves no score.
        while (!StepTest())
            if (++uSteps >= kMaxTestSteps)
            {
                QOR_CHECK(false, "AIShotMan::UpdateTest() is probably stuck in an infinite loop");
                break;
            }
        break;
    }
    }
    // Reached once per finished test, so explosions left by one trial are cleared before the next
    // is set up. An unfinished route returns earlier and leaves this and the count alone.
    if (ExplosionMan* pExplosions = ExplosionMan::GetInstance())
        pExplosions->ClearExplosions();
    // The set-ups compare this count with the item's budget, so tests that were run entirely
    // inside their set-up must be counted here too.
    ++m_uTestsRun;
    return 1;
}

// Copies the finished candidate into the record and launches it. Everything the flight depends on
// must be in m_CurrentShot by now, because SimulateWeapon reads the copy.
void AIShotMan::StartTest()
{
    m_SimData.Reset();
    m_SimData.m_Shot = m_CurrentShot;
    // A cleared flag is what makes the next SimulateWeapon call launch a payload instead of
    // advancing one.
    m_bFired = 0;
    // The pool kind has to be chosen before the launch. OnStoryPreviewed also uses it to tell the
    // trial's own payloads from the things they hit.
    if (AIPayloadMan* pPools = AIPayloadMan::GetInstance())
        pPools->SetCurrentKind(PayloadMan::GetDropKind(EquipData::GetDatum(m_CurrentShot.EquipID), 0));
    SimulateWeapon(&m_SimData);
    // The grub stays on its node whatever firing did to it.
    if (Grub* pGrub = CurrentGrub())
    {
        AvatarHandle& h = pGrub->GetAvatar();
        if (h.IsValid())
        {
            PhysicsAvatar& a = h.GetAvatar();
            a.m_vPos = XVector2f{m_CurrentShot.m_afFiringPosition[0], m_CurrentShot.m_afFiringPosition[1]};
            a.m_vNewPos = a.m_vPos;
            if (PhysicsMan* pPhysics = PhysicsMan::GetInstance())
                pPhysics->UpdateBroadphase(h.GetIdent());
        }
        pGrub->SetFacing(int32_t(m_CurrentShot.m_Facing));
    }
}

// Advances the trial by one step and answers true when it is over. Phase 0 flies the payload;
// phase 1, entered when a blast pushed a grub, follows that grub until its fall ends. The score is
// taken at the end of whichever phase comes last.
bool AIShotMan::StepTest()
{
    if (m_SimData.m_uPhase == 1)
    {
        if (!StepBlastedGrub())
            return false;
        ScoreWeapon(false);
        return true;
    }
    float fMagnets = 0.0f;
    // The result is not tested: an item without this entry keeps the 0 and counts as unaffected by
    // magnets.
    ReadOptional(m_SimData.m_Shot.EquipID, "Payload.AffectedByMagnets", &fMagnets);
    if (PhysicsMan* pPhysics = PhysicsMan::GetInstance())
    {
        pPhysics->PrepareStep();
        pPhysics->Step();
    }
    AIProcessor::CountSimulatedStep();
    const bool bOver = SimulateWeapon(&m_SimData);
    // Magnets are stepped through the live PayloadMan and not the pools, after the payload has
    // moved, and just for items whose data say that magnets affect them.
    if (fMagnets > 0.00001f)
        if (PayloadMan* pLive = PayloadMan::GetInstance())
            pLive->StepElectromagnets();
    if (!bOver)
        return false;
    // The flight's results must be copied before anything below runs: the bomblets are laid out
    // around the end position, and the scoring reads all of these fields.
    const AISimData& p = m_SimData.m_Payload;
    m_CurrentShot.m_afEndPosition[0] = p.m_vLastPosition.x;
    m_CurrentShot.m_afEndPosition[1] = p.m_vLastPosition.y;
    m_CurrentShot.m_fPathLength = p.m_fPathLength;
    m_CurrentShot.m_afFirstContact[0] = p.m_vFirstContact.x;
    m_CurrentShot.m_afFirstContact[1] = p.m_vFirstContact.y;
    // The bomblets go off before the shot is weighed: their blasts are
    // most of what a cluster weapon does.
    if (m_SimData.m_Shot.EquipID == kEquip_ClusterBomb || m_SimData.m_Shot.EquipID == kEquip_ScatterBomb)
        ExplodeBomblets(m_SimData.m_Shot.EquipID);
    // Barrels and crates go off before a grub is chosen to follow, so the push it gets includes
    // theirs.
    ProcessTestResult();
    // BlastHitGrub answers false when it has started a grub moving. The score then waits for the
    // landing, and the next call continues in phase 1.
    if (m_CurrentShot.m_bBlast && !BlastHitGrub())
    {
        m_SimData.m_uPhase = 1;
        return false;
    }
    ScoreWeapon(false);
    return true;
}

// Sets off the bomblets as a row of explosions around the shot's end instead of flying each one.
// All of them share one story, which is closed before the first explosion and released after the
// last.
void AIShotMan::ExplodeBomblets(int32_t EquipID)
{
    ExplosionMan* pExplosions = ExplosionMan::GetInstance();
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    float fCount = 0.0f;
    const Script::Datum* pDatum = EquipData::GetDatum(EquipID);
    QOR_CHECK(pDatum && XSUCCEEDED(Script::ToNumber(pDatum, "Payload.ChainedPayloads", &fCount)),
              "XSUCCEEDED(Result)");
    const uint32_t n = fCount > 0.0f ? static_cast<uint32_t>(fCount) : 0u;
    // This return also covers a missing item datum, which leaves the count at 0; the code below
    // uses pDatum without testing it again.
    if (!pExplosions || n == 0)
        return;
    StoryHooks& rStory = GetStoryHooks();
    StoryHelper* pHelper = rStory.GetHelper();
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    rStory.Open(pHelper, pTurn ? pTurn->GetTurnStoryId() : ~0u);
    Grub* pGrub = CurrentGrub();
    if (pGrub)
        pGrub->AddStorySource(pHelper);
    // The bomblets' own story: the item's second payload entry names it.
    XString words = "Payload ";
    uint32_t uCursor = 0;
    // The cursor remembers where the last search stopped, so the first call finds the shell's
    // entry and the second the bomblet's. Both calls must share it.
    const Script::Datum* pShell = pDatum->FindNext("Payload", &uCursor);
    const Script::Datum* pBomblet = pShell ? pDatum->FindNext("Payload", &uCursor) : nullptr;
    XString name;
    QOR_CHECK(pBomblet && XSUCCEEDED(Script::ToString(pBomblet, "StoryName", &name)), "XSUCCEEDED(Result)");
    words += name;
    rStory.AppendWords(pHelper, words);
    const uint32_t uStory = rStory.Close(pHelper);
    // Scatter bomblets are laid out at twice the cluster bomb's spacing. GetBombletOffset turns
    // index, count and spacing into a horizontal distance from the shot's end.
    const float fSpacing = EquipID == kEquip_ClusterBomb ? 20.0f : 40.0f;
    const float* E = m_CurrentShot.m_afEndPosition;
    for (uint32_t j = 0; j < n; ++j)
    {
        const float x = E[0] + GetBombletOffset(j, n, fSpacing);
        // The search for ground starts 40 units above the shot's end, so that rising land beside
        // the end is met at its surface and not from within. Without a landscape the height is -1.
        const float y = pLand ? pLand->FirstSolidBelow(x, E[1] + 40.0f, pLand->GetWorldHeight()) : -1.0f;
        const float afAt[3] = {x, y, 0.0f};
        pExplosions->Explode(afAt, uStory, nullptr, false);
    }
    rStory.Release(uStory);
    if (PhysicsMan* pPhysics = PhysicsMan::GetInstance())
    {
        // The grub's broadphase entry is refreshed ahead of the step, which runs once for the
        // whole row of bomblets.
        if (pGrub && pGrub->GetAvatar().IsValid())
            pPhysics->RefreshBroadphase(pGrub->GetAvatar().GetIdent());
        pPhysics->PrepareStep();
        pPhysics->Step();
    }
}

void AIShotMan::ProcessTestResult()
{
    ExplosionMan* pExplosions = ExplosionMan::GetInstance();
    if (!pExplosions)
        return;
    // What a test hit and the game would blow up: a barrel whatever hurt it,
    // a crate once it is hurt (a crate has one point of health, and a push
    // alone leaves it), each with its own blast (a crate's is its kind's
    // "Payload <name>", as the crate writes it). Entries a blast adds are
    // looked at too, so one barrel can set off the next.
    static const char* const s_apszCrates[] = {"HealthCrate", "WeaponCrate", "UtilityCrate", "CoinCrate"};
    // The loop goes by index over the full table because Explode can add entries while it runs.
    // FindEntry keeps one entry per entity and the index moves forward, so an entity is set off at
    // most once and a chain of barrels must end.
    for (uint32_t i = 0; i < kMaxHits; ++i)
    {
        const Hit& h = m_SimData.m_aHits[i];
        PhysicalEntity* pEntity = h.m_pEntity;
        if (!pEntity || !pEntity->GetAvatar().IsValid())
            continue;
        const uint32_t uCategory = AiCategory(pEntity);
        XString words = "Payload ";
        if (uCategory == kCat_Barrel)
            words += "BarrelRound";
        else if (uCategory >= kCat_HealthCrate && uCategory <= kCat_CoinCrate && h.m_fDamage > 0.0f)
            words += s_apszCrates[uCategory - kCat_HealthCrate];
        else
            continue;
        StoryHooks& rStory = GetStoryHooks();
        StoryHelper* pHelper = rStory.GetHelper();
        const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
        rStory.Open(pHelper, pTurn ? pTurn->GetTurnStoryId() : ~0u);
        if (Grub* pGrub = CurrentGrub())
            pGrub->AddStorySource(pHelper);
        rStory.AppendWords(pHelper, words);
        const uint32_t uStory = rStory.Close(pHelper);
        const XVector2f vAt = pEntity->GetAvatar().GetPosition();
        const float afAt[3] = {vAt.x, vAt.y, 0.0f};
        // The story has to stay alive until Explode returns, so its release comes last. The
        // blast's own effects come back through OnStoryPreviewed into the table being walked.
        pExplosions->Explode(afAt, uStory, nullptr, false);
        rStory.Release(uStory);
    }
}

// The answer is true when there is no grub to follow and false when one has been set moving, which
// StepTest relies on. The first valid grub in the hit table is taken, be it friend, enemy or the
// shooter.
bool AIShotMan::BlastHitGrub()
{
    for (const Hit& h : m_SimData.m_aHits)
    {
        // Entries have no gaps, so the first empty one ends the search.
        if (!h.m_pEntity)
            break;
        if (!h.m_pEntity->GetAvatar().IsValid() || AiCategory(h.m_pEntity) != kCat_Grub)
            continue;
        Grub* pGrub = dynamic_cast<Grub*>(h.m_pEntity);
        if (!QOR_CHECK(pGrub != nullptr, "m_SimData.m_pBlastedGrub!=0"))
            return true;
        // The grub is put back with the bracket's other entities.
        if (AISimulationManager* pSim = AISimulationManager::GetInstance())
            if (pSim->AddEntity(pGrub))
            {
                if (PhysicsMan* pPhysics = PhysicsMan::GetInstance())
                    pPhysics->BeginSimulatingAvatar(pGrub->GetAvatar());
                pGrub->RegisterProperties();
            }
        m_SimData.m_pBlastedGrub = pGrub;
        const XVector2f v = pGrub->GetAvatar().GetPosition();
        // Start and end begin at the same point. ScoreWeapon takes their difference in height as
        // the drop, so a grub that does not move scores none.
        m_SimData.m_afBlastStart[0] = m_SimData.m_afBlastEnd[0] = v.x;
        m_SimData.m_afBlastStart[1] = m_SimData.m_afBlastEnd[1] = v.y;
        // The push is the sum over all blasts recorded for this grub, so the fall is simulated
        // once with the combined effect.
        pGrub->Blast(XVector2f{h.m_afPush[0], h.m_afPush[1]});
        m_SimData.m_uFollowElapsed = 0;
        return false;
    }
    return true;
}

// Moves the followed grub by one step and answers true when its fall is over. With no grub or no
// AIGrubMan the fall counts as over, and the shot is scored with what is known.
bool AIShotMan::StepBlastedGrub()
{
    Grub* pGrub = m_SimData.m_pBlastedGrub;
    AIGrubMan* pGrubMan = AIGrubMan::GetInstance();
    if (!pGrub || !pGrubMan)
        return true;
    // This move test is rebuilt on every call, so the elapsed time and position are loaded from
    // the record before the step and stored back after it.
    AIGrubMan::MoveTest Follow;
    Follow.m_pGrub = pGrub;
    Follow.m_uElapsed = m_SimData.m_uFollowElapsed;
    XVector2f v{m_SimData.m_afBlastEnd[0], m_SimData.m_afBlastEnd[1]};
    const bool bOver = pGrubMan->StepFall(pGrub, Follow, v);
    m_SimData.m_uFollowElapsed = Follow.m_uElapsed;
    m_SimData.m_afBlastEnd[0] = v.x;
    m_SimData.m_afBlastEnd[1] = v.y;
    return bOver;
}

// Works in two ways: with m_bFired clear it launches the shot and then updates it once, and with
// the flag set it just updates. It answers true when the flight is over; a null record also
// answers true, so that a stepping loop ends.
bool AIShotMan::SimulateWeapon(SimRecord* pRecord)
{
    if (!QOR_CHECK(pRecord != nullptr, "Bad pointer passed to SimulateWeapon()"))
        return true;
    const AIShot& s = pRecord->m_Shot;
    Grub* pGrub = CurrentGrub();
    if (pGrub && pGrub->GetAvatar().IsValid())
    {
        PhysicsAvatar& a = pGrub->GetAvatar().GetAvatar();
        // The grub is put back at the firing position on each call, so neither the physics step
        // nor a blast carries it away during the flight.
        a.m_vPos = XVector2f{s.m_afFiringPosition[0], s.m_afFiringPosition[1]};
        a.m_vNewPos = a.m_vPos;
        if (PhysicsMan* pPhysics = PhysicsMan::GetInstance())
            pPhysics->UpdateBroadphase(pGrub->GetAvatar().GetIdent());
    }
    AIPayloadMan* pPools = AIPayloadMan::GetInstance();
    if (!m_bFired)
    {
        m_bFired = 1;
        pRecord->m_Payload.m_uElapsed = 0;
        // The launch line: the shot's angle from straight up towards its
        // facing (below the horizontal for a negative angle).
        const float a = s.fAimAngle >= 0.0f ? 90.0f - s.fAimAngle : -90.0f - s.fAimAngle;
        // Aim angles count from straight up, and the conversion above turns them into an angle
        // from the horizontal. An aim of 30 becomes 60, a line of about (0.5, 0.87); an aim of -60
        // becomes -30, a line of about (0.87, -0.5), pointing below level.
        float fSin = 0.0f, fCos = 0.0f;
        XMath::SinCos(a * kDegreesToRadians, &fSin, &fCos);
        // Facing 0 mirrors the line towards negative x; the height is the same for both facings.
        if (s.m_Facing == 0)
            fCos = -fCos;
        float afDirection[3] = {fCos, fSin, 0.0f};
        float afOffset[3] = {0.0f, 0.0f, 0.0f};
        if (pGrub)
            if (const GrubStats* pStats = GrubStats::GetInstance())
            {
                // The launch data take the angle as a fraction of a half turn without a sign, so
                // negative aims are folded into the upper range: -60 becomes 120 and is passed as
                // about 0.67.
                const float fUnsigned = s.fAimAngle >= 0.0f ? s.fAimAngle : 180.0f + s.fAimAngle;
                float afCached[3] = {0.0f, 0.0f, 0.0f};
                pStats->GetLaunchPoint(afCached, pGrub->GetGrubIndex(), s.EquipID, int32_t(s.m_Facing),
                                       fUnsigned / 180.0f, afOffset);
                // A class without launch data for the item keeps the
                // aim line, which the power was solved for.
                if (afCached[0] != 0.0f || afCached[1] != 0.0f)
                {
                    afDirection[0] = afCached[0];
                    afDirection[1] = afCached[1];
                }
            }
        float fMin = 0.0f, fMax = 0.0f;
        ReadOptional(s.EquipID, "Gadget.MinShotPower", &fMin);
        ReadOptional(s.EquipID, "Gadget.MaxShotPower", &fMax);
        // Power is a fraction between the item's two speeds: with a minimum of 100 and a maximum
        // of 600, a power of 0.5 launches at 350. An entry that the item does not give counts as
        // 0.
        const float fSpeed = fMin + (fMax - fMin) * s.fPower;
        PayloadDrop Drop;
        StoryHooks& rStory = GetStoryHooks();
        StoryHelper* pHelper = rStory.GetHelper();
        const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
        rStory.Open(pHelper, pTurn ? pTurn->GetTurnStoryId() : ~0u);
        if (pGrub)
            pGrub->AddStorySource(pHelper);
        rStory.AppendWords(pHelper, "Gadget AISimulation");
        Drop.m_StoryID = rStory.Close(pHelper);
        Drop.m_GrubId = pGrub ? pGrub->GetGrubIndex() : -1;
        Drop.m_Team = pGrub ? pGrub->GetTeamIndex() : -1;
        Drop.m_Array = EquipData::GetDatum(s.EquipID);
        Drop.m_Time = pRecord->m_Payload.m_uElapsed;
        Drop.m_Facing = int32_t(s.m_Facing);
        Drop.m_Position[0] = s.m_afFiringPosition[0] + afOffset[0];
        Drop.m_Position[1] = s.m_afFiringPosition[1] + afOffset[1];
        Drop.m_Velocity[0] = afDirection[0] * fSpeed;
        Drop.m_Velocity[1] = afDirection[1] * fSpeed;
        // Thrown items get an extra horizontal speed towards their facing on top of the speed the
        // power gives.
        float fForwards = 0.0f;
        if (s.EquipID == kEquip_Grenade || s.EquipID == kEquip_ClusterBomb || s.EquipID == kEquip_ScatterBomb ||
            s.EquipID == kEquip_MegaGrenade)
            if (ReadOptional(s.EquipID, "Gadget.InitialForwardsSpeed", &fForwards) && fForwards > 0.0f)
                Drop.m_Velocity[0] += s.m_Facing == 0 ? -fForwards : fForwards;
        // The rotation follows the aim line alone and leaves out the extra forwards speed.
        Drop.m_Rotation[0] = afDirection[0];
        Drop.m_Rotation[1] = afDirection[1];
        // Uses the final velocity, so it must come after the forwards speed has been added.
        PayloadPlaneDirection(afOffset, Drop.m_Velocity, Drop.m_Direction);
        Drop.m_Target[0] = s.m_afTargetPosition[0];
        Drop.m_Target[1] = s.m_afTargetPosition[1];
        // The shot holds its fuse in seconds and the drop in whole milliseconds: 3.0 becomes 3000.
        Drop.m_FuseTime = static_cast<int32_t>(s.m_fFuseTime * 1000.0f);
        // The seed belongs to the candidate, so it stays with the shot after the trial;
        // SetUpThrownTest draws a new one for each test.
        Drop.m_RandomSeed = s.m_uSeed;
        Drop.m_CountBounces = 1;
        if (pPools)
            pPools->Drop(Drop);
        // Gives the record a valid position before the first update, namely the launch point.
        pRecord->m_Payload.m_vLastPosition = XVector2f{Drop.m_Position[0], Drop.m_Position[1]};
        rStory.Release(Drop.m_StoryID);
    }
    // Without pools there is nothing to fly, so the shot is over at once.
    const bool bFinished = pPools ? pPools->UpdateSimulation(pRecord->m_Payload) : true;
    // A simulated step is 33 milliseconds, the same amount GrubStep uses.
    pRecord->m_Payload.m_uElapsed += 33;
    // The flag is cleared when the flight ends, leaving the weapon ready for the next launch.
    m_bFired = bFinished ? 0 : 1;
    return bFinished;
}

// ---- Set-ups ------------------------------------------------------------------------------------

uint8_t AIShotMan::SetUpFiredTest(int32_t EquipID)
{
    AINodeMan* pNodes = AINodeMan::GetInstance();
    // The count is of finished tests and the comparison is strict: a budget of 20 still sets up a
    // test when 20 have run. Nodes and targets are checked here because the random picks below
    // take a remainder by their numbers.
    if (m_uTestsRun > GetTestBudget(EquipID) || !pNodes || pNodes->GetNumNodes() == 0 || m_NumTargets == 0)
        return 1;
    float fMin = 0.0f, fMax = 90.0f;
    GetWedge(EquipID, &fMin, &fMax);
    // Each attempt draws a new node, target, facing and angle, and the first one that a power can
    // be found for is launched. Rejected picks use up attempts too; after 51 without success the
    // answer 1 ends the item.
    for (uint32_t uAttempt = 0; uAttempt < 51; ++uAttempt)
    {
        const int32_t nNode = int32_t(GetRandom() % pNodes->GetNumNodes());
        const uint32_t uTarget = GetRandom() % m_NumTargets;
        const Target& t = m_aTargets[uTarget];
        // The water bomb is aimed just at marked targets.
        if (EquipID == kEquip_WaterBomb && !t.m_bMarked)
            continue;
        float x = 0.0f, y = 0.0f;
        pNodes->GetNodePosition(nNode, &x, &y);
        if (EquipID == kEquip_Bazooka)
        {
            uint32_t uFlags = 0;
            int32_t nGrub = -1;
            pNodes->ProbeVicinity(x, y, &uFlags, &nGrub);
            // A magnet of either kind near the node rules it out for the bazooka.
            if (uFlags & (AIVicinity::kMagnet | AIVicinity::kMagnetPolarised))
                continue;
        }
        // Called inside the loop, so an attempt starts from a cleared candidate and keeps nothing
        // of the last one; each attempt also takes a shot number.
        NewShot(EquipID);
        m_CurrentShot.m_Node = nNode;
        m_CurrentShot.m_afFiringPosition[0] = x;
        m_CurrentShot.m_afFiringPosition[1] = y;
        m_CurrentShot.m_pTargetGrub = t.m_pGrub;
        m_CurrentShot.m_afTargetPosition[0] = t.x;
        m_CurrentShot.m_afTargetPosition[1] = t.y;
        // With this flag set, StepTest follows a grub the blast pushed until it lands, so a fall
        // or a drowning can count.
        m_CurrentShot.m_bBlast = EquipID == kEquip_Bazooka ? 1 : 0;
        m_CurrentShot.m_Facing = GetRandom() & 1u;
        // Two random parts make middling angles more likely than extreme ones: 0.3 and 0.5 give 40
        // degrees. A sum above 90, such as 95 from 0.95 twice, is cut to 90.
        m_CurrentShot.fAimAngle = std::min(90.0f, 50.0f * GetRandomFraction() + 50.0f * GetRandomFraction());
        if (Grub* pGrub = CurrentGrub())
        {
            pGrub->SetFacing(int32_t(m_CurrentShot.m_Facing));
            if (const GrubStats* pStats = GrubStats::GetInstance())
            {
                float afOffset[3] = {0.0f, 0.0f, 0.0f};
                pStats->GetLaunchPoint(nullptr, pGrub->GetGrubIndex(), EquipID, int32_t(m_CurrentShot.m_Facing),
                                       m_CurrentShot.fAimAngle / 180.0f, afOffset);
                m_CurrentShot.m_afFiringPosition[0] += afOffset[0];
                m_CurrentShot.m_afFiringPosition[1] += afOffset[1];
            }
        }
        if (SolveShotPower())
        {
            StartTest();
            return 0;
        }
    }
    return 1;
}

// The missile steers itself once launched: any node, any angle up to 90
// and any power will do as a start, and the flight says where it ends.
uint8_t AIShotMan::SetUpHomingTest()
{
    AINodeMan* pNodes = AINodeMan::GetInstance();
    if (m_uTestsRun > GetTestBudget(kEquip_HomingMissile) || !pNodes || pNodes->GetNumNodes() == 0 ||
        m_NumTargets == 0)
        return 1;
    const int32_t nNode = int32_t(GetRandom() % pNodes->GetNumNodes());
    const Target& t = m_aTargets[GetRandom() % m_NumTargets];
    NewShot(kEquip_HomingMissile);
    m_CurrentShot.m_Node = nNode;
    pNodes->GetNodePosition(nNode, &m_CurrentShot.m_afFiringPosition[0], &m_CurrentShot.m_afFiringPosition[1]);
    m_CurrentShot.m_pTargetGrub = t.m_pGrub;
    m_CurrentShot.m_afTargetPosition[0] = t.x;
    m_CurrentShot.m_afTargetPosition[1] = t.y;
    m_CurrentShot.m_Facing = GetRandom() & 1u;
    const float fFirst = GetRandomFraction(), fSecond = GetRandomFraction(), fThird = GetRandomFraction();
    // Three random parts of up to 30 degrees each keep the angle between 0 and 90 and gather it
    // around 45.
    m_CurrentShot.fAimAngle = 30.0f * (fFirst + fSecond + fThird);
    m_CurrentShot.fPower = GetRandomFraction();
    StartTest();
    return 0;
}

namespace
{
// Returns null if the item, its gadget entry or the list of times is missing; GetFuseTimeCount
// turns that into 0.
const Script::Datum* FuseTimes(int32_t EquipID)
{
    const Script::Datum* pItem = EquipData::GetDatum(EquipID);
    const Script::Datum* pGadget = pItem ? pItem->Find("Gadget") : nullptr;
    return pGadget ? pGadget->Find("FuseTimeHelper") : nullptr;
}
} // namespace

uint32_t AIShotMan::GetFuseTimeCount(int32_t EquipID)
{
    const Script::Datum* pTimes = FuseTimes(EquipID);
    const int32_t n = pTimes ? pTimes->GetCount() : 0;
    // At most 8 times are used, however many the item lists. The sign is tested before the count
    // becomes unsigned.
    return n > 0 ? std::min<uint32_t>(uint32_t(n), 8u) : 0u;
}

float AIShotMan::GetFuseTime(int32_t EquipID, uint32_t uIndex)
{
    const uint32_t uLimit = GetFuseTimeCount(EquipID);
    // A bad index is reported and answered with the 3-second default. Past this test the count was
    // above 0, so FuseTimes cannot be null in the lookup below.
    if (!QOR_CHECK(uIndex < uLimit, "uIndex < Limit"))
        return 3.0f;
    float f = 3.0f;
    const Script::Datum* pTime = FuseTimes(EquipID)->GetChild(int32_t(uIndex));
    QOR_CHECK(pTime && pTime->GetValue().ToNumber(&f) >= 0, "XSUCCEEDED(Result)");
    return f;
}

float AIShotMan::GetRandomFuseTime(int32_t EquipID)
{
    const uint32_t uCount = GetFuseTimeCount(EquipID);
    // The test for 0 avoids a remainder by zero, and an item without a list gets 3 seconds.
    return uCount ? GetFuseTime(EquipID, GetRandom() % uCount) : 3.0f;
}

uint8_t AIShotMan::SetUpThrownTest(int32_t EquipID)
{
    AINodeMan* pNodes = AINodeMan::GetInstance();
    const uint32_t uBudget = GetTestBudget(EquipID);
    if (m_uTestsRun > uBudget || !pNodes || pNodes->GetNumNodes() == 0)
        return 1;
    NewShot(EquipID);
    m_CurrentShot.m_uSeed = GetRandom();
    float fMin = 0.0f, fMax = 90.0f;
    GetWedge(EquipID, &fMin, &fMax);
    m_CurrentShot.m_Facing = GetRandom() & 1u;
    // A node to throw from: magnets would pull most thrown weapons off.
    const bool bMagnetic = EquipID != kEquip_ScatterBomb;
    // There are as many random draws as nodes, with repeats possible, so some nodes may go
    // untried. If all draws land near magnets, the item ends without a candidate.
    int32_t nNode = -1;
    for (uint32_t uTry = 0; uTry < pNodes->GetNumNodes() && nNode < 0; ++uTry)
    {
        const int32_t n = int32_t(GetRandom() % pNodes->GetNumNodes());
        float x = 0.0f, y = 0.0f;
        pNodes->GetNodePosition(n, &x, &y);
        if (bMagnetic)
        {
            uint32_t uFlags = 0;
            int32_t nGrub = -1;
            pNodes->ProbeVicinity(x, y, &uFlags, &nGrub);
            if (uFlags & (AIVicinity::kMagnet | AIVicinity::kMagnetPolarised))
                continue;
        }
        nNode = n;
        m_CurrentShot.m_afFiringPosition[0] = x;
        m_CurrentShot.m_afFiringPosition[1] = y;
    }
    if (nNode < 0)
        return 1;
    m_CurrentShot.m_Node = nNode;
    // The first half of the budget aims at targets; when 51 aims find no
    // power that reaches, aiming is over for this item.
    if (m_uTestsRun < uBudget / 2 && m_NumTargets > 0)
    {
        // With a budget of 30, tests begun at counts 0 to 14 are aimed and the later ones are
        // blind. The node and facing stay fixed through these attempts; just the target and angle
        // are drawn again.
        for (uint32_t uAttempt = 0; uAttempt < 51; ++uAttempt)
        {
            const Target& t = m_aTargets[GetRandom() % m_NumTargets];
            m_CurrentShot.m_pTargetGrub = t.m_pGrub;
            m_CurrentShot.m_afTargetPosition[0] = t.x;
            m_CurrentShot.m_afTargetPosition[1] = t.y;
            if (Grub* pGrub = CurrentGrub())
                pGrub->SetFacing(int32_t(m_CurrentShot.m_Facing));
            m_CurrentShot.fAimAngle = std::min(90.0f, 50.0f * GetRandomFraction() + 50.0f * GetRandomFraction());
            if (SolveShotPower())
            {
                // The fuse is drawn after the aim is settled, because the power does not depend on
                // it here.
                m_CurrentShot.m_fFuseTime = GetRandomFuseTime(EquipID);
                StartTest();
                return 0;
            }
        }
        // Moving the count to the halfway mark makes later calls skip the aiming as well: with a
        // budget of 30 it becomes 15. The last target tried is then taken off, so the blind throw
        // below carries none.
        m_uTestsRun = uBudget / 2;
        m_CurrentShot.m_pTargetGrub = nullptr;
        m_CurrentShot.m_afTargetPosition[0] = m_CurrentShot.m_afTargetPosition[1] = 0.0f;
    }
    // Then blind throws.
    m_CurrentShot.fAimAngle = fMin + (90.0f - fMin) * GetRandomFraction();
    // The angle above lies between the wedge's lower edge and 90 degrees: an edge of 30 and a
    // random 0.5 give 60. The power stays under 0.8, so blind throws do not use the strongest
    // fifth of the range.
    m_CurrentShot.fPower = 0.8f * GetRandomFraction();
    m_CurrentShot.m_fFuseTime = GetRandomFuseTime(EquipID);
    StartTest();
    return 0;
}

// The grub is updated with the time before it is advanced, so the first update after a reset sees
// 0.
void AIShotMan::StepCurrentGrub()
{
    if (Grub* pGrub = CurrentGrub())
        pGrub->LogicalUpdate(m_uElapsed);
    m_uElapsed += 33;
}

// One 33-millisecond step of the grub's world: its logic first, then the simulation clock, then
// physics. The clock moves just while a simulation is running.
void AIShotMan::GrubStep()
{
    StepCurrentGrub();
    if (AISimulationManager::IsSimulating())
        AISimulationManager::SetSimulationTime(AISimulationManager::GetSimulationTime() + 33);
    if (PhysicsMan* pPhysics = PhysicsMan::GetInstance())
    {
        // The grub may have been moved by its own logic just before, so its broadphase entry is
        // refreshed before physics steps.
        if (Grub* pGrub = CurrentGrub())
            if (pGrub->GetAvatar().IsValid())
                pPhysics->RefreshBroadphase(pGrub->GetAvatar().GetIdent());
        pPhysics->PrepareStep();
        pPhysics->Step();
    }
    AIProcessor::CountSimulatedStep();
}

// Tries the pairs in order instead of at random: all targets from node 0, then all from node 1.
// With three targets the fourth trial is node 1 with target 0. RunGunTest completes the trial
// here, and UpdateTest just counts it.
uint8_t AIShotMan::SetUpGunTest(int32_t EquipID)
{
    AINodeMan* pNodes = AINodeMan::GetInstance();
    const uint32_t uNodes = pNodes ? pNodes->GetNumNodes() : 0;
    const uint32_t uBudget = GetTestBudget(EquipID);
    if (m_uTestsRun <= uBudget && m_NumTargets > 0)
    {
        if (++m_nTargetCursor >= int32_t(m_NumTargets))
        {
            ++m_nNodeCursor;
            m_nTargetCursor = 0;
        }
        if (m_nNodeCursor < int32_t(uNodes))
        {
            RunGunTest(EquipID);
            return 0;
        }
    }
    if (m_nShotPhase == kSecondShot)
    {
        // A shot already filed as the best bad one will do for the second barrel, so the search
        // can stop.
        if (!m_BestBadShot.IsEmpty())
            return 1;
        // The second barrel must be fired whatever it does: the search
        // starts over until something is filed.
        if (m_BestSacrificialShot.IsEmpty() && m_uNumGoodShots == 0 && uNodes > 0 && m_NumTargets > 0)
        {
            // If the budget stopped the search, the count is reset and the nodes continue from
            // where they were; otherwise the nodes ran out and the search returns to node 0.
            if (m_uTestsRun > uBudget)
                m_uTestsRun = 0;
            else
                m_nNodeCursor = 0;
            m_nTargetCursor = -1;
            return 0;
        }
        QOR_CHECK(false, "GetTurnState()!=kSecondShot");
    }
    return 1;
}

// Runs one gun trial from start to end: place the grub, arm it, aim, press until the gadget
// reports firing, step until it reports its end, then score. Both cursors must be valid on entry.
// An early return leaves the candidate unscored, though UpdateTest still counts it.
void AIShotMan::RunGunTest(int32_t EquipID)
{
    AINodeMan* pNodes = AINodeMan::GetInstance();
    AIGrubMan* pHands = AIGrubMan::GetInstance();
    Grub* pGrub = CurrentGrub();
    const Target& t = m_aTargets[m_nTargetCursor];
    NewShot(EquipID);
    pNodes->GetNodePosition(m_nNodeCursor, &m_CurrentShot.m_afFiringPosition[0], &m_CurrentShot.m_afFiringPosition[1]);
    m_CurrentShot.m_Node = m_nNodeCursor;
    m_CurrentShot.m_afTargetPosition[0] = t.x;
    m_CurrentShot.m_afTargetPosition[1] = t.y;
    m_CurrentShot.m_pTargetGrub = t.m_pGrub;
    AimDirect(m_CurrentShot);
    // The angle is kept without its sign so that it can be compared with the wedge; the sign is
    // put back from the facing when the aim is set.
    m_CurrentShot.fAimAngle = std::fabs(m_CurrentShot.fAimAngle);
    // The gun cannot point outside its wedge: a target beyond it (below a
    // gun that aims no lower than level) is shot at the wedge's nearer
    // edge, and the shot keeps that angle, so that the grub aims where the
    // trial fired and not at an angle its key never reaches.
    {
        float fMin = 0.0f, fMax = 180.0f;
        GetWedge(EquipID, &fMin, &fMax);
        // The edges are ordered first because std::clamp needs its lower bound not to exceed the
        // upper. With a wedge of 0 to 90, a target at 130 is shot at 90.
        m_CurrentShot.fAimAngle =
            std::clamp(m_CurrentShot.fAimAngle, std::min(fMin, fMax), std::max(fMin, fMax));
    }
    // The record is taken after the clamp so that it holds the angle really fired.
    m_SimData.Reset();
    m_SimData.m_Shot = m_CurrentShot;
    if (!pGrub || !pHands)
        return;
    pGrub->SetFacing(int32_t(m_CurrentShot.m_Facing));
    if (pGrub->GetAvatar().IsValid())
    {
        PhysicsAvatar& a = pGrub->GetAvatar().GetAvatar();
        a.m_vPos = XVector2f{m_CurrentShot.m_afFiringPosition[0], m_CurrentShot.m_afFiringPosition[1]};
        a.m_vNewPos = a.m_vPos;
        if (PhysicsMan* pPhysics = PhysicsMan::GetInstance())
            pPhysics->RefreshBroadphase(pGrub->GetAvatar().GetIdent());
    }
    // Arm the gadget: the item to the grub (the second barrel is already
    // in its hands), the shot search as the gadget's watcher.
    if (m_nShotPhase == kFirstShot)
        pGrub->SelectEquipment(EquipID);
    GadgetMan* pGadgets = GadgetMan::GetInstance();
    if (pGadgets && pGadgets->GetCurrentGadget())
        pGadgets->GetCurrentGadget()->SetGadgetWatcher(&m_Watcher);
    // The trial's clock starts at 0 here; GrubStep advances it from then on.
    m_uElapsed = 0;
    // One step runs between selecting the item and setting the angle, and another before the
    // trigger is pressed. The aim helper is asked for after the first of them.
    GrubStep();
    if (pGadgets && pGadgets->GetAimAngleHelper())
    {
        const uint32_t f = m_CurrentShot.m_Facing;
        // The helper takes a signed angle: 70 becomes -70 for facing 0 and stays 70 for facing 1.
        const float fAngle = f == 0 ? -m_CurrentShot.fAimAngle : (f == 1 ? m_CurrentShot.fAimAngle : 0.0f);
        pGadgets->GetAimAngleHelper()->SetAimAngle(int32_t(f), fAngle);
    }
    GrubStep();
    // Cleared after the arming steps, so a report made during those is not taken for this shot.
    // Entry 0 answers the trigger and entry 1 the end of firing.
    m_abReports[0] = m_abReports[1] = 0;
    // The trigger is let go first, so that the press in the loop below is a new one.
    pHands->SetInput(AIGrubMan::kSlot_Fire, 0.0f);
    pHands->PushInputNow();
    AIGrubMan::MoveTest Move;
    Move.m_pGrub = pGrub;
    Move.m_pPosition = m_CurrentShot.m_afFiringPosition;
    // In a trial the player's input reaches no gadget (the live step hands
    // it on): the gun's own Fire is pressed beside the "AI" source's, as
    // the strikes and melee weapons are. A gun fires on a press it is
    // ready for, and it may not be ready at the first: each try presses
    // again until it answers.
    uint32_t uTries = 0;
    for (; uTries < kMaxFireTries && !m_abReports[0]; ++uTries)
    {
        pHands->SetInput(AIGrubMan::kSlot_Fire, 1.0f);
        pHands->PushInputNow();
        DriveFire(true, true);
        pHands->StepMoveTest(Move);
    }
    // The gun did not answer within the tries. Both inputs are released before leaving, so that
    // the press does not carry over into the next trial.
    if (!m_abReports[0])
    {
        pHands->ReleaseAll();
        DriveFire(false, false);
        return;
    }
    // Fire is released as soon as the gun has answered, on both paths it was pressed through.
    pHands->SetInput(AIGrubMan::kSlot_Fire, 0.0f);
    pHands->PushInputNow();
    DriveFire(false, false);
    // A gadget that never reports its end would hold the step for ever:
    // after the limit the candidate is dropped unscored.
    uint32_t uSteps = 0;
    for (; uSteps < kMaxFinishSteps && !m_abReports[1]; ++uSteps)
        GrubStep();
    if (!m_abReports[1])
    {
        pHands->ReleaseAll();
        return;
    }
    ScoreWeapon(false);
}

// Finds how far the item's payload blast would reach for this grub. The range comes from a
// temporary story built with the payload's words, so anything the grub adds as a story source can
// affect it. The answer is 0 for an item without a payload story or without a range.
float AIShotMan::ReadBlastRange(int32_t EquipID, Grub* pGrub)
{
    const Script::Datum* pDatum = EquipData::GetDatum(EquipID);
    if (!pDatum)
        return 0.0f;
    const char* pszPayload = nullptr;
    if (XFAILED(Script::AsText(pDatum, "?Payload.StoryName", &pszPayload)) || !pszPayload || !*pszPayload)
        return 0.0f;
    // The words the payload's explosion is told with, from this grub.
    StoryHooks& rStory = GetStoryHooks();
    StoryHelper* pHelper = rStory.GetHelper();
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    rStory.Open(pHelper, pTurn ? pTurn->GetTurnStoryId() : ~0u);
    if (pGrub)
        pGrub->AddStorySource(pHelper);
    XString words = "Gadget PayloadGadget Payload ";
    words += pszPayload;
    rStory.AppendWords(pHelper, words);
    const uint32_t uStory = rStory.Close(pHelper);
    float fRange = 0.0f;
    rStory.SetCurrent(uStory);
    // Written as a negated comparison, so a value that is not a number also ends up as 0.
    if (!rStory.GetNumber("Exp-Range", fRange) || !(fRange > 0.0f))
        fRange = 0.0f;
    // The current story is unset before its release, so that no later read goes to a released one.
    rStory.SetCurrent(~0u);
    rStory.Release(uStory);
    return fRange;
}

// Passes a summary of the chosen shot to AINodeMan; with no choice, or an empty one, null is
// passed instead.
void AIShotMan::ShareSelectedShot() const
{
    AINodeMan* pNodes = AINodeMan::GetInstance();
    if (!pNodes)
        return;
    if (!m_pSelectedShot || m_pSelectedShot->IsEmpty())
    {
        pNodes->SetSelectedShot(nullptr);
        return;
    }
    const AIShot& s = *m_pSelectedShot;
    AISelectedShot Shared;
    Shared.m_nEquip = s.EquipID;
    Shared.m_fEndX = s.m_afEndPosition[0];
    Shared.m_fEndY = s.m_afEndPosition[1];
    Shared.m_fFirstScore = s.WeaponScoreDetails.GrubDamageScore;
    Shared.m_fExpRange = ReadBlastRange(s.EquipID, CurrentGrub());
    // The equipment table does not mark items explosive: a payload whose
    // story gives a blast range explodes.
    Shared.m_bExplosive = Shared.m_fExpRange > 0.0f;
    pNodes->SetSelectedShot(&Shared);
}

// ---- Scoring ----------------------------------------------------------------------------------

float AIShotMan::GetEnemyStrength(int32_t nTeam)
{
    // Sums by team index and not by alliance: with totals of 100, 80 and 60, team 0 gets 140.
    // GetScoreBonus divides this by the team's own strength.
    float fSum = 0.0f;
    for (uint32_t t = 0; t < MatchSpec::GetNumTeams(); ++t)
        if (int32_t(t) != nTeam)
            fSum += TeamStrength(int32_t(t));
    return fSum;
}

float AIShotMan::GetLandFraction() const
{
    // The share of land in the disc of radius 10 around the shot's end,
    // sampled on a grid of 2-unit cells.
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    if (!pLand)
        return 0.0f;
    const float x = m_CurrentShot.m_afEndPosition[0], y = m_CurrentShot.m_afEndPosition[1];
    uint32_t uIn = 0, uSolid = 0;
    // The circle test keeps 81 of the 121 grid points, so 27 solid ones give about 0.33.
    // ScoreWeapon just asks whether the result is above 0, that is, whether the shot ended near
    // land.
    for (int32_t j = -5; j <= 5; ++j)
        for (int32_t i = -5; i <= 5; ++i)
        {
            if (i * i + j * j > 25)
                continue;
            ++uIn;
            if (pLand->IsPointSolid(x + 2.0f * float(i), y + 2.0f * float(j)))
                ++uSolid;
        }
    return uIn ? static_cast<float>(uSolid) / static_cast<float>(uIn) : 0.0f;
}

// Turns the raw value of one affected grub into its part of the score. For an enemy that is the
// value plus bonuses; for a friend it is the running penalty of the shot. Each term is also
// written to the shot's details as it is added.
float AIShotMan::GetScoreBonus(float v, bool bFriendly, Grub* pGrub, const Grub* pFirstEnemy)
{
    AIShot& s = m_CurrentShot;
    AIShotScore& d = s.WeaponScoreDetails;
    const AIShotScore& w = GetWeights(s.m_uCPUCharacter);
    if (!pGrub)
        return 0.0f;
    const int32_t nTeam = pGrub->GetTeamIndex();
    if (!bFriendly)
    {
        float fTotal = v;
        // Bonuses are worked out from v and not from the growing total, so they add up without
        // compounding: a value of 40 with weights of 0.5 and 0.25 gives 40 + 20 + 10 = 70.
        auto Add = [&](float AIShotScore::*pField, float fTerm) {
            d.*pField += fTerm;
            fTotal += fTerm;
        };
        if (!MatchSpec::IsTeamCpu(uint32_t(nTeam)))
            Add(&AIShotScore::HumanGrubBonus, w.HumanGrubBonus * v);
        if (nTeam == StrongestTeam())
            Add(&AIShotScore::StrongestTeamBonus, w.StrongestTeamBonus * v);
        if (pGrub == pFirstEnemy)
            Add(&AIShotScore::BullyBonus, w.BullyBonus * v);
        Grub* pShooter = CurrentGrub();
        float sx = s.m_afFiringPosition[0], sy = s.m_afFiringPosition[1], z = 0.0f;
        if (pShooter)
            pShooter->GetPosition(sx, sy, z);
        const float afShooter[2] = {sx, sy};
        // The distance is from the shooter to the shot's target, not to the grub being scored. The
        // bonus for a team's last active grub is given inside this test, so it also needs the
        // target to be within 60.
        if (Distance(afShooter, s.m_afTargetPosition) < 60.0f && s.EquipID != kEquip_PetrolBomb)
        {
            Add(&AIShotScore::CloseGrubBonus, w.CloseGrubBonus * v);
            const TeamLogic* pTeams = TeamLogic::GetInstance();
            if (pTeams && pTeams->CountActiveGrubs(nTeam) == 1)
                Add(&AIShotScore::LastGrubBonus, w.LastGrubBonus * v);
        }
        QOR_CHECK(fTotal >= 0.0f, "fTotalModifiedScore >= 0");
        return fTotal;
    }
    // The hit is counted before the strengths are tested, so ScoreWeapon still sets it against the
    // enemy hits when no penalty can be worked out.
    ++d.FriendlyHits;
    const float fOwn = TeamStrength(nTeam);
    const float fOthers = GetEnemyStrength(nTeam);
    // A team without strength left has nothing to lose and would divide by
    // 0: the penalty is left out.
    if (!QOR_CHECK(fOwn > 0.0f && fOthers > 0.0f, "AIShotMan::GetScoreBonus() - Team strength error!"))
        return d.FriendlyGrubPenalty;
    // The penalty grows as the team weakens: with 50 health against 150 the ratio is 3, and a
    // weight of -1 on a value of 20 gives -60. The weight must not be positive, which the check
    // below verifies.
    const float fPenalty = (fOthers / fOwn) * w.FriendlyGrubPenalty * v;
    QOR_CHECK(fPenalty <= 0.0f, "Penalty <= 0");
    d.FriendlyGrubPenalty += fPenalty;
    return d.FriendlyGrubPenalty;
}

// Weighs the finished trial from m_CurrentShot and the hits in m_SimData. The early returns all
// mean that the shot is not filed. With bRecordFlag set, the scores are filled in but RecordShot
// is not called.
void AIShotMan::ScoreWeapon(bool bRecordFlag)
{
    AIShot& s = m_CurrentShot;
    const int32_t E = s.EquipID;
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    const float* F = s.m_afFiringPosition;
    const float* T = s.m_afTargetPosition;
    const float* P = s.m_afEndPosition;
    // 1: thrown weapons resting inside land did not go off where scored.
    const bool bThrown = E == kEquip_Grenade || E == kEquip_ClusterBomb || E == kEquip_ScatterBomb ||
                         E == kEquip_MegaGrenade || E == kEquip_PetrolBomb;
    if (bThrown && pLand && pLand->IsPointSolid(P[0], P[1]))
        return;
    // A prod that touched nothing is not worth filing.
    if (E == kEquip_Prod && m_SimData.m_aHits[0].m_pEntity == nullptr)
        return;
    // Most terms below are added up, so the details must start from 0 each time a shot is scored.
    std::memset(static_cast<void*>(&s.WeaponScoreDetails), 0, sizeof(s.WeaponScoreDetails));
    s.m_fEnemyDamage = 0.0f;
    AIShotScore& d = s.WeaponScoreDetails;
    // 2.
    s.m_uCPUCharacter = m_uCpuLevel;
    // The level has to be stored in the shot before this, because GetScoreBonus looks up its
    // weights through the shot.
    const AIShotScore& w = GetWeights(s.m_uCPUCharacter);
    Grub* pShooter = CurrentGrub();
    const int32_t nAlliance = Alliance(pShooter);
    // This ends up as the first grub in index order that is in play and of another alliance.
    // GetScoreBonus gives it the bully bonus, which draws the fire onto one enemy.
    Grub* pFirstEnemy = nullptr;
    if (GrubMan* pGrubs = GrubMan::GetInstance())
        for (uint32_t u = 0; u < pGrubs->GetNumGrubs() && !pFirstEnemy; ++u)
            if (Grub* g = pGrubs->FindGrub(int32_t(u)))
                if (g->IsInPlay() && Alliance(g) != nAlliance)
                    pFirstEnemy = g;
    // 3: aim quality.
    float fAim = 0.0f;
    if ((E == kEquip_Bazooka || E == kEquip_Shotgun || E == kEquip_BunkerBuster || E == kEquip_AirStrike) &&
        GetLandFraction() > 0.0f)
    {
        const float fPF = Distance(P, F);
        // A shot that ended within 15 units of where it was fired gets a flat -1. This also keeps
        // the division in the other branch away from a zero distance.
        if (fPF < 15.0f)
        {
            fAim = -1.0f;
            d.GeometryTotal = -1.0f;
        }
        else
        {
            // The small minimum avoids a division by zero when the target stands on the firing
            // point.
            const float fTF = std::max(Distance(T, F), 1e-6f);
            const float fDot = ((P[0] - F[0]) * (T[0] - F[0]) + (P[1] - F[1]) * (T[1] - F[1])) / (fPF * fTF);
            const float fTP = Distance(T, P);
            // The first part is the cosine between the line to the target and the line to the
            // shot's end; the second rises from 0 at 40 units from the target to 1 on it. In line
            // and 10 units off, that is 1 + 0.75 = 1.75.
            fAim = fDot + (fTP < 40.0f ? (40.0f - fTP) / 40.0f : 0.0f);
            d.GeometryTotal += fDot;
        }
    }
    d.LandVolumePenalty = fAim;
    // 4: the shot's geometry.
    const bool bLobbed = E == kEquip_Bazooka || E == kEquip_Grenade || E == kEquip_ClusterBomb ||
                         E == kEquip_ScatterBomb || E == kEquip_MegaGrenade || E == kEquip_PetrolBomb;
    // The first four of these and fRange are factors, multiplied by the value of each enemy hit in
    // step 7. fClose is an amount of its own, added once in step 12.
    float fLong = 0.0f, fShoulder = 0.0f, fBendy = 0.0f, fIllegal = 0.0f, fClose = 0.0f, fRange = 0.0f;
    if (bLobbed || E == kEquip_HomingMissile)
        fLong = w.LongshotPenalty * GetLongShotFactor(s.m_fPathLength);
    // The shot ended behind the grub, on the side it was not facing.
    if (bLobbed || E == kEquip_Yak)
        if ((s.m_Facing == 0 && P[0] > F[0]) || (s.m_Facing == 1 && P[0] < F[0]))
            fShoulder = w.OverTheShoulderPenalty;
    float A = 1.0f;
    if (bLobbed)
    {
        const float fTF = std::max(Distance(T, F), 1e-6f);
        float fSin = 0.0f, fCos = 0.0f;
        XMath::SinCos(s.fAimAngle * kDegreesToRadians, &fSin, &fCos);
        A = (T[0] - F[0]) / fTF * fSin + (T[1] - F[1]) / fTF * fCos;
        // The allowed distance grows with the square of the power: at 0.8 it is 0.64 * 120 = 76.8
        // units, and a strong shot that touched something sooner while aimed well away from the
        // target gets the penalty.
        if (A < 0.5f && s.fPower > 0.5f && Distance(F, s.m_afFirstContact) < s.fPower * s.fPower * 120.0f)
            fIllegal = w.IllegalArcPenalty;
    }
    // Maps an alignment of 1 to no penalty, 0 to half of it and -1 to all of it.
    if (E == kEquip_Bazooka)
        fBendy = w.BendyPenalty * (1.0f - (A + 1.0f) * 0.5f);
    if (Distance(F, P) < 50.0f)
    {
        // An item that gives no danger value takes the full penalty.
        float fDanger = 1.0f;
        ReadOptional(E, "Gadget.AICloseRangeDanger", &fDanger);
        fClose = w.CloseExplosionPenalty * fDanger;
    }
    if (E == kEquip_MachinePistol)
    {
        float fMaxRange = 0.0f;
        // Proportional to the target's distance: 150 units with a maximum range of 300 is half the
        // weight. The test above 0 keeps the division valid.
        if (ReadOptional(E, "Gadget.DirectFireMaxRange", &fMaxRange) && fMaxRange > 0.0f)
            fRange = w.RangePenalty * Distance(T, F) / fMaxRange;
    }
    // 5: item terms.
    if (E == kEquip_WaterBomb || E == kEquip_WaterStrike)
    {
        if (!s.m_pTargetGrub || s.m_pTargetGrub->GetAvatar().TestSettleState())
            return;
        float gx = 0.0f, gy = 0.0f, gz = 0.0f;
        s.m_pTargetGrub->GetPosition(gx, gy, gz);
        const float afGrub[2] = {gx, gy};
        // A fixed score for ending within 40 units of the target grub. It goes into the geometry
        // subtotal because the water need not do any damage.
        if (Distance(afGrub, P) < 40.0f)
        {
            d.WaterBombScore += w.WaterBombScore;
            d.GeometryTotal += w.WaterBombScore;
        }
    }
    // 6.
    float U = 1.0f;
    // Stays at 1, which changes nothing, when the item does not give it.
    ReadOptional(E, "Gadget.AIUnpredictabilityMultiplier", &U);
    // 7: what the explosions reached.
    uint32_t uEnemyHits = 0, uBarrels = 0, uCrates = 0, uEnemyGuns = 0, uOwnGuns = 0;
    bool bEnemyReached = false;
    for (Hit& h : m_SimData.m_aHits)
    {
        if (!h.m_pEntity || !h.m_pEntity->GetAvatar().IsValid())
            continue;
        const uint32_t uCat = AiCategory(h.m_pEntity);
        if (uCat == kCat_Grub)
        {
            Grub* g = dynamic_cast<Grub*>(h.m_pEntity);
            // SimulateWeapon holds the shooter at its firing position through the flight, so a
            // mine or dynamite laid there would catch it; for these two items its own hit is left
            // out.
            if (!g || ((E == kEquip_Mine || E == kEquip_Dynamite) && g == pShooter))
                continue;
            const bool bFriendly = g == pShooter || Alliance(g) == nAlliance;
            // Noted before the damage test, so a strike that merely pushed an enemy still counts
            // as having reached one.
            bEnemyReached = bEnemyReached || !bFriendly;
            // The grub was pushed but not hurt: a near miss, good for an enemy and bad for a
            // friend, and worth nothing for the melee items.
            if (h.m_fDamage == 0.0f)
            {
                const float n = (E == kEquip_FlameFist || E == kEquip_BaseballBat || E == kEquip_Prod) ? 0.0f
                                                                                                       : w.NearMissScore;
                d.NearMissScore += bFriendly ? -n : n;
                d.GrubEffectsTotal += bFriendly ? -n : n;
                continue;
            }
            float fDamage = h.m_fDamage;
            float gx = 0.0f, gy = 0.0f, gz = 0.0f;
            g->GetPosition(gx, gy, gz);
            const float afGrub[2] = {gx, gy};
            const float c = std::max(0.0f, 50.0f - Distance(P, afGrub));
            // An enemy hurt 50 units or more from the shot's end has its damage scaled by the
            // item's unpredictability: 40 points at a multiplier of 0.5 count as 20. The scaling
            // comes first, so it can also decide below whether the grub dies.
            if (!bFriendly && c == 0.0f && U > 0.0f)
                fDamage *= U;
            float v = 0.0f;
            if (!bFriendly)
                s.m_fEnemyDamage += std::min(fDamage, static_cast<float>(g->GetHealth()));
            // Damage equal to the health kills: at 30 health, 25 points are worth 25, while 30 or
            // more are worth the fixed score for a death. The enemy damage above is capped at the
            // health, so overkill adds nothing there.
            if (static_cast<float>(g->GetHealth()) > fDamage)
            {
                v = fDamage;
                d.GrubDamageScore += fDamage;
            }
            else
            {
                v = w.GrubDiedScore;
                // The only enemy left: its death ends the match.
                if (!bFriendly && m_NumTargets == 1)
                    v *= 3.0f;
                d.GrubDiedScore += v;
            }
            if (E == kEquip_PetrolBomb)
            {
                v += w.FlameBonus;
                d.FlameBonus += w.FlameBonus;
            }
            if (!bFriendly)
            {
                ++uEnemyHits;
                // The shot's geometry is charged per enemy in proportion to what the hit is worth:
                // a value of 40 with a factor of -0.2 costs 8. Friends are left out, as a negative
                // factor would soften nothing for them here.
                d.LongshotPenalty += v * fLong;
                d.OverTheShoulderPenalty += v * fShoulder;
                d.BendyPenalty += v * fBendy;
                d.IllegalArcPenalty += v * fIllegal;
                d.RangePenalty += v * fRange;
                d.GeometryTotal += v * (fLong + fShoulder + fBendy + fIllegal + fRange);
            }
            d.GrubEffectsTotal += GetScoreBonus(v, bFriendly, g, pFirstEnemy);
        }
        else if (uCat == kCat_Gravestone && h.m_fHealthGain > 0.0f)
        {
            const bool bOwn = dynamic_cast<Grub*>(h.m_pEntity) == pShooter;
            // Health from the shooter's own gravestone counts for the shot, and from another
            // grub's equally against it.
            const float f = bOwn ? w.GrubHealthRegenScore : -w.GrubHealthRegenScore;
            d.GrubHealthRegenScore = f;
            d.GrubEffectsTotal += f;
        }
        else if (uCat == kCat_CrateCollectionBot && h.m_fDamage > 0.0f)
            ++uCrates;
        else if (uCat == kCat_Barrel)
        {
            if (h.m_fDamage > 0.0f)
                ++uBarrels;
            d.LandVolumePenalty *= 2.0f;
            d.GeometryTotal += d.LandVolumePenalty;
        }
        else if (uCat == kCat_SentryGun && h.m_fDamage > 5.0f)
            ++uEnemyGuns;
    }
    // 8.
    const float D = float(uEnemyHits) - float(d.FriendlyHits);
    // The difference above can be negative, which turns these bonuses into penalties. Two barrels
    // at a weight of 10 give 20 with two enemies and one friend hit, and -20 if one friend alone
    // was hit.
    d.BarrelHitBonus = float(uBarrels) * w.BarrelHitBonus * D;
    d.CrateHitBonus = float(uCrates) * w.CrateHitBonus * D;
    d.SentryGunHitBonus = (float(uEnemyGuns) - float(uOwnGuns)) * w.SentryGunHitBonus;
    d.GrubEffectsTotal += d.BarrelHitBonus + d.CrateHitBonus + d.SentryGunHitBonus;
    // 9: the grub the shot pushed, where its fall ended.
    if (Grub* g = m_SimData.m_pBlastedGrub)
    {
        const TeamLogic* pTeams = TeamLogic::GetInstance();
        // A grub of a team that has surrendered adds nothing, wherever it landed.
        if (!pTeams || !pTeams->HasSurrendered(g->GetTeamIndex()))
        {
            const float y0 = m_SimData.m_afBlastStart[1];
            const float x1 = m_SimData.m_afBlastEnd[0], y1 = m_SimData.m_afBlastEnd[1];
            const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
            // Without turn stats the water is placed so low that no landing counts as a drowning.
            const float fWater = pTurn ? pTurn->GetWaterLevel() : -1.0e9f;
            float v = 0.0f;
            // Heights grow upwards. A fall from 120 to 70 is 50 units and earns the weight once;
            // landing level or higher earns nothing. Ending below the water replaces this with the
            // score for drowning.
            if (y1 >= fWater)
                v = y1 < y0 ? (y0 - y1) / 50.0f * w.DropEnemyDownBonus : 0.0f;
            else
            {
                v = w.GrubDrownedScore;
                d.GrubDrownedScore += v;
            }
            if (AINodeMan* pNodes = AINodeMan::GetInstance())
            {
                uint32_t uFlags = 0;
                int32_t nGrub = -1;
                // The landing place is probed, not the starting place, so being pushed among mines
                // adds to the value.
                pNodes->ProbeVicinity(x1, y1, &uFlags, &nGrub);
                if (uFlags & AIVicinity::kMine)
                {
                    v += w.MinefieldScore;
                    d.MinefieldScore += w.MinefieldScore;
                }
            }
            const bool bFriendly = g == pShooter || Alliance(g) == nAlliance;
            // A friend's bonus call answers the whole friendly penalty so
            // far: only what this grub adds belongs to the subtotal.
            const float fBefore = d.FriendlyGrubPenalty;
            const float fBonus = GetScoreBonus(v, bFriendly, g, pFirstEnemy);
            d.BlastedGrubTotal += bFriendly ? d.FriendlyGrubPenalty - fBefore : fBonus;
        }
    }
    // 10: firing from beside a barrel.
    if (AINodeMan* pNodes = AINodeMan::GetInstance())
        if (s.m_Node >= 0 && uint32_t(s.m_Node) < pNodes->GetNumNodes() &&
            (pNodes->GetNodeFlags(s.m_Node) & AIVicinity::kBarrel))
        {
            d.DangerPenalty += w.DangerPenalty;
            d.DangerTotal += w.DangerPenalty;
        }
    // 11: spending the last of an item.
    const int32_t nTeam = pShooter ? pShooter->GetTeamIndex() : -1;
    const float fOwn = TeamStrength(nTeam);
    // A shooter without a team passes the check but skips the penalty; a team without strength is
    // reported and skips it too.
    if (QOR_CHECK(nTeam < 0 || fOwn > 0.0f, "AIShotMan::ScoreWeapon() - Team strength error!") && nTeam >= 0)
    {
        const TeamLogic* pTeams = TeamLogic::GetInstance();
        const uint32_t uAmmo = pTeams ? pTeams->GetAmmo(nTeam, E) : 0;
        // The penalty takes into account the ammunition left, the sudden-death risk at the height
        // of the firing position and the balance of strength between the teams.
        d.LowAmmoPenalty = AIEquipPriorityList::GetLowAmmoPenalty(uAmmo, AIRisk::GetSuddenDeathRisk(F[1]), fOwn,
                                                                  GetEnemyStrength(nTeam)) *
                           w.LowAmmoPenalty;
        QOR_CHECK(d.LowAmmoPenalty <= 0.0f, "m_CurrentShot.WeaponScoreDetails.LowAmmoPenalty <= 0");
        d.GeometryTotal += d.LowAmmoPenalty;
    }
    // 12.
    d.CloseExplosionPenalty = fClose;
    // Added once per shot and not per hit, so it applies even when nobody was hurt.
    d.GeometryTotal += fClose;
    // A strike called in from above that reaches no enemy (its bombs met a
    // cavern's roof, or fell wide) does nothing worth a turn, whatever its
    // geometry scores: it is not filed.
    if ((E == kEquip_AirStrike || E == kEquip_NapalmStrike || E == kEquip_LightningStrike ||
         E == kEquip_BomberBird || E == kEquip_BunkerBuster) &&
        !bEnemyReached)
        return;
    // 13: a guided weapon that missed its grub.
    if ((E == kEquip_HomingMissile || E == kEquip_NapalmStrike || E == kEquip_BunkerBuster ||
         E == kEquip_AirStrike || E == kEquip_LightningStrike) &&
        s.m_pTargetGrub && d.GrubEffectsTotal > 0.0f)
    {
        // Looks for the chosen target among the hits by pointer; a push without damage is enough.
        // A shot that scored on others but missed its target is not filed.
        bool bHit = false;
        for (const Hit& h : m_SimData.m_aHits)
            bHit = bHit || h.m_pEntity == s.m_pTargetGrub;
        if (!bHit)
            return;
    }
    // Scales just the grub effects gathered so far; the fall, geometry and danger subtotals stay
    // as they are.
    if (E == kEquip_BomberBird)
        d.GrubEffectsTotal *= w.BomberBirdMultiplier;
    // 15.
    s.fTotalScore = d.DangerTotal + d.GrubEffectsTotal + d.BlastedGrubTotal + d.GeometryTotal;
    // The total above is the sum of the four subtotals. A new term must therefore be added to one
    // of them as well as to its own field, or it will not affect which shot is chosen.
    if (!bRecordFlag)
        RecordShot(s);
}

// The shot search's utility candidates: items that move the grub, change
// the land under it or hand the turn on. None of them needs a flight: each
// candidate is weighed at once as the place the grub would end up (the
// node store's utility scoring) and filed with the weapons' candidates,
// so that a good shot and a good move compete in one table.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "grubs/AI/AIAStarMan.h"
#include "grubs/AI/AIInfluenceMap.h"
#include "grubs/AI/AINodeMan.h"
#include "grubs/AI/AIPathPlanner.h"
#include "grubs/AI/AIRopeMan.h"
#include "grubs/AI/AIShotMan.h"
#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubMan.h"
#include "grubs/Grubs/GrubStats.h"
#include "grubs/Landscape3D/LandscapeMan.h"
#include "grubs/Payloads/PayloadMan.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/framework/BaseEntity.h"
#include "grubs/framework/EquipData.h"
#include "landscape/BaseLandscape.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xbase/XDebug.h"
#include "xbase/XString.h"
#include "xmath/XMath.h"

namespace
{
// CanLaunch needs this because its aim angles are in degrees while the sine and cosine are taken
// in radians: 90 becomes about 1.5708.
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

// Without a grub both outputs are 0, so a caller gets a defined place but no sign that the grub
// was missing.
void GrubPosition(Grub* pGrub, float* pfX, float* pfY)
{
    // The grub reports three coordinates; the search works in the plane, so the third is dropped.
    float z = 0.0f;
    *pfX = *pfY = 0.0f;
    if (pGrub)
        pGrub->GetPosition(*pfX, *pfY, z);
}

// Puts the grub's avatar (position and previous position) at (x, y).
void PlaceAvatar(Grub* pGrub, float x, float y)
{
    // A grub without a valid avatar is left alone, and the caller is not told.
    if (!pGrub || !pGrub->GetAvatar().IsValid())
        return;
    PhysicsAvatar& a = pGrub->GetAvatar().GetAvatar();
    a.m_vPos = XVector2f{x, y};
    // Both positions get the same value so that the jump does not look like movement from the old
    // place to the new one.
    a.m_vNewPos = a.m_vPos;
    // The physics is told of the jump at once, because CanTeleportTo asks for overlaps directly
    // after moving the avatar and depends on the new place being known.
    if (PhysicsMan* pPhysics = PhysicsMan::GetInstance())
        pPhysics->UpdateBroadphase(pGrub->GetAvatar().GetIdent());
}

// One spawn search draws this many places before it gives up (as a grub's
// placement does).
constexpr int32_t kSpawnSearchTries = 100;

// Without turn stats the level lies so far down that the height tests against it pass, as if there
// were no water: FindRelocationTarget then accepts a point at y = 0.
float WaterLevel()
{
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    return pTurn ? pTurn->GetWaterLevel() : -1.0e9f;
}

// The items whose gadget throws the payload forwards on top of the aim.
bool ThrowsForwards(int32_t EquipID)
{
    // CanLaunch adds the item's "Gadget.InitialForwardsSpeed" for these and ignores that key for
    // other items. A new item that throws this way has to be listed here, or its trial launch
    // starts too slowly.
    return EquipID == kEquip_Yak || EquipID == kEquip_RagingBison || EquipID == kEquip_Mole ||
           EquipID == kEquip_Electromagnet || EquipID == kEquip_PlugHole;
}

// The key is given without its "Gadget." prefix. An item without data is reported and never
// reaches the conversion. FindDrillExit ignores the result and relies on the zeros it put in its
// variables beforehand.
bool ReadGadgetNumber(int32_t EquipID, const char* pszKey, float* pf)
{
    const Script::Datum* pDatum = EquipData::GetDatum(EquipID);
    const XString path = XString("Gadget.") + pszKey;
    return QOR_CHECK(pDatum && XSUCCEEDED(Script::ToNumber(pDatum, static_cast<const char*>(path), pf)), "XSUCCEEDED(Result)");
}
} // namespace

// ---- Filing -------------------------------------------------------------------------------

void AIShotMan::RecordUtilityShot()
{
    // The score must be in the shot before it is filed, since RecordShot receives the shot as it
    // stands here. Node, positions and crate flags therefore have to be set before this method is
    // called. Without a node store the shot is filed with the score it already had.
    if (AINodeMan* pNodes = AINodeMan::GetInstance())
        pNodes->ScoreUtility(m_CurrentShot);
    RecordShot(m_CurrentShot);
}

// ---- Staying put: passing the turn, Doomsday ------------------------------------------------

uint8_t AIShotMan::SetUpPassTurnTest()
{
    // Like the other set-up methods here, this returns 1 when there is nothing more to try and 0
    // when it should be called again. One call files one node, so three nodes give 0, 0, 0 and
    // then 1.
    AINodeMan* pNodes = AINodeMan::GetInstance();
    if (!pNodes || m_nNodeCursor >= int32_t(pNodes->GetNumNodes()))
        return 1;
    const int32_t nNode = m_nNodeCursor++;
    NewShot(kEquip_PassTurn);
    // The firing position is where the grub stands now, and the target is the node it would end up
    // at; the two may lie far apart.
    GrubPosition(CurrentGrub(), &m_CurrentShot.m_afFiringPosition[0], &m_CurrentShot.m_afFiringPosition[1]);
    m_CurrentShot.m_Node = nNode;
    m_CurrentShot.m_uCrateFlags = pNodes->GetNodeCrateFlags(nNode);
    pNodes->GetNodePosition(nNode, &m_CurrentShot.m_afTargetPosition[0], &m_CurrentShot.m_afTargetPosition[1]);
    RecordUtilityShot();
    return 0;
}

// Walks the nodes exactly as the pass-turn test does and with the same cursor. The cursor has to
// be back at 0 before this test starts; left at the end by another test, it would make the first
// call return 1 with nothing filed.
uint8_t AIShotMan::SetUpDoomsdayTest()
{
    AINodeMan* pNodes = AINodeMan::GetInstance();
    if (!pNodes || m_nNodeCursor >= int32_t(pNodes->GetNumNodes()))
        return 1;
    const int32_t nNode = m_nNodeCursor++;
    NewShot(kEquip_Doomsday);
    GrubPosition(CurrentGrub(), &m_CurrentShot.m_afFiringPosition[0], &m_CurrentShot.m_afFiringPosition[1]);
    m_CurrentShot.m_Node = nNode;
    m_CurrentShot.m_uCrateFlags = pNodes->GetNodeCrateFlags(nNode);
    pNodes->GetNodePosition(nNode, &m_CurrentShot.m_afTargetPosition[0], &m_CurrentShot.m_afTargetPosition[1]);
    RecordUtilityShot();
    return 0;
}

// ---- Changing the land: girder, drill, plug hole -----------------------------------------

uint8_t AIShotMan::SetUpGirderTest()
{
    // One girder candidate is filed per node and call, with the node itself as the target.
    AINodeMan* pNodes = AINodeMan::GetInstance();
    if (!pNodes || m_nNodeCursor >= int32_t(pNodes->GetNumNodes()))
        return 1;
    const int32_t nNode = m_nNodeCursor++;
    NewShot(kEquip_Girder);
    float x = 0.0f, y = 0.0f;
    pNodes->GetNodePosition(nNode, &x, &y);
    m_CurrentShot.m_Node = nNode;
    m_CurrentShot.m_afFiringPosition[0] = x;
    // Heights grow upwards, so the firing position is 15 above the node: a node at y = 100 gives
    // 115, while the target stays at 100.
    m_CurrentShot.m_afFiringPosition[1] = y + 15.0f;
    m_CurrentShot.m_afTargetPosition[0] = x;
    m_CurrentShot.m_afTargetPosition[1] = y;
    m_CurrentShot.m_Facing = 0;
    m_CurrentShot.fAimAngle = 0.0f;
    RecordUtilityShot();
    return 0;
}

// How far down the drill reaches. Both divisions are whole-number divisions and drop their
// remainders, so short durations can give 0. The 1 added to the speed keeps a speed of 0 from
// dividing by zero. Duration 5000, speed 4 and radius 10 give 5000 / 33 = 151, 151 / 5 = 30, and
// 30 * 10 * 0.3 = 90.
float AIShotMan::GetDrillDepth(uint32_t uDuration, uint32_t uSpeed, float fRadius)
{
    return static_cast<float>((uDuration / 33u) / (uSpeed + 1u)) * fRadius * 0.3f;
}

// Looks for the open space straight below (x, y) that the drill would break into. The exit is
// written only when the result is true, so on false the caller's values are unchanged.
bool AIShotMan::FindDrillExit(float x, float y, float* pfExitX, float* pfExitY)
{
    float fDuration = 0.0f, fSpeed = 0.0f, fRadius = 0.0f;
    ReadGadgetNumber(kEquip_PneumaticDrill, "PneumaticDrillDuration", &fDuration);
    ReadGadgetNumber(kEquip_PneumaticDrill, "PneumaticDrillSpeed", &fSpeed);
    ReadGadgetNumber(kEquip_PneumaticDrill, "PneumaticDrillHoleRadius", &fRadius);
    // Negative or missing numbers become 0 first, because converting a negative float to an
    // unsigned integer is undefined. A duration of 0 gives depth 0, and the search below then
    // fails on its first check.
    const float fDepth = GetDrillDepth(fDuration > 0.0f ? static_cast<uint32_t>(fDuration) : 0u,
                                       fSpeed > 0.0f ? static_cast<uint32_t>(fSpeed) : 0u, fRadius);
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    if (!pLand)
        return false;
    // Down through the land in steps of 10 while the drill still reaches.
    float fExitY = y;
    for (;;)
    {
        // The distance already covered is compared, not the next one, so the last probe may lie
        // beyond the depth. From y = 100 with depth 35 the probes are 90, 80, 70 and 60; at 40
        // covered the search gives up. Written as a negated comparison, it also ends the loop for
        // a depth that is not a number.
        if (!(y - fExitY < fDepth))
            return false;
        fExitY -= 10.0f;
        if (!pLand->IsPointSolid(x, fExitY))
            break;
    }
    // The grub must land on something above the water after coming out.
    const float fGround = pLand->FirstSolidBelow(x, fExitY, pLand->GetWorldHeight());
    // A negative height counts as no ground at all. Ground below the water line is refused too,
    // since the grub would drop into the water.
    if (fGround < 0.0f || fGround < WaterLevel())
        return false;
    *pfExitX = x;
    *pfExitY = fExitY;
    return true;
}

// Unlike the pass-turn test, this goes on through the nodes until one gives a candidate, so a
// single call may skip many nodes. It returns 0 only after filing a shot, and 1 once the nodes run
// out.
uint8_t AIShotMan::SetUpDrillTest()
{
    AINodeMan* pNodes = AINodeMan::GetInstance();
    if (!pNodes)
        return 1;
    while (m_nNodeCursor < int32_t(pNodes->GetNumNodes()))
    {
        const int32_t nNode = m_nNodeCursor++;
        // A node with any vicinity flag set is passed over, whatever the flag. The cursor has
        // already moved on, so a skipped node is not looked at again.
        if (pNodes->GetNodeFlags(nNode) != 0)
            continue;
        float x = 0.0f, y = 0.0f, ex = 0.0f, ey = 0.0f;
        pNodes->GetNodePosition(nNode, &x, &y);
        if (!FindDrillExit(x, y, &ex, &ey))
            continue;
        NewShot(kEquip_PneumaticDrill);
        m_CurrentShot.m_Node = nNode;
        m_CurrentShot.m_afFiringPosition[0] = x;
        m_CurrentShot.m_afFiringPosition[1] = y;
        m_CurrentShot.m_afTargetPosition[0] = ex;
        m_CurrentShot.m_afTargetPosition[1] = ey;
        RecordUtilityShot();
        return 0;
    }
    return 1;
}

// Builds the drop that the current shot would release and returns the payload hook's answer for
// it. Two side effects matter: m_SimData is overwritten, and the grub's avatar is left at the
// shot's firing position. A caller whose firing position is not the grub's own place must put the
// grub back itself.
bool AIShotMan::CanLaunch()
{
    const AIShot& s = m_CurrentShot;
    m_SimData.Reset();
    m_SimData.m_Shot = s;
    Grub* pGrub = CurrentGrub();
    float gx = s.m_afFiringPosition[0], gy = s.m_afFiringPosition[1];
    PlaceAvatar(pGrub, gx, gy);
    // The aim line: the shot's angle from straight up towards its facing.
    const float a = s.fAimAngle >= 0.0f ? 90.0f - s.fAimAngle : -90.0f - s.fAimAngle;
    float fSin = 0.0f, fCos = 0.0f;
    XMath::SinCos(a * kDegreesToRadians, &fSin, &fCos);
    // The direction was worked out for a grub facing right; facing 0 mirrors it to the left.
    if (s.m_Facing == 0)
        fCos = -fCos;
    float afDirection[2] = {fCos, fSin};
    float afOffset[3] = {0.0f, 0.0f, 0.0f};
    if (pGrub)
        if (const GrubStats* pStats = GrubStats::GetInstance())
        {
            // The launch point is looked up by a fraction of the half circle from up to down, so
            // negative angles are brought into 0 to 180 first: -45 becomes 135, which is 0.75.
            // Without a grub or its stats the offset stays zero and the payload starts at the
            // firing position.
            const float fUnsigned = s.fAimAngle >= 0.0f ? s.fAimAngle : 180.0f + s.fAimAngle;
            pStats->GetLaunchPoint(nullptr, pGrub->GetGrubIndex(), s.EquipID, int32_t(s.m_Facing), fUnsigned / 180.0f,
                                   afOffset);
        }
    float fMin = 0.0f, fMax = 0.0f, fForwards = 0.0f;
    const Script::Datum* pDatum = EquipData::GetDatum(s.EquipID);
    if (pDatum)
    {
        Script::ToNumber(pDatum, "Gadget.MinShotPower", &fMin);
        Script::ToNumber(pDatum, "Gadget.MaxShotPower", &fMax);
    }
    // Power runs from 0 to 1 between the item's two limits: limits of 10 and 50 with power 0.5
    // give a speed of 30. An item without data keeps both limits at 0 and so has no launch speed.
    const float fSpeed = fMin + (fMax - fMin) * s.fPower;
    PayloadDrop Drop;
    Drop.m_Velocity[0] = afDirection[0] * fSpeed;
    Drop.m_Velocity[1] = afDirection[1] * fSpeed;
    // The extra speed is purely horizontal and goes towards the facing, whatever the aim angle. A
    // value of zero or less adds nothing.
    if (ThrowsForwards(s.EquipID) && pDatum && XSUCCEEDED(Script::ToNumber(pDatum, "Gadget.InitialForwardsSpeed", &fForwards)) &&
        fForwards > 0.0f)
        Drop.m_Velocity[0] += s.m_Facing == 0 ? -fForwards : fForwards;
    StoryHooks& rStory = GetStoryHooks();
    StoryHelper* pHelper = rStory.GetHelper();
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    // The drop needs a story id. The story is opened under the turn's own id, or ~0u without turn
    // stats, the grub adds itself as a source, and closing it yields the id.
    rStory.Open(pHelper, pTurn ? pTurn->GetTurnStoryId() : ~0u);
    if (pGrub)
        pGrub->AddStorySource(pHelper);
    Drop.m_StoryID = rStory.Close(pHelper);
    Drop.m_GrubId = pGrub ? pGrub->GetGrubIndex() : -1;
    Drop.m_Team = pGrub ? pGrub->GetTeamIndex() : -1;
    Drop.m_Array = pDatum;
    Drop.m_Facing = int32_t(s.m_Facing);
    Drop.m_Position[0] = gx + afOffset[0];
    Drop.m_Position[1] = gy + afOffset[1];
    // Scaled by 1000 and cut to a whole number: a fuse of 2.5 becomes 2500.
    Drop.m_FuseTime = static_cast<int32_t>(s.m_fFuseTime * 1000.0f);
    Drop.m_RandomSeed = s.m_uSeed;
    Drop.m_Target[0] = s.m_afTargetPosition[0];
    Drop.m_Target[1] = s.m_afTargetPosition[1];
    // The launch direction: the velocity's, (0, -1) for none.
    const float fLength = std::sqrt(Drop.m_Velocity[0] * Drop.m_Velocity[0] + Drop.m_Velocity[1] * Drop.m_Velocity[1]);
    // The length is checked because a drop without speed would otherwise divide by zero.
    Drop.m_Direction[0] = fLength > 0.0f ? Drop.m_Velocity[0] / fLength : 0.0f;
    Drop.m_Direction[1] = fLength > 0.0f ? Drop.m_Velocity[1] / fLength : -1.0f;
    const bool bFits = PayloadSeam::GetHooks().GetPayloadCollision(s.EquipID, Drop, gx, gy);
    // The drop carries the story id into the collision test, so the id may be released only after
    // that call. An early return added above this line would leave it unreleased.
    rStory.Release(Drop.m_StoryID);
    return bFits;
}

// A plug is considered only when no node is above water. At most one is filed: a refused pair
// returns 0 so that the next call tries another, and the first accepted pair ends the test.
uint8_t AIShotMan::SetUpPlugHoleTest()
{
    AINodeMan* pNodes = AINodeMan::GetInstance();
    if (!pNodes || !pNodes->AreAllNodesUnderwater())
        return 1;
    if (m_nNodeCursor >= int32_t(pNodes->GetNumNodes()))
        return 1;
    // (node, facing) pairs: both facings of a node, then the next node.
    const int32_t nNode = m_nNodeCursor;
    // The pair is read before the cursors move, so a refused pair is not tried twice. The order is
    // (0, 0), (0, 1), (1, 0), (1, 1) and so on; both cursors must start at 0.
    const uint32_t uFacing = uint32_t(m_nSecondCursor);
    if (++m_nSecondCursor > 1)
    {
        m_nSecondCursor = 0;
        ++m_nNodeCursor;
    }
    NewShot(kEquip_PlugHole);
    Grub* pGrub = CurrentGrub();
    GrubPosition(pGrub, &m_CurrentShot.m_afFiringPosition[0], &m_CurrentShot.m_afFiringPosition[1]);
    m_CurrentShot.m_Node = nNode;
    m_CurrentShot.m_uCrateFlags = pNodes->GetNodeCrateFlags(nNode);
    m_CurrentShot.m_Facing = uFacing;
    m_CurrentShot.m_bBlast = 0;
    pNodes->GetNodePosition(nNode, &m_CurrentShot.m_afTargetPosition[0], &m_CurrentShot.m_afTargetPosition[1]);
    const bool bFits = CanLaunch();
    // CanLaunch moved the grub to the firing position, which is where it is.
    if (!bFits)
        return 0;
    RecordUtilityShot();
    // One plug is enough: the first pair that can launch is the only one.
    return 1;
}

// ---- Switching grub ----------------------------------------------------------------------------

uint8_t AIShotMan::SetUpGrubSelectTest()
{
    // Files one candidate per call, for the next teammate the player could switch to.
    GrubMan* pGrubs = GrubMan::GetInstance();
    AINodeMan* pNodes = AINodeMan::GetInstance();
    Grub* pCurrent = CurrentGrub();
    if (!pGrubs || !pNodes || !pCurrent)
        return 1;
    Grub* pChosen = nullptr;
    while (!pChosen)
    {
        // The cursor is raised before it is used, so it must start at -1 or the first grub is
        // missed. It keeps its place between calls, which is how the next call finds the next
        // teammate.
        ++m_nTargetCursor;
        if (m_nTargetCursor < 0 || uint32_t(m_nTargetCursor) >= pGrubs->GetNumGrubs())
            return 1;
        Grub* g = pGrubs->FindGrub(m_nTargetCursor);
        if (g && g != pCurrent && g->IsInPlay() && g->GetTeamIndex() == pCurrent->GetTeamIndex() &&
            !g->IsKnockedOut())
            pChosen = g;
    }
    NewShot(kEquip_GrubSelect);
    // The candidates differ in the grub chosen, not in the place: the node is the store's own best
    // pick, not one near that grub.
    const int32_t nBest = pNodes->SelectBestNode();
    m_CurrentShot.m_Node = nBest;
    GrubPosition(pCurrent, &m_CurrentShot.m_afFiringPosition[0], &m_CurrentShot.m_afFiringPosition[1]);
    m_CurrentShot.m_pTargetGrub = pChosen;
    // With no best node the shot keeps the negative node number and is still filed, without a
    // target position or crate flags from the store.
    if (nBest >= 0)
    {
        pNodes->GetNodePosition(nBest, &m_CurrentShot.m_afTargetPosition[0], &m_CurrentShot.m_afTargetPosition[1]);
        m_CurrentShot.m_uCrateFlags = pNodes->GetNodeCrateFlags(nBest);
    }
    RecordUtilityShot();
    return 0;
}

// ---- Relocation: teleport, rope, jet pack ---------------------------------------------------

bool AIShotMan::FindRelocationTarget(float* pfX, float* pfY)
{
    // Draws a random spawn place for the grub that is worth the trip. The outputs are written only
    // on success.
    Grub* pGrub = CurrentGrub();
    LandscapeMan* pLand = LandscapeMan::GetInstance();
    if (!pGrub || !pLand || !pGrub->GetAvatar().IsValid())
        return false;
    float gx = 0.0f, gy = 0.0f;
    GrubPosition(pGrub, &gx, &gy);
    bool bFound = false;
    for (uint32_t uTry = 0; uTry < 4 && !bFound; ++uTry)
    {
        LandVector point = {};
        // A search that finds nothing ends the loop at once; only places that were found but
        // refused use up the four tries.
        if (!pLand->FindGrubSpawnPoint(&pGrub->GetAvatar(), 0x4fff, &point, 0, 0, kSpawnSearchTries, 0.0f))
            break;
        const float dx = point.x - gx, dy = point.y - gy;
        // The place must be at least 25 above the water and more than 80 away. Comparing squares
        // saves the root: 60 across and 60 up gives 7200 against 6400 and passes, 50 and 50 gives
        // 5000 and is refused.
        if (point.y >= WaterLevel() + 25.0f && dx * dx + dy * dy > 80.0f * 80.0f)
        {
            *pfX = point.x;
            *pfY = point.y;
            bFound = true;
        }
    }
    // The search moved the avatar about: it stands where it stood.
    PlaceAvatar(pGrub, gx, gy);
    return bFound;
}

// Tries the place by really putting the grub there, asking the physics for an overlap and moving
// the grub back. When the test cannot be made, for want of a grub, an avatar or the physics, the
// answer is true.
bool AIShotMan::CanTeleportTo(float x, float y)
{
    Grub* pGrub = CurrentGrub();
    PhysicsMan* pPhysics = PhysicsMan::GetInstance();
    if (!pGrub || !pPhysics || !pGrub->GetAvatar().IsValid())
        return true;
    float gx = 0.0f, gy = 0.0f;
    GrubPosition(pGrub, &gx, &gy);
    PlaceAvatar(pGrub, x, y - 3.0f);
    const bool bOverlaps =
        pPhysics->ExploreAvatar(pGrub->GetAvatar().GetIdent(), Postmaster_GetSensorId("LocationExplorer"), 0x4fffu);
    // The grub has to go back before the method returns; otherwise the rest of the search would
    // work from the trial place.
    PlaceAvatar(pGrub, gx, gy);
    return !bOverlaps;
}

// Aims a relocating item first at the crates, one per call, and after those at random places.
// Teleports are scored and filed here. Rope and jet pack shots are only prepared, and
// UpdatePlannerTest scores and files them once a route is found.
uint8_t AIShotMan::SetUpRelocationTest(int32_t EquipID)
{
    Grub* pGrub = CurrentGrub();
    if (m_uTestsRun > GetTestBudget(EquipID) || !pGrub)
        return 1;
    // A negative cursor marks the first call of a test, so the crate list is built once and the
    // later calls reuse it.
    if (m_nTargetCursor < 0)
    {
        // The crates the team may collect, kind after kind.
        m_uNumRelocationCrates = 0;
        if (PayloadMan* pPayloads = PayloadMan::GetInstance())
        {
            const int32_t aKinds[4] = {kPayload_HealthCrate, kPayload_WeaponCrate, kPayload_UtilityCrate,
                                       kPayload_CoinCrate};
            for (int32_t Kind : aKinds)
            {
                XVector2f aPositions[PayloadMan::kMaxPositions];
                const uint32_t n = pPayloads->GetCratePositions(Kind, aPositions, pGrub->GetTeamIndex());
                // When the list is full the remaining crates are dropped. Since the kinds are read
                // in order, the later kinds lose out first.
                for (uint32_t u = 0; u < n && m_uNumRelocationCrates < kMaxRelocationCrates; ++u)
                {
                    m_afRelocationCrates[m_uNumRelocationCrates][0] = aPositions[u].x;
                    m_afRelocationCrates[m_uNumRelocationCrates][1] = aPositions[u].y;
                    ++m_uNumRelocationCrates;
                }
            }
        }
    }
    NewShot(EquipID);
    // With two crates listed, cursors 0 and 1 take the crates and 2 onwards draw random places.
    const uint32_t uCursor = uint32_t(++m_nTargetCursor);
    float tx = 0.0f, ty = 0.0f;
    if (uCursor < m_uNumRelocationCrates)
    {
        tx = m_afRelocationCrates[uCursor][0];
        ty = m_afRelocationCrates[uCursor][1] + 10.0f;
    }
    else if (!FindRelocationTarget(&tx, &ty))
        return 1;
    float gx = 0.0f, gy = 0.0f;
    GrubPosition(pGrub, &gx, &gy);
    m_CurrentShot.m_afFiringPosition[0] = gx;
    m_CurrentShot.m_afFiringPosition[1] = gy;
    m_CurrentShot.m_Node = 0;
    m_CurrentShot.m_afTargetPosition[0] = tx;
    m_CurrentShot.m_afTargetPosition[1] = ty;
    // Comes before the switch because the rope and jet pack cases return straight away and leave
    // the planning to later updates.
    BeginPlannerTest();
    switch (EquipID)
    {
    case kEquip_ClimbingRope:
        m_CurrentShot.fAimAngle = 90.0f;
        // The rope starts level, and the facing turns it towards the target. A crate at y = 100
        // ends up as a target at 120: 10 from above and 10 from the next line.
        m_CurrentShot.m_Facing = tx > gx ? 1u : 0u;
        m_CurrentShot.m_afTargetPosition[1] += 10.0f;
        return 0;
    case kEquip_JetPack:
        m_CurrentShot.m_afFiringPosition[1] += 10.0f;
        return 0;
    default:
    {
        // A teleport lands the grub twice its height over the place; it
        // must not arrive inside anything.
        const float fHeight = GrubStats::FindClassValue(pGrub->GetGrubIndex(), "CollisionBoxHeight", 0.0f);
        // For a crate at y = 100 and a grub 20 high the target becomes 110 + 40 = 150, and
        // CanTeleportTo tests it at 147. A blocked place is not filed, but the 0 returned lets the
        // next call try another.
        m_CurrentShot.m_afTargetPosition[1] += 2.0f * fHeight;
        if (CanTeleportTo(m_CurrentShot.m_afTargetPosition[0], m_CurrentShot.m_afTargetPosition[1]))
            RecordUtilityShot();
        return 0;
    }
    }
}

// Runs the route search of a prepared rope or jet pack shot one step per call. It returns 1 when
// the shot is finished with, filed or not, and 0 while the planner still has work.
uint8_t AIShotMan::UpdatePlannerTest(AIPathPlanner* pPlanner)
{
    if (!QOR_CHECK(pPlanner != nullptr, "pAIPathPlanner"))
        return 1;
    AIShot& s = m_CurrentShot;
    // The first call scores the shot and starts the planner, then goes on to take the first step
    // as well. The flag must be clear for each new shot, or the shot would be stepped without a
    // score or a started route.
    if (!m_bPlanStarted)
    {
        m_bPlanStarted = 1;
        if (AINodeMan* pNodes = AINodeMan::GetInstance())
            pNodes->ScoreUtility(s);
        // Planning a route is dear: only for a place that could be one of
        // the good shots, and only when there is something to plan.
        if (!(s.fTotalScore > GetLowestGoodScore()) ||
            !pPlanner->Start(s.m_afFiringPosition[0], s.m_afFiringPosition[1], s.m_afTargetPosition[0],
                             s.m_afTargetPosition[1]))
            return 1;
    }
    ++s.m_uPlannerSteps;
    bool bFound = false;
    const bool bOver = pPlanner->Step(&bFound);
    // The shot counts only if the search ended, reached the target and the path could be built
    // from it.
    if (bOver && bFound && pPlanner->BuildPath())
    {
        QOR_CHECK(s.fTotalScore > GetLowestGoodScore(), "m_CurrentShot.fTotalScore > GetLowestGoodScore()");
        // Filed directly and not through RecordUtilityShot, since the score was already worked out
        // on the first call.
        RecordShot(s);
    }
    return bOver ? 1 : 0;
}

// ---- Tunnelling: the blow torch ---------------------------------------------------------------

bool AIShotMan::IsTunnelUsable(const TunnelLand& rLand, const float* pfFrom, const float* pfTo, float fStep,
                               bool bAllUnderwater)
{
    // A step count that no int holds (a tiny step, a far target) is no
    // tunnel either.
    const float fSteps = std::fabs(pfTo[0] - pfFrom[0]) / fStep;
    // A step of zero makes the division above infinite or not a number. The negated comparisons
    // refuse both, so the conversion to an integer below stays in range.
    if (!(fStep > 0.0f) || !(fSteps < 100000.0f))
        return false;
    // Steps are counted along x alone, so a target less than one step away sideways is refused
    // however high or low it lies. A distance of 100 with a step of 16 gives 6 steps, each
    // stretched to about 16.7.
    const int32_t n = static_cast<int32_t>(fSteps);
    if (n <= 0)
        return false;
    const float dx = (pfTo[0] - pfFrom[0]) / float(n), dy = (pfTo[1] - pfFrom[1]) / float(n);
    float x = pfFrom[0], y = pfFrom[1];
    // The land must start within four steps.
    int32_t nFree = n;
    for (int32_t k = 1; k <= n; ++k)
    {
        // The fifth step is refused before it is probed, so the first land must be met on steps 1
        // to 4.
        if (k - 1 >= 4)
            return false;
        x += dx;
        y += dy;
        if (rLand.IsSolid(x, y))
        {
            // Land met on step 3 gives 1, and on step 1 gives -1. If a short way of up to four
            // steps meets no land, the count stays n; above water the last comparison then refuses
            // it.
            nFree = k - 2;
            break;
        }
    }
    if (bAllUnderwater)
        return true;
    // The side probes: the doubled step turned 45 degrees either way.
    const float c = 0.70710678f;
    // A step of (10, 0) gives the probes (14.1, 14.1) and (14.1, -14.1): one above and one below
    // the line ahead.
    const float afLeft[2] = {2.0f * (dx * c - dy * c), 2.0f * (dx * c + dy * c)};
    const float afRight[2] = {2.0f * (dx * c + dy * c), 2.0f * (dy * c - dx * c)};
    int32_t nCount = nFree;
    while (nCount < n)
    {
        x += dx;
        y += dy;
        ++nCount;
        // The position is already on the first solid step, while the count starts two lower, so
        // the probing runs two steps beyond the target.
        if (y <= rLand.GetWaterLevel() || !rLand.IsSolid(x, y))
            return false;
        // Both sides must be land as well, so that the tunnel runs inside thick ground and does
        // not break out.
        if (!rLand.IsSolid(x + afLeft[0], y + afLeft[1]) || !rLand.IsSolid(x + afRight[0], y + afRight[1]))
            return false;
        if (!rLand.IsInPixelArea(x + afRight[0], y + afRight[1]))
            return false;
    }
    // The count equals n here, so the way must be more than twice as long as the free part. Land
    // first met on step 4 leaves 2 free steps and needs at least 5 steps in all.
    return nCount > 2 * nFree;
}

namespace
{
// Gives IsTunnelUsable its view of the real landscape. It holds only a reference, so it must not
// outlive the landscape; TestBlowTorch creates one for a single check.
class LandscapeTunnel : public AIShotMan::TunnelLand
{
public:
    explicit LandscapeTunnel(const BaseLandscape& rLand) : m_rLand(rLand) {}
    bool IsSolid(float x, float y) const override { return m_rLand.IsPointSolid(x, y); }
    bool IsInPixelArea(float x, float y) const override
    {
        const int32_t px = m_rLand.WorldToPixelX(x), py = m_rLand.WorldToPixelY(y);
        // Pixel 0 is left out on both axes: a land 100 wide accepts 1 to 99.
        return px >= 1 && py >= 1 && px < m_rLand.GetWidth() && py < m_rLand.GetHeight();
    }
    float GetWaterLevel() const override { return WaterLevel(); }

private:
    const BaseLandscape& m_rLand;
};

// Returns the number directly where ReadGadgetNumber returns success. An item without data is
// reported and gives 0. The key may be a dotted path into nested blocks.
float GadgetValue(int32_t EquipID, const char* pszKey)
{
    const Script::Datum* pItem = EquipData::GetDatum(EquipID);
    float f = 0.0f;
    QOR_CHECK(pItem && XSUCCEEDED(Script::ToNumber(pItem, (std::string("Gadget.") + pszKey).c_str(), &f)),
              "XSUCCEEDED(Result)");
    return f;
}
} // namespace

// Checks one node and one facing and files at most one tunnel. Each numbered step returns silently
// when it fails, and the cheap checks come before the probing of the land.
void AIShotMan::TestBlowTorch(int32_t EquipID, int32_t nFacing, int32_t nNode)
{
    // Emptied first so that after an early return the shot does not still hold the previous
    // candidate.
    m_CurrentShot.Clear();
    AINodeMan* pNodes = AINodeMan::GetInstance();
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    Grub* pGrub = CurrentGrub();
    if (!pNodes || !pLand || !pGrub)
        return;
    // 1. Not beside a barrel or another grub; not from under water unless
    // there is nowhere else.
    if (pNodes->GetNodeFlags(nNode) & (AIVicinity::kBarrel | AIVicinity::kGrub))
        return;
    const bool bAllUnderwater = pNodes->AreAllNodesUnderwater();
    if (!bAllUnderwater && pNodes->GetNodeIsUnderwater(nNode))
        return;
    float x = 0.0f, y = 0.0f;
    pNodes->GetNodePosition(nNode, &x, &y);
    // 2. A way the grub cannot walk is dug only through thick land.
    const uint32_t uBlocked = nFacing == 0 ? AINodeMan::kBlocked_WalkLeft : AINodeMan::kBlocked_WalkRight;
    // A walkable way passes without this check. A blocked one needs a blurred land value of at
    // least 70 at the node, and without the map it is refused.
    if (pNodes->GetNodeBlockedWalks(nNode) & uBlocked)
    {
        const AIInfluenceMap* pMap = AIInfluenceMap::GetInstance();
        if (!pMap || pMap->GetValue(x, y, AIInfluence::kLayer_Blurred) < 70)
            return;
    }
    // 3. Land where the torch first bites.
    const float W = GrubStats::FindClassValue(pGrub->GetGrubIndex(), "CollisionBoxWidth", 0.0f);
    const float Hc = GrubStats::FindClassValue(pGrub->GetGrubIndex(), "CollisionBoxHeight", 0.0f);
    // The probe lies ahead of the grub and low down: 20 wide and 20 high, facing right, it is 15
    // across and 15 below the node.
    if (!pLand->IsPointSolid(x + (nFacing == 0 ? -0.75f : 0.75f) * W, y - 0.75f * Hc))
        return;
    // 4.
    GadgetValue(EquipID, "MaxTorchDistance");
    const float fMin = GadgetValue(EquipID, "AimAngleHelper.Wedges.Wedge0.Min");
    const float fMax = GadgetValue(EquipID, "AimAngleHelper.Wedges.Wedge0.Max");
    const float fSpeed = GadgetValue(EquipID, "AimAngleHelper.Speed");
    // 5.
    const float F[2] = {x, y};
    float T[2] = {x, y};
    float fAngle = 0.0f;
    int32_t nShotFacing = nFacing;
    if (bAllUnderwater)
    {
        const float a = GetRandomInRange(fMin, 90.0f);
        const float fSteps = fSpeed > 0.0f ? std::trunc(a / fSpeed) : 0.0f;
        // The angle is the lower limit plus a whole number of aiming steps. With a speed of 0 it
        // is simply the lower limit.
        fAngle = fMin + fSpeed * (fSteps - 2.0f);
        const float f = nFacing == 1 ? 1.0f : -1.0f;
        const float fRad = fAngle * 3.14159265f / 180.0f;
        // The angle counts from straight up, so sine goes with x and cosine with y: at 90 the
        // target is 200 to the side at the same height.
        T[0] = x + 200.0f * f * std::sin(fRad);
        T[1] = y + 200.0f * f * std::cos(fRad);
    }
    else
    {
        const AIInfluenceMap* pMap = AIInfluenceMap::GetInstance();
        if (!pMap || !pMap->ChooseDarksidePair(EquipID, x, y, nFacing, &T[0], &T[1]))
            return;
        // Back to an angle from straight up: a target level on the right gives 90, one level on
        // the left gives -90. Down to the left comes out as 225, which the wrap below turns into
        // -135.
        fAngle = 90.0f - std::atan2(T[1] - y, T[0] - x) * 180.0f / 3.14159265f;
        if (fAngle > 180.0f)
            fAngle -= 360.0f;
        // The sign is dropped because the facing carries the side. The limits are sorted first,
        // since std::clamp is undefined when the lower bound is above the upper.
        fAngle = std::clamp(std::fabs(fAngle), std::min(fMin, fMax), std::max(fMin, fMax));
        QOR_CHECK(fAngle >= -180.0f && fAngle <= 180.0f,
                  "(m_CurrentShot.fAimAngle >= -180.0f) && (m_CurrentShot.fAimAngle <= 180.0f)");
        if (fAngle * fAngle < fMin * fMin)
            return;
        // The side is taken from the target actually chosen, not from the facing asked for.
        nShotFacing = T[0] > x ? 1 : 0;
    }
    // 6, 7.
    const LandscapeTunnel Tunnel(*pLand);
    // Each step is two grub widths: with a width of 20, a target 200 away is probed in 5 steps. A
    // class without a width gives a step of 0, which is refused.
    if (!IsTunnelUsable(Tunnel, F, T, 2.0f * W, bAllUnderwater))
        return;
    // 8.
    NewShot(EquipID);
    m_CurrentShot.fAimAngle = fAngle;
    m_CurrentShot.m_afFiringPosition[0] = x;
    m_CurrentShot.m_afFiringPosition[1] = y;
    m_CurrentShot.m_afTargetPosition[0] = T[0];
    m_CurrentShot.m_afTargetPosition[1] = T[1];
    m_CurrentShot.m_Node = nNode;
    m_CurrentShot.m_Facing = uint32_t(nShotFacing);
    m_CurrentShot.m_uDarksideCount = 1;
    RecordUtilityShot();
}

// One call takes one node and tries both facings, so it may file two shots, one or none. The
// result says only whether nodes are left, not whether a shot was filed.
uint8_t AIShotMan::SetUpBlowTorchTest()
{
    AINodeMan* pNodes = AINodeMan::GetInstance();
    if (!pNodes || m_nNodeCursor >= int32_t(pNodes->GetNumNodes()))
        return 1;
    const int32_t nNode = m_nNodeCursor++;
    TestBlowTorch(kEquip_BlowTorch, 0, nNode);
    TestBlowTorch(kEquip_BlowTorch, 1, nNode);
    return 0;
}

// The node and utility scoring terms of AINodeMan and the node passes.
#include <cmath>
#include <cstring>
#include <strings.h>

#include "grubs/AI/AIEquipPriorityList.h"
#include "grubs/AI/AIInfluenceMap.h"
#include "grubs/AI/AINodeMan.h"
#include "grubs/AI/AIShotMan.h"
#include "grubs/AI/AIRisk.h"
#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubMan.h"
#include "grubs/Grubs/GrubStats.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/Stats/BaseRoundStats.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "landscape/BaseLandscape.h"
#include "grubs/framework/EquipEnum.h"
#include "xbase/XDebug.h"

namespace
{
// Adds one value to a single named term and to the running total, so a total built only through
// here equals the sum of its terms. AddDarksideScore and AddGrubSelectScore write the two by hand,
// because there the term and its share of the total differ.
void AddTerm(AINodeScore& rScore, float& rTotal, float AINodeScore::*pField, float fValue)
{
    rScore.*pField += fValue;
    rTotal += fValue;
}

// The alliance of a grub's team; -1 when the grub has no team.
int32_t AllianceOf(const Grub* pGrub)
{
    return pGrub ? MatchSpec::GetTeamAlliance(uint32_t(pGrub->GetTeamIndex())) : -1;
}
} // namespace

// Picks the row of weights for a computer level. A level outside the table reads the normal row,
// so callers may pass on whatever level they hold.
const AINodeScore& AINodeMan::GetWeights(uint32_t uLevel) const
{
    return m_CPUScore[uLevel < AIWeights::kNumLevels ? uLevel : AIWeights::kNormalLevel];
}

// Finds the level of the team on turn by comparing its computer character's name with the level
// names, ignoring case. With no turn under way, no name or an unknown name the answer is the
// normal level.
uint32_t AINodeMan::GetCurrentLevel()
{
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    if (!pTurn)
        return AIWeights::kNormalLevel;
    const XString name = MatchSpec::GetTeamCpuCharacter(pTurn->GetTeamIndex());
    // The position in this table is the level number that GetWeights indexes with, so "Veteran"
    // yields 2. Reordering the names would hand each level another level's weights.
    static const char* const s_apszLevels[AIWeights::kNumLevels] = {"Rookie", "Cadet", "Veteran", "Marksman",
                                                                     "Mastermind"};
    const char* psz = name;
    for (uint32_t u = 0; psz && u < AIWeights::kNumLevels; ++u)
        if (strcasecmp(psz, s_apszLevels[u]) == 0)
            return u;
    return AIWeights::kNormalLevel;
}

// Rates how wet a place is by asking three sources in turn, the first with an answer winning: the
// underwater test for the active grub, then the drop count that test hands back, then the
// influence map. Zero means no danger known, which is also the answer without a map.
float AINodeMan::GetDrowningDanger(float x, float y) const
{
    uint32_t uDrops = 0;
    if (IsGrubUnderwaterAt(GetActiveGrub(), x, y, &uDrops))
        return 1.0f;
    if (uDrops > 0)
    {
        // One drop gives 0.25 and three give 0.75; from four on the result is held at 1, the same
        // as being underwater.
        const float f = static_cast<float>(uDrops) / 4.0f;
        return f < 1.0f ? f : 1.0f;
    }
    const AIInfluenceMap* pMap = AIInfluenceMap::GetInstance();
    if (!pMap)
        return 0.0f;
    const uint8_t uWater = pMap->GetValue(x, y, AIInfluence::kLayer_Water);
    // Layer values are read as percent, so 40 becomes 0.4.
    if (uWater > 0)
        return static_cast<float>(uWater) / 100.0f;
    // The flow layer counts only where the water layer holds nothing, so the two are never added
    // together.
    return static_cast<float>(pMap->GetValue(x, y, AIInfluence::kLayer_Flow)) / 100.0f;
}

// Adds the terms that depend on what surrounds a place and on how the walk there ended. Each
// vicinity flag adds its full weight once, however many such things are near. The sign lies in the
// weight table, except for the polarised magnet, where it is turned round here.
void AINodeMan::AddBasicScore(uint32_t uLevel, AINodeScore& rScore, float& rTotal, uint32_t uFlags,
                              uint32_t uOutcome, int32_t nProbeGrub, float fSuddenDeathFactor) const
{
    const AINodeScore& w = GetWeights(uLevel);
    // The caller's factor scales this weight: ScoreNodesBasic passes 0 and so drops the term,
    // while ScoreNodesFull and ScoreUtility pass the change in risk between the grub's place and
    // the new one.
    AddTerm(rScore, rTotal, &AINodeScore::SuddenDeathRiskScore, w.SuddenDeathRiskScore * fSuddenDeathFactor);
    // An outcome is one value, so a place is charged for water or for a fall, not both.
    // ScoreUtility passes kOutcome_None and gets neither.
    if (uOutcome == kOutcome_Water)
        AddTerm(rScore, rTotal, &AINodeScore::DangerOfDrowningScore, w.DangerOfDrowningScore);
    else if (uOutcome == kOutcome_Fell)
        AddTerm(rScore, rTotal, &AINodeScore::DangerOfFallingScore, w.DangerOfFallingScore);
    if (uFlags & AIVicinity::kBarrel)
        AddTerm(rScore, rTotal, &AINodeScore::CloseToBarrelScore, w.CloseToBarrelScore);
    if (uFlags & AIVicinity::kNearShot)
        AddTerm(rScore, rTotal, &AINodeScore::CloseToPayloadExplosionPoint, w.CloseToPayloadExplosionPoint);
    if (uFlags & AIVicinity::kMine)
        AddTerm(rScore, rTotal, &AINodeScore::CloseToMineScore, w.CloseToMineScore);
    if (uFlags & AIVicinity::kFlame)
        AddTerm(rScore, rTotal, &AINodeScore::CloseToFlameScore, w.CloseToFlameScore);
    // A magnet that pulls the grub's way is worth standing by, one that
    // pushes is not.
    if (uFlags & AIVicinity::kMagnetPolarised)
        AddTerm(rScore, rTotal, &AINodeScore::CloseToMagnetScore, -w.CloseToMagnetScore);
    // This has the opposite sign to the polarised case, so a place with both flags set ends with a
    // magnet term of zero.
    if (uFlags & AIVicinity::kMagnet)
        AddTerm(rScore, rTotal, &AINodeScore::CloseToMagnetScore, w.CloseToMagnetScore);
    if (uFlags & AIVicinity::kObject)
        AddTerm(rScore, rTotal, &AINodeScore::CloseToObjectScore, w.CloseToObjectScore);
    // Keep this block last: when the probed grub can't be found it leaves the method, and a term
    // placed after it would be lost. The terms added above stay in the score.
    if (uFlags & AIVicinity::kGrub)
    {
        GrubMan* pGrubs = GrubMan::GetInstance();
        Grub* pOther = pGrubs ? pGrubs->FindGrub(nProbeGrub) : nullptr;
        if (!QOR_CHECK(pOther != nullptr, "AINodeMan::AddBasicScore() - Invalid Grub!"))
            return;
        const Grub* pActive = GetActiveGrub();
        // Both pointers are known to be set by the time the alliances are compared. Otherwise two
        // missing grubs would both give -1 and pass for teammates.
        if (pOther->IsInPlay() && pActive && AllianceOf(pOther) == AllianceOf(pActive))
            AddTerm(rScore, rTotal, &AINodeScore::CloseToTeammateScore, w.CloseToTeammateScore);
        // A grub whose pending damage takes all its health is about to blow.
        if (pOther->GetHealth() - pOther->GetPendingDamage(true) - pOther->GetPendingDamage(false) == 0)
            AddTerm(rScore, rTotal, &AINodeScore::ExplosionRiskScore, w.ExplosionRiskScore);
    }
}

// Adds the weight of each crate type flagged at a place. It works from flags alone, so callers can
// combine several sources first, as ScoreUtility does, or call it again for other nodes, as
// ScoreNodesForCrates does.
void AINodeMan::AddCrateScore(uint32_t uLevel, AINodeScore& rScore, float& rTotal, uint32_t uFlags) const
{
    const AINodeScore& w = GetWeights(uLevel);
    if (uFlags & AIVicinity::kHealthCrate)
    {
        // Health is worth more the more the grub has lost.
        const Grub* pActive = GetActiveGrub();
        const int32_t nHealth = pActive ? pActive->GetHealth() : 100;
        // The lost health is added on top of the weight, not multiplied by it: a grub at 30 health
        // adds 70 points. At 100 or more nothing is added, and a missing active grub counts as
        // having 100.
        const float fLost = nHealth < 100 ? static_cast<float>(100 - nHealth) : 0.0f;
        AddTerm(rScore, rTotal, &AINodeScore::HealthCrateScore, w.HealthCrateScore + fLost);
    }
    if (uFlags & AIVicinity::kWeaponCrate)
        AddTerm(rScore, rTotal, &AINodeScore::WeaponCrateScore, w.WeaponCrateScore);
    if (uFlags & AIVicinity::kUtilityCrate)
        AddTerm(rScore, rTotal, &AINodeScore::UtilityCrateScore, w.UtilityCrateScore);
    if (uFlags & AIVicinity::kCoinCrate)
        AddTerm(rScore, rTotal, &AINodeScore::CoinCrateScore, w.CoinCrateScore);
}

// Scales the underwater weight by the danger at the place, so a dry place adds nothing and a
// submerged one the full weight.
void AINodeMan::AddUnderwaterScore(uint32_t uLevel, AINodeScore& rScore, float& rTotal, float x, float y) const
{
    AddTerm(rScore, rTotal, &AINodeScore::UnderwaterScore, GetDrowningDanger(x, y) * GetWeights(uLevel).UnderwaterScore);
}

void AINodeMan::AddOverheadCover(uint32_t uLevel, AINodeScore& rScore, float& rTotal, float x, float y) const
{
    AddTerm(rScore, rTotal, &AINodeScore::OverheadCoverScore,
            GetWeights(uLevel).OverheadCoverScore * AIRisk::GetOverheadCover(x, y));
}

// Scores digging or building towards a place by the map's blurred layer there. Without a map the
// term is zero.
void AINodeMan::AddDarksideScore(uint32_t uLevel, AINodeScore& rScore, float& rTotal, int32_t nNode, float fDestX,
                                 float fDestY, uint32_t uCount) const
{
    const AIInfluenceMap* pMap = AIInfluenceMap::GetInstance();
    const float b = pMap ? static_cast<float>(pMap->GetValue(fDestX, fDestY, AIInfluence::kLayer_Blurred)) / 100.0f
                         : 0.0f;
    // With a weight of 10 and a layer value of 60 the term is 6; if the node has blocked walks it
    // becomes 12.
    float fTerm = GetWeights(uLevel).DarksidingScore * b;
    // A place the grub could not walk out of is worth tunnelling from.
    if (GetNodeBlockedWalks(nNode) != 0)
        fTerm *= 2.0f;
    // The field records the term once while the total takes it uCount times: a term of 12 with a
    // count of 3 adds 12 to the field and 36 to the total. A count of 0 leaves the total
    // unchanged.
    rScore.DarksidingScore += fTerm;
    rTotal += fTerm * static_cast<float>(uCount);
}

// Scores Doomsday by how much stronger the enemy is and by the share of allied grubs that have
// cover overhead. If the active grub, the grub list or the landscape is missing, no term is added.
void AINodeMan::AddDoomsdayScore(uint32_t uLevel, AINodeScore& rScore, float& rTotal, float fOwnStrength,
                                 float fEnemyStrength) const
{
    const Grub* pActive = GetActiveGrub();
    GrubMan* pGrubs = GrubMan::GetInstance();
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    if (!pActive || !pGrubs || !pLand)
        return;
    const int32_t nAlliance = AllianceOf(pActive);
    uint32_t uAllies = 0;
    uint32_t uCovered = 0;
    // The active grub isn't skipped, so it counts as one of its own allies, both in the number and
    // in the cover.
    for (uint32_t u = 0; u < pGrubs->GetNumGrubs(); ++u)
    {
        Grub* pGrub = pGrubs->FindGrub(int32_t(u));
        if (!pGrub || !pGrub->IsInPlay() || AllianceOf(pGrub) != nAlliance)
            continue;
        ++uAllies;
        float x = 0.0f, y = 0.0f, z = 0.0f;
        pGrub->GetPosition(x, y, z);
        // Anything solid found within 50 units above the grub counts as cover; a negative result
        // means none was found.
        if (pLand->FirstSolidAbove(x, y, 50.0f) >= 0.0f)
            ++uCovered;
    }
    // Without allies or with no strength of our own the ratio is not a
    // number: the term is left out.
    if (!QOR_CHECK(uAllies > 0, "uTotalAllies > 0") || !QOR_CHECK(fOwnStrength > 0.0f, "fTeamStrength > 0"))
        return;
    // With an enemy strength of 200 against 100 and three of four allies covered, the weight is
    // multiplied by 2 * 0.75 = 1.5. With no ally covered the term is zero, however strong the
    // enemy is.
    AddTerm(rScore, rTotal, &AINodeScore::DoomsdayScore,
            GetWeights(uLevel).DoomsdayScore * (fEnemyStrength / fOwnStrength) *
                (static_cast<float>(uCovered) / static_cast<float>(uAllies)));
}

// Charges a shot for using up scarce ammunition. The penalty itself comes from
// AIEquipPriorityList, which is given the ammo left, the sudden death risk, both strengths and the
// team's health total for the round; the level's weight then scales it.
void AINodeMan::AddEquipScore(uint32_t uLevel, AINodeScore& rScore, float& rTotal, int32_t nTeam, int32_t nEquip,
                              float fSuddenDeathRisk, float fOwnStrength, float fEnemyStrength) const
{
    // The field has to start at zero, or the sign check at the end would judge a leftover together
    // with the new value. The check reports but doesn't stop the scoring.
    QOR_CHECK(rScore.LowAmmoPenalty == 0.0f, "AINodeMan::AddEquipScore() - LowAmmoPenalty not reset!");
    const TeamLogic* pTeams = TeamLogic::GetInstance();
    // Without the team logic the ammo is taken as zero.
    const uint32_t uAmmo = pTeams ? pTeams->GetAmmo(nTeam, nEquip) : 0;
    const float fInitial = static_cast<float>(
        MatchSpec::GetRoundTeamHealthTotal(uint32_t(MatchSpec::GetCurrentRoundIndex()), uint32_t(nTeam)));
    const float fPenalty =
        AIEquipPriorityList::GetLowAmmoPenalty(uAmmo, fSuddenDeathRisk, fOwnStrength, fEnemyStrength, fInitial);
    AddTerm(rScore, rTotal, &AINodeScore::LowAmmoPenalty, GetWeights(uLevel).LowAmmoPenalty * fPenalty);
    QOR_CHECK(rScore.LowAmmoPenalty <= 0.0f, "pScore->LowAmmoPenalty <= 0");
}

// Scores the nodes on their surroundings and water danger alone. Sudden death is left out by
// passing a factor of 0.
void AINodeMan::ScoreNodesBasic()
{
    const uint32_t uLevel = GetCurrentLevel();
    for (uint32_t u = 0; u < m_NumNodes; ++u)
    {
        AINode& n = m_aNodes[u];
        // Total and terms are cleared together, since the scoring methods only add. Without this a
        // second pass would pile onto the first.
        n.m_fTotalScore = 0.0f;
        std::memset(&n.m_Utility, 0, sizeof(n.m_Utility));
        AddBasicScore(uLevel, n.m_Utility, n.m_fTotalScore, n.m_Flags, n.m_Outcome, n.m_ProbeGrub, 0.0f);
        AddUnderwaterScore(uLevel, n.m_Utility, n.m_fTotalScore, n.x, n.y);
    }
}

// Scores the nodes by crates, those at the node and those passed on the way to it, less or more
// the water danger at the node itself.
void AINodeMan::ScoreNodesForCrates()
{
    const uint32_t uLevel = GetCurrentLevel();
    for (uint32_t u = 0; u < m_NumNodes; ++u)
    {
        AINode& n = m_aNodes[u];
        n.m_fTotalScore = 0.0f;
        std::memset(&n.m_Utility, 0, sizeof(n.m_Utility));
        AddCrateScore(uLevel, n.m_Utility, n.m_fTotalScore, n.m_Flags);
        AddUnderwaterScore(uLevel, n.m_Utility, n.m_fTotalScore, n.x, n.y);
        // The crates on the way count too, once the grub would pass them;
        // parents have smaller indices, so the walk up ends.
        AINodeScore ancestors = {};
        // The crates on the way are gathered in a scratch score, so they reach the node's total
        // but not its m_Utility. The total can therefore exceed the sum of the recorded terms.
        float fSum = 0.0f;
        // The walk starts at the parent because the node's own flags are already counted. Each
        // ancestor adds for its own flags, so one crate flagged at two nodes of the path counts
        // twice.
        for (int32_t p = n.m_Parent; p >= 0 && uint32_t(p) < u; p = m_aNodes[p].m_Parent)
            AddCrateScore(uLevel, ancestors, fSum, m_aNodes[p].m_Flags);
        // A path sum of zero or less is dropped, so the way to a node can raise its total but not
        // lower it.
        if (fSum > 0.0f)
            n.m_fTotalScore += fSum;
    }
}

// ---- The selected shot, danger, escapes and teammates ----------------------

namespace
{
// Looks up a named value of the grub's class. A missing grub or an unknown name gives 0, which
// makes the reach or height computed from it smaller rather than failing.
float ClassValue(const Grub* pGrub, const char* pszName)
{
    return pGrub ? GrubStats::FindClassValue(pGrub->GetGrubIndex(), pszName, 0.0f) : 0.0f;
}

// Fetches the flat position and drops the depth. The cast lets code holding a const grub call
// GetPosition; the grub must not be null.
void PositionOf(const Grub* pGrub, float* pfX, float* pfY)
{
    float z = 0.0f;
    const_cast<Grub*>(pGrub)->GetPosition(*pfX, *pfY, z);
}

// The physics object a grub stands on (invalid when none).
AvatarHandle StandingOn(const Grub* pGrub)
{
    // The stored handle is used only while the flag says the grub stands on something.
    if (!pGrub || !pGrub->TestB(kGrubB_StandingOnPayload))
        return AvatarHandle();
    return pGrub->GetData().m_StandingOn;
}

// A body's half width: its box's, else its circle's radius.
float HalfWidthOf(const AvatarHandle& h)
{
    // A width of 0 is what tells FindObjectOverGrub that there is no object to measure from.
    if (!h.IsValid())
        return 0.0f;
    const PhysicsAvatar& a = h.GetAvatar();
    return a.m_vHalfExtents.x > 0.0f ? a.m_vHalfExtents.x : a.m_fRadius;
}

// The items whose blast reaches the places around their impact.
bool IsBlastItem(int32_t nEquip)
{
    // A selected shot with an item not in this list marks no nodes in MarkNodesNearSelectedShot.
    switch (nEquip)
    {
    case kEquip_Bazooka:
    case kEquip_HomingMissile:
    case kEquip_Grenade:
    case kEquip_ClusterBomb:
    case kEquip_ScatterBomb:
    case kEquip_MegaGrenade:
    case kEquip_PetrolBomb:
    case kEquip_NapalmStrike:
    case kEquip_Mine:
    case kEquip_Dynamite:
    case kEquip_AirStrike:
        return true;
    default:
        return false;
    }
}

// Clears what the scoring methods add to and leaves the node's flags alone, so marks set by
// MarkNodesNearSelectedShot before the loop survive it.
void ZeroNode(AINode& n)
{
    n.m_fTotalScore = 0.0f;
    std::memset(&n.m_Utility, 0, sizeof(n.m_Utility));
}
} // namespace

// Keeps a copy, so the caller's shot needn't outlive the call. Null forgets the earlier shot and
// resets the copy to its defaults.
void AINodeMan::SetSelectedShot(const AISelectedShot* pShot)
{
    m_bHasSelectedShot = pShot != nullptr;
    m_SelectedShot = pShot ? *pShot : AISelectedShot();
}

// Flags the nodes within reach of the selected shot's end point. It has to run before
// AddBasicScore reads the flag, and it only sets flags: a node marked for an earlier shot isn't
// unmarked here.
void AINodeMan::MarkNodesNearSelectedShot()
{
    const AISelectedShot* pShot = GetSelectedShot();
    // The score is tested as "not greater than zero", which also turns away a value that is not a
    // number.
    if (!pShot || !IsBlastItem(pShot->m_nEquip) || !(pShot->m_fFirstScore > 0.0f))
        return;
    // The blast's reach and a grub's width, with a margin.
    const float r = (pShot->m_fExpRange + ClassValue(GetActiveGrub(), "CollisionBoxWidth")) * 1.1f;
    // With a blast range of 50 and a grub 10 wide the reach is 60 * 1.1 = 66. Squares are compared
    // below, which saves a root for each node.
    for (uint32_t u = 0; u < m_NumNodes; ++u)
    {
        AINode& n = m_aNodes[u];
        const float dx = n.x - pShot->m_fEndX;
        const float dy = n.y - pShot->m_fEndY;
        if (dx * dx + dy * dy <= r * r)
            n.m_Flags |= AIVicinity::kNearShot;
    }
}

// Adds the danger from two sources: the selected shot's own blast and the hazards recorded in the
// influence map. Both can apply to one place, since they go to different terms.
void AINodeMan::AddDangerScore(uint32_t uLevel, AINodeScore& rScore, float& rTotal, float x, float y) const
{
    const AINodeScore& w = GetWeights(uLevel);
    if (const AISelectedShot* pShot = GetSelectedShot(); pShot && pShot->m_bExplosive)
    {
        // The risk falls evenly from the full weight at the end point to nothing at twice the
        // blast range. With a range of 50, a place 25 away gets 0.75 of the weight and one 100
        // away gets none.
        const float R = 2.0f * pShot->m_fExpRange;
        const float dx = x - pShot->m_fEndX;
        const float dy = y - pShot->m_fEndY;
        const float d = std::sqrt(dx * dx + dy * dy);
        // Testing R first keeps a shot with no range from dividing by zero.
        if (R > 0.0f && d < R)
            AddTerm(rScore, rTotal, &AINodeScore::ExplosionRiskScore, w.ExplosionRiskScore * (1.0f - d / R));
    }
    // Danger the map knows of where the grub's feet would be.
    const AIInfluenceMap* pMap = AIInfluenceMap::GetInstance();
    if (!pMap)
        return;
    const uint8_t v =
        pMap->GetValue(x, y - ClassValue(GetActiveGrub(), "CollisionBoxHeight"), AIInfluence::kLayer_DangerRead);
    // The layer is read as percent: a value of 50 adds half the weight.
    if (v > 0)
        AddTerm(rScore, rTotal, &AINodeScore::GrenadeTrapRiskScore,
                w.GrenadeTrapRiskScore * static_cast<float>(v) / 100.0f);
}

// A flat bonus that looks at what the active grub stands on now, not at the destination, so it is
// the same for every place it could escape to.
void AINodeMan::AddPObjEscapeScore(uint32_t uLevel, AINodeScore& rScore, float& rTotal) const
{
    if (StandingOn(GetActiveGrub()).IsValid())
        AddTerm(rScore, rTotal, &AINodeScore::PObjEscapeScore, GetWeights(uLevel).PObjEscapeScore);
}

// Adds a term for each teammate near a place, then cuts the total if the place is on the edge of a
// drop. The cut hits everything gathered in rTotal so far, so this must be the last scoring call
// for a place.
void AINodeMan::AddTeammateScore(uint32_t uLevel, AINodeScore& rScore, float& rTotal, float x, float y) const
{
    const Grub* pActive = GetActiveGrub();
    GrubMan* pGrubs = GrubMan::GetInstance();
    if (pActive && pGrubs)
    {
        const int32_t nAlliance = AllianceOf(pActive);
        for (uint32_t u = 0; u < pGrubs->GetNumGrubs(); ++u)
        {
            Grub* pGrub = pGrubs->FindGrub(int32_t(u));
            if (!pGrub || pGrub == pActive || !pGrub->IsInPlay() || AllianceOf(pGrub) != nAlliance)
                continue;
            float gx = 0.0f, gy = 0.0f;
            PositionOf(pGrub, &gx, &gy);
            // The weight is added once per teammate within 60 units, so three of them count three
            // times. Comparing squares avoids the root.
            if ((gx - x) * (gx - x) + (gy - y) * (gy - y) <= 60.0f * 60.0f)
                AddTerm(rScore, rTotal, &AINodeScore::CloseToTeammateScore,
                        GetWeights(uLevel).CloseToTeammateScore);
        }
    }
    // Over thin land or water, a place much higher than the ground beside
    // it is the edge of a drop: it keeps only a tenth of what it is worth.
    const AIInfluenceMap* pMap = AIInfluenceMap::GetInstance();
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    if (!pLand)
        return;
    // A missing map reads as 0 and so counts as thin land, which leaves the decision to the
    // surface test below.
    const bool bThin = (pMap ? pMap->GetValue(x, y - 40.0f, AIInfluence::kLayer_Blurred) : 0) < 90;
    const bool bWater = pTurn && y - 40.0f < pTurn->GetWaterLevel();
    if (!bThin && !bWater)
        return;
    // The ground is probed 25 units to each side; a drop on one side is enough.
    const float fLeft = pLand->FindSurface(x - 25.0f, y, 384.0f);
    const float fRight = pLand->FindSurface(x + 25.0f, y, 384.0f);
    // At a height of 200 with ground at 160 on the left, the difference of 40 exceeds 30 and a
    // total of 50 becomes 5. A negative total is left alone, since a tenth of it would make a bad
    // place look better. The terms in rScore aren't cut.
    if ((y - fLeft > 30.0f || y - fRight > 30.0f) && rTotal > 0.0f)
        rTotal *= 0.1f;
}

// Hands back the middle of the object to escape from and one over its half width. Both stay 0 when
// there is no active grub or no object, and the caller relies on that.
void AINodeMan::FindObjectOverGrub(float* pfX, float* pfInvHalfWidth) const
{
    *pfX = 0.0f;
    *pfInvHalfWidth = 0.0f;
    const Grub* pActive = GetActiveGrub();
    if (!pActive)
        return;
    // An object the grub stands on is preferred; the space above is searched only when there is
    // none.
    AvatarHandle object = StandingOn(pActive);
    PhysicsMan* pPhysics = PhysicsMan::GetInstance();
    if (!object.IsValid() && pPhysics)
    {
        float x = 0.0f, y = 0.0f;
        PositionOf(pActive, &x, &y);
        const uint32_t uSensor = Postmaster_GetSensorId("LocationExplorer");
        const int32_t nObject = Postmaster_FindCategory("LocationExplorer", "Object");
        RayCastResult hit;
        // The ray runs from 40 units above the grub's position to just over its box, and the mask
        // lets it meet only the "Object" category. If that category isn't registered the index is
        // negative and no ray is cast, since it couldn't form a mask bit.
        if (nObject >= 0 &&
            pPhysics->RayCast({x, y + 40.0f}, {x, y + ClassValue(pActive, "CollisionBoxHeight") + 1.0f}, uSensor,
                              1u << (uint32_t(nObject) & 31), &hit) >= 0.0f)
            object = hit.m_Avatar;
    }
    const float fHalf = HalfWidthOf(object);
    // Stops before the division when no object was found or it has no width. Past this point the
    // handle is known to be valid.
    if (!(fHalf > 0.0f))
        return;
    *pfX = object.GetPosition().x;
    *pfInvHalfWidth = 1.0f / fHalf;
}

// Scores the nodes for getting away from the object found by FindObjectOverGrub, along with
// surroundings and water.
void AINodeMan::ScoreNodesForObjectEscape()
{
    const uint32_t uLevel = GetCurrentLevel();
    const float w = GetWeights(uLevel).UnderObjectScore;
    float fObjectX = 0.0f, k = 0.0f;
    // Found once, since it depends on the active grub and not on the node. With the middle at 100
    // and a half width of 20, k is 0.05: a node at 110 gets half the weight, one at 120 none and
    // one at 140 minus the full weight. With no object k is 0 and each node gets the full weight.
    FindObjectOverGrub(&fObjectX, &k);
    for (uint32_t u = 0; u < m_NumNodes; ++u)
    {
        AINode& n = m_aNodes[u];
        // The object being escaped is no reason to avoid a place.
        n.m_Flags &= ~AIVicinity::kObject;
        // Only the score is reset; the flag cleared above stays cleared after this pass.
        ZeroNode(n);
        AddBasicScore(uLevel, n.m_Utility, n.m_fTotalScore, n.m_Flags, n.m_Outcome, n.m_ProbeGrub, 0.0f);
        AddUnderwaterScore(uLevel, n.m_Utility, n.m_fTotalScore, n.x, n.y);
        // Full weight under the object's middle (or with none), less
        // towards its edges and beyond.
        AddTerm(n.m_Utility, n.m_fTotalScore, &AINodeScore::UnderObjectScore,
                w * (1.0f - std::fabs(fObjectX - n.x) * k));
    }
}

// Scores the nodes by danger and water only, then keeps the first node's values as the gains of a
// retreat.
void AINodeMan::ScoreNodesForDanger()
{
    MarkNodesNearSelectedShot();
    const uint32_t uLevel = GetCurrentLevel();
    for (uint32_t u = 0; u < m_NumNodes; ++u)
    {
        AINode& n = m_aNodes[u];
        ZeroNode(n);
        AddDangerScore(uLevel, n.m_Utility, n.m_fTotalScore, n.x, n.y);
        AddUnderwaterScore(uLevel, n.m_Utility, n.m_fTotalScore, n.x, n.y);
    }
    // Cleared before the node count is tested, so that an empty node set doesn't keep the gains of
    // an earlier pass.
    m_afRetreatGains[0] = m_afRetreatGains[1] = 0.0f;
    if (m_NumNodes > 0)
    {
        const AINodeScore& r = m_aNodes[0].m_Utility;
        // The first gain joins blast and trap risk, the second holds the water term alone, so the
        // two causes for retreat can be told apart.
        m_afRetreatGains[0] = r.ExplosionRiskScore + r.GrenadeTrapRiskScore;
        m_afRetreatGains[1] = r.UnderwaterScore;
    }
}

// Scores the nodes with all the general terms together: surroundings, cover, danger, crates and
// water. Unlike ScoreNodesForCrates, it counts only the crates flagged at the node itself.
void AINodeMan::ScoreNodesFull()
{
    MarkNodesNearSelectedShot();
    const uint32_t uLevel = GetCurrentLevel();
    float fGrubY = 0.0f;
    if (const Grub* pActive = GetActiveGrub())
    {
        float x = 0.0f;
        PositionOf(pActive, &x, &fGrubY);
    }
    else if (m_NumNodes > 0)
        fGrubY = m_aNodes[0].y;
    // The risk at the grub's present height is the base that every node is compared with. Without
    // an active grub the first node's height stands for it, and with no nodes either the height is
    // 0 and the loop does nothing.
    const float fRiskNow = AIRisk::GetSuddenDeathRisk(fGrubY);
    for (uint32_t u = 0; u < m_NumNodes; ++u)
    {
        AINode& n = m_aNodes[u];
        ZeroNode(n);
        // Nodes are charged for the change in risk, not for the risk itself.
        const float fFactor = AIRisk::SuddenDeathChange(fRiskNow, AIRisk::GetSuddenDeathRisk(n.y));
        AddBasicScore(uLevel, n.m_Utility, n.m_fTotalScore, n.m_Flags, n.m_Outcome, n.m_ProbeGrub, fFactor);
        AddOverheadCover(uLevel, n.m_Utility, n.m_fTotalScore, n.x, n.y);
        AddDangerScore(uLevel, n.m_Utility, n.m_fTotalScore, n.x, n.y);
        AddCrateScore(uLevel, n.m_Utility, n.m_fTotalScore, n.m_Flags);
        AddUnderwaterScore(uLevel, n.m_Utility, n.m_fTotalScore, n.x, n.y);
    }
}

// Scores switching to another grub. A grub that is neither settled nor standing on an object adds
// nothing to the total, unless a target is close and in view.
void AINodeMan::AddGrubSelectScore(uint32_t uLevel, AINodeScore& rScore, float& rTotal, int32_t nGrub,
                                   bool bTargetInSightWithin100) const
{
    const float w = GetWeights(uLevel).GrubSelectScore;
    GrubMan* pGrubs = GrubMan::GetInstance();
    Grub* pGrub = pGrubs ? pGrubs->FindGrub(nGrub) : nullptr;
    float b = 0.0f;
    // A grub that is not moving can be played at once; one the computer
    // has chosen before counts less.
    if (pGrub && (StandingOn(pGrub).IsValid() || (pGrub->GetAvatar().IsValid() && pGrub->GetAvatar().TestSettleState())))
        b = 1.0f - GetGrubValue(uint32_t(nGrub)) / 100.0f;
    // A close target overrides both the movement test and the earlier choices.
    if (bTargetInSightWithin100)
        b = 1.0f;
    // The field records the full weight while the total takes the scaled one. A settled grub with
    // a stored value of 30 has b = 0.7, so 0.7 of the weight reaches the total.
    rScore.GrubSelectScore += w;
    rTotal += w * b;
}

void AINodeMan::AddNewVisibleTargetScore(uint32_t uLevel, AINodeScore& rScore, float& rTotal, bool bNodeSeesTarget,
                                         bool bTargetFromPlace, float fDistanceFromPlace) const
{
    // There is nothing new to see if a target was in view already, or if the place shows none.
    if (bNodeSeesTarget || !bTargetFromPlace)
        return;
    // The worth grows with the distance to the target: 100 units give half the weight, 200 the
    // full weight and 400 twice the weight.
    AddTerm(rScore, rTotal, &AINodeScore::NewVisibleTargetScore,
            GetWeights(uLevel).NewVisibleTargetScore * fDistanceFromPlace / 200.0f);
}

// ---- Utilities -----------------------------------------------------------

void AINodeMan::ScoreUtility(AIShot& rShot)
{
    // The terms below are added to whatever is in the shot, so its total must arrive at zero.
    QOR_CHECK(rShot.fTotalScore == 0.0f, "AINodeMan::ScoreUtility() - fTotalScore not reset!");
    const uint32_t uLevel = GetCurrentLevel();
    rShot.m_uCPUCharacter = uLevel;
    // These references let the scoring methods write straight into the shot; nothing has to be
    // copied back at the end.
    AINodeScore& rScore = rShot.m_UtilityScore;
    float& rTotal = rShot.fTotalScore;
    const float fDestX = rShot.m_afTargetPosition[0];
    const float fDestY = rShot.m_afTargetPosition[1];

    uint32_t uProbeFlags = 0;
    int32_t nProbeGrub = -1;
    // The destination need not be a node, so its surroundings are probed here instead of being
    // read from stored flags.
    ProbeVicinity(fDestX, fDestY, &uProbeFlags, &nProbeGrub);

    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    const BaseRoundStats* pRound = BaseRoundStats::GetInstance();
    const int32_t nTeam = pTurn ? pTurn->GetTeamIndex() : 0;
    float fOwn = 0.0f, fEnemy = 0.0f;
    // Own strength is the health of the team on turn; the other figure sums all the remaining
    // teams.
    if (pRound)
        for (uint32_t t = 0; t < MatchSpec::GetNumTeams(); ++t)
            (int32_t(t) == nTeam ? fOwn : fEnemy) += static_cast<float>(pRound->GetTeamHealth(int32_t(t)));
    const float fInitial = static_cast<float>(
        MatchSpec::GetRoundTeamHealthTotal(uint32_t(MatchSpec::GetCurrentRoundIndex()), uint32_t(nTeam)));
    // Reports bad strengths but carries on. AddDoomsdayScore makes its own check before it
    // divides.
    QOR_CHECK(fOwn > 0.0f && fInitial > 0.0f, "AINodeMan::ScoreUtility() - Team strength error!");

    Grub* pActive = GetActiveGrub();
    // Without an active grub the present place is set equal to the destination, so both ends of
    // the comparisons below match.
    float fGrubX = fDestX, fGrubY = fDestY;
    if (pActive)
        PositionOf(pActive, &fGrubX, &fGrubY);
    const float fRiskNow = AIRisk::GetSuddenDeathRisk(fGrubY);
    const float fRiskThere = AIRisk::GetSuddenDeathRisk(fDestY);
    const float fDrowningNow = GetDrowningDanger(fGrubX, fGrubY);
    const float fDrowningThere = GetDrowningDanger(fDestX, fDestY);

    AddBasicScore(uLevel, rScore, rTotal, uProbeFlags, kOutcome_None, nProbeGrub,
                  AIRisk::SuddenDeathChange(fRiskNow, fRiskThere));
    // The flags are joined before scoring, so a crate type noted both by the shot and by the probe
    // counts once.
    AddCrateScore(uLevel, rScore, rTotal, rShot.m_uCrateFlags | uProbeFlags);
    AddEquipScore(uLevel, rScore, rTotal, nTeam, rShot.EquipID, fRiskThere, fOwn, fEnemy);

    // Sight: a place that brings a target into view is worth more only
    // when the node the grub leaves from has none in view.
    const AIShotMan* pShots = AIShotMan::GetInstance();
    // The firing position stands in when the shot has no valid node.
    float fNodeX = rShot.m_afFiringPosition[0], fNodeY = rShot.m_afFiringPosition[1];
    if (rShot.m_Node >= 0 && uint32_t(rShot.m_Node) < m_NumNodes)
    {
        fNodeX = m_aNodes[rShot.m_Node].x;
        fNodeY = m_aNodes[rShot.m_Node].y;
    }
    float fDistance = 0.0f;
    const bool bNodeSees = pShots && pShots->FindVisibleTarget(fNodeX, fNodeY, nullptr);
    // The destination is asked only when the node sees nothing. Otherwise the distance stays 0,
    // and AddNewVisibleTargetScore returns before using it.
    const bool bPlaceSees = pShots && !bNodeSees && pShots->FindVisibleTarget(fDestX, fDestY, &fDistance);
    AddNewVisibleTargetScore(uLevel, rScore, rTotal, bNodeSees, bPlaceSees, fDistance);

    const AINodeScore& w = GetWeights(uLevel);
    // The terms above hold for every utility; these belong to single items. An item without a case
    // keeps just the general score.
    switch (rShot.EquipID)
    {
    case kEquip_BlowTorch:
    case kEquip_Girder:
    case kEquip_PneumaticDrill:
        AddDarksideScore(uLevel, rScore, rTotal, rShot.m_Node, fDestX, fDestY, rShot.m_uDarksideCount);
        break;
    case kEquip_Doomsday:
        AddDoomsdayScore(uLevel, rScore, rTotal, fOwn, fEnemy);
        break;
    case kEquip_Teleport:
        AddTerm(rScore, rTotal, &AINodeScore::WaterEscapeScore,
                w.WaterEscapeScore * AIRisk::WaterEscapeChange(fDrowningNow, fDrowningThere));
        AddPObjEscapeScore(uLevel, rScore, rTotal);
        // Last in this case because it may cut the whole total to a tenth, the escape terms
        // included.
        AddTeammateScore(uLevel, rScore, rTotal, fDestX, fDestY);
        break;
    case kEquip_PassTurn:
        AddOverheadCover(uLevel, rScore, rTotal, fDestX, fDestY);
        break;
    case kEquip_GrubSelect:
    {
        // The grub to switch to counts fully when a target is close and in
        // view from where it stands.
        const Grub* pTarget = rShot.m_pTargetGrub;
        bool bClose = false;
        if (pTarget && pShots)
        {
            float x = 0.0f, y = 0.0f, d = 0.0f;
            PositionOf(pTarget, &x, &y);
            // The distance is read only after a target was found.
            bClose = pShots->FindVisibleTarget(x, y, &d) && d < 100.0f;
        }
        AddGrubSelectScore(uLevel, rScore, rTotal, pTarget ? pTarget->GetGrubIndex() : -1, bClose);
        break;
    }
    // Compares the present danger with none at all, as though plugging the hole ended it; the
    // destination's own danger plays no part in this term.
    case kEquip_PlugHole:
        AddTerm(rScore, rTotal, &AINodeScore::WaterEscapeScore,
                w.WaterEscapeScore * AIRisk::WaterEscapeChange(fDrowningNow, 0.0f));
        break;
    default:
        break;
    }
}

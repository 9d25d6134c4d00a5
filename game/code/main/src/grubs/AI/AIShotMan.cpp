/*
 * Keeps the books of the shot search and does its aiming arithmetic: it lists the targets, solves
 * or spoils a shot's aim, files scored shots and picks the one to play. ClearShots empties the
 * tables, RecordShot fills them, and RecomputeBounds must follow a change to the good shots
 * because the next filing and the choice rely on its indices. ChooseShot ends in SelectShot, which
 * passes the landing place on. Random numbers come from the influence map's generator, so the
 * number and order of the draws shape later decisions.
 */
#include "grubs/AI/AIShotMan.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "grubs/AI/AIInfluenceMap.h"
#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubMan.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/framework/EquipData.h"
#include "landscape/BaseLandscape.h"
#include "script/ScriptUtils.h"
#include "xbase/XDebug.h"
#include "xmath/XMath.h"

namespace
{
constexpr float kPi = 3.14159265358979f;
constexpr float kDegreesToRadians = kPi / 180.0f;
constexpr float kRadiansToDegrees = 180.0f / kPi;

// A number of the item's tweak datum ("Gadget.<key>", "Payload.<key>");
// false after a report, leaving the value as it was.
bool ReadItem(int32_t EquipID, const char* pszPath, float* pf)
{
    const Script::Datum* pDatum = EquipData::GetDatum(EquipID);
    // The datum is tested first, so an item without one is reported and ToNumber is not called for
    // it.
    return QOR_CHECK(pDatum && XSUCCEEDED(Script::ToNumber(pDatum, pszPath, pf)), "XSUCCEEDED(Result)");
}

float Square(float f) { return f * f; }
} // namespace

// ---- AIShot -------------------------------------------------------------------

void AIShot::Clear()
{
    // The zero fill also sets fTotalScore to 0, which RecordShot accepts as an entry to overwrite.
    // The item is set afterwards because IsEmpty looks at nothing else.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    EquipID = kEquip_Nothing;
}

bool AIShot::IsEmpty() const { return EquipID == kEquip_Nothing; }

// ---- Construction -------------------------------------------------------------

AIShotMan* AIShotMan::c_pTheInstance = nullptr;
// NextShotNumber counts up before it answers, so the first candidate gets number 1.
uint32_t AIShotMan::s_uShotCounter = 0;

AIShotMan::AIShotMan()
{
    AICpuCharacter Characters{};
    AIWeights::LoadCpuCharacterFile(&Characters);
    // One field less than the record holds is copied: the last one, FriendlyHits, is an integer
    // count and no weight, and keeps its initial 0.
    for (uint32_t u = 0; u < AIWeights::kNumLevels; ++u)
        std::memcpy(m_CPUScore[u].Fields(), Characters.m_aafShot[u], sizeof(float) * (AIWeights::kShotFields - 1));
    Register();
}

AIShotMan::AIShotMan(const AIShotScore aWeights[AIWeights::kNumLevels])
{
    for (uint32_t u = 0; u < AIWeights::kNumLevels; ++u)
        m_CPUScore[u] = aWeights[u];
    Register();
}

// Both constructors end here, after the weights are in place. A second instance is reported and
// does not take over the global pointer.
void AIShotMan::Register()
{
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0"))
        c_pTheInstance = this;
    m_CurrentShot.Clear();
    ClearShots();
}

AIShotMan::~AIShotMan()
{
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

const AIShotScore& AIShotMan::GetWeights(uint32_t uLevel) const
{
    // A level outside the table falls back to the normal one. Callers pass m_uCPUCharacter
    // straight from a shot record, so the index is bounded here.
    return m_CPUScore[uLevel < AIWeights::kNumLevels ? uLevel : AIWeights::kNormalLevel];
}

// ---- Targets ------------------------------------------------------------------

bool AIShotMan::IsEnemy(const Grub* pA, const Grub* pB)
{
    if (!pA || !pB)
        return false;
    // Alliances are compared, not teams: a grub of another team in the same alliance is no enemy.
    return MatchSpec::GetTeamAlliance(uint32_t(pA->GetTeamIndex())) !=
           MatchSpec::GetTeamAlliance(uint32_t(pB->GetTeamIndex()));
}

bool AIShotMan::FindTargets(const Grub* pOwnGrub)
{
    // The list is rebuilt from nothing and holds copies of the positions. It goes stale when a
    // grub moves or dies, so it has to be built again for a new turn.
    m_NumTargets = 0;
    GrubMan* pGrubs = GrubMan::GetInstance();
    if (!QOR_CHECK(pGrubs != nullptr, "AIShotMan::FindTargets() - No team logic!"))
        return false;
    for (uint32_t u = 0; u < pGrubs->GetNumGrubs(); ++u)
    {
        Grub* pGrub = pGrubs->FindGrub(int32_t(u));
        if (!QOR_CHECK(pGrub != nullptr, "AIShotMan::FindTargets() - No grub!"))
            continue;
        if (pGrub->IsSurrendered() || !pGrub->IsInPlay() || pGrub->GetHealth() == 0 ||
            pGrub->IsInState(kGrubState_Drowning) || !IsEnemy(pOwnGrub, pGrub))
            continue;
        // A full list ends the search quietly, before AddTarget would report the 27th target.
        if (m_NumTargets >= kMaxTargets)
            break;
        float x = 0.0f, y = 0.0f, z = 0.0f;
        pGrub->GetPosition(x, y, z);
        AddTarget(pGrub, x, y);
    }
    return m_NumTargets > 0;
}

void AIShotMan::AddTarget(Grub* pGrub, float x, float y)
{
    if (!QOR_CHECK(m_NumTargets < kMaxTargets, "m_NumTargets < kMaxTargets"))
        return;
    // The final 0 leaves the target unmarked until SetTargetMarked is called.
    m_aTargets[m_NumTargets++] = Target{pGrub, x, y, 0};
}

const AIShotMan::Target* AIShotMan::GetTarget(uint32_t uTarget) const
{
    if (!QOR_CHECK(uTarget < m_NumTargets, "AIShotMan::GetTargetPosition() - Invalid Target Id!"))
        return nullptr;
    // The pointer leads into the list itself, so it must not be kept across a new FindTargets.
    return &m_aTargets[uTarget];
}

void AIShotMan::GetTargetPosition(uint32_t uTarget, float* pfX, float* pfY) const
{
    // With an invalid index the caller's two values stay as they were, so they need a start value.
    if (const Target* p = GetTarget(uTarget))
    {
        *pfX = p->x;
        *pfY = p->y;
    }
}

int32_t AIShotMan::GetTargetGrubIndex(uint32_t uTarget) const
{
    const Target* p = GetTarget(uTarget);
    // A target listed by hand may have no grub; it answers -1 like an invalid index.
    return p && p->m_pGrub ? p->m_pGrub->GetGrubIndex() : -1;
}

void AIShotMan::SetTargetMarked(uint32_t uTarget, bool bMarked)
{
    if (uTarget < m_NumTargets)
        m_aTargets[uTarget].m_bMarked = bMarked ? 1 : 0;
}

bool AIShotMan::FindVisibleTarget(float x, float y, float* pfDistance) const
{
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    // List order decides, not distance: a far target listed early wins over a near one listed
    // later.
    for (uint32_t u = 0; u < m_NumTargets; ++u)
    {
        const Target& t = m_aTargets[u];
        // LineHit takes the end point by pointer, so it gets a local copy and the stored target
        // cannot be altered. Without a landscape nothing blocks the line and the first target
        // counts as visible.
        LandVector To{t.x, t.y, 0.0f};
        if (pLand && pLand->LineHit(LandVector{x, y, 0.0f}, &To))
            continue;
        if (pfDistance)
            *pfDistance = std::sqrt(Square(t.x - x) + Square(t.y - y));
        return true;
    }
    return false;
}

// ---- Filing -------------------------------------------------------------------

void AIShotMan::ClearShots()
{
    for (AIShot& r : m_aGoodShots)
        r.Clear();
    m_BestBadShot.Clear();
    m_BestSacrificialShot.Clear();
    m_uWorstIndex = 0;
    m_uBestIndex = 0;
    m_uNumGoodShots = 0;
    m_uSelectedIndex = 0;
    // The pointer is emptied before sharing, so that the node store drops the old shot instead of
    // weighing its blast again.
    m_pSelectedShot = nullptr;
    ShareSelectedShot();
}

void AIShotMan::RecomputeBounds()
{
    // The worst is the lowest score (the first of equal ones) once the
    // table is full, the next free entry before; the best the highest
    // filled entry (the first of equal ones).
    uint32_t uWorst = 0;
    uint32_t uBest = 0;
    bool bBest = false;
    for (uint32_t u = 0; u < kMaxGoodShots; ++u)
    {
        if (m_aGoodShots[u].fTotalScore < m_aGoodShots[uWorst].fTotalScore)
            uWorst = u;
        // Until bBest is set, uBest is just a start value, so the first filled entry is taken
        // whatever its score. An empty table leaves the best index at 0.
        if (!m_aGoodShots[u].IsEmpty() && (!bBest || m_aGoodShots[u].fTotalScore > m_aGoodShots[uBest].fTotalScore))
        {
            uBest = u;
            bBest = true;
        }
    }
    // With three shots filed the index is 3, the place for the fourth; with ten it is the entry a
    // better shot pushes out.
    m_uWorstIndex = m_uNumGoodShots < kMaxGoodShots ? m_uNumGoodShots : uWorst;
    m_uBestIndex = uBest;
}

// The classes are tried in a fixed order: bad, pass turn, sacrificial, good. A shot its class
// refuses is not offered to the next one, so a shot of score 4 that hurts friends is handled as a
// bad shot and not as a sacrificial one.
bool AIShotMan::RecordShot(const AIShot& rShot)
{
    const float fScore = rShot.fTotalScore;
    if (rShot.EquipID != kEquip_PassTurn && fScore <= kBadShotScore)
    {
        // A bad shot is kept only as the fall-back; a shotgun's second shot
        // may have to be fired whatever it does.
        const bool bBetter = m_BestBadShot.IsEmpty() || fScore > m_BestBadShot.fTotalScore;
        const bool bSecondShotgun = m_nShotPhase == kSecondShot && rShot.EquipID == kEquip_Shotgun;
        if (bBetter && (fScore > 0.0f || bSecondShotgun))
        {
            m_BestBadShot = rShot;
            return true;
        }
        return false;
    }
    if (rShot.EquipID == kEquip_PassTurn)
    {
        // A pass turn competes for entry 0 alone. It is kept when that entry is empty or holds a
        // pass turn with a lower score, and refused when a real shot is there.
        AIShot& rFirst = m_aGoodShots[0];
        if (!(rFirst.IsEmpty() || rFirst.EquipID == kEquip_PassTurn))
            return false;
        if (!rFirst.IsEmpty() && !(fScore > rFirst.fTotalScore))
            return false;
        rFirst = rShot;
        m_uNumGoodShots = 1;
        RecomputeBounds();
        return true;
    }
    // Both conditions must hold: one friendly hit with a penalty of -25 is sacrificial, while a
    // penalty of exactly -20 lets the shot go on to the good ones.
    if (rShot.WeaponScoreDetails.FriendlyHits >= 1 && rShot.WeaponScoreDetails.FriendlyGrubPenalty < kSacrificialPenalty)
    {
        if (rShot.WeaponScoreDetails.FriendlyGrubPenalty < m_BestSacrificialShot.WeaponScoreDetails.FriendlyGrubPenalty)
        {
            m_BestSacrificialShot = rShot;
            return true;
        }
        return false;
    }
    AIShot& rWorst = m_aGoodShots[m_uWorstIndex];
    // The entry is the one the last RecomputeBounds named. In a full table whose lowest score is
    // 12, another 12 is refused and 12.5 takes the place.
    if (!(fScore > rWorst.fTotalScore || rWorst.fTotalScore == 0.0f))
        return false;
    if (m_uNumGoodShots < kMaxGoodShots)
        ++m_uNumGoodShots;
    rWorst = rShot;
    RecomputeBounds();
    return true;
}

bool AIShotMan::HasNoShot() const
{
    return m_uNumGoodShots == 0 && m_BestBadShot.IsEmpty() && m_BestSacrificialShot.IsEmpty();
}

void AIShotMan::SelectShot(uint32_t uIndex)
{
    // The limit is the size of the table, not the number of filled entries, so an empty entry can
    // be selected. A larger index is reported and becomes 0.
    if (!QOR_CHECK(uIndex < kMaxGoodShots, "uIndex < kMaxGoodShots"))
        uIndex = 0;
    m_uSelectedIndex = uIndex;
    // This points into the table and is no copy: filing another shot into the entry changes the
    // selected shot too.
    m_pSelectedShot = &m_aGoodShots[uIndex];
    ShareSelectedShot();
}

void AIShotMan::ChooseShot(uint32_t uMode)
{
    // The draw is taken only where it is used, so that the stream of the
    // computer player's numbers does not depend on the table's state.
    const bool bDraws = uMode != 1 && m_uNumGoodShots > 0 &&
                        !(m_uNumGoodShots == 1 && m_aGoodShots[0].EquipID == kEquip_PassTurn);
    ChooseShot(uMode, bDraws ? GetRandomFraction() : 0.0f);
}

void AIShotMan::ChooseShot(uint32_t uMode, float fRandom)
{
    QOR_CHECK(!HasNoShot(), "bloody shotgun!");
    // SelectShot can name nothing but table entries, so a fall-back shot is first copied into
    // entry 0, over a pass turn if one is there. Without a fall-back a filed pass turn stays and
    // is played.
    if (m_uNumGoodShots == 0 || (m_uNumGoodShots == 1 && m_aGoodShots[0].EquipID == kEquip_PassTurn))
    {
        if (!m_BestSacrificialShot.IsEmpty())
            m_aGoodShots[0] = m_BestSacrificialShot;
        else if (!m_BestBadShot.IsEmpty())
            m_aGoodShots[0] = m_BestBadShot;
        m_uNumGoodShots = 1;
        RecomputeBounds();
        SelectShot(0);
    }
    else if (uMode == 1)
        SelectShot(m_uBestIndex);
    else
    {
        const uint32_t uFilled = std::min(m_uNumGoodShots, kMaxGoodShots);
        for (uint32_t u = 0; u < uFilled; ++u)
            m_auSortOrder[u] = u;
        // Highest score first; equal scores keep table order, so the pick
        // does not depend on the sort's internals.
        std::stable_sort(m_auSortOrder, m_auSortOrder + uFilled, [this](uint32_t a, uint32_t b) {
            return m_aGoodShots[a].fTotalScore > m_aGoodShots[b].fTotalScore;
        });
        // Position 0 is the best shot, and a higher range lies nearer to it. With ten shots, a
        // range of 0.8 to 1 and a fraction of 0.5, fRange is 0.9 and the position 0.1 x 9 = 0.9,
        // cut to 0. A fraction of 0 gives 0.2 x 9 = 1.8, the second best.
        const AIShotScore& w = GetWeights(m_uCpuLevel);
        const float fRange = w.MinShotScoreRange + (w.MaxShotScoreRange - w.MinShotScoreRange) * fRandom;
        // A range outside [0, 1] would point outside the table (a weight
        // above 1 gives a negative position): the position is clamped.
        const float fPosition = (1.0f - fRange) * static_cast<float>(uFilled - 1);
        int64_t nChosen = static_cast<int64_t>(fPosition);
        QOR_CHECK(nChosen >= 0 && nChosen < int64_t(uFilled), "uChosenIndex>=0 && uChosenIndex<m_uNumGoodShots");
        nChosen = std::clamp<int64_t>(nChosen, 0, int64_t(uFilled) - 1);
        SelectShot(m_auSortOrder[nChosen]);
    }
    QOR_CHECK(m_pSelectedShot && m_pSelectedShot->EquipID != kEquip_Nothing,
              "m_pSelectedShot->EquipID!=kEquip_Nothing");
}

void AIShotMan::ApplyPowerError(AIShot& rShot)
{
    const AIShotScore& w = GetWeights(rShot.m_uCPUCharacter);
    // The other overload makes the same test; here it comes before the draws, so a weak shot uses
    // up no random numbers.
    if (rShot.fPower < w.MaxPowerError)
        return;
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    // Past a path of 300 the error is the full maximum and needs no fraction, so none is drawn.
    // The sign is drawn in either case.
    const float fRandom = rShot.m_fPathLength <= 300.0f ? GetRandomFraction() : 0.0f;
    const float fSign = GetRandomFraction();
    ApplyPowerError(rShot, fRandom, fSign, pLand && pLand->IsSolidOutside());
}

void AIShotMan::ApplyPowerError(AIShot& rShot, float fRandom, float fSign, bool bCavern) const
{
    const AIShotScore& w = GetWeights(rShot.m_uCPUCharacter);
    const float fMax = w.MaxPowerError;
    const float fMin = w.MinPowerError;
    // With weights in order the error is at most fMax, so a shot that passes this test cannot be
    // pushed below zero power.
    if (rShot.fPower < fMax)
        return;
    float fError = 0.0f;
    switch (rShot.EquipID)
    {
    // These items keep an error of 0, so their power stays exactly as it was found.
    case kEquip_Grenade:
    case kEquip_ClusterBomb:
    case kEquip_Shotgun:
    case kEquip_Kamikaze:
    case kEquip_ClimbingRope:
    case kEquip_WaterBomb:
        break;
    default:
    {
        const char* pszMin = "m_CPUScore[uCPUCharacter].MinPowerError >= 0";
        const char* pszMax = "m_CPUScore[uCPUCharacter].MaxPowerError >= 0";
        const char* pszOrder = "m_CPUScore[uCPUCharacter].MaxPowerError >= m_CPUScore[uCPUCharacter].MinPowerError";
        QOR_CHECK_TEXT(fMin >= 0.0f, pszMin);
        QOR_CHECK_TEXT(fMax >= 0.0f, pszMax);
        QOR_CHECK_TEXT(fMax >= fMin, pszOrder);
        // The error grows with the path but not from below fMin. With 0.02 to 0.1 and a fraction
        // of 0.5, a path of 150 gives 0.5 x 0.06 = 0.03; a path of 30 gives 0.006, raised to 0.02.
        if (rShot.m_fPathLength <= 300.0f)
            fError = std::max(fMin, (rShot.m_fPathLength / 300.0f) * (fMin + (fMax - fMin) * fRandom));
        else
            fError = fMax;
        break;
    }
    }
    // Under a closed roof the error shortens the shot whatever the sign draw says.
    if (fSign < 0.5f || bCavern)
        fError = -fError;
    rShot.fPower += fError;
}

float AIShotMan::GetAverageGoodScore() const
{
    const uint32_t uFilled = std::min(m_uNumGoodShots, kMaxGoodShots);
    if (uFilled == 0)
        return 0.0f;
    float fSum = 0.0f;
    for (uint32_t u = 0; u < uFilled; ++u)
        fSum += m_aGoodShots[u].fTotalScore;
    return fSum / static_cast<float>(uFilled);
}

// While the table still has room, the worst index names the next place to file, so this is that
// entry's score and not the lowest filed one.
float AIShotMan::GetLowestGoodScore() const { return m_aGoodShots[m_uWorstIndex].fTotalScore; }

float AIShotMan::GetEarlyStopChance() const
{
    if (m_uNumGoodShots < kMaxGoodShots)
        return 0.0f;
    // One entry below 10 is enough to keep the search going.
    for (const AIShot& r : m_aGoodShots)
        if (r.fTotalScore < 10.0f)
            return 0.0f;
    const AIShot& rFirst = m_aGoodShots[0];
    if (rFirst.IsEmpty())
        return 0.0f;
    const float fSkill = GetWeights(rFirst.m_uCPUCharacter).Skill;
    // A skill of 0 or less has no meaning here (it would divide by 0 or
    // turn the chance negative): no early stop.
    if (!QOR_CHECK(fSkill > 0.0f, "Skill > 0") || fSkill >= 1.0f)
        return 0.0f;
    // A lower skill gives up sooner: an average of 100 gives 0.2 at skill 0.5 and 0.4 at skill
    // 0.25. The cap of 0.9 leaves some chance to go on, and a skill of 1 or more has already
    // answered 0.
    return std::min(0.9f, GetAverageGoodScore() / (fSkill * 1000.0f));
}

float AIShotMan::GetTimeOut() const { return GetWeights(m_uCpuLevel).TimeOut; }

// ---- Aim ----------------------------------------------------------------------

bool AIShotMan::GetBallistics(int32_t EquipID, Ballistics* pOut)
{
    // ReadItem leaves a value alone when it fails, so these stand in for a missing entry: full
    // gravity and no wind.
    float fGravityFactor = 1.0f, fWindFactor = 0.0f, fMass = 0.0f;
    bool bOk = ReadItem(EquipID, "Payload.GravityFactor", &fGravityFactor);
    // The read stands before the && so that it still happens, and is reported, after an earlier
    // one has failed.
    bOk = ReadItem(EquipID, "Payload.WindFactor", &fWindFactor) && bOk;
    bOk = ReadItem(EquipID, "Payload.Mass", &fMass) && bOk;
    bOk = ReadItem(EquipID, "Gadget.MinShotPower", &pOut->m_fMinPower) && bOk;
    bOk = ReadItem(EquipID, "Gadget.MaxShotPower", &pOut->m_fMaxPower) && bOk;
    // Outside a round there is no gravity factor to ask for, so gravity is 0.
    const float fGravity = MatchSpec::GetCurrentRoundIndex() >= 0 ? MatchSpec::GetCurrentRoundGravityFactor() : 0.0f;
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    pOut->m_fGravity = fGravity * fGravityFactor;
    pOut->m_fWind = (pTurn ? pTurn->GetWind() : 0.0f) * 150.0f * fWindFactor;
    return bOk;
}

bool AIShotMan::SolveShotPower()
{
    Ballistics B;
    // A power range left at its default of 0 to 0 is turned down by the solver's range test.
    GetBallistics(m_CurrentShot.EquipID, &B);
    return SolveShotPower(B, m_CurrentShot);
}

bool AIShotMan::SolveShotPower(const Ballistics& rB, AIShot& rShot)
{
    const float G = rB.m_fGravity;
    const float W = rB.m_fWind;
    const float dx = rShot.m_afTargetPosition[0] - rShot.m_afFiringPosition[0];
    const float dy = rShot.m_afTargetPosition[1] - rShot.m_afFiringPosition[1];
    // The launch direction: horizontal part towards the facing side,
    // vertical part up for angles from straight up, down for negative ones.
    const float fAim = rShot.fAimAngle;
    // The angle is turned into one from the horizontal: an aim of 30 becomes 60 up, an aim of -30
    // becomes 60 down.
    const float a = fAim >= 0.0f ? 90.0f - fAim : -90.0f - fAim;
    float s = 0.0f, c = 0.0f;
    XMath::SinCos(a * kDegreesToRadians, &s, &c);
    if (rShot.m_Facing == 0)
        c = -c;
    float vx = 0.0f, vy = 0.0f;
    if ((rShot.m_Facing == 0 || rShot.m_Facing == 1) && c != 0.0f)
    {
        // The flight obeys dx = vx t + W t² / 2 and dy = vy t + G t² / 2 with vy = k vx. Taking
        // out vx leaves dy - k dx = (G - k W) t² / 2, which gives the time. With G = -100, no
        // wind, an aim of 45 and a level target 100 away, t² is 2 and the speed comes out as 100.
        const float k = s / c;
        const float fDenominator = G - k * W;
        if (fDenominator == 0.0f)
            return false;
        const float t2 = 2.0f * (dy - k * dx) / fDenominator;
        // The negated comparison turns away NaN as well as negative times, and zero would divide
        // by zero below.
        if (!(t2 >= 0.0f) || t2 == 0.0f)
            return false;
        const float t = std::sqrt(t2);
        vx = (dx - W * t2 / 2.0f) / t;
        vy = k * vx;
    }
    else
    {
        // Straight up or down: the wind alone carries it across, which
        // fixes the flight time; the vertical speed follows from it.
        if (W == 0.0f)
            return false;
        // With no launch speed across, dx = W t² / 2. A wind blowing away from the target makes
        // this negative, and there is no solution.
        const float t2 = 2.0f * dx / W;
        if (!(t2 > 0.0f))
            return false;
        const float t = std::sqrt(t2);
        vx = 0.0f;
        vy = (dy - G * t2 / 2.0f) / t;
    }
    // The slope k is the same for a direction and its opposite, so the solution may fly backwards
    // along the aim line. Changing the facing and the angle's sign together names that opposite
    // direction: right at 30 becomes left at -30.
    if ((c < 0.0f && vx > 0.0f) || (c > 0.0f && vx < 0.0f))
        rShot.m_Facing = rShot.m_Facing == 0 ? 1u : 0u;
    if ((s < 0.0f && vy > 0.0f) || (s > 0.0f && vy < 0.0f))
        rShot.fAimAngle = -rShot.fAimAngle;
    const float fSpeed = std::sqrt(vx * vx + vy * vy);
    // The last condition keeps the division below from meeting an empty power range.
    if (fSpeed < rB.m_fMinPower || fSpeed > rB.m_fMaxPower || rB.m_fMaxPower <= rB.m_fMinPower)
        return false;
    // A speed of 100 in a range of 50 to 150 is a power of 0.5.
    rShot.fPower = (fSpeed - rB.m_fMinPower) / (rB.m_fMaxPower - rB.m_fMinPower);
    return true;
}

bool AIShotMan::GetWedge(int32_t EquipID, float* pfMin, float* pfMax)
{
    bool bOk = ReadItem(EquipID, "Gadget.AimAngleHelper.Wedges.Wedge0.Min", pfMin);
    return ReadItem(EquipID, "Gadget.AimAngleHelper.Wedges.Wedge0.Max", pfMax) && bOk;
}

bool AIShotMan::AimDirect(AIShot& rShot) const
{
    // If the wedge cannot be read these limits stay and accept an angle of any size up to 180.
    float fMin = 0.0f, fMax = 180.0f;
    GetWedge(rShot.EquipID, &fMin, &fMax);
    return AimDirect(rShot, fMin, fMax);
}

bool AIShotMan::AimDirect(AIShot& rShot, float fMin, float fMax)
{
    const float dx = rShot.m_afTargetPosition[0] - rShot.m_afFiringPosition[0];
    const float dy = rShot.m_afTargetPosition[1] - rShot.m_afFiringPosition[1];
    // A target straight above or below counts as lying to the left.
    rShot.m_Facing = dx > 0.0f ? 1u : 0u;
    // Straight above or below the line has no slope: it is the vertical.
    const float a = dx != 0.0f ? std::atan(dy / dx) * kRadiansToDegrees : (dy >= 0.0f ? 90.0f : -90.0f);
    float fAngle = 0.0f;
    if (a >= 0.0f)
        fAngle = dy >= 0.0f ? 90.0f - a : a + 90.0f;
    else
        fAngle = dy >= 0.0f ? -90.0f - a : a - 90.0f;
    rShot.fAimAngle = fAngle;
    QOR_CHECK(fAngle >= -181.0f && fAngle <= 181.0f, "(pShot->fAimAngle >= -181.0f) && (pShot->fAimAngle <= 181.0f)");
    // The angle's size is measured from straight up: 45 for a target equally far up and across,
    // 135 for one equally far down and across. Squaring drops the sign, so one wedge serves both
    // sides.
    return Square(fMin) <= Square(fAngle) && Square(fAngle) <= Square(fMax);
}

void AIShotMan::PickWedgeAngle(AIShot& rShot)
{
    // An unreadable wedge leaves 0 to 0 and so an angle of 0; the random number is drawn all the
    // same.
    float fMin = 0.0f, fMax = 0.0f;
    GetWedge(rShot.EquipID, &fMin, &fMax);
    rShot.m_Facing = rShot.m_afTargetPosition[0] - rShot.m_afFiringPosition[0] > 0.0f ? 1u : 0u;
    rShot.fAimAngle = fMin + (fMax - fMin) * GetRandomFraction();
}

float AIShotMan::GetRandomInRange(float a, float b) { return a + (b - a) * GetRandomFraction(); }

float AIShotMan::GetRandomFraction()
{
    AIInfluenceMap* pMap = AIInfluenceMap::GetInstance();
    return pMap ? pMap->GetRandomFloat() : 0.0f;
}

uint32_t AIShotMan::GetRandom()
{
    AIInfluenceMap* pMap = AIInfluenceMap::GetInstance();
    return pMap ? pMap->GetRandom() : 0u;
}

// ---- Pieces of the scoring ------------------------------------------------------

float AIShotMan::GetLongShotFactor(float fPathLength)
{
    if (fPathLength > 1000.0f)
        return 1.0f;
    // A path of 700 gives 0.5. The pieces meet at 0 for 400 and at 1 for 1000, so the factor has
    // no jump.
    if (fPathLength > 400.0f)
        return (fPathLength - 400.0f) / 600.0f;
    return 0.0f;
}

float AIShotMan::GetBombletOffset(uint32_t j, uint32_t n, float fSpacing)
{
    // n is unsigned, so n - 1 would wrap round to a huge count for no bomblets.
    if (n == 0)
        return 0.0f;
    // Four bomblets 10 apart land at -15, -5, 5 and 15; a single one lands at 0.
    return static_cast<float>(j) * fSpacing - static_cast<float>(n - 1) * fSpacing / 2.0f;
}

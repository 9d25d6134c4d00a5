/*
 * Turns weights, stock and the state of the match into a table of drawable items, then draws from
 * it at random without putting items back. Build has to run first: it filters the items of a
 * Situation, shrinks their weights by GetLowAmmoPenalty and fills m_aEntries, which GetNextEquip
 * and Forbid then change until the next Build. Weights come from the first mood row, random
 * numbers from the influence map's generator.
 */
#include "grubs/AI/AIEquipPriorityList.h"

#include <cstring>

#include "grubs/AI/AIInfluenceMap.h"
#include "grubs/AI/AIRisk.h"
#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubMan.h"
#include "grubs/Match/MatchFlowHooks.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/Stats/BaseRoundStats.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "xbase/XDebug.h"

AIEquipPriorityList* AIEquipPriorityList::c_pTheInstance = nullptr;

// The first object registered stays the instance: a second one is reported and works on its own
// tables, unseen by GetInstance.
void AIEquipPriorityList::Register()
{
    if (QOR_CHECK((c_pTheInstance == nullptr) && "AIEquipPriorityList already instanced!",
                  "(c_pTheInstance == 0) && \"AIEquipPriorityList already instanced!\""))
        c_pTheInstance = this;
}

AIEquipPriorityList::AIEquipPriorityList()
{
    Register();
    AIWeights::LoadPriorityWeightsFile(m_aafWeights);
    AIWeights::LoadTestsPerWeaponFile(m_afTests);
}

AIEquipPriorityList::AIEquipPriorityList(const float aafWeights[AIWeights::kNumMoods][kEquip_Max],
                                         const float afTests[kEquip_Max])
{
    Register();
    std::memcpy(m_aafWeights, aafWeights, sizeof(m_aafWeights));
    std::memcpy(m_afTests, afTests, sizeof(m_afTests));
}

AIEquipPriorityList::~AIEquipPriorityList()
{
    QOR_CHECK(c_pTheInstance != nullptr, "c_pTheInstance != 0");
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

float AIEquipPriorityList::GetWeight(int32_t nEquipID) const
{
    return nEquipID >= 0 && nEquipID < kEquip_Max ? m_aafWeights[0][nEquipID] : 0.0f;
}

float AIEquipPriorityList::GetNumTests(int32_t nEquipID) const
{
    if (!QOR_CHECK(nEquipID >= 0 && nEquipID < kEquip_Max, "(0 <= EquipID) && (EquipID < kEquip_Max)"))
        return 0.0f;
    return m_afTests[nEquipID];
}

// Starts from (10 - ammo) / 10, so 0.9 with one left and 0.8 with two, and multiplies it down for
// each reason to spend. With one left, no risk, 150 health of an initial 300 and 75 on the other
// side: 0.9 * 0.5 * 0.5 = 0.225, so Build keeps about three quarters of the weight.
float AIEquipPriorityList::GetLowAmmoPenalty(uint32_t uAmmo, float fRisk, float fTeam, float fOther, float fInitial)
{
    // Three or more left (255 is unlimited) are no reason to hold back.
    if (uAmmo > 2)
        return 0.0f;
    // Single precision throughout: a weight of 100 with one left comes to
    // 10, as the tables were tuned (double precision would give 9).
    const float fBase = static_cast<float>(10 - static_cast<int32_t>(uAmmo)) / 10.0f;
    QOR_CHECK((fRisk >= 0.0f) && (fRisk <= 1.0f),
              "(fSuddenDeathRisk >= 0) && (fSuddenDeathRisk <= 1) && \"AIEquipPriorityList::GetLowAmmoPenalty() - "
              "SuddenDeathRisk out of range\"");
    float p = (1.0f - fRisk) * fBase;
    // A team strength of 0 would make the ratios below infinite or NaN,
    // and a NaN weight turns into any number as an unsigned: the term is
    // skipped instead.
    if (QOR_CHECK(fInitial > 0.0f, "fInitialStrength > 0"))
    {
        // Only a loss of health lowers the penalty: a team above its initial strength has a ratio
        // over 1, which would raise it.
        const float fRatio = fTeam / fInitial;
        if (QOR_CHECK(fRatio > 0.0f, "fRatio > 0") && fRatio < 1.0f)
            p *= fRatio;
    }
    if (fOther < fTeam && QOR_CHECK(fTeam > 0.0f, "fTeamStrength > 0"))
        p *= fOther / fTeam;
    QOR_CHECK((p >= 0.0f) && (p <= 1.0f), "(fPenalty >= 0) && (fPenalty <= 1) && \"AIEquipPriorityList::"
                                          "GetLowAmmoPenalty() - penalty out of range\"");
    return p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p);
}

float AIEquipPriorityList::GetLowAmmoPenalty(uint32_t uAmmo, float fRisk, float fTeam, float fOther)
{
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    const uint32_t uTeam = pTurn ? pTurn->GetTeamIndex() : 0;
    const float fInitial = static_cast<float>(
        MatchSpec::GetRoundTeamHealthTotal(static_cast<uint32_t>(MatchSpec::GetCurrentRoundIndex()), uTeam));
    return GetLowAmmoPenalty(uAmmo, fRisk, fTeam, fOther, fInitial);
}

// Resets the output first, so a false return leaves every stock at 0 and Build() makes an empty
// list from it.
bool AIEquipPriorityList::GatherSituation(Situation* pOut)
{
    *pOut = Situation();
    const BaseTurnStats* pTurn = BaseTurnStats::GetInstance();
    const BaseRoundStats* pRound = BaseRoundStats::GetInstance();
    if (!pTurn || !pRound)
        return false;
    const int32_t nTeam = static_cast<int32_t>(pTurn->GetTeamIndex());
    for (uint32_t t = 0; t < MatchSpec::GetNumTeams(); ++t)
    {
        const float f = static_cast<float>(pRound->GetTeamHealth(static_cast<int32_t>(t)));
        (static_cast<int32_t>(t) == nTeam ? pOut->m_fTeamStrength : pOut->m_fOtherStrength) += f;
    }
    pOut->m_fInitialStrength = static_cast<float>(MatchSpec::GetRoundTeamHealthTotal(
        static_cast<uint32_t>(MatchSpec::GetCurrentRoundIndex()), static_cast<uint32_t>(nTeam)));
    float x = 0.0f, y = 0.0f, z = 0.0f;
    GrubMan* pGrubs = GrubMan::GetInstance();
    if (Grub* pGrub = pGrubs ? pGrubs->GetGrubByIndex(static_cast<int32_t>(pTurn->GetGrubIndex())) : nullptr)
        pGrub->GetPosition(x, y, z);
    pOut->m_fSuddenDeathRisk = AIRisk::GetSuddenDeathRisk(y);
    pOut->m_bCavern = MatchSpec::GetActiveRoundSolidOutsideMap();
    const TeamLogic* pTeams = TeamLogic::GetInstance();
    for (int32_t e = 0; e < kEquip_Max; ++e)
    {
        pOut->m_auAmmo[e] = pTeams ? pTeams->GetAmmo(nTeam, e) : 0;
        pOut->m_auDelay[e] = pTeams ? pTeams->GetDelay(nTeam, e) : 0;
        // The cave rule is read only where it matters.
        pOut->m_abCanHoldInCave[e] = !pOut->m_bCavern || pOut->m_auAmmo[e] == 0 || GetMatchFlowHooks().CanHoldInCave(e);
    }
    return true;
}

void AIEquipPriorityList::Build()
{
    Situation s;
    GatherSituation(&s);
    Build(s);
}

void AIEquipPriorityList::Build(const Situation& s)
{
    m_uCount = 0;
    QOR_CHECK((s.m_fTeamStrength > 0.0f) && "AIEquipPriorityList::GetScoreBonus() - Team strength error!",
              "(fTeamStrength > 0) && \"AIEquipPriorityList::GetScoreBonus() - Team strength error!\"");
    for (int32_t e = 0; e < kEquip_Max; ++e)
    {
        if (s.m_bCavern && !s.m_abCanHoldInCave[e])
            continue;
        const uint32_t uAmmo = s.m_auAmmo[e];
        if (uAmmo == 0 || s.m_auDelay[e] != 0)
            continue;
        const float fWeight = m_aafWeights[0][e];
        // A negative or NaN weight fails the comparison and becomes 0, because converting it to
        // unsigned would be undefined.
        uint32_t w = fWeight > 0.0f ? static_cast<uint32_t>(fWeight) : 0;
        const float fPenalty =
            GetLowAmmoPenalty(uAmmo, s.m_fSuddenDeathRisk, s.m_fTeamStrength, s.m_fOtherStrength, s.m_fInitialStrength);
        // Truncation can drop an item altogether: a weight of 9 at a penalty of 0.9 gives 0.9, so
        // 0, while 10 gives 1 and stays.
        w = static_cast<uint32_t>(static_cast<float>(w) * (1.0f - fPenalty));
        if (w == 0)
            continue;
        QOR_CHECK((e != kEquip_PassTurn) && (e != kEquip_Surrender),
                  "(EquipID != kEquip_PassTurn) && (EquipID != kEquip_Surrender)");
        m_aEntries[m_uCount++] = Entry{e, w};
    }
    m_fFillRatio = static_cast<float>(m_uCount) / static_cast<float>(kEquip_Max);
}

// Walks the running total of the weights until it passes a random number below their sum. With
// weights 10, 30 and 60, r = 10 skips the first entry (10 <= 10) and takes the second (40 > 10),
// so each entry owns as many values of r as its weight. When it returns true, the id is left
// untouched.
bool AIEquipPriorityList::GetNextEquip(int32_t* pEquipID)
{
    uint32_t uSum = 0;
    for (uint32_t i = 0; i < m_uCount; ++i)
        uSum += m_aEntries[i].m_Weight;
    if (m_uCount == 0 || uSum == 0)
        return true;
    AIInfluenceMap* pMap = AIInfluenceMap::GetInstance();
    // No map means r = 0, which takes the first entry with a weight above 0.
    const uint32_t r = (pMap ? pMap->GetRandom() : 0u) % uSum;
    uint32_t uTotal = 0;
    for (uint32_t i = 0; i < m_uCount; ++i)
    {
        uTotal += m_aEntries[i].m_Weight;
        if (uTotal <= r)
            continue;
        *pEquipID = m_aEntries[i].m_EquipID;
        // The last entry fills the gap, so the order changes but the table stays dense for the
        // next draw.
        m_aEntries[i] = m_aEntries[m_uCount - 1];
        --m_uCount;
        return false;
    }
    return true;
}

// A weight of 0 adds nothing to the running total, so the draw passes over the entry; once only
// such entries remain, the sum is 0 and GetNextEquip reports the list as empty.
void AIEquipPriorityList::Forbid(int32_t nEquipID)
{
    for (uint32_t i = 0; i < m_uCount; ++i)
        if (m_aEntries[i].m_EquipID == nEquipID)
            m_aEntries[i].m_Weight = 0;
}

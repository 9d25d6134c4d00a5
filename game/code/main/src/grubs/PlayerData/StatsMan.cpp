/*
 * Gathers counters for the running turn, adds them to one record per grub, and turns those records
 * into ranked awards and display lines. AddToTurn fills the turn record, AddTurnToGrub adds it to
 * a grub, ComputeAwards reads the grub records, and BuildAwardLines runs ComputeAwards before it
 * writes text. Adding the turn record does not clear it, so ClearTurn must run between turns.
 * Award ids are positions in the tables below, and some are used as plain numbers further down, so
 * a table can't be reordered alone.
 */
#include "grubs/PlayerData/StatsMan.h"

#include <algorithm>
#include <cstring>

#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/TeamColours.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/Stats/StatsIds.h"
#include "grubs/framework/GameUnit.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(StatsMan, BaseManager, XEntityClass, &CLSID_StatsMan, &g_GameUnit)

StatsMan* StatsMan::c_pTheInstance = nullptr;

namespace
{
using Values = uint32_t[StatsRecord::kNumValues];

enum Kind
{
    kMost,
    kFewest
};

// A grub award: its value over one grub's counters (false: the grub takes
// no part), whether the most or the fewest wins, and its weight.
struct GrubAwardRule
{
    const char* pszText;
    // False leaves *puValue unwritten and shuts the grub out of the award. The two rules that
    // divide return it for a zero divisor. Division drops the fraction: c[0] of 100 over c[2] of 3
    // gives 33.
    bool (*pfnValue)(const Values& c, uint32_t* puValue);
    Kind eKind;
    float fWeight;
};

template <uint32_t N>
bool Counter(const Values& c, uint32_t* pu)
{
    *pu = c[N];
    return true;
}

// Counter arithmetic is unsigned and wraps, as the counters are.
const GrubAwardRule c_GrubAwards[StatsMan::kNumGrubAwards] = {
    {"Stat.Grub.Match", [](const Values& c, uint32_t* pu) { *pu = c[4] * (c[1] - c[12]) * (c[0] - c[7]); return true; },
     kMost, 0.1f},
    {"Stat.Grub.BestShot", [](const Values& c, uint32_t* pu) { *pu = c[11] * c[10]; return true; }, kMost, 1.0f},
    {"Stat.Grub.Boring", &Counter<6>, kMost, 1.0f},
    {"Stat.Grub.Entertaining", [](const Values& c, uint32_t* pu) { *pu = c[1] + c[13] + c[9] + c[8] + c[2]; return true; },
     kMost, 1.0f},
    {"Stat.Grub.BigSpender", [](const Values& c, uint32_t* pu) { *pu = c[13] + c[8]; return true; }, kMost, 3.0f},
    {"Stat.Grub.Strategic", &Counter<5>, kMost, 1.0f},
    {"Stat.Grub.Useless", &Counter<4>, kFewest, 1.0f},
    {"Stat.Grub.Accurate", [](const Values& c, uint32_t* pu) { return c[2] > 0 && (*pu = c[0] / c[2], true); }, kMost,
     1.0f},
    {"Stat.Grub.LeastPopular", &Counter<7>, kMost, 1.0f},
    {"Stat.Grub.Survivor", &Counter<4>, kMost, 1.0f},
    {"Stat.Grub.Acrobat", &Counter<9>, kMost, 30.0f},
    {"Stat.Grub.Diver", &Counter<15>, kMost, 10.0f},
    {"Stat.Grub.HighFlyer", &Counter<14>, kMost, 100.0f},
    {"Stat.Grub.Coward", [](const Values& c, uint32_t* pu) { return c[16] > 0 && (*pu = (c[4] / c[16]) * c[3], true); },
     kMost, 1.0f},
    {"Stat.Grub.Darkside", [](const Values& c, uint32_t* pu) { *pu = c[5] * c[6]; return true; }, kMost, 1.0f},
    {"Stat.Grub.Liability", &Counter<12>, kMost, 200.0f},
    {"Stat.Grub.Medic", &Counter<13>, kMost, 4.0f},
};

// The position is the award id, the column of aSums in ComputeAwards and the index into
// c_TeamAwardKinds, so all three must keep one order.
const char* const c_TeamAwardTexts[StatsMan::kNumTeamAwards] = {"Stat.Team.Boring", "Stat.Team.Exciting",
                                                                 "Stat.Team.Strategic", "Stat.Team.Useless",
                                                                 "Stat.Team.Accurate"};
const Kind c_TeamAwardKinds[StatsMan::kNumTeamAwards] = {kMost, kMost, kMost, kFewest, kMost};

// The holder kNone marks an award nobody has, which ComputeAwards leaves out of the sorted lists.
// Starting at value 0 means a most award needs at least 1 to be won.
constexpr StatsMan::Award c_Cleared = {0, StatsMan::kNone, StatsMan::kNone, 0, 0};

// Strict both ways, so a tie keeps the holder found first: with 40 and 40 the second grub changes
// nothing.
bool Beats(Kind eKind, uint32_t uValue, uint32_t uCurrent)
{
    return eKind == kMost ? uValue > uCurrent : uValue < uCurrent;
}

uint32_t Score(uint32_t uValue, float fWeight)
{
    if (uValue == StatsMan::kFewestStart)
        return StatsMan::kFewestStart;
    // Worked out in single precision; a product past the counter range
    // stays at its top instead of wrapping.
    const float f = static_cast<float>(uValue) * fWeight;
    // 2^32 is exact in a float while 0xFFFFFFFF is not, and casting a float outside the integer's
    // range is undefined, so the test comes before the cast. The cast drops the fraction: 25 at
    // weight 0.1 gives 2.
    return f >= 4294967296.0f ? 0xFFFFFFFFu : static_cast<uint32_t>(f);
}
} // namespace

StatsMan::StatsMan()
{
    std::memset(static_cast<void*>(&m_Ld), 0, sizeof(m_Ld));
    ClearAwards();
    std::memcpy(m_SortedGrubAwards, m_GrubAwards, sizeof(m_GrubAwards));
    std::memcpy(m_SortedTeamAwards, m_TeamAwards, sizeof(m_TeamAwards));
    QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0");
    c_pTheInstance = this;
    m_pPreviousHooks = SetStatsMan(this);
}

StatsMan::~StatsMan()
{
    // Puts the earlier hooks back only while this object is still the installed one, so hooks set
    // later are not displaced.
    if (&GetStatsMan() == this)
        SetStatsMan(m_pPreviousHooks);
    QOR_CHECK(c_pTheInstance != nullptr, "c_pTheInstance != 0");
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

void StatsMan::Initialise()
{
    ClearAwards();
    std::memset(static_cast<void*>(&m_Ld), 0, sizeof(m_Ld));
}

// Writes 1224 bytes of counters, then the base class's data from offset 1224; pDest must have room
// for all 1225 bytes. LoadData reads the same layout, so the two must change together.
uint32_t StatsMan::SaveData(uint8_t* pDest)
{
    std::memcpy(pDest, &m_Ld, sizeof(m_Ld));
    TaskObject::SaveData(pDest + sizeof(m_Ld));
    return kSnapshotSize;
}

uint32_t StatsMan::LoadData(const uint8_t* pSource)
{
    std::memcpy(static_cast<void*>(&m_Ld), pSource, sizeof(m_Ld));
    TaskObject::LoadData(pSource + sizeof(m_Ld));
    return kSnapshotSize;
}

void StatsMan::AddToTurn(uint32_t uIndex, uint32_t uAmount)
{
    if (!QOR_CHECK(uIndex < uint32_t(StatsRecord::kNumValues), "(0 <= nIndex) && (nIndex < size)"))
        return;
    // The turn's seconds used are set once, when the retreat starts.
    if (uIndex == kCounter_TimeUsed)
        m_Ld.m_TurnRecord.m_Values[uIndex] = uAmount;
    else
        m_Ld.m_TurnRecord.m_Values[uIndex] += uAmount;
}

void StatsMan::ClearTurn() { std::memset(&m_Ld.m_TurnRecord, 0, sizeof(m_Ld.m_TurnRecord)); }

void StatsMan::AddTurnToGrub(int32_t nSlot)
{
    if (!PropertyDetail::CheckIndex(nSlot, kNumGrubs))
        return;
    StatsRecord r = m_Ld.m_GrubRecords.Get(nSlot);
    r.Add(m_Ld.m_TurnRecord);
    m_Ld.m_GrubRecords.Set(nSlot, r);
}

// Adds only the seconds and leaves the turn's other counters out. AddTurnToGrub adds the seconds
// as well, so calling both for one turn counts them twice.
void StatsMan::AddTurnSecondsToGrub(int32_t nSlot)
{
    if (!PropertyDetail::CheckIndex(nSlot, kNumGrubs))
        return;
    StatsRecord r = m_Ld.m_GrubRecords.Get(nSlot);
    r.m_Values[kCounter_TimeUsed] += m_Ld.m_TurnRecord.m_Values[kCounter_TimeUsed];
    m_Ld.m_GrubRecords.Set(nSlot, r);
}

const char* StatsMan::GetGrubAwardText(uint32_t uId) { return uId < kNumGrubAwards ? c_GrubAwards[uId].pszText : ""; }
const char* StatsMan::GetTeamAwardText(uint32_t uId) { return uId < kNumTeamAwards ? c_TeamAwardTexts[uId] : ""; }

void StatsMan::ClearAwards()
{
    for (Award& r : m_GrubAwards)
        r = c_Cleared;
    for (Award& r : m_TeamAwards)
        r = c_Cleared;
    // The two fewest awards start near the top of the range, because no unsigned value is less
    // than the 0 the others start from.
    m_TeamAwards[3].m_Value = kFewestStart;
    m_GrubAwards[6].m_Value = kFewestStart;
}

// Pass i inserts entry i into the descending run before it: scores 1, 2, 3 become 2, 1, 3 after
// the second pass and 3, 2, 1 after the third. j has to start at 0; from i + 1 the same comparison
// would sort lowest first.
void StatsMan::SortAwards(Award* pAwards, uint32_t uCount)
{
    // Every pair both ways: entries of equal score are never exchanged, so
    // their order is the one this procedure leaves.
    for (uint32_t i = 0; i < uCount; ++i)
        for (uint32_t j = 0; j < uCount; ++j)
            if (pAwards[j].m_Score < pAwards[i].m_Score)
            {
                const Award t = pAwards[i];
                pAwards[i] = pAwards[j];
                pAwards[j] = t;
            }
}

// Starts from cleared awards, so it can be run repeatedly. Only the grub records count: what the
// running turn has gathered is left out until it is added to a grub.
void StatsMan::ComputeAwards()
{
    ClearAwards();
    const TeamLogic* pTeams = TeamLogic::GetInstance();
    const uint32_t uTeams = std::min<uint32_t>(MatchSpec::GetNumTeams(), 4);
    for (uint32_t t = 0; t < uTeams; ++t)
        for (uint32_t g = 0; g < MatchSpec::GetTeamNumGrubs(t); ++g)
        {
            const int32_t nSlot = pTeams ? pTeams->GetGrubIdent(int32_t(t), int32_t(g)) : -1;
            // A grub the team logic does not know has no record.
            if (nSlot < 0 || nSlot >= kNumGrubs)
                continue;
            const Values& c = m_Ld.m_GrubRecords.Get(nSlot).m_Values;
            for (uint32_t id = 0; id < kNumGrubAwards; ++id)
            {
                uint32_t uValue = 0;
                if (c_GrubAwards[id].pfnValue(c, &uValue) &&
                    Beats(c_GrubAwards[id].eKind, uValue, m_GrubAwards[id].m_Value))
                    m_GrubAwards[id] = {0, id, uint32_t(nSlot), uValue, 0};
            }
        }
    uint32_t aSums[4][kNumTeamAwards] = {};
    for (int32_t s = 0; s < kNumGrubs && pTeams; ++s)
    {
        const int32_t nTeam = pTeams->GetGrubTeam(s);
        if (nTeam < 0 || nTeam >= 4)
            continue;
        const Values& c = m_Ld.m_GrubRecords.Get(s).m_Values;
        uint32_t* pSum = aSums[nTeam];
        pSum[0] += c[6] + c[3];
        // Multiplied for each grub and then summed. Grubs with counters 2, 1, 3 and 4, 2, 1 give 6
        // + 8 = 14, not the product of the team's totals.
        pSum[1] += c[0] * c[1] * c[2];
        pSum[2] += c[5];
        pSum[3] += c[4];
        if (c[2] > 0)
            pSum[4] += c[0] / c[2];
    }
    // A sum of 0 can't win a most award but can win the fewest: sums of 30 and 0 for id 3 give it
    // to the second team.
    for (uint32_t t = 0; t < uTeams; ++t)
        for (uint32_t id = 0; id < kNumTeamAwards; ++id)
            if (Beats(c_TeamAwardKinds[id], aSums[t][id], m_TeamAwards[id].m_Value))
                m_TeamAwards[id] = {1, id, t, aSums[t][id], 0};

    // One grub or team does not get two awards that contradict each other.
    if (m_GrubAwards[7].m_Holder == m_GrubAwards[6].m_Holder)
        m_GrubAwards[6] = c_Cleared;
    // The losing award is dropped, not passed to the runner-up. Two awards without a holder
    // compare equal too, which only clears an entry nobody holds.
    if (m_GrubAwards[2].m_Holder == m_GrubAwards[0].m_Holder || m_GrubAwards[2].m_Holder == m_GrubAwards[3].m_Holder)
        m_GrubAwards[2] = c_Cleared;
    if (m_TeamAwards[3].m_Holder == m_TeamAwards[4].m_Holder || m_TeamAwards[3].m_Holder == m_TeamAwards[1].m_Holder)
        m_TeamAwards[3] = c_Cleared;
    if (m_TeamAwards[1].m_Holder == m_TeamAwards[0].m_Holder)
        m_TeamAwards[0] = c_Cleared;

    for (uint32_t id = 0; id < kNumGrubAwards; ++id)
        m_GrubAwards[id].m_Score = Score(m_GrubAwards[id].m_Value, c_GrubAwards[id].fWeight);
    for (Award& r : m_TeamAwards)
        r.m_Score = Score(r.m_Value, 1.0f);

    // Packs the held awards to the front. Entries from the count onwards may be left over from an
    // earlier run, so readers of the sorted lists must stay below it.
    m_NumGrubAwards = 0;
    for (const Award& r : m_GrubAwards)
        if (r.m_Holder != kNone)
            m_SortedGrubAwards[m_NumGrubAwards++] = r;
    m_NumTeamAwards = 0;
    for (const Award& r : m_TeamAwards)
        if (r.m_Holder != kNone)
            m_SortedTeamAwards[m_NumTeamAwards++] = r;
    SortAwards(m_SortedGrubAwards, m_NumGrubAwards);
    SortAwards(m_SortedTeamAwards, m_NumTeamAwards);
}

// The lines live in the object and are overwritten by the next call. ppLines may be null when only
// the count is wanted.
uint32_t StatsMan::BuildAwardLines(const Line** ppLines)
{
    ComputeAwards();
    m_NumLines = 0;
    const TeamLogic* pTeams = TeamLogic::GetInstance();
    const uint32_t uGrubLines = std::min(m_NumGrubAwards, kMaxGrubLines);
    for (uint32_t i = 0; i < uGrubLines; ++i)
    {
        const Award& r = m_SortedGrubAwards[i];
        const int32_t nTeam = pTeams ? pTeams->GetGrubTeam(int32_t(r.m_Holder)) : -1;
        const int32_t nUnit = pTeams ? pTeams->GetGrubSlot(int32_t(r.m_Holder)) : -1;
        // The line is taken before the holder's team is tested, so a grub without a team leaves a
        // blank line that still counts.
        Line& rLine = m_Lines[m_NumLines++];
        rLine = Line();
        if (nTeam < 0 || nUnit < 0)
            continue;
        const XString name = MatchSpec::GetTeamGrubDisplayName(uint32_t(nTeam), uint32_t(nUnit));
        rLine.m_Text.SetFromTextIdReplacing(Gui::Hash(c_GrubAwards[r.m_Id].pszText), "GrubName", name);
        uint8_t aRgba[4] = {};
        MatchSpec::GetTeamColour(uint32_t(nTeam), aRgba);
        rLine.m_Colour = aRgba[0];
    }
    const uint32_t uTeamLines = std::min(m_NumTeamAwards, kMaxTeamLines);
    for (uint32_t i = 0; i < uTeamLines; ++i)
    {
        const Award& r = m_SortedTeamAwards[i];
        Line& rLine = m_Lines[m_NumLines++];
        rLine = Line();
        Gui::Text name;
        const XString team = MatchSpec::GetTeamName(r.m_Holder);
        // The team name is either a text id to be looked up or the literal name.
        if (MatchSpec::GetTeamNameIsTextId(r.m_Holder))
            name.SetFromTextId(Gui::Hash(team));
        else
            name = static_cast<const char*>(team);
        rLine.m_Text.SetFromTextIdReplacing(Gui::Hash(c_TeamAwardTexts[r.m_Id]), "TeamName", name);
        uint32_t uColour = MatchSpec::GetTeamColourIndex(r.m_Holder);
        if (!QOR_CHECK(uColour < TeamColours::kTeamColourCount, "uTeamColourIndex < kTeamColourCount"))
            uColour = TeamColours::kTeamColourCount;
        rLine.m_Colour = TeamColours::GetColour(uColour)[0];
    }
    if (ppLines)
        *ppLines = m_Lines;
    return m_NumLines;
}

/*
 * Keeps the choices and the team list of an online game in one shared state that the menus read
 * and write through free functions. UpdateTeams brings the list into line with the rivals in the
 * session: teams of rivals still present stay as they are, the others go, and newcomers get a team
 * with the least used colour. The team, stable and loadout being edited sit in the same state but
 * have their own reset, since Clear leaves them alone. Nothing here locks, so calls must not
 * overlap between threads.
 */
#include "grubs/PlayerData/FeOnlineCache.h"

#include "grubs/Platform/Platform.h"
#include "xbase/XDebug.h"
#include "xplatform/XPlatformServices.h"

namespace
{
constexpr uint32_t kMaxTeams = 4;

struct State
{
    int32_t nGameType = kNetGame_Quick;
    int32_t nRoundType = 0;
    XPlatform::Match match;
    Scheme scheme;
    std::vector<XPlatform::Gamer> gamers;
    int32_t nMaxWins = 0, nPrivateSlots = 0, nMinSlots = 0, nPublicSlots = 0, nMaxSlots = 0;
    std::vector<UserTeamData> teams; // g_TeamCache
    // Both edit pointers are borrowed: this code never deletes what they point to.
    UserTeamData* pEditTeam = nullptr;
    UserStableData* pEditStable = nullptr;
    int32_t nEditIndex = -1;
    UserStableLoadout editLoadout;
};

State& S()
{
    // Built on the first call, so it is ready even for code that runs during static
    // initialisation.
    static State s_State;
    return s_State;
}

// An invalid rival equals nothing, not even another invalid one, so a team without a valid rival
// is never found by a search.
bool SameRival(const XPlatform::Rival& a, const XPlatform::Rival& b)
{
    return a.IsValid() && b.IsValid() && a.GetCode() == b.GetCode();
}

// Must not exceed 4, the size of the usage table in PickColourIndex.
uint32_t MaxColours()
{
    return S().nRoundType == 1 ? 2u : 4u;
}
} // namespace

namespace FeOnlineCache
{
int32_t GetGameType() { return S().nGameType; }
void SetGameType(int32_t nType) { S().nGameType = nType; }
int32_t GetRoundType() { return S().nRoundType; }
void SetRoundType(int32_t nType) { S().nRoundType = nType; }
XPlatform::Match GetMatch() { return S().match; }
void SetMatch(const XPlatform::Match& match) { S().match = match; }
Scheme GetScheme() { return S().scheme; }
void SetScheme(Scheme scheme) { S().scheme = scheme; }
std::vector<XPlatform::Gamer> GetGamers() { return S().gamers; }
void SetGamers(const std::vector<XPlatform::Gamer>& gamers) { S().gamers = gamers; }
int32_t GetMaxWins() { return S().nMaxWins; }
void SetMaxWins(int32_t n) { S().nMaxWins = n; }
int32_t GetPrivateSlots() { return S().nPrivateSlots; }
void SetPrivateSlots(int32_t n) { S().nPrivateSlots = n; }
int32_t GetMinSlots() { return S().nMinSlots; }
void SetMinSlots(int32_t n) { S().nMinSlots = n; }
int32_t GetPublicSlots() { return S().nPublicSlots; }
void SetPublicSlots(int32_t n) { S().nPublicSlots = n; }
int32_t GetMaxSlots() { return S().nMaxSlots; }
void SetMaxSlots(int32_t n) { S().nMaxSlots = n; }

// The pointer leads into the vector: adding or removing teams can make it stale, so look the team
// up again afterwards.
UserTeamData* FindTeam(const XPlatform::Rival& rival)
{
    for (UserTeamData& team : S().teams)
        if (SameRival(team.GetRival(), rival))
            return &team;
    return nullptr;
}

void RemoveTeam(const XPlatform::Rival& rival)
{
    std::vector<UserTeamData>& teams = S().teams;
    for (auto it = teams.begin(); it != teams.end(); ++it)
        if (SameRival(it->GetRival(), rival))
        {
            // Erasing invalidates the iterator, hence the immediate return. Teams behind the
            // removed one move down an index.
            teams.erase(it);
            return;
        }
}

// Changes a team already in the list; a team whose rival is not there is ignored, not added.
void UpdateTeam(const UserTeamData* pTeam)
{
    if (!QOR_CHECK(pTeam != nullptr, "attempting to update a NULL team"))
        return;
    UserTeamData* pCached = FindTeam(pTeam->GetRival());
    if (!pCached)
        return;
    // Saved first because the assignment overwrites it. A cached colour 2 survives an update that
    // carries no colour, while an update with colour 1 replaces it.
    const uint8_t uColour = pCached->GetColourIndex();
    *pCached = *pTeam;
    if (pTeam->GetColourIndex() == kNoColour)
        pCached->SetColourIndex(uColour);
}

// With teams A, B, C and rivals B, D, the list becomes B, D: B keeps its data and colour, and D is
// new.
void UpdateTeamsFrom(const XtsVector<XPlatform::Rival>& given)
{
    // More rivals than a match has teams would index past the found
    // table: the first four count, with a report.
    std::vector<XPlatform::Rival> rivals;
    for (const XPlatform::Rival& rival : given)
        rivals.push_back(rival);
    std::vector<UserTeamData>& teams = S().teams;
    QOR_CHECK(teams.size() <= kMaxTeams, "g_TeamCache.GetTailSize() <= kMaxTeamsPerRound");
    if (!QOR_CHECK(rivals.size() <= kMaxTeams, "RivalList.GetTailSize() <= kMaxTeamsPerRound"))
        rivals.resize(kMaxTeams);
    bool abFound[kMaxTeams] = {};
    for (const UserTeamData& team : teams)
        for (uint32_t r = 0; r < rivals.size(); ++r)
            if (SameRival(team.GetRival(), rivals[r]))
            {
                QOR_CHECK(!abFound[r], "!FoundRivals[Rival]");
                abFound[r] = true;
                // Only the first matching place is marked; a repeat of the same rival is caught by
                // FindTeam further down.
                break;
            }
    // Runs backwards so that an erase moves only teams already looked at. The test comes before
    // the decrement, so an empty list ends at once.
    for (size_t t = teams.size(); t-- > 0;)
    {
        bool bPresent = false;
        for (const XPlatform::Rival& rival : rivals)
            bPresent = bPresent || SameRival(teams[t].GetRival(), rival);
        if (!bPresent)
            teams.erase(teams.begin() + std::ptrdiff_t(t));
    }
    // Comes after the removal, so colours of departed teams are free again.
    for (uint32_t r = 0; r < rivals.size(); ++r)
    {
        if (abFound[r])
            continue;
        // A rival listed twice is the same player: one team.
        if (FindTeam(rivals[r]))
        {
            QOR_CHECK(false, "!FoundRivals[Rival]");
            continue;
        }
        UserTeamData team;
        team.SetRival(rivals[r]);
        // Picked before this team joins the list, while newcomers added earlier already count:
        // beside a kept team with colour 1, two new ones get 0 and 2 when four colours are
        // allowed.
        team.SetColourIndex(PickColourIndex());
        teams.push_back(team);
    }
}

void UpdateTeams()
{
    UpdateTeamsFrom(Platform::GetConfab().GetRivals());
}

// Takes the least used colour, the lowest index on a tie. With two colours and teams on 0, 1, 0
// the counts are 2 and 1, so the result is 1. It fails only when every allowed colour has four or
// more teams.
uint8_t PickColourIndex()
{
    const uint32_t uMax = MaxColours();
    uint32_t auUsed[4] = {};
    for (const UserTeamData& team : S().teams)
    {
        const uint8_t uColour = team.GetColourIndex();
        if (uColour == kNoColour)
            continue;
        QOR_CHECK(uColour < uMax, "g_TeamCache[it].GetColourIndex() < kMaxColours");
        // A colour beyond the allowed ones is reported above but must still not write outside the
        // four counters.
        if (uColour < 4)
            ++auUsed[uColour];
    }
    for (uint32_t n = 0; n < 4; ++n)
        for (uint32_t c = 0; c < uMax; ++c)
            if (auUsed[c] == n)
                return uint8_t(c);
    // No colour is a team's to take: none (255), never a fifth colour.
    QOR_CHECK(false, "no unused colour indices");
    return kNoColour;
}

uint32_t GetNumTeams() { return uint32_t(S().teams.size()); }

const UserTeamData* GetTeam(uint32_t uIndex)
{
    return uIndex < S().teams.size() ? &S().teams[uIndex] : nullptr;
}

void ResetTeams() { S().teams.clear(); }

// Game type, round type, win and slot numbers keep their values.
void Clear()
{
    State& s = S();
    s.match = XPlatform::Match();
    s.scheme.Clear();
    s.teams.clear();
    s.gamers.clear();
}
} // namespace FeOnlineCache

void FeSetEditTeam(UserTeamData* pTeam) { S().pEditTeam = pTeam; }
UserTeamData* FeGetEditTeam() { return S().pEditTeam; }
void FeSetEditTeamIndex(int32_t nIndex) { S().nEditIndex = nIndex; }
int32_t FeGetEditTeamIndex() { return S().nEditIndex; }
void FeSetEditStable(UserStableData* pStable) { S().pEditStable = pStable; }
UserStableData* FeGetEditStable() { return S().pEditStable; }
void FeSetEditLoadout(const UserStableLoadout& loadout) { S().editLoadout = loadout; }
// Hands out the stored loadout itself, so changes made through the reference are kept without
// another set call.
UserStableLoadout& FeGetEditLoadout() { return S().editLoadout; }

void FeResetTeamEdit()
{
    State& s = S();
    s.nEditIndex = -1;
    // The count is read afresh on each pass, so the index removed is always the current last one.
    while (s.editLoadout.GetNumGrubs() > 0)
        s.editLoadout.RemoveGrub(s.editLoadout.GetNumGrubs() - 1u);
    s.pEditTeam = nullptr;
    s.pEditStable = nullptr;
}

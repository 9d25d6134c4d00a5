/*
 * Keeps the description of a match in one global record and offers free functions to read and
 * change it. The match part holds header values, teams with their grubs, alliances and the planned
 * rounds; a separate live round is filled through the ActiveRound functions. Small lookup helpers
 * turn indices into pointers, and a null pointer makes a getter answer with a default and a setter
 * do nothing. Counts come first: a list must have its size before its entries can be written, and
 * InitRoundEquipment must follow the team and round counts, because it carries the team count into
 * the rounds and names their equipment entries.
 */
#include "grubs/Match/MatchSpec.h"

#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/Match/TeamColours.h"
#include "grubs/framework/EquipEnum.h"
#include "script/ScriptNumber.h"
#include "xbase/XDebug.h"

#include <new>
#include <string_view>
#include <unordered_map>

// The one record behind the functions below. Several getters return references into it, so what
// such a reference shows changes with a later setter call; a caller that needs the old value must
// copy it.
MatchSpecRecord g_Ms;
MatchSpec::eState g_State = MatchSpec::kState_Dead;

// Hands the outcome of the check back to the caller as a bool, so a list operation can refuse a
// bad count or index instead of merely reporting it. The message text is what identifies the
// broken rule.
bool MatchSpecCheckCount(bool bFits) { return QOR_CHECK(bFits, "Count <= size"); }
bool MatchSpecCheckIndex(bool bInside) { return QOR_CHECK(bInside, "Index < m_Count"); }

namespace
{
// Stands in for a missing position in the getters that return a reference. It has static lifetime,
// so the reference stays valid after the getter returns; a default built inside the getter would
// be gone by then.
const MatchPosition kNoPosition;

MatchHeaderSpec& M() { return g_Ms.m_Match; }
MatchTeamSpec* Team(uint32_t TeamIndex) { return M().Teams.At(TeamIndex); }
// Resolves the path in two steps and stops at the first missing one, so callers need a single null
// test for a bad team as well as a bad grub. RoundGrub and ActiveGrub below chain their lookups
// the same way.
MatchGrubSpec* Grub(uint32_t TeamIndex, uint32_t UnitIndex)
{
    MatchTeamSpec* pTeam = Team(TeamIndex);
    return pTeam ? pTeam->Grubs.At(UnitIndex) : nullptr;
}
AllianceSpec* Alliance(uint32_t Index) { return M().Alliances.At(Index); }
MatchRoundSpec* Round(uint32_t RoundIndex) { return M().Rounds.At(RoundIndex); }
// The stored index is signed while the lookups take unsigned ones. A current round of -1 turns
// into 4294967295, an index no round has, so the lookup is what decides that there is no current
// round and the GetCurrentRound functions fall back to their defaults.
uint32_t Current() { return static_cast<uint32_t>(g_Ms.m_CurrentRound); }
MatchRoundTeamSpec* RoundTeam(uint32_t RoundIndex, uint32_t TeamIndex)
{
    MatchRoundSpec* pRound = Round(RoundIndex);
    return pRound ? pRound->Teams.At(TeamIndex) : nullptr;
}
// Follows round, then team, then grub. The team and grub indices are those of the match lists too:
// SetRoundTeamNumGrubs uses one TeamIndex for both sides and keeps a round team from having more
// grubs than its match team.
MatchRoundGrubSpec* RoundGrub(uint32_t RoundIndex, uint32_t TeamIndex, uint32_t UnitIndex)
{
    MatchRoundTeamSpec* pTeam = RoundTeam(RoundIndex, TeamIndex);
    return pTeam ? pTeam->Grubs.At(UnitIndex) : nullptr;
}
ActiveRoundGrub* ActiveGrub(uint32_t TeamIndex, uint32_t UnitIndex)
{
    ActiveRoundTeam* pTeam = g_Ms.m_Round.Teams.At(TeamIndex);
    return pTeam ? pTeam->Grubs.At(UnitIndex) : nullptr;
}

// Sets a slot of a list that builders fill in order: a slot below the count
// is replaced, the slot at the count is added (within the capacity).
template <class List>
void SetGrowing(List& rList, uint32_t Slot, const char* psz)
{
    // Growth is by one slot at a time. With two entries, slot 1 is replaced, slot 2 raises the
    // count to 3 and is then written, and slot 3 finds no entry, so the text is dropped without
    // leaving a gap. A list that cannot grow is left before the write.
    if (Slot == rList.GetCount() && !rList.SetCount(Slot + 1))
        return;
    if (auto* p = rList.At(Slot))
        *p = psz;
}

// Returns the string by value, so the result does not depend on the list entry staying in place; a
// slot without an entry gives an empty string.
template <class List>
XString GetString(const List& rList, uint32_t Slot)
{
    const auto* p = rList.At(Slot);
    return p ? *p : XString();
}

// Names are stored either as literal text or as the id of a text. Only the latter goes through the
// text lookup, so the flag kept beside the name has to be right: a literal name marked as an id
// would be looked up as if it were one.
XString DisplayName(bool bTextId, const XString& rName)
{
    return bTextId ? XString(Gui::LookupText(rName)) : rName;
}

// The item names, one block each, and their texts for the lookup by text.
struct SharedEquipNames
{
    XString aNames[MatchSpec::kMaxEquip];
    // The keys are views into the strings of aNames and own no text. They stay valid only while
    // those strings keep their blocks, so the names must not be changed once the map is filled,
    // and the object must not be copied with the expectation that the copy's map points to its own
    // names.
    std::unordered_map<std::string_view, uint32_t> ByText;

    SharedEquipNames()
    {
        for (uint32_t e = 0; e < MatchSpec::kMaxEquip; ++e)
        {
            aNames[e] = EquipEnum::GetEquipName(static_cast<int32_t>(e));
            // The name is stored in the array before the view is taken, because the view must
            // point to the lasting block. emplace does not overwrite: if two items had the same
            // text, the lower item id would stay in the map.
            ByText.emplace(std::string_view(aNames[e], aNames[e].GetLength()), e);
        }
    }
};

const SharedEquipNames& EquipNames()
{
    // Built on the first call and then kept for the rest of the run, so the blocks handed out by
    // GetSharedEquipName and AssignShared remain comparable by address. Being const, the table
    // cannot be altered through the returned reference.
    static const SharedEquipNames s_Names;
    return s_Names;
}

// Finds a team's equipment entry by item name, not by position, so it does not rely on the entry
// for item e standing at slot e. A missing team gives null, which lets callers pass the result of
// RoundTeam straight in. If several entries match, the first one is returned.
RoundEquipEntry* FindEquip(MatchRoundTeamSpec* pTeam, int32_t EquipId)
{
    if (!pTeam)
        return nullptr;
    // Entries named after their item share its block: those match by
    // pointer before any text is compared.
    const char* pszShared = MatchSpec::GetSharedEquipName(EquipId);
    // The text comparison ignores case and catches entries whose name has a block of its own, for
    // example one that AssignShared could not match because its capitals differ.
    const char* pszName = EquipEnum::GetEquipName(EquipId);
    for (uint32_t i = 0; i < pTeam->Equipment.GetCount(); ++i)
    {
        const XString& rName = pTeam->Equipment[i].Name;
        // An id out of range has an empty shared name. The emptiness test keeps an unnamed entry
        // from being accepted for such an id merely because both strings point to the same empty
        // text.
        if ((static_cast<const char*>(rName) == pszShared && !rName.IsEmpty()) ||
            Script::Number::CompareNoCase(rName, pszName) == 0)
            return &pTeam->Equipment[i];
    }
    return nullptr;
}
} // namespace

namespace MatchSpec
{
// Puts the record back to its constructed state at the same address, and resets the state word and
// the spec tag with it. The shared item names are not part of the record and survive, so blocks
// already handed out stay valid.
void ResetForTests()
{
    // The destructor has to run before the new object is built in the same storage; otherwise
    // whatever the old strings and lists own would never be released.
    g_Ms.~MatchSpecRecord();
    new (&g_Ms) MatchSpecRecord();
    g_State = kState_Dead;
    SetSpecTag(0);
}

// Header.
uint32_t GetMatchMode() { return M().MatchMode; }
void ClearMatchMode() { M().MatchMode = 0; }
bool GetIsNetworkGame() { return M().IsNetworkGame; }
void SetIsNetworkGame(bool b) { M().IsNetworkGame = b; }
bool GetReplays() { return M().Replays; }
void SetReplays(bool b) { M().Replays = b; }
uint32_t GetRoundsToWin() { return M().RoundsToWin; }
void SetRoundsToWin(uint32_t n) { M().RoundsToWin = n; }
uint32_t GetStockpiling() { return M().Stockpiling; }
void SetStockpiling(uint32_t n) { M().Stockpiling = n; }
const GUID& GetMatchLogicClass() { return M().MatchLogicClass; }
void SetMatchLogicClass(const GUID& Class) { M().MatchLogicClass = Class; }
const GUID& GetMatchEnderClass() { return M().MatchEnderClass; }
void SetMatchEnderClass(const GUID& Class) { M().MatchEnderClass = Class; }
// Generates the getter and setter of one header string. The getter returns a copy, so a later set
// does not change a value the caller already holds.
#define MATCHSPEC_HEADER_STRING(Field)                                                                                \
    XString Get##Field() { return M().Field; }                                                                         \
    void Set##Field(const char* psz) { M().Field = psz; }
MATCHSPEC_HEADER_STRING(StoryLexiconFile)
MATCHSPEC_HEADER_STRING(StoryGrammarFile)
MATCHSPEC_HEADER_STRING(AchievementCriterion)
MATCHSPEC_HEADER_STRING(UnlockCriterion)
MATCHSPEC_HEADER_STRING(CampaignName)
MATCHSPEC_HEADER_STRING(MissionName)
#undef MATCHSPEC_HEADER_STRING
uint32_t GetNumScripts() { return M().Scripts.GetCount(); }
XString GetScript(uint32_t Slot) { return GetString(M().Scripts, Slot); }
void ClearScripts() { M().Scripts.SetCount(0); }
// Scripts are written in ascending order from slot 0, usually after ClearScripts. Rewriting a
// shorter list without clearing first would leave the old tail in place: three old scripts and two
// new ones still count as three.
void SetScript(uint32_t Slot, const char* pszName) { SetGrowing(M().Scripts, Slot, pszName); }
uint8_t GetMatchFlag2()
{
    const uint8_t* p = M().MatchFlags.At(2);
    return p ? *p : 0;
}
// Resets one flag slot to 0 without changing the length of the list; a slot that does not exist is
// ignored.
void ClearMatchFlag(uint32_t Slot)
{
    if (uint8_t* p = M().MatchFlags.At(Slot))
        *p = 0;
}
bool GetIdleScenes() { return M().IdleScenes; }
// Takes no value and can only switch the setting on. In this code it goes off again when
// ResetForTests rebuilds the record.
void SetIdleScenes() { M().IdleScenes = true; }
uint32_t GetNumTeams() { return M().Teams.GetCount(); }
uint32_t GetNumAlliances() { return M().Alliances.GetCount(); }
uint32_t GetNumRounds() { return M().Rounds.GetCount(); }
int32_t GetCurrentRoundIndex() { return g_Ms.m_CurrentRound; }
// Resizes the match's own team list and nothing else. The rounds keep their previous team lists
// until InitRoundEquipment copies the new count into them, so that call belongs after this one.
void SetNumTeams(uint32_t n) { M().Teams.SetCount(n); }
void SetNumAlliances(uint32_t n) { M().Alliances.SetCount(n); }
void SetNumRounds(uint32_t n) { M().Rounds.SetCount(n); }

// Teams.
XString GetTeamCpuCharacter(uint32_t TeamIndex)
{
    const MatchTeamSpec* p = Team(TeamIndex);
    return p ? p->CpuCharacter : XString();
}
// A team counts as computer-played when it names a character, and as human when that string is
// empty. A team index without an entry also gives false, so false alone does not prove that a
// human team exists.
bool IsTeamCpu(uint32_t TeamIndex)
{
    const MatchTeamSpec* p = Team(TeamIndex);
    return p && !p->CpuCharacter.IsEmpty();
}
void SetTeamCpuCharacter(uint32_t TeamIndex, const char* psz)
{
    if (MatchTeamSpec* p = Team(TeamIndex))
        p->CpuCharacter = psz;
}
bool GetTeamNameIsTextId(uint32_t TeamIndex)
{
    const MatchTeamSpec* p = Team(TeamIndex);
    return p && p->NameIsTextId;
}
XString GetTeamName(uint32_t TeamIndex)
{
    const MatchTeamSpec* p = Team(TeamIndex);
    return p ? p->Name : XString();
}
XString GetTeamDisplayName(uint32_t TeamIndex)
{
    const MatchTeamSpec* p = Team(TeamIndex);
    return p ? DisplayName(p->NameIsTextId, p->Name) : XString();
}
// Marks the new name as a text id, so GetTeamDisplayName will look it up while GetTeamName keeps
// returning the id itself. Grubs differ here: SetTeamGrubName stores literal text, and
// SetTeamGrubTextName is the one that stores an id.
void SetTeamName(uint32_t TeamIndex, const char* psz)
{
    if (MatchTeamSpec* p = Team(TeamIndex))
    {
        p->Name = psz;
        p->NameIsTextId = true;
    }
}
uint32_t GetTeamColourIndex(uint32_t TeamIndex)
{
    const MatchTeamSpec* p = Team(TeamIndex);
    return p ? p->ColourIndex : 0;
}
void SetTeamColourIndex(uint32_t TeamIndex, uint32_t ColourIndex)
{
    if (MatchTeamSpec* p = Team(TeamIndex))
        p->ColourIndex = ColourIndex;
}
#define MATCHSPEC_DEFINE_TEAM_STRING(Field)                                                                           \
    XString GetTeam##Field(uint32_t TeamIndex)                                                                         \
    {                                                                                                                  \
        const MatchTeamSpec* p = Team(TeamIndex);                                                                      \
        return p ? p->Field : XString();                                                                               \
    }                                                                                                                  \
    void SetTeam##Field(uint32_t TeamIndex, const char* psz)                                                           \
    {                                                                                                                  \
        if (MatchTeamSpec* p = Team(TeamIndex))                                                                        \
            p->Field = psz;                                                                                            \
    }
// Expands to one getter and one setter for each field in the list. They follow the rule of the
// handwritten team functions: an unknown team reads as an empty string and ignores a write.
MATCHSPEC_TEAM_STRINGS(MATCHSPEC_DEFINE_TEAM_STRING)
#undef MATCHSPEC_DEFINE_TEAM_STRING
bool GetTeamSelectGrub(uint32_t TeamIndex)
{
    const MatchTeamSpec* p = Team(TeamIndex);
    return p && p->SelectGrub;
}
void SetTeamSelectGrub(uint32_t TeamIndex, bool b)
{
    if (MatchTeamSpec* p = Team(TeamIndex))
        p->SelectGrub = b;
}
uint32_t GetTeamNumGrubs(uint32_t TeamIndex)
{
    const MatchTeamSpec* p = Team(TeamIndex);
    return p ? p->Grubs.GetCount() : 0;
}
// This count is the upper limit that SetRoundTeamNumGrubs checks against, so it has to be set
// before the round teams get theirs. Lowering it later does not shorten the round teams that were
// already set up.
void SetTeamNumGrubs(uint32_t TeamIndex, uint32_t n)
{
    if (MatchTeamSpec* p = Team(TeamIndex))
        p->Grubs.SetCount(n);
}

// Team grubs.
bool GetTeamGrubNameIsTextId(uint32_t TeamIndex, uint32_t UnitIndex)
{
    const MatchGrubSpec* p = Grub(TeamIndex, UnitIndex);
    return p && p->NameIsTextId;
}
XString GetTeamGrubName(uint32_t TeamIndex, uint32_t UnitIndex)
{
    const MatchGrubSpec* p = Grub(TeamIndex, UnitIndex);
    return p ? p->Name : XString();
}
XString GetTeamGrubDisplayName(uint32_t TeamIndex, uint32_t UnitIndex)
{
    const MatchGrubSpec* p = Grub(TeamIndex, UnitIndex);
    return p ? DisplayName(p->NameIsTextId, p->Name) : XString();
}
// Name and flag are written together. Leaving the flag from an earlier SetTeamGrubTextName would
// send a literal name through the text lookup when it is displayed.
void SetTeamGrubName(uint32_t TeamIndex, uint32_t UnitIndex, const char* psz)
{
    if (MatchGrubSpec* p = Grub(TeamIndex, UnitIndex))
    {
        p->Name = psz;
        p->NameIsTextId = false;
    }
}
void SetTeamGrubTextName(uint32_t TeamIndex, uint32_t UnitIndex, const char* psz)
{
    if (MatchGrubSpec* p = Grub(TeamIndex, UnitIndex))
    {
        p->Name = psz;
        p->NameIsTextId = true;
    }
}
uint32_t GetTeamGrubNumBadges(uint32_t TeamIndex, uint32_t UnitIndex)
{
    const MatchGrubSpec* p = Grub(TeamIndex, UnitIndex);
    return p ? p->Badges.GetCount() : 0;
}
void SetTeamGrubNumBadges(uint32_t TeamIndex, uint32_t UnitIndex, uint32_t n)
{
    if (MatchGrubSpec* p = Grub(TeamIndex, UnitIndex))
        p->Badges.SetCount(n);
}
XString GetTeamGrubBadge(uint32_t TeamIndex, uint32_t UnitIndex, uint32_t Slot)
{
    const MatchGrubSpec* p = Grub(TeamIndex, UnitIndex);
    return p ? GetString(p->Badges, Slot) : XString();
}
// Unlike the script setters, this does not extend the list. SetTeamGrubNumBadges has to create the
// slot first, otherwise the badge is ignored.
void SetTeamGrubBadge(uint32_t TeamIndex, uint32_t UnitIndex, uint32_t Slot, const char* psz)
{
    MatchGrubSpec* p = Grub(TeamIndex, UnitIndex);
    if (XString* pBadge = p ? p->Badges.At(Slot) : nullptr)
        *pBadge = psz;
}
XString GetTeamGrubClass(uint32_t TeamIndex, uint32_t UnitIndex)
{
    const MatchGrubSpec* p = Grub(TeamIndex, UnitIndex);
    return p ? p->Class : XString();
}
void SetTeamGrubClass(uint32_t TeamIndex, uint32_t UnitIndex, const char* psz)
{
    if (MatchGrubSpec* p = Grub(TeamIndex, UnitIndex))
        p->Class = psz;
}

// Alliances.
XString GetAllianceName(uint32_t Index)
{
    const AllianceSpec* p = Alliance(Index);
    return p ? p->Name : XString();
}
void SetAllianceName(uint32_t Index, const char* psz)
{
    if (AllianceSpec* p = Alliance(Index))
        p->Name = psz;
}
uint32_t GetAllianceNumTeams(uint32_t Index)
{
    const AllianceSpec* p = Alliance(Index);
    return p ? p->Teams.GetCount() : 0;
}
void SetAllianceNumTeams(uint32_t Index, uint32_t n)
{
    if (AllianceSpec* p = Alliance(Index))
        p->Teams.SetCount(n);
}
// The fallback 0 is also a valid team index, so the result cannot tell a missing slot from team 0.
// Callers should stay below GetAllianceNumTeams when they walk the slots.
uint32_t GetAllianceTeam(uint32_t Index, uint32_t Slot)
{
    const AllianceSpec* p = Alliance(Index);
    const uint32_t* pTeam = p ? p->Teams.At(Slot) : nullptr;
    return pTeam ? *pTeam : 0;
}
void SetAllianceTeam(uint32_t Index, uint32_t Slot, uint32_t TeamIndex)
{
    AllianceSpec* p = Alliance(Index);
    if (uint32_t* pTeam = p ? p->Teams.At(Slot) : nullptr)
        *pTeam = TeamIndex;
}

// Derived queries.
int32_t GetTeamAlliance(uint32_t TeamIndex)
{
    for (uint32_t a = 0; a < M().Alliances.GetCount(); ++a)
    {
        const AllianceSpec& rAlliance = M().Alliances[a];
        for (uint32_t s = 0; s < rAlliance.Teams.GetCount(); ++s)
            if (rAlliance.Teams[s] == TeamIndex)
                return static_cast<int32_t>(a);
    }
    // Reached when no alliance lists the team. That is treated as a broken setup and trips the
    // check; -1 is the value callers can test for afterwards.
    QOR_CHECK(false, "false");
    return -1;
}

// Two teams are allied when the search gives the same alliance for both. With alliances {0, 2} and
// {1, 3}, teams 0 and 2 both yield 0 and are allied, while teams 0 and 1 yield 0 and 1 and are
// not. A listed team is allied with itself.
bool AreTeamsAllied(uint32_t TeamA, uint32_t TeamB)
{
    // Keeps indices beyond the team limit away from GetTeamAlliance, whose check would fire for
    // them; here they are an ordinary no.
    if (TeamA >= kMaxTeamsPerRound || TeamB >= kMaxTeamsPerRound)
        return false;
    const int32_t a = GetTeamAlliance(TeamA);
    // Without the test for a negative result, two teams that belong to no alliance would compare
    // as -1 == -1 and pass for allies. It also skips the second search when the first one failed.
    return a >= 0 && a == GetTeamAlliance(TeamB);
}

bool AllianceHasHumanTeam(uint32_t Index)
{
    const AllianceSpec* p = Alliance(Index);
    if (!p)
        return false;
    // Counts down with an unsigned index: the test reads the value before the decrement, so three
    // slots are visited as 2, 1, 0 and an empty list is not entered. Slots that name a team
    // without an entry are passed over.
    for (uint32_t s = p->Teams.GetCount(); s-- > 0;)
    {
        const MatchTeamSpec* pTeam = Team(p->Teams[s]);
        if (pTeam && pTeam->CpuCharacter.IsEmpty())
            return true;
    }
    return false;
}

// Looks for a counterexample, a team with a computer character. An existing alliance with no teams
// therefore gives true here but false from AllianceHasHumanTeam, so neither answer can be derived
// from the other for an empty alliance.
bool IsAllianceAllHuman(uint32_t Index)
{
    const AllianceSpec* p = Alliance(Index);
    if (!p)
        return false;
    for (uint32_t s = p->Teams.GetCount(); s-- > 0;)
    {
        const MatchTeamSpec* pTeam = Team(p->Teams[s]);
        if (pTeam && !pTeam->CpuCharacter.IsEmpty())
            return false;
    }
    return true;
}

// Returns the lowest team index with this colour, or -1. Nothing in SetTeamColourIndex keeps
// colours unique, so a second team of the same colour is not found through this function;
// IsTeamColourUsed rests on the same search.
int32_t FindTeamByColour(uint32_t ColourIndex)
{
    for (uint32_t t = 0; t < M().Teams.GetCount(); ++t)
        if (M().Teams[t].ColourIndex == ColourIndex)
            return static_cast<int32_t>(t);
    return -1;
}

bool IsTeamColourUsed(uint32_t ColourIndex) { return FindTeamByColour(ColourIndex) >= 0; }

// Reads team 0 only. If that team does not exist, rOut is left exactly as it was passed in and not
// emptied, so a caller that reuses a list should clear it beforehand.
void GetFirstTeamGrubClasses(FixedList<XString, kMaxGrubsPerTeam>& rOut)
{
    const MatchTeamSpec* p = Team(0);
    if (!p)
        return;
    rOut.SetCount(p->Grubs.GetCount());
    for (uint32_t i = 0; i < p->Grubs.GetCount(); ++i)
        rOut[i] = p->Grubs[i].Class;
}

// Team colours.
namespace
{
// The array parameter is really a pointer, so the compiler does not check its size: the caller
// must supply room for four bytes, and the source must hold as many.
void CopyColour(const uint8_t* pFrom, uint8_t aRgba[4])
{
    for (int i = 0; i < 4; ++i)
        aRgba[i] = pFrom[i];
}
} // namespace
// An unknown team leaves the caller's array untouched, as in the light and dark variants below.
// Fill it with a fallback colour before the call if the index may be out of range.
void GetTeamColour(uint32_t TeamIndex, uint8_t aRgba[4])
{
    if (const MatchTeamSpec* p = Team(TeamIndex))
        CopyColour(TeamColours::GetColour(p->ColourIndex), aRgba);
}
void GetTeamColourLight(uint32_t TeamIndex, uint8_t aRgba[4])
{
    if (const MatchTeamSpec* p = Team(TeamIndex))
        CopyColour(TeamColours::GetColourLight(p->ColourIndex), aRgba);
}
void GetTeamColourDark(uint32_t TeamIndex, uint8_t aRgba[4])
{
    if (const MatchTeamSpec* p = Team(TeamIndex))
        CopyColour(TeamColours::GetColourDark(p->ColourIndex), aRgba);
}
// Falls back to 1 for an unknown team, not to 0 as the other numeric team getters do.
uint32_t GetTeamColourNum(uint32_t TeamIndex)
{
    const MatchTeamSpec* p = Team(TeamIndex);
    return p ? TeamColours::GetColourNum(p->ColourIndex) : 1;
}

// Rounds.
#define MATCHSPEC_DEFINE_ROUND_VALUE(Type, Field)                                                                     \
    Type GetRound##Field(uint32_t RoundIndex)                                                                          \
    {                                                                                                                  \
        const MatchRoundSpec* p = Round(RoundIndex);                                                                   \
        return p ? p->Field : Type{};                                                                                  \
    }                                                                                                                  \
    void SetRound##Field(uint32_t RoundIndex, Type Value)                                                              \
    {                                                                                                                  \
        if (MatchRoundSpec* p = Round(RoundIndex))                                                                     \
            p->Field = Value;                                                                                          \
    }                                                                                                                  \
    Type GetCurrentRound##Field() { return GetRound##Field(Current()); }
// Generates three functions per field: get and set by round index, and a getter for the current
// round. The families after it vary this: the cleared fields can only be put back to their
// default, the reference fields return a reference and use a static zero value when the round is
// missing, and the string fields return copies.
MATCHSPEC_ROUND_VALUES(MATCHSPEC_DEFINE_ROUND_VALUE)
#undef MATCHSPEC_DEFINE_ROUND_VALUE
#define MATCHSPEC_DEFINE_ROUND_CLEARED(Type, Field)                                                                   \
    Type GetRound##Field(uint32_t RoundIndex)                                                                          \
    {                                                                                                                  \
        const MatchRoundSpec* p = Round(RoundIndex);                                                                   \
        return p ? p->Field : Type{};                                                                                  \
    }                                                                                                                  \
    void ClearRound##Field(uint32_t RoundIndex)                                                                        \
    {                                                                                                                  \
        if (MatchRoundSpec* p = Round(RoundIndex))                                                                     \
            p->Field = Type{};                                                                                         \
    }                                                                                                                  \
    Type GetCurrentRound##Field() { return GetRound##Field(Current()); }
MATCHSPEC_ROUND_CLEARED(MATCHSPEC_DEFINE_ROUND_CLEARED)
#undef MATCHSPEC_DEFINE_ROUND_CLEARED
#define MATCHSPEC_DEFINE_ROUND_REF(Type, Field)                                                                       \
    const Type& GetRound##Field(uint32_t RoundIndex)                                                                   \
    {                                                                                                                  \
        static const Type kZero{};                                                                                     \
        const MatchRoundSpec* p = Round(RoundIndex);                                                                   \
        return p ? p->Field : kZero;                                                                                   \
    }                                                                                                                  \
    void SetRound##Field(uint32_t RoundIndex, const Type& Value)                                                       \
    {                                                                                                                  \
        if (MatchRoundSpec* p = Round(RoundIndex))                                                                     \
            p->Field = Value;                                                                                          \
    }                                                                                                                  \
    const Type& GetCurrentRound##Field() { return GetRound##Field(Current()); }
MATCHSPEC_ROUND_REFS(MATCHSPEC_DEFINE_ROUND_REF)
#undef MATCHSPEC_DEFINE_ROUND_REF
#define MATCHSPEC_DEFINE_ROUND_STRING(Field)                                                                          \
    XString GetRound##Field(uint32_t RoundIndex)                                                                       \
    {                                                                                                                  \
        const MatchRoundSpec* p = Round(RoundIndex);                                                                   \
        return p ? p->Field : XString();                                                                               \
    }                                                                                                                  \
    void SetRound##Field(uint32_t RoundIndex, const char* psz)                                                         \
    {                                                                                                                  \
        if (MatchRoundSpec* p = Round(RoundIndex))                                                                     \
            p->Field = psz;                                                                                            \
    }                                                                                                                  \
    XString GetCurrentRound##Field() { return GetRound##Field(Current()); }
MATCHSPEC_ROUND_STRINGS(MATCHSPEC_DEFINE_ROUND_STRING)
#undef MATCHSPEC_DEFINE_ROUND_STRING

uint32_t GetRoundCameraStartZoom(uint32_t RoundIndex)
{
    const MatchRoundSpec* p = Round(RoundIndex);
    return p ? p->CameraStartZoom : 0;
}
// The stored round can only be given the fixed value 1 here, whereas 0 is what the getter reports
// for a round that does not exist.
void SetRoundCameraStartZoomMid(uint32_t RoundIndex)
{
    if (MatchRoundSpec* p = Round(RoundIndex))
        p->CameraStartZoom = 1;
}
uint32_t GetCurrentRoundCameraStartZoom() { return GetRoundCameraStartZoom(Current()); }
uint8_t GetRoundNumRopeSwings(uint32_t RoundIndex)
{
    const MatchRoundSpec* p = Round(RoundIndex);
    return p ? p->NumRopeSwings : 0;
}
void SetRoundNumRopeSwings(uint32_t RoundIndex, uint8_t NumRopeSwings)
{
    MatchRoundSpec* p = Round(RoundIndex);
    if (!p)
        return;
    // The outcome of this check is not used to leave the function, so the assignment below does
    // not depend on it. SetRoundTeamNumGrubs handles its check differently and refuses the value.
    QOR_CHECK(NumRopeSwings > 0, "(NumRopeSwings > 0) && \"Number of rope swings is decremented each usage so must be "
                                 "greater then 0 to start\"");
    p->NumRopeSwings = NumRopeSwings;
}
uint8_t GetCurrentRoundNumRopeSwings() { return GetRoundNumRopeSwings(Current()); }
uint32_t GetRoundNumScripts(uint32_t RoundIndex)
{
    const MatchRoundSpec* p = Round(RoundIndex);
    return p ? p->Scripts.GetCount() : 0;
}
XString GetRoundScript(uint32_t RoundIndex, uint32_t Slot)
{
    const MatchRoundSpec* p = Round(RoundIndex);
    return p ? GetString(p->Scripts, Slot) : XString();
}
void ClearRoundScripts(uint32_t RoundIndex)
{
    if (MatchRoundSpec* p = Round(RoundIndex))
        p->Scripts.SetCount(0);
}
// Follows the same growing rule as the match scripts: call ClearRoundScripts, then write slots 0,
// 1, 2 and so on. The spare strings further down are filled in the same way.
void SetRoundScript(uint32_t RoundIndex, uint32_t Slot, const char* psz)
{
    if (MatchRoundSpec* p = Round(RoundIndex))
        SetGrowing(p->Scripts, Slot, psz);
}
uint32_t GetRoundNumSpareStrings(uint32_t RoundIndex)
{
    const MatchRoundSpec* p = Round(RoundIndex);
    return p ? p->SpareStrings.GetCount() : 0;
}
XString GetRoundSpareString(uint32_t RoundIndex, uint32_t Slot)
{
    const MatchRoundSpec* p = Round(RoundIndex);
    return p ? GetString(p->SpareStrings, Slot) : XString();
}
void ClearRoundSpareStrings(uint32_t RoundIndex)
{
    if (MatchRoundSpec* p = Round(RoundIndex))
        p->SpareStrings.SetCount(0);
}
void SetRoundSpareString(uint32_t RoundIndex, uint32_t Slot, const char* psz)
{
    if (MatchRoundSpec* p = Round(RoundIndex))
        SetGrowing(p->SpareStrings, Slot, psz);
}
uint8_t GetRoundRetreatTime(uint32_t RoundIndex, uint32_t EquipId)
{
    const MatchRoundSpec* p = Round(RoundIndex);
    const uint8_t* pTime = p ? p->RetreatTimes.At(EquipId) : nullptr;
    return pTime ? *pTime : 0;
}
// The item id is used directly as the slot. The list gets its kMaxEquip slots in
// InitRoundEquipment, so times are to be set after that call; a write to a slot that does not
// exist is dropped, and a read of one gives 0.
void SetRoundRetreatTime(uint32_t RoundIndex, uint32_t EquipId, uint8_t Time)
{
    MatchRoundSpec* p = Round(RoundIndex);
    if (uint8_t* pTime = p ? p->RetreatTimes.At(EquipId) : nullptr)
        *pTime = Time;
}

// Round teams and grubs.
uint32_t GetRoundNumTeams(uint32_t RoundIndex)
{
    const MatchRoundSpec* p = Round(RoundIndex);
    return p ? p->Teams.GetCount() : 0;
}
uint32_t GetRoundTeamNumGrubs(uint32_t RoundIndex, uint32_t TeamIndex)
{
    const MatchRoundTeamSpec* p = RoundTeam(RoundIndex, TeamIndex);
    return p ? p->Grubs.GetCount() : 0;
}
// Sets how many of a match team's grubs take part in a round. Both the round team and the match
// team must exist; if either is missing, nothing happens.
void SetRoundTeamNumGrubs(uint32_t RoundIndex, uint32_t TeamIndex, uint32_t NumGrubs)
{
    MatchRoundTeamSpec* p = RoundTeam(RoundIndex, TeamIndex);
    // Looks up the match team only when the round team was found, so the one null test below
    // covers both pointers and p can be used after it.
    const MatchTeamSpec* pTeam = p ? Team(TeamIndex) : nullptr;
    if (!pTeam)
        return;
    // A round team of more grubs than its match team would make readers
    // look up match grubs that do not exist: refused.
    if (!QOR_CHECK(NumGrubs <= pTeam->Grubs.GetCount(), "NumGrubs <= g_Ms.m_Match.Teams[TeamIndex].Grubs.GetCount()"))
        return;
    // Reached only when the count fits. For a match team of four grubs, 3 or 4 gets here, while 5
    // is turned away above and the round team keeps its previous count.
    p->Grubs.SetCount(NumGrubs);
}
// The getter gives the type's zero value for a missing grub, so it reads as having no health and
// as neither playable, movable, vital nor dormant. Check the counts first where that must be told
// apart from a real grub with these values.
#define MATCHSPEC_ROUND_GRUB_GET(Type, Name, Field)                                                                   \
    Type Name(uint32_t RoundIndex, uint32_t TeamIndex, uint32_t UnitIndex)                                             \
    {                                                                                                                  \
        const MatchRoundGrubSpec* p = RoundGrub(RoundIndex, TeamIndex, UnitIndex);                                     \
        return p ? p->Field : Type{};                                                                                  \
    }
// The argument is taken by value and stored as it is, without a range check.
#define MATCHSPEC_ROUND_GRUB_SET(Type, Name, Field)                                                                   \
    void Name(uint32_t RoundIndex, uint32_t TeamIndex, uint32_t UnitIndex, Type Value)                                 \
    {                                                                                                                  \
        if (MatchRoundGrubSpec* p = RoundGrub(RoundIndex, TeamIndex, UnitIndex))                                       \
            p->Field = Value;                                                                                          \
    }
// Used for fields that have no setter here: they can be read and put back to zero or false, but
// not raised through these functions.
#define MATCHSPEC_ROUND_GRUB_CLEAR(Name, Field)                                                                       \
    void Name(uint32_t RoundIndex, uint32_t TeamIndex, uint32_t UnitIndex)                                             \
    {                                                                                                                  \
        if (MatchRoundGrubSpec* p = RoundGrub(RoundIndex, TeamIndex, UnitIndex))                                       \
            p->Field = {};                                                                                             \
    }
MATCHSPEC_ROUND_GRUB_GET(uint32_t, GetRoundGrubHealth, Health)
MATCHSPEC_ROUND_GRUB_SET(uint32_t, SetRoundGrubHealth, Health)
MATCHSPEC_ROUND_GRUB_GET(uint32_t, GetRoundGrubBonus, Bonus)
MATCHSPEC_ROUND_GRUB_CLEAR(ClearRoundGrubBonus, Bonus)
MATCHSPEC_ROUND_GRUB_GET(bool, IsRoundGrubPlayable, Playable)
MATCHSPEC_ROUND_GRUB_SET(bool, SetRoundGrubPlayable, Playable)
MATCHSPEC_ROUND_GRUB_GET(uint32_t, GetRoundGrubPlacement, Placement)
MATCHSPEC_ROUND_GRUB_SET(uint32_t, SetRoundGrubPlacement, Placement)
MATCHSPEC_ROUND_GRUB_GET(bool, IsRoundGrubVital, Vital)
MATCHSPEC_ROUND_GRUB_CLEAR(ClearRoundGrubVital, Vital)
MATCHSPEC_ROUND_GRUB_GET(bool, CanRoundGrubMove, CanMove)
MATCHSPEC_ROUND_GRUB_SET(bool, SetRoundGrubCanMove, CanMove)
MATCHSPEC_ROUND_GRUB_GET(bool, DoesRoundGrubLeaveGravestone, LeavesGravestone)
MATCHSPEC_ROUND_GRUB_SET(bool, SetRoundGrubLeavesGravestone, LeavesGravestone)
MATCHSPEC_ROUND_GRUB_GET(bool, IsRoundGrubDormant, Dormant)
MATCHSPEC_ROUND_GRUB_CLEAR(ClearRoundGrubDormant, Dormant)
#undef MATCHSPEC_ROUND_GRUB_GET
#undef MATCHSPEC_ROUND_GRUB_SET
#undef MATCHSPEC_ROUND_GRUB_CLEAR
const MatchPosition& GetRoundGrubPosition(uint32_t RoundIndex, uint32_t TeamIndex, uint32_t UnitIndex)
{
    const MatchRoundGrubSpec* p = RoundGrub(RoundIndex, TeamIndex, UnitIndex);
    if (!p)
        return kNoPosition;
    // Asking for a position that was never set is a caller error, which this check reports.
    // IsRoundGrubPositionUnset lets a caller find out beforehand. A missing grub does not reach
    // the check and gets the shared default position.
    QOR_CHECK(p->HasPosition,
              "g_Ms.m_Match.Rounds[RoundIndex].Teams[TeamIndex].Grubs[UnitIndex].HasPosition.Get()");
    return p->Position;
}
// The flag and the value change together here and in ClearRoundGrubPosition. Clearing also wipes
// the coordinates, so an old position cannot reappear through the reference returned by the
// getter.
void SetRoundGrubPosition(uint32_t RoundIndex, uint32_t TeamIndex, uint32_t UnitIndex, const MatchPosition& Position)
{
    if (MatchRoundGrubSpec* p = RoundGrub(RoundIndex, TeamIndex, UnitIndex))
    {
        p->HasPosition = true;
        p->Position = Position;
    }
}
void ClearRoundGrubPosition(uint32_t RoundIndex, uint32_t TeamIndex, uint32_t UnitIndex)
{
    if (MatchRoundGrubSpec* p = RoundGrub(RoundIndex, TeamIndex, UnitIndex))
    {
        p->HasPosition = false;
        p->Position = MatchPosition();
    }
}
// Not an exact opposite of having a position: a grub that does not exist also gives false. A false
// result therefore permits GetRoundGrubPosition only for indices known to be valid.
bool IsRoundGrubPositionUnset(uint32_t RoundIndex, uint32_t TeamIndex, uint32_t UnitIndex)
{
    const MatchRoundGrubSpec* p = RoundGrub(RoundIndex, TeamIndex, UnitIndex);
    return p && !p->HasPosition;
}

// Equipment.
void SetRoundTeamEquip(uint32_t RoundIndex, uint32_t TeamIndex, int32_t EquipId, uint8_t Ammo, uint8_t Delay,
                       bool Enabled)
{
    // Changes an existing entry and never adds one. The entries must have been named by
    // InitRoundEquipment or loaded with a matching name first, otherwise the values are dropped.
    if (RoundEquipEntry* p = FindEquip(RoundTeam(RoundIndex, TeamIndex), EquipId))
    {
        p->Ammo = Ammo;
        p->Delay = Delay;
        p->Enabled = Enabled;
    }
}
uint8_t GetRoundTeamEquipAmmo(uint32_t RoundIndex, uint32_t TeamIndex, int32_t EquipId)
{
    const RoundEquipEntry* p = FindEquip(RoundTeam(RoundIndex, TeamIndex), EquipId);
    return p ? p->Ammo : 0;
}
uint8_t GetRoundTeamEquipDelay(uint32_t RoundIndex, uint32_t TeamIndex, int32_t EquipId)
{
    const RoundEquipEntry* p = FindEquip(RoundTeam(RoundIndex, TeamIndex), EquipId);
    return p ? p->Delay : 0;
}
// Asks team 0 on behalf of the whole round. If teams have different settings for an item, those of
// the other teams have no influence on the answer.
bool IsRoundEquipEnabled(uint32_t RoundIndex, int32_t EquipId)
{
    const RoundEquipEntry* p = FindEquip(RoundTeam(RoundIndex, 0), EquipId);
    return p && p->Enabled;
}
uint32_t GetRoundTeamHealthTotal(uint32_t RoundIndex, uint32_t TeamIndex)
{
    const MatchRoundTeamSpec* p = RoundTeam(RoundIndex, TeamIndex);
    uint32_t Total = 0;
    // The pointer test is part of the loop condition, so a missing team skips the loop and totals
    // 0. Grubs with 100, 100 and 50 health give 250; grubs that are not playable or are dormant
    // are counted too.
    for (uint32_t i = 0; p && i < p->Grubs.GetCount(); ++i)
        Total += p->Grubs[i].Health;
    return Total;
}

// Gives every round the match's number of teams, a retreat time slot per item and, for each team,
// an equipment entry per item. Run it after SetNumTeams and SetNumRounds, and again if either
// grows. It writes the names only: ammo, delay and the enabled flag are left for
// SetRoundTeamEquip.
void InitRoundEquipment()
{
    for (uint32_t r = 0; r < M().Rounds.GetCount(); ++r)
    {
        MatchRoundSpec& rRound = M().Rounds[r];
        rRound.Teams.SetCount(M().Teams.GetCount());
        rRound.RetreatTimes.SetCount(kMaxEquip);
        for (uint32_t t = 0; t < rRound.Teams.GetCount(); ++t)
        {
            MatchRoundTeamSpec& rTeam = rRound.Teams[t];
            // The list must have its size before the loop below indexes it, since the loop writes
            // entries and does not add them. Entry e receives the name of item e.
            rTeam.Equipment.SetCount(kMaxEquip);
            for (uint32_t e = 0; e < kMaxEquip; ++e)
                rTeam.Equipment[e].Name = GetSharedEquipName(static_cast<int32_t>(e));
        }
    }
}

// Returns a reference into the static table, or to a static empty string for an id outside 0 to
// kMaxEquip - 1, such as -1. Both outlive the call, which FindEquip relies on when it keeps just
// the character pointer.
const XString& GetSharedEquipName(int32_t EquipId)
{
    static const XString s_Empty;
    return EquipId >= 0 && EquipId < static_cast<int32_t>(kMaxEquip) ? EquipNames().aNames[EquipId] : s_Empty;
}

// Sets a string from text of a given length and uses the shared block when the text is exactly an
// item name. The view serves the search alone, so pszText need not end in a zero nor outlive the
// call. The match is case-sensitive: a name with different capitals is stored as its own text, and
// FindEquip can still find it by comparing without case.
void AssignShared(XString& s, const char* pszText, uint32_t Count)
{
    const SharedEquipNames& rNames = EquipNames();
    const auto it = rNames.ByText.find(std::string_view(pszText, Count));
    if (it != rNames.ByText.end())
        s = rNames.aNames[it->second];
    else
        s.Assign(pszText, Count);
}

// The live round.
#define MATCHSPEC_DEFINE_ACTIVE_VALUE(Type, Field)                                                                    \
    Type GetActiveRound##Field() { return g_Ms.m_Round.Field; }                                                        \
    void SetActiveRound##Field(Type Value) { g_Ms.m_Round.Field = Value; }
// There is a single live round, so these functions take no round index and have no missing case.
// They do not touch the planned rounds: changing a live value leaves the value stored for the
// round in the match part as it was.
MATCHSPEC_ACTIVE_VALUES(MATCHSPEC_DEFINE_ACTIVE_VALUE)
#undef MATCHSPEC_DEFINE_ACTIVE_VALUE
XString GetActiveRoundLandscapeName() { return g_Ms.m_Round.LandscapeName; }
void SetActiveRoundLandscapeName(const char* psz) { g_Ms.m_Round.LandscapeName = psz; }

namespace
{
ActiveRoundSpec& A() { return g_Ms.m_Round; }
template <class List>
auto GetItem(const List& rList, uint32_t Slot) -> typename List::Item
{
    // A missing slot gives the element type's zero value by copy, so a polarity, alliance,
    // rotation or mesh index reads as 0 when its list is too short.
    const auto* p = rList.At(Slot);
    return p ? *p : typename List::Item{};
}
// Returns a reference to the list entry itself, or to the shared default position. Resizing or
// rewriting the list may change what the caller sees, so a position needed for longer should be
// copied.
template <class List>
const MatchPosition& GetPositionItem(const List& rList, uint32_t Slot)
{
    const MatchPosition* p = rList.At(Slot);
    return p ? *p : kNoPosition;
}
template <class List, class T>
void SetItem(List& rList, uint32_t Slot, const T& Value)
{
    // Writes only into existing slots. The matching SetActiveRoundNum function has to be called
    // first, or the value is lost without notice.
    if (auto* p = rList.At(Slot))
        *p = Value;
}
} // namespace

// Despite the names, this function and the seven after it return the number of entries, not the
// lists. Use the result as the upper limit for the slot of the matching getter.
uint32_t GetActiveRoundMineList() { return A().MinePositions.GetCount(); }
uint32_t GetActiveRoundBarrelList() { return A().BarrelPositions.GetCount(); }
uint32_t GetActiveRoundMagnetList() { return A().MagnetPositions.GetCount(); }
uint32_t GetActiveRoundSentryGunList() { return A().SentryGunPositions.GetCount(); }
uint32_t GetActiveRoundPlugHoleList() { return A().PlugHolePositions.GetCount(); }
uint32_t GetActiveRoundPhysicsObjectList() { return A().PhysicsObjectPositions.GetCount(); }
uint32_t GetActiveRoundPhysicsObjectRotationList() { return A().PhysicsObjectRotations.GetCount(); }
uint32_t GetActiveRoundPhysicsObjectMeshIndexList() { return A().PhysicsObjectMeshIndices.GetCount(); }
const MatchPosition& GetActiveRoundMinePosition(uint32_t Slot) { return GetPositionItem(A().MinePositions, Slot); }
void SetActiveRoundMinePosition(uint32_t Slot, const MatchPosition& Position) { SetItem(A().MinePositions, Slot, Position); }
void SetActiveRoundNumMines(uint32_t n) { A().MinePositions.SetCount(n); }
const MatchPosition& GetActiveRoundBarrelPosition(uint32_t Slot) { return GetPositionItem(A().BarrelPositions, Slot); }
void SetActiveRoundBarrelPosition(uint32_t Slot, const MatchPosition& Position)
{
    SetItem(A().BarrelPositions, Slot, Position);
}
void SetActiveRoundNumBarrels(uint32_t n) { A().BarrelPositions.SetCount(n); }
const MatchPosition& GetActiveRoundMagnetPosition(uint32_t Slot) { return GetPositionItem(A().MagnetPositions, Slot); }
uint8_t GetActiveRoundMagnetPolarity(uint32_t Slot) { return GetItem(A().MagnetPolarities, Slot); }
void SetActiveRoundMagnetPosition(uint32_t Slot, const MatchPosition& Position)
{
    SetItem(A().MagnetPositions, Slot, Position);
}
void SetActiveRoundMagnetPolarity(uint32_t Slot, uint8_t Polarity) { SetItem(A().MagnetPolarities, Slot, Polarity); }
void SetActiveRoundNumMagnets(uint32_t n)
{
    // Positions and polarities describe the same magnets by slot, so they are resized together.
    // The polarities follow only when the position list has accepted the count; otherwise they are
    // left alone and do not run ahead of it. The sentry guns and their alliances are handled in
    // the same way.
    if (A().MagnetPositions.SetCount(n))
        A().MagnetPolarities.SetCount(n);
}
const MatchPosition& GetActiveRoundSentryGunPosition(uint32_t Slot)
{
    return GetPositionItem(A().SentryGunPositions, Slot);
}
uint8_t GetActiveRoundSentryGunAlliance(uint32_t Slot) { return GetItem(A().SentryGunAlliances, Slot); }
void SetActiveRoundSentryGunPosition(uint32_t Slot, const MatchPosition& Position)
{
    SetItem(A().SentryGunPositions, Slot, Position);
}
void SetActiveRoundSentryGunAlliance(uint32_t Slot, uint8_t Alliance) { SetItem(A().SentryGunAlliances, Slot, Alliance); }
void SetActiveRoundNumSentryGuns(uint32_t n)
{
    if (A().SentryGunPositions.SetCount(n))
        A().SentryGunAlliances.SetCount(n);
}
const MatchPosition& GetActiveRoundPlugHolePosition(uint32_t Slot) { return GetPositionItem(A().PlugHolePositions, Slot); }
void SetActiveRoundPlugHolePosition(uint32_t Slot, const MatchPosition& Position)
{
    SetItem(A().PlugHolePositions, Slot, Position);
}
void SetActiveRoundNumPlugHoles(uint32_t n) { A().PlugHolePositions.SetCount(n); }
const MatchPosition& GetActiveRoundPhysicsObjectPosition(uint32_t Slot)
{
    return GetPositionItem(A().PhysicsObjectPositions, Slot);
}
float GetActiveRoundPhysicsObjectRotation(uint32_t Slot) { return GetItem(A().PhysicsObjectRotations, Slot); }
uint8_t GetActiveRoundPhysicsObjectMeshIndex(uint32_t Slot) { return GetItem(A().PhysicsObjectMeshIndices, Slot); }
void SetActiveRoundPhysicsObjectPosition(uint32_t Slot, const MatchPosition& Position)
{
    SetItem(A().PhysicsObjectPositions, Slot, Position);
}
void SetActiveRoundPhysicsObjectRotation(uint32_t Slot, float Rotation)
{
    SetItem(A().PhysicsObjectRotations, Slot, Rotation);
}
void SetActiveRoundPhysicsObjectMeshIndex(uint32_t Slot, uint8_t Index)
{
    SetItem(A().PhysicsObjectMeshIndices, Slot, Index);
}
// The positions, rotations and mesh indices of physics objects are sized by three separate calls,
// unlike the paired magnet lists. A caller has to set all three counts: with five positions but
// three rotations, slots 3 and 4 read a rotation of 0 and ignore rotation writes.
void SetActiveRoundNumPhysicsObjects(uint32_t n) { A().PhysicsObjectPositions.SetCount(n); }
void SetActiveRoundNumPhysicsObjectRotations(uint32_t n) { A().PhysicsObjectRotations.SetCount(n); }
void SetActiveRoundNumPhysicsObjectMeshIndices(uint32_t n) { A().PhysicsObjectMeshIndices.SetCount(n); }
uint32_t GetActiveRoundNumTeams() { return A().Teams.GetCount(); }
void SetActiveRoundNumTeams(uint32_t n) { A().Teams.SetCount(n); }
uint32_t GetActiveRoundTeamNumGrubs(uint32_t TeamIndex)
{
    const ActiveRoundTeam* p = A().Teams.At(TeamIndex);
    return p ? p->Grubs.GetCount() : 0;
}
// Needs SetActiveRoundNumTeams first, because a team without an entry is ignored. The count is not
// compared with the match team's grubs here, unlike in SetRoundTeamNumGrubs.
void SetActiveRoundTeamNumGrubs(uint32_t TeamIndex, uint32_t n)
{
    if (ActiveRoundTeam* p = A().Teams.At(TeamIndex))
        p->Grubs.SetCount(n);
}
const MatchPosition& GetActiveRoundGrubPosition(uint32_t TeamIndex, uint32_t UnitIndex)
{
    const ActiveRoundGrub* p = ActiveGrub(TeamIndex, UnitIndex);
    if (!p)
        return kNoPosition;
    // Fails for a grub without a fixed position, which is also the state after
    // SetActiveRoundGrubPlacement was given a non-zero value. IsActiveRoundGrubPositionSet tells
    // beforehand whether a position may be read.
    QOR_CHECK(p->HasPosition, "g_Ms.m_Round.Teams[TeamIndex].Grubs[UnitIndex].HasPosition.Get()");
    return p->Position;
}
// Leaves the placement value alone. If a grub is to have a position and no placement, the
// placement has to be set to 0 separately.
void SetActiveRoundGrubPosition(uint32_t TeamIndex, uint32_t UnitIndex, const MatchPosition& Position)
{
    if (ActiveRoundGrub* p = ActiveGrub(TeamIndex, UnitIndex))
    {
        p->HasPosition = true;
        p->Position = Position;
    }
}
uint32_t GetActiveRoundGrubPlacement(uint32_t TeamIndex, uint32_t UnitIndex)
{
    const ActiveRoundGrub* p = ActiveGrub(TeamIndex, UnitIndex);
    return p ? p->Placement : 0;
}
void SetActiveRoundGrubPlacement(uint32_t TeamIndex, uint32_t UnitIndex, uint32_t Placement)
{
    ActiveRoundGrub* p = ActiveGrub(TeamIndex, UnitIndex);
    if (!p)
        return;
    // A non-zero placement replaces a fixed position: a grub with a position that is given
    // placement 2 loses both the flag and the coordinates. Placement 0 keeps the position. The
    // order of calls matters, since a position set after the placement stays in force beside it.
    // SetRoundGrubPlacement for the planned rounds has no such effect.
    if (Placement != 0)
    {
        p->HasPosition = false;
        p->Position = MatchPosition();
    }
    p->Placement = Placement;
}
// False covers both a grub without a position and a grub that does not exist, so true is enough to
// read the position with GetActiveRoundGrubPosition.
bool IsActiveRoundGrubPositionSet(uint32_t TeamIndex, uint32_t UnitIndex)
{
    const ActiveRoundGrub* p = ActiveGrub(TeamIndex, UnitIndex);
    return p && p->HasPosition;
}
} // namespace MatchSpec

// The match spec: the whole match as one checked record, g_Ms, with
// its state word g_State and the file tag word carried in front of the state
// in the binary form. Builders (front end, campaign, the playable intro,
// network peers, the default test match, the level command) write it while
// the match is open; everything that runs a match reads it once it is
// locked. Every accessor checks each index it uses, outermost first, against
// its own list ("Index < m_Count"); after a report it answers the zero value
// and touches nothing. Main thread only.
#pragma once

#include <cstdint>

#include "grubs/Match/MatchSpecRecords.h"
#include "xbase/XString.h"
#include "xbase/XTypes.h"

class StreamReader;
class StreamWriter;

namespace Script
{
class Datum;
}

namespace MatchSpec
{
enum eState : uint32_t
{
    kState_Init = 0,
    kState_Dead = 1,
    kState_Match_Open = 2,
    kState_Match_Sync = 3,
    kState_Match_Lock = 4,
    kState_Round_Open = 5,
    kState_Round_Sync = 6,
    kState_Round_Lock = 7,
    kState_Final_Open = 8,
    kState_Final_Sync = 9,
    kState_Count = 10,
};
} // namespace MatchSpec

extern MatchSpecRecord g_Ms;
extern MatchSpec::eState g_State;

namespace MatchSpec
{
// States (each reports the states it may start from and moves anyway).
void Begin();
void OpenMatch();
void SyncMatch();
void LockMatch();
void OpenRound();
void SyncRound();
void LockRound();
void OpenFinal();
void SyncFinal();
void End();
void Kill();
void Restart();
void RewindRound();
bool IsActive();
eState GetState();
void SetState(eState State);
// Puts the record back as it is at start-up (every count 0, every string
// empty, round index -1), the state dead and the tag 0. For tests and tools.
void ResetForTests();

// Header.
uint32_t GetMatchMode();
void ClearMatchMode();
bool GetIsNetworkGame();
void SetIsNetworkGame(bool b);
bool GetReplays();
void SetReplays(bool b);
uint32_t GetRoundsToWin();
void SetRoundsToWin(uint32_t n);
uint32_t GetStockpiling();
void SetStockpiling(uint32_t n);
const GUID& GetMatchLogicClass();
void SetMatchLogicClass(const GUID& Class);
const GUID& GetMatchEnderClass();
void SetMatchEnderClass(const GUID& Class);
XString GetStoryLexiconFile();
void SetStoryLexiconFile(const char* psz);
XString GetStoryGrammarFile();
void SetStoryGrammarFile(const char* psz);
XString GetAchievementCriterion();
void SetAchievementCriterion(const char* psz);
XString GetUnlockCriterion();
void SetUnlockCriterion(const char* psz);
XString GetCampaignName();
void SetCampaignName(const char* psz);
XString GetMissionName();
void SetMissionName(const char* psz);
uint32_t GetNumScripts();
XString GetScript(uint32_t Slot);
void ClearScripts();
// Sets the slot, growing the count to take it (at most 10).
void SetScript(uint32_t Slot, const char* pszName);
uint8_t GetMatchFlag2();
void ClearMatchFlag(uint32_t Slot);
bool GetIdleScenes();
void SetIdleScenes();
uint32_t GetNumTeams();
uint32_t GetNumAlliances();
uint32_t GetNumRounds();
int32_t GetCurrentRoundIndex();
void SetNumTeams(uint32_t n);
void SetNumAlliances(uint32_t n);
void SetNumRounds(uint32_t n);
uint32_t GetSpecTag();
void SetSpecTag(uint32_t Tag);

// Teams.
XString GetTeamCpuCharacter(uint32_t TeamIndex);
bool IsTeamCpu(uint32_t TeamIndex);
void SetTeamCpuCharacter(uint32_t TeamIndex, const char* psz);
bool GetTeamNameIsTextId(uint32_t TeamIndex);
XString GetTeamName(uint32_t TeamIndex);
XString GetTeamDisplayName(uint32_t TeamIndex);
// Stores the name and marks it a text key.
void SetTeamName(uint32_t TeamIndex, const char* psz);
uint32_t GetTeamColourIndex(uint32_t TeamIndex);
void SetTeamColourIndex(uint32_t TeamIndex, uint32_t ColourIndex);
#define MATCHSPEC_TEAM_STRINGS(X)                                                                                     \
    X(Fort)                                                                                                            \
    X(SpeechBank)                                                                                                      \
    X(HeadAttachment)                                                                                                  \
    X(EyesAttachment)                                                                                                  \
    X(MouthAttachment)                                                                                                 \
    X(Trinket)                                                                                                         \
    X(Gravestone)                                                                                                      \
    X(HealthBar)                                                                                                       \
    X(VictoryDance)
#define MATCHSPEC_DECLARE_TEAM_STRING(Field)                                                                          \
    XString GetTeam##Field(uint32_t TeamIndex);                                                                        \
    void SetTeam##Field(uint32_t TeamIndex, const char* psz);
MATCHSPEC_TEAM_STRINGS(MATCHSPEC_DECLARE_TEAM_STRING)
#undef MATCHSPEC_DECLARE_TEAM_STRING
bool GetTeamSelectGrub(uint32_t TeamIndex);
void SetTeamSelectGrub(uint32_t TeamIndex, bool b);
uint32_t GetTeamNumGrubs(uint32_t TeamIndex);
void SetTeamNumGrubs(uint32_t TeamIndex, uint32_t n);

// Team grubs.
bool GetTeamGrubNameIsTextId(uint32_t TeamIndex, uint32_t UnitIndex);
XString GetTeamGrubName(uint32_t TeamIndex, uint32_t UnitIndex);
XString GetTeamGrubDisplayName(uint32_t TeamIndex, uint32_t UnitIndex);
// Stores the name and clears the text-key mark.
void SetTeamGrubName(uint32_t TeamIndex, uint32_t UnitIndex, const char* psz);
// Stores a name that is a text key.
void SetTeamGrubTextName(uint32_t TeamIndex, uint32_t UnitIndex, const char* psz);
uint32_t GetTeamGrubNumBadges(uint32_t TeamIndex, uint32_t UnitIndex);
void SetTeamGrubNumBadges(uint32_t TeamIndex, uint32_t UnitIndex, uint32_t n);
XString GetTeamGrubBadge(uint32_t TeamIndex, uint32_t UnitIndex, uint32_t Slot);
void SetTeamGrubBadge(uint32_t TeamIndex, uint32_t UnitIndex, uint32_t Slot, const char* psz);
XString GetTeamGrubClass(uint32_t TeamIndex, uint32_t UnitIndex);
void SetTeamGrubClass(uint32_t TeamIndex, uint32_t UnitIndex, const char* psz);

// Alliances.
XString GetAllianceName(uint32_t Alliance);
void SetAllianceName(uint32_t Alliance, const char* psz);
uint32_t GetAllianceNumTeams(uint32_t Alliance);
void SetAllianceNumTeams(uint32_t Alliance, uint32_t n);
uint32_t GetAllianceTeam(uint32_t Alliance, uint32_t Slot);
void SetAllianceTeam(uint32_t Alliance, uint32_t Slot, uint32_t TeamIndex);

// Derived queries.
int32_t GetTeamAlliance(uint32_t TeamIndex);
bool AreTeamsAllied(uint32_t TeamA, uint32_t TeamB);
bool AllianceHasHumanTeam(uint32_t Alliance);
bool IsAllianceAllHuman(uint32_t Alliance);
int32_t FindTeamByColour(uint32_t ColourIndex);
bool IsTeamColourUsed(uint32_t ColourIndex);
// Team 0's grub classes in order (count = team 0's number of grubs).
void GetFirstTeamGrubClasses(FixedList<XString, kMaxGrubsPerTeam>& rOut);

// Team colours by team (the team index is checked first).
void GetTeamColour(uint32_t TeamIndex, uint8_t aRgba[4]);
void GetTeamColourLight(uint32_t TeamIndex, uint8_t aRgba[4]);
void GetTeamColourDark(uint32_t TeamIndex, uint8_t aRgba[4]);
uint32_t GetTeamColourNum(uint32_t TeamIndex);

// Rounds: Get/SetRound<Field> (RoundIndex first) and GetCurrentRound<Field>.
#define MATCHSPEC_DECLARE_ROUND_VALUE(Type, Field)                                                                    \
    Type GetRound##Field(uint32_t RoundIndex);                                                                         \
    void SetRound##Field(uint32_t RoundIndex, Type Value);                                                             \
    Type GetCurrentRound##Field();
MATCHSPEC_ROUND_VALUES(MATCHSPEC_DECLARE_ROUND_VALUE)
#undef MATCHSPEC_DECLARE_ROUND_VALUE
#define MATCHSPEC_DECLARE_ROUND_CLEARED(Type, Field)                                                                  \
    Type GetRound##Field(uint32_t RoundIndex);                                                                         \
    void ClearRound##Field(uint32_t RoundIndex);                                                                       \
    Type GetCurrentRound##Field();
MATCHSPEC_ROUND_CLEARED(MATCHSPEC_DECLARE_ROUND_CLEARED)
#undef MATCHSPEC_DECLARE_ROUND_CLEARED
#define MATCHSPEC_DECLARE_ROUND_REF(Type, Field)                                                                      \
    const Type& GetRound##Field(uint32_t RoundIndex);                                                                  \
    void SetRound##Field(uint32_t RoundIndex, const Type& Value);                                                      \
    const Type& GetCurrentRound##Field();
MATCHSPEC_ROUND_REFS(MATCHSPEC_DECLARE_ROUND_REF)
#undef MATCHSPEC_DECLARE_ROUND_REF
#define MATCHSPEC_DECLARE_ROUND_STRING(Field)                                                                         \
    XString GetRound##Field(uint32_t RoundIndex);                                                                      \
    void SetRound##Field(uint32_t RoundIndex, const char* psz);                                                        \
    XString GetCurrentRound##Field();
MATCHSPEC_ROUND_STRINGS(MATCHSPEC_DECLARE_ROUND_STRING)
#undef MATCHSPEC_DECLARE_ROUND_STRING
uint32_t GetRoundCameraStartZoom(uint32_t RoundIndex);
void SetRoundCameraStartZoomMid(uint32_t RoundIndex);
uint32_t GetCurrentRoundCameraStartZoom();
uint8_t GetRoundNumRopeSwings(uint32_t RoundIndex);
// Reports a count of 0 (the rope counts swings down), then stores it.
void SetRoundNumRopeSwings(uint32_t RoundIndex, uint8_t NumRopeSwings);
uint8_t GetCurrentRoundNumRopeSwings();
uint32_t GetRoundNumScripts(uint32_t RoundIndex);
XString GetRoundScript(uint32_t RoundIndex, uint32_t Slot);
void ClearRoundScripts(uint32_t RoundIndex);
void SetRoundScript(uint32_t RoundIndex, uint32_t Slot, const char* psz);
uint32_t GetRoundNumSpareStrings(uint32_t RoundIndex);
XString GetRoundSpareString(uint32_t RoundIndex, uint32_t Slot);
void ClearRoundSpareStrings(uint32_t RoundIndex);
void SetRoundSpareString(uint32_t RoundIndex, uint32_t Slot, const char* psz);
uint8_t GetRoundRetreatTime(uint32_t RoundIndex, uint32_t EquipId);
void SetRoundRetreatTime(uint32_t RoundIndex, uint32_t EquipId, uint8_t Time);

// Round teams and grubs.
uint32_t GetRoundNumTeams(uint32_t RoundIndex);
uint32_t GetRoundTeamNumGrubs(uint32_t RoundIndex, uint32_t TeamIndex);
void SetRoundTeamNumGrubs(uint32_t RoundIndex, uint32_t TeamIndex, uint32_t NumGrubs);
uint32_t GetRoundGrubHealth(uint32_t RoundIndex, uint32_t TeamIndex, uint32_t UnitIndex);
void SetRoundGrubHealth(uint32_t RoundIndex, uint32_t TeamIndex, uint32_t UnitIndex, uint32_t Health);
uint32_t GetRoundGrubBonus(uint32_t RoundIndex, uint32_t TeamIndex, uint32_t UnitIndex);
void ClearRoundGrubBonus(uint32_t RoundIndex, uint32_t TeamIndex, uint32_t UnitIndex);
bool IsRoundGrubPlayable(uint32_t RoundIndex, uint32_t TeamIndex, uint32_t UnitIndex);
void SetRoundGrubPlayable(uint32_t RoundIndex, uint32_t TeamIndex, uint32_t UnitIndex, bool b);
uint32_t GetRoundGrubPlacement(uint32_t RoundIndex, uint32_t TeamIndex, uint32_t UnitIndex);
void SetRoundGrubPlacement(uint32_t RoundIndex, uint32_t TeamIndex, uint32_t UnitIndex, uint32_t Placement);
bool IsRoundGrubVital(uint32_t RoundIndex, uint32_t TeamIndex, uint32_t UnitIndex);
void ClearRoundGrubVital(uint32_t RoundIndex, uint32_t TeamIndex, uint32_t UnitIndex);
bool CanRoundGrubMove(uint32_t RoundIndex, uint32_t TeamIndex, uint32_t UnitIndex);
void SetRoundGrubCanMove(uint32_t RoundIndex, uint32_t TeamIndex, uint32_t UnitIndex, bool b);
bool DoesRoundGrubLeaveGravestone(uint32_t RoundIndex, uint32_t TeamIndex, uint32_t UnitIndex);
void SetRoundGrubLeavesGravestone(uint32_t RoundIndex, uint32_t TeamIndex, uint32_t UnitIndex, bool b);
bool IsRoundGrubDormant(uint32_t RoundIndex, uint32_t TeamIndex, uint32_t UnitIndex);
void ClearRoundGrubDormant(uint32_t RoundIndex, uint32_t TeamIndex, uint32_t UnitIndex);
const MatchPosition& GetRoundGrubPosition(uint32_t RoundIndex, uint32_t TeamIndex, uint32_t UnitIndex);
void SetRoundGrubPosition(uint32_t RoundIndex, uint32_t TeamIndex, uint32_t UnitIndex, const MatchPosition& Position);
void ClearRoundGrubPosition(uint32_t RoundIndex, uint32_t TeamIndex, uint32_t UnitIndex);
bool IsRoundGrubPositionUnset(uint32_t RoundIndex, uint32_t TeamIndex, uint32_t UnitIndex);

// Equipment (entries matched by the table's name of the item, ignoring case).
void SetRoundTeamEquip(uint32_t RoundIndex, uint32_t TeamIndex, int32_t EquipId, uint8_t Ammo, uint8_t Delay,
                       bool Enabled);
uint8_t GetRoundTeamEquipAmmo(uint32_t RoundIndex, uint32_t TeamIndex, int32_t EquipId);
uint8_t GetRoundTeamEquipDelay(uint32_t RoundIndex, uint32_t TeamIndex, int32_t EquipId);
bool IsRoundEquipEnabled(uint32_t RoundIndex, int32_t EquipId);
uint32_t GetRoundTeamHealthTotal(uint32_t RoundIndex, uint32_t TeamIndex);
// Every round gets the match's number of teams and 61 retreat slots; every
// round team 61 entries named after the items (ammunition left as it is).
void InitRoundEquipment();
// The item names as strings made once: every entry named after an item
// shares its block, so the thousands of entries of a match spec point at
// 61 texts (names compare in cache, and by pointer first). Ids outside
// the table give the empty string.
const XString& GetSharedEquipName(int32_t EquipId);
// Sets the string to the count bytes of text: the shared block of the item
// of that exact name when there is one, a block of its own otherwise.
void AssignShared(XString& s, const char* pszText, uint32_t Count);

// The live round.
#define MATCHSPEC_DECLARE_ACTIVE_VALUE(Type, Field)                                                                   \
    Type GetActiveRound##Field();                                                                                      \
    void SetActiveRound##Field(Type Value);
MATCHSPEC_ACTIVE_VALUES(MATCHSPEC_DECLARE_ACTIVE_VALUE)
#undef MATCHSPEC_DECLARE_ACTIVE_VALUE
XString GetActiveRoundLandscapeName();
void SetActiveRoundLandscapeName(const char* psz);
uint32_t GetActiveRoundMineList();
uint32_t GetActiveRoundBarrelList();
uint32_t GetActiveRoundMagnetList();
uint32_t GetActiveRoundSentryGunList();
uint32_t GetActiveRoundPlugHoleList();
uint32_t GetActiveRoundPhysicsObjectList();
uint32_t GetActiveRoundPhysicsObjectRotationList();
uint32_t GetActiveRoundPhysicsObjectMeshIndexList();
const MatchPosition& GetActiveRoundMinePosition(uint32_t Slot);
void SetActiveRoundMinePosition(uint32_t Slot, const MatchPosition& Position);
void SetActiveRoundNumMines(uint32_t n);
const MatchPosition& GetActiveRoundBarrelPosition(uint32_t Slot);
void SetActiveRoundBarrelPosition(uint32_t Slot, const MatchPosition& Position);
void SetActiveRoundNumBarrels(uint32_t n);
const MatchPosition& GetActiveRoundMagnetPosition(uint32_t Slot);
uint8_t GetActiveRoundMagnetPolarity(uint32_t Slot);
void SetActiveRoundMagnetPosition(uint32_t Slot, const MatchPosition& Position);
void SetActiveRoundMagnetPolarity(uint32_t Slot, uint8_t Polarity);
void SetActiveRoundNumMagnets(uint32_t n);
const MatchPosition& GetActiveRoundSentryGunPosition(uint32_t Slot);
uint8_t GetActiveRoundSentryGunAlliance(uint32_t Slot);
void SetActiveRoundSentryGunPosition(uint32_t Slot, const MatchPosition& Position);
void SetActiveRoundSentryGunAlliance(uint32_t Slot, uint8_t Alliance);
void SetActiveRoundNumSentryGuns(uint32_t n);
const MatchPosition& GetActiveRoundPlugHolePosition(uint32_t Slot);
void SetActiveRoundPlugHolePosition(uint32_t Slot, const MatchPosition& Position);
void SetActiveRoundNumPlugHoles(uint32_t n);
const MatchPosition& GetActiveRoundPhysicsObjectPosition(uint32_t Slot);
float GetActiveRoundPhysicsObjectRotation(uint32_t Slot);
uint8_t GetActiveRoundPhysicsObjectMeshIndex(uint32_t Slot);
void SetActiveRoundPhysicsObjectPosition(uint32_t Slot, const MatchPosition& Position);
void SetActiveRoundPhysicsObjectRotation(uint32_t Slot, float Rotation);
void SetActiveRoundPhysicsObjectMeshIndex(uint32_t Slot, uint8_t Index);
void SetActiveRoundNumPhysicsObjects(uint32_t n);
void SetActiveRoundNumPhysicsObjectRotations(uint32_t n);
void SetActiveRoundNumPhysicsObjectMeshIndices(uint32_t n);
uint32_t GetActiveRoundNumTeams();
void SetActiveRoundNumTeams(uint32_t n);
uint32_t GetActiveRoundTeamNumGrubs(uint32_t TeamIndex);
void SetActiveRoundTeamNumGrubs(uint32_t TeamIndex, uint32_t n);
const MatchPosition& GetActiveRoundGrubPosition(uint32_t TeamIndex, uint32_t UnitIndex);
void SetActiveRoundGrubPosition(uint32_t TeamIndex, uint32_t UnitIndex, const MatchPosition& Position);
uint32_t GetActiveRoundGrubPlacement(uint32_t TeamIndex, uint32_t UnitIndex);
void SetActiveRoundGrubPlacement(uint32_t TeamIndex, uint32_t UnitIndex, uint32_t Placement);
bool IsActiveRoundGrubPositionSet(uint32_t TeamIndex, uint32_t UnitIndex);

// The binary form (see docs/match-spec-format.md): items after the byte-order
// mark. The reader reads into a scratch record and commits only a whole
// match spec that holds (states, round index, alliances, round teams,
// grub counts, rope swings, class identifiers of the right bases); a refused
// read returns E_FAIL and leaves everything as it was.
HRESULT WriteBinary(StreamWriter& rWriter);
HRESULT ReadBinary(StreamReader& rReader);
// Saves "%s.lef" (little-endian) then "%s.bef" (big-endian); the first failure.
HRESULT SaveFiles(const char* pszFileName);
// Reads "%s.lef".
HRESULT LoadFile(const char* pszFileName);

// The datum form: a root "MatchSpec" (see docs/match-spec-format.md).
// ExportDatum makes a new tree (null on failure; the caller releases it).
Script::Datum* ExportDatum();
// Fills the match spec from a tree after Begin and OpenMatch, then locks
// it; a tree that is no valid match spec is refused whole with a report
// and leaves the match spec dead.
HRESULT ImportDatum(const Script::Datum* pRoot);
HRESULT ExportFile(const char* pszFileName);
HRESULT ImportFile(const char* pszFileName);

// Whether a record holds (the checks the readers apply before committing);
// reports the first broken rule.
bool IsValid(const MatchSpecRecord& rSpec, uint32_t State);
} // namespace MatchSpec

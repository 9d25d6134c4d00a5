// The records of the match spec: the match header with its teams,
// grubs, alliances and rounds, and the live round. Every list is a count
// plus in-place storage of its capacity; strings are the engine's
// reference-counted strings. Each record lists its fields once, in their
// order, through Visit, which the binary form, the datum form and the
// comparisons walk.
#pragma once

#include <cstdint>

#include "grubs/framework/GrubLimits.h"
#include "xbase/XString.h"
#include "xbase/XTypes.h"

namespace MatchSpec
{
// Capacities.
constexpr uint32_t kMaxTeamsPerRound = 4;
// Equal to the team capacity, so each team can stand in an alliance of its own, which is how
// EditorAddAlliance builds them.
constexpr uint32_t kMaxAlliances = 4;
// Also equal to the team capacity: one alliance can hold all four teams.
constexpr uint32_t kMaxTeamsPerAlliance = 4;
using GrubLimits::kMaxGrubsPerTeam;
// Raising this or another capacity enlarges every record that stores such a list in place, and
// changes how many items DatumIn accepts before it refuses the tree.
constexpr uint32_t kMaxBadges = 4;
constexpr uint32_t kMaxRounds = 17;
// Applies to each list separately: the match header can hold ten scripts and every round ten more.
constexpr uint32_t kMaxScripts = 10;
// Both the capacity of MatchFlags and the count ImportDatum gives that list before reading;
// EditorSetHeader clears the flags 0 to 10 with it.
constexpr uint32_t kMaxMatchFlags = 11;
// Bounds the Equipment list of each team in a round as well as the round's RetreatTimes.
constexpr uint32_t kMaxEquip = 61;
constexpr uint32_t kMaxSpareStrings = 10;
// Bounds the position list of the live round only. The Mines fields are separate bytes that can
// hold up to 255, and their type does not tie them to this number.
constexpr uint32_t kMaxMines = 6;
constexpr uint32_t kMaxBarrels = 4;
// Shared by MagnetPositions and MagnetPolarities, so both lists can reach the same length.
constexpr uint32_t kMaxMagnets = 3;
constexpr uint32_t kMaxSentryGuns = 3;
constexpr uint32_t kMaxPlugHoles = 3;
// Shared by the positions, rotations and mesh indices of the physics objects in the live round.
constexpr uint32_t kMaxPhysicsObjects = 3;
} // namespace MatchSpec

// Has no Visit, unlike the other records, so a visitor needs an overload of its own for it.
// DatumOut and DatumIn write and read it as a block with the children "x" and "y".
struct MatchPosition
{
    float x = 0.0f;
    float y = 0.0f;
};

// A count and storage for exactly N items. The count never exceeds N: a
// setter asked for more reports "Count <= size" and leaves it. Items beyond
// the count keep what they held.
template <class T, uint32_t N>
class FixedList
{
public:
    using Item = T;
    // Lets generic code ask a list type for its capacity without deducing N.
    static constexpr uint32_t kCapacity = N;

    uint32_t GetCount() const { return m_Count; }
    // Reports "Count <= size" above the capacity; false then.
    bool SetCount(uint32_t Count);
    // Reports "Index < m_Count" at or beyond the count; false then.
    bool Has(uint32_t Index) const;
    // Checked: null (after the report) at or beyond the count.
    T* At(uint32_t Index) { return Has(Index) ? &m_Items[Index] : nullptr; }
    // The pointer leads into the list's own storage, so it lives as long as the list. It is not
    // revoked when the count later shrinks below the index.
    const T* At(uint32_t Index) const { return Has(Index) ? &m_Items[Index] : nullptr; }
    // Unchecked, for walks below the count and readers that checked it.
    T& operator[](uint32_t Index) { return m_Items[Index]; }
    // An index from the count up to N - 1 reaches a stale item, and one of N or more leaves the
    // array. Use At unless the index is already known to be below the count.
    const T& operator[](uint32_t Index) const { return m_Items[Index]; }
    // Stores a count already checked against the capacity.
    void SetCountUnchecked(uint32_t Count) { m_Count = Count; }

private:
    // A new list is empty even though all its N items already exist.
    uint32_t m_Count = 0;
    // Constructed in full with the list, without an initialiser. Strings and records set
    // themselves up, but items of plain number types have a defined value only if the enclosing
    // object was zeroed, as ImportDatum does, or once they are assigned.
    T m_Items[N];
};

// Gets the outcome of the comparison and not the numbers, so a single ordinary function serves
// every T and N. SetCount goes ahead only when it returns true.
bool MatchSpecCheckCount(bool bFits);
// Counterpart for indices; Has returns its result unchanged, and At turns a false into null.
bool MatchSpecCheckIndex(bool bInside);

template <class T, uint32_t N>
bool FixedList<T, N>::SetCount(uint32_t Count)
{
    // A full list is allowed: with N = 4 a count of 4 is stored, while 5 returns false and keeps
    // the old count.
    if (!MatchSpecCheckCount(Count <= N))
        return false;
    // Items that come back into range are not reset. Going from three teams to one and back to
    // three shows teams 1 and 2 with their former contents, so whoever grows a list must fill the
    // new items.
    m_Count = Count;
    return true;
}

template <class T, uint32_t N>
bool FixedList<T, N>::Has(uint32_t Index) const
{
    // The index is unsigned, so a negative number converted to it becomes huge and fails. On an
    // empty list every index fails.
    return MatchSpecCheckIndex(Index < m_Count);
}

// A grub as a member of its team, the same for the whole match. What varies by round is in
// MatchRoundGrubSpec, under the same team and grub index.
struct MatchGrubSpec
{
    bool NameIsTextId = false;
    XString Name;
    // The count says how many of the four slots are in use; the editor's test match uses one. In
    // the datum form the items are named "Item".
    FixedList<XString, MatchSpec::kMaxBadges> Badges;
    XString Class;

    // V is any callable that takes a name and a reference to a field. The references are not const
    // because the same walk fills the record with DatumIn and writes it with DatumOut, which is
    // also why Visit cannot be const.
    template <class V>
    void Visit(V& v)
    {
        // The quoted names are the field names of the datum form. After a rename, trees written
        // earlier are refused, because Finish reports the old name as an unknown field.
        v("NameIsTextId", NameIsTextId);
        v("Name", Name);
        v("Badges", Badges);
        v("Class", Class);
    }
};

// One team for the whole match. Its position in MatchHeaderSpec::Teams is its identity: alliances
// refer to it by that number, and the editor fills the teams of a round by the same index.
struct MatchTeamSpec
{
    XString CpuCharacter;
    bool NameIsTextId = false;
    XString Name;
    // A number of its own, not bound to the team's position, although the editor sets it to the
    // team index.
    uint32_t ColourIndex = 0;
    XString Fort;
    XString SpeechBank;
    XString HeadAttachment;
    XString EyesAttachment;
    XString MouthAttachment;
    XString Trinket;
    XString Gravestone;
    XString HealthBar;
    XString VictoryDance;
    bool SelectGrub = false;
    // The number of grubs in the team. The editor copies it into the round's team, where it is a
    // separate count that can differ.
    FixedList<MatchGrubSpec, MatchSpec::kMaxGrubsPerTeam> Grubs;

    template <class V>
    void Visit(V& v)
    {
        v("CpuCharacter", CpuCharacter);
        v("NameIsTextId", NameIsTextId);
        v("Name", Name);
        v("ColourIndex", ColourIndex);
        v("Fort", Fort);
        v("SpeechBank", SpeechBank);
        v("HeadAttachment", HeadAttachment);
        v("EyesAttachment", EyesAttachment);
        v("MouthAttachment", MouthAttachment);
        v("Trinket", Trinket);
        v("Gravestone", Gravestone);
        v("HealthBar", HealthBar);
        v("VictoryDance", VictoryDance);
        v("SelectGrub", SelectGrub);
        // Recurses: the visitor opens a "Grubs" block and calls MatchGrubSpec::Visit for each
        // "Grub" below the count.
        v("Grubs", Grubs);
    }
};

// Groups teams by number and holds no team data itself.
struct AllianceSpec
{
    XString Name;
    // Indices into MatchHeaderSpec::Teams. The editor gives alliance 2 the single item 2, for
    // example. No check here keeps an index below the number of teams.
    FixedList<uint32_t, MatchSpec::kMaxTeamsPerAlliance> Teams;

    template <class V>
    void Visit(V& v)
    {
        v("Name", Name);
        // Items are plain numbers here, so this "Teams" block holds "Team" values, while the
        // "Teams" block of the match holds "Team" blocks.
        v("Teams", Teams);
    }
};

// What one grub starts a given round with, found by round, team and grub index.
struct MatchRoundGrubSpec
{
    uint32_t Health = 0;
    uint32_t Bonus = 0;
    // Tells whether Position counts. Visit passes on both regardless, so a position can be present
    // in a tree while this is false.
    bool HasPosition = false;
    bool Playable = false;
    // Starts at 0, whereas the editor's test match sets 1 for every grub. ActiveRoundGrub has a
    // field of the same name for the live round.
    uint32_t Placement = 0;
    bool Vital = false;
    bool CanMove = false;
    bool LeavesGravestone = false;
    bool Dormant = false;
    // Comes last in this record but second in ActiveRoundGrub, so the two walks are not
    // interchangeable.
    MatchPosition Position;

    template <class V>
    void Visit(V& v)
    {
        v("Health", Health);
        v("Bonus", Bonus);
        v("HasPosition", HasPosition);
        v("Playable", Playable);
        v("Placement", Placement);
        v("Vital", Vital);
        v("CanMove", CanMove);
        v("LeavesGravestone", LeavesGravestone);
        v("Dormant", Dormant);
        v("Position", Position);
    }
};

// One piece of equipment for one team in one round, identified by its index in the Equipment list,
// which is how EditorSetRound addresses it.
struct RoundEquipEntry
{
    XString Name;
    // The byte type sets the range: DatumIn takes 0 to 255 and refuses 256 without wrapping it to
    // 0.
    uint8_t Ammo = 0;
    uint8_t Delay = 0;
    bool Enabled = false;

    // DatumOut and DatumIn have overloads for this record and do not come through here. A field
    // added to this walk must be added to both of them too, or the datum form loses it.
    template <class V>
    void Visit(V& v)
    {
        v("Name", Name);
        v("Ammo", Ammo);
        v("Delay", Delay);
        v("Enabled", Enabled);
    }
};

// A team's part in one round. It has no name or colour; those are found in MatchHeaderSpec::Teams
// under the same index.
struct MatchRoundTeamSpec
{
    FixedList<MatchRoundGrubSpec, MatchSpec::kMaxGrubsPerTeam> Grubs;
    // Held per team and per round, so two teams can have different ammunition in the same round,
    // and a team different ammunition from round to round.
    FixedList<RoundEquipEntry, MatchSpec::kMaxEquip> Equipment;

    template <class V>
    void Visit(V& v)
    {
        v("Grubs", Grubs);
        v("Equipment", Equipment);
    }
};

// The round fields with plain getters and setters, as (type, name).
#define MATCHSPEC_ROUND_VALUES(X)                                                                                     \
    X(uint32_t, GameType)                                                                                              \
    X(uint32_t, Kind)                                                                                                  \
    X(uint32_t, LandscapeMode)                                                                                         \
    X(uint32_t, LogicSeed)                                                                                             \
    X(bool, ChooseLandscape)                                                                                           \
    X(uint32_t, LandSeed)                                                                                              \
    X(uint32_t, LandTemplate)                                                                                          \
    X(uint32_t, ThemeHash)                                                                                             \
    X(bool, Reduz)                                                                                                     \
    X(bool, LandFlag1)                                                                                                 \
    X(bool, LandFlag2)                                                                                                 \
    X(bool, LandFlag3)                                                                                                 \
    X(bool, SolidOutsideMap)                                                                                           \
    X(float, LandValue)                                                                                                \
    X(bool, IndestructibleTerrain)                                                                                     \
    X(uint8_t, Mines)                                                                                                  \
    X(uint8_t, Barrels)                                                                                                \
    X(uint8_t, SentryGuns)                                                                                             \
    X(uint8_t, Magnets)                                                                                                \
    X(uint8_t, PhysicsObjects)                                                                                         \
    X(bool, DynamicWater)                                                                                              \
    X(uint8_t, OtherObjects)                                                                                           \
    X(bool, DefaultCamera)                                                                                             \
    X(uint8_t, RoundTime)                                                                                              \
    X(bool, ShowRoundTime)                                                                                             \
    X(uint8_t, HotSeatTime)                                                                                            \
    X(uint8_t, TurnTime)                                                                                               \
    X(bool, DudMines)                                                                                                  \
    X(uint8_t, MineFuse)                                                                                               \
    X(bool, InfiniteRope)                                                                                              \
    X(uint8_t, JetpackFuel)                                                                                            \
    X(bool, InfiniteJetpackFuel)                                                                                       \
    X(bool, RestrictedGirders)                                                                                         \
    X(float, FallDamage)                                                                                               \
    X(bool, SuddenDeathHealth)                                                                                         \
    X(bool, SuddenDeathWater)                                                                                          \
    X(float, WaterRiseRate)                                                                                            \
    X(bool, WindEnabled)                                                                                               \
    X(uint8_t, CratesPerTurn)                                                                                          \
    X(uint8_t, HealthInCrate)                                                                                          \
    X(uint8_t, WeaponCrateChance)                                                                                      \
    X(uint8_t, HealthCrateChance)                                                                                      \
    X(uint8_t, UtilityCrateChance)                                                                                     \
    X(uint8_t, CoinChance)                                                                                             \
    X(float, Restitution)                                                                                              \
    X(float, Friction)                                                                                                 \
    X(float, GravityFactor)

// The round fields that builders only clear: a getter and Clear<Field>.
#define MATCHSPEC_ROUND_CLEARED(X)                                                                                    \
    X(bool, SpareFlag1)                                                                                                \
    X(bool, SpareFlag2)                                                                                                \
    X(bool, SpareFlag3)                                                                                                \
    X(bool, SpareFlag4)                                                                                                \
    X(bool, SpareFlag5)                                                                                                \
    X(bool, SpareFlag6)                                                                                                \
    X(bool, SpareFlag7)                                                                                                \
    X(bool, SpareFlag8)                                                                                                \
    X(bool, SpareFlag9)                                                                                                \
    X(bool, SpareFlag10)                                                                                               \
    X(bool, SpareFlag11)                                                                                               \
    X(bool, SpareFlag12)                                                                                               \
    X(bool, SpareFlag13)                                                                                               \
    X(bool, SpareFlag14)                                                                                               \
    X(bool, SpareFlag15)                                                                                               \
    X(uint8_t, SpareByte)                                                                                              \
    X(bool, SpareFlag16)                                                                                               \
    X(bool, SpareFlag17)                                                                                               \
    X(bool, SpareFlag18)                                                                                               \
    X(bool, SpareFlag19)                                                                                               \
    X(bool, RoundTimeOutDefeat)                                                                                        \
    X(uint32_t, WindDirection)                                                                                         \
    X(uint32_t, WindPower)

// Class identifiers and the camera position: getters return references.
#define MATCHSPEC_ROUND_REFS(X)                                                                                       \
    X(GUID, RoundLogicClass)                                                                                           \
    X(GUID, RoundEnderClass)                                                                                           \
    X(GUID, TurnLogicClass)                                                                                            \
    X(GUID, TurnEnderClass)                                                                                            \
    X(GUID, BriefLogicClass)                                                                                           \
    X(GUID, RoundEndScreenClass)                                                                                       \
    X(GUID, GrubPlacerClass)                                                                                           \
    X(MatchPosition, CameraStartPosition)

// All of these are XString, so X receives only the name and no type. LandscapeName is also a field
// of the live round, which keeps its own copy.
#define MATCHSPEC_ROUND_STRINGS(X)                                                                                    \
    X(LandscapeName)                                                                                                   \
    X(IntroText)                                                                                                       \
    X(IntroScene)                                                                                                      \
    X(AwaitedScene)                                                                                                    \
    X(NarrationBank)

// The settings of one planned round. A new field needs its member, its line in Visit and, if it is
// to have generated accessors, an entry in one of the MATCHSPEC_ROUND lists. Without the line in
// Visit it compiles but is silently left out of everything that walks the record.
struct MatchRoundSpec
{
    uint32_t GameType = 0;
    uint32_t Kind = 0;
    // In the datum form a class identifier must be the 38-character text with braces and dashes;
    // other spellings refuse the tree.
    GUID RoundLogicClass = {};
    GUID RoundEnderClass = {};
    GUID TurnLogicClass = {};
    GUID TurnEnderClass = {};
    uint32_t LandscapeMode = 0;
    // Belongs to this round alone and is independent of MatchHeaderSpec::Scripts.
    FixedList<XString, MatchSpec::kMaxScripts> Scripts;
    GUID BriefLogicClass = {};
    GUID RoundEndScreenClass = {};
    GUID GrubPlacerClass = {};
    uint32_t LogicSeed = 0;
    bool ChooseLandscape = false;
    // Builders only clear these, but Visit carries each one, so a value that comes in through a
    // tree is kept in the record and written out again.
    bool SpareFlag1 = false, SpareFlag2 = false, SpareFlag3 = false, SpareFlag4 = false, SpareFlag5 = false;
    bool SpareFlag6 = false, SpareFlag7 = false, SpareFlag8 = false, SpareFlag9 = false, SpareFlag10 = false;
    bool SpareFlag11 = false, SpareFlag12 = false, SpareFlag13 = false, SpareFlag14 = false, SpareFlag15 = false;
    uint8_t SpareByte = 0;
    bool SpareFlag16 = false, SpareFlag17 = false, SpareFlag18 = false, SpareFlag19 = false;
    // From here to OtherObjects many fields have a namesake in ActiveRoundSpec. These are the
    // plan; the live round stores its own values, and changing one side does not change the other.
    uint32_t LandSeed = 0;
    uint32_t LandTemplate = 0;
    XString LandscapeName;
    uint32_t ThemeHash = 0;
    bool Reduz = false;
    bool LandFlag1 = false, LandFlag2 = false, LandFlag3 = false;
    bool SolidOutsideMap = false;
    float LandValue = 0.0f;
    bool IndestructibleTerrain = false;
    // This order matches Visit. The live round lists Mines, Magnets, Barrels and PhysicsObjects,
    // in that order and without SentryGuns, so do not copy one order to the other.
    uint8_t Mines = 0, Barrels = 0, SentryGuns = 0, Magnets = 0, PhysicsObjects = 0;
    bool DynamicWater = false;
    uint8_t OtherObjects = 0;
    XString IntroText;
    bool DefaultCamera = false;
    MatchPosition CameraStartPosition;
    // In none of the MATCHSPEC_ROUND lists, so code expanded from them does not touch it. The
    // editor sets it through SetRoundCameraStartZoomMid.
    uint32_t CameraStartZoom = 0;
    XString IntroScene;
    XString AwaitedScene;
    // By far the largest part of a round, with room for 4 * 61 = 244 equipment entries. Copying a
    // round copies all of them, used or not.
    FixedList<MatchRoundTeamSpec, MatchSpec::kMaxTeamsPerRound> Teams;
    uint8_t RoundTime = 0;
    bool ShowRoundTime = false;
    uint8_t HotSeatTime = 0;
    uint8_t TurnTime = 0;
    // Has the capacity of the Equipment lists but a count of its own; nothing in the type keeps
    // the two equal.
    FixedList<uint8_t, MatchSpec::kMaxEquip> RetreatTimes;
    bool DudMines = false;
    uint8_t MineFuse = 0;
    bool InfiniteRope = false;
    uint8_t JetpackFuel = 0;
    bool InfiniteJetpackFuel = false;
    // Like CameraStartZoom, outside the MATCHSPEC_ROUND lists. EditorSetRound sets it to 1
    // together with InfiniteRope, so treat the two as a pair.
    uint8_t NumRopeSwings = 0;
    bool RestrictedGirders = false;
    // A whole value loses its point in the datum form: 1.0 is written as the unsigned number "1",
    // which the float reader accepts.
    float FallDamage = 0.0f;
    bool SuddenDeathHealth = false, SuddenDeathWater = false, RoundTimeOutDefeat = false;
    float WaterRiseRate = 0.0f;
    bool WindEnabled = false;
    // Builders can set WindEnabled but only clear this and WindPower, which are in the
    // MATCHSPEC_ROUND_CLEARED list.
    uint32_t WindDirection = 0;
    uint32_t WindPower = 0;
    uint8_t CratesPerTurn = 0, HealthInCrate = 0, WeaponCrateChance = 0, HealthCrateChance = 0;
    uint8_t UtilityCrateChance = 0, CoinChance = 0;
    // The editor's SetPhysics call passes these as friction, gravity factor, restitution, and can
    // come before the round exists; EditorSetRound then stores the remembered values by name.
    float Restitution = 0.0f, Friction = 0.0f, GravityFactor = 0.0f;
    FixedList<XString, MatchSpec::kMaxSpareStrings> SpareStrings;
    XString NarrationBank;

    // DatumOut writes the fields in this order, but DatumIn looks them up by name, so a tree with
    // its fields rearranged reads the same. A field missing from a tree keeps its initial value.
    template <class V>
    void Visit(V& v)
    {
        v("GameType", GameType);
        v("Kind", Kind);
        v("RoundLogicClass", RoundLogicClass);
        v("RoundEnderClass", RoundEnderClass);
        v("TurnLogicClass", TurnLogicClass);
        v("TurnEnderClass", TurnEnderClass);
        v("LandscapeMode", LandscapeMode);
        v("Scripts", Scripts);
        v("BriefLogicClass", BriefLogicClass);
        v("RoundEndScreenClass", RoundEndScreenClass);
        v("GrubPlacerClass", GrubPlacerClass);
        v("LogicSeed", LogicSeed);
        v("ChooseLandscape", ChooseLandscape);
        v("SpareFlag1", SpareFlag1);
        v("SpareFlag2", SpareFlag2);
        v("SpareFlag3", SpareFlag3);
        v("SpareFlag4", SpareFlag4);
        v("SpareFlag5", SpareFlag5);
        v("SpareFlag6", SpareFlag6);
        v("SpareFlag7", SpareFlag7);
        v("SpareFlag8", SpareFlag8);
        v("SpareFlag9", SpareFlag9);
        v("SpareFlag10", SpareFlag10);
        v("SpareFlag11", SpareFlag11);
        v("SpareFlag12", SpareFlag12);
        v("SpareFlag13", SpareFlag13);
        v("SpareFlag14", SpareFlag14);
        v("SpareFlag15", SpareFlag15);
        // Sits between SpareFlag15 and SpareFlag16, as in the declaration. Keep it there: the walk
        // order is shared by every user of Visit.
        v("SpareByte", SpareByte);
        v("SpareFlag16", SpareFlag16);
        v("SpareFlag17", SpareFlag17);
        v("SpareFlag18", SpareFlag18);
        v("SpareFlag19", SpareFlag19);
        v("LandSeed", LandSeed);
        v("LandTemplate", LandTemplate);
        v("LandscapeName", LandscapeName);
        v("ThemeHash", ThemeHash);
        v("Reduz", Reduz);
        v("LandFlag1", LandFlag1);
        v("LandFlag2", LandFlag2);
        v("LandFlag3", LandFlag3);
        v("SolidOutsideMap", SolidOutsideMap);
        v("LandValue", LandValue);
        v("IndestructibleTerrain", IndestructibleTerrain);
        v("Mines", Mines);
        v("Barrels", Barrels);
        v("SentryGuns", SentryGuns);
        v("Magnets", Magnets);
        v("PhysicsObjects", PhysicsObjects);
        v("DynamicWater", DynamicWater);
        v("OtherObjects", OtherObjects);
        v("IntroText", IntroText);
        v("DefaultCamera", DefaultCamera);
        // Chooses the visitor's overload for MatchPosition, which is not a record with its own
        // Visit.
        v("CameraStartPosition", CameraStartPosition);
        v("CameraStartZoom", CameraStartZoom);
        v("IntroScene", IntroScene);
        v("AwaitedScene", AwaitedScene);
        // Opens the deepest nesting of the walk: teams, then their grubs and equipment, then the
        // fields of each.
        v("Teams", Teams);
        v("RoundTime", RoundTime);
        v("ShowRoundTime", ShowRoundTime);
        v("HotSeatTime", HotSeatTime);
        v("TurnTime", TurnTime);
        v("RetreatTimes", RetreatTimes);
        v("DudMines", DudMines);
        v("MineFuse", MineFuse);
        v("InfiniteRope", InfiniteRope);
        v("JetpackFuel", JetpackFuel);
        v("InfiniteJetpackFuel", InfiniteJetpackFuel);
        v("NumRopeSwings", NumRopeSwings);
        v("RestrictedGirders", RestrictedGirders);
        v("FallDamage", FallDamage);
        v("SuddenDeathHealth", SuddenDeathHealth);
        v("SuddenDeathWater", SuddenDeathWater);
        v("RoundTimeOutDefeat", RoundTimeOutDefeat);
        v("WaterRiseRate", WaterRiseRate);
        v("WindEnabled", WindEnabled);
        v("WindDirection", WindDirection);
        v("WindPower", WindPower);
        v("CratesPerTurn", CratesPerTurn);
        v("HealthInCrate", HealthInCrate);
        v("WeaponCrateChance", WeaponCrateChance);
        v("HealthCrateChance", HealthCrateChance);
        v("UtilityCrateChance", UtilityCrateChance);
        v("CoinChance", CoinChance);
        v("Restitution", Restitution);
        v("Friction", Friction);
        v("GravityFactor", GravityFactor);
        v("SpareStrings", SpareStrings);
        v("NarrationBank", NarrationBank);
    }
};

// Everything fixed for the match as a whole, with the teams, the alliances that point at them and
// the planned rounds. All of it is stored in place, so an assignment copies the full capacity of
// every list.
struct MatchHeaderSpec
{
    uint32_t MatchMode = 0;
    bool IsNetworkGame = false;
    bool Replays = false;
    uint32_t RoundsToWin = 0;
    uint32_t Stockpiling = 0;
    GUID MatchLogicClass = {};
    GUID MatchEnderClass = {};
    XString StoryLexiconFile;
    XString StoryGrammarFile;
    XString AchievementCriterion;
    XString UnlockCriterion;
    XString CampaignName;
    XString MissionName;
    FixedList<XString, MatchSpec::kMaxScripts> Scripts;
    // Count starts at 0 in a fresh record, so flags can be reached through At only after the count
    // has been set, as ImportDatum does with all eleven.
    FixedList<uint8_t, MatchSpec::kMaxMatchFlags> MatchFlags;
    bool IdleScenes = false;
    // The order is significant, since alliances store positions in this list. Moving or removing a
    // team means correcting AllianceSpec::Teams as well.
    FixedList<MatchTeamSpec, MatchSpec::kMaxTeamsPerRound> Teams;
    FixedList<AllianceSpec, MatchSpec::kMaxAlliances> Alliances;
    // Rounds to be played, up to 17. The live round is kept apart in MatchSpecRecord::m_Round.
    FixedList<MatchRoundSpec, MatchSpec::kMaxRounds> Rounds;

    template <class V>
    void Visit(V& v)
    {
        v("MatchMode", MatchMode);
        v("IsNetworkGame", IsNetworkGame);
        v("Replays", Replays);
        v("RoundsToWin", RoundsToWin);
        v("Stockpiling", Stockpiling);
        v("MatchLogicClass", MatchLogicClass);
        v("MatchEnderClass", MatchEnderClass);
        v("StoryLexiconFile", StoryLexiconFile);
        v("StoryGrammarFile", StoryGrammarFile);
        v("AchievementCriterion", AchievementCriterion);
        v("UnlockCriterion", UnlockCriterion);
        v("CampaignName", CampaignName);
        v("MissionName", MissionName);
        v("Scripts", Scripts);
        v("MatchFlags", MatchFlags);
        v("IdleScenes", IdleScenes);
        v("Teams", Teams);
        v("Alliances", Alliances);
        v("Rounds", Rounds);
    }
};

// The live counterpart of MatchRoundGrubSpec, reduced to where the grub is placed. Health and the
// other settings are not repeated here.
struct ActiveRoundGrub
{
    bool HasPosition = false;
    MatchPosition Position;
    uint32_t Placement = 0;

    template <class V>
    void Visit(V& v)
    {
        v("HasPosition", HasPosition);
        v("Position", Position);
        v("Placement", Placement);
    }
};

// Wraps a single list so that the datum form nests as "Team", "Grubs", "Grub". With a bare list as
// the item, ItemName would be asked about "Team" and call every grub "Item".
struct ActiveRoundTeam
{
    FixedList<ActiveRoundGrub, MatchSpec::kMaxGrubsPerTeam> Grubs;

    template <class V>
    void Visit(V& v)
    {
        v("Grubs", Grubs);
    }
};

// The live round's scalar fields, as (type, name).
#define MATCHSPEC_ACTIVE_VALUES(X)                                                                                    \
    X(uint32_t, LandSeed)                                                                                              \
    X(uint32_t, LandTemplate)                                                                                          \
    X(uint32_t, ThemeHash)                                                                                             \
    X(bool, Reduz)                                                                                                     \
    X(bool, LandFlag1)                                                                                                 \
    X(bool, LandFlag2)                                                                                                 \
    X(bool, LandFlag3)                                                                                                 \
    X(bool, SolidOutsideMap)                                                                                           \
    X(float, LandValue)                                                                                                \
    X(bool, IndestructibleTerrain)                                                                                     \
    X(uint8_t, Mines)                                                                                                  \
    X(uint8_t, Magnets)                                                                                                \
    X(uint8_t, Barrels)                                                                                                \
    X(uint8_t, PhysicsObjects)                                                                                         \
    X(bool, DynamicWater)                                                                                              \
    X(uint8_t, OtherObjects)

// The round being played: its own values for the land and object fields of MatchRoundSpec, plus
// the concrete positions, which the plan does not have.
struct ActiveRoundSpec
{
    uint32_t LandSeed = 0;
    uint32_t LandTemplate = 0;
    // Missing from MATCHSPEC_ACTIVE_VALUES, which lists numbers and flags only, so it needs
    // accessors written separately.
    XString LandscapeName;
    uint32_t ThemeHash = 0;
    bool Reduz = false;
    bool LandFlag1 = false, LandFlag2 = false, LandFlag3 = false;
    bool SolidOutsideMap = false;
    float LandValue = 0.0f;
    bool IndestructibleTerrain = false;
    // Separate from the counts of the position lists below. Setting Mines does not resize
    // MinePositions, so code that changes one has to look after the other.
    uint8_t Mines = 0, Magnets = 0, Barrels = 0, PhysicsObjects = 0;
    bool DynamicWater = false;
    uint8_t OtherObjects = 0;
    FixedList<MatchPosition, MatchSpec::kMaxMines> MinePositions;
    FixedList<MatchPosition, MatchSpec::kMaxBarrels> BarrelPositions;
    // This list and MagnetPolarities describe the same magnets by index but have separate counts;
    // adding a magnet means growing and filling both.
    FixedList<MatchPosition, MatchSpec::kMaxMagnets> MagnetPositions;
    FixedList<uint8_t, MatchSpec::kMaxMagnets> MagnetPolarities;
    // The live round has no SentryGuns byte, so the number of guns can be read only from the
    // counts of this list and SentryGunAlliances.
    FixedList<MatchPosition, MatchSpec::kMaxSentryGuns> SentryGunPositions;
    FixedList<uint8_t, MatchSpec::kMaxSentryGuns> SentryGunAlliances;
    // Appears only in the live round; MatchRoundSpec has no field for plug holes.
    FixedList<MatchPosition, MatchSpec::kMaxPlugHoles> PlugHolePositions;
    FixedList<MatchPosition, MatchSpec::kMaxPhysicsObjects> PhysicsObjectPositions;
    // Goes with PhysicsObjectPositions and PhysicsObjectMeshIndices: one object is spread over
    // three lists at the same index, and each list has its own count to set.
    FixedList<float, MatchSpec::kMaxPhysicsObjects> PhysicsObjectRotations;
    FixedList<uint8_t, MatchSpec::kMaxPhysicsObjects> PhysicsObjectMeshIndices;
    FixedList<ActiveRoundTeam, MatchSpec::kMaxTeamsPerRound> Teams;

    template <class V>
    void Visit(V& v)
    {
        // Names may repeat those of MatchRoundSpec without a clash, since DatumIn looks a name up
        // only among the children of its own block, here "ActiveRound".
        v("LandSeed", LandSeed);
        v("LandTemplate", LandTemplate);
        v("LandscapeName", LandscapeName);
        v("ThemeHash", ThemeHash);
        v("Reduz", Reduz);
        v("LandFlag1", LandFlag1);
        v("LandFlag2", LandFlag2);
        v("LandFlag3", LandFlag3);
        v("SolidOutsideMap", SolidOutsideMap);
        v("LandValue", LandValue);
        v("IndestructibleTerrain", IndestructibleTerrain);
        v("Mines", Mines);
        v("Magnets", Magnets);
        v("Barrels", Barrels);
        v("PhysicsObjects", PhysicsObjects);
        v("DynamicWater", DynamicWater);
        v("OtherObjects", OtherObjects);
        v("MinePositions", MinePositions);
        v("BarrelPositions", BarrelPositions);
        v("MagnetPositions", MagnetPositions);
        v("MagnetPolarities", MagnetPolarities);
        v("SentryGunPositions", SentryGunPositions);
        v("SentryGunAlliances", SentryGunAlliances);
        v("PlugHolePositions", PlugHolePositions);
        v("PhysicsObjectPositions", PhysicsObjectPositions);
        v("PhysicsObjectRotations", PhysicsObjectRotations);
        v("PhysicsObjectMeshIndices", PhysicsObjectMeshIndices);
        v("Teams", Teams);
    }
};

// The whole match spec: the match, the live round and the current round
// index (-1 before the first round is opened).
struct MatchSpecRecord
{
    // In the datum form these fields lie directly under the root, while m_Round gets a block of
    // its own. This struct has no Visit, so a new member must be added by hand to both ExportDatum
    // and ImportDatum.
    MatchHeaderSpec m_Match;
    ActiveRoundSpec m_Round;
    // Signed because of the -1, which the datum form writes as a signed number under
    // "CurrentRoundIndex".
    int32_t m_CurrentRound = -1;
};

// Land descriptions: what everything that makes or furnishes a landscape
// reads of it (the generator's seed, type, theme and switches, the
// quantities of randomly placed objects, and the lists of objects and grub
// start positions placed by hand).
//
// Two implementations:
// - LandGenData, a stateless adapter over the live round of the match (every
//   round of a match);
// - PreviewLandData, a self-contained description used by the random
//   landscape screen and stored, serialised, in saved user landscapes.
//
// Quantities are answered by both as the index 0 none, 1 few, 2 some,
// 3 lots; LandGenData converts the live round's value-map values.
//
// The match spec comes later: the live round and the current round
// are reached through LandRoundSource, whose default keeps one stand-in
// record of each (tests and the match fill them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "grubs/framework/GrubLimits.h"
#include "xbase/XtsVector.h"

struct LandPosition
{
    float x;
    float y;
};

// The land fields of a round record of the match spec (the current
// round and the live round hold the same ones).
struct LandRoundRecord
{
    static constexpr uint32_t kMaxTeams = 4;
    static constexpr uint32_t kMaxGrubs = GrubLimits::kMaxGrubsPerTeam;

    uint32_t uKind = 0; // 4: the playable intro
    uint32_t uType = 0; // 1: a fort-textured round
    uint32_t uSeed = 0;
    uint32_t uLandType = 0;
    uint32_t uTheme = 0;
    uint8_t uForts = 0;
    uint8_t auOption[3] = {}; // the option bytes of slots 4, 5 and 6
    float fSetting = 0.0f;
    uint8_t uSolidOutside = 0;
    // Value-map values (mines 0, 2, 4, 6; barrels 0, 1, 2, 4; magnets and
    // physics objects 0, 1, 2, 3).
    uint8_t uMines = 0;
    uint8_t uBarrels = 0;
    uint8_t uMagnets = 0;
    uint8_t uPhysicsObjects = 0;
    uint8_t uWaterOn = 0;
    uint8_t uMaskVariant = 0;
    uint8_t uIndestructible = 0;
    std::string strLandscapeName;
    // Per team the grubs: placement (0 fixed, 1 random, 2 teleport in) and
    // position; the live round's positions carry a has-position flag.
    uint32_t uNumTeams = 0;
    uint32_t auNumGrubs[kMaxTeams] = {};
    uint8_t auPlacement[kMaxTeams][kMaxGrubs] = {};
    LandPosition aPositions[kMaxTeams][kMaxGrubs] = {};
    bool abHasPosition[kMaxTeams][kMaxGrubs] = {};
};

// The match spec's rounds, alliances, teams and campaign.
class LandRoundSource
{
public:
    virtual ~LandRoundSource() = default;
    virtual LandRoundRecord& GetLiveRound() { return m_Live; }
    virtual const LandRoundRecord& GetCurrentRound() { return m_Current; }
    virtual uint32_t GetNumTeams() { return m_Current.uNumTeams; }
    virtual uint32_t GetNumAlliances() { return 0; }
    // The alliance holding the team, -1 (reported "false") when none.
    virtual int32_t GetTeamAlliance(uint32_t uTeam) { return -1; }
    // The base name of a team's fort ".bin" files.
    virtual std::string GetTeamFortGameName(uint32_t uTeam) { return std::string(); }
    virtual std::string GetCampaignName() { return std::string(); }
    virtual std::string GetMissionName() { return std::string(); }
    // The mission's "?LevelBin" path, empty when it has none.
    virtual std::string GetMissionLevelBin() { return std::string(); }

    LandRoundRecord m_Live;
    LandRoundRecord m_Current;
};

namespace LandRounds
{
// Null restores the default stand-in.
void SetSource(LandRoundSource* pSource);
LandRoundSource& Get();
} // namespace LandRounds

class LandData
{
public:
    static constexpr uint32_t kQuantity_Num = 4;
    static constexpr uint32_t kMaxTeamsPerRound = 4;

    virtual uint32_t GetSeed() const = 0;
    virtual uint32_t GetLandType() const = 0;
    virtual uint32_t GetTheme() const = 0;
    virtual bool GetForts() const = 0;
    virtual bool GetLandFlag4() const = 0;
    virtual bool GetLandFlag5() const = 0;
    virtual bool GetLandFlag6() const = 0;
    virtual bool GetSolidOutside() const = 0;
    virtual bool HasPlacedObjects() const = 0;
    virtual uint32_t GetMinesQuantity() const = 0;
    virtual uint32_t GetBarrelsQuantity() const = 0;
    virtual uint32_t GetPhysicsObjectsQuantity() const = 0;
    virtual uint32_t GetMagnetsQuantity() const = 0;
    virtual bool GetWaterOn() const = 0;
    virtual int32_t GetMaskVariant() const = 0;
    virtual uint32_t GetNumMines() const { return 0; }
    virtual LandPosition GetMinePosition(uint32_t) const { return {0.0f, 0.0f}; }
    virtual uint32_t GetNumSentryGuns() const { return 0; }
    virtual LandPosition GetSentryGunPosition(uint32_t) const { return {0.0f, 0.0f}; }
    virtual uint8_t GetSentryGunAlliance(uint32_t) const { return 0; }
    virtual uint32_t GetNumGrubs(uint32_t) const { return 0; }
    virtual LandPosition GetGrubPosition(uint32_t, uint32_t) const { return {0.0f, 0.0f}; }
    virtual uint32_t GetNumMagnets() const { return 0; }
    virtual LandPosition GetMagnetPosition(uint32_t) const { return {0.0f, 0.0f}; }
    virtual uint8_t GetMagnetPolarity(uint32_t) const { return 0; }
    virtual uint32_t GetNumBarrels() const { return 0; }
    virtual LandPosition GetBarrelPosition(uint32_t) const { return {0.0f, 0.0f}; }
    virtual uint32_t GetNumPlugholes() const { return 0; }
    virtual LandPosition GetPlugholePosition(uint32_t) const { return {0.0f, 0.0f}; }
    virtual uint32_t GetNumPhysicsObjects() const { return 0; }
    virtual LandPosition GetPhysicsObjectPosition(uint32_t) const { return {0.0f, 0.0f}; }
    virtual uint8_t GetPhysicsObjectMeshIndex(uint32_t) const { return 0; }
    virtual float GetPhysicsObjectRotation(uint32_t) const { return 0.0f; }
    // Whether a saved landscape was loaded whole (never regenerated).
    virtual bool IsLoadedLandscape() const { return false; }

protected:
    LandData() = default;
    LandData(const LandData&) = default;
    LandData& operator=(const LandData&) = default;
    ~LandData() = default;
};

// The quantity index (0..3) of a value-map value for an object kind; a value
// in no entry is reported ("false") and gives 0.
enum class LandObjectKind : uint32_t
{
    Mines,
    Barrels,
    Magnets,
    PhysicsObjects,
};
uint32_t LandQuantityFromValue(LandObjectKind eKind, uint32_t uValue);

class LandGenData final : public LandData
{
public:
    uint32_t GetSeed() const override;
    uint32_t GetLandType() const override;
    uint32_t GetTheme() const override;
    bool GetForts() const override;
    bool GetLandFlag4() const override;
    bool GetLandFlag5() const override;
    bool GetLandFlag6() const override;
    bool GetSolidOutside() const override;
    bool HasPlacedObjects() const override { return false; }
    uint32_t GetMinesQuantity() const override;
    uint32_t GetBarrelsQuantity() const override;
    uint32_t GetPhysicsObjectsQuantity() const override;
    uint32_t GetMagnetsQuantity() const override;
    bool GetWaterOn() const override;
    int32_t GetMaskVariant() const override { return -1; }
};

class PreviewLandData final : public LandData
{
public:
    // Bytes of the serialised header before the fourteen lists.
    static constexpr uint32_t kHeaderBytes = 40;
    static constexpr uint32_t kNumLists = 14;

    PreviewLandData() = default;

    uint32_t GetSeed() const override { return m_uSeed; }
    uint32_t GetLandType() const override { return m_uLandType; }
    uint32_t GetTheme() const override { return m_uTheme; }
    bool GetForts() const override { return m_bForts; }
    bool GetLandFlag4() const override { return m_bLandFlag4; }
    bool GetLandFlag5() const override { return m_bLandFlag5; }
    bool GetLandFlag6() const override { return m_bLandFlag6; }
    bool GetSolidOutside() const override { return m_bSolidOutside; }
    bool HasPlacedObjects() const override { return m_bHasPlacedObjects; }
    uint32_t GetMinesQuantity() const override { return m_eMinesQuantity; }
    uint32_t GetBarrelsQuantity() const override { return m_eBarrelsQuantity; }
    uint32_t GetPhysicsObjectsQuantity() const override { return m_ePhysicsObjectsQuantity; }
    uint32_t GetMagnetsQuantity() const override { return m_eMagnetsQuantity; }
    bool GetWaterOn() const override { return m_bWaterOn; }
    int32_t GetMaskVariant() const override { return m_nMaskVariant; }
    uint32_t GetNumMines() const override { return m_PlacedMinePositions.GetTailSize(); }
    LandPosition GetMinePosition(uint32_t i) const override;
    uint32_t GetNumSentryGuns() const override { return m_PlacedSentryGunPositions.GetTailSize(); }
    LandPosition GetSentryGunPosition(uint32_t i) const override;
    uint8_t GetSentryGunAlliance(uint32_t i) const override;
    uint32_t GetNumGrubs(uint32_t uTeam) const override;
    LandPosition GetGrubPosition(uint32_t uTeam, uint32_t i) const override;
    uint32_t GetNumMagnets() const override { return m_PlacedMagnetPositions.GetTailSize(); }
    LandPosition GetMagnetPosition(uint32_t i) const override;
    uint8_t GetMagnetPolarity(uint32_t i) const override;
    uint32_t GetNumBarrels() const override { return m_PlacedBarrelPositions.GetTailSize(); }
    LandPosition GetBarrelPosition(uint32_t i) const override;
    uint32_t GetNumPlugholes() const override { return m_PlacedPlugholePositions.GetTailSize(); }
    LandPosition GetPlugholePosition(uint32_t i) const override;
    uint32_t GetNumPhysicsObjects() const override { return m_PlacedPhysicsObjectPositions.GetTailSize(); }
    LandPosition GetPhysicsObjectPosition(uint32_t i) const override;
    uint8_t GetPhysicsObjectMeshIndex(uint32_t i) const override;
    float GetPhysicsObjectRotation(uint32_t i) const override;
    bool IsLoadedLandscape() const override { return m_bLoadedLandscape; }

    void SetSeed(uint32_t u) { m_uSeed = u; }
    void SetLandType(uint32_t u) { m_uLandType = u; }
    void SetTheme(uint32_t u) { m_uTheme = u; }
    void SetForts(bool b) { m_bForts = b; }
    void SetLandFlag4(bool b) { m_bLandFlag4 = b; }
    void SetLandFlag5(bool b) { m_bLandFlag5 = b; }
    void SetLandFlag6(bool b) { m_bLandFlag6 = b; }
    void SetSolidOutside(bool b) { m_bSolidOutside = b; }
    void SetWaterOn(bool b) { m_bWaterOn = b; }
    void SetMaskVariant(int32_t n) { m_nMaskVariant = n; }
    void SetLoadedLandscape(bool b) { m_bLoadedLandscape = b; }
    void SetHasPlacedObjects(bool b) { m_bHasPlacedObjects = b; }
    // Each reports "Value out of bounds" and keeps the old value at 4 and up.
    void SetMinesQuantity(uint32_t u);
    void SetBarrelsQuantity(uint32_t u);
    void SetPhysicsObjectsQuantity(uint32_t u);
    void SetMagnetsQuantity(uint32_t u);

    // Each list concerned emptied, then given n elements for the caller.
    void SetNumMines(uint32_t n);
    void SetNumBarrels(uint32_t n);
    void SetNumPlugholes(uint32_t n);
    void SetNumGrubs(uint32_t uTeam, uint32_t n);
    void SetNumSentryGuns(uint32_t n);
    void SetNumMagnets(uint32_t n);
    void SetNumPhysicsObjects(uint32_t n);
    // Element setters write only inside the list (reported otherwise).
    void SetMinePosition(uint32_t i, LandPosition p);
    void SetSentryGunPosition(uint32_t i, LandPosition p);
    void SetSentryGunAlliance(uint32_t i, uint8_t a);
    void SetGrubPosition(uint32_t uTeam, uint32_t i, LandPosition p);
    void SetMagnetPosition(uint32_t i, LandPosition p);
    void SetMagnetPolarity(uint32_t i, uint8_t v);
    void SetBarrelPosition(uint32_t i, LandPosition p);
    void SetPlugholePosition(uint32_t i, LandPosition p);
    void SetPhysicsObjectPosition(uint32_t i, LandPosition p);
    void SetPhysicsObjectMeshIndex(uint32_t i, uint8_t m);
    void SetPhysicsObjectRotation(uint32_t i, float r);

    // Empties the fourteen lists; the scalars stay.
    void ClearAll();
    // Copies the current round of the match.
    void SetFromRound();
    // The same from a given round (a replay view's committed one).
    void SetFromRound(const LandRoundRecord& r);

    // The serialised form (little-endian, packed): a 40-byte header and
    // fourteen counted lists.
    uint32_t GetSerialisedSize() const;
    void Write(std::vector<uint8_t>* pOut) const;
    // Checks every count against the bytes left; a buffer that fails is
    // rejected whole (reported, the description unchanged) and false
    // returned.
    bool Read(const uint8_t* pData, uint32_t uSize);
    // The same without the report: for another machine's bytes, which its
    // caller refuses with a log line of its own.
    bool ReadQuietly(const uint8_t* pData, uint32_t uSize);

    // Equal scalars and lists (the lists always compared).
    bool SameAs(const PreviewLandData& rOther) const;

private:
    uint32_t m_uSeed = 0;
    uint32_t m_uLandType = 0;
    uint32_t m_uTheme = 0;
    bool m_bForts = false;
    bool m_bLandFlag4 = false;
    bool m_bLandFlag5 = false;
    bool m_bLandFlag6 = false;
    bool m_bSolidOutside = false;
    uint32_t m_eMinesQuantity = 0;
    uint32_t m_eBarrelsQuantity = 0;
    uint32_t m_ePhysicsObjectsQuantity = 0;
    uint32_t m_eMagnetsQuantity = 0;
    bool m_bWaterOn = false;
    int32_t m_nMaskVariant = -1;
    bool m_bLoadedLandscape = false;
    bool m_bHasPlacedObjects = false;
    XtsVector<LandPosition> m_PlacedMinePositions;
    XtsVector<LandPosition> m_PlacedSentryGunPositions;
    XtsVector<uint8_t> m_PlacedSentryGunAlliances;
    XtsVector<LandPosition> m_PlacedGrubPositions[kMaxTeamsPerRound];
    XtsVector<LandPosition> m_PlacedMagnetPositions;
    XtsVector<uint8_t> m_PlacedMagnetPolarities;
    XtsVector<LandPosition> m_PlacedBarrelPositions;
    XtsVector<LandPosition> m_PlacedPlugholePositions;
    XtsVector<LandPosition> m_PlacedPhysicsObjectPositions;
    XtsVector<uint8_t> m_PlacedPhysicsObjectMeshIndices;
    XtsVector<float> m_PlacedPhysicsObjectRotations;
};

// A scheme: one set of game rules (times, health, crates, sudden death,
// water, landscape objects, on/off options and per-equipment ammunition) as
// a small copyable handle on the scheme's datum tree. Properties are read
// and written by key, each through its value map, so the file holds words
// ("medium", "infinite") and the game sees values.
//
// The access level belongs to the holder, not to the scheme: assigning a
// built-in scheme to a working holder makes the holder editable while the
// list entry it came from stays read-only. Setters only replace keys that
// exist: a scheme missing a key (an old save, a lobby scheme) keeps reading
// that key's neutral value.
#pragma once

#include <cstdint>

#include "grubs/Match/SchemeValueMapping.h"
#include "xbase/XString.h"

namespace Script
{
class Datum;
}

class Scheme
{
public:
    enum eAccess : int32_t
    {
        kAccess_None = 0,    // the scheme manager's empty default scheme
        kAccess_BuiltIn = 1, // loaded from the scheme files
        kAccess_User = 2,    // a user scheme in the manager's lists
        kAccess_Copy = 3,    // a working copy
    };
    static constexpr int32_t kInvalidID = -1;
    static constexpr int32_t kDefaultID = -2;
    // The owner of built-in schemes and empty working holders.
    static constexpr uint32_t kNoOwner = 100;

    // A working holder: no owner, no datum, a copy's access.
    Scheme();
    // Adds a reference to the datum.
    Scheme(uint32_t UserOwner, Script::Datum* pDatum, eAccess Access, uint32_t NameHash, int32_t ID);
    Scheme(const Scheme& rOther);
    // Keeps this holder's access (see the file comment).
    Scheme& operator=(const Scheme& rOther);
    ~Scheme();

    // As assignment from an empty handle.
    void Clear();

    bool IsValid() const { return m_pDatum != nullptr; }
    bool IsEditable() const { return m_pDatum != nullptr && m_Access >= kAccess_User; }
    int32_t GetID() const { return m_ID; }
    void SetID(int32_t ID) { m_ID = ID; }
    uint32_t GetUserOwner() const { return m_UserOwner; }
    uint32_t GetNameHash() const { return m_NameHash; }
    void SetNameHash(uint32_t Hash) { m_NameHash = Hash; }
    eAccess GetAccess() const { return static_cast<eAccess>(m_Access); }
    Script::Datum* GetDatum() const { return m_pDatum; }

    // The named child (dotted paths allowed); null without a datum.
    Script::Datum* FindChild(const char* pszName) const;
    // A deep copy of the whole tree with one reference for the caller; null
    // without a datum.
    Script::Datum* CloneDatum() const;

    XString GetName() const;
    void SetName(const char* pszName);
    // True without a datum or "Hidden"; 0 is visible, 1 and 2 hidden, other
    // values report "invalid value" and count as hidden.
    bool IsHidden() const;

    eRoundType GetGameType() const;
    void SetGameType(eRoundType Type);
    uint8_t GetTurnTime() const;
    void SetTurnTime(uint8_t Seconds);
    uint8_t GetRoundTime() const;
    void SetRoundTime(uint8_t Minutes);
    uint8_t GetRetreatTime() const;
    void SetRetreatTime(uint8_t Seconds);
    uint8_t GetHotSeatTime() const;
    void SetHotSeatTime(uint8_t Seconds);
    uint8_t GetRoundsToWin() const;
    void SetRoundsToWin(uint8_t Rounds);
    uint32_t GetGrubHealth() const;
    void SetGrubHealth(uint32_t Health);
    uint8_t GetHealthInCrate() const;
    void SetHealthInCrate(uint8_t Health);
    uint8_t GetCoinChance() const;
    void SetCoinChance(uint8_t Percent);
    uint8_t GetHealthCrateChance() const;
    void SetHealthCrateChance(uint8_t Percent);
    uint8_t GetUtilityCrateChance() const;
    void SetUtilityCrateChance(uint8_t Percent);
    uint8_t GetWeaponCrateChance() const;
    void SetWeaponCrateChance(uint8_t Percent);
    uint8_t GetCratesPerTurn() const;
    void SetCratesPerTurn(uint8_t Crates);
    eStockpilingMode GetStockpiling() const;
    void SetStockpiling(eStockpilingMode Mode);
    eSuddenDeathType GetSuddenDeathType() const;
    void SetSuddenDeathType(eSuddenDeathType Type);
    float GetWaterRiseRate() const;
    void SetWaterRiseRate(float Rate);
    // 255: unlimited.
    uint8_t GetNumRopeSwings() const;
    void SetNumRopeSwings(uint8_t Swings);
    uint8_t GetJetpackFuel() const;
    void SetJetpackFuel(uint8_t Fuel);
    // 255: random.
    uint8_t GetMineFuse() const;
    void SetMineFuse(uint8_t Seconds);
    uint8_t GetMines() const;
    void SetMines(uint8_t Amount);
    uint8_t GetBarrels() const;
    void SetBarrels(uint8_t Amount);
    uint8_t GetMagnets() const;
    void SetMagnets(uint8_t Amount);
    uint8_t GetSentryGuns() const;
    void SetSentryGuns(uint8_t Amount);
    uint8_t GetPhysicsObjects() const;
    void SetPhysicsObjects(uint8_t Amount);
    bool GetDynamicWater() const;
    void SetDynamicWater(bool b);

#define SCHEME_FLAGS(X)                                                                                                \
    X(FallDamage)                                                                                                      \
    X(RestrictedGirders)                                                                                               \
    X(Replays)                                                                                                         \
    X(DudMines)                                                                                                        \
    X(IndestructibleTerrain)                                                                                           \
    X(ArtilleryMode)                                                                                                   \
    X(TeleportIn)                                                                                                      \
    X(SelectGrub)                                                                                                      \
    X(ShowRoundTime)
#define SCHEME_DECLARE_FLAG(Key)                                                                                       \
    bool Get##Key() const;                                                                                             \
    void Set##Key(bool b);
    SCHEME_FLAGS(SCHEME_DECLARE_FLAG)
#undef SCHEME_DECLARE_FLAG

    // The key read through the on/off map.
    static bool GetFlag(const Script::Datum* pDatum, const char* pszKey);
    // 1.0 without a datum or with "FallDamage" on, else 0.0.
    float GetFallDamageScale() const;
    // The scheme's RetreatTime, replaced by the "ClimbingRope" block's own
    // "retreat" when it has one; 0 without a datum.
    uint8_t GetClimbingRopeRetreat() const;
    // Writes the block's "retreat" (nothing without the block).
    void SetClimbingRopeRetreat(uint8_t Seconds);

private:
    template <class T>
    T GetMapped(const char* pszKey, const ValueMap<T>* pMap, T Default) const;
    template <class T>
    void SetMapped(const char* pszKey, const ValueMap<T>* pMap, T Value);
    uint8_t GetNumber(const char* pszKey, uint8_t Default) const;
    void SetNumber(const char* pszKey, uint8_t Value);
    bool CheckEditable() const;

    uint32_t m_UserOwner;
    Script::Datum* m_pDatum; // one reference
    int32_t m_Access;
    uint32_t m_NameHash;
    int32_t m_ID;
};

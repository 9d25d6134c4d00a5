/*
 * Implements the rules handle: reference counting on a shared datum tree, and typed getters and
 * setters that translate between the stored words and game values. Getters work on any handle and
 * fall back to a default without a datum; setters go through CheckEditable first, which needs both
 * a datum and sufficient access. Most properties are generated by two macros that use the
 * property's name as its key in the tree. Copies of a handle share one tree, so an edit through
 * one shows in all of them; CloneDatum is the way to a separate tree.
 */
#include "grubs/Match/Scheme.h"

#include <cstdio>

#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xbase/XDebug.h"

using namespace SchemeValueMapping;

// Although its access is kAccess_Copy, the new holder is not editable until a datum is assigned,
// because IsEditable asks for both.
Scheme::Scheme() : m_UserOwner(kNoOwner), m_pDatum(nullptr), m_Access(kAccess_Copy), m_NameHash(0), m_ID(kInvalidID)
{
}

Scheme::Scheme(uint32_t UserOwner, Script::Datum* pDatum, eAccess Access, uint32_t NameHash, int32_t ID)
    : m_UserOwner(UserOwner), m_pDatum(pDatum), m_Access(Access), m_NameHash(NameHash), m_ID(ID)
{
    if (m_pDatum)
        m_pDatum->AddRef();
}

// Unlike assignment, copy construction takes over the source's access: a copy made from a built-in
// scheme is read-only too.
Scheme::Scheme(const Scheme& rOther)
    : m_UserOwner(rOther.m_UserOwner), m_pDatum(rOther.m_pDatum), m_Access(rOther.m_Access),
      m_NameHash(rOther.m_NameHash), m_ID(rOther.m_ID)
{
    if (m_pDatum)
        m_pDatum->AddRef();
}

Scheme& Scheme::operator=(const Scheme& rOther)
{
    if (!rOther.m_pDatum)
    {
        // An empty source empties this handle, but Clear leaves its owner and access as they were.
        Clear();
        return *this;
    }
    // The new reference first: the two handles may share the datum.
    rOther.m_pDatum->AddRef();
    // Releasing second also covers self-assignment: a datum with one reference goes to 2 and back
    // to 1, where the other order would pass through 0 and could destroy it.
    if (m_pDatum)
        m_pDatum->Release();
    m_pDatum = rOther.m_pDatum;
    // The owner, hash and id follow the source; m_Access is left out on purpose of the holder's
    // rule, so a working copy stays editable.
    m_UserOwner = rOther.m_UserOwner;
    m_NameHash = rOther.m_NameHash;
    m_ID = rOther.m_ID;
    return *this;
}

Scheme::~Scheme()
{
    if (m_pDatum)
        m_pDatum->Release();
}

void Scheme::Clear()
{
    if (m_pDatum)
        m_pDatum->Release();
    m_pDatum = nullptr;
    m_NameHash = 0;
    m_ID = kInvalidID;
}

Script::Datum* Scheme::FindChild(const char* pszName) const { return m_pDatum ? m_pDatum->Find(pszName) : nullptr; }

Script::Datum* Scheme::CloneDatum() const { return m_pDatum ? Script::Datum::Clone(m_pDatum, true) : nullptr; }

// QOR_CHECK hands back the condition as well as reporting a failure. Setters may use m_pDatum
// without a further test once this returns true.
bool Scheme::CheckEditable() const { return QOR_CHECK(IsEditable(), "Attempt to edit non-editable scheme"); }

template <class T>
T Scheme::GetMapped(const char* pszKey, const ValueMap<T>* pMap, T Default) const
{
    // Default serves only a handle without a datum. If the read below fails, the failure is
    // reported and Text still goes through the map, so the map decides the result.
    if (!m_pDatum)
        return Default;
    XString Text;
    const HRESULT Result = Script::ToString(m_pDatum, pszKey, &Text);
    QOR_CHECK(((HRESULT)(Result) >= 0), "((HRESULT)(Result) >= 0)");
    if (!QOR_CHECK(pMap != nullptr, "the scheme value mappings are not initialised"))
        return T();
    return pMap->GetValue(static_cast<const char*>(Text));
}

template <class T>
void Scheme::SetMapped(const char* pszKey, const ValueMap<T>* pMap, T Value)
{
    if (!CheckEditable() || !QOR_CHECK(pMap != nullptr, "the scheme value mappings are not initialised"))
        return;
    // A value the map does not list has no stored word: the key keeps
    // what it holds.
    if (const char* pszText = pMap->GetStringOf(Value))
        Script::SetText(m_pDatum, pszKey, pszText);
}

uint8_t Scheme::GetNumber(const char* pszKey, uint8_t Default) const
{
    if (!m_pDatum)
        return Default;
    // A scheme without the key reads the same as no scheme at all.
    uint8_t Value = Default;
    const HRESULT Result = Script::ToNumber(m_pDatum, pszKey, &Value);
    QOR_CHECK(((HRESULT)(Result) >= 0), "((HRESULT)(Result) >= 0)");
    return Value;
}

void Scheme::SetNumber(const char* pszKey, uint8_t Value)
{
    if (CheckEditable())
        Script::SetNumber(m_pDatum, pszKey, static_cast<uint32_t>(Value));
}

XString Scheme::GetName() const
{
    XString Name;
    if (m_pDatum)
    {
        const HRESULT Result = Script::ToString(m_pDatum, "Name", &Name);
        QOR_CHECK(((HRESULT)(Result) >= 0), "((HRESULT)(Result) >= 0)");
    }
    return Name;
}

// Changes the stored text alone; the name hash stays as it was until SetNameHash is called. A null
// name is written as empty text.
void Scheme::SetName(const char* pszName)
{
    if (CheckEditable())
        Script::SetText(m_pDatum, "Name", pszName ? pszName : "");
}

bool Scheme::IsHidden() const
{
    if (!m_pDatum)
        return true;
    // Starts as 1 so that a scheme whose "Hidden" can't be read stays hidden. A stored 3 is
    // reported and counts as hidden too.
    uint8_t Value = 1;
    const HRESULT Result = Script::ToNumber(m_pDatum, "Hidden", &Value);
    QOR_CHECK(((HRESULT)(Result) >= 0), "((HRESULT)(Result) >= 0)");
    switch (Value)
    {
    case 0: return false;
    case 1:
    case 2: return true;
    default: QOR_CHECK(false, "invalid value"); return true;
    }
}

// Key becomes both the method name and, through #Key, the text looked up in the datum, so renaming
// one renames the other and existing scheme data would no longer match. Map is separate:
// CoinChance reads the key "CoinChance" through GetChanceMapping(), which the three crate chances
// share.
#define SCHEME_MAPPED(Key, T, Map, Default)                                                                            \
    T Scheme::Get##Key() const { return GetMapped<T>(#Key, Get##Map##Mapping(), Default); }                           \
    void Scheme::Set##Key(T Value) { SetMapped<T>(#Key, Get##Map##Mapping(), Value); }
// The last argument is the answer without a datum: an empty handle gives a turn time of 60 and a
// grub health of 100.
SCHEME_MAPPED(GameType, eRoundType, GameType, kRoundTypeMax)
SCHEME_MAPPED(TurnTime, uint8_t, TurnTime, 60)
SCHEME_MAPPED(RoundTime, uint8_t, RoundTime, 0)
SCHEME_MAPPED(RetreatTime, uint8_t, RetreatTime, 0)
SCHEME_MAPPED(RoundsToWin, uint8_t, RoundsToWin, 1)
SCHEME_MAPPED(GrubHealth, uint32_t, GrubHealth, 100)
SCHEME_MAPPED(HealthInCrate, uint8_t, HealthInCrate, 0)
SCHEME_MAPPED(CoinChance, uint8_t, Chance, 0)
SCHEME_MAPPED(HealthCrateChance, uint8_t, Chance, 0)
SCHEME_MAPPED(UtilityCrateChance, uint8_t, Chance, 0)
SCHEME_MAPPED(WeaponCrateChance, uint8_t, Chance, 0)
SCHEME_MAPPED(CratesPerTurn, uint8_t, CratesPerTurn, 0)
SCHEME_MAPPED(Stockpiling, eStockpilingMode, Stockpiling, kStockpiling_Standard)
SCHEME_MAPPED(SuddenDeathType, eSuddenDeathType, SuddenDeathType, kSuddenDeath_None)
SCHEME_MAPPED(WaterRiseRate, float, WaterRiseRate, 0.0f)
SCHEME_MAPPED(NumRopeSwings, uint8_t, NumRopeSwings, 1)
SCHEME_MAPPED(MineFuse, uint8_t, MineFuse, 0)
SCHEME_MAPPED(Mines, uint8_t, Mines, 0)
SCHEME_MAPPED(Barrels, uint8_t, Barrels, 0)
SCHEME_MAPPED(Magnets, uint8_t, Magnets, 0)
SCHEME_MAPPED(SentryGuns, uint8_t, SentryGuns, 0)
SCHEME_MAPPED(PhysicsObjects, uint8_t, PhysicsObjects, 0)
SCHEME_MAPPED(DynamicWater, bool, DynamicWater, false)
#undef SCHEME_MAPPED

uint8_t Scheme::GetHotSeatTime() const { return GetNumber("HotSeatTime", 0); }
// Hot seat time and jetpack fuel are stored as plain numbers, not words, so any uint8_t can be
// written with no map to refuse it.
void Scheme::SetHotSeatTime(uint8_t Seconds) { SetNumber("HotSeatTime", Seconds); }
uint8_t Scheme::GetJetpackFuel() const { return GetNumber("JetpackFuel", 1); }
void Scheme::SetJetpackFuel(uint8_t Fuel) { SetNumber("JetpackFuel", Fuel); }

// Does not test pDatum; the generated flag getters do that before calling and answer false for an
// empty handle.
bool Scheme::GetFlag(const Script::Datum* pDatum, const char* pszKey)
{
    XString Text;
    const HRESULT Result = Script::ToString(pDatum, pszKey, &Text);
    QOR_CHECK(((HRESULT)(Result) >= 0), "((HRESULT)(Result) >= 0)");
    const ValueMap<bool>* pMap = GetOnOffMapping();
    if (!QOR_CHECK(pMap != nullptr, "the scheme value mappings are not initialised"))
        return false;
    return pMap->GetValue(static_cast<const char*>(Text));
}

#define SCHEME_DEFINE_FLAG(Key)                                                                                        \
    bool Scheme::Get##Key() const { return m_pDatum ? GetFlag(m_pDatum, #Key) : false; }                              \
    void Scheme::Set##Key(bool b) { SetMapped<bool>(#Key, GetOnOffMapping(), b); }
// The header's list drives both declarations and definitions, so a name added there gains its
// getter and setter here without further code.
SCHEME_FLAGS(SCHEME_DEFINE_FLAG)
#undef SCHEME_DEFINE_FLAG

float Scheme::GetFallDamageScale() const { return (!m_pDatum || GetFallDamage()) ? 1.0f : 0.0f; }

uint8_t Scheme::GetClimbingRopeRetreat() const
{
    if (!m_pDatum)
        return 0;
    // The general retreat time is the starting value and survives unless block, text and map are
    // all present: with RetreatTime at 3 and a block text mapping to 5 the result is 5, without
    // the block 3.
    uint8_t Retreat = GetRetreatTime();
    XString Text;
    const Script::Datum* pBlock = m_pDatum->Find("ClimbingRope");
    // Uses XSUCCEEDED instead of QOR_CHECK, so a block without its own value is an ordinary case
    // and is not reported.
    if (pBlock && XSUCCEEDED(Script::ToString(pBlock, "?retreat", &Text)))
        if (const ValueMap<uint8_t>* pMap = GetRetreatTimeMapping())
            Retreat = pMap->GetValue(static_cast<const char*>(Text));
    return Retreat;
}

void Scheme::SetClimbingRopeRetreat(uint8_t Seconds)
{
    // Must come before the Find below, as it also establishes that m_pDatum is not null.
    if (!CheckEditable())
        return;
    Script::Datum* pBlock = m_pDatum->Find("ClimbingRope");
    const ValueMap<uint8_t>* pMap = GetRetreatTimeMapping();
    if (!pBlock || !pMap)
        return;
    // Seconds the map has no word for leave the block unchanged. The scheme's general RetreatTime
    // is not touched either way.
    if (const char* pszText = pMap->GetStringOf(Seconds))
        Script::SetText(pBlock, "retreat", pszText);
}

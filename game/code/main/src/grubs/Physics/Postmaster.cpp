/*
 * Keeps the process-wide tables that turn sensor and category names into numbers and, from those,
 * into contact handlers. Registration walks the static sensor entries, interns each name to a
 * token, and fills the category map before the handler table, because a handler's slot is found
 * through the map. Classification then matches rules against an avatar's tag string and writes one
 * category number per sensor into its physics work record. The tables are globals shared by the
 * free functions; constructing a Postmaster empties them, so registration and selector
 * installation have to come after that.
 */
#include "grubs/Physics/Postmaster.h"

#include <cstring>

#include "grubs/Physics/PhysicsIds.h"
#include "grubs/Physics/PhysicsHandlers.h"
#include "grubs/Physics/PostmasterTables.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/StaticToken.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(Postmaster, BaseManager, XEntityClass, &CLSID_Postmaster, &g_GameUnit)

Postmaster* Postmaster::c_pTheInstance = nullptr;

namespace
{
// Token ids past this are not in the category maps (they answer -1).
constexpr uint32_t kMapTokens = 512;

// Row 0 maps a sensor name's token to its sensor id; every other row maps a category token to that
// sensor's handler index. Sensor id 0 is therefore never given out and serves as "not found".
int32_t g_anCategoryMap[kPMSensorsMax][kMapTokens];
PostmasterHandler g_apHandlers[kPMSensorsMax][kPMHandlersMax];
uint32_t g_auMaskIds[kPMSensorsMax];
uint32_t g_uSensorTypes[kPMSensorsMax];
uint32_t g_anDefaultCategories[kPMSensorsMax];
ShapeTestSelector g_apSelectors[2][2];
uint32_t g_uShapeShifterId = 2;

struct TablesInit
{
    // Fills the map with -1 during static initialisation. Plain zeroed memory would make every
    // unknown token look like category 0.
    TablesInit() { Postmaster_ClearTables(); }
} g_TablesInit;

uint32_t SensorByName(const char* pszName)
{
    uint32_t uToken = StaticToken::Intern(pszName);
    if (uToken >= kMapTokens)
        return 0;
    int32_t n = g_anCategoryMap[0][uToken];
    // Both the -1 of an unmapped name and an out-of-range id become 0, so callers need only one
    // test.
    return n > 0 && uint32_t(n) < kPMSensorsMax ? uint32_t(n) : 0;
}

bool Contains(const char* pszIn, const char* pszFor)
{
    if (!QOR_CHECK(pszIn && pszFor, "pszSearchIn && pszSearchFor && \"QorStrstr does not handle NULL strings\""))
        return false;
    return std::strstr(pszIn, pszFor) != nullptr;
}

// Rules run in table order, so when two matching rules name the same sensor the later one wins.
// Sensors that no rule touches keep the category they had.
void ApplyRules(const PostmasterRule* pRules, uint32_t uCount, const AvatarHandle& Avatar, const char* pszTags)
{
    if (!pszTags)
    {
        // Called only to raise the null-string check; its result is not needed, and the avatar's
        // categories stay as they are.
        Contains(pszTags, "");
        return;
    }
    PhysicsWork& w = Avatar.GetWork();
    for (uint32_t i = 0; i < uCount; ++i)
    {
        const PostmasterRule& r = pRules[i];
        // This is a substring match, not a whole-tag match: a rule for "Bear" also fires on
        // "PolarBear".
        if (!std::strstr(pszTags, r.pszTag))
            continue;
        uint32_t uSensor = SensorByName(r.pszSensor);
        if (uSensor == 0)
            continue;
        // An unknown category gives -1, stored as 0xFFFFFFFF, the same value registration uses as
        // the default for a sensor.
        w.m_auCategories[uSensor] =
            static_cast<uint32_t>(Postmaster_GetHandlerIndex(uSensor, StaticToken::Intern(r.pszCategory)));
    }
}
} // namespace

Postmaster::Postmaster()
{
    QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0");
    c_pTheInstance = this;
    Postmaster_ClearTables();
}

Postmaster::~Postmaster()
{
    // A later instance may have taken over the pointer, so only the current owner clears it.
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

void Postmaster::Initialise()
{
    // The constructor emptied the tables. The token table is opened only
    // once a process, so a later round registers again with the tokens it
    // already holds: every round starts with the same tables, and whatever
    // is built before the physics manager's own registration (its work
    // records take their default categories when it is constructed) sees
    // the same values as in the first round.
    if (StaticToken::IsTableEmpty())
    {
        StaticToken::BeginWriting();
        Postmaster_RegisterSensors(this);
        StaticToken::EndWriting();
    }
    else
        Postmaster_RegisterSensors(this);
}

void Postmaster::ClassifyAvatar(const char* pszTags, const AvatarHandle& Avatar)
{
    // The reset has to come first, since the rules only overwrite the sensors they match. The
    // weapon rules run last and so override the general ones.
    Avatar.ResetCategories();
    ApplyRules(g_aClassifyRules, g_aClassifyRulesCount, Avatar, pszTags);
    ClassifyAvatarForWeapons(Avatar, pszTags);
}

void Postmaster::ClassifyAvatarForWeapons(const AvatarHandle& Avatar, const char* pszTags)
{
    ApplyRules(g_aWeaponRules, g_aWeaponRulesCount, Avatar, pszTags);
}

void Postmaster_ClearTables()
{
    // memset is not used here because the empty value is -1, not zero. The shape shifter id is not
    // reset and keeps its last value.
    for (auto& row : g_anCategoryMap)
        for (int32_t& n : row)
            n = -1;
    std::memset(g_apHandlers, 0, sizeof(g_apHandlers));
    std::memset(g_auMaskIds, 0, sizeof(g_auMaskIds));
    std::memset(g_uSensorTypes, 0, sizeof(g_uSensorTypes));
    std::memset(g_anDefaultCategories, 0, sizeof(g_anDefaultCategories));
    std::memset(g_apSelectors, 0, sizeof(g_apSelectors));
}

// Multiplies by 33 and xors in each byte, wrapping at 32 bits. "A" gives 5381 * 33 = 177573, xor
// 65 = 177636. Bytes above 127 are sign-extended and so also flip the upper 24 bits; the signed
// char cast keeps that the same on every platform. The name must not be null.
uint32_t Postmaster_MaskTypeId(const char* pszTypeName)
{
    uint32_t h = 5381;
    for (const char* p = pszTypeName; *p; ++p)
        h = (h * 33) ^ static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
    return h;
}

void Postmaster_RegisterSensors(Postmaster* pPostmaster)
{
    // Ids start at 1 because row 0 is the name map. The final count includes that slot: three
    // sensors leave it at 4.
    uint32_t uCount = 1;
    for (uint32_t s = 0; s < g_uPostmasterSensorCount; ++s)
    {
        const PostmasterSensorEntry& e = g_aPostmasterSensors[s];
        if (e.eKind != kSensorType_Explorer)
            QOR_CHECK(uCount <= kPMSensorsMax, "m_uSensorCount <= kPMSensorsMax");
        if (uCount >= kPMSensorsMax)
            break;
        // Ids follow the order of the static table, so reordering its entries renumbers the
        // sensors.
        const uint32_t id = uCount++;
        uint32_t uNameToken = StaticToken::Intern(e.pszName);
        if (s == 0)
            StaticToken::Intern("");
        if (uNameToken < kMapTokens)
            g_anCategoryMap[0][uNameToken] = int32_t(id);
        g_anDefaultCategories[id] = 0xFFFFFFFFu;
        g_uSensorTypes[id] = e.eKind;
        if (e.eKind == kSensorType_Explorer)
            QOR_CHECK(g_uSensorTypes[id] == kSensorType_Explorer, "g_uSensorTypes[uID] == kSensorType_Explorer");
        g_auMaskIds[id] = Postmaster_MaskTypeId(e.pszMaskType);
        if (std::strcmp(e.pszName, "ShapeShifterSensor") == 0)
            g_uShapeShifterId = id;
        for (uint32_t c = 0; c < e.uCategoryCount; ++c)
        {
            const PostmasterCategory& cat = g_aPostmasterCategories[e.uFirstCategory + c];
            uint32_t uToken = StaticToken::Intern(cat.pszName);
            // The index must be stored before the handler, as Postmaster_SetHandler looks it up
            // again by token.
            Postmaster_SetHandlerIndex(id, uToken, cat.nIndex);
            if (cat.pszHandler)
                Postmaster_SetHandler(id, uToken, Postmaster_FindHandler(cat.pszHandler));
        }
    }
    QOR_CHECK(uCount <= kPMSensorsMax, "m_uSensorCount <= kPMSensorsMax");
    if (pPostmaster)
        pPostmaster->m_uSensorCount = uCount;
}

uint32_t Postmaster_GetSensorId(const char* pszName)
{
    return SensorByName(pszName);
}

uint32_t Postmaster_GetShapeShifterId()
{
    return g_uShapeShifterId;
}

uint32_t Postmaster_GetSensorMaskId(uint32_t uSensor)
{
    return uSensor < kPMSensorsMax ? g_auMaskIds[uSensor] : 0;
}

void Postmaster_SetSensorMaskId(uint32_t uSensor, uint32_t uMaskId)
{
    if (uSensor < kPMSensorsMax)
        g_auMaskIds[uSensor] = uMaskId;
}

uint32_t Postmaster_GetSensorType(uint32_t uSensor)
{
    return uSensor < kPMSensorsMax ? g_uSensorTypes[uSensor] : 0;
}

PostmasterHandler Postmaster_GetHandler(uint32_t uSensor, uint32_t uIndex)
{
    if (uSensor >= kPMSensorsMax || uIndex >= kPMHandlersMax)
        return nullptr;
    return g_apHandlers[uSensor][uIndex];
}

int32_t Postmaster_GetHandlerIndex(uint32_t uSensor, uint32_t uToken)
{
    if (uSensor >= kPMSensorsMax || uToken >= kMapTokens)
        return -1;
    return g_anCategoryMap[uSensor][uToken];
}

void Postmaster_SetHandlerIndex(uint32_t uSensor, uint32_t uToken, int32_t nIndex)
{
    if (uSensor < kPMSensorsMax && uToken < kMapTokens)
        g_anCategoryMap[uSensor][uToken] = nIndex;
}

void Postmaster_SetHandler(uint32_t uSensor, uint32_t uToken, PostmasterHandler pHandler)
{
    uint32_t uIndex = static_cast<uint32_t>(Postmaster_GetHandlerIndex(uSensor, uToken));
    // A missing mapping, or a sensor or token out of range, comes back as -1 and turns into a huge
    // unsigned value, so this one test guards both array subscripts.
    if (!QOR_CHECK(uIndex < kPMHandlersMax, "nIndex < kPMHandlersMax"))
        return;
    g_apHandlers[uSensor][uIndex] = pHandler;
}

void Postmaster_CopyDefaultCategories(uint32_t* pCategories)
{
    // The destination must hold kPMSensorsMax entries. Registered sensors read 0xFFFFFFFF, while
    // slot 0 and unused slots read 0.
    std::memcpy(pCategories, g_anDefaultCategories, sizeof(g_anDefaultCategories));
}

ShapeTestSelector Postmaster_GetShapeTestSelector(uint32_t uCatA, uint32_t uCatB)
{
    // Only categories 0 and 1 have table entries; an unset category of 0xFFFFFFFF also takes the
    // plain selector. The pair 1,1 yields null, as does any table entry before installation, so
    // callers must be ready for that.
    if (uCatA > 1 || uCatB > 1)
        return &SelectPairTest;
    return g_apSelectors[uCatA][uCatB];
}

void Postmaster_InstallShapeTestSelectors()
{
    g_apSelectors[0][0] = &SelectPairTest;
    g_apSelectors[0][1] = &SelectPairTestNarrowFirst;
    g_apSelectors[1][0] = &SelectPairTestNarrowSecond;
    g_apSelectors[1][1] = nullptr;
}

bool Postmaster_PlaceholderHandler(PhysicsContact*)
{
    return false;
}

PostmasterHandler Postmaster_FindHandler(const char* pszName)
{
    for (uint32_t i = 0; i < g_uPostmasterHandlerNameCount; ++i)
        if (std::strcmp(g_apPostmasterHandlerNames[i], pszName) == 0)
        {
            PostmasterHandler p = PhysicsHandlers_Find(pszName);
            // A listed name without a function gets the placeholder, which returns false; null is
            // left for names not in the list.
            return p ? p : &Postmaster_PlaceholderHandler;
        }
    return nullptr;
}

// Searches the static tables directly, so it needs neither tokens nor prior registration. It
// returns -1 when the sensor or category is unknown.
int32_t Postmaster_FindCategory(const char* pszSensor, const char* pszCategory)
{
    for (uint32_t s = 0; s < g_uPostmasterSensorCount; ++s)
    {
        const PostmasterSensorEntry& e = g_aPostmasterSensors[s];
        if (std::strcmp(e.pszName, pszSensor) != 0)
            continue;
        for (uint32_t c = 0; c < e.uCategoryCount; ++c)
        {
            const PostmasterCategory& cat = g_aPostmasterCategories[e.uFirstCategory + c];
            if (std::strcmp(cat.pszName, pszCategory) == 0)
                return cat.nIndex;
        }
    }
    return -1;
}

PhysicsPairTest SelectPairTest(PhysicsMan* pMan, const PhysicsCheck&, bool* pbSwapped)
{
    return pMan->SelectPair(pbSwapped);
}

PhysicsPairTest SelectPairTestNarrowFirst(PhysicsMan* pMan, const PhysicsCheck&, bool* pbSwapped)
{
    PhysicsPairTest t = pMan->SelectPair(pbSwapped);
    // Scaled after SelectPair returns, so the choice of test does not see the narrowed value. The
    // change is made in place on the manager: a half width of 10 becomes 2 for whatever reads the
    // summary next.
    pMan->m_aSummary[0].fHalfW *= 0.2f;
    return t;
}

PhysicsPairTest SelectPairTestNarrowSecond(PhysicsMan* pMan, const PhysicsCheck&, bool* pbSwapped)
{
    PhysicsPairTest t = pMan->SelectPair(pbSwapped);
    pMan->m_aSummary[1].fHalfW *= 0.2f;
    return t;
}

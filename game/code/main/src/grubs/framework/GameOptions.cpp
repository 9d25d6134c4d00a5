/*
 * Keeps one reference-counted options tree in file-level globals and answers reads from it in
 * three ways. Named reads search the tree on each call, the two section caches search again only
 * after the change counter has moved, and the flame getters return plain copies taken by the last
 * successful Load. Init has to come first, since the setters store nothing and Load merges nothing
 * while there is no tree. A write made after Load therefore reaches the first two kinds of reader,
 * but not the flame copies.
 */
#include "grubs/framework/GameOptions.h"

#include "script/ScriptDatum.h"
#include "script/ScriptNumber.h"
#include "script/ScriptToken.h"
#include "script/ScriptUtils.h"
#include "xbase/XDebug.h"
#include "xbase/XTypes.h"

namespace
{
using Script::Datum;

// A top-level section found once per change count.
struct SectionCache
{
    const char* pszName;
    // The change count pDatum was looked up at. The pointer is borrowed from the tree without a
    // reference, so it may be used only while this equals g_nChangeCount.
    uint32_t nCount;
    Datum* pDatum;
};

// Filled by ReadFlames alone; Init and Term leave the values as they are, so they outlast the tree
// they were read from.
struct Flames
{
    float fInitialSpeed;
    uint32_t nObjectDamage;
    float fObjectPush;
    uint32_t nLandBurnTime;
    float fLandBurnSpeed;
    float fMass;
    float fAirRetention;
    float fCollisionRadius;
    float fDamageRadius;
    float fEmberGravityFactor;
    float fEmberWindFactor;
    int32_t nInitialEnergy;
    float fFriction;
};

Datum* g_pRoot = nullptr;
// Whether a reference on the datum system is held here, so that Term gives it back at most once.
bool g_bDatumSystem = false;
uint32_t g_nChangeCount = 0;
SectionCache g_Interest = {"Interest", 0, nullptr};
SectionCache g_Camera = {"Camera", 0, nullptr};
Flames g_Flames = {};

// The position is the level GetInterestFromName answers, so the order must follow eInterest:
// "High" stands at 4, which is kInterest_High.
const char* const kInterestNames[] = {"None", "VeryLow", "Low", "Medium", "High", "VeryHigh"};

// The first child of the name; by text, so the per-frame readers make no
// name token.
Datum* FirstChild(const Datum* pParent, const char* pszName)
{
    // A null parent gives a null child, so a chain of lookups can run on past a missing step
    // without a test at each one.
    int32_t nIndex = pParent ? pParent->IndexOf(pszName) : -1;
    return nIndex >= 0 ? pParent->GetChild(nIndex) : nullptr;
}

Datum* Section(SectionCache& cache)
{
    // With the cache at 3 and the counter raised to 4 by a write, the next call searches once and
    // stores 4; calls after that return the pointer directly. A missing section is cached as null
    // in the same way.
    if (cache.nCount != g_nChangeCount)
    {
        cache.pDatum = FirstChild(g_pRoot, cache.pszName);
        cache.nCount = g_nChangeCount;
    }
    return cache.pDatum;
}

// A tree replaced or dropped leaves nothing cached from it: it counts as a
// change, so the sections here and every value cached against the change
// counter are looked up afresh (a cache cleared to 0 while the counter was
// still 0 would otherwise answer "no section" until the first load).
void ForgetSections()
{
    ++g_nChangeCount;
    g_Interest.nCount = 0;
    g_Interest.pDatum = nullptr;
    g_Camera.nCount = 0;
    g_Camera.pDatum = nullptr;
}

// The value is searched from the root each time, so a write shows at once.
template <class T>
T ReadNamed(const char* pszKey)
{
    T value = 0;
    HRESULT Result = Script::ToNumber(g_pRoot, pszKey, &value);
    QOR_ASSERT(XSUCCEEDED(Result));
    return XSUCCEEDED(Result) ? value : 0;
}

// Puts no default in place on failure, unlike ReadNamed, and hands the result back so that
// ReadFlames can act on it.
template <class T>
HRESULT ReadCached(const Datum* pOptions, const char* pszKey, T* pValue)
{
    HRESULT Result = Script::ToNumber(pOptions, pszKey, pValue);
    QOR_ASSERT(XSUCCEEDED(Result));
    return Result;
}

void ReadFlames(const Datum* pOptions)
{
    ReadCached(pOptions, "FlameInitialSpeed", &g_Flames.fInitialSpeed);
    ReadCached(pOptions, "FlameObjectDamage", &g_Flames.nObjectDamage);
    ReadCached(pOptions, "FlameObjectPush", &g_Flames.fObjectPush);
    ReadCached(pOptions, "FlameLandBurnTime", &g_Flames.nLandBurnTime);
    ReadCached(pOptions, "FlameLandBurnSpeed", &g_Flames.fLandBurnSpeed);
    ReadCached(pOptions, "FlameMass", &g_Flames.fMass);
    // Kept as the share of speed a flame keeps each step; a missing key
    // keeps the share read before.
    float fAirResistance = 0.0f;
    // A resistance of 0.05 is stored as 0.95. Without the test, a failed read that left the local
    // at 0 would store 1, a flame that loses no speed to the air.
    if (XSUCCEEDED(ReadCached(pOptions, "FlameAirResistance", &fAirResistance)))
        g_Flames.fAirRetention = 1.0f - fAirResistance;
    ReadCached(pOptions, "FlameCollisionRadius", &g_Flames.fCollisionRadius);
    ReadCached(pOptions, "FlameDamageRadius", &g_Flames.fDamageRadius);
    ReadCached(pOptions, "FlameEmberGravityFactor", &g_Flames.fEmberGravityFactor);
    ReadCached(pOptions, "FlameEmberWindFactor", &g_Flames.fEmberWindFactor);
    ReadCached(pOptions, "FlameInitialEnergy", &g_Flames.nInitialEnergy);
    ReadCached(pOptions, "FlameFriction", &g_Flames.fFriction);
}
} // namespace

namespace GameOptions
{
const char* const kOptionsPath = "scripts:/Scripts/GameOptions.txt";

void Init()
{
    // Taken before the new datum is made and before an earlier reference is dropped, so on a
    // repeated Init the count held here goes from one to two and back, never through zero.
    Datum::Init();
    Datum* pRoot = new Datum;
    if (pRoot)
        pRoot->AddRef();
    if (g_pRoot)
        g_pRoot->Release();
    g_pRoot = pRoot;
    ForgetSections();
    // One reference on the datum system however often the tree is made.
    if (g_bDatumSystem)
        Datum::Term();
    g_bDatumSystem = true;
}

// The tree is released while the datum system is still referenced. A second call finds the pointer
// and the flag cleared and only raises the change counter.
void Term()
{
    if (g_pRoot)
        g_pRoot->Release();
    g_pRoot = nullptr;
    ForgetSections();
    if (g_bDatumSystem)
        Datum::Term();
    g_bDatumSystem = false;
}

void Load()
{
    Datum* Options = Datum::Load(kOptionsPath);
    // A file that does not load leaves the tree, the counter and the flame values as they were.
    if (!QOR_CHECK(Options != nullptr, "Options != 0"))
        return;
    if (g_pRoot)
    {
        for (int32_t i = 0; i < Options->GetCount(); ++i)
        {
            Datum* pEntry = Options->GetChild(i);
            // FirstChild answers the first entry of a name, so an old entry left in place would
            // hide the new one. The whole entry is exchanged: children set under it earlier are
            // not merged into the file's.
            g_pRoot->RemoveChild(pEntry->GetName());
            g_pRoot->AddChild(pEntry);
        }
    }
    ++g_nChangeCount;
    // Reads the merged tree rather than Options, so a flame key set before the load and absent
    // from the file still counts.
    ReadFlames(g_pRoot);
    Options->Release();
}

Datum* GetRoot()
{
    return g_pRoot;
}
uint32_t GetChangeCount()
{
    return g_nChangeCount;
}

uint32_t GetInterestFromName(const char* pszName)
{
    for (uint32_t i = 0; i < sizeof(kInterestNames) / sizeof(kInterestNames[0]); ++i)
        if (Script::Number::CompareNoCase(pszName ? pszName : "", kInterestNames[i]) == 0)
            return i;
    return kInterest_Max;
}

const char* GetInterestName(uint32_t uLevel)
{
    static const char* const s_apszNames[] = {"kInterest_None", "kInterest_VeryLow", "kInterest_Low",
                                              "kInterest_Medium", "kInterest_High", "kInterest_VeryHigh",
                                              "kInterest_Max"};
    // The bound is 7, one more than the number of levels, because kInterest_Max has a name here
    // too.
    return uLevel < sizeof(s_apszNames) / sizeof(s_apszNames[0]) ? s_apszNames[uLevel] : "[unknown interest id]";
}

// Only the section is cached; the entry inside it is searched on each call. Text that matches no
// level comes back as kInterest_Max, so a caller that indexes a table by level has to test for it.
uint32_t GetInterest(const char* pszName)
{
    const char* pszLevel = "";
    Script::AsText(Section(g_Interest), pszName, &pszLevel);
    return GetInterestFromName(pszLevel);
}

const Datum* GetCameraDatum(const char* c1, const char* c2, const char* c3, const char* c4)
{
    const Datum* pDatum = Section(g_Camera);
    // A null component is skipped and does not end the path: c1 and c3 alone lead from the section
    // to c1 and then to c3. With all four null the section itself is the answer.
    for (const char* pszName : {c1, c2, c3, c4})
        if (pszName)
            pDatum = FirstChild(pDatum, pszName);
    return pDatum;
}

uint32_t GetCameraUnsigned(const char* c1, const char* c2, const char* c3)
{
    uint32_t nValue = 0;
    // The result is not looked at, so a failed camera read is not asserted here as it is in
    // ReadNamed.
    Script::ToNumber(GetCameraDatum(c1, c2, c3, nullptr), "", &nValue);
    return nValue;
}

float GetCameraFloat(const char* c1, const char* c2, const char* c3, const char* c4)
{
    float fValue = 0.0f;
    Script::ToNumber(GetCameraDatum(c1, c2, c3, c4), "", &fValue);
    return fValue;
}

void GetRandomLandscapeCamMults(float afOut[2])
{
    // Z comes first and Y second, against the usual order of the axes.
    afOut[0] = ReadNamed<float>("RandomLandscapeCamZMult");
    afOut[1] = ReadNamed<float>("RandomLandscapeCamYMult");
}

uint32_t GetLifeFireFromPhysicsObject()
{
    return ReadNamed<uint32_t>("LifeFireFromPhysicsObject");
}
uint32_t GetLifeFireFromBarrels()
{
    return ReadNamed<uint32_t>("LifeFireFromBarrels");
}
uint32_t GetNumFireFromBarrels()
{
    return ReadNamed<uint32_t>("NumFireFromBarrels");
}

void SetShowMovies(uint32_t nValue)
{
    Script::Token value;
    if (g_pRoot && XSUCCEEDED(Script::Token::PrintF(value, Script::kToken_Unsigned, "%u", nValue)))
        g_pRoot->SetChildValue("ShowMovies", value);
    // Raised even when nothing was stored, which costs the caching readers no more than one extra
    // search.
    ++g_nChangeCount;
}

void SetTrue(const char* pszPath)
{
    Script::Token value;
    if (g_pRoot && XSUCCEEDED(Script::Token::PrintF(value, Script::kToken_Identifier, "%s", "true")))
        g_pRoot->SetChildValue(pszPath, value);
    ++g_nChangeCount;
}

void SetText(const char* pszPath, const char* pszText)
{
    Script::Token value;
    // The text passes through "%s" so that a percent sign inside it is not taken for a format.
    if (g_pRoot && XSUCCEEDED(Script::Token::PrintF(value, Script::kToken_String, "%s", pszText ? pszText : "")))
        g_pRoot->SetChildValue(pszPath, value);
    ++g_nChangeCount;
}

const char* GetText(const char* pszPath)
{
    const Script::Datum* pNode = g_pRoot ? g_pRoot->Find(pszPath) : nullptr;
    return pNode ? pNode->GetValue().GetText() : "";
}

float GetFlameInitialSpeed()
{
    return g_Flames.fInitialSpeed;
}
uint32_t GetFlameObjectDamage()
{
    return g_Flames.nObjectDamage;
}
float GetFlameObjectPush()
{
    return g_Flames.fObjectPush;
}
uint32_t GetFlameLandBurnTime()
{
    return g_Flames.nLandBurnTime;
}
float GetFlameLandBurnSpeed()
{
    return g_Flames.fLandBurnSpeed;
}
float GetFlameMass()
{
    return g_Flames.fMass;
}
float GetFlameAirRetention()
{
    return g_Flames.fAirRetention;
}
float GetFlameCollisionRadius()
{
    return g_Flames.fCollisionRadius;
}
float GetFlameDamageRadius()
{
    return g_Flames.fDamageRadius;
}
float GetFlameEmberGravityFactor()
{
    return g_Flames.fEmberGravityFactor;
}
float GetFlameEmberWindFactor()
{
    return g_Flames.fEmberWindFactor;
}
int32_t GetFlameInitialEnergy()
{
    return g_Flames.nInitialEnergy;
}
float GetFlameFriction()
{
    return g_Flames.fFriction;
}
} // namespace GameOptions

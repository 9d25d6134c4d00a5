// The six standalone payloads' files (crates, barrel, explosion tool), and
// the check of every payload entry the items and those files hold: each
// "PayloadID" names a payload kind (an item's the kind of its row), and the
// mesh, effects, sounds and physics descriptor an entry names exist in the
// bundles, the event project and the physics objects written here; and a
// fuse or blast delay never names a fuse-warning scene the scene library
// lacks; and every strike dropped from the air reads its drop and finds the
// plane it needs.
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "grubs/Landscape3D/LandGen.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/framework/EquipData.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/PayloadData.h"
#include "qordatagen/DataGen.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xmath/XVector2.h"

namespace DataGen
{
namespace
{
std::string StandalonePath(int32_t Kind)
{
    return std::string("commondata/Scripts/Equip/") + PayloadData::GetName(Kind) + ".txt";
}

std::string ItemPath(int32_t EquipID)
{
    return std::string("commondata/Scripts/Equip/") + EquipEnum::GetEquipName(EquipID) + ".txt";
}

// The mesh the air strikes' plane shows and the node its bombs fall from.
const char* const kPlaneMesh = "3DAeroplane";
const char* const kPlaneLocator = "Locator1";
// The doomsday's background meteor mesh and its rumble, both named by the
// gadget itself.
const char* const kMeteorMesh = "3DMeteorWithFlame";
const char* const kRumbleSound = "Fendle/Weapons/DoomsdayRumble";
// The effect of a flame put out by water, named by the flame thrower itself.
const char* const kSteamEffect = "SteamFX";
// The crates one crate strike can drop at most.
constexpr uint32_t kMaxCratesPerDrop = 5;

// The names of the bundles' resources: the meshes a payload can show and
// the particle effects it can play.
struct Resources
{
    std::set<std::string> meshes;
    std::set<std::string> effects;
    // The clips and locator nodes of each flat mesh, by its name.
    std::map<std::string, std::set<std::string>> clips, locators;
};

bool ReadResources(Context& context, Resources& r)
{
    Script::Datum* pList = context.LoadContent("Bundles.txt");
    if (!pList)
        return false;
    uint32_t uCursor = 0;
    while (const Script::Datum* pBundle = pList->FindNext("Bundle", &uCursor))
        for (int32_t i = 0; i < pBundle->GetCount(); ++i)
        {
            const Script::Datum* pEntry = pBundle->GetChild(i);
            const char* pszKind = pEntry->GetName().GetText();
            const char* pszName = pEntry->GetValue().GetText();
            const std::string kind = pszKind ? pszKind : "", name = pszName ? pszName : "";
            if (kind == "ParticleEffect")
                r.effects.insert(name);
            else if (kind == "Square" || kind == "GrubRig")
                r.meshes.insert(name);
            if (kind != "Square")
                continue;
            const char* pszClip = nullptr;
            if (XSUCCEEDED(Script::AsText(pEntry, "?Clip", &pszClip)) && pszClip)
                r.clips[name].insert(pszClip);
            for (const char* pszList : {"StillClips", "Locators"})
                if (const Script::Datum* pList = pEntry->Find(pszList))
                    for (int32_t k = 0; k < pList->GetCount(); ++k)
                        if (const char* pszPart = pList->GetChild(k)->GetName().GetText())
                            (pszList[0] == 'S' ? r.clips : r.locators)[name].insert(pszPart);
        }
    pList->Release();
    return true;
}

// The written file parsed back, or null after a report.
Script::Datum* LoadWritten(Context& context, const std::string& strPath)
{
    const uint8_t* pData = nullptr;
    uint32_t nSize = 0;
    Script::Datum* pDatum = context.GetBytes(strPath, &pData, &nSize)
                                ? Script::Datum::LoadText(reinterpret_cast<const char*>(pData), nSize, strPath.c_str())
                                : nullptr;
    if (!pDatum)
        context.Error("the payload file " + strPath + " does not read back");
    return pDatum;
}

// An item's written file with the equipment defaults merged in, as the game
// loads it, or null after a report.
Script::Datum* LoadItem(Context& context, int32_t EquipID)
{
    Script::Datum* pItem = LoadWritten(context, ItemPath(EquipID));
    Script::Datum* pDefaults = pItem ? LoadWritten(context, "commondata/Scripts/Equip/defaults.txt") : nullptr;
    if (pDefaults)
    {
        EquipData::MergeDefaults(pItem, pDefaults);
        pDefaults->Release();
    }
    else if (pItem)
    {
        pItem->Release();
        pItem = nullptr;
    }
    return pItem;
}

// One entry; nRowKind is the item row's kind (-1 for a standalone file).
bool CheckEntry(Context& context, const Resources& r, const std::string& strFile, const Script::Datum* pEntry,
                int32_t nRowKind)
{
    bool bDone = true;
    const auto fail = [&](const std::string& strWhy) {
        context.Error(strFile + ": " + strWhy);
        bDone = false;
    };
    const auto text = [&](const char* pszKey) {
        const char* psz = nullptr;
        Script::AsText(pEntry, (std::string("?") + pszKey).c_str(), &psz);
        return std::string(psz ? psz : "");
    };
    const std::string id = text("PayloadID");
    const int32_t nKind = EquipEnum::GetPayloadTypeFromName(id.c_str());
    if (nKind == kPayload_Max || nKind == kPayload_None)
        fail("\"PayloadID\" \"" + id + "\" names no payload kind");
    else if (nRowKind >= 0 && nKind != nRowKind)
        fail("\"PayloadID\" \"" + id + "\" is not the kind of the item's row");
    for (const char* pszKey : {"PayloadMesh", "SparkEffect", "EMPSparkMesh", "PlatformMesh", "BarrelMesh", "SparkMesh"})
    {
        const std::string mesh = text(pszKey);
        if (!mesh.empty() && !r.meshes.count(mesh))
            fail("the mesh \"" + mesh + "\" of \"" + pszKey + "\" is in no bundle");
    }
    for (const char* pszKey : {"ExplosionEffect", "BlastEffect", "TrailEffect", "AttractEffect", "RepelEffect", "SwirlEffect"})
    {
        const std::string effect = text(pszKey);
        if (!effect.empty() && !r.effects.count(effect))
            fail(std::string("the ") + pszKey + " \"" + effect + "\" is in no bundle");
    }
    for (const char* pszKey : {"LaunchSound", "BounceSound", "ImpactSound"})
    {
        const std::string sound = text(pszKey);
        if (!sound.empty() && !IsAudioEvent(sound))
            fail(std::string("the ") + pszKey + " \"" + sound + "\" is no event of the project");
    }
    // A poison pellet reads its arming delay, its cloud's life and radius
    // (a cloud of no size or life poisons nobody); a flame put out by water
    // shows the steam effect.
    if (nKind == kPayload_Poison)
        for (const char* pszKey : {"ActivationDelay", "LifeTime", "PoisonRadius"})
        {
            float f = -1.0f;
            const bool bRead = XSUCCEEDED(Script::ToNumber(pEntry, (std::string("?") + pszKey).c_str(), &f));
            if (!bRead || f < 0.0f || (f == 0.0f && std::string(pszKey) != "ActivationDelay"))
                fail(std::string("the poison's \"") + pszKey + "\" does not read as a time or size it can use");
        }
    if (nKind == kPayload_FlameThrower && !r.effects.count(kSteamEffect))
        fail(std::string("the steam effect \"") + kSteamEffect + "\" is in no bundle");
    // A magnet finds its payloads by the tag and moves them by the factor:
    // a tag without a factor is found and never moved, a factor without the
    // tag is never found.
    float fMagnetic = 0.0f;
    (void)Script::ToNumber(pEntry, "?AffectedByMagnets", &fMagnetic);
    const bool bTagged = text("StaticAspects").find("<Magnetic>") != std::string::npos;
    if (bTagged && !(fMagnetic > 0.0f))
        fail("tagged \"<Magnetic>\" with no \"AffectedByMagnets\" above 0");
    else if (!bTagged && fMagnetic != 0.0f)
        fail("\"AffectedByMagnets\" " + std::to_string(fMagnetic) + " without the \"<Magnetic>\" tag");
    // The physics tests circles up to its disc table's radius in land
    // pixels: a wider range or body is cut down with a report at every test.
    for (const char* pszKey : {"CollisionRadius", "TriggerRadius", "ScanningRange", "MaxRange"})
    {
        float fRadius = 0.0f;
        if (XSUCCEEDED(Script::ToNumber(pEntry, (std::string("?") + pszKey).c_str(), &fRadius)) &&
            std::lround(fRadius / LandGen::kWorldPerPixel) >= PhysicsMan::kMaxAvatarRadius)
            fail(std::string("the \"") + pszKey + "\" " + std::to_string(fRadius) +
                 " is wider than the physics' largest circle");
    }
    if (text("CollisionShape") == "SpanArray")
    {
        const std::string desc = text("CollisionDesc");
        bool bKnown = false;
        for (const std::vector<std::string>& names : {GetPhysicsObjectNames(), GetThemePhysicsObjectNames()})
            for (const std::string& name : names)
                bKnown = bKnown || name == desc;
        if (!bKnown)
            fail("the physics descriptor \"" + desc + "\" is no physics object");
    }
    return bDone;
}

// The fuse-warning scenes the written scene library holds ("TimedPayload1"
// and on): a payload at rest plays the one of its seconds left.
struct TimedScenes
{
    std::set<std::string> categories;
    // Reports a delay (ms) whose warning scene the library lacks.
    bool Check(Context& context, const std::string& strWhere, uint32_t uDelay) const
    {
        const int32_t nSeconds = static_cast<int32_t>(uDelay + 200) / 1000;
        const std::string name = "TimedPayload" + std::to_string(nSeconds);
        if (categories.count(name))
            return true;
        context.Error(strWhere + ": a delay of " + std::to_string(uDelay) + " ms would play \"" + name +
                      "\", which the scene library lacks");
        return false;
    }
};

bool ReadTimedScenes(Context& context, TimedScenes& rScenes)
{
    Script::Datum* pLibrary = LoadWritten(context, "commondata/Efmv/SceneLibrary.txt");
    if (!pLibrary)
        return false;
    if (const Script::Datum* pList = pLibrary->Find("CategoryList"))
        for (int32_t i = 0; i < pList->GetCount(); ++i)
        {
            const char* pszName = pList->GetChild(i)->GetName().GetText();
            const std::string name = pszName ? pszName : "";
            if (name.rfind("TimedPayload", 0) == 0)
                rScenes.categories.insert(name);
        }
    pLibrary->Release();
    return true;
}

// The fuse times a gadget offers ("Gadget.FuseTimeHelper", seconds), when
// the datum has them.
bool CheckFuseTimes(Context& context, const TimedScenes& scenes, const std::string& strFile,
                    const Script::Datum* pDatum)
{
    const Script::Datum* pGadget = pDatum ? pDatum->Find("Gadget") : nullptr;
    uint32_t auSeconds[8] = {};
    uint32_t uCount = 0;
    if (!pGadget || !pGadget->Find("FuseTimeHelper") ||
        XFAILED(Script::ToArray(pGadget, "?FuseTimeHelper", auSeconds, 8, &uCount)))
        return true;
    bool bDone = true;
    for (uint32_t i = 0; i < uCount; ++i)
        bDone = scenes.Check(context, strFile + " fuse time", auSeconds[i] * 1000) && bDone;
    return bDone;
}

// The drop of an item the bomb drop fires: every key the gadget reads must
// read with its type (a missing one is a failed read in the game), and the
// sounds and trail it names must exist. *pbPlane is set when the strike is
// dropped by the plane.
bool CheckStrike(Context& context, const Resources& r, int32_t EquipID, bool* pbPlane)
{
    const std::string strPath = ItemPath(EquipID);
    Script::Datum* pItem = LoadItem(context, EquipID);
    if (!pItem)
        return false;
    bool bDone = true;
    const auto fail = [&](const std::string& strWhy) {
        context.Error(strPath + ": " + strWhy);
        bDone = false;
    };
    const Script::Datum* pGadget = pItem->Find("Gadget");
    const auto missing = [&](const char* pszKey, HRESULT hr) {
        if (XFAILED(hr))
            fail(std::string("the strike's \"") + pszKey + "\" does not read");
    };
    bool bFlag = false, bPlane = false;
    for (const char* pszKey : {"TargetHelper.RequiresStrikeDirection", "ForceTargetPositionValid",
                               "OverrideTargetPosition"})
        missing(pszKey, Script::ToBool(pGadget, (std::string("?") + pszKey).c_str(), &bFlag));
    missing("DroppedByPlane", Script::ToBool(pGadget, "?DroppedByPlane", &bPlane));
    XVector2f vClamp = {};
    missing("CameraClampAdjustment", Script::ToVector(pGadget, "?CameraClampAdjustment", &vClamp));
    float f = 0.0f;
    for (const char* pszKey : {"TimeToImpact", "PlaneOffsetAboveLandscape", "BombGapX", "InitialSpeed",
                               "PlaneXMovement", "FlyTime", "ResetDelay"})
        missing(pszKey, Script::ToNumber(pGadget, (std::string("?") + pszKey).c_str(), &f));
    uint32_t uBombs = 0;
    missing("NumBombsPerDrop", Script::ToNumber(pGadget, "?NumBombsPerDrop", &uBombs));
    missing("Payload.GravityFactor", Script::ToNumber(pItem, "?Payload.GravityFactor", &f));
    for (const char* pszKey : {"DeploymentSound", "WhistleSound"})
    {
        const char* pszSound = nullptr;
        missing(pszKey, Script::AsText(pGadget, (std::string("?") + pszKey).c_str(), &pszSound));
        if (pszSound && *pszSound && !IsAudioEvent(pszSound))
            fail(std::string("the ") + pszKey + " \"" + pszSound + "\" is no event of the project");
    }
    // A crate strike's crates each hold a different allowed item, so it
    // may drop no more crates than it allows items, and at most five.
    if (EquipEnum::GetGadget(EquipID) == kGadget_CrateStrike && pGadget)
    {
        uint32_t uAllowed = 0;
        for (int32_t k = 0; k < pGadget->GetCount(); ++k)
        {
            const Script::Datum* pKey = pGadget->GetChild(k);
            const char* pszName = pKey->GetName().GetText();
            bool bAllowed = false;
            if (pszName && std::string(pszName).rfind("CanUse", 0) == 0 &&
                XSUCCEEDED(Script::ToBoolValue(pKey, &bAllowed)) && bAllowed)
                ++uAllowed;
        }
        if (uBombs > kMaxCratesPerDrop)
            fail("the crate strike drops " + std::to_string(uBombs) + " crates, more than " +
                 std::to_string(kMaxCratesPerDrop));
        if (uAllowed < uBombs)
            fail("the crate strike drops " + std::to_string(uBombs) + " crates but allows only " +
                 std::to_string(uAllowed) + " items");
    }
    const char* pszTrail = nullptr;
    missing("PlaneTrailFX", Script::AsText(pGadget, "?PlaneTrailFX", &pszTrail));
    if (pszTrail && *pszTrail && !r.effects.count(pszTrail))
        fail(std::string("the PlaneTrailFX \"") + pszTrail + "\" is in no bundle");
    *pbPlane = *pbPlane || bPlane;
    pItem->Release();
    return bDone;
}

// The plane's mesh has the clips the strike plays and the node its bombs
// fall from.
bool CheckPlane(Context& context, const Resources& r)
{
    bool bDone = true;
    const auto has = [](const std::map<std::string, std::set<std::string>>& parts, const char* pszPart) {
        const auto it = parts.find(kPlaneMesh);
        return it != parts.end() && it->second.count(pszPart) != 0;
    };
    for (const char* pszClip : {"In2", "Fly", "Out2"})
        if (!has(r.clips, pszClip))
        {
            context.Error(std::string("the plane's mesh \"") + kPlaneMesh + "\" has no clip \"" + pszClip + "\"");
            bDone = false;
        }
    if (!has(r.locators, kPlaneLocator))
    {
        context.Error(std::string("the plane's mesh \"") + kPlaneMesh + "\" has no node \"" + kPlaneLocator + "\"");
        bDone = false;
    }
    return bDone;
}

// The meteor shower of an item the random strike fires: every key the
// gadget reads must read with its type, and the trail it hangs on its
// background meteors must exist on the meteor mesh.
bool CheckRandomStrike(Context& context, const Resources& r, int32_t EquipID)
{
    const std::string strPath = ItemPath(EquipID);
    Script::Datum* pItem = LoadItem(context, EquipID);
    if (!pItem)
        return false;
    bool bDone = true;
    const auto fail = [&](const std::string& strWhy) {
        context.Error(strPath + ": " + strWhy);
        bDone = false;
    };
    const Script::Datum* pGadget = pItem->Find("Gadget");
    const auto missing = [&](const char* pszKey, HRESULT hr) {
        if (XFAILED(hr))
            fail(std::string("the meteor shower's \"") + pszKey + "\" does not read");
    };
    uint32_t u = 0;
    for (const char* pszKey : {"NumMeteors", "NumRandomMeteors", "NumFakeMeteors"})
        missing(pszKey, Script::ToNumber(pGadget, (std::string("?") + pszKey).c_str(), &u));
    float f = 0.0f;
    for (const char* pszKey :
         {"LaunchDelay", "MinDelay", "MaxDelay", "MinFakeMeteorDelay", "MaxFakeMeteorDelay", "ResetDelay",
          "InitialSpeed", "InitialAngle", "MinAngleOuterSlice", "MaxAngleOuterSlice", "MinAngleInnerSlice",
          "MaxAngleInnerSlice", "FakeMeteorRadiusX", "FakeMeteorRadiusZ", "FakeMeteorFinalFront_ZPosition",
          "FakeMeteorFinalBehind_ZPosition", "FakeMeteorTimeToImpact", "MaxArcHeight"})
        missing(pszKey, Script::ToNumber(pGadget, (std::string("?") + pszKey).c_str(), &f));
    const char* pszTrail = nullptr;
    const char* pszLocator = nullptr;
    missing("TrailEffect", Script::AsText(pGadget, "?TrailEffect", &pszTrail));
    missing("TrailLocator", Script::AsText(pGadget, "?TrailLocator", &pszLocator));
    if (pszTrail && *pszTrail)
    {
        if (!r.effects.count(pszTrail))
            fail(std::string("the TrailEffect \"") + pszTrail + "\" is in no bundle");
        const auto it = r.locators.find(kMeteorMesh);
        const std::string locator = pszLocator ? pszLocator : "";
        if (it == r.locators.end() || !it->second.count(locator))
            fail("the TrailLocator \"" + locator + "\" is no node of the meteor mesh \"" + kMeteorMesh + "\"");
    }
    pItem->Release();
    if (!r.meshes.count(kMeteorMesh))
        fail(std::string("the meteor mesh \"") + kMeteorMesh + "\" is in no bundle");
    if (!IsAudioEvent(kRumbleSound))
        fail(std::string("the rumble \"") + kRumbleSound + "\" is no event of the project");
    return bDone;
}

// The lightning strike and the bomber bird, called in on the cursor: every
// key their gadget reads must read with its type, or the game reports a
// failed read each time one is played; the bird's burst effect and its
// grenade's trail must be in a bundle and its rider must hold the node it
// throws from.
bool CheckCalledStrike(Context& context, const Resources& r, int32_t EquipID)
{
    Script::Datum* pItem = LoadItem(context, EquipID);
    if (!pItem)
        return false;
    bool bDone = true;
    const Script::Datum* pGadget = pItem->Find("Gadget");
    const auto missing = [&](const std::string& strKey, HRESULT hr) {
        if (XFAILED(hr))
        {
            context.Error(ItemPath(EquipID) + ": the strike's \"" + strKey + "\" does not read");
            bDone = false;
        }
    };
    const bool bBird = EquipEnum::GetGadget(EquipID) == kGadget_BomberBird;
    bool bFlag = false;
    missing("TargetHelper.RequiresStrikeDirection",
            Script::ToBool(pGadget, "?TargetHelper.RequiresStrikeDirection", &bFlag));
    float f = 0.0f;
    static const char* const s_apszBolt[] = {"StrikeRadius", "DamageToPhysicsObjects"};
    static const char* const s_apszBird[] = {
        "BomberXOffset", "BomberYOffset", "BomberZOffset", "WaitTime", "MaxArcHeight", "TimeToImpact",
        "ExplosionPositionOnZ", "SlowMotionSpeed", "DrunkWobbleSpeedX", "DrunkWobbleSpeedY", "DrunkOffsetSpeedX",
        "DrunkOffsetSpeedY", "DrunkMaxWobbleRadius", "DrunkMaxOffsetRadius", "SwayOnY", "SwayOnZ", "SwayBackOnY",
        "SwayBackOnZ", "SwingAnimSpeed", "ZoomIncrement", "ResetDelay"};
    if (bBird)
    {
        missing("Drunk", Script::ToBool(pGadget, "?Drunk", &bFlag));
        const auto fail = [&](const std::string& strWhy) {
            context.Error(ItemPath(EquipID) + ": " + strWhy);
            bDone = false;
        };
        const char* pszEffect = nullptr;
        missing("ExplosionEffect", Script::AsText(pGadget, "?ExplosionEffect", &pszEffect));
        if (pszEffect && !r.effects.count(pszEffect))
            fail(std::string("the ExplosionEffect \"") + pszEffect + "\" is in no bundle");
        if (!r.effects.count("BomberBirdTrailFX"))
            fail("the grenade's trail \"BomberBirdTrailFX\" is in no bundle");
        const auto it = r.locators.find("Soldier");
        if (it == r.locators.end() || !it->second.count("WeaponLocator"))
            fail("the rider's mesh \"Soldier\" has no node \"WeaponLocator\"");
        for (const char* pszKey : s_apszBird)
            missing(pszKey, Script::ToNumber(pGadget, (std::string("?") + pszKey).c_str(), &f));
    }
    else
        for (const char* pszKey : s_apszBolt)
            missing(pszKey, Script::ToNumber(pGadget, (std::string("?") + pszKey).c_str(), &f));
    pItem->Release();
    return bDone;
}

bool CheckFile(Context& context, const Resources& r, const std::string& strPath, int32_t nRowKind,
               const TimedScenes* pScenes = nullptr)
{
    Script::Datum* pDatum = LoadWritten(context, strPath);
    if (!pDatum)
        return false;
    bool bDone = true;
    uint32_t uCursor = 0;
    bool bAny = false;
    while (const Script::Datum* pEntry = pDatum->FindNext("Payload", &uCursor))
    {
        // The first entry is the item's own payload; the later ones are the
        // payloads it lets out, which may be of another kind (the skunk's
        // gas, the tortoise's hop).
        bDone = CheckEntry(context, r, strPath, pEntry, bAny ? -1 : nRowKind) && bDone;
        bAny = true;
        // A fuse the entry sets, or the delay from rest to the blast, names
        // the warning scene played as the payload comes to rest.
        uint32_t uDelay = 0;
        if (pScenes && XSUCCEEDED(Script::ToNumber(pEntry, "?FuseDelayOverride", &uDelay)) && uDelay != ~0u)
            bDone = pScenes->Check(context, strPath + " \"FuseDelayOverride\"", uDelay) && bDone;
        if (pScenes && XSUCCEEDED(Script::ToNumber(pEntry, "?BlastDelay", &uDelay)))
            bDone = pScenes->Check(context, strPath + " \"BlastDelay\"", uDelay) && bDone;
    }
    if (pScenes)
        bDone = CheckFuseTimes(context, *pScenes, strPath, pDatum) && bDone;
    if (!bAny)
    {
        context.Error(strPath + ": no \"Payload\" entry");
        bDone = false;
    }
    pDatum->Release();
    return bDone;
}
} // namespace

std::vector<std::string> StandalonePayloadPaths()
{
    std::vector<std::string> paths;
    for (int32_t Kind = 0; Kind < kSP_Max; ++Kind)
        paths.push_back(StandalonePath(Kind));
    return paths;
}

bool WriteStandalonePayloads(Context& context)
{
    Script::Datum* pList = context.LoadContent("equip/Standalone.txt");
    bool bDone = pList != nullptr;
    for (int32_t Kind = 0; Kind < kSP_Max && bDone; ++Kind)
    {
        const Script::Datum* pEntry = pList->FindNext(PayloadData::GetName(Kind), nullptr);
        bDone = pEntry && context.WriteDatum(StandalonePath(Kind), pEntry);
        if (!bDone)
            context.Error(std::string("cannot write the standalone payload ") + PayloadData::GetName(Kind));
    }
    if (pList)
        pList->Release();
    return bDone;
}

std::vector<std::string> PayloadCheckPaths()
{
    return {};
}

bool CheckPayloadData(Context& context)
{
    Resources r;
    TimedScenes scenes;
    if (!ReadResources(context, r) || !ReadTimedScenes(context, scenes))
        return false;
    bool bDone = true;
    for (int32_t EquipID = 0; EquipID < kEquip_Max; ++EquipID)
    {
        const int32_t nKind = EquipEnum::GetPayload(EquipID);
        if (nKind != kPayload_None)
            bDone = CheckFile(context, r, ItemPath(EquipID), nKind, &scenes) && bDone;
    }
    // The strikes dropped from the air whose payload the payload table
    // gives, the crate strike and the meteor shower: their drop must read as
    // well.
    if (Script::Datum* pPayloads = context.LoadContent("equip/Payloads.txt"))
    {
        bool bPlane = false;
        for (int32_t EquipID = 0; EquipID < kEquip_Max; ++EquipID)
        {
            const int32_t nGadget = EquipEnum::GetGadget(EquipID);
            if ((nGadget == kGadget_BombDrop && pPayloads->FindNext(EquipEnum::GetEquipName(EquipID), nullptr)) ||
                nGadget == kGadget_CrateStrike)
                bDone = CheckStrike(context, r, EquipID, &bPlane) && bDone;
            else if (nGadget == kGadget_RandomStrike)
                bDone = CheckRandomStrike(context, r, EquipID) && bDone;
            else if (nGadget == kGadget_LightningStrike || nGadget == kGadget_BomberBird)
                bDone = CheckCalledStrike(context, r, EquipID) && bDone;
        }
        if (bPlane)
            bDone = CheckPlane(context, r) && bDone;
        pPayloads->Release();
    }
    else
        bDone = false;
    // The fuse times every gadget offers unless its item sets its own.
    if (Script::Datum* pDefaults = LoadWritten(context, "commondata/Scripts/Equip/defaults.txt"))
    {
        bDone = CheckFuseTimes(context, scenes, "the equipment defaults", pDefaults) && bDone;
        pDefaults->Release();
    }
    else
        bDone = false;
    for (int32_t Kind = 0; Kind < kSP_Max; ++Kind)
        bDone = CheckFile(context, r, StandalonePath(Kind), -1) && bDone;
    return bDone;
}
} // namespace DataGen

/*
 * Works in three stages that hand data on through lists. GenerateObjectList fills m_ObjectList,
 * FinaliseObjects splits it by kind into the round's lists through g_Hooks, and SpawnMatchObjects
 * later reads those lists back without looking at m_ObjectList. The flag m_bPositionsChosen links
 * the stages: it lets FinaliseObjects keep a list that was already generated instead of drawing a
 * new one. Previews are a side branch, filled from m_ObjectList slot by slot and released when the
 * list is finalised. The hooks, the default lists and the preview factory are file-wide state, so
 * they outlive any one manager.
 */
#include "grubs/World/RandomLandObjectMan.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "grubs/Landscape3D/LandData.h"
#include "grubs/Landscape3D/LandGen.h"
#include "grubs/Landscape3D/LandscapeMan.h"
#include "grubs/World/PhysicsObject.h"
#include "grubs/World/SceneryMan.h"
#include "grubs/World/WorldIds.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/ThemeMan.h"
#include "landscape/BaseLandscape.h"
#include "script/ScriptDatum.h"
#include "xapp/TaskManager.h"
#include "xbase/QorPtr.h"
#include "xbase/XDebug.h"
#include "xrm/XMeshInstance.h"
#include "xrm/XResourceInstance.h"
#include "grubs/framework/SeamAudit.h"

QOR_IMPLEMENT_TASK_CLASS(RandomLandObjectMan, BaseManager, XEntityClass, &CLSID_RandomLandObjectMan, &g_GameUnit)

RandomLandObjectMan* RandomLandObjectMan::c_pTheInstance = nullptr;

namespace
{
constexpr float kHalfPi = 1.5707964f;

// The fixed properties of one kind. The table below is indexed directly by eLandObject, so its
// rows must stay in the order of that enum.
struct KindInfo
{
    // The most objects of the kind a round carries, and also the number of preview slots used. It
    // must not exceed kMaxPreviews (6) or the preview loops would run past their row.
    uint32_t uCapacity;
    // Half of a horizontal distance rule: two objects must stand at least the sum of their
    // spacings apart. A mine (5) and a barrel (9) need 14 units, two physics objects need 100.
    uint32_t uSpacing;
    // The mesh name given to the preview factory. The physics object's entry is a pattern needing
    // a theme and an index, so it can't go through CreatePreviews as it stands.
    const char* pszPreview;
    // Given to a preview once, when it is made. UpdateFixedPreviews changes position and
    // visibility but leaves this rotation alone.
    XVector3f vRotation;
};
// By kind; place 0 is no kind.
constexpr KindInfo kKinds[kLandObject_Num] = {
    {0, 0, nullptr, {0.0f, 0.0f, 0.0f}},
    {6, 5, "3DLandMine", {0.0f, 0.0f, 0.0f}},
    {4, 9, "3DBarrel", {0.0f, 0.0f, 0.0f}},
    {3, 12, "3DElectroMagnet", {0.0f, -kHalfPi, 0.0f}},
    {3, 50, "%sPhysObj%d", {0.0f, 0.0f, 0.0f}},
    {3, 50, "FE_SentryGun", {0.0f, 0.0f, 0.0f}},
    {3, 9, "3DPlugholePayload", {0.0f, -kHalfPi, 0.0f}},
};

// The equipment items and payload kinds the fixed kinds are put into play
// as.
constexpr int32_t kEquip_Mine = 25, kEquip_Magnet = 32, kEquip_SentryGun = 22, kEquip_PlugHole = 53;
constexpr uint32_t kPayload_Mine = 19, kPayload_Magnet = 25, kPayload_SentryGun = 16, kPayload_PlugHole = 36;

// One set of hooks for the whole program. ResetHooks assigns a fresh object over it, so references
// from GetHooks stay valid but see the defaults again.
RandomLandObjectHooks g_Hooks;

// A mesh instance of the graphical resource manager as a preview.
class MeshPreview final : public LandObjectPreview
{
public:
    explicit MeshPreview(QorPtr<XMeshInstance> p) : m_p(std::move(p)) {}
    void SetPosition(const XVector3f& v) override { m_p->SetPosition(v, false); }
    void SetRotation(const XVector3f& v) override { m_p->SetRotation(v, false); }
    void SetScale(const XVector3f& v) override { m_p->SetScale(v, false); }
    void SetVisible(bool bVisible) override { m_p->SetVisible(bVisible); }

private:
    QorPtr<XMeshInstance> m_p;
};

// Matches LandObjectPreviewFactory, so it can be swapped through SetPreviewFactory. Failure is
// reported as null and the callers do the check.
std::unique_ptr<LandObjectPreview> MakeMeshPreview(const char* pszName, const char* pszLayers)
{
    QorPtr<XMeshInstance> p;
    if (XFAILED(GrmCreateInstance<XMeshInstance>(pszName, p, pszLayers, false)) || !p)
        return nullptr;
    return std::make_unique<MeshPreview>(std::move(p));
}

// Never null: SetPreviewFactory turns null into MakeMeshPreview, so the callers invoke it without
// a test.
LandObjectPreviewFactory g_pfnPreviews = &MakeMeshPreview;

// The landscape generator's refresh of the physics object previews when
// the previewed theme changes reaches the manager while it exists.
class PreviewRefresh final : public LandGenHooks
{
public:
    // Looks the manager up at each call rather than holding a pointer, so a call made when none
    // exists does nothing.
    void RefreshPreviewPhysicsObjects() override
    {
        if (RandomLandObjectMan* pMan = RandomLandObjectMan::GetInstance())
            pMan->UpdatePhysicsObjectPreviews();
    }
};
PreviewRefresh g_GenHooks;

// The stand-in of the round's lists.
constexpr uint32_t kNumLists = uint32_t(LandObjectList::Num);
// In the order of LandObjectList. Lists that describe the same objects, such as Magnets and
// MagnetPolarities, must have equal capacities, and the values must agree with kKinds.
constexpr uint32_t kCapacities[kNumLists] = {6, 4, 3, 3, 3, 3, 3, 3, 3, 3};
struct StandInLists
{
    uint32_t aCount[kNumLists];
    // Each list gets six slots, the largest capacity. The smaller limits hold because
    // StandInSetCount caps the count and CheckSlot tests against the count.
    float aPositions[kNumLists][6][2];
    uint8_t aBytes[kNumLists][6];
    // Angles exist for one list only, so there is a single row of three. Its length is the count
    // of PhysicsAngles, not that of PhysicsObjects.
    float aAngles[3];
};
StandInLists g_StandIn = {};

// An invalid list value falls back to index 0, the mines, which keeps the array accesses in
// bounds.
uint32_t ListIndex(LandObjectList eList)
{
    const uint32_t u = uint32_t(eList);
    return u < kNumLists ? u : 0;
}

// Tests against the current count, not the capacity. A list's count therefore has to be set before
// its slots are written, or the writes are reported and dropped.
bool CheckSlot(LandObjectList eList, uint32_t uSlot)
{
    return QOR_CHECK(uSlot < g_StandIn.aCount[ListIndex(eList)], "Index < m_Count");
}

// Kinds not named here fall to the plug holes, so the caller must have rejected kLandObject_None
// and values past the end first.
LandObjectList PositionList(uint32_t eKind)
{
    switch (eKind)
    {
    case kLandObject_Mine:
        return LandObjectList::Mines;
    case kLandObject_Barrel:
        return LandObjectList::Barrels;
    case kLandObject_Electromagnet:
        return LandObjectList::Magnets;
    case kLandObject_PhysicsObject:
        return LandObjectList::PhysicsObjects;
    case kLandObject_SentryGun:
        return LandObjectList::SentryGuns;
    default:
        return LandObjectList::PlugHoles;
    }
}
} // namespace

uint32_t RandomLandObjectHooks::DefaultNumAlliances()
{
    return LandRounds::Get().GetNumAlliances();
}

// Finds the map by name, then the entry within it: "Barrels" with "lots" gives 4. An unknown map
// or entry is reported and counts as 0, so nothing is placed for it.
uint32_t RandomLandObjectHooks::DefaultSchemeCount(const char* pszMap, const char* pszEntry)
{
    static const char* const kEntries[3] = {"few", "some", "lots"};
    static const struct
    {
        const char* pszMap;
        uint32_t auCounts[3];
    } kMaps[3] = {{"Mines", {2, 4, 6}}, {"Barrels", {1, 2, 4}}, {"PhysicsObjects", {1, 2, 3}}};
    for (const auto& m : kMaps)
        if (std::strcmp(m.pszMap, pszMap) == 0)
            for (uint32_t e = 0; e < 3; ++e)
                if (std::strcmp(kEntries[e], pszEntry) == 0)
                    return m.auCounts[e];
    QOR_CHECK(false, "false");
    return 0;
}

uint32_t RandomLandObjectHooks::StandInGetCount(LandObjectList eList)
{
    return g_StandIn.aCount[ListIndex(eList)];
}

void RandomLandObjectHooks::StandInSetCount(LandObjectList eList, uint32_t uCount)
{
    const uint32_t i = ListIndex(eList);
    // A count above the capacity is reported and cut down, so seven mines become six. Slots gained
    // by raising a count keep whatever they last held.
    if (!QOR_CHECK(uCount <= kCapacities[i], "Count <= size"))
        uCount = kCapacities[i];
    g_StandIn.aCount[i] = uCount;
}

void RandomLandObjectHooks::StandInGetPosition(LandObjectList eList, uint32_t uSlot, float afXY[2])
{
    // Cleared before the slot test so that a rejected slot still gives the caller defined values,
    // the origin.
    afXY[0] = afXY[1] = 0.0f;
    if (!CheckSlot(eList, uSlot))
        return;
    afXY[0] = g_StandIn.aPositions[ListIndex(eList)][uSlot][0];
    afXY[1] = g_StandIn.aPositions[ListIndex(eList)][uSlot][1];
}

void RandomLandObjectHooks::StandInSetPosition(LandObjectList eList, uint32_t uSlot, const float afXY[2])
{
    if (!CheckSlot(eList, uSlot))
        return;
    g_StandIn.aPositions[ListIndex(eList)][uSlot][0] = afXY[0];
    g_StandIn.aPositions[ListIndex(eList)][uSlot][1] = afXY[1];
}

uint8_t RandomLandObjectHooks::StandInGetByte(LandObjectList eList, uint32_t uSlot)
{
    return CheckSlot(eList, uSlot) ? g_StandIn.aBytes[ListIndex(eList)][uSlot] : 0;
}

void RandomLandObjectHooks::StandInSetByte(LandObjectList eList, uint32_t uSlot, uint8_t uValue)
{
    if (CheckSlot(eList, uSlot))
        g_StandIn.aBytes[ListIndex(eList)][uSlot] = uValue;
}

float RandomLandObjectHooks::StandInGetAngle(uint32_t uSlot)
{
    return CheckSlot(LandObjectList::PhysicsAngles, uSlot) ? g_StandIn.aAngles[uSlot] : 0.0f;
}

void RandomLandObjectHooks::StandInSetAngle(uint32_t uSlot, float fAngle)
{
    if (CheckSlot(LandObjectList::PhysicsAngles, uSlot))
        g_StandIn.aAngles[uSlot] = fAngle;
}

void RandomLandObjectHooks::StandInClear()
{
    g_StandIn = {};
}

RandomLandObjectMan::RandomLandObjectMan()
{
    // A second manager fails this check and stays unregistered; the first one keeps the instance
    // pointer and the generator hooks.
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0"))
    {
        c_pTheInstance = this;
        LandGen::SetHooks(&g_GenHooks);
    }
}

RandomLandObjectMan::~RandomLandObjectMan()
{
    ReleasePreviews();
    // Only the registered manager clears the shared pointers. Destroying an unregistered one must
    // not cut off the manager still in use.
    if (c_pTheInstance == this)
    {
        LandGen::SetHooks(nullptr);
        c_pTheInstance = nullptr;
    }
}

RandomLandObjectHooks& RandomLandObjectMan::GetHooks()
{
    return g_Hooks;
}

void RandomLandObjectMan::ResetHooks()
{
    g_Hooks = RandomLandObjectHooks();
}

void RandomLandObjectMan::SetPreviewFactory(LandObjectPreviewFactory pfnFactory)
{
    g_pfnPreviews = pfnFactory ? pfnFactory : &MakeMeshPreview;
}

uint32_t RandomLandObjectMan::GetCapacity(uint32_t eKind)
{
    return eKind < kLandObject_Num ? kKinds[eKind].uCapacity : 0;
}

uint32_t RandomLandObjectMan::GetSpacing(uint32_t eKind)
{
    return eKind < kLandObject_Num ? kKinds[eKind].uSpacing : 0;
}

LandObjectPreview* RandomLandObjectMan::GetPreview(uint32_t eKind, uint32_t uSlot) const
{
    if (eKind >= kLandObject_Num || uSlot >= GetCapacity(eKind))
        return nullptr;
    return m_aPreviews[eKind][uSlot].get();
}

void RandomLandObjectMan::Initialise()
{
    // Forgets an earlier choice even when no previews are needed, so that FinaliseObjects
    // generates a list for this round.
    m_bPositionsChosen = false;
    if (!g_Hooks.IsGeneratorScreenRound())
        return;
    CreatePreviews(kLandObject_Mine, "Failed to mesh instance");
    CreatePreviews(kLandObject_Barrel, "Failed to mesh instance");
    CreatePreviews(kLandObject_Electromagnet, "Failed to mesh instance");
    CreatePreviews(kLandObject_PlugHole, "Failed to create mesh instance");
    // Physics objects get no previews here, because their mesh depends on the theme and on the
    // index chosen; UpdatePhysicsObjectPreviews makes them once the list is known.
    CreatePreviews(kLandObject_SentryGun, "Failed to create mesh instance");
}

void RandomLandObjectMan::CreatePreviews(uint32_t eKind, const char* pszFailure)
{
    const KindInfo& k = kKinds[eKind];
    for (uint32_t i = 0; i < k.uCapacity; ++i)
    {
        std::unique_ptr<LandObjectPreview>& rSlot = m_aPreviews[eKind][i];
        rSlot = g_pfnPreviews(k.pszPreview, kPreviewLayers);
        // A preview that could not be made leaves its slot empty; every
        // later use skips it.
        if (!QOR_CHECK_TEXT(rSlot != nullptr, pszFailure))
            continue;
        // A starting place only. The preview stays hidden until UpdateFixedPreviews moves it to a
        // chosen position and shows it.
        rSlot->SetPosition({384.0f, 240.0f, 0.0f});
        rSlot->SetScale({1.0f, 1.0f, 1.0f});
        rSlot->SetRotation(k.vRotation);
        rSlot->SetVisible(false);
    }
}

// Turns a density level into a scheme count: mines at level 2 look up "some", which is 4 with the
// default hooks. Kinds without a density setting give 0, so they appear only where the landscape
// data lists them.
uint32_t RandomLandObjectMan::CountForLevel(uint32_t eKind, uint32_t uLevel) const
{
    const char* pszMap = eKind == kLandObject_Mine             ? "Mines"
                         : eKind == kLandObject_Barrel         ? "Barrels"
                         : eKind == kLandObject_PhysicsObject ? "PhysicsObjects"
                                                               : nullptr;
    static const char* const kLevels[4] = {nullptr, "few", "some", "lots"};
    if (!pszMap || uLevel < 1 || uLevel > 3)
        return 0;
    return g_Hooks.LookupSchemeCount(pszMap, kLevels[uLevel]);
}

uint32_t RandomLandObjectMan::CountOfKind(uint32_t eKind) const
{
    uint32_t n = 0;
    for (const LandObjectSpawn& r : m_ObjectList)
        n += r.m_eType == eKind;
    return n;
}

// Copies the landscape data's own records of one kind into m_ObjectList. For physics objects it
// also marks the theme indices in abUsed, so that the random pass picks different ones.
void RandomLandObjectMan::AppendFixed(const LandData& d, uint32_t eKind, uint32_t uCount,
                                      bool abUsed[kNumPObjsPerTheme])
{
    for (uint32_t i = 0; i < uCount; ++i)
    {
        LandObjectSpawn s;
        s.m_eType = eKind;
        LandPosition p = {0.0f, 0.0f};
        switch (eKind)
        {
        case kLandObject_Mine:
            p = d.GetMinePosition(i);
            break;
        case kLandObject_Barrel:
            p = d.GetBarrelPosition(i);
            break;
        case kLandObject_Electromagnet:
            p = d.GetMagnetPosition(i);
            s.m_uParam = d.GetMagnetPolarity(i);
            break;
        case kLandObject_PhysicsObject:
            p = d.GetPhysicsObjectPosition(i);
            s.m_fAngle = d.GetPhysicsObjectRotation(i);
            s.m_uParam = d.GetPhysicsObjectMeshIndex(i);
            // An index past the theme's list would be read past its end
            // when spawned: the record is dropped.
            if (!QOR_CHECK(s.m_uParam < kNumPObjsPerTheme, "NewSpawn.m_uParam < kNumPObjsPerTheme"))
                continue;
            break;
        case kLandObject_SentryGun:
        {
            p = d.GetSentryGunPosition(i);
            const uint8_t uAlliance = d.GetSentryGunAlliance(i);
            // An alliance that isn't taking part becomes 255, no alliance. With two alliances, 0
            // and 1 are kept and 2 turns into 255.
            s.m_uParam = uAlliance < g_Hooks.GetNumAlliances() ? uAlliance : 255u;
            break;
        }
        default:
            p = d.GetPlugholePosition(i);
            break;
        }
        // The round carries at most the kind's capacity: the first ones are
        // kept, the rest reported and dropped.
        if (!QOR_CHECK(CountOfKind(eKind) < GetCapacity(eKind), "Count <= size"))
            return;
        // Marked after the capacity test, so a dropped record doesn't use up its index. The range
        // check above keeps this write within the array.
        if (eKind == kLandObject_PhysicsObject)
            abUsed[s.m_uParam] = true;
        s.m_vPos = {p.x, p.y, 0.0f};
        m_ObjectList.push_back(s);
    }
}

// Rebuilds the list from nothing. The order of the random draws (position, then angle, then mesh
// index, kind by kind) is part of the result: changing it changes the layout the same logic stream
// produces.
void RandomLandObjectMan::GenerateObjectList()
{
    m_ObjectList.clear();
    bool abUsed[kNumPObjsPerTheme] = {};
    const LandData* pData = g_pPlacementLandData;
    if (!QOR_CHECK(pData != nullptr, "g_pPlacementLandData != 0"))
    {
        // The empty list counts as chosen, so FinaliseObjects won't try again and the round gets
        // no landscape objects.
        m_bPositionsChosen = true;
        return;
    }
    const LandData& d = *pData;
    // Indexed by kind like kKinds, so the entries follow the order of eLandObject, with 0 for no
    // kind.
    uint32_t auFixed[kLandObject_Num] = {0,
                                         d.GetNumMines(),
                                         d.GetNumBarrels(),
                                         d.GetNumMagnets(),
                                         d.GetNumPhysicsObjects(),
                                         d.GetNumSentryGuns(),
                                         d.GetNumPlugholes()};
    uint32_t auRandom[kLandObject_Num] = {};
    auRandom[kLandObject_Mine] = CountForLevel(kLandObject_Mine, d.GetMinesQuantity());
    auRandom[kLandObject_Barrel] = CountForLevel(kLandObject_Barrel, d.GetBarrelsQuantity());
    auRandom[kLandObject_PhysicsObject] = CountForLevel(kLandObject_PhysicsObject, d.GetPhysicsObjectsQuantity());

    // All fixed records go in before any random one. FindSpawnPosition then keeps its distance
    // from every one of them, and abUsed is complete before the first random pick.
    for (uint32_t k = kLandObject_Mine; k < kLandObject_Num; ++k)
        AppendFixed(d, k, auFixed[k], abUsed);

    for (uint32_t k = kLandObject_Mine; k < kLandObject_Num; ++k)
    {
        // The density count is a total, not an addition: six mines asked for and two fixed leave
        // four to place. The comparison keeps the unsigned subtraction from wrapping when there
        // are more fixed ones.
        uint32_t uToPlace = auRandom[k] > auFixed[k] ? auRandom[k] - auFixed[k] : 0;
        // Never more than the round can carry.
        const uint32_t uRoom = GetCapacity(k) - CountOfKind(k);
        // The room itself can't wrap below zero, because AppendFixed stops at the capacity.
        if (uToPlace > uRoom)
            uToPlace = uRoom;
        for (uint32_t n = 0; n < uToPlace; ++n)
        {
            // Mines alone ask for a flat surface point.
            const XVector3f v = FindSpawnPosition(k, k == kLandObject_Mine);
            // A negative coordinate means the search ran out of tries. The rest of this kind is
            // given up, and the next kind still gets its turn.
            if (v.x < 0.0f || v.y < 0.0f)
                break;
            LandObjectSpawn s;
            s.m_eType = k;
            s.m_vPos = v;
            if (k == kLandObject_PhysicsObject)
            {
                const float u = QorLogicRandFloat();
                // Centres the draw on zero and scales it to at most 1.2 radians either way: 0.5
                // gives no tilt, 0.75 gives 0.6.
                s.m_fAngle = (u - 0.5f) * 2.4f;
                int32_t nUnused = 0;
                for (bool b : abUsed)
                    nUnused += b ? 0 : 1;
                // With every mesh of the theme in use the object is dropped, although its position
                // and angle draws have already been taken from the stream.
                if (nUnused == 0)
                    break;
                // Picks the nPick-th unused index. With 1 and 3 in use, three remain (0, 2, 4). A
                // pick of 1 passes over 0, skips 1 without counting it, and settles on 2.
                int32_t nPick = QorLogicRandInt(nUnused);
                for (uint32_t i = 0; i < kNumPObjsPerTheme; ++i)
                    if (!abUsed[i] && nPick-- == 0)
                    {
                        s.m_uParam = i;
                        abUsed[i] = true;
                        break;
                    }
            }
            // Added at once, so the next search also keeps clear of this object.
            m_ObjectList.push_back(s);
        }
    }
    m_bPositionsChosen = true;
}

// Tries random columns until one is far enough from the listed objects and has a usable surface,
// and returns the point in world units. Each rejected column costs one of the kSpawnTries
// attempts, so a crowded landscape ends in the negative result instead of an endless loop.
XVector3f RandomLandObjectMan::FindSpawnPosition(uint32_t eKind, bool bFlat) const
{
    const XVector3f vNone = {-1.0f, -1.0f, 0.0f};
    LandscapeMan* pMan = LandscapeMan::GetInstance();
    if (!pMan || eKind >= kLandObject_Num)
        return vNone;
    const BaseLandscape& rLand = pMan->GetLandscape();
    const float fWorldPerPixelX = rLand.GetWorldPerPixelX();
    const float fWorldPerPixelY = rLand.GetWorldPerPixelY();
    const float fSpacing = float(GetSpacing(eKind));
    for (uint32_t uTry = 0; uTry < kSpawnTries; ++uTry)
    {
        // A pixel column from 60 up to 1476, which keeps objects off the left edge. The fraction
        // stays in x, while the surface is probed at the whole column.
        const float px = QorLogicRandFloat() * 1416.0f + 60.0f;
        const float x = px * fWorldPerPixelX;
        const int32_t nColumn = int32_t(px);
        if (rLand.IsColumnClear(nColumn))
            continue;
        bool bTooClose = false;
        // Compares horizontal distance only, so objects at different heights in one column still
        // clash. A barrel next to a mine is refused at 13.9 units and accepted at exactly 14.
        // Entries with x at or below zero are ignored.
        for (const LandObjectSpawn& r : m_ObjectList)
            if (r.m_vPos.x > 0.0f && float(GetSpacing(r.m_eType)) + fSpacing > std::fabs(r.m_vPos.x - x))
            {
                bTooClose = true;
                break;
            }
        if (bTooClose)
            continue;
        const float r = pMan->FindSurfacePoint(nColumn, bFlat);
        // The row must leave the kind's spacing free above the last row: below 763 for a mine,
        // below 718 for a physics object. The row is scaled to world units only after this test.
        if (r >= 0.0f && r < float(kLandRows) - fSpacing)
            return {x, r * fWorldPerPixelY, 0.0f};
    }
    return vNone;
}

// Writes m_ObjectList out as per-kind lists. Objects with extra values use parallel lists, where
// one slot number means the same object in each.
void RandomLandObjectMan::SetMatchSpecObjectPositions()
{
    const RandomLandObjectHooks& h = g_Hooks;
    const uint32_t uMines = CountOfKind(kLandObject_Mine), uBarrels = CountOfKind(kLandObject_Barrel),
                   uMagnets = CountOfKind(kLandObject_Electromagnet), uGuns = CountOfKind(kLandObject_SentryGun),
                   uHoles = CountOfKind(kLandObject_PlugHole), uObjects = CountOfKind(kLandObject_PhysicsObject);
    // All counts are set before any slot is written, because the default lists refuse slots at or
    // past the count. Kinds without objects get 0, which removes what an earlier round left.
    h.SetListCount(LandObjectList::Mines, uMines);
    h.SetListCount(LandObjectList::Barrels, uBarrels);
    h.SetListCount(LandObjectList::Magnets, uMagnets);
    h.SetListCount(LandObjectList::MagnetPolarities, uMagnets);
    h.SetListCount(LandObjectList::SentryGuns, uGuns);
    h.SetListCount(LandObjectList::SentryGunAlliances, uGuns);
    h.SetListCount(LandObjectList::PlugHoles, uHoles);
    h.SetListCount(LandObjectList::PhysicsObjects, uObjects);
    h.SetListCount(LandObjectList::PhysicsAngles, uObjects);
    h.SetListCount(LandObjectList::PhysicsIndices, uObjects);

    // The next free slot of each kind. The list mine, barrel, mine fills mine slot 0, barrel slot
    // 0 and mine slot 1.
    uint32_t auNext[kLandObject_Num] = {};
    for (const LandObjectSpawn& r : m_ObjectList)
    {
        if (r.m_eType == kLandObject_None || r.m_eType >= kLandObject_Num)
        {
            QOR_CHECK(false,
                      "false && \"Unhandled landscape object in RandomLandObjectMan::SetMatchSpecObjectPositions()\"");
            continue;
        }
        const uint32_t i = auNext[r.m_eType]++;
        const float afXY[2] = {r.m_vPos.x, r.m_vPos.y};
        h.SetPosition(PositionList(r.m_eType), i, afXY);
        // The lists hold bytes. Polarity, theme index and alliance share this field, and the 255
        // for no alliance still fits.
        const uint8_t uByte = uint8_t(r.m_uParam & 0xFFu);
        if (r.m_eType == kLandObject_Electromagnet)
            h.SetByte(LandObjectList::MagnetPolarities, i, uByte);
        else if (r.m_eType == kLandObject_SentryGun)
            h.SetByte(LandObjectList::SentryGunAlliances, i, uByte);
        else if (r.m_eType == kLandObject_PhysicsObject)
        {
            h.SetAngle(i, r.m_fAngle);
            h.SetByte(LandObjectList::PhysicsIndices, i, uByte);
        }
    }
}

void RandomLandObjectMan::FinaliseObjects()
{
    // Positions chosen earlier, for instance those shown as previews, are kept, so the round
    // matches what was on screen.
    if (!m_bPositionsChosen)
        GenerateObjectList();
    SetMatchSpecObjectPositions();
    ReleasePreviews();
    // The next call generates anew unless GenerateObjectList runs first. The list itself keeps its
    // contents until then.
    m_bPositionsChosen = false;
}

// Spawns from the round's lists through the hooks, kind by kind in a fixed order, so it needs
// FinaliseObjects or another writer to have filled them. Each count is read once, before its loop
// starts.
void RandomLandObjectMan::SpawnMatchObjects()
{
    const RandomLandObjectHooks& h = g_Hooks;
    float afXY[2];
    for (uint32_t i = 0, n = h.GetListCount(LandObjectList::Mines); i < n; ++i)
    {
        h.GetPosition(LandObjectList::Mines, i, afXY);
        h.DropEquipmentPayload(kEquip_Mine, kPayload_Mine, afXY, 0);
    }
    for (uint32_t i = 0, n = h.GetListCount(LandObjectList::Barrels); i < n; ++i)
    {
        h.GetPosition(LandObjectList::Barrels, i, afXY);
        h.DropBarrel(afXY);
    }
    for (uint32_t i = 0, n = h.GetListCount(LandObjectList::Magnets); i < n; ++i)
    {
        h.GetPosition(LandObjectList::Magnets, i, afXY);
        h.DropEquipmentPayload(kEquip_Magnet, kPayload_Magnet, afXY, h.GetByte(LandObjectList::MagnetPolarities, i));
    }
    for (uint32_t i = 0, n = h.GetListCount(LandObjectList::SentryGuns); i < n; ++i)
    {
        h.GetPosition(LandObjectList::SentryGuns, i, afXY);
        h.DropEquipmentPayload(kEquip_SentryGun, kPayload_SentryGun, afXY,
                               h.GetByte(LandObjectList::SentryGunAlliances, i));
    }
    for (uint32_t i = 0, n = h.GetListCount(LandObjectList::PlugHoles); i < n; ++i)
    {
        h.GetPosition(LandObjectList::PlugHoles, i, afXY);
        h.DropEquipmentPayload(kEquip_PlugHole, kPayload_PlugHole, afXY, 0);
    }
    // Runs over the count of the indices and uses the same slot for position and angle, so the
    // three physics lists must have equal counts.
    for (uint32_t i = 0, n = h.GetListCount(LandObjectList::PhysicsIndices); i < n; ++i)
    {
        h.GetPosition(LandObjectList::PhysicsObjects, i, afXY);
        SpawnThemePhysicsObject(afXY, h.GetByte(LandObjectList::PhysicsIndices, i), h.GetAngle(i));
    }
}

void RandomLandObjectMan::SpawnThemePhysicsObject(const float afXY[2], uint32_t uIndex, float fAngle)
{
    const Script::Datum* pList = ThemeMan::GetPhysicsObjects();
    if (!QOR_CHECK(pList != nullptr, "pThemePhysics != NULL"))
        return;
    // The theme's list can be shorter than kNumPObjsPerTheme, so the index is tested against its
    // real length. A failing one is reported and its object is left out.
    if (!QOR_CHECK(int32_t(uIndex) < pList->GetCount(), "(0 <= Index) && (Index < GetCount())"))
        return;
    const Script::Datum* pObject = pList->GetChild(int32_t(uIndex));
    if (!QOR_CHECK(pObject != nullptr, "pScriptObject != NULL"))
        return;
    SceneryMan* pScenery = SceneryMan::GetInstance();
    PhysicsObject* pNew = nullptr;
    uint32_t uHandle = 0;
    // No scenery manager or no free object means this one is skipped without a report; the others
    // still spawn.
    if (!pScenery || XFAILED(pScenery->AllocateObject(&pNew, &uHandle)) || !pNew)
        return;
    pNew->Spawn({afXY[0], afXY[1]}, fAngle, pObject->GetName().GetText(), 0.0f);
}

// Gives the kind's objects preview slots in list order, the same numbering the round's lists use,
// then hides the slots left over.
void RandomLandObjectMan::UpdateFixedPreviews(uint32_t eKind)
{
    const uint32_t uCapacity = GetCapacity(eKind);
    uint32_t uNext = 0;
    for (const LandObjectSpawn& r : m_ObjectList)
    {
        if (r.m_eType != eKind || uNext >= uCapacity)
            continue;
        // Without previews (a round without the generator screen, or one
        // that could not be made) the slot is skipped.
        if (LandObjectPreview* p = m_aPreviews[eKind][uNext].get())
        {
            p->SetPosition(r.m_vPos);
            p->SetVisible(true);
        }
        // Counts even when the slot has no preview, so one failed mesh doesn't shift the objects
        // after it onto other slots.
        ++uNext;
    }
    for (; uNext < uCapacity; ++uNext)
        if (LandObjectPreview* p = m_aPreviews[eKind][uNext].get())
            p->SetVisible(false);
}

// Makes the meshes again at every call, since the name changes with the theme and the index. It is
// called again when the previewed theme changes, and uses the positions already chosen without
// drawing new ones.
void RandomLandObjectMan::UpdatePhysicsObjectPreviews()
{
    const uint32_t uCapacity = GetCapacity(kLandObject_PhysicsObject);
    std::unique_ptr<LandObjectPreview>* aSlots = m_aPreviews[kLandObject_PhysicsObject];
    uint32_t uNext = 0;
    for (const LandObjectSpawn& r : m_ObjectList)
    {
        if (r.m_eType != kLandObject_PhysicsObject || uNext >= uCapacity)
            continue;
        char szName[128];
        // Index 2 gives the theme's name followed by "PhysObj2". A name too long for the buffer is
        // cut off, still terminated.
        std::snprintf(szName, sizeof(szName), "%sPhysObj%d", ThemeMan::GetThemeName(), int32_t(r.m_uParam));
        // The slot is taken before the mesh is made, so a failure leaves it empty and the next
        // object moves on to its own.
        std::unique_ptr<LandObjectPreview>& rSlot = aSlots[uNext++];
        rSlot = g_pfnPreviews(szName, kPreviewLayers);
        if (!QOR_CHECK(rSlot != nullptr, "Failed to create preview mesh instance"))
            continue;
        rSlot->SetPosition(r.m_vPos);
        rSlot->SetVisible(true);
        rSlot->SetRotation({0.0f, 0.0f, r.m_fAngle});
    }
    // Leftover slots are emptied, not hidden: a mesh made for another index or theme has no
    // further use.
    for (; uNext < uCapacity; ++uNext)
        aSlots[uNext].reset();
}

// Keeps the meshes, so a later update can show the fixed kinds again without making them anew.
void RandomLandObjectMan::HidePreviews()
{
    for (auto& aKind : m_aPreviews)
        for (std::unique_ptr<LandObjectPreview>& p : aKind)
            if (p)
                p->SetVisible(false);
}

// Destroys the previews of every kind. Afterwards the fixed kinds have none until Initialise runs
// again, and UpdateFixedPreviews then merely skips the empty slots.
void RandomLandObjectMan::ReleasePreviews()
{
    for (auto& aKind : m_aPreviews)
        for (std::unique_ptr<LandObjectPreview>& p : aKind)
            p.reset();
}

// The seam audit: whether something other than the defaults answers here.
QOR_SEAM_ENTRIES(RandomLandObjectHooks, g_Hooks, IsGeneratorScreenRound, GetListCount, SetListCount, GetPosition, SetPosition, GetByte, SetByte, GetAngle, SetAngle, DropEquipmentPayload, DropBarrel)

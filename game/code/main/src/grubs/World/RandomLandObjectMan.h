// Where the landscape objects of a round stand (land mines, barrels,
// electromagnets, the theme's physics objects, sentry guns and plug holes)
// and putting them into play when the round starts. The objects the
// landscape data lists come first; then random positions on the landscape
// surface for the counts its density levels ask for. The finished list goes
// into the round's landscape object lists, and the objects are spawned from
// those lists. On the random landscape screen a preview mesh stands at each
// chosen position.
//
// Random positions draw from the logic random stream, so GenerateObjectList
// and FinaliseObjects run inside logical updates only.
//
// The round's lists, its scheme counts and alliances and the payload drops
// belong to the match flow and the payloads, reached through
// RandomLandObjectHooks (plain functions with stand-in defaults); the
// preview meshes through a small view so they can be recorded.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "grubs/framework/TaskObject.h"
#include "xmath/XVector3.h"

class LandData;

enum eLandObject : uint32_t
{
    kLandObject_None = 0,
    kLandObject_Mine = 1,
    kLandObject_Barrel = 2,
    kLandObject_Electromagnet = 3,
    kLandObject_PhysicsObject = 4,
    kLandObject_SentryGun = 5,
    kLandObject_PlugHole = 6,
    kLandObject_Num = 7,
};

struct LandObjectSpawn
{
    uint32_t m_eType = kLandObject_None;
    XVector3f m_vPos = {0.0f, 0.0f, 0.0f};
    // Physics objects: rotation in radians.
    float m_fAngle = 0.0f;
    // Electromagnets: polarity; physics objects: index into the theme's
    // list; sentry guns: alliance (255 for none).
    uint32_t m_uParam = 0;
};

// The round's landscape object lists: each fixed-capacity list has its own
// count.
enum class LandObjectList : uint32_t
{
    Mines,              // positions, 6
    Barrels,            // positions, 4
    Magnets,            // positions, 3
    MagnetPolarities,   // bytes, 3
    SentryGuns,         // positions, 3
    SentryGunAlliances, // bytes, 3
    PlugHoles,          // positions, 3
    PhysicsObjects,     // positions, 3
    PhysicsAngles,      // floats, 3
    PhysicsIndices,     // bytes, 3
    Num,
};

// What the manager asks of the match flow and the payloads. Each entry is a
// plain function its neighbour fills in; the defaults: no generator screen,
// the landscape's alliances, the scheme's usual counts, a stand-in record of
// the lists that reports counts above the capacity and slots past the count,
// and no payloads.
struct RandomLandObjectHooks
{
    // Whether the current round starts with the random landscape screen.
    bool (*IsGeneratorScreenRound)() = [] { return false; };
    uint32_t (*GetNumAlliances)() = &DefaultNumAlliances;
    // The scheme value map's entry ("Mines", "Barrels", "PhysicsObjects";
    // "few", "some", "lots").
    uint32_t (*LookupSchemeCount)(const char* pszMap, const char* pszEntry) = &DefaultSchemeCount;
    // The round's lists.
    uint32_t (*GetListCount)(LandObjectList eList) = &StandInGetCount;
    void (*SetListCount)(LandObjectList eList, uint32_t uCount) = &StandInSetCount;
    // Positions (x, y), bytes and angles of the lists that hold them.
    void (*GetPosition)(LandObjectList eList, uint32_t uSlot, float afXY[2]) = &StandInGetPosition;
    void (*SetPosition)(LandObjectList eList, uint32_t uSlot, const float afXY[2]) = &StandInSetPosition;
    uint8_t (*GetByte)(LandObjectList eList, uint32_t uSlot) = &StandInGetByte;
    void (*SetByte)(LandObjectList eList, uint32_t uSlot, uint8_t uValue) = &StandInSetByte;
    float (*GetAngle)(uint32_t uSlot) = &StandInGetAngle;
    void (*SetAngle)(uint32_t uSlot, float fAngle) = &StandInSetAngle;
    // The payloads: an equipment item's payload of a kind dropped at a
    // position with a parameter byte, and the barrel drop of the random
    // payload drop.
    void (*DropEquipmentPayload)(int32_t nEquip, uint32_t uKind, const float afXY[2], uint8_t uParam) =
        [](int32_t, uint32_t, const float*, uint8_t) {};
    void (*DropBarrel)(const float afXY[2]) = [](const float*) {};

    static uint32_t DefaultNumAlliances();
    static uint32_t DefaultSchemeCount(const char* pszMap, const char* pszEntry);
    static uint32_t StandInGetCount(LandObjectList eList);
    static void StandInSetCount(LandObjectList eList, uint32_t uCount);
    static void StandInGetPosition(LandObjectList eList, uint32_t uSlot, float afXY[2]);
    static void StandInSetPosition(LandObjectList eList, uint32_t uSlot, const float afXY[2]);
    static uint8_t StandInGetByte(LandObjectList eList, uint32_t uSlot);
    static void StandInSetByte(LandObjectList eList, uint32_t uSlot, uint8_t uValue);
    static float StandInGetAngle(uint32_t uSlot);
    static void StandInSetAngle(uint32_t uSlot, float fAngle);
    // Empties the stand-in record (tests).
    static void StandInClear();
};

// One preview: a mesh instance of the graphical resource manager.
class LandObjectPreview
{
public:
    virtual ~LandObjectPreview() = default;
    virtual void SetPosition(const XVector3f& v) = 0;
    virtual void SetRotation(const XVector3f& v) = 0;
    virtual void SetScale(const XVector3f& v) = 0;
    virtual void SetVisible(bool bVisible) = 0;
};
// Makes a preview of the named mesh on the layers; null when it could not
// be made.
using LandObjectPreviewFactory = std::unique_ptr<LandObjectPreview> (*)(const char* pszName, const char* pszLayers);

class RandomLandObjectMan : public BaseManager
{
    QOR_DECLARE_TASK_CLASS(RandomLandObjectMan, XEntityClass)

public:
    static constexpr uint32_t kNumPObjsPerTheme = 5;
    static constexpr uint32_t kSpawnTries = 81;
    static constexpr int32_t kLandRows = 768;
    static constexpr const char* kPreviewLayers = "Main:Landscape,ForegroundShadow:Shadow";

    RandomLandObjectMan();
    ~RandomLandObjectMan() override;
    static RandomLandObjectMan* GetInstance() { return c_pTheInstance; }
    static RandomLandObjectHooks& GetHooks();
    static void ResetHooks();
    // Null restores the graphical resource manager's meshes.
    static void SetPreviewFactory(LandObjectPreviewFactory pfnFactory);

    static uint32_t GetCapacity(uint32_t eKind);
    static uint32_t GetSpacing(uint32_t eKind);

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t) override { return 33; }
    void Shutdown() override {}

    // The random count of a kind for a density level (0 for other levels).
    uint32_t CountForLevel(uint32_t eKind, uint32_t uLevel) const;
    void GenerateObjectList();
    XVector3f FindSpawnPosition(uint32_t eKind, bool bFlat) const;
    void SetMatchSpecObjectPositions();
    void FinaliseObjects();
    void SpawnMatchObjects();
    void SpawnThemePhysicsObject(const float afXY[2], uint32_t uIndex, float fAngle);

    void UpdateMinePreviews() { UpdateFixedPreviews(kLandObject_Mine); }
    void UpdateBarrelPreviews() { UpdateFixedPreviews(kLandObject_Barrel); }
    void UpdateMagnetPreviews() { UpdateFixedPreviews(kLandObject_Electromagnet); }
    void UpdateSentryGunPreviews() { UpdateFixedPreviews(kLandObject_SentryGun); }
    void UpdatePlugHolePreviews() { UpdateFixedPreviews(kLandObject_PlugHole); }
    void UpdatePhysicsObjectPreviews();
    void HidePreviews();
    void ReleasePreviews();

    bool ArePositionsChosen() const { return m_bPositionsChosen; }
    const std::vector<LandObjectSpawn>& GetObjectList() const { return m_ObjectList; }
    // The preview of a kind's slot, null when the slot is empty.
    LandObjectPreview* GetPreview(uint32_t eKind, uint32_t uSlot) const;

private:
    static constexpr uint32_t kMaxPreviews = 6;
    void UpdateFixedPreviews(uint32_t eKind);
    void CreatePreviews(uint32_t eKind, const char* pszFailure);
    void AppendFixed(const LandData& rData, uint32_t eKind, uint32_t uCount, bool abUsed[kNumPObjsPerTheme]);
    uint32_t CountOfKind(uint32_t eKind) const;

    static RandomLandObjectMan* c_pTheInstance;

    bool m_bPositionsChosen = false;
    std::unique_ptr<LandObjectPreview> m_aPreviews[kLandObject_Num][kMaxPreviews];
    std::vector<LandObjectSpawn> m_ObjectList;
};

// Puts the grubs of a round onto the landscape. Initial placement (right
// after the round is built): grubs of fixed placement go to their positions
// from the match specification, grubs of random placement to spawn points;
// grubs that teleport in wait out of play. Teleport-in (after the briefing):
// those grubs come in one at a time, team by team, each after a hot-seat
// pause, at a point the team's player chooses with the target cursor or, for
// a computer team or a player out of time, at a spawn point; after each the
// world settles, pending damage is applied and grubs left without health die
// one at a time.
//
// The round logic drives it through the placement state and the teleport
// step. Everything it decides lives in the 61-byte snapshot record; the
// target helper (the gadgets' cursor, a child task made through the
// registry and worked through GrubPlacerHooks) and the teleport-in datum are
// not part of it. Random draws come from the logic stream, so the placer
// runs inside the logical update. Main thread only.
#pragma once

#include <cstdint>

#include "grubs/framework/BaseEntity.h"
#include "grubs/framework/PropertyInput.h"

class Grub;
class BaseGrubPlacerLogic;
struct LandVector;

namespace Script
{
class Datum;
}

inline constexpr GUID CLSID_BaseGrubPlacerLogic = {0x4B7E2C91, 0x3A5D, 0x4F18, {0x8C, 0x62, 0x1D, 0x9B, 0xE4, 0x70, 0x35, 0xA6}};

// What the placer asks of the subsystems above the grubs: the gadgets'
// target helper (made through the registry by its class, worked here) and
// the HUD manager's flag bytes. The helper is null when its class is not
// there. The defaults: targeting ends at once without a target, and no HUD.
// The gadgets install their target rows.
class GrubPlacerHooks
{
public:
    virtual ~GrubPlacerHooks() = default;
    // The helper's settings datum, its cursor and previous cursor, no cursor
    // motion, the one-shot flag cleared.
    virtual void PrepareTargetHelper(TaskObject* pHelper, const Script::Datum* pSettings, float x, float y) {}
    virtual void BeginTargeting(TaskObject* pHelper, BaseGrubPlacerLogic* pPlacer) {}
    // True once targeting has ended.
    virtual bool UpdateTargeting(TaskObject* pHelper) { return true; }
    virtual void EndTargeting(TaskObject* pHelper) {}
    // The chosen point; false when targeting ended with no target.
    virtual bool GetChosenTarget(TaskObject* pHelper, float* pX, float* pY) { return false; }
    // A bit of the HUD manager's first (0) or second (1) flag byte.
    virtual void SetHudFlag(uint32_t uByte, uint32_t uBit, bool bSet) {}

    // Null restores the defaults; not owned.
    static void Set(GrubPlacerHooks* pHooks);
    static GrubPlacerHooks& Get();
};

class BaseGrubPlacerLogic : public BaseEntity
{
    QOR_DECLARE_TASK_CLASS(BaseGrubPlacerLogic, XEntityClass)

public:
    static constexpr const char* kTeleportInPath = "scripts:/scripts/TeleportInHelper.txt";
    static constexpr const char* kLinkName = "BaseGrubPlacerLogic";
    static constexpr uint32_t kLinkChannel = 1;
    static constexpr uint32_t kCameraHoldMs = 2500;
    static constexpr uint32_t kSpawnMask = 0x5FFF;
    static constexpr uint32_t kTargetMask = 0x4FFF;
    static constexpr int32_t kSpawnTries = 100;
    static constexpr float kSpawnClearance = 12.0f;
    // Redraws of the random fallback while the sample lies in or near the
    // water; past them the highest sample height is taken.
    static constexpr uint32_t kMaxRandomDraws = 200;

    enum ePlacement : uint32_t
    {
        kPlacement_Fixed = 0,
        kPlacement_Random = 1,
        kPlacement_Teleport = 2,
    };
    enum eState : uint32_t
    {
        kState_Constructed = 0,
        kState_Idle = 1,
        kState_PlacementRequested = 2,
        kState_PlacementFinished = 3,
        kState_TeleportIn = 4,
        kState_Done = 5,
    };
    enum eStep : uint32_t
    {
        kStep_None = 0,
        kStep_Start = 1,
        kStep_BeginHotSeat = 2,
        kStep_WaitHotSeat = 3,
        kStep_Targeting = 4,
        kStep_Camera = 5,
        kStep_ApplyDamage = 6,
        kStep_KillDead = 7,
        kStep_FinishGrub = 8,
        kStep_Finished = 9,
    };
    enum eInput : uint32_t
    {
        kInput_Select = 0,
        kInput_LeftRight = 1,
        kInput_UpDown = 2,
    };

    // The snapshot block (60 bytes).
    struct Data
    {
        PropertyInput<3> m_Input;
        uint32_t m_PlacementState;
        uint32_t m_TeleportStep;
        uint32_t m_bCpuTeam;
        uint32_t m_uNumGrubsToPlace;
        int32_t m_GrubToKill;
        uint32_t m_tCamReqId;
        float m_CamTarget[2];
        uint32_t m_CamEndTime;
        uint32_t m_bClearInputEdges;
    };
    static_assert(sizeof(Data) == 60, "the placer's snapshot block");
    static constexpr uint32_t kSnapshotSize = sizeof(Data) + 1;

    // The target helper's question: whether the cursor point is acceptable
    // for the grub being placed.
    class TargetCallback
    {
    public:
        explicit TargetCallback(BaseGrubPlacerLogic* pOwner) : m_pOwner(pOwner) {}
        bool IsTargetValid(float x, float y);

    private:
        BaseGrubPlacerLogic* m_pOwner;
    };

    BaseGrubPlacerLogic();
    ~BaseGrubPlacerLogic() override;

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uClock) override;
    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;

    // The round logic's controls.
    void RequestPlacement() { m_Ld.m_PlacementState = kState_PlacementRequested; }
    bool IsPlacementFinished() const { return m_Ld.m_PlacementState == kState_PlacementFinished; }
    void SetPlacementFinished() { m_Ld.m_PlacementState = kState_PlacementFinished; }
    void SetIdle() { m_Ld.m_PlacementState = kState_Idle; }
    void RequestTeleportIn();
    void SetTeleportStep(uint32_t uStep) { m_Ld.m_TeleportStep = uStep; }
    bool IsTeleportInFinished() const { return m_Ld.m_TeleportStep == kStep_Finished; }

    // The logical GUI input link's callback: updates the input record and
    // never takes the event.
    static bool OnInputLink(void* pPlacer, const PropertyInputEvent& rEvent);

    // Placement of one grub.
    void PlaceAllGrubs();
    void PlaceAtFixedPosition(Grub* pGrub);
    LandVector PlaceAtSpawnPoint(Grub* pGrub);
    LandVector PlaceAtRandomPoint(Grub* pGrub);

    // The random fallback's choice for a body avatar (a physics AvatarHandle;
    // null for a point): draws samples, adds land under or around the point
    // when needed and answers the point; the number of draws made goes to
    // *puDraws.
    static LandVector ChooseRandomPoint(void* pAvatar, uint32_t* puDraws);
    // The callback's rule for a body avatar: inside the allowed band of x
    // (an alliance's half in a forts round: nAlliance >= 0), and the body
    // touching nothing there.
    static bool IsPointFree(void* pAvatar, float x, float y, int32_t nFortsAlliance);
    // The spawn x range (pixels of the landscape service) of an alliance in
    // a forts round; 0 and 0 (the whole width) otherwise.
    static void GetSpawnRange(bool bForts, int32_t nAlliance, int32_t* pMin, int32_t* pMax);

    bool IsWorldSettled() const;

    const Data& GetData() const { return m_Ld; }
    Data& GetDataForTests() { return m_Ld; }
    TaskObject* GetTargetHelper() const { return m_pTargetHelper; }
    TargetCallback& GetTargetCallback() { return m_TargetCallback; }
    const Script::Datum* GetTeleportInDatum() const { return m_pTeleportInHelper; }

private:
    void CountGrubsToPlace();
    void UpdateTeleportIn();
    void StartTeleportIn();
    void SelectNextTeleportGrub();
    void BeginHotSeat();
    void WaitHotSeat();
    void UpdateTargeting();
    // Ends a human player's targeting still running (teleport-in aborted, or
    // the placer going away in the middle of it).
    void EndRunningTargeting();
    void AutomaticPlacement(Grub* pGrub);
    void UpdateCamera();
    void ApplyTeleportDamage();
    void KillDeadGrubs();
    void FinishTeleportGrub();
    void DormantTest(Grub* pGrub);
    static void PutInPlay(Grub* pGrub);
    uint32_t ReadTeleportTime(const char* pszKey) const;
    Grub* CurrentGrub() const;
    void SetHudFlag(uint32_t uByte, uint32_t uBit, bool bSet);
    uint32_t Now() const;

    Data m_Ld;
    TargetCallback m_TargetCallback{this};
    TaskObject* m_pTargetHelper = nullptr;
    Script::Datum* m_pTeleportInHelper = nullptr;
    uint32_t m_uLinkOwner = 0;
};

// Finish lines on the landscape: up to four exit points that a team's grubs
// must cross in one direction a number of times. A team that completes its
// crossings at an exit has the grub that finished taken out of play with a
// teleport effect and a sound. Each exit point shows a line of seven
// checked meshes, an arrow for the direction and two end-point sprites.
#pragma once

#include <cstdint>

#include "grubs/framework/TaskObject.h"
#include "grubs/framework/Trackable.h"
#include "xbase/QorPtr.h"
#include "xmath/XVector3.h"

class BaseParticleEffect;
class XMeshInstance;
class XSpriteSetInstance;

// One grub of the round as the exit points see it.
struct ExitPointGrub
{
    bool bInPlay = false;
    float x = 0.0f, y = 0.0f;
    uint32_t uTeam = 0;
    TrackableHandle Owner;
};

// What the exit points ask of the grubs and the HUD, which come later. Each
// entry is a plain function its neighbour fills in; the defaults: no grubs
// in the round, nothing to take out of play, no HUD.
struct ExitPointHooks
{
    // The round's grub slots in the grub tracker (at most 16).
    uint32_t (*GetGrubCount)() = [] { return uint32_t{0}; };
    // The grub in the slot; false when the slot holds none.
    bool (*GetGrub)(uint32_t uSlot, ExitPointGrub* pOut) = [](uint32_t, ExitPointGrub*) { return false; };
    void (*TakeGrubOutOfPlay)(uint32_t uSlot) = [](uint32_t) {};
    // The HUD's changed bit (bit 7 of its flag byte).
    void (*MarkHudChanged)() = [] {};
    // The grub-health and grub-name elements' notice that the grub reached
    // an exit.
    void (*NotifyGrubAtExit)(uint32_t uSlot) = [](uint32_t) {};
};

// Where the visuals of one exit point go.
struct ExitPointLayout
{
    XVector3f vArrow;
    float fArrowRotation;
    XVector3f avEnds[2];
    float afEndRotations[2];
    XVector3f avLine[7];
    // The line meshes' rotation about z.
    float fLineRotation;
};

class ExitPointMan : public BaseManager
{
    QOR_DECLARE_TASK_CLASS(ExitPointMan, XEntityClass)

public:
    static constexpr uint32_t kMaxExitPoints = 4;
    static constexpr uint32_t kMaxTeams = 4;
    static constexpr uint32_t kLineMeshes = 7;
    // Grubs nearer than 32 units to an exit point are at it.
    static constexpr float kNearSquared = 1024.0f;
    static constexpr uint32_t kFinishHoldMs = 2000;

    enum State : uint8_t
    {
        kState_Far = 0,
        kState_Near = 1,
        kState_Entry = 2,
        kState_Exit = 3,
    };
    enum Direction : uint8_t
    {
        kDir_PosX = 0,
        kDir_NegX = 1,
        kDir_PosY = 2,
        kDir_NegY = 3,
    };

    // The record, and the snapshot image.
    struct Data
    {
        float Positions[kMaxExitPoints][3];
        uint32_t NumExitPoints;
        uint8_t Crossings[kMaxExitPoints][kMaxTeams];
        int8_t RequiredCrossings[kMaxExitPoints];
        uint8_t States[kMaxExitPoints][kMaxTeams];
        uint8_t Directions[kMaxExitPoints];
        int32_t ActivityKey;
        uint32_t ActivityEndTime;
    };
    static_assert(sizeof(Data) == 100, "the exit points' record");
    static constexpr uint32_t kSnapshotSize = sizeof(Data) + 1;

    ExitPointMan();
    ~ExitPointMan() override;
    static ExitPointMan* GetInstance() { return c_pTheInstance; }
    static ExitPointHooks& GetHooks();
    static void ResetHooks();

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uNow) override;
    void Shutdown() override;
    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void PostLoad() override;

    // A fifth exit point is refused (false) after the report.
    bool AddExitPoint(const float afPosition[3], int8_t nRequiredCrossings, uint8_t uDirection);

    // The visuals' places for an exit point; false for an unknown direction.
    static bool GetLayout(const float afPosition[3], uint8_t uDirection, ExitPointLayout* pOut);

    const Data& GetData() const { return m_Ld; }
    BaseParticleEffect* GetTeleportEffect() const { return m_pTeleport.Get(); }
    // Whether the slot's visuals exist (the resources were found).
    bool HasVisuals(uint32_t uExit) const;

private:
    struct Visuals
    {
        QorPtr<XSpriteSetInstance> pEnds;
        QorPtr<XMeshInstance> apLine[kLineMeshes];
        QorPtr<XMeshInstance> pArrow;
    };

    static ExitPointMan* c_pTheInstance;
    void CreateVisuals(uint32_t uExit);
    void PlaceVisuals(uint32_t uExit);
    void ReleaseVisuals(uint32_t uExit);
    void UpdateTeam(uint32_t uExit, uint32_t uSlot, const ExitPointGrub& g, uint32_t uNow);
    void Finish(uint32_t uSlot, const ExitPointGrub& g, uint32_t uNow);

    Data m_Ld = {};
    Visuals m_aVisuals[kMaxExitPoints];
    QorPtr<BaseParticleEffect> m_pTeleport;
};

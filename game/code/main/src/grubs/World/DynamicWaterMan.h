// The dynamic water: up to 3000 drops of a particle fluid that flow over the
// landscape, fill hollows, drain into the sea, push and carry physics
// avatars and get pushed by explosions.
//
// All simulated state lies in one fixed-layout block, m_Wld, which the
// snapshots save and restore whole, so the computer player can rewind the
// water and peers step it to the same bytes. The rest of the game talks to
// the water through request queues (add, fill, remove, explosion push),
// read during the main-thread half of each logical step (PrepareStep), and
// through queries that read only the sampled copy PrepareStep makes. The
// drops move in Step, which DynamicWaterPC runs on a worker thread while
// the frame renders; Step reads a copy of the landscape's collision map
// that PrepareStep takes, never the live map the main thread cuts.
//
// Water units: x 0..768, y 0..384 (y up), a grid of 256 x 128 cells of 3
// units. With the "WaterScale" tweak s and o = 384 (s - 1): world x =
// water x * s - o, world y = water y * s.
#pragma once

#include <cstdint>
#include <memory>

#include "grubs/framework/TaskObject.h"
#include "xbase/QorCriticalSection.h"

class DynamicWaterGeometry;
class DynamicWaterRender;
class SpanArray;
class IXSoundInstance;
namespace Script
{
class Datum;
class Stack;
} // namespace Script

// One drop; the layout is part of the snapshot image.
struct WaterDrop
{
    float x, y;
    float vx, vy;
    float fPushX, fPushY;   // running sum of pressure pushes (decays at every sort)
    float fInvDensity;      // 1 / density in the force phase; 5 or 0 (land contact) after integration
    float fSmoothedDensity;
    float fPressure;
    float fWhiteness;
    uint16_t uIndex;        // index in the previous step's sampled array
    uint16_t uWobble;       // 0..15
    int8_t nFoam;
    uint8_t uContact;       // bit 7: drawing marker; bits 0..6: land-contact counter
    uint8_t uSpawnCountdown;
    uint8_t uReserved;
};
static_assert(sizeof(WaterDrop) == 48, "a water drop in the snapshot image");

class DynamicWaterMan : public BaseManager
{
    QOR_DECLARE_TASK_CLASS(DynamicWaterMan, XEntityClass)

public:
    static constexpr uint32_t kMaxDrops = 3000;
    static constexpr uint32_t kGridW = 256;
    static constexpr uint32_t kGridH = 128;
    static constexpr uint32_t kCells = kGridW * kGridH;
    static constexpr uint32_t kCellCapacity = 15;
    static constexpr uint32_t kMaxAddWater = 100;
    static constexpr uint32_t kMaxFillAreaWater = 10;
    static constexpr uint32_t kMaxRemoveWater = 30;
    static constexpr uint32_t kEditorMaxDrops = 2000;
    static constexpr uint32_t kSettleSteps = 96;
    static constexpr float kFillSpacing = 1.904f;
    static constexpr float kFillRowSpacing = 1.29472f;

    struct AddRequest
    {
        float x, y;
        int32_t nAmount;
        float fSpreadX, fSpreadY;
        float vx, vy;
    };
    static_assert(sizeof(AddRequest) == 28);
    struct FillRequest
    {
        float fLeft, fBottom, fRight, fTop;
        float vx, vy;
    };
    static_assert(sizeof(FillRequest) == 24);
    struct RemoveRequest
    {
        float x, y;
        float fRadius;
        uint32_t uMaxNumParticlesToRemove; // 0: a free slot
        uint32_t uRemoved;
    };
    static_assert(sizeof(RemoveRequest) == 20);
    struct Sample
    {
        float x, y, vx, vy;
    };
    struct Impulse
    {
        float dvx, dvy;
    };

    // The snapshot block.
    struct World
    {
        WaterDrop aDrops[2][kMaxDrops];
        Sample aSampled[kMaxDrops];
        Impulse aImpulses[kMaxDrops];
        uint16_t auCellList[kMaxDrops];
        uint32_t m_nNumCells;
        uint16_t auCellStarts[kCells];
        uint16_t auSampledCellStarts[kCells];
        uint8_t auCellCounts[kCells];
        uint8_t auSampledCellCounts[kCells];
        AddRequest aAdd[kMaxAddWater];
        FillRequest aFill[kMaxFillAreaWater];
        RemoveRequest aRemove[kMaxRemoveWater];
        uint32_t m_nNumAddWaterRequests;
        uint32_t m_nNumFillAreaRequests;
        uint32_t uLastStepTime;
        uint32_t uCurrentBuffer;
        uint32_t m_nNumDrops;
        float fJitter;
        uint32_t uStepCounter;
        float afActivePush[3];
        float afPendingPush[3];
        uint32_t uSettleCountdown;
        float fSeaLevel;
    };
    static_assert(sizeof(World) == 566312, "the water's snapshot block");
    static constexpr uint32_t kDataSize = sizeof(World) + 1;

    // Per-drop work arrays of the step (not part of the image).
    struct Scratch
    {
        float afDensity[kMaxDrops];
        float afForce[kMaxDrops][2];
        uint8_t auMask[kMaxDrops];
        uint16_t auSlots[kCells][16];
    };

    // What a flow or touch query answers.
    struct Flow
    {
        float vx, vy;
        uint32_t uCount;
        float fSurface;
    };

    DynamicWaterMan();
    ~DynamicWaterMan() override;
    static DynamicWaterMan* GetInstance() { return c_pTheInstance; }

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uTime) override { return 33; }
    // Rebuilds the drops' quads (after any step in flight) at the drop
    // size of the moment, and hands them to the meshes.
    int32_t GraphicalUpdate(uint32_t uTime) override;
    // From the water layer's camera: 5 close up, 1 far away.
    float GetDropSize() const;
    // After a display reset: the water layers take the landscape's camera
    // and the blur passes their offsets for the new surfaces.
    void SetRenderInputs();
    // The scene objects (null until Initialise).
    DynamicWaterRender* GetRender() const { return m_pRender.get(); }
    void Shutdown() override {}
    uint32_t GetDataSize() override { return kDataSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    // The plain manager cannot pause; DynamicWaterPC can.
    virtual void SetPaused(bool bPaused) {}

    // Unit conversions (single values).
    static float WorldToWaterX(float x);
    static float WaterToWorldX(float x);
    static float WorldToWaterLength(float f);
    static float WaterToWorldLength(float f);
    static float GetScale();

    // Requests (main thread).
    HRESULT RequestAddWater(float x, float y, int32_t nAmount, float fSpreadX, float fSpreadY, float vx, float vy);
    // Whether an add-water request would be taken this frame (the table
    // holds kMaxAddWater until the next step takes them), so a caller with
    // more to add can wait for the next frame instead of losing it.
    bool CanRequestAddWater() const { return m_pWld->m_nNumAddWaterRequests < kMaxAddWater; }
    HRESULT RequestFillArea(float fLeft, float fBottom, float fRight, float fTop, float vx, float vy);
    void RequestExplosionPush(float x, float y, float fStrength);
    // The slot as handle, -1 (~0) when refused.
    uint32_t RequestRemoveWater(uint32_t uMaxCount, float fRadius, float x, float y);
    // The drops removed so far; frees the slot. 0 for a bad handle.
    uint32_t CollectRemovedWater(uint32_t uHandle);

    // Editor operations (water units).
    void FillLine(float x0, float x1, float y);
    void RemoveWaterInRow(float x0, float x1, float y);
    void Reset();

    // Queries (world units; they read only the sampled arrays).
    float GetCoverage(float fLeft, float fBottom, float fRight, float fTop) const;
    // {highest world y, count}, starting from {-1000, 0}.
    void GetWaterTop(float fLeft, float fBottom, float fRight, float fTop, float* pfTop, uint32_t* puCount) const;
    Flow GetWaterFlow(float fLeft, float fBottom, float fRight, float fTop) const;
    Flow TouchWater(float fStrength, float fLeft, float fBottom, float fRight, float fTop, float vx, float vy);

    // Script hooks.
    static HRESULT AddWater(Script::Stack& rStack);
    static HRESULT AddWaterVolume(Script::Stack& rStack);

    // The main-thread half of a logical step: true when a step is due.
    bool PrepareStep(uint32_t uTime);
    // The worker half: moves the drops one logical step (two sub-steps).
    void Step();
    enum class SortMode
    {
        Main,
        Worker
    };
    void SortDrops(SortMode eMode);
    void ComputeDensities();
    void ComputeForces();
    // Moves the ambient sounds to the step's sums.
    void UpdateSounds();

    // Waits for a step in flight (the threaded manager); the plain one has
    // none.
    virtual void WaitForStep() {}
    // A 64-bit hash of m_Wld, after any step in flight.
    uint64_t HashState();

    // Whether "scripts:/scripts/Water.txt" was loaded and is held.
    bool HasDatum() const { return m_pDatum != nullptr; }
    const DynamicWaterGeometry& GetGeometry() const { return *m_pGeometry; }
    const World& GetWorld() const { return *m_pWld; }
    World& GetWorldForTest() { return *m_pWld; }
    const Scratch& GetScratch() const { return *m_pScratch; }
    uint32_t GetNumDrops() const { return m_pWld->m_nNumDrops; }
    // The drop count as of the last prepared step (safe while a step runs).
    uint32_t GetSampledDropCount() const { return m_uSampledDrops; }
    const WaterDrop* GetDrops() const { return m_pWld->aDrops[m_pWld->uCurrentBuffer & 1]; }
    float GetVelocityRamp() const { return m_fRamp; }
    void SetVelocityRamp(float f) { m_fRamp = f; }
    // The sound sums of the last step: flowing weight, splashing weight.
    float GetFlowWeight() const { return m_fW1; }
    float GetSplashWeight() const { return m_fW2; }

    // 1 / sqrt(x) from the table and one Newton step, for x >= 1.
    static float FastInvSqrt(float x);

private:
    static DynamicWaterMan* c_pTheInstance;

    void ProcessAddRequests();
    void ProcessFillRequests();
    void ProcessRemoveRequests();
    // Makes drop m_nNumDrops from the fields given; false when its point is
    // solid land.
    bool CreateDrop(float x, float y, float vx, float vy, uint8_t uSpawn);
    void RemoveDrop(uint32_t i);
    void CoupleCell(uint32_t uCell, uint32_t uFirst, uint32_t uCount);
    void Integrate(float fJitter, int32_t& rnIncrement);
    bool IsSolid(float x, float y) const;
    bool IsBlockedPixel(int32_t px, int32_t py) const;
    // The covered cell range of a widened world rectangle.
    void CoveredCells(float fLeft, float fBottom, float fRight, float fTop, float fWiden, int32_t* pc0, int32_t* pr0,
                      int32_t* pc1, int32_t* pr1) const;
    void InstallHooks();
    void RemoveHooks();

    std::unique_ptr<World> m_pWld;
    std::unique_ptr<Scratch> m_pScratch;
    // The collision map as PrepareStep copied it, read by Step.
    std::unique_ptr<SpanArray> m_pLandCopy;
    std::unique_ptr<DynamicWaterGeometry> m_pGeometry;
    std::unique_ptr<DynamicWaterRender> m_pRender;
    int32_t m_nLandW = 0;
    int32_t m_nLandH = 0;
    bool m_bLandCopy = false;
    bool m_bSolidOutside = false;

    QorCriticalSection m_Section;
    float m_fRamp = 0.0f;
    uint32_t m_uSpawnCounter = 0;
    uint32_t m_uSampledDrops = 0;
    // Sound sums of the step and their smoothed values.
    float m_fW1 = 0.0f, m_fW2 = 0.0f;
    float m_afFlowSum[2] = {0.0f, 0.0f};
    float m_afSplashSum[2] = {0.0f, 0.0f};
    float m_afFlowPos[2] = {0.0f, 0.0f};
    float m_afSplashPos[2] = {0.0f, 0.0f};
    float m_afSmoothed[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    IXSoundInstance* m_pFlowSound = nullptr;
    IXSoundInstance* m_pFillSound = nullptr;
    Script::Datum* m_pDatum = nullptr;
};

// The random landscape generator: the engine service that turns a land
// description into the playable landscape, the collision map of the
// gameplay landscape and the front and back height maps of the visual
// landscape. It is a stage machine advanced by its logical update, one
// stage or one slice of a stage per logical step, so that a landscape is
// built over about a second while a loading screen or a preview shows.
//
// Two kinds of landscape pass through it: a generated one (a mask is
// rasterised into the work image, which becomes the collision map, and the
// height maps are shaped from it with the theme's edge and crust files) and
// a level (the collision map is read from the level's span file and the
// height maps are shaped from it in the same way).
//
// Everything that depends on chance draws from the logic random stream in a
// fixed order (the mask selection and rasteriser inside Start, the water in
// Finalise), so the same seed gives the same landscape on every machine of
// a match and in every replay. Nothing runs while in-game time is paused.
//
// Neighbours built later (the camera manager, the dynamic water, the theme's
// edge-file folder, the in-game pause) are reached through
// RandomLandscapeHooks, whose defaults keep every stage running: no camera,
// no water, the theme manager's current theme, the game task manager's
// pause. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "grubs/Landscape3D/LandscapeMask.h"
#include "grubs/Landscape3D/MaskShape.h"
#include "xapp/BaseTask.h"

class EdgeSpanArray;
class LandData;
class Message;

class RandomLandscapeHooks
{
public:
    virtual ~RandomLandscapeHooks() = default;
    // In-game time paused (by default the game task manager's hooks).
    virtual bool IsInGameTimePaused();
    // The theme's edge-file folder ("Theme.CrustMappedPath") and name.
    virtual void GetThemeEdgeFiles(std::string* pstrFolder, std::string* pstrName);
    // The camera manager.
    virtual bool HasCameraMan() { return false; }
    virtual int32_t RequestCameraTarget(uint32_t uValue) { return -1; }
    virtual void WithdrawCameraRequest(int32_t nId) {}
    virtual void UpdateCameraMan() {}
    // The dynamic water manager.
    virtual bool HasWaterMan() { return false; }
    virtual void ResetWater() {}
    virtual void RequestFillArea(float fLeft, float fBottom, float fRight, float fTop, float a, float b) {}
};

class RandomLandscape : public Service
{
    QOR_DECLARE_TASK_CLASS(RandomLandscape, XServiceClass)

public:
    enum Stage : uint32_t
    {
        kStage_Invalid = 0,
        kStage_GeneratingMask = 1,
        kStage_CreateSpanArray = 2,
        kStage_CreateHeightMaps = 3,
        kStage_SetHeightMapEdgeTexture = 4,
        kStage_FilterLandscapeMap = 5,
        kStage_SmoothHeightMap = 6,
        kStage_EdgeLayerHeightAdjust = 7,
        kStage_Finalise = 8,
        kStage_Finished = 9,
    };
    static constexpr uint32_t kFlag_NoCrust = 1u << 0;
    static constexpr uint32_t kFlag_HeightMapsReady = 1u << 1;
    static constexpr uint32_t kLowResMapWidth = 768;
    static constexpr uint32_t kLowResMapHeight = 384;
    static constexpr uint32_t kFilterPasses = 4;
    static constexpr uint32_t kSmoothColumnsPerUpdate = 98;
    static constexpr int32_t kLogicalStep = 33;
    static constexpr int32_t kInvalidCameraRequestId = -1;
    // The layer values of a visual landscape at the default depth, used
    // when there is none.
    static constexpr float kDefaultFrontLayerValue = 31673.8f;
    static constexpr float kDefaultBackLayerValue = 26212.8f;

    RandomLandscape();
    ~RandomLandscape() override;
    static RandomLandscape* GetInstance() { return c_pTheInstance; }
    // True while a generation runs (the stage neither Invalid nor Finished).
    static bool IsGeneratorBusy();

    // Null restores the defaults.
    static void SetHooks(RandomLandscapeHooks* pHooks);
    static RandomLandscapeHooks* GetHooks();

    int32_t LogicalUpdate(uint32_t uTime) override;
    uint32_t GetUpdateFlags() override { return kUpdateFlagLogical; }
    HRESULT HandleMessage(Message* pMsg) override;

    virtual void Reset();
    virtual void ReleaseResources();

    // Begins a generation of the land description and runs its first stage
    // at once. Call from logical-update code; the caller seeds the logic
    // random stream first and sets the level switch and span file.
    void Start(const LandData* pLandData, bool bNoCrust);
    void SetSpanFileName(const char* pszRoot);
    // The span-array file the generator loads instead of building its
    // land; an empty path (or none) makes it build the landscape. Nothing
    // without a generator.
    static void SetSpanFilePath(const char* pszPath);
    void ClearSpanFileName() { m_SpanFileName.clear(); }
    const std::string& GetSpanFileName() const { return m_SpanFileName; }
    void SetLoadingLevel(bool bLevel) { m_bIsLoadingLevel = bLevel; }
    bool IsLoadingLevel() const { return m_bIsLoadingLevel; }
    bool IsIdle() const { return m_eStage == kStage_Invalid || m_eStage == kStage_Finished; }
    uint32_t GetStage() const { return m_eStage; }
    void SetStage(uint32_t uStage) { m_eStage = uStage; }
    uint32_t GetFlags() const { return m_uFlags; }
    void SetFlags(uint32_t uFlags) { m_uFlags = uFlags; }

    // State read by tests and benchmarks.
    const RandomLandscapeMask& GetMask() const { return m_Mask; }
    RandomLandscapeMask& GetMask() { return m_Mask; }
    MaskShapeRasteriser& GetRasteriser() { return *m_pRasteriser; }
    uint16_t GetFrontLayerHeight() const { return m_uFrontLayerHeight; }
    uint16_t GetBackLayerHeight() const { return m_uBackLayerHeight; }
    uint16_t GetBaseHeight() const { return m_uBaseHeight; }
    uint8_t GetEdgeValue() const { return m_uEdgeValue; }
    uint32_t GetLandWidth() const { return m_LandWidth; }
    uint32_t GetLandHeight() const { return m_LandHeight; }
    const uint16_t* GetFrontMap() const { return m_pFront.get(); }
    const uint16_t* GetBackMap() const { return m_pBack.get(); }
    uint16_t* GetFrontMap() { return m_pFront.get(); }
    const uint8_t* GetLowResMap() const { return m_LowResMap.get(); }
    uint8_t* GetLowResMap() { return m_LowResMap.get(); }
    const MaskImage& GetWorkspace() const { return m_Workspace; }
    const EdgeSpanArray* GetEdgeSpanArray() const { return m_pEdgeSpanArray.get(); }
    const EdgeSpanArray* GetCrustSpanArray() const { return m_pCrustSpanArray.get(); }
    int32_t GetCameraRequestId() const { return m_tCamReqId; }
    bool IsWaterPending() const { return m_bWaterPending; }
    uint32_t GetSmoothColumn() const { return m_uSmoothColumn; }

    // The stages, each one logical update's work.
    void GenerateMask();
    void CreateSpanArray();
    void CreateHeightMaps();
    void SetHeightMapEdgeTexture();
    void FilterLandscapeMap();
    void SmoothHeightMap();
    void EdgeLayerHeightAdjust();
    void Finalise();
    // Pours the mask's water points in a cyclic order from a random start.
    void SpawnWater();
    // The basin above (x, y) (pixels): its area and box in world units.
    float MeasureWaterArea(int32_t x, int32_t y, float afBox[4]) const;
    // Prepares the shaping stages for maps the caller sets (tests and
    // benchmarks): sizes, levels and maps allocated.
    void PrepareMaps(uint32_t uWidth, uint32_t uHeight);

private:
    void LoadEdgeFiles();
    void ComputeLevels();
    bool IsLandPixel(uint32_t x, uint32_t r) const;

    static RandomLandscape* c_pTheInstance;

    bool m_bIsLoadingLevel = false;
    uint32_t m_LandWidth = 0;
    uint32_t m_LandHeight = 0;
    MaskImage m_MaskData;
    MaskImage m_Workspace;
    const LandData* m_pLandData = nullptr;
    uint32_t m_eStage = kStage_Invalid;
    uint32_t m_uFilterPass = 0;
    uint32_t m_MaskWidth = 0;
    uint32_t m_MaskHeight = 0;
    uint32_t m_uFlags = 0;
    RandomLandscapeMask m_Mask;
    std::unique_ptr<MaskShapeRasteriser> m_pRasteriser;
    std::unique_ptr<uint16_t[]> m_pFront;
    std::unique_ptr<uint16_t[]> m_pBack;
    std::unique_ptr<EdgeSpanArray> m_pEdgeSpanArray;
    std::unique_ptr<EdgeSpanArray> m_pCrustSpanArray;
    // Allocated with the service and kept for its lifetime (the class
    // record limits the object's own size).
    std::unique_ptr<uint8_t[]> m_LowResMap;
    bool m_bWaterPending = false;
    int32_t m_tCamReqId = kInvalidCameraRequestId;
    uint16_t m_uFrontLayerHeight = 0;
    uint16_t m_uBaseHeight = 0;
    uint16_t m_uBackLayerHeight = 0;
    uint32_t m_uSmoothColumn = 0;
    uint8_t m_uEdgeValue = 0;
    std::string m_SpanFileName;
    float m_fLowResScaleX = 0.0f;
    float m_fLowResScaleY = 0.0f;
};

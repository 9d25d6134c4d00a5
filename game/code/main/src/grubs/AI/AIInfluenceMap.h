// The computer player's coarse picture of the battlefield: a 49 x 25 grid of
// fine cells over the landscape, each holding percentages (0..100) of solid
// land, water, danger, predicted water flow and a blurred land map, and a
// list of darkside pairs (points deep in thick land, above the water, that
// a tunnelling weapon aims for). The grid is a root cell whose 7 x 5 coarse
// children hold 7 x 5 fine cells each.
//
// The map is refreshed a little at a time: craters, round starts and turns
// mark cells stale, and a job walks the tree once per pass, recomputing at
// most 35 fine cells per logical step, so that no step pays for the whole
// grid. The map also owns the computer player's own random generator, so
// that its choices never draw from the logic random stream.
#pragma once

#include <cstdint>

#include "grubs/framework/BaseEntity.h"
#include "grubs/framework/TaskObject.h"
#include "xbase/XRandom.h"
#include "xbase/XTypes.h"

class BaseLandscape;

inline constexpr GUID CLSID_AIInfluenceMap = {0x6C1F0B5E, 0x93A2, 0x4D7B, {0xB8, 0x14, 0x2E, 0x57, 0xC9, 0x0A, 0x63, 0xD1}};
inline constexpr GUID CLSID_AIInfluenceMapCell = {0x215B87E0, 0xE3A7, 0x421A, {0x82, 0x6E, 0xCB, 0x66, 0x21, 0xB2, 0x79, 0x2F}};

namespace AIInfluence
{
constexpr uint32_t kDivX = 7;
constexpr uint32_t kDivY = 5;
constexpr uint32_t kEntries = kDivX * kDivY; // 35 entries per cell
constexpr uint32_t kColumns = kDivX * kDivX; // 49
constexpr uint32_t kRows = kDivY * kDivY;    // 25
constexpr uint32_t kCells = kColumns * kRows;
constexpr uint32_t kMaxPairs = 128;
// Fine cells a budgeted walk visits in one step.
constexpr uint32_t kWorkLimit = 35;

// Layer types (the same numbers as the passes that fill them).
enum Layer : uint32_t
{
    kLayer_Land = 1,
    kLayer_Active = 2,
    kLayer_Danger = 3,
    kLayer_DangerRead = 4, // reads the danger layer, cannot be written
    kLayer_Water = 5,
    kLayer_Flow = 7,
    kLayer_Blurred = 9,
};

// Stale bits, per fine cell and as pending work of the map.
enum Stale : uint32_t
{
    kStale_Land = 0x2,
    kStale_Water = 0x4,
    kStale_Flow = 0x8,
    kStale_Darkside = 0x20,
    kStale_Active = 0x40,
    kStale_Danger = 0x80,
    // What a crater makes stale.
    kStale_Crater = 0x2e,
};

enum Job : int32_t
{
    kJob_Idle = 0,
    kJob_Land = 1,
    kJob_Water = 2,
    kJob_Darkside = 3,
    kJob_Danger = 4,
};

// Grid position of a world point: coarse cell (x, y), fine cell (sx, sy).
struct GridPos
{
    int32_t x, y, sx, sy;
};

struct DarksidePair
{
    float x, y;
    uint16_t column, row;
};
static_assert(sizeof(DarksidePair) == 12, "a darkside pair");
} // namespace AIInfluence

// One cell of the grid: the root, or one of its 35 coarse children.
class AIInfluenceMapCell : public BaseEntity
{
    QOR_DECLARE_TASK_CLASS(AIInfluenceMapCell, XEntityClass)

public:
    enum LayerSlot : uint32_t
    {
        kSlot_Land,
        kSlot_Water,
        kSlot_Blurred,
        kSlot_Active,
        kSlot_Danger,
        kSlot_Flow,
        kSlot_Count,
    };
    // The simulated record, and the snapshot image with the suspended byte.
    struct Data
    {
        uint8_t m_Layers[kSlot_Count][AIInfluence::kEntries];
        uint8_t m_Pad0[2];
        uint32_t m_Stale[AIInfluence::kEntries];
        uint8_t m_PairCount;
        uint8_t m_Pad1[3];
        AIInfluence::DarksidePair m_Pairs[AIInfluence::kMaxPairs];
    };
    static_assert(sizeof(Data) == 1892, "the cell's record");
    static constexpr uint32_t kSnapshotSize = sizeof(Data) + 1;

    AIInfluenceMapCell() = default;
    ~AIInfluenceMapCell() override;

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uClock) override { return 33; }
    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void RegisterProperties() override;

    Data& Ld() { return m_Ld; }
    const Data& Ld() const { return m_Ld; }
    // The fine cell's index into the work image.
    uint16_t GetGridIndex(uint32_t uEntry) const { return m_auGridIndex[uEntry]; }
    void SetGridIndex(uint32_t uEntry, uint16_t uIndex) { m_auGridIndex[uEntry] = uIndex; }
    AIInfluenceMapCell* GetChild(uint32_t uEntry) const { return m_ppChildren ? m_ppChildren[uEntry] : nullptr; }
    // Takes the 35 children (root only); false when the array cannot be had.
    bool CreateChildren();
    void ReleaseChildren();

private:
    Data m_Ld = {};
    uint16_t m_auGridIndex[AIInfluence::kEntries] = {};
    AIInfluenceMapCell** m_ppChildren = nullptr;
};

class AIInfluenceMap : public BaseManager
{
    QOR_DECLARE_TASK_CLASS(AIInfluenceMap, XEntityClass)

public:
    // The simulated record (items after the root and its job descriptor).
    struct Data
    {
        uint32_t m_Pending;
        uint16_t m_Cursor[3][2];
        uint8_t m_Depth;
        uint8_t m_WalkByte;
        uint8_t m_Pad[2];
        int32_t m_Job;
        int32_t m_Pass;
        int32_t m_LastPass;
        XRandom m_Random{0u};
    };
    static_assert(sizeof(Data) == 52, "the map's record");
    static constexpr uint32_t kSnapshotSize = sizeof(Data) + 1;

    AIInfluenceMap();
    ~AIInfluenceMap() override;
    static AIInfluenceMap* GetInstance() { return c_pTheInstance; }

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uClock) override;
    void Shutdown() override;
    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void RegisterProperties() override;

    // The layer byte of the fine cell at the point (0 outside the grid).
    uint8_t GetValue(float x, float y, uint32_t uLayer) const;
    // Writes the layer byte of the fine cell at the point (tests, tools).
    void SetValue(float x, float y, uint32_t uLayer, uint8_t uValue);
    // Reports a coordinate outside its range; false then.
    bool WorldToGrid(float x, float y, AIInfluence::GridPos* pPos) const;
    // +15 danger at the point, at most 100; points off the landscape are
    // ignored.
    void AddDanger(float x, float y);
    // ORs the bits into the stale flags of every coarse entry of the root.
    void MarkAll(uint32_t uBits);
    // How other subsystems ask for work: the bits marked everywhere and
    // added to the pending work (0x22 at a round's start, 0x80 each turn).
    void RequestRefresh(uint32_t uBits);
    // A crater's square marks every coarse cell it overlaps (0x2e).
    void MarkCraterArea(float x, float y, float fRadius);
    // The darkside pair a tunnelling item should aim at from (x, y), facing
    // left (0) or right (1); false when there are no pairs.
    bool ChooseDarksidePair(int32_t nEquip, float x, float y, int32_t nFacing, float* pfX, float* pfY) const;
    // The computer player's own draws.
    uint32_t GetRandom() { return m_Ld.m_Random.GetUInt(); }
    float GetRandomFloat() { return m_Ld.m_Random.GetFloat(); }

    // What tests and the benchmark look at.
    const Data& Ld() const { return m_Ld; }
    bool IsSetUp() const { return m_bInitialised; }
    AIInfluenceMapCell* GetRoot() const { return m_pRoot; }
    uint32_t GetPairCount() const;
    const AIInfluence::DarksidePair* GetPairs() const;
    uint16_t GetWorkValue(uint32_t uColumn, uint32_t uRow) const { return m_auWork[uColumn + uRow * AIInfluence::kColumns]; }
    void SetWorkValue(uint32_t uColumn, uint32_t uRow, uint16_t u) { m_auWork[uColumn + uRow * AIInfluence::kColumns] = u; }
    // The separable blur of the work image (radius 2 or 3).
    void Blur(int32_t nRadius);
    // The peak and pair search over the blurred work image.
    void FindDarksidePairs();
    // The fine cell of a grid column and row.
    uint8_t GetCellValue(uint32_t uColumn, uint32_t uRow, uint32_t uLayer) const;

private:
    // One walk's descriptor.
    struct JobDesc
    {
        int32_t m_Pass;
        uint8_t m_Depth;
        uint8_t m_MinDepth;
        float m_fX, m_fY;
        float m_fW, m_fH;
        const BaseLandscape* m_pLand;
        uint32_t m_uInherited;
    };

    static AIInfluenceMap* c_pTheInstance;

    bool SetUpGrid();
    void StartNextJob();
    // One walk of the pass; true when it reached the end.
    bool Walk(int32_t nPass, bool bLimited);
    bool WalkCell(AIInfluenceMapCell* pCell, const JobDesc& rDesc, bool bLimited);
    // Applies the pass to one fine cell of a coarse cell.
    void ApplyPass(AIInfluenceMapCell* pCell, uint32_t uEntry, const JobDesc& rDesc);
    void FinishPass();
    uint8_t* Layer(uint32_t uLayer, const AIInfluence::GridPos& p, bool bWrite) const;

    Data m_Ld;
    AIInfluenceMapCell* m_pRoot = nullptr;
    uint16_t m_auWork[AIInfluence::kCells] = {};
    float m_fW = 0.0f, m_fH = 0.0f;
    // The walk's step budget and where the last one stopped.
    uint32_t m_uVisited = 0;
    bool m_bLimited = true;
    bool m_bInitialised = false;
};

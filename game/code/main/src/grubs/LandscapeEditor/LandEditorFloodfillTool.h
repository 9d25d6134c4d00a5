// The editor's flood fill: fills or clears the connected area under the
// cursor. Pixels connect through their four side neighbours only.
//
// Kinds (which pixels belong to the area, and what each column run of it
// becomes):
//   0 not solid                                  -> land
//   1 solid                                      -> empty (the background level)
//   2 solid and not indestructible               -> indestructible
//   3 solid and indestructible                   -> destructible
//   4 not solid, below the background level      -> the background level
//   5 not solid, at or above the background level -> 0
//
// The fill works on column runs: it takes the run of member pixels through
// a seed, changes it as one run of a staged terrain edit, and pushes one
// seed for every member run of each neighbouring column that touches it.
// Membership is read once per run, from the committed span nodes for kinds
// 0 to 3 and from the height map for 4 and 5. A run is pushed at most once,
// so the fixed stack holds every run a 1,536 x 768 map can have (1,536 x
// 384, every other row) and never grows.
#pragma once

#include <cstdint>
#include <memory>

#include "grubs/LandscapeEditor/LandEditorTerrainEdit.h"
#include "xmath/XVector2.h"

class LandEditorFloodfillTool
{
public:
    static constexpr int32_t kNumKinds = 6;
    static constexpr uint32_t kMaxColumns = 1536;
    static constexpr uint32_t kMaxRows = 768;
    static constexpr uint32_t kStackSize = kMaxColumns * (kMaxRows / 2);

    LandEditorFloodfillTool();
    ~LandEditorFloodfillTool();
    LandEditorFloodfillTool(const LandEditorFloodfillTool&) = delete;
    LandEditorFloodfillTool& operator=(const LandEditorFloodfillTool&) = delete;

    void SetActive(bool bActive) { m_bActive = bActive; }
    bool IsActive() const { return m_bActive; }
    void SetCavern(bool bCavern) { m_bCavern = bCavern; }
    // The cursor in world units; the inside flag follows it.
    void SetPosition(const XVector2f& v);
    const XVector2f& GetPosition() const { return m_vPosition; }
    bool IsInside() const { return m_bInside; }

    // The kind the buttons and settings choose: "Indestructible" before
    // "Background"; -1 when neither button is held.
    static int32_t ChooseKind(bool bDraw, bool bErase, bool bBackground, bool bIndestructible);
    // Whether the landscape still has region rebuilds queued (a press is
    // ignored then).
    static bool AreRebuildsQueued();

    // Fills from the tool's position. True when anything changed.
    bool Fill(int32_t nKind);
    // A press of the buttons: ignored while the landscape still has region
    // rebuilds queued (a fill just made queues them); otherwise the fill,
    // and with bMirror the same fill from the position's mirror image.
    bool Press(int32_t nKind, bool bMirror);
    // The most seeds the stack held during the last fill.
    uint32_t GetPeakStack() const { return m_nPeak; }
    uint32_t GetRunsFilled() const { return m_nRuns; }

private:
    struct Seed
    {
        uint16_t x;
        uint16_t y;
    };
    // The member run through row y of column x within the limits: false
    // when (x, y) does not belong.
    bool RunAt(int32_t x, int32_t y, int32_t* pTop, int32_t* pBottom) const;
    bool IsMember(int32_t x, int32_t y) const;
    // Kinds 4 and 5: the column's member rows, read from the height map the
    // first time the fill asks.
    uint8_t* MemberColumn(int32_t x) const;
    // Pushes a seed for every member run of column x touching rows top to
    // bottom that is not yet taken.
    void PushNeighbourRuns(int32_t x, int32_t nTop, int32_t nBottom);
    bool Take(int32_t x, int32_t nTop);

    bool m_bActive = false;
    bool m_bInside = false;
    XVector2f m_vPosition{0.0f, 0.0f};
    bool m_bCavern = false;

    // The fill in progress.
    int32_t m_nKind = 0;
    LandEditorLimits m_Limits{0, 0, 0, 0};
    const uint16_t* m_pFront = nullptr;
    float m_fBackLevel = 0.0f;
    std::unique_ptr<Seed[]> m_pStack;
    uint32_t m_nStack = 0;
    uint32_t m_nPeak = 0;
    uint32_t m_nRuns = 0;
    // One bit per pixel: the runs taken, by their top row.
    std::unique_ptr<uint64_t[]> m_pTaken;
    // Kinds 4 and 5: a byte per pixel (column by column) and which columns
    // hold theirs.
    std::unique_ptr<uint8_t[]> m_pMember;
    std::unique_ptr<uint8_t[]> m_pColumnReady;
    LandEditorTerrainEdit m_Edit;
};

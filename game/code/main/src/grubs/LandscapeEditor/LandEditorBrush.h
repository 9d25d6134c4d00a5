// The editor's brush: paints and erases land and background under the
// cursor, square or round, 2 to 22 pixels in size; and the line tool, which
// paints one straight stroke of the brush from where a button went down to
// where it came up.
//
// A stroke is the brush's shape at both ends and the band between them
// (perpendicular to the stroke for the round brush, through the squares'
// corners for the square one), cut into one run per pixel column and
// painted as one staged terrain edit (LandEditorTerrainEdit).
//
// Stroke kinds: 0 draw land, 1 draw background (where nothing shows), 2
// erase to the background, 3 erase. With "Indestructible" on, kinds 0 and 1
// make the land under the brush indestructible and 2 and 3 destructible
// again, and the height maps are left alone.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "grubs/LandscapeEditor/LandEditorTerrainEdit.h"
#include "xmath/XVector2.h"

class HudMeshView;
class HudSpriteView;

enum LandEditorStrokeKind : int32_t
{
    kStroke_DrawLand = 0,
    kStroke_DrawBackground = 1,
    kStroke_EraseToBackground = 2,
    kStroke_Erase = 3,
};

class LandEditorBrush
{
public:
    enum BrushMode : int32_t
    {
        kMode_Square = 0,
        kMode_SquareToo = 1,
        kMode_Round = 2,
    };
    static constexpr float kMinSize = 2.0f;
    static constexpr float kMaxSize = 22.0f;
    static constexpr uint32_t kMaxDots = 1024;

    LandEditorBrush();
    ~LandEditorBrush();
    LandEditorBrush(const LandEditorBrush&) = delete;
    LandEditorBrush& operator=(const LandEditorBrush&) = delete;

    // Square and round swap; mode 1 stays; an unknown mode is reported and
    // becomes round.
    void ToggleMode();
    void Shrink();
    void Grow();
    // Step 0 to 10 (clamped): size 2 x step + 2.
    void SetSize(int32_t nStep);
    float GetSize() const { return m_fSize; }
    void SetMode(int32_t nMode);
    int32_t GetMode() const { return m_nMode; }
    void SetCavern(bool bCavern) { m_bCavern = bCavern; }
    bool IsCavern() const { return m_bCavern; }

    // One brush shape at the world point.
    void Stamp(bool bIndestructible, int32_t nKind, const XVector2f& vPoint);
    // From the previous point to the new one, which becomes the previous.
    void Stroke(bool bIndestructible, int32_t nKind, const XVector2f& vPoint);
    // From one point to another, leaving the previous point alone (the
    // line tool, and a stroke's mirror image).
    void StrokeBetween(bool bIndestructible, int32_t nKind, const XVector2f& vFrom, const XVector2f& vTo);
    void SetPreviousPosition(const XVector2f& v) { m_vPrevious = v; }
    const XVector2f& GetPreviousPosition() const { return m_vPrevious; }
    // Where the cursor stands (moves the cursor at its next update).
    void SetPosition(const XVector2f& v);
    const XVector2f& GetPosition() const { return m_vPosition; }

    // The pixel runs of a stroke between two world points (columns in
    // order, each run's rows inclusive) within the limits: what a stroke
    // paints, for the outline and the tests.
    struct Run
    {
        int32_t x;
        int32_t yTop;
        int32_t yBottom;
    };
    void CollectRuns(const XVector2f& vFrom, const XVector2f& vTo, bool bIndestructible, std::vector<Run>* pRuns) const;

    // The dots of the outline of a stroke between two points (at most
    // kMaxDots; more are reported and not drawn).
    void UpdateOutline(const XVector2f& vFrom, const XVector2f& vTo);
    void ShowOutline(bool bShow);
    uint32_t GetNumDots() const { return m_nDots; }
    const XVector2f* GetDots() const { return m_avDots; }
    bool IsOutlineShown() const { return m_bOutlineShown; }
    // Cursor colour: 0 while "Background" is held, else 1.
    void SetCursorColour(int32_t nColour) { m_nCursorColour = nColour; }
    int32_t GetCursorColour() const { return m_nCursorColour; }
    // Makes the cursor when missing, colours it and moves it when dirty.
    void UpdateCursor();
    // Drops the cursor (remade at the next update: after a change of size
    // or mode) and the outline's dots.
    void ReleaseCursor();
    bool HasCursor() const { return m_pCursor != nullptr; }

private:
    int32_t Radius() const { return static_cast<int32_t>(m_fSize); }
    bool IsRound() const;
    // The shape's mode, reported when it is none of the three.
    bool CheckMode(const char* pszReport) const;
    void Paint(bool bIndestructible, int32_t nKind, const XVector2f& vFrom, const XVector2f& vTo);

    bool m_bIndestructible = false;
    int32_t m_nCursorColour = 1;
    bool m_bOutlineShown = false;
    bool m_bDirty = true;
    bool m_bCavern = false;
    float m_fSize = 11.0f;
    int32_t m_nMode = kMode_Round;
    XVector2f m_vPosition{0.0f, 0.0f};
    XVector2f m_vPrevious{0.0f, 0.0f};
    std::unique_ptr<HudMeshView> m_pCursor;
    std::unique_ptr<HudSpriteView> m_pOutline;
    XVector2f m_avDots[kMaxDots];
    uint32_t m_nDots = 0;
    std::vector<Run> m_Runs;
    LandEditorTerrainEdit m_Edit;
};

// The line tool: "Draw" or "Erase" goes down at a start point; while it is
// held the brush's outline shows the stroke to the cursor; when it comes up
// one stroke of the chosen kind is painted (mirrored with "Mirror").
class LandEditorLineTool
{
public:
    // One step of the tool with the buttons' states and the cursor; true
    // when a stroke was painted this step (the editor then re-checks its
    // objects, keeps an undo step and, for land, refreshes the meter).
    bool Update(LandEditorBrush& rBrush, bool bDraw, bool bErase, bool bBackground, bool bIndestructible,
                bool bMirror, const XVector2f& vCursor);
    bool IsActive() const { return m_bActive; }
    int32_t GetLastKind() const { return m_nKind; }
    void Cancel() { m_bActive = false; }

private:
    bool m_bActive = false;
    int32_t m_nKind = kStroke_DrawLand;
    XVector2f m_vStart{0.0f, 0.0f};
};

namespace LandEditorTools
{
// The stroke kind of the buttons held: "Erase" with or without
// "Background" 2 or 3, "Draw" 1 or 0; -1 when neither is held.
int32_t StrokeKind(bool bDraw, bool bErase, bool bBackground);
// The point's mirror image across the landscape's middle: (W - x, y).
XVector2f MirrorPoint(const XVector2f& v);
} // namespace LandEditorTools

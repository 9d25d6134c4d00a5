/*
 * Makes the editor's paint, line, fill, water and object tools and its meter, and registers their
 * makers at static initialisation. The tools get the buttons as held states each step and compare
 * them with the step before, or with a state of their own, to find presses and releases. The real
 * work goes to the brush, line, fill, water and object classes they wrap. After a change, objects
 * that may no longer stand are removed before the undo snapshot is pushed, so that a snapshot
 * never holds them.
 */
#include "grubs/LandscapeEditor/LandEditorTools.h"

#include "grubs/LandscapeEditor/LandEditorFloodfillTool.h"
#include "grubs/LandscapeEditor/LandEditorMeter.h"
#include "grubs/LandscapeEditor/LandEditorWaterTool.h"
#include "grubs/LandscapeEditor/LandscapeEditorInternal.h"
#include "grubs/framework/GameApp.h"
#include "landscape/BaseLandscape.h"
#include "landscape/SpanArray.h"

namespace
{
XVector2f Cursor(const LandscapeEditor& rEditor)
{
    XVector2f v{0.0f, 0.0f};
    rEditor.GetCursorWorldPos(&v.x, &v.y);
    return v;
}

// The paint tool: strokes every step while a button is held.
class PaintTool final : public LandEditorTool
{
public:
    void Activate(LandscapeEditor& rEditor, const LandEditorToolArgs& args) override
    {
        if (args.nSizeIndex >= 0)
            m_Brush.SetSize(args.nSizeIndex);
        m_Brush.SetMode(args.nShape);
        m_Brush.SetCavern(rEditor.GetCavern());
        m_Brush.ShowOutline(true);
        m_bStroking = false;
        if (LandEditorWaterTool* pWater = rEditor.GetWaterTool())
            pWater->CancelWaterBox();
    }
    // Toggle, plus and minus act once per press, while draw and erase act on every step they are
    // held. A stroke is therefore a chain of short segments from the previous cursor position to
    // the present one, closed by the first step without a stroke kind.
    void Update(LandscapeEditor& rEditor) override
    {
        const LandEditorInput& in = rEditor.GetInput();
        const XVector2f vCursor = Cursor(rEditor);
        m_Brush.SetCavern(rEditor.GetCavern());
        m_Brush.SetPosition(vCursor);
        m_Brush.SetCursorColour(in.bBackground ? 0 : 1);
        if (in.bToggle && !m_Was.bToggle)
            m_Brush.ToggleMode();
        if (in.bPlus && !m_Was.bPlus)
            m_Brush.Grow();
        if (in.bMinus && !m_Was.bMinus)
            m_Brush.Shrink();
        // Copied only after the three press tests; any earlier and each button would compare equal
        // to itself and no press would be seen.
        m_Was = in;
        const int32_t nKind = LandEditorTools::StrokeKind(in.bDraw, in.bErase, in.bBackground);
        if (nKind >= 0)
        {
            // The first segment starts and ends at the cursor. Without this the brush would draw a
            // line from wherever the previous stroke stopped.
            if (!m_bStroking)
                m_Brush.SetPreviousPosition(vCursor);
            m_bStroking = true;
            // Read before Stroke, which is given the new cursor position, so that the mirrored
            // stroke covers the same segment as the direct one.
            const XVector2f vFrom = m_Brush.GetPreviousPosition();
            m_Brush.Stroke(rEditor.GetIndestructible(), nKind, vCursor);
            if (rEditor.GetMirror())
                m_Brush.StrokeBetween(rEditor.GetIndestructible(), nKind, LandEditorTools::MirrorPoint(vFrom),
                                      LandEditorTools::MirrorPoint(vCursor));
            // Checked on every step of the stroke, so objects go as soon as their place becomes
            // invalid and are gone before the snapshot at its end.
            if (LandEditorObjectTool* pObjects = LandEditorTools::GetObjectTool(rEditor))
                pObjects->RemoveInvalidObjects();
            rEditor.UpdateMeter();
        }
        else if (m_bStroking)
        {
            // A whole stroke is one step to undo.
            m_bStroking = false;
            rEditor.PushSnapshot();
        }
    }
    void Draw(LandscapeEditor&) override { m_Brush.UpdateCursor(); }
    void Leave(LandscapeEditor& rEditor) override
    {
        // Update will not see the release once the tool is left, so a stroke still running gets
        // its undo step here.
        if (m_bStroking)
            rEditor.PushSnapshot();
        m_bStroking = false;
        m_Brush.ReleaseCursor();
        m_Brush.ShowOutline(false);
    }
    void SetCavern(bool bCavern) override { m_Brush.SetCavern(bCavern); }
    bool GetBrush(int32_t* pnSize, int32_t* pnShape) const override
    {
        *pnSize = static_cast<int32_t>(m_Brush.GetSize());
        *pnShape = m_Brush.GetMode();
        return true;
    }

private:
    LandEditorBrush m_Brush;
    // The buttons as the previous Update saw them; a press is a button down now and up here.
    LandEditorInput m_Was;
    bool m_bStroking = false;
};

// The line tool: one stroke from the press to the release.
class LineTool final : public LandEditorTool
{
public:
    void Activate(LandscapeEditor& rEditor, const LandEditorToolArgs& args) override
    {
        if (args.nSizeIndex >= 0)
            m_Brush.SetSize(args.nSizeIndex);
        m_Brush.SetMode(args.nShape);
        m_Brush.SetCavern(rEditor.GetCavern());
        m_Brush.ShowOutline(true);
        m_Line.Cancel();
        if (LandEditorWaterTool* pWater = rEditor.GetWaterTool())
            pWater->CancelWaterBox();
    }
    // Brush changes are handled as in the paint tool, but the brush is passed to m_Line, which
    // decides when a line is complete.
    void Update(LandscapeEditor& rEditor) override
    {
        const LandEditorInput& in = rEditor.GetInput();
        const XVector2f vCursor = Cursor(rEditor);
        m_Brush.SetCavern(rEditor.GetCavern());
        m_Brush.SetPosition(vCursor);
        if (in.bToggle && !m_Was.bToggle)
            m_Brush.ToggleMode();
        if (in.bPlus && !m_Was.bPlus)
            m_Brush.Grow();
        if (in.bMinus && !m_Was.bMinus)
            m_Brush.Shrink();
        m_Was = in;
        // False on the steps where no line was finished, so the object check and the snapshot
        // below run once a line rather than once a step.
        if (!m_Line.Update(m_Brush, in.bDraw, in.bErase, in.bBackground, rEditor.GetIndestructible(),
                           rEditor.GetMirror(), vCursor))
            return;
        if (LandEditorObjectTool* pObjects = LandEditorTools::GetObjectTool(rEditor))
            pObjects->RemoveInvalidObjects();
        rEditor.PushSnapshot();
        if (m_Line.GetLastKind() == kStroke_DrawLand)
            rEditor.UpdateMeter();
    }
    void Draw(LandscapeEditor&) override { m_Brush.UpdateCursor(); }
    void Leave(LandscapeEditor&) override
    {
        // An unfinished line is dropped, so there is no snapshot to push here, unlike in the paint
        // tool.
        m_Line.Cancel();
        m_Brush.ReleaseCursor();
        m_Brush.ShowOutline(false);
    }
    void SetCavern(bool bCavern) override { m_Brush.SetCavern(bCavern); }
    bool GetBrush(int32_t* pnSize, int32_t* pnShape) const override
    {
        *pnSize = static_cast<int32_t>(m_Brush.GetSize());
        *pnShape = m_Brush.GetMode();
        return true;
    }

private:
    LandEditorBrush m_Brush;
    LandEditorLineTool m_Line;
    LandEditorInput m_Was;
};

// The fill tool: a fill when the button comes up.
class FillTool final : public LandEditorTool
{
public:
    void Activate(LandscapeEditor& rEditor, const LandEditorToolArgs&) override
    {
        m_Fill.SetActive(true);
        m_Fill.SetCavern(rEditor.GetCavern());
        m_nPending = -1;
    }
    // Acts on the release: with draw held for two steps and let go on the third, the first two
    // only store the kind and the third fills once, at the cursor position of that third step.
    void Update(LandscapeEditor& rEditor) override
    {
        const LandEditorInput& in = rEditor.GetInput();
        m_Fill.SetCavern(rEditor.GetCavern());
        m_Fill.SetPosition(Cursor(rEditor));
        const int32_t nKind =
            LandEditorFloodfillTool::ChooseKind(in.bDraw, in.bErase, in.bBackground, rEditor.GetIndestructible());
        if (nKind >= 0)
        {
            // Overwritten on each held step, so the kind that counts is the one chosen on the last
            // step before the release.
            m_nPending = nKind;
            return;
        }
        if (m_nPending < 0)
            return;
        const int32_t nFill = m_nPending;
        // Cleared before the fill, so one release gives one attempt even when Press does nothing.
        m_nPending = -1;
        // A fill that reports no change leaves no undo step.
        if (m_Fill.Press(nFill, rEditor.GetMirror()))
            LandEditorTools::AfterChange(rEditor, true);
    }
    void Leave(LandscapeEditor&) override
    {
        m_Fill.SetActive(false);
        m_nPending = -1;
    }
    void SetCavern(bool bCavern) override { m_Fill.SetCavern(bCavern); }

private:
    LandEditorFloodfillTool m_Fill;
    // The stroke kind waiting for the release, or -1 for none.
    int32_t m_nPending = -1;
};

// The water tool: the session's own boxes, dragged.
class WaterTool final : public LandEditorTool
{
public:
    void Activate(LandscapeEditor& rEditor, const LandEditorToolArgs&) override
    {
        if (LandEditorWaterTool* pWater = rEditor.GetWaterTool())
            pWater->SetActive(true);
    }
    void Update(LandscapeEditor& rEditor) override
    {
        // The box tool belongs to the session and is fetched anew on each call; this class keeps
        // no pointer to it.
        LandEditorWaterTool* pWater = rEditor.GetWaterTool();
        if (!pWater)
            return;
        const XVector2f vCursor = Cursor(rEditor);
        // Set before UpdateInput, so that a press or a release works with this step's position.
        pWater->SetCursor(vCursor.x, vCursor.y);
        const LandEditorInput& in = rEditor.GetInput();
        // False because the land's spans are untouched and the meter need not be read again; the
        // objects are still checked against the new water.
        if (pWater->UpdateInput(in.bDraw, in.bErase))
            LandEditorTools::AfterChange(rEditor, false);
        pWater->Update();
    }
    void Leave(LandscapeEditor& rEditor) override
    {
        if (LandEditorWaterTool* pWater = rEditor.GetWaterTool())
            pWater->SetActive(false);
    }
};

// The meter behind the editor's view of it.
class MeterView final : public LandEditorMeterView
{
public:
    MeterView(float x, float y, float w, float h) : m_Meter(x, y, w, h) {}
    void SetLandValue(float fValue) override { m_Meter.SetValue(fValue); }
    // The land state shows the landscape as it is from the start, not the
    // value the gauge last had (in its water state, or before any land).
    void ShowLandState() override
    {
        m_Meter.SetState(LandEditorMeter::kState_Land);
        if (const BaseLandscape* pLand = BaseLandscape::GetInstance())
            m_Meter.SetValue(LandEditorMeter::LandValue(pLand->GetCollisionMap().GetNumNodes()));
    }
    void Hide() override { m_Meter.Release(); }
    void Update() override { m_Meter.Update(); }

private:
    LandEditorMeter m_Meter;
};

// The makers hand over a new object that the caller has to delete.
LandEditorTool* MakePaint(LandscapeEditor&) { return new PaintTool(); }
LandEditorTool* MakeLine(LandscapeEditor&) { return new LineTool(); }
LandEditorTool* MakeFill(LandscapeEditor&) { return new FillTool(); }
LandEditorTool* MakeWater(LandscapeEditor&) { return new WaterTool(); }
LandEditorTool* MakeObjects(LandscapeEditor&) { return new LandEditorObjectToolView(); }
// The session gives the gauge's place in the renderer's viewport pixels; the
// heads-up display's layer counts in its own units (GameApp::kHudWidth
// across, y up), so the place becomes the same share of the display: at a
// window wider than the display's units the gauge would stand off its top.
LandEditorMeterView* MakeMeter(float x, float y, float w, float h)
{
    float afViewport[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    GetEditorViewport(afViewport);
    const GameApp* pApp = GameApp::Get();
    const float* pHud = pApp ? pApp->GetHudArea() : nullptr;
    // Without an application or with an empty area the place stays as given, which also keeps the
    // divisions from a zero size. Otherwise, with a viewport 1920 wide at 0 and a display 960
    // wide, x = 480 becomes 480 / 1920 * 960 = 240. Width and height are passed on unscaled.
    if (pHud && pHud[0] > 0.0f && pHud[1] > 0.0f && afViewport[2] > 0.0f && afViewport[3] > 0.0f)
    {
        x = (x - afViewport[0]) / afViewport[2] * pHud[0];
        y = (y - afViewport[1]) / afViewport[3] * pHud[1];
    }
    return new MeterView(x, y, w, h);
}

const LandEditorToolRegistrar c_Registrar(&LandEditorTools::FillMakers);
} // namespace

void LandEditorObjectToolView::Activate(LandscapeEditor& rEditor, const LandEditorToolArgs& args)
{
    m_Tool.SetActive(true);
    m_Tool.SetObjectMode(args.nObjectMode);
    if (args.nSetting != -1)
        m_Tool.SetSetting(args.nObjectMode, args.nSetting);
    // Counts the buttons already down as seen, so that the press which chose this tool in the menu
    // does not also place an object on the first step.
    m_Was = rEditor.GetInput();
}

void LandEditorObjectToolView::Update(LandscapeEditor& rEditor)
{
    const LandEditorInput& in = rEditor.GetInput();
    m_Tool.SetCursor(Cursor(rEditor));
    // Counter-clockwise wins when both are held. This is a target speed, passed on every step so
    // that letting go sets it to 0.
    m_Tool.SetRotationInput(in.bRotateCCW   ? LandEditorObjectTool::kRotateSpeed
                            : in.bRotateCW ? -LandEditorObjectTool::kRotateSpeed
                                           : 0.0f);
    if (in.bToggle && !m_Was.bToggle)
        m_Tool.NextObjectMode();
    if (in.bPlus && !m_Was.bPlus)
        m_Tool.NextSetting();
    if (in.bMinus && !m_Was.bMinus)
        m_Tool.PriorSetting();
    // Placing and removing need a fresh press, so holding the button handles one object. Pressed
    // on the same step, draw wins over erase.
    const bool bDraw = in.bDraw && !m_Was.bDraw, bErase = in.bErase && !m_Was.bErase;
    m_Was = in;
    // Must come before Place and RemoveUnderCursor: it brings the held object and the probe's find
    // up to the cursor set above, and they act on those.
    m_Tool.Update();
    bool bChanged = false;
    if (bDraw)
        bChanged = m_Tool.Place();
    else if (bErase)
        bChanged = m_Tool.RemoveUnderCursor();
    if (!bChanged)
        return;
    // Taken from the count rather than set to true, so that removing the last object clears the
    // flag.
    rEditor.GetLandData().SetObjectsPlaced(m_Tool.AnyPlaced());
    rEditor.PushSnapshot();
}

void LandEditorObjectToolView::Leave(LandscapeEditor& rEditor)
{
    m_Tool.SetActive(false);
    rEditor.UpdateObjectCounts();
}

namespace LandEditorTools
{
LandEditorObjectTool* GetObjectTool(LandscapeEditor& rEditor)
{
    // The editor holds the tool by its interface. The cast gives null when there is no object tool
    // or it is of another class, so callers have to test the result.
    auto* pView = dynamic_cast<LandEditorObjectToolView*>(rEditor.GetObjectTool());
    return pView ? &pView->GetTool() : nullptr;
}

// Shared last steps of a fill and a water change. The snapshot comes last so that undo and redo
// restore the state after invalid objects have gone.
void AfterChange(LandscapeEditor& rEditor, bool bTerrain)
{
    if (LandEditorObjectTool* pObjects = GetObjectTool(rEditor))
        pObjects->RemoveInvalidObjects();
    if (bTerrain)
        rEditor.UpdateMeter();
    rEditor.PushSnapshot();
}

void FillMakers(LandEditorToolMakers& rMakers)
{
    // Writes just these entries and leaves the rest of the record alone, so the save and load
    // entries filled by another registrar survive whichever runs first.
    rMakers.pfnMake[static_cast<uint32_t>(LandEditorToolId::Paint)] = &MakePaint;
    rMakers.pfnMake[static_cast<uint32_t>(LandEditorToolId::Line)] = &MakeLine;
    rMakers.pfnMake[static_cast<uint32_t>(LandEditorToolId::Fill)] = &MakeFill;
    rMakers.pfnMake[static_cast<uint32_t>(LandEditorToolId::Water)] = &MakeWater;
    rMakers.pfnMake[static_cast<uint32_t>(LandEditorToolId::Object)] = &MakeObjects;
    rMakers.pfnMakeMeter = &MakeMeter;
}
} // namespace LandEditorTools

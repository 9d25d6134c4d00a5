/*
 * Turns brush positions in world units into per-column pixel runs and hands them to the terrain
 * edit. Stamp, Stroke and StrokeBetween go through Paint, which picks the run operation and lets
 * CollectRuns build the geometry; UpdateOutline uses the same geometry for its dots, without the
 * indestructible offset. Both fill the shared m_Runs, so its content lasts until the next paint or
 * outline. A change of size or mode drops the cursor mesh, and the next UpdateCursor makes a new
 * one. The line tool at the end keeps its own start point and paints through StrokeBetween.
 */
#include "grubs/LandscapeEditor/LandEditorBrush.h"

#include <algorithm>
#include <cmath>

#include "grubs/Hud/HudViews.h"
#include "landscape/BaseLandscape.h"
#include "xbase/XDebug.h"

namespace
{
constexpr const char* kCursorLayer = "PostProcess:3DCursors";
// The cursor's colours: 0 while "Background" is held, 1 otherwise
// (0xAARRGGBB).
constexpr uint32_t kCursorColours[2] = {0xFF8080FFu, 0xFFFFFFFFu};
// The cursor and the outline float a little in front of the land.
constexpr float kCursorDepth = 50.0f;

// A position on the pixel map: x is a column and y a row, held as doubles because the corners of a
// slanted band fall between pixels.
struct Point
{
    double x;
    double y;
};

// The rows a convex polygon (vertices in order) covers in column x:
// false when the column misses it.
bool PolygonColumn(const Point* pPoints, uint32_t nPoints, double x, double* pLo, double* pHi)
{
    bool bHit = false;
    double lo = 0.0, hi = 0.0;
    // Takes the lowest and highest crossing over all edges, the last of which closes back to the
    // first vertex. This gives the covered rows because a convex polygon meets a column in one
    // unbroken stretch.
    for (uint32_t i = 0; i < nPoints; ++i)
    {
        const Point& p = pPoints[i];
        const Point& q = pPoints[(i + 1) % nPoints];
        if (x < std::min(p.x, q.x) || x > std::max(p.x, q.x))
            continue;
        // A vertical edge keeps both its ends, since the whole edge lies in the column and the
        // interpolation would divide by zero.
        double y0 = p.y, y1 = q.y;
        if (p.x != q.x)
            y0 = y1 = p.y + (x - p.x) * (q.y - p.y) / (q.x - p.x);
        if (!bHit)
        {
            lo = std::min(y0, y1);
            hi = std::max(y0, y1);
            bHit = true;
        }
        else
        {
            lo = std::min(lo, std::min(y0, y1));
            hi = std::max(hi, std::max(y0, y1));
        }
    }
    *pLo = lo;
    *pHi = hi;
    return bHit;
}

// Twice the signed area of the triangle o, a, b: the sign tells which way the path turns at a, and
// zero means the three points are in line or coincide.
double Cross(const Point& o, const Point& a, const Point& b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The convex hull of up to 8 points (monotone chain), in order.
uint32_t ConvexHull(Point* pPoints, uint32_t n, Point* pHull)
{
    // Sorts the caller's array in place. Ties in x are ordered by y, which the chain needs because
    // the corners of a square share columns.
    std::sort(pPoints, pPoints + n, [](const Point& a, const Point& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    uint32_t k = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        // Dropping on zero as well as on a wrong turn removes duplicate and in-line points, so two
        // squares side by side give 4 vertices, not 8.
        while (k >= 2 && Cross(pHull[k - 2], pHull[k - 1], pPoints[i]) <= 0.0)
            --k;
        pHull[k++] = pPoints[i];
    }
    // The way back builds the other side of the hull. The bound t keeps it from popping points of
    // the finished first side.
    for (uint32_t i = n - 1, t = k + 1; i > 0; --i)
    {
        while (k >= t && Cross(pHull[k - 2], pHull[k - 1], pPoints[i - 1]) <= 0.0)
            --k;
        pHull[k++] = pPoints[i - 1];
    }
    // The second pass ends on the starting point again, so that repeated last entry is not
    // counted.
    return k > 1 ? k - 1 : k;
}

// The brush shape's rows in column offset dx from its centre: rows -r to
// r - 1, and for the round brush those with dx² + dy² <= r².
bool ShapeColumn(bool bRound, int32_t r, int32_t dx, int32_t* pLo, int32_t* pHi)
{
    if (dx < -r || dx > r)
        return false;
    int32_t h = r;
    if (bRound)
    {
        // The rounded root is corrected with whole numbers, so the edge does not hang on
        // floating-point error. With r = 5, dx = 3 leaves 16 and gives h = 4, rows -4 to 4; dx = 0
        // gives h = 5, cut to rows -5 to 4 below.
        const int32_t nLeft = r * r - dx * dx;
        h = static_cast<int32_t>(std::sqrt(static_cast<double>(nLeft)));
        while (h * h > nLeft)
            --h;
        while ((h + 1) * (h + 1) <= nLeft)
            ++h;
    }
    *pLo = std::max(-r, -h);
    *pHi = std::min(r - 1, h);
    return *pLo <= *pHi;
}
} // namespace

// --- the brush ----------------------------------------------------------------

LandEditorBrush::LandEditorBrush()
{
    // A stroke has at most one run per pixel column: the list never grows
    // past this.
    m_Runs.reserve(1536);
}
LandEditorBrush::~LandEditorBrush() = default;

// Reports an unknown mode but changes nothing. UpdateOutline stops on a false result; CollectRuns
// and UpdateCursor carry on, and IsRound then makes them treat the mode as square.
bool LandEditorBrush::CheckMode(const char* pszReport) const
{
    return QOR_CHECK_TEXT(m_nMode == kMode_Square || m_nMode == kMode_SquareToo || m_nMode == kMode_Round, pszReport);
}

bool LandEditorBrush::IsRound() const
{
    return m_nMode == kMode_Round;
}

void LandEditorBrush::ToggleMode()
{
    if (m_nMode == kMode_Square)
        m_nMode = kMode_Round;
    else if (m_nMode == kMode_Round)
        m_nMode = kMode_Square;
    else if (m_nMode != kMode_SquareToo)
    {
        CheckMode("false && \"unhandled LandEditorBrush BrushMode\"");
        m_nMode = kMode_Round;
    }
    ReleaseCursor();
}

void LandEditorBrush::Shrink()
{
    // The clamp can change the sequence: from the initial 11, growing runs 13, 15 and so on to 21,
    // then 22, and shrinking from there gives 20.
    m_fSize = std::clamp(m_fSize - 2.0f, kMinSize, kMaxSize);
    ReleaseCursor();
}

void LandEditorBrush::Grow()
{
    m_fSize = std::clamp(m_fSize + 2.0f, kMinSize, kMaxSize);
    ReleaseCursor();
}

void LandEditorBrush::SetSize(int32_t nStep)
{
    nStep = std::clamp(nStep, 0, 10);
    m_fSize = static_cast<float>(2 * nStep + 2);
    ReleaseCursor();
}

void LandEditorBrush::SetMode(int32_t nMode)
{
    // Stored unchecked; an unknown value is reported when the mode is next used.
    m_nMode = nMode;
    ReleaseCursor();
}

void LandEditorBrush::SetPosition(const XVector2f& v)
{
    if (v.x != m_vPosition.x || v.y != m_vPosition.y)
        m_bDirty = true;
    m_vPosition = v;
}

// Works in map pixels: both ends are converted and shifted first, then each column joins the rows
// of the start shape, the end shape and the band between them, and cuts the result to the limits.
// At most one run comes out per column, and the list is left empty when nothing is covered.
void LandEditorBrush::CollectRuns(const XVector2f& vFrom, const XVector2f& vTo, bool bIndestructible,
                                  std::vector<Run>* pRuns) const
{
    pRuns->clear();
    CheckMode("false && \"unhandled brush mode in LandEditorBrush\"");
    const int32_t r = Radius();
    const bool bRound = IsRound();
    int32_t ax = LandEditorTerrainEdit::WorldToColumn(vFrom.x), ay = LandEditorTerrainEdit::WorldToRow(vFrom.y);
    int32_t bx = LandEditorTerrainEdit::WorldToColumn(vTo.x), by = LandEditorTerrainEdit::WorldToRow(vTo.y);
    if (bIndestructible)
    {
        // The indestructible edge is drawn a little off the land's own
        // outline, as the element's mask shows it.
        ax += 2;
        bx += 2;
        ay -= 5;
        by -= 5;
    }
    const int32_t H = LandEditorTerrainEdit::MapHeight();
    // Both ends must lie beyond the same edge of the map: with one above and one below, the band
    // still crosses it.
    if ((ay < -r && by < -r) || (ay > H - 1 + r && by > H - 1 + r))
        return;
    const LandEditorLimits limits = LandEditorTerrainEdit::StrokeLimits(m_bCavern);

    // The band between the two shapes.
    Point aBand[8];
    uint32_t nBand = 0;
    // Compared after conversion to pixels, so two world points within one pixel count as a stamp.
    // This also keeps len below from being zero.
    const bool bBand = ax != bx || ay != by;
    if (bBand)
    {
        if (bRound)
        {
            const double dx = bx - ax, dy = by - ay;
            const double len = std::sqrt(dx * dx + dy * dy);
            // The stroke's normal, scaled to the radius. From (100, 50) to (103, 54) with r = 10,
            // len is 5 and the normal (-8, 6), so the corners are (92, 56), (95, 60), (111, 48)
            // and (108, 44), in order round the band as PolygonColumn needs.
            const double nx = -dy / len * r, ny = dx / len * r;
            aBand[0] = {ax + nx, ay + ny};
            aBand[1] = {bx + nx, by + ny};
            aBand[2] = {bx - nx, by - ny};
            aBand[3] = {ax - nx, ay - ny};
            nBand = 4;
        }
        else
        {
            Point corners[8];
            uint32_t n = 0;
            for (const int32_t* c : {&ax, &bx})
            {
                const int32_t cx = *c, cy = (c == &ax) ? ay : by;
                // The corners use the same extent as ShapeColumn, columns -r to r and rows -r to r
                // - 1, so the band meets the end squares without a step.
                corners[n++] = {static_cast<double>(cx - r), static_cast<double>(cy - r)};
                corners[n++] = {static_cast<double>(cx + r), static_cast<double>(cy - r)};
                corners[n++] = {static_cast<double>(cx + r), static_cast<double>(cy + r - 1)};
                corners[n++] = {static_cast<double>(cx - r), static_cast<double>(cy + r - 1)};
            }
            nBand = ConvexHull(corners, n, aBand);
        }
    }

    const int32_t x0 = std::max(std::min(ax, bx) - r, limits.nMinColumn);
    const int32_t x1 = std::min(std::max(ax, bx) + r, limits.nMaxColumn);
    for (int32_t x = x0; x <= x1; ++x)
    {
        bool bAny = false;
        int32_t lo = 0, hi = 0;
        // Widens the column's range to include the given rows. One range is enough because the
        // swept shape is convex and has no gaps within a column.
        auto take = [&](int32_t l, int32_t h) {
            if (l > h)
                return;
            lo = bAny ? std::min(lo, l) : l;
            hi = bAny ? std::max(hi, h) : h;
            bAny = true;
        };
        int32_t l = 0, h = 0;
        if (ShapeColumn(bRound, r, x - ax, &l, &h))
            take(ay + l, ay + h);
        if (ShapeColumn(bRound, r, x - bx, &l, &h))
            take(by + l, by + h);
        double dlo = 0.0, dhi = 0.0;
        // The small tolerance keeps a row lying exactly on the edge: 40.0000000001 would otherwise
        // round up to 41 and lose row 40. A stamp has no band and skips this.
        if (nBand >= 3 && PolygonColumn(aBand, nBand, static_cast<double>(x), &dlo, &dhi))
            take(static_cast<int32_t>(std::ceil(dlo - 1e-9)), static_cast<int32_t>(std::floor(dhi + 1e-9)));
        if (!bAny)
            continue;
        lo = std::max(lo, limits.nMinRow);
        hi = std::min(hi, limits.nMaxRow);
        // Columns whose rows fall wholly outside the limits give no run.
        if (lo <= hi)
            pRuns->push_back({x, lo, hi});
    }
}

void LandEditorBrush::Paint(bool bIndestructible, int32_t nKind, const XVector2f& vFrom, const XVector2f& vTo)
{
    m_bIndestructible = bIndestructible;
    LandEditorRunOp eOp = LandEditorRunOp::AddLand;
    // Here background and land make no difference: both erasing kinds lift the protection, and the
    // others set it.
    if (bIndestructible)
        eOp = (nKind == kStroke_EraseToBackground || nKind == kStroke_Erase) ? LandEditorRunOp::Destructible
                                                                             : LandEditorRunOp::Indestructible;
    else if (nKind == kStroke_DrawBackground)
        eOp = LandEditorRunOp::AddBackground;
    else if (nKind == kStroke_EraseToBackground)
        eOp = LandEditorRunOp::PushBack;
    else if (nKind == kStroke_Erase)
        eOp = LandEditorRunOp::Erase;
    else if (nKind != kStroke_DrawLand)
    {
        QOR_CHECK(false, "false && \"unhandled stroke kind in LandEditorBrush\"");
        return;
    }
    CollectRuns(vFrom, vTo, bIndestructible, &m_Runs);
    // The runs are collected before Begin, so a stroke that covers nothing never opens an edit.
    if (m_Runs.empty() || !m_Edit.Begin())
        return;
    for (const Run& run : m_Runs)
        m_Edit.ApplyRun(run.x, run.yTop, run.yBottom, eOp);
    m_Edit.Commit();
    m_nDots = 0;
}

void LandEditorBrush::Stamp(bool bIndestructible, int32_t nKind, const XVector2f& vPoint)
{
    // Equal ends leave out the band, so just one shape is painted.
    Paint(bIndestructible, nKind, vPoint, vPoint);
}

void LandEditorBrush::Stroke(bool bIndestructible, int32_t nKind, const XVector2f& vPoint)
{
    // Joins on from m_vPrevious, so the caller must set the previous position when a new stroke
    // starts, or it is connected to the end of the last one.
    Paint(bIndestructible, nKind, m_vPrevious, vPoint);
    m_vPrevious = vPoint;
}

void LandEditorBrush::StrokeBetween(bool bIndestructible, int32_t nKind, const XVector2f& vFrom, const XVector2f& vTo)
{
    Paint(bIndestructible, nKind, vFrom, vTo);
}

// --- the cursor and the outline ----------------------------------------------------

void LandEditorBrush::UpdateOutline(const XVector2f& vFrom, const XVector2f& vTo)
{
    if (!CheckMode("false && \"unhandled brush mode in LandEditorBrush::UpdateOutline\""))
        return;
    // The dots run round the stroke's outline: the ends of every pixel
    // run, every other column, which reads as a dotted edge at any size.
    CollectRuns(vFrom, vTo, false, &m_Runs);
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    const float fPerPixelX = pLand ? pLand->GetWorldPerPixelX() : 0.5f;
    const float fPerPixelY = pLand ? pLand->GetWorldPerPixelY() : 0.5f;
    const float H = static_cast<float>(LandEditorTerrainEdit::MapHeight());
    m_nDots = 0;
    // Two dots for every second run: 1024 dots are enough for 1024 columns.
    for (size_t i = 0; i < m_Runs.size(); i += 2)
        for (int32_t y : {m_Runs[i].yTop, m_Runs[i].yBottom})
        {
            if (!QOR_CHECK(m_nDots < kMaxDots, "_NumDots < kMaxDots"))
                return;
            // Rows count down from the top while world y goes up, hence H - y. At 0.5 units a
            // pixel, column 200 lies at x = 100.
            m_avDots[m_nDots++] = {static_cast<float>(m_Runs[i].x) * fPerPixelX, (H - static_cast<float>(y)) * fPerPixelY};
        }
    if (m_pOutline)
    {
        // Goes through all the sprites, so those left over from a longer outline are switched off.
        for (uint32_t i = 0; i < kMaxDots; ++i)
        {
            m_pOutline->SetEnabled(i, i < m_nDots);
            if (i < m_nDots)
                m_pOutline->SetPosition(i, {m_avDots[i].x, m_avDots[i].y, kCursorDepth});
        }
    }
}

void LandEditorBrush::ShowOutline(bool bShow)
{
    m_bOutlineShown = bShow;
    // Turning the outline on shows no dots yet: the sprites start disabled until UpdateOutline
    // places them.
    m_nDots = 0;
    if (!bShow)
    {
        m_pOutline.reset();
        return;
    }
    if (!m_pOutline)
        m_pOutline = HudViews::MakeSprites("LEOutlineDot", kCursorLayer);
    if (m_pOutline)
    {
        m_pOutline->SetSpriteCount(kMaxDots);
        for (uint32_t i = 0; i < kMaxDots; ++i)
        {
            m_pOutline->SetSize(i, {1.0f, 1.0f});
            m_pOutline->SetEnabled(i, false);
        }
        m_pOutline->SetVisible(true);
    }
}

void LandEditorBrush::UpdateCursor()
{
    if (!m_pCursor)
    {
        CheckMode("false && \"unhandled LandEditorBrush BrushMode\"");
        m_pCursor = HudViews::MakeMesh(IsRound() ? "WhiteCircle" : "WhiteSquare", kCursorLayer);
        // A new mesh has neither scale nor position, so it must be placed below even if the brush
        // has not moved. When making it fails, the next update tries again.
        m_bDirty = true;
        if (!m_pCursor)
            return;
        m_pCursor->SetVisible(true);
    }
    const int32_t nColour = std::clamp(m_nCursorColour, 0, 1);
    const uint32_t c = kCursorColours[nColour];
    const char* const apszChannel[4] = {"Red", "Green", "Blue", "Alpha"};
    const uint32_t auShift[4] = {16, 8, 0, 24};
    for (uint32_t i = 0; i < 4; ++i)
    {
        const int32_t n = m_pCursor->FindFloat("EditorQuad", apszChannel[i]);
        // Picks one byte of the 0xAARRGGBB colour and scales it to 0 to 1: 0xFF8080FF gives red
        // and green 128 / 255, about 0.5, and blue and alpha 1. A channel the mesh does not have
        // is skipped.
        if (n >= 0)
            m_pCursor->SetFloat(n, static_cast<float>((c >> auShift[i]) & 0xFFu) / 255.0f);
    }
    if (m_bDirty)
    {
        const BaseLandscape* pLand = BaseLandscape::GetInstance();
        const float fPerPixel = pLand ? pLand->GetWorldPerPixelX() : 0.5f;
        // The quads are a unit across: the brush spans 2r pixels.
        const float fSide = 2.0f * m_fSize * fPerPixel;
        m_pCursor->SetScale({fSide, fSide, 1.0f});
        m_pCursor->SetPosition({m_vPosition.x, m_vPosition.y, kCursorDepth});
        m_bDirty = false;
    }
}

void LandEditorBrush::ReleaseCursor()
{
    m_pCursor.reset();
    m_bDirty = true;
}

// --- the line tool -----------------------------------------------------------------

bool LandEditorLineTool::Update(LandEditorBrush& rBrush, bool bDraw, bool bErase, bool bBackground,
                                bool bIndestructible, bool bMirror, const XVector2f& vCursor)
{
    // The step that sees the button go down just records the start and kind. The kind stays fixed
    // from then on, whereas the indestructible and mirror switches are read when the stroke is
    // painted.
    if (!m_bActive)
    {
        const int32_t nKind = LandEditorTools::StrokeKind(bDraw, bErase, bBackground);
        if (nKind < 0)
            return false;
        m_bActive = true;
        m_nKind = nKind;
        m_vStart = vCursor;
        rBrush.SetCursorColour(bBackground ? 0 : 1);
        return false;
    }
    // Either button keeps the line open, so it ends once both are up.
    if (bDraw || bErase)
    {
        rBrush.UpdateOutline(m_vStart, vCursor);
        return false;
    }
    m_bActive = false;
    rBrush.StrokeBetween(bIndestructible, m_nKind, m_vStart, vCursor);
    if (bMirror)
        rBrush.StrokeBetween(bIndestructible, m_nKind, LandEditorTools::MirrorPoint(m_vStart),
                             LandEditorTools::MirrorPoint(vCursor));
    // Painting resets the dot count but not the sprites; setting the outline to its current state
    // disables them, or keeps it off.
    rBrush.ShowOutline(rBrush.IsOutlineShown());
    return true;
}

namespace LandEditorTools
{
int32_t StrokeKind(bool bDraw, bool bErase, bool bBackground)
{
    // Erase wins when both buttons are held.
    if (bErase)
        return bBackground ? kStroke_EraseToBackground : kStroke_Erase;
    if (bDraw)
        return bBackground ? kStroke_DrawBackground : kStroke_DrawLand;
    return -1;
}

XVector2f MirrorPoint(const XVector2f& v)
{
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    // Without a landscape a width of 768 is assumed, which puts x = 100 at 668.
    const float W = pLand ? pLand->GetWorldWidth() : 768.0f;
    return {W - v.x, v.y};
}
} // namespace LandEditorTools

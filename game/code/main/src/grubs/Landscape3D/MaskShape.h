// The mask shape rasteriser: turns a landscape mask into a byte image in
// which 0xFF is land and 0x00 is empty. Each shape is randomised within the
// spreads its mask allows, its outline laid out as a chain of knots about 40
// pixels apart with further random spread, the knots joined by cubic Bezier
// segments whose control polygon is kept free of self-crossings by nudging
// knots, the outline drawn and the inside flood-filled from a seed point
// found inside the shape.
//
// Everything random comes from the logic random stream, in a fixed order,
// so that every machine of a match and every replay builds the same image
// from the same seed. Arithmetic is double precision with every named
// intermediate stored as a 32-bit float; conversions to integers truncate
// toward zero.
//
// Images are held in 16 blocks (MaskImage) rather than one large
// allocation; row 0 is the bottom row.
#pragma once

#include <cstdint>
#include <memory>

struct RandomLandscapeMask;

// A ring queue of span seeds for the flood fill. A push onto a full queue is
// reported ("Fill queue overflow") and dropped.
class FillQueue
{
public:
    static constexpr uint32_t FILL_QUEUESIZE = 10240;

    struct Entry
    {
        int32_t x;
        int32_t y;
        int32_t length;
    };

    void Clear()
    {
        m_uHead = 0;
        m_uLength = 0;
    }
    bool IsEmpty() const { return m_uLength == 0; }
    uint32_t GetLength() const { return m_uLength; }
    uint32_t GetHead() const { return m_uHead; }
    // False when the queue was full (the entry dropped).
    bool Push(int32_t x, int32_t y, int32_t nLength);
    // The entry at the head; false when empty.
    bool Pop(Entry* pOut);

private:
    Entry m_line[FILL_QUEUESIZE] = {};
    uint32_t m_uHead = 0;
    uint32_t m_uLength = 0;
};

// A width x height byte image in kSplits equal blocks: pixel (x, y) is byte
// x + y x width, in block index / block size.
class MaskImage
{
public:
    static constexpr uint32_t kSplits = 16;

    MaskImage() = default;
    MaskImage(const MaskImage&) = delete;
    MaskImage& operator=(const MaskImage&) = delete;

    // Allocates zero-filled blocks; false (reported) when the size does not
    // split into kSplits whole blocks of whole rows.
    bool Allocate(uint32_t uWidth, uint32_t uHeight);
    void Free();
    bool IsAllocated() const { return m_pBlocks[0] != nullptr; }
    uint32_t GetWidth() const { return m_uWidth; }
    uint32_t GetHeight() const { return m_uHeight; }
    uint32_t GetBlockSize() const { return m_uBlockSize; }
    void Fill(uint8_t uValue);

    uint8_t Get(uint32_t x, uint32_t y) const { return m_apRows[y][x]; }
    void Set(uint32_t x, uint32_t y, uint8_t v) { m_apRows[y][x] = v; }
    uint8_t* Row(uint32_t y) { return m_apRows[y]; }
    const uint8_t* Row(uint32_t y) const { return m_apRows[y]; }

private:
    std::unique_ptr<uint8_t[]> m_pBlocks[kSplits];
    std::unique_ptr<uint8_t*[]> m_apRows;
    uint32_t m_uWidth = 0;
    uint32_t m_uHeight = 0;
    uint32_t m_uBlockSize = 0;
};

class MaskShapeRasteriser
{
public:
    static constexpr uint32_t kMaxControlPoints = 2432;
    // The most knots a shape may have: its control polygon (four points per
    // segment) must fit kMaxControlPoints.
    static constexpr uint32_t kMaxKnots = kMaxControlPoints / 4 + 1;
    static constexpr uint32_t kMaxPoints = 16;
    static constexpr uint32_t kKnotAttempts = 20;
    static constexpr uint32_t kPolygonAttempts = 20;
    static constexpr uint32_t kCheckAttempts = 4;
    static constexpr uint32_t kCleanPasses = 5;
    static constexpr uint32_t kWaveDraws = 24;
    static constexpr double kKnotSpacing = 40.0;
    static constexpr float kNudgeStep = 15.0f;
    static constexpr float kNudgeEscape = 55.0f;
    static constexpr float kNudgeRange = 100.0f;
    static constexpr double kSpreadReduction = 0.85;

    struct Vec
    {
        float x;
        float y;
    };
    struct SplineLine
    {
        float dx;
        float dy;
        float m_fDist;
        uint32_t uKnots;
        float sx, sy, ex, ey;
    };

    MaskShapeRasteriser();

    // Draws every shape of the mask into the image (filled first with 0xFF
    // for a cavern, else 0x00), cleans isolated pixels and makes the wave
    // draws. Runs inside a logical update.
    void Generate(const RandomLandscapeMask& rMask, MaskImage& rImage);

    // The steps, for tests and benchmarks.
    // Randomises the points and lays out the lines of shape s; false
    // (reported) when its control polygon would not fit.
    bool LayOutLines(const RandomLandscapeMask& rMask, uint32_t s);
    void PlaceKnots(const RandomLandscapeMask& rMask, uint32_t s, uint32_t uWidth, uint32_t uHeight);
    void BuildControlPolygon();
    bool CheckCrossings(uint32_t uWidth, uint32_t uHeight);
    void DrawShape(uint8_t uValue, MaskImage& rImage);
    // One pass over the image; the number of inverted pixels.
    static uint32_t RemoveIsolatedPixels(MaskImage& rImage);
    // Fills from (x, y) with the value through the fill queue.
    void FloodFill(MaskImage& rImage, int32_t x, int32_t y, uint8_t uValue);

    // True, with the crossing point, when segments AB and CD cross; touching
    // segments do not.
    static bool SegmentsCross(const Vec& a, const Vec& b, const Vec& c, const Vec& d, Vec* pAt);

    // State read by tests.
    uint32_t GetTotalKnots() const { return m_uTotalKnots; }
    uint32_t GetNumControlPoints() const { return m_uControlPoints; }
    const Vec& GetKnot(uint32_t i) const { return m_Knots[i < kMaxControlPoints ? i : 0]; }
    void SetKnot(uint32_t i, Vec v)
    {
        if (i < kMaxControlPoints)
            m_Knots[i] = v;
    }
    void SetTotalKnots(uint32_t n) { m_uTotalKnots = n < kMaxKnots ? n : kMaxKnots; }
    const Vec& GetControlPoint(uint32_t i) const { return m_Control[i < kMaxControlPoints ? i : 0]; }
    const SplineLine& GetLine(uint32_t i) const { return m_SplineLines[i < kMaxPoints ? i : 0]; }
    void GetSpreads(uint32_t* puX, uint32_t* puY) const
    {
        *puX = m_uSplineRandomX;
        *puY = m_uSplineRandomY;
    }
    void SetSpreads(uint32_t uX, uint32_t uY)
    {
        m_uSplineRandomX = uX;
        m_uSplineRandomY = uY;
    }
    bool HasSeed() const { return m_bHasSeed; }
    int32_t GetSeedX() const { return m_nSeedX; }
    int32_t GetSeedY() const { return m_nSeedY; }
    const FillQueue& GetFillQueue() const { return *m_pQueue; }
    // Empties the queue and the knot state, as the generator's reset does.
    void Reset();

private:
    bool KnotSegmentCrosses(uint32_t uIndex, const Vec& rCandidate) const;
    bool ControlSegmentsCross(uint32_t c, uint32_t d) const;
    void Nudge(float fStep, uint32_t uWidth, uint32_t uHeight);
    void ReduceSpreads();
    void FindSeed(const MaskImage& rImage, uint8_t uValue);
    void FillSpan(MaskImage& rImage, int32_t x, int32_t y, uint8_t uValue);

    uint32_t m_uSplineRandomX = 0;
    uint32_t m_uSplineRandomY = 0;
    uint32_t m_uNumShapePoints = 0;
    Vec m_ShapePoints[kMaxPoints] = {};
    SplineLine m_SplineLines[kMaxPoints] = {};
    Vec m_Knots[kMaxControlPoints] = {};
    uint32_t m_uKnotIndex = 0;
    uint32_t m_uTotalKnots = 0;
    Vec m_Control[kMaxControlPoints] = {};
    uint32_t m_uControlPoints = 0;
    // Nudge state.
    Vec m_Ref = {};
    uint32_t m_uCurrentKnot = 0;
    uint32_t m_uOtherKnot = 0;
    uint32_t m_uDirection = 2;
    bool m_bCycleDone = false;
    // Seed.
    bool m_bHasSeed = false;
    int32_t m_nSeedX = 0;
    int32_t m_nSeedY = 0;
    std::unique_ptr<FillQueue> m_pQueue;
};

// Landscape masks: the hand-made outlines the random landscape generator
// builds a landscape from. A mask holds up to eight closed shapes, each a
// ring of up to sixteen control points with an allowed random spread, drawn
// as land (or cut as holes) on a 1536 x 768 mask, and an optional list of
// points where water may be poured once the land is built. Mask space has
// row 0 at the bottom.
//
// Masks are datum text files, "scripts:/scripts/masks/%s.txt"; the master
// file "scripts:/scripts/masks/Masks.txt" lists the variants of each of the
// four landscape types. Loading clamps the points into the mask and shrinks
// overlapping point spreads so that randomised points cannot swap places.
// Mask files are outside input: every limit is enforced (reported, the rest
// of the block ignored).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class LandData;

namespace Script
{
class Datum;
}

struct RandomLandscapeMask
{
    static constexpr uint32_t kMaxShapes = 8;
    static constexpr uint32_t kMaxShapePoints = 16;
    static constexpr uint32_t kMaxWaterPoints = 16;
    static constexpr uint32_t kMaskWidth = 1536;
    static constexpr uint32_t kMaskHeight = 768;
    static constexpr uint32_t kMaxSplineRandom = 100;
    // Spreads shrink by this factor while two point boxes overlap, and drop
    // to 0 below kMinSpread.
    static constexpr float kSpreadShrink = 0.75f;
    static constexpr uint32_t kMinSpread = 25;

    enum ShapeType : uint32_t
    {
        kShape_Fill = 0,
        kShape_Hole = 1,
    };

    struct Point
    {
        uint32_t m_uCoordX;
        uint32_t m_uCoordY;
        uint32_t m_uRandX;
        uint32_t m_uRandY;
        uint32_t m_uSplineOverride;
    };
    struct Shape
    {
        uint32_t m_uSplineRandomX;
        uint32_t m_uSplineRandomY;
        uint32_t m_uNumPoints;
        uint32_t m_eType;
        float m_fIncludeChance;
        Point m_Points[kMaxShapePoints];
    };
    struct WaterPoint
    {
        int32_t x;
        int32_t y;
    };
    struct Water
    {
        uint8_t m_bHasWater;
        float m_fMinWater;
        float m_fMaxWater;
        uint32_t m_uNumPoints;
        WaterPoint m_Points[kMaxWaterPoints];
    };

    uint8_t m_bCavern = 0;
    uint32_t m_uNumShapes = 0;
    Shape m_Shapes[kMaxShapes] = {};
    Water m_WaterData = {};

    RandomLandscapeMask();
    // Everything to 0 but the include chances.
    void Clear();

    // Loads "scripts:/scripts/masks/%s.txt"; false (reported, the record
    // left cleared) when the file is missing.
    bool Load(const char* pszName);
    // Reads a loaded mask datum (the record is cleared first).
    void Read(const Script::Datum* pRoot);
    // Chooses and loads the mask of the land description: the game options'
    // "?ForceRandomLandMask", else the master file's variant of the land
    // type (drawn from the logic random stream for variant -1).
    bool Select(const LandData& rLandData);
    // The variant names of a land type from the master file's datum (the
    // fallback and reports of Select); null when there is none.
    static const Script::Datum* FindTypeBlock(const Script::Datum* pMaster, uint32_t uLandType);

    // The writers of the two file kinds (the forms Load and Select read):
    // this record as a mask file, and a master file naming the variants of
    // each of the four land types.
    std::string FormatText() const;
    static std::string FormatMasterText(const std::vector<std::string> aNames[4]);

    uint32_t GetNumShapes() const { return m_uNumShapes; }
    uint32_t GetShapeType(uint32_t s) const;
    uint32_t GetShapeNumPoints(uint32_t s) const;
    float GetIncludeChance(uint32_t s) const;
    void GetSplineRandomness(uint32_t s, uint32_t* puX, uint32_t* puY) const;
    void GetPoint(uint32_t s, uint32_t p, uint32_t* puX, uint32_t* puY, uint32_t* puRandX, uint32_t* puRandY) const;
    uint32_t GetSplineOverride(uint32_t s, uint32_t p) const;
    void GetWaterPoint(uint32_t p, int32_t* pnX, int32_t* pnY) const;
    uint32_t GetNumWaterPoints() const { return m_WaterData.m_uNumPoints; }
    bool IsCavern() const { return m_bCavern != 0; }
    bool HasWater() const { return m_WaterData.m_bHasWater != 0; }
    float GetMinWater() const { return m_WaterData.m_fMinWater; }
    float GetMaxWater() const { return m_WaterData.m_fMaxWater; }

private:
    void ReadShape(const Script::Datum* pShape, Shape& rShape);
    void ReadWater(const Script::Datum* pWater);
    static void ClampPoints(Shape& rShape);
    static void ReduceSpreads(Shape& rShape);
};

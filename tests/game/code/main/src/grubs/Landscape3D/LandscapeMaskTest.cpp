// Landscape masks: load-time clamps and spread reduction, the limits of the
// fixed arrays, water blocks, and the choice of a mask by type and variant.
#include "grubs/Landscape3D/LandscapeMask.h"

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LandGenTestSupport.h"
#include "grubs/framework/GameOptions.h"
#include "script/ScriptDatum.h"
#include "support/AssertCatcher.h"
#include "xapp/TaskManager.h"

namespace landgen_test
{
// A mask text of one shape with the given points ("x y rx ry" each).
std::string OneShape(const std::vector<std::array<uint32_t, 4>>& points, const std::string& extra = "")
{
    // SplineRandomX is written as 150 although a loaded mask gives back 100, so any text built
    // here also exercises that clamp; 20 is in range and comes back unchanged.
    std::string s = "Mask =\n{\n    Shape =\n    {\n        SplineRandomX = 150;\n        SplineRandomY = 20;\n"
                    "        Points =\n        {\n";
    for (const auto& p : points)
        s += "            Point = { CoordX = " + std::to_string(p[0]) + "; CoordY = " + std::to_string(p[1]) +
             "; RandX = " + std::to_string(p[2]) + "; RandY = " + std::to_string(p[3]) + "; }\n";
    // The extra text lands after the shape's closing brace but before the mask's own, so a block
    // passed in becomes a sibling of the shape.
    return s + "        }\n    }\n" + extra + "}\n";
}

// Edges are not all treated alike: a spread of 30 at x = 10 comes back as 0, not 10, while a
// spread of 40 at y = 760 is cut to the 7 rows left below 767. Shrinking works in whole numbers,
// so 75 * 0.75 = 56.25 is stored as 56.
TEST(LandscapeMask, LoadClampsPointsAndShrinksOverlappingSpreads)
{
    LandFiles files;
    struct Case
    {
        const char* name;
        std::vector<std::array<uint32_t, 4>> points;
        // Expected (x, rx, y, ry) of the first two points.
        std::array<uint32_t, 8> expected;
    } cases[] = {
        {"x past the mask", {{1600, 100, 50, 0}, {100, 700, 0, 0}}, {1535, 0, 100, 0, 100, 0, 700, 0}},
        {"spread past the left edge", {{10, 100, 30, 0}, {800, 700, 0, 0}}, {10, 0, 100, 0, 800, 0, 700, 0}},
        {"spread past the top", {{500, 760, 0, 40}, {900, 100, 0, 0}}, {500, 0, 760, 7, 900, 0, 100, 0}},
        // Boxes [100,300] and [250,450] overlap: both spreads 100 -> 75
        // (275 still touches 275) -> 56.
        {"overlap shrinks by 0.75", {{200, 300, 100, 0}, {350, 300, 100, 0}}, {200, 56, 300, 0, 350, 56, 300, 0}},
        // 40 and 40 at 50 apart: 40 -> 30 -> 22 -> 0 (below 25).
        {"overlap drops below 25", {{200, 300, 40, 40}, {250, 300, 40, 40}}, {200, 0, 300, 0, 250, 0, 300, 0}},
        // Coinciding points stop once no spread is left to shrink.
        {"coinciding points end", {{200, 300, 60, 60}, {200, 300, 60, 60}}, {200, 0, 300, 0, 200, 0, 300, 0}},
    };
    for (const Case& c : cases)
    {
        // Each case overwrites the same script, and the mask is a new object each time, so no
        // points carry over from the case before.
        files.Write("scripts/masks/Case.txt", OneShape(c.points));
        RandomLandscapeMask m;
        ASSERT_TRUE(m.Load("Case")) << c.name;
        ASSERT_EQ(m.GetNumShapes(), 1u) << c.name;
        uint32_t x = 0, y = 0, rx = 0, ry = 0, sx = 0, sy = 0;
        m.GetSplineRandomness(0, &sx, &sy);
        EXPECT_EQ(sx, 100u) << c.name;
        EXPECT_EQ(sy, 20u) << c.name;
        for (uint32_t p = 0; p < 2; ++p)
        {
            m.GetPoint(0, p, &x, &y, &rx, &ry);
            // The expected array runs x, rx, y, ry, while GetPoint fills x, y, rx, ry; the y
            // spread of point 1 is therefore expected[7].
            EXPECT_EQ(x, c.expected[4 * p]) << c.name << " point " << p;
            EXPECT_EQ(rx, c.expected[4 * p + 1]) << c.name << " point " << p;
            EXPECT_EQ(y, c.expected[4 * p + 2]) << c.name << " point " << p;
            EXPECT_EQ(ry, c.expected[4 * p + 3]) << c.name << " point " << p;
        }
    }
}

TEST(LandscapeMask, LimitsStopReadingAfterTheirReport)
{
    LandFiles files;
    std::vector<std::array<uint32_t, 4>> seventeen;
    // The last point is (1330, 420), inside the mask, and all spreads are zero, so only the count
    // of 17 can cause a report.
    for (uint32_t i = 0; i < 17; ++i)
        seventeen.push_back({50 + 80 * i, 100 + 20 * i, 0, 0});
    std::string water = "    Water =\n    {\n        MinWater = 5.0;\n        MaxWater = 50.0;\n        Points =\n    {\n";
    // CoordX equals the index, which lets the check on point 15 prove that the first sixteen were
    // kept in order. The -3 shows that water coordinates are signed and not clamped to zero.
    for (int i = 0; i < 17; ++i)
        water += "            Point = { CoordX = " + std::to_string(i) + "; CoordY = -3; }\n";
    water += "        }\n    }\n";
    files.Write("scripts/masks/Big.txt", OneShape(seventeen, water));
    AssertCatcher catcher;
    RandomLandscapeMask m;
    // Going over a limit is not a failed load: the surplus is reported and dropped, and Load still
    // returns true.
    ASSERT_TRUE(m.Load("Big"));
    EXPECT_EQ(m.GetShapeNumPoints(0), 16u);
    EXPECT_TRUE(catcher.Saw("Number of points exceeds maximum defined limit"));
    EXPECT_EQ(m.GetNumWaterPoints(), 16u);
    EXPECT_TRUE(catcher.Saw("Number of water points exceeds maximum defined limit"));
    int32_t wx = 0, wy = 0;
    m.GetWaterPoint(15, &wx, &wy);
    EXPECT_EQ(wx, 15);
    EXPECT_EQ(wy, -3);

    // Nine shapes: the ninth is reported and not read.
    RandomLandscapeMask nine;
    // The eight shapes are set directly in the fixed array, filling it, and the text is then
    // produced from them.
    nine.m_uNumShapes = 8;
    for (uint32_t s = 0; s < 8; ++s)
        nine.m_Shapes[s] = Ellipse(200 + 150 * s, 300, 60, 60, 4, 0, 10, false);
    std::string text = nine.FormatText();
    const std::string extra = OneShape({{10, 10, 0, 0}, {500, 500, 0, 0}});
    // Only the Shape block is cut out of the second mask text, without its Mask wrapper, and it
    // goes in before the last closing brace. That makes it the ninth shape of the same mask
    // instead of a second mask.
    text.insert(text.rfind('}'), extra.substr(extra.find("    Shape"), extra.rfind('}') - extra.find("    Shape")));
    files.Write("scripts/masks/Nine.txt", text);
    catcher.Clear();
    RandomLandscapeMask m9;
    ASSERT_TRUE(m9.Load("Nine"));
    EXPECT_EQ(m9.GetNumShapes(), 8u);
    EXPECT_TRUE(catcher.Saw("Number of shapes exceeds maximum defined limit"));
}

TEST(LandscapeMask, WaterBlocksAndTheWriterRoundTrip)
{
    LandFiles files;
    // The first block has no points and the second no MinWater, so the result mixes both: 7.5
    // stays from the first, while 40 replaces 30.
    files.Write("scripts/masks/W.txt", "Mask =\n{\n    Water = { MinWater = 7.5; MaxWater = 30.0; }\n"
                                       "    Water = { MaxWater = 40.0; Points = { Point = { CoordX = 3; CoordY = 4; } } }\n}\n");
    AssertCatcher catcher;
    RandomLandscapeMask m;
    ASSERT_TRUE(m.Load("W"));
    // The second block lacks MinWater: reported, the earlier value kept.
    EXPECT_TRUE(catcher.Saw("Unable to get data"));
    // Exact comparison works here because 7.5 and 40 have exact float representations.
    EXPECT_EQ(m.GetMinWater(), 7.5f);
    EXPECT_EQ(m.GetMaxWater(), 40.0f);
    EXPECT_TRUE(m.HasWater());
    EXPECT_EQ(m.GetNumWaterPoints(), 1u);

    for (uint32_t t = 0; t < 4; ++t)
    {
        const RandomLandscapeMask written = TestMask(t);
        files.Write("scripts/masks/R.txt", written.FormatText());
        RandomLandscapeMask read;
        ASSERT_TRUE(read.Load("R"));
        // Comparing texts covers only what FormatText writes; a field it left out would go
        // unnoticed here.
        EXPECT_EQ(read.FormatText(), written.FormatText()) << t;
        EXPECT_EQ(read.IsCavern(), t >= 2);
    }
    catcher.Clear();
    RandomLandscapeMask missing;
    // Unlike an exceeded limit, a missing script makes Load return false as well as report.
    EXPECT_FALSE(missing.Load("NoSuchMask"));
    EXPECT_TRUE(catcher.Saw("Unable to load landscape mask"));
}

TEST(LandscapeMask, SelectionByTypeVariantAndTheForcedMask)
{
    LandFiles files;
    files.WriteMasks();
    // This global setting is put back at the end of the test. The checks here are all EXPECT,
    // since a failing ASSERT would return early and skip that reset.
    TaskManager::SetUpdateType(kUpdateTypeLogical);
    // Only the variant of -1 costs a random draw. An unknown type or too high a variant still
    // selects a mask: type 7 gives one non-cavern shape, like type 0, and type 2 with variant 5
    // stays a cavern.
    struct Case
    {
        uint32_t uType;
        int32_t nVariant;
        bool bCavern;
        uint32_t uShapes;
        int32_t nDraws;
        const char* pszReport;
    } cases[] = {
        {0, 0, false, 1, 0, nullptr},
        {1, -1, false, 2, 1, nullptr},
        {3, 0, true, 3, 0, nullptr},
        {7, 0, false, 1, 0, "Unrecognised landscape mask type in random landscape generation"},
        {2, 5, true, 1, 0, "The mask variant is too high"},
    };
    for (const Case& c : cases)
    {
        const PreviewLandData data = MakeData(c.uType, 1, c.nVariant);
        // Reseeding gives each case the same starting stream, whatever the earlier ones drew.
        QorSeedLogicRand(9);
        uint32_t auFrom[5], auTo[5];
        QorGetLogicRandState(auFrom);
        AssertCatcher catcher;
        RandomLandscapeMask m;
        EXPECT_TRUE(m.Select(data));
        QorGetLogicRandState(auTo);
        EXPECT_EQ(CountDraws(auFrom, auTo), c.nDraws) << c.uType;
        EXPECT_EQ(m.IsCavern(), c.bCavern) << c.uType;
        EXPECT_EQ(m.GetNumShapes(), c.uShapes) << c.uType;
        // A null report skips this check; it does not assert that nothing was reported.
        if (c.pszReport)
        {
            EXPECT_TRUE(catcher.Saw(c.pszReport)) << c.uType;
        }
    }
    // The forced mask: no variant draw.
    GameOptions::Init();
    Script::Datum::Add(GameOptions::GetRoot(), "ForceRandomLandMask", "TestThreeBar");
    QorSeedLogicRand(9);
    uint32_t auFrom[5], auTo[5];
    QorGetLogicRandState(auFrom);
    RandomLandscapeMask m;
    // Variant -1 would otherwise cost a draw, so zero draws together with three shapes show that
    // the option took the place of the normal choice.
    EXPECT_TRUE(m.Select(MakeData(0, 1, -1)));
    QorGetLogicRandState(auTo);
    EXPECT_EQ(CountDraws(auFrom, auTo), 0);
    EXPECT_EQ(m.GetNumShapes(), 3u);
    GameOptions::Term();
    TaskManager::SetUpdateType(kUpdateTypeNone);
}
} // namespace landgen_test

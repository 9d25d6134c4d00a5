// The GL state cache, counted through the recording GL table.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstring>
#include <vector>

#include "platform/gl/XGlFunctions.h"
#include "platform/gl/XGlRecorder.h"
#include "support/AssertCatcher.h"
#include "xbase/QorProcessor.h"
#include "xsogl/XOglCaps.h"
#include "xsogl/XglApiState.h"

namespace
{
struct CacheFixture : ::testing::Test
{
    XglApiState state;
    void SetUp() override
    {
        XGlRecorder::Install();
        XGlRecorder::SetInteger(GL_MAX_TEXTURE_UNITS, 4);
        XGlRecorder::SetInteger(GL_MAX_TEXTURE_IMAGE_UNITS_ARB, 8);
        g_pApiState = &state;
        XglInitUnitCounts();
        XGlRecorder::ClearCounts();
        XGlRecorder::SetLogging(true);
    }
    void TearDown() override { g_pApiState = nullptr; }

    // One textured, coloured draw as the geometry methods ask for it.
    static void TexturedDraw()
    {
        WantTextured();
        XglDrawArrays(GL_TRIANGLES, 0, 3);
    }
    static void WantTextured()
    {
        XglSetUnitsInUse(2);
        XglSetActiveUnit(1);
        XglWantTextureTarget(GL_TEXTURE_2D);
        XglSetActiveUnit(0);
        XglWantTextureTarget(GL_TEXTURE_2D);
        XglSetColor(1.0f, 0.5f, 0.25f, 1.0f);
        XglWantClientArray(GL_VERTEX_ARRAY, true);
        XglWantClientArray(GL_NORMAL_ARRAY, true);
        XglSetClientActiveUnit(1);
        XglWantTexCoordArray();
        XglSetClientActiveUnit(0);
        XglWantTexCoordArray();
    }

    static std::vector<uint32_t> Calls()
    {
        std::vector<uint32_t> ids;
        for (const XGlCall& c : XGlRecorder::Log())
            ids.push_back(c.uFunction);
        return ids;
    }
};
} // namespace

TEST_F(CacheFixture, UnitCountsAreClampedFromGl)
{
    EXPECT_EQ(state.m_uTextureUnitCount, 4);
    EXPECT_EQ(state.m_uImageUnitCount, 8);
    XGlRecorder::SetInteger(GL_MAX_TEXTURE_UNITS, 0);
    XGlRecorder::SetInteger(GL_MAX_TEXTURE_IMAGE_UNITS_ARB, 32);
    XglInitUnitCounts();
    EXPECT_EQ(state.m_uTextureUnitCount, 1);
    EXPECT_EQ(state.m_uImageUnitCount, 16);
}

TEST_F(CacheFixture, TheSecondOfTwoIdenticalDrawsIssuesOnlyTheDrawCall)
{
    TexturedDraw();
    EXPECT_GT(XGlRecorder::TotalCalls(), 5u);
    EXPECT_EQ(XGlRecorder::Calls(kGl_EnableClientState), 4u); // vertex, normal, two coordinate arrays
    EXPECT_EQ(XGlRecorder::Calls(kGl_Enable), 2u);            // 2-D on units 0 and 1
    EXPECT_EQ(state.m_uActiveUnit, 0);
    EXPECT_EQ(state.m_uClientActiveUnit, 0);
    // The unit selections of the requests are the draw code's own; what the
    // draw adds is the draw call alone.
    WantTextured();
    XGlRecorder::ClearCounts();
    XglDrawArrays(GL_TRIANGLES, 0, 3);
    EXPECT_EQ(Calls(), std::vector<uint32_t>{kGl_DrawArrays});

    // A draw with a colour array leaves GL's colour undefined: the next
    // draw gives it again.
    XglWantClientArray(GL_COLOR_ARRAY, true);
    XglDrawArrays(GL_TRIANGLES, 0, 3);
    XglWantClientArray(GL_COLOR_ARRAY, false);
    XGlRecorder::ClearCounts();
    XglDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, nullptr);
    EXPECT_EQ(XGlRecorder::Calls(kGl_Color4f), 1u);
    EXPECT_EQ(XGlRecorder::Calls(kGl_DisableClientState), 1u);
}

TEST_F(CacheFixture, UnitsPastTheOnesInUseAreSwitchedOffAtTheFlush)
{
    TexturedDraw();
    XglSetUnitsInUse(1);
    XGlRecorder::ClearCounts();
    XglFlushState();
    // Unit 1 loses its 2-D target and its coordinate array; unit 0 keeps both.
    const auto& log = XGlRecorder::Log();
    std::vector<std::pair<uint32_t, int64_t>> calls;
    for (const XGlCall& c : log)
        calls.emplace_back(c.uFunction, c.anArgs[0]);
    const std::vector<std::pair<uint32_t, int64_t>> expected = {
        {kGl_ActiveTextureARB, GL_TEXTURE1},        {kGl_Disable, GL_TEXTURE_2D},
        {kGl_ActiveTextureARB, GL_TEXTURE0},        {kGl_ClientActiveTextureARB, GL_TEXTURE1},
        {kGl_DisableClientState, GL_TEXTURE_COORD_ARRAY}, {kGl_ClientActiveTextureARB, GL_TEXTURE0},
    };
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(state.m_WantedUnits[1], 0);
}

TEST_F(CacheFixture, TargetChangesFollowTheirPriority)
{
    g_bTextureCubeMap = true;
    struct Case
    {
        uint8_t uApplied;
        uint8_t uWanted;
        std::vector<std::pair<uint32_t, int64_t>> expected;
    };
    const Case aCases[] = {
        {kXglUnit2D, kXglUnitCube, {{kGl_Enable, GL_TEXTURE_CUBE_MAP}, {kGl_Disable, GL_TEXTURE_2D}}},
        {kXglUnitCube, kXglUnit2D, {{kGl_Enable, GL_TEXTURE_2D}, {kGl_Disable, GL_TEXTURE_CUBE_MAP}}},
        {kXglUnit3D, kXglUnit2D, {{kGl_Enable, GL_TEXTURE_2D}, {kGl_Disable, GL_TEXTURE_3D}}},
        {kXglUnit2D, kXglUnit1D, {{kGl_Enable, GL_TEXTURE_1D}, {kGl_Disable, GL_TEXTURE_2D}}},
        {kXglUnit2D | kXglUnit1D, 0, {{kGl_Disable, GL_TEXTURE_1D}, {kGl_Disable, GL_TEXTURE_2D}}},
        {kXglUnit2D, kXglUnit3D, {{kGl_Enable, GL_TEXTURE_3D}}},
        {kXglUnit2D, kXglUnit2D, {}},
    };
    for (const Case& c : aCases)
    {
        state.m_ApiUnits[0] = c.uApplied;
        state.m_WantedUnits[0] = c.uWanted;
        state.m_uUnitsInUse = 1;
        XGlRecorder::ClearCounts();
        XglFlushTextureUnits();
        std::vector<std::pair<uint32_t, int64_t>> calls;
        for (const XGlCall& call : XGlRecorder::Log())
            calls.emplace_back(call.uFunction, call.anArgs[0]);
        EXPECT_EQ(calls, c.expected) << int(c.uApplied) << " -> " << int(c.uWanted);
        EXPECT_EQ(state.m_ApiUnits[0] & kXglUnitTargets, c.uWanted);
    }
}

TEST_F(CacheFixture, BadUnitsAndTargetsAreReported)
{
    AssertCatcher asserts;
    XglSetActiveUnit(8);
    EXPECT_EQ(asserts.Count(), 1u);
    XglWantTextureTarget(GL_TEXTURE_3D); // 3-D is set by the texture code itself
    EXPECT_EQ(asserts.Count(), 2u);
    EXPECT_EQ(state.m_WantedUnits[0], 0);
}

TEST_F(CacheFixture, DisablingCoordinateArraysAndResettingTexGen)
{
    TexturedDraw();
    XGlRecorder::ClearCounts();
    XglDisableTexCoordArrays();
    EXPECT_EQ(XGlRecorder::Calls(kGl_DisableClientState), 2u);
    EXPECT_EQ(state.m_ApiUnits[0] & kXglUnitTexCoords, 0);
    EXPECT_EQ(state.m_WantedUnits[1] & kXglUnitTexCoords, 0);
    EXPECT_EQ(state.m_uClientActiveUnit, 0);

    XGlRecorder::ClearCounts();
    XglResetTexGen();
    EXPECT_EQ(XGlRecorder::TotalCalls(), 5u);
    state.m_uActiveUnit = 5; // beyond the fixed-function units
    XGlRecorder::ClearCounts();
    XglResetTexGen();
    EXPECT_EQ(XGlRecorder::TotalCalls(), 0u);
}

// The flushes skip units with nothing wanted and nothing applied; a unit with
// state must still be reached wherever it sits among the sixteen, and one at
// or past the image unit count (eight here) never is.
TEST_F(CacheFixture, FlushesReachEveryUnitWithState)
{
    for (uint32_t n = 0; n < 16; ++n)
    {
        const uint8_t uImageUnits = state.m_uImageUnitCount;
        state = XglApiState{};
        state.m_uImageUnitCount = uImageUnits;
        state.m_uUnitsInUse = 8;
        state.m_WantedUnits[n] = kXglUnit2D | kXglUnitTexCoords;
        XGlRecorder::ClearCounts();
        XglFlushTextureUnits();
        XglFlushTexCoordArrays();
        const uint32_t uExpected = n < uImageUnits ? 1u : 0u;
        EXPECT_EQ(XGlRecorder::Calls(kGl_Enable), uExpected) << n;
        EXPECT_EQ(XGlRecorder::Calls(kGl_EnableClientState), uExpected) << n;
        EXPECT_EQ(state.m_ApiUnits[n], n < uImageUnits ? kXglUnit2D | kXglUnitTexCoords : 0) << n;
        EXPECT_EQ(state.m_uActiveUnit, 0) << n;
        EXPECT_EQ(state.m_uClientActiveUnit, 0) << n;

        // Applied alone: switched off again, above the units in use too.
        state.m_WantedUnits[n] = 0;
        state.m_uUnitsInUse = 0;
        XGlRecorder::ClearCounts();
        XglFlushTextureUnits();
        XglDisableTexCoordArrays();
        EXPECT_EQ(XGlRecorder::Calls(kGl_Disable), uExpected) << n;
        EXPECT_EQ(XGlRecorder::Calls(kGl_DisableClientState), uExpected) << n;
    }
}

// The flush's early return and the quick exit of switching coordinates off
// against the full loops: from many records (near-settled ones most of all,
// which the early return is for), both ways give the same GL calls and
// leave the same record.
TEST_F(CacheFixture, QuickFlushesMatchTheFullLoops)
{
    uint32_t uSeed = 12345;
    auto next = [&uSeed](uint32_t n) {
        uSeed = uSeed * 1103515245u + 12345u;
        return (uSeed >> 16) % n;
    };
    auto logged = [] {
        std::vector<int64_t> v;
        for (const XGlCall& c : XGlRecorder::Log())
        {
            v.push_back(c.uFunction);
            v.insert(v.end(), c.anArgs, c.anArgs + 4);
        }
        return v;
    };
    for (int nCase = 0; nCase < 3000; ++nCase)
    {
        XglApiState from = state;
        for (uint32_t n = 0; n < 16; ++n)
        {
            from.m_ApiUnits[n] = static_cast<uint8_t>(next(4) == 0 ? next(32) : 0);
            // Mostly settled: wanted as applied.
            from.m_WantedUnits[n] = next(3) == 0 ? static_cast<uint8_t>(next(32)) : from.m_ApiUnits[n];
        }
        for (uint32_t u = 0; u < kXglArrayCount; ++u)
        {
            from.m_ApiArrays[u] = static_cast<uint8_t>(next(2));
            from.m_WantedArrays[u] = next(4) == 0 ? static_cast<uint8_t>(next(2)) : from.m_ApiArrays[u];
        }
        from.m_uActiveUnit = static_cast<uint8_t>(next(4) == 0 ? next(from.m_uImageUnitCount) : 0);
        from.m_uClientActiveUnit = static_cast<uint8_t>(next(4) == 0 ? next(from.m_uImageUnitCount) : 0);
        from.m_uUnitsInUse = static_cast<uint8_t>(next(10));
        from.m_bColorApplied = next(4) != 0;
        for (int i = 0; i < 4; ++i)
            from.m_ApiColor[i] = from.m_Color[i] = static_cast<float>(next(3));
        if (next(4) == 0)
            from.m_Color[next(4)] += 1.0f;
        // Every other case settled, then perhaps one thing off.
        if (nCase % 2 == 0)
        {
            for (uint32_t n = 0; n < 16; ++n)
                from.m_WantedUnits[n] = from.m_ApiUnits[n] = n < from.m_uUnitsInUse ? from.m_ApiUnits[n] : 0;
            std::memcpy(from.m_WantedArrays, from.m_ApiArrays, kXglArrayCount);
            from.m_uActiveUnit = from.m_uClientActiveUnit = 0;
            from.m_bColorApplied = true;
            std::memcpy(from.m_Color, from.m_ApiColor, sizeof from.m_Color);
            switch (next(8))
            {
            case 0:
                from.m_WantedUnits[next(16)] ^= static_cast<uint8_t>(1u << next(5));
                break;
            case 1:
                from.m_ApiUnits[next(16)] ^= static_cast<uint8_t>(1u << next(5));
                break;
            case 2:
                from.m_WantedArrays[next(kXglArrayCount)] ^= 1;
                break;
            case 3:
                from.m_uActiveUnit = static_cast<uint8_t>(next(from.m_uImageUnitCount));
                break;
            default:
                break;
            }
        }
        for (void (*pfn)() : {&XglFlushState, &XglDisableTexCoordArrays})
        {
            SCOPED_TRACE(nCase);
            std::vector<int64_t> calls[2];
            XglApiState after[2];
            for (int nWay = 0; nWay < 2; ++nWay)
            {
                QorSetFastPathsEnabled(nWay == 0);
                state = from;
                XGlRecorder::ClearCounts();
                pfn();
                calls[nWay] = logged();
                after[nWay] = state;
            }
            QorSetFastPathsEnabled(true);
            EXPECT_EQ(calls[0], calls[1]);
            EXPECT_EQ(std::memcmp(after[0].m_ApiUnits, after[1].m_ApiUnits, 16), 0);
            EXPECT_EQ(std::memcmp(after[0].m_WantedUnits, after[1].m_WantedUnits, 16), 0);
            EXPECT_EQ(std::memcmp(after[0].m_ApiArrays, after[1].m_ApiArrays, kXglArrayCount), 0);
            EXPECT_EQ(after[0].m_uActiveUnit, after[1].m_uActiveUnit);
            EXPECT_EQ(after[0].m_uClientActiveUnit, after[1].m_uClientActiveUnit);
            EXPECT_EQ(after[0].m_bColorApplied, after[1].m_bColorApplied);
            EXPECT_EQ(std::memcmp(after[0].m_ApiColor, after[1].m_ApiColor, sizeof after[0].m_ApiColor), 0);
            if (HasFailure())
                return;
        }
    }
    state = XglApiState{};
}

// A program's streams are switched on past the record, and the last
// fixed-function draw may have left its colour array on. After the reset
// that ends a program's drawing, a shape of one constant colour draws with
// GL's colour array off and its own colour given, whichever way the array
// was left on: with the array still on, GL would take every vertex's colour
// from the stale array (a text's white) instead.
TEST_F(CacheFixture, AfterTheResetAConstantColourDrawsWithGlsColourArrayOff)
{
    struct Case
    {
        const char* pszName;
        bool bThroughTheRecord;
    };
    for (const Case& c : {Case{"left on by a text's draw", true}, Case{"switched on by a program", false}})
    {
        state = XglApiState();
        XglInitUnitCounts();
        XGlRecorder::ClearCounts();
        XglWantClientArray(GL_VERTEX_ARRAY, true);
        if (c.bThroughTheRecord)
            XglWantClientArray(GL_COLOR_ARRAY, true);
        XglDrawArrays(GL_QUADS, 0, 4);
        if (!c.bThroughTheRecord)
            g_Gl.EnableClientState(GL_COLOR_ARRAY);
        XglResetClientArrays();
        // The next shape: coordinates and one colour.
        XglWantClientArray(GL_VERTEX_ARRAY, true);
        XglWantClientArray(GL_COLOR_ARRAY, false);
        XglSetColor(0.25f, 0.5f, 0.75f, 1.0f);
        XglDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);

        // GL's colour and vertex arrays as the log leaves them at each
        // draw, and whether a colour was given between the two draws.
        bool bColourArray = false, bVertexArray = false, bColourGiven = false;
        std::vector<std::pair<bool, bool>> draws;
        for (const XGlCall& call : XGlRecorder::Log())
        {
            if (call.uFunction == kGl_EnableClientState || call.uFunction == kGl_DisableClientState)
            {
                const bool bOn = call.uFunction == kGl_EnableClientState;
                if (call.anArgs[0] == GL_COLOR_ARRAY)
                    bColourArray = bOn;
                else if (call.anArgs[0] == GL_VERTEX_ARRAY)
                    bVertexArray = bOn;
            }
            else if (call.uFunction == kGl_Color4f)
                bColourGiven = draws.size() == 1;
            else if (call.uFunction == kGl_DrawArrays || call.uFunction == kGl_DrawElements)
                draws.emplace_back(bColourArray, bVertexArray);
        }
        ASSERT_EQ(draws.size(), 2u) << c.pszName;
        EXPECT_EQ(draws[0].first, c.bThroughTheRecord) << c.pszName;
        EXPECT_FALSE(draws[1].first) << c.pszName;
        EXPECT_TRUE(draws[1].second) << c.pszName;
        EXPECT_TRUE(bColourGiven) << c.pszName;
    }
}

// The grub labels, the bouncing arrow, the fuse box and the cut-scene bars
// over recording instances: the health counting towards the value, the
// camera fade, the display behaviours, the lean of the labels, the arrow's
// bounce and height, the fuse box kept on screen and its pulse, and the
// bars' clips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "FakeMatchReadings.h"
#include "HudTestSupport.h"
#include "grubs/Hud/HudGrubScreenData.h"
#include "grubs/InGame/HudFuseAndBars.h"
#include "grubs/InGame/HudGrubName.h"
#include "support/AssertCatcher.h"

namespace
{
constexpr float kLabelPi = 3.14159265358979323846f;
// The fixture's four grubs stand this far apart along the HUD's x from the
// first: far enough that their plates stand clear of one another, so that
// none is lifted off its place.
constexpr float kFirstX = 100.0f;
constexpr float kSpacing = 100.0f;

constexpr const char* kNamesFile =
    "HUD = { GrubNameShowPos = { x = 0; y = 20; } GrubNameHidePos = { x = 0; y = 0; } GrubNameSlideFrames = 10;"
    " GrubStatusTextSize = { x = 8; y = 8; } GrubStatusShowPos = { x = 0; y = 30; } GrubStatusHidePos = { x = 0; y = 20; }"
    " GrubArrowShow = { x = 0; y = 40; } GrubArrowHide = { x = 0; y = 80; } GrubArrowSlideFrames = 10;"
    " GrubArrowSize = { x = 1; y = 1; } GrubArrowBounce = 2.0;"
    " FuseTimeOffset = { x = 10; y = 24; } FuseTimeSize = 10.0; FuseTimerPulseSize = 1.5; FuseTimerPulseLength = 10;"
    " FuseTimerAnimDistance = 8.0; }\n";

class HudLabelsTest : public HudFixture
{
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        WriteHudFile(kNamesFile);
        m_Tracker.Init(4);
        for (int i = 0; i < 4; ++i)
            m_Tracker.m_ScreenPos[i] = {kFirstX + kSpacing * float(i), 80.0f};
        m_Tracker.m_UnitSize = {0.5f, 0.5f};
    }
    void Settle(HudBase& element)
    {
        element.Load();
        Script::Datum* pRoot = Script::Datum::Load("scripts:/Scripts/HUD.txt");
        ASSERT_NE(pRoot, nullptr);
        element.LoadSettings(pRoot);
        pRoot->Release();
    }
    // The element shown at once and updated n times.
    static void Run(HudBase& element, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            element.Show(true);
            element.Update(0.0f);
        }
    }
    HudGrubScreenData m_Tracker;
    FakeMatchReadings m_Match;
};
} // namespace

TEST_F(HudLabelsTest, HealthCountsTowardsTheValueOneStepAnUpdateWithoutOvershoot)
{
    const struct
    {
        int32_t nShown, nValue, nNext;
    } c_aSteps[] = {{100, 40, 99}, {40, 100, 41}, {0, 250, 3}, {250, 0, 247}, {41, 40, 40}, {40, 40, 40}, {100, 0, 98}};
    for (const auto& c : c_aSteps)
        EXPECT_EQ(HudGrubName::StepHealth(c.nShown, c.nValue), c.nNext) << c.nShown << " -> " << c.nValue;

    HudGrubName names(&m_Tracker);
    Settle(names);
    names.Show(false);
    m_Match.m_Health[1] = 100;
    names.Refresh();
    Run(names, 1);
    EXPECT_EQ(names.GetShownHealth(1), 100);
    m_Match.m_Health[1] = 40;
    std::vector<int32_t> shown;
    for (int i = 0; i < 3; ++i)
    {
        Run(names, 1);
        shown.push_back(names.GetShownHealth(1));
    }
    EXPECT_EQ(shown, (std::vector<int32_t>{99, 98, 97}));
    // The status text follows the displayed value.
    const size_t kStatusText = 1 * 4 + 2; // slot 1: two name layers, then two status layers
    EXPECT_EQ(RecordingHud::TheLog().texts.at(kStatusText)->text, "97");
}

TEST_F(HudLabelsTest, LabelsLeanApartAndFadeWithTheCameraDistance)
{
    HudGrubName names(&m_Tracker);
    Settle(names);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(names.GetTilt(i), i % 2 == 0 ? -kLabelPi / 6.0f : kLabelPi / 6.0f) << i;
    EXPECT_FLOAT_EQ(m_Match.m_fLabel, 20.0f) << "the name's height is the label height at first";
    names.Show(false);
    m_Match.m_fCamera = 700.0f;
    for (int i = 1; i <= 15; ++i)
    {
        Run(names, 1);
        EXPECT_EQ(names.GetFade().m_Current, 15 - i);
    }
    m_Match.m_fCamera = 500.0f;
    Run(names, 15);
    EXPECT_EQ(names.GetFade().m_Current, 15);
}

TEST_F(HudLabelsTest, FourCyclesReturnToEverythingAndTheLabelHeightFollowsTheBehaviour)
{
    HudGrubName names(&m_Tracker);
    Settle(names);
    names.Show(false);
    m_State.m_nGrub = 2;
    const float fGrubY = 80.0f;
    // 1: name and health; the arrow stands on the name box.
    Run(names, 1);
    EXPECT_FLOAT_EQ(m_Match.m_fLabel, fGrubY + 20.0f + 0.5f * 6.0f + 5.0f);
    names.CycleDisplayBehaviour();
    EXPECT_EQ(names.GetDisplayBehaviour(), 2);
    Run(names, 1);
    EXPECT_FLOAT_EQ(m_Match.m_fLabel, fGrubY + 30.0f + 0.5f * 6.0f + 5.0f) << "the health box";
    names.CycleDisplayBehaviour();
    Run(names, 1);
    EXPECT_FLOAT_EQ(m_Match.m_fLabel, fGrubY + 0.5f * 8.0f) << "nothing shown: over the grub";
    names.CycleDisplayBehaviour();
    EXPECT_EQ(names.GetDisplayBehaviour(), 0);
    Run(names, 1);
    RecordingHud::MeshLog* pPanel = RecordingHud::TheLog().meshes.at(2).get();
    EXPECT_EQ(pPanel->name, "GrubClassPanel");
    EXPECT_TRUE(pPanel->bVisible);
    EXPECT_FLOAT_EQ(pPanel->floats["GrubclassNum"], 3.0f);
    EXPECT_FLOAT_EQ(m_Match.m_fLabel, pPanel->pos.y);
    EXPECT_FLOAT_EQ(pPanel->pos.y, fGrubY + 28.0f + 11.0f + 3.0f);
    names.CycleDisplayBehaviour();
    EXPECT_EQ(names.GetDisplayBehaviour(), 1);
    EXPECT_FALSE(pPanel->bVisible);
}

TEST_F(HudLabelsTest, TheLabelsOfAGrubGoAndComeAndADeadGrubsNameGoesAtOnce)
{
    HudGrubName names(&m_Tracker);
    Settle(names);
    names.Show(false);
    names.NotifyGrubOff(0);
    Run(names, 10);
    EXPECT_TRUE(names.GetNameCounter(0).IsShown()) << "slid fully away";
    RecordingHud::TextLog& name0 = *RecordingHud::TheLog().texts.at(0);
    EXPECT_FALSE(name0.bVisible);
    names.NotifyGrubOn(0);
    Run(names, 1);
    EXPECT_TRUE(name0.bVisible);
    EXPECT_EQ(name0.text, "Grub0");
    m_Match.m_Health[3] = 0;
    names.Refresh();
    EXPECT_EQ(names.GetNameCounter(3).m_Current, names.GetNameCounter(3).m_Frames);
}

// Only the round's grubs have name boxes: the slots past them are never
// placed, so an enabled box of theirs would stand at the HUD's origin, the
// screen's bottom-left corner. The four grubs' boxes stand over them.
TEST_F(HudLabelsTest, OnlyTheRoundsGrubsHaveNameBoxesEachOverItsGrub)
{
    HudGrubName names(&m_Tracker);
    Settle(names);
    names.Show(false);
    Run(names, 2);
    const auto& sprites = RecordingHud::TheLog().sprites;
    ASSERT_EQ(sprites.size(), 2 * HudGrubScreenData::kSlots);
    for (uint32_t i = 0; i < HudGrubScreenData::kSlots; ++i)
    {
        const RecordingHud::SpriteLog& box = *sprites[2 * i];
        if (i < 4)
        {
            EXPECT_TRUE(box.bFirstEnabled) << i;
            EXPECT_FLOAT_EQ(box.pos.x, kFirstX + kSpacing * float(i)) << i;
            EXPECT_GT(box.pos.y, 80.0f) << i;
        }
        else
            EXPECT_FALSE(box.bFirstEnabled) << i;
    }
}

namespace
{
using Plate = HudGrubName::Plate;
bool Overlap(const Plate& a, float fLiftA, const Plate& b, float fLiftB)
{
    return a.x0 < b.x1 + HudGrubName::kPlateGap && b.x0 < a.x1 + HudGrubName::kPlateGap &&
           a.y0 + fLiftA < b.y1 + fLiftB + HudGrubName::kPlateGap && b.y0 + fLiftB < a.y1 + fLiftA + HudGrubName::kPlateGap;
}
} // namespace

// Plates that would hide one another are stacked, each just above those it
// would overlap, lowest (then leftmost) first and the turn's grub's last,
// and a plate clear of the others keeps its place: after the stacking no
// two shown plates overlap, none goes down and none moves sideways (the
// lifts are all there is to move).
TEST_F(HudLabelsTest, PlatesThatWouldHideEachOtherStackAndTheOthersStay)
{
    constexpr float g = HudGrubName::kPlateGap;
    const struct
    {
        const char* pszCase;
        std::vector<Plate> plates;
        int32_t nCurrent;
        std::vector<float> lifts;
    } c_aCases[] = {
        {"apart", {{true, 0, 0, 40, 20}, {true, 50, 0, 90, 20}}, -1, {0, 0}},
        {"side by side: the right one over the left",
         {{true, 30, 0, 70, 20}, {true, 0, 0, 40, 20}},
         -1,
         {20 + g, 0}},
        {"the lower stays, the higher rises off it", {{true, 0, 5, 40, 25}, {true, 10, 0, 50, 20}}, -1, {15 + g, 0}},
        {"the turn's grub's goes on top", {{true, 0, 0, 40, 20}, {true, 30, 0, 70, 20}}, 0, {20 + g, 0}},
        {"a tower of three", {{true, 0, 0, 40, 20}, {true, 20, 0, 60, 20}, {true, 40, 0, 80, 20}}, -1,
         {0, 20 + g, 40 + 2 * g}},
        {"the third fits beside the first, under the second",
         {{true, 0, 0, 40, 20}, {true, 30, 0, 70, 20}, {true, 60, 0, 100, 20}},
         -1,
         {0, 20 + g, 0}},
        {"closer than the gap counts", {{true, 0, 0, 40, 20}, {true, 40.5f, 0, 80, 20}}, -1, {0, 20 + g}},
        {"a hidden plate is none", {{false, 0, 0, 40, 20}, {true, 10, 0, 50, 20}}, -1, {0, 0}},
    };
    for (const auto& c : c_aCases)
    {
        SCOPED_TRACE(c.pszCase);
        std::vector<float> lifts(c.plates.size(), -1.0f);
        HudGrubName::StackPlates(c.plates.data(), uint32_t(c.plates.size()), c.nCurrent, lifts.data());
        for (size_t i = 0; i < lifts.size(); ++i)
            EXPECT_FLOAT_EQ(lifts[i], c.lifts[i]) << i;
        for (size_t i = 0; i < c.plates.size(); ++i)
            for (size_t j = i + 1; j < c.plates.size(); ++j)
            {
                if (c.plates[i].bShown && c.plates[j].bShown)
                {
                    EXPECT_FALSE(Overlap(c.plates[i], lifts[i], c.plates[j], lifts[j])) << i << " and " << j;
                }
            }
    }
}

// Two grubs side by side: their name boxes and health boxes stand over
// their own columns, the turn's grub's plate above the other's, clear of
// it; the arrow stands on the lifted plate. Moved apart, both plates are
// back at their grubs' height.
TEST_F(HudLabelsTest, TheNamesOfTwoGrubsSideBySideStandClearOfEachOther)
{
    m_Tracker.m_ScreenPos[1] = {m_Tracker.m_ScreenPos[0].x + 20.0f, 80.0f};
    HudGrubName names(&m_Tracker);
    Settle(names);
    names.Show(false);
    m_State.m_nGrub = 0;
    Run(names, 12);
    const auto& sprites = RecordingHud::TheLog().sprites;
    ASSERT_EQ(sprites.size(), 2 * HudGrubScreenData::kSlots);
    const auto box = [&](uint32_t uGrub, int nBox) -> const RecordingHud::SpriteLog& { return *sprites[2 * uGrub + nBox]; };
    const auto rect = [&](uint32_t uGrub) {
        Plate p{true, 1e9f, 1e9f, -1e9f, -1e9f};
        for (int nBox : {0, 1})
        {
            const RecordingHud::SpriteLog& b = box(uGrub, nBox);
            EXPECT_TRUE(b.bFirstEnabled) << uGrub << " " << nBox;
            p.x0 = std::min(p.x0, b.pos.x - b.size.x), p.x1 = std::max(p.x1, b.pos.x + b.size.x);
            p.y0 = std::min(p.y0, b.pos.y - b.size.y), p.y1 = std::max(p.y1, b.pos.y + b.size.y);
        }
        return p;
    };
    for (uint32_t i : {0u, 1u})
        for (int nBox : {0, 1})
            EXPECT_FLOAT_EQ(box(i, nBox).pos.x, m_Tracker.m_ScreenPos[i].x) << i << " " << nBox;
    const Plate current = rect(0), other = rect(1);
    EXPECT_FALSE(Overlap(current, 0.0f, other, 0.0f));
    EXPECT_GT(current.y0, other.y1) << "the turn's grub's plate stands on top";
    EXPECT_FLOAT_EQ(names.GetLift(1), 0.0f);
    EXPECT_GT(names.GetLift(0), 0.0f);
    EXPECT_FLOAT_EQ(m_Match.m_fLabel, box(0, 0).pos.y) << "the arrow stands on the lifted name";
    const RecordingHud::TextLog& name0 = *RecordingHud::TheLog().texts.at(0);
    EXPECT_FLOAT_EQ(name0.pos.y, box(0, 0).pos.y) << "the name's text moves with its box";
    m_Tracker.m_ScreenPos[1] = {kFirstX + kSpacing, 80.0f};
    Run(names, 1);
    EXPECT_FLOAT_EQ(names.GetLift(0), 0.0f);
    EXPECT_FLOAT_EQ(box(0, 0).pos.y, box(1, 0).pos.y);
}

namespace
{
using AimMark = HudGrubScreenData::AimMark;
// The frame of a 16:9 window and the room a plate keeps from its edges.
constexpr float kFrameW = 480.0f, kFrameH = 270.0f;
constexpr float kLow = HudGrubName::kEdgeMargin, kHighX = kFrameW - kLow, kHighY = kFrameH - kLow;
// A plate moved past a mark stands the gap and a hair (1/64) beyond it.
constexpr float kPast = HudGrubName::kPlateGap + 1.0f / 64.0f;

bool CrossesMark(const Plate& p, const XVector2f& v, const AimMark& m)
{
    // Points along the mark, each with the mark's thickness about it.
    for (int k = 0; k <= 64; ++k)
    {
        const float t = float(k) / 64.0f;
        const float x = m.vFrom.x + (m.vTo.x - m.vFrom.x) * t, y = m.vFrom.y + (m.vTo.y - m.vFrom.y) * t;
        if (x + m.fHalfWidth > p.x0 + v.x && x - m.fHalfWidth < p.x1 + v.x && y + m.fHalfWidth > p.y0 + v.y &&
            y - m.fHalfWidth < p.y1 + v.y)
            return true;
    }
    return false;
}
} // namespace

// Where the plates stand: one cut by an edge of the window comes in whole,
// a margin from it (in a corner from both); one wholly outside stays out
// with its grub; one the power bar or the reticle would cross moves
// sideways just past it, to the nearer side, or to the other when the
// nearer would take it out of the window; a bar that passes the plate by
// moves nothing; a plate moved aside onto another is stacked over it, and
// one the stack lifts into the bar moves aside too. After it, no plate is
// crossed by a mark, none that shows in the window is cut by its edges,
// and no two overlap.
TEST_F(HudLabelsTest, PlatesComeInsideTheWindowAndStandAsideOfTheAimsMarks)
{
    // The power bar straight up from over a grub at x 230, the reticle
    // beyond it.
    const AimMark up{true, {230.0f, 90.0f}, {230.0f, 130.0f}, 3.0f};
    const AimMark reticle{true, {230.0f, 159.0f}, {230.0f, 159.0f}, 7.0f};
    const struct
    {
        const char* pszCase;
        std::vector<Plate> plates;
        std::vector<AimMark> marks;
        std::vector<XVector2f> moves;
        XVector2f frame = {kFrameW, kFrameH};
    } c_aCases[] = {
        {"in the middle", {{true, 200, 100, 260, 124}}, {}, {{0, 0}}},
        {"cut by the left edge", {{true, -20, 100, 40, 124}}, {}, {{kLow + 20, 0}}},
        {"cut by the right edge", {{true, 450, 100, 510, 124}}, {}, {{kHighX - 510, 0}}},
        {"cut by the top", {{true, 200, 260, 260, 284}}, {}, {{0, kHighY - 284}}},
        {"cut by the bottom", {{true, 200, -10, 260, 14}}, {}, {{0, kLow + 10}}},
        {"in the top-left corner", {{true, -10, 255, 50, 279}}, {}, {{kLow + 10, kHighY - 279}}},
        {"in the bottom-right corner", {{true, 440, -5, 500, 19}}, {}, {{kHighX - 500, kLow + 5}}},
        {"wholly outside, with its grub",
         {{true, 500, 100, 560, 124}, {true, 200, -40, 260, -16}},
         {},
         {{0, 0}, {0, 0}}},
        {"without a window no edges", {{true, -20, 100, 40, 124}}, {}, {{0, 0}}, {0, 0}},
        {"the bar up through it: the nearer side", {{true, 210, 100, 270, 124}}, {up}, {{233 + kPast - 210, 0}}},
        {"the bar up through it nearer its right end", {{true, 190, 100, 250, 124}}, {up}, {{227 - kPast - 250, 0}}},
        {"the reticle over it", {{true, 210, 150, 270, 174}}, {up, reticle}, {{237 + kPast - 210, 0}}},
        {"the bar level below it passes by",
         {{true, 220, 110, 280, 134}},
         {{true, {240, 100}, {280, 100}, 3}},
         {{0, 0}}},
        {"the bar aslant across its corner",
         {{true, 250, 110, 310, 134}},
         {{true, {240, 90}, {270, 120}, 3}},
         {{273 + kPast - 250, 0}}},
        {"the bar by the right edge: the plate goes left",
         {{true, 420, 100, 470, 124}},
         {{true, {460, 90}, {460, 130}, 3}},
         {{457 - kPast - 470, 0}}},
        {"cut by the right edge and under the bar",
         {{true, 450, 100, 510, 124}},
         {{true, {470, 90}, {470, 130}, 3}},
         {{467 - kPast - 510, 0}}},
        {"a hidden plate stays", {{false, 210, 100, 270, 124}}, {up}, {{0, 0}}},
        {"a hidden mark moves nothing", {{true, 210, 100, 270, 124}}, {{false, {230, 90}, {230, 130}, 3}}, {{0, 0}}},
        {"moved aside onto another: stacked over it",
         {{true, 210, 100, 270, 124}, {true, 260, 100, 320, 124}},
         {up},
         {{233 + kPast - 210, 0}, {0, 24 + HudGrubName::kPlateGap}}},
        {"lifted into the bar: moved aside as well",
         {{true, 235, 55, 295, 79}, {true, 230, 60, 290, 84}},
         {{true, {210, 90}, {250, 130}, 3}},
         {{0, 0}, {231 + kPast - 230, 79 + HudGrubName::kPlateGap - 60}}},
    };
    for (const auto& c : c_aCases)
    {
        SCOPED_TRACE(c.pszCase);
        std::vector<XVector2f> moves(c.plates.size(), {-1.0f, -1.0f});
        HudGrubName::ArrangePlates(c.plates.data(), uint32_t(c.plates.size()), -1, c.frame, c.marks.data(),
                                   uint32_t(c.marks.size()), moves.data());
        for (size_t i = 0; i < c.plates.size(); ++i)
        {
            EXPECT_NEAR(moves[i].x, c.moves[i].x, 1e-3f) << i;
            EXPECT_NEAR(moves[i].y, c.moves[i].y, 1e-3f) << i;
            const Plate& p = c.plates[i];
            if (!p.bShown)
                continue;
            for (const AimMark& m : c.marks)
            {
                if (m.bShown)
                {
                    EXPECT_FALSE(CrossesMark(p, moves[i], m)) << i;
                }
            }
            const bool bShows = p.x1 > 0 && p.x0 < c.frame.x && p.y1 > 0 && p.y0 < c.frame.y;
            if (bShows)
            {
                EXPECT_GE(p.x0 + moves[i].x, kLow - 1e-3f) << i;
                EXPECT_LE(p.x1 + moves[i].x, kHighX + 1e-3f) << i;
                EXPECT_GE(p.y0 + moves[i].y, kLow - 1e-3f) << i;
                EXPECT_LE(p.y1 + moves[i].y, kHighY + 1e-3f) << i;
            }
            for (size_t j = i + 1; j < c.plates.size(); ++j)
            {
                if (!c.plates[j].bShown)
                    continue;
                const Plate a{true, p.x0 + moves[i].x, p.y0, p.x1 + moves[i].x, p.y1};
                const Plate& q = c.plates[j];
                const Plate b{true, q.x0 + moves[j].x, q.y0, q.x1 + moves[j].x, q.y1};
                EXPECT_FALSE(Overlap(a, moves[i].y, b, moves[j].y)) << i << " and " << j;
            }
        }
    }
}

namespace
{
// No two shown plates of the frame overlap at their moves, and every plate
// that shows in the window stands inside it, the margin from its edges.
void ExpectApartAndInside(const std::vector<Plate>& plates, const std::vector<XVector2f>& moves, const XVector2f& frame)
{
    for (size_t i = 0; i < plates.size(); ++i)
    {
        const Plate& p = plates[i];
        if (!p.bShown)
            continue;
        const bool bShows = p.x1 > 0 && p.x0 < frame.x && p.y1 > 0 && p.y0 < frame.y;
        if (bShows)
        {
            EXPECT_GE(p.x0 + moves[i].x, kLow - 1e-3f) << i;
            EXPECT_LE(p.x1 + moves[i].x, frame.x - kLow + 1e-3f) << i;
            EXPECT_GE(p.y0 + moves[i].y, kLow - 1e-3f) << i;
            EXPECT_LE(p.y1 + moves[i].y, frame.y - kLow + 1e-3f) << i;
        }
        for (size_t j = i + 1; j < plates.size(); ++j)
        {
            const Plate& q = plates[j];
            if (!q.bShown)
                continue;
            const Plate a{true, p.x0 + moves[i].x, p.y0, p.x1 + moves[i].x, p.y1};
            const Plate b{true, q.x0 + moves[j].x, q.y0, q.x1 + moves[j].x, q.y1};
            EXPECT_FALSE(Overlap(a, moves[i].y, b, moves[j].y)) << i << " and " << j;
        }
    }
}
} // namespace

// From frame to frame, as the grubs move, a plate keeps what the last
// frame's arrangement chose for it for as long as that still does: the
// side of the bar it stood on (though the other side has come nearer) and
// its place in a stack (though its grub has come higher than the one it
// stood on); it moves when it must: the bar no longer crosses it, the
// window's edge leaves no room on its side, a new turn. A stack lifted past
// the window's top comes down whole, its plates still one over another.
TEST_F(HudLabelsTest, APlateKeepsItsSideAndItsPlaceInAStackFromFrameToFrameUntilItMust)
{
    constexpr float g = HudGrubName::kPlateGap;
    const AimMark up{true, {230.0f, 90.0f}, {230.0f, 130.0f}, 3.0f};
    const AimMark upRight{true, {400.0f, 90.0f}, {400.0f, 130.0f}, 3.0f};
    const AimMark upFurther{true, {415.0f, 90.0f}, {415.0f, 130.0f}, 3.0f};
    struct Frame
    {
        std::vector<Plate> plates;
        std::vector<AimMark> marks;
        std::vector<XVector2f> moves;
        int32_t nCurrent = -1;
    };
    const struct
    {
        const char* pszCase;
        std::vector<Frame> frames;
    } c_aCases[] = {
        {"the bar's side kept as the grub walks on past it",
         {{{{true, 210, 100, 270, 124}}, {up}, {{233 + kPast - 210, 0}}},
          {{{true, 190, 100, 250, 124}}, {up}, {{233 + kPast - 190, 0}}},
          {{{true, 170, 100, 230, 124}}, {up}, {{233 + kPast - 170, 0}}},
          {{{true, 160, 100, 220, 124}}, {up}, {{0, 0}}}}},
        {"the other side once the window leaves no room on its own",
         {{{{true, 380, 100, 440, 124}}, {upRight}, {{403 + kPast - 380, 0}}},
          {{{true, 380, 100, 440, 124}}, {upFurther}, {{412 - kPast - 440, 0}}}}},
        {"the stack's order kept as the lower grub rises past the other",
         {{{{true, 100, 100, 140, 120}, {true, 130, 102, 170, 122}}, {}, {{0, 0}, {0, 18 + g}}},
          {{{true, 100, 104, 140, 124}, {true, 130, 102, 170, 122}}, {}, {{0, 0}, {0, 22 + g}}}}},
        {"a new turn stacks afresh",
         {{{{true, 100, 100, 140, 120}, {true, 130, 102, 170, 122}, {true, 300, 100, 340, 120}},
           {},
           {{0, 0}, {0, 18 + g}, {0, 0}}},
          {{{true, 100, 104, 140, 124}, {true, 130, 102, 170, 122}, {true, 300, 100, 340, 120}},
           {},
           {{0, 18 + g}, {0, 0}, {0, 0}},
           2}}},
        {"a stack lifted past the top comes down whole",
         {{{{true, 200, 230, 260, 250}, {true, 210, 232, 270, 252}, {true, 220, 234, 280, 254}},
           {},
           {{0, -24}, {0, -5}, {0, 14}}}}},
    };
    const XVector2f frame{kFrameW, kFrameH};
    for (const auto& c : c_aCases)
    {
        SCOPED_TRACE(c.pszCase);
        HudGrubName::PlateMemory memory;
        for (size_t f = 0; f < c.frames.size(); ++f)
        {
            SCOPED_TRACE("frame " + std::to_string(f));
            const Frame& fr = c.frames[f];
            std::vector<XVector2f> moves(fr.plates.size(), {-1.0f, -1.0f});
            HudGrubName::ArrangePlates(fr.plates.data(), uint32_t(fr.plates.size()), fr.nCurrent, frame,
                                       fr.marks.data(), uint32_t(fr.marks.size()), moves.data(), &memory);
            for (size_t i = 0; i < fr.plates.size(); ++i)
            {
                EXPECT_NEAR(moves[i].x, fr.moves[i].x, 1e-3f) << i;
                EXPECT_NEAR(moves[i].y, fr.moves[i].y, 1e-3f) << i;
            }
            ExpectApartAndInside(fr.plates, moves, frame);
        }
    }
}

// Grubs wandering about a small window, bunched, near its edges and its
// top, with the bar and the reticle over the turn's grub and a new turn now
// and then: in every frame no two plates overlap and every plate stands
// inside the window.
TEST_F(HudLabelsTest, WanderingGrubsPlatesNeverOverlapAndStayInside)
{
    const XVector2f frame{kFrameW, kFrameH};
    constexpr uint32_t kPlates = 8;
    uint32_t uSeed = 12345u;
    const auto Next = [&uSeed](float fRange) {
        uSeed = uSeed * 1664525u + 1013904223u;
        return (float((uSeed >> 8) & 0xFFFFu) / 65535.0f - 0.5f) * fRange;
    };
    std::vector<XVector2f> grubs(kPlates);
    for (XVector2f& v : grubs)
        v = {240.0f + Next(300.0f), 200.0f + Next(120.0f)};
    HudGrubName::PlateMemory memory;
    int32_t nCurrent = 0;
    for (uint32_t f = 0; f < 600; ++f)
    {
        if (f % 150 == 149)
            nCurrent = (nCurrent + 3) % int32_t(kPlates);
        std::vector<Plate> plates(kPlates);
        for (uint32_t i = 0; i < kPlates; ++i)
        {
            // Each grub drifts, and is pulled towards the middle's top.
            grubs[i].x += Next(6.0f) + (240.0f - grubs[i].x) * 0.01f;
            grubs[i].y += Next(6.0f) + (250.0f - grubs[i].y) * 0.01f;
            const float fHalf = 20.0f + float(i % 3) * 6.0f;
            plates[i] = {true, grubs[i].x - fHalf, grubs[i].y, grubs[i].x + fHalf, grubs[i].y + 24.0f};
        }
        const XVector2f& c = grubs[uint32_t(nCurrent)];
        const float fAngle = float(f) * 0.05f;
        const XVector2f tip{c.x + 60.0f * std::sin(fAngle), c.y + 60.0f * std::cos(fAngle)};
        const std::vector<AimMark> marks = {{true, c, tip, 3.0f}, {true, tip, tip, 7.0f}};
        std::vector<XVector2f> moves(kPlates);
        HudGrubName::ArrangePlates(plates.data(), kPlates, nCurrent, frame, marks.data(), uint32_t(marks.size()),
                                   moves.data(), &memory);
        SCOPED_TRACE("frame " + std::to_string(f));
        ExpectApartAndInside(plates, moves, frame);
        if (HasFailure())
            return;
    }
}

// The power bar straight up through a grub's plate, as the screen data
// gives it to the names: the grub's name and health boxes move sideways
// together, just clear of it, and stay at their height; the other grubs'
// plates stay over their grubs. With the bar gone the plate is back.
TEST_F(HudLabelsTest, APlateTheBarCrossesStandsBesideItAndComesBackAfter)
{
    HudGrubName names(&m_Tracker);
    Settle(names);
    names.Show(false);
    m_State.m_nGrub = 3;
    Run(names, 12);
    const auto& sprites = RecordingHud::TheLog().sprites;
    ASSERT_EQ(sprites.size(), 2 * HudGrubScreenData::kSlots);
    const float fNameY = sprites[2]->pos.y, fStatusY = sprites[3]->pos.y;
    const float x = m_Tracker.m_ScreenPos[1].x;
    ASSERT_FLOAT_EQ(sprites[2]->pos.x, x);
    m_Tracker.m_AimMarks[HudGrubScreenData::kAimMark_PowerBar] = {true, {x - 4.0f, 70.0f}, {x - 4.0f, 140.0f}, 3.0f};
    Run(names, 1);
    const float fShift = names.GetShift(1);
    EXPECT_GT(fShift, 0.0f) << "to the nearer side, the right";
    for (int nBox : {2, 3})
    {
        const RecordingHud::SpriteLog& b = *sprites[size_t(nBox)];
        EXPECT_FLOAT_EQ(b.pos.x, x + fShift) << nBox;
        EXPECT_GE(b.pos.x - b.size.x, x - 4.0f + 3.0f + HudGrubName::kPlateGap) << nBox;
    }
    EXPECT_FLOAT_EQ(sprites[2]->pos.y, fNameY);
    EXPECT_FLOAT_EQ(sprites[3]->pos.y, fStatusY);
    for (uint32_t i : {0u, 2u, 3u})
        EXPECT_FLOAT_EQ(sprites[2 * i]->pos.x, m_Tracker.m_ScreenPos[i].x) << i;
    m_Tracker.m_AimMarks[HudGrubScreenData::kAimMark_PowerBar].bShown = false;
    Run(names, 1);
    EXPECT_FLOAT_EQ(names.GetShift(1), 0.0f);
    EXPECT_FLOAT_EQ(sprites[2]->pos.x, x);
}

TEST_F(HudLabelsTest, TheArrowBouncesWithRisingGravityOverTheLabel)
{
    HudGrubArrow arrow(&m_Tracker);
    Settle(arrow);
    m_State.m_nGrub = 1;
    m_State.m_nTeam = 1;
    m_Match.m_fLabel = 120.0f;
    arrow.Show(false);
    float fGravity = 0.5f;
    for (int i = 0; i < 3000; ++i)
    {
        arrow.Show(true);
        arrow.Update(0.0f);
        fGravity += 0.00075f;
        if (fGravity > 1.5f)
            fGravity = 0.5f;
        ASSERT_NEAR(arrow.GetGravity(), fGravity, 1e-3f) << i;
        ASSERT_GE(arrow.GetHeight(), 0.0f);
    }
    RecordingHud::MeshLog* pArrow = RecordingHud::TheLog().Mesh("GrubSelectArrow");
    ASSERT_NE(pArrow, nullptr);
    EXPECT_FLOAT_EQ(pArrow->pos.x, kFirstX + kSpacing);
    EXPECT_FLOAT_EQ(pArrow->pos.y, 120.0f + 40.0f + arrow.GetHeight());
    EXPECT_FLOAT_EQ(pArrow->pos.z, -6.0f);
    EXPECT_FLOAT_EQ(pArrow->floats["TeamcolourNum"], 2.0f) << "team 1's colour number";
    EXPECT_EQ(pArrow->clips, (std::vector<std::string>{"go"}));
    // No current grub: the arrow goes.
    m_State.m_nGrub = -1;
    arrow.Update(0.0f);
    EXPECT_FALSE(pArrow->bVisible);
}

TEST_F(HudLabelsTest, TheFuseBoxStaysUpThroughChangesAndPulsesEachTime)
{
    HudFuseTime fuse(&m_Tracker);
    Settle(fuse);
    m_Match.m_nFuseMs = 3000;
    fuse.Show(true);
    fuse.FuseChanged();
    RecordingHud::TextLog& text = *RecordingHud::TheLog().texts.at(0);
    EXPECT_EQ(text.text, "3");
    int nPulses = 0;
    float fLast = 0.0f;
    for (int i = 0; i < 150; ++i)
    {
        if (i == 40 || i == 80)
        {
            m_Match.m_nFuseMs = 4000 + 1000 * (i / 40);
            fuse.FuseChanged();
        }
        fuse.Show(true);
        fuse.Update(0.0f);
        const float v = fuse.GetPulser().m_fValue;
        if (v > 0.0f && fLast == 0.0f)
            ++nPulses;
        fLast = v;
        if (i < 140)
        {
            ASSERT_TRUE(fuse.IsActive()) << i;
        }
    }
    EXPECT_EQ(nPulses, 3);
    EXPECT_EQ(text.text, "6");
    // 60 updates after the last change the box has faded away.
    EXPECT_FALSE(fuse.IsActive());
    EXPECT_FALSE(text.bVisible);
}

TEST_F(HudLabelsTest, TheFuseBoxTakesTheGrubsSideAndAPulseLengthOfNoneTurnsItOff)
{
    HudFuseTime fuse(&m_Tracker);
    Settle(fuse);
    m_State.m_nGrub = 0;
    for (int32_t nSide : {0, 1})
    {
        m_Match.m_nSide = nSide;
        fuse.Show(false);
        fuse.FuseChanged();
        for (int i = 0; i < 10; ++i)
            fuse.Update(0.0f);
        RecordingHud::TextLog& text = *RecordingHud::TheLog().texts.at(0);
        EXPECT_TRUE(text.bVisible);
        EXPECT_FLOAT_EQ(text.pos.x, nSide == 0 ? 105.0f : 95.0f);
        EXPECT_FLOAT_EQ(text.pos.y, 80.0f + 12.0f);
    }
    m_Match.m_nSide = 5;
    {
        AssertCatcher catcher;
        fuse.Update(0.0f);
        EXPECT_TRUE(catcher.Saw("unhandled grub facing"));
    }
    EXPECT_FALSE(RecordingHud::TheLog().texts.at(0)->bVisible);

    WriteHudFile("HUD = { FuseTimerPulseLength = 0; }\n");
    HudFuseTime none(&m_Tracker);
    {
        AssertCatcher catcher;
        Settle(none);
    }
    none.Show(false);
    none.FuseChanged();
    none.Update(0.0f);
    EXPECT_FALSE(none.IsActive());
}

TEST_F(HudLabelsTest, AFuseBoxOffTheScreenMovesAlongTheLineFromTheCentre)
{
    const struct
    {
        XVector2f in, out;
    } c_aCases[] = {{{10.0f, 100.0f}, {25.0f, 102.2826f}},
                    {{240.0f, 135.0f}, {240.0f, 135.0f}},
                    {{600.0f, 135.0f}, {455.0f, 135.0f}},
                    {{240.0f, 300.0f}, {240.0f, 245.0f}},
                    {{-240.0f, -105.0f}, {25.0f, 27.5f}}};
    for (const auto& c : c_aCases)
    {
        const XVector2f v = HudFuseTime::KeepOnScreen(c.in, 480.0f, 270.0f);
        EXPECT_NEAR(v.x, c.out.x, 1e-3f) << c.in.x << "," << c.in.y;
        EXPECT_NEAR(v.y, c.out.y, 1e-3f) << c.in.x << "," << c.in.y;
    }
}

TEST_F(HudLabelsTest, TheBarsPlayUpBeforeHidingButVanishAtOnceUnslid)
{
    HudEfmvBars bars;
    bars.Load();
    RecordingHud::MeshLog* pBars = RecordingHud::TheLog().Mesh("SubtitleBars");
    ASSERT_NE(pBars, nullptr);
    EXPECT_EQ(pBars->layer, "PostProcess:ReplayHUD");
    bars.Show(true);
    bars.Update(0.0f);
    bars.Update(0.0f);
    EXPECT_EQ(pBars->clips, (std::vector<std::string>{"down"}));
    EXPECT_TRUE(pBars->bVisible);
    bars.Hide(true);
    bars.Update(0.0f);
    EXPECT_EQ(pBars->clips.back(), "up");
    EXPECT_EQ(bars.GetMsLeft(), 500u);
    int nFrames = 0;
    while (pBars->bVisible && nFrames < 100)
    {
        bars.Update(0.0f);
        ++nFrames;
    }
    EXPECT_EQ(nFrames, 16) << "half a second of 33 ms frames";
    bars.Show(false);
    EXPECT_TRUE(pBars->bVisible);
    EXPECT_EQ(pBars->clips.back(), "pose:down@end");
    bars.Hide(false);
    EXPECT_FALSE(pBars->bVisible);
    EXPECT_EQ(pBars->clips.back(), "pose:down@0");
}

// Exit points: crossings per team and direction, finishing with its
// activity and teleport effect, the visuals' layout, the record's snapshot.
// Grubs and the HUD are recording fakes behind the exit points' hooks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "RecordingParticleView.h"
#include "WorldTestSupport.h"
#include "grubs/World/ActivityMan.h"
#include "grubs/World/ExitPointMan.h"
#include "support/AssertCatcher.h"

namespace
{
// A grub's position in this vector is the index that the hooks and Move use, so grubs are only
// appended during a run. These globals outlive a single test, which is why SetUp empties them.
std::vector<ExitPointGrub> g_Grubs;
std::vector<uint32_t> g_Out, g_Notified;
uint32_t g_uHudMarks = 0;

class ExitPointManTest : public WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        g_Grubs.clear();
        g_Out.clear();
        g_Notified.clear();
        g_uHudMarks = 0;
        RecordingParticles::Get().Clear();
        // Only the teleport effect gets a resource, so it can load and be counted. The exit
        // points' own meshes and sprites stay missing, and Add catches the reports about them.
        RecordingParticles::Get().m_Resources["TeleSwapperFireFX"] = RecordingParticleResource{};
        // The previous factory is kept so that TearDown can put it back; the setting is static and
        // would otherwise carry over into later tests.
        m_pOldViews = BaseParticleEffect::SetViewFactory(&RecordingParticleView::Factory);
        ExitPointHooks& h = ExitPointMan::GetHooks();
        h.GetGrubCount = [] { return uint32_t(g_Grubs.size()); };
        h.GetGrub = [](uint32_t u, ExitPointGrub* p) {
            if (u >= g_Grubs.size())
                return false;
            *p = g_Grubs[u];
            return true;
        };
        // Besides logging the index, this clears bInPlay, so the next GetGrub hands the exit
        // points a grub that has left play. The tests that go on stepping after a finish depend on
        // this.
        h.TakeGrubOutOfPlay = [](uint32_t u) {
            g_Out.push_back(u);
            g_Grubs[u].bInPlay = false;
        };
        h.MarkHudChanged = [] { ++g_uHudMarks; };
        h.NotifyGrubAtExit = [](uint32_t u) { g_Notified.push_back(u); };
        m_pActivities = QorNewTask<ActivityMan>();
        // The fixture holds its own reference to each manager, so both pointers stay usable until
        // TearDown releases them.
        m_pActivities->AddRef();
        m_pActivities->Initialise();
        m_pMan = QorNewTask<ExitPointMan>();
        m_pMan->AddRef();
        m_pTaskMan->AddChild(m_pTaskMan->GetRoot(), m_pMan);
        m_pMan->Initialise();
    }
    void TearDown() override
    {
        m_pMan->Shutdown();
        m_pTaskMan->Reset();
        m_pMan->Release();
        // GetInstance turning null shows that the fixture's reference was the last one, so no
        // other holder carries the manager into the next test.
        EXPECT_EQ(ExitPointMan::GetInstance(), nullptr);
        m_pActivities->Release();
        ExitPointMan::ResetHooks();
        BaseParticleEffect::SetViewFactory(m_pOldViews);
        // Checked only after the exit point manager is gone: a view still alive here would mean
        // that its teleport effect was not destroyed with it.
        EXPECT_EQ(RecordingParticles::Get().m_uLive, 0u);
        WorldFixture::TearDown();
    }
    // Adds an exit point; its missing meshes and sprites are reported.
    void Add(float x, float y, int8_t nRequired, uint8_t uDirection)
    {
        AssertCatcher missing;
        const float af[3] = {x, y, 0.0f};
        EXPECT_TRUE(m_pMan->AddExitPoint(af, nRequired, uDirection));
    }
    // One logical update, 33 ms after the last. The clock moves first, so m_uNow afterwards is the
    // time the update saw, and end times can be checked against it.
    void Step()
    {
        SetTime(m_uNow += 33);
        InLogical([&] { EXPECT_EQ(m_pMan->LogicalUpdate(m_uNow), 33); });
    }
    // Moves grub g to (x, y) and steps.
    void Move(uint32_t g, float x, float y)
    {
        g_Grubs[g].x = x;
        g_Grubs[g].y = y;
        Step();
    }
    // Counts the restarts in the recorded log, so one effect played several times counts each
    // time.
    uint32_t Teleports() const { return uint32_t(RecordingParticles::Get().Count("TeleSwapperFireFX: restart")); }

    ExitPointMan* m_pMan = nullptr;
    ActivityMan* m_pActivities = nullptr;
    ParticleViewFactory m_pOldViews = nullptr;
    uint32_t m_uNow = 1000;
};
} // namespace

// States and Crossings are indexed by exit point, then by team: [0][1] is the first exit point and
// the grub's team 1. The grub needs two net crossings towards +x over the line at x = 100.
TEST_F(ExitPointManTest, CrossingForwardAndBackLeavesTheCountAndRequiredCrossingsFinish)
{
    Add(100.0f, 50.0f, 2, ExitPointMan::kDir_PosX);
    g_Grubs.push_back({true, 50.0f, 50.0f, 1, TrackableHandle(77)});
    const ExitPointMan::Data& d = m_pMan->GetData();
    Step();
    EXPECT_EQ(d.States[0][1], ExitPointMan::kState_Far);
    // Coming from Far, the first step within range gives Near whatever the side; the side is read
    // on the next step. That is why tests starting beside an exit point step twice before they
    // cross.
    Move(0, 90.0f, 50.0f); // near
    EXPECT_EQ(d.States[0][1], ExitPointMan::kState_Near);
    Move(0, 95.0f, 50.0f); // entry side
    EXPECT_EQ(d.States[0][1], ExitPointMan::kState_Entry);
    // At exactly x = 100 the state keeps its last side, so the crossing is counted once, on the
    // step that reaches 105.
    Move(0, 100.0f, 50.0f); // on the line: neither side
    EXPECT_EQ(d.States[0][1], ExitPointMan::kState_Entry);
    Move(0, 105.0f, 50.0f); // crossed forward: 1 of 2
    EXPECT_EQ(d.Crossings[0][1], 1);
    EXPECT_EQ(d.States[0][1], ExitPointMan::kState_Exit);
    EXPECT_EQ(g_uHudMarks, 1u);
    EXPECT_TRUE(g_Out.empty());
    // Crossing against the direction takes one off again, here 1 back to 0, so pacing over the
    // line cannot build up the count.
    Move(0, 95.0f, 50.0f); // back again
    EXPECT_EQ(d.Crossings[0][1], 0);
    EXPECT_EQ(d.States[0][1], ExitPointMan::kState_Entry);
    Move(0, 105.0f, 50.0f);
    Move(0, 95.0f, 50.0f);
    Move(0, 105.0f, 50.0f); // 1 again: back and forth left it unchanged
    EXPECT_EQ(d.Crossings[0][1], 1);
    EXPECT_TRUE(g_Out.empty());
    // Walking away resets the state; a second approach and crossing finishes.
    Move(0, 140.0f, 50.0f);
    EXPECT_EQ(d.States[0][1], ExitPointMan::kState_Far);
    Move(0, 90.0f, 50.0f);
    Move(0, 95.0f, 50.0f);
    Move(0, 101.0f, 50.0f);
    EXPECT_EQ(d.Crossings[0][1], 2);
    EXPECT_EQ(g_Out, std::vector<uint32_t>{0});
    EXPECT_EQ(g_Notified, std::vector<uint32_t>{0});
    EXPECT_EQ(Teleports(), 1u);
    ASSERT_NE(m_pMan->GetTeleportEffect(), nullptr);
    // The cast holds because SetUp installed the factory that makes recording views. The effect
    // plays where the grub stood, x = 101, not at the exit point's x = 100.
    const auto* pView = static_cast<const RecordingParticleView*>(m_pMan->GetTeleportEffect()->GetView());
    ASSERT_NE(pView, nullptr);
    EXPECT_FLOAT_EQ(pView->m_Position.x, 101.0f);
    EXPECT_FLOAT_EQ(pView->m_Position.y, 50.0f);
    EXPECT_FLOAT_EQ(pView->m_Position.z, 0.0f);
    // The grub out of play is no longer examined.
    Move(0, 95.0f, 50.0f);
    EXPECT_EQ(d.Crossings[0][1], 2);
}

TEST_F(ExitPointManTest, DirectionsAndRequiredCrossingsOfOne)
{
    struct Case
    {
        uint8_t uDirection;
        float fromX, fromY, toX, toY; // entry side to exit side
    } cases[] = {
        {ExitPointMan::kDir_PosX, -5.0f, 0.0f, 5.0f, 0.0f},
        {ExitPointMan::kDir_NegX, 5.0f, 0.0f, -5.0f, 0.0f},
        {ExitPointMan::kDir_PosY, 0.0f, -5.0f, 0.0f, 5.0f},
        {ExitPointMan::kDir_NegY, 0.0f, 5.0f, 0.0f, -5.0f},
    };
    // The exit points stand 200 apart, so grub i, of team i, affects only exit point i. That keeps
    // the checks on the diagonal [i][i].
    for (uint32_t i = 0; i < 4; ++i)
        Add(float(i) * 200.0f, 0.0f, 1, cases[i].uDirection);
    for (uint32_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const float x0 = float(i) * 200.0f;
        g_Grubs.push_back({true, x0 + cases[i].toX, cases[i].toY, i, TrackableHandle(i + 1)});
        // Starting on the exit side and going back first takes nothing.
        Step();
        Step();
        EXPECT_EQ(m_pMan->GetData().States[i][i], ExitPointMan::kState_Exit);
        Move(i, x0 + cases[i].fromX, cases[i].fromY);
        // Going back first wraps the unsigned byte from 0 to 255, which stands for one crossing
        // owed and does not finish the team. The forward crossing below wraps it to 0 again.
        EXPECT_EQ(m_pMan->GetData().Crossings[i][i], uint8_t(255));
        Move(i, x0 + cases[i].toX, cases[i].toY);
        EXPECT_EQ(m_pMan->GetData().Crossings[i][i], 0);
        // Away, back on the entry side, and across: the one crossing needed.
        Move(i, x0 + 100.0f, 100.0f);
        EXPECT_EQ(m_pMan->GetData().States[i][i], ExitPointMan::kState_Far);
        Move(i, x0 + cases[i].fromX, cases[i].fromY);
        Step();
        EXPECT_TRUE(g_Out.size() == i);
        Move(i, x0 + cases[i].toX, cases[i].toY);
        EXPECT_EQ(m_pMan->GetData().Crossings[i][i], 1);
        EXPECT_EQ(g_Out.size(), i + 1);
    }
}

// Both crossings fall inside one activity. The first comes at 1099, so the end time is 3099; the
// second comes at 1462 and neither starts another activity nor moves that end.
TEST_F(ExitPointManTest, TwoTeamsFinishingWithinTwoSecondsHoldOneActivity)
{
    Add(0.0f, 0.0f, 1, ExitPointMan::kDir_PosX);
    g_Grubs.push_back({true, -5.0f, 0.0f, 0, TrackableHandle(11)});
    g_Grubs.push_back({true, -5.0f, 3.0f, 2, TrackableHandle(12)});
    Step();
    Step();
    Move(0, 5.0f, 0.0f);
    const int32_t nKey = m_pMan->GetData().ActivityKey;
    ASSERT_NE(nKey, -1);
    const uint32_t uEnd = m_pMan->GetData().ActivityEndTime;
    EXPECT_EQ(uEnd, m_uNow + 2000);
    EXPECT_EQ(m_pActivities->GetData().NumActivities, 1u);
    EXPECT_EQ(m_pActivities->GetData().Activities[0].Value, 4);
    EXPECT_EQ(m_pActivities->GetData().Activities[0].Owner, TrackableHandle(11));
    EXPECT_TRUE(m_pActivities->IsAnyBusy());
    for (int n = 0; n < 10; ++n)
        Step();
    Move(1, 5.0f, 3.0f);
    EXPECT_EQ(g_Out, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(m_pMan->GetData().ActivityKey, nKey);
    EXPECT_EQ(m_pMan->GetData().ActivityEndTime, uEnd);
    EXPECT_EQ(m_pActivities->GetData().NumActivities, 1u);
    // Steps until the clock has passed the end time, since the key is given up by an update and
    // not by the clock alone. The last step here is at 3112.
    while (m_uNow <= uEnd)
        Step();
    EXPECT_EQ(m_pMan->GetData().ActivityKey, -1);
    EXPECT_FALSE(m_pActivities->IsAnyBusy());
}

TEST_F(ExitPointManTest, WhileSimulatingTheHudIsLeftAloneAndNoActivityStarts)
{
    Add(0.0f, 0.0f, 1, ExitPointMan::kDir_PosY);
    g_Grubs.push_back({true, 0.0f, -5.0f, 3, TrackableHandle(5)});
    Step();
    Step();
    // Simulation covers only the crossing step; the approach and the checks run outside it. The
    // grub is still taken out of play, while the HUD mark, the notification and the activity are
    // held back.
    m_Hooks.m_bSimulating = true;
    Move(0, 0.0f, 5.0f);
    m_Hooks.m_bSimulating = false;
    EXPECT_EQ(g_uHudMarks, 0u);
    EXPECT_TRUE(g_Notified.empty());
    EXPECT_EQ(g_Out, std::vector<uint32_t>{0});
    EXPECT_EQ(m_pMan->GetData().ActivityKey, -1);
}

TEST_F(ExitPointManTest, VisualsPerDirection)
{
    const float p[3] = {100.0f, 200.0f, 3.0f};
    // Seven line pieces spread out from the centre in steps of 8, alternating sides. They run
    // across the crossing direction: with directions 0 and 1 the offsets go to y, so piece 3 lies
    // at (100, 216).
    const float kOffsets[7] = {0.0f, 8.0f, -8.0f, 16.0f, -16.0f, 24.0f, -24.0f};
    struct Case
    {
        uint8_t uDirection;
        float ax, ay, fArrow;
        float e0x, e0y, e1x, e1y, fEnd0, fEnd1;
        bool bVertical;
    } cases[] = {
        {0, 110.0f, 200.0f, 0.0f, 100.0f, 232.0f, 100.0f, 168.0f, 0.0f, 3.14159265f, true},
        {1, 90.0f, 200.0f, 3.14159265f, 100.0f, 232.0f, 100.0f, 168.0f, 0.0f, 3.14159265f, true},
        {2, 100.0f, 210.0f, 1.5707963f, 132.0f, 200.0f, 68.0f, 200.0f, 1.5707963f, 4.712389f, false},
        {3, 100.0f, 190.0f, 4.712389f, 132.0f, 200.0f, 68.0f, 200.0f, 1.5707963f, 4.712389f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.uDirection));
        ExitPointLayout l;
        ASSERT_TRUE(ExitPointMan::GetLayout(p, c.uDirection, &l));
        EXPECT_FLOAT_EQ(l.vArrow.x, c.ax);
        EXPECT_FLOAT_EQ(l.vArrow.y, c.ay);
        EXPECT_FLOAT_EQ(l.vArrow.z, 3.0f);
        EXPECT_FLOAT_EQ(l.fArrowRotation, c.fArrow);
        EXPECT_FLOAT_EQ(l.avEnds[0].x, c.e0x);
        EXPECT_FLOAT_EQ(l.avEnds[0].y, c.e0y);
        EXPECT_FLOAT_EQ(l.avEnds[1].x, c.e1x);
        EXPECT_FLOAT_EQ(l.avEnds[1].y, c.e1y);
        EXPECT_FLOAT_EQ(l.afEndRotations[0], c.fEnd0);
        EXPECT_FLOAT_EQ(l.afEndRotations[1], c.fEnd1);
        EXPECT_FLOAT_EQ(l.fLineRotation, c.bVertical ? 0.0f : 1.5707963f);
        for (uint32_t i = 0; i < 7; ++i)
        {
            EXPECT_FLOAT_EQ(l.avLine[i].x, c.bVertical ? 100.0f : 100.0f + kOffsets[i]);
            EXPECT_FLOAT_EQ(l.avLine[i].y, c.bVertical ? 200.0f + kOffsets[i] : 200.0f);
        }
    }
    AssertCatcher asserts;
    ExitPointLayout l;
    // Four is the first value past the valid directions 0 to 3.
    EXPECT_FALSE(ExitPointMan::GetLayout(p, 4, &l));
    EXPECT_TRUE(asserts.Saw("Unknown Exit Point direction!"));
}

TEST_F(ExitPointManTest, AFifthExitPointIsRefusedAndTheSnapshotHoldsTheRecord)
{
    for (uint32_t i = 0; i < 4; ++i)
        Add(float(i) * 100.0f, 10.0f, int8_t(i + 1), uint8_t(i));
    // Without resources every exit point's meshes and sprites are reported
    // and missing; one teleport effect serves them all.
    EXPECT_FALSE(m_pMan->HasVisuals(0));
    // Four exit points were added, yet only one load is recorded.
    EXPECT_EQ(RecordingParticles::Get().m_uLoads, 1u);
    {
        AssertCatcher asserts;
        const float af[3] = {1.0f, 2.0f, 3.0f};
        EXPECT_FALSE(m_pMan->AddExitPoint(af, 1, 0));
        EXPECT_TRUE(asserts.Saw("m_Ld.NumExitPoints < kMaxExitPoints"));
    }
    EXPECT_EQ(m_pMan->GetData().NumExitPoints, 4u);
    EXPECT_EQ(m_pMan->GetDataSize(), 101u);
    g_Grubs.push_back({true, 90.0f, 10.0f, 2, TrackableHandle(3)});
    Step();
    Step();
    // The filler makes unwritten bytes show: this image starts as 0xCD and the later one as zeros,
    // so they can only match if SaveData writes all 101 bytes.
    std::vector<uint8_t> image(101, 0xCD);
    EXPECT_EQ(m_pMan->SaveData(image.data()), 101u);
    ExitPointMan::Data d;
    std::memcpy(&d, image.data(), sizeof(d));
    EXPECT_EQ(d.NumExitPoints, 4u);
    EXPECT_FLOAT_EQ(d.Positions[3][0], 300.0f);
    EXPECT_EQ(d.RequiredCrossings[2], 3);
    EXPECT_EQ(d.Directions[3], 3);
    // 10 short of the second exit, whose direction is towards -x.
    EXPECT_EQ(d.States[1][2], ExitPointMan::kState_Exit);
    EXPECT_EQ(d.ActivityKey, -1);
    EXPECT_EQ(image[100], 0u);

    // Restored into a fresh record, the same bytes come back; a count past
    // four is refused.
    m_pMan->Initialise();
    EXPECT_EQ(m_pMan->LoadData(image.data()), 101u);
    std::vector<uint8_t> again(101, 0);
    m_pMan->SaveData(again.data());
    EXPECT_EQ(again, image);
    // Byte 48 is the low byte of the exit point count, right after four positions of three floats
    // (4 * 3 * 4). With 9 there, the load leaves a count of 0, not the previous 4.
    image[48] = 9;
    AssertCatcher asserts;
    m_pMan->LoadData(image.data());
    EXPECT_EQ(m_pMan->GetData().NumExitPoints, 0u);
}

// Grubs of four teams wander over four exit points: two runs keep equal
// records after every step, and a run restored from a mid-way snapshot
// goes on with the same bytes.
TEST_F(ExitPointManTest, TwoRunsOfWanderingGrubsGiveEqualRecords)
{
    for (uint32_t i = 0; i < 4; ++i)
        Add(float(i) * 40.0f, 0.0f, int8_t(2 + i % 2), uint8_t(i));
    auto run = [&](uint32_t uSteps, std::vector<std::vector<uint8_t>>* pImages, uint32_t uSeed) {
        g_Grubs.clear();
        // Eight grubs over four teams put two in each team, so both work on the same state and
        // count at an exit point.
        for (uint32_t g = 0; g < 8; ++g)
            g_Grubs.push_back({true, float(g) * 20.0f, 0.0f, g % 4, TrackableHandle(g + 1)});
        uint32_t r = uSeed;
        for (uint32_t s = 0; s < uSteps; ++s)
        {
            for (ExitPointGrub& g : g_Grubs)
            {
                r = r * 1664525u + 1013904223u;
                // The top four bits give 0 to 15, so a step in x is -8 to 7, and half that in y.
                // The cast to signed comes before the subtraction, or small values would wrap.
                // With seed 7 the first draw is 3, a move of -5.
                g.x += float(int32_t(r >> 28) - 8);
                r = r * 1664525u + 1013904223u;
                g.y += float(int32_t(r >> 28) - 8) * 0.5f;
            }
            Step();
            std::vector<uint8_t> image(ExitPointMan::kSnapshotSize);
            m_pMan->SaveData(image.data());
            pImages->push_back(image);
        }
    };
    std::vector<std::vector<uint8_t>> first, second;
    run(600, &first, 7);
    // Empties the record so that the same four exit points can be added again in the same order,
    // as the second run must start from equal bytes.
    m_pMan->Initialise();
    for (uint32_t i = 0; i < 4; ++i)
    {
        const float af[3] = {float(i) * 40.0f, 0.0f, 0.0f};
        AssertCatcher missing;
        m_pMan->AddExitPoint(af, int8_t(2 + i % 2), uint8_t(i));
    }
    const uint32_t uNow = m_uNow;
    // A fresh activity manager: its keys run on across a run.
    m_pActivities->Release();
    m_pActivities = QorNewTask<ActivityMan>();
    m_pActivities->AddRef();
    m_pActivities->Initialise();
    // The record stores the activity's end as an absolute time, so the second run must start from
    // the same clock value for its bytes to match.
    m_uNow = 1000;
    run(600, &second, 7);
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i)
        ASSERT_EQ(first[i], second[i]) << "step " << i;
    EXPECT_GT(uNow, 1000u);
    // Something happened: crossings were counted.
    uint32_t uCrossed = 0;
    // The counts start at byte 52, after the positions and the four-byte count, with one byte per
    // team: exit point 2 and team 3 is 52 + 8 + 3 = 63. This adds up nonzero entries, not
    // crossings.
    for (uint32_t e = 0; e < 4; ++e)
        for (uint32_t t = 0; t < 4; ++t)
            uCrossed += first.back()[52 + e * 4 + t] != 0 ? 1 : 0;
    // Finished grubs are added because a count may have gone back to zero by the last step. g_Out
    // covers both runs, as it is not cleared between them.
    EXPECT_GT(uCrossed + uint32_t(g_Out.size()), 0u);
}

// The team health panel on recording instances over a round of the test's
// making: bar lengths and the bounce, the order of equal totals, a team
// at 0 sliding out, damage shrinking a bar and the bars after it falling
// into place, long names cut with dots, a scale of 0, and a hide that waits
// for the talking to stop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HudTestSupport.h"
#include "grubs/InGame/HudTeamHealth.h"

namespace
{
class FakeRound : public TeamHealthSource
{
public:
    // Each grub's team and health, in round order.
    std::vector<std::pair<int32_t, int32_t>> m_Grubs;
    std::vector<std::string> m_Names = {"Reds", "Blues", "Yellows", "Greens"};
    uint32_t m_uTeams = 2;
    bool m_bTalking = false;
    uint32_t m_uTime = 0;

    uint32_t GetTeamCount() override { return m_uTeams; }
    uint32_t GetGrubCount() override { return uint32_t(m_Grubs.size()); }
    int32_t GetGrubTeam(uint32_t g) override { return m_Grubs[g].first; }
    int32_t GetGrubHealth(uint32_t g) override { return m_Grubs[g].second; }
    std::string GetTeamName(uint32_t t) override { return m_Names[t]; }
    uint32_t GetTeamColourIndex(uint32_t t) override { return t; }
    bool IsTalking(uint32_t t, bool* pbSpeaking) override
    {
        *pbSpeaking = false;
        return m_bTalking && t == 0;
    }
    uint32_t GetTime() override { return m_uTime; }
};

class HudTeamHealthTest : public HudFixture
{
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        TeamHealthSource::Set(&m_Round);
    }
    void TearDown() override
    {
        TeamHealthSource::Set(nullptr);
        HudFixture::TearDown();
    }
    // The panel made and set up from the round as it stands, shown.
    void Start()
    {
        m_Panel.Load();
        m_Panel.PostLoad();
        m_Panel.Show(false);
    }
    // Frames until the panel waits again (at most the limit).
    int RunToWait(int nLimit = 400)
    {
        int n = 0;
        do
        {
            m_Round.m_uTime += 33;
            m_Panel.Update(0.033f);
            ++n;
        } while (m_Panel.GetState() != HudTeamHealth::kState_Wait && n < nLimit);
        return n;
    }
    // Past the wait into the next round of checks, and on to the next wait.
    void NextCheck()
    {
        m_Round.m_uTime += 2000;
        m_Panel.Update(0.033f);
        RunToWait();
    }

    FakeRound m_Round;
    HudTeamHealth m_Panel;
};
} // namespace

TEST_F(HudTeamHealthTest, BarLengthsAndTheBounce)
{
    const struct
    {
        float fValue, fScale, fWidth, fLength;
    } c_aCases[] = {
        {100.0f, 400.0f, 60.0f, 15.0f},
        {1.0f, 400.0f, 60.0f, 1.5f}, // above 0: at least 1.5
        {0.0f, 400.0f, 60.0f, 0.0f},
        {100.0f, 0.0f, 60.0f, 0.0f}, // no scale (no health anywhere): no bar
    };
    for (const auto& c : c_aCases)
        EXPECT_FLOAT_EQ(HudTeamHealth::BarLength(c.fValue, c.fScale, c.fWidth), c.fLength) << c.fValue << "/" << c.fScale;
    EXPECT_FLOAT_EQ((2.0f * 15.0f + 3.0f) * 0.01f, 0.33f);

    EXPECT_FLOAT_EQ(HudTeamHealth::BounceAt(6.0f, 10.0f, 5.0f), 6.0f);
    EXPECT_NEAR(HudTeamHealth::BounceAt(6.0f, 10.0f, 10.0f), 0.0f, 1e-5f);
    EXPECT_LT(HudTeamHealth::BounceAt(6.0f, 10.0f, 4.0f), 6.0f);
    EXPECT_LT(HudTeamHealth::BounceAt(6.0f, 10.0f, 6.0f), 6.0f);
}

TEST_F(HudTeamHealthTest, EqualTotalsKeepTheirOrderAndTheHealthiestLeads)
{
    m_Round.m_uTeams = 3;
    m_Round.m_Grubs = {{0, 50}, {1, 100}, {2, 50}};
    Start();
    RunToWait();
    EXPECT_EQ(m_Panel.GetRowTeam(0), 1);
    EXPECT_EQ(m_Panel.GetRowTeam(1), 0) << "equal totals are not swapped";
    EXPECT_EQ(m_Panel.GetRowTeam(2), 2);

    // Team 2 heals past everyone: its row moves to the top.
    m_Round.m_Grubs[2].second = 150;
    for (int i = 0; i < 3; ++i)
        NextCheck();
    EXPECT_EQ(m_Panel.GetRowTeam(0), 2);
    EXPECT_EQ(m_Panel.GetRowTeam(1), 1);
    EXPECT_EQ(m_Panel.GetRowTeam(2), 0);
}

TEST_F(HudTeamHealthTest, DamageShrinksTheBarAndTheNextBarsFallIntoPlace)
{
    m_Round.m_Grubs = {{0, 100}, {0, 100}, {0, 100}, {1, 100}, {1, 100}, {1, 100}};
    Start();
    RunToWait();
    const float fSlotBefore = m_Panel.GetSlot(1);
    m_Round.m_Grubs[0].second = 40;
    NextCheck();
    EXPECT_FLOAT_EQ(m_Panel.GetDrawn(0), 40.0f);
    // Length at scale 300 and width 60: 20 for 100, 8 for 40; the next bar
    // starts twice the length on.
    EXPECT_NEAR(fSlotBefore - m_Panel.GetSlot(1), 2.0f * (20.0f - 8.0f), 1e-3f);
    EXPECT_EQ(m_Panel.GetRowTeam(0), 1) << "the damaged team falls behind";
    const auto& meshes = RecordingHud::TheLog().meshes;
    uint32_t uBars = 0, uShown = 0;
    for (const auto& p : meshes)
        if (p->name == "TeamHealthBar")
        {
            uShown += p->bVisible ? 1 : 0;
            ++uBars;
        }
    EXPECT_EQ(uBars, HudTeamHealth::kBars);
    EXPECT_EQ(uShown, 6u);
}

TEST_F(HudTeamHealthTest, ATeamAtNothingSlidesItsRowOutAndNoBarIsDrawnWithoutHealth)
{
    m_Round.m_Grubs = {{0, 100}, {1, 100}};
    Start();
    RunToWait();
    m_Round.m_Grubs[1].second = 0;
    for (int i = 0; i < 3; ++i)
        NextCheck();
    EXPECT_FALSE(m_Panel.IsRowIn(1));
    EXPECT_TRUE(m_Panel.IsRowIn(0));
    EXPECT_EQ(m_Panel.GetRowCount(), 1u);
    EXPECT_FLOAT_EQ(m_Panel.GetDrawn(1), 0.0f);

    // Nobody has health left: the scale stays, every bar is hidden.
    m_Round.m_Grubs[0].second = 0;
    for (int i = 0; i < 3; ++i)
        NextCheck();
    for (const auto& p : RecordingHud::TheLog().meshes)
        if (p->name == "TeamHealthBar")
        {
            EXPECT_FALSE(p->bVisible);
        }
}

// The HUD is set up before the round's grubs are in play: the panel then
// finds no health. When it first comes up with the grubs in play it
// measures them: both rows are in and every grub has its bar.
TEST_F(HudTeamHealthTest, APanelSetUpBeforeTheGrubsWereInPlayMeasuresThemAsItComesUp)
{
    m_Round.m_Grubs = {{0, 0}, {0, 0}, {1, 0}, {1, 0}};
    m_Panel.Load();
    m_Panel.PostLoad();
    m_Round.m_Grubs = {{0, 100}, {0, 100}, {1, 100}, {1, 100}};
    m_Panel.Show(false);
    RunToWait();
    EXPECT_TRUE(m_Panel.IsRowIn(0));
    EXPECT_TRUE(m_Panel.IsRowIn(1));
    EXPECT_EQ(m_Panel.GetRowCount(), 2u);
    uint32_t uShown = 0;
    for (const auto& p : RecordingHud::TheLog().meshes)
        if (p->name == "TeamHealthBar")
            uShown += p->bVisible ? 1 : 0;
    EXPECT_EQ(uShown, 4u);
}

TEST_F(HudTeamHealthTest, LongNamesEndInDotsWithinTheLimit)
{
    // The recording text is 10 units a character.
    m_Round.m_Names = {"Short", "AVeryLongTeamName"};
    m_Round.m_Grubs = {{0, 100}, {1, 100}};
    Start();
    EXPECT_EQ(m_Panel.GetShownName(0), "Short");
    EXPECT_EQ(m_Panel.GetShownName(1), "AVeryLo...");
    EXPECT_LE(10.0f * float(m_Panel.GetShownName(1).size()), 102.0f);
}

TEST_F(HudTeamHealthTest, AHideWhileAPlayerTalksWaitsForTheTalkingToStop)
{
    m_Round.m_Grubs = {{0, 100}, {1, 100}};
    Start();
    RunToWait();
    m_Round.m_bTalking = true;
    for (int i = 0; i < 5; ++i)
    {
        m_Panel.Hide(true);
        m_Panel.Update(0.033f);
    }
    EXPECT_TRUE(m_Panel.IsPanelShown());
    EXPECT_TRUE(m_Panel.IsPanelAtShownEnd());
    m_Round.m_bTalking = false;
    m_Panel.Update(0.033f);
    EXPECT_FALSE(m_Panel.IsPanelShown());
    for (int i = 0; i < 30; ++i)
        m_Panel.Update(0.033f);
    EXPECT_FALSE(m_Panel.IsPanelAtShownEnd());

    // Talking brings a hidden panel in.
    m_Round.m_bTalking = true;
    m_Panel.Update(0.033f);
    EXPECT_TRUE(m_Panel.IsPanelShown());
}

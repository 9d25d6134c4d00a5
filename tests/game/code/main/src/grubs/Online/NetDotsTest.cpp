/*
 * Steps the waiting indicator by hand against a recording backend and a clock that moves only when
 * a test sets it. Show fixes the time from which the dots may appear, each Pump then advances
 * alpha and spread by one fixed step, and CancelShow turns those steps downward. Fades are
 * therefore counted in pumps, while the initial delay and the wave follow the clock.
 */
#include <gtest/gtest.h>

#include "NetFakeLink.h"
#include "grubs/Online/NetDots.h"

namespace
{
class NetDotsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_State.pBackend = &m_Dots;
        m_State.pClocks = &m_Clocks;
        // The state must be in place before Init and stay until Done, as both work through the
        // pointer set here.
        NetDots::SetState(&m_State);
        NetDots::Init();
    }
    void TearDown() override
    {
        NetDots::Done();
        NetDots::SetState(nullptr);
    }
    uint32_t DotAlpha(uint32_t i) const { return m_Dots.auColour[i] >> 24; }

    NetFake::Dots m_Dots;
    NetFake::Clocks m_Clocks;
    NetDots::State m_State;
};

TEST_F(NetDotsTest, AStallShorterThanTwoSecondsShowsNothing)
{
    m_Clocks.uReal = 5000;
    NetDots::Show();
    EXPECT_EQ(m_Dots.text, "[Net.WaitingForOtherPlayers]");
    for (m_Clocks.uReal = 5000; m_Clocks.uReal < 6900; m_Clocks.uReal += 33)
    {
        NetDots::Pump();
        ASSERT_FALSE(m_Dots.bShown);
        ASSERT_EQ(m_State.uAlpha, 0);
    }
    // Shown again later: the first show time holds.
    m_Clocks.uReal = 6950;
    NetDots::Show();
    EXPECT_EQ(m_State.uShowTime, 7000u);
    // The bound is inclusive: 5000 + 2000 is already due. Had the second Show restarted the wait,
    // it would run to 8950.
    m_Clocks.uReal = 7000;
    NetDots::Pump();
    EXPECT_TRUE(m_Dots.bShown);
}

TEST_F(NetDotsTest, FromTwoSecondsTheAlphaRisesByFiveAStepToFull)
{
    m_Clocks.uReal = 0;
    NetDots::Show();
    m_Clocks.uReal = 2000;
    for (int i = 1; i <= 51; ++i)
    {
        NetDots::Pump();
        ASSERT_EQ(m_State.uAlpha, 5 * i);
    }
    NetDots::Pump();
    EXPECT_EQ(m_State.uAlpha, 255);
    EXPECT_TRUE(m_Dots.bShown);
    EXPECT_EQ(m_Dots.uTextColour, 0xFFFFFFFFu);
    EXPECT_EQ(m_Dots.uBackColour, 0xFF000000u);
    // The spread grows 2 a step toward the text's scaled width less 8.
    EXPECT_FLOAT_EQ(m_State.fSpread, 2.0f * 52);
}

TEST_F(NetDotsTest, TheWaveRunsAlongTheDots)
{
    m_State.uAlpha = 255;
    m_State.uShowTime = 0;
    m_Clocks.uReal = 0;
    NetDots::Pump();
    // Wave and overall alpha multiply, then shift by 8: (255 * 255) >> 8 is 254. Dot 7 trails by 7
    // * 32, so (255 * 31) >> 8 is 30.
    EXPECT_EQ(DotAlpha(0), 254u);
    EXPECT_EQ(DotAlpha(7), 30u);
    EXPECT_EQ(m_Dots.auColour[0] & 0xFFFFFF, 0x8080FFu);
    // A quarter of the wave later dot 0 is at 255 - 64.
    m_Clocks.uReal = 256;
    NetDots::Pump();
    EXPECT_EQ(DotAlpha(0), (255u * 191u) >> 8);
    // Right to left across the spread, centred on 240.
    EXPECT_FLOAT_EQ(m_Dots.afX[0], 240.0f + m_State.fSpread * 0.5f);
    EXPECT_FLOAT_EQ(m_Dots.afX[7], 240.0f - m_State.fSpread * 0.5f);
}

TEST_F(NetDotsTest, OnceTheClockRunsItFadesAndCollapsesThenHides)
{
    m_Clocks.uReal = 0;
    NetDots::Show();
    m_Clocks.uReal = 2000;
    for (int i = 0; i < 60; ++i)
        NetDots::Pump();
    ASSERT_EQ(m_State.uAlpha, 255);
    const float fSpread = m_State.fSpread;
    NetDots::CancelShow();
    NetDots::Pump();
    EXPECT_EQ(m_State.uAlpha, 250);
    EXPECT_FLOAT_EQ(m_State.fSpread, fSpread - 2.0f);
    EXPECT_TRUE(m_Dots.bShown);
    // Starts at 1 for the pump above; 255 / 5 makes 51 in all. The limit of 100 ends the loop
    // should the dots never hide.
    int nSteps = 1;
    while (m_Dots.bShown && nSteps < 100)
    {
        NetDots::Pump();
        ++nSteps;
    }
    EXPECT_EQ(m_State.uAlpha, 0);
    EXPECT_EQ(nSteps, 51);
    // The spread outlasts the fade: up to 120 after 60 pumps, it has lost only 102 when alpha
    // reaches 0.
    for (int i = 0; i < 100; ++i)
        NetDots::Pump();
    EXPECT_FLOAT_EQ(m_State.fSpread, 0.0f);
}
} // namespace

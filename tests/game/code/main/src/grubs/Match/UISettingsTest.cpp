// The per-grub UI settings: defaults, the target position, values kept per
// grub across turns, and the snapshot.
#include <gtest/gtest.h>

#include <vector>

#include "MatchFlowTestSupport.h"
#include "grubs/Match/UISettings.h"
#include "support/AssertCatcher.h"

namespace
{
// The settings find the current grub through the turn statistics, so m_pTurn->SetGrubIndex chooses
// whose values the plain getters and setters touch. Each test begins with fresh turn statistics
// and fresh settings.
class UISettingsTest : public MatchFlowTest::Fixture
{
protected:
    void SetUp() override
    {
        m_pTurn = New<BaseTurnStats>();
        m_pSettings = New<UISettings>();
    }
    void TearDown() override
    {
        // The settings go before the base fixture tears down. A test may replace m_pSettings on
        // the way, but must leave a live object here.
        Release(m_pSettings);
        MatchFlowTest::Fixture::TearDown();
    }
    UISettings* m_pSettings = nullptr;
};
} // namespace

TEST_F(UISettingsTest, AFreshGrubStartsWithTheDefaults)
{
    // 0 and 15 are the first and last of the sixteen per-grub entries.
    for (uint32_t g : {0u, 15u})
    {
        m_pTurn->SetGrubIndex(g);
        EXPECT_EQ(m_pSettings->GetAimAngle(), 0.25f);
        EXPECT_EQ(m_pSettings->GetFuseIndex(), 0);
        EXPECT_EQ(m_pSettings->GetShotPower(), 0.0f);
        EXPECT_EQ(m_pSettings->GetMagnetMode(), 1); // attract
        EXPECT_EQ(m_pSettings->GetMoleMode(), 0);   // dig down
        EXPECT_FALSE(m_pSettings->IsTargetPositionSet());
    }
    // Fuse time and aim facing are read without a grub index: they are single values, not kept per
    // grub.
    EXPECT_EQ(m_pSettings->GetData().m_FuseTime, 0);
    EXPECT_EQ(m_pSettings->GetData().m_AimFacing, 0);
    // Reading a target that was never set raises an assertion, which the catcher records for the
    // check below.
    AssertCatcher catcher;
    m_pSettings->GetTargetPosition();
    EXPECT_TRUE(catcher.Saw("IsTargetPositionSet()"));
}

TEST_F(UISettingsTest, EachGrubKeepsItsOwnChoicesAcrossTurns)
{
    m_pTurn->SetGrubIndex(3); // grub A's turn
    m_pSettings->SetAimAngle(0.8f);
    m_pSettings->SetFuseIndex(4);
    m_pSettings->SetShotPower(0.6f);
    m_pSettings->SetMagnetMode(0);
    m_pSettings->SetMoleMode(1);
    m_pSettings->SetAiShotValue(-7);
    m_pSettings->SetAiShotVector({1.0f, 2.0f});
    m_pSettings->SetTargetPosition({10.0f, -4.0f});

    m_pTurn->SetGrubIndex(9); // grub B's turn sees the defaults
    EXPECT_EQ(m_pSettings->GetAimAngle(), 0.25f);
    EXPECT_EQ(m_pSettings->GetFuseIndex(), 0);
    EXPECT_FALSE(m_pSettings->IsTargetPositionSet());
    // Written under grub 9 so that the 0.8 read back for grub 3 proves the two entries are
    // separate.
    m_pSettings->SetAimAngle(0.1f);

    m_pTurn->SetGrubIndex(3); // A's next turn
    EXPECT_EQ(m_pSettings->GetAimAngle(), 0.8f);
    EXPECT_EQ(m_pSettings->GetFuseIndex(), 4);
    EXPECT_EQ(m_pSettings->GetShotPower(), 0.6f);
    EXPECT_EQ(m_pSettings->GetMagnetMode(), 0);
    EXPECT_EQ(m_pSettings->GetMoleMode(), 1);
    EXPECT_EQ(m_pSettings->GetAiShotValue(), -7);
    EXPECT_EQ(m_pSettings->GetAiShotVector().y, 2.0f);
    // Must hold before the position is read, since reading an unset one asserts.
    ASSERT_TRUE(m_pSettings->IsTargetPositionSet());
    EXPECT_EQ(m_pSettings->GetTargetPosition().x, 10.0f);
    m_pSettings->ClearTargetPosition();
    EXPECT_FALSE(m_pSettings->IsTargetPositionSet());
}

TEST_F(UISettingsTest, WithoutACurrentGrubReadsAreZeroAndWritesSkipped)
{
    Release(m_pTurn);
    AssertCatcher catcher;
    m_pSettings->SetAimAngle(0.9f);
    // Zero, not the 0.25 default, is what a read gives when no grub is current.
    EXPECT_EQ(m_pSettings->GetAimAngle(), 0.0f);
    EXPECT_TRUE(catcher.Saw("GrubIndex < kMaxGrubsPerRound"));
    m_pTurn = New<BaseTurnStats>();
    // Reads each entry by index, so the dropped 0.9 would show in whichever one it had landed.
    for (int32_t g = 0; g < 16; ++g)
        EXPECT_EQ(m_pSettings->GetData().m_AimAngle.Get(g), 0.25f);
}

TEST_F(UISettingsTest, ASnapshotRoundTripsBitForBit)
{
    EXPECT_EQ(m_pSettings->GetDataSize(), 569u);
    m_pTurn->SetGrubIndex(5);
    m_pSettings->SetTargetPosition({1.5f, 2.5f});
    m_pSettings->SetFuseTime(3);
    m_pSettings->SetAimFacing(1);
    // Suspended before saving so that the flag is in the snapshot; after the Resume below, only
    // LoadData can bring it back.
    m_pSettings->Suspend();
    std::vector<uint8_t> aSaved(569, 0xEE);
    ASSERT_EQ(m_pSettings->SaveData(aSaved.data()), 569u);
    m_pSettings->Resume();
    m_pSettings->ClearTargetPosition();
    m_pSettings->SetFuseTime(0);
    ASSERT_EQ(m_pSettings->LoadData(aSaved.data()), 569u);
    // Filled with 0 where aSaved was filled with 0xEE, so a byte that SaveData skipped would
    // differ between the two buffers.
    std::vector<uint8_t> aAgain(569, 0);
    m_pSettings->SaveData(aAgain.data());
    EXPECT_EQ(aSaved, aAgain);
    EXPECT_TRUE(m_pSettings->IsSuspended());
    EXPECT_TRUE(m_pSettings->IsTargetPositionSet());
    // Two fresh instances save the same bytes: nothing is left uninitialised.
    Release(m_pSettings);
    std::vector<uint8_t> aFirst(569), aSecond(569);
    m_pSettings = New<UISettings>();
    m_pSettings->SaveData(aFirst.data());
    Release(m_pSettings);
    m_pSettings = New<UISettings>();
    m_pSettings->SaveData(aSecond.data());
    EXPECT_EQ(aFirst, aSecond);
}

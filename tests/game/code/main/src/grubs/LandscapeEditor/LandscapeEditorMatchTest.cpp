// The editor's own match: no teams, one neutral round, its states from
// building to the open round, the live round's landscape from the round
// and then from the editor's settings when the round is opened again.
#include <gtest/gtest.h>

#include <string>

#include "grubs/LandscapeEditor/LandscapeEditor.h"
#include "grubs/Match/MatchSpec.h"
#include "support/AssertCatcher.h"

namespace
{
class LandscapeEditorMatch : public testing::Test
{
protected:
    void SetUp() override
    {
        MatchSpec::ResetForTests();
        m_pEditor = static_cast<LandscapeEditor*>(LandscapeEditor::QorCreate());
        m_pEditor->AddRef();
    }
    void TearDown() override
    {
        m_pEditor->Release();
        MatchSpec::ResetForTests();
        // No report of the match spec's (a state or a list index); the
        // construction graphics and the background have no resource
        // manager here and say so.
        for (const std::string& report : m_Reports.Reports())
            EXPECT_TRUE(report.find("g_State") == std::string::npos && report.find("Count") == std::string::npos &&
                        report.find("Index") == std::string::npos)
                << report;
    }
    AssertCatcher m_Reports;
    LandscapeEditor* m_pEditor = nullptr;
};
} // namespace

TEST_F(LandscapeEditorMatch, TheMatchHasNoTeamsAndOneNeutralRoundOpenedAndLockedAtIndexZero)
{
    LandEditorData& land = m_pEditor->GetLandData();
    land.SetSeed(1234);
    land.SetLandType(2);
    land.SetMaskVariant(3);
    land.SetTheme(0xABCD0123u);
    m_pEditor->BuildMatchSpec();
    EXPECT_EQ(MatchSpec::GetState(), MatchSpec::kState_Match_Lock);
    EXPECT_EQ(MatchSpec::GetNumTeams(), 0u);
    EXPECT_EQ(MatchSpec::GetNumAlliances(), 0u);
    EXPECT_EQ(MatchSpec::GetNumRounds(), 1u);
    EXPECT_EQ(MatchSpec::GetRoundsToWin(), 1u);
    EXPECT_EQ(MatchSpec::GetCurrentRoundIndex(), -1);
    EXPECT_FALSE(MatchSpec::GetIsNetworkGame());
    EXPECT_TRUE(MatchSpec::GetIdleScenes());

    m_pEditor->OpenEditorRound();
    EXPECT_EQ(MatchSpec::GetState(), MatchSpec::kState_Round_Lock);
    EXPECT_EQ(MatchSpec::GetCurrentRoundIndex(), 0);
    EXPECT_EQ(MatchSpec::GetCurrentRoundFallDamage(), 1.0f);
    EXPECT_EQ(MatchSpec::GetCurrentRoundNumRopeSwings(), 1);
    EXPECT_EQ(MatchSpec::GetCurrentRoundRestitution(), 1.0f);
    EXPECT_EQ(MatchSpec::GetCurrentRoundFriction(), 1.0f);
    EXPECT_EQ(MatchSpec::GetCurrentRoundGravityFactor(), 1.0f);
    EXPECT_EQ(MatchSpec::GetCurrentRoundWaterRiseRate(), 10.0f);
    EXPECT_EQ(MatchSpec::GetCurrentRoundCameraStartPosition().x, 384.0f);
    EXPECT_EQ(MatchSpec::GetCurrentRoundCameraStartPosition().y, 192.0f);
    EXPECT_EQ(MatchSpec::GetCurrentRoundCameraStartZoom(), 1u);
    EXPECT_EQ(MatchSpec::GetCurrentRoundTurnTime(), 0);
    EXPECT_EQ(MatchSpec::GetCurrentRoundKind(), 0u);
    // The live round: the editor's landscape, generated (no name), and no
    // solid outside whatever the type.
    EXPECT_EQ(MatchSpec::GetActiveRoundLandSeed(), 1234u);
    EXPECT_EQ(MatchSpec::GetActiveRoundLandTemplate(), 2u);
    EXPECT_EQ(MatchSpec::GetActiveRoundOtherObjects(), 3);
    EXPECT_EQ(MatchSpec::GetActiveRoundThemeHash(), 0xABCD0123u);
    EXPECT_EQ(static_cast<const char*>(MatchSpec::GetActiveRoundLandscapeName())[0], '\0');
    EXPECT_FALSE(MatchSpec::GetActiveRoundSolidOutsideMap());
    EXPECT_EQ(MatchSpec::GetActiveRoundNumTeams(), 0u);

    // A new landscape opens the same round again: the live round follows the
    // editor's settings and "Cavern", the index stays 0.
    land.SetSeed(99);
    land.SetLandType(3);
    m_pEditor->SetCavern(true);
    MatchSpec::RewindRound();
    m_pEditor->ApplyEditorDataToRound();
    EXPECT_EQ(MatchSpec::GetState(), MatchSpec::kState_Round_Lock);
    EXPECT_EQ(MatchSpec::GetCurrentRoundIndex(), 0);
    EXPECT_TRUE(MatchSpec::GetActiveRoundSolidOutsideMap());
    EXPECT_EQ(MatchSpec::GetActiveRoundLandSeed(), 99u);
    EXPECT_EQ(MatchSpec::GetActiveRoundLandTemplate(), 3u);

    // Leaving kills the match at once, before the fade.
    m_pEditor->ExitEditor();
    EXPECT_EQ(MatchSpec::GetState(), MatchSpec::kState_Dead);
}

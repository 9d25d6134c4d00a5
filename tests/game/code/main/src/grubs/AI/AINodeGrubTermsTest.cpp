// The node terms that count the round's grubs (the probe's neighbour,
// teammates near a place, allies under cover for Doomsday), over the grub
// manager's test round: team 0 of two grubs (the first the active one),
// team 1 of one, one alliance per team, grubs 10 apart on y = 0.
#include <gtest/gtest.h>

#include <memory>

#include "../Grubs/GrubManTestSupport.h"
#include "AITestSupport.h"
#include "grubs/AI/AINodeMan.h"
#include "support/AssertCatcher.h"

namespace
{
class AINodeGrubTermsTest : public GrubManTest::Fixture
{
protected:
    void SetUp() override
    {
        GrubManTest::Fixture::SetUp();
        BuildRound({2, 1});
        StartManager();
        for (AINodeScore& w : m_aWeights)
        {
            w = AINodeScore{};
            w.CloseToTeammateScore = -5.0f;
            w.ExplosionRiskScore = -7.0f;
            w.DoomsdayScore = 4.0f;
        }
        m_pNodes = std::make_unique<AINodeMan>(m_aWeights);
        m_pNodes->SetGrubUnderTest(Grub_(0));
    }
    void TearDown() override
    {
        m_pNodes.reset();
        GrubManTest::Fixture::TearDown();
    }
    AINodeScore m_aWeights[AIWeights::kNumLevels];
    std::unique_ptr<AINodeMan> m_pNodes;
};

// The probe's neighbour: a teammate in play adds CloseToTeammate; any grub
// whose pending damage takes all its health adds ExplosionRisk, on top of
// the teammate weight or alone for an enemy.
TEST_F(AINodeGrubTermsTest, TheProbedNeighbourWeighsAsTeammateAndAsABlastToCome)
{
    AssertCatcher catcher;
    struct Case
    {
        const char* pszName;
        int32_t nGrub;
        int32_t nHealth, nPendingA, nPendingB;
        bool bInPlay;
        float fTeammate, fExplosion;
    };
    const Case cases[] = {
        {"teammate", 1, 100, 0, 0, true, -5.0f, 0.0f},
        {"teammate about to die", 1, 30, 20, 10, true, -5.0f, -7.0f},
        {"teammate out of play", 1, 100, 0, 0, false, 0.0f, 0.0f},
        {"enemy", 2, 100, 0, 0, true, 0.0f, 0.0f},
        {"enemy about to die", 2, 40, 40, 0, true, 0.0f, -7.0f},
        {"enemy that survives its damage", 2, 41, 40, 0, true, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        Grub* pGrub = Grub_(c.nGrub);
        pGrub->SetHealth(c.nHealth);
        pGrub->ClearPendingDamage();
        pGrub->AddPendingDamage(c.nPendingA, true);
        pGrub->AddPendingDamage(c.nPendingB, false);
        SetInPlay(c.nGrub, c.bInPlay);
        AINodeScore s = {};
        float fTotal = 0.0f;
        m_pNodes->AddBasicScore(AIWeights::kNormalLevel, s, fTotal, AIVicinity::kGrub, 0, c.nGrub, 0.0f);
        EXPECT_EQ(s.CloseToTeammateScore, c.fTeammate) << c.pszName;
        EXPECT_EQ(s.ExplosionRiskScore, c.fExplosion) << c.pszName;
        EXPECT_EQ(fTotal, c.fTeammate + c.fExplosion) << c.pszName;
        SetInPlay(c.nGrub, true);
    }
    EXPECT_EQ(catcher.Count(), 0u) << (catcher.Count() ? catcher.Reports()[0] : "");
    // A flag without a grub behind it is reported and adds nothing more.
    AINodeScore s = {};
    float fTotal = 0.0f;
    m_pNodes->AddBasicScore(AIWeights::kNormalLevel, s, fTotal, AIVicinity::kGrub, 0, 9, 0.0f);
    EXPECT_TRUE(catcher.Saw("AINodeMan::AddBasicScore() - Invalid Grub!"));
    EXPECT_EQ(fTotal, 0.0f);
}

// Teammates within 60 of a place count once each; the active grub itself,
// enemies, teammates further away or out of play do not.
TEST_F(AINodeGrubTermsTest, TeammatesNearAPlaceCountOnceEach)
{
    AssertCatcher catcher;
    struct Case
    {
        const char* pszName;
        float fTeammateX;
        bool bInPlay;
        float fExpected;
    };
    const Case cases[] = {
        {"teammate at 10", 10.0f, true, -5.0f},
        {"teammate at 60", 60.0f, true, -5.0f},
        {"teammate at 61", 61.0f, true, 0.0f},
        {"teammate out of play", 10.0f, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        Place(1, c.fTeammateX, 0.0f);
        SetInPlay(1, c.bInPlay);
        AINodeScore s = {};
        float fTotal = 0.0f;
        m_pNodes->AddTeammateScore(AIWeights::kNormalLevel, s, fTotal, 0.0f, 0.0f);
        EXPECT_EQ(s.CloseToTeammateScore, c.fExpected) << c.pszName;
        EXPECT_EQ(fTotal, c.fExpected) << c.pszName;
    }
    EXPECT_EQ(catcher.Count(), 0u) << (catcher.Count() ? catcher.Reports()[0] : "");
}

// Doomsday weighs the enemy's strength over ours times the share of our
// grubs in play with land within 50 above them.
TEST_F(AINodeGrubTermsTest, DoomsdayWeighsTheShareOfAlliesUnderCover)
{
    AITestLand land;
    // A roof 20 to 30 above the ground line over x 5..15 only: grub 1.
    const int32_t nTop = AITestLand::kHeight - 1 - 60, nBottom = AITestLand::kHeight - 1 - 40;
    land.Build([&](int32_t c, int32_t r) { return c >= 10 && c < 30 && r > nTop && r <= nBottom; });
    Place(0, 40.0f, 0.0f);
    Place(1, 10.0f, 0.0f);
    Place(2, 10.0f, 0.0f); // an enemy under the roof does not count
    AssertCatcher catcher;
    AINodeScore s = {};
    float fTotal = 0.0f;
    m_pNodes->AddDoomsdayScore(AIWeights::kNormalLevel, s, fTotal, 200.0f, 300.0f);
    EXPECT_FLOAT_EQ(s.DoomsdayScore, 4.0f * (300.0f / 200.0f) * 0.5f);
    EXPECT_FLOAT_EQ(fTotal, s.DoomsdayScore);
    // With the covered ally out of play, one ally, none covered.
    SetInPlay(1, false);
    s = {};
    fTotal = 0.0f;
    m_pNodes->AddDoomsdayScore(AIWeights::kNormalLevel, s, fTotal, 200.0f, 300.0f);
    EXPECT_EQ(s.DoomsdayScore, 0.0f);
    EXPECT_EQ(catcher.Count(), 0u) << (catcher.Count() ? catcher.Reports()[0] : "");
}
} // namespace

namespace
{
// A grub to switch to carries the weight in its record; the total takes it
// when the grub is at rest or stands on an object (it can be played at
// once) or when a target is in sight within 100 of it, else nothing.
TEST_F(AINodeGrubTermsTest, AGrubToSwitchToCountsWhenItCanPlayAtOnce)
{
    for (AINodeScore& w : m_aWeights)
        w.GrubSelectScore = 6.0f;
    m_pNodes.reset();
    m_pNodes = std::make_unique<AINodeMan>(m_aWeights);
    AvatarHandle object;
    object.Create(kAS_Box, -1);
    object.SetExtents(10.0f, 2.0f);
    object.SetPosition({10.0f, -8.0f});
    AssertCatcher catcher;
    Grub* pGrub = Grub_(1);
    struct Case
    {
        const char* pszName;
        bool bStandsOnObject, bAtRest, bTargetInSight;
        float fTotal;
    };
    const Case cases[] = {
        {"moving, no target", false, false, false, 0.0f},
        {"on an object", true, false, false, 6.0f},
        {"at rest", false, true, false, 6.0f},
        {"moving, a target in sight", false, false, true, 6.0f},
    };
    for (const Case& c : cases)
    {
        pGrub->GetData().m_FlagsB = uint8_t(c.bStandsOnObject ? pGrub->GetData().m_FlagsB | kGrubB_StandingOnPayload
                                                              : pGrub->GetData().m_FlagsB & ~kGrubB_StandingOnPayload);
        pGrub->GetData().m_StandingOn =
            c.bStandsOnObject ? AvatarHandle(object.GetIdent(), m_pPhysics->GetKey(object.GetIdent())) : AvatarHandle();
        pGrub->GetAvatar().GetWork().m_uRestCounter = c.bAtRest ? kRestSteps : 0;
        AINodeScore s = {};
        float fTotal = 0.0f;
        m_pNodes->AddGrubSelectScore(AIWeights::kNormalLevel, s, fTotal, 1, c.bTargetInSight);
        EXPECT_EQ(s.GrubSelectScore, 6.0f) << c.pszName;
        EXPECT_EQ(fTotal, c.fTotal) << c.pszName;
    }
    pGrub->GetData().m_FlagsB = uint8_t(pGrub->GetData().m_FlagsB & ~kGrubB_StandingOnPayload);
    pGrub->GetData().m_StandingOn = AvatarHandle();
    EXPECT_EQ(catcher.Count(), 0u) << (catcher.Count() ? catcher.Reports()[0] : "");
    object.Destroy();
}

// A place from which a target comes into sight: the weight times the
// distance / 200, unless the node sees one already or none is found.
TEST_F(AINodeGrubTermsTest, ANewTargetInSightCountsByItsDistance)
{
    for (AINodeScore& w : m_aWeights)
        w.NewVisibleTargetScore = 10.0f;
    m_pNodes.reset();
    m_pNodes = std::make_unique<AINodeMan>(m_aWeights);
    struct Case
    {
        bool bNodeSees, bFound;
        float fDistance, fTerm;
    };
    const Case cases[] = {{false, true, 100.0f, 5.0f}, {true, true, 100.0f, 0.0f}, {false, false, 100.0f, 0.0f}};
    for (const Case& c : cases)
    {
        AINodeScore s = {};
        float fTotal = 0.0f;
        m_pNodes->AddNewVisibleTargetScore(AIWeights::kNormalLevel, s, fTotal, c.bNodeSees, c.bFound, c.fDistance);
        EXPECT_EQ(s.NewVisibleTargetScore, c.fTerm) << c.bNodeSees << c.bFound;
        EXPECT_EQ(fTotal, c.fTerm) << c.bNodeSees << c.bFound;
    }
}
} // namespace

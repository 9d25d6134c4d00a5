// The node terms that count the round's grubs (the probe's neighbour,
// teammates near a place, allies under cover for Doomsday), over the grub
// manager's test round: team 0 of two grubs (the first the active one),
// team 1 of one, one alliance per team, grubs 10 apart on y = 0.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <iterator>
#include <utility>
#include <vector>

#include "../Grubs/GrubManTestSupport.h"
#include "AITestSupport.h"
#include "grubs/AI/AINodeMan.h"
#include "grubs/AI/AIPathPlanner.h"
#include "grubs/AI/AIProcessor.h"
#include "grubs/AI/AIRisk.h"
#include "grubs/AI/AIShotMan.h"
#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubMan.h"
#include "grubs/Stats/BaseRoundStats.h"
#include "grubs/framework/EquipEnum.h"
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

namespace
{
// A planned utility weighed at its destination, with the round's grubs,
// team health and a wall between the places: the sight answers come from
// the shot search's targets, the item decides the extra terms, and the
// total is the sum of what the record holds.
class AIUtilityScoreTest : public AINodeGrubTermsTest
{
protected:
    void SetUp() override
    {
        AINodeGrubTermsTest::SetUp();
        for (AINodeScore& w : m_aWeights)
        {
            w.NewVisibleTargetScore = 8.0f;
            w.OverheadCoverScore = 3.0f;
            w.GrubSelectScore = 6.0f;
        }
        // One node store at a time: the old one goes before the new one
        // registers.
        m_pNodes.reset();
        m_pNodes = std::make_unique<AINodeMan>(m_aWeights);
        m_pNodes->SetGrubUnderTest(Grub_(0));
        const AIShotScore aShot[AIWeights::kNumLevels] = {};
        m_pShots = std::make_unique<AIShotMan>(aShot);
        m_pRound = QorNewTask<BaseRoundStats>();
        m_pRound->AddRef();
        m_pRound->SetTeamHealth(0, 150);
        m_pRound->SetTeamHealth(1, 100);
        // A wall over x 100..110 up to 100 high; a roof 20..30 above the
        // ground line over x 140..160.
        const int32_t nBottom = AITestLand::kHeight - 1;
        m_pLand = std::make_unique<AITestLand>();
        m_pLand->Build([&](int32_t c, int32_t r) {
            return (c >= 200 && c < 220 && r > nBottom - 200) ||
                   (c >= 280 && c < 320 && r > nBottom - 60 && r <= nBottom - 40);
        });
        // The grubs stand away from the places weighed (the probe there
        // finds no grub).
        for (int32_t g = 0; g < 3; ++g)
            Place(g, 600.0f + 20.0f * static_cast<float>(g), 0.0f);
        m_pShots->ClearTargets();
        m_pShots->AddTarget(Grub_(2), 200.0f, 10.0f);
    }
    void TearDown() override
    {
        m_pShots.reset();
        m_pRound->Release();
        m_pLand.reset();
        AINodeGrubTermsTest::TearDown();
    }
    AIShot Utility(int32_t EquipID, float fDestX, float fDestY)
    {
        AIShot s;
        s.Clear();
        s.EquipID = EquipID;
        s.m_Node = 0;
        s.m_afTargetPosition[0] = fDestX;
        s.m_afTargetPosition[1] = fDestY;
        return s;
    }
    static float Sum(const AINodeScore& r)
    {
        float f = 0.0f;
        for (uint32_t u = 0; u < sizeof(AINodeScore) / sizeof(float); ++u)
            f += r.Fields()[u];
        return f;
    }
    std::unique_ptr<AITestLand> m_pLand;
    std::unique_ptr<AIShotMan> m_pShots;
    BaseRoundStats* m_pRound = nullptr;
};

// A destination that brings the target into view counts by its distance,
// unless the node the grub leaves from sees it already; waiting (PassTurn)
// also weighs the cover over the destination.
TEST_F(AIUtilityScoreTest, APassedTurnWeighsTheTargetComingIntoViewAndTheCover)
{
    AssertCatcher catcher;
    struct Case
    {
        const char* pszName;
        float fNodeX, fDestX;
        float fNewTarget;
    };
    const float fDistance = std::sqrt(50.0f * 50.0f + 5.0f * 5.0f);
    const Case cases[] = {
        {"behind the wall to the open", 50.0f, 150.0f, 8.0f * fDistance / 200.0f},
        {"behind the wall to behind it", 50.0f, 80.0f, 0.0f},
        {"the node sees it already", 120.0f, 150.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        m_pNodes->Reset(c.fNodeX, 5.0f);
        AIShot s = Utility(kEquip_PassTurn, c.fDestX, 5.0f);
        m_pNodes->ScoreUtility(s);
        EXPECT_NEAR(s.m_UtilityScore.NewVisibleTargetScore, c.fNewTarget, 1e-4f) << c.pszName;
        EXPECT_FLOAT_EQ(s.m_UtilityScore.OverheadCoverScore, 3.0f * AIRisk::GetOverheadCover(c.fDestX, 5.0f))
            << c.pszName;
        EXPECT_NEAR(s.fTotalScore, Sum(s.m_UtilityScore), 1e-4f) << c.pszName;
        EXPECT_EQ(s.m_uCPUCharacter, AIWeights::kNormalLevel) << c.pszName;
    }
    // The roof covers the open destination, not the one behind the wall.
    EXPECT_GT(AIRisk::GetOverheadCover(150.0f, 5.0f), 0.0f);
    EXPECT_EQ(AIRisk::GetOverheadCover(80.0f, 5.0f), 0.0f);
    EXPECT_EQ(catcher.Count(), 0u) << (catcher.Count() ? catcher.Reports()[0] : "");
    // Other items leave the cover out.
    m_pNodes->Reset(50.0f, 5.0f);
    AIShot girder = Utility(kEquip_Girder, 150.0f, 5.0f);
    m_pNodes->ScoreUtility(girder);
    EXPECT_EQ(girder.m_UtilityScore.OverheadCoverScore, 0.0f);
    EXPECT_GT(girder.m_UtilityScore.NewVisibleTargetScore, 0.0f);
}

// Switching to a grub counts fully when a target is in view within 100 of
// where it stands; behind the wall or further away the grub is worth only
// what its state gives (here nothing: it is neither at rest nor on an
// object).
TEST_F(AIUtilityScoreTest, SwitchingToAGrubCountsFullyWithATargetCloseInView)
{
    AssertCatcher catcher;
    struct Case
    {
        const char* pszName;
        float fGrubX;
        float fTotal;
    };
    const Case cases[] = {
        {"in view at 50", 150.0f, 6.0f},
        {"behind the wall", 60.0f, 0.0f},
        {"in view at 150", 350.0f, 0.0f},
    };
    m_pNodes->Reset(20.0f, 5.0f);
    for (const Case& c : cases)
    {
        Place(1, c.fGrubX, 5.0f);
        Grub_(1)->GetAvatar().GetWork().m_uRestCounter = 0;
        AIShot s = Utility(kEquip_GrubSelect, 20.0f, 5.0f);
        s.m_pTargetGrub = Grub_(1);
        m_pNodes->ScoreUtility(s);
        EXPECT_EQ(s.m_UtilityScore.GrubSelectScore, 6.0f) << c.pszName;
        EXPECT_NEAR(s.fTotalScore, Sum(s.m_UtilityScore) - 6.0f + c.fTotal, 1e-4f) << c.pszName;
    }
    EXPECT_EQ(catcher.Count(), 0u) << (catcher.Count() ? catcher.Reports()[0] : "");
}

// A shot that comes with a total already, or a team without health, is
// reported (the scoring goes on).
TEST_F(AIUtilityScoreTest, AStaleTotalOrAnEmptyTeamIsReported)
{
    m_pNodes->Reset(50.0f, 5.0f);
    {
        AssertCatcher catcher;
        AIShot s = Utility(kEquip_PassTurn, 150.0f, 5.0f);
        s.fTotalScore = 1.0f;
        m_pNodes->ScoreUtility(s);
        EXPECT_TRUE(catcher.Saw("AINodeMan::ScoreUtility() - fTotalScore not reset!"));
    }
    {
        AssertCatcher catcher;
        m_pRound->SetTeamHealth(0, 0);
        AIShot s = Utility(kEquip_PassTurn, 150.0f, 5.0f);
        m_pNodes->ScoreUtility(s);
        EXPECT_TRUE(catcher.Saw("AINodeMan::ScoreUtility() - Team strength error!"));
    }
}

// The utility set-ups walk the node store one node a call, weigh each
// candidate where the grub ends up and file it; the turn's grub is grub 0.
class AIUtilitySetUpTest : public AIUtilityScoreTest
{
protected:
    void SetUp() override
    {
        AIUtilityScoreTest::SetUp();
        MakeCurrent(0, 0);
        m_pMan->SetCurrentGrub();
        ASSERT_EQ(m_pMan->GetCurrentGrub(), Grub_(0));
        m_pNodes->Reset(50.0f, 5.0f);
        m_pNodes->AddNode(150.0f, 5.0f, 0, 0, 0, false, false, false);
        ASSERT_EQ(m_pNodes->GetNumNodes(), 2u);
    }
};

TEST_F(AIUtilitySetUpTest, EachStayOrGirderCandidateIsANodeWeighedWhereTheGrubEndsUp)
{
    AssertCatcher catcher;
    struct Case
    {
        int32_t EquipID;
        bool bFromGrub;  // fired from where the grub stands, else from the node
        float fRaise;    // the firing position over the node
    };
    const Case cases[] = {{kEquip_PassTurn, true, 0.0f}, {kEquip_Doomsday, true, 0.0f}, {kEquip_Girder, false, 15.0f}};
    const float afNodeX[2] = {50.0f, 150.0f};
    for (const Case& c : cases)
    {
        m_pShots->ClearShots();
        for (uint32_t u = 0; u < 3; ++u)
        {
            const uint8_t uResult = u == 0 ? m_pShots->StartTests(c.EquipID) : m_pShots->StartNextTest(c.EquipID);
            if (u == 2)
            {
                EXPECT_EQ(uResult, 1u) << c.EquipID << ": the nodes are used up";
                break;
            }
            ASSERT_EQ(uResult, 0u) << c.EquipID << " node " << u;
            const AIShot& s = m_pShots->GetCurrentShot();
            EXPECT_EQ(s.EquipID, c.EquipID);
            EXPECT_EQ(s.m_Node, int32_t(u));
            EXPECT_FLOAT_EQ(s.m_afTargetPosition[0], afNodeX[u]) << c.EquipID;
            EXPECT_FLOAT_EQ(s.m_afTargetPosition[1], 5.0f) << c.EquipID;
            EXPECT_FLOAT_EQ(s.m_afFiringPosition[0], c.bFromGrub ? 600.0f : afNodeX[u]) << c.EquipID;
            EXPECT_FLOAT_EQ(s.m_afFiringPosition[1], c.bFromGrub ? 0.0f : 5.0f + c.fRaise) << c.EquipID;
            // Weighed by the utility scoring: its record makes the total.
            EXPECT_EQ(s.m_uCPUCharacter, AIWeights::kNormalLevel);
            if (c.EquipID != kEquip_Doomsday)
            {
                EXPECT_NEAR(s.fTotalScore, Sum(s.m_UtilityScore), 1e-4f) << c.EquipID;
            }
        }
    }
    // The last PassTurn (under the roof: cover counts) holds the first entry.
    m_pShots->ClearShots();
    m_pShots->StartTests(kEquip_PassTurn);
    m_pShots->StartNextTest(kEquip_PassTurn);
    ASSERT_EQ(m_pShots->GetNumGoodShots(), 1u);
    EXPECT_EQ(m_pShots->GetGoodShot(0).EquipID, kEquip_PassTurn);
    EXPECT_EQ(m_pShots->GetGoodShot(0).m_Node, 1);
    EXPECT_GT(m_pShots->GetGoodShot(0).fTotalScore, 0.0f);
    EXPECT_EQ(catcher.Count(), 0u) << (catcher.Count() ? catcher.Reports()[0] : "");
}

// Switching grub: each teammate that can play is a candidate, headed for
// the best node; a knocked-out or removed teammate is none.
TEST_F(AIUtilitySetUpTest, GrubSelectOffersEachTeammateThatCanPlay)
{
    AssertCatcher catcher;
    m_pNodes->SetNodeScore(0, 1.0f);
    m_pNodes->SetNodeScore(1, 2.0f);
    struct Case
    {
        const char* pszName;
        bool bKnockedOut, bInPlay;
        bool bOffered;
    };
    const Case cases[] = {
        {"teammate ready", false, true, true},
        {"teammate knocked out", true, true, false},
        {"teammate out of play", false, false, false},
    };
    for (const Case& c : cases)
    {
        Grub_(1)->SetKnockedOut(c.bKnockedOut);
        SetInPlay(1, c.bInPlay);
        uint8_t uResult = m_pShots->StartTests(kEquip_GrubSelect);
        if (c.bOffered)
        {
            ASSERT_EQ(uResult, 0u) << c.pszName;
            const AIShot& s = m_pShots->GetCurrentShot();
            EXPECT_EQ(s.m_pTargetGrub, Grub_(1)) << c.pszName;
            EXPECT_EQ(s.m_Node, 1) << c.pszName;
            EXPECT_FLOAT_EQ(s.m_afTargetPosition[0], 150.0f) << c.pszName;
            EXPECT_FLOAT_EQ(s.m_afFiringPosition[0], 600.0f) << c.pszName;
            EXPECT_EQ(s.m_UtilityScore.GrubSelectScore, 6.0f) << c.pszName;
            uResult = m_pShots->StartNextTest(kEquip_GrubSelect);
        }
        // Neither the grub itself nor the enemy is ever offered.
        EXPECT_EQ(uResult, 1u) << c.pszName;
        Grub_(1)->SetKnockedOut(false);
        SetInPlay(1, true);
    }
    EXPECT_EQ(catcher.Count(), 0u) << (catcher.Count() ? catcher.Reports()[0] : "");
}

// At a turn's start the team's grub best placed plays: the nearest with a
// target in clear sight within 100; else one that has come to rest; else
// the grub whose turn it is.
TEST_F(AIUtilitySetUpTest, TheTurnGoesToTheTeammateWithATargetCloseInSight)
{
    AssertCatcher catcher;
    struct Case
    {
        const char* pszName;
        float fTeammateX;
        bool bAtRest;
        int32_t nSlot;
    };
    const Case cases[] = {
        {"in sight at 50", 150.0f, false, 1},
        {"behind the wall, moving", 60.0f, false, 0},
        {"behind the wall, at rest", 60.0f, true, 1},
        {"in sight at 150, moving", 350.0f, false, 0},
        {"out of play", 150.0f, false, 0},
    };
    Place(0, 20.0f, 5.0f);
    for (const Case& c : cases)
    {
        Place(1, c.fTeammateX, 5.0f);
        Grub_(1)->GetAvatar().GetWork().m_uRestCounter = c.bAtRest ? 1000u : 0u;
        const bool bOut = std::string(c.pszName) == "out of play";
        if (bOut)
            m_pTeams->SetGrubAlive(0, 1, false);
        EXPECT_EQ(AIProcessor::FindBestGrubSlot(Grub_(0), 0), c.nSlot) << c.pszName;
        if (bOut)
            m_pTeams->SetGrubAlive(0, 1, true);
    }
    EXPECT_EQ(catcher.Count(), 0u) << (catcher.Count() ? catcher.Reports()[0] : "");
}

// A route (rope, jet pack) is planned only for a place worth a good shot,
// step by step, and filed once the planner has built it.
TEST_F(AIUtilitySetUpTest, ARouteIsPlannedOnlyForAPlaceWorthItAndFiledWhenBuilt)
{
    struct Planner : public AIPathPlanner
    {
        bool bReachable = true, bFound = true, bBuilt = true;
        uint32_t uSteps = 3, uStarted = 0, uStepped = 0;
        bool Start(float, float, float, float) override
        {
            ++uStarted;
            return bReachable;
        }
        bool Step(bool* pbFound) override
        {
            *pbFound = bFound;
            return ++uStepped >= uSteps;
        }
        bool BuildPath() override { return bBuilt; }
    };
    struct Case
    {
        const char* pszName;
        float fDestX;          // 150: a target comes into view (worth 2); 80: nothing
        bool bReachable, bFound, bBuilt;
        uint32_t uStarted, uStepped;
        bool bFiled;
    };
    const Case cases[] = {
        {"worth it, built", 150.0f, true, true, true, 1, 3, true},
        {"worth nothing", 80.0f, true, true, true, 0, 0, false},
        {"nothing to plan", 150.0f, false, true, true, 1, 0, false},
        {"not found", 150.0f, true, false, true, 1, 3, false},
        {"found, not built", 150.0f, true, true, false, 1, 3, false},
    };
    for (const Case& c : cases)
    {
        m_pShots->ClearShots();
        Planner planner;
        planner.bReachable = c.bReachable;
        planner.bFound = c.bFound;
        planner.bBuilt = c.bBuilt;
        AIShot& s = m_pShots->GetCurrentShot();
        s = Utility(kEquip_JetPack, c.fDestX, 5.0f);
        s.m_afFiringPosition[0] = 50.0f;
        s.m_afFiringPosition[1] = 5.0f;
        m_pShots->BeginPlannerTest();
        std::vector<uint8_t> results;
        for (uint32_t u = 0; u < 10; ++u)
        {
            results.push_back(m_pShots->UpdatePlannerTest(&planner));
            if (results.back() == 1)
                break;
        }
        EXPECT_EQ(results.back(), 1u) << c.pszName;
        EXPECT_EQ(planner.uStarted, c.uStarted) << c.pszName;
        EXPECT_EQ(planner.uStepped, c.uStepped) << c.pszName;
        EXPECT_EQ(s.m_uPlannerSteps, c.uStepped) << c.pszName;
        EXPECT_EQ(m_pShots->GetBestBadShot().EquipID == kEquip_JetPack, c.bFiled) << c.pszName;
    }
}

// After the shot the quick retreat weighs the blast: staying on a node in
// its reach costs, and the gain tells the grub to walk away at once.
TEST_F(AIUtilitySetUpTest, TheQuickRetreatsGainIsBelowZeroOnlyInTheBlastsReach)
{
    AssertCatcher catcher;
    for (AINodeScore& w : m_aWeights)
        w.ExplosionRiskScore = -7.0f;
    m_pNodes.reset();
    m_pNodes = std::make_unique<AINodeMan>(m_aWeights);
    m_pNodes->SetGrubUnderTest(Grub_(0));
    struct Case
    {
        const char* pszName;
        float fEndX;
        bool bExplosive;
        bool bLeave;
    };
    const Case cases[] = {
        {"lands by the grub", 60.0f, true, true},
        {"lands far off", 400.0f, true, false},
        {"does not explode", 60.0f, false, false},
    };
    for (const Case& c : cases)
    {
        m_pNodes->Reset(50.0f, 5.0f);
        AISelectedShot shot;
        shot.m_nEquip = kEquip_Bazooka;
        shot.m_fEndX = c.fEndX;
        shot.m_fEndY = 5.0f;
        shot.m_fFirstScore = 10.0f;
        shot.m_fExpRange = 30.0f;
        shot.m_bExplosive = c.bExplosive;
        m_pNodes->SetSelectedShot(&shot);
        m_pNodes->ScoreNodesForDanger();
        float fDanger = 0.0f, fWater = 0.0f;
        m_pNodes->GetRetreatGains(&fDanger, &fWater);
        EXPECT_EQ(fDanger < 0.0f || fWater < 0.0f, c.bLeave) << c.pszName;
        EXPECT_FLOAT_EQ(fDanger, m_pNodes->GetNode(0)->m_Utility.ExplosionRiskScore +
                                     m_pNodes->GetNode(0)->m_Utility.GrenadeTrapRiskScore)
            << c.pszName;
    }
    m_pNodes->SetSelectedShot(nullptr);
    EXPECT_EQ(catcher.Count(), 0u) << (catcher.Count() ? catcher.Reports()[0] : "");
}

// A grub the shot pushes is followed to where its fall ends: an enemy that
// drops counts by the height it lost, a friend's drop costs by the teams'
// strengths, a surrendered team's grub counts for nothing.
TEST_F(AIUtilitySetUpTest, APushedGrubCountsByTheHeightItFalls)
{
    AssertCatcher catcher;
    AIShotScore aWeights[AIWeights::kNumLevels] = {};
    for (AIShotScore& w : aWeights)
    {
        w.DropEnemyDownBonus = 2.0f;
        w.FriendlyGrubPenalty = -1.0f;
    }
    m_pShots.reset();
    m_pShots = std::make_unique<AIShotMan>(aWeights);
    struct Case
    {
        const char* pszName;
        int32_t nGrub;
        float y0, y1;
        bool bSurrendered;
        float fBlasted;
    };
    const Case cases[] = {
        {"enemy dropped 100", 2, 100.0f, 0.0f, false, 4.0f},
        {"enemy thrown up", 2, 0.0f, 30.0f, false, 0.0f},
        {"friend dropped 100", 1, 100.0f, 0.0f, false, (100.0f / 150.0f) * -1.0f * 4.0f},
        {"enemy of a surrendered team", 2, 100.0f, 0.0f, true, 0.0f},
    };
    for (const Case& c : cases)
    {
        if (c.bSurrendered)
            m_pTeams->Surrender(1);
        m_pShots->GetSimData().Reset();
        AIShot& s = m_pShots->GetCurrentShot();
        s.Clear();
        s.EquipID = kEquip_Bazooka;
        s.m_afFiringPosition[0] = 600.0f;
        s.m_afEndPosition[0] = 500.0f;
        s.m_afTargetPosition[0] = 500.0f;
        AIShotMan::SimRecord& r = m_pShots->GetSimData();
        r.m_pBlastedGrub = Grub_(c.nGrub);
        r.m_afBlastStart[0] = r.m_afBlastEnd[0] = 400.0f;
        r.m_afBlastStart[1] = c.y0;
        r.m_afBlastEnd[1] = c.y1;
        m_pShots->ScoreWeapon(true);
        EXPECT_NEAR(s.WeaponScoreDetails.BlastedGrubTotal, c.fBlasted, 1e-4f) << c.pszName;
        EXPECT_EQ(s.WeaponScoreDetails.FriendlyHits, c.nGrub == 1 ? 1u : 0u) << c.pszName;
    }
    EXPECT_EQ(catcher.Count(), 0u) << (catcher.Count() ? catcher.Reports()[0] : "");
}

// A strike called in from above is kept only when what it did reached an
// enemy: bombs that met a cavern's roof, or fell where only a friend
// stood, are not filed even though the geometry of the drop scores (the
// air strike's aim term alone once made it the turn's pick in caverns,
// where it never did any harm). The same blast on an enemy is kept.
TEST_F(AIUtilitySetUpTest, AStrikeIsFiledOnlyWhenItReachesAnEnemy)
{
    AssertCatcher catcher;
    struct Case
    {
        int32_t EquipID;
        int32_t nHitGrub; // -1: nothing reached
        bool bFiled;
    };
    const Case cases[] = {
        {kEquip_AirStrike, -1, false},   {kEquip_AirStrike, 1, false},    {kEquip_AirStrike, 2, true},
        {kEquip_NapalmStrike, -1, false}, {kEquip_NapalmStrike, 2, true}, {kEquip_BunkerBuster, -1, false},
        {kEquip_LightningStrike, 2, true}, {kEquip_Bazooka, -1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(EquipEnum::GetEquipName(c.EquipID)) + " " + std::to_string(c.nHitGrub));
        m_pShots->ClearShots();
        m_pShots->GetSimData().Reset();
        AIShot& s = m_pShots->GetCurrentShot();
        s.Clear();
        s.EquipID = c.EquipID;
        s.m_afFiringPosition[0] = 50.0f;
        s.m_afFiringPosition[1] = 5.0f;
        // Where it came down: in the wall, by the target, which the aim
        // term counts (a bazooka's shell digging towards a target it cannot
        // reach yet is a shot worth a turn).
        s.m_afTargetPosition[0] = 108.0f;
        s.m_afTargetPosition[1] = 20.0f;
        s.m_afEndPosition[0] = 105.0f;
        s.m_afEndPosition[1] = 20.0f;
        if (c.nHitGrub >= 0)
            m_pShots->GetSimData().AddHit(Grub_(c.nHitGrub), 20.0f, 0.0f, 30.0f, 20.0f);
        m_pShots->ScoreWeapon(false);
        EXPECT_EQ(!m_pShots->HasNoShot(), c.bFiled) << s.fTotalScore;
    }
    EXPECT_EQ(catcher.Count(), 0u) << (catcher.Count() ? catcher.Reports()[0] : "");
}

// A teleport may not land the grub inside anything: a place where another
// grub stands is refused, a free one taken, and the grub stays where it is.
TEST_F(AIUtilitySetUpTest, ATeleportIntoAnotherGrubIsRefused)
{
    AssertCatcher catcher;
    Place(0, 20.0f, 50.0f);
    Place(2, 300.0f, 50.0f);
    EXPECT_TRUE(m_pShots->CanTeleportTo(450.0f, 53.0f));
    EXPECT_FALSE(m_pShots->CanTeleportTo(300.0f, 53.0f));
    float x = 0.0f, y = 0.0f, z = 0.0f;
    Grub_(0)->GetPosition(x, y, z);
    EXPECT_FLOAT_EQ(x, 20.0f);
    EXPECT_FLOAT_EQ(y, 50.0f);
    EXPECT_EQ(catcher.Count(), 0u) << (catcher.Count() ? catcher.Reports()[0] : "");
}

// Plugging the hole is weighed only when the grub cannot get out of the
// water on foot, and only the first (node, facing) pair whose plug fits.
TEST_F(AIUtilitySetUpTest, PlugHoleIsTriedUnderWaterOnlyAndFiledOnce)
{
    struct Fits : public PayloadDropHooks
    {
        std::vector<bool> answers;
        std::vector<int32_t> facings;
        bool GetPayloadCollision(int32_t EquipID, PayloadDrop& rDrop, float, float) override
        {
            EXPECT_EQ(EquipID, kEquip_PlugHole);
            facings.push_back(rDrop.m_Facing);
            const bool b = facings.size() <= answers.size() && answers[facings.size() - 1];
            return b;
        }
    } hooks;
    PayloadDropHooks* pOld = PayloadSeam::SetHooks(&hooks);
    hooks.answers = {false, true, true};
    // A dry node: nothing is asked.
    m_pNodes->SetNodeIsUnderwater(0, true);
    EXPECT_EQ(m_pShots->StartTests(kEquip_PlugHole), 1u);
    EXPECT_TRUE(hooks.facings.empty());
    // Every node under water: node 0 facing left does not fit, facing right
    // does and is the item's one candidate.
    m_pNodes->SetNodeIsUnderwater(1, true);
    EXPECT_EQ(m_pShots->StartTests(kEquip_PlugHole), 0u);
    EXPECT_EQ(m_pShots->StartNextTest(kEquip_PlugHole), 1u);
    ASSERT_EQ(hooks.facings.size(), 2u);
    EXPECT_EQ(hooks.facings[0], 0);
    EXPECT_EQ(hooks.facings[1], 1);
    const AIShot& s = m_pShots->GetCurrentShot();
    EXPECT_EQ(s.EquipID, kEquip_PlugHole);
    EXPECT_EQ(s.m_Facing, 1u);
    EXPECT_EQ(s.m_Node, 0);
    EXPECT_EQ(s.m_uCPUCharacter, AIWeights::kNormalLevel);
    PayloadSeam::SetHooks(pOld);
}

// A monolith crushes every grub standing strictly within its blast's reach
// + 50 of the column, friends and the thrower too, in the round's order,
// with the blast's shock and no push.
TEST_F(AIUtilitySetUpTest, TheMonolithHitsEveryGrubStrictlyInsideItsReachOfTheColumn)
{
    AssertCatcher catcher;
    struct Case
    {
        float afX[3];               // grubs 0 (the thrower), 1 (its teammate), 2 (the enemy)
        float fColumn, fRange;
        std::vector<int32_t> hit;   // grub indices, in hit order
    };
    const Case cases[] = {
        {{100.0f, 200.0f, 300.0f}, 300.0f, 40.0f, {2}},
        {{100.0f, 211.0f, 300.0f}, 300.0f, 40.0f, {1, 2}},  // 89 away: inside
        {{100.0f, 210.0f, 390.0f}, 300.0f, 40.0f, {}},      // exactly 90 either side: outside
        {{230.0f, 260.0f, 300.0f}, 300.0f, 10.0f, {1, 2}},  // 70 away: outside a reach of 60
        {{280.0f, 320.0f, 300.0f}, 300.0f, 0.0f, {0, 1, 2}},
    };
    for (const Case& c : cases)
    {
        for (int32_t g = 0; g < 3; ++g)
            Place(g, c.afX[g], 0.0f);
        m_pShots->GetSimData().Reset();
        m_pShots->FillMonolithHits(c.fColumn, c.fRange, 25.0f);
        std::vector<int32_t> hit;
        for (const AIShotMan::Hit& h : m_pShots->GetSimData().m_aHits)
        {
            if (!h.m_pEntity)
                break;
            for (int32_t g = 0; g < 3; ++g)
                if (h.m_pEntity == Grub_(g))
                    hit.push_back(g);
            EXPECT_EQ(h.m_fDamage, 25.0f);
            EXPECT_EQ(h.m_afPush[0], 0.0f);
            EXPECT_EQ(h.m_afPush[1], 0.0f);
        }
        EXPECT_EQ(hit, c.hit) << c.afX[0] << " " << c.afX[1] << " " << c.afX[2];
    }
    EXPECT_EQ(catcher.Count(), 0u) << (catcher.Count() ? catcher.Reports()[0] : "");
}

// Kamikaze and the flame orb go for the first target level with the node
// (strictly within 10 up or down) on the side tried, left then right, node
// after node.
TEST_F(AIUtilitySetUpTest, CloseRangeItemsTakeTheFirstTargetLevelWithTheNodeOnEachSide)
{
    AssertCatcher catcher;
    m_pShots->ClearTargets();
    m_pShots->AddTarget(nullptr, 20.0f, 14.0f);   // left of node 0, 9 up
    m_pShots->AddTarget(nullptr, 90.0f, 15.0f);   // right of node 0, exactly 10 up: too high
    m_pShots->AddTarget(nullptr, 120.0f, -4.0f);  // right of node 0, left of node 1, 9 down
    m_pShots->AddTarget(nullptr, 30.0f, 5.0f);    // left of both, level
    struct Expect
    {
        int32_t nNode;
        uint32_t uFacing;
        float fTargetX;
    };
    // Node 0 (50, 5): left finds 20 (first in list order), right finds 120.
    // Node 1 (150, 5): left finds 20 again, right finds nothing.
    const Expect expected[] = {{0, 0, 20.0f}, {0, 1, 120.0f}, {1, 0, 20.0f}};
    for (const int32_t EquipID : {kEquip_Kamikaze, kEquip_FlameOrb})
    {
        // The set-up itself (this bed has no pools to fly the payloads in),
        // from the cursors an item's tests start with.
        m_pShots->StartTests(kEquip_Nothing);
        const uint8_t bBlast = EquipID == kEquip_FlameOrb ? 1 : 0;
        size_t n = 0;
        for (uint8_t u = m_pShots->SetUpCloseRangeTest(EquipID, bBlast); u == 0 && n < 10;
             u = m_pShots->SetUpCloseRangeTest(EquipID, bBlast), ++n)
        {
            ASSERT_LT(n, std::size(expected)) << EquipID;
            const AIShot& s = m_pShots->GetCurrentShot();
            EXPECT_EQ(s.EquipID, EquipID);
            EXPECT_EQ(s.m_Node, expected[n].nNode) << n;
            EXPECT_EQ(s.m_Facing, expected[n].uFacing) << n;
            EXPECT_EQ(s.m_afTargetPosition[0], expected[n].fTargetX) << n;
            EXPECT_EQ(s.m_bBlast, EquipID == kEquip_FlameOrb ? 1u : 0u);
        }
        EXPECT_EQ(n, std::size(expected)) << EquipID;
    }
}

// Animals set off from every third node, facing left and then right.
TEST_F(AIUtilitySetUpTest, AnimalsSetOffFromEveryThirdNodeBothWays)
{
    AssertCatcher catcher;
    for (int32_t i = 2; i < 8; ++i)
        m_pNodes->AddNode(50.0f + 100.0f * static_cast<float>(i), 5.0f, 0, 0, 0, false, false, false);
    ASSERT_EQ(m_pNodes->GetNumNodes(), 8u);
    for (const int32_t EquipID : {kEquip_Yak, kEquip_RagingBison})
    {
        std::vector<std::pair<int32_t, uint32_t>> tried;
        m_pShots->StartTests(kEquip_Nothing);
        for (uint8_t u = m_pShots->SetUpAnimalTest(EquipID); u == 0 && tried.size() < 20;
             u = m_pShots->SetUpAnimalTest(EquipID))
        {
            const AIShot& s = m_pShots->GetCurrentShot();
            tried.emplace_back(s.m_Node, s.m_Facing);
            EXPECT_EQ(s.m_afFiringPosition[0], 50.0f + 100.0f * static_cast<float>(s.m_Node));
            EXPECT_EQ(s.fPower, 0.0f);
            EXPECT_EQ(s.fAimAngle, 0.0f);
        }
        const std::vector<std::pair<int32_t, uint32_t>> expected = {{0, 0}, {0, 1}, {3, 0}, {3, 1}, {6, 0}, {6, 1}};
        EXPECT_EQ(tried, expected) << EquipID;
    }
}

// A strike is called on each target from one side and then the other; a
// water strike only on a target in a hollow it can fill, the others
// passing without a test.
TEST_F(AIUtilitySetUpTest, StrikesComeFromEitherSideOfEachTarget)
{
    AssertCatcher catcher;
    m_pShots->ClearTargets();
    m_pShots->AddTarget(Grub_(2), 300.0f, 10.0f);
    m_pShots->AddTarget(nullptr, 400.0f, 20.0f);
    m_pShots->SetTargetMarked(1, true);
    using C = AIShotMan::eCandidate;
    struct Step
    {
        C e;
        float fTargetX;
        uint32_t uDirection;
    };
    struct Case
    {
        int32_t EquipID;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {kEquip_AirStrike,
         {{C::kCandidate, 300.0f, 0}, {C::kCandidate, 300.0f, 1}, {C::kCandidate, 400.0f, 0},
          {C::kCandidate, 400.0f, 1}, {C::kNoMore, 0.0f, 0}}},
        {kEquip_WaterStrike,
         {{C::kSkip, 0.0f, 0}, {C::kSkip, 0.0f, 0}, {C::kCandidate, 400.0f, 0}, {C::kCandidate, 400.0f, 1},
          {C::kNoMore, 0.0f, 0}}},
    };
    for (const Case& c : cases)
    {
        // The cursors as an item's tests start them.
        m_pShots->StartTests(kEquip_Nothing);
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            const Step& st = c.steps[i];
            ASSERT_EQ(m_pShots->NextStrikeCandidate(c.EquipID), st.e) << c.EquipID << " step " << i;
            if (st.e != C::kCandidate)
                continue;
            const AIShot& s = m_pShots->GetCurrentShot();
            EXPECT_EQ(s.EquipID, c.EquipID);
            EXPECT_EQ(s.m_afTargetPosition[0], st.fTargetX) << i;
            EXPECT_EQ(s.m_uStrikeDirection, st.uDirection) << i;
            EXPECT_EQ(s.m_Node, 0);
            EXPECT_EQ(s.m_afFiringPosition[0], 50.0f);
        }
    }
    EXPECT_EQ(catcher.Count(), 0u) << (catcher.Count() ? catcher.Reports()[0] : "");
}
} // namespace

// The lightning strike and the bomber bird walk the round's grubs, each from
// one side and then the other: the bolt only comes down on an enemy, or a
// friend lying dead, under open sky (above the water), 1 above where it
// stands; the bird goes for every enemy. Each candidate is weighed at once
// from node 0.
TEST_F(AIUtilitySetUpTest, TheBoltAndTheBirdGoForTheRoundsGrubsFromEitherSide)
{
    AssertCatcher catcher;
    struct Case
    {
        const char* pszName;
        float fEnemyX;   // grub 2's place; 150 is under the roof
        bool bFriendDead; // grub 1, the thrower's teammate
        std::vector<int32_t> bolt, bird; // the grubs tried, each twice
    };
    const Case cases[] = {
        {"the enemy in the open", 640.0f, false, {2}, {2}},
        {"a friend lying dead is struck too", 640.0f, true, {1, 2}, {2}},
        {"no bolt comes through the roof", 150.0f, false, {}, {2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        Place(1, 620.0f, 5.0f);
        Place(2, c.fEnemyX, 5.0f);
        Grub_(1)->GetData().m_State = c.bFriendDead ? kGrubState_Dead : kGrubState_Stable;
        for (const bool bBird : {false, true})
        {
            const int32_t EquipID = bBird ? kEquip_BomberBird : kEquip_LightningStrike;
            std::vector<std::pair<int32_t, uint32_t>> tried;
            for (uint8_t u = m_pShots->StartTests(EquipID); u == 0; u = m_pShots->StartNextTest(EquipID))
            {
                const AIShot& s = m_pShots->GetCurrentShot();
                EXPECT_EQ(s.EquipID, EquipID);
                EXPECT_EQ(s.m_Node, 0);
                EXPECT_EQ(s.m_afFiringPosition[0], 50.0f);
                int32_t nGrub = -1;
                for (int32_t g = 0; g < 3; ++g)
                    if (s.m_pTargetGrub == Grub_(g))
                        nGrub = g;
                ASSERT_GE(nGrub, 0);
                const XVector2f v = Grub_(nGrub)->GetAvatar().GetPosition();
                EXPECT_EQ(s.m_afTargetPosition[0], v.x);
                EXPECT_EQ(s.m_afTargetPosition[1], bBird ? v.y : v.y + 1.0f);
                tried.emplace_back(nGrub, s.m_uStrikeDirection);
                ASSERT_LT(tried.size(), 10u);
            }
            std::vector<std::pair<int32_t, uint32_t>> expected;
            for (int32_t g : bBird ? c.bird : c.bolt)
                expected.insert(expected.end(), {{g, 0u}, {g, 1u}});
            EXPECT_EQ(tried, expected) << EquipEnum::GetEquipName(EquipID);
        }
    }
    Grub_(1)->GetData().m_State = kGrubState_Stable;
}

// The drill digs (duration / 33 / (speed + 1)) steps of 0.3 of its hole.
TEST(AIDrill, TheDepthADrillReachesFollowsItsDurationSpeedAndHole)
{
    struct Case
    {
        uint32_t uDuration, uSpeed;
        float fRadius, fDepth;
    };
    const Case cases[] = {{3000, 2, 10.0f, 90.0f}, {3000, 0, 10.0f, 270.0f}, {32, 2, 10.0f, 0.0f}, {3300, 1, 5.0f, 75.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(AIShotMan::GetDrillDepth(c.uDuration, c.uSpeed, c.fRadius), c.fDepth) << c.uDuration;
}


// The shot search's arithmetic and bookkeeping: the launch power that
// reaches a target, aiming straight at one, where candidate shots are
// filed, which one is played, the character's power error and the chance
// to stop searching early.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "grubs/AI/AICommands.h"
#include "grubs/AI/AIEquipPriorityList.h"
#include "grubs/AI/AINodeMan.h"
#include "grubs/AI/AIShotMan.h"
#include "support/AssertCatcher.h"

namespace
{
AIShot MakeShot(int32_t EquipID, float fScore)
{
    AIShot s;
    s.Clear();
    s.EquipID = EquipID;
    s.fTotalScore = fScore;
    s.m_uShotNumber = AIShotMan::NextShotNumber();
    return s;
}

// Every level with the same weights, those given set.
struct Weights
{
    AIShotScore a[AIWeights::kNumLevels] = {};
    Weights& Set(float AIShotScore::*pField, float f)
    {
        for (AIShotScore& r : a)
            r.*pField = f;
        return *this;
    }
};
} // namespace

TEST(AIShotManSolve, FindsThePowerThatReachesTheTargetOrRefuses)
{
    struct Case
    {
        float fAngle, dx, dy, fWind, fMax;
        bool bSolved;
        float fPower;
    };
    // Gravity -300, facing right, power range 0 .. Max.
    const Case cases[] = {
        {45.0f, 300.0f, 0.0f, 0.0f, 600.0f, true, 0.5f},
        {30.0f, 300.0f, 0.0f, 0.0f, 600.0f, true, 0.53728f},
        {60.0f, 300.0f, 0.0f, 0.0f, 600.0f, true, 0.53728f},
        {45.0f, 300.0f, 100.0f, 0.0f, 600.0f, true, 0.61237f},
        {45.0f, 300.0f, 0.0f, 75.0f, 600.0f, true, 0.44721f},
        {-30.0f, 100.0f, -300.0f, 0.0f, 600.0f, true, 0.36255f},
        {45.0f, -300.0f, 0.0f, 0.0f, 600.0f, false, 0.0f}, // the time squared is negative
        {45.0f, 300.0f, 0.0f, 0.0f, 250.0f, false, 0.0f},  // needs 300
        // Straight up, carried across by the wind alone: t = 2 s, and
        // from 300 below the target vy = (300 + 600) / 2 = 450.
        {0.0f, 300.0f, 300.0f, 150.0f, 600.0f, true, 0.75f},
        {0.0f, 300.0f, 0.0f, 0.0f, 600.0f, false, 0.0f}, // no wind, no flight time
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.fAngle << " (" << c.dx << ", " << c.dy << ") W " << c.fWind);
        AIShot s = MakeShot(kEquip_Bazooka, 0.0f);
        s.m_Facing = 1;
        s.fAimAngle = c.fAngle;
        s.m_afFiringPosition[0] = 100.0f;
        s.m_afFiringPosition[1] = 200.0f;
        s.m_afTargetPosition[0] = 100.0f + c.dx;
        s.m_afTargetPosition[1] = 200.0f + c.dy;
        AIShotMan::Ballistics B;
        B.m_fGravity = -300.0f;
        B.m_fWind = c.fWind;
        B.m_fMinPower = 0.0f;
        B.m_fMaxPower = c.fMax;
        EXPECT_EQ(AIShotMan::SolveShotPower(B, s), c.bSolved);
        if (c.bSolved)
        {
            EXPECT_NEAR(s.fPower, c.fPower, 0.01f);
        }
    }
}

TEST(AIShotManSolve, TurnsTheShotRoundWhenTheSolutionFliesTheOtherWay)
{
    // Aimed 45 degrees up to the right at a target far below on the left:
    // the speed along that line is negative, so the shot fires down to the
    // left along the same line (facing left, the angle below the
    // horizontal).
    AIShot s = MakeShot(kEquip_Bazooka, 0.0f);
    s.m_Facing = 1;
    s.fAimAngle = 45.0f;
    s.m_afTargetPosition[0] = -100.0f;
    s.m_afTargetPosition[1] = -500.0f;
    AIShotMan::Ballistics B;
    B.m_fGravity = -300.0f;
    B.m_fMaxPower = 600.0f;
    ASSERT_TRUE(AIShotMan::SolveShotPower(B, s));
    EXPECT_EQ(s.m_Facing, 0u);
    EXPECT_FLOAT_EQ(s.fAimAngle, -45.0f);
    EXPECT_NEAR(s.fPower * 600.0f, 86.6f, 0.5f);
}

TEST(AIShotManAim, AimsStraightAtTheTarget)
{
    struct Case
    {
        float dx, dy, fAngle;
        uint32_t uFacing;
    };
    const Case cases[] = {
        {100.0f, 100.0f, 45.0f, 1},   {100.0f, 0.0f, 90.0f, 1},    {100.0f, -100.0f, -135.0f, 1},
        {-100.0f, 100.0f, -45.0f, 0}, {-100.0f, -100.0f, 135.0f, 0}, {0.0f, 100.0f, 0.0f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "(" << c.dx << ", " << c.dy << ")");
        AIShot s = MakeShot(kEquip_Shotgun, 0.0f);
        s.m_afFiringPosition[0] = 50.0f;
        s.m_afFiringPosition[1] = 50.0f;
        s.m_afTargetPosition[0] = 50.0f + c.dx;
        s.m_afTargetPosition[1] = 50.0f + c.dy;
        AIShotMan::AimDirect(s, 0.0f, 180.0f);
        EXPECT_NEAR(s.fAimAngle, c.fAngle, 0.001f);
        EXPECT_EQ(s.m_Facing, c.uFacing);
    }
    // Within the wedge by the angle's size, whatever its sign.
    AIShot s = MakeShot(kEquip_Shotgun, 0.0f);
    s.m_afTargetPosition[0] = 100.0f;
    s.m_afTargetPosition[1] = -100.0f;
    EXPECT_FALSE(AIShotMan::AimDirect(s, 0.0f, 120.0f));
    EXPECT_TRUE(AIShotMan::AimDirect(s, 0.0f, 135.0f));
    EXPECT_FALSE(AIShotMan::AimDirect(s, 140.0f, 180.0f));
}

class AIShotManFiling : public ::testing::Test
{
protected:
    AIShotManFiling() : m_Shots(Weights().a) {}
    AIShotMan m_Shots;
};

TEST_F(AIShotManFiling, KeepsGoodBadAndSacrificialShotsApart)
{
    // Exactly 5 is bad, above it good; a bad shot of 0 or less is not kept.
    EXPECT_TRUE(m_Shots.RecordShot(MakeShot(kEquip_Bazooka, 5.0f)));
    EXPECT_EQ(m_Shots.GetNumGoodShots(), 0u);
    EXPECT_FLOAT_EQ(m_Shots.GetBestBadShot().fTotalScore, 5.0f);
    EXPECT_FALSE(m_Shots.RecordShot(MakeShot(kEquip_Bazooka, 4.0f)));
    EXPECT_FALSE(m_Shots.RecordShot(MakeShot(kEquip_Grenade, 0.0f)));
    EXPECT_TRUE(m_Shots.RecordShot(MakeShot(kEquip_Bazooka, 5.01f)));
    EXPECT_EQ(m_Shots.GetNumGoodShots(), 1u);

    // A shotgun's second shot is kept as the fall-back even at 0, but only
    // in the second-shot phase.
    m_Shots.ClearShots();
    EXPECT_FALSE(m_Shots.RecordShot(MakeShot(kEquip_Shotgun, 0.0f)));
    m_Shots.SetShotPhase(AIShotMan::kSecondShot);
    EXPECT_TRUE(m_Shots.RecordShot(MakeShot(kEquip_Shotgun, 0.0f)));
    EXPECT_EQ(m_Shots.GetBestBadShot().EquipID, kEquip_Shotgun);
    m_Shots.SetShotPhase(AIShotMan::kFirstShot);

    // A shot that hurts friends badly is set aside as the sacrificial one,
    // never among the good shots; a milder friendly hit is a good shot.
    m_Shots.ClearShots();
    AIShot Sacrifice = MakeShot(kEquip_Grenade, 40.0f);
    Sacrifice.WeaponScoreDetails.FriendlyHits = 1;
    Sacrifice.WeaponScoreDetails.FriendlyGrubPenalty = -25.0f;
    EXPECT_TRUE(m_Shots.RecordShot(Sacrifice));
    EXPECT_EQ(m_Shots.GetNumGoodShots(), 0u);
    EXPECT_EQ(m_Shots.GetBestSacrificialShot().m_uShotNumber, Sacrifice.m_uShotNumber);
    AIShot Mild = Sacrifice;
    Mild.WeaponScoreDetails.FriendlyGrubPenalty = -20.0f;
    EXPECT_TRUE(m_Shots.RecordShot(Mild));
    EXPECT_EQ(m_Shots.GetNumGoodShots(), 1u);
}

TEST_F(AIShotManFiling, PassTurnOnlyTakesTheFirstEntry)
{
    AIShot Pass = MakeShot(kEquip_PassTurn, 1.0f); // a low score is no bad shot for it
    EXPECT_TRUE(m_Shots.RecordShot(Pass));
    EXPECT_EQ(m_Shots.GetNumGoodShots(), 1u);
    EXPECT_EQ(m_Shots.GetGoodShot(0).EquipID, kEquip_PassTurn);
    EXPECT_TRUE(m_Shots.RecordShot(MakeShot(kEquip_PassTurn, 2.0f)));
    EXPECT_FALSE(m_Shots.RecordShot(MakeShot(kEquip_PassTurn, 1.5f)));
    EXPECT_EQ(m_Shots.GetNumGoodShots(), 1u);
    EXPECT_FLOAT_EQ(m_Shots.GetGoodShot(0).fTotalScore, 2.0f);

    // Once a weapon holds the first entry, passing is not filed at all.
    m_Shots.ClearShots();
    EXPECT_TRUE(m_Shots.RecordShot(MakeShot(kEquip_Bazooka, 30.0f)));
    EXPECT_FALSE(m_Shots.RecordShot(MakeShot(kEquip_PassTurn, 100.0f)));
    EXPECT_EQ(m_Shots.GetGoodShot(0).EquipID, kEquip_Bazooka);
}

TEST_F(AIShotManFiling, AFullTableReplacesItsWorstOnlyWithABetterShot)
{
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(m_Shots.RecordShot(MakeShot(kEquip_Bazooka, 20.0f + float((i * 7) % 10))));
    ASSERT_EQ(m_Shots.GetNumGoodShots(), 10u);
    EXPECT_FLOAT_EQ(m_Shots.GetLowestGoodScore(), 20.0f);
    EXPECT_FLOAT_EQ(m_Shots.GetGoodShot(m_Shots.GetBestIndex()).fTotalScore, 29.0f);
    EXPECT_FALSE(m_Shots.RecordShot(MakeShot(kEquip_Grenade, 20.0f)));
    EXPECT_TRUE(m_Shots.RecordShot(MakeShot(kEquip_Grenade, 20.5f)));
    EXPECT_EQ(m_Shots.GetNumGoodShots(), 10u);
    EXPECT_FLOAT_EQ(m_Shots.GetLowestGoodScore(), 20.5f);
    EXPECT_TRUE(m_Shots.RecordShot(MakeShot(kEquip_Grenade, 99.0f)));
    EXPECT_FLOAT_EQ(m_Shots.GetGoodShot(m_Shots.GetBestIndex()).fTotalScore, 99.0f);
}

TEST_F(AIShotManFiling, WithoutGoodShotsTheSacrificialIsPlayedBeforeTheBad)
{
    AssertCatcher Catcher;
    AIShot Bad = MakeShot(kEquip_Bazooka, 3.0f);
    AIShot Sacrifice = MakeShot(kEquip_Grenade, 40.0f);
    Sacrifice.WeaponScoreDetails.FriendlyHits = 2;
    Sacrifice.WeaponScoreDetails.FriendlyGrubPenalty = -60.0f;

    m_Shots.RecordShot(Bad);
    m_Shots.ChooseShot(0, 0.5f);
    ASSERT_NE(m_Shots.GetSelectedShot(), nullptr);
    EXPECT_EQ(m_Shots.GetSelectedShot()->m_uShotNumber, Bad.m_uShotNumber);

    m_Shots.ClearShots();
    m_Shots.RecordShot(Bad);
    m_Shots.RecordShot(Sacrifice);
    m_Shots.ChooseShot(0, 0.5f);
    EXPECT_EQ(m_Shots.GetSelectedShot()->m_uShotNumber, Sacrifice.m_uShotNumber);
    EXPECT_EQ(m_Shots.GetNumGoodShots(), 1u);

    // A lone pass gives way to the fall-back too.
    m_Shots.ClearShots();
    m_Shots.RecordShot(MakeShot(kEquip_PassTurn, 10.0f));
    m_Shots.RecordShot(Bad);
    m_Shots.ChooseShot(1);
    EXPECT_EQ(m_Shots.GetSelectedShot()->m_uShotNumber, Bad.m_uShotNumber);
    EXPECT_EQ(Catcher.Count(), 0u);

    // Nothing at all is reported.
    m_Shots.ClearShots();
    m_Shots.ChooseShot(0, 0.5f);
    EXPECT_TRUE(Catcher.Saw("bloody shotgun!"));
}

TEST(AIShotManChoice, TheCharactersRangePicksAPositionInTheSortedTable)
{
    struct Case
    {
        float m, M, r;
        uint32_t uPosition; // in the table sorted by score, highest first
        bool bReported;
    };
    const Case cases[] = {
        {0.2f, 0.6f, 0.5f, 5, false}, {1.0f, 1.0f, 0.3f, 0, false}, {0.0f, 0.0f, 0.7f, 9, false},
        // A weight above 1 points before the table: clamped to the best.
        {1.5f, 1.5f, 0.0f, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.m << " " << c.M << " " << c.r);
        AIShotMan Shots(Weights().Set(&AIShotScore::MinShotScoreRange, c.m).Set(&AIShotScore::MaxShotScoreRange, c.M).a);
        // Scores 10, 20, .. 100 filed in a shuffled order: sorted position
        // p holds 100 - 10 p.
        for (int i = 0; i < 10; ++i)
            Shots.RecordShot(MakeShot(kEquip_Bazooka, 10.0f * float(1 + (i * 3) % 10)));
        AssertCatcher Catcher;
        Shots.ChooseShot(0, c.r);
        ASSERT_NE(Shots.GetSelectedShot(), nullptr);
        EXPECT_FLOAT_EQ(Shots.GetSelectedShot()->fTotalScore, 100.0f - 10.0f * float(c.uPosition));
        EXPECT_EQ(Catcher.Count() > 0, c.bReported);
    }

    // Equal scores keep table order: the fourth of four equal shots is the
    // fourth filed.
    AIShotMan Shots(Weights().a); // range 0: the last sorted position
    std::vector<uint32_t> numbers;
    for (int i = 0; i < 4; ++i)
    {
        AIShot s = MakeShot(kEquip_Bazooka, 50.0f);
        numbers.push_back(s.m_uShotNumber);
        Shots.RecordShot(s);
    }
    Shots.ChooseShot(0, 0.0f);
    EXPECT_EQ(Shots.GetSelectedShot()->m_uShotNumber, numbers[3]);
    Shots.ChooseShot(1);
    EXPECT_EQ(Shots.GetSelectedShot()->m_uShotNumber, numbers[0]);
}

TEST(AIShotManChoice, PowerErrorSpoilsLongAndStrongShots)
{
    struct Case
    {
        int32_t EquipID;
        float fPower, fPath, fSign;
        bool bCavern;
        float fExpected;
    };
    const Case cases[] = {
        {kEquip_Bazooka, 0.6f, 150.0f, 0.9f, false, 0.63f},  // (150 / 300) x (0.02 + 0.08 x 0.5)
        {kEquip_Bazooka, 0.6f, 20.0f, 0.9f, false, 0.62f},   // at least Min
        {kEquip_Bazooka, 0.6f, 400.0f, 0.9f, false, 0.7f},   // Max beyond 300
        {kEquip_Bazooka, 0.6f, 400.0f, 0.2f, false, 0.5f},   // made shorter
        {kEquip_Bazooka, 0.6f, 400.0f, 0.9f, true, 0.5f},    // always shorter under a roof
        {kEquip_Bazooka, 0.05f, 400.0f, 0.9f, false, 0.05f}, // below Max: untouched
        {kEquip_Grenade, 0.6f, 400.0f, 0.9f, false, 0.6f},   // thrown: none
    };
    const AIShotMan Shots(Weights().Set(&AIShotScore::MinPowerError, 0.02f).Set(&AIShotScore::MaxPowerError, 0.1f).a);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.EquipID << " power " << c.fPower << " path " << c.fPath);
        AIShot s = MakeShot(c.EquipID, 50.0f);
        s.fPower = c.fPower;
        s.m_fPathLength = c.fPath;
        Shots.ApplyPowerError(s, 0.5f, c.fSign, c.bCavern);
        EXPECT_NEAR(s.fPower, c.fExpected, 1e-5f);
    }
}

TEST(AIShotManChoice, ATableFullOfDecentShotsMayEndTheSearch)
{
    struct Case
    {
        float fSkill;
        uint32_t uEntries;
        float fLowest;
        float fChance;
    };
    // Average 200 over the entries.
    const Case cases[] = {
        {0.5f, 10, 200.0f, 0.4f}, {0.1f, 10, 200.0f, 0.9f}, {1.0f, 10, 200.0f, 0.0f},
        {0.5f, 9, 200.0f, 0.0f},  {0.5f, 10, 9.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "skill " << c.fSkill << " entries " << c.uEntries);
        AIShotMan Shots(Weights().Set(&AIShotScore::Skill, c.fSkill).a);
        for (uint32_t u = 0; u < c.uEntries; ++u)
            Shots.RecordShot(MakeShot(kEquip_Bazooka, u == 0 ? c.fLowest : 200.0f));
        if (c.fLowest == 200.0f)
        {
            EXPECT_FLOAT_EQ(Shots.GetAverageGoodScore(), 200.0f);
        }
        EXPECT_NEAR(Shots.GetEarlyStopChance(), c.fChance, 1e-6f);
    }
    // A skill of 0 would divide by 0: reported, no early stop.
    AIShotMan Shots(Weights().a);
    for (int i = 0; i < 10; ++i)
        Shots.RecordShot(MakeShot(kEquip_Bazooka, 200.0f));
    AssertCatcher Catcher;
    EXPECT_EQ(Shots.GetEarlyStopChance(), 0.0f);
    EXPECT_TRUE(Catcher.Saw("Skill > 0"));
}

TEST(AIShotManScoring, LongShotsAndBombletSpread)
{
    EXPECT_FLOAT_EQ(AIShotMan::GetLongShotFactor(400.0f), 0.0f);
    EXPECT_FLOAT_EQ(AIShotMan::GetLongShotFactor(700.0f), 0.5f);
    EXPECT_FLOAT_EQ(AIShotMan::GetLongShotFactor(1200.0f), 1.0f);
    struct Case
    {
        uint32_t n;
        float fSpacing;
        std::vector<float> offsets;
    };
    const Case cases[] = {
        {3, 20.0f, {-20.0f, 0.0f, 20.0f}},
        {3, 40.0f, {-40.0f, 0.0f, 40.0f}},
        {4, 20.0f, {-30.0f, -10.0f, 10.0f, 30.0f}},
    };
    for (const Case& c : cases)
        for (uint32_t j = 0; j < c.n; ++j)
            EXPECT_FLOAT_EQ(AIShotMan::GetBombletOffset(j, c.n, c.fSpacing), c.offsets[j]) << c.n << " " << j;
}

// The gun set-up walks every target from every node within the item's test
// budget, aiming straight at each; after the last pair the item has no
// test, except that the second barrel with nothing at all filed starts
// over from the first node, and ends once a bad shot is filed. (Without a
// grub in play the candidates are set up but not fired.)
TEST(AIShotManGuns, EveryNodeShootsAtEveryTargetAndTheSecondBarrelStartsOver)
{
    AssertCatcher Catcher; // no grub, no physics: the node probe and the gadget are absent
    AIShotMan Shots(Weights().a);
    const AINodeScore aNode[AIWeights::kNumLevels] = {};
    AINodeMan Nodes(aNode);
    Nodes.Reset(100.0f, 50.0f);
    Nodes.AddNode(200.0f, 60.0f, 0, kAIMove_WalkRight, 0, false, false, false);
    float aafWeights[AIWeights::kNumMoods][kEquip_Max] = {};
    float afTests[kEquip_Max] = {};
    afTests[kEquip_Shotgun] = 10.0f;
    AIEquipPriorityList Priorities(aafWeights, afTests);
    Shots.AddTarget(nullptr, 150.0f, 80.0f);
    Shots.AddTarget(nullptr, 50.0f, 50.0f);

    struct Pair
    {
        float fx, tx;
        uint32_t uFacing;
    };
    const Pair expected[] = {{100.0f, 150.0f, 1}, {100.0f, 50.0f, 0}, {200.0f, 150.0f, 0}, {200.0f, 50.0f, 0}};
    uint8_t uStart = Shots.StartTests(kEquip_Shotgun);
    for (const Pair& p : expected)
    {
        ASSERT_EQ(uStart, 0);
        const AIShot& s = Shots.GetCurrentShot();
        EXPECT_EQ(s.m_afFiringPosition[0], p.fx);
        EXPECT_EQ(s.m_afTargetPosition[0], p.tx);
        EXPECT_EQ(s.m_Facing, p.uFacing);
        EXPECT_GE(s.fAimAngle, 0.0f);
        Shots.UpdateTest(kEquip_Shotgun);
        uStart = Shots.StartNextTest(kEquip_Shotgun);
    }
    EXPECT_EQ(uStart, 1);

    // The second barrel: nothing filed, so it starts over; a bad shot ends it.
    Shots.SetShotPhase(AIShotMan::kSecondShot);
    EXPECT_EQ(Shots.StartTests(kEquip_Shotgun), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Shots.StartNextTest(kEquip_Shotgun), 0);
    EXPECT_EQ(Shots.StartNextTest(kEquip_Shotgun), 0) << "starts over";
    EXPECT_EQ(Shots.StartNextTest(kEquip_Shotgun), 0);
    EXPECT_EQ(Shots.GetCurrentShot().m_afFiringPosition[0], 100.0f);
    AIShot Bad;
    Bad.Clear();
    Bad.EquipID = kEquip_Shotgun;
    Bad.fTotalScore = 0.0f;
    ASSERT_TRUE(Shots.RecordShot(Bad));
    for (int i = 0; i < 3; ++i)
        Shots.StartNextTest(kEquip_Shotgun);
    EXPECT_EQ(Shots.StartNextTest(kEquip_Shotgun), 1);
}

namespace
{
// Land that is solid in a box, with an optional airy gap across it.
struct Box
{
    float fFrom, fTo, fBottom, fTop, fGapFrom, fGapTo, fWater, fPixelMaxX;
};
struct BoxLand : AIShotMan::TunnelLand
{
    explicit BoxLand(const Box& r) : b(r) {}
    bool IsSolid(float x, float y) const override
    {
        return x >= b.fFrom && x <= b.fTo && y >= b.fBottom && y <= b.fTop && !(x >= b.fGapFrom && x <= b.fGapTo);
    }
    bool IsInPixelArea(float x, float y) const override { return x >= 1.0f && x < b.fPixelMaxX && y >= 1.0f; }
    float GetWaterLevel() const override { return b.fWater; }
    Box b;
};
} // namespace

// The blow torch's tunnel, from (0, 50) in steps of 10 across: its land
// must start within four steps, the rest must be land above the water with
// land on both sides (and inside the map), and more than half of it land;
// with every node under water only the start counts.
TEST(AIShotManBlowTorch, ATunnelIsDugOnlyThroughLandThatStartsCloseAndMostlyFillsIt)
{
    struct Case
    {
        const char* pszWhat;
        Box land;
        float fToX;
        bool bAllUnderwater;
        bool bUsable;
    };
    const float kNone = -1000.0f, kDry = -1.0e9f, kWide = 1.0e6f;
    const Case cases[] = {
        {"land from the third step", {25, 300, 0, 100, kNone, kNone, kDry, kWide}, 100, false, true},
        {"land only at the fifth step", {45, 300, 0, 100, kNone, kNone, kDry, kWide}, 100, false, false},
        {"half of four steps free", {35, 300, 0, 100, kNone, kNone, kDry, kWide}, 40, false, false},
        {"two of five steps free", {35, 300, 0, 100, kNone, kNone, kDry, kWide}, 50, false, true},
        {"a hollow inside", {25, 300, 0, 100, 58, 72, kDry, kWide}, 100, false, false},
        {"under the water", {25, 300, 0, 100, kNone, kNone, 60, kWide}, 100, false, false},
        {"a seam too thin for the side probes", {25, 300, 45, 55, kNone, kNone, kDry, kWide}, 100, false, false},
        {"the side probe leaves the map", {25, 300, 0, 100, kNone, kNone, kDry, 100}, 100, false, false},
        {"all under water: only the start counts", {25, 35, 0, 100, kNone, kNone, 200, kWide}, 100, true, true},
        {"all under water, land too far", {45, 300, 0, 100, kNone, kNone, 200, kWide}, 100, true, false},
        {"shorter than a step", {0, 300, 0, 100, kNone, kNone, kDry, kWide}, 5, false, false},
    };
    for (const Case& c : cases)
    {
        const float afFrom[2] = {0.0f, 50.0f}, afTo[2] = {c.fToX, 50.0f};
        EXPECT_EQ(AIShotMan::IsTunnelUsable(BoxLand(c.land), afFrom, afTo, 10.0f, c.bAllUnderwater), c.bUsable)
            << c.pszWhat;
    }
}

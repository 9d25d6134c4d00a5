// The meteor shower: no real meteors ends once the decorative ones land,
// more random meteors than meteors makes every one random, a launch walk
// with nothing waiting still draws once per entry, the weak-gravity rule at
// its boundary, at most 40 meteors through the gadget's watcher, a single
// meteor without a hang, two equal runs, and the decorative meteors' meshes,
// trails and rumble, which the computer player's look-ahead leaves alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../World/RecordingParticleView.h"
#include "GadgetTestSupport.h"
#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Gadgets/RandomStrikeGadget.h"
#include "grubs/Gadgets/StrikeWorld.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/World/BaseSound.h"
#include "grubs/framework/TaskMan.h"
#include "xapp/TaskManager.h"

namespace
{
// Accepts each drop and keeps a copy in launch order, so a test can count the real meteors and
// read their watcher, position and velocity afterwards. Decorative meteors must never show up
// here.
class MeteorDrops : public PayloadDropHooks
{
public:
    bool Drop(const PayloadDrop& rDrop) override
    {
        m_Drops.push_back(rDrop);
        return true;
    }
    std::vector<PayloadDrop> m_Drops;
};

// Decorative meteors end where they reach the water.
class WaterAtZero : public StrikeHooks
{
public:
    float GetWaterLevel() override { return 0.0f; }
};

// Builds the item text with only the four counts variable; the other values are fixed so that
// expected results can be worked out by hand. Two later helpers search this text for "1500.0" and
// for the empty trail entries, so those must keep their exact spelling and stay the first match.
std::string MeteorItem(uint32_t N, uint32_t Random, uint32_t Fake, uint32_t Limit = 1)
{
    std::ostringstream s;
    s << "        NumMeteors = " << N << ";\n        NumRandomMeteors = " << Random << ";\n        NumFakeMeteors = " << Fake
      << ";\n        LaunchDelay = 0.1;\n        MinDelay = 0.1;\n        MaxDelay = 0.3;\n"
         "        MinFakeMeteorDelay = 0.1;\n        MaxFakeMeteorDelay = 0.2;\n        ResetDelay = 0.5;\n"
         "        InitialSpeed = 4.0;\n        InitialAngle = 20.0;\n        MinAngleOuterSlice = 10.0;\n"
         "        MaxAngleOuterSlice = 40.0;\n        MinAngleInnerSlice = -15.0;\n        MaxAngleInnerSlice = 15.0;\n"
         "        FakeMeteorRadiusX = 300.0;\n        FakeMeteorRadiusZ = 200.0;\n"
         "        FakeMeteorFinalFront_ZPosition = 30.0;\n        FakeMeteorFinalBehind_ZPosition = -50.0;\n"
         "        FakeMeteorTimeToImpact = 1500.0;\n        MaxArcHeight = 60.0;\n        TrailEffect = \"\";\n"
         "        TrailLocator = \"\";\n        DeploymentLimit = "
      << Limit << ";\n";
    return s.str();
}

class RandomStrikeGadgetTest : public GadgetFixture
{
protected:
    // The fixed seed gives each test the same draws on every run. The update type is set to
    // logical before the generator is seeded, as in the shuffle test below.
    void SetUp() override
    {
        GadgetFixture::SetUp();
        TaskManager::SetUpdateType(kUpdateTypeLogical);
        PayloadSeam::SetHooks(&m_Drops);
        SetStrikeHooks(&m_Water);
        QorSeedLogicRand(99);
        m_Hooks.m_bLandscape = true;
    }
    // Both hooks are members of this fixture and die with it, so the global pointers are cleared
    // here. Otherwise the next test would call into a destroyed object.
    void TearDown() override
    {
        PayloadSeam::SetHooks(nullptr);
        SetStrikeHooks(nullptr);
        TaskManager::SetUpdateType(kUpdateTypeNone);
        GadgetFixture::TearDown();
    }
    // Installs the item, starts, equips, fires and takes one step. That step is why callers find
    // the shower already in its raining state when this returns.
    RandomStrikeGadget* Fire(const std::string& Item)
    {
        SetItemGadget(kEquip_Doomsday, Item);
        Start();
        Equip(kEquip_Doomsday);
        auto* pStrike = Gadget<RandomStrikeGadget>(kGadget_RandomStrike);
        // The overload taking a string hides the base class's Fire, so the qualified name is
        // needed to reach it.
        GadgetFixture::Fire(pStrike);
        Step();
        return pStrike;
    }
    // Steps until the state is reached (at most n steps); the steps taken.
    uint32_t StepUntil(RandomStrikeGadget* p, uint32_t State, uint32_t n = 2000)
    {
        uint32_t i = 0;
        while (p->GetOwnData().m_State != State && i < n)
        {
            Step();
            ++i;
        }
        return i;
    }

    // Collects over the whole test. A test that fires or replays more than once must clear the
    // inner list in between.
    MeteorDrops m_Drops;
    WaterAtZero m_Water;
};
} // namespace

// A plain test without the fixture, so it sets the logical update type itself and has to put it
// back at the end.
TEST(RandomStrikeShuffle, FewerThanTwoEntriesDrawNothingAndMoreArePermuted)
{
    TaskManager::SetUpdateType(kUpdateTypeLogical);
    QorSeedLogicRand(5);
    // The generator's state is five words; comparing all of them before and after a call reveals
    // even a single draw.
    uint32_t auBefore[5], auAfter[5];
    uint32_t aOrder[40];
    // With zero or one entry there is nothing to swap. A draw here would shift each later random
    // number and break replays, so the state has to stay untouched.
    for (uint32_t Count : {0u, 1u})
    {
        aOrder[0] = 0;
        QorGetLogicRandState(auBefore);
        RandomStrikeGadget::Shuffle(aOrder, Count);
        QorGetLogicRandState(auAfter);
        EXPECT_EQ(std::vector<uint32_t>(auBefore, auBefore + 5), std::vector<uint32_t>(auAfter, auAfter + 5));
        EXPECT_EQ(aOrder[0], 0u);
    }
    // Sorting the result must give 0, 1, 2 and so on again, which proves that no entry was lost or
    // doubled. The order itself is not checked, since a shuffle may leave entries in place. 40
    // fills the whole array.
    for (uint32_t Count : {2u, 40u})
    {
        for (uint32_t i = 0; i < Count; ++i)
            aOrder[i] = i;
        RandomStrikeGadget::Shuffle(aOrder, Count);
        std::vector<uint32_t> Sorted(aOrder, aOrder + Count);
        std::sort(Sorted.begin(), Sorted.end());
        for (uint32_t i = 0; i < Count; ++i)
            EXPECT_EQ(Sorted[i], i);
    }
    TaskManager::SetUpdateType(kUpdateTypeNone);
}

TEST_F(RandomStrikeGadgetTest, NoRealMeteorsEndsOnceTheDecorativeOnesHaveLanded)
{
    RandomStrikeGadget* pStrike = Fire(MeteorItem(0, 0, 3));
    ASSERT_EQ(pStrike->GetOwnData().m_State, RandomStrikeGadget::kState_Raining);
    EXPECT_EQ(pStrike->GetOwnData().m_NumFake, 3u);
    StepUntil(pStrike, RandomStrikeGadget::kState_FinishWait);
    ASSERT_EQ(pStrike->GetOwnData().m_State, RandomStrikeGadget::kState_FinishWait);
    // Decorative meteors are drawn only and never reach the payload hooks, so the list stays empty
    // although three of them fell.
    EXPECT_TRUE(m_Drops.m_Drops.empty());
    // Five steps are the most allowed from here to the end, so a shower stuck in its final wait
    // fails instead of running to the default limit.
    StepUntil(pStrike, RandomStrikeGadget::kState_Done, 5);
    EXPECT_EQ(pStrike->GetOwnData().m_State, RandomStrikeGadget::kState_Done);
    EXPECT_EQ(m_Hooks.m_Signal, kSignal_Done);
}

// Asks for 50 meteors, 60 of them random. The total is cut to 40, and as 60 exceeds that, all 40
// must follow the random rule.
TEST_F(RandomStrikeGadgetTest, MoreRandomMeteorsThanMeteorsMakesEveryOneRandomAndFortyIsTheMostThroughOneWatcher)
{
    RandomStrikeGadget* pStrike = Fire(MeteorItem(50, 60, 2));
    EXPECT_EQ(pStrike->GetOwnData().m_NumMeteors, 40u);
    StepUntil(pStrike, RandomStrikeGadget::kState_FinishWait);
    // Fatal on purpose: with an empty list the loop below would pass without checking anything.
    ASSERT_EQ(m_Drops.m_Drops.size(), 40u);
    // The launch angle is measured from the vertical, so its sine gives the sideways part: 4 *
    // sin(20 degrees) = 1.368. A meteor starting at x = 600 gets -1.368 and one at x = 400 gets
    // +1.368, both towards the middle at 500.
    const float s = std::sin(20.0f * 3.14159265f / 180.0f) * 4.0f;
    for (const PayloadDrop& d : m_Drops.m_Drops)
    {
        EXPECT_EQ(d.m_pWatcher, pStrike);
        // A random meteor: the one launch angle, mirrored on the right half.
        EXPECT_NEAR(d.m_Velocity[0], d.m_Position[0] > 500.0f ? -s : s, 5e-3f);
        EXPECT_EQ(d.m_Position[1], 500.0f + 140.0f);
    }
}

TEST_F(RandomStrikeGadgetTest, ALaunchWalkWithNothingWaitingStillDrawsOncePerEntry)
{
    SetItemGadget(kEquip_Doomsday, "");
    std::string Item = MeteorItem(0, 0, 4);
    // Decorative meteors that fly for a long time: all four are soon in the air.
    Item.replace(Item.find("1500.0"), 6, "900000.0");
    RandomStrikeGadget* pStrike = Fire(Item);
    // Steps until none of the four is waiting any more. With the long flight time none lands
    // meanwhile, so none can return to the waiting state.
    for (int i = 0; i < 200; ++i)
    {
        bool bWaiting = false;
        for (uint32_t k = 0; k < 4; ++k)
            bWaiting = bWaiting || pStrike->GetOwnData().m_FakeState[k] == RandomStrikeGadget::kFake_Waiting;
        if (!bWaiting)
            break;
        Step();
    }
    // The next walk: four draws and a new launch time, nothing launched.
    while (Now() < pStrike->GetOwnData().m_NextFakeLaunch)
        Step();
    uint32_t auBefore[5], auAfter[5], auExpected[5];
    // Has to be taken directly before the step; an earlier copy would count the draws of other
    // steps too.
    QorGetLogicRandState(auBefore);
    Step();
    QorGetLogicRandState(auAfter);
    // Rewinds to the state before the step and makes four draws by hand. If the step drew three or
    // five numbers, the two states would differ.
    QorSetLogicRandState(auBefore);
    for (int i = 0; i < 4; ++i)
        QorLogicRandFloat();
    QorGetLogicRandState(auExpected);
    EXPECT_EQ(std::vector<uint32_t>(auAfter, auAfter + 5), std::vector<uint32_t>(auExpected, auExpected + 5));
    // Shows that the walk set a new launch time. The old one had already been reached before the
    // step, so with a clock step of 33 it would be no later than Now() - 33 and fail this.
    EXPECT_GT(pStrike->GetOwnData().m_NextFakeLaunch, Now() - 33);
}

TEST_F(RandomStrikeGadgetTest, WeakGravityQuickensAndSteepensOnlySlicedMeteorsAboveMinusTwoHundred)
{
    struct Case
    {
        float fGravity;
        uint32_t Random;
        float fSpeed;
    };
    // Gravity is stored per round, so a round has to be open before a factor can be set.
    if (MatchSpec::GetCurrentRoundIndex() < 0)
        MatchSpec::OpenRound();
    // Fatal because the index is cast to unsigned below, where -1 would become a huge round
    // number.
    ASSERT_GE(MatchSpec::GetCurrentRoundIndex(), 0);
    // "Above" the single-precision value next to -200: that value itself and
    // -200 are not weak, the next value up is.
    const float fNextUp = std::nextafter(-199.99998474f, 0.0f);
    // Floats near 200 lie 1/65536 apart, so the first case is about -199.99996948, one value above
    // the limit, and launches at 6.0, which is 1.5 times the 4.0 of the item. The next two are not
    // weak and keep 4.0. The last is clearly weak, but its meteor is random and so keeps 4.0 as
    // well.
    for (const Case& c : {Case{fNextUp, 0, 6.0f}, Case{-199.99998474f, 0, 4.0f}, Case{-200.0f, 0, 4.0f},
                          Case{-100.0f, 1, 4.0f}})
    {
        MatchSpec::SetRoundGravityFactor(static_cast<uint32_t>(MatchSpec::GetCurrentRoundIndex()), c.fGravity);
        // Compared exactly, because any rounding while storing would move the value across the
        // boundary under test.
        ASSERT_EQ(MatchSpec::GetCurrentRoundGravityFactor(), c.fGravity);
        m_Drops.m_Drops.clear();
        RandomStrikeGadget* pStrike = Fire(MeteorItem(1, c.Random, 0));
        StepUntil(pStrike, RandomStrikeGadget::kState_FinishWait);
        ASSERT_EQ(m_Drops.m_Drops.size(), 1u);
        const PayloadDrop& d = m_Drops.m_Drops[0];
        // The length of the velocity is compared, so the angle drawn for the slice does not
        // matter.
        EXPECT_NEAR(std::hypot(d.m_Velocity[0], d.m_Velocity[1]), c.fSpeed, 5e-3f) << c.fGravity;
        // Stops the manager so that the next case can start it again with a new item.
        StopManager();
    }
}

TEST_F(RandomStrikeGadgetTest, OneMeteorAndOneDecorativeMeteorFinishWithoutAHang)
{
    RandomStrikeGadget* pStrike = Fire(MeteorItem(1, 0, 1));
    // 2000 is the default limit of StepUntil, so a smaller count means the strike finished by
    // itself.
    EXPECT_LT(StepUntil(pStrike, RandomStrikeGadget::kState_Done), 2000u);
    EXPECT_EQ(m_Drops.m_Drops.size(), 1u);
}

// Replays the same stretch from a saved point and compares complete bytes. The saved point has
// three parts, the gadget's data, the generator's state and the game clock, and leaving out any of
// them could make the second run differ.
TEST_F(RandomStrikeGadgetTest, TwoRunsOfTheSameShowerGiveEqualStateHashes)
{
    RandomStrikeGadget* pStrike = Fire(MeteorItem(12, 3, 5, 3));
    (void)pStrike;
    std::vector<uint8_t> Start(pStrike->GetDataSize());
    pStrike->SaveData(Start.data());
    uint32_t auSeed[5];
    QorGetLogicRandState(auSeed);
    const uint32_t Clock = m_pTaskMan->GetGameClock();
    auto Run = [&]() {
        std::vector<uint8_t> Bytes;
        for (int i = 0; i < 150; ++i)
            Step();
        Bytes.resize(pStrike->GetDataSize());
        pStrike->SaveData(Bytes.data());
        // Launch velocities are added to the bytes, so a run that ends in the same state but threw
        // its meteors differently is still noticed.
        for (const PayloadDrop& d : m_Drops.m_Drops)
            Bytes.insert(Bytes.end(), reinterpret_cast<const uint8_t*>(d.m_Velocity),
                         reinterpret_cast<const uint8_t*>(d.m_Velocity) + sizeof(d.m_Velocity));
        return Bytes;
    };
    // Drops made before the saved point would appear in the first run only, so the list is emptied
    // before both.
    m_Drops.m_Drops.clear();
    const auto First = Run();
    pStrike->LoadData(Start.data());
    QorSetLogicRandState(auSeed);
    m_pTaskMan->SetGameClock(Clock);
    m_Drops.m_Drops.clear();
    const auto Second = Run();
    EXPECT_TRUE(First == Second);
    // The gadget's own part is 2108 bytes on top of the base class's. A field added or resized in
    // the saved data shows up here.
    EXPECT_EQ(pStrike->GetDataSize(), 2108u + pStrike->BaseGadget::GetDataSize());
}

namespace
{
// Fills in the two empty trail entries. The search text must match MeteorItem to the letter: if it
// is not found, replace throws std::out_of_range. The effect name is the one registered in the
// presentation fixture's SetUp.
std::string TrailedMeteorItem(uint32_t Fake)
{
    std::string Item = MeteorItem(1, 0, Fake);
    for (const auto& [From, To] :
         {std::pair<std::string, std::string>{"TrailEffect = \"\"", "TrailEffect = \"MeteorTrail\""},
          {"TrailLocator = \"\"", "TrailLocator = \"Flame\""}})
        Item.replace(Item.find(From), From.size(), To);
    return Item;
}

// Adds a particle view that records what it is asked to do, so the trails can be checked without a
// renderer.
class RandomStrikePresentationTest : public RandomStrikeGadgetTest
{
protected:
    void SetUp() override
    {
        RandomStrikeGadgetTest::SetUp();
        RecordingParticles::Get().Clear();
        RecordingParticles::Get().m_Resources["MeteorTrail"] = {0.0f, true, true};
        m_pOldFactory = BaseParticleEffect::SetViewFactory(&RecordingParticleView::Factory);
    }
    // The base teardown runs while the recording factory is still installed, so effects released
    // during it still meet the recording view. Only then does the former factory return.
    void TearDown() override
    {
        RandomStrikeGadgetTest::TearDown();
        BaseParticleEffect::SetViewFactory(m_pOldFactory);
        RecordingParticles::Get().Clear();
    }
    // A mesh counts as shown only if it is visible and not suspended; either condition alone is
    // enough to hide it.
    static bool Shown(const RandomStrikeGadget* p, uint32_t i)
    {
        return p->GetFakeMesh(i)->GetData().m_Visible != 0 && !p->GetFakeMesh(i)->IsSuspended();
    }
    ParticleViewFactory m_pOldFactory = nullptr;
};
} // namespace

TEST_F(RandomStrikePresentationTest, ALaunchStartsTheTrailsAndTheEndOfTheStrikeKillsThemAndHidesTheMeshes)
{
    constexpr uint32_t kFake = 3;
    RandomStrikeGadget* pStrike = Fire(TrailedMeteorItem(kFake));
    ASSERT_EQ(pStrike->GetOwnData().m_State, RandomStrikeGadget::kState_Raining);
    EXPECT_STREQ(pStrike->GetRumble()->GetSoundId(), "Fendle/Weapons/DoomsdayRumble");
    EXPECT_EQ(RecordingParticles::Get().Count("MeteorTrail: attach"), kFake);
    // Walks all slots, not just the three in use. Slot 2 has an active trail, slot 3 must stay
    // suspended and inactive, and no mesh shows yet because nothing has been launched.
    for (uint32_t i = 0; i < RandomStrikeGadget::kMaxFakeMeteors; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(pStrike->GetFakeTrail(i)->IsSuspended(), i >= kFake);
        EXPECT_EQ(pStrike->GetFakeTrail(i)->IsEffectActive(), i < kFake);
        EXPECT_FALSE(Shown(pStrike, i));
    }
    // Each decorative meteor is shown while it flies and put away when it lands.
    bool bSeenFlying = false;
    while (pStrike->GetOwnData().m_State == RandomStrikeGadget::kState_Raining)
    {
        for (uint32_t i = 0; i < kFake; ++i)
            if (pStrike->GetOwnData().m_FakeState[i] == RandomStrikeGadget::kFake_Flying)
            {
                bSeenFlying = true;
                EXPECT_TRUE(Shown(pStrike, i));
                EXPECT_TRUE(pStrike->GetFakeTrail(i)->IsEffectActive());
            }
        Step();
    }
    // Without this the loop above could pass without having met a single flying meteor.
    EXPECT_TRUE(bSeenFlying);
    for (uint32_t i = 0; i < RandomStrikeGadget::kMaxFakeMeteors; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FALSE(Shown(pStrike, i));
        EXPECT_TRUE(pStrike->GetFakeMesh(i)->IsSuspended());
        EXPECT_TRUE(pStrike->GetFakeTrail(i)->IsFree());
        EXPECT_TRUE(pStrike->GetFakeTrail(i)->IsSuspended());
    }
    // No particle view may outlive the strike, whichever slot it belonged to.
    EXPECT_EQ(RecordingParticles::Get().m_uLive, 0u);
    EXPECT_FALSE(pStrike->GetRumble()->IsPlaying());
}

TEST_F(RandomStrikePresentationTest, PuttingTheGadgetAwayMidShowerLeavesNoMeteorInTheSky)
{
    RandomStrikeGadget* pStrike = Fire(TrailedMeteorItem(3));
    bool bFlying = false;
    for (int n = 0; n < 200 && !bFlying; ++n)
    {
        Step();
        for (uint32_t i = 0; i < 3; ++i)
            bFlying = bFlying || pStrike->GetOwnData().m_FakeState[i] == RandomStrikeGadget::kFake_Flying;
    }
    // Putting the gadget away proves something only while a meteor is in the air, so the test
    // stops here if none took off within 200 steps.
    ASSERT_TRUE(bFlying);
    pStrike->Unequip();
    for (uint32_t i = 0; i < RandomStrikeGadget::kMaxFakeMeteors; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FALSE(Shown(pStrike, i));
        EXPECT_TRUE(pStrike->GetFakeTrail(i)->IsFree());
    }
    EXPECT_EQ(RecordingParticles::Get().m_uLive, 0u);
    EXPECT_EQ(pStrike->GetOwnData().m_State, RandomStrikeGadget::kState_Ready);
}

TEST_F(RandomStrikePresentationTest, TheLookAheadShowsNothingAndDrawsTheSameAsAShownShower)
{
    // Both runs are set back to this clock value and to the same seed, so any difference comes
    // from the look-ahead flag alone.
    const uint32_t Clock = m_pTaskMan->GetGameClock();
    // The shown run ends the turn; the look-ahead goes first so both start
    // from the same turn.
    auto Run = [&](bool bSimulating) {
        QorSeedLogicRand(7);
        m_pTaskMan->SetGameClock(Clock);
        m_TaskHooks.m_SimulationTime = Clock;
        SetItemGadget(kEquip_Doomsday, TrailedMeteorItem(4));
        Start();
        Equip(kEquip_Doomsday);
        auto* pStrike = Gadget<RandomStrikeGadget>(kGadget_RandomStrike);
        // Set after equipping and before firing, so the two runs are prepared alike and differ
        // from the shot onwards.
        m_TaskHooks.m_bSimulating = bSimulating;
        GadgetFixture::Fire(pStrike);
        Step();
        EXPECT_EQ(pStrike->GetOwnData().m_State, RandomStrikeGadget::kState_Raining);
        bool bAnythingShown = false;
        for (int n = 0; n < 120; ++n)
        {
            // A trail that is merely not suspended counts as shown too, even when its mesh is
            // hidden.
            for (uint32_t i = 0; i < RandomStrikeGadget::kMaxFakeMeteors; ++i)
                bAnythingShown = bAnythingShown || Shown(pStrike, i) || !pStrike->GetFakeTrail(i)->IsSuspended();
            Step();
        }
        // Holds the gadget's own data followed by the five words of the generator. One comparison
        // thus covers both the state and the number of draws.
        std::vector<uint8_t> Bytes(sizeof(RandomStrikeGadget::Data) + 5 * sizeof(uint32_t));
        RandomStrikeGadget::Data Own = pStrike->GetOwnData();
        // Overwritten in both runs, which takes the camera request out of the comparison.
        Own.m_CamReqId = -1; // the look-ahead asks for no camera
        std::memcpy(Bytes.data(), &Own, sizeof(Own));
        QorGetLogicRandState(reinterpret_cast<uint32_t*>(Bytes.data() + sizeof(RandomStrikeGadget::Data)));
        m_TaskHooks.m_bSimulating = false;
        StopManager();
        return std::make_pair(Bytes, bAnythingShown);
    };
    const auto Simulated = Run(true);
    // Checked between the runs because the counter keeps growing. The 4 expected after the second
    // run is then one load per decorative meteor, all made by the shown run.
    EXPECT_EQ(RecordingParticles::Get().m_uLoads, 0u);
    const auto Presented = Run(false);
    EXPECT_TRUE(Presented.second);
    EXPECT_FALSE(Simulated.second);
    EXPECT_EQ(RecordingParticles::Get().m_uLoads, 4u);
    EXPECT_TRUE(Presented.first == Simulated.first);
}

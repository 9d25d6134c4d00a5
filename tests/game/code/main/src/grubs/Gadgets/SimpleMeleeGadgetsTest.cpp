// The prod, hammer, baseball bat and knockout on a real physics world:
// their pushes, sounds, reticle and knock-outs, and a knocked-out grub
// woken by the knock-out helper at its team's next hot seat.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "StrikeFixture.h"
#include "game/code/main/src/grubs/Match/MatchFlowTestSupport.h"
#include "grubs/Gadgets/AimAngleHelper.h"
#include "grubs/Gadgets/SimpleMeleeGadgets.h"
#include "grubs/Match/KnockOutHelper.h"

namespace
{
// With the owner at x 100 facing right, the strike is centred on 103 and its radius of 6 reaches
// from 97 to 109. The limit of two deployments leaves room for a second swing in the same use.
const char kMeleeItem[] = "        MeleeRadius = 6.0;\n        MeleeAvatarXOffset = 3.0;\n        MeleeAvatarYOffset = 0.0;\n"
                          "        LaunchDelay = 0.0;\n        ResetDelay = 0.0;\n        StaticAspects = \"<MeleeAvatar>\";\n"
                          "        BlastEffect = \"BatBlast\";\n        DeploymentLimit = 2;\n";

class SimpleMeleeGadgetsTest : public StrikeFixture
{
protected:
    // The four items share one set of entries, so differences between the tests' results come from
    // the gadget classes and not from their data.
    void SetUp() override
    {
        StrikeFixture::SetUp();
        for (int32_t Item : {kEquip_Prod, kEquip_Hammer, kEquip_BaseballBat, kEquip_Knockout})
            SetItemGadget(Item, kMeleeItem);
        MakeWorld();
        MakeOwner(100.0f, 100.0f);
        Start();
    }
    // T must match Kind. A wrong current gadget is reported with EXPECT, as ASSERT cannot be used
    // in a function that returns a value.
    template <class T> T* EquipMelee(int32_t Item, int32_t Kind)
    {
        EquipOwned(Item);
        T* p = Gadget<T>(Kind);
        EXPECT_EQ(m_pMan->GetCurrentGadget(), p);
        return p;
    }
    // Fires and runs frames until the gadget leaves the launching state. At most five extra frames
    // are run, so a gadget that gets stuck fails the test's expectations instead of hanging it.
    void Swing(MeleeGadget* p, int32_t Facing = 1)
    {
        Fire(p);
        Frame(Facing);
        for (int i = 0; i < 5 && p->GetState() == MeleeGadget::kMeleeState_Launching; ++i)
            Frame(Facing);
    }
    // Counts over the whole test so far, so later expectations include the sounds of earlier
    // swings.
    size_t Sounds(const std::string& Name) const
    {
        return size_t(std::count(m_pStrike->m_Sounds.begin(), m_pStrike->m_Sounds.end(), Name));
    }
};
} // namespace

TEST_F(SimpleMeleeGadgetsTest, ThePushesOfProdHammerAndBatFollowFacingAndAim)
{
    struct Case
    {
        int32_t Item, Kind, Facing;
        float fAim, x, y;
    };
    // At aim 0 the hammer pushes down and the bat up; at 90 both push along the facing. The prod
    // keeps its small lift of 0.2 in each of its rows, and facing 2 leaves it no sideways push.
    const Case kCases[] = {
        {kEquip_Prod, kGadget_Prod, 1, 0.0f, 1.0f, 0.2f},
        {kEquip_Prod, kGadget_Prod, 0, 0.0f, -1.0f, 0.2f},
        {kEquip_Prod, kGadget_Prod, 2, 0.0f, 0.0f, 0.2f},
        {kEquip_Hammer, kGadget_Hammer, 1, 0.0f, 0.0f, -1.0f},
        {kEquip_BaseballBat, kGadget_BaseballBat, 1, 0.0f, 0.0f, 1.0f},
        {kEquip_Hammer, kGadget_Hammer, 1, 90.0f, 1.0f, 0.0f},
        {kEquip_BaseballBat, kGadget_BaseballBat, 1, 90.0f, 1.0f, 0.0f},
        {kEquip_Hammer, kGadget_Hammer, 0, 90.0f, -1.0f, 0.0f},
        {kEquip_BaseballBat, kGadget_BaseballBat, 0, 90.0f, -1.0f, 0.0f},
    };
    for (const Case& c : kCases)
    {
        MeleeGadget* p = EquipMelee<MeleeGadget>(c.Item, c.Kind);
        p->GetAimAngleHelper()->SetAimAngle(1, c.fAim);
        GadgetUpdate Update;
        Update.m_Facing = c.Facing;
        // Starting from 7 shows that the gadget really writes both components: a push of 0 that
        // was never written would still read 7.
        float afPush[2] = {7.0f, 7.0f};
        p->GetPushDelta(Update, afPush);
        EXPECT_NEAR(afPush[0], c.x, 1e-3f) << c.Kind << " " << c.Facing << " " << c.fAim;
        EXPECT_NEAR(afPush[1], c.y, 1e-3f) << c.Kind << " " << c.Facing << " " << c.fAim;
        // Rows reuse the same gadgets, so each use is ended before the next row equips.
        m_pMan->Deselect();
    }
    // The knockout has no push of its own.
    MeleeGadget* pKnockout = EquipMelee<MeleeGadget>(kEquip_Knockout, kGadget_Knockout);
    // Here the 7 has to survive, which tells "writes nothing" apart from "writes a zero push".
    float afPush[2] = {7.0f, 7.0f};
    pKnockout->GetPushDelta(GadgetUpdate(), afPush);
    EXPECT_EQ(afPush[0], 7.0f);
}

TEST_F(SimpleMeleeGadgetsTest, TheBatPlaysHitOrMissAndAWrongSideTouchStillCountsAsAHit)
{
    auto* pBat = EquipMelee<BaseballBatGadget>(kEquip_BaseballBat, kGadget_BaseballBat);
    Swing(pBat);
    EXPECT_EQ(Sounds("SoundBankGame_BBALLBAT_MISS"), 1u);
    EXPECT_EQ(Sounds("SoundBankGame_BBALLBAT_HIT"), 0u);
    // The side is taken from the strike's centre at x 103, not from the owner at 100. The body at
    // 104 is struck; the one at 102 is touched but gets no story, although it too stands in front
    // of the owner.
    for (float dx : {1.0f, -1.0f}) // the facing side, then the far side
    {
        const StrikeAvatar Target = m_pWorld->AddBody("<Grub>", 103.0f + dx, 100.0f, 0.5f);
        EquipMelee<BaseballBatGadget>(kEquip_BaseballBat, kGadget_BaseballBat);
        Swing(pBat);
        EXPECT_EQ(DeliveriesTo(Target), dx > 0.0f ? 1u : 0u);
        // The body must go before the next round, or the second swing would touch both.
        m_pWorld->DestroyBody(Target);
    }
    // One hit sound for each of the two touches, although only the first delivered a story. The
    // single miss checked below is still the one from the opening swing at nothing.
    EXPECT_EQ(Sounds("SoundBankGame_BBALLBAT_HIT"), 2u);
    // Only the struck grub gets the blast.
    EXPECT_EQ(std::count(m_pStrike->m_Effects.begin(), m_pStrike->m_Effects.end(), "BatBlast"), 1);
    EXPECT_EQ(Sounds("SoundBankGame_BBALLBAT_MISS"), 1u);
}

TEST_F(SimpleMeleeGadgetsTest, TheBatHidesItsReticleEveryStepItCannotFireAndTheHammerFiresInTheAir)
{
    auto* pBat = EquipMelee<BaseballBatGadget>(kEquip_BaseballBat, kGadget_BaseballBat);
    EXPECT_EQ(m_Hooks.Count("Prompt(1,1)"), 1u); // the aim prompt
    m_Hooks.m_Log.clear();
    Frame();
    EXPECT_EQ(m_Hooks.Count("Hud(1,1)"), 1u);
    m_Hooks.m_Log.clear();
    Frame(1, false); // in the air
    Frame(1, false);
    // Two frames in the air give two hide calls per element: the hiding is sent again each step,
    // not just when the state changes.
    EXPECT_EQ(m_Hooks.Count("Hud(1,0)"), 2u);
    EXPECT_EQ(m_Hooks.Count("Hud(2,0)"), 2u);
    Fire(pBat);
    Frame(1, false);
    EXPECT_EQ(pBat->GetState(), MeleeGadget::kMeleeState_Ready);
    // On the ground again, but with the done signal up the bat cannot fire either, so the reticle
    // is hidden for this reason as well.
    m_Hooks.m_Signal = kSignal_Done;
    m_Hooks.m_Log.clear();
    Frame();
    EXPECT_EQ(m_Hooks.Count("Hud(1,0)"), 1u);
    // Cleared so that the signal does not hold back the hammer below.
    m_Hooks.m_Signal = kSignal_None;

    auto* pHammer = EquipMelee<HammerGadget>(kEquip_Hammer, kGadget_Hammer);
    Fire(pHammer);
    Frame(1, false);
    EXPECT_EQ(pHammer->GetState(), MeleeGadget::kMeleeState_Launching);
}

TEST_F(SimpleMeleeGadgetsTest, TheKnockoutKnocksOutUnshieldedGrubsKeepsOneEffectEachAndStopsThemAll)
{
    // Distances from the strike's centre at (103, 100) are 1 for A, about 2.2 for B and about 1.4
    // for the shielded grub, so all three lie well inside the radius of 6.
    const StrikeAvatar A = m_pWorld->AddBody("<Grub>", 104.0f, 100.0f, 0.5f);
    const StrikeAvatar B = m_pWorld->AddBody("<Grub>", 104.0f, 102.0f, 0.5f);
    const StrikeAvatar Shielded = m_pWorld->AddBody("<Grub>", 102.0f, 101.0f, 0.5f);
    m_pStrike->m_GrubOfAvatar = {{A.m_Index, 4}, {B.m_Index, 5}, {Shielded.m_Index, 6}};
    m_pStrike->m_Shielded[6] = true;
    auto* pKnockout = EquipMelee<KnockoutGadget>(kEquip_Knockout, kGadget_Knockout);
    Swing(pKnockout);
    // Sorted because the order in which the physics world reports touches is not part of what is
    // tested.
    std::vector<int32_t> Knocked = m_pStrike->m_KnockedOut;
    std::sort(Knocked.begin(), Knocked.end());
    EXPECT_EQ(Knocked, (std::vector<int32_t>{4, 5}));
    EXPECT_EQ(Sounds("Fendle/Utilities/KnockoutSwing"), 1u);
    // Two impacts for three touches: the shielded grub gets an effect but neither the impact sound
    // nor the knock-out.
    EXPECT_EQ(Sounds("Fendle/Utilities/KnockoutImpact"), 2u);
    // Three grubs touched: three effects, every one kept. No story reaches
    // a knocked-out grub.
    EXPECT_EQ(m_pStrike->m_Started.size(), 3u);
    EXPECT_EQ(pKnockout->GetKeptEffectCount(), 3u);
    EXPECT_TRUE(m_pWorld->m_Deliveries.empty());
    // A second swing of the same use starts no second effect for them.
    for (int i = 0; i < 3 && pKnockout->GetState() != MeleeGadget::kMeleeState_Ready; ++i)
        Frame();
    Swing(pKnockout);
    // The second swing knocks the same two grubs out again, 2 + 2 = 4, while the effects stay at
    // one per grub.
    EXPECT_EQ(m_pStrike->m_KnockedOut.size(), 4u);
    EXPECT_EQ(m_pStrike->m_Started.size(), 3u);
    m_pMan->Deselect();
    std::vector<int32_t> Stopped = m_pStrike->m_Stopped;
    std::sort(Stopped.begin(), Stopped.end());
    // Only the stopped ids are sorted, so this relies on the effects having been started in
    // ascending id order.
    EXPECT_EQ(Stopped, m_pStrike->m_Started);
    EXPECT_EQ(pKnockout->GetKeptEffectCount(), 0u);
}

TEST_F(SimpleMeleeGadgetsTest, TheKnockoutHandsObjectsToTheBaseStrikeAndSkipsItsStrikeWhenTheTurnIsInterrupted)
{
    // The object's interaction comes first: the grub behind it is struck
    // by the base's rules, with a story and no knock-out.
    const StrikeAvatar Object = m_pWorld->AddBody("<Object>", 104.0f, 100.0f, 0.5f);
    const StrikeAvatar Struck = m_pWorld->AddBody("<Grub>", 104.0f, 102.0f, 0.5f);
    m_pStrike->m_GrubOfAvatar = {{Struck.m_Index, 7}};
    auto* pKnockout = EquipMelee<KnockoutGadget>(kEquip_Knockout, kGadget_Knockout);
    Swing(pKnockout);
    // ASSERT, because the first delivery is indexed below.
    ASSERT_EQ(m_pWorld->m_Deliveries.size(), 1u);
    EXPECT_EQ(DeliveriesTo(Struck), 1u);
    EXPECT_NE(m_pWorld->m_Deliveries[0].m_Words.find("Payload KnockoutRound"), std::string::npos);
    EXPECT_TRUE(m_pStrike->m_KnockedOut.empty());
    m_pWorld->DestroyBody(Object);
    m_pWorld->DestroyBody(Struck);
    for (int i = 0; i < 3 && pKnockout->GetState() != MeleeGadget::kMeleeState_Done; ++i)
        Frame();

    const StrikeAvatar Grub = m_pWorld->AddBody("<Grub>", 104.0f, 100.0f, 0.5f);
    m_pStrike->m_GrubOfAvatar = {{Grub.m_Index, 4}};
    EquipMelee<KnockoutGadget>(kEquip_Knockout, kGadget_Knockout);
    // The grub's own reaction ends the turn during the launch delay.
    Fire(pKnockout);
    Frame();
    // Set after the shot has been fired and one frame has run, so it is the strike that is called
    // off and not the firing.
    m_pStrike->m_bInterrupted = true;
    m_Hooks.m_Signal = kSignal_Done;
    for (int i = 0; i < 4; ++i)
        Frame();
    EXPECT_TRUE(m_pStrike->m_KnockedOut.empty());
    // The count spans both uses, so one sound means that the interrupted use added none to the
    // first swing's.
    EXPECT_EQ(Sounds("Fendle/Utilities/KnockoutSwing"), 1u);
    EXPECT_EQ(pKnockout->GetState(), MeleeGadget::kMeleeState_Done);
}

namespace
{
// The strike seam with the real knock-out: the team logic's slot mark.
class TeamKnockOuts : public RecordingStrikeHooks
{
public:
    // The qualified call goes straight to StrikeHooks, past whatever the recorder does with a
    // knock-out, so the test asks the team logic for the result and not the recorder's list.
    void KnockOutGrub(int32_t GrubIdent) override { StrikeHooks::KnockOutGrub(GrubIdent); }
};
} // namespace

TEST_F(SimpleMeleeGadgetsTest, AKnockedOutGrubWakesAtItsTeamsNextHotSeat)
{
    // The old hooks are destroyed before the new ones are built. Assigning directly would build
    // the new ones first and destroy the old ones after them.
    m_pStrike.reset();
    m_pStrike = std::make_unique<TeamKnockOuts>();
    MatchSpec::LockMatch();
    MatchSpec::OpenRound();
    MatchFlowTest::RecordingHooks Flow;
    BaseTurnStats* pTurn = QorNewTask<BaseTurnStats>();
    pTurn->AddRef();
    BaseRoundStats* pRound = QorNewTask<BaseRoundStats>();
    pRound->AddRef();
    TeamLogic* pTeams = QorNewTask<TeamLogic>();
    pTeams->AddRef();
    pTeams->Initialise();
    KnockOutHelper* pHelper = QorNewTask<KnockOutHelper>();
    pHelper->AddRef();
    pHelper->Initialise();

    // The ident comes from the team logic, so that the knock-out marks the very slot, team 1 unit
    // 0, that is checked below.
    const int32_t Ident = pTeams->GetGrubIdent(1, 0);
    const StrikeAvatar Grub = m_pWorld->AddBody("<Grub>", 104.0f, 100.0f, 0.5f);
    m_pStrike->m_GrubOfAvatar = {{Grub.m_Index, Ident}};
    Swing(EquipMelee<KnockoutGadget>(kEquip_Knockout, kGadget_Knockout));
    EXPECT_TRUE(pTeams->IsGrubKnockedOut(1, 0));

    // Team 1's hot seat: its first grub spends the turn waking, the next
    // grub plays, and the first is awake for the team's turn after.
    pTurn->SetTeamIndex(1);
    pTurn->SetUnitIndex(0);
    pTurn->SetGrubIndex(static_cast<uint32_t>(Ident));
    pHelper->Reset();
    int32_t Answer = KnockOutHelper::kAnswer_Undecided;
    // The helper needs several steps to decide. The bound of 200 turns a helper that never does
    // into a failed expectation.
    for (int i = 0; i < 200 && Answer == KnockOutHelper::kAnswer_Undecided; ++i)
        Answer = pHelper->Step();
    EXPECT_EQ(Answer, KnockOutHelper::kAnswer_Plays);
    EXPECT_FALSE(pTeams->IsGrubKnockedOut(1, 0));
    // The turn was set to unit 0 above; the helper itself moved it on to the next grub.
    EXPECT_EQ(pTurn->GetUnitIndex(), 1u);
    // The whole list is compared, so an extra, missing or reordered call fails as well.
    EXPECT_EQ(Flow.m_Calls, (std::vector<std::string>{"lock", "wake " + std::to_string(Ident), "withdraw 42"}));

    // Released in the reverse order of creation, while Flow, a local, is still alive.
    pHelper->Release();
    pTeams->Release();
    pRound->Release();
    pTurn->Release();
}

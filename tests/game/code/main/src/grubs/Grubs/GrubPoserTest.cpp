// The match poser on the recorded face rig with the match clips: the
// per-state posing rules, the fall's spin across a repeated state, the
// splat choice, the blast spin's limits, the walk's blend-out, snapshots
// mid-jump and the knock-out's effect.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "GrubPoserTestSupport.h"
#include "RecordingMeshView.h"
#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubPoser.h"
#include "grubs/Grubs/GrubPoserHooks.h"
#include "script/ScriptDatum.h"
#include "support/AssertCatcher.h"
#include "xapp/TaskManager.h"

namespace
{
class RecordingEffects : public GrubPoserHooks
{
public:
    int32_t CreateEffect(const char* pszName) override
    {
        m_Calls.push_back(std::string("create ") + pszName);
        return m_nNext;
    }
    void StartEffectAt(int32_t n, float, float) override { m_Calls.push_back("start " + std::to_string(n)); }
    void StopEffect(int32_t n) override { m_Calls.push_back("stop " + std::to_string(n)); }
    void DestroyEffect(int32_t n) override { m_Calls.push_back("destroy " + std::to_string(n)); }
    std::vector<std::string> m_Calls;
    int32_t m_nNext = 5;
};

const std::vector<std::pair<std::string, float>> c_MatchClips = {
    {"Walk", 1.0f},
    {"WalkTail", 1.0f},
    {"Fall", 1.0f},
    {"Jump", 1.0f},
    {"Backflip", 1.0f},
    {"Forwardflip", 1.0f},
    {"Jump_Start", 0.5f},
    {"Dizzy", 1.0f},
    {"Dive1", 0.5f},
    {"Die", 1.0f},
    {"RecoverBurried", 0.5f},
    {"Electrocuted", 0.5f},
    {"Blastflight", 1.0f},
    {"Blastflight2", 1.0f},
    {"Blastflight3", 1.0f},
    {"RecoverFront2", 0.5f},
    {"RecoverBack", 0.5f},
    {"Skid", 0.5f},
    {"SwingClimbingrope", 1.0f},
    {"UnderWater", 1.0f},
    {"UnderWaterMouth", 1.0f},
    {"Vault", 0.5f},
};

class MatchPoserFixture : public GrubPoserFixture
{
protected:
    void SetUp() override
    {
        GrubPoserFixture::SetUp();
        RecordingMeshes& r = RecordingMeshes::Get();
        RecordingMeshResource grub = r.m_Resources["GrubScout"];
        grub.clips.insert(grub.clips.end(), c_MatchClips.begin(), c_MatchClips.end());
        r.Add("GrubScout", grub);
        RecordingMeshResource twin = r.m_Resources["GrubScoutElectrocuted"];
        twin.clips.push_back({"Electrocuted", 0.5f});
        r.Add("GrubScoutElectrocuted", twin);
        GrubPoserHooks::Set(&m_Effects);
    }
    void TearDown() override
    {
        for (GrubPoser* p : m_Match)
            p->Release();
        m_Match.clear();
        GrubPoserHooks::Set(nullptr);
        GrubPoserFixture::TearDown();
    }
    GrubPoser* MakeMatchPoser()
    {
        GrubPoser* p = QorNewTask<GrubPoser>();
        p->AddRef();
        m_Match.push_back(p);
        p->Initialise();
        EXPECT_EQ(p->CreateMesh("Scout", "Main:Grubs,ForegroundShadow:Shadow", false), S_OK);
        // A first update sets the poser's clock.
        Run(p, 0);
        return p;
    }
    // n logical steps of 33 ms for the posers (0: one update at the clock
    // as it stands, which sets a new poser's clock).
    void Run(const std::vector<GrubPoser*>& posers, int32_t n, float vx = 0.0f, float vy = 0.0f)
    {
        TaskManager::SetUpdateType(kUpdateTypeLogical);
        for (int32_t i = 0; i < (n > 0 ? n : 1); ++i)
        {
            if (n > 0)
                m_pTaskMan->SetGameClock(m_pTaskMan->GetGameClock() + 33);
            for (GrubPoser* p : posers)
                p->Update(10.0f, 20.0f, 0.0f, vx, vy, 1, true);
        }
        TaskManager::SetUpdateType(kUpdateTypeNone);
    }
    void Run(GrubPoser* p, int32_t n, float vx = 0.0f, float vy = 0.0f) { Run(std::vector<GrubPoser*>{p}, n, vx, vy); }
    std::vector<uint8_t> Snapshot(GrubPoser* p)
    {
        std::vector<uint8_t> bytes(p->GetDataSize());
        EXPECT_EQ(p->SaveData(bytes.data()), bytes.size());
        return bytes;
    }

    RecordingEffects m_Effects;
    std::vector<GrubPoser*> m_Match;
};

// The per-state rules: clamped at the end, looping once past it, restarting
// at 0, held at the last time posed, and raising the state's flag.
TEST_F(MatchPoserFixture, EachStatePosesItsClipByItsRule)
{
    struct Case
    {
        uint32_t uState;
        uint32_t uClip;
        int32_t nSteps;
        float fTime;
        uint32_t uFlag;
    };
    const Case cases[] = {
        {kGrubAnim_JumpStart, GrubPoser::kMatch_JumpStart, 20, 0.5f, 0},         // clamped
        {kGrubAnim_Jump, GrubPoser::kMatch_Jump, 40, 1.0f, 0},                   // clamped
        {kGrubAnim_Backflip, GrubPoser::kMatch_Backflip, 10, 0.33f, 0},          // clamped, running
        {kGrubAnim_JumpLoop, GrubPoser::kMatch_Jump, 40, 0.32f, 0},              // looping
        {kGrubAnim_RopeSwing, GrubPoser::kMatch_RopeSwing, 40, 0.32f, 0},        // looping
        {kGrubAnim_UnderWater, GrubPoser::kMatch_UnderWater, 40, 0.32f, 0},      // looping
        {kGrubAnim_Skid, GrubPoser::kMatch_Skid, 20, 0.132f, 0},                 // restarting
        {kGrubAnim_BlastFlight2, GrubPoser::kMatch_BlastFlight2, 40, 0.297f, 0}, // restarting
        {kGrubAnim_Dive, GrubPoser::kMatch_Dive, 20, 0.495f, 0},                 // held
        {kGrubAnim_BuriedRecover, GrubPoser::kMatch_BuriedRecover, 20, 0.495f,
         GrubPoser::kFlag_BuriedRecoverDone},
        {kGrubAnim_Electrocuted, GrubPoser::kMatch_Electrocuted, 20, 0.495f, GrubPoser::kFlag_ElectrocutedDone},
        {kGrubAnim_Vault, GrubPoser::kMatch_Vault, 20, 0.495f, GrubPoser::kFlag_AnimFinished},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.uState);
        GrubPoser* p = MakeMatchPoser();
        p->SetAnimState(c.uState);
        Run(p, c.nSteps);
        const GrubPoser::LogicalData& d = p->GetLogicalData();
        EXPECT_NEAR(d.AnimTime, c.fTime, 1e-4f);
        const uint32_t uFlags =
            GrubPoser::kFlag_AnimFinished | GrubPoser::kFlag_ElectrocutedDone | GrubPoser::kFlag_BuriedRecoverDone;
        EXPECT_EQ(d.Flags & uFlags, c.uFlag);
        const std::string strPrefix = "GrubScout: pose " + std::to_string(p->GetMatchClip(c.uClip)) + " ";
        EXPECT_FALSE(RecordingMeshes::Get().Find(strPrefix).empty());
    }
}

// A second fall keeps the spin and the clip time (no reset); another state
// starts from no spin.
TEST_F(MatchPoserFixture, FallingAgainKeepsTheSpin)
{
    GrubPoser* p = MakeMatchPoser();
    p->SetAnimState(kGrubAnim_Fall);
    Run(p, 10);
    const float fSpin = p->GetLogicalData().SpinAngle;
    const float fTime = p->GetLogicalData().AnimTime;
    EXPECT_NEAR(fSpin, 0.33f, 1e-5f);
    const uint32_t uDisplay = p->GetLogicalData().GadgetDisplay;
    p->SetAnimState(kGrubAnim_Fall);
    EXPECT_EQ(p->GetLogicalData().SpinAngle, fSpin);
    EXPECT_EQ(p->GetLogicalData().AnimTime, fTime);
    EXPECT_EQ(p->GetLogicalData().GadgetDisplay, uDisplay);
    p->SetAnimState(kGrubAnim_Jump);
    p->SetAnimState(kGrubAnim_Fall);
    EXPECT_EQ(p->GetLogicalData().SpinAngle, 0.0f);
}

// The splat scene and recover clip by the spin angle in radians (taken
// modulo a turn): front from 0 to 135 degrees, upside down from 135 to 225,
// back otherwise; a fall always asks for the fall splat.
TEST_F(MatchPoserFixture, LandingsChooseTheirSplatBySpin)
{
    const float kDeg = 3.14159265f / 180.0f;
    struct Case
    {
        uint32_t uState;
        float fDegrees;
        uint32_t uResult;
        const char* pszScene;
    };
    const Case cases[] = {
        {kGrubAnim_BlastLanding, 45.0f, 0, "BlastSplatFront"},
        {kGrubAnim_BlastLanding, 180.0f, 2, "BlastSplatBuried"},
        {kGrubAnim_BlastLanding, 300.0f, 1, "BlastSplatBack"},
        {kGrubAnim_BlastLanding, 405.0f, 0, "BlastSplatFront"},
        {kGrubAnim_BlastLanding, -180.0f, 2, "BlastSplatBuried"},
        {kGrubAnim_BlastLanding, -60.0f, 1, "BlastSplatBack"},
        {kGrubAnim_FallLanding, 180.0f, 2, "FallSplat"},
        {kGrubAnim_FallLanding, 45.0f, 0, "FallSplat"},
    };
    for (const Case& c : cases)
    {
        const char* pszScene = nullptr;
        EXPECT_EQ(GrubPoser::ChooseSplat(c.uState, c.fDegrees * kDeg, &pszScene), c.uResult) << c.fDegrees;
        EXPECT_STREQ(pszScene, c.pszScene) << c.fDegrees;
    }

    // Through the states: a fall spun upside down lands buried, and so does
    // a blast flight that spun there (its spin is kept for the landing).
    GrubPoser* p = MakeMatchPoser();
    p->SetAnimState(kGrubAnim_Fall);
    Run(p, 95); // 3.135 radians
    p->SetAnimState(kGrubAnim_FallLanding);
    EXPECT_EQ(p->GetLogicalData().MultiAnimIndex, 2u);
    p->SetAnimState(kGrubAnim_BlastFlight3);
    Run(p, 20); // at rest it spins 270 degrees a second
    EXPECT_NEAR(p->GetLogicalData().SpinAngle, 20 * 4.712389f * 0.033f, 1e-4f);
    p->SetAnimState(kGrubAnim_BlastLanding);
    EXPECT_EQ(p->GetLogicalData().MultiAnimIndex, 2u);
}

// The blast spin turns at least 270 and at most 720 degrees a second, signed
// like the horizontal speed.
TEST_F(MatchPoserFixture, BlastSpinStaysWithinItsLimits)
{
    const struct
    {
        float vx;
        float fRate;
    } cases[] = {{0.0f, 4.712389f},  {0.1f, 4.712389f},    {1.0f, 7.6159825f},
                 {5.0f, 12.566371f}, {-5.0f, -12.566371f}, {-1.0f, -7.6159825f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(GrubPoser::BlastSpinRate(c.vx), c.fRate) << c.vx;
    GrubPoser* p = MakeMatchPoser();
    p->SetAnimState(kGrubAnim_BlastFlight3);
    Run(p, 1, -50.0f, 0.0f);
    EXPECT_FLOAT_EQ(p->GetLogicalData().SpinAngle, -12.566371f * 0.033f);
    EXPECT_FLOAT_EQ(p->GetRoll(), p->GetLogicalData().SpinAngle);
}

// Only a blast flight turns the body along its way: whatever state follows
// shows it upright again, so a grub flung head first does not stand on its
// head for the rest of the match.
TEST_F(MatchPoserFixture, TheBodyStandsUprightAgainAfterABlastFlight)
{
    for (const uint32_t uAfter : {kGrubAnim_BlastLanding, kGrubAnim_FallLanding, kGrubAnim_None, kGrubAnim_Walk,
                                  kGrubAnim_Fall, kGrubAnim_UnderWater})
    {
        GrubPoser* p = MakeMatchPoser();
        p->SetAnimState(kGrubAnim_BlastFlight1);
        // Flung down and to the left: it flies head first.
        Run(p, 3, -20.0f, -60.0f);
        ASSERT_GT(std::abs(p->GetRoll()), 2.0f);
        p->SetAnimState(uAfter);
        Run(p, 1);
        EXPECT_EQ(p->GetRoll(), 0.0f) << "state " << uAfter;
    }
    // From one flight into the next the body keeps turning with the flight.
    GrubPoser* p = MakeMatchPoser();
    p->SetAnimState(kGrubAnim_BlastFlight3);
    Run(p, 10, 5.0f, 0.0f);
    const float fSpun = p->GetRoll();
    EXPECT_NE(fSpun, 0.0f);
    p->SetAnimState(kGrubAnim_BlastFlight1);
    EXPECT_EQ(p->GetRoll(), fSpun);
}

// A walk stopped in mid-step returns to the step's start (or finishes it
// past half) before the walk clip's weight falls.
TEST_F(MatchPoserFixture, AStoppedWalkFinishesItsStepBeforeFading)
{
    for (const auto& [nSteps, fEnd] : {std::pair<int32_t, float>{9, 0.0f}, std::pair<int32_t, float>{21, 1.0f}})
    {
        GrubPoser* p = MakeMatchPoser();
        p->SetAnimState(kGrubAnim_Walk);
        Run(p, nSteps);
        const float fWeight = p->GetLogicalData().WalkWeight;
        EXPECT_GT(fWeight, 0.2f);
        p->SetAnimState(kGrubAnim_None);
        Run(p, 1);
        // The step moves first; the weight waits for it.
        EXPECT_EQ(p->GetLogicalData().WalkWeight, fWeight);
        Run(p, 3);
        const float fTime = p->GetLogicalData().WalkTime;
        if (fEnd < 0.5f)
            EXPECT_LT(fTime, 0.01f);
        else
            EXPECT_GT(fTime, 0.99f);
        EXPECT_LT(p->GetLogicalData().WalkWeight, fWeight);
        Run(p, 10);
        EXPECT_LT(p->GetLogicalData().WalkWeight, 1e-5f);
    }
}

// A snapshot taken mid-jump (749 bytes) restores into another poser, which
// continues the jump from the saved time exactly as the first does.
TEST_F(MatchPoserFixture, ARestoredJumpContinuesFromItsTime)
{
    GrubPoser* a = MakeMatchPoser();
    a->SetAnimState(kGrubAnim_Jump);
    Run(a, 10);
    const std::vector<uint8_t> saved = Snapshot(a);
    ASSERT_EQ(saved.size(), 749u);
    GrubPoser* b = MakeMatchPoser();
    EXPECT_EQ(b->LoadData(saved.data()), 749u);
    b->PostLoad();
    EXPECT_EQ(Snapshot(b), saved);
    Run({a, b}, 5);
    EXPECT_NEAR(b->GetLogicalData().AnimTime, 0.495f, 1e-5f);
    EXPECT_EQ(Snapshot(b), Snapshot(a));
}

// The knock-out plays "RecoverBack" once, then loops "Dizzy" with its effect
// made once; leaving the state stops and frees the effect. A handle past
// the effects manager's 48 is reported and not kept.
TEST_F(MatchPoserFixture, TheKnockOutMakesItsEffectOnce)
{
    GrubPoser* p = MakeMatchPoser();
    p->SetAnimState(kGrubAnim_KnockedOut);
    Run(p, 10);
    EXPECT_TRUE(m_Effects.m_Calls.empty());
    EXPECT_NE(p->GetLogicalData().Flags & GrubPoser::kFlag_KnockOutEntry, 0u);
    Run(p, 30);
    EXPECT_EQ(p->GetLogicalData().Flags & GrubPoser::kFlag_KnockOutEntry, 0u);
    EXPECT_EQ(m_Effects.m_Calls, (std::vector<std::string>{"create KnockOutLoopFX", "start 5"}));
    EXPECT_EQ(p->GetLogicalData().KnockOutFX, 5);
    p->SetAnimState(kGrubAnim_None);
    EXPECT_EQ(p->GetLogicalData().KnockOutFX, -1);
    EXPECT_EQ(m_Effects.m_Calls.back(), "destroy 5");

    m_Effects.m_nNext = 48;
    AssertCatcher catcher;
    p->SetAnimState(kGrubAnim_KnockedOut);
    Run(p, 20);
    EXPECT_TRUE(catcher.Saw("Invalid Particle Handle"));
    EXPECT_EQ(p->GetLogicalData().KnockOutFX, -1);
}
// Two runs of the same state changes over 600 steps end in the same bytes.
TEST_F(MatchPoserFixture, TwoRunsGiveTheSameState)
{
    RecordingMeshes::Get().m_bLogging = false;
    auto RunOnce = [&] {
        m_pTaskMan->SetGameClock(0);
        GrubPoser* p = MakeMatchPoser();
        TaskManager::SetUpdateType(kUpdateTypeLogical);
        QorSetLogicRandState(std::array<uint32_t, 5>{1, 2, 3, 4, 5}.data());
        TaskManager::SetUpdateType(kUpdateTypeNone);
        const uint32_t auStates[] = {1, 3, 7, 12, 10, 11, 15, 0, 16, 1, 22, 20, 19, 18, 21, 6, 0};
        for (uint32_t uStep = 0; uStep < 600; ++uStep)
        {
            if (uStep % 37 == 0)
                p->SetAnimState(auStates[(uStep / 37) % std::size(auStates)]);
            Run(p, 1, uStep % 5 ? 2.0f : -3.0f, 1.0f);
        }
        return Snapshot(p);
    };
    const std::vector<uint8_t> a = RunOnce();
    const std::vector<uint8_t> b = RunOnce();
    EXPECT_EQ(a, b);
}

// While the computer player simulates a shot an update advances the same
// logical state as a shown one, on the simulation's clock, and writes
// nothing to the meshes.
TEST_F(MatchPoserFixture, ASimulatedUpdateAdvancesTheStateWithoutPosing)
{
    struct Simulating : TaskManHooks
    {
        bool IsSimulatingShot() override { return true; }
        uint32_t GetSimulationTime() override { return m_uTime; }
        uint32_t m_uTime = 0;
    } sim;
    TaskManHooks* pShownHooks = m_pTaskMan->GetHooks();
    for (uint32_t uState : {kGrubAnim_Walk, kGrubAnim_JumpLoop, kGrubAnim_Fall, kGrubAnim_BlastFlight3})
    {
        SCOPED_TRACE(uState);
        GrubPoser* pShown = MakeMatchPoser();
        GrubPoser* pSimulated = MakeMatchPoser();
        for (GrubPoser* p : {pShown, pSimulated})
            p->SetAnimState(uState);
        Run({pShown, pSimulated}, 2, 2.0f, 1.0f);
        TaskManager::SetUpdateType(kUpdateTypeLogical);
        for (uint32_t uStep = 0; uStep < 40; ++uStep)
        {
            m_pTaskMan->SetGameClock(m_pTaskMan->GetGameClock() + 33);
            pShown->Update(10.0f + static_cast<float>(uStep), 20.0f, 0.0f, 2.0f, 1.0f, 1, true);
            sim.m_uTime = m_pTaskMan->GetGameClock();
            m_pTaskMan->SetHooks(&sim);
            const size_t uLog = RecordingMeshes::Get().m_Log.size();
            const uint64_t uPoses = RecordingMeshes::Get().m_uPoses;
            pSimulated->Update(10.0f + static_cast<float>(uStep), 20.0f, 0.0f, 2.0f, 1.0f, 1, true);
            m_pTaskMan->SetHooks(pShownHooks);
            EXPECT_EQ(RecordingMeshes::Get().m_Log.size(), uLog);
            EXPECT_EQ(RecordingMeshes::Get().m_uPoses, uPoses);
        }
        TaskManager::SetUpdateType(kUpdateTypeNone);
        EXPECT_EQ(std::memcmp(&pShown->GetLogicalData(), &pSimulated->GetLogicalData(), GrubPoser::kLogicalSize), 0);
        EXPECT_GT(pShown->GetLogicalData().WalkTime + pShown->GetLogicalData().AnimTime, 0.0f);
    }
}

// Without the team logic a grub cannot be built: reported, nothing made.
TEST_F(MatchPoserFixture, AGrubMeshNeedsTheTeamLogic)
{
    GrubPoser* p = QorNewTask<GrubPoser>();
    p->AddRef();
    m_Match.push_back(p);
    p->Initialise();
    AssertCatcher catcher;
    p->CreateGrubMesh(3);
    EXPECT_TRUE(catcher.Saw("TeamLogic not initialised"));
    EXPECT_EQ(p->GetMesh(), nullptr);
}
// A grub makes its poser through the class registry and drives it through
// the link: its state changes set the poser's animation states, the
// poser's flags end them, and the grub's update reaches the poser's.
TEST_F(MatchPoserFixture, AGrubDrivesTheMatchPoserItMakes)
{
    Grub* pGrub = QorNewTask<Grub>();
    pGrub->AddRef();
    pGrub->Initialise();
    GrubPoser* p = dynamic_cast<GrubPoser*>(pGrub->GetPoserTask());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(&pGrub->GetPoser(), static_cast<GrubPoserLink*>(p));
    EXPECT_EQ(p->GetLogicalData().ActorHandle, pGrub->GetHandle().m_uValue);
    ASSERT_EQ(p->CreateMesh("Scout", "Main:Grubs,ForegroundShadow:Shadow", false), S_OK);
    Run(p, 0);

    struct Case
    {
        const char* pszWhat;
        void (Grub::*pChange)();
        uint32_t uAnim;
    };
    const Case aCases[] = {
        {"electrocuted", &Grub::Electrocute, kGrubAnim_Electrocuted},
        {"resurrected", &Grub::Resurrect, kGrubAnim_BuriedRecover},
    };
    for (const Case& c : aCases)
    {
        (pGrub->*c.pChange)();
        EXPECT_EQ(p->GetAnimState(), c.uAnim) << c.pszWhat;
    }
    pGrub->Electrocute();
    EXPECT_FALSE(pGrub->GetPoser().IsElectrocutedDone());
    Run(p, 20);
    EXPECT_TRUE(pGrub->GetPoser().IsElectrocutedDone());
    pGrub->SetKnockedOut(true);
    EXPECT_EQ(p->GetAnimState(), uint32_t(kGrubAnim_KnockedOut));

    // The death animation (state 13) ends after the "Die" clip's second.
    pGrub->GetPoser().SetAnimState(kGrubAnim_Aim);
    Run(p, 29);
    EXPECT_FALSE(pGrub->GetPoser().IsAnimFinished());
    Run(p, 2);
    EXPECT_TRUE(pGrub->GetPoser().IsAnimFinished());

    // The grub's update places the poser, hidden while the grub hides.
    TaskManager::SetUpdateType(kUpdateTypeLogical);
    pGrub->GetPoser().UpdateFromGrub(XVector2f{30.0f, 40.0f}, XVector2f{0.0f, 0.0f}, XVector2f{0.0f, 1.0f}, 1, true);
    TaskManager::SetUpdateType(kUpdateTypeNone);
    EXPECT_EQ(p->GetLogicalData().WalkSoundPos[0], 30.0f);
    EXPECT_EQ(p->GetLogicalData().WalkSoundPos[1], 40.0f);
    RecordingMeshes::Get().m_Log.clear();
    pGrub->SetHidden(true);
    TaskManager::SetUpdateType(kUpdateTypeLogical);
    pGrub->GetPoser().UpdateFromGrub(XVector2f{30.0f, 40.0f}, XVector2f{0.0f, 0.0f}, XVector2f{0.0f, 1.0f}, 1, true);
    TaskManager::SetUpdateType(kUpdateTypeNone);
    EXPECT_TRUE(p->IsHidden());
    const std::vector<std::string>& log = RecordingMeshes::Get().m_Log;
    EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                            [](const std::string& e) { return e.find("visible 0") != std::string::npos; }));
    pGrub->Release();
}
// A gadget's rotation turns the body in place of the facing's, is kept in
// the snapshot, and ends when the gadget is cleared from the pose.
TEST_F(MatchPoserFixture, AGadgetsRotationTurnsTheBodyUntilTheGadgetIsCleared)
{
    GrubPoser* p = MakeMatchPoser();
    RecordingMeshes& r = RecordingMeshes::Get();
    r.m_Log.clear();
    p->SetPoseRotation(0.0f, 3.0f, 0.5f);
    Run(p, 1);
    EXPECT_EQ(r.Find("GrubScout: rotation"), std::vector<std::string>{"GrubScout: rotation 0 3 0.5"});
    GrubPoser* q = MakeMatchPoser();
    const std::vector<uint8_t> bytes = Snapshot(p);
    ASSERT_EQ(q->LoadData(bytes.data()), bytes.size());
    EXPECT_EQ(q->GetLogicalData().PoseRotation[1], 3.0f);
    EXPECT_NE(q->GetLogicalData().Flags & GrubPoser::kFlag_PoseRotation, 0u);

    r.m_Log.clear();
    p->ClearGadget();
    Run(p, 1);
    EXPECT_EQ(r.Find("GrubScout: rotation"), std::vector<std::string>{"GrubScout: rotation 0 1.5708 0"});
}

// The held gadget's display data: a mesh with draw, hold and fire clips
// (the grub has the draw and hold clips, not the fire clip; no gadget mesh
// has "PreFire"), hung on a locator, with both sounds.
const char* const c_pszGadget = R"(Gadget = { ResourceMesh = "Bazooka"; AttachmentPoint = "Trinket1Locator";
  DrawAnim = "GDraw"; HoldAnim = "GHold"; PreFireAnim = "GPreFire"; FireAnim = "GFire";
  EquipSound = "Fendle/Weapons/Equip"; HoldSound = "Fendle/Weapons/Hold"; })";

class GadgetPoserFixture : public MatchPoserFixture
{
protected:
    void SetUp() override
    {
        MatchPoserFixture::SetUp();
        RecordingMeshes& r = RecordingMeshes::Get();
        RecordingMeshResource gadget;
        gadget.clips = {{"GDraw", 0.2f}, {"GHold", 0.5f}, {"GFire", 0.1f}};
        r.Add("Bazooka", gadget);
        RecordingMeshResource grub = r.m_Resources["GrubScout"];
        grub.clips.push_back({"GDraw", 0.2f});
        grub.clips.push_back({"GHold", 0.5f});
        r.Add("GrubScout", grub);
    }
    void TearDown() override
    {
        for (Script::Datum* p : m_Data)
            p->Release();
        m_Data.clear();
        MatchPoserFixture::TearDown();
    }
    const Script::Datum* Gadget(const char* pszText)
    {
        const std::string body = pszText;
        Script::Datum* pRoot = Script::Datum::LoadText(body.data(), static_cast<uint32_t>(body.size()), "gadget");
        EXPECT_NE(pRoot, nullptr);
        if (!pRoot)
            return nullptr;
        m_Data.push_back(pRoot);
        // The text's datum is the item's "Gadget" block itself.
        return pRoot;
    }
    static size_t Count(const std::string& prefix) { return RecordingMeshes::Get().Find(prefix).size(); }
    std::vector<Script::Datum*> m_Data;
};

// Show, draw, hold, fire and put away: each display state poses its clip on
// both meshes where the clip exists, the missing ones are skipped, and the
// mesh shows from the draw to the put-away.
TEST_F(GadgetPoserFixture, TheGadgetGoesThroughItsDisplayStates)
{
    GrubPoser* p = MakeMatchPoser();
    RecordingMeshes::Get().m_Log.clear();
    p->ShowGadget(7, Gadget(c_pszGadget));
    const GrubPoser::LogicalData& d = p->GetLogicalData();
    ASSERT_NE(p->GetGadgetMesh(), nullptr);
    EXPECT_EQ(d.GadgetEquip, 7);
    EXPECT_EQ(d.GadgetDisplay, uint32_t(GrubPoser::kGadget_None));
    EXPECT_EQ(Count("GrubScout: attach Bazooka Trinket1Locator"), 1u);
    EXPECT_EQ(Count("Bazooka: visible 1"), 0u);
    // Gadget clips 0, 1, 2 and none for "GPreFire"; the grub has no fire clip.
    EXPECT_EQ(d.GadgetClips[GrubPoser::kGadgetClip_Draw], 0);
    EXPECT_EQ(d.GadgetClips[GrubPoser::kGadgetClip_Fire], 2);
    EXPECT_EQ(d.GadgetClips[GrubPoser::kGadgetClip_PreFire], -1);
    EXPECT_EQ(d.GrubGadgetClips[GrubPoser::kGadgetClip_Fire], -1);
    EXPECT_GE(d.GrubGadgetClips[GrubPoser::kGadgetClip_Hold], 0);
    EXPECT_EQ(d.GadgetClips[GrubPoser::kGadgetClip_Aim], -1);

    p->DrawGadget();
    EXPECT_EQ(d.GadgetDisplay, uint32_t(GrubPoser::kGadget_Drawing));
    EXPECT_EQ(Count("Bazooka: visible 1"), 1u);
    EXPECT_EQ(Count("Bazooka: pose 0 0 1"), 1u);
    const std::string strGrubDraw = "GrubScout: pose " + std::to_string(d.GrubGadgetClips[0]) + " 0 1";
    EXPECT_EQ(Count(strGrubDraw), 1u);
    EXPECT_NE(d.Flags & GrubPoser::kFlag_EquipSoundPlayed, 0u);

    Run(p, 7); // past the draw clip's 0.2 s
    EXPECT_EQ(d.GadgetDisplay, uint32_t(GrubPoser::kGadget_Holding));
    EXPECT_GT(Count("Bazooka: pose 1 "), 0u);
    Run(p, 20); // the hold loops
    EXPECT_EQ(d.GadgetDisplay, uint32_t(GrubPoser::kGadget_Holding));
    EXPECT_LT(d.GadgetTime, 0.5f);

    p->FireGadget(0.0f, 0.0f); // without a pre-fire clip straight to the fire
    EXPECT_TRUE(p->IsGadgetFiring());
    EXPECT_EQ(d.GadgetDisplay, uint32_t(GrubPoser::kGadget_Fire));
    p->DrawGadget(); // no redraw while firing
    EXPECT_EQ(d.GadgetDisplay, uint32_t(GrubPoser::kGadget_Fire));
    Run(p, 4);
    EXPECT_EQ(d.GadgetDisplay, uint32_t(GrubPoser::kGadget_Drawing));

    RecordingMeshes::Get().m_Log.clear();
    p->PutAwayGadget();
    EXPECT_EQ(d.GadgetDisplay, uint32_t(GrubPoser::kGadget_None));
    EXPECT_EQ(Count("Bazooka: visible 0"), 1u);
    EXPECT_EQ(Count("Bazooka: pose 2 0 0"), 1u);
    // A state that puts the gadget away, then the idle state draws it again.
    p->DrawGadget();
    p->SetAnimState(kGrubAnim_Jump);
    EXPECT_EQ(d.GadgetDisplay, uint32_t(GrubPoser::kGadget_None));
    p->SetAnimState(kGrubAnim_None);
    EXPECT_EQ(d.GadgetDisplay, uint32_t(GrubPoser::kGadget_Drawing));
}

// A clip an item file names is found by name on the grub's mesh first,
// then on the held gadget's; a name neither has, or none, is 0 s long.
TEST_F(GadgetPoserFixture, AClipIsFoundByNameOnTheGrubThenOnItsGadget)
{
    RecordingMeshes& r = RecordingMeshes::Get();
    r.m_Resources["GrubScout"].clips.push_back({"GFire", 0.75f});
    r.m_Resources["Bazooka"].clips.push_back({"GLoop", 1.25f});
    GrubPoser* p = MakeMatchPoser();
    EXPECT_EQ(p->FindClipLength("GLoop"), 0.0f); // no gadget held yet
    p->ShowGadget(7, Gadget(c_pszGadget));
    ASSERT_NE(p->GetGadgetMesh(), nullptr);
    const struct
    {
        const char* pszClip;
        float fSeconds;
    } cases[] = {{"GFire", 0.75f}, {"GHold", 0.5f}, {"GLoop", 1.25f}, {"Vault", 0.5f}, {"NoSuchClip", 0.0f}, {"", 0.0f},
                 {nullptr, 0.0f}};
    for (const auto& c : cases)
        EXPECT_EQ(p->FindClipLength(c.pszClip), c.fSeconds) << (c.pszClip ? c.pszClip : "(null)");
}

// A gadget without a mesh resource shows nothing; a poser without its
// gadget sounds reports it.
TEST_F(GadgetPoserFixture, NoMeshShowsNothingAndAMissingSoundIsReported)
{
    GrubPoser* p = MakeMatchPoser();
    p->ShowGadget(3, Gadget(R"(Gadget = { DrawAnim = "GDraw"; })"));
    EXPECT_EQ(p->GetGadgetMesh(), nullptr);
    EXPECT_EQ(p->GetLogicalData().GadgetEquip, -1);
    p->DrawGadget();
    EXPECT_EQ(p->GetLogicalData().GadgetDisplay, uint32_t(GrubPoser::kGadget_None));

    GrubPoser* q = QorNewTask<GrubPoser>();
    q->AddRef();
    m_Match.push_back(q);
    ASSERT_EQ(q->CreateMesh("Scout", "Main:Grubs,ForegroundShadow:Shadow", false), S_OK);
    AssertCatcher catcher;
    q->ShowGadget(7, Gadget(c_pszGadget));
    EXPECT_TRUE(catcher.Saw("m_pGadgetSounds[eAction] != 0"));
}

// A restored snapshot re-applies the display: the item's mesh, its
// visibility and its state; the snapshot keeps its size.
TEST_F(GadgetPoserFixture, PostLoadReappliesTheGadget)
{
    GrubPoser* a = MakeMatchPoser();
    a->ShowGadget(7, Gadget(c_pszGadget));
    a->DrawGadget();
    Run(a, 10);
    const std::vector<uint8_t> saved = Snapshot(a);
    ASSERT_EQ(saved.size(), 749u);
    GrubPoser* b = MakeMatchPoser();
    b->ShowGadget(7, Gadget(c_pszGadget)); // the datum the item reads
    b->PutAwayGadget();
    RecordingMeshes::Get().m_Log.clear();
    ASSERT_EQ(b->LoadData(saved.data()), 749u);
    b->PostLoad();
    ASSERT_NE(b->GetGadgetMesh(), nullptr);
    EXPECT_EQ(Count("Bazooka: visible 1"), 1u);
    EXPECT_EQ(b->GetLogicalData().GadgetDisplay, uint32_t(GrubPoser::kGadget_Holding));
    Run({a, b}, 5);
    EXPECT_EQ(Snapshot(b), Snapshot(a));
}

// The tail trails the body: moving swings its clips off rest, standing lets
// them settle back, and two runs give the same bytes.
TEST_F(MatchPoserFixture, TheTailTrailsTheBodyAndSettles)
{
    RecordingMeshes& r = RecordingMeshes::Get();
    RecordingMeshResource grub = r.m_Resources["GrubScout"];
    for (const char* psz : {"TailAngle1", "TailAngle2", "TailAngle3", "TailLag", "TailTwist"})
        grub.clips.push_back({psz, 1.0f});
    r.Add("GrubScout", grub);
    GrubPoser* p = MakeMatchPoser();
    p->FindPoseClips();
    const GrubPoser::LogicalData& d = p->GetLogicalData();
    TaskManager::SetUpdateType(kUpdateTypeLogical);
    float x = 10.0f;
    for (int32_t i = 0; i < 10; ++i)
    {
        m_pTaskMan->SetGameClock(m_pTaskMan->GetGameClock() + 33);
        x += 3.0f;
        p->Update(x, 20.0f, 0.0f, 0.0f, 0.0f, 1, true);
    }
    EXPECT_GT(d.Tail[3], 0.5f); // the lag
    EXPECT_GT(d.Tail[4], 0.6f); // the twist
    EXPECT_GT(d.Tail[2], 0.1f); // the last segment follows
    for (int32_t i = 0; i < 60; ++i)
    {
        m_pTaskMan->SetGameClock(m_pTaskMan->GetGameClock() + 33);
        p->Update(x, 20.0f, 0.0f, 0.0f, 0.0f, 1, true);
    }
    TaskManager::SetUpdateType(kUpdateTypeNone);
    EXPECT_LT(d.Tail[3], 0.01f);
    EXPECT_NEAR(d.Tail[4], 0.5f, 0.01f);
    EXPECT_GE(p->GetTailClipLength(0), 1.0f);
}
} // namespace

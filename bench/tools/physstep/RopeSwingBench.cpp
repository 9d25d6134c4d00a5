// A grub swinging on a hooked rope of 48 segments in the physics stepper's
// world: 1,000 logical steps of the rope gadget (through the gadget
// manager) each followed by the physics step, against 1,000 physics steps
// alone of the same world in the same run. The gadget's share is the first
// over the second, less one (it should stay at a third or below). Every
// timed run starts from the same hooked rope (the physics and the rope
// restored from their snapshots, outside the timing).
//
// The rope runs in a process of its own: it needs a gadget manager over a
// real physics world, which the other gadget benchmarks' shared manager
// would clash with.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "TestRootStorage.h"
#include "grubs/Gadgets/ClimbingRopeGadget.h"
#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GadgetMan.h"
#include "grubs/Gadgets/MovementHooks.h"
#include "grubs/Hud/LogicalGuiInput.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/TaskMan.h"
#include "physstep/PhysStepScene.h"
#include "script/ScriptDatum.h"
#include "support/MatchSpecBuild.h"
#include "xbase/QorClassManager.h"
#include "xbase/XUnit.h"

namespace
{
const char kRope[] = "        SegmentMass = 0.1;\n        SegmentRadius = 0.5;\n        GrappleMass = 0.2;\n"
                     "        InternalStiffness = 0.01;\n        BigLinkTension = 0.5;\n        SmallLinkTension = 0.0;\n"
                     "        ExtendSpeed = 1.0;\n        ReRopeAngleFactor = 1.0;\n        ReRopeManualAngleMod = 0.5;\n"
                     "        AttachVelocityDamping = 0.5;\n        BounceBoostStrength = 1.2;\n"
                     "        BounceBoostDuration = 0.5;\n        BounceBoostMinSpeed = 0.3;\n"
                     "        MiniBounceBoostStrength = 0.5;\n        MaxSwingForceAngle = 60.0;\n"
                     "        SwingForce = 0.05;\n        ReelInSpeed = 10.0;\n        ReelOutSpeed = 10.0;\n"
                     "        ReelOutGrubPushFactor = 0.1;\n        ReelOutPushVerticalBias = 0;\n"
                     "        DustEffect = \"RopeDust\";\n        MaxRopeLength = 48;\n"
                     "        CanDeployWhileJumping = true;\n";

// The turn runs on, the team logic knows the grub, and its rope is shot
// straight up from just above its body.
class SwingGadgetHooks : public GadgetHooks
{
public:
    float GetTurnTimeLeft() override { return 30.0f; }
    bool HasTeamLogic() override { return true; }
    int32_t GetGrubIdent(int32_t Team, int32_t Grub) override { return Team * 4 + Grub; }
    int32_t GetCurrentGrubIdent() override { return 0; }
};

// Gravity comes from the round (the rope's own extra pull), once the rope
// has hooked: the grub stands still while the shot flies.
class SwingMovementHooks : public MovementHooks
{
public:
    uint32_t GetRoundNumRopeSwings() override { return 1; }
    float GetRoundGravityFactor() override { return m_Gravity; }
    float m_Gravity = 0.0f;
    bool GetLaunchPoint(int32_t, int32_t, int32_t, float, float* pDir, float* pOffset) override
    {
        pDir[0] = 0.0f;
        pDir[1] = 1.0f;
        pOffset[0] = 0.0f;
        pOffset[1] = 1.6f;
        return true;
    }
};

struct SwingWorld
{
    std::unique_ptr<PhysStepWorld> pWorld;
    AvatarIndex_t uGrub = kPAI_Invalid;
    GadgetMan* pMan = nullptr;
    TaskMan* pTaskMan = nullptr;
    ClimbingRopeGadget* pRope = nullptr;
    uint32_t uStep = 0;
    // The hooked rope as set up: every timed run starts from it.
    std::vector<uint8_t> Physics, Rope;
    uint32_t uClock = 0;

    void Save()
    {
        Physics.resize(pWorld->Man().GetDataSize());
        pWorld->Man().SaveData(Physics.data());
        Rope.resize(pRope->GetDataSize());
        pRope->SaveData(Rope.data());
        uClock = pTaskMan->GetGameClock();
    }
    void Restore()
    {
        pWorld->Man().LoadData(Physics.data());
        pWorld->Man().PostLoad();
        pRope->LoadData(Rope.data());
        pTaskMan->SetGameClock(uClock);
        uStep = 0;
    }

    // One logical step: the rope through the manager, the grub's push, then
    // the physics.
    void GadgetStep()
    {
        // The player pushes one way, then the other, 40 steps each.
        PropertyInput<5>& rInput = pRope->GetRopeInput();
        if ((uStep / 40) % 2)
            rInput.SetPositive(ClimbingRopeGadget::kIn_WalkLeftRight, 1.0f);
        else
            rInput.SetNegative(ClimbingRopeGadget::kIn_WalkLeftRight, -1.0f);
        GadgetUpdate Update;
        Update.m_Time = pTaskMan->GetTime();
        Update.m_Ready = 1;
        Update.m_Facing = 1;
        pMan->Process(Update);
        if (Update.m_Push.m_bSet)
            pWorld->Man().GetAvatar(uGrub).AddImpulse({Update.m_Push.m_Value.x, Update.m_Push.m_Value.y});
        pTaskMan->SetGameClock(pTaskMan->GetGameClock() + 33);
        // The input's edges last one step.
        LogicalGuiInput::Pump(pTaskMan->GetGameClock());
        ++uStep;
        pWorld->Step();
    }
};

// The world, made once: a ceiling 55 above the grub's launch point, the
// rope shot, hooked and reeled out to all 48 segments.
SwingWorld& World()
{
    static SwingWorld* s_pWorld = [] {
        setenv("SDL_AUDIODRIVER", "none", 1);
        QorRegisterAllUnitClasses();
        QorClassManager::Initialise();
        Script::Datum::Init();
        static BenchRootFolder s_Root;
        s_Root.Write("Scripts/Equip/Defaults.txt",
                     "Defaults =\n{\n    Gadget =\n    {\n        StoryName = \"Rope\";\n        DeploymentLimit = 1;\n"
                     "        OnCompletion = \"Nothing\";\n        CanDeployWhileJumping = false;\n"
                     "        CanDeployWhileWalking = false;\n        CanDeployWhileFallingFast = false;\n"
                     "        AutoSelectNextTurn = false;\n        DeploymentSound = \"\";\n"
                     "        AimAngleHelper = { Style = \"Click\"; LoopStyle = \"None\"; Speed = 1.0; UseFacing = true;"
                     " ShowReticle = false; Wedges = { W = { Dir = \"MinToMax\"; Min = -90.0; Max = 90.0; Anim = \"A\"; } } }\n"
                     "    }\n    Poser = { Anim = \"\"; }\n}\n");
        for (int32_t i = 0; i < kEquip_Max; ++i)
            s_Root.Write(std::string("Scripts/Equip/") + EquipEnum::GetEquipName(i) + ".txt",
                         "Item =\n{\n    Gadget =\n    {\n        Own = 1;\n" +
                             std::string(i == kEquip_ClimbingRope ? kRope : "") + "    }\n}\n");
        MatchSpecBuild::Fill(2, 4, 1, 6, false);
        static SwingGadgetHooks s_Gadgets;
        static SwingMovementHooks s_Movement;
        SetGadgetHooks(&s_Gadgets);
        SetMovementHooks(&s_Movement);

        auto* p = new SwingWorld;
        PhysStepScene Scene;
        p->pWorld = std::make_unique<PhysStepWorld>(Scene);
        p->uGrub = p->pWorld->AddBody({false, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f});
        const AvatarIndex_t uCeiling =
            p->pWorld->AddBody({true, 0.0f, 1.6f + 55.0f + 1.0f, 60.0f, 1.0f, -1.0f, 0.0f, 0.5f, 0.0f, 0.0f});
        Postmaster::ClassifyAvatar("<Object>", AvatarHandle(uCeiling, p->pWorld->Man().GetKey(uCeiling)));
        p->pTaskMan = QorNewTask<TaskMan>();
        p->pTaskMan->AddRef();
        p->pTaskMan->SetGameClock(1000);
        p->pMan = QorNewTask<GadgetMan>();
        p->pMan->AddRef();
        p->pMan->Initialise();
        p->pMan->SetAllowSelect(true);
        GadgetOwner Owner;
        Owner.m_EquipID = kEquip_ClimbingRope;
        Owner.m_Team = 0;
        Owner.m_Grub = 0;
        Owner.m_Avatar = AvatarHandle(p->uGrub, p->pWorld->Man().GetKey(p->uGrub));
        p->pMan->Equip(Owner);
        p->pRope = static_cast<ClimbingRopeGadget*>(p->pMan->GetGadget(kGadget_ClimbingRope));
        p->GadgetStep(); // the pool of bodies is made
        p->pRope->GetRopeInput().SetPositive(ClimbingRopeGadget::kIn_Fire, 1.0f);
        p->GadgetStep(); // the shot
        for (int i = 0; i < 400 && p->pRope->GetState() == ClimbingRopeGadget::kState_Extending; ++i)
            p->GadgetStep();
        s_Movement.m_Gravity = -18.0f;
        // Down reels out a segment at a time.
        for (int i = 0; i < 400 && p->pRope->GetState() == ClimbingRopeGadget::kState_Swinging &&
                        p->pRope->GetRopeData().m_uNumActive < ClimbingRopeGadget::kMaxSegments;
             ++i)
        {
            p->pRope->GetRopeInput().SetNegative(ClimbingRopeGadget::kIn_AimUpDown, -1.0f);
            p->GadgetStep();
        }
        p->pRope->GetRopeInput().SetReleased(ClimbingRopeGadget::kIn_AimUpDown, 0.0f);
        p->Save();
        return p;
    }();
    return *s_pWorld;
}

void BM_RopeSwing1000StepsWithPhysics(benchmark::State& state)
{
    SwingWorld& w = World();
    if (w.pRope->GetState() != ClimbingRopeGadget::kState_Swinging ||
        w.pRope->GetRopeData().m_uNumActive != ClimbingRopeGadget::kMaxSegments)
    {
        state.SkipWithError("the rope did not hook with all its segments out");
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        w.Restore();
        state.ResumeTiming();
        for (int i = 0; i < 1000; ++i)
            w.GadgetStep();
    }
    state.counters["segments"] = static_cast<double>(w.pRope->GetRopeData().m_uNumActive);
    state.counters["swinging"] = w.pRope->GetState() == ClimbingRopeGadget::kState_Swinging ? 1.0 : 0.0;
}
BENCHMARK(BM_RopeSwing1000StepsWithPhysics)->Unit(benchmark::kMillisecond);

void BM_PhysicsStepAlone1000Steps(benchmark::State& state)
{
    SwingWorld& w = World();
    for (auto _ : state)
    {
        state.PauseTiming();
        w.Restore();
        state.ResumeTiming();
        for (int i = 0; i < 1000; ++i)
            w.pWorld->Step();
    }
    state.counters["segments"] = static_cast<double>(w.pRope->GetRopeData().m_uNumActive);
}
BENCHMARK(BM_PhysicsStepAlone1000Steps)->Unit(benchmark::kMillisecond);
} // namespace

// The gadgets' costs against references in the same run: one simulated
// shot's save and restore of every range the pass-turn gadget (and the
// bazooka's projectile gadget) and the manager's simulation set-up
// register, against memcpy of the same bytes; 300 logical steps of the
// pass-turn gadget through the manager with its helpers, and 300 simulated
// steps of a bazooka shot with stub physics, each against a plain loop
// calling the same virtual Process; one blow-torch use of 7 s on the real
// landscape and physics against its crater cuts made directly.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "TestRootStorage.h"
#include "grubs/Gadgets/AimAngleHelper.h"
#include "grubs/Gadgets/GadgetMan.h"
#include "grubs/Gadgets/MeleeGadget.h"
#include "grubs/Gadgets/StrikeWorld.h"
#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/framework/TaskManHooks.h"
#include "xapp/TaskManager.h"
#include "grubs/Hud/LogicalGuiInput.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/Property.h"
#include "grubs/framework/TaskMan.h"
#include "script/ScriptDatum.h"
#include "support/MatchSpecBuild.h"
#include "support/StrikeTestWorld.h"
#include "xapp/BaseTask.h"
#include "xbase/QorClassManager.h"
#include "xbase/XUnit.h"

namespace
{
// Manager() pastes this text inside the Gadget table of the bazooka's item file, directly before
// its closing brace, so every setting needs its own semicolon.
const char kBazooka[] = "        WeaponResetDelay = 0.5;\n        PowerUpTime = 1.0;\n        LaunchDelay = 0.1;\n"
                        "        MinShotPower = 2.0;\n        MaxShotPower = 10.0;\n        AimAngleRandomVariation = 4.0;\n"
                        "        NumBulletsPerShot = 1;\n        DelayBetweenBullets = 0.0;\n        OnCompletion = \"Nothing\";\n";

// Pasted into the blow torch's item file in the same way. TorchUse walks the grub at most 400 *
// 0.33 = 132 units, far less than the MaxTorchDistance of 1000 given here.
const char kBlowTorch[] = "        MeleeRadius = 1.0;\n        MeleeAvatarOffset = 3.0;\n        LaunchDelay = 0.0;\n"
                          "        ResetDelay = 0.0;\n        StaticAspects = \"<MeleeAvatar>\";\n        DeploymentLimit = 1;\n"
                          "        MaxTorchDistance = 1000.0;\n        ScaleFactorAheadOfGrub = 1.0;\n"
                          "        SteepAngleGougeScale = 0.5;\n        ShallowAngleGougeScale = 0.75;\n"
                          "        HorizontalGougeScale = 1.0;\n";

// A manager with the equipment files of a scratch root, made once.
GadgetMan* Manager()
{
    // The lambda runs on the first call only, and every later call returns the same manager. State
    // therefore carries over from case to case, including the equipped item. The pass-turn step
    // case relies on the Equip at the end of this lambda and is registered ahead of the bazooka
    // cases, which leave nothing equipped.
    static GadgetMan* s_pMan = [] {
        // The last argument replaces any value already in the environment. SDL reads the variable
        // when its audio starts, so it is set before anything else here.
        setenv("SDL_AUDIODRIVER", "none", 1);
        QorRegisterAllUnitClasses();
        QorClassManager::Initialise();
        Script::Datum::Init();
        // Static, so that the folder object outlives the lambda and stays for as long as the
        // manager is used.
        static BenchRootFolder s_Root;
        s_Root.Write("Scripts/Equip/Defaults.txt",
                     "Defaults =\n{\n    Gadget =\n    {\n        StoryName = \"Pass\";\n        DeploymentLimit = 1;\n"
                     "        OnCompletion = \"EndOfTurn\";\n        CanDeployWhileJumping = false;\n"
                     "        CanDeployWhileWalking = false;\n        CanDeployWhileFallingFast = false;\n"
                     "        AutoSelectNextTurn = false;\n        DeploymentSound = \"\";\n"
                     "        AimAngleHelper = { Style = \"Click\"; LoopStyle = \"None\"; Speed = 1.0; UseFacing = true;"
                     " ShowReticle = false; Wedges = { W = { Dir = \"MinToMax\"; Min = -90.0; Max = 90.0; Anim = \"A\"; } } }\n"
                     "    }\n    Poser = { Anim = \"\"; }\n}\n");
        // One file for each id from 0 to kEquip_Max - 1. Only the bazooka and the blow torch get
        // extra settings; the others hold just Own = 1. The conditional yields a plain character
        // pointer, and the std::string around it is what lets + join the pieces.
        for (int32_t i = 0; i < kEquip_Max; ++i)
            s_Root.Write(std::string("Scripts/Equip/") + EquipEnum::GetEquipName(i) + ".txt",
                         "Item =\n{\n    Gadget =\n    {\n        Own = 1;\n" + std::string(i == kEquip_Bazooka     ? kBazooka
                                         : i == kEquip_BlowTorch ? kBlowTorch
                                                                 : "") +
                             "    }\n}\n");
        MatchSpecBuild::Fill(2, 4, 1, 6, false);
        // The references taken on both tasks are not given back here, so the managers stay alive
        // for all the cases. BazookaSteps gets at the task manager again through
        // TaskMan::GetInstance().
        TaskMan* pTaskMan = QorNewTask<TaskMan>();
        pTaskMan->AddRef();
        GadgetMan* pMan = QorNewTask<GadgetMan>();
        pMan->AddRef();
        pMan->Initialise();
        GadgetOwner Owner;
        Owner.m_EquipID = kEquip_PassTurn;
        Owner.m_Team = 0;
        Owner.m_Grub = 0;
        pMan->Equip(Owner);
        return pMan;
    }();
    return s_pMan;
}

// The ranges a simulated shot of the item registers.
std::vector<Property::Item> Ranges(int32_t EquipID = kEquip_PassTurn)
{
    GadgetMan* pMan = Manager();
    // The snapshot and PrepareSimulation both have to run while the mode is kMode_Simulation, and
    // the mode is put back to kMode_Outside before returning.
    Property::SetMode(Property::kMode_Outside);
    Property::SetMode(Property::kMode_Simulation);
    EquipEnum::SnapshotGadget(EquipID, pMan->GetGadgets());
    pMan->PrepareSimulation();
    // The item array is global, so the entries are copied out before the mode changes again. The
    // copy holds only pointers to the live bytes, which stay valid because the manager and its
    // gadgets are kept.
    std::vector<Property::Item> Items(Property::g_ItemArray, Property::g_ItemArray + Property::g_ItemCount);
    Property::SetMode(Property::kMode_Outside);
    return Items;
}

// m_Tail points one past the last byte, so a range's size is tail minus head. Ranges of 16 and 24
// bytes give 40, and an empty list gives 0.
size_t TotalBytes(const std::vector<Property::Item>& Items)
{
    size_t n = 0;
    for (const Property::Item& r : Items)
        n += static_cast<const uint8_t*>(r.m_Tail) - static_cast<const uint8_t*>(r.m_Head);
    return n;
}

// Collects the ranges once, untimed, then packs them back to back into one buffer and unpacks them
// again. Both passes must walk the ranges in the same order: with ranges of 16 and 24 bytes, the
// second one is at offset 16 in each pass.
void SaveAndRestore(benchmark::State& state, int32_t EquipID)
{
    const std::vector<Property::Item> Items = Ranges(EquipID);
    std::vector<uint8_t> Saved(TotalBytes(Items));
    for (auto _ : state)
    {
        uint8_t* p = Saved.data();
        for (const Property::Item& r : Items)
        {
            const size_t n = static_cast<const uint8_t*>(r.m_Tail) - static_cast<const uint8_t*>(r.m_Head);
            std::memcpy(p, r.m_Head, n);
            p += n;
        }
        // Makes the compiler treat all memory as read and changed here. Without it, the restore
        // could be recognised as writing back what was just saved and be dropped.
        benchmark::ClobberMemory();
        p = Saved.data();
        for (const Property::Item& r : Items)
        {
            const size_t n = static_cast<const uint8_t*>(r.m_Tail) - static_cast<const uint8_t*>(r.m_Head);
            // The item keeps its ends as const pointers, so the cast is needed to write. The bytes
            // going back are the ones just read, which leaves the manager as it was.
            std::memcpy(const_cast<void*>(r.m_Head), p, n);
            p += n;
        }
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = static_cast<double>(Saved.size());
}

// Copies the same number of bytes out and back as one contiguous block. What SaveAndRestore costs
// beyond this comes from the loop over the ranges and their scattered addresses.
void Memcpy(benchmark::State& state, int32_t EquipID)
{
    const size_t n = TotalBytes(Ranges(EquipID));
    std::vector<uint8_t> Live(n, 1), Saved(n);
    for (auto _ : state)
    {
        std::memcpy(Saved.data(), Live.data(), n);
        benchmark::ClobberMemory();
        std::memcpy(Live.data(), Saved.data(), n);
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = static_cast<double>(n);
}

void BM_SimulatedShotSaveAndRestore(benchmark::State& state) { SaveAndRestore(state, kEquip_PassTurn); }
BENCHMARK(BM_SimulatedShotSaveAndRestore);
void BM_MemcpyOfTheSameBytes(benchmark::State& state) { Memcpy(state, kEquip_PassTurn); }
BENCHMARK(BM_MemcpyOfTheSameBytes);
void BM_BazookaShotSaveAndRestore(benchmark::State& state) { SaveAndRestore(state, kEquip_Bazooka); }
BENCHMARK(BM_BazookaShotSaveAndRestore);
void BM_BazookaMemcpyOfTheSameBytes(benchmark::State& state) { Memcpy(state, kEquip_Bazooka); }
BENCHMARK(BM_BazookaMemcpyOfTheSameBytes);

// The manager drives whichever item is equipped. Each iteration restarts the clock at 0 and ends
// at 299 * 33 = 9867 ms, while the gadget keeps its state between iterations.
void BM_PassTurn300StepsThroughTheManager(benchmark::State& state)
{
    GadgetMan* pMan = Manager();
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < 300; ++i)
        {
            GadgetUpdate Update;
            Update.m_Time = i * 33;
            Update.m_Ready = 1;
            pMan->Process(Update);
            LogicalGuiInput::Pump(i);
            benchmark::DoNotOptimize(Update);
        }
    }
}
BENCHMARK(BM_PassTurn300StepsThroughTheManager);

// Sends the same updates straight to the gadget, so the difference from the case above is the
// manager's own work plus LogicalGuiInput::Pump.
void BM_PassTurn300PlainVirtualCalls(benchmark::State& state)
{
    BaseGadget* pGadget = Manager()->GetGadget(kGadget_PassTurn);
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < 300; ++i)
        {
            GadgetUpdate Update;
            Update.m_Time = i * 33;
            Update.m_Ready = 1;
            pGadget->Process(Update);
            benchmark::DoNotOptimize(Update);
        }
    }
}
BENCHMARK(BM_PassTurn300PlainVirtualCalls);

// A bazooka shot simulated by the computer player: the payload seam takes
// every drop and the world has no managers (stub physics).
class SimulatingHooks : public TaskManHooks
{
public:
    bool IsSimulatingShot() override { return true; }
    uint32_t GetSimulationTime() override { return m_Time; }
    uint32_t m_Time = 0;
};

// Answers true to every request without touching the drop, and counts the drops so that the result
// shows whether shots were really fired.
class StubPayloads : public PayloadDropHooks
{
public:
    bool GetPayloadCollision(int32_t, PayloadDrop&, float, float) override { return true; }
    bool Drop(const PayloadDrop&) override
    {
        ++m_Drops;
        return true;
    }
    uint32_t m_Drops = 0;
};

// Both bazooka cases share this body and differ only in who calls the gadget's Process. Equipping
// and unequipping fall inside the timing of both.
void BazookaSteps(benchmark::State& state, bool bThroughProcess)
{
    GadgetMan* pMan = Manager();
    // Made on the first call and kept, so the second case reuses it.
    static TaskManager* s_pTasks = new TaskManager();
    TaskManager::SetUpdateType(kUpdateTypeLogical);
    SimulatingHooks Hooks;
    StubPayloads Payloads;
    TaskMan* pTaskMan = TaskMan::GetInstance();
    TaskManHooks* pOld = pTaskMan->GetHooks();
    pTaskMan->SetHooks(&Hooks);
    PayloadSeam::SetHooks(&Payloads);
    GadgetOwner Owner;
    Owner.m_EquipID = kEquip_Bazooka;
    Owner.m_Team = 0;
    Owner.m_Grub = 0;
    for (auto _ : state)
    {
        Hooks.m_Time = 0;
        pMan->Equip(Owner);
        BaseGadget* pGadget = pMan->GetGadget(kGadget_Projectile);
        for (uint32_t i = 0; i < 300; ++i)
        {
            // Fire goes down at step 2 (66 ms) and is released at step 20 (660 ms), a hold of 594
            // ms. The remaining steps run with the button up.
            if (i == 2)
                pGadget->GetInput().SetPositive(BaseGadget::kInput_Fire, 1.0f);
            if (i == 20)
                pGadget->GetInput().SetReleased(BaseGadget::kInput_Fire, 0.0f);
            GadgetUpdate Update;
            Update.m_Time = Hooks.m_Time;
            Update.m_Contact = 1;
            Update.m_Ready = 1;
            if (bThroughProcess)
                pMan->Process(Update);
            else
                pGadget->Process(Update);
            // Advanced only after the step, so the update's time and GetSimulationTime() agree
            // throughout a step.
            Hooks.m_Time += 33;
            benchmark::DoNotOptimize(Update);
        }
        // Emptying the hand makes the next iteration's Equip a real change of item, so every
        // iteration begins a new shot. The id is then set back for that call.
        Owner.m_EquipID = kEquip_Nothing;
        pMan->Equip(Owner);
        Owner.m_EquipID = kEquip_Bazooka;
    }
    // The sum over all iterations of the run, not the drops of one shot.
    state.counters["drops"] = static_cast<double>(Payloads.m_Drops);
    // Both hook objects are locals of this function, so they must be uninstalled before it returns
    // or the seams would keep dangling pointers.
    PayloadSeam::SetHooks(nullptr);
    pTaskMan->SetHooks(pOld);
    TaskManager::SetUpdateType(kUpdateTypeNone);
    benchmark::DoNotOptimize(s_pTasks);
}

void BM_BazookaShot300SimulatedSteps(benchmark::State& state) { BazookaSteps(state, true); }
BENCHMARK(BM_BazookaShot300SimulatedSteps);
void BM_BazookaShot300PlainVirtualCalls(benchmark::State& state) { BazookaSteps(state, false); }
BENCHMARK(BM_BazookaShot300PlainVirtualCalls);

// The blow torch's presentation-free seam: the grub's class values, and
// every crater counted and recorded on its way to the real landscape.
class TorchCuts : public StrikeHooks
{
public:
    // Installs itself and remembers the hooks it replaced, which the destructor puts back.
    // Instances must therefore end in the reverse order of their creation.
    TorchCuts() { m_pPrevious = SetStrikeHooks(this); }
    ~TorchCuts() override { SetStrikeHooks(m_pPrevious); }
    float GetClassValue(int32_t GrubIdent, const char* pszName, float fDefault) override
    {
        const std::string Name = pszName;
        if (Name == "CollisionBoxWidth")
            return 2.0f;
        if (Name == "CollisionBoxHeight")
            return 3.0f;
        // 30.30303 * 0.033 s = 1.0.
        if (Name == "WalkSpeed")
            return 30.30303f; // one unit a step
        return fDefault;
    }
    void CutCrater(float x, float y, float fRadius) override
    {
        // Records first, then calls the base version by its qualified name, which does the actual
        // cutting.
        m_Cuts.push_back({x, y, fRadius});
        StrikeHooks::CutCrater(x, y, fRadius);
    }
    void PlaySound(const char*, float, float) override {}
    void PlayEffect(const char*, float, float) override {}

    struct Cut
    {
        float x, y, r;
    };
    std::vector<Cut> m_Cuts;
    StrikeHooks* m_pPrevious = nullptr;
};

// A cave world whose floor the torch cuts along, made once.
StrikeTestWorld& TorchWorld()
{
    // The torch cases share this world, craters included, so each one measures the floor again
    // before placing its grub.
    static StrikeTestWorld* s_pWorld = new StrikeTestWorld(true, 600, 100);
    return *s_pWorld;
}

// One use: the grub walks a third of a unit a step (as its walk request
// would make it) along the floor while the torch burns its 7000 ms.
uint32_t TorchUse(GadgetMan* pMan, const StrikeAvatar& Owner, float y)
{
    GadgetOwner Equip;
    Equip.m_EquipID = kEquip_BlowTorch;
    Equip.m_Team = 0;
    Equip.m_Grub = 0;
    Equip.m_Avatar = AvatarHandle(Owner.m_Index, Owner.m_Key);
    pMan->Equip(Equip);
    BaseGadget* pTorch = pMan->GetGadget(kGadget_BlowTorch);
    // 90 is the upper end of the wedge written into the defaults file.
    pTorch->GetAimAngleHelper()->SetAimAngle(1, 90.0f);
    float x = 200.0f;
    uint32_t i = 0;
    // The first two steps run whatever the state, since the torch cannot be launching before it
    // has handled the fire input. After that the loop lasts as long as the launch: 7000 / 33 is
    // about 212 steps. The limit of 400 ends a use that never leaves that state.
    for (; i < 400 && (i < 2 || static_cast<MeleeGadget*>(pTorch)->GetState() ==
                                                    MeleeGadget::kMeleeState_Launching);
         ++i)
    {
        if (i == 0)
            pTorch->GetInput().SetPositive(BaseGadget::kInput_Fire, 1.0f);
        // Placing the grub and clearing its velocity each step cancels what physics did to it, so
        // the cuts follow a straight line at height y.
        StrikeWorld::Place(Owner, x, y);
        StrikeWorld::SetVelocity(Owner, 0.0f, 0.0f);
        GadgetUpdate Update;
        Update.m_Time = i * 33;
        Update.m_Contact = 1;
        Update.m_Supported = 1;
        Update.m_Ready = 1;
        pMan->Process(Update);
        LogicalGuiInput::Pump(i * 33);
        pTorch->LogicalUpdate(0);
        TorchWorld().Step();
        x += 0.33f;
    }
    // Ends the use and hands the manager an empty avatar handle, before the caller destroys the
    // body.
    Equip.m_EquipID = kEquip_PassTurn;
    Equip.m_Avatar = AvatarHandle();
    pMan->Equip(Equip);
    return i;
}

// Descends in half units at x = 200 until the point 1.1 below y is solid. With ground up to 100,
// 101.5 still tests 100.4 and goes on, while 101.0 tests 99.9 and is returned. Without any ground
// it stops at 0.
float TorchFloor()
{
    float y = 300.0f;
    while (y > 0.0f && !TorchWorld().IsSolid(200.0f, y - 1.1f))
        y -= 0.5f;
    return y;
}

void BM_BlowTorchUseOf7Seconds(benchmark::State& state)
{
    GadgetMan* pMan = Manager();
    TorchWorld();
    TorchCuts Cuts;
    const float y = TorchFloor();
    const StrikeAvatar Owner = TorchWorld().AddBody("<ActiveGrub>", 200.0f, y, 1.0f);
    uint32_t Steps = 0;
    for (auto _ : state)
    {
        // Cleared per use, so the cuts counter reports the last use and not a running total.
        Cuts.m_Cuts.clear();
        Steps = TorchUse(pMan, Owner, y);
    }
    state.counters["cuts"] = static_cast<double>(Cuts.m_Cuts.size());
    state.counters["steps"] = static_cast<double>(Steps);
    TorchWorld().DestroyBody(Owner);
}
BENCHMARK(BM_BlowTorchUseOf7Seconds)->Unit(benchmark::kMillisecond);

// The world alone over as many steps as one use takes (the grub walked and
// the physics stepped, no torch): the use's cost less this one is what the
// torch adds over its craters.
void BM_BlowTorchWorldStepsAlone(benchmark::State& state)
{
    // Called for its set-up only.
    Manager();
    TorchWorld();
    const float y = TorchFloor();
    const StrikeAvatar Owner = TorchWorld().AddBody("<ActiveGrub>", 200.0f, y, 1.0f);
    for (auto _ : state)
    {
        float x = 200.0f;
        // A fixed count close to the 7000 / 33 steps of a use; the steps counter of the case above
        // shows the real number to compare it with.
        for (uint32_t i = 0; i < 215; ++i)
        {
            StrikeWorld::Place(Owner, x, y);
            StrikeWorld::SetVelocity(Owner, 0.0f, 0.0f);
            LogicalGuiInput::Pump(i * 33);
            TorchWorld().Step();
            x += 0.33f;
        }
    }
    TorchWorld().DestroyBody(Owner);
}
BENCHMARK(BM_BlowTorchWorldStepsAlone)->Unit(benchmark::kMillisecond);

// Reference: the same craters of one use cut straight into the landscape.
void BM_BlowTorchCutsMadeDirectly(benchmark::State& state)
{
    GadgetMan* pMan = Manager();
    TorchWorld();
    std::vector<TorchCuts::Cut> Recorded;
    {
        // One untimed use records the craters. The list is copied out because Cuts ends with this
        // block, which also restores the earlier hooks before the timed loop.
        TorchCuts Cuts;
        const float y = TorchFloor();
        const StrikeAvatar Owner = TorchWorld().AddBody("<ActiveGrub>", 200.0f, y, 1.0f);
        TorchUse(pMan, Owner, y);
        Recorded = Cuts.m_Cuts;
        TorchWorld().DestroyBody(Owner);
    }
    // A plain base object, called directly without being installed, so nothing is recorded while
    // the cuts are timed.
    StrikeHooks Direct;
    for (auto _ : state)
        for (const TorchCuts::Cut& c : Recorded)
            Direct.CutCrater(c.x, c.y, c.r);
    state.counters["cuts"] = static_cast<double>(Recorded.size());
}
BENCHMARK(BM_BlowTorchCutsMadeDirectly)->Unit(benchmark::kMillisecond);
} // namespace

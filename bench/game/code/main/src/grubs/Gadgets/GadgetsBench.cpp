// The gadgets' costs against references in the same run: one simulated
// shot's save and restore of every range the pass-turn gadget (and the
// bazooka's projectile gadget) and the manager's simulation set-up
// register, against memcpy of the same bytes; 300 logical steps of the
// pass-turn gadget through the manager with its helpers, and 300 simulated
// steps of a bazooka shot with stub physics, each against a plain loop
// calling the same virtual Process.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "TestRootStorage.h"
#include "grubs/Gadgets/GadgetMan.h"
#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/framework/TaskManHooks.h"
#include "xapp/TaskManager.h"
#include "grubs/Hud/LogicalGuiInput.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/Property.h"
#include "grubs/framework/TaskMan.h"
#include "script/ScriptDatum.h"
#include "support/MatchSpecBuild.h"
#include "xapp/BaseTask.h"
#include "xbase/QorClassManager.h"
#include "xbase/XUnit.h"

namespace
{
const char kBazooka[] = "        WeaponResetDelay = 0.5;\n        PowerUpTime = 1.0;\n        LaunchDelay = 0.1;\n"
                        "        MinShotPower = 2.0;\n        MaxShotPower = 10.0;\n        AimAngleRandomVariation = 4.0;\n"
                        "        NumBulletsPerShot = 1;\n        DelayBetweenBullets = 0.0;\n        OnCompletion = \"Nothing\";\n";

// A manager with the equipment files of a scratch root, made once.
GadgetMan* Manager()
{
    static GadgetMan* s_pMan = [] {
        setenv("SDL_AUDIODRIVER", "none", 1);
        QorRegisterAllUnitClasses();
        QorClassManager::Initialise();
        Script::Datum::Init();
        static BenchRootFolder s_Root;
        s_Root.Write("Scripts/Equip/Defaults.txt",
                     "Defaults =\n{\n    Gadget =\n    {\n        StoryName = \"Pass\";\n        DeploymentLimit = 1;\n"
                     "        OnCompletion = \"EndOfTurn\";\n        CanDeployWhileJumping = false;\n"
                     "        CanDeployWhileWalking = false;\n        CanDeployWhileFallingFast = false;\n"
                     "        AutoSelectNextTurn = false;\n        DeploymentSound = \"\";\n"
                     "        AimAngleHelper = { Style = \"Click\"; LoopStyle = \"None\"; Speed = 1.0; UseFacing = true;"
                     " ShowReticle = false; Wedges = { W = { Dir = \"MinToMax\"; Min = -90.0; Max = 90.0; Anim = \"A\"; } } }\n"
                     "    }\n    Poser = { Anim = \"\"; }\n}\n");
        for (int32_t i = 0; i < kEquip_Max; ++i)
            s_Root.Write(std::string("Scripts/Equip/") + EquipEnum::GetEquipName(i) + ".txt",
                         "Item =\n{\n    Gadget =\n    {\n        Own = 1;\n" + std::string(i == kEquip_Bazooka ? kBazooka : "") +
                             "    }\n}\n");
        MatchSpecBuild::Fill(2, 4, 1, 6, false);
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
    Property::SetMode(Property::kMode_Outside);
    Property::SetMode(Property::kMode_Simulation);
    EquipEnum::SnapshotGadget(EquipID, pMan->GetGadgets());
    pMan->PrepareSimulation();
    std::vector<Property::Item> Items(Property::g_ItemArray, Property::g_ItemArray + Property::g_ItemCount);
    Property::SetMode(Property::kMode_Outside);
    return Items;
}

size_t TotalBytes(const std::vector<Property::Item>& Items)
{
    size_t n = 0;
    for (const Property::Item& r : Items)
        n += static_cast<const uint8_t*>(r.m_Tail) - static_cast<const uint8_t*>(r.m_Head);
    return n;
}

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
        benchmark::ClobberMemory();
        p = Saved.data();
        for (const Property::Item& r : Items)
        {
            const size_t n = static_cast<const uint8_t*>(r.m_Tail) - static_cast<const uint8_t*>(r.m_Head);
            std::memcpy(const_cast<void*>(r.m_Head), p, n);
            p += n;
        }
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = static_cast<double>(Saved.size());
}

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

void BazookaSteps(benchmark::State& state, bool bThroughProcess)
{
    GadgetMan* pMan = Manager();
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
            Hooks.m_Time += 33;
            benchmark::DoNotOptimize(Update);
        }
        Owner.m_EquipID = kEquip_Nothing;
        pMan->Equip(Owner);
        Owner.m_EquipID = kEquip_Bazooka;
    }
    state.counters["drops"] = static_cast<double>(Payloads.m_Drops);
    PayloadSeam::SetHooks(nullptr);
    pTaskMan->SetHooks(pOld);
    TaskManager::SetUpdateType(kUpdateTypeNone);
    benchmark::DoNotOptimize(s_pTasks);
}

void BM_BazookaShot300SimulatedSteps(benchmark::State& state) { BazookaSteps(state, true); }
BENCHMARK(BM_BazookaShot300SimulatedSteps);
void BM_BazookaShot300PlainVirtualCalls(benchmark::State& state) { BazookaSteps(state, false); }
BENCHMARK(BM_BazookaShot300PlainVirtualCalls);
} // namespace


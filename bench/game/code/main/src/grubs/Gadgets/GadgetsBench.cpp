// The gadgets' costs against references in the same run: one simulated
// shot's save and restore of every range the pass-turn gadget and the
// manager's simulation set-up register, against memcpy of the same bytes;
// and 300 logical steps of the pass-turn gadget through the manager with its
// helpers, against a plain loop calling the same virtual Process.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "TestRootStorage.h"
#include "grubs/Gadgets/GadgetMan.h"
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
                         "Item =\n{\n    Gadget =\n    {\n        Own = 1;\n    }\n}\n");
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

// The ranges a simulated pass-turn shot registers.
std::vector<Property::Item> Ranges()
{
    GadgetMan* pMan = Manager();
    Property::SetMode(Property::kMode_Outside);
    Property::SetMode(Property::kMode_Simulation);
    EquipEnum::SnapshotGadget(kEquip_PassTurn, pMan->GetGadgets());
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

void BM_SimulatedShotSaveAndRestore(benchmark::State& state)
{
    const std::vector<Property::Item> Items = Ranges();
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
BENCHMARK(BM_SimulatedShotSaveAndRestore);

void BM_MemcpyOfTheSameBytes(benchmark::State& state)
{
    const size_t n = TotalBytes(Ranges());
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
BENCHMARK(BM_MemcpyOfTheSameBytes);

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
} // namespace


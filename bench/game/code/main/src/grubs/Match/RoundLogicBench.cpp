// The round's set-up on the generated two-team round: the round logic
// stepped from its start to state 11 (the landscape states and the creation
// of every entity the program has) with the level file in the match spec,
// against reading the same file's bytes in the same run; and, apart, the
// level file read into the match spec.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "grubs/Match/BaseTurnEnder.h"
#include "grubs/Match/FlowEnder.h"
#include "grubs/Match/FlowLogic.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/RoundLogic.h"
#include "grubs/Match/RoundLogicHooks.h"
#include "grubs/Match/UISettings.h"
#include "grubs/Stats/BaseMatchStats.h"
#include "grubs/Stats/BaseRoundStats.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/Stats/StatsIds.h"
#include "grubs/framework/BaseEntity.h"
#include "grubs/framework/TaskMan.h"
#include "script/Script.h"
#include "support/TestTurnLogic.h"
#include "xapp/TaskManager.h"
#include "xbase/Rezur.h"
#include "xbase/Win32Storage.h"
#include "xbase/XMultiStorage.h"

QOR_IMPLEMENT_TEST_TURN_LOGIC()

#ifdef QOR_BENCH_DATA_ROOT
namespace
{
const char* const kLevel = "common:/Levels/TwoTeamRound.txt";

// Headless: the theme loads, nothing else is there.
class QuietHooks : public RoundLogicHooks
{
public:
    bool LoadThemeResources(uint32_t) override { return true; }
    void GetLandscapeSize(float* pfWidth, float* pfHeight) override
    {
        *pfWidth = 1536.0f;
        *pfHeight = 768.0f;
    }
};

// The engine pieces of one run: the registry's classes, the data root as
// the default storage, the task tree; the progress lines go nowhere.
class World
{
public:
    World()
    {
        Script::Init();
        for (QorClass* pClass : {&BaseRoundLogic::c_class, &BaseRoundEnder::c_class, &BaseTurnEnder::c_class,
                                 &BaseTurnStats::c_class, &BaseRoundStats::c_class, &BaseMatchStats::c_class,
                                 &BaseBriefLogic::c_class, &UISettings::c_class, &TestTurnLogic::c_class})
            if (!QorGetRezur()->FindClass(pClass->GetClassGuid()))
                QorGetRezur()->RegisterClass(pClass);
        m_pFiles = XFileSystemStorage::CreateInstance();
        m_pFiles->AddRef();
        m_pFiles->SetRoot(QOR_BENCH_DATA_ROOT);
        m_pMulti = XMultiStorage::CreateInstance();
        m_pMulti->AddRef();
        m_pMulti->AddStorage(m_pFiles);
        m_pMulti->AddRoot("common", "./commondata", nullptr);
        QorSetDefaultStorage(m_pMulti);
        m_pEngine = QorNewTask<TaskManager>();
        m_pEngine->AddRef();
        m_pTaskMan = QorNewTask<TaskMan>();
        m_pTaskMan->AddRef();
        m_pRoot = QorNewTask<BaseEntity>();
        m_pTaskMan->SetRoot(m_pRoot);
        SetRoundLogicHooks(&m_Hooks);
        std::fflush(stdout);
        m_nStdout = dup(1);
        const int nNull = open("/dev/null", O_WRONLY);
        dup2(nNull, 1);
        close(nNull);
    }
    ~World()
    {
        std::fflush(stdout);
        dup2(m_nStdout, 1);
        close(m_nStdout);
        SetRoundLogicHooks(nullptr);
        m_pTaskMan->RemoveChildren(m_pRoot);
        m_pTaskMan->Reset();
        m_pTaskMan->Release();
        m_pEngine->Release();
        QorResetDefaultStorage();
        m_pMulti->Release();
        m_pFiles->Release();
        Script::Term();
    }

    // The level read into the match spec, the round opened and its logic
    // made and started (state 0); false when anything failed.
    bool PrepareRound()
    {
        if (XFAILED(MatchSpec::ImportFile(kLevel)))
            return false;
        MatchSpec::SetRoundTurnLogicClass(0, CLSID_TestTurnLogic);
        MatchSpec::OpenRound();
        CreateFlowChild(m_pRoot, CLSID_BaseMatchStats, nullptr, "");
        TaskObject* pEnder = CreateFlowChild(m_pRoot, CLSID_BaseRoundEnder, nullptr, "");
        m_pRound = dynamic_cast<BaseRoundLogic*>(CreateFlowChild(m_pRoot, CLSID_BaseRoundLogic, nullptr, ""));
        if (!m_pRound)
            return false;
        m_pRound->Start(pEnder);
        return true;
    }
    // The round stepped from its start to state 11.
    bool SetUpRound()
    {
        TaskManager::SetUpdateType(kUpdateTypeLogical);
        while (m_pRound->GetUpdateMain() != BaseRoundLogic::kUpdateMain_WaitPlacement &&
               !m_pRound->IsSignalled(BaseFlowLogic::kSignal_Dead))
            m_pTaskMan->LogicalUpdate(0);
        TaskManager::SetUpdateType(kUpdateTypeNone);
        return m_pRound->GetUpdateMain() == BaseRoundLogic::kUpdateMain_WaitPlacement;
    }
    void TearDown()
    {
        m_pTaskMan->SetLocked(false);
        m_pTaskMan->RemoveChildren(m_pRoot);
        MatchSpec::ResetForTests();
    }
    // The level file's bytes through the same storage.
    size_t ReadLevel(std::vector<uint8_t>& rBytes)
    {
        IXStream* pStream = nullptr;
        if (XFAILED(QorGetDefaultStorage()->OpenStream(kLevel, kStreamOpenRead, &pStream)) || !pStream)
            return 0;
        rBytes.resize(64 * 1024);
        size_t uTotal = 0;
        for (;;)
        {
            uint32_t uRead = 0;
            if (XFAILED(pStream->Read(rBytes.data() + uTotal, static_cast<uint32_t>(rBytes.size() - uTotal), &uRead)) ||
                uRead == 0)
                break;
            uTotal += uRead;
            if (uTotal == rBytes.size())
                rBytes.resize(rBytes.size() * 2);
        }
        pStream->Release();
        return uTotal;
    }

private:
    QuietHooks m_Hooks;
    XFileSystemStorage* m_pFiles = nullptr;
    XMultiStorage* m_pMulti = nullptr;
    TaskManager* m_pEngine = nullptr;
    TaskMan* m_pTaskMan = nullptr;
    BaseEntity* m_pRoot = nullptr;
    int m_nStdout = -1;
    BaseRoundLogic* m_pRound = nullptr;
};

void BM_RoundSetUp(benchmark::State& state)
{
    World world;
    for (auto _ : state)
    {
        state.PauseTiming();
        const bool bReady = world.PrepareRound();
        state.ResumeTiming();
        if (!bReady || !world.SetUpRound())
        {
            state.SkipWithError("the generated round cannot be set up");
            break;
        }
        state.PauseTiming();
        world.TearDown();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RoundSetUp)->Unit(benchmark::kMicrosecond);

// The share of the level file: read into the match spec alone.
void BM_ImportLevel(benchmark::State& state)
{
    World world;
    for (auto _ : state)
    {
        if (XFAILED(MatchSpec::ImportFile(kLevel)))
        {
            state.SkipWithError("the level file cannot be read");
            break;
        }
        state.PauseTiming();
        MatchSpec::ResetForTests();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportLevel)->Unit(benchmark::kMicrosecond);

// The reference: the level file's bytes read through the same storage.
void BM_ReadLevelBytes(benchmark::State& state)
{
    World world;
    std::vector<uint8_t> bytes;
    size_t uSize = 0;
    for (auto _ : state)
    {
        uSize = world.ReadLevel(bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    if (uSize == 0)
        state.SkipWithError("the level file cannot be read");
    state.counters["bytes"] = static_cast<double>(uSize);
}
BENCHMARK(BM_ReadLevelBytes)->Unit(benchmark::kMicrosecond);
} // namespace
#endif

// Round trips main thread -> worker -> echoing target -> main thread through
// the switch, against a bare condition-variable ping-pong between two
// threads in the same run; and a pipe push plus pop against a std::deque
// under a std::mutex.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "game/code/shared/xplatform/Targ/Mswin/PingEcho.h"
#include "script/ScriptDatum.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Targ/Mswin/SwitchMsWin.h"

using namespace XPlatform;

namespace
{
Script::Datum* LoadBenchText(const std::string& text)
{
    return Script::Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), "bench");
}

void BM_SwitchRoundTrip(benchmark::State& state)
{
    Handle<DataDictImpl> dict = PingEcho::MakeDict();
    Script::Datum* pConfig = LoadBenchText("switch = { auto_bridge = false; }");
    Handle<SwitchMsWin> sw = SwitchMsWin::Create(dict.Get(), pConfig);
    sw->SetTarget(new PingEcho::EchoTarget(sw.Get()));
    uint32_t uValue = 0;
    Handle<DataPageImpl> answer;
    for (auto _ : state)
    {
        Handle<DataPageImpl> page = dict->CreatePage("Ping");
        page->MustSetUint32("Value", ++uValue);
        sw->PostToTarget(page);
        while (!sw->PopMain(answer))
            std::this_thread::yield();
    }
    answer.Reset();
    sw->Stop();
    while (!sw->PollStopped())
        std::this_thread::yield();
    sw.Reset();
    pConfig->Release();
}
BENCHMARK(BM_SwitchRoundTrip)->UseRealTime();

// The reference: one value handed to a second thread and back, each way
// woken through a condition variable.
void BM_ConditionVariablePingPong(benchmark::State& state)
{
    std::mutex lock;
    std::condition_variable cond;
    int nTurn = 0; // 0: main, 1: worker, 2: stop
    std::thread worker([&] {
        std::unique_lock<std::mutex> guard(lock);
        for (;;)
        {
            cond.wait(guard, [&] { return nTurn != 0; });
            if (nTurn == 2)
                return;
            nTurn = 0;
            cond.notify_all();
        }
    });
    for (auto _ : state)
    {
        std::unique_lock<std::mutex> guard(lock);
        nTurn = 1;
        cond.notify_all();
        cond.wait(guard, [&] { return nTurn == 0; });
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        nTurn = 2;
    }
    cond.notify_all();
    worker.join();
}
BENCHMARK(BM_ConditionVariablePingPong)->UseRealTime();

void BM_PipePushPop(benchmark::State& state)
{
    Handle<DataDictImpl> dict = PingEcho::MakeDict();
    Pipe pipe;
    Handle<DataPageImpl> page = dict->CreatePage("Ping");
    for (auto _ : state)
    {
        pipe.Push(page);
        pipe.Pop(page);
        benchmark::DoNotOptimize(page.Get());
    }
}
BENCHMARK(BM_PipePushPop);

void BM_DequeMutexPushPop(benchmark::State& state)
{
    Handle<DataDictImpl> dict = PingEcho::MakeDict();
    std::mutex lock;
    std::deque<Handle<DataPageImpl>> queue;
    Handle<DataPageImpl> page = dict->CreatePage("Ping");
    for (auto _ : state)
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            queue.push_back(std::move(page));
        }
        {
            std::lock_guard<std::mutex> guard(lock);
            page = std::move(queue.front());
            queue.pop_front();
        }
        benchmark::DoNotOptimize(page.Get());
    }
}
BENCHMARK(BM_DequeMutexPushPop);
} // namespace

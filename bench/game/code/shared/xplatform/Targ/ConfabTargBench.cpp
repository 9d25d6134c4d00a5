// The confab target's pass over its remotes, against the remotes' own work
// in the same run: a host with eight joined devices, sixteen match-message
// pages queued to each remote, then one pump of the confab target
// (Pump_Remotes: each remote pumped, one page taken and routed, its send
// load measured, links and leavers handled, the rate meter set) against
// pumping the same eight remotes directly (the frames written into the
// send windows and the sockets pumped, without the protocol). Between
// iterations, untimed, the in-memory network carries everything and every
// device is pumped until the windows are empty again.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "game/code/shared/xplatform/Targ/ConfabTestSupport.h"

using namespace XPlatform;

namespace
{
constexpr uint32_t kRemotes = 8;
constexpr uint32_t kPages = 16;

struct Session
{
    Session() : net("ib_send_window_size = 64; ib_recv_window_size = 64; socket_send_delay = 0;")
    {
        host = &net.Add(1000, {{1, "Host"}});
        net.Open(*host, host->uAddr);
        net.Run(300);
        for (uint32_t i = 0; i < kRemotes; ++i)
        {
            ConfabTest::Device& join = net.Add(2000 + i, {{100 + i, "Guest"}});
            net.Open(join, host->uAddr);
            net.Run(1000);
        }
        message = net.dict->CreatePage("ConfabMatchMessage");
        message->MustSetPage("Message", net.dict->CreatePage("FinderGamerElem"));
    }
    void Queue()
    {
        for (uint32_t i = 0; i < host->confab->GetRemoteCount(); ++i)
        {
            RemoteTarg* pRemote = host->confab->GetRemote(i);
            if (!ConfabTarg::IsLoopBack(*pRemote))
                for (uint32_t p = 0; p < kPages; ++p)
                    pRemote->Send(message);
        }
    }
    void Settle()
    {
        net.Run(200);
        for (auto& device : net.devices)
            device->toGame.clear();
    }
    ConfabTest::Net net;
    ConfabTest::Device* host = nullptr;
    Handle<DataPageImpl> message;
};

void BM_ConfabPumpRemotes(benchmark::State& state)
{
    // A session of its own (its clock is moved by hand, and is given back
    // when the session ends).
    Session s;
    if (s.host->confab->GetRemoteCount() != kRemotes + 1 || !s.host->confab->IsOpen())
    {
        state.SkipWithError("the session did not form");
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        s.Queue();
        state.ResumeTiming();
        s.host->confab->Pump();
        state.PauseTiming();
        s.Settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ConfabPumpRemotes)->Unit(benchmark::kMicrosecond)->Iterations(200);

// Reference: the same remotes pumped directly.
void BM_RemotesPumpedDirectly(benchmark::State& state)
{
    Session s;
    for (auto _ : state)
    {
        state.PauseTiming();
        s.Queue();
        state.ResumeTiming();
        for (uint32_t i = 0; i < s.host->confab->GetRemoteCount(); ++i)
            s.host->confab->GetRemote(i)->Pump();
        state.PauseTiming();
        s.Settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RemotesPumpedDirectly)->Unit(benchmark::kMicrosecond)->Iterations(200);
} // namespace

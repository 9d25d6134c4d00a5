// Online play between two processes of this machine over the platform's
// session transport (the local target's session half, the transport the
// online target's peer datagrams carry too) with the online target's socket
// settings: each benchmark forks a second process before either opens
// anything, and the two hold one session.
//
// - Lockstep delay: a 3,000-step turn at the game's 33 ms pace, this
//   process the lead and the other the tail of network time; the delay the
//   tail holds over the last 1,000 steps against the one-way match-message
//   latency measured between the same processes in the same run (target:
//   at most the p99 latency in steps, rounded up, plus 3); its stalls a
//   minute.
// - The bytes per second the lead sends its peer in an idle turn and in one
//   where every recorded channel changes every step, against the page bytes
//   of the match messages sent in the same seconds (target: within 3x).
// - Repairing 300 differing data blocks between the two processes, against
//   sending 300 pages of 1,024 bytes through the same session in the same
//   run (target: within 1.5x). The steps run unpaced, so the repair's
//   fixed protocol steps cost their work only, not 33 ms each.
#include <benchmark/benchmark.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "game/code/shared/xplatform/Targ/Local/LocalSessionDevice.h"
#include "grubs/Online/NetSeams.h"
#include "grubs/Online/NetSession.h"
#include "grubs/Online/NetSync.h"
#include "grubs/Online/NetTime.h"
#include "grubs/framework/DataSnapshot.h"
#include "support/Percentile.h"
#include "platform/online/XDatagramEndpoint.h"
#include "xplatform/Impl/DataSizeImpl.h"

using namespace XPlatform;
using LocalSessionBench::Device;

namespace
{
using Clock = std::chrono::steady_clock;
constexpr uint64_t kHost = 0x10, kMember = 0x20;
constexpr uint32_t kStepMs = 33;
constexpr uint32_t kBlocks = 300;
constexpr uint32_t kDataBytes = 400 * 1024;
// Recorded input channels a turn's "Input" page may carry.
constexpr uint32_t kChannels = 48;
// The sockets run as the online target's do.
const char* const kSettings = "PlatformSteam";

// The session over one device: match messages by form, with the device
// their transport brought them from.
class DeviceSession final : public NetSession
{
public:
    explicit DeviceSession(Device& device) : m_Device(device) {}

    // Pumps the device and keeps the match messages that came.
    void Pump() const
    {
        for (const Handle<DataPageImpl>& page : m_Device.PumpPages())
        {
            Handle<DataPageImpl> message;
            uint64_t uFrom = 0;
            if (page->GetFormCode() != HashName("ConfabMatchMessage") ||
                page->GetPage("Message", message) != kResult_Success || !message)
                continue;
            page->GetUint64("SourceDeviceCode", uFrom);
            m_Inbox[message->GetFormCode()].push_back({Docket(message), uFrom});
        }
    }
    Docket CreatePage(const char* pszForm) const override { return Docket(m_Device.dict->CreatePage(pszForm)); }
    void Send(Docket& page) const override
    {
        Handle<DataPageImpl> message = m_Device.dict->CreatePage("ConfabMatchMessage");
        m_uPageBytes += MeasureObject(m_Device.dict.Get(), Handle<ObjectImpl>(page.Get()));
        message->MustSetPage("Message", Handle<DataPageImpl>(static_cast<DataPageImpl*>(page.Get())));
        m_Device.session->Despatch(message);
        page = Docket();
    }
    bool Receive(const char* pszForm, Docket& page, uint64_t* puSourceDevice) const override
    {
        auto& queue = m_Inbox[HashName(pszForm)];
        if (queue.empty())
            return false;
        page = queue.front().first;
        if (puSourceDevice)
            *puSourceDevice = queue.front().second;
        queue.pop_front();
        return true;
    }
    bool IsMaster() const override { return m_Device.session->GetDeviceCode() == kHost; }
    uint64_t GetMasterDeviceCode() const override { return kHost; }
    uint64_t GetDeviceCode() const override { return m_Device.session->GetDeviceCode(); }
    void GetDeviceCodes(std::vector<uint64_t>& codes) const override { codes = {kHost, kMember}; }
    std::vector<Rival> GetRivals() const override { return {}; }
    uint32_t GetChangeCount() const override { return 0; }
    Result GetResult() const override { return kResult_Running; }
    void Fail(Result) const override {}
    float GetSendRate() const override
    {
        // The fullest send window of the session's transports.
        float fRate = 0.0f;
        ConfabTarg* pConfab = m_Device.session->GetConfab();
        for (uint32_t i = 0; pConfab && i < pConfab->GetRemoteCount(); ++i)
        {
            uint32_t uFill = 0, uCapacity = 0;
            pConfab->GetRemote(i)->GetSendLoad(&uFill, &uCapacity);
            if (uCapacity)
                fRate = std::max(fRate, static_cast<float>(uFill) / static_cast<float>(uCapacity));
        }
        return fRate;
    }
    void SetRoam(bool) const override {}
    void SetLock(bool) const override {}
    void SetMatchData(const Docket&) const override {}

    // The bytes of the match messages' pages sent.
    uint64_t GetPageBytes() const { return m_uPageBytes; }

private:
    Device& m_Device;
    mutable std::map<uint32_t, std::deque<std::pair<Docket, uint64_t>>> m_Inbox;
    mutable uint64_t m_uPageBytes = 0;
};

// A machine's state for synchronisation: its data, a small landscape, and
// the snapshot requests carried out at the end of its step.
struct Toy final : NetSyncHooks
{
    explicit Toy(bool bDiffer)
    {
        data.resize(kDataBytes);
        land.resize(4096, 7);
        for (uint32_t i = 0; i < kDataBytes; ++i)
            data[i] = static_cast<uint8_t>(i * 7 + 3);
        const uint16_t uFlags = NetSync::kSnapFlags;
        std::memcpy(data.data(), &uFlags, 2);
        // One changed byte in each of 300 blocks.
        if (bDiffer)
            for (uint32_t b = 0; b < kBlocks; ++b)
                data[(b + 50) * NetSync::kBlockSize + 17] ^= 0x5A;
    }
    void RequestSave(DataSnapshot& rSnapshot, uint16_t) override
    {
        pPending = &rSnapshot;
        bSave = true;
    }
    void RequestLoad(DataSnapshot& rSnapshot) override
    {
        pPending = &rSnapshot;
        bSave = false;
    }
    bool IsQueued(const DataSnapshot& rSnapshot) override { return pPending == &rSnapshot; }
    void ReportDesyncs(const char*) override {}
    int32_t RandInt(int32_t n) override { return n > 1 ? 1 : 0; }
    void EndStep()
    {
        if (!pPending)
            return;
        DataSnapshot& snap = *pPending;
        pPending = nullptr;
        if (bSave)
        {
            snap.ResizeData(static_cast<uint32_t>(data.size()));
            snap.WriteData(0, data.data(), static_cast<uint32_t>(data.size()));
            snap.ResizeLand(static_cast<uint32_t>(land.size()));
            snap.WriteLand(0, land.data(), static_cast<uint32_t>(land.size()));
            snap.TakeChecksums(DataSnapshot::Crc32(snap.GetLand(), snap.GetLandSize()),
                               DataSnapshot::Crc32(snap.GetData(), snap.GetSnapSize()));
            return;
        }
        data.assign(snap.GetData(), snap.GetData() + snap.GetSnapSize());
        ++nRestores;
    }
    std::vector<uint8_t> data, land;
    DataSnapshot* pPending = nullptr;
    bool bSave = false;
    int nRestores = 0;
};

// The clocks of one machine of network time: a game clock that advances a
// step per logical step at the time scale, and stands while in-game time
// is paused.
struct StepClocks final : NetClocks
{
    bool GetGameTime(uint32_t& uTime) override
    {
        uTime = uGameTime;
        return true;
    }
    uint32_t GetRealTime() override
    {
        return static_cast<uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
    }
    void SetTimeScale(float fScale) override { this->fScale = fScale; }
    void PauseInGameTime() override { bPaused = true; }
    void ResumeInGameTime() override { bPaused = false; }
    // One frame of the game at its pace: as many logical steps as the
    // scale gives (each pumps network time, then moves the clock a step),
    // or one step that moves nothing while in-game time stands. The steps
    // the frame ran.
    template <class Pump>
    uint32_t Frame(Pump pump)
    {
        if (bPaused)
        {
            pump();
            return 1;
        }
        fCarry += fScale * kStepMs;
        uint32_t uSteps = 0;
        while (fCarry >= kStepMs)
        {
            fCarry -= kStepMs;
            pump();
            ++uSteps;
            if (!bPaused)
                uGameTime += kStepMs;
        }
        return uSteps;
    }
    uint32_t uGameTime = 0;
    float fScale = 1.0f;
    float fCarry = 0.0f;
    bool bPaused = false;
};

Docket Note(const NetSession& session, uint64_t uCode)
{
    Docket page = session.CreatePage("FinderGamerElem");
    page.SetUint64("GamerCode", uCode);
    return page;
}

bool TakeNote(const DeviceSession& session, uint64_t* puCode)
{
    Docket page;
    return session.Receive("FinderGamerElem", page, nullptr) && page.GetUint64("GamerCode", *puCode);
}

enum Note : uint64_t
{
    kNote_Quit = 1,
    kNote_Go = 2,
    kNote_Done = 3,
    kNote_Ping = 1ull << 40,
    kNote_Pong = 2ull << 40,
};

bool ReadAll(int fd, void* p, size_t n)
{
    return read(fd, p, n) == static_cast<ssize_t>(n);
}

// What the other process does once in the session.
enum Role : uint8_t
{
    kRole_Echo,
    kRole_Repair,
    kRole_Sink,
    kRole_Tail,
};

// The tail's figures, sent back through the pipe.
struct TailFigures
{
    double dHeldDelay = 0.0;
    uint32_t uMaxDelay = 0;
    uint32_t uStalls = 0;
    uint32_t uSteps = 0;
};

[[noreturn]] void Other(int fdIn, int fdOut)
{
    uint64_t uHost = 0;
    uint8_t uRole = 0;
    if (!ReadAll(fdIn, &uHost, sizeof(uHost)) || !ReadAll(fdIn, &uRole, 1))
        _exit(1);
    Device device(kMember, kSettings);
    device.Join(uHost, "Other");
    auto session = std::make_shared<DeviceSession>(device);
    Toy toy(true);
    NetSync::State sync;
    NetTime::State time;
    StepClocks clocks;
    TailFigures figures;
    std::vector<uint32_t> delays;
    bool bGo = false;
    uint32_t uSunk = 0;
    const auto limit = Clock::now() + std::chrono::seconds(300);
    auto next = Clock::now();
    while (Clock::now() < limit)
    {
        session->Pump();
        uint64_t uNote = 0;
        while (TakeNote(*session, &uNote))
        {
            if (uNote == kNote_Quit)
            {
                if (uRole == kRole_Tail)
                {
                    if (!delays.empty())
                    {
                        const size_t uFrom = delays.size() > 1000 ? delays.size() - 1000 : 0;
                        double dSum = 0.0;
                        for (size_t i = uFrom; i < delays.size(); ++i)
                        {
                            dSum += delays[i];
                            figures.uMaxDelay = std::max(figures.uMaxDelay, delays[i]);
                        }
                        figures.dHeldDelay = dSum / static_cast<double>(delays.size() - uFrom);
                    }
                    figures.uSteps = static_cast<uint32_t>(delays.size());
                    if (write(fdOut, &figures, sizeof(figures)) != sizeof(figures))
                        _exit(1);
                }
                _exit(0);
            }
            if ((uNote & ~((1ull << 40) - 1)) == kNote_Ping)
            {
                Docket pong = Note(*session, kNote_Pong | (uNote & ((1ull << 40) - 1)));
                session->Send(pong);
            }
            if (uNote == kNote_Go && !bGo)
            {
                bGo = true;
                if (uRole == kRole_Repair)
                {
                    NetSync::SetState(&sync);
                    sync.pHooks = &toy;
                    NetSync::Kick(session, false);
                }
                if (uRole == kRole_Tail)
                {
                    NetTime::SetState(&time);
                    time.pClocks = &clocks;
                    NetTime::Init(session);
                    NetTime::SetMode(NetTime::kMode_Tail);
                    next = Clock::now();
                }
            }
        }
        if (uRole == kRole_Repair && bGo)
        {
            NetSync::Pump();
            toy.EndStep();
        }
        if (uRole == kRole_Sink)
        {
            Docket page;
            while (session->Receive("BuffData", page, nullptr))
                if (++uSunk == kBlocks)
                {
                    Docket done = Note(*session, kNote_Done);
                    session->Send(done);
                }
        }
        if (uRole == kRole_Tail && bGo && Clock::now() >= next)
        {
            // One logical step at the game's pace.
            next += std::chrono::milliseconds(kStepMs);
            clocks.Frame([] { NetTime::Pump(); });
            delays.push_back(time.uCurDelay);
            if (std::getenv("QOR_BENCH_TRACE") && delays.size() % 50 == 0)
                std::fprintf(stderr, "tail step %zu clock %u tail %u lading %u delay %u rate %.2f paused %d\n",
                             delays.size(), clocks.uGameTime, time.uTail, time.uLading, time.uCurDelay, time.fRate,
                             clocks.bPaused ? 1 : 0);
            figures.uStalls += time.fRate == 0.0f ? 1 : 0;
        }
        std::this_thread::yield();
    }
    _exit(1);
}

struct Pair
{
    explicit Pair(Role eRole)
    {
        int toChild[2], toParent[2];
        if (pipe(toChild) != 0 || pipe(toParent) != 0)
            return;
        child = fork();
        if (child == 0)
            Other(toChild[0], toParent[1]);
        fdFromChild = toParent[0];
        host = std::make_unique<Device>(kHost, kSettings);
        const uint64_t uAddress = host->session->GetAddress();
        const uint8_t uRole = eRole;
        if (write(toChild[1], &uAddress, sizeof(uAddress)) != sizeof(uAddress) || write(toChild[1], &uRole, 1) != 1)
            return;
        session = std::make_shared<DeviceSession>(*host);
        bReady = host->HostAndAwait([this] { session->Pump(); });
    }
    ~Pair()
    {
        if (host && child > 0)
        {
            Quit();
            const auto limit = Clock::now() + std::chrono::seconds(2);
            while (Clock::now() < limit && waitpid(child, nullptr, WNOHANG) == 0)
                session->Pump();
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
    }
    void Quit()
    {
        Docket quit = Note(*session, kNote_Quit);
        session->Send(quit);
        session->Pump();
    }
    // Pumps until the note from the other side came; false past the limit.
    bool AwaitNote(uint64_t uWanted, std::chrono::seconds limit = std::chrono::seconds(30))
    {
        const auto until = Clock::now() + limit;
        while (Clock::now() < until)
        {
            session->Pump();
            uint64_t uNote = 0;
            while (TakeNote(*session, &uNote))
                if (uNote == uWanted)
                    return true;
            std::this_thread::yield();
        }
        return false;
    }
    // One-way latency of a match message, in milliseconds.
    std::vector<double> Pings(uint32_t uCount)
    {
        std::vector<double> oneWay;
        for (uint32_t i = 1; i <= uCount; ++i)
        {
            const auto start = Clock::now();
            Docket ping = Note(*session, kNote_Ping | i);
            session->Send(ping);
            if (!AwaitNote(kNote_Pong | i, std::chrono::seconds(5)))
                break;
            oneWay.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count() / 2);
        }
        return oneWay;
    }
    pid_t child = -1;
    int fdFromChild = -1;
    std::unique_ptr<Device> host;
    std::shared_ptr<DeviceSession> session;
    bool bReady = false;
};

void BM_LockstepDelayOverATurn(benchmark::State& state)
{
    const uint32_t uSteps = static_cast<uint32_t>(state.range(0));
    Pair pair(kRole_Tail);
    if (!pair.bReady)
    {
        state.SkipWithError("the two processes did not meet");
        return;
    }
    TailFigures figures;
    double dP99 = 0.0;
    for (auto _ : state)
    {
        // The reference first, between the same processes.
        const std::vector<double> latency = pair.Pings(200);
        dP99 = Percentile(latency, 0.99);
        NetTime::State lead;
        StepClocks clocks;
        NetTime::SetState(&lead);
        lead.pClocks = &clocks;
        NetTime::Init(pair.session);
        NetTime::SetMode(NetTime::kMode_Lead);
        Docket go = Note(*pair.session, kNote_Go);
        pair.session->Send(go);
        auto next = Clock::now();
        for (uint32_t i = 0; i < uSteps; ++i)
        {
            while (Clock::now() < next)
            {
                pair.session->Pump();
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            next += std::chrono::milliseconds(kStepMs);
            pair.session->Pump();
            clocks.Frame([] { NetTime::Pump(); });
        }
        NetTime::Done();
        NetTime::SetState(nullptr);
        pair.Quit();
        // The session is pumped while the tail's figures are awaited: the
        // quit goes out with a later pump.
        bool bTold = false;
        const auto limit = Clock::now() + std::chrono::seconds(10);
        while (!bTold && Clock::now() < limit)
        {
            pollfd fd{pair.fdFromChild, POLLIN, 0};
            if (poll(&fd, 1, 1) == 1)
                bTold = ReadAll(pair.fdFromChild, &figures, sizeof(figures));
            else
                pair.session->Pump();
        }
        if (!bTold)
            state.SkipWithError("the tail told no figures");
    }
    const double dTarget = std::ceil(dP99 / kStepMs) + 3.0;
    state.counters["latency_p99_ms"] = dP99;
    state.counters["delay_held_steps"] = figures.dHeldDelay;
    state.counters["delay_max_steps"] = figures.uMaxDelay;
    state.counters["target_steps"] = dTarget;
    state.counters["ratio"] = figures.dHeldDelay / dTarget;
    state.counters["stalls_per_minute"] =
        figures.uSteps ? figures.uStalls * 60000.0 / (static_cast<double>(figures.uSteps) * kStepMs) : 0.0;
}
BENCHMARK(BM_LockstepDelayOverATurn)->Arg(3000)->Iterations(1)->Unit(benchmark::kSecond);

void BM_TurnBytesPerPeer(benchmark::State& state)
{
    Pair pair(kRole_Echo);
    if (!pair.bReady)
    {
        state.SkipWithError("the two processes did not meet");
        return;
    }
    const uint32_t uSteps = 90;
    double aWire[2] = {}, aPages[2] = {}, aDatagrams[2] = {};
    for (auto _ : state)
    {
        for (int nActive = 0; nActive < 2; ++nActive)
        {
            const XDatagramEndpoint& endpoint = pair.host->session->GetEndpoint();
            const uint64_t uWireBefore = endpoint.GetSentBytes();
            const uint64_t uCountBefore = endpoint.GetSentCount();
            const uint64_t uPagesBefore = pair.session->GetPageBytes();
            const auto start = Clock::now();
            auto next = start;
            for (uint32_t i = 0; i < uSteps; ++i)
            {
                while (Clock::now() < next)
                {
                    pair.session->Pump();
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
                next += std::chrono::milliseconds(kStepMs);
                // What the lead sends each step: the clock's frame and the
                // step's input (no records when idle, every channel when
                // active).
                Docket frame = pair.session->CreatePage("Frame");
                frame.SetUint32("WallTime", (i + 1) * kStepMs);
                pair.session->Send(frame);
                Docket input = pair.session->CreatePage("Input");
                input.SetUint32("WallTime", i * kStepMs);
                XtsVector<char> records;
                if (nActive)
                {
                    char* p = records.SetSize(kChannels * 5);
                    for (uint32_t c = 0; c < kChannels; ++c)
                    {
                        p[c * 5] = static_cast<char>(c);
                        const float fValue = static_cast<float>((i + c) % 7) * 0.25f;
                        std::memcpy(p + c * 5 + 1, &fValue, 4);
                    }
                }
                input.SetBuffer("Data", records);
                input.SetUint8("InGameMenu", 0);
                pair.session->Send(input);
                pair.session->Pump();
            }
            const double dSeconds = std::chrono::duration<double>(Clock::now() - start).count();
            aWire[nActive] = static_cast<double>(endpoint.GetSentBytes() - uWireBefore) / dSeconds;
            aDatagrams[nActive] = static_cast<double>(endpoint.GetSentCount() - uCountBefore) / dSeconds;
            aPages[nActive] = static_cast<double>(pair.session->GetPageBytes() - uPagesBefore) / dSeconds;
        }
    }
    state.counters["idle_wire_Bps"] = aWire[0];
    state.counters["idle_page_Bps"] = aPages[0];
    state.counters["idle_datagrams_ps"] = aDatagrams[0];
    state.counters["active_datagrams_ps"] = aDatagrams[1];
    state.counters["idle_ratio"] = aPages[0] > 0 ? aWire[0] / aPages[0] : 0.0;
    state.counters["active_wire_Bps"] = aWire[1];
    state.counters["active_page_Bps"] = aPages[1];
    state.counters["active_ratio"] = aPages[1] > 0 ? aWire[1] / aPages[1] : 0.0;
}
BENCHMARK(BM_TurnBytesPerPeer)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RepairOf300Blocks(benchmark::State& state)
{
    double dReference = 0.0, dRepair = 0.0;
    for (auto _ : state)
    {
        {
            // The reference: 300 pages of 1,024 bytes to the other side,
            // which says when it has them all.
            Pair sink(kRole_Sink);
            if (!sink.bReady)
            {
                state.SkipWithError("the two processes did not meet");
                return;
            }
            const auto start = Clock::now();
            std::vector<uint8_t> block(NetSync::kBlockSize, 0x33);
            uint32_t uSent = 0;
            while (uSent < kBlocks)
            {
                while (uSent < kBlocks && sink.session->GetSendRate() < 1.0f)
                {
                    Docket page = sink.session->CreatePage("BuffData");
                    page.SetUint32("Offs", uSent * NetSync::kBlockSize);
                    XtsVector<char> data;
                    std::memcpy(data.SetSize(NetSync::kBlockSize), block.data(), NetSync::kBlockSize);
                    page.SetBuffer("Data", data);
                    sink.session->Send(page);
                    ++uSent;
                }
                sink.session->Pump();
            }
            if (!sink.AwaitNote(kNote_Done))
                state.SkipWithError("the reference's pages did not all arrive");
            dReference = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
        {
            Pair repair(kRole_Repair);
            if (!repair.bReady)
            {
                state.SkipWithError("the two processes did not meet");
                return;
            }
            Toy toy(false);
            NetSync::State sync;
            NetSync::SetState(&sync);
            sync.pHooks = &toy;
            const auto start = Clock::now();
            Docket go = Note(*repair.session, kNote_Go);
            repair.session->Send(go);
            NetSync::Kick(repair.session, true);
            const auto limit = start + std::chrono::seconds(60);
            while (!NetSync::IsIdle() && Clock::now() < limit)
            {
                repair.session->Pump();
                NetSync::Pump();
                toy.EndStep();
            }
            dRepair = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            if (!NetSync::IsIdle())
                state.SkipWithError("the repair did not end");
            NetSync::Done();
            NetSync::SetState(nullptr);
        }
    }
    state.counters["repair_ms"] = dRepair;
    state.counters["reference_ms"] = dReference;
    state.counters["ratio"] = dReference > 0 ? dRepair / dReference : 0.0;
}
BENCHMARK(BM_RepairOf300Blocks)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

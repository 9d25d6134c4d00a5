#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "game/code/shared/xplatform/PlatformTestSupport.h"
#include "game/code/shared/xplatform/Targ/Mswin/PingEcho.h"
#include "script/ScriptDatum.h"
#include "support/AssertCatcher.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Targ/Mswin/SwitchMsWin.h"

using namespace XPlatform;
using namespace std::chrono_literals;

namespace
{
using PlatformTest::FakeClock;

// Polls a condition with a time limit.
template <class F>
bool WaitFor(F condition, std::chrono::milliseconds limit = 5000ms)
{
    const auto stop = std::chrono::steady_clock::now() + limit;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > stop)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

std::atomic<int> s_TargetsAlive{0};

// Counts pumps and records the values of the pages delivered; a pump may be
// held until released.
class RecordingTarget : public TargetImpl
{
public:
    RecordingTarget() { ++s_TargetsAlive; }
    ~RecordingTarget() override { --s_TargetsAlive; }
    void Pump() override
    {
        ++m_Pumps;
        while (m_Hold.load())
        {
            m_Holding = true;
            std::this_thread::sleep_for(1ms);
        }
    }
    bool Despatch(const Handle<DataPageImpl>& page) override
    {
        m_Received.fetch_add(1);
        m_LastValue = page->MustGetUint32("Value");
        return true;
    }
    std::atomic<uint32_t> m_Pumps{0};
    std::atomic<uint32_t> m_Received{0};
    std::atomic<uint32_t> m_LastValue{0};
    std::atomic<bool> m_Hold{false};
    std::atomic<bool> m_Holding{false};
};

Script::Datum* LoadWorkerText(const std::string& text)
{
    return Script::Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), "config");
}

struct Worker
{
    Worker()
    {
        dict = PingEcho::MakeDict();
        pConfig = LoadWorkerText("switch = { auto_bridge = false; }");
        sw = SwitchMsWin::Create(dict.Get(), pConfig);
    }
    ~Worker()
    {
        if (sw)
        {
            sw->Stop();
            EXPECT_TRUE(WaitFor([&] { return sw->PollStopped(); }));
            sw.Reset();
        }
        pConfig->Release();
    }
    void Post(uint32_t uValue)
    {
        Handle<DataPageImpl> page = dict->CreatePage("Ping");
        page->MustSetUint32("Value", uValue);
        sw->PostToTarget(page);
    }
    Handle<DataDictImpl> dict;
    Script::Datum* pConfig = nullptr;
    Handle<SwitchMsWin> sw;
};

TEST(SwitchMsWin, PumpsOnSignalAndEveryTenMilliseconds)
{
    Worker w;
    Handle<RecordingTarget> target(new RecordingTarget);
    w.sw->SetTarget(target.Get());
    // Without a signal the worker still pumps every 10 ms.
    const uint32_t uFirst = target->m_Pumps.load();
    EXPECT_TRUE(WaitFor([&] { return target->m_Pumps.load() >= uFirst + 3; }));
    // A signal wakes it for a step that delivers the page.
    w.Post(41);
    EXPECT_TRUE(WaitFor([&] { return target->m_Received.load() == 1; }));
    EXPECT_EQ(target->m_LastValue.load(), 41u);
    EXPECT_TRUE(w.sw->GetWorkPipe().IsEmpty());
}

TEST(SwitchMsWin, PagesBeforeATargetAreDropped)
{
    const int32_t nLive = DataPageImpl::GetLiveCount();
    Worker w;
    w.Post(1);
    w.Post(2);
    // Waits for the drop itself rather than a count of steps: on a loaded
    // machine the step that takes the pages may come later than two steps on.
    const uint64_t uSteps = w.sw->GetStepCount();
    EXPECT_TRUE(WaitFor([&] {
        return w.sw->GetStepCount() > uSteps + 1 && w.sw->GetWorkPipe().IsEmpty() &&
               DataPageImpl::GetLiveCount() == nLive;
    }));
    EXPECT_TRUE(w.sw->GetWorkPipe().IsEmpty());
    EXPECT_EQ(DataPageImpl::GetLiveCount(), nLive);
    Handle<RecordingTarget> target(new RecordingTarget);
    w.sw->SetTarget(target.Get());
    w.Post(3);
    EXPECT_TRUE(WaitFor([&] { return target->m_Received.load() == 1; }));
    EXPECT_EQ(target->m_LastValue.load(), 3u) << "the dropped pages never arrive";
}

TEST(SwitchMsWin, StopSetsOneDeadlineAcrossTheWrap)
{
    for (const uint32_t uStart : {0u, 0xFFFFFFFFu - 5000u})
    {
        FakeClock clock(uStart);
        Worker w;
        EXPECT_EQ(w.sw->GetStopDeadline(), 0xFFFFFFFFu);
        EXPECT_TRUE(w.sw->Stop());
        const uint32_t uDeadline = w.sw->GetStopDeadline();
        EXPECT_EQ(uDeadline, uStart + 10000u) << uStart;
        clock.Advance(3000);
        EXPECT_TRUE(w.sw->Stop());
        EXPECT_EQ(w.sw->GetStopDeadline(), uDeadline) << "a second stop keeps the deadline";
        // The thread ends on its own; PollStopped answers as soon as it has.
        EXPECT_TRUE(WaitFor([&] { return w.sw->PollStopped(); }));
        EXPECT_TRUE(w.sw->PollStopped());
    }
}

TEST(SwitchMsWin, StuckWorkerIsReportedNeverKilled)
{
    FakeClock clock(0xFFFFFFFFu - 2000u);
    const int nAlive = s_TargetsAlive.load();
    Handle<RecordingTarget> target(new RecordingTarget);
    {
        Worker w;
        w.sw->SetTarget(target.Get());
        target->m_Hold = true;
        ASSERT_TRUE(WaitFor([&] { return target->m_Holding.load(); }));
        AssertCatcher asserts;
        w.sw->Stop();
        EXPECT_FALSE(w.sw->PollStopped());
        clock.Advance(10000);
        EXPECT_FALSE(w.sw->PollStopped()) << "the deadline itself has not passed";
        clock.Advance(1);
        EXPECT_TRUE(w.sw->PollStopped());
        EXPECT_TRUE(w.sw->PollStopped());
        EXPECT_EQ(asserts.Count(), 1u) << "the overrun is reported once";
        EXPECT_TRUE(asserts.Saw("worker stopped within 10 s"));
        // The owner lets go; the worker keeps the switch and target alive.
        w.sw.Reset();
    }
    // The worker's step holds its own reference while it is in the pump,
    // so the raw pointer stays good until the pump is let go.
    RecordingTarget* pStuck = target.Get();
    target.Reset();
    EXPECT_EQ(s_TargetsAlive.load(), nAlive + 1) << "the worker still holds the target";
    // Letting the pump go ends the worker, which drops the target and the
    // last reference to its switch.
    pStuck->m_Hold = false;
    EXPECT_TRUE(WaitFor([&] { return s_TargetsAlive.load() == nAlive; }));
}
} // namespace

namespace
{
TEST(SwitchMsWin, HundredThousandPagesEachWay)
{
    const int32_t nLive = DataPageImpl::GetLiveCount();
    constexpr uint32_t kPages = 100000;
    {
        Worker w;
        w.sw->SetTarget(new PingEcho::EchoTarget(w.sw.Get()));
        std::vector<uint8_t> seen(kPages, 0);
        uint32_t uSent = 0, uAnswered = 0;
        const auto stop = std::chrono::steady_clock::now() + 60s;
        Handle<DataPageImpl> page;
        while (uAnswered < kPages && std::chrono::steady_clock::now() < stop)
        {
            // Keep a bounded number of pages in flight.
            for (uint32_t i = 0; i < 64 && uSent < kPages && uSent - uAnswered < 1024; ++i)
                w.Post(uSent++);
            bool bAny = false;
            while (w.sw->PopMain(page))
            {
                const uint32_t uValue = page->MustGetUint32("Value");
                ASSERT_LT(uValue, kPages);
                EXPECT_EQ(seen[uValue], 0) << uValue;
                seen[uValue] = 1;
                ++uAnswered;
                bAny = true;
            }
            if (!bAny)
                std::this_thread::yield();
        }
        EXPECT_EQ(uAnswered, kPages);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), static_cast<std::ptrdiff_t>(kPages));
    }
    EXPECT_EQ(DataPageImpl::GetLiveCount(), nLive);
}
} // namespace

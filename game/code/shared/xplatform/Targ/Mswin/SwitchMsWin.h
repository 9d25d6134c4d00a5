// The switch with its worker thread: the target is pumped on the worker at
// least every 10 ms and at once after every Signal, and the pages of the
// work pipe are delivered to it there.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "xplatform/Impl/SwitchImpl.h"

namespace XPlatform
{
class SwitchMsWin : public SwitchImpl
{
public:
    // How long the worker waits for a signal before pumping anyway, and how
    // long a stop may take before the overrun is reported.
    static constexpr uint32_t kWaitMs = 10;
    static constexpr uint32_t kStopMs = 10000;

    // Builds the switch and starts its worker at once.
    static Handle<SwitchMsWin> Create(DataDictImpl* pDict, Script::Datum* pConfig);
    ~SwitchMsWin() override;

    // Sets the stop flag, wakes the worker and sets the deadline to now +
    // 10 s, once; later calls change nothing. True when a stop is requested.
    bool Stop() override;
    // True when there is no worker or it has ended (it is then joined).
    // Past the deadline the overrun is reported once and true is returned:
    // the worker is never killed, and it holds its own references to the
    // switch and the target until it ends.
    bool PollStopped() override;
    // "" , "Rizuz", "Steam" and "Local" are accepted; "Local" builds the
    // local target, "Steam" the online one, the others none. The old target is released
    // outside the worker's step.
    void SelectTarget(const char* pszName, Script::Datum* pTargetConfig) override;
    Result Signal() override;

    uint32_t GetStopDeadline() const { return m_StopDeadline; }
    bool IsStopRequested() const { return m_StopFlag.load(); }
    // Steps the worker has run (for tests and diagnostics).
    uint64_t GetStepCount() const { return m_Steps.load(); }

private:
    SwitchMsWin(DataDictImpl* pDict, Script::Datum* pConfig);
    // The worker owns the reference passed in and drops it when it ends.
    static void Run(SwitchMsWin* pSelf);
    void Step();

    std::thread m_Thread;
    // Held by the worker for one step.
    std::mutex m_StepLock;
    std::mutex m_SignalLock;
    std::condition_variable m_SignalCond;
    bool m_Signalled = false;
    std::atomic<bool> m_StopFlag{false};
    std::atomic<bool> m_Ended{false};
    std::atomic<uint64_t> m_Steps{0};
    uint32_t m_StopDeadline = 0xFFFFFFFFu;
    bool m_OverrunReported = false;
};
} // namespace XPlatform

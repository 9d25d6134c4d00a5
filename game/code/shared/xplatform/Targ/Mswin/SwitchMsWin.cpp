#include "xplatform/Targ/Mswin/SwitchMsWin.h"

#include <chrono>
#include <cstring>

#include "xbase/Win32Timer.h"
#include "xbase/XDebug.h"
#include "xplatform/Impl/PlatformTime.h"
#include "xplatform/Targ/Local/TargetLocal.h"
#include "xplatform/Targ/Mswin/Steam/TargetSteam.h"
#include "xplatform/XPlatformRealm.h"

namespace XPlatform
{
namespace
{
// Log realms, registered during start-up.
[[maybe_unused]] const int32_t s_SwitchMsWinRealm = RegisterRealm("XPlatform::SwitchMsWin");
} // namespace

SwitchMsWin::SwitchMsWin(DataDictImpl* pDict, Script::Datum* pConfig) : SwitchImpl(pDict, pConfig) {}

Handle<SwitchMsWin> SwitchMsWin::Create(DataDictImpl* pDict, Script::Datum* pConfig)
{
    Handle<SwitchMsWin> sw(new SwitchMsWin(pDict, pConfig));
    // The worker's own reference, taken before it starts.
    sw->AddRef();
    sw->m_Thread = std::thread(&SwitchMsWin::Run, sw.Get());
    return sw;
}

SwitchMsWin::~SwitchMsWin()
{
    if (m_Thread.joinable())
    {
        // The last reference dropped by the worker itself (after a stop that
        // overran): the thread is ending and cannot join itself.
        if (m_Thread.get_id() == std::this_thread::get_id())
            m_Thread.detach();
        else
            m_Thread.join();
    }
}

void SwitchMsWin::Run(SwitchMsWin* pSelf)
{
    while (!pSelf->m_StopFlag.load())
    {
        {
            std::unique_lock<std::mutex> lock(pSelf->m_SignalLock);
            pSelf->m_SignalCond.wait_for(lock, std::chrono::milliseconds(kWaitMs),
                                         [pSelf] { return pSelf->m_Signalled; });
            // Auto-reset: one wake per signal.
            pSelf->m_Signalled = false;
        }
        if (pSelf->m_StopFlag.load())
            break;
        pSelf->Step();
    }
    pSelf->m_Ended.store(true);
    pSelf->Release();
}

void SwitchMsWin::Step()
{
    std::lock_guard<std::mutex> step(m_StepLock);
    // A reference of the worker's own for the whole step, so a target
    // exchanged meanwhile is not freed under it; it is dropped before the
    // step ends, so the main thread's release is the last.
    Handle<TargetImpl> target = GetTarget();
    if (target)
        target->Pump();
    Handle<DataPageImpl> page;
    while (m_Work.Pop(page))
        if (target)
            target->Despatch(page);
    page.Reset();
    target.Reset();
    m_Steps.fetch_add(1);
}

bool SwitchMsWin::Stop()
{
    if (m_StopFlag.load() || !m_Thread.joinable())
        return m_StopFlag.load();
    m_StopFlag.store(true);
    Signal();
    m_StopDeadline = DeadlineAfter(QorGetMilliseconds(), kStopMs);
    return true;
}

bool SwitchMsWin::PollStopped()
{
    if (!m_Thread.joinable())
        return true;
    if (m_Ended.load())
    {
        m_Thread.join();
        return true;
    }
    if (!HasPassed(QorGetMilliseconds(), m_StopDeadline))
        return false;
    if (!m_OverrunReported)
    {
        m_OverrunReported = true;
        QOR_CHECK(false, "worker stopped within 10 s");
    }
    return true;
}

void SwitchMsWin::SelectTarget(const char* pszName, Script::Datum* pTargetConfig)
{
    const char* pszSelect = pszName ? pszName : "";
    QOR_CHECK(std::strcmp(pszSelect, "") == 0 || std::strcmp(pszSelect, "Rizuz") == 0 ||
                  std::strcmp(pszSelect, "Steam") == 0 || std::strcmp(pszSelect, "Local") == 0,
              "(Select == \"\") || (Select == \"Rizuz\") || (Select == \"Steam\") || (Select == \"Local\")");
    // The local target stands in for a platform backend on this machine;
    // "Steam" is the online target over the online service; "Rizuz" builds
    // none on this system.
    Handle<TargetImpl> target;
    if (std::strcmp(pszSelect, "Local") == 0)
        target = TargetLocal::Create(pTargetConfig, GetDict().Get(), this);
    else if (std::strcmp(pszSelect, "Steam") == 0)
        target = TargetSteam::Create(pTargetConfig, GetDict().Get(), this);
    QOR_CHECK(target, "Target != 0");
    Handle<TargetImpl> old = ExchangeTarget(std::move(target));
    // Released here, on the main thread, once the worker is outside any step
    // that may still use it (a target's data are not shared between threads).
    {
        std::lock_guard<std::mutex> step(m_StepLock);
    }
    old.Reset();
}

Result SwitchMsWin::Signal()
{
    {
        std::lock_guard<std::mutex> lock(m_SignalLock);
        m_Signalled = true;
    }
    m_SignalCond.notify_one();
    return kResult_Success;
}
} // namespace XPlatform

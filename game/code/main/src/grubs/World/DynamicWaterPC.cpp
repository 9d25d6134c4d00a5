#include "grubs/World/DynamicWaterPC.h"

#include <cstdlib>
#include <cstring>

#include "grubs/framework/GameApp.h"
#include "grubs/framework/GameUnit.h"

namespace
{
constexpr GUID CLSID_DynamicWaterPC = {0x122F5228, 0x61AD, 0x4A88, {0xA6, 0x5B, 0x38, 0x07, 0x44, 0x11, 0x5B, 0x37}};

// The run setting: QOR_WATER_SYNC=1 in the environment, a call before the
// manager is made, or a scripted run. A scripted run plays its steps back to
// back, so the thread round trip each step costs it more than the overlap
// with drawing gains (both modes give the same bytes).
bool g_bSynchronousDefault = false;
std::atomic<uint32_t> g_uTotalWorkerSteps{0};
bool SynchronousFromEnvironment()
{
    const char* psz = std::getenv("QOR_WATER_SYNC");
    return psz && std::strcmp(psz, "1") == 0;
}
} // namespace

QOR_IMPLEMENT_TASK_CLASS(DynamicWaterPC, DynamicWaterMan, XEntityClass, &CLSID_DynamicWaterPC, &g_GameUnit)

uint32_t DynamicWaterPC::GetTotalWorkerSteps()
{
    return g_uTotalWorkerSteps.load();
}

void DynamicWaterPC::SetSynchronousDefault(bool bSynchronous)
{
    g_bSynchronousDefault = bSynchronous;
}

DynamicWaterPC::DynamicWaterPC()
    : m_bSynchronous(g_bSynchronousDefault || SynchronousFromEnvironment() || GameApp::IsScriptedRunAsked())
{
}

DynamicWaterPC::~DynamicWaterPC()
{
    if (m_Worker.joinable())
    {
        // The worker waits for its go signal: it runs one last step, then
        // sees the quit flag and ends.
        WaitForStep();
        m_bQuit.store(true);
        m_Go.release();
        m_Worker.join();
        // Its done signal is left over; nothing waits for it any more.
    }
}

void DynamicWaterPC::Initialise()
{
    // Both signals exist before the thread starts, so the waits pair up
    // from the first step on.
    if (!m_bSynchronous && !m_Worker.joinable())
        m_Worker = std::thread([this] { WorkerLoop(); });
    DynamicWaterMan::Initialise();
}

void DynamicWaterPC::WorkerLoop()
{
    for (;;)
    {
        m_Go.acquire();
        Step();
        m_uWorkerSteps.fetch_add(1);
        g_uTotalWorkerSteps.fetch_add(1);
        m_Done.release();
        if (m_bQuit.load())
            return;
    }
}

void DynamicWaterPC::WaitForStep()
{
    if (m_bInFlight)
    {
        m_Done.acquire();
        m_bInFlight = false;
    }
}

int32_t DynamicWaterPC::LogicalUpdate(uint32_t uTime)
{
    WaitForStep();
    const bool bDue = PrepareStep(uTime);
    UpdateSounds();
    if (bDue && !m_bPaused)
    {
        if (m_Worker.joinable())
        {
            m_bInFlight = true;
            m_Go.release();
        }
        else
            Step();
    }
    return 33;
}

// The water manager the game creates: it runs the water's step on a worker
// thread in lock-step with the logical update. Each logical update waits
// for the previous step to finish, prepares the next step on the main
// thread and hands it to the worker, which runs it while the frame renders.
// At most one step is in flight. In the synchronous mode (for tests,
// scripted runs and machines that want it) the step runs on the main thread
// at the same point of the update; both modes give the same bytes, since
// the step reads only what PrepareStep made for it.
#pragma once

#include <atomic>
#include <semaphore>
#include <thread>

#include "grubs/World/DynamicWaterMan.h"

class DynamicWaterPC : public DynamicWaterMan
{
    QOR_DECLARE_TASK_CLASS(DynamicWaterPC, XEntityClass)

public:
    DynamicWaterPC();
    ~DynamicWaterPC() override;

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uTime) override;
    void SetPaused(bool bPaused) override { m_bPaused = bPaused; }
    bool IsPaused() const { return m_bPaused; }
    void WaitForStep() override;

    // Synchronous mode for managers created from now on (a run setting).
    static void SetSynchronousDefault(bool bSynchronous);
    bool IsSynchronous() const { return m_bSynchronous; }
    bool HasWorker() const { return m_Worker.joinable(); }
    // Steps the worker has run (for tests).
    uint32_t GetWorkerSteps() const { return m_uWorkerSteps.load(); }
    // Steps run by every worker so far, outliving the managers (for tests).
    static uint32_t GetTotalWorkerSteps();

private:
    void WorkerLoop();

    std::binary_semaphore m_Go{0};
    std::binary_semaphore m_Done{0};
    std::atomic<bool> m_bQuit{false};
    std::atomic<uint32_t> m_uWorkerSteps{0};
    std::thread m_Worker;
    bool m_bInFlight = false;
    bool m_bPaused = false;
    bool m_bSynchronous = false;
};

// The message pool against the general heap, and a frame of the task
// manager against a bare priority queue doing the same scheduling.
#include <benchmark/benchmark.h>

#include <queue>
#include <vector>

#include "xapp/BaseTask.h"
#include "xapp/Message.h"
#include "xapp/MessagePool.h"
#include "xapp/TaskManager.h"

namespace
{
// Runs two pairs of benchmarks: one TaskBirthMessage made through QorNewMessage against one made
// with new and delete, and a 100 ms frame of TaskManager with 30 services against a
// std::priority_queue holding 30 entries. Both frame loops advance their own millisecond clock by
// 100 a pass, so neither waits for real time.
void BM_MessagePoolAllocate(benchmark::State& state)
{
    MessagePool pool;
    pool.Create(1 << 16);
    for (auto _ : state)
    {
        pool.SetFence();
        TaskBirthMessage* pMsg = QorNewMessage<TaskBirthMessage>(7u);
        benchmark::DoNotOptimize(pMsg);
    }
}
BENCHMARK(BM_MessagePoolAllocate);

void BM_HeapAllocateReference(benchmark::State& state)
{
    for (auto _ : state)
    {
        TaskBirthMessage* pMsg = new TaskBirthMessage(7u);
        benchmark::DoNotOptimize(pMsg);
        delete pMsg;
    }
}
BENCHMARK(BM_HeapAllocateReference);

class StepService : public Service
{
    QOR_DECLARE_TASK_CLASS(StepService, XServiceClass)
public:
    // Does no work of its own, so the frame benchmark measures the manager's scheduling and not
    // its tasks. The result is the 33 ms step that the queue reference adds by hand.
    int32_t LogicalUpdate(uint32_t uTime) override { return 33; }
};
} // namespace

// The unnamed namespace is closed before this macro and reopened after it, so the expansion lands
// at global scope, where StepService can still be named.
QOR_IMPLEMENT_TASK_CLASS(StepService, Service, XServiceClass, nullptr, nullptr)

namespace
{
// 30 services stepping at 33 ms, 100 ms frames: three runs of each a frame.
void BM_TaskManagerFrame(benchmark::State& state)
{
    TaskManager* pTm = static_cast<TaskManager*>(TaskManager::QorCreate());
    pTm->AddRef();
    pTm->Init();
    pTm->SetSplitMode(true);
    std::vector<StepService*> services;
    for (int i = 0; i < 30; ++i)
    {
        StepService* p = QorNewTask<StepService>();
        // The benchmark's own reference, which keeps the pointers in the vector valid through
        // Shutdown and the manager's release until the loop at the end drops it.
        p->AddRef();
        pTm->AddTask(p);
        services.push_back(p);
    }
    uint32_t uTime = 0;
    for (auto _ : state)
    {
        uTime += 100;
        pTm->Update(&uTime);
    }
    pTm->Shutdown();
    pTm->Release();
    for (StepService* p : services)
        p->Release();
}
BENCHMARK(BM_TaskManagerFrame);

void BM_PriorityQueueFrameReference(benchmark::State& state)
{
    struct Entry
    {
        uint32_t uDue;
        uint32_t uId;
        // Inverted on purpose: std::priority_queue puts the greatest entry on top, so calling the
        // later time smaller brings the earliest due entry up first, 33 before 66.
        bool operator<(const Entry& other) const { return uDue > other.uDue; }
    };
    std::priority_queue<Entry> queue;
    for (uint32_t i = 0; i < 30; ++i)
        queue.push({0, i});
    uint32_t uTime = 0;
    for (auto _ : state)
    {
        uTime += 100;
        // Catches up on all steps due in the frame. At 100 an entry runs for 0, 33, 66 and 99 and
        // is left due at 132; at 200 it runs for 132, 165 and 198, the usual three.
        while (!queue.empty() && queue.top().uDue <= uTime)
        {
            Entry entry = queue.top();
            queue.pop();
            benchmark::DoNotOptimize(entry);
            queue.push({entry.uDue + 33, entry.uId});
        }
    }
}
BENCHMARK(BM_PriorityQueueFrameReference);
} // namespace

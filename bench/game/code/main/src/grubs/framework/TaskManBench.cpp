// One logical step of the game task manager over a tree of 5,000 objects
// against the reference: a plain loop calling the same virtual update on the
// same objects. The difference is the cost of the tree walk (links,
// reference holding, suspended tests) and the step's bookkeeping.
#include <benchmark/benchmark.h>

#include <vector>

#include "grubs/framework/TaskMan.h"
#include "grubs/framework/TaskObject.h"

namespace
{
class CountingObject : public TaskObject
{
    QOR_DECLARE_CLASS(CountingObject)
public:
    uint32_t m_uSum = 0;
    int32_t LogicalUpdate(uint32_t uClock) override
    {
        m_uSum += uClock;
        return 1;
    }
};
} // namespace

QOR_IMPLEMENT_CLASS(CountingObject, TaskObject, nullptr, nullptr)

namespace
{
constexpr int kObjects = 5000;

// A tree like a match's: managers under the root, entities under them.
struct Tree
{
    TaskMan* pTaskMan;
    std::vector<CountingObject*> objects;

    Tree()
    {
        pTaskMan = static_cast<TaskMan*>(TaskMan::QorCreate());
        pTaskMan->AddRef();
        CountingObject* pRoot = New();
        pTaskMan->SetRoot(pRoot);
        std::vector<CountingObject*> managers;
        for (int i = 0; i < 50; ++i)
        {
            managers.push_back(New());
            pTaskMan->AddChild(pRoot, managers.back());
        }
        for (int i = 0; static_cast<int>(objects.size()) < kObjects; ++i)
            pTaskMan->AddChild(managers[i % managers.size()], New());
    }
    ~Tree()
    {
        pTaskMan->RemoveChildren(pTaskMan->GetRoot());
        pTaskMan->SetRoot(nullptr);
        pTaskMan->Release();
    }
    CountingObject* New()
    {
        CountingObject* p = static_cast<CountingObject*>(CountingObject::QorCreate());
        objects.push_back(p);
        return p;
    }
};

void BM_TaskManLogicalStep5000(benchmark::State& state)
{
    Tree tree;
    uint32_t t = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(tree.pTaskMan->LogicalUpdate(t));
        t += 33;
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_TaskManLogicalStep5000);

void BM_PlainVirtualLoop5000Reference(benchmark::State& state)
{
    Tree tree;
    std::vector<TaskObject*> list(tree.objects.begin(), tree.objects.end());
    uint32_t t = 0;
    for (auto _ : state)
    {
        t += 33;
        for (TaskObject* p : list)
            p->LogicalUpdate(t);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_PlainVirtualLoop5000Reference);
} // namespace

// Interface queries and reference counting against the language's own
// dynamic_cast and std::shared_ptr copies, which do the same jobs for plain
// C++ objects. (The standard library skips the locked operations of
// shared_ptr in a program that starts no thread; engine counts are always
// locked, and refuse to wrap, so they pay a compare-and-swap each way.)
#include "xbase/QorObject.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr GUID IID_IBenchA = {0xB0000001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
constexpr GUID IID_IBenchB = {0xB0000001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 2}};
constexpr GUID IID_IBenchC = {0xB0000001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 3}};
} // namespace

class IBenchA : public IXUnknown
{
public:
    virtual int A() = 0;
};
QOR_DECLARE_IID(IBenchA, IID_IBenchA);
class IBenchB : public IXUnknown
{
public:
    virtual int B() = 0;
};
QOR_DECLARE_IID(IBenchB, IID_IBenchB);
class IBenchC : public IXUnknown
{
public:
    virtual int C() = 0;
};
QOR_DECLARE_IID(IBenchC, IID_IBenchC);

namespace
{
// Three interfaces: the query for the last walks the whole table.
class XBenchObject : public QorObject<IBenchA, QOR::OnHeap>, public IBenchB, public IBenchC
{
    QOR_DECLARE_OBJECT(XBenchObject)
    QOR_BEGIN_INTERFACE_MAP(XBenchObject)
        QOR_INTERFACE_ENTRY(IBenchA)
        QOR_INTERFACE_ENTRY(IBenchB)
        QOR_INTERFACE_ENTRY(IBenchC)
    QOR_END_INTERFACE_MAP()
public:
    int A() override { return 1; }
    int B() override { return 2; }
    int C() override { return 3; }
};

struct PlainA
{
    virtual ~PlainA() = default;
};
struct PlainB
{
    virtual ~PlainB() = default;
};
struct PlainC
{
    virtual ~PlainC() = default;
};
struct PlainObject : PlainA, PlainB, PlainC
{
};

void BM_QueryLastInterface_Qor(benchmark::State& state)
{
    XBenchObject* pObj = new XBenchObject();
    pObj->AddRef();
    IBenchA* pA = pObj;
    for (auto _ : state)
    {
        IBenchC* pC = nullptr;
        QorQueryInterface(pA, &pC);
        benchmark::DoNotOptimize(pC);
        pC->Release();
    }
    pObj->Release();
}

void BM_QueryLastInterface_DynamicCast(benchmark::State& state)
{
    auto pObj = std::make_shared<PlainObject>();
    std::shared_ptr<PlainA> pA = pObj;
    for (auto _ : state)
    {
        std::shared_ptr<PlainC> pC = std::dynamic_pointer_cast<PlainC>(pA);
        benchmark::DoNotOptimize(pC);
    }
}

void BM_AddRefRelease_Qor(benchmark::State& state)
{
    XBenchObject* pObj = new XBenchObject();
    pObj->AddRef();
    IBenchA* pA = pObj;
    for (auto _ : state)
    {
        pA->AddRef();
        benchmark::DoNotOptimize(pA);
        pA->Release();
    }
    pObj->Release();
}

void BM_AddRefRelease_SharedPtr(benchmark::State& state)
{
    auto pObj = std::make_shared<PlainObject>();
    for (auto _ : state)
    {
        std::shared_ptr<PlainObject> pCopy(pObj);
        benchmark::DoNotOptimize(pCopy);
    }
}
} // namespace

BENCHMARK(BM_QueryLastInterface_Qor);
BENCHMARK(BM_QueryLastInterface_DynamicCast);
BENCHMARK(BM_AddRefRelease_Qor);
BENCHMARK(BM_AddRefRelease_SharedPtr);

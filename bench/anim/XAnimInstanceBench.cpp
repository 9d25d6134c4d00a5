// One frame of 1,024 animation instances, each with 30 curves bound to the
// fields of its own group and transform, against the same 30,720 curve
// evaluations in a plain loop: what binding, blending and writing through
// the field descriptors cost over evaluating the curves alone.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "anim/XAnimInstance.h"
#include "support/EngineStart.h"
#include "xbase/QorObjectHelpers.h"
#include "xctr/XFieldDescriptor.h"
#include "xs/XS_Core.h"
#include "xs/XS_Main.h"

namespace
{
// Measures two loops over one shared Fixture: the first drives bound XAnimInstance objects through
// SetTime and Update, the second calls EvaluateCurve on the same library curves. Both step time by
// 0.033 per iteration and offset instance i by i * 0.01, so they evaluate at matching times. Both
// report instances times curves as items, which makes their rates directly comparable.
constexpr uint32_t kInstances = 1024;
constexpr uint32_t kCurves = 30;

// Returns the position of the first field with exactly this name in the container's class. A name
// that is not found gives 0, the same as the first field, so the spelling in the table must match.
uint8_t FieldIndex(XContainer* pCtr, const char* pszName)
{
    const std::vector<XFieldDescriptor*>& list = pCtr->GetContainerClass()->GetFieldList();
    for (size_t i = 0; i < list.size(); ++i)
        if (std::strcmp(list[i]->GetName(), pszName) == 0)
            return static_cast<uint8_t>(i);
    return 0;
}

// Holds one reference to the library and to each group and instance, all released in the
// destructor.
struct Fixture
{
    XAnimClipLibrary* pLibrary = nullptr;
    std::vector<XGroup*> groups;
    std::vector<XAnimInstance*> instances;

    Fixture()
    {
        QorStartEngineOnce();
        // The probes serve only to look up field indices; the attributes store the index and not
        // the object, so both can go once the table is filled.
        XGroup* pProbe = QorCreateInstance<XGroup>();
        XTransform* pProbeCore = QorCreateInstance<XTransform>();
        pProbe->AddRef();
        pProbeCore->AddRef();
        // 21 components of the transform core, 9 of the node's bounds.
        struct Field
        {
            XContainer* pOwner;
            const char* pszName;
            uint8_t nComponents;
            uint16_t uFlags;
        } fields[] = {{pProbeCore, "Translate", 3, 1}, {pProbeCore, "Rotate", 3, 1}, {pProbeCore, "Scale", 3, 1},
                      {pProbeCore, "Matrix", 12, 1},   {pProbe, "Bounds", 4, 0},      {pProbe, "BoundBox", 5, 0}};
        pLibrary = new XAnimClipLibrary;
        pLibrary->AddRef();
        pLibrary->SetAttributeCount(kCurves);
        uint32_t a = 0;
        // Numbers the components in table order: 0-2 Translate, 3-5 Rotate, 6-8 Scale, 9-20
        // Matrix, 21-24 Bounds, 25-29 BoundBox. Attribute 10 is thus Matrix component 1. The
        // component counts must add up to kCurves, which sized the attribute list.
        for (const Field& f : fields)
            for (uint8_t k = 0; k < f.nComponents; ++k)
                *pLibrary->GetAttribute(a++) = {"g", FieldIndex(f.pOwner, f.pszName), k, f.uFlags};
        pProbe->Release();
        pProbeCore->Release();
        std::vector<XAnimCurve>* pCurves = nullptr;
        pLibrary->AddClipCurves({"clip", 4.0f}, &pCurves, 0);
        for (uint16_t c = 0; c < kCurves; ++c)
        {
            XAnimCurve curve;
            curve.Set(XAnimCurve::kMustContribute, true);
            curve.SetPreInfinity(kInfinityConstant);
            // Clip times run past the last key at 4, already at the start for the later instances
            // (number 1023 begins at 10.23), so the curve has to repeat.
            curve.SetPostInfinity(kInfinityCycle);
            curve.uAttribute = c;
            // The second number varies with the curve: c = 0 gives 0, 2, 4, 1, 3 and c = 1 gives
            // 1, 3, 0, 2, 4.
            for (int k = 0; k < 5; ++k)
                curve.Keys.push_back({static_cast<float>(k), static_cast<float>((k * 7 + c) % 5), 1.0f,
                                      static_cast<float>(k % 3) - 1.0f, 1.0f, static_cast<float>(c % 4) - 2.0f});
            pCurves->push_back(curve);
        }
        for (uint32_t i = 0; i < kInstances; ++i)
        {
            XGroup* pGroup = QorCreateInstance<XGroup>();
            pGroup->AddRef();
            // The same name as in the library's attributes, set before Bind is called.
            pGroup->m_strName = "g";
            XTransform* pCore = QorCreateInstance<XTransform>();
            pGroup->SetCore(pCore);
            XAnimInstance* pInstance = QorCreateInstance<XAnimInstance>();
            pInstance->AddRef();
            pInstance->SetClipLibrary(pLibrary);
            pInstance->Bind(pGroup);
            pInstance->SetClipWeight(0, 1.0f);
            pInstance->SetClipTime(0, static_cast<float>(i) * 0.01f, 1.0f);
            groups.push_back(pGroup);
            instances.push_back(pInstance);
        }
    }
    ~Fixture()
    {
        // Instances go before the groups they are bound to and the library they were given.
        for (XAnimInstance* p : instances)
            p->Release();
        for (XGroup* p : groups)
            p->Release();
        pLibrary->Release();
    }
};

// Built on the first call and kept until exit, so repeated benchmark runs share it. Both
// benchmarks call it ahead of their timed loop, which keeps the set-up out of the figures.
Fixture& TheFixture()
{
    static Fixture s_Fixture;
    return s_Fixture;
}

void BM_InstancesUpdate(benchmark::State& state)
{
    Fixture& f = TheFixture();
    float t = 0.0f;
    for (auto _ : state)
    {
        t += 0.033f;
        for (XAnimInstance* p : f.instances)
        {
            p->SetTime(t);
            p->Update();
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kInstances * kCurves);
}
BENCHMARK(BM_InstancesUpdate)->Unit(benchmark::kMicrosecond);

// The reference: the same curves at the same times, values kept in a plain
// array.
void BM_PlainCurveLoop(benchmark::State& state)
{
    Fixture& f = TheFixture();
    std::vector<XAnimCurve>& curves = *f.pLibrary->GetClipCurves(0);
    std::vector<float> values(static_cast<size_t>(kInstances) * kCurves);
    float t = 0.0f;
    for (auto _ : state)
    {
        t += 0.033f;
        float* pOut = values.data();
        for (uint32_t i = 0; i < kInstances; ++i)
        {
            // The instance's starting offset plus the running time, as in the other benchmark:
            // instance 100 is at 1.033 in the first iteration.
            const float fClipTime = static_cast<float>(i) * 0.01f + t;
            for (XAnimCurve& curve : curves)
                *pOut++ = EvaluateCurve(&curve, fClipTime);
        }
        // Makes the results count as used, so the compiler cannot drop the evaluations.
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kInstances * kCurves);
}
BENCHMARK(BM_PlainCurveLoop)->Unit(benchmark::kMicrosecond);
} // namespace

// Attribute sharing over 10,000 simple shaders: the attribute optimiser
// marks every attribute shareable and replaces it by the pool's equal one,
// through the resource manager's hashed pool, against the same walk with a
// first-match scan of a plain list (what sharing costs without the hash).
#include <benchmark/benchmark.h>

#include <vector>

#include "support/EngineStart.h"
#include "xbase/QorObjectHelpers.h"
#include "xctr/XMFImpl.h"
#include "xrm/XResourceManager.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Core.h"
#include "xs/XS_Optimise.h"
#include "xs/XS_Shaders.h"

namespace
{
constexpr uint32_t kShaders = 10000;

// A scene of shaders with a blend mode (16 states), a material (2,000
// states) and an alpha test (disabled or one of 8 states) each.
XGroup* NewScene()
{
    XGroup* pRoot = QorCreateInstance<XGroup>();
    pRoot->AddRef();
    for (uint32_t i = 0; i < kShaders; ++i)
    {
        XSimpleShader* pShader = QorCreateInstance<XSimpleShader>();
        XBlendModeGL* pBlend = QorCreateInstance<XBlendModeGL>();
        pBlend->m_eSourceFactor = static_cast<BlendFactor>(i % 4);
        pBlend->m_eDestFactor = static_cast<BlendFactor>(i / 4 % 4);
        XMaterial* pMaterial = QorCreateInstance<XMaterial>();
        pMaterial->m_Diffuse = XColor4f{static_cast<float>(i * 7 % 2000) / 2000.0f, 0.5f, 0.25f, 1.0f};
        XAlphaTest* pTest = QorCreateInstance<XAlphaTest>();
        pTest->m_bEnable = i % 3 != 0;
        pTest->m_fRefValue = static_cast<float>(i % 8) / 8.0f;
        for (XAttribute* p : {static_cast<XAttribute*>(pBlend), static_cast<XAttribute*>(pMaterial),
                              static_cast<XAttribute*>(pTest)})
            QorMFAppendRef(pShader, &XSimpleShader::m_Attributes, p);
        XShape* pShape = QorCreateInstance<XShape>();
        pShape->m_pShader.Set(pShader);
        pRoot->AddChild(pShape);
    }
    return pRoot;
}

void BM_ShareAttributes_HashedPool(benchmark::State& state)
{
    QorStartEngineOnce();
    XActionClass::InitialiseActionSystem();
    for (auto _ : state)
    {
        state.PauseTiming();
        XGroup* pScene = NewScene();
        XResourceManager* pPool = QorGetSingleton<XResourceManager>();
        pPool->AddRef();
        XOptimizeAttributesAction* pAction = QorCreateInstance<XOptimizeAttributesAction>();
        pAction->AddRef();
        pAction->SetMarkShareable(1);
        state.ResumeTiming();
        pAction->Apply(pScene);
        state.PauseTiming();
        benchmark::DoNotOptimize(pPool->GetSharedAttributeCount());
        pAction->Release();
        pScene->Release();
        pPool->Release();
        QorGetRezur()->ReleaseSingleton(CLSID_XResourceManager);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kShaders);
}
BENCHMARK(BM_ShareAttributes_HashedPool)->Unit(benchmark::kMillisecond);

// The reference: the same walk over the same shaders, each attribute
// marked and looked up by a first-match scan of a plain list.
void BM_ShareAttributes_NaiveScan(benchmark::State& state)
{
    QorStartEngineOnce();
    for (auto _ : state)
    {
        state.PauseTiming();
        XGroup* pScene = NewScene();
        state.ResumeTiming();
        std::vector<XAttribute*> pool;
        for (uint32_t s = 0; s < pScene->m_Children.GetCount(); ++s)
        {
            XShape* pShape = static_cast<XShape*>(static_cast<XContainer*>(pScene->m_Children.Elements<IXSerializable*>()[s]));
            XSimpleShader* pShader = static_cast<XSimpleShader*>(pShape->m_pShader.Get());
            for (uint32_t n = 0; n < pShader->m_Attributes.GetCount(); ++n)
            {
                XAttribute* pAttribute =
                    static_cast<XAttribute*>(static_cast<XContainer*>(pShader->m_Attributes.Elements<IXSerializable*>()[n]));
                pAttribute->SetInternalFlags(pAttribute->GetInternalFlags() | 0x01);
                XAttribute* pShared = nullptr;
                for (XAttribute* pPooled : pool)
                    if (pPooled->IsEqual(pAttribute))
                    {
                        pShared = pPooled;
                        break;
                    }
                if (!pShared)
                    pool.push_back(pShared = pAttribute);
                if (pShared != pAttribute)
                    QorMFSetRef(pShader, &XSimpleShader::m_Attributes, pShared, n);
            }
        }
        state.PauseTiming();
        benchmark::DoNotOptimize(pool.size());
        pScene->Release();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kShaders);
}
BENCHMARK(BM_ShareAttributes_NaiveScan)->Unit(benchmark::kMillisecond);
} // namespace

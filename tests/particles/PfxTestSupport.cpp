/*
 * Builds the small particle graphs the tests work on and counts the objects still alive. A global
 * test environment starts the engine before the first test and shuts it down after the last. The
 * builders create objects with one reference, hand them to their owner and release their own, so
 * releasing the returned object frees the graph unless something else holds a part of it.
 */
#include "PfxTestSupport.h"

#include <gtest/gtest.h>

#include "anim/XSAnimUnit.h"
#include "support/EngineStart.h"
#include "xbase/QorClassManager.h"
#include "xbase/XUnit.h"
#include "xctr/XMFImpl.h"
#include "xs/XSUnit.h"

namespace
{
class PfxEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { QorStartEngineOnce(); }
    void TearDown() override { QorEngineShutdown(); }
};

// Registered during static initialisation, before the tests run. The test framework takes
// ownership of the environment and deletes it, so nothing here does.
const ::testing::Environment* const g_pPfxEnvironment = ::testing::AddGlobalTestEnvironment(new PfxEnvironment);
} // namespace

uint32_t PfxLiveObjects()
{
    uint32_t n = 0;
    // Sums the instance counts of the classes in the three units. From the scene-graph unit only
    // classes derived from XContainer are counted.
    for (const QorClassRegistrar* p = QorGetClassRegistrars(); p; p = p->pNext)
        if (p->pUnit == &g_XPfxUnit || p->pUnit == &g_XSAnimUnit ||
            (p->pUnit == &g_XSUnit && p->pClass->IsKindOf(&XContainer::c_class)))
            n += p->pClass->GetInstanceCount();
    return n;
}

XAnimChannel* PfxLinearChannel(std::initializer_list<std::pair<float, float>> keys)
{
    XAnimChannel* pChannel = PfxNew<XAnimChannel>();
    pChannel->m_ePreInfinity = kInfinityConstant;
    pChannel->m_ePostInfinity = kInfinityConstant;
    pChannel->m_bIsLinear = true;
    // Six floats are stored for each key: time, value, then the time and value steps of the
    // incoming and of the outgoing tangent. Keys (0, 1) and (1, 3) become 0, 1, 1, 0, 1, 2 and 1,
    // 3, 1, 2, 1, 0.
    float* p = QorMFGetWritableData<float>(pChannel, &XAnimChannel::m_KeyArray, nullptr,
                                           static_cast<uint32_t>(keys.size() * 6));
    const auto* k = keys.begin();
    for (size_t i = 0; i < keys.size(); ++i)
    {
        // Tangents along the straight segments.
        const auto* pNext = i + 1 < keys.size() ? k + i + 1 : k + i;
        // The first key has no predecessor and the last no successor, so each stands in for its
        // own neighbour. The zero time step that results is replaced below by a flat tangent of
        // length 1.
        const auto* pPrev = i > 0 ? k + i - 1 : k + i;
        const float dtOut = pNext->first - k[i].first, dvOut = pNext->second - k[i].second;
        const float dtIn = k[i].first - pPrev->first, dvIn = k[i].second - pPrev->second;
        const float a[6] = {k[i].first,
                            k[i].second,
                            dtIn > 0 ? dtIn : 1.0f,
                            dtIn > 0 ? dvIn : 0.0f,
                            dtOut > 0 ? dtOut : 1.0f,
                            dtOut > 0 ? dvOut : 0.0f};
        std::copy(a, a + 6, p + 6 * i);
    }
    return pChannel;
}

XPfxEmitter* PfxNewEmitter(uint32_t nMax, float fRate, float fLife, float fLow, float fHigh)
{
    XPfxEmitter* pEmitter = PfxNew<XPfxEmitter>();
    pEmitter->m_uMaxParticles = nMax;
    XPfxBasicEmission* pEmission = PfxNew<XPfxBasicEmission>();
    pEmission->m_fMinLifeSpan = pEmission->m_fMaxLifeSpan = fLife;
    XAnimChannel* pRate = PfxLinearChannel({{0.0f, fRate}});
    XAnimChannel* pLow = PfxLinearChannel({{0.0f, fLow}});
    XAnimChannel* pHigh = PfxLinearChannel({{0.0f, fHigh}});
    pEmission->m_pEmissionRateCurve.Set(pRate);
    pEmission->m_pMinVelocityCurve.Set(pLow);
    pEmission->m_pMaxVelocityCurve.Set(pHigh);
    // Set took a reference of its own, so dropping the local one leaves the emission as sole owner
    // of the curve.
    pRate->Release();
    pLow->Release();
    pHigh->Release();
    pEmitter->m_pEmissionModule.Set(pEmission);
    pEmission->Release();
    return pEmitter;
}

XPfxBasicEmission* PfxEmissionOf(XPfxEmitter* pEmitter)
{
    return QorDynamicCast<XPfxBasicEmission>(pEmitter->m_pEmissionModule.Get());
}

XPfxEffect* PfxNewEffect(std::initializer_list<XPfxEmitter*> emitters)
{
    XPfxEffect* pEffect = PfxNew<XPfxEffect>();
    for (XPfxEmitter* e : emitters)
        QorMFAppendRef(pEffect, &XPfxEffect::m_Emitters, e);
    pEffect->Reset();
    pEffect->ApplyPosition();
    return pEffect;
}

void PfxAddModule(XPfxEmitter* pEmitter, XPfxModule* pModule)
{
    QorMFAppendRef(pEmitter, &XPfxEmitter::m_Modules, pModule);
    // The append added the emitter's reference and this drops the caller's. The caller may go on
    // using the pointer only while the emitter holds the module.
    pModule->Release();
}

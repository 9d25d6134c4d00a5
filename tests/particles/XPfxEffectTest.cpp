// Effects stepped as the traversal steps them: started with Reset and
// ApplyPosition, emitting at the rate curve's rate, ageing and compacting
// their pools, looping, pausing, stopping softly and disabling themselves
// once empty; the emitter velocity estimate; child emitters that spawn,
// follow their particles and are retired; the default quad and the draw
// counts; geometry emitters; and a soak with memory flat.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PfxTestSupport.h"
#include "particles/XPfxEmitter.h"
#include "support/TempDir.h"
#include "support/TestContainers.h"
#include "support/TestPaths.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_PsGeometry.h"

namespace
{
// Steps the effect from t0 to t1 (included) by dt.
void Step(XPfxEffectBase* pEffect, float t0, float t1, float dt = 0.05f)
{
    const int n = static_cast<int>(std::lround((t1 - t0) / dt));
    for (int k = 0; k <= n; ++k)
        pEffect->Update(t0 + dt * static_cast<float>(k));
}

// Live particles packed at the front, free slots after them.
void ExpectPacked(XPfxEmitter* e)
{
    for (int32_t i = 0; i <= e->m_nLastActiveParticle; ++i)
        ASSERT_TRUE(e->m_pPos[i].w >= 0.0f && e->m_pPos[i].w <= 1.0f) << i;
    for (uint32_t i = static_cast<uint32_t>(e->m_nLastActiveParticle + 1); i < e->m_uBuiltSlots; ++i)
        ASSERT_GT(e->m_pPos[i].w, 1.0f) << i;
}

TEST(PfxEffect, EmitsAtTheRateAgesAndCompactsItsPool)
{
    XPfxEmitter* pEmitter = PfxNewEmitter(100, 10.0f, 0.45f);
    XPfxEffect* pEffect = PfxNewEffect({pEmitter});
    EXPECT_TRUE(pEffect->m_uPlaying);
    Step(pEffect, 100.0f, 101.0f);
    EXPECT_EQ(pEffect->m_fStartTime, 100.0f);
    EXPECT_NEAR(pEffect->m_fCurrentEffectTime, 1.0f, 1e-4f);
    // Ten a second, each living 0.45 s: about five alive, ten born.
    EXPECT_NEAR(static_cast<float>(pEmitter->m_uLastEmittedParticleID), 10.0f, 1.0f);
    EXPECT_GE(pEffect->GetParticleCount(), 4);
    EXPECT_LE(pEffect->GetParticleCount(), 5);
    ExpectPacked(pEmitter);
    for (int k = 0; k < 40; ++k)
    {
        pEffect->Update(101.05f + 0.05f * static_cast<float>(k));
        ExpectPacked(pEmitter);
    }
    EXPECT_LE(pEmitter->m_nPeakParticleCount, 6);
    // The same time again changes nothing.
    const XCoord4f before = pEmitter->m_pPos[0];
    const uint32_t nBorn = pEmitter->m_uLastEmittedParticleID;
    pEffect->Update(pEffect->m_fLastUpdateArgument);
    EXPECT_EQ(pEmitter->m_pPos[0].w, before.w);
    EXPECT_EQ(pEmitter->m_uLastEmittedParticleID, nBorn);
    pEmitter->Release();
    pEffect->Release();
    EXPECT_EQ(PfxLiveObjects(), 0u);
}

// The particles' streams seeded alike draw the same particles: an effect
// whose particles leave at random speeds, played for a second after a seed,
// leaves them where the same effect played after the same seed does, and
// elsewhere after another seed. (Seeded from the millisecond clock alone, a
// blast drew other flames each time a round was played again.)
TEST(PfxEffect, TheSameSeedDrawsTheSameParticles)
{
    const auto play = [](uint32_t uSeed) {
        XPfxSeedRandom(uSeed);
        XPfxEmitter* pEmitter = PfxNewEmitter(100, 20.0f, 2.0f, 1.0f, 5.0f);
        XPfxEffect* pEffect = PfxNewEffect({pEmitter});
        Step(pEffect, 10.0f, 11.0f);
        std::vector<float> where;
        for (int32_t i = 0; i <= pEmitter->m_nLastActiveParticle; ++i)
            where.insert(where.end(), {pEmitter->m_pPos[i].x, pEmitter->m_pPos[i].y, pEmitter->m_pPos[i].z});
        pEmitter->Release();
        pEffect->Release();
        return where;
    };
    const std::vector<float> first = play(41), again = play(41), other = play(42);
    ASSERT_GE(first.size(), 3u * 15u);
    EXPECT_EQ(again, first);
    ASSERT_EQ(other.size(), first.size());
    EXPECT_NE(other, first);
    EXPECT_EQ(PfxLiveObjects(), 0u);
}

// After a silent second the rate rises to ten a second: the first step
// releases one particle, not the ten the silence would owe.
TEST(PfxEffect, EmissionDoesNotCatchUpAfterASilence)
{
    XPfxEmitter* pEmitter = PfxNewEmitter(100, 0.0f, 5.0f);
    XAnimChannel* pRate = PfxLinearChannel({{0.0f, 0.0f}, {0.999f, 0.0f}, {1.0f, 10.0f}});
    PfxEmissionOf(pEmitter)->m_pEmissionRateCurve.Set(pRate);
    pRate->Release();
    XPfxEffect* pEffect = PfxNewEffect({pEmitter});
    Step(pEffect, 0.0f, 0.9f, 0.1f);
    EXPECT_EQ(pEffect->GetParticleCount(), 0);
    pEffect->Update(1.05f);
    EXPECT_EQ(pEffect->GetParticleCount(), 1);
    pEmitter->Release();
    pEffect->Release();
}

// A looping particle never dies; a soft stop ends the loop and emission,
// the particles finish, and the empty effect disables itself.
TEST(PfxEffect, LoopsThenStopsSoftlyAndDisablesItselfWhenEmpty)
{
    XPfxEmitter* pEmitter = PfxNew<XPfxEmitter>();
    pEmitter->m_uMaxParticles = 8;
    pEmitter->m_bParticlesLoop = true;
    pEmitter->m_fEmitterLifeSpan = 5.0f;
    XPfxBasicEmission* pEmission = PfxNew<XPfxBasicEmission>();
    pEmission->m_fMinLifeSpan = pEmission->m_fMaxLifeSpan = 1.0f;
    XAnimChannel* pRate = PfxLinearChannel({{0.0f, 10.0f}, {0.1f, 10.0f}, {0.11f, 0.0f}});
    pEmission->m_pEmissionRateCurve.Set(pRate);
    pRate->Release();
    QorMFAppendRef(pEmitter, &XPfxEmitter::m_EmissionModules, pEmission);
    pEmission->Release();
    XPfxEffect* pEffect = PfxNewEffect({pEmitter});
    Step(pEffect, 0.0f, 3.0f);
    const int32_t nLooping = pEffect->GetParticleCount();
    EXPECT_GE(nLooping, 1);
    for (int32_t i = 0; i < nLooping; ++i)
    {
        EXPECT_GE(pEmitter->m_pPos[i].w, 0.25f);
        EXPECT_LE(pEmitter->m_pPos[i].w, 0.75f);
    }
    pEffect->StopEmitters();
    EXPECT_FALSE(pEmission->m_bEnabled);
    Step(pEffect, 3.05f, 4.9f);
    EXPECT_EQ(pEffect->GetParticleCount(), 0);
    EXPECT_TRUE(pEffect->m_uPlaying); // the emitter's life runs to 5 s
    Step(pEffect, 4.95f, 5.2f);
    EXPECT_FALSE(pEffect->m_uPlaying);
    EXPECT_FALSE(pEffect->m_bActive);
    EXPECT_TRUE(pEmission->m_bEnabled); // the reset enabled it again
    pEmitter->Release();
    pEffect->Release();
    EXPECT_EQ(PfxLiveObjects(), 0u);
}

TEST(PfxEffect, AnEffectWithoutEmittersIsDoneAtItsFirstStep)
{
    XPfxEffect* pEffect = PfxNewEffect({});
    pEffect->Update(1.0f);
    EXPECT_FALSE(pEffect->m_bActive);
    EXPECT_FALSE(pEffect->m_uPlaying);
    pEffect->Release();
}

// Pausing for five seconds of scene time: the effect time carries on from
// where the pause held it and the paused span is counted.
TEST(PfxEffect, PauseAndResumeKeepTheEffectTimeContinuous)
{
    XPfxEmitter* pEmitter = PfxNewEmitter(100, 5.0f, 0.5f);
    XPfxEffect* pEffect = PfxNewEffect({pEmitter});
    Step(pEffect, 10.0f, 13.0f);
    EXPECT_NEAR(pEffect->m_fCurrentEffectTime, 3.0f, 1e-4f);
    pEffect->Pause();
    pEffect->Pause();
    EXPECT_EQ(pEffect->Resume(), 1);
    const uint32_t nBorn = pEmitter->m_uLastEmittedParticleID;
    Step(pEffect, 13.05f, 18.0f);
    EXPECT_TRUE(pEffect->m_bIsPaused);
    EXPECT_EQ(pEmitter->m_uLastEmittedParticleID, nBorn);
    EXPECT_EQ(pEffect->Resume(), 0);
    EXPECT_EQ(pEffect->Resume(), 0);
    EXPECT_NEAR(pEffect->m_fTimePaused, 3.05f, 1e-3f); // held at the first paused step
    pEffect->Update(18.05f);
    EXPECT_FALSE(pEffect->m_bIsPaused);
    EXPECT_NEAR(pEffect->m_fCurrentEffectTime, 3.05f, 1e-3f);
    EXPECT_NEAR(pEffect->m_fTotalPausedTime, 5.0f, 1e-3f);
    pEffect->Update(18.15f);
    EXPECT_NEAR(pEffect->m_fCurrentEffectTime, 3.15f, 1e-3f);
    EXPECT_LE(pEmitter->m_uLastEmittedParticleID, nBorn + 1); // no burst
    pEmitter->Release();
    pEffect->Release();
}

// The emitter's velocity is its movement over the effect time elapsed,
// whatever the traversal's clock reads.
TEST(PfxEffect, EmitterVelocityIsEstimatedOverEffectTime)
{
    XPfxEmitter* pEmitter = PfxNewEmitter(10, 0.0f);
    XPfxEffect* pEffect = PfxNewEffect({pEmitter});
    for (int k = 0; k <= 10; ++k)
    {
        pEffect->m_EffectWsPosition = {static_cast<float>(k), 0.0f, 0.0f};
        pEffect->Update(500.0f + 0.1f * static_cast<float>(k));
    }
    EXPECT_NEAR(pEmitter->m_EmitterVelocity.x, 10.0f, 0.05f);
    EXPECT_EQ(pEmitter->m_EmitterWsPosition.x, 10.0f);
    pEmitter->Release();
    pEffect->Release();
}

// An emission emitter whose particles rise one unit a second, each with a
// child emitter following it.
XPfxEmissionEmitter* NewSpawner(uint32_t nMaxChildren)
{
    XPfxEmissionEmitter* pSpawner = PfxNew<XPfxEmissionEmitter>();
    pSpawner->m_uMaxParticles = 6;
    pSpawner->m_uMaxNumEmitters = nMaxChildren;
    XPfxEmitter* pTemplate = PfxNewEmitter(16, 20.0f, 0.2f);
    XPfxEmitter* pSource = PfxNewEmitter(0, 10.0f, 0.4f, 1.0f, 1.0f);
    PfxEmissionOf(pSource)->m_fMaxSpread = 0.0f; // straight up
    QorMFAppendRef(pSpawner, &XPfxEmitter::m_EmissionModules, PfxEmissionOf(pSource));
    pSource->Release();
    pSpawner->m_pEmittedEmissionType.Set(pTemplate);
    pTemplate->Release();
    return pSpawner;
}

TEST(PfxEffect, ChildEmittersSpawnFollowTheirParticlesAndAreRetired)
{
    const uint32_t nLive = PfxLiveObjects();
    XPfxEmissionEmitter* pSpawner = NewSpawner(0);
    XPfxEffect* pEffect = PfxNewEffect({pSpawner});
    Step(pEffect, 0.0f, 1.0f);
    ASSERT_GT(pEffect->GetEmitterCount(), 1u);
    EXPECT_EQ(pEffect->GetEmitterCount(), 1u + pSpawner->GetTrackingCount());
    uint32_t nFollowing = 0, nChildParticles = 0;
    for (uint32_t i = 0; i < pSpawner->GetTrackingCount(); ++i)
    {
        XPfxEmitter* pChild = pSpawner->GetTracking(i);
        ASSERT_NE(pChild, nullptr);
        EXPECT_EQ(pChild->GetTrackedEmitter(), pSpawner);
        EXPECT_NE(PfxEmissionOf(pChild),
                  PfxEmissionOf(QorDynamicCast<XPfxEmitter>(pSpawner->m_pEmittedEmissionType.Get())));
        const uint32_t k = pChild->m_uTrackParticleIDx;
        if (k == 0xFFFFFFFFu)
            continue;
        ++nFollowing;
        // Placed at its particle before the particle's own step.
        const XVector3f p = pSpawner->GetParticlePosition(k);
        EXPECT_NEAR(pChild->m_EmitterWsPosition.y, p.y, 0.05f + 1e-4f);
        nChildParticles += static_cast<uint32_t>(pChild->m_nLastActiveParticle + 1);
    }
    EXPECT_GT(nFollowing, 0u);
    EXPECT_GT(nChildParticles, 0u);
    EXPECT_LE(pSpawner->GetTrackingCount(), pSpawner->GetChildCap());

    pEffect->StopEmitters();
    Step(pEffect, 1.05f, 3.0f);
    EXPECT_EQ(pEffect->GetEmitterCount(), 1u);
    EXPECT_EQ(pSpawner->GetTrackingCount(), 0u);
    EXPECT_EQ(pEffect->GetChildCount(), 0u);
    pSpawner->Release();
    pEffect->Release();
    EXPECT_EQ(PfxLiveObjects(), nLive);
}

TEST(PfxEffect, ChildrenAreCappedAndResetRetiresThem)
{
    const uint32_t nLive = PfxLiveObjects();
    XPfxEmissionEmitter* pSpawner = NewSpawner(2);
    XPfxEffect* pEffect = PfxNewEffect({pSpawner});
    for (int k = 0; k <= 40; ++k)
    {
        pEffect->Update(0.05f * static_cast<float>(k));
        ASSERT_LE(pSpawner->GetTrackingCount(), 2u);
    }
    EXPECT_EQ(pSpawner->GetTrackingCount(), 2u);
    pEffect->Reset();
    EXPECT_EQ(pEffect->GetEmitterCount(), 1u);
    EXPECT_EQ(pSpawner->GetTrackingCount(), 0u);
    pSpawner->Release();
    pEffect->Release();
    EXPECT_EQ(PfxLiveObjects(), nLive);
}

TEST(PfxDrawing, AnEmitterWithoutAMeshGetsTheBasicQuad)
{
    XPfxEmitter* pEmitter = PfxNewEmitter(4, 0.0f);
    XPfxEffect* pEffect = PfxNewEffect({pEmitter});
    pEffect->BindEmitters();
    auto* pShape = QorDynamicCast<XPsShape>(pEmitter->m_pMeshShape.Get());
    ASSERT_NE(pShape, nullptr);
    EXPECT_STREQ(pShape->m_strName, "Basic Quad");
    auto* pGeoSet = QorDynamicCast<XPsGeoSet>(pShape->m_pGeometry.Get());
    ASSERT_NE(pGeoSet, nullptr);
    EXPECT_EQ(pGeoSet->m_uPrimitiveCount, 2u);
    ASSERT_EQ(pGeoSet->GetStreamCount(), 5u);
    const XPsVertexDataSet* pPositions = pGeoSet->GetStream(4);
    EXPECT_EQ(pPositions->m_nElementCount, 4);
    EXPECT_EQ(pPositions->m_nDimensions, 3);
    EXPECT_EQ(pPositions->m_Data.Elements<float>()[6], 1.0f); // second corner (1, 0, 1)
    EXPECT_EQ(pGeoSet->GetStream(3)->m_nDimensions, 2);
    auto* pIndices = QorDynamicCast<XIndexSet>(pGeoSet->m_pIndexSet.Get());
    ASSERT_NE(pIndices, nullptr);
    ASSERT_EQ(pIndices->m_Index.GetCount(), 4u);
    EXPECT_EQ(pIndices->m_Index.Elements<uint16_t>()[3], 3u);
    auto* pShader = QorDynamicCast<XPsShaderInstance>(pShape->m_pShader.Get());
    ASSERT_NE(pShader, nullptr);
    auto* pBlend = QorDynamicCast<XBlendModeGL>(pShader->GetAttribute(0));
    ASSERT_NE(pBlend, nullptr);
    EXPECT_EQ(pBlend->m_eSourceFactor, kBlendFactorSrcAlpha);
    EXPECT_EQ(pBlend->m_eDestFactor, kBlendFactorOneMinusSrcAlpha);
    ASSERT_NE(pShader->GetPrototype()->GetVertProg(), nullptr);
    ASSERT_NE(pShader->GetPrototype()->GetFragProg(), nullptr);
    EXPECT_STREQ(pShader->GetPrototype()->GetVertProg()->m_strShaderProg, ""); // the debug files are off
    EXPECT_EQ(pEmitter->m_Indexs.GetCount(), 4u);
    pEmitter->Release();
    pEffect->Release();
    EXPECT_EQ(PfxLiveObjects(), 0u);
}

// The debug setting reads the program files, cut at their limits.
TEST(PfxDrawing, TheDebugProgramFilesAreReadWithinTheirLimits)
{
    TempDir dir;
    const std::string vs = dir.File("particle.vs"), fs = dir.File("particle.fs");
    std::ofstream(vs) << std::string(9000, 'v');
    std::ofstream(fs) << "void main() {}";
    XPfxSetDebugProgramFiles(vs.c_str(), fs.c_str());
    XPfxEmitter* pEmitter = PfxNew<XPfxEmitter>();
    pEmitter->BuildBasicQuad();
    XPfxSetDebugProgramFiles(nullptr, nullptr);
    auto* pShape = QorDynamicCast<XPsShape>(pEmitter->m_pMeshShape.Get());
    ASSERT_NE(pShape, nullptr);
    XPsShaderPrototype* pPrototype = QorDynamicCast<XPsShaderInstance>(pShape->m_pShader.Get())->GetPrototype();
    EXPECT_EQ(pPrototype->GetVertProg()->m_strShaderProg.GetLength(), 8192u);
    EXPECT_STREQ(pPrototype->GetFragProg()->m_strShaderProg, "void main() {}");
    pEmitter->Release();
    EXPECT_EQ(PfxLiveObjects(), 0u);
}

TEST(PfxDrawing, DrawCounts)
{
    XPfxEmitter* pEmitter = PfxNewEmitter(20, 0.0f);
    XPfxEffect* pEffect = PfxNewEffect({pEmitter});
    pEffect->BindEmitters();
    EXPECT_EQ(pEmitter->GetDrawCount(), 0);
    for (int i = 0; i < 10; ++i)
        pEmitter->m_pPos[i].w = 0.5f;
    pEmitter->m_nLastActiveParticle = 9;
    EXPECT_EQ(pEmitter->GetDrawCount(), 10);
    // Drawn as a mesh of six indices.
    auto* pGeoSet = QorDynamicCast<XPsGeoSet>(QorDynamicCast<XShape>(pEmitter->m_pMeshShape.Get())->m_pGeometry.Get());
    auto* pIndices = QorDynamicCast<XIndexSet>(pGeoSet->m_pIndexSet.Get());
    QorMFGetWritableData<uint16_t>(pIndices, &XIndexSet::m_Index, nullptr, 6);
    pEmitter->m_bDrawAsMesh = true;
    EXPECT_EQ(pEmitter->GetDrawCount(), 60);
    EXPECT_EQ(pEffect->GetDrawCount(), 60);
    pEmitter->m_bEnabled = false;
    EXPECT_EQ(pEmitter->GetDrawCount(), 0);
    pEmitter->Release();
    pEffect->Release();
}

TEST(PfxEmitterPool, PoolBoundsAndTheLastLiveParticle)
{
    for (uint32_t n : {100000u, 100001u, 0u})
    {
        XPfxEmitter* pEmitter = PfxNewEmitter(n, 0.0f);
        XPfxEffect* pEffect = PfxNewEffect({pEmitter});
        pEffect->BindEmitters();
        EXPECT_EQ(pEmitter->m_Positions.GetCount(), n == 100000u ? n : 0u) << n;
        EXPECT_EQ(pEmitter->FindFreeParticle(), n == 100000u ? 0 : -1);
        pEmitter->Release();
        pEffect->Release();
    }
    // The only live particle dies: the pool is empty.
    XPfxEmitter* pEmitter = PfxNewEmitter(4, 0.0f);
    XPfxEffect* pEffect = PfxNewEffect({pEmitter});
    pEffect->Update(0.0f);
    pEmitter->m_pPos[0] = {0.0f, 0.0f, 0.0f, 0.99f};
    pEmitter->m_pVel[0] = {0.0f, 0.0f, 0.0f, 1.0f};
    pEmitter->m_nLastActiveParticle = 0;
    pEffect->Update(0.1f);
    EXPECT_EQ(pEmitter->m_nLastActiveParticle, -1);
    // The last of three dies: the others stay where they are.
    for (int i = 0; i < 3; ++i)
        pEmitter->m_pPos[i] = {static_cast<float>(i), 0.0f, 0.0f, i == 2 ? 0.99f : 0.1f};
    pEmitter->m_pVel[2] = {0.0f, 0.0f, 0.0f, 1.0f};
    pEmitter->m_nLastActiveParticle = 2;
    pEffect->Update(0.2f);
    EXPECT_EQ(pEmitter->m_nLastActiveParticle, 1);
    EXPECT_EQ(pEmitter->m_pPos[1].x, 1.0f);
    ExpectPacked(pEmitter);
    pEmitter->Release();
    pEffect->Release();
}

// ---------------------------------------------------------------------------
// Geometry emitters

XPfxEmitterGeom* NewGeomEmitter(uint32_t nMax, float fRate, float fLife)
{
    XPfxEmitterGeom* pEmitter = PfxNew<XPfxEmitterGeom>();
    pEmitter->m_uMaxParticles = nMax;
    XPfxEmitter* pSource = PfxNewEmitter(0, fRate, fLife, 1.0f, 1.0f);
    QorMFAppendRef(pEmitter, &XPfxEmitterGeom::m_EmissionModules, PfxEmissionOf(pSource));
    pSource->Release();
    return pEmitter;
}

XPfxParticleEffect* NewGeomEffect(std::initializer_list<XPfxEmitterGeom*> emitters)
{
    XPfxParticleEffect* pEffect = PfxNew<XPfxParticleEffect>();
    for (XPfxEmitterGeom* e : emitters)
        QorMFAppendRef(pEffect, &XPfxParticleEffect::m_Emitters, e);
    pEffect->Reset();
    pEffect->ApplyTransform();
    return pEffect;
}

// A particle with rotational velocity q turns by q every tenth of a
// second: half of q in a step of 0.05 s.
TEST(PfxGeometry, ParticlesTurnByTheSlerpOfTheirRotationalVelocity)
{
    XPfxEmitterGeom* pEmitter = NewGeomEmitter(4, 0.0f, 1.0f);
    XPfxParticleEffect* pEffect = NewGeomEffect({pEmitter});
    pEffect->Update(0.0f);
    const float s = std::sqrt(0.5f);
    pEmitter->m_pPos[0] = {0.0f, 0.0f, 0.0f, 0.1f};
    pEmitter->m_pRot[0] = {0.0f, 0.0f, 0.0f, 1.0f};
    pEmitter->m_pRotVel[0] = {0.0f, s, 0.0f, s}; // a quarter turn about y
    pEmitter->m_pVel[0] = {};
    pEmitter->m_nLastActiveParticle = 0;
    pEmitter->m_fLastUpdateTime = 0.0f;
    pEmitter->Update(0.05f);
    const float h = std::sin(3.14159265f / 8.0f);
    EXPECT_NEAR(pEmitter->m_pRot[0].y, h, 1e-4f);
    EXPECT_NEAR(pEmitter->m_pRot[0].w, std::cos(3.14159265f / 8.0f), 1e-4f);
    pEmitter->Release();
    pEffect->Release();
    EXPECT_EQ(PfxLiveObjects(), 0u);
}

TEST(PfxGeometry, AGeometryEffectEmitsFollowsItsRotationAndFinishes)
{
    XPfxEmitterGeom* pEmitter = NewGeomEmitter(50, 20.0f, 0.3f);
    pEmitter->m_fEmitterLifeSpan = 0.5f;
    XPfxFollowEmitterModule* pFollow = PfxNew<XPfxFollowEmitterModule>();
    pFollow->m_fGoalWeight = 0.0f;
    QorMFAppendRef(pEmitter, &XPfxEmitterGeom::m_Modules, pFollow);
    pFollow->Release();
    XPfxParticleEffect* pEffect = NewGeomEffect({pEmitter});
    pEffect->m_EffectWsRotation = {0.0f, 0.0f, std::sqrt(0.5f), std::sqrt(0.5f)};
    Step(pEffect, 0.0f, 0.4f);
    ASSERT_GT(pEffect->GetParticleCount(), 0);
    EXPECT_TRUE(pEffect->HasEndlessEmitter() == false);
    for (int32_t i = 0; i <= pEmitter->m_nLastActiveParticle; ++i)
        EXPECT_NEAR(pEmitter->m_pRot[i].z, std::sqrt(0.5f), 1e-4f); // at the emitter's rotation
    Step(pEffect, 0.45f, 1.2f);
    EXPECT_FALSE(pEffect->m_uPlaying);
    pEmitter->Release();
    pEffect->Release();
    EXPECT_EQ(PfxLiveObjects(), 0u);
}

// A geometry emitter drawn as a mesh counts the mesh's indices, 16- or
// 8-bit, as a point emitter does.
TEST(PfxGeometry, DrawCountsCountEightBitIndices)
{
    XPfxEmitterGeom* pEmitter = NewGeomEmitter(20, 0.0f, 1.0f);
    XPfxParticleEffect* pEffect = NewGeomEffect({pEmitter});
    pEffect->BindEmitters();
    for (int i = 0; i < 10; ++i)
        pEmitter->m_pPos[i].w = 0.5f;
    pEmitter->m_nLastActiveParticle = 9;
    XPsGeoSet* pGeoSet = PfxNew<XPsGeoSet>();
    pEmitter->m_pMeshGeoSet.Set(pGeoSet);
    pEmitter->m_bDrawAsMesh = true;
    EXPECT_EQ(pEmitter->GetDrawCount(), 0); // no indices
    XIndexSet8* p8 = PfxNew<XIndexSet8>();
    QorMFGetWritableData<uint8_t>(p8, &XIndexSet8::m_Index, nullptr, 6);
    pGeoSet->m_pIndexSet.Set(p8);
    EXPECT_EQ(pEmitter->GetDrawCount(), 60);
    EXPECT_EQ(pEffect->GetDrawCount(), 60);
    XIndexSet* p16 = PfxNew<XIndexSet>();
    QorMFGetWritableData<uint16_t>(p16, &XIndexSet::m_Index, nullptr, 3);
    pGeoSet->m_pIndexSet.Set(p16);
    EXPECT_EQ(pEmitter->GetDrawCount(), 30);
    p16->Release();
    p8->Release();
    pGeoSet->Release();
    pEmitter->Release();
    pEffect->Release();
    EXPECT_EQ(PfxLiveObjects(), 0u);
}

// Pooled children: after the spawner's reset the next birth reuses the
// first child instead of making one.
TEST(PfxGeometry, ChildEmittersAreReusedAfterAReset)
{
    const uint32_t nLive = PfxLiveObjects();
    XPfxEmissionEmitterGeom* pSpawner = PfxNew<XPfxEmissionEmitterGeom>();
    pSpawner->m_uMaxParticles = 4;
    XPfxEmitter* pSource = PfxNewEmitter(0, 10.0f, 0.5f, 1.0f, 1.0f);
    QorMFAppendRef(pSpawner, &XPfxEmitterGeom::m_EmissionModules, PfxEmissionOf(pSource));
    pSource->Release();
    XPfxEmitterGeom* pTemplate = NewGeomEmitter(8, 20.0f, 0.2f);
    pSpawner->m_pEmittedEmissionType.Set(pTemplate);
    pTemplate->Release();
    XPfxParticleEffect* pEffect = NewGeomEffect({pSpawner});
    Step(pEffect, 0.0f, 0.5f);
    const uint32_t nChildren = pSpawner->GetTrackingCount();
    ASSERT_GT(nChildren, 0u);
    EXPECT_LE(nChildren, 4u);
    EXPECT_EQ(pEffect->GetEmitterCount(), 1u + nChildren);
    EXPECT_EQ(pEffect->GetChildCount(), nChildren); // one shape each
    XPfxEmitterGeom* pFirst = pSpawner->GetTracking(0);
    pEffect->Reset();
    pEffect->ApplyTransform();
    EXPECT_EQ(pFirst->m_pTrackedEmitter, nullptr);
    Step(pEffect, 1.0f, 1.1f);
    EXPECT_EQ(pSpawner->GetTrackingCount(), nChildren);
    EXPECT_EQ(pFirst->m_pTrackedEmitter, pSpawner);
    // Children never outnumber the spawner's pool over a long run.
    Step(pEffect, 1.15f, 6.0f);
    EXPECT_LE(pSpawner->GetTrackingCount(), 4u);
    pSpawner->Release();
    pEffect->Release();
    EXPECT_EQ(PfxLiveObjects(), nLive);
}

// ---------------------------------------------------------------------------
// Soak: effects with children stepped for a long time keep their memory
// flat. The suite runs a small soak; the full one (1,000 effects for
// 100,000 steps) is PfxSoak.DISABLED_FullSoak, run with
// --gtest_also_run_disabled_tests --gtest_filter=PfxSoak.*.
void Soak(uint32_t nEffects, uint32_t nSteps)
{
    std::vector<XPfxEffect*> effects;
    for (uint32_t n = 0; n < nEffects; ++n)
    {
        XPfxEmissionEmitter* pSpawner = NewSpawner(0);
        XPfxGravityModule* pGravity = PfxNew<XPfxGravityModule>();
        PfxAddModule(pSpawner, pGravity);
        XPfxEffect* pEffect = PfxNewEffect({pSpawner});
        pSpawner->Release();
        effects.push_back(pEffect);
    }
    uint32_t nWarm = 0, nMaxEmitters = 0;
    for (uint32_t k = 0; k < nSteps; ++k)
    {
        const float t = 0.033f * static_cast<float>(k);
        for (XPfxEffect* pEffect : effects)
        {
            pEffect->Update(t);
            nMaxEmitters = std::max(nMaxEmitters, pEffect->GetEmitterCount());
        }
        if (k == nSteps / 4)
            nWarm = PfxLiveObjects();
    }
    // Each effect holds at most its spawner and one child per particle
    // slot, and the live objects stay near the warm count.
    EXPECT_GE(nMaxEmitters, 2u);
    EXPECT_LE(nMaxEmitters, 7u);
    const uint32_t nEnd = PfxLiveObjects();
    EXPECT_LE(nEnd, nWarm + nEffects * 6 * 8);
    for (XPfxEffect* pEffect : effects)
        pEffect->Release();
}

TEST(PfxSoak, EffectsWithChildrenKeepTheirMemoryFlat)
{
    const uint32_t nLive = PfxLiveObjects();
    Soak(20, 3000);
    EXPECT_EQ(PfxLiveObjects(), nLive);
}

TEST(PfxSoak, DISABLED_FullSoak)
{
    const uint32_t nLive = PfxLiveObjects();
    Soak(1000, 100000);
    EXPECT_EQ(PfxLiveObjects(), nLive);
}
} // namespace

namespace
{
void WriteSeed(XContainer* pRoot, const char* pszName)
{
    std::vector<uint8_t> bytes = SaveGraph(pRoot);
    std::ofstream file(std::string(QOR_TEST_DATA_DIR) + "/fuzz/particles/" + pszName, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Writes the seed archives of the archive fuzz target (tests/data/fuzz/
// particles): run with --gtest_also_run_disabled_tests
// --gtest_filter=PfxSeeds.* after changing the particle classes.
TEST(PfxSeeds, DISABLED_WriteFuzzSeeds)
{
    XPfxEmissionEmitter* pSpawner = NewSpawner(3);
    XPfxGravityModule* pGravity = PfxNew<XPfxGravityModule>();
    PfxAddModule(pSpawner, pGravity);
    XPfxSizeLifeModule* pSize = PfxNew<XPfxSizeLifeModule>();
    XAnimChannel* pCurve = PfxLinearChannel({{0.0f, 1.0f}, {1.0f, 2.0f}});
    pSize->m_pSizeLifeCurve.Set(pCurve);
    pCurve->Release();
    PfxAddModule(pSpawner, pSize);
    for (XPfxModule* pShape :
         std::initializer_list<XPfxModule*>{PfxNew<XPfxSphereEmission>(), PfxNew<XPfxRingEmission>(),
                                            PfxNew<XPfxCubeEmission>(), PfxNew<XPfxRotationEmission>()})
    {
        QorMFAppendRef(pSpawner, &XPfxEmitter::m_EmissionModules, pShape);
        pShape->Release();
    }
    XPfxEffect* pEffect = PfxNewEffect({pSpawner});
    WriteSeed(pEffect, "point_effect.qor");
    pSpawner->Release();
    pEffect->Release();

    XPfxEmissionEmitterGeom* pGeomSpawner = PfxNew<XPfxEmissionEmitterGeom>();
    pGeomSpawner->m_uMaxParticles = 4;
    XPfxEmitter* pSource = PfxNewEmitter(0, 10.0f, 0.5f, 1.0f, 1.0f);
    QorMFAppendRef(pGeomSpawner, &XPfxEmitterGeom::m_EmissionModules, PfxEmissionOf(pSource));
    pSource->Release();
    XPfxEmitterGeom* pTemplate = NewGeomEmitter(8, 20.0f, 0.2f);
    XPfxDragModule* pDrag = PfxNew<XPfxDragModule>();
    QorMFAppendRef(pTemplate, &XPfxEmitterGeom::m_Modules, pDrag);
    pDrag->Release();
    pGeomSpawner->m_pEmittedEmissionType.Set(pTemplate);
    pTemplate->Release();
    XPfxParticleEffect* pGeomEffect = NewGeomEffect({pGeomSpawner});
    WriteSeed(pGeomEffect, "geometry_effect.qor");
    pGeomSpawner->Release();
    pGeomEffect->Release();
}
} // namespace

namespace
{
// The geometry side of the modules on one particle: the bounce turns the
// spin by the resilience, drag slows it towards rest (never past it), the
// follow module's partial weight, and alignment with the motion.
TEST(PfxGeometry, ModulesOnAGeometryParticle)
{
    XPfxEmitterGeom* pEmitter = NewGeomEmitter(2, 0.0f, 1.0f);
    XPfxParticleEffect* pEffect = NewGeomEffect({pEmitter});
    pEffect->Update(0.0f);
    pEmitter->m_fLastUpdateTime = 0.0f;
    const float s = std::sqrt(0.5f);
    const XQuat quarter = {0.0f, s, 0.0f, s}; // a quarter turn about y
    auto Reset = [&] {
        pEmitter->m_pPos[0] = {0.0f, 0.0f, 0.0f, 0.5f};
        pEmitter->m_pVel[0] = {1.0f, -4.0f, 0.0f, 0.0f};
        pEmitter->m_pRot[0] = {0.0f, 0.0f, 0.0f, 1.0f};
        pEmitter->m_pRotVel[0] = quarter;
    };

    Reset();
    XPfxGravityModule* pGravity = PfxNew<XPfxGravityModule>();
    pGravity->m_Gravity = {};
    pGravity->m_fResilience = 0.5f;
    pGravity->UpdateGeomVelocity(0.05f, 0, pEmitter);
    EXPECT_FLOAT_EQ(pEmitter->m_pVel[0].x, 0.5f);
    EXPECT_FLOAT_EQ(pEmitter->m_pVel[0].y, 2.0f);
    EXPECT_NEAR(pEmitter->m_pRotVel[0].y, std::sin(3.14159265f / 8.0f), 1e-4f); // half the quarter turn
    pGravity->Release();

    Reset();
    XPfxDragModule* pDrag = PfxNew<XPfxDragModule>();
    pDrag->m_fRotationalDrag = 100.0f;
    pDrag->UpdateGeomRotation(0.05f, 0, pEmitter);
    EXPECT_NEAR(pEmitter->m_pRotVel[0].w, 1.0f, 1e-5f); // at rest, not turned back
    pDrag->Release();

    Reset();
    XPfxFollowEmitterModule* pFollow = PfxNew<XPfxFollowEmitterModule>();
    pFollow->m_fGoalRotationWeight = 0.5f;
    pEmitter->m_EmitterWsRotation = quarter;
    pFollow->UpdateGeomRotation(0.05f, 0, pEmitter);
    EXPECT_NEAR(pEmitter->m_pRot[0].y, std::sin(3.14159265f / 8.0f), 1e-4f);
    pFollow->Release();

    Reset();
    XPfxVelocityAlignModule* pAlign = PfxNew<XPfxVelocityAlignModule>();
    pEmitter->m_pVel[0] = {0.0f, 1.0f, 0.0f, 0.0f};
    pEmitter->m_EmitterVelocity = {};
    pAlign->UpdateGeomRotation(0.05f, 0, pEmitter);
    const XQuat& q = pEmitter->m_pRot[0];
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-4f);
    EXPECT_NEAR(q.x, 0.0f, 1e-4f); // a turn in the x-y plane only
    EXPECT_NEAR(q.y, 0.0f, 1e-4f);
    pAlign->Release();

    pEmitter->Release();
    pEffect->Release();
    EXPECT_EQ(PfxLiveObjects(), 0u);
}
} // namespace

namespace
{
// A spawner whose template is a spawner naming the first as its own
// template: the children made at run time refer back to it, and still go
// with the effect.
TEST(PfxEffect, ChildrenThatReferToTheirSpawnerGoWithTheEffect)
{
    const uint32_t nLive = PfxLiveObjects();
    XPfxEmissionEmitter* pSpawner = NewSpawner(0);
    XPfxEmissionEmitter* pTemplate = NewSpawner(0);
    pTemplate->m_pEmittedEmissionType.Set(pSpawner);
    pSpawner->m_pEmittedEmissionType.Set(pTemplate);
    pTemplate->Release();
    XPfxEffect* pEffect = PfxNewEffect({pSpawner});
    Step(pEffect, 0.0f, 0.5f);
    EXPECT_GT(pEffect->GetEmitterCount(), 1u);
    pSpawner->m_pEmittedEmissionType.Set(nullptr); // the loaded graph's own cycle
    pSpawner->Release();
    pEffect->Release();
    EXPECT_EQ(PfxLiveObjects(), nLive);

    XPfxEmissionEmitterGeom* pGeomSpawner = PfxNew<XPfxEmissionEmitterGeom>();
    pGeomSpawner->m_uMaxParticles = 4;
    XPfxEmitter* pSource = PfxNewEmitter(0, 10.0f, 0.5f, 1.0f, 1.0f);
    QorMFAppendRef(pGeomSpawner, &XPfxEmitterGeom::m_EmissionModules, PfxEmissionOf(pSource));
    XPfxEmissionEmitterGeom* pGeomTemplate = PfxNew<XPfxEmissionEmitterGeom>();
    pGeomTemplate->m_uMaxParticles = 4;
    QorMFAppendRef(pGeomTemplate, &XPfxEmitterGeom::m_EmissionModules, PfxEmissionOf(pSource));
    pSource->Release();
    pGeomTemplate->m_pEmittedEmissionType.Set(pGeomSpawner);
    pGeomSpawner->m_pEmittedEmissionType.Set(pGeomTemplate);
    pGeomTemplate->Release();
    XPfxParticleEffect* pGeomEffect = NewGeomEffect({pGeomSpawner});
    Step(pGeomEffect, 0.0f, 0.5f);
    EXPECT_GT(pGeomEffect->GetEmitterCount(), 1u);
    pGeomSpawner->m_pEmittedEmissionType.Set(nullptr);
    pGeomSpawner->Release();
    pGeomEffect->Release();
    EXPECT_EQ(PfxLiveObjects(), nLive);
}
} // namespace

namespace
{
// The largest value of measure (emitter) over the effect's emitters.
template <class Effect, class Measure>
uint32_t MostOver(Effect* pEffect, Measure measure)
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < pEffect->GetEmitterCount(); ++i)
        if (auto* e = pEffect->GetEmitter(i))
            n = std::max(n, measure(e));
    return n;
}

// The most children any emitter of the effect holds.
template <class Effect>
uint32_t MostChildren(Effect* pEffect)
{
    return MostOver(pEffect, [](auto* e) { return e->GetTrackingCount(); });
}

template <class Effect>
uint32_t LargestPool(Effect* pEffect)
{
    return MostOver(pEffect, [](auto* e) { return e->GetMaxParticles(); });
}

// A kept fuzz input of the particle effects, empty when it cannot be read.
std::vector<uint8_t> ReadParticleSeed(const char* pszName)
{
    std::ifstream file(std::string(QOR_TEST_DATA_DIR) + "/fuzz/particles/" + pszName, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Steps an effect read from an archive the way the archive fuzz target
// does (with the pools the reader allows, which the fuzz target lowers for
// speed), noting the most children a spawner held.
template <class Effect, class Start>
uint32_t RunArchivedEffect(Effect* pEffect, Start start)
{
    EXPECT_GT(LargestPool(pEffect), 0u);
    EXPECT_LE(LargestPool(pEffect), kPfxMaxArchivedPoolSize);
    pEffect->Reset();
    start(pEffect);
    uint32_t nMost = 0;
    for (float t : {0.0f, 0.05f, 0.1f, 0.3f, 0.35f})
    {
        pEffect->Update(t);
        nMost = std::max(nMost, MostChildren(pEffect));
    }
    pEffect->StopEmitters();
    pEffect->Update(0.4f);
    nMost = std::max(nMost, MostChildren(pEffect));
    pEffect->Stop();
    return nMost;
}

// Two small archives whose spawners ask for a child per particle slot of
// a pool of 65,531 (one with followers whose particles keep moving): the
// pool is read as kPfxMaxArchivedPoolSize and the children stay within the
// fixed bound, so every birth and move walks a short list and the effects
// finish at once.
TEST(PfxEffect, ArchivedEffectsCannotAskForUnboundedChildren)
{
    static TestClassRegistration s_Registration;
    for (const char* pszName :
         {"fuzz_binary_archive-timeout-particle-children.bin", "fuzz_binary_archive-timeout-particle-followers.bin"})
    {
        SCOPED_TRACE(pszName);
        const std::vector<uint8_t> bytes = ReadParticleSeed(pszName);
        ASSERT_FALSE(bytes.empty());
        const uint32_t nLive = PfxLiveObjects();
        IXSerializable* pRoot = nullptr;
        ASSERT_TRUE(XSUCCEEDED(LoadGraph(bytes, &pRoot)));
        ASSERT_NE(pRoot, nullptr);
        uint32_t nMost = 0;
        bool bRan = false;
        if (auto* pEffect = QorDynamicCast<XPfxEffect>(static_cast<XContainer*>(pRoot)))
        {
            nMost = RunArchivedEffect(pEffect, [](XPfxEffect* e) { e->ApplyPosition(); });
            bRan = true;
        }
        if (auto* pGeomEffect = QorDynamicCast<XPfxParticleEffect>(static_cast<XContainer*>(pRoot)))
        {
            nMost = RunArchivedEffect(pGeomEffect, [](XPfxParticleEffect* e) { e->ApplyTransform(); });
            bRan = true;
        }
        EXPECT_TRUE(bRan);
        EXPECT_GT(nMost, 0u);
        EXPECT_LE(nMost, kPfxMaxChildEmitters);
        ReleaseGraph(pRoot);
        EXPECT_EQ(PfxLiveObjects(), nLive);
    }
}

// A damaged archive whose effect's times are no number: its particles'
// sizes over life were read from the sample cache at an index converted
// from that value, far outside the cache. It runs its course and frees all.
TEST(PfxEffect, AnArchivedEffectWhoseTimesAreNoNumberReadsInsideItsSamples)
{
    static TestClassRegistration s_Registration;
    const std::vector<uint8_t> bytes = ReadParticleSeed("fuzz_binary_archive-crash-particle-life-no-number.bin");
    ASSERT_FALSE(bytes.empty());
    const uint32_t nLive = PfxLiveObjects();
    IXSerializable* pRoot = nullptr;
    ASSERT_TRUE(XSUCCEEDED(LoadGraph(bytes, &pRoot)));
    ASSERT_NE(pRoot, nullptr);
    auto* pEffect = QorDynamicCast<XPfxEffect>(static_cast<XContainer*>(pRoot));
    ASSERT_NE(pEffect, nullptr);
    RunArchivedEffect(pEffect, [](XPfxEffect* e) { e->ApplyPosition(); });
    ReleaseGraph(pRoot);
    EXPECT_EQ(PfxLiveObjects(), nLive);
}
} // namespace

// ResetEmitters clears what the emitters hold and nothing else: the live
// particles go, a soft stop's disabled emission is enabled again, the
// clock and the playing state stay, and the next steps emit afresh. Both
// effect kinds.
TEST(PfxEffect, ResetEmittersClearsParticlesAndEmissionButKeepsTheClock)
{
    XPfxEmitter* pEmitter = PfxNewEmitter(16, 10.0f, 0.5f, 1.0f, 1.0f);
    XPfxEffect* pEffect = PfxNewEffect({pEmitter});
    Step(pEffect, 0.0f, 0.4f);
    ASSERT_GT(pEffect->GetParticleCount(), 0);
    pEffect->StopEmitters();
    const float fTime = pEffect->m_fLastUpdateArgument;
    const auto uPlaying = pEffect->m_uPlaying;
    pEffect->ResetEmitters();
    EXPECT_EQ(pEffect->GetParticleCount(), 0);
    EXPECT_EQ(pEffect->m_fLastUpdateArgument, fTime);
    EXPECT_EQ(pEffect->m_uPlaying, uPlaying);
    EXPECT_EQ(pEffect->GetEmitterCount(), 1u);
    for (uint32_t m = 0; m < pEmitter->GetEmissionModuleCount(); ++m)
        EXPECT_TRUE(pEmitter->GetEmissionModuleAt(m)->m_bEnabled);
    pEmitter->Release();
    pEffect->Release();

    XPfxEmitterGeom* pGeom = NewGeomEmitter(8, 20.0f, 0.5f);
    XPfxParticleEffect* pGeomEffect = NewGeomEffect({pGeom});
    Step(pGeomEffect, 0.0f, 0.3f);
    ASSERT_GT(pGeomEffect->GetParticleCount(), 0);
    pGeomEffect->ResetEmitters();
    EXPECT_EQ(pGeomEffect->GetParticleCount(), 0);
    Step(pGeomEffect, 0.35f, 0.6f);
    EXPECT_GT(pGeomEffect->GetParticleCount(), 0);
    pGeom->Release();
    pGeomEffect->Release();
    EXPECT_EQ(PfxLiveObjects(), 0u);
}

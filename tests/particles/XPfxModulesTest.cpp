// The modules' known answers on a single particle (drag, floor bounce,
// size over life, rotational drag), the emission's count with its catch-up
// and free-slot caps, what a spawn writes into a slot that held an older
// particle, trails with a zero top speed, and the spread cones.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "PfxTestSupport.h"
#include "particles/XPfxInternal.h"
#include "xctr/XMFImpl.h"

namespace
{
// An initialised emitter of an effect (the effect holds it), with
// particle 0 alive and the emitter's previous update at time 0.
struct OneParticle : ::testing::Test
{
    void SetUp() override
    {
        m_pEmitter = PfxNewEmitter(4, 0.0f);
        m_pEffect = PfxNewEffect({m_pEmitter});
        m_pEmitter->Initialise(m_pEffect);
        m_pEmitter->m_fLastUpdateTime = 0.0f;
        m_pEmitter->m_nLastActiveParticle = 0;
        m_pEmitter->m_pPos[0] = {0.0f, 1.0f, 0.0f, 0.5f};
    }
    void TearDown() override
    {
        m_pEmitter->Release();
        m_pEffect->Release();
        EXPECT_EQ(PfxLiveObjects(), 0u);
    }
    XCoord4f& Vel() { return m_pEmitter->m_pVel[0]; }
    XCoord4f& RotVel() { return m_pEmitter->m_pRotVel[0]; }

    XPfxEmitter* m_pEmitter = nullptr;
    XPfxEffect* m_pEffect = nullptr;
};

TEST_F(OneParticle, DragRemovesAtMostNinetyPercentAndUsesAtMostSeventyMilliseconds)
{
    XPfxDragModule* pDrag = PfxNew<XPfxDragModule>();
    struct
    {
        float fDrag, dt, fExpected;
    } const cases[] = {{20.0f, 0.05f, 1.0f}, {1.0f, 0.05f, 9.5f}, {1.0f, 0.5f, 9.3f}, {0.0f, 0.05f, 10.0f}};
    for (const auto& c : cases)
    {
        pDrag->m_fPositionalDrag = c.fDrag;
        Vel() = {10.0f, -10.0f, 0.0f, 0.25f};
        pDrag->UpdateVelocity(c.dt, 0, m_pEmitter);
        EXPECT_NEAR(Vel().x, c.fExpected, 1e-5f) << c.fDrag << " " << c.dt;
        EXPECT_NEAR(Vel().y, -c.fExpected, 1e-5f);
        EXPECT_EQ(Vel().w, 0.25f); // the life rate is not drag
    }
    pDrag->Release();
}

// A strong drag over a long step stops the spin instead of reversing it.
TEST_F(OneParticle, RotationalDragClampsItsStep)
{
    XPfxDragModule* pDrag = PfxNew<XPfxDragModule>();
    pDrag->m_fRotationalDrag = 50.0f;
    RotVel() = {2.0f, -2.0f, 1.0f, 0.0f};
    pDrag->UpdateRotation(0.05f, 0, m_pEmitter);
    EXPECT_EQ(RotVel().x, 0.0f);
    EXPECT_EQ(RotVel().y, 0.0f);
    pDrag->m_fRotationalDrag = 2.0f;
    RotVel() = {2.0f, 0.0f, 0.0f, 0.0f};
    pDrag->UpdateRotation(0.1f, 0, m_pEmitter);
    EXPECT_NEAR(RotVel().x, 1.6f, 1e-5f);
    pDrag->Release();
}

TEST_F(OneParticle, GravityBouncesOffTheFloorOrKillsAtIt)
{
    XPfxGravityModule* pGravity = PfxNew<XPfxGravityModule>();
    pGravity->m_Gravity = {0.0f, 0.0f, 0.0f, 0.0f};
    m_pEmitter->m_pPos[0].y = 0.0f;
    Vel() = {1.0f, -4.0f, 0.0f, 0.5f};
    RotVel() = {2.0f, 0.0f, 0.0f, 0.0f};
    pGravity->UpdateVelocity(0.05f, 0, m_pEmitter);
    EXPECT_FLOAT_EQ(Vel().x, 0.75f);
    EXPECT_FLOAT_EQ(Vel().y, 3.0f);
    EXPECT_FLOAT_EQ(Vel().z, 0.0f);
    EXPECT_FLOAT_EQ(RotVel().x, 1.5f);
    // Rising or above the floor: only gravity acts.
    pGravity->m_Gravity = {0.0f, -10.0f, 0.0f, 0.0f};
    pGravity->UpdateVelocity(0.05f, 0, m_pEmitter);
    EXPECT_FLOAT_EQ(Vel().y, 2.5f);
    pGravity->m_bDieAtFloor = true;
    Vel().y = -1.0f;
    pGravity->UpdateVelocity(0.05f, 0, m_pEmitter);
    EXPECT_FLOAT_EQ(m_pEmitter->m_pPos[0].w, kPfxFreeLife);
    pGravity->Release();
}

TEST_F(OneParticle, SizeOverLifeInterpolatesTheCachedSamples)
{
    XPfxSizeLifeModule* pSize = PfxNew<XPfxSizeLifeModule>();
    XAnimChannel* pCurve = PfxLinearChannel({{0.0f, 1.0f}, {1.0f, 1.0f}});
    pSize->m_pSizeLifeCurve.Set(pCurve);
    pCurve->Release();
    pSize->m_Effect = {1.0f, 0.5f, 0.0f};
    pSize->ModuleInitialise();
    ASSERT_TRUE(pSize->m_bCacheValid);
    ASSERT_EQ(pSize->m_CurveCache.GetCount(), 101u);
    float* c = QorMFGetWritableData<float>(pSize, &XPfxSizeLifeModule::m_CurveCache, nullptr, 101);
    c[0] = 3.0f;
    c[50] = 2.0f;
    c[51] = 4.0f;
    c[99] = 7.0f;
    c[100] = 9.0f;
    struct
    {
        float fLife, s;
    } const cases[] = {{0.505f, 3.0f}, {1.0f, 9.0f}, {0.5f, 2.0f},
                       // A damaged effect's life that is no number reads the
                       // first sample, never outside the cache.
                       {std::numeric_limits<float>::quiet_NaN(), 3.0f}};
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.fLife);
        EXPECT_NEAR(pSize->SizeAt(k.fLife), k.s, 1e-3f);
        m_pEmitter->m_pPos[0].w = k.fLife;
        m_pEmitter->m_pScaleVel[0] = {2.0f, 2.0f, 2.0f, 0.0f}; // the birth scale
        m_pEmitter->m_pScale[0] = {5.0f, 5.0f, 5.0f, 0.0f};
        pSize->UpdateScale(0.0f, 0, m_pEmitter);
        EXPECT_NEAR(m_pEmitter->m_pScale[0].x, 2.0f * k.s, 1e-2f);
        EXPECT_NEAR(m_pEmitter->m_pScale[0].y, 2.0f * (1.0f + (k.s - 1.0f) * 0.5f), 1e-2f);
        EXPECT_EQ(m_pEmitter->m_pScale[0].z, 5.0f); // no effect on z: kept
    }
    pSize->Release();
}

// Rate 10 with 0.25 s since the last emission: two particles a tenth of a
// second apart, the emission clock left 0.05 s behind; with only 0.15 s
// since the previous update, one.
TEST(PfxEmission, CatchUpIsCappedByTheTimeSinceThePreviousUpdate)
{
    struct
    {
        float fSinceUpdate;
        int32_t nCount;
    } const cases[] = {{0.25f, 2}, {0.15f, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fSinceUpdate);
        XPfxEmitter* pEmitter = PfxNewEmitter(16, 10.0f);
        pEmitter->m_bUseVelocitys = false;
        XPfxEffect* pEffect = PfxNewEffect({pEmitter});
        pEmitter->Initialise(pEffect);
        XPfxBasicEmission* pEmission = PfxEmissionOf(pEmitter);
        const float t = 2.0f;
        pEmission->m_Clock.fLastEmitTime = t - 0.25f;
        pEmission->m_Clock.fLastEmitUpdateTime = t - c.fSinceUpdate;
        pEmission->Emit(t, pEmitter);
        ASSERT_EQ(pEmitter->m_nLastActiveParticle + 1, c.nCount);
        // The offsets place the births inside the step (life rate 1).
        for (int32_t i = 0; i < c.nCount; ++i)
            EXPECT_NEAR(pEmitter->m_pPos[i].w, 0.1f * static_cast<float>(i), 1e-5f);
        if (c.nCount == 2)
        {
            EXPECT_NEAR(pEmission->m_Clock.fLastEmitTime, t - 0.05f, 1e-5f);
        }
        EXPECT_EQ(pEmission->m_Clock.fLastEmitUpdateTime, t);
        EXPECT_EQ(pEmitter->m_fEmitterFirstEmit, t);
        pEmitter->Release();
        pEffect->Release();
    }
    EXPECT_EQ(PfxLiveObjects(), 0u);
}

TEST(PfxEmission, TheCountIsCappedAtTheFreeSlotsAndAZeroRateEmitsNothing)
{
    XPfxEmissionClock clock;
    clock.fLastEmitTime = clock.fLastEmitUpdateTime = 0.0f;
    XPfxEmitPlan plan = PfxPlanEmission(clock, 1.0f, 1000.0f, 3);
    EXPECT_EQ(plan.nCount, 3);
    // Clock times that are no number (a damaged effect) emit nothing.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    XPfxEmissionClock damaged;
    damaged.fLastEmitTime = 0.0f;
    damaged.fLastEmitUpdateTime = nan;
    EXPECT_EQ(PfxPlanEmission(damaged, 1.0f, 1000.0f, 3).nCount, 0);
    EXPECT_EQ(PfxPlanEmission(damaged, nan, 1000.0f, 3).nCount, 0);
    XPfxEmissionClock still;
    plan = PfxPlanEmission(still, 1.0f, 0.0f, 3);
    EXPECT_EQ(plan.nCount, 0);
    EXPECT_EQ(still.fLastEmitTime, -0.01666f);

    // A full pool: the emission goes on and changes nothing.
    XPfxEmitter* pEmitter = PfxNewEmitter(3, 1000.0f);
    XPfxEffect* pEffect = PfxNewEffect({pEmitter});
    pEffect->Update(0.0f);
    pEffect->Update(0.05f);
    EXPECT_EQ(pEmitter->m_nLastActiveParticle, 2);
    EXPECT_EQ(pEmitter->m_uLastEmittedParticleID, 3u);
    pEffect->Update(0.1f);
    EXPECT_EQ(pEmitter->m_uLastEmittedParticleID, 3u);
    pEmitter->Release();
    pEffect->Release();
    EXPECT_EQ(PfxLiveObjects(), 0u);
}

// A slot that held an older particle: the new particle's rotation and
// direction of flight are its own.
TEST(PfxEmission, ASpawnDefinesRotationAndDirection)
{
    XPfxEmitter* pEmitter = PfxNewEmitter(1, 100.0f, 1.0f, 2.0f, 2.0f);
    XPfxBasicEmission* pEmission = PfxEmissionOf(pEmitter);
    pEmission->m_MinInitialRotation = {0.5f, 0.5f, 0.5f};
    pEmission->m_MaxInitialRotation = {1.0f, 1.0f, 1.0f};
    pEmission->m_fMinSpread = 0.0f;
    pEmission->m_fMaxSpread = 2.0f;
    XPfxEffect* pEffect = PfxNewEffect({pEmitter});
    pEmitter->Initialise(pEffect);
    pEmitter->m_pRot[0] = {99.0f, 99.0f, 99.0f, 0.0f};
    pEmitter->m_pVel[0] = {99.0f, 99.0f, 99.0f, 0.0f};
    pEmission->m_Clock.fLastEmitTime = pEmission->m_Clock.fLastEmitUpdateTime = 0.9f;
    pEmission->Emit(1.0f, pEmitter);
    ASSERT_EQ(pEmitter->m_nLastActiveParticle, 0);
    const XCoord4f& r = pEmitter->m_pRot[0];
    for (float a : {r.x, r.y, r.z})
    {
        EXPECT_GE(a, 0.5f);
        EXPECT_LE(a, 1.0f);
    }
    const XCoord4f& v = pEmitter->m_pVel[0];
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 2.0f, 1e-3f);
    EXPECT_FLOAT_EQ(v.w, 1.0f); // the life rate of a one-second life
    pEmitter->Release();
    pEffect->Release();
    EXPECT_EQ(PfxLiveObjects(), 0u);
}

TEST(PfxEmission, AnEndlessLifeAgesInTenSeconds)
{
    XPfxEmitter* pEmitter = PfxNewEmitter(2, 100.0f, -1.0f);
    XPfxEffect* pEffect = PfxNewEffect({pEmitter});
    pEmitter->Initialise(pEffect);
    XPfxBasicEmission* pEmission = PfxEmissionOf(pEmitter);
    pEmission->m_Clock.fLastEmitTime = pEmission->m_Clock.fLastEmitUpdateTime = 0.95f;
    pEmission->Emit(1.0f, pEmitter);
    ASSERT_EQ(pEmitter->m_nLastActiveParticle, 1);
    EXPECT_FLOAT_EQ(pEmitter->m_pVel[0].w, 0.1f);
    EXPECT_FLOAT_EQ(pEmitter->m_pVel[1].w, 0.1f);
    pEmitter->Release();
    pEffect->Release();
}

// With a zero top speed every trail particle counts as the fastest.
TEST(PfxEmission, TrailsWithAZeroTopSpeedUseFractionOne)
{
    XPfxEmitter* pEmitter = PfxNew<XPfxEmitter>();
    pEmitter->m_uMaxParticles = 4;
    XPfxTrailsEmission* pTrails = PfxNew<XPfxTrailsEmission>();
    pTrails->m_fVelocityScaleMult = 3.0f;
    pTrails->m_fMinLifeSpan = pTrails->m_fMaxLifeSpan = 1.0f;
    QorMFAppendRef(pEmitter, &XPfxEmitter::m_EmissionModules, pTrails);
    XPfxEffect* pEffect = PfxNewEffect({pEmitter});
    pEmitter->Initialise(pEffect);
    EXPECT_EQ(pTrails->m_TrailDirections.GetCount(), 3u);
    ASSERT_TRUE(pTrails->CreateParticle(pEmitter, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(pEmitter->m_pScale[0].w, 1.0f);
    EXPECT_EQ(pEmitter->m_pScale[0].x, 1.0f); // no size bonus
    EXPECT_FALSE(std::isnan(pEmitter->m_pVel[0].x));
    pTrails->Release();
    pEmitter->Release();
    pEffect->Release();
    EXPECT_EQ(PfxLiveObjects(), 0u);
}

// Trails over the whole sphere or the upper half only.
TEST(PfxEmission, TrailDirectionsSpreadOverTheSphereOrTheUpperHalf)
{
    for (float fMaxSpread : {2.0f, 0.5f})
    {
        XPfxTrailsEmission* pTrails = PfxNew<XPfxTrailsEmission>();
        pTrails->m_nNumTrails = 200;
        pTrails->m_fMaxSpread = fMaxSpread;
        pTrails->ModuleReset();
        bool bBelow = false;
        for (uint32_t k = 0; k < 200; ++k)
        {
            const XVector3f& d = pTrails->m_TrailDirections.Elements<XVector3f>()[k];
            EXPECT_NEAR(d.x * d.x + d.y * d.y + d.z * d.z, 1.0f, 0.01f);
            bBelow = bBelow || d.y < 0.0f;
        }
        EXPECT_EQ(bBelow, fMaxSpread == 2.0f);
        pTrails->Release();
    }
}

// 0..2 the whole sphere, 0..1 the upper half, 0..0.5 a cone about y.
TEST(PfxEmission, SpreadCones)
{
    XPfxRandom r;
    r.Seed(12345);
    const XCoord3f adjust = {1.0f, 1.0f, 1.0f};
    struct
    {
        float fMin, fMax, fLowestY;
        bool bReachesBelow, bRotated;
    } const cases[] = {
        {0.0f, 2.0f, -1.0f, true, false}, {0.0f, 1.0f, 0.0f, false, false}, {0.0f, 0.5f, 0.7f, false, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fMax);
        bool bBelow = false;
        for (int n = 0; n < 500; ++n)
        {
            bool bRotate = false;
            const XVector3f v = PfxSpreadDirection(r, c.fMin, c.fMax, 3.0f, 3.0f, adjust, &bRotate);
            const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
            ASSERT_NEAR(l, 3.0f, 1e-3f);
            EXPECT_GE(v.y / l, c.fLowestY - 1e-4f);
            bBelow = bBelow || v.y < 0.0f;
            EXPECT_EQ(bRotate, c.bRotated);
        }
        EXPECT_EQ(bBelow, c.bReachesBelow);
    }
}

// The two particle streams are separate: drawing from one leaves the other
// where it was.
TEST(PfxRandom, TheStreamsAreIndependentOfEachOtherAndOfTheirUse)
{
    XPfxRandom a, b;
    a.Seed(77);
    b.Seed(77);
    EXPECT_EQ(a.Next(), b.Next());
    for (int n = 0; n < 1000; ++n)
    {
        const float u = a.Uniform(), s = a.Signed();
        ASSERT_GE(u, 0.0f);
        ASSERT_LE(u, 1.0f);
        ASSERT_GE(s, -1.0f);
        ASSERT_LE(s, 1.0f);
    }
    EXPECT_NE(&PfxPointRandom(), &PfxGeomRandom());
    XPfxRandom copy = PfxGeomRandom();
    PfxPointRandom().Next();
    EXPECT_EQ(PfxGeomRandom().k, copy.k);
}
} // namespace

namespace
{
// Shapes reshape only the particles created in the step they run in.
TEST(PfxShapes, ShapesMoveOnlyTheNewParticles)
{
    XPfxEmitter* pEmitter = PfxNewEmitter(8, 10.0f, 5.0f);
    XPfxCubeEmission* pCube = PfxNew<XPfxCubeEmission>();
    pCube->m_MinInitialPosition = {10.0f, 10.0f, 10.0f};
    pCube->m_MaxInitialPosition = {11.0f, 12.0f, 13.0f};
    QorMFAppendRef(pEmitter, &XPfxEmitter::m_EmissionModules, pCube);
    XPfxEffect* pEffect = PfxNewEffect({pEmitter});
    pEffect->Update(0.0f);
    pEffect->Update(0.15f);
    ASSERT_EQ(pEmitter->m_nLastActiveParticle, 0);
    const XCoord4f first = pEmitter->m_pPos[0];
    EXPECT_GE(first.x, 10.0f);
    EXPECT_LE(first.y, 12.0f);
    EXPECT_LE(first.z, 13.0f);
    pEffect->Update(0.3f);
    ASSERT_GE(pEmitter->m_nLastActiveParticle, 1);
    EXPECT_EQ(pEmitter->m_pPos[0].x, first.x); // not moved again (no velocity)
    EXPECT_GE(pEmitter->m_pPos[1].x, 10.0f);
    // The rotation shape puts every new particle on its circle.
    XPfxRotationEmission* pCircle = PfxNew<XPfxRotationEmission>();
    pCircle->m_fRadius = 2.0f;
    QorMFAppendRef(pEmitter, &XPfxEmitter::m_EmissionModules, pCircle);
    pEffect->Update(0.45f);
    const XCoord4f& p = pEmitter->m_pPos[pEmitter->m_nLastActiveParticle];
    EXPECT_NEAR(p.x * p.x + p.z * p.z, 4.0f, 1e-3f);
    pCube->Release();
    pCircle->Release();
    pEmitter->Release();
    pEffect->Release();
    EXPECT_EQ(PfxLiveObjects(), 0u);
}

// Wind set on the effect reaches every wind module and pushes once a step.
TEST(PfxShapes, WindIsSetThroughTheEffectAndBlowsOnceAStep)
{
    XPfxEmitter* pEmitter = PfxNewEmitter(4, 0.0f);
    XPfxWindModule* pWind = PfxNew<XPfxWindModule>();
    pWind->m_fInfluence = 0.5f;
    pWind->AddRef();
    PfxAddModule(pEmitter, pWind);
    XPfxEffect* pEffect = PfxNewEffect({pEmitter});
    pEffect->SetWind(2.0f, 0.0f, -4.0f);
    EXPECT_EQ(pWind->m_Direction.x, 2.0f);
    EXPECT_EQ(pWind->m_Direction.w, 1.0f);
    pEmitter->Initialise(pEffect);
    pEmitter->m_pVel[0] = {};
    pWind->UpdateVelocity(0.0f, 0, pEmitter);
    EXPECT_EQ(pEmitter->m_pVel[0].x, 1.0f);
    EXPECT_EQ(pEmitter->m_pVel[0].z, -2.0f);
    EXPECT_EQ(pEmitter->m_pVel[0].w, 1.0f); // the life rate gains w unscaled
    pWind->Release();
    pEmitter->Release();
    pEffect->Release();
    EXPECT_EQ(PfxLiveObjects(), 0u);
}
} // namespace

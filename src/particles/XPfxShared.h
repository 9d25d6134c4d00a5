// What the point and geometry families share at run time: the effect's
// clock (start, pause, resume), its ending, the queries over its emitters,
// and the emitter operations that do not depend on how a particle turns.
// Both families keep the same member names, so one template serves both.
#pragma once

#include <algorithm>
#include <vector>

#include "particles/XPfxInternal.h"
#include "xctr/XMFImpl.h"

// The effect time of a step at traversal time t, with the pause applied;
// false when t is the time of the previous step (nothing changes then).
template <class Fx>
bool PfxEffectTime(Fx* fx, float t, float* pE)
{
    if (t == fx->m_fLastUpdateArgument)
        return false;
    float E = t - fx->m_fStartTime - fx->m_fTotalPausedTime;
    if (!fx->m_bIsPaused && fx->m_uPauseCount > 0)
    {
        fx->m_bIsPaused = true;
        fx->m_fTimePaused = E;
    }
    else if (fx->m_bIsPaused && fx->m_uPauseCount == 0)
    {
        fx->m_bIsPaused = false;
        const float p = E - fx->m_fTimePaused;
        fx->m_fTotalPausedTime += p;
        fx->m_fLastUpdateArgument += p;
        E -= p;
    }
    *pE = E;
    return true;
}

// Whether an emitter keeps its effect alive at effect time E.
template <class Em>
bool PfxKeepsAlive(const Em* e, float E)
{
    return e->m_fStartTimeDelay + e->m_fEmitterLifeSpan > E || e->m_bActive || e->m_fEmitterLifeSpan == -1.0f;
}

// The end of a step: an effect that nothing keeps alive is done, and with
// "AutoDisable" it is also reset and stops playing.
template <class Fx>
void PfxEndStep(Fx* fx, float t, float E, bool bStepped, bool bKeepAlive)
{
    if (bStepped)
    {
        fx->m_fLastEffectTime = E;
        if (!bKeepAlive)
        {
            fx->m_bActive = false;
            if (fx->m_bAutoDisable)
            {
                fx->Reset();
                fx->m_uPlaying = 0;
                fx->m_bActive = false;
            }
        }
    }
    fx->m_fLastUpdateArgument = t;
    fx->m_PrevEffectWsPosition = {fx->m_EffectWsPosition.x, fx->m_EffectWsPosition.y, fx->m_EffectWsPosition.z};
}

// The clock part of a reset.
template <class Fx>
void PfxResetClock(Fx* fx)
{
    fx->m_fTotalPausedTime = 0.0f;
    fx->m_uPauseCount = 0;
    fx->m_bActive = false;
    fx->m_bIsPaused = false;
    fx->m_fLastUpdateArgument = -0.0001f;
    fx->m_fLastEffectTime = -0.0001f;
}

template <class Fx>
uint16_t PfxResume(Fx* fx)
{
    if (fx->m_uPauseCount > 0)
        --fx->m_uPauseCount;
    return fx->m_uPauseCount;
}

// Calls fn on every emitter of the effect.
template <class Fx, class Fn>
void PfxForEmitters(const Fx* fx, Fn fn)
{
    for (uint32_t i = 0; i < fx->GetEmitterCount(); ++i)
        if (auto* e = fx->GetEmitter(i))
            fn(e);
}

template <class Fx>
int32_t PfxCountParticles(const Fx* fx)
{
    int32_t n = 0;
    PfxForEmitters(fx, [&](auto* e) { n += e->m_nLastActiveParticle + 1; });
    return n;
}

template <class Fx>
int32_t PfxCountDraws(const Fx* fx)
{
    int32_t n = 0;
    PfxForEmitters(fx, [&](auto* e) { n += e->GetDrawCount(); });
    return n;
}

// A soft stop's loop switch: every emitter stops looping, after the
// emissions were stopped by stopEmission, and once more afterwards.
template <class Fx, class Fn>
void PfxStopEmitters(Fx* fx, Fn stopEmission)
{
    PfxForEmitters(fx, [&](auto* e) {
        e->m_bLoopParticles = false;
        stopEmission(e);
    });
    PfxForEmitters(fx, [](auto* e) { e->m_bLoopParticles = false; });
}

// Pool queries of either kind of emitter (zeros past the pool).
template <class Em>
XVector3f PfxParticlePosition(const Em* e, uint32_t i)
{
    return e->m_pPos && i < e->m_uBuiltSlots ? PfxV3(e->m_pPos[i].x, e->m_pPos[i].y, e->m_pPos[i].z) : XVector3f{};
}

template <class Em>
float PfxParticleLife(const Em* e, uint32_t i)
{
    return e->m_pPos && i < e->m_uBuiltSlots ? e->m_pPos[i].w : 0.0f;
}

template <class Em>
void PfxSetWind(Em* e, float x, float y, float z)
{
    for (uint32_t i = 0; i < e->GetModuleCount(); ++i)
        if (auto* pWind = QorDynamicCast<XPfxWindModule>(e->GetModule(i)))
            pWind->m_Direction = {x, y, z, 1.0f};
}

template <class Em>
uint32_t PfxRetarget(Em* e, uint32_t uFrom, uint32_t uTo)
{
    const uint32_t uOld = e->m_uTrackParticleIDx;
    if (uOld == uFrom)
        e->m_uTrackParticleIDx = uTo;
    return uOld;
}

// Whether index i and j lie in the built pool (the move's check).
template <class Em>
bool PfxCanMove(const Em* e, int32_t nFrom, int32_t nTo)
{
    return QOR_CHECK(e->m_pPos && nTo >= 0 && nFrom >= 0 && static_cast<uint32_t>(nTo) < e->m_uBuiltSlots &&
                         static_cast<uint32_t>(nFrom) < e->m_uBuiltSlots,
                     "(toPos < GetMaxParticles()) && (fromPos < GetMaxParticles())");
}

// Particle i has died: its followers are told, and the last live particle
// takes its slot (when the one that died was the last, the slot is only
// freed).
template <class Em>
void PfxParticleDied(Em* e, int32_t i, float T)
{
    e->OnParticleDied(i, T);
    e->ReleaseTrackers(i);
    const int32_t nLast = e->GetLastActiveParticle();
    if (nLast > i)
        e->MoveParticle(nLast, i);
    else
        e->FreeSlot(i);
    e->GetLastActiveParticle();
}

// The step's checks on the pool bound.
template <class Em>
void PfxCheckBound(const Em* e)
{
    QOR_CHECK(e->m_nLastActiveParticle >= -1 && e->m_nLastActiveParticle <= static_cast<int32_t>(e->m_uMaxParticles),
              "(m_LastActiveParticle >= -1) && (m_LastActiveParticle <= (int)m_MaxParticles)");
}

// Every behaviour module of a new child replaced by its own copy; a size
// module's copy borrows its curve.
template <class Em, class C>
void PfxCopyModules(Em* pChild, QorMFMember C::*pMember)
{
    for (uint32_t m = 0; m < pChild->GetModuleCount(); ++m)
    {
        XPfxModule* pModule = pChild->GetModule(m);
        XPfxModule* pCopy = nullptr;
        if (auto* pSize = QorDynamicCast<XPfxSizeLifeModule>(pModule))
            pCopy = pSize->CloneBorrowingCurve();
        else
            pCopy = PfxCopyOf(pModule);
        if (pCopy)
        {
            QorMFSetRef(pChild, pMember, pCopy, m);
            pCopy->Release();
        }
    }
}

// The modules of a step, by the passes they take part in.
struct XPfxPassLists
{
    std::vector<XPfxModule*> scale, velocity, rotation;

    template <class Em>
    void Gather(const Em* e)
    {
        scale.clear();
        velocity.clear();
        rotation.clear();
        for (uint32_t m = 0; m < e->GetModuleCount(); ++m)
            if (XPfxModule* pModule = e->GetModule(m))
            {
                const uint32_t uPasses = pModule->GetPasses();
                if (uPasses & XPfxModule::kPassScale)
                    scale.push_back(pModule);
                if (uPasses & XPfxModule::kPassVelocity)
                    velocity.push_back(pModule);
                if (uPasses & XPfxModule::kPassRotation)
                    rotation.push_back(pModule);
            }
    }
};

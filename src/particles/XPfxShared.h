// The bodies of the family templates of XPfxFamily.h (the emitter and effect
// operations both families share) and the helpers the two emitter source
// files share. Included by those two files only, each of which instantiates
// the templates for its family.
#pragma once

#include <algorithm>
#include <vector>

#include "particles/XPfxFamily.h"
#include "particles/XPfxInternal.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_PsGeometry.h"

// ---------------------------------------------------------------------------
// Helpers

// Element i of a reference list as a T (null past the list or for an
// element of another class).
template <class T>
T* PfxElementAt(const QorMFMember& list, uint32_t i)
{
    if (i >= list.GetCount())
        return nullptr;
    return QorDynamicCast<T>(static_cast<XContainer*>(list.Elements<IXSerializable*>()[i]));
}

// Sizes a transient pool array to n elements (old contents dropped).
template <class T, class C, class D>
T* PfxSize(D* p, QorMFMember C::*pMember, uint32_t n)
{
    return QorMFGetWritableData<T>(p, pMember, nullptr, n, kResizeDiscard);
}

// The array's elements when it holds the whole pool, else null.
template <class T>
T* PfxPool(const QorMFMember& member, uint32_t n)
{
    return n > 0 && member.GetCount() >= n ? const_cast<T*>(member.Elements<T>()) : nullptr;
}

// The index count of a mesh's geometry (16- or 8-bit indices); 0 without
// indices.
inline uint32_t PfxIndexCount(XContainer* pGeometry)
{
    auto* pGeoSet = QorDynamicCast<XPsGeoSet>(pGeometry);
    XContainer* pIndices = pGeoSet ? pGeoSet->m_pIndexSet.Get() : nullptr;
    if (auto* p16 = QorDynamicCast<XIndexSet>(pIndices))
        return p16->m_Index.GetCount();
    if (auto* p8 = QorDynamicCast<XIndexSet8>(pIndices))
        return p8->m_Index.GetCount();
    return 0;
}

// A module's part of a step, for either kind of emitter.
inline void PfxEmit(XPfxModule* m, float T, XPfxEmitter* e)
{
    m->Emit(T, e);
}
inline void PfxEmit(XPfxModule* m, float T, XPfxEmitterGeom* e)
{
    m->EmitGeom(T, e);
}
inline void PfxUpdateScale(XPfxModule* m, float T, int32_t i, XPfxEmitter* e)
{
    m->UpdateScale(T, i, e);
}
inline void PfxUpdateScale(XPfxModule* m, float T, int32_t i, XPfxEmitterGeom* e)
{
    m->UpdateGeomScale(T, i, e);
}
inline void PfxUpdateVelocity(XPfxModule* m, float T, int32_t i, XPfxEmitter* e)
{
    m->UpdateVelocity(T, i, e);
}
inline void PfxUpdateVelocity(XPfxModule* m, float T, int32_t i, XPfxEmitterGeom* e)
{
    m->UpdateGeomVelocity(T, i, e);
}
inline void PfxUpdateRotation(XPfxModule* m, float T, int32_t i, XPfxEmitter* e)
{
    m->UpdateRotation(T, i, e);
}
inline void PfxUpdateRotation(XPfxModule* m, float T, int32_t i, XPfxEmitterGeom* e)
{
    m->UpdateGeomRotation(T, i, e);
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

// The step's check on the pool bound.
template <class Em>
void PfxCheckBound(const Em* e)
{
    QOR_CHECK(e->m_nLastActiveParticle >= -1 && e->m_nLastActiveParticle <= static_cast<int32_t>(e->m_uMaxParticles),
              "(m_LastActiveParticle >= -1) && (m_LastActiveParticle <= (int)m_MaxParticles)");
}

// The followed index moved from uFrom to uTo; returns the one followed
// before.
template <class Em>
uint32_t PfxRetarget(Em* e, uint32_t uFrom, uint32_t uTo)
{
    const uint32_t uOld = e->m_uTrackParticleIDx;
    if (uOld == uFrom)
        e->m_uTrackParticleIDx = uTo;
    return uOld;
}

// ---------------------------------------------------------------------------
// Child emitters of the two emission emitters

// The fixed bound on a spawner's children, whatever its data says: at most
// kPfxMaxChildEmitters, and no more than kPfxMaxChildSlots particle slots
// between them (the children copy the template's pool); at least one.
template <class Child, class Em>
uint32_t PfxChildBound(const Em* e)
{
    uint32_t uBound = kPfxMaxChildEmitters;
    if (const auto* pTemplate = QorDynamicCast<Child>(e->m_pEmittedEmissionType.Get()))
        uBound = std::min(uBound, kPfxMaxChildSlots / std::max(pTemplate->m_uMaxParticles, 1u));
    return std::max(uBound, 1u);
}

// The most children alive at once: "MaxNumEmitters", or one per particle
// slot when it is 0, never more than the fixed bound.
template <class Child, class Em>
uint32_t PfxChildCap(const Em* e)
{
    const uint32_t uAsked = e->m_uMaxNumEmitters ? e->m_uMaxNumEmitters : std::max<uint32_t>(e->m_uBuiltSlots, 1u);
    return std::min(uAsked, PfxChildBound<Child>(e));
}

// Logs, once per spawner, that the fixed bound on children held back a
// child the effect data asked for.
void PfxReportChildBound(const char* pszSpawner, bool* pbReported);

// Logs that an emitter read from an archive had its pool lowered.
void PfxReportArchivedPoolBound(const char* pszEmitter, uint32_t uAsked);

// Whether the spawner may make one more child; reports the fixed bound
// when that is what stops it.
template <class Child, class Em>
bool PfxRoomForChild(Em* e)
{
    const uint32_t uCount = e->GetTrackingCount();
    if (uCount < e->GetChildCap())
        return true;
    if (uCount >= PfxChildBound<Child>(e))
        PfxReportChildBound(e->GetClass()->GetClassName(), &e->m_bChildBoundReported);
    return false;
}

// Children on the spawner's list past the fixed bound (an archive may list
// any number) are dropped, so that no walk over the list is long.
template <class Child, class Em>
void PfxTrimChildren(Em* e)
{
    const uint32_t uBound = PfxChildBound<Child>(e);
    const uint32_t uCount = e->GetTrackingCount();
    if (uCount <= uBound)
        return;
    QorMFRemoveRefs(e, &Child::m_TrackingEmitters, uBound, uCount - uBound);
    PfxReportChildBound(e->GetClass()->GetClassName(), &e->m_bChildBoundReported);
}

// A particle was born: with "StartEmitterOnBirth" a child follows it,
// made by spawn (index, start time).
template <class Em, class Spawn>
void PfxSpawnOnBirth(Em* e, int32_t nIndex, Spawn spawn)
{
    if (e->m_bStartEmitterOnBirth && e->m_pOwnerEffect)
        spawn(nIndex, e->m_pOwnerEffect->m_fCurrentEffectTime);
}

// A particle died: without "StartEmitterOnBirth" a child starts where it
// died, following nothing.
template <class Em, class Spawn>
void PfxSpawnOnDeath(Em* e, int32_t nIndex, Spawn spawn)
{
    if (e->m_bStartEmitterOnBirth || !e->m_pOwnerEffect)
        return;
    auto* pChild = spawn(nIndex, e->m_pOwnerEffect->m_fCurrentEffectTime);
    if (!pChild)
        return;
    const auto i = static_cast<uint32_t>(nIndex);
    pChild->m_uTrackParticleIDx = 0xFFFFFFFFu;
    pChild->m_EmitterWsPosition = e->GetParticlePosition(i);
    if (e->m_pRot && i < e->m_uBuiltSlots)
        pChild->m_EmitterWsRotation = e->m_pRot[i];
}

// The fields every new child takes from its spawner: it follows particle
// nIndex from fStartTime in the spawner's effect, is initialised afresh,
// has no children of its own, and is on the spawner's list.
template <class Em>
void PfxStartChild(Em* pSpawner, Em* pChild, int32_t nIndex, float fStartTime)
{
    pChild->m_uTrackParticleIDx = static_cast<uint32_t>(nIndex);
    pChild->m_fStartTimeDelay = fStartTime;
    pChild->m_pOwnerEffect = pSpawner->m_pOwnerEffect;
    pChild->m_bIsInitialized = false;
    pChild->m_bIsChild = true;
    QorMFRemoveRefs(pChild, &Em::m_TrackingEmitters, 0, pChild->GetTrackingCount());
    QorMFAppendRef(pSpawner, &Em::m_TrackingEmitters, pChild);
}

// The first basic emission among the emitter's listed emissions and its
// index; null when there is none.
template <class Em>
XPfxBasicEmission* PfxFirstBasicEmission(const Em* e, uint32_t* pAt)
{
    for (uint32_t m = 0; m < e->GetEmissionModuleCount(); ++m)
        if (auto* pBasic = QorDynamicCast<XPfxBasicEmission>(e->GetEmissionModuleAt(m)))
        {
            *pAt = m;
            return pBasic;
        }
    return nullptr;
}

// The child's emission becomes a clone of the template's that borrows its
// curves (put in place by place (clone)); the child's life span follows
// the clone's rate curve.
template <class Em, class Place>
void PfxCloneEmission(Em* pChild, XPfxBasicEmission* pBasic, Place place)
{
    XPfxBasicEmission* pClone = pBasic->CloneForChild();
    if (!pClone)
        return;
    place(pClone);
    pChild->m_fEmitterLifeSpan = pClone->ChildLifeSpan(pChild->m_fEmitterLifeSpan);
    pClone->Release();
}

// Every behaviour module of a new child replaced by its own copy; a size
// module's copy borrows its curve.
template <class Em>
void PfxCopyModules(Em* pChild)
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
            QorMFSetRef(pChild, &Em::m_Modules, pCopy, m);
            pCopy->Release();
        }
    }
}

// ---------------------------------------------------------------------------
// Emitter operations

template <class Self, class Base>
HRESULT XPfxEmitterOps<Self, Base>::Read(IXObjectInputStream* pStream)
{
    const HRESULT hr = Base::Read(pStream);
    Self& e = self();
    // A value above kPfxMaxPoolSize builds no pool and is left as it is.
    if (XSUCCEEDED(hr) && e.m_uMaxParticles > kPfxMaxArchivedPoolSize && e.m_uMaxParticles <= kPfxMaxPoolSize)
    {
        PfxReportArchivedPoolBound(e.GetClass()->GetClassName(), e.m_uMaxParticles);
        e.m_uMaxParticles = kPfxMaxArchivedPoolSize;
    }
    return hr;
}

template <class Self, class Base>
XPfxModule* XPfxEmitterOps<Self, Base>::GetEmissionModuleAt(uint32_t i) const
{
    return PfxElementAt<XPfxModule>(self().m_EmissionModules, i);
}

template <class Self, class Base>
XPfxModule* XPfxEmitterOps<Self, Base>::GetModule(uint32_t i) const
{
    return PfxElementAt<XPfxModule>(self().m_Modules, i);
}

template <class Self, class Base>
Self* XPfxEmitterOps<Self, Base>::GetTracking(uint32_t i) const
{
    return PfxElementAt<Self>(self().m_TrackingEmitters, i);
}

template <class Self, class Base>
template <class Fn>
void XPfxEmitterOps<Self, Base>::ForEmissionModules(Fn fn) const
{
    if constexpr (requires { self().m_pEmissionModule; })
        if (auto* pEmission = QorDynamicCast<XPfxModule>(self().m_pEmissionModule.Get()))
            fn(pEmission);
    for (uint32_t i = 0; i < GetEmissionModuleCount(); ++i)
        if (XPfxModule* pModule = GetEmissionModuleAt(i))
            fn(pModule);
}

template <class Self, class Base>
template <class Fn>
void XPfxEmitterOps<Self, Base>::ForModules(Fn fn) const
{
    for (uint32_t i = 0; i < GetModuleCount(); ++i)
        if (XPfxModule* pModule = GetModule(i))
            fn(pModule);
}

template <class Self, class Base>
template <class Fn>
void XPfxEmitterOps<Self, Base>::ForFollowers(Fn fn)
{
    for (uint32_t k = 0; k < GetTrackingCount(); ++k)
        if (Self* pChild = GetTracking(k))
            if (pChild->IsFollowing(&self()))
                fn(pChild);
}

template <class Self, class Base>
int32_t XPfxEmitterOps<Self, Base>::GetLastActiveParticle()
{
    Self& e = self();
    if (!e.m_pPos)
        e.CacheArrays();
    while (e.m_nLastActiveParticle >= 0 && e.m_pPos && !PfxAlive(e.m_pPos[e.m_nLastActiveParticle].w))
        --e.m_nLastActiveParticle;
    QOR_CHECK(e.m_nLastActiveParticle >= -1 && e.m_nLastActiveParticle <= static_cast<int32_t>(e.m_uMaxParticles),
              "(m_LastActiveParticle >= -1) && (m_LastActiveParticle <= (int) m_MaxParticles)");
    return e.m_nLastActiveParticle;
}

template <class Self, class Base>
int32_t XPfxEmitterOps<Self, Base>::FindFreeParticle()
{
    const int32_t nStart = GetLastActiveParticle() + 1;
    const Self& e = self();
    if (!e.m_pPos)
        return -1;
    const int32_t nPool = static_cast<int32_t>(e.m_uBuiltSlots);
    for (int32_t i = nStart; i < nPool; ++i)
        if (!PfxAlive(e.m_pPos[i].w))
            return i;
    return -1;
}

template <class Self, class Base>
int32_t XPfxEmitterOps<Self, Base>::FindParticleById(uint32_t uId) const
{
    const Self& e = self();
    for (int32_t i = 0; i <= e.m_nLastActiveParticle && e.m_pIds; ++i)
        if (e.m_pIds[i] == uId)
            return i;
    return -1;
}

template <class Self, class Base>
void XPfxEmitterOps<Self, Base>::MoveParticle(int32_t nFrom, int32_t nTo)
{
    if (nFrom == -1 || nFrom == nTo)
        return;
    Self& e = self();
    if (!QOR_CHECK(e.m_pPos && nTo >= 0 && nFrom >= 0 && static_cast<uint32_t>(nTo) < e.m_uBuiltSlots &&
                       static_cast<uint32_t>(nFrom) < e.m_uBuiltSlots,
                   "(toPos < GetMaxParticles()) && (fromPos < GetMaxParticles())"))
        return;
    ForFollowers([&](Self* pChild) {
        pChild->RetargetTrackedParticle(static_cast<uint32_t>(nFrom), static_cast<uint32_t>(nTo));
    });
    e.CopyOtherArrays(nFrom, nTo);
    e.m_pPos[nTo] = e.m_pPos[nFrom];
    e.m_pScale[nTo] = e.m_pScale[nFrom];
    e.m_pRot[nTo] = e.m_pRot[nFrom];
    e.m_pIds[nTo] = e.m_pIds[nFrom];
    e.FreeSlot(nFrom);
}

template <class Self, class Base>
XVector3f XPfxEmitterOps<Self, Base>::GetParticlePosition(uint32_t i) const
{
    const Self& e = self();
    return e.m_pPos && i < e.m_uBuiltSlots ? PfxV3(e.m_pPos[i].x, e.m_pPos[i].y, e.m_pPos[i].z) : XVector3f{};
}

template <class Self, class Base>
XVector3f XPfxEmitterOps<Self, Base>::GetParticleRotation(uint32_t i) const
{
    const Self& e = self();
    return e.m_pPos && i < e.m_uBuiltSlots ? PfxV3(e.m_pRot[i].x, e.m_pRot[i].y, e.m_pRot[i].z) : XVector3f{};
}

template <class Self, class Base>
float XPfxEmitterOps<Self, Base>::GetParticleLife(uint32_t i) const
{
    const Self& e = self();
    return e.m_pPos && i < e.m_uBuiltSlots ? e.m_pPos[i].w : 0.0f;
}

template <class Self, class Base>
int32_t XPfxEmitterOps<Self, Base>::GetDrawCount()
{
    const Self& e = self();
    if (!e.m_bEnabled)
        return 0;
    const int32_t nLive = e.m_nLastActiveParticle + 1;
    if (!e.m_bDrawAsMesh)
        return nLive;
    return nLive * static_cast<int32_t>(PfxIndexCount(e.GetMeshGeometry()));
}

template <class Self, class Base>
void XPfxEmitterOps<Self, Base>::SetWind(float x, float y, float z)
{
    ForModules([&](XPfxModule* pModule) {
        if (auto* pWind = QorDynamicCast<XPfxWindModule>(pModule))
            pWind->m_Direction = {x, y, z, 1.0f};
    });
}

template <class Self, class Base>
void XPfxEmitterOps<Self, Base>::ReleaseTrackers(int32_t i)
{
    ForFollowers([&](Self* pChild) {
        if (pChild->m_uTrackParticleIDx == static_cast<uint32_t>(i))
        {
            pChild->m_uTrackParticleIDx = 0xFFFFFFFFu;
            pChild->m_bEmissionStopped = true;
            pChild->m_bLoopParticles = false;
        }
    });
}

template <class Self, class Base>
template <class SizeArrays>
void XPfxEmitterOps<Self, Base>::BuildPool(bool bEnabledOnly, SizeArrays sizeArrays)
{
    Self& e = self();
    e.m_fEmitterFirstEmit = -1.0f;
    e.m_bLoopParticles = e.m_bParticlesLoop;
    e.m_uPoolSize = e.m_uMaxParticles;
    e.m_bScaleVelocityOverridden = false;
    e.m_nLastActiveParticle = -1;
    e.m_uBuiltSlots = 0;
    const uint32_t n = e.m_uMaxParticles;
    if (n >= 1 && n <= kPfxMaxPoolSize)
    {
        ForModules([&](XPfxModule* pModule) {
            if (pModule->m_bOverrideScaleVelocity && (!bEnabledOnly || pModule->m_bEnabled))
                e.m_bScaleVelocityOverridden = true;
        });
        const bool bOk = sizeArrays(n);
        if (uint16_t* pIndexs = PfxSize<uint16_t>(&e, &Self::m_Indexs, 4))
            for (uint16_t k = 0; k < 4; ++k)
                pIndexs[k] = k;
        e.m_uBuiltSlots = bOk ? n : 0;
    }
    e.CacheArrays();
}

template <class Self, class Base>
void XPfxEmitterOps<Self, Base>::FinishInitialise()
{
    ForEmissionModules([](XPfxModule* pModule) { pModule->ModuleInitialise(); });
    ForModules([](XPfxModule* pModule) { pModule->ModuleInitialise(); });
    Self& e = self();
    e.m_uLastEmittedParticleID = 0;
    e.m_bIsInitialized = true;
    e.Reset();
}

template <class Self, class Base>
void XPfxEmitterOps<Self, Base>::RewindPool()
{
    Self& e = self();
    e.m_fLastUpdateTime = -0.0001f;
    e.m_fEmitterFirstEmit = -1.0f;
    e.m_bLoopParticles = e.m_bParticlesLoop;
    e.m_uLastEmittedParticleID = 0;
    e.m_nLastActiveParticle = -1;
    e.m_nPeakParticleCount = 0;
    e.m_bActive = false;
    e.m_bEmissionStopped = false;
    e.CacheArrays();
}

template <class Self, class Base>
void XPfxEmitterOps<Self, Base>::ResetModules(bool bEnabledOnly)
{
    Self& e = self();
    e.m_bScaleVelocityOverridden = e.m_bRotationalVelocityOverridden = false;
    ForModules([&](XPfxModule* pModule) {
        pModule->ModuleReset();
        if (bEnabledOnly && !pModule->m_bEnabled)
            return;
        e.m_bScaleVelocityOverridden = e.m_bScaleVelocityOverridden || pModule->m_bOverrideScaleVelocity;
        e.m_bRotationalVelocityOverridden = e.m_bRotationalVelocityOverridden || pModule->m_bOverrideRotationalVelocity;
    });
}

template <class Self, class Base>
template <class Step>
bool XPfxEmitterOps<Self, Base>::StepPool(float fTime)
{
    Self& e = self();
    if (!e.m_bEnabled || !e.m_pOwnerEffect || !e.m_pOwnerEffect->m_uPlaying)
        return false;
    const float T = fTime - e.m_fStartTimeDelay;
    const float L = e.m_fEmitterLifeSpan;
    const float dt = std::max(std::min(T - e.m_fLastUpdateTime, 0.1f), 0.0f);
    e.CacheArrays();
    e.m_uPrevLastActiveParticle = static_cast<uint32_t>(e.m_nLastActiveParticle);

    if (!e.m_bEmissionStopped && (L == -1.0f || T < L))
        ForEmissionModules([&](XPfxModule* pModule) { PfxEmit(pModule, T, &e); });

    // The behaviour modules of this step by pass, looked up once (the
    // steps run one at a time, on the traversal's thread).
    static XPfxPassLists s_Passes;
    s_Passes.Gather(&e);
    const Step step(e, dt);
    for (int32_t i = 0; e.m_pPos && i <= e.m_nLastActiveParticle; ++i)
    {
        for (XPfxModule* pModule : s_Passes.scale)
            PfxUpdateScale(pModule, T, i, &e);
        step.Scale(i);
    }
    for (int32_t i = 0; e.m_pPos && i <= e.m_nLastActiveParticle; ++i)
    {
        step.Move(i, [&] {
            for (XPfxModule* pModule : s_Passes.velocity)
                PfxUpdateVelocity(pModule, T, i, &e);
        });
        if (e.m_pPos[i].w > 1.0f)
        {
            // The particle died: its followers are told, and the last live
            // particle takes its slot (when the one that died was the
            // last, the slot is only freed).
            e.OnParticleDied(i, T);
            ReleaseTrackers(i);
            const int32_t nLast = GetLastActiveParticle();
            if (nLast > i)
                MoveParticle(nLast, i);
            else
                e.FreeSlot(i);
            GetLastActiveParticle();
        }
    }
    for (int32_t i = 0; e.m_pPos && i <= e.m_nLastActiveParticle; ++i)
    {
        for (XPfxModule* pModule : s_Passes.rotation)
            PfxUpdateRotation(pModule, T, i, &e);
        step.Turn(i);
    }
    PfxCheckBound(&e);
    if (step.Retire(T, L))
        return false;
    if (T > L && L != -1.0f && e.m_nLastActiveParticle == -1)
        e.m_bActive = false;
    PfxCheckBound(&e);
    e.m_fLastUpdateTime = T;
    return true;
}

// ---------------------------------------------------------------------------
// Effect operations

template <class Self, class Emitter>
Emitter* XPfxEffectOps<Self, Emitter>::GetEmitter(uint32_t i) const
{
    return PfxElementAt<Emitter>(self().m_Emitters, i);
}

template <class Self, class Emitter>
template <class Fn>
void XPfxEffectOps<Self, Emitter>::ForEmitters(Fn fn) const
{
    for (uint32_t i = 0; i < GetEmitterCount(); ++i)
        if (Emitter* e = GetEmitter(i))
            fn(e);
}

template <class Self, class Emitter>
int32_t XPfxEffectOps<Self, Emitter>::CountParticles() const
{
    int32_t n = 0;
    ForEmitters([&](Emitter* e) { n += e->m_nLastActiveParticle + 1; });
    return n;
}

template <class Self, class Emitter>
int32_t XPfxEffectOps<Self, Emitter>::GetDrawCount() const
{
    int32_t n = 0;
    ForEmitters([&](Emitter* e) { n += e->GetDrawCount(); });
    return n;
}

template <class Self, class Emitter>
void XPfxEffectOps<Self, Emitter>::SetWind(float x, float y, float z)
{
    ForEmitters([&](Emitter* e) { e->SetWind(x, y, z); });
}

template <class Self, class Emitter>
uint16_t XPfxEffectOps<Self, Emitter>::Resume()
{
    Self& fx = self();
    if (fx.m_uPauseCount > 0)
        --fx.m_uPauseCount;
    return fx.m_uPauseCount;
}

template <class Self, class Emitter>
void XPfxEffectOps<Self, Emitter>::Stop()
{
    Self& fx = self();
    fx.Reset();
    fx.m_uPlaying = 0;
    fx.m_bActive = false;
}

template <class Self, class Emitter>
void XPfxEffectOps<Self, Emitter>::ResetEmitters()
{
    ForEmitters([](Emitter* e) { e->Reset(); });
}

template <class Self, class Emitter>
void XPfxEffectOps<Self, Emitter>::ResetClock()
{
    Self& fx = self();
    fx.m_fTotalPausedTime = 0.0f;
    fx.m_uPauseCount = 0;
    fx.m_bActive = false;
    fx.m_bIsPaused = false;
    m_fLastUpdateArgument = -0.0001f;
    m_fLastEffectTime = -0.0001f;
}

template <class Self, class Emitter>
void XPfxEffectOps<Self, Emitter>::Start()
{
    Self& fx = self();
    fx.m_uPlaying = 1;
    fx.m_bStartNow = true;
    fx.m_bActive = true;
}

template <class Self, class Emitter>
template <class Fn>
void XPfxEffectOps<Self, Emitter>::StopEmittersWith(Fn stopEmission)
{
    ForEmitters([&](Emitter* e) {
        e->m_bLoopParticles = false;
        stopEmission(e);
    });
    ForEmitters([](Emitter* e) { e->m_bLoopParticles = false; });
}

template <class Self, class Emitter>
template <class Pose>
bool XPfxEffectOps<Self, Emitter>::StepEmitters(float t, Pose pose)
{
    Self& fx = self();
    if (!fx.m_bInitialized)
        fx.BindEmitters();
    const bool bStart = fx.m_bStartNow;
    if (bStart)
    {
        fx.m_fStartTime = t;
        fx.m_bStartNow = false;
        fx.m_bActive = true;
    }
    if (t == m_fLastUpdateArgument)
        return false;

    // The effect time, with the pause applied.
    float E = t - fx.m_fStartTime - fx.m_fTotalPausedTime;
    if (!fx.m_bIsPaused && fx.m_uPauseCount > 0)
    {
        fx.m_bIsPaused = true;
        fx.m_fTimePaused = E;
    }
    else if (fx.m_bIsPaused && fx.m_uPauseCount == 0)
    {
        fx.m_bIsPaused = false;
        const float p = E - fx.m_fTimePaused;
        fx.m_fTotalPausedTime += p;
        m_fLastUpdateArgument += p;
        E -= p;
    }

    const float fInterval = E - m_fLastEffectTime;
    bool bKeepAlive = false;
    if (!fx.m_bIsPaused)
    {
        fx.m_fCurrentEffectTime = E;
        m_bStepping = true;
        for (uint32_t n = GetEmitterCount(); n-- > 0;)
        {
            Emitter* e = GetEmitter(n);
            if (!e)
                continue;
            e->AddRef();
            if (!e->m_bIsInitialized)
                e->Initialise(&fx);
            pose(e, fInterval, bStart);
            e->Update(E);
            bKeepAlive = bKeepAlive || e->m_fStartTimeDelay + e->m_fEmitterLifeSpan > E || e->m_bActive ||
                         e->m_fEmitterLifeSpan == -1.0f;
            e->Release();
        }
        m_bStepping = false;
        fx.FlushNewEmitters();

        // The end: an effect that nothing keeps alive is done, and with
        // "AutoDisable" it is also reset and stops playing.
        m_fLastEffectTime = E;
        if (!bKeepAlive)
        {
            fx.m_bActive = false;
            if (fx.m_bAutoDisable)
            {
                fx.Reset();
                fx.m_uPlaying = 0;
                fx.m_bActive = false;
            }
        }
    }
    m_fLastUpdateArgument = t;
    m_PrevEffectWsPosition = {fx.m_EffectWsPosition.x, fx.m_EffectWsPosition.y, fx.m_EffectWsPosition.z};
    return true;
}

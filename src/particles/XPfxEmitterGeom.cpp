// Geometry emitters, their pooled child emitters and the geometry effect
// at run time.
#include "particles/XPfxEmitterGeom.h"

#include <algorithm>

#include "particles/XPfxShared.h"
#include "xctr/XContainerDeclImpl.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_PsGeometry.h"

QOR_DEFINE_CONTAINER(PFX_XPFXEMITTERGEOM, &g_XPfxUnit)
QOR_DEFINE_CONTAINER(PFX_XPFXEMISSIONEMITTERGEOM, &g_XPfxUnit)
QOR_DEFINE_CONTAINER(PFX_XPFXPARTICLEEFFECT, &g_XPfxUnit)

namespace
{
constexpr XQuat c_Identity = {0.0f, 0.0f, 0.0f, 1.0f};

template <class T>
T* ElementAt(const QorMFMember& list, uint32_t i)
{
    if (i >= list.GetCount())
        return nullptr;
    return QorDynamicCast<T>(static_cast<XContainer*>(list.Elements<IXSerializable*>()[i]));
}

template <class T>
T* Pool(const QorMFMember& member, uint32_t n)
{
    return n > 0 && member.GetCount() >= n ? const_cast<T*>(member.Elements<T>()) : nullptr;
}

template <class T, class C, class D>
T* Size(D* p, QorMFMember C::*pMember, uint32_t n)
{
    return QorMFGetWritableData<T>(p, pMember, nullptr, n, kResizeDiscard);
}

void Add4(XCoord4f& a, const XCoord4f& b, float s)
{
    a.x += b.x * s;
    a.y += b.y * s;
    a.z += b.z * s;
    a.w += b.w * s;
}
} // namespace

// ---------------------------------------------------------------------------
// Geometry emitter

XPfxModule* XPfxEmitterGeom::GetModule(uint32_t i) const
{
    return ElementAt<XPfxModule>(m_Modules, i);
}

XPfxModule* XPfxEmitterGeom::GetEmissionModuleAt(uint32_t i) const
{
    return ElementAt<XPfxModule>(m_EmissionModules, i);
}

XPfxEmitterGeom* XPfxEmitterGeom::GetTracking(uint32_t i) const
{
    return ElementAt<XPfxEmitterGeom>(m_TrackingEmitters, i);
}

void XPfxEmitterGeom::CacheArrays()
{
    const uint32_t n = m_uBuiltSlots;
    m_pPos = Pool<XCoord4f>(m_Positions, n);
    m_pScale = Pool<XCoord4f>(m_Scales, n);
    m_pRot = Pool<XQuat>(m_Rotations, n);
    m_pUser = Pool<XCoord4f>(m_UserData, n);
    m_pVel = Pool<XCoord4f>(m_PositionalVelocitys, n);
    m_pRotVel = Pool<XQuat>(m_RotationalVelocitys, n);
    m_pScaleVel = Pool<XCoord4f>(m_ScaleVelocitys, n);
    m_pIds = Pool<uint32_t>(m_ParticleIDs, n);
    if (!m_pScale || !m_pRot || !m_pUser || !m_pVel || !m_pRotVel || !m_pScaleVel || !m_pIds)
        m_pPos = nullptr;
}

void XPfxEmitterGeom::Initialise(XPfxParticleEffect* pEffect)
{
    PfxSeedOnce(PfxGeomRandom());
    m_fEmitterFirstEmit = -1.0f;
    m_bLoopParticles = m_bParticlesLoop;
    m_pOwnerEffect = pEffect;
    m_bScaleVelocityOverridden = false;
    m_nLastActiveParticle = -1;
    m_uPoolSize = m_uMaxParticles;
    m_uBuiltSlots = 0;
    const uint32_t n = m_uMaxParticles;
    if (n >= 1 && n <= kPfxMaxPoolSize)
    {
        for (uint32_t i = 0; i < GetModuleCount(); ++i)
            if (XPfxModule* pModule = GetModule(i))
                m_bScaleVelocityOverridden =
                    m_bScaleVelocityOverridden || (pModule->m_bOverrideScaleVelocity && pModule->m_bEnabled);
        const bool bOk = Size<XCoord4f>(this, &XPfxEmitterGeom::m_Positions, n) &&
                         Size<XCoord4f>(this, &XPfxEmitterGeom::m_Scales, n) &&
                         Size<XQuat>(this, &XPfxEmitterGeom::m_Rotations, n) &&
                         Size<XCoord4f>(this, &XPfxEmitterGeom::m_PositionalVelocitys, n) &&
                         Size<XQuat>(this, &XPfxEmitterGeom::m_RotationalVelocitys, n) &&
                         Size<XCoord4f>(this, &XPfxEmitterGeom::m_ScaleVelocitys, n) &&
                         Size<XCoord4f>(this, &XPfxEmitterGeom::m_UserData, n) &&
                         Size<uint32_t>(this, &XPfxEmitterGeom::m_ParticleIDs, n);
        if (uint16_t* pIndexs = Size<uint16_t>(this, &XPfxEmitterGeom::m_Indexs, 4))
            for (uint16_t k = 0; k < 4; ++k)
                pIndexs[k] = k;
        m_uBuiltSlots = bOk ? n : 0;
    }
    CacheArrays();
    // A new pool starts from zeros; a reset leaves the user data as it is.
    for (uint32_t i = 0; m_pPos && i < m_uBuiltSlots; ++i)
        m_pUser[i] = {};
    for (uint32_t i = 0; i < GetEmissionModuleCount(); ++i)
        if (XPfxModule* pModule = GetEmissionModuleAt(i))
            pModule->ModuleInitialise();
    for (uint32_t i = 0; i < GetModuleCount(); ++i)
        if (XPfxModule* pModule = GetModule(i))
            pModule->ModuleInitialise();
    m_uLastEmittedParticleID = 0;
    m_bIsInitialized = true;
    Reset();
}

void XPfxEmitterGeom::Reset()
{
    if (!m_bIsInitialized)
        return;
    m_fLastUpdateTime = -0.0001f;
    m_bLoopParticles = m_bParticlesLoop;
    m_fEmitterFirstEmit = -1.0f;
    m_uLastEmittedParticleID = 0;
    m_nLastActiveParticle = -1;
    m_nPeakParticleCount = 0;
    m_bActive = false;
    m_bEmissionStopped = false;
    CacheArrays();
    for (uint32_t i = 0; m_pPos && i < m_uBuiltSlots; ++i)
    {
        m_pPos[i] = {0.0f, 0.0f, 0.0f, kPfxFreeLife};
        m_pScale[i] = {};
        m_pRot[i] = c_Identity;
        m_pVel[i] = {};
        m_pRotVel[i] = c_Identity;
        m_pScaleVel[i] = {};
        m_pIds[i] = 0;
    }
    m_bScaleVelocityOverridden = m_bRotationalVelocityOverridden = false;
    for (uint32_t i = 0; i < GetModuleCount(); ++i)
        if (XPfxModule* pModule = GetModule(i))
        {
            pModule->ModuleReset();
            if (pModule->m_bEnabled)
            {
                m_bScaleVelocityOverridden = m_bScaleVelocityOverridden || pModule->m_bOverrideScaleVelocity;
                m_bRotationalVelocityOverridden =
                    m_bRotationalVelocityOverridden || pModule->m_bOverrideRotationalVelocity;
            }
        }
    for (uint32_t i = 0; i < GetEmissionModuleCount(); ++i)
        if (XPfxModule* pModule = GetEmissionModuleAt(i))
            pModule->ModuleReset();
}

void XPfxEmitterGeom::Update(float fTime)
{
    if (!m_bEnabled || !m_pOwnerEffect || !m_pOwnerEffect->m_uPlaying)
        return;
    const float T = fTime - m_fStartTimeDelay;
    const float L = m_fEmitterLifeSpan;
    const float dt = std::max(std::min(T - m_fLastUpdateTime, 0.1f), 0.0f);
    CacheArrays();
    m_uPrevLastActiveParticle = static_cast<uint32_t>(m_nLastActiveParticle);
    for (uint32_t m = 0; !m_bEmissionStopped && m < GetEmissionModuleCount(); ++m)
        if (XPfxModule* pModule = GetEmissionModuleAt(m))
            if (L == -1.0f || T < L)
                pModule->EmitGeom(T, this);

    static XPfxPassLists s_Passes;
    s_Passes.Gather(this);
    for (int32_t i = 0; m_pPos && i <= m_nLastActiveParticle; ++i)
    {
        for (XPfxModule* pModule : s_Passes.scale)
            pModule->UpdateGeomScale(T, i, this);
        Add4(m_pScale[i], m_pScaleVel[i], dt);
    }
    for (int32_t i = 0; m_pPos && i <= m_nLastActiveParticle; ++i)
    {
        XCoord4f& pos = m_pPos[i];
        Add4(pos, m_pVel[i], dt);
        if (m_bLoopParticles && pos.w > m_fParticlesLoopEndAge)
            pos.w = m_fParticlesLoopStartAge;
        for (XPfxModule* pModule : s_Passes.velocity)
            pModule->UpdateGeomVelocity(T, i, this);
        if (pos.w > 1.0f)
            PfxParticleDied(this, i, T);
    }
    for (int32_t i = 0; m_pPos && i <= m_nLastActiveParticle; ++i)
    {
        for (XPfxModule* pModule : s_Passes.rotation)
            pModule->UpdateGeomRotation(T, i, this);
        if (dt != 0.0f)
        {
            // The rotational velocity is a turn per tenth of a second.
            XQuat turned;
            XQuat::Multiply(turned, m_pRot[i], PfxPartOf(m_pRotVel[i], 10.0f * dt));
            m_pRot[i] = turned;
        }
    }
    PfxCheckBound(this);
    if (T > L && L != -1.0f && m_nLastActiveParticle == -1)
        m_bActive = false;
    // A child that has finished is free for the next particle.
    if (m_bIsChild && m_pTrackedEmitter && m_nLastActiveParticle == -1 && (m_bEmissionStopped || (L != -1.0f && T > L)))
        m_pTrackedEmitter = nullptr;
    PfxCheckBound(this);
    m_fLastUpdateTime = T;
}

void XPfxEmitterGeom::ReleaseTrackers(int32_t i)
{
    for (uint32_t k = 0; k < GetTrackingCount(); ++k)
        if (XPfxEmitterGeom* pChild = GetTracking(k))
            if (pChild->m_pTrackedEmitter == this && pChild->m_uTrackParticleIDx == static_cast<uint32_t>(i))
            {
                pChild->m_uTrackParticleIDx = 0xFFFFFFFFu;
                pChild->m_bEmissionStopped = true;
                pChild->m_bLoopParticles = false;
            }
}

int32_t XPfxEmitterGeom::GetLastActiveParticle()
{
    return PfxLastActive(this);
}

int32_t XPfxEmitterGeom::FindFreeParticle()
{
    return PfxFindFree(this);
}

int32_t XPfxEmitterGeom::FindParticleById(uint32_t uId) const
{
    return PfxFindById(this, uId);
}

void XPfxEmitterGeom::FreeSlot(int32_t i)
{
    m_pScale[i] = {};
    m_pPos[i] = {0.0f, 0.0f, 0.0f, kPfxFreeLife};
    m_pRot[i] = c_Identity;
    m_pIds[i] = 0;
    m_pUser[i] = {};
}

void XPfxEmitterGeom::MoveParticle(int32_t nFrom, int32_t nTo)
{
    if (nFrom == -1 || nFrom == nTo)
        return;
    if (!PfxCanMove(this, nFrom, nTo))
        return;
    for (uint32_t k = 0; k < GetTrackingCount(); ++k)
        if (XPfxEmitterGeom* pChild = GetTracking(k))
            if (pChild->m_pTrackedEmitter == this)
                pChild->RetargetTrackedParticle(static_cast<uint32_t>(nFrom), static_cast<uint32_t>(nTo));
    m_pVel[nTo] = m_pVel[nFrom];
    m_pRotVel[nTo] = m_pRotVel[nFrom];
    m_pScaleVel[nTo] = m_pScaleVel[nFrom];
    m_pPos[nTo] = m_pPos[nFrom];
    m_pScale[nTo] = m_pScale[nFrom];
    m_pRot[nTo] = m_pRot[nFrom];
    m_pUser[nTo] = m_pUser[nFrom];
    m_pIds[nTo] = m_pIds[nFrom];
    FreeSlot(nFrom);
}

uint32_t XPfxEmitterGeom::RetargetTrackedParticle(uint32_t uFrom, uint32_t uTo)
{
    return PfxRetarget(this, uFrom, uTo);
}

XVector3f XPfxEmitterGeom::GetParticlePosition(uint32_t i) const
{
    return PfxParticlePosition(this, i);
}

XVector3f XPfxEmitterGeom::GetParticleRotation(uint32_t i) const
{
    return m_pPos && i < m_uBuiltSlots ? PfxV3(m_pRot[i].x, m_pRot[i].y, m_pRot[i].z) : XVector3f{};
}

float XPfxEmitterGeom::GetParticleLife(uint32_t i) const
{
    return PfxParticleLife(this, i);
}

XVector3f XPfxEmitterGeom::GetParticleVelocity(uint32_t i) const
{
    if (!m_pPos || i >= m_uBuiltSlots)
        return XVector3f{};
    XVector3f v = {m_pVel[i].x, m_pVel[i].y, m_pVel[i].z};
    for (uint32_t m = 0; m < GetModuleCount(); ++m)
        if (QorDynamicCast<XPfxFollowEmitterModule>(GetModule(m)))
        {
            v = {v.x + m_EmitterVelocity.x, v.y + m_EmitterVelocity.y, v.z + m_EmitterVelocity.z};
            break;
        }
    return v;
}

int32_t XPfxEmitterGeom::GetDrawCount()
{
    if (!m_bEnabled)
        return 0;
    const int32_t nLive = m_nLastActiveParticle + 1;
    if (!m_bDrawAsMesh)
        return nLive;
    auto* pGeoSet = QorDynamicCast<XPsGeoSet>(m_pMeshGeoSet.Get());
    XContainer* pIndices = pGeoSet ? pGeoSet->m_pIndexSet.Get() : nullptr;
    uint32_t nIndices = 0;
    if (auto* p16 = QorDynamicCast<XIndexSet>(pIndices))
        nIndices = p16->m_Index.GetCount();
    else if (auto* p8 = QorDynamicCast<XIndexSet8>(pIndices))
        nIndices = p8->m_Index.GetCount();
    return nLive * static_cast<int32_t>(nIndices);
}

void XPfxEmitterGeom::SetWind(float x, float y, float z)
{
    PfxSetWind(this, x, y, z);
}

void XPfxEmitterGeom::SetWorldTransform(const XVector3f& position, const XQuat& rotation)
{
    m_EmitterWsPosition = {position.x + m_EmitterPosition.x, position.y + m_EmitterPosition.y,
                           position.z + m_EmitterPosition.z};
    XQuat::Multiply(m_EmitterWsRotation, m_EmitterRotationQuat, rotation);
}

// ---------------------------------------------------------------------------
// Geometry emission emitter

void XPfxEmissionEmitterGeom::Initialise(XPfxParticleEffect* pEffect)
{
    XPfxEmitterGeom::Initialise(pEffect);
}

void XPfxEmissionEmitterGeom::Reset()
{
    XPfxEmitterGeom::Reset();
    for (uint32_t k = 0; k < GetTrackingCount(); ++k)
        if (XPfxEmitterGeom* pChild = GetTracking(k))
        {
            pChild->Reset();
            pChild->m_pTrackedEmitter = nullptr;
        }
}

void XPfxEmissionEmitterGeom::OnParticleBorn(int32_t nIndex, float)
{
    if (m_bStartEmitterOnBirth && m_pOwnerEffect)
        SpawnChild(nIndex, m_pOwnerEffect->m_fCurrentEffectTime);
}

void XPfxEmissionEmitterGeom::OnParticleDied(int32_t nIndex, float)
{
    if (m_bStartEmitterOnBirth || !m_pOwnerEffect)
        return;
    XPfxEmitterGeom* pChild = SpawnChild(nIndex, m_pOwnerEffect->m_fCurrentEffectTime);
    if (!pChild)
        return;
    pChild->m_uTrackParticleIDx = 0xFFFFFFFFu;
    pChild->m_EmitterWsPosition = GetParticlePosition(static_cast<uint32_t>(nIndex));
    if (m_pPos && static_cast<uint32_t>(nIndex) < m_uBuiltSlots)
        pChild->m_EmitterWsRotation = m_pRot[nIndex];
}

uint32_t XPfxEmissionEmitterGeom::GetChildCap() const
{
    return m_uMaxNumEmitters ? m_uMaxNumEmitters : std::max<uint32_t>(m_uBuiltSlots, 1u);
}

XPfxEmitterGeom* XPfxEmissionEmitterGeom::SpawnChild(int32_t nIndex, float fStartTime)
{
    auto* pTemplate = QorDynamicCast<XPfxEmitterGeom>(m_pEmittedEmissionType.Get());
    if (!pTemplate || pTemplate == this || !m_pOwnerEffect)
        return nullptr;
    // A free child with nothing left to draw is reused.
    for (uint32_t k = 0; k < GetTrackingCount(); ++k)
    {
        XPfxEmitterGeom* pChild = GetTracking(k);
        if (!pChild || pChild->m_pTrackedEmitter || pChild->m_nLastActiveParticle != -1)
            continue;
        pChild->Reset();
        pChild->m_bEmissionStopped = false;
        pChild->m_bIsChild = true;
        pChild->m_uTrackParticleIDx = static_cast<uint32_t>(nIndex);
        pChild->m_fStartTimeDelay = fStartTime;
        pChild->m_pTrackedEmitter = this;
        for (uint32_t m = 0; m < pChild->GetEmissionModuleCount(); ++m)
            if (XPfxModule* pModule = pChild->GetEmissionModuleAt(m))
                pModule->ModuleInitialise();
        return pChild;
    }
    if (GetTrackingCount() >= GetChildCap())
        return nullptr;
    XPfxEmitterGeom* pChild = PfxCopyOf(pTemplate);
    XPsShape* pShape = QorCreateInstance<XPsShape>();
    if (!pChild || !pShape)
    {
        if (pChild)
            pChild->Release();
        return nullptr;
    }
    pShape->AddRef();
    pChild->m_uTrackParticleIDx = static_cast<uint32_t>(nIndex);
    pChild->m_pTrackedEmitter = this;
    pChild->m_fStartTimeDelay = fStartTime;
    pChild->m_pOwnerEffect = m_pOwnerEffect;
    pChild->m_bIsInitialized = false;
    pChild->m_bIsChild = true;
    QorMFRemoveRefs(pChild, &XPfxEmitterGeom::m_TrackingEmitters, 0, pChild->GetTrackingCount());
    pShape->m_pShader.Set(m_pEmittedEmissionShader.Get());
    pShape->m_pGeometry.Set(pChild);
    pShape->m_uPassTag = m_uEmittedEmissionPassTag;
    QorMFAppendRef(this, &XPfxEmitterGeom::m_TrackingEmitters, pChild);

    for (uint32_t m = 0; m < pChild->GetEmissionModuleCount(); ++m)
        if (auto* pBasic = QorDynamicCast<XPfxBasicEmission>(pChild->GetEmissionModuleAt(m)))
        {
            if (XPfxBasicEmission* pClone = pBasic->CloneForChild())
            {
                QorMFSetRef(pChild, &XPfxEmitterGeom::m_EmissionModules, pClone, m);
                pChild->m_fEmitterLifeSpan = pClone->ChildLifeSpan(pChild->m_fEmitterLifeSpan);
                pClone->Release();
            }
            break;
        }
    PfxCopyModules(pChild, &XPfxEmitterGeom::m_Modules);
    pChild->Initialise(m_pOwnerEffect);
    m_pOwnerEffect->AddChildEmitter(pChild, pShape);
    pShape->Release();
    pChild->Release();
    return pChild;
}

// ---------------------------------------------------------------------------
// Geometry effect

XPfxParticleEffect::~XPfxParticleEffect()
{
    for (XPfxEmitterGeom* p : m_NewEmitters)
        p->Release();
    for (XNode* p : m_NewShapes)
        p->Release();
    // The children made while the effect ran go with it: a child that is a
    // spawner itself may refer back to its own spawner as its template.
    for (uint32_t i = 0; i < GetEmitterCount(); ++i)
        if (XPfxEmitterGeom* e = GetEmitter(i))
        {
            e->m_pOwnerEffect = nullptr;
            for (uint32_t k = e->GetTrackingCount(); k-- > 0;)
                if (XPfxEmitterGeom* pChild = e->GetTracking(k))
                {
                    pChild->m_pTrackedEmitter = nullptr;
                    if (pChild->m_bIsChild)
                        QorMFRemoveRefs(e, &XPfxEmitterGeom::m_TrackingEmitters, k, 1);
                }
        }
}

XPfxEmitterGeom* XPfxParticleEffect::GetEmitter(uint32_t i) const
{
    return ElementAt<XPfxEmitterGeom>(m_Emitters, i);
}

void XPfxParticleEffect::BindEmitters()
{
    for (uint32_t i = 0; i < GetEmitterCount(); ++i)
        if (XPfxEmitterGeom* e = GetEmitter(i))
            e->Initialise(this);
    for (uint32_t i = 0; i < GetChildCount(); ++i)
        if (auto* pShape = QorDynamicCast<XShape>(GetChild(i)))
            if (auto* e = QorDynamicCast<XPfxEmitterGeom>(pShape->m_pGeometry.Get()))
                e->m_pOwnerEffect = this;
    m_bInitialized = true;
}

void XPfxParticleEffect::AddChildEmitter(XPfxEmitterGeom* pChild, XNode* pShape)
{
    pChild->AddRef();
    pShape->AddRef();
    m_NewEmitters.push_back(pChild);
    m_NewShapes.push_back(pShape);
    if (!m_bStepping)
        FlushNewEmitters();
}

void XPfxParticleEffect::FlushNewEmitters()
{
    std::vector<XPfxEmitterGeom*> emitters;
    std::vector<XNode*> shapes;
    emitters.swap(m_NewEmitters);
    shapes.swap(m_NewShapes);
    for (XPfxEmitterGeom* p : emitters)
    {
        QorMFAppendRef(this, &XPfxParticleEffect::m_Emitters, p);
        p->Release();
    }
    for (XNode* p : shapes)
    {
        AddChild(p);
        p->Release();
    }
}

void XPfxParticleEffect::Update(float t)
{
    if (!m_bInitialized)
        BindEmitters();
    bool bFirst = false;
    if (m_bStartNow)
    {
        m_fStartTime = t;
        m_bStartNow = false;
        m_bActive = true;
        m_fLastUpdateArgument = t - 0.001f;
        bFirst = true;
    }
    float E = 0.0f;
    if (!PfxEffectTime(this, t, &E))
        return;
    const float fInterval = E - m_fLastEffectTime;
    bool bKeepAlive = false;
    if (!m_bIsPaused)
    {
        m_fCurrentEffectTime = E;
        m_bStepping = true;
        for (uint32_t n = GetEmitterCount(); n-- > 0;)
        {
            XPfxEmitterGeom* e = GetEmitter(n);
            if (!e)
                continue;
            e->AddRef();
            if (!e->m_bIsInitialized)
                e->Initialise(this);
            if (XPfxEmitterGeom* pTracked = e->m_pTrackedEmitter)
            {
                const uint32_t k = e->m_uTrackParticleIDx;
                if (k != 0xFFFFFFFFu && k < pTracked->m_uBuiltSlots && pTracked->m_pPos)
                {
                    e->m_EmitterWsPosition = pTracked->GetParticlePosition(k);
                    e->m_EmitterWsRotation = pTracked->m_pRot[k];
                    const XCoord4f& v = pTracked->m_pVel[k];
                    e->m_EmitterVelocity = {v.x, v.y, v.z};
                    e->m_EmitterRotationalVelocity = pTracked->m_pRotVel[k];
                }
            }
            else if (!e->m_bIsChild)
            {
                const XVector3f oldPos = e->m_EmitterWsPosition;
                const XQuat oldRot = e->m_EmitterWsRotation;
                e->m_EmitterWsPosition = {m_EffectWsPosition.x + e->m_EmitterPosition.x,
                                          m_EffectWsPosition.y + e->m_EmitterPosition.y,
                                          m_EffectWsPosition.z + e->m_EmitterPosition.z};
                XQuat::Multiply(e->m_EmitterWsRotation, e->m_EmitterRotationQuat, m_EffectWsRotation);
                if (bFirst)
                {
                    e->m_EmitterVelocity = {};
                    e->m_EmitterRotationalVelocity = c_Identity;
                }
                else if (fInterval != 0.0f)
                {
                    const float f = 1.0f / fInterval;
                    const XVector3f& p = e->m_EmitterWsPosition;
                    e->m_EmitterVelocity = {(p.x - oldPos.x) * f, (p.y - oldPos.y) * f, (p.z - oldPos.z) * f};
                    XQuat conj, delta;
                    XQuat::Conjugate(conj, oldRot);
                    XQuat::Multiply(delta, conj, e->m_EmitterWsRotation);
                    e->m_EmitterRotationalVelocity = PfxPartOf(delta, f);
                }
            }
            e->Update(E);
            bKeepAlive = bKeepAlive || PfxKeepsAlive(e, E);
            e->Release();
        }
        m_bStepping = false;
        FlushNewEmitters();
    }
    PfxEndStep(this, t, E, !m_bIsPaused, bKeepAlive);
    m_PrevEffectWsRotation = m_EffectWsRotation;
}

void XPfxParticleEffect::Reset()
{
    PfxResetClock(this);
    FlushNewEmitters();
    for (uint32_t n = GetEmitterCount(); n-- > 0;)
        if (XPfxEmitterGeom* e = GetEmitter(n))
            e->Reset();
}

int32_t XPfxParticleEffect::CountParticles() const
{
    return PfxCountParticles(this);
}

int32_t XPfxParticleEffect::GetDrawCount() const
{
    return PfxCountDraws(this);
}

void XPfxParticleEffect::ApplyTransform()
{
    m_PrevEffectWsPosition = {m_EffectPosition.x, m_EffectPosition.y, m_EffectPosition.z};
    m_PrevEffectWsRotation = PfxEulerQuat(m_EffectRotation.x, m_EffectRotation.y, m_EffectRotation.z);
    const XVector3f position = {m_EffectWsPosition.x, m_EffectWsPosition.y, m_EffectWsPosition.z};
    for (uint32_t i = 0; i < GetEmitterCount(); ++i)
        if (XPfxEmitterGeom* e = GetEmitter(i))
            e->SetWorldTransform(position, m_EffectWsRotation);
    m_uPlaying = 1;
    m_bStartNow = true;
    m_bActive = true;
}

void XPfxParticleEffect::StopEmitters()
{
    PfxStopEmitters(this, [](XPfxEmitterGeom* e) {
        for (uint32_t m = 0; m < e->GetEmissionModuleCount(); ++m)
            if (XPfxModule* pModule = e->GetEmissionModuleAt(m))
                pModule->StopEmission();
        e->m_bActive = false;
    });
}

void XPfxParticleEffect::SetWind(float x, float y, float z)
{
    PfxForEmitters(this, [&](XPfxEmitterGeom* e) { e->SetWind(x, y, z); });
}

uint16_t XPfxParticleEffect::Resume()
{
    return PfxResume(this);
}

void XPfxParticleEffect::Stop()
{
    Reset();
    m_uPlaying = 0;
    m_bActive = false;
}

bool XPfxParticleEffect::HasEndlessEmitter() const
{
    bool b = false;
    PfxForEmitters(this, [&](XPfxEmitterGeom* e) { b = b || e->m_fEmitterLifeSpan == -1.0f; });
    return b;
}

bool XPfxParticleEffect::HasLoopingEmitter() const
{
    bool b = false;
    PfxForEmitters(this, [&](XPfxEmitterGeom* e) { b = b || e->m_bLoopParticles; });
    return b;
}

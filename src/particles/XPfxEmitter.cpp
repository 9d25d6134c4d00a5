// Point emitters, emission emitters and the point effect at run time.
#include "particles/XPfxEmitter.h"

#include <algorithm>

#include "particles/XPfxShared.h"
#include "xctr/XContainerDeclImpl.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_PsGeometry.h"
#include "xs/XS_SlShaders.h"

QOR_DEFINE_CONTAINER(PFX_XPFXEMITTER, &g_XPfxUnit)
QOR_DEFINE_CONTAINER(PFX_XPFXEMISSIONEMITTER, &g_XPfxUnit)
QOR_DEFINE_CONTAINER(PFX_XPFXEFFECT, &g_XPfxUnit)

namespace
{
template <class T>
T* ElementAt(const QorMFMember& list, uint32_t i)
{
    if (i >= list.GetCount())
        return nullptr;
    return QorDynamicCast<T>(static_cast<XContainer*>(list.Elements<IXSerializable*>()[i]));
}

// Index of the object in a reference list, or -1.
int32_t IndexIn(const QorMFMember& list, const XContainer* p)
{
    for (uint32_t i = 0; i < list.GetCount(); ++i)
        if (static_cast<XContainer*>(list.Elements<IXSerializable*>()[i]) == p)
            return static_cast<int32_t>(i);
    return -1;
}

// The children list of a node that has one.
template <class Fn>
void WithChildren(XNode* pParent, Fn fn)
{
    if (auto* pInterior = QorDynamicCast<XInteriorNode>(pParent))
        fn(pInterior, &XInteriorNode::m_Children);
    else if (auto* pEmitter = QorDynamicCast<XPfxEmitterBase>(pParent))
        fn(pEmitter, &XPfxEmitterBase::m_Children);
}

void AddChildOnce(XNode* pParent, XNode* pChild)
{
    WithChildren(pParent, [&](auto* p, auto pMember) {
        if (IndexIn(p->*pMember, pChild) < 0)
            QorMFAppendRef(p, pMember, pChild);
    });
}

void RemoveChild(XNode* pParent, XNode* pChild)
{
    WithChildren(pParent, [&](auto* p, auto pMember) {
        for (int32_t i = IndexIn(p->*pMember, pChild); i >= 0; i = IndexIn(p->*pMember, pChild))
            QorMFRemoveRefs(p, pMember, static_cast<uint32_t>(i), 1);
    });
}

// Sizes a transient pool array to n elements (old contents dropped).
template <class T, class C, class D>
T* Size(D* p, QorMFMember C::*pMember, uint32_t n)
{
    return QorMFGetWritableData<T>(p, pMember, nullptr, n, kResizeDiscard);
}

// The array's elements when it holds the whole pool, else null.
template <class T>
T* Pool(const QorMFMember& member, uint32_t n)
{
    return n > 0 && member.GetCount() >= n ? const_cast<T*>(member.Elements<T>()) : nullptr;
}

void Add4(XCoord4f& a, const XCoord4f& b, float s)
{
    a.x += b.x * s;
    a.y += b.y * s;
    a.z += b.z * s;
    a.w += b.w * s;
}

uint32_t IndexCount(XContainer* pGeometry)
{
    auto* pGeoSet = QorDynamicCast<XPsGeoSet>(pGeometry);
    XContainer* pIndices = pGeoSet ? pGeoSet->m_pIndexSet.Get() : nullptr;
    if (auto* p16 = QorDynamicCast<XIndexSet>(pIndices))
        return p16->m_Index.GetCount();
    if (auto* p8 = QorDynamicCast<XIndexSet8>(pIndices))
        return p8->m_Index.GetCount();
    return 0;
}
} // namespace

// ---------------------------------------------------------------------------
// Emitter

XPfxModule* XPfxEmitter::GetEmissionModuleAt(uint32_t i) const
{
    return ElementAt<XPfxModule>(m_EmissionModules, i);
}

XPfxModule* XPfxEmitter::GetModule(uint32_t i) const
{
    return ElementAt<XPfxModule>(m_Modules, i);
}

XPfxEmitter* XPfxEmitter::GetTracking(uint32_t i) const
{
    return ElementAt<XPfxEmitter>(m_TrackingEmitters, i);
}

XPfxEmitter* XPfxEmitter::GetTrackedEmitter() const
{
    return QorDynamicCast<XPfxEmitter>(m_pTrackParticleEmitter.Get());
}

bool XPfxEmitter::HasVelocities() const
{
    return m_bUseVelocitys && m_pVel && m_pRotVel && m_pScaleVel;
}

void XPfxEmitter::CacheArrays()
{
    const uint32_t n = m_uBuiltSlots;
    m_pPos = Pool<XCoord4f>(m_Positions, n);
    m_pScale = Pool<XCoord4f>(m_Scales, n);
    m_pRot = Pool<XCoord4f>(m_Rotations, n);
    m_pVel = Pool<XCoord4f>(m_PositionalVelocitys, n);
    m_pRotVel = Pool<XCoord4f>(m_RotationalVelocitys, n);
    m_pScaleVel = Pool<XCoord4f>(m_ScaleVelocitys, n);
    m_pAgeInc = Pool<float>(m_AgeIncPerSecond, n);
    m_pIds = Pool<uint32_t>(m_ParticleIDs, n);
    if (!m_pPos || !m_pScale || !m_pRot || !m_pIds)
        m_pPos = nullptr;
}

void XPfxEmitter::Initialise(XPfxEffect* pEffect)
{
    PfxSeedOnce(PfxPointRandom());
    PfxSeedOnce(PfxGeomRandom());
    m_pOwnerEffect = pEffect;
    if (auto* pShape = QorDynamicCast<XShape>(m_pMeshShape.Get()))
        if (QorDynamicCast<XSlShaderInstance>(pShape->m_pShader.Get()))
        {
            m_bEnabled = false;
            return;
        }
    if (!m_pMeshShape.Get())
        BuildBasicQuad();
    m_fEmitterFirstEmit = -1.0f;
    m_bLoopParticles = m_bParticlesLoop;
    m_uPoolSize = m_uMaxParticles;
    m_bScaleVelocityOverridden = false;
    m_nLastActiveParticle = -1;
    m_uBuiltSlots = 0;
    const uint32_t n = m_uMaxParticles;
    if (n >= 1 && n <= kPfxMaxPoolSize)
    {
        for (uint32_t i = 0; i < GetModuleCount(); ++i)
            if (XPfxModule* pModule = GetModule(i))
                m_bScaleVelocityOverridden = m_bScaleVelocityOverridden || pModule->m_bOverrideScaleVelocity;
        bool bOk = Size<XCoord4f>(this, &XPfxEmitter::m_Positions, n) &&
                   Size<XCoord4f>(this, &XPfxEmitter::m_Scales, n) &&
                   Size<XCoord4f>(this, &XPfxEmitter::m_Rotations, n);
        if (m_bUseVelocitys)
            bOk = bOk && Size<XCoord4f>(this, &XPfxEmitter::m_PositionalVelocitys, n) &&
                  Size<XCoord4f>(this, &XPfxEmitter::m_RotationalVelocitys, n) &&
                  Size<XCoord4f>(this, &XPfxEmitter::m_ScaleVelocitys, n);
        else
            bOk = bOk && Size<float>(this, &XPfxEmitter::m_AgeIncPerSecond, n) &&
                  (!m_bScaleVelocityOverridden || Size<XCoord4f>(this, &XPfxEmitter::m_ScaleVelocitys, n));
        bOk = bOk && Size<uint32_t>(this, &XPfxEmitter::m_ParticleIDs, n);
        if (uint16_t* pIndexs = Size<uint16_t>(this, &XPfxEmitter::m_Indexs, 4))
            for (uint16_t k = 0; k < 4; ++k)
                pIndexs[k] = k;
        m_uBuiltSlots = bOk ? n : 0;
    }
    CacheArrays();
    if (XPfxModule* pEmission = QorDynamicCast<XPfxModule>(m_pEmissionModule.Get()))
        pEmission->ModuleInitialise();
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

void XPfxEmitter::Reset()
{
    if (!m_bIsInitialized)
        return;
    m_fLastUpdateTime = -0.0001f;
    m_fEmitterFirstEmit = -1.0f;
    m_bLoopParticles = m_bParticlesLoop;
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
        m_pRot[i] = {};
        if (HasVelocities())
            m_pVel[i] = m_pRotVel[i] = {};
        else if (m_pAgeInc)
            m_pAgeInc[i] = 0.0f;
        if (m_pScaleVel)
            m_pScaleVel[i] = {};
        m_pIds[i] = 0;
    }
    m_bScaleVelocityOverridden = m_bRotationalVelocityOverridden = false;
    for (uint32_t i = 0; i < GetModuleCount(); ++i)
        if (XPfxModule* pModule = GetModule(i))
        {
            pModule->ModuleReset();
            m_bScaleVelocityOverridden = m_bScaleVelocityOverridden || pModule->m_bOverrideScaleVelocity;
            m_bRotationalVelocityOverridden = m_bRotationalVelocityOverridden || pModule->m_bOverrideRotationalVelocity;
        }
    if (XPfxModule* pEmission = QorDynamicCast<XPfxModule>(m_pEmissionModule.Get()))
        pEmission->ModuleReset();
    for (uint32_t i = 0; i < GetEmissionModuleCount(); ++i)
        if (XPfxModule* pModule = GetEmissionModuleAt(i))
        {
            pModule->ModuleReset();
            pModule->m_bEnabled = true;
        }
}

bool XPfxEmitter::Update(float fTime)
{
    if (!m_bEnabled || !m_pOwnerEffect || !m_pOwnerEffect->m_uPlaying)
        return false;
    const float T = fTime - m_fStartTimeDelay;
    const float L = m_fEmitterLifeSpan;
    const float dt = std::max(std::min(T - m_fLastUpdateTime, 0.1f), 0.0f);
    CacheArrays();
    m_uPrevLastActiveParticle = static_cast<uint32_t>(m_nLastActiveParticle);

    if (!m_bEmissionStopped)
    {
        if (XPfxModule* pEmission = QorDynamicCast<XPfxModule>(m_pEmissionModule.Get()))
            if (L == -1.0f || T < L)
                pEmission->Emit(T, this);
        for (uint32_t m = 0; m < GetEmissionModuleCount(); ++m)
            if (XPfxModule* pModule = GetEmissionModuleAt(m))
                if (L == -1.0f || T < L)
                    pModule->Emit(T, this);
    }

    // The behaviour modules of this step by pass, looked up once (the
    // steps run one at a time, on the traversal's thread).
    static XPfxPassLists s_Passes;
    s_Passes.Gather(this);
    const bool bVelocities = HasVelocities();
    for (int32_t i = 0; m_pPos && i <= m_nLastActiveParticle; ++i)
    {
        for (XPfxModule* pModule : s_Passes.scale)
            pModule->UpdateScale(T, i, this);
        if (bVelocities && !m_bScaleVelocityOverridden)
            Add4(m_pScale[i], m_pScaleVel[i], dt);
    }
    for (int32_t i = 0; m_pPos && i <= m_nLastActiveParticle; ++i)
    {
        for (XPfxModule* pModule : s_Passes.velocity)
            pModule->UpdateVelocity(T, i, this);
        XCoord4f& pos = m_pPos[i];
        if (bVelocities)
        {
            Add4(pos, m_pVel[i], dt);
            if (m_bLoopParticles && pos.w > m_fParticlesLoopEndAge)
                pos.w = m_fParticlesLoopStartAge;
        }
        else if (m_pAgeInc)
            pos.w += dt * m_pAgeInc[i];
        if (pos.w > 1.0f)
            PfxParticleDied(this, i, T);
    }
    for (int32_t i = 0; m_pPos && i <= m_nLastActiveParticle; ++i)
    {
        for (XPfxModule* pModule : s_Passes.rotation)
            pModule->UpdateRotation(T, i, this);
        if (bVelocities && !m_bRotationalVelocityOverridden)
            Add4(m_pRot[i], m_pRotVel[i], dt);
    }
    PfxCheckBound(this);

    const bool bLifeOver = m_bRemoveFromEffect && m_fEmitterFirstEmit != -1.0f && L != -1.0f &&
                           T > L + m_fEmitterFirstEmit && m_nLastActiveParticle == -1;
    if ((bLifeOver || IsSpentChild(T)) && m_pOwnerEffect)
    {
        if (GetTrackedEmitter())
            StopTracking();
        m_pOwnerEffect->RemoveChildNode(this);
        m_pOwnerEffect->RemoveEmitter(this);
        return false;
    }
    if (T > L && L != -1.0f && m_nLastActiveParticle == -1)
        m_bActive = false;
    PfxCheckBound(this);
    m_fLastUpdateTime = T;
    return true;
}

bool XPfxEmitter::IsSpentChild(float T) const
{
    if (!m_bIsChild || m_nLastActiveParticle != -1)
        return false;
    const float L = m_fEmitterLifeSpan;
    return m_bEmissionStopped || (L != -1.0f && T > L);
}

void XPfxEmitter::ReleaseTrackers(int32_t i)
{
    for (uint32_t k = 0; k < GetTrackingCount(); ++k)
        if (XPfxEmitter* pChild = GetTracking(k))
            if (pChild->m_uTrackParticleIDx == static_cast<uint32_t>(i))
            {
                // Its particle is gone: the child stops where it is,
                // finishes its particles and is then retired.
                pChild->m_uTrackParticleIDx = 0xFFFFFFFFu;
                pChild->m_bEmissionStopped = true;
                pChild->m_bLoopParticles = false;
            }
}

int32_t XPfxEmitter::GetLastActiveParticle()
{
    return PfxLastActive(this);
}

int32_t XPfxEmitter::FindFreeParticle()
{
    return PfxFindFree(this);
}

int32_t XPfxEmitter::FindParticleById(uint32_t uId) const
{
    return PfxFindById(this, uId);
}

void XPfxEmitter::FreeSlot(int32_t i)
{
    m_pScale[i] = {};
    m_pRot[i] = {};
    m_pPos[i] = {0.0f, 0.0f, 0.0f, kPfxFreeLife};
    if (!HasVelocities() && m_pAgeInc)
        m_pAgeInc[i] = 0.0f;
    m_pIds[i] = 0;
}

void XPfxEmitter::MoveParticle(int32_t nFrom, int32_t nTo)
{
    if (nFrom == -1 || nFrom == nTo)
        return;
    if (!PfxCanMove(this, nFrom, nTo))
        return;
    for (uint32_t k = 0; k < GetTrackingCount(); ++k)
        if (XPfxEmitter* pChild = GetTracking(k))
            pChild->RetargetTrackedParticle(static_cast<uint32_t>(nFrom), static_cast<uint32_t>(nTo));
    if (HasVelocities())
    {
        m_pVel[nTo] = m_pVel[nFrom];
        m_pRotVel[nTo] = m_pRotVel[nFrom];
        m_pScaleVel[nTo] = m_pScaleVel[nFrom];
    }
    else
    {
        if (m_pAgeInc)
            m_pAgeInc[nTo] = m_pAgeInc[nFrom];
        if (m_pScaleVel)
            m_pScaleVel[nTo] = m_pScaleVel[nFrom];
    }
    m_pPos[nTo] = m_pPos[nFrom];
    m_pScale[nTo] = m_pScale[nFrom];
    m_pRot[nTo] = m_pRot[nFrom];
    m_pIds[nTo] = m_pIds[nFrom];
    FreeSlot(nFrom);
}

uint32_t XPfxEmitter::RetargetTrackedParticle(uint32_t uFrom, uint32_t uTo)
{
    return PfxRetarget(this, uFrom, uTo);
}

XVector3f XPfxEmitter::GetParticlePosition(uint32_t i) const
{
    return PfxParticlePosition(this, i);
}

XVector3f XPfxEmitter::GetParticleRotation(uint32_t i) const
{
    return m_pPos && i < m_uBuiltSlots ? PfxV3(m_pRot[i].x, m_pRot[i].y, m_pRot[i].z) : XVector3f{};
}

float XPfxEmitter::GetParticleLife(uint32_t i) const
{
    return PfxParticleLife(this, i);
}

float XPfxEmitter::GetParticleSpeed(uint32_t i) const
{
    if (!m_pVel || i >= m_uBuiltSlots)
        return 0.0f;
    const XCoord4f& v = m_pVel[i];
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w);
}

int32_t XPfxEmitter::GetDrawCount()
{
    if (!m_bEnabled)
        return 0;
    const int32_t nLive = m_nLastActiveParticle + 1;
    if (!m_bDrawAsMesh)
        return nLive;
    auto* pShape = QorDynamicCast<XShape>(m_pMeshShape.Get());
    return nLive * static_cast<int32_t>(pShape ? IndexCount(pShape->m_pGeometry.Get()) : 0);
}

void XPfxEmitter::SetWind(float x, float y, float z)
{
    PfxSetWind(this, x, y, z);
}

void XPfxEmitter::StopTracking()
{
    XPfxEmitter* pTracked = GetTrackedEmitter();
    if (!pTracked)
        return;
    AddRef();
    const int32_t n = IndexIn(pTracked->m_TrackingEmitters, this);
    if (n >= 0)
        QorMFRemoveRefs(pTracked, &XPfxEmitter::m_TrackingEmitters, static_cast<uint32_t>(n), 1);
    if (auto* pSpawner = QorDynamicCast<XPfxEmissionEmitter>(pTracked))
        if (pSpawner->m_pAttachNode)
            RemoveChild(pSpawner->m_pAttachNode, this);
    m_pTrackParticleEmitter.Set(nullptr);
    Release();
}

void XPfxEmitter::AttachToNode(XNode* pNode)
{
    XNode* pTarget = pNode ? pNode : m_pOwnerEffect;
    if (pTarget)
        AddChildOnce(pTarget, this);
}

// ---------------------------------------------------------------------------
// Emission emitter

void XPfxEmissionEmitter::OnParticleBorn(int32_t nIndex, float)
{
    if (m_bStartEmitterOnBirth && m_pOwnerEffect)
        SpawnChildEmitter(nIndex, m_pOwnerEffect->m_fCurrentEffectTime);
}

void XPfxEmissionEmitter::OnParticleDied(int32_t nIndex, float)
{
    if (m_bStartEmitterOnBirth || !m_pOwnerEffect)
        return;
    XPfxEmitter* pChild = SpawnChildEmitter(nIndex, m_pOwnerEffect->m_fCurrentEffectTime);
    if (!pChild)
        return;
    pChild->m_uTrackParticleIDx = 0xFFFFFFFFu;
    pChild->m_EmitterWsPosition = GetParticlePosition(static_cast<uint32_t>(nIndex));
    if (m_pRot && static_cast<uint32_t>(nIndex) < m_uBuiltSlots)
        pChild->m_EmitterWsRotation = m_pRot[nIndex];
}

void XPfxEmissionEmitter::AttachToNode(XNode* pNode)
{
    if (pNode)
        AddChildOnce(pNode, this);
    m_pAttachNode = pNode;
}

uint32_t XPfxEmissionEmitter::GetChildCap() const
{
    return m_uMaxNumEmitters ? m_uMaxNumEmitters : std::max<uint32_t>(m_uBuiltSlots, 1u);
}

XPfxEmitter* XPfxEmissionEmitter::SpawnChildEmitter(int32_t nIndex, float fStartTime)
{
    auto* pTemplate = QorDynamicCast<XPfxEmitter>(m_pEmittedEmissionType.Get());
    if (!pTemplate || pTemplate == this || !m_pOwnerEffect || GetTrackingCount() >= GetChildCap())
        return nullptr;
    // Children share the template's mesh: a default quad is built once.
    if (!pTemplate->m_pMeshShape.Get())
        pTemplate->BuildBasicQuad();
    XPfxEmitter* pChild = PfxCopyOf(pTemplate);
    if (!pChild)
        return nullptr;
    pChild->m_uTrackParticleIDx = static_cast<uint32_t>(nIndex);
    pChild->m_pTrackParticleEmitter.Set(this);
    pChild->m_pOwnerEffect = m_pOwnerEffect;
    pChild->m_fStartTimeDelay = fStartTime;
    pChild->m_bIsInitialized = false;
    pChild->m_bIsChild = true;
    pChild->m_bRemoveFromEffect = true;
    QorMFRemoveRefs(pChild, &XPfxEmitter::m_TrackingEmitters, 0, pChild->GetTrackingCount());
    QorMFAppendRef(this, &XPfxEmitter::m_TrackingEmitters, pChild);

    // The child's emission is a clone of the template's that borrows its
    // curves and starts at the particle.
    XPfxBasicEmission* pBasic = nullptr;
    uint32_t nAt = 0;
    for (; nAt < pChild->GetEmissionModuleCount() && !pBasic; ++nAt)
        pBasic = QorDynamicCast<XPfxBasicEmission>(pChild->GetEmissionModuleAt(nAt));
    const bool bInList = pBasic != nullptr;
    if (!pBasic)
        pBasic = QorDynamicCast<XPfxBasicEmission>(pChild->m_pEmissionModule.Get());
    if (pBasic)
    {
        XPfxBasicEmission* pClone = pBasic->CloneForChild();
        if (pClone)
        {
            if (bInList)
            {
                QorMFRemoveRefs(pChild, &XPfxEmitter::m_EmissionModules, nAt - 1, 1);
                QorMFAppendRef(pChild, &XPfxEmitter::m_EmissionModules, pClone);
            }
            else
                pChild->m_pEmissionModule.Set(pClone);
            pChild->m_fEmitterLifeSpan = pClone->ChildLifeSpan(pChild->m_fEmitterLifeSpan);
            pClone->Release();
        }
    }
    PfxCopyModules(pChild, &XPfxEmitter::m_Modules);
    pChild->Initialise(m_pOwnerEffect);
    m_pOwnerEffect->AddChildEmitter(pChild);
    if (pChild->m_uRenderAsFlags == 3)
        AddChildOnce(m_pOwnerEffect, pChild);
    pChild->AttachToNode(m_pAttachNode);
    pChild->Release();
    return pChild;
}

// ---------------------------------------------------------------------------
// Effect

XPfxEffect::~XPfxEffect()
{
    // Children and their spawners hold each other: the links are cut here
    // so that both go with the effect.
    for (XPfxEmitter* p : m_NewEmitters)
        p->Release();
    m_NewEmitters.clear();
    for (uint32_t i = 0; i < GetEmitterCount(); ++i)
        if (XPfxEmitter* e = GetEmitter(i))
        {
            e->m_pTrackParticleEmitter.Set(nullptr);
            QorMFRemoveRefs(e, &XPfxEmitter::m_TrackingEmitters, 0, e->GetTrackingCount());
            e->m_pOwnerEffect = nullptr;
        }
}

XPfxEmitter* XPfxEffect::GetEmitter(uint32_t i) const
{
    return ElementAt<XPfxEmitter>(m_Emitters, i);
}

void XPfxEffect::BindEmitters()
{
    for (uint32_t i = 0; i < GetEmitterCount(); ++i)
        if (XPfxEmitter* e = GetEmitter(i))
            e->Initialise(this);
    m_bInitialized = true;
}

void XPfxEffect::AddChildEmitter(XPfxEmitter* pChild)
{
    pChild->AddRef();
    m_NewEmitters.push_back(pChild);
    if (!m_bStepping)
        FlushNewEmitters();
}

void XPfxEffect::FlushNewEmitters()
{
    std::vector<XPfxEmitter*> pending;
    pending.swap(m_NewEmitters);
    for (XPfxEmitter* p : pending)
    {
        QorMFAppendRef(this, &XPfxEffect::m_Emitters, p);
        p->Release();
    }
}

void XPfxEffect::RemoveChildNode(XNode* pNode)
{
    RemoveChild(this, pNode);
}

void XPfxEffect::Update(float t)
{
    if (!m_bInitialized)
        BindEmitters();
    if (m_bStartNow)
    {
        m_fStartTime = t;
        m_bStartNow = false;
        m_bActive = true;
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
            XPfxEmitter* e = GetEmitter(n);
            if (!e)
                continue;
            e->AddRef();
            if (!e->m_bIsInitialized)
                e->Initialise(this);
            const XVector3f old = e->m_EmitterWsPosition;
            bool bEstimate = true;
            if (XPfxEmitter* pTracked = e->GetTrackedEmitter())
            {
                const uint32_t k = e->m_uTrackParticleIDx;
                bEstimate = false;
                if (k != 0xFFFFFFFFu && k < pTracked->m_uBuiltSlots && pTracked->m_pPos)
                {
                    e->m_EmitterWsPosition = pTracked->GetParticlePosition(k);
                    e->m_EmitterWsRotation = pTracked->m_pRot[k];
                    if (pTracked->HasVelocities())
                    {
                        const XCoord4f& v = pTracked->m_pVel[k];
                        const XCoord4f& w = pTracked->m_pRotVel[k];
                        e->m_EmitterVelocity = {v.x, v.y, v.z};
                        e->m_EmitterRotationalVelocity = {w.x, w.y, w.z};
                    }
                    else
                        bEstimate = true;
                }
            }
            else
                e->m_EmitterWsPosition = {e->m_EmitterPosition.x + m_EffectWsPosition.x,
                                          e->m_EmitterPosition.y + m_EffectWsPosition.y,
                                          e->m_EmitterPosition.z + m_EffectWsPosition.z};
            if (bEstimate && fInterval != 0.0f)
            {
                const XVector3f& p = e->m_EmitterWsPosition;
                const float f = 1.0f / fInterval;
                e->m_EmitterVelocity = {(p.x - old.x) * f, (p.y - old.y) * f, (p.z - old.z) * f};
            }
            e->Update(E);
            bKeepAlive = bKeepAlive || PfxKeepsAlive(e, E);
            e->Release();
        }
        m_bStepping = false;
        FlushNewEmitters();
    }
    PfxEndStep(this, t, E, !m_bIsPaused, bKeepAlive);
}

void XPfxEffect::Reset()
{
    PfxResetClock(this);
    FlushNewEmitters();
    for (uint32_t n = GetEmitterCount(); n-- > 0;)
    {
        XPfxEmitter* e = GetEmitter(n);
        if (!e)
            continue;
        e->AddRef();
        if (e->m_bRemoveFromEffect)
        {
            if (e->GetTrackedEmitter())
                e->StopTracking();
            RemoveChild(this, e);
            RemoveEmitter(e);
        }
        else
            e->Reset();
        e->Release();
    }
}

int32_t XPfxEffect::CountParticles() const
{
    return PfxCountParticles(this);
}

int32_t XPfxEffect::GetDrawCount() const
{
    return PfxCountDraws(this);
}

void XPfxEffect::ApplyPosition()
{
    m_PrevEffectWsPosition = {m_EffectPosition.x, m_EffectPosition.y, m_EffectPosition.z};
    for (uint32_t i = 0; i < GetEmitterCount(); ++i)
        if (XPfxEmitter* e = GetEmitter(i))
            e->m_EmitterWsPosition = {m_EffectPosition.x + e->m_EmitterPosition.x,
                                      m_EffectPosition.y + e->m_EmitterPosition.y,
                                      m_EffectPosition.z + e->m_EmitterPosition.z};
    m_uPlaying = 1;
    m_bStartNow = true;
    m_bActive = true;
}

// The single "EmissionModule" is left running: only the listed emissions
// stop.
void XPfxEffect::StopEmitters()
{
    PfxStopEmitters(this, [](XPfxEmitter* e) {
        for (uint32_t m = 0; m < e->GetEmissionModuleCount(); ++m)
            if (XPfxModule* pModule = e->GetEmissionModuleAt(m))
            {
                pModule->m_bEnabled = false;
                e->m_bActive = false;
            }
    });
}

void XPfxEffect::SetWind(float x, float y, float z)
{
    PfxForEmitters(this, [&](XPfxEmitter* e) { e->SetWind(x, y, z); });
}

uint16_t XPfxEffect::Resume()
{
    return PfxResume(this);
}

void XPfxEffect::Stop()
{
    Reset();
    m_uPlaying = 0;
    m_bActive = false;
}

void XPfxEffect::RemoveEmitter(XPfxEmitter* pEmitter)
{
    const int32_t n = IndexIn(m_Emitters, pEmitter);
    if (n >= 0)
        QorMFRemoveRefs(this, &XPfxEffect::m_Emitters, static_cast<uint32_t>(n), 1);
}

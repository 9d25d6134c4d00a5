// Point emitters, emission emitters and the point effect at run time.
#include "particles/XPfxEmitter.h"

#include <algorithm>

#include "particles/XPfxShared.h"
#include "xctr/XContainerDeclImpl.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_PsGeometry.h"
#include "xs/XS_SlShaders.h"

// Steps pools of point particles, spawns child emitters that follow single particles, and drives
// emitters from their effect. Initialise sizes an emitter's arrays and has to come before Reset or
// stepping; each step then runs the shared pool walk, with PointStep supplying the point-specific
// scale, move, turn and retire work. A particle's birth or death in an emission emitter leads to
// SpawnChildEmitter, which hands the finished child to the effect. The effect parks such children
// while it is stepping, because its emitter list is being walked. Spawner and child refer to each
// other, so both StopTracking and the effect's destructor cut those links.
QOR_DEFINE_CONTAINER(PFX_XPFXEMITTER, &g_XPfxUnit)
QOR_DEFINE_CONTAINER(PFX_XPFXEMISSIONEMITTER, &g_XPfxUnit)
QOR_DEFINE_CONTAINER(PFX_XPFXEFFECT, &g_XPfxUnit)

namespace
{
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

// Does nothing when the parent is neither an interior node nor an emitter, as WithChildren then
// never calls the lambda.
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
        // Each removal shifts the later entries, so the index is searched afresh every time. The
        // search compares pointers without reading pChild, so it stays valid even if the list held
        // the last reference.
        for (int32_t i = IndexIn(p->*pMember, pChild); i >= 0; i = IndexIn(p->*pMember, pChild))
            QorMFRemoveRefs(p, pMember, static_cast<uint32_t>(i), 1);
    });
}

// The point family's part of a step: with velocities the scale, position
// (with looping) and rotation move by their velocities, unless a module
// overrides the scale or rotational velocity; without them only the life
// fraction grows, by its own rate. The velocity modules run before the
// particle moves. A spent emitter with "RemoveFromEffect", and a spent
// child, leave the effect.
class PointStep
{
public:
    // Whether velocities apply is settled once here from the cached array pointers, so every
    // particle handled by this object takes the same branch.
    PointStep(XPfxEmitter& e, float dt) : m_e(e), m_dt(dt), m_bVelocities(e.HasVelocities()) {}

    void Scale(int32_t i) const
    {
        if (m_bVelocities && !m_e.m_bScaleVelocityOverridden)
            PfxAdd4(m_e.m_pScale[i], m_e.m_pScaleVel[i], m_dt);
    }

    template <class Modules>
    void Move(int32_t i, Modules runModules) const
    {
        runModules();
        XCoord4f& pos = m_e.m_pPos[i];
        if (m_bVelocities)
        {
            // The w of the velocity is the life rate, so this one addition both moves and ages the
            // particle.
            PfxAdd4(pos, m_e.m_pVel[i], m_dt);
            // The overshoot is dropped, not carried over. With the default ages 0.25 and 0.75, a
            // particle at 0.70 with a life rate of 1 and a step of 0.1 reaches 0.80 and restarts
            // at 0.25; one at exactly 0.75 is left alone.
            if (m_e.m_bLoopParticles && pos.w > m_e.m_fParticlesLoopEndAge)
                pos.w = m_e.m_fParticlesLoopStartAge;
        }
        else if (m_e.m_pAgeInc)
            pos.w += m_dt * m_e.m_pAgeInc[i];
    }

    void Turn(int32_t i) const
    {
        if (m_bVelocities && !m_e.m_bRotationalVelocityOverridden)
            PfxAdd4(m_e.m_pRot[i], m_e.m_pRotVel[i], m_dt);
    }

    bool Retire(float T, float L) const
    {
        // A value of -1 means "not emitted yet" for the first emission, "no limit" for the life
        // span and "pool empty" for the last active particle. With a first emission at 2 and a
        // life span of 5, the emitter goes once T is past 7 and its last particle has died.
        const bool bLifeOver = m_e.m_bRemoveFromEffect && m_e.m_fEmitterFirstEmit != -1.0f && L != -1.0f &&
                               T > L + m_e.m_fEmitterFirstEmit && m_e.m_nLastActiveParticle == -1;
        if (!(bLifeOver || m_e.IsSpentChild(T)) || !m_e.m_pOwnerEffect)
            return false;
        if (m_e.GetTrackedEmitter())
            m_e.StopTracking();
        // The emitter list entry is dropped last, so the emitter is still held by it while
        // m_pOwnerEffect is read again. The caller must not step the emitter further after true.
        m_e.m_pOwnerEffect->RemoveChildNode(&m_e);
        m_e.m_pOwnerEffect->RemoveEmitter(&m_e);
        return true;
    }

private:
    XPfxEmitter& m_e;
    const float m_dt;
    const bool m_bVelocities;
};
} // namespace

// The header declares these instantiations extern, so the shared template code is generated here,
// where PointStep and the container definitions are visible.
template class XPfxEmitterOps<XPfxEmitter, XPfxEmitterBase>;
template class XPfxEffectOps<XPfxEffect, XPfxEmitter>;

// ---------------------------------------------------------------------------
// Emitter

XPfxEmitter* XPfxEmitter::GetTrackedEmitter() const
{
    return QorDynamicCast<XPfxEmitter>(m_pTrackParticleEmitter.Get());
}

void XPfxEmitter::CacheArrays()
{
    const uint32_t n = m_uBuiltSlots;
    m_pPos = PfxPool<XCoord4f>(m_Positions, n);
    m_pScale = PfxPool<XCoord4f>(m_Scales, n);
    m_pRot = PfxPool<XCoord4f>(m_Rotations, n);
    m_pVel = PfxPool<XCoord4f>(m_PositionalVelocitys, n);
    m_pRotVel = PfxPool<XCoord4f>(m_RotationalVelocitys, n);
    m_pScaleVel = PfxPool<XCoord4f>(m_ScaleVelocitys, n);
    m_pAgeInc = PfxPool<float>(m_AgeIncPerSecond, n);
    m_pIds = PfxPool<uint32_t>(m_ParticleIDs, n);
    // m_pPos doubles as the "pool is usable" flag: if any of the four required arrays is short, it
    // is nulled and users test that one pointer. The velocity and life rate arrays are optional
    // and are tested separately.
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
            // An emitter whose mesh uses this kind of shader is switched off and gets no pool. The
            // owner is already set by then, and the default quad is not built.
            m_bEnabled = false;
            return;
        }
    if (!m_pMeshShape.Get())
        BuildBasicQuad();
    // Which arrays exist depends on the mode. With velocities a slot takes six four-float elements
    // and an id, 100 bytes; without them three elements, a life rate and an id, 56 bytes, plus 16
    // when the scale velocity is overridden. The && chain stops at the first array that cannot be
    // sized.
    BuildPool(false, [this](uint32_t n) {
        bool bOk = PfxSize<XCoord4f>(this, &XPfxEmitter::m_Positions, n) &&
                   PfxSize<XCoord4f>(this, &XPfxEmitter::m_Scales, n) &&
                   PfxSize<XCoord4f>(this, &XPfxEmitter::m_Rotations, n);
        if (m_bUseVelocitys)
            bOk = bOk && PfxSize<XCoord4f>(this, &XPfxEmitter::m_PositionalVelocitys, n) &&
                  PfxSize<XCoord4f>(this, &XPfxEmitter::m_RotationalVelocitys, n) &&
                  PfxSize<XCoord4f>(this, &XPfxEmitter::m_ScaleVelocitys, n);
        else
            bOk = bOk && PfxSize<float>(this, &XPfxEmitter::m_AgeIncPerSecond, n) &&
                  (!m_bScaleVelocityOverridden || PfxSize<XCoord4f>(this, &XPfxEmitter::m_ScaleVelocitys, n));
        return bOk && PfxSize<uint32_t>(this, &XPfxEmitter::m_ParticleIDs, n);
    });
    FinishInitialise();
}

void XPfxEmitter::Reset()
{
    if (!m_bIsInitialized)
        return;
    RewindPool();
    // All built slots are cleared, not just the live ones. An unusable pool skips the loop, but
    // the modules below are still reset.
    for (uint32_t i = 0; m_pPos && i < m_uBuiltSlots; ++i)
    {
        FreeSlot(static_cast<int32_t>(i));
        if (HasVelocities())
            m_pVel[i] = m_pRotVel[i] = {};
        // Tested apart from HasVelocities because this array can exist without the other two, when
        // it keeps the birth scale.
        if (m_pScaleVel)
            m_pScaleVel[i] = {};
    }
    ResetModules(false);
    // The listed emissions are enabled again (a soft stop disabled them).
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
    return StepPool<PointStep>(fTime);
}

bool XPfxEmitter::IsSpentChild(float T) const
{
    if (!m_bIsChild || m_nLastActiveParticle != -1)
        return false;
    // The life span is compared with T directly here, whereas Retire counts it from the first
    // emission. A child with a life span of -1 is spent only after its emission was stopped, and
    // in either case its pool must be empty.
    const float L = m_fEmitterLifeSpan;
    return m_bEmissionStopped || (L != -1.0f && T > L);
}

void XPfxEmitter::FreeSlot(int32_t i)
{
    m_pScale[i] = {};
    m_pRot[i] = {};
    // A life fraction of 1.1 lies outside 0..1 and marks the slot free; zero would make it look
    // like a newborn particle.
    m_pPos[i] = {0.0f, 0.0f, 0.0f, kPfxFreeLife};
    if (!HasVelocities() && m_pAgeInc)
        m_pAgeInc[i] = 0.0f;
    m_pIds[i] = 0;
}

void XPfxEmitter::CopyOtherArrays(int32_t nFrom, int32_t nTo)
{
    if (HasVelocities())
    {
        m_pVel[nTo] = m_pVel[nFrom];
        m_pRotVel[nTo] = m_pRotVel[nFrom];
        m_pScaleVel[nTo] = m_pScaleVel[nFrom];
    }
    else
    {
        // Without velocities either array may be absent, so each is tested. In the branch above
        // HasVelocities has already shown that all three pointers are set.
        if (m_pAgeInc)
            m_pAgeInc[nTo] = m_pAgeInc[nFrom];
        if (m_pScaleVel)
            m_pScaleVel[nTo] = m_pScaleVel[nFrom];
    }
}

uint32_t XPfxEmitter::RetargetTrackedParticle(uint32_t uFrom, uint32_t uTo)
{
    return PfxRetarget(this, uFrom, uTo);
}

float XPfxEmitter::GetParticleSpeed(uint32_t i) const
{
    // The life rate in w counts towards the result: a velocity of (3, 4, 0) with a life rate of
    // 0.5 gives about 5.02, not 5.
    if (!m_pVel || i >= m_uBuiltSlots)
        return 0.0f;
    const XCoord4f& v = m_pVel[i];
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w);
}

XContainer* XPfxEmitter::GetMeshGeometry() const
{
    auto* pShape = QorDynamicCast<XShape>(m_pMeshShape.Get());
    return pShape ? pShape->m_pGeometry.Get() : nullptr;
}

void XPfxEmitter::StopTracking()
{
    XPfxEmitter* pTracked = GetTrackedEmitter();
    if (!pTracked)
        return;
    // The two lists below may hold the last references to this emitter, so it holds itself until
    // the links are cut.
    AddRef();
    const int32_t n = IndexIn(pTracked->m_TrackingEmitters, this);
    if (n >= 0)
        QorMFRemoveRefs(pTracked, &XPfxEmitter::m_TrackingEmitters, static_cast<uint32_t>(n), 1);
    if (auto* pSpawner = QorDynamicCast<XPfxEmissionEmitter>(pTracked))
        if (pSpawner->m_pAttachNode)
            RemoveChild(pSpawner->m_pAttachNode, this);
    // Cleared after the last use of pTracked, since this member may be what keeps the tracked
    // emitter alive.
    m_pTrackParticleEmitter.Set(nullptr);
    Release();
}

void XPfxEmitter::AttachToNode(XNode* pNode)
{
    // Without a node the emitter hangs from its effect; with neither, nothing happens.
    XNode* pTarget = pNode ? pNode : m_pOwnerEffect;
    if (pTarget)
        AddChildOnce(pTarget, this);
}

// ---------------------------------------------------------------------------
// Emission emitter

void XPfxEmissionEmitter::OnParticleBorn(int32_t nIndex, float)
{
    PfxSpawnOnBirth(this, nIndex, [this](int32_t n, float t) { return SpawnChildEmitter(n, t); });
}

void XPfxEmissionEmitter::OnParticleDied(int32_t nIndex, float)
{
    PfxSpawnOnDeath(this, nIndex, [this](int32_t n, float t) { return SpawnChildEmitter(n, t); });
}

void XPfxEmissionEmitter::AttachToNode(XNode* pNode)
{
    if (pNode)
        AddChildOnce(pNode, this);
    // Kept as a plain pointer with no reference, so the node must outlive its use by later spawns
    // and by StopTracking. Unlike the base method, null does not fall back to the effect; it just
    // clears the pointer.
    m_pAttachNode = pNode;
}

uint32_t XPfxEmissionEmitter::GetChildCap() const
{
    return PfxChildCap<XPfxEmitter>(this);
}

XPfxEmitter* XPfxEmissionEmitter::SpawnChildEmitter(int32_t nIndex, float fStartTime)
{
    auto* pTemplate = QorDynamicCast<XPfxEmitter>(m_pEmittedEmissionType.Get());
    // A spawner that names itself as template is refused, as its children would be spawners of the
    // same kind.
    if (!pTemplate || pTemplate == this || !m_pOwnerEffect || !PfxRoomForChild<XPfxEmitter>(this))
        return nullptr;
    // Children share the template's mesh: a default quad is built once.
    if (!pTemplate->m_pMeshShape.Get())
        pTemplate->BuildBasicQuad();
    XPfxEmitter* pChild = PfxCopyOf(pTemplate);
    if (!pChild)
        return nullptr;
    pChild->m_pTrackParticleEmitter.Set(this);
    pChild->m_bRemoveFromEffect = true;
    PfxStartChild<XPfxEmitter>(this, pChild, nIndex, fStartTime);

    // The child's emission: the first basic emission of its list, taken
    // out of the list and its clone appended; else its single emission,
    // replaced by the clone.
    uint32_t nAt = 0;
    // The clone goes to the end, so the order can change: a list {A, B} with A the basic emission
    // becomes {B, clone of A}.
    if (XPfxBasicEmission* pBasic = PfxFirstBasicEmission(pChild, &nAt))
        PfxCloneEmission(pChild, pBasic, [&](XPfxBasicEmission* pClone) {
            QorMFRemoveRefs(pChild, &XPfxEmitter::m_EmissionModules, nAt, 1);
            QorMFAppendRef(pChild, &XPfxEmitter::m_EmissionModules, pClone);
        });
    else if (auto* pSingle = QorDynamicCast<XPfxBasicEmission>(pChild->m_pEmissionModule.Get()))
        PfxCloneEmission(pChild, pSingle, [&](XPfxBasicEmission* pClone) { pChild->m_pEmissionModule.Set(pClone); });
    PfxCopyModules(pChild);
    // Runs after the emission and modules have been replaced, so that the child is set up with its
    // own and not those it was copied with.
    pChild->Initialise(m_pOwnerEffect);
    m_pOwnerEffect->AddChildEmitter(pChild);
    // AttachToNode may also pick the effect when there is no attach node; AddChildOnce keeps that
    // from making a second entry.
    if (pChild->m_uRenderAsFlags == 3)
        AddChildOnce(m_pOwnerEffect, pChild);
    pChild->AttachToNode(m_pAttachNode);
    // Gives up the reference from the copy. The effect holds the child from here on, so the
    // returned pointer is borrowed.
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
    ForEmitters([](XPfxEmitter* e) {
        e->m_pTrackParticleEmitter.Set(nullptr);
        QorMFRemoveRefs(e, &XPfxEmitter::m_TrackingEmitters, 0, e->GetTrackingCount());
        // The back pointer holds no reference, so an emitter kept alive elsewhere must not go on
        // pointing at a destroyed effect.
        e->m_pOwnerEffect = nullptr;
    });
}

void XPfxEffect::BindEmitters()
{
    ForEmitters([this](XPfxEmitter* e) { e->Initialise(this); });
    m_bInitialized = true;
}

void XPfxEffect::AddChildEmitter(XPfxEmitter* pChild)
{
    // The waiting list is a plain vector, so the reference is taken by hand; FlushNewEmitters
    // gives it back once the emitter list holds the child.
    pChild->AddRef();
    m_NewEmitters.push_back(pChild);
    if (!m_bStepping)
        FlushNewEmitters();
}

void XPfxEffect::FlushNewEmitters()
{
    std::vector<XPfxEmitter*> pending;
    // Swapping first empties the member before the list is touched, so a child added meanwhile
    // cannot disturb this loop.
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

// An emitter that follows a particle takes its place, rotation and (with
// velocities) its velocities; one that follows nothing is placed by the
// effect. The velocity is estimated from the moves where it is not taken.
void XPfxEffect::Update(float t)
{
    StepEmitters(t, [this](XPfxEmitter* e, float fInterval, bool) {
        // Taken before the position is overwritten, since the estimate below needs the place from
        // the previous step.
        const XVector3f old = e->m_EmitterWsPosition;
        bool bEstimate = true;
        if (XPfxEmitter* pTracked = e->GetTrackedEmitter())
        {
            const uint32_t k = e->m_uTrackParticleIDx;
            bEstimate = false;
            // If the index is unset or the tracked pool unusable, the emitter keeps its last
            // position and velocity, and no estimate is made.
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
        // A zero interval keeps the old velocity and avoids dividing by zero. A move of 2 units
        // along x in 0.5 seconds gives 4. Rotational velocity is not estimated.
        if (bEstimate && fInterval != 0.0f)
        {
            const XVector3f& p = e->m_EmitterWsPosition;
            const float f = 1.0f / fInterval;
            e->m_EmitterVelocity = {(p.x - old.x) * f, (p.y - old.y) * f, (p.z - old.z) * f};
        }
    });
}

void XPfxEffect::Reset()
{
    ResetClock();
    // Children still waiting must join the list first, or the walk below would miss them.
    FlushNewEmitters();
    // Walks backwards, so removing entry n does not shift the entries still to be visited.
    for (uint32_t n = GetEmitterCount(); n-- > 0;)
    {
        XPfxEmitter* e = GetEmitter(n);
        if (!e)
            continue;
        // Removal can drop the last list reference; this one keeps e valid to the end of the pass.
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

void XPfxEffect::ApplyPosition()
{
    m_PrevEffectWsPosition = {m_EffectPosition.x, m_EffectPosition.y, m_EffectPosition.z};
    ForEmitters([this](XPfxEmitter* e) {
        // Gives Update a starting place to measure from, so the first velocity estimate does not
        // include a jump from the origin. An effect at x 100 with an emitter offset of 5 puts it
        // at 105.
        e->m_EmitterWsPosition = {m_EffectPosition.x + e->m_EmitterPosition.x,
                                  m_EffectPosition.y + e->m_EmitterPosition.y,
                                  m_EffectPosition.z + e->m_EmitterPosition.z};
    });
    Start();
}

// The single "EmissionModule" is left running: only the listed emissions
// stop.
void XPfxEffect::StopEmitters()
{
    StopEmittersWith([](XPfxEmitter* e) {
        for (uint32_t m = 0; m < e->GetEmissionModuleCount(); ++m)
            if (XPfxModule* pModule = e->GetEmissionModuleAt(m))
            {
                pModule->m_bEnabled = false;
                // Set only when a listed emission is found, so an emitter with just the single
                // emission stays active.
                e->m_bActive = false;
            }
    });
}

void XPfxEffect::RemoveEmitter(XPfxEmitter* pEmitter)
{
    // Removes the first occurrence only, unlike RemoveChild; an emitter not on the list is
    // ignored.
    const int32_t n = IndexIn(m_Emitters, pEmitter);
    if (n >= 0)
        QorMFRemoveRefs(this, &XPfxEffect::m_Emitters, static_cast<uint32_t>(n), 1);
}

// Geometry emitters, their pooled child emitters and the geometry effect
// at run time.
#include "particles/XPfxEmitterGeom.h"

#include <algorithm>

#include "particles/XPfxShared.h"
#include "xctr/XContainerDeclImpl.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_PsGeometry.h"

// Steps particles drawn as mesh copies, spawns child emitters from them and drives both from one
// effect. Initialise sizes the per-particle arrays and CacheArrays keeps raw pointers to them; a
// null m_pPos means there is no usable pool. In a step the effect first gives an emitter its pose,
// then the shared step runs with GeomStep as the family's part. A spawner's births and deaths lead
// to SpawnChild, which reuses a free child or builds a new one and hands it to the effect.
// Children made during a step wait in two vectors until FlushNewEmitters adds them to the lists.
QOR_DEFINE_CONTAINER(PFX_XPFXEMITTERGEOM, &g_XPfxUnit)
QOR_DEFINE_CONTAINER(PFX_XPFXEMISSIONEMITTERGEOM, &g_XPfxUnit)
QOR_DEFINE_CONTAINER(PFX_XPFXPARTICLEEFFECT, &g_XPfxUnit)

namespace
{
// Rest value for rotations and rotational velocities. Zeros would not do: a product with an
// all-zero quaternion is zero, so the rotation would be lost.
constexpr XQuat c_Identity = {0.0f, 0.0f, 0.0f, 1.0f};

// The geometry family's part of a step: the scale always moves by its
// velocity, the position always moves (with looping) before the velocity
// modules run, and the rotation turns by the rotational velocity every
// tenth of a second. A spent child becomes free for the next particle; no
// emitter leaves its effect.
class GeomStep
{
public:
    GeomStep(XPfxEmitterGeom& e, float dt) : m_e(e), m_dt(dt) {}

    void Scale(int32_t i) const { PfxAdd4(m_e.m_pScale[i], m_e.m_pScaleVel[i], m_dt); }

    template <class Modules>
    void Move(int32_t i, Modules runModules) const
    {
        XCoord4f& pos = m_e.m_pPos[i];
        PfxAdd4(pos, m_e.m_pVel[i], m_dt);
        // The w component is compared with the loop ages and also marks free slots. With the
        // default ages 0.25 and 0.75, a w of 0.78 goes back to exactly 0.25; the overshoot of 0.03
        // is dropped.
        if (m_e.m_bLoopParticles && pos.w > m_e.m_fParticlesLoopEndAge)
            pos.w = m_e.m_fParticlesLoopStartAge;
        runModules();
    }

    void Turn(int32_t i) const
    {
        if (m_dt == 0.0f)
            return;
        // The product goes to a temporary so that the slot is not written while it is still being
        // read.
        XQuat turned;
        // The stored velocity is the turn made in a tenth of a second, so a step of 0.05 s applies
        // the fraction 10 * 0.05 = 0.5, half of that turn.
        XQuat::Multiply(turned, m_e.m_pRot[i], PfxPartOf(m_e.m_pRotVel[i], 10.0f * m_dt));
        m_e.m_pRot[i] = turned;
    }

    bool Retire(float T, float L) const
    {
        // Clearing the tracked emitter is what makes a child free for SpawnChild. It waits until
        // no particle is live, and an L of -1 sets no time limit, so such a child is freed only
        // after its emission was stopped.
        if (m_e.m_bIsChild && m_e.m_pTrackedEmitter && m_e.m_nLastActiveParticle == -1 &&
            (m_e.m_bEmissionStopped || (L != -1.0f && T > L)))
            m_e.m_pTrackedEmitter = nullptr;
        return false;
    }

private:
    XPfxEmitterGeom& m_e;
    const float m_dt;
};
} // namespace

// The header declares both templates extern, so these two lines are where their members are
// instantiated for this family; without them the program would not link.
template class XPfxEmitterOps<XPfxEmitterGeom, XGeometry>;
template class XPfxEffectOps<XPfxParticleEffect, XPfxEmitterGeom>;

// ---------------------------------------------------------------------------
// Geometry emitter

void XPfxEmitterGeom::CacheArrays()
{
    // The cached pointers refer to the arrays' present storage, so this must run again after an
    // array is resized.
    const uint32_t n = m_uBuiltSlots;
    m_pPos = PfxPool<XCoord4f>(m_Positions, n);
    m_pScale = PfxPool<XCoord4f>(m_Scales, n);
    m_pRot = PfxPool<XQuat>(m_Rotations, n);
    m_pUser = PfxPool<XCoord4f>(m_UserData, n);
    m_pVel = PfxPool<XCoord4f>(m_PositionalVelocitys, n);
    m_pRotVel = PfxPool<XQuat>(m_RotationalVelocitys, n);
    m_pScaleVel = PfxPool<XCoord4f>(m_ScaleVelocitys, n);
    m_pIds = PfxPool<uint32_t>(m_ParticleIDs, n);
    // If one array is missing, m_pPos is cleared as well, so callers need to test only that
    // pointer before using the other seven.
    if (!m_pScale || !m_pRot || !m_pUser || !m_pVel || !m_pRotVel || !m_pScaleVel || !m_pIds)
        m_pPos = nullptr;
}

void XPfxEmitterGeom::Initialise(XPfxParticleEffect* pEffect)
{
    PfxSeedOnce(PfxGeomRandom());
    // Set before the modules and the pool are started, because SpawnChild refuses to work without
    // an owner effect.
    m_pOwnerEffect = pEffect;
    // The sizing stops at the first array that fails and reports false. A new per-particle array
    // has to be added here and in CacheArrays, Reset, FreeSlot and CopyOtherArrays.
    BuildPool(true, [this](uint32_t n) {
        return PfxSize<XCoord4f>(this, &XPfxEmitterGeom::m_Positions, n) &&
               PfxSize<XCoord4f>(this, &XPfxEmitterGeom::m_Scales, n) &&
               PfxSize<XQuat>(this, &XPfxEmitterGeom::m_Rotations, n) &&
               PfxSize<XCoord4f>(this, &XPfxEmitterGeom::m_PositionalVelocitys, n) &&
               PfxSize<XQuat>(this, &XPfxEmitterGeom::m_RotationalVelocitys, n) &&
               PfxSize<XCoord4f>(this, &XPfxEmitterGeom::m_ScaleVelocitys, n) &&
               PfxSize<XCoord4f>(this, &XPfxEmitterGeom::m_UserData, n) &&
               PfxSize<uint32_t>(this, &XPfxEmitterGeom::m_ParticleIDs, n);
    });
    // A new pool starts from zeros; a reset leaves the user data as it is.
    for (uint32_t i = 0; m_pPos && i < m_uBuiltSlots; ++i)
        m_pUser[i] = {};
    // Ends in a reset, which gives the other seven arrays their starting values; that is why only
    // the user data is cleared above.
    FinishInitialise();
}

void XPfxEmitterGeom::Reset()
{
    if (!m_bIsInitialized)
        return;
    RewindPool();
    for (uint32_t i = 0; m_pPos && i < m_uBuiltSlots; ++i)
    {
        // kPfxFreeLife in w is what marks the slot as free; zero would not.
        m_pPos[i] = {0.0f, 0.0f, 0.0f, kPfxFreeLife};
        m_pScale[i] = {};
        m_pRot[i] = c_Identity;
        m_pVel[i] = {};
        m_pRotVel[i] = c_Identity;
        m_pScaleVel[i] = {};
        m_pIds[i] = 0;
    }
    ResetModules(true);
    ForEmissionModules([](XPfxModule* pModule) { pModule->ModuleReset(); });
}

void XPfxEmitterGeom::Update(float fTime)
{
    StepPool<GeomStep>(fTime);
}

// Unlike Reset, this clears the user data but leaves the three velocity arrays as they are, so
// code that fills the slot again cannot count on zeros there.
void XPfxEmitterGeom::FreeSlot(int32_t i)
{
    m_pScale[i] = {};
    m_pPos[i] = {0.0f, 0.0f, 0.0f, kPfxFreeLife};
    m_pRot[i] = c_Identity;
    m_pIds[i] = 0;
    m_pUser[i] = {};
}

void XPfxEmitterGeom::CopyOtherArrays(int32_t nFrom, int32_t nTo)
{
    m_pVel[nTo] = m_pVel[nFrom];
    m_pRotVel[nTo] = m_pRotVel[nFrom];
    m_pScaleVel[nTo] = m_pScaleVel[nFrom];
    m_pUser[nTo] = m_pUser[nFrom];
}

uint32_t XPfxEmitterGeom::RetargetTrackedParticle(uint32_t uFrom, uint32_t uTo)
{
    return PfxRetarget(this, uFrom, uTo);
}

XVector3f XPfxEmitterGeom::GetParticleVelocity(uint32_t i) const
{
    if (!m_pPos || i >= m_uBuiltSlots)
        return XVector3f{};
    XVector3f v = {m_pVel[i].x, m_pVel[i].y, m_pVel[i].z};
    for (uint32_t m = 0; m < GetModuleCount(); ++m)
        if (QorDynamicCast<XPfxFollowEmitterModule>(GetModule(m)))
        {
            // Added once however many follow modules are listed: a particle moving at (1, 0, 0) in
            // an emitter moving at (0, 2, 0) gives (1, 2, 0).
            v = {v.x + m_EmitterVelocity.x, v.y + m_EmitterVelocity.y, v.z + m_EmitterVelocity.z};
            break;
        }
    return v;
}

void XPfxEmitterGeom::SetWorldTransform(const XVector3f& position, const XQuat& rotation)
{
    // The emitter's offset is added along the world axes and is not turned by the rotation passed
    // in: an effect at (10, 0, 0) and an offset of (0, 1, 0) give (10, 1, 0) for any rotation.
    m_EmitterWsPosition = {position.x + m_EmitterPosition.x, position.y + m_EmitterPosition.y,
                           position.z + m_EmitterPosition.z};
    XQuat::Multiply(m_EmitterWsRotation, m_EmitterRotationQuat, rotation);
}

// ---------------------------------------------------------------------------
// Geometry emission emitter

void XPfxEmissionEmitterGeom::Initialise(XPfxParticleEffect* pEffect)
{
    PfxTrimChildren<XPfxEmitterGeom>(this);
    XPfxEmitterGeom::Initialise(pEffect);
}

void XPfxEmissionEmitterGeom::Reset()
{
    // The particles the children follow are cleared first; the children are then reset and set
    // free, but stay on the tracking list for reuse.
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
    // The time passed in by the caller is ignored; the helper supplies the start time that reaches
    // SpawnChild.
    PfxSpawnOnBirth(this, nIndex, [this](int32_t n, float t) { return SpawnChild(n, t); });
}

void XPfxEmissionEmitterGeom::OnParticleDied(int32_t nIndex, float)
{
    PfxSpawnOnDeath(this, nIndex, [this](int32_t n, float t) { return SpawnChild(n, t); });
}

uint32_t XPfxEmissionEmitterGeom::GetChildCap() const
{
    return PfxChildCap<XPfxEmitterGeom>(this);
}

XPfxEmitterGeom* XPfxEmissionEmitterGeom::SpawnChild(int32_t nIndex, float fStartTime)
{
    auto* pTemplate = QorDynamicCast<XPfxEmitterGeom>(m_pEmittedEmissionType.Get());
    // An emitter may not be its own template, and without an owner effect nothing could take over
    // the new child.
    if (!pTemplate || pTemplate == this || !m_pOwnerEffect)
        return nullptr;
    // A free child with nothing left to draw is reused.
    for (uint32_t k = 0; k < GetTrackingCount(); ++k)
    {
        XPfxEmitterGeom* pChild = GetTracking(k);
        if (!pChild || pChild->m_pTrackedEmitter || pChild->m_nLastActiveParticle != -1)
            continue;
        pChild->Reset();
        // If this stayed set, Retire would free the child again in a step that finds it without
        // live particles.
        pChild->m_bEmissionStopped = false;
        pChild->m_bIsChild = true;
        pChild->m_uTrackParticleIDx = static_cast<uint32_t>(nIndex);
        pChild->m_fStartTimeDelay = fStartTime;
        pChild->m_pTrackedEmitter = this;
        // A reused child skips the full Initialise and keeps its pool, so its emission modules
        // have to be started again here. It is already in the effect with its shape, so it is not
        // added a second time.
        for (uint32_t m = 0; m < pChild->GetEmissionModuleCount(); ++m)
            if (XPfxModule* pModule = pChild->GetEmissionModuleAt(m))
                pModule->ModuleInitialise();
        return pChild;
    }
    if (!PfxRoomForChild<XPfxEmitterGeom>(this))
        return nullptr;
    XPfxEmitterGeom* pChild = PfxCopyOf(pTemplate);
    XPsShape* pShape = QorCreateInstance<XPsShape>();
    if (!pChild || !pShape)
    {
        if (pChild)
            pChild->Release();
        return nullptr;
    }
    // Held by this method until AddChildEmitter has taken its own reference; the Release near the
    // end is the counterpart.
    pShape->AddRef();
    pChild->m_pTrackedEmitter = this;
    PfxStartChild<XPfxEmitterGeom>(this, pChild, nIndex, fStartTime);
    pShape->m_pShader.Set(m_pEmittedEmissionShader.Get());
    pShape->m_pGeometry.Set(pChild);
    pShape->m_uPassTag = m_uEmittedEmissionPassTag;

    // The first basic emission of the child's list is replaced by its
    // clone, in place.
    uint32_t nAt = 0;
    // The search also reports the list position: if the first basic emission is at index 1, its
    // clone goes to index 1 and the entry at index 0 is left alone.
    if (XPfxBasicEmission* pBasic = PfxFirstBasicEmission(pChild, &nAt))
        PfxCloneEmission(pChild, pBasic, [&](XPfxBasicEmission* pClone) {
            QorMFSetRef(pChild, &XPfxEmitterGeom::m_EmissionModules, pClone, nAt);
        });
    // Must come before Initialise, which initialises whatever modules are on the child's list at
    // that moment.
    PfxCopyModules(pChild);
    pChild->Initialise(m_pOwnerEffect);
    m_pOwnerEffect->AddChildEmitter(pChild, pShape);
    // The effect holds its own references by now, so these releases drop only this method's, and
    // the returned pointer stays valid.
    pShape->Release();
    pChild->Release();
    return pChild;
}

// ---------------------------------------------------------------------------
// Geometry effect

XPfxParticleEffect::~XPfxParticleEffect()
{
    // Children still waiting carry the reference taken in AddChildEmitter, which a vector of plain
    // pointers does not give back by itself.
    for (XPfxEmitterGeom* p : m_NewEmitters)
        p->Release();
    for (XNode* p : m_NewShapes)
        p->Release();
    // The children made while the effect ran go with it: a child that is a
    // spawner itself may refer back to its own spawner as its template.
    ForEmitters([](XPfxEmitterGeom* e) {
        e->m_pOwnerEffect = nullptr;
        // Counts down so that removing entry k does not shift the entries still to be visited.
        // Emitters on the list that were not spawned are unlinked but not removed.
        for (uint32_t k = e->GetTrackingCount(); k-- > 0;)
            if (XPfxEmitterGeom* pChild = e->GetTracking(k))
            {
                pChild->m_pTrackedEmitter = nullptr;
                if (pChild->m_bIsChild)
                    QorMFRemoveRefs(e, &XPfxEmitterGeom::m_TrackingEmitters, k, 1);
            }
    });
}

void XPfxParticleEffect::BindEmitters()
{
    ForEmitters([this](XPfxEmitterGeom* e) { e->Initialise(this); });
    // An emitter can also be reached as the geometry of a child shape; this pass sets its owner
    // but does not initialise it.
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
    // The members are emptied before anything is appended, so a child added meanwhile goes into a
    // fresh vector and not into the one being walked.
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

// An emitter that follows a particle takes its pose and velocities; one
// that follows nothing is placed and turned by the effect, and its
// velocities are estimated from the move (zero in the step that starts the
// effect, which is measured from just before its time).
void XPfxParticleEffect::Update(float t)
{
    // A start at t = 5 is measured from 4.999. It also keeps t apart from the previous step's
    // time, since a step at an equal time is skipped.
    if (m_bStartNow)
        m_fLastUpdateArgument = t - 0.001f;
    const bool bStepped = StepEmitters(t, [this](XPfxEmitterGeom* e, float fInterval, bool bStart) {
        if (XPfxEmitterGeom* pTracked = e->m_pTrackedEmitter)
        {
            const uint32_t k = e->m_uTrackParticleIDx;
            // If the index is unset or past the pool, the emitter keeps its last pose and
            // velocities.
            if (k != 0xFFFFFFFFu && k < pTracked->m_uBuiltSlots && pTracked->m_pPos)
            {
                e->m_EmitterWsPosition = pTracked->GetParticlePosition(k);
                e->m_EmitterWsRotation = pTracked->m_pRot[k];
                const XCoord4f& v = pTracked->m_pVel[k];
                e->m_EmitterVelocity = {v.x, v.y, v.z};
                e->m_EmitterRotationalVelocity = pTracked->m_pRotVel[k];
            }
            return;
        }
        // A child that follows nothing is free, so the effect does not place it.
        if (e->m_bIsChild)
            return;
        // The old pose has to be saved before it is overwritten, because the velocities below are
        // differences from it.
        const XVector3f oldPos = e->m_EmitterWsPosition;
        const XQuat oldRot = e->m_EmitterWsRotation;
        e->m_EmitterWsPosition = {m_EffectWsPosition.x + e->m_EmitterPosition.x,
                                  m_EffectWsPosition.y + e->m_EmitterPosition.y,
                                  m_EffectWsPosition.z + e->m_EmitterPosition.z};
        XQuat::Multiply(e->m_EmitterWsRotation, e->m_EmitterRotationQuat, m_EffectWsRotation);
        if (bStart)
        {
            // An estimate would turn the first placement into speed: a jump of 10 units over 0.001
            // s would read as 10000 units per second.
            e->m_EmitterVelocity = {};
            e->m_EmitterRotationalVelocity = c_Identity;
        }
        else if (fInterval != 0.0f)
        {
            // A move of 0.5 units in 0.25 s gives f = 4 and a velocity of 2 units per second. With
            // a zero interval the previous velocities are kept, which avoids the division by zero.
            const float f = 1.0f / fInterval;
            const XVector3f& p = e->m_EmitterWsPosition;
            e->m_EmitterVelocity = {(p.x - oldPos.x) * f, (p.y - oldPos.y) * f, (p.z - oldPos.z) * f};
            XQuat conj, delta;
            XQuat::Conjugate(conj, oldRot);
            // Undoing the old rotation leaves the turn made in this interval, which is then scaled
            // by the same f.
            XQuat::Multiply(delta, conj, e->m_EmitterWsRotation);
            e->m_EmitterRotationalVelocity = PfxPartOf(delta, f);
        }
    });
    if (bStepped)
        m_PrevEffectWsRotation = m_EffectWsRotation;
}

void XPfxParticleEffect::Reset()
{
    ResetClock();
    // Waiting children join the list first, so the loop below resets them too.
    FlushNewEmitters();
    for (uint32_t n = GetEmitterCount(); n-- > 0;)
        if (XPfxEmitterGeom* e = GetEmitter(n))
            e->Reset();
}

void XPfxParticleEffect::ApplyTransform()
{
    m_PrevEffectWsPosition = {m_EffectPosition.x, m_EffectPosition.y, m_EffectPosition.z};
    m_PrevEffectWsRotation = PfxEulerQuat(m_EffectRotation.x, m_EffectRotation.y, m_EffectRotation.z);
    const XVector3f position = {m_EffectWsPosition.x, m_EffectWsPosition.y, m_EffectWsPosition.z};
    ForEmitters([&](XPfxEmitterGeom* e) { e->SetWorldTransform(position, m_EffectWsRotation); });
    // Makes the next step a starting one, so the move made here is not taken for velocity.
    Start();
}

void XPfxParticleEffect::StopEmitters()
{
    // Only new emission is stopped; no slot is cleared here, so live particles can finish.
    StopEmittersWith([](XPfxEmitterGeom* e) {
        for (uint32_t m = 0; m < e->GetEmissionModuleCount(); ++m)
            if (XPfxModule* pModule = e->GetEmissionModuleAt(m))
                pModule->StopEmission();
        e->m_bActive = false;
    });
}

bool XPfxParticleEffect::HasEndlessEmitter() const
{
    bool b = false;
    // A life span of -1 means no end. An effect without emitters gives false.
    ForEmitters([&](XPfxEmitterGeom* e) { b = b || e->m_fEmitterLifeSpan == -1.0f; });
    return b;
}

bool XPfxParticleEffect::HasLoopingEmitter() const
{
    bool b = false;
    // Reads the run-time flag that Move tests, not the archived setting m_bParticlesLoop, so the
    // answer can change while the effect runs.
    ForEmitters([&](XPfxEmitterGeom* e) { b = b || e->m_bLoopParticles; });
    return b;
}

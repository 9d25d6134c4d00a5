// Point-particle emitters and their effect.
//
// An emitter owns a fixed pool of particles held as parallel arrays of
// four-float elements (position with the life fraction in w, scale,
// rotation, the three velocities), sized once when the emitter is
// initialised. Live particles are packed at the front of the pool: a
// particle is alive while its life fraction lies in 0..1, a free slot holds
// 1.1, and a dying particle is replaced by the last live one. Each step the
// emitter runs its emissions, then the scale, position and rotation passes
// of its modules over the live particles.
//
// An effect (a scene node) drives its emitters in effect time: the
// traversal time less the start time and the time spent paused. An
// XPfxEmissionEmitter spawns a child emitter for each particle (at birth,
// or where it dies); children are retired once they are done.
#pragma once

#include <cstdint>
#include <vector>

#include "particles/XPfxFamily.h"
#include "particles/XPfxModules.h"

class XPfxEffect;
class XShape;

// The program files the default quad's programs are read from, for
// debugging particle programs: off (null) by default. The vertex program
// is read up to 8192 bytes, the fragment program up to 4096, through the
// default storage; a missing file leaves that program empty.
void XPfxSetDebugProgramFiles(const char* pszVertexPath, const char* pszFragmentPath);

// Seeds the particles' two random streams (the points' and the geometry's)
// from one number. Until a run seeds them they start from the millisecond
// clock; a run that seeds them where its own play starts (a match's round)
// draws the same particles each time it is played.
void XPfxSeedRandom(uint32_t uSeed);

// The largest pool an emitter builds; a larger (or zero) "MaxParticles"
// builds none.
constexpr uint32_t kPfxMaxPoolSize = 100000;
// The largest pool of an emitter read from an archive: a larger
// "MaxParticles" up to kPfxMaxPoolSize is lowered to it as the emitter is
// read (and reported), so that effect data from outside cannot make every
// update step tens of thousands of particles and walk a spawner's children
// for each. Pools built in code keep the full range.
constexpr uint32_t kPfxMaxArchivedPoolSize = 16384;
// The most children one emission emitter keeps, whatever its
// "MaxNumEmitters" and "MaxParticles" say: every birth and every move of a
// particle walks the spawner's children, so the effect data must not be
// able to make that walk long. Reaching it is reported once per spawner.
constexpr uint32_t kPfxMaxChildEmitters = 64;
// The most particle slots a spawner's children hold between them: each
// child copies the template's pool.
constexpr uint32_t kPfxMaxChildSlots = 65536;
// The life fraction of a free slot.
constexpr float kPfxFreeLife = 1.1f;

#define PFX_XPFXEMITTER(CLASS, FIELD)                                                                                  \
    CLASS(XPfxEmitter, XPfxEmitterBase, "{F5CF109F-C7BD-415F-9651-2238E0B6F296}", 6)                                   \
    FIELD(BoundBox, m_PfxBoundBox, "BoundBox", Single, c_EmptyBoundBox)                                                \
    FIELD(Enum, m_ePfxBoundMode, "BoundMode", Single, kUpdateModeDynamic, .Enum("UpdateMode", c_apszUpdateMode))       \
    FIELD(Coord3f, m_EmitterPosition, "EmitterPosition", Single, {})                                                   \
    FIELD(Coord3f, m_ObsoleteEmitterRotation, "EmitterRotation", Single, {}, .Obsolete(6))                             \
    FIELD(Vector4f, m_EmitterRotationQuat, "EmitterRotationQuat", Single, {}, .Schema(6))                              \
    FIELD(Float32, m_fInheritPositionalVelocity, "InheritPositionalVelocity", Single, 0.0f)                            \
    FIELD(Float32, m_fInheritRotationalVelocity, "InheritRotationalVelocity", Single, 0.0f)                            \
    FIELD(Bool, m_bUseVelocitys, "UseVelocitys", Single, true)                                                         \
    FIELD(Bool, m_bRemoveFromEffect, "RemoveFromEffect", Single, false)                                                \
    FIELD(Bool, m_bVisible, "Visible", Single, true)                                                                   \
    FIELD(Bool, m_bCastShadows, "CastShadows", Single, false)                                                          \
    FIELD(Bool, m_bDrawAsMesh, "DrawAsMesh", Single, false)                                                            \
    FIELD(Bool, m_bStartEmitterOnBirth, "StartEmitterOnBirth", Single, true)                                           \
    FIELD(Bool, m_bObsoleteRenderAsSmoke, "RenderAsSmoke", Single, false, .Obsolete(2))                                \
    FIELD(Bool, m_bIsInitialized, "IsInitialized", Single, false, .Transient())                                        \
    FIELD(Uint32, m_uMaxParticles, "MaxParticles", Single, 0u)                                                         \
    FIELD(Float32, m_fEmitterLifeSpan, "EmitterLifeSpan", Single, -1.0f)                                               \
    FIELD(Float32, m_fEmitterFirstEmit, "EmitterFirstEmit", Single, -1.0f, .Transient())                               \
    FIELD(Float32, m_fStartTimeDelay, "StartTimeDelay", Single, 0.0f)                                                  \
    FIELD(Ctr, m_pEmissionModule, "EmissionModule", Single, nullptr, .Element("XPfxModule"))                           \
    FIELD(Ctr, m_EmissionModules, "EmissionModules", Multi, {}, .Element("XPfxModule").Schema(4))                      \
    FIELD(Ctr, m_Modules, "Modules", Multi, {}, .Element("XPfxModule"))                                                \
    FIELD(Ctr, m_pMeshShape, "MeshShape", Single, nullptr, .Element("XShape"))                                         \
    FIELD(Uint32, m_uRenderAsFlags, "RenderAsFlags", Single, 1u, .Schema(2))                                           \
    FIELD(Float32, m_fPromoteToSmokeAge, "PromoteToSmokeAge", Single, 0.5f, .Schema(3))                                \
    FIELD(Bool, m_bParticlesLoop, "ParticlesLoop", Single, false, .Schema(5))                                          \
    FIELD(Float32, m_fParticlesLoopStartAge, "ParticlesLoopStartAge", Single, 0.25f, .Schema(5))                       \
    FIELD(Float32, m_fParticlesLoopEndAge, "ParticlesLoopEndAge", Single, 0.75f, .Schema(5))                           \
    FIELD(Bool, m_bParticlesLoopQuickEnd, "ParticlesLoopQuickEnd", Single, false, .Schema(5))                          \
    FIELD(Coord4f, m_Positions, "Positions", Multi, {}, .Transient())                                                  \
    FIELD(Coord4f, m_Scales, "Scales", Multi, {}, .Transient())                                                        \
    FIELD(Coord4f, m_Rotations, "Rotations", Multi, {}, .Transient())                                                  \
    FIELD(Int32, m_CgIndexs, "CgIndexs", Multi, {}, .Transient())                                                      \
    FIELD(Uint16, m_Indexs, "Indexs", Multi, {}, .Transient())                                                         \
    FIELD(Coord4f, m_cgPositions, "cgPositions", Multi, {}, .Transient())                                              \
    FIELD(Coord4f, m_cgScales, "cgScales", Multi, {}, .Transient())                                                    \
    FIELD(Coord4f, m_cgRotations, "cgRotations", Multi, {}, .Transient())                                              \
    FIELD(Uint32, m_ParticleIDs, "ParticleIDs", Multi, {}, .Transient())                                               \
    FIELD(Ctr, m_pTrackParticleEmitter, "TrackParticleEmitter", Single, nullptr, .Element("XPfxEmitter").Transient())  \
    FIELD(Uint32, m_uTrackParticleIDx, "TrackParticleIDx", Single, 0xFFFFFFFFu, .Transient())                          \
    FIELD(Ctr, m_TrackingEmitters, "TrackingEmitters", Multi, {}, .Element("XPfxEmitter").Transient())                 \
    FIELD(Coord4f, m_PositionalVelocitys, "PositionalVelocitys", Multi, {}, .Transient())                              \
    FIELD(Coord4f, m_RotationalVelocitys, "RotationalVelocitys", Multi, {}, .Transient())                              \
    FIELD(Coord4f, m_ScaleVelocitys, "ScaleVelocitys", Multi, {}, .Transient())                                        \
    FIELD(Float32, m_AgeIncPerSecond, "AgeIncPerSecond", Multi, {}, .Transient())                                      \
    FIELD(Uint32, m_FrameNumbers, "FrameNumbers", Multi, {}, .Transient())                                             \
    FIELD(Uint32, m_uLastEmittedParticleID, "LastEmittedParticleID", Single, 0u, .Transient())                         \
    FIELD(Uint32, m_uPrevLastActiveParticle, "PrevLastActiveParticle", Single, 0u, .Transient())                       \
    FIELD(Bool, m_bActive, "Active", Single, false, .Transient())

class XPfxEmitter : public XPfxEmitterOps<XPfxEmitter, XPfxEmitterBase>
{
    QOR_CONTAINER(PFX_XPFXEMITTER)
public:
    // Binds the emitter to its effect and builds its pool.
    void Initialise(XPfxEffect* pEffect);
    // Empties the pool and rewinds the emitter and its modules (nothing
    // before the emitter is initialised).
    void Reset();
    // One step at effect time fTime; false when the emitter was skipped or
    // left its effect in this step.
    bool Update(float fTime);

    // The length of the particle's whole velocity element (life rate
    // included); 0 without velocities or past the pool.
    float GetParticleSpeed(uint32_t i) const;
    // Leaves the particle it follows: off the tracked emitter's list and
    // out of the node it was attached to.
    void StopTracking();
    // Builds the default shape "Basic Quad" and makes it the mesh shape.
    void BuildBasicQuad();

    virtual void OnParticleBorn(int32_t, float) {}
    // The particle followed at index nFrom moved to nTo; returns the index
    // followed before.
    virtual uint32_t RetargetTrackedParticle(uint32_t uFrom, uint32_t uTo);
    virtual void OnParticleDied(int32_t, float) {}
    virtual void AttachToNode(XNode* pNode);

    // Run-time state.
    XPfxEffect* m_pOwnerEffect = nullptr;
    XVector3f m_EmitterWsPosition = {};
    XCoord4f m_EmitterWsRotation = {};
    XVector3f m_EmitterVelocity = {};
    XVector3f m_EmitterRotationalVelocity = {};
    float m_fLastUpdateTime = -0.0001f;
    int32_t m_nLastActiveParticle = -1;
    bool m_bScaleVelocityOverridden = false;
    bool m_bRotationalVelocityOverridden = false;
    bool m_bLoopParticles = false;
    // Set on children that an emission emitter spawned: they are retired
    // once done.
    bool m_bIsChild = false;
    int32_t m_nPeakParticleCount = 0;
    uint32_t m_uPoolSize = 0;
    // Slots actually built (0 when "MaxParticles" was out of range).
    uint32_t m_uBuiltSlots = 0;
    XVector3f m_CameraPosition = {};
    XVector3f m_CameraUp = {};
    XVector3f m_CameraDirection = {};
    // The pool's arrays, refreshed at every update.
    XCoord4f* m_pPos = nullptr;
    XCoord4f* m_pScale = nullptr;
    XCoord4f* m_pRot = nullptr;
    XCoord4f* m_pVel = nullptr;
    XCoord4f* m_pRotVel = nullptr;
    XCoord4f* m_pScaleVel = nullptr;
    float* m_pAgeInc = nullptr;
    uint32_t* m_pIds = nullptr;

    // Points the array members at the pool (null where an array does not
    // hold the whole pool).
    void CacheArrays();
    // Whether the particles carry velocities (the three velocity arrays).
    // Inline: the modules ask for every particle.
    bool HasVelocities() const { return m_bUseVelocitys && m_pVel && m_pRotVel && m_pScaleVel; }
    XPfxEmitter* GetTrackedEmitter() const;
    // Whether a spawned child has nothing left to do.
    bool IsSpentChild(float T) const;

    // Frees slot i (a dead particle's).
    void FreeSlot(int32_t i);
    // Set on a child whose particle died: it emits no more.
    bool m_bEmissionStopped = false;

private:
    friend class XPfxEmitterOps<XPfxEmitter, XPfxEmitterBase>;
    // Copies particle nFrom's elements into slot nTo in the arrays other
    // than positions, scales, rotations and ids: the velocities, or the
    // life rate (and the birth scale where one is kept).
    void CopyOtherArrays(int32_t nFrom, int32_t nTo);
    // The geometry of the mesh shape.
    XContainer* GetMeshGeometry() const;
    // A child is on its spawner's list exactly while it follows one of its
    // particles.
    bool IsFollowing(const XPfxEmitter*) const { return true; }
};

extern template class XPfxEmitterOps<XPfxEmitter, XPfxEmitterBase>;

#define PFX_XPFXEMISSIONEMITTER(CLASS, FIELD)                                                                          \
    CLASS(XPfxEmissionEmitter, XPfxEmitter, "{9C591AB5-F2F8-4624-9980-6885AE208A66}", 2)                               \
    FIELD(Ctr, m_pEmittedEmissionType, "EmittedEmissionType", Single, nullptr, .Element("XPfxEmitter"))                \
    FIELD(Uint32, m_uMaxNumEmitters, "MaxNumEmitters", Single, 0u, .Schema(2))

class XPfxEmissionEmitter : public XPfxEmitter
{
    QOR_CONTAINER(PFX_XPFXEMISSIONEMITTER)
public:
    void OnParticleBorn(int32_t nIndex, float fTime) override;
    void OnParticleDied(int32_t nIndex, float fTime) override;
    void AttachToNode(XNode* pNode) override;
    // A new child following particle nIndex, starting at fStartTime; null
    // when there is no template or the children are at their cap.
    XPfxEmitter* SpawnChildEmitter(int32_t nIndex, float fStartTime);
    // The most children alive at once: "MaxNumEmitters", or one per
    // particle slot when it is 0, never more than kPfxMaxChildEmitters nor
    // than kPfxMaxChildSlots slots between them.
    uint32_t GetChildCap() const;

    XNode* m_pAttachNode = nullptr;
    // Whether reaching the fixed bound on children was reported.
    bool m_bChildBoundReported = false;
};

#define PFX_EFFECT_STATE_(FIELD)                                                                                       \
    FIELD(Bool, m_bInitialized, "Initialized", Single, false, .Transient())                                            \
    FIELD(Bool, m_bIsPaused, "IsPaused", Single, false, .Transient())                                                  \
    FIELD(Bool, m_bStartNow, "StartNow", Single, false, .Transient())                                                  \
    FIELD(Float32, m_fCurrentEffectTime, "CurrentEffectTime", Single, 0.0f, .Transient())                              \
    FIELD(Float32, m_fTotalPausedTime, "TotalPausedTime", Single, 0.0f, .Transient())                                  \
    FIELD(Float32, m_fTimePaused, "TimePaused", Single, 0.0f, .Transient())                                            \
    FIELD(Uint16, m_uPauseCount, "PauseCount", Single, 0, .Transient())                                                \
    FIELD(Bool, m_bActive, "Active", Single, false, .Transient())                                                      \
    FIELD(Bool, m_bAutoDisable, "AutoDisable", Single, true, .Transient())

#define PFX_XPFXEFFECT(CLASS, FIELD)                                                                                   \
    CLASS(XPfxEffect, XPfxEffectBase, "{166EA966-F3BF-4ECE-A8D7-21A809669251}", 0)                                     \
    FIELD(BoundBox, m_PfxBoundBox, "BoundBox", Single, c_EmptyBoundBox)                                                \
    FIELD(Enum, m_ePfxBoundMode, "BoundMode", Single, kUpdateModeDynamic, .Enum("UpdateMode", c_apszUpdateMode))       \
    FIELD(Ctr, m_Emitters, "Emitters", Multi, {}, .Element("XPfxEmitter"))                                             \
    FIELD(Bool, m_bCastShadows, "CastShadows", Single, true)                                                           \
    FIELD(Float32, m_fStartTime, "StartTime", Single, 0.0f)                                                            \
    FIELD(Float32, m_fMaxDuration, "MaxDuration", Single, 0.0f)                                                        \
    PFX_EFFECT_STATE_(FIELD)

class XPfxEffect : public XPfxEffectOps<XPfxEffect, XPfxEmitter>
{
    QOR_CONTAINER(PFX_XPFXEFFECT)
public:
    ~XPfxEffect() override;
    void Update(float fTime) override;
    virtual void Reset();

    void BindEmitters();
    void ApplyPosition();
    void StopEmitters();
    void RemoveEmitter(XPfxEmitter* pEmitter);
    // Takes a new child: it joins the emitter list once the current step
    // has finished walking it.
    void AddChildEmitter(XPfxEmitter* pChild);
    // Takes a node out of the effect's children (every occurrence).
    void RemoveChildNode(XNode* pNode);

private:
    friend class XPfxEffectOps<XPfxEffect, XPfxEmitter>;
    void FlushNewEmitters();
    std::vector<XPfxEmitter*> m_NewEmitters;
};

extern template class XPfxEffectOps<XPfxEffect, XPfxEmitter>;

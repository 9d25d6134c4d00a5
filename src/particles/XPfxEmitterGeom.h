// Geometry-particle emitters and their effect: every particle is drawn as
// a copy of a mesh and turns as a quaternion. The pool, the step and the
// effect's timing are those of the point emitters (one code for both, in
// XPfxFamily.h); the differences are the quaternion rotations (a particle
// turns by its rotational velocity every tenth of a second), the spread
// cone of new particles about the emitter's y axis, the per-particle user
// data handed to the shader, and pooled child emitters that are reused
// once free.
#pragma once

#include <vector>

#include "particles/XPfxEmitter.h"
#include "xs/XS_Geometry.h"

#define PFX_XPFXEMITTERGEOM(CLASS, FIELD)                                                                              \
    CLASS(XPfxEmitterGeom, XGeometry, "{3FD41F5E-8CBF-4213-B6C0-178D87F7CF13}", 2)                                     \
    FIELD(Bool, m_bEnabled, "Enabled", Single, true)                                                                   \
    FIELD(BoundBox, m_PfxBoundBox, "BoundBox", Single, c_EmptyBoundBox)                                                \
    FIELD(Enum, m_ePfxBoundMode, "BoundMode", Single, kUpdateModeDynamic, .Enum("UpdateMode", c_apszUpdateMode))       \
    FIELD(Coord3f, m_EmitterPosition, "EmitterPosition", Single, {})                                                   \
    FIELD(Coord3f, m_ObsoleteEmitterRotation, "EmitterRotation", Single, {}, .Obsolete(2))                             \
    FIELD(Quat, m_EmitterRotationQuat, "EmitterRotationQuat", Single, (XQuat{0.0f, 0.0f, 0.0f, 1.0f}), .Schema(2))     \
    FIELD(Float32, m_fInheritPositionalVelocity, "InheritPositionalVelocity", Single, 0.0f)                            \
    FIELD(Float32, m_fInheritRotationalVelocity, "InheritRotationalVelocity", Single, 0.0f)                            \
    FIELD(Bool, m_bVisible, "Visible", Single, true)                                                                   \
    FIELD(Bool, m_bCastShadows, "CastShadows", Single, false)                                                          \
    FIELD(Bool, m_bDrawAsMesh, "DrawAsMesh", Single, false)                                                            \
    FIELD(Bool, m_bStartEmitterOnBirth, "StartEmitterOnBirth", Single, true)                                           \
    FIELD(Uint32, m_uMaxParticles, "MaxParticles", Single, 0u)                                                         \
    FIELD(Float32, m_fStartTimeDelay, "StartTimeDelay", Single, 0.0f)                                                  \
    FIELD(Ctr, m_EmissionModules, "EmissionModules", Multi, {}, .Element("XPfxModule"))                                \
    FIELD(Ctr, m_Modules, "Modules", Multi, {}, .Element("XPfxModule"))                                                \
    FIELD(Ctr, m_pMeshGeoSet, "MeshGeoSet", Single, nullptr, .Element("XPsGeoSet"))                                    \
    FIELD(Uint32, m_uRenderAsFlags, "RenderAsFlags", Single, 1u)                                                       \
    FIELD(Float32, m_fPromoteToSmokeAge, "PromoteToSmokeAge", Single, 0.5f)                                            \
    FIELD(Bool, m_bParticlesLoop, "ParticlesLoop", Single, false)                                                      \
    FIELD(Float32, m_fParticlesLoopStartAge, "ParticlesLoopStartAge", Single, 0.25f)                                   \
    FIELD(Float32, m_fParticlesLoopEndAge, "ParticlesLoopEndAge", Single, 0.75f)                                       \
    FIELD(Bool, m_bParticlesLoopQuickEnd, "ParticlesLoopQuickEnd", Single, false)                                      \
    FIELD(Float32, m_fEmitterLifeSpan, "EmitterLifeSpan", Single, -1.0f)                                               \
    FIELD(Float32, m_fEmitterFirstEmit, "EmitterFirstEmit", Single, -1.0f, .Transient())                               \
    FIELD(Bool, m_bIsInitialized, "IsInitialized", Single, false, .Transient())                                        \
    FIELD(Coord4f, m_Positions, "Positions", Multi, {}, .Transient())                                                  \
    FIELD(Coord4f, m_Scales, "Scales", Multi, {}, .Transient())                                                        \
    FIELD(Quat, m_Rotations, "Rotations", Multi, {}, .Transient())                                                     \
    FIELD(Uint16, m_Indexs, "Indexs", Multi, {}, .Transient())                                                         \
    FIELD(Coord4f, m_UserData, "UserData", Multi, {}, .Transient())                                                    \
    FIELD(Uint32, m_ParticleIDs, "ParticleIDs", Multi, {}, .Transient())                                               \
    FIELD(Uint32, m_uTrackParticleIDx, "TrackParticleIDx", Single, 0xFFFFFFFFu, .Transient())                          \
    FIELD(Ctr, m_TrackingEmitters, "TrackingEmitters", Multi, {}, .Element("XPfxEmitterGeom"))                         \
    FIELD(Coord4f, m_PositionalVelocitys, "PositionalVelocitys", Multi, {}, .Transient())                              \
    FIELD(Quat, m_RotationalVelocitys, "RotationalVelocitys", Multi, {}, .Transient())                                 \
    FIELD(Coord4f, m_ScaleVelocitys, "ScaleVelocitys", Multi, {}, .Transient())                                        \
    FIELD(Uint32, m_uLastEmittedParticleID, "LastEmittedParticleID", Single, 0u, .Transient())                         \
    FIELD(Uint32, m_uPrevLastActiveParticle, "PrevLastActiveParticle", Single, 0u, .Transient())                       \
    FIELD(Bool, m_bActive, "Active", Single, false, .Transient())                                                      \
    FIELD(Uint32, m_uCameraPositionUniform, "CameraPositionUniform", Single, 0xFFFFFFFFu, .Transient())                \
    FIELD(Uint32, m_uCameraUpUniform, "CameraUpUniform", Single, 0xFFFFFFFFu, .Transient())                            \
    FIELD(Uint32, m_uCameraLookAtUniform, "CameraLookAtUniform", Single, 0xFFFFFFFFu, .Transient())                    \
    FIELD(Uint32, m_ucgPositions, "cgPositions", Single, 0xFFFFFFFFu, .Transient())                                    \
    FIELD(Uint32, m_ucgScales, "cgScales", Single, 0xFFFFFFFFu, .Transient())                                          \
    FIELD(Uint32, m_ucgRotations, "cgRotations", Single, 0xFFFFFFFFu, .Transient())                                    \
    FIELD(Uint32, m_ucgUserData, "cgUserData", Single, 0xFFFFFFFFu, .Transient())

class XPfxParticleEffect;

class XPfxEmitterGeom : public XPfxEmitterOps<XPfxEmitterGeom, XGeometry>
{
    QOR_CONTAINER(PFX_XPFXEMITTERGEOM)
public:
    virtual void Initialise(XPfxParticleEffect* pEffect);
    virtual void Reset();
    virtual void OnParticleBorn(int32_t, float) {}
    virtual uint32_t RetargetTrackedParticle(uint32_t uFrom, uint32_t uTo);
    virtual void OnParticleDied(int32_t, float) {}

    void Update(float fTime);
    // The particle's velocity, plus the emitter's when a module makes the
    // particles follow the emitter; zeros past the pool.
    XVector3f GetParticleVelocity(uint32_t i) const;
    void SetWorldTransform(const XVector3f& position, const XQuat& rotation);
    void CacheArrays();

    XPfxParticleEffect* m_pOwnerEffect = nullptr;
    XVector3f m_EmitterWsPosition = {};
    XQuat m_EmitterWsRotation = {0.0f, 0.0f, 0.0f, 1.0f};
    XVector3f m_EmitterVelocity = {};
    XQuat m_EmitterRotationalVelocity = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_fLastUpdateTime = -0.0001f;
    int32_t m_nLastActiveParticle = -1;
    bool m_bLoopParticles = false;
    bool m_bScaleVelocityOverridden = false;
    bool m_bRotationalVelocityOverridden = false;
    int32_t m_nPeakParticleCount = 0;
    uint32_t m_uPoolSize = 0;
    // Slots actually built (0 when "MaxParticles" was out of range).
    uint32_t m_uBuiltSlots = 0;
    // The spawner whose particle this emitter follows (none: free for
    // reuse when it is a child).
    XPfxEmitterGeom* m_pTrackedEmitter = nullptr;
    // A spawned child, and whether its emission stopped because the
    // particle it followed died.
    bool m_bIsChild = false;
    bool m_bEmissionStopped = false;
    XVector3f m_CameraPosition = {};
    XVector3f m_CameraUp = {};
    XVector3f m_CameraDirection = {};
    XCoord4f* m_pPos = nullptr;
    XCoord4f* m_pScale = nullptr;
    XQuat* m_pRot = nullptr;
    XCoord4f* m_pUser = nullptr;
    XCoord4f* m_pVel = nullptr;
    XQuat* m_pRotVel = nullptr;
    XCoord4f* m_pScaleVel = nullptr;
    uint32_t* m_pIds = nullptr;

    // Frees slot i (a dead particle's).
    void FreeSlot(int32_t i);

private:
    friend class XPfxEmitterOps<XPfxEmitterGeom, XGeometry>;
    // Copies particle nFrom's elements into slot nTo in the arrays other
    // than positions, scales, rotations and ids: the three velocities and
    // the user data.
    void CopyOtherArrays(int32_t nFrom, int32_t nTo);
    // The mesh drawn for every particle.
    XContainer* GetMeshGeometry() const { return m_pMeshGeoSet.Get(); }
    // A child stays on its spawner's list once free (pooled): it follows
    // only while the spawner is its tracked emitter.
    bool IsFollowing(const XPfxEmitterGeom* pSpawner) const { return m_pTrackedEmitter == pSpawner; }
};

extern template class XPfxEmitterOps<XPfxEmitterGeom, XGeometry>;

#define PFX_XPFXEMISSIONEMITTERGEOM(CLASS, FIELD)                                                                      \
    CLASS(XPfxEmissionEmitterGeom, XPfxEmitterGeom, "{F4DC52D3-F4CD-4500-B9F2-9046BF98457A}", 0)                       \
    FIELD(Ctr, m_pEmittedEmissionType, "EmittedEmissionType", Single, nullptr, .Element("XPfxEmitterGeom"))            \
    FIELD(Ctr, m_pEmittedEmissionShader, "EmittedEmissionShader", Single, nullptr, .Element("XPsShaderInstance"))      \
    FIELD(Uint32, m_uMaxNumEmitters, "MaxNumEmitters", Single, 0u)                                                     \
    FIELD(FourCC, m_uEmittedEmissionPassTag, "EmittedEmissionPassTag", Single, 0u)

class XPfxEmissionEmitterGeom : public XPfxEmitterGeom
{
    QOR_CONTAINER(PFX_XPFXEMISSIONEMITTERGEOM)
public:
    void Initialise(XPfxParticleEffect* pEffect) override;
    void Reset() override;
    void OnParticleBorn(int32_t nIndex, float fTime) override;
    void OnParticleDied(int32_t nIndex, float fTime) override;
    // A child for particle nIndex: a free one reused, else a new one (null
    // without a template or with the children at their cap).
    XPfxEmitterGeom* SpawnChild(int32_t nIndex, float fStartTime);
    uint32_t GetChildCap() const;

    XNode* m_pAttachNode = nullptr;
    // Whether reaching the fixed bound on children was reported.
    bool m_bChildBoundReported = false;
};

#define PFX_XPFXPARTICLEEFFECT(CLASS, FIELD)                                                                           \
    CLASS(XPfxParticleEffect, XPfxEffectBase, "{1F20C9CF-A588-4A00-877B-EAC1B3B42162}", 0)                             \
    FIELD(BoundBox, m_PfxBoundBox, "BoundBox", Single, c_EmptyBoundBox)                                                \
    FIELD(Enum, m_ePfxBoundMode, "BoundMode", Single, kUpdateModeDynamic, .Enum("UpdateMode", c_apszUpdateMode))       \
    FIELD(Ctr, m_Emitters, "Emitters", Multi, {}, .Element("XPfxEmitterGeom"))                                         \
    FIELD(Bool, m_bCastShadows, "CastShadows", Single, true)                                                           \
    FIELD(Float32, m_fStartTime, "StartTime", Single, 0.0f)                                                            \
    FIELD(Float32, m_fMaxDuration, "MaxDuration", Single, 0.0f)                                                        \
    FIELD(String, m_strLayerNames, "LayerNames", Single, "")                                                           \
    PFX_EFFECT_STATE_(FIELD)

class XPfxParticleEffect : public XPfxEffectOps<XPfxParticleEffect, XPfxEmitterGeom>
{
    QOR_CONTAINER(PFX_XPFXPARTICLEEFFECT)
public:
    ~XPfxParticleEffect() override;
    void Update(float fTime) override;
    virtual void Reset();

    void BindEmitters();
    void ApplyTransform();
    void StopEmitters();
    bool HasEndlessEmitter() const;
    bool HasLoopingEmitter() const;
    // Takes a new child emitter and its shape: they join the lists once the
    // current step has finished walking them.
    void AddChildEmitter(XPfxEmitterGeom* pChild, XNode* pShape);

    XQuat m_PrevEffectWsRotation = {0.0f, 0.0f, 0.0f, 1.0f};

private:
    friend class XPfxEffectOps<XPfxParticleEffect, XPfxEmitterGeom>;
    void FlushNewEmitters();
    std::vector<XPfxEmitterGeom*> m_NewEmitters;
    std::vector<XNode*> m_NewShapes;
};

extern template class XPfxEffectOps<XPfxParticleEffect, XPfxEmitterGeom>;

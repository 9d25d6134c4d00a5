// What the point family (XPfxEmitter, XPfxEffect) and the geometry family
// (XPfxEmitterGeom, XPfxParticleEffect) share, as one class template for the
// emitters and one for the effects, each placed between the engine base and
// the particle class (CRTP: Self is the particle class). They hold the
// operations whose logic is the same in both families; the fields stay in
// the particle classes (their archived layout is theirs), and both families
// keep the same member names, so one body serves both. The bodies are in
// XPfxShared.h, instantiated once per family in its source file.
#pragma once

#include <cstdint>

#include "particles/XPfxModules.h"
#include "xmath/XVector3.h"

template <class Self, class Base>
class XPfxEmitterOps : public Base
{
public:
    // The fields, then "MaxParticles" held at kPfxMaxArchivedPoolSize.
    HRESULT Read(IXObjectInputStream* pStream) override;

    uint32_t GetMaxParticles() const { return self().m_uMaxParticles; }
    // Steps the last live index back over dead particles and returns it
    // (refreshing the cached arrays first when they are not cached).
    int32_t GetLastActiveParticle();
    // The first dead slot after the last live particle, or -1 (pool full).
    int32_t FindFreeParticle();
    int32_t FindParticleById(uint32_t uId) const;
    // Moves particle nFrom into slot nTo and frees nFrom; the followers of
    // nFrom are retargeted.
    void MoveParticle(int32_t nFrom, int32_t nTo);
    // Pool queries (zeros past the pool).
    XVector3f GetParticlePosition(uint32_t i) const;
    XVector3f GetParticleRotation(uint32_t i) const;
    float GetParticleLife(uint32_t i) const;
    // The live particles, times the mesh's index count when drawn as a mesh;
    // 0 when the emitter is off.
    int32_t GetDrawCount();
    // "Direction" of every wind module := (x, y, z, 1).
    void SetWind(float x, float y, float z);

    // The module lists ("EmissionModules", then "Modules") and the children
    // on "TrackingEmitters"; null past a list or for an element of another
    // class.
    uint32_t GetEmissionModuleCount() const { return self().m_EmissionModules.GetCount(); }
    XPfxModule* GetEmissionModuleAt(uint32_t i) const;
    uint32_t GetModuleCount() const { return self().m_Modules.GetCount(); }
    XPfxModule* GetModule(uint32_t i) const;
    uint32_t GetTrackingCount() const { return self().m_TrackingEmitters.GetCount(); }
    Self* GetTracking(uint32_t i) const;
    // The followers of particle i stop following it (it died): each stops
    // emitting, stops looping and finishes its particles.
    void ReleaseTrackers(int32_t i);

protected:
    // The step shared by both families: emissions,
    // the scale, position and rotation passes, death and compaction, the
    // end of the emitter's life. Step is the family's part: it is made
    // with (emitter, dt) and gives Scale (i), Move (i, run the velocity
    // modules), Turn (i) and Retire (T, L), which is true when the emitter
    // has left its effect (the step then ends and returns false). False
    // when the emitter was skipped.
    template <class Step>
    bool StepPool(float fTime);
    // Initialisation up to the modules: the run-time state and, with
    // "MaxParticles" in 1..kPfxMaxPoolSize, the pool whose arrays
    // sizeArrays (n) sizes (false when one could not be). With
    // bEnabledOnly only enabled modules count for the scale override.
    template <class SizeArrays>
    void BuildPool(bool bEnabledOnly, SizeArrays sizeArrays);
    // The end of initialisation: every emission module, then every module,
    // initialised; then the emitter is reset.
    void FinishInitialise();
    // The part of a reset before the slots are cleared.
    void RewindPool();
    // Every module reset, and the two override flags taken again from the
    // modules (from the enabled ones only with bEnabledOnly).
    void ResetModules(bool bEnabledOnly);
    // Calls fn (XPfxModule*) on every emission module: the single
    // "EmissionModule" of a point emitter first, then the list.
    template <class Fn>
    void ForEmissionModules(Fn fn) const;
    template <class Fn>
    void ForModules(Fn fn) const;

private:
    Self& self() { return static_cast<Self&>(*this); }
    const Self& self() const { return static_cast<const Self&>(*this); }
    // Calls fn on every child that follows a particle of this emitter.
    template <class Fn>
    void ForFollowers(Fn fn);
};

template <class Self, class Emitter>
class XPfxEffectOps : public XPfxEffectBase
{
public:
    int32_t GetParticleCount() override { return CountParticles(); }
    // The live particles of all emitters.
    int32_t CountParticles() const;
    // The emitters' draw counts added up.
    int32_t GetDrawCount() const;
    void SetWind(float x, float y, float z);
    void Pause() { ++self().m_uPauseCount; }
    // One pause fewer (none below 0); returns the pauses left.
    uint16_t Resume();
    // A reset, then the effect stops playing.
    void Stop();
    // Every emitter's emission state and live particles cleared, as a
    // reset does to them; the effect's clock, its playing state and its
    // emitters stay, so a restored effect starts emitting afresh.
    void ResetEmitters();
    uint32_t GetEmitterCount() const { return self().m_Emitters.GetCount(); }
    Emitter* GetEmitter(uint32_t i) const;

    // The traversal time of the previous step.
    float m_fLastUpdateArgument = -0.0001f;
    // The effect time of the previous step: the velocity estimate divides
    // by the effect time elapsed, not by a difference of traversal times.
    float m_fLastEffectTime = -0.0001f;
    XVector3f m_PrevEffectWsPosition = {};

protected:
    // The effect's step at traversal time t: binding, the
    // start, the pause, every emitter from the last to the first placed by
    // pose (emitter, interval, whether this step starts the effect) and
    // stepped, then the end of the effect when nothing keeps it alive.
    // False when t is the time of the previous step (nothing changes).
    template <class Pose>
    bool StepEmitters(float t, Pose pose);
    // The clock part of a reset.
    void ResetClock();
    // Playing, and started by the next step.
    void Start();
    // A soft stop: every emitter stops looping and has its emissions
    // stopped by stopEmission (emitter); then every emitter stops looping
    // once more.
    template <class Fn>
    void StopEmittersWith(Fn stopEmission);
    template <class Fn>
    void ForEmitters(Fn fn) const;

    // Set while a step walks the emitters: children made then wait.
    bool m_bStepping = false;

private:
    Self& self() { return static_cast<Self&>(*this); }
    const Self& self() const { return static_cast<const Self&>(*this); }
};

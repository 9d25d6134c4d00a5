// Particle modules: the behaviour modules an emitter applies to every live
// particle each step (gravity, drag, following the emitter, size over
// life, wind, fire, velocity alignment), the emissions that create
// particles (basic, trails) and the emission shapes that reshape the
// particles created in a step (sphere, ring, cube, rotation).
//
// Every module has two sets of operations: one for point emitters
// (XPfxEmitter) and one for geometry emitters (XPfxEmitterGeom), whose
// rotations are quaternions. The base versions do nothing. The time handed
// to every operation is the emitter's own time; a module takes its step
// from the emitter's previous update time.
//
// Curves are stored as animation channels (XAnimChannel) and sampled at
// run time through a key curve built from the channel; before a module is
// written the channel is rebuilt from the curve, so run-time changes are
// what gets saved.
#pragma once

#include "anim/XAnimData.h"
#include "particles/XPfxUnit.h"
#include "xs/XS_Main.h"

// XAnimCurve and the two emitters appear below only as pointers, so forward declarations are
// enough here. Code that samples or deletes a curve, or reaches into an emitter, needs the full
// definitions.
struct XAnimCurve;
class XPfxEmitter;
class XPfxEmitterGeom;

// Each module describes itself in a list macro like this one, which takes CLASS and FIELD as macro
// arguments so that the same list can be expanded in more than one way. The last CLASS argument
// equals the highest .Schema or .Obsolete number among the class's fields: 2 for
// XPfxFollowEmitterModule, 3 for XPfxBasicEmission, and 0 where no field carries one. Keep the two
// in step when adding such a field.
#define PFX_XPFXMODULE(CLASS, FIELD)                                                                                   \
    CLASS(XPfxModule, XPfxModuleBase, "{117569A2-C4EF-4907-B258-7588523B7FB7}", 0)                                     \
    FIELD(Bool, m_bOverrideScaleVelocity, "OverrideScaleVelocity", Single, false)                                      \
    FIELD(Bool, m_bOverrideRotationalVelocity, "OverrideRotationalVelocity", Single, false)

class XPfxModule : public XPfxModuleBase
{
    // The m_ members named in the list macro are declared nowhere else in the class; they come
    // from this expansion. The public: that follows settles the access of the rest, whatever level
    // the macro ends on.
    QOR_CONTAINER(PFX_XPFXMODULE)
public:
    // The per-particle passes a module takes part in.
    enum : uint32_t
    {
        // The values are single bits so that a module can join several passes with |. A further
        // pass would have to take 8, and kPassAll would then have to grow from 7 to 15.
        kPassScale = 1,
        kPassVelocity = 2,
        kPassRotation = 4,
        kPassAll = 7,
    };
    // The default claims all the passes, so a module that does not override this still takes part
    // in each one, at worst running the empty base functions. An override that narrows the mask
    // has to keep the bit of each Update function the class implements; a missing bit says the
    // module has no part in that pass.
    virtual uint32_t GetPasses() const { return kPassAll; }
    virtual void ModuleInitialise() {}
    virtual void ModuleReset() {}
    // The Update functions come in pairs, one per emitter kind, and handle one particle per call.
    // Both members of a pair belong to the same pass bit, since the mask does not tell emitter
    // kinds apart.
    virtual void UpdateGeomVelocity(float, int32_t, XPfxEmitterGeom*) {}
    virtual void UpdateVelocity(float, int32_t, XPfxEmitter*) {}
    virtual void UpdateGeomRotation(float, int32_t, XPfxEmitterGeom*) {}
    virtual void UpdateRotation(float, int32_t, XPfxEmitter*) {}
    virtual void UpdateGeomScale(float, int32_t, XPfxEmitterGeom*) {}
    virtual void UpdateScale(float, int32_t, XPfxEmitter*) {}
    // Unlike the updates, these take no particle index: they work on the emitter as a whole.
    // Emissions and emission shapes share this hook, so a shape can only act on particles that an
    // emission has already created in the same step.
    virtual void EmitGeom(float, XPfxEmitterGeom*) {}
    virtual void Emit(float, XPfxEmitter*) {}
    // False is the answer of a module that creates nothing, which is what the shapes and behaviour
    // modules inherit. There is no geometry counterpart at this level; XPfxBasicEmission adds its
    // own.
    virtual bool CreateParticle(XPfxEmitter*, float, float, float) { return false; }
    virtual void StopEmission() {}
};

// Defaults with several components are wrapped in parentheses because the preprocessor does not
// treat braces as grouping: without them the commas in XCoord4f{0.0f, -0.9f, 0.0f, 0.0f} would
// split the default into several FIELD arguments. An empty {} holds no comma and needs none.
#define PFX_XPFXGRAVITYMODULE(CLASS, FIELD)                                                                            \
    CLASS(XPfxGravityModule, XPfxModule, "{FE6E016A-1382-440A-8C63-100FE1C54F72}", 0)                                  \
    FIELD(Coord4f, m_Gravity, "Gravity", Single, (XCoord4f{0.0f, -0.9f, 0.0f, 0.0f}))                                  \
    FIELD(Float32, m_fFloor, "Floor", Single, 0.02f)                                                                   \
    FIELD(Float32, m_fResilience, "Resilience", Single, 0.75f)                                                         \
    FIELD(Coord3f, m_MinRandomSpin, "MinRandomSpin", Single, {})                                                       \
    FIELD(Coord3f, m_MaxRandomSpin, "MaxRandomSpin", Single, {})                                                       \
    FIELD(Bool, m_bDieAtFloor, "DieAtFloor", Single, false)

class XPfxGravityModule : public XPfxModule
{
    QOR_CONTAINER(PFX_XPFXGRAVITYMODULE)
public:
    // Velocity is the one pass claimed, so whatever this class does with the floor, resilience,
    // random spin and death at the floor has to happen inside the two velocity functions.
    uint32_t GetPasses() const override { return kPassVelocity; }
    void UpdateGeomVelocity(float t, int32_t i, XPfxEmitterGeom* pEmitter) override;
    void UpdateVelocity(float t, int32_t i, XPfxEmitter* pEmitter) override;
};

// Position and rotation have separate drag factors, so either can be changed without touching the
// other. Both start at 0.2.
#define PFX_XPFXDRAGMODULE(CLASS, FIELD)                                                                               \
    CLASS(XPfxDragModule, XPfxModule, "{B34663E3-65B7-44EC-86B3-E2AE866CDFBF}", 0)                                     \
    FIELD(Float32, m_fPositionalDrag, "PositionalDrag", Single, 0.2f)                                                  \
    FIELD(Float32, m_fRotationalDrag, "RotationalDrag", Single, 0.2f)

class XPfxDragModule : public XPfxModule
{
    QOR_CONTAINER(PFX_XPFXDRAGMODULE)
public:
    // The mask is 2 | 4 = 6, matching the four overrides below: velocity and rotation, each for
    // both emitter kinds. Scale is left out because drag has no scale function.
    uint32_t GetPasses() const override { return kPassVelocity | kPassRotation; }
    void UpdateGeomVelocity(float t, int32_t i, XPfxEmitterGeom* pEmitter) override;
    void UpdateVelocity(float t, int32_t i, XPfxEmitter* pEmitter) override;
    void UpdateGeomRotation(float t, int32_t i, XPfxEmitterGeom* pEmitter) override;
    void UpdateRotation(float t, int32_t i, XPfxEmitter* pEmitter) override;
};

// The rotation weight is tagged with schema 2 while the goal weight carries no tag. Both default
// to 1.0.
#define PFX_XPFXFOLLOWEMITTERMODULE(CLASS, FIELD)                                                                      \
    CLASS(XPfxFollowEmitterModule, XPfxModule, "{F1F45A2E-5947-4E9B-BDA4-BB59689A1B36}", 2)                            \
    FIELD(Float32, m_fGoalWeight, "GoalWeight", Single, 1.0f)                                                          \
    FIELD(Float32, m_fGoalRotationWeight, "GoalRotationWeight", Single, 1.0f, .Schema(2))

class XPfxFollowEmitterModule : public XPfxModule
{
    QOR_CONTAINER(PFX_XPFXFOLLOWEMITTERMODULE)
public:
    uint32_t GetPasses() const override { return kPassVelocity | kPassRotation; }
    void UpdateGeomVelocity(float t, int32_t i, XPfxEmitterGeom* pEmitter) override;
    void UpdateVelocity(float t, int32_t i, XPfxEmitter* pEmitter) override;
    // Only the geometry version of the rotation update is overridden. For a point emitter the
    // rotation pass reaches the empty base UpdateRotation, so this module changes nothing there.
    void UpdateGeomRotation(float t, int32_t i, XPfxEmitterGeom* pEmitter) override;
};

// The curve exists in up to three forms: the channel in m_pSizeLifeCurve, which is stored;
// m_pCurve, which is sampled at run time; and m_CurveCache, a transient table taken from that
// curve. A change to the curve leaves the table out of date until BuildCache runs again, which is
// what m_bCacheValid is there to track.
#define PFX_XPFXSIZELIFEMODULE(CLASS, FIELD)                                                                           \
    CLASS(XPfxSizeLifeModule, XPfxModule, "{23724717-F0D9-4907-A637-CDA4F034D2DA}", 0)                                 \
    FIELD(Float32, m_CurveCache, "CurveCache", Multi, {}, .Transient())                                                \
    FIELD(Coord3f, m_Effect, "Effect", Single, (XCoord3f{1.0f, 1.0f, 1.0f}))                                           \
    FIELD(Bool, m_bUseCache, "bUseCache", Single, true)                                                                \
    FIELD(Bool, m_bCacheValid, "bCacheValid", Single, false)                                                           \
    FIELD(Ctr, m_pSizeLifeCurve, "SizeLifeCurve", Single, nullptr, .Element("XAnimChannel"))

class XPfxSizeLifeModule : public XPfxModule
{
    QOR_CONTAINER(PFX_XPFXSIZELIFEMODULE)
public:
    uint32_t GetPasses() const override { return kPassScale; }
    // This counts the steps, not the entries. 100 steps need 101 values to include both ends,
    // entry 0 for the start of life and entry 100 for its end, so a table sized by this constant
    // alone would be one short.
    static constexpr uint32_t kCacheSampleCount = 100;

    // The constructor and destructor are only declared here because XAnimCurve is incomplete in
    // this header. The curve has to be deleted where its full type is known, or its destructor
    // would not run.
    XPfxSizeLifeModule();
    ~XPfxSizeLifeModule() override;
    // Write is not const, since saving modifies the module: the stored channel is replaced before
    // it goes out. The three classes that hold curves are the ones that override it; the other
    // modules have only plain fields to save.
    HRESULT Write(IXObjectOutputStream* pStream) override;
    void ModuleInitialise() override;
    void UpdateGeomScale(float t, int32_t i, XPfxEmitterGeom* pEmitter) override;
    void UpdateScale(float t, int32_t i, XPfxEmitter* pEmitter) override;

    // The size factor at a life fraction (from the cache when it is used).
    float SizeAt(float fLife);
    // Samples the curve into the cache (101 values).
    void BuildCache();
    // A copy that borrows this module's curve instead of owning one.
    XPfxSizeLifeModule* CloneBorrowingCurve();

    // Null until a curve has been built from the channel or borrowed from another module, so code
    // that samples it must allow for the empty case.
    XAnimCurve* m_pCurve = nullptr;
    // This flag and m_pCurveOwner have to agree: a module that owns its curve has true and a null
    // owner, a borrower has false and the lender set. A plain member-by-member copy would leave
    // two modules both claiming the same curve and deleting it twice, which is why copies go
    // through CloneBorrowingCurve.
    bool m_bOwnsCurve = true;
    // The module whose curve a copy borrows, kept alive while it does.
    XPfxSizeLifeModule* m_pCurveOwner = nullptr;
};

// The run-time side shared by the two emissions: the sampled curves and
// the emission clock.
struct XPfxEmissionClock
{
    // The three curves are the sampled forms of the three channels listed in PFX_EMISSION_CURVES_,
    // one for one. They stay null until they are built or borrowed.
    XAnimCurve* pRate = nullptr;
    XAnimCurve* pMinVelocity = nullptr;
    XAnimCurve* pMaxVelocity = nullptr;
    // One flag covers all three curves, so they must be owned together or borrowed together.
    // Replacing a single curve in a borrowing clock would leave one that nobody deletes.
    bool bOwnsCurves = true;
    // The clock starts slightly before zero so that a step measured at time 0 is not empty: 0 -
    // (-0.01666) gives 0.01666 seconds, where a start at 0 would give no elapsed time to emit
    // over.
    float fLastEmitTime = -0.01666f;
    // Starts at the same value as fLastEmitTime, so the two times agree until emission begins.
    float fLastEmitUpdateTime = -0.01666f;
};

// Fields the basic and trails emissions share, in their archived order.
#define PFX_EMISSION_RANGES_(FIELD)                                                                                    \
    FIELD(Coord3f, m_MinScaleVelocity, "MinScaleVelocity", Single, {})                                                 \
    FIELD(Coord3f, m_MaxScaleVelocity, "MaxScaleVelocity", Single, {})                                                 \
    FIELD(Coord3f, m_MinRotVelocity, "MinRotVelocity", Single, {})                                                     \
    FIELD(Coord3f, m_MaxRotVelocity, "MaxRotVelocity", Single, {})                                                     \
    FIELD(Float32, m_fMinLifeSpan, "MinLifeSpan", Single, 10.0f)                                                       \
    FIELD(Float32, m_fMaxLifeSpan, "MaxLifeSpan", Single, 20.0f)
// These are the stored side of the curves, as channels that default to null. The run-time side
// lives in XPfxEmissionClock, and a curve added here needs a partner there, along with code to
// build it and to write it back.
#define PFX_EMISSION_CURVES_(FIELD)                                                                                    \
    FIELD(Ctr, m_pEmissionRateCurve, "EmissionRateCurve", Single, nullptr, .Element("XAnimChannel"))                   \
    FIELD(Ctr, m_pMinVelocityCurve, "MinVelocityCurve", Single, nullptr, .Element("XAnimChannel"))                     \
    FIELD(Ctr, m_pMaxVelocityCurve, "MaxVelocityCurve", Single, nullptr, .Element("XAnimChannel"))

// The order of this list is the archived order, so fields should not be moved or dropped. The two
// obsolete parent age fields therefore keep their places, right before the two parent velocity
// fields that arrive with the same schema number, 3.
#define PFX_XPFXBASICEMISSION(CLASS, FIELD)                                                                            \
    CLASS(XPfxBasicEmission, XPfxModule, "{EA6F7140-741D-46B6-8FF9-AB50E421B692}", 3)                                  \
    PFX_EMISSION_RANGES_(FIELD)                                                                                        \
    FIELD(Coord3f, m_MinInitialPosition, "MinInitialPosition", Single, {})                                             \
    FIELD(Coord3f, m_MaxInitialPosition, "MaxInitialPosition", Single, {})                                             \
    FIELD(Coord3f, m_MinInitialRotation, "MinInitialRotation", Single, {})                                             \
    FIELD(Coord3f, m_MaxInitialRotation, "MaxInitialRotation", Single, {})                                             \
    FIELD(Coord3f, m_MinInitialScale, "MinInitialScale", Single, (XCoord3f{1.0f, 1.0f, 1.0f}))                         \
    FIELD(Coord3f, m_MaxInitialScale, "MaxInitialScale", Single, (XCoord3f{1.0f, 1.0f, 1.0f}))                         \
    FIELD(Bool, m_bScaleProportionally, "ScaleProportionally", Single, false, .Schema(2))                              \
    FIELD(Float32, m_fMinSpread, "MinSpread", Single, 0.0f)                                                            \
    FIELD(Float32, m_fMaxSpread, "MaxSpread", Single, 0.5f)                                                            \
    FIELD(Coord3f, m_SpreadAdjust, "SpreadAdjust", Single, (XCoord3f{1.0f, 1.0f, 1.0f}))                               \
    FIELD(Float32, m_fEmissionRateMult, "EmissionRateMult", Single, 1.0f)                                              \
    FIELD(Float32, m_fObsoleteParentAgeSizeMult, "ParentAgeSizeMult", Single, 0.0f, .Obsolete(3))                      \
    FIELD(Float32, m_fObsoleteParentAgeVelocityMult, "ParentAgeVelocityMult", Single, 0.0f, .Obsolete(3))              \
    FIELD(Float32, m_fParentVelocitySizeMult, "ParentVelocitySizeMult", Single, 0.0f, .Schema(3))                      \
    FIELD(Float32, m_fParentVelocityRateMult, "ParentVelocityRateMult", Single, 0.0f, .Schema(3))                      \
    FIELD(Float32, m_fMinRand1, "MinRand1", Single, 0.0f)                                                              \
    FIELD(Float32, m_fMaxRand1, "MaxRand1", Single, 1.0f)                                                              \
    FIELD(Float32, m_fMinRand2, "MinRand2", Single, 0.0f)                                                              \
    FIELD(Float32, m_fMaxRand2, "MaxRand2", Single, 1.0f)                                                              \
    PFX_EMISSION_CURVES_(FIELD)

// Each setting given as a Min and Max pair is a range for new particles. The two emitter kinds
// have separate paths, Emit with CreateParticle for point emitters and EmitGeom with
// CreateGeomParticle for geometry emitters, so a change to how particles start usually has to be
// made in both.
class XPfxBasicEmission : public XPfxModule
{
    QOR_CONTAINER(PFX_XPFXBASICEMISSION)
public:
    // An emission has no work to do on particles that are already alive, so it joins no
    // per-particle pass. All it does happens through the emit functions.
    uint32_t GetPasses() const override { return 0; }
    XPfxBasicEmission();
    ~XPfxBasicEmission() override;
    HRESULT Write(IXObjectOutputStream* pStream) override;
    void ModuleInitialise() override;
    void ModuleReset() override;
    void EmitGeom(float t, XPfxEmitterGeom* pEmitter) override;
    void Emit(float t, XPfxEmitter* pEmitter) override;
    bool CreateParticle(XPfxEmitter* pEmitter, float fOffset, float fLow, float fHigh) override;
    // Only raises a flag. Live particles, the curves and the clock stay as they are, and the stop
    // takes effect where the flag is next tested.
    void StopEmission() override { m_bEmissionFinished = true; }
    // Declared first in this class and not in XPfxModule, so a caller holding only a base pointer
    // cannot reach it; it needs an XPfxBasicEmission.
    virtual bool CreateGeomParticle(XPfxEmitterGeom* pEmitter, float fOffset, float fLow, float fHigh);

    // A copy for a child emitter: initial positions zeroed, the curves
    // borrowed from this module (which builds them first when needed).
    XPfxBasicEmission* CloneForChild();
    // The life span of a child emitting through this module: two seconds
    // past the rate curve's last key when the curve has more than one key,
    // else fCurrent.
    float ChildLifeSpan(float fCurrent) const;

    // Held by value, so a child's clone keeps emission times of its own even while its curve
    // pointers lead to the curves of m_pCurveOwner. The owner must not be let go before the last
    // use of those pointers.
    XPfxEmissionClock m_Clock;
    bool m_bEmissionFinished = false;
    // The module whose curves a clone borrows, kept alive while it does.
    XPfxBasicEmission* m_pCurveOwner = nullptr;
};

// The fields between the two shared macros repeat many of the basic emission's, yet cannot be
// shared as one block: the basic list has initial positions ahead of the rotations and
// ScaleProportionally after the scales, and the order matters to the archive. m_TrailDirections is
// transient, as run-time data, like the size curve's cache.
#define PFX_XPFXTRAILSEMISSION(CLASS, FIELD)                                                                           \
    CLASS(XPfxTrailsEmission, XPfxModule, "{BEA330D1-B02A-44EC-A931-7ADCAD55637D}", 0)                                 \
    PFX_EMISSION_RANGES_(FIELD)                                                                                        \
    FIELD(Coord3f, m_MinInitialRotation, "MinInitialRotation", Single, {})                                             \
    FIELD(Coord3f, m_MaxInitialRotation, "MaxInitialRotation", Single, {})                                             \
    FIELD(Coord3f, m_MinInitialScale, "MinInitialScale", Single, (XCoord3f{1.0f, 1.0f, 1.0f}))                         \
    FIELD(Coord3f, m_MaxInitialScale, "MaxInitialScale", Single, (XCoord3f{1.0f, 1.0f, 1.0f}))                         \
    FIELD(Float32, m_fMinSpread, "MinSpread", Single, 0.0f)                                                            \
    FIELD(Float32, m_fMaxSpread, "MaxSpread", Single, 0.5f)                                                            \
    FIELD(Coord3f, m_SpreadAdjust, "SpreadAdjust", Single, (XCoord3f{1.0f, 1.0f, 1.0f}))                               \
    FIELD(Float32, m_fEmissionRateMult, "EmissionRateMult", Single, 1.0f)                                              \
    FIELD(Float32, m_fMinRand1, "MinRand1", Single, 0.0f)                                                              \
    FIELD(Float32, m_fMaxRand1, "MaxRand1", Single, 1.0f)                                                              \
    FIELD(Float32, m_fMinRand2, "MinRand2", Single, 0.0f)                                                              \
    FIELD(Float32, m_fMaxRand2, "MaxRand2", Single, 1.0f)                                                              \
    FIELD(Int32, m_nNumTrails, "NumTrails", Single, 3)                                                                 \
    FIELD(Float32, m_fVelocityScaleMult, "VelocityScaleMult", Single, 0.0f)                                            \
    PFX_EMISSION_CURVES_(FIELD)                                                                                        \
    FIELD(Vector3f, m_TrailDirections, "TrailDirections", Multi, {}, .Transient())

class XPfxTrailsEmission : public XPfxModule
{
    QOR_CONTAINER(PFX_XPFXTRAILSEMISSION)
public:
    uint32_t GetPasses() const override { return 0; }
    XPfxTrailsEmission();
    ~XPfxTrailsEmission() override;
    HRESULT Write(IXObjectOutputStream* pStream) override;
    // Initialising is nothing more than a reset here, so ModuleReset has to cope with both
    // situations: a new module whose curves are still null, and one that has already run and has
    // curves and clock times to deal with. In XPfxBasicEmission the two steps are separate
    // functions.
    void ModuleInitialise() override { ModuleReset(); }
    void ModuleReset() override;
    // There is no EmitGeom override, so on a geometry emitter this module falls back to the empty
    // base version and creates nothing.
    void Emit(float t, XPfxEmitter* pEmitter) override;
    bool CreateParticle(XPfxEmitter* pEmitter, float fOffset, float fLow, float fHigh) override;

    // This class has no clone function and no owner pointer, so its curves have to be its own.
    // Clearing bOwnsCurves here would leave nothing to keep a lender alive.
    XPfxEmissionClock m_Clock;
};

#define PFX_XPFXSPHEREEMISSION(CLASS, FIELD)                                                                           \
    CLASS(XPfxSphereEmission, XPfxModule, "{1CC4E562-941E-40A0-9CCC-607B4CDBCDF8}", 0)                                 \
    FIELD(Float32, m_fMinRadius, "MinRadius", Single, 0.0f)                                                            \
    FIELD(Float32, m_fMaxRadius, "MaxRadius", Single, 1.0f)                                                            \
    FIELD(Bool, m_bHemisphere, "Hemisphere", Single, false)

// Like the ring, cube and rotation shapes, this class does not override CreateParticle. On its own
// it yields no particles and needs an emission in the same emitter to give it something to
// reshape.
class XPfxSphereEmission : public XPfxModule
{
    QOR_CONTAINER(PFX_XPFXSPHEREEMISSION)
public:
    uint32_t GetPasses() const override { return 0; }
    void EmitGeom(float t, XPfxEmitterGeom* pEmitter) override;
    void Emit(float t, XPfxEmitter* pEmitter) override;
};

// The outer radius is listed before the inner one, the reverse of the sphere's minimum and
// maximum, so take care when copying values between them. The default axis is a unit vector along
// +y, tagged with schema 2.
#define PFX_XPFXRINGEMISSION(CLASS, FIELD)                                                                             \
    CLASS(XPfxRingEmission, XPfxModule, "{3AC0AEDA-A904-425A-8448-009E34789215}", 2)                                   \
    FIELD(Float32, m_fOutterRadius, "OutterRadius", Single, 1.0f)                                                      \
    FIELD(Float32, m_fInnerRadius, "InnerRadius", Single, 0.0f)                                                        \
    FIELD(Vector3f, m_AboutAxis, "AboutAxis", Single, (XVector3f{0.0f, 1.0f, 0.0f}), .Schema(2))

class XPfxRingEmission : public XPfxModule
{
    QOR_CONTAINER(PFX_XPFXRINGEMISSION)
public:
    uint32_t GetPasses() const override { return 0; }
    void EmitGeom(float t, XPfxEmitterGeom* pEmitter) override;
    void Emit(float t, XPfxEmitter* pEmitter) override;
};

// Both corners default to zero, so the box has no extent until they are set: a value picked
// between 0 and 0 is 0 on each axis. These are separate from the basic emission's fields of the
// same name, and setting one pair does not change the other.
#define PFX_XPFXCUBEEMISSION(CLASS, FIELD)                                                                             \
    CLASS(XPfxCubeEmission, XPfxModule, "{F012E77B-A927-4CF7-8A7B-0BD5006CB4D9}", 0)                                   \
    FIELD(Coord3f, m_MinInitialPosition, "MinInitialPosition", Single, {})                                             \
    FIELD(Coord3f, m_MaxInitialPosition, "MaxInitialPosition", Single, {})

class XPfxCubeEmission : public XPfxModule
{
    QOR_CONTAINER(PFX_XPFXCUBEEMISSION)
public:
    uint32_t GetPasses() const override { return 0; }
    void EmitGeom(float t, XPfxEmitterGeom* pEmitter) override;
    void Emit(float t, XPfxEmitter* pEmitter) override;
};

// The class keeps no angle between steps. Any turning over time has to be worked out from the time
// passed in or from the emitter, since there is no state here to advance or reset.
#define PFX_XPFXROTATIONEMISSION(CLASS, FIELD)                                                                         \
    CLASS(XPfxRotationEmission, XPfxModule, "{08B3193A-79F4-4821-BCEF-ECA0E8629CCF}", 0)                               \
    FIELD(Float32, m_fSpeed, "Speed", Single, 0.1f)                                                                    \
    FIELD(Float32, m_fRadius, "Radius", Single, 1.0f)

class XPfxRotationEmission : public XPfxModule
{
    QOR_CONTAINER(PFX_XPFXROTATIONEMISSION)
public:
    uint32_t GetPasses() const override { return 0; }
    void EmitGeom(float t, XPfxEmitterGeom* pEmitter) override;
    void Emit(float t, XPfxEmitter* pEmitter) override;
};

// The default direction is not a unit vector: its length is the square root of 0.1 * 0.1 + 0.1 *
// 0.1, about 0.141. Code that reads it must not assume a length of 1, and normalising it would
// make the default about seven times longer.
#define PFX_XPFXWINDMODULE(CLASS, FIELD)                                                                               \
    CLASS(XPfxWindModule, XPfxModule, "{9D90F579-1406-48B2-B17E-3E24CC1BF1F8}", 0)                                     \
    FIELD(Coord4f, m_Direction, "Direction", Single, (XCoord4f{0.1f, 0.0f, 0.1f, 0.0f}))                               \
    FIELD(Float32, m_fInfluence, "Influence", Single, 0.75f)

class XPfxWindModule : public XPfxModule
{
    QOR_CONTAINER(PFX_XPFXWINDMODULE)
public:
    // Wind joins the velocity pass alone; it has no rotation or scale function, and so no say of
    // its own in how particles turn or grow.
    uint32_t GetPasses() const override { return kPassVelocity; }
    void UpdateGeomVelocity(float t, int32_t i, XPfxEmitterGeom* pEmitter) override;
    void UpdateVelocity(float t, int32_t i, XPfxEmitter* pEmitter) override;
};

// This floor is a field of its own, apart from the one in XPfxGravityModule, although both default
// to 0.02. An emitter that uses both modules needs the two set alike if they are to share one
// floor.
#define PFX_XPFXFIREMODULE(CLASS, FIELD)                                                                               \
    CLASS(XPfxFireModule, XPfxModule, "{4F412DEA-6BC5-4249-97A2-951D382C66E2}", 0)                                     \
    FIELD(Float32, m_fFloor, "Floor", Single, 0.02f)

class XPfxFireModule : public XPfxModule
{
    QOR_CONTAINER(PFX_XPFXFIREMODULE)
public:
    uint32_t GetPasses() const override { return kPassVelocity; }
    void UpdateGeomVelocity(float t, int32_t i, XPfxEmitterGeom* pEmitter) override;
    void UpdateVelocity(float t, int32_t i, XPfxEmitter* pEmitter) override;
};

// There are no settings, so FIELD goes unused, but the parameter has to stay because every list
// macro is handed over in the same two-argument form.
#define PFX_XPFXVELOCITYALIGNMODULE(CLASS, FIELD)                                                                      \
    CLASS(XPfxVelocityAlignModule, XPfxModule, "{E064C084-DA8B-4C12-9086-E6024F55414B}", 0)

class XPfxVelocityAlignModule : public XPfxModule
{
    QOR_CONTAINER(PFX_XPFXVELOCITYALIGNMODULE)
public:
    // Alignment changes how a particle is turned and leaves its motion to other modules, so it
    // claims rotation (4) and not velocity (2).
    uint32_t GetPasses() const override { return kPassRotation; }
    // Geometry particles hold their rotation as a quaternion and point particles do not, so the
    // two versions need different arithmetic and one cannot simply forward to the other.
    void UpdateGeomRotation(float t, int32_t i, XPfxEmitterGeom* pEmitter) override;
    void UpdateRotation(float t, int32_t i, XPfxEmitter* pEmitter) override;
};

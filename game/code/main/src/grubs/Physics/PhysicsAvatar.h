// The records of the physics: the avatar record game code reads and writes,
// the work record the step keeps per avatar, links, contacts and queued
// interactions, and the handle through which everything outside the
// physics reaches an avatar.
//
// Records that lie in snapshots are plain fixed-layout structs with explicit
// padding fields, zeroed whole before their fields are set, so no byte of a
// saved image is ever uninitialised and two runs save the same bytes.
#pragma once

#include <cstdint>

#include "xmath/XVector2.h"

class PhysicalEntity;
class PhysicsMan;
struct AvatarDescriptor;
struct PhysicsContact;
class StoryHelper;

typedef uint16_t AvatarIndex_t;

constexpr uint32_t AVATARS_MAX = 500;
constexpr AvatarIndex_t kPAI_Invalid = 0xFFFF;
constexpr uint32_t INTERACTIONS_MAX = 3000;
// Steps below its rest threshold after which a step no longer moves an
// avatar: it has been brought to rest.
constexpr uint32_t kRestSteps = 10;
constexpr uint32_t COLLISIONS_MAX = 3000;
constexpr uint32_t PENETRATIONS_MAX = 256;
constexpr uint32_t LINKS_MAX = 100;
constexpr uint32_t DESCRIPTORS_MAX = 20;
constexpr uint32_t CANDIDATES_MAX = 15000;
constexpr uint32_t kPMSensorsMax = 40;
constexpr uint32_t kPMHandlersMax = 32;
constexpr uint32_t kAvatarLinkSlots = 4;

// Shape kinds (the shape word without the excluded bit).
enum AvatarShape : uint32_t
{
    kAS_Circle = 1,
    kAS_Box = 2,
    kAS_Ray = 3,
    kAS_Descriptor = 4,
    kAS_Landscape = 5,
};
// Set in the shape word for one step: the avatar takes no part in pairs.
constexpr uint32_t kAS_ExcludedBit = 8;

enum AvatarFlags : uint32_t
{
    kAF_InUse = 0x01,
    kAF_Flag2 = 0x02,
    kAF_OnStack = 0x04,
    kAF_HasSensor = 0x10,
    kAF_Enabled = 0x20,
    kAF_Update_Sim = 0x40,
    kAF_InWater = 0x80,
    kAF_BlocksWater = 0x100,
    kAF_SimCreated = 0x200,
};

struct PhysicsAvatar
{
    AvatarIndex_t m_uIdent;
    uint16_t m_uPad0;
    uint32_t m_eShape;
    float m_fElasticity;
    float m_fFriction;
    float m_fRadius;
    XVector2f m_vHalfExtents;
    int32_t m_nDescriptor;
    int32_t m_anLinks[kAvatarLinkSlots];
    XVector2f m_vPos;
    XVector2f m_vVel;
    float m_fAngle;
    float m_fSpin;
    XVector2f m_vDir; // cosine, sine of the new angle
    uint32_t m_uFlags;
    XVector2f m_vNewPos;
    float m_fNewAngle;
    float m_fMass;
    float m_fWorkingFriction;
    float m_fMomentOfInertia;
    int32_t m_nContactLevel;
    int32_t m_nLowLink;
    uint16_t m_uGroup;
    uint16_t m_uPad1;
    int32_t m_nInteractionHead;
    int32_t m_anCandidates[2];

    // The manager's reset: zero, then the reset column.
    void Reset();

    uint32_t GetShape() const { return m_eShape & ~kAS_ExcludedBit; }
    uint32_t GetFlags() const { return m_uFlags; }
    void SetRadius(float r);
    void SetMomentOfInertia(float i);
    float GetInverseMass() const { return m_fMass > 0.0f ? 1.0f / m_fMass : 0.0f; }
    void RestoreMassFromMirrors();
    void MakeImmovable()
    {
        m_fMass = -1.0f;
        m_fMomentOfInertia = -1.0f;
    }

    // Velocity, kept finite: a non-finite value is reported and zeroed.
    void SetVelocity(const XVector2f& v);
    void AddVelocity(const XVector2f& v);
    void SubVelocity(const XVector2f& v);
    void AddImpulse(const XVector2f& v);
    void SetImpulse(const XVector2f& v);
    XVector2f GetImpulse() const;
    void AddAngularImpulse(float f);
    float GetAngularImpulse() const;

    // Stores the new angle and, when it changed, its direction from the
    // engine's sine table.
    void SetNewAngle(float a)
    {
        if (a != m_fNewAngle)
        {
            m_fNewAngle = a;
            float s, c;
            XMath::SinCos(a, &s, &c);
            m_vDir.x = c;
            m_vDir.y = s;
        }
    }
    void Integrate()
    {
        m_vNewPos.x = m_vPos.x + m_vVel.x;
        m_vNewPos.y = m_vPos.y + m_vVel.y;
        SetNewAngle(m_fAngle + m_fSpin);
    }
    void ResetNewState()
    {
        m_vNewPos = m_vPos;
        SetNewAngle(m_fAngle);
    }
    XVector2f GetUp() const { return {-m_vDir.y, m_vDir.x}; }
    void SetUp(float x, float y)
    {
        m_vDir.x = y;
        m_vDir.y = -x;
    }

    // Event stories: the delivery to the owning entity and the words that
    // name this avatar in a story.
    void DeliverStory(uint32_t BaseId);
    void DescribeSide(int nSide, StoryHelper* pHelper);
    void SetSideStory(int nSide, uint32_t StoryId);
};
static_assert(sizeof(PhysicsAvatar) == 132, "the avatar record is a 132-byte snapshot image");

struct PhysicsWork
{
    uint32_t m_auCategories[kPMSensorsMax];
    float m_fWaterThreshold;
    float m_fWaterMassFactor;
    float m_fWaterQueryFactor;
    float m_fWaterDrag;
    float m_fWaterCap;
    float m_fWaterResult;
    XVector2f m_vImpulse;
    float m_fAngularImpulse;
    uint32_t m_uSourceStory;
    uint32_t m_uTargetStory;
    int32_t m_nEntity;
    int32_t m_nSensor;
    uint32_t m_uMaskA;
    uint32_t m_uMaskB;
    float m_fDrag;
    float m_fWorkMass;
    float m_fWorkI;
    uint32_t m_uRestCounter;
    float m_fRestThreshold;
    int32_t m_nFirstEdge;
    int32_t m_nEdgeCount;
    int32_t m_anIntersections[2]; // end, start
    int32_t m_nInteractionHeadMirror;
};
static_assert(sizeof(PhysicsWork) == 260, "the work record is part of the physics snapshot");

struct PhysicsLink
{
    float m_fLength;
    AvatarIndex_t m_uA;
    AvatarIndex_t m_uB;
    XVector2f m_vAnchorA;
    XVector2f m_vAnchorB;
    float m_fStiffApart;
    float m_fStiffTogether;
};
static_assert(sizeof(PhysicsLink) == 32);

// Pair weights: 1/m for a positive mass, 0 for an immovable one, 1 for a
// yielding one (mass 0), which then takes the whole correction against any
// partner (two yielding avatars get none). The same rule serves the moments.
inline void PhysicsPairWeights(float mA, float mB, float& wA, float& wB)
{
    wA = mA > 0.0f ? 1.0f / mA : (mA < 0.0f ? 0.0f : 1.0f);
    wB = mB > 0.0f ? 1.0f / mB : (mB < 0.0f ? 0.0f : 1.0f);
    if (mA == 0.0f)
        wB = 0.0f;
    if (mB == 0.0f)
        wA = 0.0f;
}

// The handle of an avatar: the slot and a validation key, 0 for the one
// handle that owns the avatar, else the slot's key when the reference was
// taken. A destroyed avatar's slot key moves on, so every reference to it
// turns invalid at once.
class AvatarHandle
{
public:
    AvatarHandle() = default;
    AvatarHandle(AvatarIndex_t uIdent, uint32_t uKey) : m_uIdent(uIdent), m_uValidationKey(uKey) {}
    AvatarHandle(const AvatarHandle& o) { CopyFrom(o); }
    AvatarHandle& operator=(const AvatarHandle& o)
    {
        CopyFrom(o);
        return *this;
    }
    ~AvatarHandle();

    // Life and validity.
    void Create(uint32_t eShape, int32_t nEntity);
    void Destroy();
    void Invalidate();
    bool IsValid() const;
    bool IsOwner() const { return m_uIdent != kPAI_Invalid && m_uValidationKey == 0; }
    void Revalidate();
    AvatarIndex_t GetIdent() const { return m_uIdent; }
    uint32_t GetKey() const { return m_uValidationKey; }
    explicit operator AvatarIndex_t() const { return m_uIdent; }

    static constexpr uint32_t kImageSize = 140;
    uint32_t SaveState(uint8_t* pBuffer) const;
    uint32_t LoadState(const uint8_t* pBuffer, bool* pbValid);

    PhysicalEntity* GetEntity() const;
    PhysicsAvatar& GetAvatar() const;
    PhysicsWork& GetWork() const;
    const AvatarDescriptor* GetDescriptor() const;

    // Flags (guarded: an invalid ident is reported).
    bool TestFlags(uint32_t uMask) const;
    PhysicsAvatar& SetFlags(uint32_t uMask);
    PhysicsAvatar& ClearFlag2();
    void SetEnabledBit(uint32_t uBits);
    bool IsEnabled() const;
    void Enable();
    void Disable();

    // Shape and mass.
    void SetRadius(float r) const { GetAvatar().SetRadius(r); }
    void SetExtents(float w, float h) const;
    void SetMass(float m) const;
    void SetMomentOfInertia(float i) const;
    void UpdateMomentOfInertia() const;
    void SetDescriptor(const char* pszName) const;

    // Motion.
    void SetPosition(const XVector2f& p) const;
    XVector2f GetPosition() const { return GetAvatar().m_vPos; }
    void SetAngle(float a) const;
    XVector2f GetPointVelocity(const XVector2f& p) const;

    // Material and rest.
    void SetElasticity(float e) const { GetAvatar().m_fElasticity = e; }
    void SetFriction(float f) const { GetAvatar().m_fFriction = f; }
    void SetDrag(float d) const { GetWork().m_fDrag = d; }
    void SetRestThreshold(float f) const;
    // Brought to rest: the avatar has stayed below its rest threshold for
    // the 10 steps after which a step no longer moves it.
    bool TestSettleState() const;

    // Sensor and categories.
    void SetSensor(const char* pszName) const;
    void SetSensorIndex(int32_t i) const;
    int32_t GetSensorIndex() const { return GetWork().m_nSensor; }
    void SetCategory(uint32_t uSensor, uint32_t uToken) const;
    uint32_t GetCategory(uint32_t uSensor) const;
    void ResetCategories() const;
    void SetCategoryBitA(const char* pszName) const;
    void SetCategoryBitB(const char* pszName) const;
    void ClearCategoryBit(const char* pszName) const;
    void SetCategoryBitsA(uint32_t uBits) const;
    void SetCategoryBitsB(uint32_t uBits) const;
    void ClearCategoryBits(uint32_t uBits) const;
    uint32_t GetCategoryOf(const AvatarHandle& other) const;
    uint32_t GetMaskedCategoryOf(const AvatarHandle& other) const;
    // The typed read: the caller names the mask type it expects.
    uint32_t GetCategoryAs(AvatarIndex_t uOther, uint32_t uMaskId) const;

    // Interactions.
    bool PopInteraction(struct PhysicsInteraction& rOut) const;
    void LoadInteractionHead() const;
    void StoreInteractionHead() const;

    // Links.
    void AddLink(const AvatarHandle& other, float fLength, float fStiffApart, float fStiffTogether,
                 const XVector2f& vAnchorA, const XVector2f& vAnchorB) const;
    void RemoveLink(const AvatarHandle& other) const;

    // Stories.
    void DeliverStory(uint32_t BaseId) const { GetAvatar().DeliverStory(BaseId); }

    // The shape's distance from a world point and the lever arm of a push
    // from there: descriptor shapes read their distance field, others give
    // (distance to the centre, 0).
    void GetSurfaceOffset(const XVector2f& vPoint, XVector2f* pResult) const;
    // Cuts the land the avatar's landscape contacts cover (their row ranges);
    // whether there was any.
    bool CarveLandscapeUnder() const;
    bool TouchesLandscape() const;

private:
    void CopyFrom(const AvatarHandle& o);
    bool Guard() const;

    AvatarIndex_t m_uIdent = kPAI_Invalid;
    uint16_t m_uPad = 0;
    uint32_t m_uValidationKey = 0xFFFFFFFFu;
};
static_assert(sizeof(AvatarHandle) == 8);

// One contact of the pair being tested.
struct PhysicsContact
{
    XVector2f m_vPoint;
    XVector2f m_vNormal;
    AvatarHandle m_A;
    AvatarHandle m_B;
    float m_fApproachSpeed;
    XVector2f m_vCentreA, m_vCentreB;
    float m_fElasticityA, m_fElasticityB;
    float m_fInvMassA, m_fInvMassB;
    float m_fInvMomentA, m_fInvMomentB;
    float m_fFrictionA, m_fFrictionB;
    int32_t m_nMode;
    // The approach speed from the velocities the two carried into the step,
    // before this step's pushes (gravity among them) and contacts changed
    // them: a body resting on another is pressed into it by its weight every
    // step, but it does not strike it.
    float m_fCarriedSpeed;

    // The contact seen from the other avatar's side.
    void Flip();
};

// One interaction queued on a receiving avatar during a step.
struct PhysicsInteraction
{
    XVector2f m_vPoint;
    XVector2f m_vNormal;
    float m_fApproachSpeed;
    int32_t m_nValue;
    int32_t m_nNext;
    AvatarHandle m_A;
    AvatarHandle m_B;
    uint32_t m_uPairKey;
};

// Two avatar references remembered by a grub for a while.
struct RecentContactPair
{
    AvatarHandle m_First;
    AvatarHandle m_Second;
    int32_t m_nCountdown = 50;

    RecentContactPair(const AvatarHandle& a, const AvatarHandle& b) : m_First(a), m_Second(b) {}
    void CountDown() { --m_nCountdown; }
    void Refresh() { m_nCountdown = 50; }
};

/*
 * Keeps the state of physics avatars and the handles that own or refer to them. An avatar's state
 * is split over two records in PhysicsMan with the same slot number, PhysicsAvatar and
 * PhysicsWork; mass, inertia and the interaction head are held in both, so the code that sets them
 * has to keep the two in step. A handle is a slot number and a key: key 0 marks the owner, whose
 * destruction frees the slot, while any other key marks a reference that is valid as long as it
 * equals the slot's key. Create comes first and leaves mass and inertia at -1, so mass, size and
 * shape data must be set before inertia is worked out.
 */
#include <cmath>
#include <cstdio>
#include <cstring>

#include "grubs/Physics/PhysicalEntity.h"
#include "grubs/Physics/AvatarDescriptor.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/framework/BaseEntity.h"
#include "grubs/framework/StaticToken.h"
#include "landscape/BaseLandscape.h"
#include "xbase/XDebug.h"

namespace
{
// The manager must exist, as the pointer is not tested here. Methods that may run without one call
// GetInstance themselves and test the result.
PhysicsMan& Man()
{
    return *PhysicsMan::GetInstance();
}

bool Finite2(const XVector2f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// A non-finite value is reported and replaced by zero: kept, it would reach
// every later sum and the broadphase's integer boxes.
void KeepFinite(XVector2f& v, const char* pszText)
{
    // One bad component clears both: (NaN, 3) becomes (0, 0), not (0, 3).
    if (!Finite2(v))
    {
        QOR_CHECK_TEXT(false, pszText);
        v = {0.0f, 0.0f};
    }
}
} // namespace

// PhysicsAvatar ----------------------------------------------------------------

void PhysicsAvatar::Reset()
{
    // Zero is a usable index, so after the wipe the index fields must be set to -1, or a fresh
    // avatar would seem to have descriptor 0 and link 0.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    m_nDescriptor = -1;
    for (int32_t& n : m_anLinks)
        n = -1;
    // The direction is the cosine and sine of the angle, so it must have length 1; left at (0, 0)
    // it would turn every offset rotated by it into the zero vector.
    m_vDir = {1.0f, 0.0f};
    m_fNewAngle = 10000.0f;
    m_nInteractionHead = -1;
    m_anCandidates[0] = -1;
    m_anCandidates[1] = -1;
}

void PhysicsAvatar::SetRadius(float r)
{
    m_fRadius = r;
    // A circle's extents follow its radius. Other shapes keep theirs, which lets SetExtents call
    // this for a box without losing the width and height it has just stored.
    if (GetShape() == kAS_Circle)
        m_vHalfExtents = {r, r};
}

void PhysicsAvatar::SetMomentOfInertia(float i)
{
    // -1 is the one negative value accepted, as a marker and not a real inertia. The check only
    // reports; the value is stored either way.
    QOR_CHECK(i >= 0.0f || i == -1.0f, "m_fWorkI >= 0.0f || m_fWorkI == -1.0f");
    m_fMomentOfInertia = i;
    // Without a manager the avatar's own copy is still set and the mirror is skipped.
    if (PhysicsMan* p = PhysicsMan::GetInstance())
        p->GetWork(m_uIdent).m_fWorkI = i;
}

// Undoes changes made directly to this record's mass and inertia by copying the work record's
// values back. A value set through AvatarHandle::SetMass is in both records and so survives.
void PhysicsAvatar::RestoreMassFromMirrors()
{
    const PhysicsWork& w = PhysicsMan::GetInstance()->GetWork(m_uIdent);
    m_fMass = w.m_fWorkMass;
    m_fMomentOfInertia = w.m_fWorkI;
    QOR_CHECK(w.m_fWorkI == -1.0f || GetShape() != kAS_Box, "Boxes should have moment of inertai set to -1");
}

void PhysicsAvatar::SetVelocity(const XVector2f& v)
{
    m_vVel = v;
    KeepFinite(m_vVel, "QorFinite(m_vVel.x) && QorFinite(m_vVel.y)");
}

void PhysicsAvatar::AddVelocity(const XVector2f& v)
{
    // The sum is tested rather than the argument, so two finite values that overflow when added
    // are caught as well.
    m_vVel.x += v.x;
    m_vVel.y += v.y;
    KeepFinite(m_vVel, "QorFinite(m_vVel.x) && QorFinite(m_vVel.y)");
}

void PhysicsAvatar::SubVelocity(const XVector2f& v)
{
    m_vVel.x -= v.x;
    m_vVel.y -= v.y;
    KeepFinite(m_vVel, "QorFinite(m_vVel.x) && QorFinite(m_vVel.y)");
}

void PhysicsAvatar::AddImpulse(const XVector2f& v)
{
    // Impulses gather in the work record, not in the avatar, so the image made by
    // AvatarHandle::SaveState does not carry them.
    PhysicsWork& w = PhysicsMan::GetInstance()->GetWork(m_uIdent);
    w.m_vImpulse.x += v.x;
    w.m_vImpulse.y += v.y;
    KeepFinite(w.m_vImpulse, "QorFinite(m_vImpulse.x) && QorFinite(m_vImpulse.y)");
}

void PhysicsAvatar::SetImpulse(const XVector2f& v)
{
    PhysicsWork& w = PhysicsMan::GetInstance()->GetWork(m_uIdent);
    w.m_vImpulse = v;
    KeepFinite(w.m_vImpulse, "QorFinite(m_vImpulse.x) && QorFinite(m_vImpulse.y)");
}

XVector2f PhysicsAvatar::GetImpulse() const
{
    return PhysicsMan::GetInstance()->GetWork(m_uIdent).m_vImpulse;
}

void PhysicsAvatar::AddAngularImpulse(float f)
{
    PhysicsWork& w = PhysicsMan::GetInstance()->GetWork(m_uIdent);
    w.m_fAngularImpulse += f;
    if (!std::isfinite(w.m_fAngularImpulse))
    {
        QOR_CHECK(false, "QorFinite(m_fAngularImpulse)");
        w.m_fAngularImpulse = 0.0f;
    }
}

float PhysicsAvatar::GetAngularImpulse() const
{
    return PhysicsMan::GetInstance()->GetWork(m_uIdent).m_fAngularImpulse;
}

// Side 0 is the source and any other value the target. A story set for that side takes the place
// of the entity's own description, and with neither nothing is added.
void PhysicsAvatar::DescribeSide(int nSide, StoryHelper* pHelper)
{
    PhysicsMan* pMan = PhysicsMan::GetInstance();
    const PhysicsWork& w = pMan->GetWork(m_uIdent);
    const uint32_t uStory = nSide == 0 ? w.m_uSourceStory : w.m_uTargetStory;
    if (uStory != ~0u)
    {
        // The story goes in as its number in decimal, so 42 is added as "42". The longest 32-bit
        // value has ten digits, which fits with the terminator.
        char sz[16];
        std::snprintf(sz, sizeof(sz), "%u", uStory);
        GetStoryHooks().AppendWords(pHelper, sz);
        return;
    }
    if (PhysicalEntity* pEntity = w.m_nEntity >= 0 ? pMan->GetEntity(w.m_nEntity) : nullptr)
    {
        if (nSide == 0)
            pEntity->DescribeAsSource(pHelper);
        else
            pEntity->DescribeAsTarget(pHelper);
    }
}

// Replaces the story held for one side. The id kept is the one Close returns, not StoryId, and it
// is the one released when the side is set again.
void PhysicsAvatar::SetSideStory(int nSide, uint32_t StoryId)
{
    PhysicsWork& w = PhysicsMan::GetInstance()->GetWork(m_uIdent);
    uint32_t& rStory = nSide == 0 ? w.m_uSourceStory : w.m_uTargetStory;
    StoryHooks& story = GetStoryHooks();
    if (rStory != ~0u)
        story.Release(rStory);
    // Emptied before the check, so a refused StoryId leaves the side with no story instead of an
    // id that has already been released.
    rStory = ~0u;
    if (!QOR_CHECK(StoryId != ~0u, "m_StoryId != ~0u"))
        return;
    StoryHelper* pHelper = story.GetHelper();
    story.Open(pHelper, StoryId);
    rStory = story.Close(pHelper);
}

// Builds a story from BaseId plus the target's part, then has the entity apply it or, while
// predicting, only preview it. Both paths release the built story; BaseId is not released here and
// stays with the caller.
void PhysicsAvatar::DeliverStory(uint32_t BaseId)
{
    if (!QOR_CHECK(BaseId != ~0u, "BaseId != ~0u"))
        return;
    PhysicsMan* pMan = PhysicsMan::GetInstance();
    const PhysicsWork& w = pMan->GetWork(m_uIdent);
    StoryHooks& story = GetStoryHooks();
    StoryHelper* pHelper = story.GetHelper();
    story.Open(pHelper, BaseId);
    PhysicalEntity* pEntity = w.m_nEntity >= 0 ? pMan->GetEntity(w.m_nEntity) : nullptr;
    // Same precedence as in DescribeSide: a target story that was set wins over the entity's
    // description.
    if (w.m_uTargetStory != ~0u)
    {
        char sz[16];
        std::snprintf(sz, sizeof(sz), "%u", w.m_uTargetStory);
        story.AppendWords(pHelper, sz);
    }
    else if (pEntity)
        pEntity->DescribeAsTarget(pHelper);
    const uint32_t Delivered = story.Close(pHelper);
    // A prediction must not change the entity, so ApplyStory is not reached on this path and the
    // outcome goes to the AI hooks as a preview.
    if (PhysicsMan::IsPredicting())
    {
        StoryPreview preview{};
        story.SetCurrent(Delivered);
        if (pEntity)
        {
            // The story is closed and being read: nothing is open to describe
            // the entity into, so the preview reads it as it stands.
            pEntity->PreviewStory(nullptr, preview);
            PhysicsMan::GetAIHooks().RecordPrediction(pEntity, preview);
        }
        // The current story is cleared before the release, so it does not go on naming a released
        // id.
        story.SetCurrent(~0u);
        story.Release(Delivered);
        return;
    }
    // Without an entity the story is still built, then released with no effect.
    if (pEntity)
        pEntity->ApplyStory(Delivered);
    story.Release(Delivered);
}

// AvatarHandle ----------------------------------------------------------------

void AvatarHandle::CopyFrom(const AvatarHandle& o)
{
    // Copying an owner gives a reference: the copy takes the slot's present key instead of the 0,
    // so that two handles never both free one slot.
    m_uIdent = o.m_uIdent;
    m_uPad = 0;
    if (o.m_uIdent != kPAI_Invalid && o.m_uValidationKey == 0)
    {
        PhysicsMan* p = PhysicsMan::GetInstance();
        // With no manager to ask, the copy gets a non-zero key, which still keeps it from counting
        // as an owner.
        m_uValidationKey = p ? p->GetKey(o.m_uIdent) : 0xFFFFFFFFu;
    }
    else
        m_uValidationKey = o.m_uValidationKey;
}

AvatarHandle::~AvatarHandle()
{
    // Only an owner frees the slot here; a reference goes away without touching the avatar.
    if (m_uIdent != kPAI_Invalid && m_uValidationKey == 0)
        Destroy();
    m_uIdent = kPAI_Invalid;
}

// Tests the slot number and the manager but not the key, so a reference whose key no longer
// matches still passes. IsValid is the test for that.
bool AvatarHandle::Guard() const
{
    return QOR_CHECK(m_uIdent != kPAI_Invalid && m_uIdent < AVATARS_MAX && PhysicsMan::GetInstance(),
                     "m_uIdent != kPAI_Invalid");
}

void AvatarHandle::Create(uint32_t eShape, int32_t nEntity)
{
    // A handle that already holds a slot is refused, as overwriting the number would lose the old
    // avatar without freeing it.
    if (!QOR_CHECK(m_uIdent == kPAI_Invalid, "m_uIdent == kPAI_Invalid"))
        return;
    PhysicsMan* pMan = PhysicsMan::GetInstance();
    if (!pMan)
        return;
    AvatarIndex_t u = pMan->CreateAvatar(eShape, nEntity);
    // A full table leaves the handle empty and writes nothing.
    if (u == kPAI_Invalid)
        return;
    m_uIdent = u;
    // Key 0 makes this handle the owner.
    m_uValidationKey = 0;
    PhysicsAvatar& a = pMan->GetAvatar(u);
    PhysicsWork& w = pMan->GetWork(u);
    a.m_fAngle = 0.0f;
    a.m_fNewAngle = 0.0f;
    a.m_vDir = {1.0f, 0.0f};
    a.m_fSpin = 0.0f;
    a.m_vPos = {0.0f, 0.0f};
    a.m_vNewPos = {0.0f, 0.0f};
    // The broadphase is refreshed after both positions are written, the same order as in
    // SetPosition.
    pMan->RefreshBroadphase(u);
    a.m_vVel = {0.0f, 0.0f};
    a.m_fElasticity = 0.0f;
    a.m_fFriction = 0.0f;
    // Mass and inertia start at -1 in both records, so restoring from the mirrors before a mass is
    // set changes nothing.
    a.m_fMass = -1.0f;
    w.m_fWorkMass = -1.0f;
    a.m_fMomentOfInertia = -1.0f;
    w.m_fWorkI = -1.0f;
    w.m_fDrag = 1.0f;
}

void AvatarHandle::Destroy()
{
    if (!QOR_CHECK(m_uIdent != kPAI_Invalid, "m_uIdent != kPAI_Invalid"))
        return;
    // Called on a reference, this only empties the handle; the avatar stays with its owner.
    if (m_uValidationKey == 0)
        if (PhysicsMan* p = PhysicsMan::GetInstance())
            p->DestroyAvatar(m_uIdent);
    m_uIdent = kPAI_Invalid;
}

// Empties a reference without freeing the slot. An empty handle is accepted silently, so calling
// it twice does no harm.
void AvatarHandle::Invalidate()
{
    if (m_uIdent == kPAI_Invalid)
        return;
    QOR_CHECK(m_uValidationKey != 0,
              "Don't call Invalidate() when you're the owner of an avatar. Call Destroy().");
    m_uIdent = kPAI_Invalid;
}

bool AvatarHandle::IsValid() const
{
    if (m_uIdent == kPAI_Invalid || m_uIdent >= AVATARS_MAX)
        return false;
    // An owner is valid by definition and needs no lookup; a reference must still match the slot's
    // key.
    if (m_uValidationKey == 0)
        return true;
    PhysicsMan* p = PhysicsMan::GetInstance();
    return p && m_uValidationKey == p->GetKey(m_uIdent);
}

// Binds a reference to whatever avatar holds the slot now, even if that is not the one it was
// copied from.
void AvatarHandle::Revalidate()
{
    if (PhysicsMan* p = PhysicsMan::GetInstance())
        m_uValidationKey = p->GetKey(m_uIdent);
}

// Writes a handle in the first 8 bytes and the avatar record after it. The work record is not part
// of the image.
uint32_t AvatarHandle::SaveState(uint8_t* pBuffer) const
{
    AvatarHandle ref;
    // The image gets a reference, so a stored handle to a slot does not carry the owner's key 0.
    ref.CopyFrom(*this);
    std::memcpy(pBuffer, &ref, sizeof(ref));
    // An empty handle writes zeros in place of the record, which keeps the image the same size.
    if (m_uIdent < AVATARS_MAX && PhysicsMan::GetInstance())
        std::memcpy(pBuffer + 8, &GetAvatar(), sizeof(PhysicsAvatar));
    else
        std::memset(pBuffer + 8, 0, sizeof(PhysicsAvatar));
    return kImageSize;
}

uint32_t AvatarHandle::LoadState(const uint8_t* pBuffer, bool* pbValid)
{
    AvatarHandle stored;
    std::memcpy(static_cast<void*>(&stored), pBuffer, sizeof(stored));
    // An owner keeps its own slot and takes only the contents; a reference moves to the stored
    // slot.
    if (!IsOwner())
        CopyFrom(stored);
    // A stored slot outside the table is no avatar.
    const bool bValid = stored.m_uIdent < AVATARS_MAX && stored.IsValid();
    if (pbValid)
        *pbValid = bValid;
    stored.m_uIdent = kPAI_Invalid; // the local copy never destroys anything
    // When the stored avatar is no longer valid the live record is left as it is. The size is
    // returned in either case, so a caller can step to the next image.
    if (bValid && m_uIdent < AVATARS_MAX)
    {
        PhysicsAvatar& a = GetAvatar();
        std::memcpy(static_cast<void*>(&a), pBuffer + 8, sizeof(PhysicsAvatar));
        // The copy has just overwritten the slot number. An owner of slot 7 loading an image of
        // slot 3 must still say 7, or its mirrors would be looked up in the wrong work record.
        a.m_uIdent = m_uIdent;
        // The saved head belongs to the interactions of the time of saving, so the list is emptied
        // in both records.
        a.m_nInteractionHead = -1;
        GetWork().m_nInteractionHeadMirror = -1;
    }
    return kImageSize;
}

PhysicalEntity* AvatarHandle::GetEntity() const
{
    return Man().GetEntity(GetWork().m_nEntity);
}

PhysicsAvatar& AvatarHandle::GetAvatar() const
{
    // A number outside the table gives slot 0, so the reference always names a record. Guard is
    // what keeps the flag setters from writing to slot 0 through an empty handle.
    return Man().GetAvatar(m_uIdent < AVATARS_MAX ? m_uIdent : 0);
}

PhysicsWork& AvatarHandle::GetWork() const
{
    return Man().GetWork(m_uIdent < AVATARS_MAX ? m_uIdent : 0);
}

const AvatarDescriptor* AvatarHandle::GetDescriptor() const
{
    return Man().GetDescriptorSlot(GetAvatar().m_nDescriptor);
}

bool AvatarHandle::TestFlags(uint32_t uMask) const
{
    // True when at least one bit of the mask is set, not only when all are.
    return Guard() && (GetAvatar().m_uFlags & uMask) != 0;
}

PhysicsAvatar& AvatarHandle::SetFlags(uint32_t uMask)
{
    if (Guard())
        GetAvatar().m_uFlags |= uMask;
    return GetAvatar();
}

PhysicsAvatar& AvatarHandle::ClearFlag2()
{
    if (Guard())
        GetAvatar().m_uFlags &= ~uint32_t(kAF_Flag2);
    return GetAvatar();
}

void AvatarHandle::SetEnabledBit(uint32_t uBits)
{
    // Takes just the enabled bit from uBits and ignores the rest. Unlike Enable and Disable it
    // leaves velocity and interactions alone.
    if (Guard())
        GetAvatar().m_uFlags = (GetAvatar().m_uFlags & ~uint32_t(kAF_Enabled)) | (uBits & kAF_Enabled);
}

bool AvatarHandle::TestSettleState() const
{
    return Guard() && GetWork().m_uRestCounter >= kRestSteps;
}

bool AvatarHandle::IsEnabled() const
{
    return (GetAvatar().m_uFlags & kAF_Enabled) != 0;
}

void AvatarHandle::Enable()
{
    if (!Guard())
        return;
    PhysicsAvatar& a = GetAvatar();
    a.m_uFlags |= kAF_Enabled;
    a.m_vVel = {0.0f, 0.0f};
    a.m_nInteractionHead = -1;
    // The mirror is cleared too, or LoadInteractionHead would bring the old list back.
    GetWork().m_nInteractionHeadMirror = -1;
}

void AvatarHandle::Disable()
{
    if (!Guard())
        return;
    PhysicsAvatar& a = GetAvatar();
    a.m_uFlags &= ~uint32_t(kAF_Enabled);
    // Velocity and interactions are dropped as in Enable; spin and gathered impulses stay.
    a.m_vVel = {0.0f, 0.0f};
    a.m_nInteractionHead = -1;
    GetWork().m_nInteractionHeadMirror = -1;
}

void AvatarHandle::SetExtents(float w, float h) const
{
    PhysicsAvatar& a = GetAvatar();
    a.m_vHalfExtents = {w, h};
    // A box's radius reaches its corners: half extents 3 and 4 give 5. Other shapes keep the
    // radius they have.
    if (a.GetShape() == kAS_Box)
        a.SetRadius(std::sqrt(w * w + h * h));
}

void AvatarHandle::SetMass(float m) const
{
    // Writes both copies but does not touch inertia; UpdateMomentOfInertia has to follow for it to
    // match the new mass.
    GetAvatar().m_fMass = m;
    GetWork().m_fWorkMass = m;
}

void AvatarHandle::SetMomentOfInertia(float i) const
{
    GetAvatar().SetMomentOfInertia(i);
}

void AvatarHandle::UpdateMomentOfInertia() const
{
    PhysicsAvatar& a = GetAvatar();
    // The mass must be set first: the -1 left by Create would give a negative inertia.
    const float m = GetWork().m_fWorkMass;
    float i = a.m_fMomentOfInertia;
    switch (a.GetShape())
    {
    case kAS_Circle:
        // Solid disc: mass 2 and radius 3 give 0.5 * 2 * 9 = 9.
        i = 0.5f * m * a.m_fRadius * a.m_fRadius;
        break;
    case kAS_Box:
        // Solid rectangle, from half extents, hence the 3 and not 12: mass 3 with half extents 1
        // and 2 gives 3 * (1 + 4) / 3 = 5.
        i = m * (a.m_vHalfExtents.x * a.m_vHalfExtents.x + a.m_vHalfExtents.y * a.m_vHalfExtents.y) / 3.0f;
        break;
    case kAS_Descriptor:
        // The compiled inertia grows in proportion to mass: 10 at mass 2 becomes 20 at mass 4.
        // With no descriptor, or one of zero mass, the old inertia stays and there is no division
        // by zero.
        if (const AvatarDescriptor* d = GetDescriptor())
            if (d->m_fMass != 0.0f)
                i = d->m_fMomentOfInertia * m / d->m_fMass;
        break;
    default:
        break;
    }
    a.SetMomentOfInertia(i);
}

void AvatarHandle::SetDescriptor(const char* pszName) const
{
    PhysicsMan& man = Man();
    int32_t nFound = -1;
    for (uint32_t i = 0; i < DESCRIPTORS_MAX; ++i)
    {
        const AvatarDescriptor* d = man.GetDescriptorSlot(int32_t(i));
        // The search stops at the first empty slot, so it relies on descriptors filling the table
        // from the front without gaps.
        if (!d)
            break;
        if (pszName && d->m_Name == pszName)
        {
            nFound = int32_t(i);
            break;
        }
    }
    PhysicsAvatar& a = GetAvatar();
    // Stored before the check, so an unknown name still clears the descriptor to -1 even though
    // mass, friction and the rest stay.
    a.m_nDescriptor = nFound;
    // An unknown name is reported; the avatar keeps its values.
    if (!QOR_CHECK(nFound >= 0, "SetDescriptor: no descriptor of that name"))
        return;
    const AvatarDescriptor& d = *man.GetDescriptorSlot(nFound);
    SetMass(d.m_fMass);
    a.m_fMomentOfInertia = d.m_fMomentOfInertia;
    GetWork().m_fWorkI = d.m_fMomentOfInertia;
    a.m_fFriction = d.m_fFriction;
    a.m_fElasticity = d.m_fElasticity;
    GetWork().m_fDrag = d.m_fDrag;
    // Extents and radius are written directly, because SetRadius fills in the extents for circles
    // only.
    a.m_vHalfExtents = {d.m_fRadius, d.m_fRadius};
    a.m_fRadius = d.m_fRadius;
}

void AvatarHandle::SetPosition(const XVector2f& p) const
{
    PhysicsAvatar& a = GetAvatar();
    a.m_vPos = p;
    // Both positions are set, so the jump does not look like movement from the old place to the
    // new. Velocity is kept.
    a.m_vNewPos = p;
    Man().RefreshBroadphase(a.m_uIdent);
}

void AvatarHandle::SetAngle(float f) const
{
    PhysicsAvatar& a = GetAvatar();
    a.m_fAngle = f;
    a.SetNewAngle(f);
}

XVector2f AvatarHandle::GetPointVelocity(const XVector2f& p) const
{
    const PhysicsAvatar& a = GetAvatar();
    // Velocity of the centre plus spin times the offset turned a quarter turn: with spin 2, a
    // point 3 to the right of the centre gains (0, 6).
    return {a.m_vVel.x + a.m_fSpin * -(p.y - a.m_vPos.y), a.m_vVel.y + a.m_fSpin * (p.x - a.m_vPos.x)};
}

void AvatarHandle::SetRestThreshold(float f) const
{
    PhysicsWork& w = GetWork();
    w.m_fRestThreshold = f;
    // The count starts again, so TestSettleState is false until kRestSteps is reached under the
    // new threshold.
    w.m_uRestCounter = 0;
}

void AvatarHandle::SetSensor(const char* pszName) const
{
    PhysicsWork& w = GetWork();
    w.m_nSensor = int32_t(Postmaster_GetSensorId(pszName));
    // Mask bits are numbered by the sensor's own handlers, so masks made for the old sensor would
    // mean something else. Choose the sensor before setting any category bits.
    w.m_uMaskA = 0;
    w.m_uMaskB = 0;
    GetAvatar().m_uFlags |= kAF_HasSensor;
}

// Clears the masks as SetSensor does, but does not raise kAF_HasSensor.
void AvatarHandle::SetSensorIndex(int32_t i) const
{
    PhysicsWork& w = GetWork();
    w.m_nSensor = i;
    w.m_uMaskA = 0;
    w.m_uMaskB = 0;
}

void AvatarHandle::SetCategory(uint32_t uSensor, uint32_t uToken) const
{
    if (uSensor < kPMSensorsMax)
        GetWork().m_auCategories[uSensor] = uint32_t(Postmaster_GetHandlerIndex(uSensor, uToken));
}

uint32_t AvatarHandle::GetCategory(uint32_t uSensor) const
{
    return uSensor < kPMSensorsMax ? GetWork().m_auCategories[uSensor] : 0xFFFFFFFFu;
}

void AvatarHandle::ResetCategories() const
{
    Postmaster_CopyDefaultCategories(GetWork().m_auCategories);
}

namespace
{
uint32_t CategoryBit(const AvatarHandle& h, const char* pszName)
{
    const int32_t n = Postmaster_GetHandlerIndex(uint32_t(h.GetSensorIndex()), StaticToken::Intern(pszName));
    // The handler index picks the bit, so index 5 gives 0x20. The & 31 keeps the shift in range,
    // as shifting by 32 or more is undefined.
    return 1u << (uint32_t(n) & 31);
}
} // namespace

void AvatarHandle::SetCategoryBitA(const char* pszName) const
{
    SetCategoryBitsA(CategoryBit(*this, pszName));
}

void AvatarHandle::SetCategoryBitB(const char* pszName) const
{
    SetCategoryBitsB(CategoryBit(*this, pszName));
}

void AvatarHandle::ClearCategoryBit(const char* pszName) const
{
    ClearCategoryBits(CategoryBit(*this, pszName));
}

void AvatarHandle::SetCategoryBitsA(uint32_t uBits) const
{
    PhysicsWork& w = GetWork();
    // A bit is in at most one of the two masks: with A = 0 and B = 6, setting 2 in A leaves A = 2
    // and B = 4.
    w.m_uMaskA |= uBits;
    w.m_uMaskB &= ~uBits;
}

void AvatarHandle::SetCategoryBitsB(uint32_t uBits) const
{
    PhysicsWork& w = GetWork();
    w.m_uMaskB |= uBits;
    w.m_uMaskA &= ~uBits;
}

void AvatarHandle::ClearCategoryBits(uint32_t uBits) const
{
    PhysicsWork& w = GetWork();
    w.m_uMaskA &= ~uBits;
    w.m_uMaskB &= ~uBits;
}

uint32_t AvatarHandle::GetCategoryOf(const AvatarHandle& other) const
{
    if (other.m_uIdent == kPAI_Invalid || other.m_uIdent >= AVATARS_MAX)
        return 0;
    // As unsigned, a negative sensor index becomes a huge number, so the one range test below
    // covers it and the answer is 0.
    const uint32_t s = uint32_t(GetWork().m_nSensor);
    return s < kPMSensorsMax ? Man().GetWork(other.m_uIdent).m_auCategories[s] : 0;
}

uint32_t AvatarHandle::GetMaskedCategoryOf(const AvatarHandle& other) const
{
    return GetCategoryOf(other) & GetWork().m_uMaskA;
}

uint32_t AvatarHandle::GetCategoryAs(AvatarIndex_t uOther, uint32_t uMaskId) const
{
    QOR_CHECK(uMaskId == Postmaster_GetSensorMaskId(uint32_t(GetWork().m_nSensor)),
              "Mismatch between Sensor and Expected Return Type");
    // The key of 1 makes the temporary handle a reference, so its destructor does not destroy the
    // other avatar. GetCategoryOf looks only at the slot number, so the key need not match.
    return GetCategoryOf(AvatarHandle(uOther, 1));
}

bool AvatarHandle::PopInteraction(PhysicsInteraction& rOut) const
{
    return Man().PopInteraction(m_uIdent, rOut);
}

// Copies the head from the work record to the avatar; StoreInteractionHead goes the other way, so
// a load after a store puts the stored head back.
void AvatarHandle::LoadInteractionHead() const
{
    GetAvatar().m_nInteractionHead = GetWork().m_nInteractionHeadMirror;
}

void AvatarHandle::StoreInteractionHead() const
{
    GetWork().m_nInteractionHeadMirror = GetAvatar().m_nInteractionHead;
}

void AvatarHandle::AddLink(const AvatarHandle& other, float fLength, float fStiffApart, float fStiffTogether,
                           const XVector2f& vAnchorA, const XVector2f& vAnchorB) const
{
    Man().CreateLink(m_uIdent, other.m_uIdent, fLength, fStiffApart, fStiffTogether, vAnchorA.x, vAnchorA.y,
                     vAnchorB.x, vAnchorB.y);
}

void AvatarHandle::RemoveLink(const AvatarHandle& other) const
{
    Man().DestroyLink(m_uIdent, other.m_uIdent);
}

void AvatarHandle::GetSurfaceOffset(const XVector2f& vPoint, XVector2f* pResult) const
{
    if (!QOR_CHECK(pResult != nullptr, "pResult"))
        return;
    const PhysicsAvatar& a = GetAvatar();
    const XVector2f d{vPoint.x - a.m_vPos.x, vPoint.y - a.m_vPos.y};
    const AvatarDescriptor* pDesc = a.GetShape() == kAS_Descriptor ? GetDescriptor() : nullptr;
    // Without a compiled shape the result is the distance to the centre, not to a surface, with
    // lever arm 0: a point 3 across and 4 up gives (5, 0).
    if (pDesc && pDesc->m_nSize > 0)
    {
        const float c = a.m_vDir.x, s = a.m_vDir.y;
        // Turns the offset back by the avatar's angle into the shape's frame, where the grid was
        // made. At a quarter turn, direction (0, 1), the offset (0, 5) becomes (5, 0).
        pDesc->GetSurfaceOffset({c * d.x + s * d.y, c * d.y - s * d.x}, pResult);
        return;
    }
    *pResult = {std::sqrt(d.LengthSquared()), 0.0f};
}

bool AvatarHandle::CarveLandscapeUnder() const
{
    BaseLandscape* pLand = BaseLandscape::GetInstance();
    const PhysicsOverlap* pRecords = nullptr;
    const int32_t n = Man().GetLandscapeContacts(m_uIdent, &pRecords);
    // Each contact record gives one column and a range of rows to cut. Without a landscape nothing
    // is cut, but the result still tells whether there were contacts.
    for (int32_t i = 0; pLand && i < n; ++i)
        pLand->CutColumn(pRecords[i].nColumn, pRecords[i].nRowA, pRecords[i].nRowB);
    return n > 0;
}

bool AvatarHandle::TouchesLandscape() const
{
    // Only the count is wanted here, so no place for the records is passed.
    return Man().GetLandscapeContacts(m_uIdent, nullptr) > 0;
}

/*
 * Ties a game entity to its physics avatar and turns stories into pending damage, pushes and
 * health. The constructor registers the object with the physics manager, and the index it gets
 * back is later handed to the avatar that CreateAvatar makes. A received story is closed together
 * with this entity's description and then read number by number. Damage piles up in two pending
 * totals until ApplyPendingDamage settles them, while pushes and health buffs act at once. The
 * entity's own saved data lies in m_State, which is copied as raw bytes.
 */
#include "grubs/Physics/PhysicalEntity.h"

#include <cmath>
#include <cstring>

#include "grubs/Physics/PhysicsIds.h"
#include "grubs/Physics/PhysicsMan.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/Property.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(PhysicalEntity, BaseEntity, XEntityClass, &CLSID_PhysicalEntity, &g_GameUnit)

PhysicalEntity::PhysicalEntity()
{
    std::memset(static_cast<void*>(&m_State), 0, sizeof(m_State));
    // A zeroed handle would read as the owner of slot 0, since key 0 means ownership, so the
    // invalid default handle is put over it.
    m_State.m_Avatar = AvatarHandle();
    // -1 means no maximum; the health code tests for it before it caps.
    m_State.m_nMaxHealth = -1;
    m_State.m_nSubclass = -1;
    m_State.m_nFacing = 2;
    // A registration past the table's end is reported; the entity then
    // works without physics (index -1).
    if (PhysicsMan* pMan = PhysicsMan::GetInstance())
        m_nEntityIndex = pMan->AddEntity(this);
}

PhysicalEntity::~PhysicalEntity()
{
    // Only the owning handle destroys the avatar, and it does so before the entity index the
    // avatar was created with is given back.
    if (m_State.m_Avatar.IsOwner())
        m_State.m_Avatar.Destroy();
    if (PhysicsMan* pMan = PhysicsMan::GetInstance())
        pMan->RemoveEntity(m_nEntityIndex, this);
}

// The base class writes behind the 40-byte state, and kDataSize leaves it one byte. The name and
// the entity index are not part of the image.
uint32_t PhysicalEntity::SaveData(uint8_t* pDest)
{
    std::memcpy(pDest, &m_State, sizeof(m_State));
    TaskObject::SaveData(pDest + sizeof(m_State));
    return kDataSize;
}

uint32_t PhysicalEntity::LoadData(const uint8_t* pSource)
{
    // The raw copy bypasses the handle's assignment, so ident and key come back bit for bit, an
    // owner's key 0 included.
    std::memcpy(static_cast<void*>(&m_State), pSource, sizeof(m_State));
    TaskObject::LoadData(pSource + sizeof(m_State));
    return kDataSize;
}

void PhysicalEntity::RegisterProperties()
{
    Property::Register(&m_State, reinterpret_cast<const uint8_t*>(&m_State) + sizeof(m_State));
}

// NaN gives 0, and the range tests come before the cast because casting a float outside the int
// range is undefined. 2147483520 is the largest float below 2^31 and already yields the maximum.
int32_t PhysicalEntity::StoryInt(float f)
{
    if (!(f == f))
        return 0;
    if (f >= 2147483520.0f)
        return 2147483647;
    if (f <= -2147483648.0f)
        return int32_t(-2147483647 - 1);
    return static_cast<int32_t>(f);
}

void PhysicalEntity::ReceiveStory(StoryId Story)
{
    if (!QOR_CHECK(Story != ~0u, "StoryId != ~0u"))
        return;
    StoryHooks& story = GetStoryHooks();
    StoryHelper* pHelper = story.GetHelper();
    story.Open(pHelper, Story);
    DescribeAsTarget(pHelper);
    const StoryId Own = story.Close(pHelper);
    ApplyStory(Own);
    // Released only now, because ApplyStory reads its numbers from this story.
    story.Release(Own);
}

bool PhysicalEntity::ApplyStory(StoryId Story)
{
    StoryHooks& story = GetStoryHooks();
    story.SetCurrent(Story);
    float s = 0.0f, L = 0.0f;
    if (story.GetNumber("Shock-Damage", s) && s != 0.0f)
    {
        if (story.GetNumber("Shock-Limit", L) && L != 0.0f)
        {
            const float p = float(m_State.m_nPendingA);
            // With 30 pending, a shock of 25 and a limit of 50, only 20 is added; a total already
            // past the limit gains nothing. Shock without a limit goes to the other total,
            // uncapped.
            if (L < p + s)
            {
                const float r = L - p;
                m_State.m_nPendingA += StoryInt(r > 0.0f ? r : 0.0f);
            }
            else
                m_State.m_nPendingA += StoryInt(s);
        }
        else
            m_State.m_nPendingB += StoryInt(s);
    }
    for (const char* pszKind : {"Damage-Fire", "Damage-Fall", "Damage-Health"})
    {
        float d = 0.0f;
        // Each kind is truncated on its own, so 1.5 of fire and 1.5 of fall add 2, not 3.
        if (story.GetNumber(pszKind, d) && d != 0.0f)
            m_State.m_nPendingB += StoryInt(d);
    }
    float px = 0.0f, py = 0.0f;
    if (story.GetNumber("Push-Delta-x", px) && story.GetNumber("Push-Delta-y", py))
    {
        float fTorque = 0.0f, fLimit = 0.0f;
        story.GetNumber("Torque", fTorque);
        // An avatar already faster than the limit gets no push, and no torque either, because
        // ApplyImpulse scales the torque by the push's length.
        if (story.GetNumber("Push-Limit", fLimit) && m_State.m_Avatar.IsValid() &&
            fLimit < m_State.m_Avatar.GetAvatar().m_vVel.Length())
        {
            px = 0.0f;
            py = 0.0f;
        }
        ApplyImpulse({px * 0.165f, py * 0.165f}, fTorque);
    }
    float fBuff = 0.0f;
    if (story.GetNumber("Health-Buff", fBuff))
    {
        // The 64-bit sum cannot overflow before it is clamped. Health 90 with a buff of 25 and a
        // maximum of 100 ends at 100.
        int64_t h = int64_t(m_State.m_nHealth) + StoryInt(fBuff);
        if (m_State.m_nMaxHealth != -1 && h > m_State.m_nMaxHealth)
            h = m_State.m_nMaxHealth;
        if (h > 2147483647)
            h = 2147483647;
        if (h < -2147483647)
            h = -2147483647;
        SetHealth(int32_t(h));
    }
    story.SetCurrent(~0u);
    return true;
}

// Reports shock in value 0 and the push in values 2 and 3, as untruncated floats and without the
// scaling ApplyStory gives the push. With no helper it reads whatever story is current.
void PhysicalEntity::PreviewStory(StoryHelper* pHelper, StoryPreview& rPreview)
{
    StoryHooks& story = GetStoryHooks();
    rPreview = StoryPreview{};
    // The prediction path hands over a closed story already being read;
    // one open for editing is described and closed first.
    StoryId Closed = ~0u;
    if (pHelper)
    {
        DescribeAsTarget(pHelper);
        Closed = story.Close(pHelper);
        if (Closed != ~0u)
            story.SetCurrent(Closed);
    }
    float s = 0.0f, L = 0.0f;
    if (story.GetNumber("Shock-Damage", s))
    {
        rPreview.m_afValues[0] = s;
        if (s != 0.0f && story.GetNumber("Shock-Limit", L) && L != 0.0f)
        {
            const float p = float(m_State.m_nPendingA);
            if (L < p + s)
                rPreview.m_afValues[0] = L - p > 0.0f ? L - p : 0.0f;
        }
    }
    float px = 0.0f, py = 0.0f, fLimit = 0.0f;
    const bool bX = story.GetNumber("Push-Delta-x", px), bY = story.GetNumber("Push-Delta-y", py);
    rPreview.m_afValues[2] = px;
    rPreview.m_afValues[3] = py;
    if (bX && bY && story.GetNumber("Push-Limit", fLimit) && m_State.m_Avatar.IsValid() &&
        fLimit < m_State.m_Avatar.GetAvatar().m_vVel.Length())
    {
        rPreview.m_afValues[2] = 0.0f;
        rPreview.m_afValues[3] = 0.0f;
    }
    // Only a story closed by this call is released; one handed over as current stays current for
    // the caller.
    if (Closed != ~0u)
    {
        story.SetCurrent(~0u);
        story.Release(Closed);
    }
}

// Reads the avatar without testing the handle, so callers such as Peek test IsValid first.
void PhysicalEntity::GetPosition(float& x, float& y, float& z)
{
    const XVector2f p = m_State.m_Avatar.GetAvatar().m_vPos;
    x = p.x;
    y = p.y;
    z = 0.0f;
}

void PhysicalEntity::SetPosition(float x, float y, float)
{
    m_State.m_Avatar.SetPosition({x, y});
}

void PhysicalEntity::SetEnabled(bool b)
{
    if (b)
        m_State.m_uFlags |= 1;
    else
        m_State.m_uFlags &= uint8_t(~1u);
}

void PhysicalEntity::SetPendingDamage(int32_t nValue, bool bA)
{
    (bA ? m_State.m_nPendingA : m_State.m_nPendingB) = nValue;
}

void PhysicalEntity::AddPendingDamage(int32_t nValue, bool bA)
{
    (bA ? m_State.m_nPendingA : m_State.m_nPendingB) += nValue;
}

void PhysicalEntity::ClearPendingDamage()
{
    m_State.m_nPendingA = 0;
    m_State.m_nPendingB = 0;
}

void PhysicalEntity::ApplyPendingDamage()
{
    const int64_t h = m_State.m_nHealth;
    // Pending damage may be negative and then heals, hence the 64-bit difference and the upper
    // clamp. Health 20 with 30 pending ends at 0, not -10; with nothing pending, a negative health
    // is left as it is.
    const int64_t d = int64_t(m_State.m_nPendingA) + m_State.m_nPendingB;
    if (h < d && d > 0)
        SetHealth(0);
    else
    {
        int64_t r = h - d;
        if (r > 2147483647)
            r = 2147483647;
        SetHealth(int32_t(r));
        if (m_State.m_nMaxHealth != -1 && m_State.m_nHealth > m_State.m_nMaxHealth)
            SetHealth(m_State.m_nMaxHealth);
    }
    // Cleared so that the next call does not take the same damage again.
    ClearPendingDamage();
}

void PhysicalEntity::ApplyImpulse(const XVector2f& v, float fTorqueFactor)
{
    if (!m_State.m_Avatar.IsValid())
        return;
    PhysicsAvatar& a = m_State.m_Avatar.GetAvatar();
    a.AddImpulse(v);
    a.AddAngularImpulse(v.Length() * fTorqueFactor);
}

void PhysicalEntity::CreateAvatar(uint32_t eShape)
{
    // The index links the avatar to this entity; it is -1 when the registration failed.
    m_State.m_Avatar.Create(eShape, m_nEntityIndex);
}

// A value that is already set is left alone. A position asked of an entity without a valid avatar
// is answered with "no comment", and other codes stay unset.
void PhysicalEntity::Peek(const uint32_t& uCode, TrackableValue& rValue, uint8_t)
{
    if (rValue.GetType() != TrackableValue::kt_Unset)
        return;
    if (uCode == PropertyCode::Pos2)
    {
        if (m_State.m_Avatar.IsValid())
        {
            const XVector2f p = m_State.m_Avatar.GetAvatar().m_vPos;
            rValue.SetVector2(p.x, p.y);
        }
        else
            rValue.SetNoComment();
    }
    else if (uCode == PropertyCode::Pos3 || uCode == PropertyCode::GrP3)
    {
        if (m_State.m_Avatar.IsValid())
        {
            float x, y, z;
            GetPosition(x, y, z);
            rValue.SetVector3(x, y, z);
        }
        else
            rValue.SetNoComment();
    }
}

void PhysicalEntity::Poke(const uint32_t& uCode, TrackableValue& rValue, uint8_t)
{
    if (rValue.GetType() == TrackableValue::kt_Unset)
        return;
    if (uCode == PropertyCode::Pos2)
    {
        if (m_State.m_Avatar.IsValid())
        {
            float x, y;
            rValue.GetVector2(x, y);
            m_State.m_Avatar.SetPosition({x, y});
        }
        else
            rValue.SetNoComment();
    }
    else if (uCode == PropertyCode::Pos3)
    {
        if (m_State.m_Avatar.IsValid())
        {
            float x, y, z;
            rValue.GetVector3(x, y, z);
            // Goes through the virtual SetPosition, so a derived class can intervene; the
            // two-component case above writes to the avatar directly.
            SetPosition(x, y, z);
        }
        else
            rValue.SetNoComment();
    }
}

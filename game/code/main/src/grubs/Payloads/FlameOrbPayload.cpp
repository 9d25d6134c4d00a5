/*
 * Flies a level shot that ends at its first contact with land, a grub or an obstacle. Activate
 * turns the drop's facing into a velocity, OnContact sorts out what was hit, and Push builds and
 * delivers a story to the avatar struck. The facing word is the state they share: it sets the
 * launch direction, later the push direction, and travels in the snapshot ahead of the time bomb's
 * block.
 */
#include "grubs/Payloads/FlameOrbPayload.h"

#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Payloads/PayloadCommon.h"
#include "grubs/Payloads/PayloadIds.h"
#include "grubs/Physics/PhysicsAvatar.h"
#include "grubs/World/EffectsMan.h"
#include "grubs/framework/BaseEntity.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/Property.h"

using namespace PayloadCommon;

namespace
{
constexpr GUID CLSID_FlameOrbPayload = GetPayloadClassId(kPayload_FlameOrb);
constexpr float kStep = 0.033f;
} // namespace

QOR_IMPLEMENT_TASK_CLASS(FlameOrbPayload, TimeBombPayload, XEntityClass, &CLSID_FlameOrbPayload, &g_GameUnit)

float FlameOrbPayload::FacingSign() const
{
    return m_Facing == 0 ? -1.0f : (m_Facing == 1 ? 1.0f : 0.0f);
}

// PutField moves p past the facing word, so the base block lands directly behind it. LoadData has
// to read in the same order; the 4 in both is that word's size.
uint32_t FlameOrbPayload::SaveData(uint8_t* pDest)
{
    uint8_t* p = pDest;
    PutField(p, m_Facing);
    return 4 + TimeBombPayload::SaveData(p);
}

uint32_t FlameOrbPayload::LoadData(const uint8_t* pSource)
{
    const uint8_t* p = pSource;
    GetField(p, m_Facing);
    return 4 + TimeBombPayload::LoadData(p);
}

void FlameOrbPayload::RegisterProperties()
{
    TimeBombPayload::RegisterProperties();
    Property::Register(&m_Facing, reinterpret_cast<const uint8_t*>(&m_Facing) + sizeof(m_Facing));
}

HRESULT FlameOrbPayload::Activate(const PayloadDrop& rDrop)
{
    const HRESULT hr = TimeBombPayload::Activate(rDrop);
    if (XFAILED(hr))
        return hr;
    // Has to be stored before FacingSign is used below. A failed base activation returns earlier
    // and leaves the old facing.
    m_Facing = static_cast<uint32_t>(rDrop.m_Facing);
    float fSpeed = 0.0f;
    GetTweak("ShotPower", fSpeed);
    // The ball shows no countdown, fused or not.
    ShowCountdown(false);
    AvatarHandle& h = GetAvatar();
    if (h.IsValid())
    {
        // Scales the speed to one step: facing 0 with a speed of 100 gives -1 * 100 * 0.033 =
        // -3.3. A facing other than 0 or 1 gives no velocity.
        const double dx = static_cast<double>(FacingSign()) * static_cast<double>(fSpeed) * static_cast<double>(kStep);
        h.GetAvatar().SetVelocity({static_cast<float>(dx), 0.0f});
    }
    XString anim;
    GetTweak("PayloadAnim", anim);
    PlayAnim(anim, true);
    AttachTrailEffect();
    return hr;
}

void FlameOrbPayload::PlayEffectNamed(const char* pszKey, float x, float y)
{
    EffectsMan* pEffects = EffectsMan::GetInstance();
    if (IsSimulating() || !pEffects)
        return;
    XString name;
    GetTweak(pszKey, name);
    if (!name.IsEmpty())
        pEffects->PlayTransientEffect(name, x, y, 0.0f);
}

void FlameOrbPayload::PlayDispersalEffect(float x, float y)
{
    PlayEffectNamed("DispersalEffect", x, y);
}

void FlameOrbPayload::PlayBlastEffectAt(float x, float y)
{
    PlayEffectNamed("BlastEffect", x, y);
}

// The fuse only disperses the ball: no story, crater or damage.
void FlameOrbPayload::Explode()
{
    const XVector2f p = GetAvatarPosition();
    PlayDispersalEffect(p.x, p.y);
}

void FlameOrbPayload::Push(const PhysicsInteraction& rContact, uint32_t uStory, float fRange)
{
    StoryHooks& rStory = GetStoryHooks();
    StoryHelper* pHelper = rStory.GetHelper();
    rStory.Open(pHelper, uStory);
    rStory.AddValue(pHelper, "Shock-Range", fRange);
    rStory.AddValue(pHelper, "Push-Range", fRange);
    rStory.AddValue(pHelper, "Push-Delta-x", FacingSign());
    rStory.AddValue(pHelper, "Push-Delta-y", 0.0f);
    // The closed story is released at the end whether or not it was delivered, so a contact
    // without a valid second avatar still gives it back.
    const uint32_t uPush = rStory.Close(pHelper);
    // The record may carry no key for the other avatar: its slot's own.
    AvatarHandle other = rContact.m_B;
    if (other.IsValid())
        other.DeliverStory(uPush);
    rStory.Release(uPush);
}

void FlameOrbPayload::OnContact(const PhysicsInteraction& rContact)
{
    const uint32_t uCategory = ContactCategory(rContact);
    if (uCategory != kCat_Landscape && uCategory != kCat_Grub && uCategory != kCat_Obstacle)
        return;
    // Made only after the category test, so the early return has nothing to release; both branches
    // below reach the Release at the end.
    const uint32_t uStory = AddWords(GetStoryID(), "Payload FlameOrbRound");
    if (uCategory == kCat_Landscape)
        Explode();
    else
    {
        // Stays 0 for an obstacle. For a grub it is the distance between the two avatars: (100,
        // 50) and (103, 54) give 5.
        float fRange = 0.0f;
        if (uCategory == kCat_Grub && rContact.m_A.IsValid() && rContact.m_B.IsValid())
        {
            const XVector2f a = rContact.m_A.GetAvatar().m_vPos, b = rContact.m_B.GetAvatar().m_vPos;
            fRange = (b - a).Length();
        }
        Push(rContact, uStory, fRange);
    }
    // On land this is the second effect: Explode has already played the dispersal at the ball's
    // own position, while the blast sits at the contact point.
    PlayBlastEffectAt(rContact.m_vPoint.x, rContact.m_vPoint.y);
    RemoveFromPlay();
    GetStoryHooks().Release(uStory);
}

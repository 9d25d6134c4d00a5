/*
 * Registers one avatar with the collision handlers as a mailbox, then empties it in the logical
 * update and turns the contacts into sound events. Initialise has to run first, since it creates
 * the avatar and hands it to the handlers; the destructor puts an empty handle in its place. A
 * popped record is classified by the sound types of its two avatars and offered to SoundMan once
 * from either side.
 */
#include "grubs/World/SoundInteractionBot.h"

#include <cmath>

#include "grubs/Physics/PhysicsHandlers.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/World/SoundMan.h"
#include "grubs/World/WorldIds.h"
#include "grubs/framework/GameUnit.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(SoundInteractionBot, PhysicalEntity, XEntityClass, &CLSID_SoundInteractionBot, &g_GameUnit)

SoundInteractionBot* SoundInteractionBot::c_pTheInstance = nullptr;

namespace
{
// One more than the highest SoundType, kType_Melee = 6. A type added to the enum needs this raised
// too, or GetSoundType reports it as kType_None.
constexpr uint32_t kTypeCount = 7;

} // namespace

SoundInteractionBot::SoundInteractionBot()
{
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0"))
        c_pTheInstance = this;
}

SoundInteractionBot::~SoundInteractionBot()
{
    // A second bot that failed the constructor's check must not unregister the first one's avatar.
    if (c_pTheInstance != this)
        return;
    // Handlers stop recording for a bot that is gone.
    PhysicsHandlers_SetBotAvatar(kBot_CollisionSound, AvatarHandle());
    c_pTheInstance = nullptr;
}

void SoundInteractionBot::Initialise()
{
    CreateAvatar(kAS_Box);
    AvatarHandle& own = GetAvatar();
    if (!own.IsValid())
        return;
    own.SetPosition({0.0f, 0.0f});
    own.SetExtents(1.0f, 1.0f);
    own.SetSensorIndex(static_cast<int32_t>(Postmaster_GetSensorId("SoundInteractionSensor")));
    own.GetWork().m_uMaskA = 0;
    own.GetWork().m_uMaskB = 0;
    Postmaster::ClassifyAvatar("<Bot>", own);
    // Never a collision or intersection candidate: contacts reach the bot
    // only through the handlers.
    own.ClearCategoryBits(0x7Fu);
    own.GetAvatar().m_uFlags |= kAF_Enabled | kAF_Flag2;
    PhysicsHandlers_SetBotAvatar(kBot_CollisionSound, own);
}

int32_t SoundInteractionBot::LogicalUpdate(uint32_t)
{
    AvatarHandle& own = GetAvatar();
    if (!own.IsValid())
        return 33;
    PhysicsInteraction r;
    while (own.PopInteraction(r))
    {
        // A side whose avatar was freed or reused since the contact.
        if (!r.m_A.IsValid() || !r.m_B.IsValid())
            continue;
        OnInteraction(r);
    }
    return 33;
}

int32_t SoundInteractionBot::GetSoundType(const AvatarHandle& Bot, AvatarIndex_t uAvatar)
{
    // Looked up on the first call and kept for the rest of the run.
    static uint32_t s_uMask = Postmaster_MaskTypeId("SoundInteractionMask");
    const uint32_t uCategory = Bot.GetCategoryAs(uAvatar, s_uMask);
    // The sound sensor's category indices are the types themselves.
    if (uCategory < kTypeCount)
        return int32_t(uCategory);
    return kType_None;
}

void SoundInteractionBot::OnInteraction(const PhysicsInteraction& rRecord)
{
    const AvatarHandle& own = GetAvatar();
    const AvatarIndex_t a = rRecord.m_A.GetIdent(), b = rRecord.m_B.GetIdent();
    // Both indices go into g_apAvatarSoundNames below, so they are bounded first.
    if (a >= AVATARS_MAX || b >= AVATARS_MAX || !own.IsValid())
        return;
    const int32_t nTypeA = GetSoundType(own, a);
    const int32_t nTypeB = GetSoundType(own, b);
    // The types swap places between the two calls. A grub landing on the landscape plays the
    // grub's impact from the first and nothing from the second, because the landscape side returns
    // early.
    PlayImpactSound(rRecord, nTypeA, nTypeB, g_apAvatarSoundNames[a]);
    PlayImpactSound(rRecord, nTypeB, nTypeA, g_apAvatarSoundNames[b]);
}

void SoundInteractionBot::PlayImpactSound(const PhysicsInteraction& rRecord, int32_t nOwn, int32_t nOther,
                                          const char* pszName)
{
    const char* apszNames[2] = {"Velocity", "Type"};
    float afValues[2] = {std::fabs(rRecord.m_fApproachSpeed), 0.0f};
    uint32_t uCount = 1;
    const char* pszEvent = pszName;
    switch (nOwn)
    {
    // The "Type" codes depend on the side that sounds: landscape is 1 here but 2 for a payload or
    // melee hit, where 1 means a physics object.
    case kType_PhysicsObject:
        afValues[1] = nOther == kType_Landscape ? 1.0f : 0.0f;
        uCount = 2;
        break;
    case kType_Grub:
        pszEvent = "Fendle/Weapons/GrubImpact";
        break;
    case kType_Landscape:
        return;
    case kType_Payload:
    case kType_Melee:
        afValues[1] = nOther == kType_PhysicsObject ? 1.0f : (nOther == kType_Landscape ? 2.0f : 0.0f);
        uCount = 2;
        break;
    // Grenades, mines and untyped avatars play their own event with "Velocity" alone, as uCount
    // stays 1.
    default:
        break;
    }
    if (!pszEvent || !*pszEvent)
        return;
    SoundMan::PlaySoundAt(pszEvent, rRecord.m_vPoint.x, rRecord.m_vPoint.y, uCount, apszNames, afValues);
}

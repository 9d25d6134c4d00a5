// The one mailbox entity that sounds impacts. Collision handlers record a
// hard contact on its avatar; once per logical step it pops them and plays,
// for each side of each contact, the impact sound of that side at the
// contact point, with the impact speed and the kind of surface hit.
#pragma once

#include <cstdint>

#include "grubs/Physics/PhysicalEntity.h"

struct PhysicsInteraction;

class SoundInteractionBot : public PhysicalEntity
{
    QOR_DECLARE_TASK_CLASS(SoundInteractionBot, XEntityClass)

public:
    // The categories under "SoundInteractionSensor"; -1 for an avatar
    // without any of their tags.
    enum SoundType : int32_t
    {
        kType_None = -1,
        kType_PhysicsObject = 0,
        kType_Grub = 1,
        kType_Landscape = 2,
        kType_Grenade = 3,
        kType_Mine = 4,
        kType_Payload = 5,
        kType_Melee = 6,
    };

    SoundInteractionBot();
    ~SoundInteractionBot() override;
    static SoundInteractionBot* GetInstance() { return c_pTheInstance; }

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uTime) override;

    virtual void OnInteraction(const PhysicsInteraction& rRecord);
    static void PlayImpactSound(const PhysicsInteraction& rRecord, int32_t nOwn, int32_t nOther, const char* pszName);
    // The avatar's sound type (its category under the sound sensor).
    static int32_t GetSoundType(const AvatarHandle& Bot, AvatarIndex_t uAvatar);

private:
    static SoundInteractionBot* c_pTheInstance;
};

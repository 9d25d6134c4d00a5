// What grubs ask of their team's speech: the events of a grub's life that
// make it (or the grub whose turn it is) say a line. The team speech
// manager installs itself; until then nothing is said. Grubs call these
// only outside the computer player's simulation. Grubs are named by their
// round index (0 .. 15). Main thread only.
#pragma once

#include <cstdint>

class GrubSpeechHooks
{
public:
    virtual ~GrubSpeechHooks() = default;

    virtual void OnPoisoned(int32_t nGrub) {}
    virtual void OnShallowDrown(int32_t nGrub) {}
    virtual void OnDWaterDeath(int32_t nGrub) {}
    virtual void OnTouchDWater(int32_t nGrub) {}
    virtual void OnFireDamage(int32_t nGrub) {}
    virtual void OnRevengeHit(int32_t nGrub) {}
    // A grub drowned (the current grub comments when it is an enemy's).
    virtual void OnWaterDeath(int32_t nGrub) {}
    virtual void OnGrubDeath(int32_t nGrub) {}
    virtual void OnJump(int32_t nGrub) {}
    virtual void OnObjectImpact(int32_t nGrub) {}
    virtual void OnNearObject(int32_t nGrub) {}
    virtual void OnBounce() {}
    virtual void OnLowHealth() {}
    // Damage applied to a grub, in whole points.
    virtual void OnDamage(int32_t nGrub, int32_t nAmount) {}
    virtual void OnGreeting(int32_t nGrub, int32_t nOther) {}
    // Any other bucket by name, said by the grub.
    virtual void SayBucket(int32_t nGrub, const char* pszBucket) {}

    // Null restores the default; not owned.
    static void Set(GrubSpeechHooks* pHooks);
    static GrubSpeechHooks& Get();
};

// The common base of the payloads a weapon fires, throws or drops (shells,
// missiles, grenades, strike bombs, mines, the electromagnet, flames): a
// blast effect played where the projectile explodes and a trail effect that
// follows it in flight, both pooled particle effects of the effects manager,
// and the spin of a projectile dropped facing right turned the other way.
// The effects are display only: not in the snapshot, dropped after a load.
// No pool makes a projectile itself; only its kinds are pooled.
#pragma once

#include "grubs/Payloads/BasePayload.h"

class ProjectilePayload : public BasePayload
{
    QOR_DECLARE_TASK_CLASS(ProjectilePayload, XEntityClass)

public:
    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uTime) override;
    void PostLoad() override;
    HRESULT Activate(const PayloadDrop& rDrop) override;
    void RemoveFromPlay() override;
    void Explode() override;

    // The "BlastEffect" at the avatar's position.
    void PlayBlastEffect();
    // Starts the "TrailEffect" (once; a second call restarts and rebinds
    // it), on the mesh's "TrailLocator" or following the avatar.
    void AttachTrailEffect();
    // Kill the effect at once and hand it back to the pool.
    void StopBlastEffect();
    void StopTrailEffect();
    // Stops the blast emitting and leaves it to finish by itself: the
    // effects manager hands it back once it has played out.
    void ReleaseBlastEffect();

    int32_t GetBlastEffect() const { return m_nBlastEffect; }
    int32_t GetTrailEffect() const { return m_nTrailEffect; }

protected:
    // Kills a pooled effect at once and hands it back; the id becomes -1.
    void StopEffect(int32_t& rId);
    // The water entry of the payloads that sink rather than skim: the base
    // entry (splash, skim test), then the payload stops and drops straight
    // down at half gravity.
    void SinkSlowly();

private:

    int32_t m_nBlastEffect = -1;
    int32_t m_nTrailEffect = -1;
};

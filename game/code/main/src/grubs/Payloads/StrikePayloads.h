// The payloads strike gadgets rain from above: the air strike's bombs, the
// napalm strike's fused fire bombs and the doomsday strike's meteors. A
// strike drops several payloads watched by one payload watcher; the air and
// napalm strikes announce themselves once, when their last bomb comes into
// play. The meteor trails fire, bursts on touching land, a
// grub or an object (never on barrels, other meteors or the cave's edges)
// and vanishes in water.
#pragma once

#include "grubs/Payloads/TimeBombPayload.h"

namespace StrikeAnnouncement
{
// The announcements' sounds, named by the event alone: the audio layer
// finds the one event of each name in whichever group the project files
// it (the generated project keeps them with the weapons).
inline constexpr char kAirStrikeSound[] = "SoundBankMisc_AIRSTRIKE";
inline constexpr char kNapalmSound[] = "SoundBankGame_NAPALM_FIRE";

// Whether this payload is the last of its watched strike to come into play
// (its activation already reported to the watcher); a payload without a
// watcher announces nothing.
bool IsLastOfStrike(const BasePayload& rPayload);
// The strike's sound, then the grub nearest the point says "Airstrike"
// (nothing said while the computer player simulates).
void AnnounceNearest(const char* pszSound, float x, float y);
} // namespace StrikeAnnouncement

class AirStrikePayload : public ProjectilePayload
{
    QOR_DECLARE_TASK_CLASS(AirStrikePayload, XEntityClass)

public:
    HRESULT Activate(const PayloadDrop& rDrop) override;
};

// The napalm strike's bombs: time bombs whose blast spreads fire; the last
// of a strike plays the napalm sound and the grub nearest its drop says the
// strike's line. Snapshot: the time bomb's (153 bytes).
class NapalmStrikePayload : public TimeBombPayload
{
    QOR_DECLARE_TASK_CLASS(NapalmStrikePayload, XEntityClass)

public:
    HRESULT Activate(const PayloadDrop& rDrop) override;
};

class DoomsdayPayload : public ProjectilePayload
{
    QOR_DECLARE_TASK_CLASS(DoomsdayPayload, XEntityClass)

public:
    void Initialise() override;
    HRESULT Activate(const PayloadDrop& rDrop) override;
    void RemoveFromPlay() override;
    void OnContact(const PhysicsInteraction& rContact) override;
    void OnEnterWater() override;

    void StartFireTrail();
    void StopFireTrail();
    int32_t GetFireTrailEffect() const { return m_nFireTrailEffect; }

private:
    // Display only: not in the snapshot.
    int32_t m_nFireTrailEffect = -1;
};

// What the payloads that stand on the landscape (the electromagnet and the
// plug hole, as the sentry gun) share: what a story does to them (shock
// damage into the pending damage, within "Shock-Limit" when the story sets
// one; the blast's push as an impulse, lifted by "ArtificialExplosionPush",
// none while faster than "Push-Limit"; a "Health-Buff"), and how grubs meet
// them.
#pragma once

class AvatarHandle;
class BasePayload;

namespace PlacedPayloadStory
{
// The impulse per unit of the story's push.
constexpr float kPushFactor = 0.165f;

// Reads the current story of the story hooks.
void ApplyShockPushAndBuff(BasePayload& rPayload);
// The avatar's contact record: grubs stand on it and do not spin it, and
// pass through it while the launch's grace lasts.
void MarkStandable(const AvatarHandle& h, bool bLaunchGrace);
// Once the launch's grace ends, weapons meet the payload by its entry's
// "StaticAspects".
void ClassifyForWeapons(BasePayload& rPayload);
} // namespace PlacedPayloadStory

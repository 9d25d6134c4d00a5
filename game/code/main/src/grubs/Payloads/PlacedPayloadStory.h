// What a story does to the payloads that stand on the landscape (the
// electromagnet and the plug hole, as the sentry gun): shock damage into
// the pending damage (within "Shock-Limit" when the story sets one), the
// blast's push as an impulse (lifted by "ArtificialExplosionPush", none
// while faster than "Push-Limit") and a "Health-Buff".
#pragma once

class BasePayload;

namespace PlacedPayloadStory
{
// The impulse per unit of the story's push.
constexpr float kPushFactor = 0.165f;

// Reads the current story of the story hooks.
void ApplyShockPushAndBuff(BasePayload& rPayload);
} // namespace PlacedPayloadStory

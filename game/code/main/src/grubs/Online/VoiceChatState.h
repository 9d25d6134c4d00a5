// The game's record of who in the current online session takes part in
// voice chat and whom the user muted: four voice slots, matched to rivals by
// rival code. A slot's index is the voice user id and headset id the
// session gives the player. Enabling a player joins it with every player of
// the other kind (each local player hears each remote one); muting turns
// the remote player's speakers and headsets off for every local player.
// Lives for the whole program; the lobby resets it. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "xplatform/XPlatformPlayers.h"

namespace VoiceChatState
{
constexpr uint32_t kSlotCount = 4;
constexpr float kDuckingLevel = 0.8f;

// The session's rivals, the saved microphone modes and the voice pages.
// The defaults are the game's confab, the player data and the rival's own
// session.
class Links
{
public:
    virtual ~Links() = default;
    virtual std::vector<XPlatform::Rival> GetRivals();
    virtual XPlatform::MicModeEnum GetSavedMicMode(uint64_t uRivalCode);
    virtual void EnableVoice(const XPlatform::Rival& rival, uint32_t uUserId, uint32_t uHeadId);
    virtual void SetMicMode(const XPlatform::Rival& rival, XPlatform::MicModeEnum eMode);
    virtual void SetDucking(const XPlatform::Rival& rival, float fLevel);
    virtual void UseSpeakers(const XPlatform::Rival& rival, bool bYesNo);
    virtual void UseHeadset(const XPlatform::Rival& source, const XPlatform::Rival& target, bool bYesNo);
};
// Null goes back to the defaults.
void SetLinks(Links* pLinks);

struct Slot
{
    uint64_t uRivalCode = 0;
    bool bMuted = false;
};
const Slot& GetSlot(uint32_t uIndex);

void Reset();
void PruneRivals();
bool IsRivalEnabled(const XPlatform::Rival& rival);
bool IsRivalMuted(const XPlatform::Rival& rival);
bool IsRivalVoiced(const XPlatform::Rival& rival);
void EnableRival(const XPlatform::Rival& rival);
void SetRivalMuted(const XPlatform::Rival& rival, bool bMute);
void UpdateMicMode(const XPlatform::Rival& rival);
} // namespace VoiceChatState

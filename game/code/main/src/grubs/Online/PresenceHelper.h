// The signed-in players' online presence: one program-wide mode, published
// per gamer as the mode's name through the gamer's portal, and the
// platform's named values that detail it (front-end area, multiplayer
// standing, single-player category and level). Callers set the named
// values, then the mode, then publish for each gamer concerned.
// Main thread only.
#pragma once

#include <cstdint>

#include "xplatform/XPlatformPlayers.h"

namespace PresenceHelper
{
constexpr int32_t kPresenceModeMax = 12;
constexpr uint32_t kMultiplayerStatusMax = 3;
constexpr uint32_t kFrontEndAreaCount = 9;

// Where the presence goes: the platform's named values and the gamer's
// portal. The defaults are the platform bridge's and the gamer's own.
class Links
{
public:
    virtual ~Links() = default;
    virtual void SetNamedValue(const char* pszName, const char* pszValue);
    // Sends the mode's name when the gamer is signed in online.
    virtual void SendPresence(const XPlatform::Gamer& gamer, const char* pszMode);
};
// Null goes back to the defaults.
void SetLinks(Links* pLinks);

// Program-wide; kPresenceModeMax (publishes nothing) until a mode is set.
extern int32_t m_PresenceMode;

// The mode's published name; null outside the table.
const char* GetModeName(int32_t nMode);
void SetMode(int32_t nMode);
void Publish(const XPlatform::Gamer& gamer);
void SetMultiplayerStatus(uint32_t uStatus);
void SetSinglePlayerCategory(const char* pszCategory);
void SetSinglePlayerLevelNumber(int32_t nNumber);
void SetFrontEndArea(uint32_t uIndex);
} // namespace PresenceHelper

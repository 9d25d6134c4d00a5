// Name verification: before a player's stable is shown to other players
// online, the names typed for its grubs and loadouts go to the platform's
// text verification in one request. Each name the platform refuses is
// replaced by a neutral one for as long as the player stays in the online
// menus; restoring puts the player's own names back. One verification runs
// at a time; any number of verified stables (one per gamer) can wait for
// their restore. While a stable waits, saving it stores the player's own
// names, never the replacements (the stable save asks `GetOwnName`).
// Main thread only.
#pragma once

#include <cstdint>

#include "xplatform/XPlatformResult.h"

namespace XPlatform
{
class Docket;
class Gamer;
class Portal;
} // namespace XPlatform
class UserStableData;

namespace FeBowdleriser
{
// Slots 0 to 15: the stable's grubs; 16 to 26: loadouts 0 to 10.
inline constexpr uint32_t kNumNames = 27;
inline constexpr uint32_t kFirstLoadoutSlot = 16;

// Sends the names of the stable's grubs and loadouts for verification.
// Refused (reported) while a request is in flight or while an entry of
// the same gamer waits for its restore. A stable held by the user data
// cache is found there again by its token when the answer arrives, so the
// cache may move its entries meanwhile; any other stable must outlive the
// verification and its restore.
void Verify(UserStableData& stable, const XPlatform::Gamer& gamer);
// Polls the request: kResult_Failure with none in flight (or when it
// failed: the stable keeps its names), the request's own result while it
// runs, kResult_Success once the refused names were replaced and the
// entry waits for its restore.
XPlatform::Result Update();
// Gives the waiting entry's stable back the player's own names and lets
// the entry go; nothing when the gamer has none waiting.
void Restore(const XPlatform::Gamer& gamer);

// The platform bridge's name filter of an invited gamer: his stable is
// read from his save into the user data cache, then verified. Done once
// the request has ended, whatever its result.
void StartNameFilter(uint64_t uGamerCode);
bool IsNameFilterDone();

// The player's own name of a replaced slot of the gamer's waiting entry,
// null when there is none (the stable save's own-name source).
const char* GetOwnName(uint64_t uGamerCode, uint32_t uSlot);
bool IsBusy();
uint32_t GetNumWaiting();
// Lets go of the request and every waiting entry (the unit's way out).
void Clear();

// Where the request's pages are made and sent: the game's platform bridge
// (its matron's dictionary and its portal) unless a test installs its own;
// null restores the bridge.
class Services
{
public:
    virtual ~Services() = default;
    virtual XPlatform::Docket CreatePage(const char* pszForm) = 0;
    virtual XPlatform::Portal GetPortal() = 0;
};
void SetServices(Services* pServices);
} // namespace FeBowdleriser

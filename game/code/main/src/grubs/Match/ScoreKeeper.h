// The score keeper: writes the results of a round to the platform's
// leaderboards. For a ranked online match each local player's points go to
// the weekly and monthly ranked boards; for a campaign mission the winning
// player's time goes to the mission's board.
//
// It is no entity but a short chain of steps behind one step pointer. The
// round logic calls Begin when it initialises, Update once per logical step
// (running the current step while there is one) and SetResultReady once the
// round's result is known; the front end sets the match kind. A step does
// its work, may wait (returning without moving on) and names the next step,
// or clears the pointer when the keeper is done:
//
//     Begin -> CollectRivals -> ReadScores -> Finish -> (none)
//                                   \-> AbortToFrontEnd -> RequestFrontEnd -> (none)
//
// Leaderboard requests are platform data pages sent through the portal, one
// at a time. A request that has no answer after 30 s of the logical clock
// (33 ms per step) counts as failed, so that a silent platform cannot hold
// the keeper, the umpire and the round end for ever. A failed read ends the
// turn and returns the game to the front end.
//
// The keeper's state is the platform's bookkeeping, not simulated state: it
// takes no part in snapshots. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "xplatform/XPlatformServices.h"

// What the keeper needs of the online play that is not built yet, and of the
// local users. The defaults: the session's rivals from the platform bridge's
// session; a local rival's match slot from its local player, none for a
// remote rival (the network game's slot table maps those); the gamer of a
// slot's local player; no online game type; the umpire opened on the
// session while it is busy. The network game installs its own; tests
// install fakes.
class ScoreKeeperServices
{
public:
    // The online cache's game type of a ranked match.
    static constexpr uint32_t kNetGame_Ranked = 1;

    virtual ~ScoreKeeperServices() = default;
    virtual XtsVector<XPlatform::Rival> GetRivals();
    // The rival's match slot (its team), -1 when the session's slot table
    // has none for it.
    virtual int32_t GetRivalSlot(const XPlatform::Rival& rival);
    // The gamer code of the local player of the match slot, 0 for none.
    virtual uint64_t GetSlotGamerCode(int32_t nSlot);
    // The online cache's game type (kNetGame_Ranked for a ranked match).
    virtual uint32_t GetNetGameType() { return 0; }
    // Opens the umpire on the online session when the session is busy.
    virtual void OpenUmpire(XPlatform::Umpire& umpire);
};

namespace ScoreKeeper
{
enum eMatchKind : uint32_t
{
    kMatchKind_Mission = 0,
    kMatchKind_Ranked = 3,
};
// A request not answered within this much of the logical clock has failed.
constexpr uint32_t kRequestTimeoutMs = 30000;

// One player of the online session.
struct RivalInfo
{
    XPlatform::Rival rival;
    int32_t nSlot = -1;
    uint64_t uGamerCode = 0;
    int64_t nWeekly = -1;
    int64_t nMonthly = -1;
    int32_t nPlace = -1;
    // Local to this machine, or without a rival handle: its scores are
    // read and written here.
    bool bOwn = false;
};

// Installs the services (null: the defaults); returns the previous ones
// (null for the defaults).
ScoreKeeperServices* SetServices(ScoreKeeperServices* pServices);
ScoreKeeperServices& GetServices();

// The round logic's calls.
void Begin();
void SetResultReady();
void Update();
// The front end's.
void SetMatchKind(uint32_t uKind);
// Stops the keeper and lets go of its rivals, request and umpire (at the
// way out, before the platform's objects go).
void Reset();

// The round-end screen's page helpers: the position of the value in the
// list (0 when absent); the pages of a view (0: the rivals, 4 rows a page;
// 1: the list, 10 rows a page; any other view 1).
uint32_t FindInList(const std::vector<uint32_t>& list, uint32_t uValue);
uint32_t GetPageCount(uint32_t uView, uint32_t uListEntries);

// The ranked board of the current round's game type, weekly or monthly:
// "OnlineRankedDeathmatch", "OnlineRankedForts" or "OnlineRankedClassic"
// followed by "_Weekly" or "_Monthly"; empty (reported) for any other type.
XString GetRankedBoardName(bool bMonthly);
// The campaign board of a mission name: "CampaignMission9" for an empty
// name; a name holding "Campaign" followed by a number becomes
// "CampaignMission<number>", or empty (nothing is written) when the number
// is outside 9 to 32.
XString GetMissionBoardName(const char* pszMissionName);
// The first column's "Value" of a leaderboard read's answer: false when the
// answer, "NumRows", "Rows", a row's "Columns" or the column's "Value" is
// missing; 0 without rows; a negative score or a row count other than 0
// and 1 is reported and counts as 0.
bool ReadScore(const XPlatform::Gopher& ticket, int64_t& nScore);

// For tests and debug views.
bool IsRunning();
// "CollectRivals", "ReadScores", "Finish", "AbortToFrontEnd",
// "RequestFrontEnd", or "" when the keeper is idle.
const char* GetStepName();
// A leaderboard read has been sent and not answered yet.
bool IsAwaitingAnswer();
const std::vector<RivalInfo>& GetRivalInfo();
const XPlatform::Umpire& GetUmpire();
} // namespace ScoreKeeper

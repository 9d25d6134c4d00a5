/*
 * Moves the network game, player logins, voice slots, advertising and presence from one stage of
 * an online match to the next. PrepareMatchPlayers seats the players, StartMatch opens the network
 * game, MatchStarted sets the input clock and presence, and MatchOver closes the game and tells
 * the caller whether the lobby goes on. The flag g_bNetGameOpen is shared by these stages:
 * StartMatch sets it, and MatchOver and Exit clear it, so Exit closes the network game only when
 * MatchOver has not done so.
 */
#include "grubs/Online/LobbyMatch.h"

#include <memory>
#include <utility>
#include <vector>

#include "grubs/Input/InputScript.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Online/NetGame.h"
#include "grubs/Online/PresenceHelper.h"
#include "grubs/Online/VoiceChatState.h"
#include "grubs/Platform/Platform.h"
#include "grubs/framework/TaskMan.h"
#include "xbase/XDebug.h"
#include "xplatform/Impl/RivalImpl.h"

namespace LobbyMatch
{
namespace
{
// The presence modes and front-end areas the lobby shows.
constexpr int32_t kPresence_FrontEnd = 1;
constexpr int32_t kPresence_OnlinePlayerMatch = 8;
constexpr int32_t kPresence_OnlineRankedMatch = 9;
constexpr uint32_t kArea_General = 0;
constexpr uint32_t kArea_MultiplayerLobby = 6;
constexpr uint32_t kStatus_Drawing = 1;

bool g_bNetGameOpen = false;

void PublishLocalRivals(const NetSession& session)
{
    for (const XPlatform::Rival& rival : session.GetRivals())
        if (rival.IsLocal() && rival.GetGamer().IsValid())
            PresenceHelper::Publish(rival.GetGamer());
}
} // namespace

void Enter()
{
    Platform::SetFinderCanAdvertise(true);
    VoiceChatState::Reset();
}

void GiveVoiceSlots(const std::vector<XPlatform::Rival>& teamRivals)
{
    // Pruning comes first so that slots held by rivals who left are free before new ones are
    // handed out.
    VoiceChatState::PruneRivals();
    for (const XPlatform::Rival& rival : teamRivals)
        if (!VoiceChatState::IsRivalEnabled(rival))
            VoiceChatState::EnableRival(rival);
}

std::vector<XPlatform::Rival> PrepareMatchPlayers(const NetSession& session,
                                                  const std::vector<uint64_t>& teamRivalCodes)
{
    Platform::SetFinderCanAdvertise(false);
    session.SetLock(true);
    std::vector<XPlatform::Rival> rivals = session.GetRivals();
    // Position i takes the later rival of team i when it holds another.
    for (size_t i = 0; i < teamRivalCodes.size() && i < rivals.size(); ++i)
    {
        if (rivals[i].GetCode() == teamRivalCodes[i])
            continue;
        // Only later positions are searched, as earlier ones are settled. With rivals A, B, C and
        // team codes C, A, the first swap gives C, B, A and the second C, A, B. A code no later
        // rival has changes nothing.
        for (size_t j = i + 1; j < rivals.size(); ++j)
            if (rivals[j].GetCode() == teamRivalCodes[i])
            {
                std::swap(rivals[i], rivals[j]);
                break;
            }
    }
    std::vector<XPlatform::Handle<XPlatform::RivalImpl>> logins;
    for (const XPlatform::Rival& rival : rivals)
        logins.emplace_back(rival.Get());
    // The players must know the session's logins before the loop below looks each one up; index i
    // is still the rival's place in the reordered list.
    UserMan::SyncLogins(logins);
    for (size_t i = 0; i < logins.size(); ++i)
    {
        const uint32_t uPeep = UserMan::FindPeepByLogin(logins[i]);
        if (QOR_CHECK(uPeep < UserMan::kMaxPeeps, "uPeepIndex < kMaxPeeps"))
            UserMan::SetPeepSlot(uPeep, static_cast<int32_t>(i));
    }
    return rivals;
}

void StartMatch(std::shared_ptr<const NetSession> session)
{
    // The master flag is read here because the next call moves the session pointer away. A null
    // session counts as not master.
    const bool bMaster = session && session->IsMaster();
    NetGame::Init(std::move(session), bMaster);
    g_bNetGameOpen = true;
}

uint32_t StepOfGameTime()
{
    const TaskMan* pTaskMan = TaskMan::GetInstance();
    // Whole steps only: with a 33 ms step, a game clock of 100 gives step 3. Without a task
    // manager the step is 0.
    return pTaskMan ? pTaskMan->GetGameClock() / TaskMan::kStepMs : 0;
}

void MatchStarted(const NetSession& session, bool bRanked)
{
    InputScript::SetStepClock(&StepOfGameTime);
    for (const XPlatform::Rival& rival : session.GetRivals())
        if (rival.IsLocal() && rival.GetGamer().IsValid())
        {
            PresenceHelper::SetMode(bRanked ? kPresence_OnlineRankedMatch : kPresence_OnlinePlayerMatch);
            PresenceHelper::SetMultiplayerStatus(kStatus_Drawing);
            PresenceHelper::Publish(rival.GetGamer());
        }
}

bool MatchOver(const NetSession& session, bool bRanked)
{
    InputScript::SetStepClock(nullptr);
    NetGame::Done();
    g_bNetGameOpen = false;
    UserMan::RemoveGamerlessPeeps();
    // The session result is still pending or running while the session lives; any other result, or
    // a ranked match, sends the caller out of the lobby.
    const XPlatform::Result uResult = session.GetResult();
    const bool bBusy = uResult == XPlatform::kResult_Pending || uResult == XPlatform::kResult_Running;
    if (!bBusy || bRanked)
        return false;
    session.SetLock(false);
    Platform::SetFinderCanAdvertise(true);
    PresenceHelper::SetFrontEndArea(kArea_MultiplayerLobby);
    PublishLocalRivals(session);
    return true;
}

void Exit(const NetSession& session)
{
    if (g_bNetGameOpen)
    {
        InputScript::SetStepClock(nullptr);
        NetGame::Done();
        g_bNetGameOpen = false;
        UserMan::ReleaseLogins();
    }
    Platform::SetStateFlags();
    PresenceHelper::SetMode(kPresence_FrontEnd);
    PresenceHelper::SetFrontEndArea(kArea_General);
    PublishLocalRivals(session);
}

bool IsNetGameOpen()
{
    return g_bNetGameOpen;
}
} // namespace LobbyMatch

#include "grubs/Online/OnlineLinks.h"

#include "grubs/Input/UserMan.h"
#include "grubs/Match/MatchLogic.h"
#include "grubs/Match/TurnLogicHooks.h"
#include "grubs/Online/NetGame.h"
#include "grubs/Online/OnlineRun.h"
#include "grubs/Online/PresenceHelper.h"
#include "grubs/Platform/Platform.h"
#include "grubs/framework/GameFlowHooks.h"
#include "grubs/framework/TaskManHooks.h"
#include "xplatform/Impl/GamerImpl.h"

namespace
{
class NetTurnHooks final : public TurnOnlineHooks
{
public:
    // The match's team index is the player slot of its peep.
    void TeamPlays(uint32_t uTeam) override { NetGame::EnterTurn(static_cast<int32_t>(uTeam)); }
    void TurnOver() override { NetGame::LeaveTurn(); }
    bool IsSessionBusy() override { return Platform::GetConfab().IsBusy(); }
    void PublishPresence() override
    {
        // Until a screen has set a mode there is nothing to publish (offline
        // matches end here every time).
        if (!PresenceHelper::GetModeName(PresenceHelper::m_PresenceMode))
            return;
        for (uint32_t uPeep = 0; uPeep < UserMan::kMaxPeeps; ++uPeep)
        {
            const XPlatform::Handle<XPlatform::GamerImpl> gamer = UserMan::GetGamer(uPeep);
            if (gamer && UserMan::GetPeepSlot(uPeep) >= 0)
                PresenceHelper::Publish(XPlatform::Gamer(gamer.Get()));
        }
    }
};

// A match that is over may be offered to searchers again (the online
// target then lets its lobby be joined).
class NetMatchHooks final : public MatchLogicHooks
{
public:
    void SetFinderCanAdvertise(bool bAdvertise) override { Platform::SetFinderCanAdvertise(bAdvertise); }
};

NetTurnHooks g_TurnHooks;
TurnOnlineHooks* g_pPrevious = nullptr;
NetMatchHooks g_MatchHooks;
MatchLogicHooks* g_pPreviousMatch = nullptr;
bool g_bMatchHooks = false;
} // namespace

namespace OnlineLinks
{
void Install(bool bOn)
{
    if (bOn)
    {
        // A second start keeps the hooks found at the first: taking our own
        // as the previous ones would leave them installed for good.
        if (&GetTurnOnlineHooks() != &g_TurnHooks)
            g_pPrevious = SetTurnOnlineHooks(&g_TurnHooks);
        if (!g_bMatchHooks)
        {
            g_pPreviousMatch = SetMatchLogicHooks(&g_MatchHooks);
            g_bMatchHooks = true;
        }
        TaskManHooks::SetNetGameInput(&NetGame::RecvInput, &NetGame::SendInput);
        GameFlowNetGame flow;
        flow.pfnIsOnlineMatch = &NetGame::IsOpen;
        flow.pfnRecvMatchSpec = &NetGame::RecvMatchSpec;
        flow.pfnSendMatchSpec = &NetGame::SendMatchSpec;
        flow.pfnStepOnlineRun = &OnlineRun::Step;
        flow.pfnOnlineRunLevelLoaded = &OnlineRun::LevelLoaded;
        flow.pfnFinishOnlineRun = &OnlineRun::Finish;
        flow.pfnHaveRivalsEndedTurns = &NetGame::HaveRivalsEndedTurns;
        SetGameFlowNetGame(flow);
        return;
    }
    SetGameFlowNetGame(GameFlowNetGame());
    TaskManHooks::SetNetGameInput(nullptr, nullptr);
    if (&GetTurnOnlineHooks() == &g_TurnHooks)
        SetTurnOnlineHooks(g_pPrevious);
    if (g_bMatchHooks)
    {
        SetMatchLogicHooks(g_pPreviousMatch);
        g_bMatchHooks = false;
    }
}
} // namespace OnlineLinks

/*
 * Answers the leaderboards screens' questions by forwarding to the game's own services. Callers go
 * through Get, which returns whichever object Set installed last, or the built-in default. The
 * methods are virtual, so a replacement can override just some of them and inherit the rest.
 */
#include "grubs/frontend/LeaderboardServices.h"

#include "grubs/Input/UserMan.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Online/PresenceHelper.h"
#include "grubs/Platform/Platform.h"
#include "grubs/PlayerData/UserMatchParameters.h"
#include "grubs/Gui/FeListControl.h"
#include "grubs/framework/GameState.h"
#include "xbase/Win32Timer.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/Impl/MatronImpl.h"
#include "xplatform/XPlatformServices.h"

namespace
{
LeaderboardServices g_DefaultServices;
// Never null: Set puts the default's address here in place of a null.
LeaderboardServices* g_pServices = &g_DefaultServices;

uint32_t CurrentGameState()
{
    const GameState* pState = GameState::GetInstance();
    // Without a game state the answer is boot, so neither IsInMatch nor IsInFrontEnd holds.
    return pState ? pState->GetCurrent() : kGameState_Boot;
}
} // namespace

XPlatform::Docket LeaderboardServices::CreatePage(const char* pszForm)
{
    return Platform::GetMatron().CreateDocket(pszForm);
}

XPlatform::Gopher LeaderboardServices::Send(XPlatform::Docket page)
{
    // The page goes with its only handle, as the platform takes pages.
    return page.IsValid() ? Platform::GetPortal().Send(page) : XPlatform::Gopher();
}

const Script::Datum* LeaderboardServices::GetConfig()
{
    // The matron's configuration, the target file's blocks included.
    const XPlatform::Matron matron = Platform::GetMatron();
    return matron.IsValid() ? matron.Get()->GetConfig() : nullptr;
}

uint32_t LeaderboardServices::GetMilliseconds()
{
    return QorGetMilliseconds();
}

XPlatform::Gamer LeaderboardServices::GetGamer(int32_t nGuiUser)
{
    XPlatform::Gamer gamer(UserMan::GetGamerByGuiUser(nGuiUser).Get());
    // IsInMatch is virtual, so a replacement that overrides it also decides whether this guest
    // lookup runs.
    if (!gamer.IsValid() && IsInMatch())
    {
        const int32_t nSlot = UserMan::GetSlotByGuiUser(nGuiUser);
        // The sign test comes before the cast, which would turn a slot of -1 into 4294967295. The
        // gamer may still be empty at the end.
        if (nSlot >= 0)
            gamer = UserMatchParameters::GetGuestHost(static_cast<uint32_t>(nSlot));
    }
    return gamer;
}

bool LeaderboardServices::IsInMatch()
{
    return CurrentGameState() == kGameState_InMatch;
}

bool LeaderboardServices::IsInFrontEnd()
{
    return CurrentGameState() == kGameState_FrontEnd;
}

XString LeaderboardServices::GetMissionName()
{
    return MatchSpec::GetMissionName();
}

void LeaderboardServices::PlaySound(const char* pszSound)
{
    FePlaySound(pszSound);
}

void LeaderboardServices::SetFrontEndArea(const XPlatform::Gamer& gamer, const char* pszArea)
{
    // Set first, so the new area is in place when the presence is published.
    Platform::SetNamedValue("FrontEndArea", pszArea);
    PresenceHelper::Publish(gamer);
}

void LeaderboardServices::Set(LeaderboardServices* pServices)
{
    // The object must outlive its use here; call Set with null before destroying it.
    g_pServices = pServices ? pServices : &g_DefaultServices;
}

LeaderboardServices& LeaderboardServices::Get()
{
    return *g_pServices;
}

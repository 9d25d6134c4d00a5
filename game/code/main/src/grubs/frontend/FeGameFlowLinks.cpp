#include "grubs/frontend/FeGameFlowLinks.h"

#include "grubs/Input/UserMan.h"
#include "grubs/Online/PresenceHelper.h"
#include "grubs/Platform/Platform.h"
#include "grubs/framework/GameApp.h"
#include "grubs/framework/GameFlow.h"
#include "grubs/frontend/FeStillView.h"
#include "qorhelp/IXMovieManager.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/XPlatformServices.h"

namespace
{
// The presence mode of a player in the menus.
constexpr int32_t kPresence_FrontEnd = 1;
// The involvement a mission's start gives its player.
constexpr uint32_t kInvolved_Mission = 3;

FeGameFlowLinks g_Links;

IXMovieManager* Movies()
{
    GameApp* pApp = GameApp::Get();
    return pApp ? pApp->GetMovieManager() : nullptr;
}
} // namespace

int32_t FeGameFlowLinks::FlowResult(XPlatform::Result uResult)
{
    if (uResult == XPlatform::kResult_Pending)
        return kResult_Pending;
    return uResult == XPlatform::kResult_Running ? kResult_Running : kResult_Failed;
}

int32_t FeGameFlowLinks::GetMatronResult()
{
    return FlowResult(Platform::GetMatron().GetResult());
}

bool FeGameFlowLinks::IsSignedIn()
{
    return Platform::GetBridge().GetLogins().GetTailSize() != 0;
}

int32_t FeGameFlowLinks::GetLoginBridgeResult()
{
    const XPlatform::Bridge bridge = Platform::GetBridge();
    return bridge.IsValid() ? FlowResult(bridge.GetResult()) : kResult_Pending;
}

bool FeGameFlowLinks::HasPortal()
{
    return Platform::GetPortal().IsValid();
}

int32_t FeGameFlowLinks::GetPortalResult()
{
    const XPlatform::Portal portal = Platform::GetPortal();
    // None yet: the bridge is still opening it.
    return portal.IsValid() ? FlowResult(portal.GetResult()) : kResult_Pending;
}

bool FeGameFlowLinks::IsPortalActive()
{
    return GetPortalResult() == kResult_Running;
}

bool FeGameFlowLinks::IsConfabValid()
{
    const XPlatform::Confab confab = Platform::GetConfab();
    return confab.IsValid() && confab.IsBusy();
}

void FeGameFlowLinks::EnterFrontEndPresence()
{
    PresenceHelper::SetFrontEndArea(0);
    PresenceHelper::SetMode(kPresence_FrontEnd);
    for (uint32_t u = 0; u < UserMan::kMaxPeeps; ++u)
    {
        const XPlatform::Handle<XPlatform::GamerImpl> handle = UserMan::GetGamer(u);
        if (!(UserMan::GetPeepFlags(u) & UserMan::kPeep_Active) || !handle)
            continue;
        // A mission marks its player as playing it (the campaign screen's
        // start); back in the menus he plays none.
        handle->RemoveInvolved(kInvolved_Mission);
        PresenceHelper::Publish(XPlatform::Gamer(handle.Get()));
    }
}

bool FeGameFlowLinks::IsMoviePlaying()
{
    IXMovieManager* pMovies = Movies();
    return pMovies && pMovies->IsPlaying();
}

bool FeGameFlowLinks::IsFrontEndViewStill()
{
    // A movie's frames come from its decoder, not from anything the front
    // end moves.
    return !IsMoviePlaying() && FeIsViewStill();
}

bool FeGameFlowLinks::IsFrontEndViewStillButToys()
{
    return !IsMoviePlaying() && FeIsViewStillButToys();
}

bool FeGameFlowLinks::IsMovieSkippable()
{
    // The movie's own setting, as its video item played it.
    IXMovieManager* pMovies = Movies();
    return pMovies && pMovies->GetUserFlag();
}

void FeGameFlowLinks::UsersTerm()
{
    UserMan::Term();
}

void FeInstallGameFlowLinks(bool bInstall)
{
    GameFlow::SetHooks(bInstall ? &g_Links : nullptr);
}

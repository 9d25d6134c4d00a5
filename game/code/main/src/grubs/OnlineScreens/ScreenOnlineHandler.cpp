/*
 * Drives the online menu from its screen events. The entered event binds the gamer and starts the
 * name check, pump events poll that check, and its outcome either adds the player's team to the
 * match or pops the screen. m_bChecking links the two halves: entry sets it, and UpdateNameCheck
 * does nothing once it is cleared. OnEnter finds the stable through m_Gamer, so the gamer has to
 * be bound before it runs.
 */
#include "grubs/OnlineScreens/ScreenOnlineHandler.h"

#include <vector>

#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiFormItemImpl.h"
#include "grubs/Input/UserMan.h"
#include "grubs/OnlineScreens/OnlinePlatform.h"
#include "grubs/OnlineScreens/OnlineScreensCommon.h"
#include "grubs/PlayerData/FeBowdleriser.h"
#include "grubs/PlayerData/UserDataCache.h"
#include "grubs/PlayerData/UserMatchParameters.h"
#include "grubs/PlayerData/UserStableData.h"
#include "grubs/framework/ThemeMan.h"
#include "grubs/frontend/FeForeground.h"
#include "grubs/frontend/FeScreenStack.h"
#include "xplatform/Impl/PlatformEnums.h"

using namespace OnlineScreens;

ScreenOnlineHandler::ScreenOnlineHandler(const Gui::Object& parent, Gui::Hash screenId)
    : FeBaseScreenHandler(parent, screenId)
{
    if (!m_Screen.IsValid())
        return;
    m_Screen->SetHandler(&ScreenOnlineHandler::OnOnlineEvent);
    // The party button never shows; navigation passes straight between the
    // match creation and Back.
    Show(m_Screen, "OnlineParty", false);
    if (Gui::FormItemImpl* pForm = Gui::Cast<Gui::FormItemImpl>(m_Screen.Get()))
    {
        Gui::FormItem form(pForm);
        form.SetNavDown(Gui::Hash("CreatePlayerGame"), Gui::Hash("Back"));
        form.SetNavUp(Gui::Hash("Back"), Gui::Hash("CreatePlayerGame"));
    }
}

ScreenOnlineHandler::~ScreenOnlineHandler()
{
    if (m_Gamer.IsValid())
        m_Gamer.RemoveInvolved(XPlatform::kInvolvedType_OnlineMenus);
    FeBowdleriser::Restore(m_Gamer);
}

FeBaseScreenHandler* ScreenOnlineHandler::Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument&)
{
    return new ScreenOnlineHandler(parent, screenId);
}

bool ScreenOnlineHandler::OnOnlineEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    // The screen calls a static function, so the handler is found again through the item's user
    // data. A null item, or user data that belongs to another kind of handler, leaves the event
    // unhandled.
    auto* pHandler = pItem ? dynamic_cast<ScreenOnlineHandler*>(FromUserData(pItem->GetUserData())) : nullptr;
    return pHandler && pHandler->HandleOnlineEvent(pItem, pEvent);
}

void ScreenOnlineHandler::OnEnter()
{
    // The match being set up starts empty; the stable is the entering
    // player's own.
    UserMatchParameters::ClearTeams();
    const uint32_t uPeep = UserMan::FindPeepByGamer(HandleOf(m_Gamer));
    m_pStableData = UserDataCache::FindByToken(UserDataToken(uPeep, UserDataToken::kNone));
}

bool ScreenOnlineHandler::HandleOnlineEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    switch (pEvent->GetType())
    {
    case kEvent_Pump:
        UpdateNameCheck();
        return HandleEvent(pItem, pEvent);
    case kEvent_Entered:
    {
        m_Gamer = GamerOfUser(static_cast<int32_t>(FeEventUser(pEvent, 0)));
        if (m_Gamer.IsValid())
            m_Gamer.InsertInvolved(XPlatform::kInvolvedType_OnlineMenus);
        HandleEvent(pItem, pEvent);
        // Without a stable no check is started here, yet m_bChecking is still set below. The pump
        // then takes the way back a screen, since success also needs a stable.
        if (m_pStableData)
            FeBowdleriser::Verify(*m_pStableData, m_Gamer);
        m_bChecking = true;
        if (m_Screen.IsValid())
        {
            m_Screen->RequestPump();
            // The first argument names the flags to clear, the second those to set. A passed check
            // sets the flag again; a failed one leaves it cleared, as the screen is popped.
            m_Screen->ModifyFlags(Gui::kBaseFlag_Active, 0);
        }
        return true;
    }
    case kEvent_Current:
        m_Gamer = GamerOfUser(static_cast<int32_t>(FeEventUser(pEvent, 0)));
        if (m_Gamer.IsValid())
            m_Gamer.InsertInvolved(XPlatform::kInvolvedType_OnlineMenus);
        FeSetForegroundTargetScale(1.0f);
        return true;
    case kEvent_Button:
        if (IsFrom(pEvent, "OnlineParty"))
        {
            XPlatform::Docket page = GetPlatform().CreatePage("CommunitySessionsReq");
            page.SetUint64("GamerCode", m_Gamer.GetCode());
            GetPlatform().SendToPortal(page);
            return true;
        }
        return HandleEvent(pItem, pEvent);
    default:
        return HandleEvent(pItem, pEvent);
    }
}

void ScreenOnlineHandler::UpdateNameCheck()
{
    if (!m_bChecking)
        return;
    const XPlatform::Result uResult = FeBowdleriser::Update();
    if (uResult == XPlatform::kResult_Pending || uResult == XPlatform::kResult_Running)
    {
        // Asks for the next pump, so that the polling goes on while the check is still running.
        if (m_Screen.IsValid())
            m_Screen->RequestPump();
        return;
    }
    if (uResult == XPlatform::kResult_Success && m_pStableData)
    {
        // Cleared before the team is built, so that a later pump cannot add the same team a second
        // time.
        m_bChecking = false;
        UserTeamData team;
        m_pStableData->SetTeamFromStable(team);
        team.SetName(m_pStableData->GetName());
        std::vector<uint32_t> themes;
        ThemeMan::GetThemeHashes(&themes);
        team.SetThemeHashes(std::move(themes));
        UserMatchParameters::AddGamerTeam(m_Gamer, team);
        if (m_Screen.IsValid())
            m_Screen->ModifyFlags(0, Gui::kBaseFlag_Active);
        return;
    }
    // The check failed (or there is no stable to check): back a screen,
    // once no change of screens runs.
    if (FeIsTransitioning())
    {
        // m_bChecking stays set, so the next pump comes back here and tries the pop again.
        if (m_Screen.IsValid())
            m_Screen->RequestPump();
        return;
    }
    m_bChecking = false;
    const int32_t nUser = UserMan::FindGuiUserByGamer(HandleOf(m_Gamer));
    // The gamer's own GUI user is preferred, then m_GuiUser, then 0. The tests for negative values
    // come before the casts, as -1 would otherwise turn into 4294967295.
    FePopScreen(kSeconds, nUser >= 0 ? static_cast<uint32_t>(nUser) : static_cast<uint32_t>(m_GuiUser < 0 ? 0 : m_GuiUser));
}

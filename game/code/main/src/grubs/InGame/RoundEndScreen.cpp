/*
 * Shows the plain debriefing and answers the debriefings' questions about players, platform, sound
 * and saved data. An update moves the screen from started to ready; once activated, Show creates
 * the GUI item and the signal goes to over. Input then comes back through the static HandleEvent,
 * which finds its screen by a number stored in the item instead of a pointer, so an event that
 * arrives after the screen has gone finds nothing. Closing is queued on the item, and its killed
 * event is what finally signals the logic dead.
 */
#include "grubs/InGame/RoundEndScreen.h"

#include <map>

#include "grubs/Gui/FeButtonItemImpl.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiListItemImpl.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Match/RoundLogic.h"
#include "grubs/Platform/Platform.h"
#include "grubs/PlayerData/FeOnlineCache.h"
#include "grubs/PlayerData/SaveGameHelper.h"
#include "grubs/World/SoundMan.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/PropertyInput.h"
#include "grubs/framework/ResourceGroupCampaigns.h"
#include "xbase/XDebug.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/Impl/RivalImpl.h"
#include "xplatform/XPlatformServices.h"

QOR_IMPLEMENT_TASK_CLASS(RoundEndScreen, BaseBriefLogic, XEntityClass, &CLSID_RoundEndScreen, &g_GameUnit)

namespace
{
RoundEndServices g_DefaultServices;
// Never null: it starts at the defaults, and Set returns to them on null.
RoundEndServices* g_pServices = &g_DefaultServices;

// The screens by the word their screen item carries; a word is never handed
// out twice (0 is none), so the item of a screen that has gone finds nothing.
std::map<uint32_t, BaseBriefLogic*>& Words()
{
    // A local static is built on first use, so the map exists whenever a word is taken.
    static std::map<uint32_t, BaseBriefLogic*> words;
    return words;
}
uint32_t g_uNextWord = 0;

constexpr Gui::Hash kScreenRoundEnd("ScreenRoundEnd");
constexpr Gui::Hash kOkayButton("OkayButton");
constexpr Gui::Hash kText("Text");
} // namespace

uint32_t RoundEndTakeWord(BaseBriefLogic* pScreen)
{
    // The first word is 1. When the counter wraps from 0xFFFFFFFF to 0 it steps on to 1, because 0
    // means no word.
    if (++g_uNextWord == 0)
        ++g_uNextWord;
    Words()[g_uNextWord] = pScreen;
    return g_uNextWord;
}

// Erasing an unknown word does nothing, so a screen that was never shown can pass its initial 0.
void RoundEndDropWord(uint32_t uWord)
{
    Words().erase(uWord);
}

BaseBriefLogic* RoundEndFindWord(const Gui::BaseItemImpl* pItem)
{
    if (!pItem)
        return nullptr;
    // The item's user data is the word handed to CreateChild. An unregistered word gives null, so
    // callers must test the result.
    const auto it = Words().find(pItem->GetUserData());
    return it == Words().end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------
// The game's services

void RoundEndServices::PlaySound(const char* pszEvent)
{
    SoundMan::PlaySound(pszEvent);
}

uint32_t RoundEndServices::GetGuiUser()
{
    // No main local player (a match that began before anyone took the
    // title, so nobody's peep is there to map): the screen is GUI user 0's,
    // as the front end's screens are then, instead of a peep index out of
    // the table's range.
    const uint32_t uPeep = UserMan::GetMainPeep();
    if (uPeep == UserMan::kInvalidPeep)
        return 0u;
    const int32_t nUser = UserMan::MapUserToGui(uPeep);
    // A peep without a GUI user maps to a negative number and also falls back to user 0.
    return nUser >= 0 ? static_cast<uint32_t>(nUser) : 0u;
}

bool RoundEndServices::IsPortalRunning()
{
    return Platform::GetPortal().GetResult() == XPlatform::kResult_Running;
}

bool RoundEndServices::IsRankedGame()
{
    return FeOnlineCache::GetGameType() == kNetGame_Ranked;
}

// The outputs are written only when a login is found, so callers set them beforehand, as SetTitles
// does.
bool RoundEndServices::GetSlotLogin(uint32_t uSlot, uint32_t* puStatus, uint64_t* puCode)
{
    const XPlatform::Handle<XPlatform::RivalImpl> login = UserMan::GetLoginBySlot(static_cast<int32_t>(uSlot));
    if (!login.IsValid())
        return false;
    // A login of this machine's player: the one that takes part here.
    *puStatus = login->IsLocal() ? 1u : 0u;
    *puCode = login->GetCode();
    return true;
}

bool RoundEndServices::GetSlotGamer(uint32_t uSlot, uint64_t* puCode)
{
    const XPlatform::Handle<XPlatform::GamerImpl> gamer = UserMan::GetGamerBySlot(static_cast<int32_t>(uSlot));
    if (!gamer.IsValid())
        return false;
    *puCode = gamer->GetGamerCode();
    return true;
}

bool RoundEndServices::GetGuiUserGamer(uint32_t uGuiUser, uint64_t* puCode)
{
    const XPlatform::Handle<XPlatform::GamerImpl> gamer = UserMan::GetGamerByGuiUser(static_cast<int32_t>(uGuiUser));
    if (!gamer.IsValid())
        return false;
    *puCode = gamer->GetGamerCode();
    return true;
}

bool RoundEndServices::GetMedalTimes(const char* pszCampaign, const char* pszMission, uint32_t auTimes[3])
{
    CampaignInfo info;
    info.Reset();
    // On failure the caller's times stay untouched.
    if (XFAILED(ResourceGroupCampaigns::GetCampaignInfo(&info, pszCampaign, pszMission)))
        return false;
    for (uint32_t u = 0; u < 3; ++u)
        auTimes[u] = info.Medals[u].Time;
    return true;
}

uint32_t RoundEndServices::GetBestTime(uint32_t uGuiUser, const char* pszMission)
{
    uint64_t uGamer = 0;
    // A GUI user without a gamer has no save data to search and gets 0, the same answer as no
    // record.
    return GetGuiUserGamer(uGuiUser, &uGamer) ? SaveGameHelper::FindCampaignEntry(uGamer, pszMission) : 0u;
}

bool RoundEndServices::IsMissionPassed(const BaseBriefLogic& rScreen)
{
    // The parent need not be a round logic; the dynamic cast turns another kind, or no parent,
    // into null and so into "not passed".
    const auto* pRound = dynamic_cast<const BaseRoundLogic*>(rScreen.GetParent());
    return pRound && pRound->IsMissionPassed();
}

void RoundEndServices::SendGamerDetails(uint64_t uRequester, uint64_t uTarget)
{
    XPlatform::Docket page = Platform::GetMatron().CreateDocket("GamerDetailsReq");
    if (!page.IsValid())
        return;
    page.SetUint64("RequesterGamerCode", uRequester);
    page.SetUint64("GamerCode", uTarget);
    page.SetBool("ForLeaderBoard", false);
    // The platform shows the profile itself; nothing waits for the answer.
    XPlatform::Gopher ticket = Platform::GetPortal().Send(page);
    ticket.Reset();
}

void RoundEndServices::Set(RoundEndServices* pServices)
{
    // Only the pointer is kept, so a replacement has to outlive its use and be reset with null
    // before it is destroyed.
    g_pServices = pServices ? pServices : &g_DefaultServices;
}

RoundEndServices& RoundEndServices::Get()
{
    return *g_pServices;
}

// ---------------------------------------------------------------------------
// The plain screen

RoundEndScreen::RoundEndScreen() = default;

RoundEndScreen::~RoundEndScreen()
{
    // The word goes first: a killed event raised by the next line then finds no screen and cannot
    // signal an object that is being destroyed.
    RoundEndDropWord(m_uWord);
    m_ScreenItem.Kill();
}

int32_t RoundEndScreen::LogicalUpdate(uint32_t uClock)
{
    BaseFlowLogic::LogicalUpdate(uClock);
    // One step is taken per update. Show moves the signal on from active, so the next update does
    // not create a second item.
    if (GetSignal() == kSignal_Start)
        Signal(kSignal_Init);
    else if (GetSignal() == kSignal_Active)
        Show();
    return 33;
}

void RoundEndScreen::Shutdown()
{
    // The word is still registered here, so unlike in the destructor a killed event can still
    // reach HandleEvent.
    m_ScreenItem.Kill();
    BaseBriefLogic::Shutdown();
}

void RoundEndScreen::Show()
{
    // A new word is taken for each showing, so an item left from an earlier one no longer leads to
    // this screen.
    RoundEndDropWord(m_uWord);
    m_uWord = RoundEndTakeWord(this);
    Gui::ListItem main(Gui::GetMainItem().Get());
    if (main.Get())
        m_ScreenItem = main.CreateChild(kScreenRoundEnd, &RoundEndScreen::HandleEvent, m_uWord);
    if (Gui::ListItemImpl* pScreen = Gui::Cast<Gui::ListItemImpl>(m_ScreenItem.Get()))
    {
        Gui::BaseItemImpl* pOkay = pScreen->FindChild(kOkayButton);
        // This check only reports a button that is not a grid; the list test below decides whether
        // its text is looked up and hidden.
        QOR_CHECK_TEXT(!pOkay || pOkay->IsKindOf(Gui::GridItemImpl::g_TypeId),
                       "(Item == 0) || Item->IsKindOf(type::g_TypeId)");
        if (pOkay && pOkay->IsKindOf(Gui::ListItemImpl::g_TypeId))
            if (Gui::BaseItemImpl* pText = static_cast<Gui::ListItemImpl*>(pOkay)->FindChild(kText))
                pText->ModifyFlags(Gui::kBaseFlag_Visible, 0);
    }
    // An event during creation may already have signalled dead, and that must not be overwritten.
    if (GetSignal() != kSignal_Dead)
        Signal(kSignal_Over);
}

bool RoundEndScreen::HandleEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    // The map holds every kind of brief logic, hence the dynamic cast. The event must also come
    // from the item this screen currently holds.
    auto* pScreen = dynamic_cast<RoundEndScreen*>(RoundEndFindWord(pItem));
    if (!pScreen || pItem != pScreen->m_ScreenItem.Get())
        return false;
    switch (pEvent->GetType())
    {
    case Gui::kGuiEvent_Killed:
        // The item is gone: only the handle is let go.
        pScreen->m_ScreenItem = Gui::BaseItem();
        // Dead is signalled once, even if the logic reached it by another way first.
        if (pScreen->GetSignal() != kSignal_Dead)
            pScreen->Signal(kSignal_Dead);
        return true;
    case kFeEvent_Back:
        // The kill is queued because the item is still handling this event. The signal changes
        // later, when the killed event arrives.
        pItem->QueueKill();
        return true;
    case Gui::kGuiEvent_InputClick:
    {
        const int32_t nSelect = FindInputChannel("Select");
        // The order matters: a missing channel is ruled out first, then the event's kind is
        // tested, and only then is the cast made.
        if (nSelect < 0 || !pEvent->IsKindOf(Gui::InputEventImpl::g_TypeId) ||
            static_cast<Gui::InputEventImpl*>(pEvent)->GetChannel() != nSelect)
            return false;
        pItem->QueueKill();
        // Only "Select" announces the ending at once; back leaves the signal alone until the item
        // is gone.
        pScreen->Signal(kSignal_Ending);
        return true;
    }
    default:
        // False tells the caller that the event was not used here.
        return false;
    }
}

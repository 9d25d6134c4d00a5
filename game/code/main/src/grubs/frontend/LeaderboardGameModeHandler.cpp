/*
 * Connects the mode buttons to the leaderboard categories through one index: a button's place in
 * c_apszButtons is also the place of its category in m_aCategories. The constructor routes the
 * screen's events to the static OnModeEvent, which finds the handler again from the item's user
 * data and passes the event to HandleModeEvent. OnEnter must have filled the categories before a
 * button is chosen. The entering gamer is marked as involved in the online menus until the handler
 * is destroyed.
 */
#include "grubs/frontend/LeaderboardGameModeHandler.h"

#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiFormItemImpl.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/frontend/LeaderboardServices.h"
#include "xplatform/Impl/PlatformEnums.h"

const char* const LeaderboardGameModeHandler::c_apszButtons[kButtons] = {"Rating", "Deathmatch", "Reduz", "Classic",
                                                                          "SinglePlayer"};

namespace
{
constexpr int32_t kEvent_Entered = 44;
} // namespace

LeaderboardGameModeHandler::LeaderboardGameModeHandler(const Gui::Object& parent, Gui::Hash screenId)
    : FeBaseScreenHandler(parent, screenId)
{
    if (m_Screen.IsValid())
        m_Screen->SetHandler(&LeaderboardGameModeHandler::OnModeEvent);
}

LeaderboardGameModeHandler::~LeaderboardGameModeHandler()
{
    // The gamer is empty when no entry event came or the user had none; then nothing was marked.
    if (m_Gamer.IsValid())
        m_Gamer.RemoveInvolved(XPlatform::kInvolvedType_OnlineMenus);
}

FeBaseScreenHandler* LeaderboardGameModeHandler::Create(const Gui::Object& parent, Gui::Hash screenId,
                                                        const FeScreenArgument&)
{
    return new LeaderboardGameModeHandler(parent, screenId);
}

bool LeaderboardGameModeHandler::OnModeEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    // The cast yields null for user data that belongs to another handler class, and the event is
    // then reported as not handled.
    auto* pHandler = pItem ? dynamic_cast<LeaderboardGameModeHandler*>(FromUserData(pItem->GetUserData())) : nullptr;
    return pHandler && pHandler->HandleModeEvent(pItem, pEvent);
}

void LeaderboardGameModeHandler::OnEnter()
{
    using Handler = ScreenLeaderboardsHandler;
    // Same order as c_apszButtons: index 3, "Classic", gets the campaign.
    const Handler::eCategory aCategories[kButtons] = {Handler::kCategory_OnlineDeathmatch, Handler::kCategory_OnlineForts,
                                                      Handler::kCategory_OnlineClassic, Handler::kCategory_Campaign,
                                                      Handler::kCategory_OnlineRating};
    for (uint32_t i = 0; i < kButtons; ++i)
        m_aCategories[i] = aCategories[i];
    // Each button shows the text of the category it now holds: the next
    // button's, copied only where both texts exist.
    for (uint32_t i = 0; i + 1 < kButtons; ++i)
    {
        // The upward order matters: button 1's text is read for button 0 before button 1 is itself
        // overwritten. Going down would spread the last text over every button.
        auto* pTo = Gui::Cast<Gui::TextItemImpl>(
            m_Screen.FindItem((std::string(c_apszButtons[i]) + ".TextDescriptive").c_str()).Get());
        const auto* pFrom = Gui::Cast<Gui::TextItemImpl>(
            m_Screen.FindItem((std::string(c_apszButtons[i + 1]) + ".TextDescriptive").c_str()).Get());
        if (pTo && pFrom)
            pTo->SetText(pFrom->GetText());
    }
    // The rating is not offered.
    Gui::BaseItem rating = m_Screen.FindItem(c_apszButtons[kButtons - 1]);
    if (rating.IsValid())
        rating->ModifyFlags(Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active, 0);
    if (Gui::FormItemImpl* pForm = Gui::Cast<Gui::FormItemImpl>(m_Screen.Get()))
    {
        Gui::FormItem form(pForm);
        // Navigation has to skip the hidden last button, so "Classic", the last one offered, and
        // "Back" are linked directly in both directions.
        form.SetNavDown(Gui::Hash("Classic"), Gui::Hash("Back"));
        form.SetNavUp(Gui::Hash("Back"), Gui::Hash("Classic"));
    }
}

bool LeaderboardGameModeHandler::HandleModeEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    if (pEvent->GetType() == kEvent_Entered)
    {
        // In a match this can be the host of a guest, so the gamer marked need not be the user's
        // own.
        m_Gamer = LeaderboardServices::Get().GetGamer(static_cast<int32_t>(FeEventUser(pEvent, 0)));
        if (m_Gamer.IsValid())
            m_Gamer.InsertInvolved(XPlatform::kInvolvedType_OnlineMenus);
    }
    else if (pEvent->GetType() == Gui::kGuiEvent_ButtonActivated)
    {
        if (const Gui::BaseItemImpl* pFrom = FeEventItem(pEvent))
            for (uint32_t i = 0; i < kButtons; ++i)
                if (pFrom->GetName() == Gui::Hash(c_apszButtons[i]))
                {
                    // Set before returning, so the category is in place when the layout target
                    // opens the leaderboards screen.
                    ScreenLeaderboardsHandler::SetCategory(m_aCategories[i]);
                    // Not consumed: the button's layout target goes on.
                    return false;
                }
    }
    // The entry event comes through here too, as do buttons that match no name, so the base class
    // still handles them.
    return HandleEvent(pItem, pEvent);
}

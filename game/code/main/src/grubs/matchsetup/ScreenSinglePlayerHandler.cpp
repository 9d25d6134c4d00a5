/*
 * Fills a scrolling list with numbered entries and turns the number of the pressed entry into a
 * change of screen. Events come in through the static OnMenuEvent, and HandleMenuEvent offers them
 * to the list control, which calls OnEntry and so Entry. OnEnter hands the numbers out and Entry
 * decodes them, so the two have to change together.
 */
#include "grubs/matchsetup/ScreenSinglePlayerHandler.h"

#include <cstdio>
#include <string>
#include <vector>

#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiFormItemImpl.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiListItemImpl.h"
#include "grubs/Gui/GuiText.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/framework/ResourceGroupCampaigns.h"
#include "grubs/frontend/FeScreenFactory.h"
#include "grubs/frontend/FeScreenStack.h"
#include "grubs/matchsetup/ScreenCampaignHandler.h"
#include "grubs/matchsetup/StableScreens.h"
#include "xbase/XDebug.h"

namespace
{
constexpr float kScreenSeconds = 1.5f;
} // namespace

ScreenSinglePlayerHandler::ScreenSinglePlayerHandler(const Gui::Object& parent, Gui::Hash screenId)
    : FeBaseScreenHandler(parent, screenId),
      FeListControl(Gui::ListItem(m_Screen.Get()), static_cast<int32_t>(kNumButtons), Gui::Hash("ArrowUp"),
                    Gui::Hash("ArrowDown"), Gui::Hash("Back"))
{
    if (m_Screen.IsValid())
        m_Screen->SetHandler(&ScreenSinglePlayerHandler::OnMenuEvent);
    SetButtons(StableScreens::ListButtons(m_Screen, "Button", kNumButtons));
}

ScreenSinglePlayerHandler::~ScreenSinglePlayerHandler()
{
    m_NavLinks.Clear();
}

FeBaseScreenHandler* ScreenSinglePlayerHandler::Create(const Gui::Object& parent, Gui::Hash screenId,
                                                       const FeScreenArgument&)
{
    return new ScreenSinglePlayerHandler(parent, screenId);
}

// The handler is recovered from the item's user data. An item that carries no handler of this
// class gives false, so the event counts as not handled here.
bool ScreenSinglePlayerHandler::OnMenuEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    auto* pHandler = pItem ? dynamic_cast<ScreenSinglePlayerHandler*>(FromUserData(pItem->GetUserData())) : nullptr;
    return pHandler && pEvent && pHandler->HandleMenuEvent(pItem, pEvent);
}

void ScreenSinglePlayerHandler::BuildNavLinks()
{
    m_NavLinks.Clear();
    // One column: ArrowUp, Button0..6, ArrowDown, Back; hidden neighbours
    // are passed over by the links' own rule.
    std::vector<std::string> chain = {"ArrowUp"};
    for (uint32_t u = 0; u < kNumButtons; ++u)
        chain.push_back("Button" + std::to_string(u));
    // With seven buttons the chain is ArrowUp at 0, Button0 to Button6 at 1 to 7, ArrowDown at 8
    // and Back at 9, so uDown is 8.
    const size_t uDown = chain.size();
    chain.push_back("ArrowDown");
    chain.push_back("Back");
    for (size_t i = 0; i < chain.size(); ++i)
    {
        const Gui::Hash item(chain[i].c_str());
        m_NavLinks.Add(item);
        // Runs from i - 1 down to 0, so the nearest neighbour is added first: Button2 gets
        // Button1, Button0, then ArrowUp.
        for (size_t j = i; j-- > 0;)
            m_NavLinks.AddUp(item, Gui::Hash(chain[j].c_str()));
        // The arrow down's own way down is "Back" only; every other item
        // goes down the rest of the column.
        for (size_t j = i + 1; j < chain.size(); ++j)
            if (i != uDown || j == uDown + 1)
                m_NavLinks.AddDown(item, Gui::Hash(chain[j].c_str()));
    }
}

void ScreenSinglePlayerHandler::ApplyNavLinks() const
{
    if (Gui::FormItemImpl* pForm = Gui::Cast<Gui::FormItemImpl>(m_Screen.Get()))
        m_NavLinks.Apply(Gui::FormItem(pForm));
}

void ScreenSinglePlayerHandler::Refresh()
{
    FeListControl::Refresh();
    ApplyNavLinks();
}

void ScreenSinglePlayerHandler::OnEnter()
{
    // The links are built first because Refresh and the ApplyNavLinks below apply whatever
    // m_NavLinks holds at that moment.
    BuildNavLinks();
    Clear();
    AddItem(Gui::Text(Gui::LookupText("Gui.SinglePlayer.Campaign")), &ScreenSinglePlayerHandler::OnEntry,
            kCampaignEntry, this);
    AddItem(Gui::Text(Gui::LookupText("Gui.SinglePlayer.Puzzles")), &ScreenSinglePlayerHandler::OnEntry, kPuzzleEntry,
            this);
    const uint32_t uSets = ResourceGroupCampaigns::GetCampaignSetCount();
    for (uint32_t i = 0; i < uSets; ++i)
    {
        // The value keeps the set's own index even when sets before it are skipped. If only set 2
        // names a menu text, its entry stands third in the list with value 5, and Entry gets back
        // 5 - 3 = 2.
        CampaignInfo info;
        if (XFAILED(ResourceGroupCampaigns::GetCampaign(&info, i, 0)))
            continue;
        if (info.MenuText && info.MenuText[0] != '\0')
            AddItem(Gui::Text(Gui::LookupText(info.MenuText)), &ScreenSinglePlayerHandler::OnEntry,
                    i + kFirstGroupEntry, this);
    }
    Lock();
    ApplyNavLinks();
    QorPrintf("Single player: %u entries\n", GetItemCount());
}

void ScreenSinglePlayerHandler::OnEntry(uint32_t uValue, void* pContext)
{
    if (pContext)
        static_cast<ScreenSinglePlayerHandler*>(pContext)->Entry(uValue);
}

void ScreenSinglePlayerHandler::Entry(uint32_t uValue)
{
    if (uValue == kCampaignEntry)
    {
        FeGotoScreen(Gui::Hash("ScreenCampaignSelection"), kScreenSeconds, GetUser());
        return;
    }
    if (uValue == kPuzzleEntry)
    {
        FeGotoScreen(Gui::Hash("ScreenPuzzleSelection"), kScreenSeconds, GetUser());
        return;
    }
    // Value 2 belongs to no entry. Without this test the unsigned subtraction below would wrap to
    // a huge set index.
    if (uValue < kFirstGroupEntry)
        return;
    CampaignInfo info;
    // A failed lookup or a refused group name leaves the player on this menu.
    if (XFAILED(ResourceGroupCampaigns::GetCampaign(&info, uValue - kFirstGroupEntry, 0)) ||
        !ScreenCampaignHandler::SetCampaignGid(info.GroupName))
        return;
    ScreenCampaignHandler::SetEnteredDirectly(true);
    FeGotoScreen(Gui::Hash("ScreenCampaign"), kScreenSeconds, GetUser());
}

bool ScreenSinglePlayerHandler::HandleMenuEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    // Pump events bypass the list and go to the base handler; another event that the list accepts
    // ends here.
    if (pEvent->GetType() != Gui::kGuiEvent_Pump && FeListControl::HandleEvent(pEvent))
        return true;
    // A focus here would hide the campaign scenery again; the menu scene
    // has no toys to hide yet.
    return FeBaseScreenHandler::HandleEvent(pItem, pEvent);
}

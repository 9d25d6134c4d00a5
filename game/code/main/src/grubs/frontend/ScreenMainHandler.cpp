/*
 * Runs the main menu from gui events, with one state value that says whether it is idle, waiting
 * for the exit prompt's answer or waiting for the installed-content listing. Both waits are
 * polled: a pump event looks once and asks for the next pump, so the menu never blocks. The first
 * coming-in event sends the listing request, and while its ticket is held the menu's own entries,
 * back and cancel are swallowed. Buttons this code doesn't know fall through to the base handler.
 */
#include "grubs/frontend/ScreenMainHandler.h"

#include <cstdio>
#include <string>
#include <vector>

#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiListItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Gui/GuiUserImpl.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Platform/Platform.h"
#include "grubs/World/Spurious.h"
#include "grubs/framework/GameApp.h"
#include "grubs/framework/GameState.h"
#include "grubs/frontend/FeBackground.h"
#include "grubs/frontend/FeScenePasses.h"
#include "grubs/frontend/FeScreenFactory.h"
#include "grubs/frontend/FeScreenStack.h"
#include "xbase/StandardWrappers.h"
#include "xbase/XDebug.h"
#include "xbase/XString.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/XPlatformServices.h"

bool g_MainMenuReached = false;

uint32_t FeMountInstalledContent(const XPlatform::Gopher& listing)
{
    std::vector<std::string> folders;
    // On any result but success the list stays empty, and the mount call below is still made with
    // it.
    if (listing.GetResult() == XPlatform::kResult_Success)
        for (uint32_t u = 0; u < listing.GetLength(); ++u)
        {
            XPlatform::Docket answer;
            answer = listing.GetAnswer(u);
            XString folder;
            if (answer.GetString("Folder", folder))
                folders.emplace_back(static_cast<const char*>(folder));
        }
    return Spurious::MountInstalledContent(folders);
}

namespace
{
constexpr int32_t kEvent_ButtonActivated = 29;
constexpr int32_t kEvent_Back = 30;
constexpr int32_t kEvent_Leaving = 33;
constexpr int32_t kEvent_ComingIn = 38;
constexpr float kScreenSeconds = 1.5f;

// Pairs a button's item name with the screen it opens. Both are hashed when used, so they must
// match the layout's names exactly.
struct Entry
{
    const char* pszItem;
    const char* pszScreen;
};
// The entries this screen's code leads on from; the others' buttons name
// their screens in the layout.
const Entry c_Entries[] = {
    {"Online", "ScreenOnline"},
    {"Customisation", "ScreenCustomise"},
    {"Leaderboards", "LeaderboardGameMode"},
};
} // namespace

ScreenMainHandler::ScreenMainHandler(const Gui::Object& parent, Gui::Hash screenId) : FeBaseScreenHandler(parent, screenId)
{
    // The handler is a static function, so OnMainEvent finds the instance again through the item's
    // user data.
    if (m_Screen.IsValid())
        m_Screen->SetHandler(&ScreenMainHandler::OnMainEvent);
    g_MainMenuReached = true;
    FeApplyMenuDof();
}

ScreenMainHandler::~ScreenMainHandler()
{
    // Nothing would be left to poll the prompt's answer once this object is gone, so an open
    // prompt goes with it.
    if (m_Dialog.IsActive())
        m_Dialog.Close();
}

FeBaseScreenHandler* ScreenMainHandler::Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument&)
{
    return new ScreenMainHandler(parent, screenId);
}

std::string ScreenMainHandler::FormatVersion(int32_t nBuild)
{
    char szText[32];
    // Four digits is a minimum width: 57 gives "Ver#0057" and 12345 gives "Ver#12345". The longest
    // int32_t still fits the buffer.
    std::snprintf(szText, sizeof(szText), "Ver#%04d", nBuild);
    return szText;
}

void ScreenMainHandler::OnEnter()
{
    // The fluid and smoke surfaces are cleared behind the menus.
    FeSwitchClearingPasses(true);
    const GameApp* pApp = GameApp::Get();
    // Without a GameApp the build counts as 0 and the text reads "Ver#0000".
    Gui::TextItem(m_Screen.FindItem("Version")).SetText(FormatVersion(pApp ? pApp->GetSteamBuild() : 0).c_str());
}

bool ScreenMainHandler::OnMainEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    // An item whose user data belongs to another kind of handler gives null here, and the event is
    // reported as not handled.
    auto* pHandler = pItem ? dynamic_cast<ScreenMainHandler*>(FromUserData(pItem->GetUserData())) : nullptr;
    return pHandler && pHandler->HandleMainEvent(pItem, pEvent);
}

bool ScreenMainHandler::HandleMainEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    switch (pEvent->GetType())
    {
    case Gui::kGuiEvent_Pump:
        // A single state value means a pump serves one wait at most. The event still goes on to
        // the base handler afterwards.
        if (m_State == kState_WaitForExitAnswer)
            WaitForExitAnswer();
        else if (m_State == kState_WaitForContent)
            WaitForContent();
        break;
    case kEvent_ComingIn:
        SetUpEntries();
        break;
    case kEvent_Leaving:
        // Only the dialog is closed here. The state stays as it was, so a later pump ends the wait
        // in WaitForExitAnswer.
        if (m_Dialog.IsActive())
            m_Dialog.Close();
        break;
    case kEvent_ButtonActivated:
        if (const Gui::BaseItemImpl* pFrom = FeEventItem(pEvent))
        {
            // While the installed content is listed, the menu's own entries
            // wait.
            const bool bOwn = pFrom->GetName() == Gui::Hash("Exit") || pFrom->GetName() == Gui::Hash("Achievements");
            bool bListed = false;
            for (const Entry& entry : c_Entries)
                bListed |= pFrom->GetName() == Gui::Hash(entry.pszItem);
            // Returning true swallows the press, so the base handler doesn't act on it either.
            // Buttons outside these two groups still reach the base handler during the listing.
            if ((bOwn || bListed) && m_ContentRequest.IsValid())
                return true;
            if (pFrom->GetName() == Gui::Hash("Achievements"))
            {
                ShowAchievements(FeEventUser(pEvent, 0));
                return true;
            }
            if (pFrom->GetName() == Gui::Hash("Exit"))
            {
                ShowExitPrompt(FeEventUser(pEvent, 0));
                return true;
            }
            for (const Entry& entry : c_Entries)
                if (pFrom->GetName() == Gui::Hash(entry.pszItem))
                {
                    FeGotoScreen(Gui::Hash(entry.pszScreen), kScreenSeconds, FeEventUser(pEvent, 0));
                    return true;
                }
        }
        break;
    case kEvent_Back:
        // The hub has nothing behind it but the title: back asks to quit.
        if (!m_ContentRequest.IsValid())
            ShowExitPrompt(FeEventUser(pEvent, 0));
        return true;
    case Gui::kGuiEvent_InputClick:
        // The type check makes the cast valid. A negative channel is ruled out first, so it can't
        // match a lookup that gives a negative number too.
        if (const auto* pInput = pEvent->IsKindOf(Gui::InputEventImpl::g_TypeId)
                                     ? static_cast<const Gui::InputEventImpl*>(pEvent)
                                     : nullptr)
            if (pInput->GetChannel() >= 0 &&
                pInput->GetChannel() == InputSystem::FindChannel("Cancel"))
            {
                if (!m_ContentRequest.IsValid())
                    ShowExitPrompt(pInput->GetUser());
                return true;
            }
        break;
    default:
        break;
    }
    return HandleEvent(pItem, pEvent);
}

void ScreenMainHandler::SetUpEntries()
{
    if (!m_bFirstSetUp)
        return;
    // Cleared before the platform check, so the listing is tried once per handler, even when the
    // first coming-in finds no matron or portal.
    m_bFirstSetUp = false;
    if (!Platform::GetMatron().IsValid() || !Platform::GetPortal().IsValid())
        return;
    XPlatform::Docket page = Platform::GetMatron().CreateDocket("ListDLCEnumReq");
    WaitForContentOf(Platform::GetPortal().Send(page));
}

void ScreenMainHandler::WaitForContentOf(const XPlatform::Gopher& listing)
{
    m_ContentRequest = listing;
    // With no valid ticket the state is left alone and the entries work at once.
    if (!m_ContentRequest.IsValid())
        return;
    // The state and the first pump request go together: the state picks WaitForContent, and the
    // pump is what calls it.
    m_State = kState_WaitForContent;
    if (m_Screen.IsValid())
        m_Screen->RequestPump();
}

void ScreenMainHandler::WaitForContent()
{
    // Asked for before the result is known, because the pending case returns early and the polling
    // would otherwise stop. After the final answer this costs one spare pump, which finds the
    // state idle.
    if (m_Screen.IsValid())
        m_Screen->RequestPump();
    const XPlatform::Result result = m_ContentRequest.GetResult();
    if (result == XPlatform::kResult_Pending)
        return;
    // A failed listing takes the same path as a good one and mounts an empty list. Any other
    // result mounts nothing.
    if (result == XPlatform::kResult_Success || result == XPlatform::kResult_Failure)
        FeMountInstalledContent(m_ContentRequest);
    else
        QOR_CHECK(false, "the content listing gave no valid result");
    // Dropping the ticket is what frees the entries, since the event handler tests the ticket and
    // not the state.
    m_ContentRequest = XPlatform::Gopher();
    m_State = kState_Idle;
}

void ScreenMainHandler::ShowAchievements(uint32_t uUser)
{
    // The platform is told, so one with a view of its own can show it; the
    // game's own screen lists them whatever the platform does, as neither
    // of this system's platform targets draws anything of its own.
    const XPlatform::Handle<XPlatform::GamerImpl> gamer = UserMan::GetGamerByGuiUser(static_cast<int32_t>(uUser));
    // Without a signed-in gamer or a platform the request is skipped, but the game's own screen
    // still opens below. The ticket of the request isn't kept, as its answer isn't used.
    if (gamer && Platform::GetMatron().IsValid() && Platform::GetPortal().IsValid())
    {
        XPlatform::Docket page = Platform::GetMatron().CreateDocket("AchievementsReq");
        page.SetUint64("GamerCode", XPlatform::Gamer(gamer.Get()).GetCode());
        Platform::GetPortal().Send(page);
    }
    FeGotoScreen(Gui::Hash("ScreenAchievements"), kScreenSeconds, uUser);
}

void ScreenMainHandler::ShowExitPrompt(uint32_t uUser)
{
    // A repeated back or cancel while the prompt is up changes nothing, so the player who asked
    // first stays m_uPromptUser and gets the focus back later.
    if (m_State == kState_WaitForExitAnswer && m_Dialog.IsActive())
        return;
    m_uPromptUser = uUser;
    // The texts' order fixes the answers: "Yes" is button A and "No" is button B, which
    // WaitForExitAnswer relies on.
    m_Dialog.Show(Gui::ListItem(Gui::GetMainItem().Get()), 255, Gui::Text("Gui.Common.Exit"),
                  Gui::Text("Gui.Exit.Prompt"), Gui::Text("Gui.Common.Yes"), Gui::Text("Gui.Common.No"), Gui::Text(),
                  true, FeStandardDialog::kHighlight_Default, nullptr, nullptr);
    // The prompt takes the asking player's focus, on its first button.
    if (m_Dialog.GetItem().IsValid())
        Gui::SetUserFocus(uUser, m_Dialog.GetItem()->FindItem("ButtonA"));
    m_State = kState_WaitForExitAnswer;
    if (m_Screen.IsValid())
        m_Screen->RequestPump();
}

void ScreenMainHandler::WaitForExitAnswer()
{
    if (m_Screen.IsValid())
        m_Screen->RequestPump();
    if (m_Dialog.IsActive())
        return;
    // Set before the answer is looked at, so an answer is acted on once at most, and one dropped
    // during a transition isn't taken up again later.
    m_State = kState_Idle;
    // The focus comes back to the menu's entries.
    if (m_Screen.IsValid())
        if (Gui::BaseItemImpl* pFocus = Gui::FocusCandidate(m_Screen.Get(), m_uPromptUser))
            Gui::SetUserFocus(m_uPromptUser, pFocus);
    // An answer in the middle of a transition is dropped: the game never
    // ends half-way through one.
    if (FeIsTransitioning())
        return;
    switch (m_Dialog.GetResult())
    {
    case FeStandardDialog::kResult_ButtonA:
        QorPrintf("Main menu: exit\n");
        // Only requests the exit state; the menu itself takes nothing down here.
        GameState::GetInstance()->Request(kGameState_Exit);
        break;
    case FeStandardDialog::kResult_ButtonB:
    case FeStandardDialog::kResult_Cancelled:
        break;
    default:
        QOR_CHECK(false, "!\"Shouldn't get here... (famous last words)\"");
        break;
    }
}

/*
 * Leads the player from the customise screen to the scheme editor or the landscape editor. For a
 * scheme, a game type menu is pushed over the screen, a game type opens a pick list, and the pick
 * hands a scheme to ScreenSchemeHandler. The last step then waits, on the menu's pump events, for
 * the list to go. One handler serves both the screen and the menu, and its chosen game type, pick
 * list and pending step tie these stages together.
 */
#include "grubs/matchsetup/ScreenCustomiseHandler.h"

#include <cstdint>
#include <string>

#include "grubs/Gui/FePickList.h"
#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiListItemImpl.h"
#include "grubs/Gui/GuiText.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/Input/UserMan.h"
#include "grubs/LandscapeEditor/LandscapeEditor.h"
#include "grubs/Match/Scheme.h"
#include "grubs/Match/SchemeMan.h"
#include "grubs/frontend/FeScreenFactory.h"
#include "grubs/frontend/FeScreenStack.h"
#include "grubs/matchsetup/ScreenSchemeHandler.h"
#include "grubs/matchsetup/StableScreens.h"
#include "xbase/StandardWrappers.h"
#include "xbase/XDebug.h"

namespace
{
constexpr int32_t kEvent_ButtonActivated = 29;

struct GameType
{
    const char* pszButton;
    eRoundType type;
};
// The names must match the button names in the menu's layout, as HandleSubMenuEvent compares their
// hashes; "Reduz" is the button for kRoundType_Forts.
const GameType c_GameTypes[] = {
    {"Deathmatch", kRoundType_DeathMatch}, {"Reduz", kRoundType_Forts}, {"Classic", kRoundType_Classic}};
} // namespace

ScreenCustomiseHandler::ScreenCustomiseHandler(const Gui::Object& parent, Gui::Hash screenId)
    : FeBaseScreenHandler(parent, screenId)
{
    if (m_Screen.IsValid())
        m_Screen->SetHandler(&ScreenCustomiseHandler::OnCustomiseEvent);
}

ScreenCustomiseHandler::~ScreenCustomiseHandler()
{
    if (m_Dialog.IsActive())
        m_Dialog.Close();
    if (m_SubMenu.IsValid())
    {
        // The member is emptied before the kill, so code reached from Kill no longer finds a menu
        // through it. The local handle carries the item into the call.
        Gui::BaseItem menu(m_SubMenu.Get());
        m_SubMenu = nullptr;
        menu.Kill();
    }
    ReleasePickList();
}

FeBaseScreenHandler* ScreenCustomiseHandler::Create(const Gui::Object& parent, Gui::Hash screenId,
                                                    const FeScreenArgument&)
{
    return new ScreenCustomiseHandler(parent, screenId);
}

bool ScreenCustomiseHandler::OnCustomiseEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    auto* pHandler = pItem ? dynamic_cast<ScreenCustomiseHandler*>(FromUserData(pItem->GetUserData())) : nullptr;
    return pHandler && pEvent && pHandler->HandleCustomiseEvent(pItem, pEvent);
}

// The menu is created with this handler's own user data, so its events resolve to the same object
// as those of the screen.
bool ScreenCustomiseHandler::OnSubMenuEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    auto* pHandler = pItem ? dynamic_cast<ScreenCustomiseHandler*>(FromUserData(pItem->GetUserData())) : nullptr;
    return pHandler && pEvent && pHandler->HandleSubMenuEvent(pItem, pEvent);
}

// Gives up only this handler's reference, and may be called when no list is held.
void ScreenCustomiseHandler::ReleasePickList()
{
    if (m_pPickList)
        m_pPickList->Release();
    m_pPickList = nullptr;
}

bool ScreenCustomiseHandler::HandleCustomiseEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    // Teams and grubs go to their layout targets through the base.
    const Gui::BaseItemImpl* pFrom = pEvent->GetType() == kEvent_ButtonActivated ? FeEventItem(pEvent) : nullptr;
    if (pFrom && pFrom->GetName() == Gui::Hash("EditScheme"))
    {
        // A second activation while the menu exists is swallowed, so there is never more than one
        // menu.
        if (!m_SubMenu.IsValid())
            OpenGameTypeMenu();
        return true;
    }
    if (pFrom && pFrom->GetName() == Gui::Hash("LandscapeEditor"))
    {
        // The editor runs its own session over the hidden front end and
        // brings this screen back when it is left.
        QOR_CHECK_TEXT(LandscapeEditor::GetInstance() != nullptr,
                       "LandscapeEditor::GetInstance() && \"sanity check - deranged coypu have eaten the landscape editor\"");
        LandscapeEditor* pEditor = LandscapeEditor::GetInstance();
        // The editor starts for the user who pressed the button; GetUser() is the fallback.
        const uint32_t uUser = FeEventUser(pEvent, GetUser());
        // With a session already running nothing is started, yet the event still counts as
        // handled.
        if (pEditor && !pEditor->IsSessionActive())
            pEditor->CreateMatchSpec(uUser);
        return true;
    }
    return FeBaseScreenHandler::HandleEvent(pItem, pEvent);
}

void ScreenCustomiseHandler::OpenGameTypeMenu()
{
    if (!QOR_CHECK(!m_SubMenu.IsValid(), "!m_SubMenu.IsValid()"))
        return;
    Gui::ListItem main(Gui::GetMainItem().Get());
    m_SubMenu = Gui::GridItem(
        main.CreateChild(Gui::Hash("ScreenSchemeGameMode"), &ScreenCustomiseHandler::OnSubMenuEvent, GetUserData())
            .Get());
    // After a failed creation m_SubMenu stays invalid, so the next activation simply tries again.
    if (!m_SubMenu.IsValid())
        return;
    // Every player starts on the first game type, wherever he left it.
    const Gui::ListItem menu(m_SubMenu.Get());
    for (uint32_t u = 0; u < kNumGuiUsers; ++u)
        menu.SetSelectedItem(u, m_SubMenu->FindItem("Deathmatch"));
    // The menu is pushed with this object as its handler instead of getting one of its own.
    FePushScreenWithHandler(m_SubMenu.Get(), this, kScreenSeconds, GetUser());
}

bool ScreenCustomiseHandler::HandleSubMenuEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    switch (pEvent->GetType())
    {
    case Gui::kGuiEvent_Killed:
        // The menu goes; the handler lives on with the customise screen.
        m_SubMenu = nullptr;
        // The pending step works on the menu, so it must not outlive it.
        m_pfnSub = nullptr;
        return true;
    case Gui::kGuiEvent_Pump:
        // The step may clear m_pfnSub itself when it is done; the pump goes on to the base either
        // way.
        if (m_pfnSub)
            (this->*m_pfnSub)();
        break;
    case kEvent_ButtonActivated:
        if (const Gui::BaseItemImpl* pFrom = FeEventItem(pEvent))
            for (const GameType& t : c_GameTypes)
                if (pFrom->GetName() == Gui::Hash(t.pszButton))
                {
                    // The list's entries carry indices that are valid only within m_GameType, so
                    // the type must not change while a list is open or a pick is still being
                    // carried out. Such a press is consumed without effect.
                    if (!m_pfnSub && !m_pPickList)
                    {
                        m_GameType = t.type;
                        OpenSchemeList();
                    }
                    return true;
                }
        break;
    default:
        break;
    }
    return FeBaseScreenHandler::HandleEvent(pItem, pEvent);
}

// Rows come in three parts: built-in schemes, the create entry, then the player's own. Each row's
// first value is the scheme's index, not its position: if 0 and 2 are built in and 1 is the
// player's, the rows carry 0, 2, kCreateEntry, 1. The second value is 1 where picking would need
// room for another user scheme and there is none.
void ScreenCustomiseHandler::OpenSchemeList()
{
    ReleasePickList();
    m_pPickList = new FePickList(Gui::Hash("ScreenPickListLeft"), GetUser());
    // This is the reference that ReleasePickList gives back.
    m_pPickList->AddRef();
    FePickList& list = *m_pPickList;
    // Editing a built-in scheme ends in a new user scheme, so those rows depend on free room just
    // as the create entry does.
    const bool bRoom = SchemeMan::CanAddUserScheme(UserMan::FindPeepByGuiUser(m_GuiUser));
    const uint32_t uSchemes = SchemeMan::GetNumSchemes(m_GameType);
    for (uint32_t i = 0; i < uSchemes; ++i)
        if (SchemeMan::IsBuiltInScheme(m_GameType, i))
            list.AddEntry(Gui::Text(Gui::LookupText(SchemeMan::GetSchemeName(m_GameType, i))), Gui::Text(), i,
                          bRoom ? 0u : 1u, bRoom);
    list.AddEntry(Gui::Text(Gui::LookupText("Gui.Scheme.CreateScheme")), Gui::Text(), kCreateEntry, bRoom ? 0u : 1u,
                  bRoom);
    std::string own;
    for (uint32_t i = 0; i < uSchemes; ++i)
        if (!SchemeMan::IsBuiltInScheme(m_GameType, i))
        {
            const XString name = SchemeMan::GetSchemeName(m_GameType, i);
            // A name the player gave is shown as it is, whereas built-in names are keys for
            // LookupText. Changing an existing scheme takes no new place, so these rows are
            // enabled even when there is no room.
            list.AddEnabledEntry(Gui::Text(static_cast<const char*>(name)), Gui::Text(), i, 0);
            own += std::string(own.empty() ? "" : ", ") + "\"" + static_cast<const char*>(name) + "\"";
        }
    QorPrintf("Customise: scheme list of round type %u, the player's own: %s\n", static_cast<uint32_t>(m_GameType),
              own.empty() ? "none" : own.c_str());
    // The context is the handler's word, not its address: a list still
    // flying out after the screen has gone finds no handler.
    list.AddObserver(&ScreenCustomiseHandler::OnSchemePicked,
                     reinterpret_cast<void*>(static_cast<uintptr_t>(GetUserData())));
    list.Open();
}

// The user data is a 32-bit word, so widening it to a pointer and narrowing it here loses nothing.
void ScreenCustomiseHandler::OnSchemePicked(uint32_t uValue1, uint32_t uValue2, int32_t nResult, void* pContext)
{
    auto* pHandler = dynamic_cast<ScreenCustomiseHandler*>(
        FromUserData(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pContext))));
    if (pHandler)
        pHandler->SchemePicked(uValue1, uValue2, nResult);
}

void ScreenCustomiseHandler::SchemePicked(uint32_t uValue1, uint32_t uValue2, int32_t nResult)
{
    // Done first for every result: while m_pPickList is set, the menu ignores its game type
    // buttons, and after a cancel the player must be able to choose again.
    ReleasePickList();
    if (nResult == FePickList::kButtonCancel)
        return;
    if (!QOR_CHECK(nResult == FePickList::kButtonLeft,
                   "Angry giraffe says that this shouldn't be possible on this screen."))
        return;
    // The mark OpenSchemeList gives to rows that need room when there is none. The player gets a
    // warning and stays on the menu.
    if (uValue2 == 1)
    {
        StableScreens::ShowMessage(m_Dialog, "Gui.Common.Warning", "Gui.CreateScheme.Error");
        return;
    }
    // Tested before the value is used as an index, because kCreateEntry names no scheme.
    if (uValue1 == kCreateEntry)
        ScreenSchemeHandler::CreateNewScheme(m_GameType);
    else
        // A built-in scheme is edited as a new scheme: saving it makes a
        // user scheme and leaves the built-in one as it was.
        ScreenSchemeHandler::SetScheme(SchemeMan::GetScheme(m_GameType, uValue1),
                                       SchemeMan::IsBuiltInScheme(m_GameType, uValue1));
    // The editor is not opened from inside the list's callback; the step is left for the menu's
    // next pump.
    m_pfnSub = &ScreenCustomiseHandler::GoToSchemeEditor;
    if (m_SubMenu.IsValid())
        m_SubMenu->RequestPump();
}

// Stays armed until GoOnceListHasGone returns true, so the menu's game type buttons remain without
// effect until then.
void ScreenCustomiseHandler::GoToSchemeEditor()
{
    if (ScreenSchemeHandler::GoOnceListHasGone(m_SubMenu, GetUser()))
        m_pfnSub = nullptr;
}

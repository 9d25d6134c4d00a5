#include "grubs/frontend/FeScriptHooks.h"

#include <cstring>

#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiListItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Gui/GuiUserImpl.h"
#include "grubs/Input/InputScript.h"
#include "grubs/framework/GameApp.h"
#include "grubs/framework/GameFlow.h"
#include "grubs/framework/GameState.h"
#include "grubs/framework/ScriptedMarks.h"
#include "grubs/frontend/FeBaseScreen.h"
#include "grubs/frontend/FeScreenStack.h"
#include "xbase/XDebug.h"

namespace
{
constexpr uint32_t kUsable = Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active | Gui::kBaseFlag_Focusable;

// The top of the front end's stack is a screen left standing under a
// running match (the set-up a local match was started from, the online
// lobby), not one the player walks.
bool IsTopUnderMatch()
{
    return FeGetStackDepth() > 0 && FeUsesInMatchPlacement(FeGetScreenItem(FeGetStackDepth() - 1));
}

// Settled: no change of screens runs and nothing holds the interface (the
// title's way out, a transition, the flow leaving the front end), and the
// game is not on its way into or out of a match, unless the match waits on
// a screen of its own (the landscape chooser), which the script then walks:
// the first round's on the way in, a later round's over the running match.
// Otherwise a front-end screen left standing under a match (the lobby waits
// there for the match's end) is not shown: a wait for its items holds until
// the match is over.
bool IsSettled()
{
    if (FeIsTransitioning() || g_UiLock != 0)
        return false;
    const bool bHeld = ScriptedMarks::IsMatchHeldByFrontEnd();
    const GameState* pState = GameState::GetInstance();
    if (pState && pState->GetGoal() != pState->GetCurrent() && !bHeld)
        return false;
    return bHeld || !IsTopUnderMatch();
}

// A screen under the match is not shown even while the match's own screen
// stands over it (the set-up under a later round's chooser).
bool IsScreenShown(const char* pszScreen)
{
    return IsSettled() && FeGetStackDepth() > 0 && !IsTopUnderMatch() && FeGetTopScreenName() == Gui::Hash(pszScreen);
}

// Shown with every parent up to the main item.
bool IsShownInTree(const Gui::BaseItemImpl* pItem)
{
    for (; pItem; pItem = pItem->GetParentImpl())
        if (!pItem->AreAllFlags(Gui::kBaseFlag_Visible))
            return false;
    return true;
}

// The item below the top screen, else below the newest pop-up of the main
// item that holds it (the dialogs and the results list stand there). A top
// screen hidden under a manager's own menus (the landscape editor hides the
// front end's) is not what the player sees: its items, a "Back" of its own
// among them, give way to the menus that are shown; so do the items of a
// screen left standing under a running match to the match's own screens.
Gui::BaseItemImpl* FindScriptItem(const char* pszPath)
{
    const Gui::BaseItemImpl* pTopScreen = FeGetStackDepth() > 0 ? FeGetScreenItem(FeGetStackDepth() - 1) : nullptr;
    if (pTopScreen && !IsTopUnderMatch())
        if (Gui::GridItemImpl* pTop = Gui::Cast<Gui::GridItemImpl>(FeGetScreenItem(FeGetStackDepth() - 1)))
            if (pTop->AreAllFlags(Gui::kBaseFlag_Visible))
                if (Gui::BaseItemImpl* pItem = pTop->FindItem(pszPath))
                    return pItem;
    Gui::ListItemImpl* pMain = Gui::Cast<Gui::ListItemImpl>(Gui::GetMainItem().Get());
    for (int32_t n = pMain ? pMain->GetCount() - 1 : -1; n >= 0; --n)
    {
        // The top screen was searched above, or is passed over.
        Gui::GridItemImpl* pChild = Gui::Cast<Gui::GridItemImpl>(pMain->GetChild(n));
        if (!pChild || pChild == pTopScreen || !pChild->AreAllFlags(Gui::kBaseFlag_Visible) ||
            pChild->AreAnyFlags(Gui::kBaseFlag_KillPending))
            continue;
        if (Gui::BaseItemImpl* pItem = pChild->FindItem(pszPath))
            return pItem;
    }
    return nullptr;
}

bool HasFocus(const Gui::BaseItemImpl* pItem)
{
    for (uint32_t u = 0; u < Gui::kMaxUsers; ++u)
        if (Gui::GetUserFocusImpl(u) == pItem)
            return true;
    return false;
}

bool IsItemInState(const char* pszPath, const char* pszState)
{
    if (!IsSettled())
        return false;
    const Gui::BaseItemImpl* pItem = FindScriptItem(pszPath);
    const auto is = [pszState](const char* psz) { return strcasecmp(pszState, psz) == 0; };
    if (is("Hidden"))
        return !pItem || !IsShownInTree(pItem);
    if (!pItem)
        return false;
    if (is("Visible"))
        return IsShownInTree(pItem);
    if (is("Enabled"))
        return pItem->AreAllFlags(Gui::kBaseFlag_Active);
    if (is("Disabled"))
        return !pItem->AreAllFlags(Gui::kBaseFlag_Active);
    if (is("Focused"))
        return HasFocus(pItem);
    if (is("Unfocused"))
        return !HasFocus(pItem);
    return false;
}

bool ItemShowsText(const char* pszPath, const char* pszText)
{
    if (!IsSettled())
        return false;
    const Gui::TextItemImpl* pText = Gui::Cast<Gui::TextItemImpl>(FindScriptItem(pszPath));
    if (!pText)
        return false;
    const char* pszShown = pText->GetText().Get();
    return std::strcmp(pszShown ? pszShown : "", pszText) == 0;
}

bool FocusItem(const char* pszPath, int32_t nUser)
{
    if (!IsSettled() || nUser < 0 || nUser >= static_cast<int32_t>(Gui::kMaxUsers))
        return false;
    Gui::BaseItemImpl* pItem = FindScriptItem(pszPath);
    if (!pItem || !pItem->AreAllFlags(kUsable) || !IsShownInTree(pItem) ||
        pItem->AreAnyFlags(Gui::kBaseFlag_KillPending))
        return false;
    const uint32_t uUser = static_cast<uint32_t>(nUser);
    if (Gui::GetUserFocusImpl(uUser) != pItem)
        Gui::SetUserFocus(uUser, pItem);
    return Gui::GetUserFocusImpl(uUser) == pItem;
}

// A run whose script cannot go on ends as a script that does not read does.
void GiveUp(const char*)
{
    GameApp::SetExitCode(GameApp::kExitCode_DataFile);
    if (GameState* pState = GameState::GetInstance())
        pState->Request(kGameState_Exit);
}
} // namespace

void FeInstallScriptHooks(bool bInstall)
{
    InputScript::FrontEndScriptHooks hooks;
    if (bInstall)
    {
        hooks.pfnIsScreenShown = &IsScreenShown;
        hooks.pfnIsItemInState = &IsItemInState;
        hooks.pfnItemShowsText = &ItemShowsText;
        hooks.pfnFocusItem = &FocusItem;
        hooks.pfnGiveUp = &GiveUp;
    }
    InputScript::SetFrontEndScriptHooks(hooks);
}

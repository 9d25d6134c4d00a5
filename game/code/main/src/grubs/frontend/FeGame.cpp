/*
 * Answers the platform layer's requests with the game's own managers, dialogs and screens.
 * FeInstallGame creates one FeGame and one standard dialog and hands the FeGame to Platform;
 * FeRemoveGame detaches it before deleting both. Most methods forward to a singleton or a global,
 * and those that may find it absent return a fallback or do nothing. Dialogs and text entry work
 * in two parts: one call opens them, and separate calls read the result later.
 */
#include "grubs/frontend/FeGame.h"

#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/Gui/FeTextEditDialog.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Match/TurnLogicHooks.h"
#include "grubs/Online/NetGame.h"
#include "grubs/PlayerData/FeBowdleriser.h"
#include "grubs/PlayerData/FeOnlineCache.h"
#include "grubs/PlayerData/SaveData.h"
#include "grubs/PlayerData/SaveGameMan.h"
#include "grubs/PlayerData/UserMatchParameters.h"
#include "grubs/framework/GameState.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/frontend/FeScreenHandler.h"
#include "grubs/frontend/FeScreenStack.h"
#include "grubs/frontend/ScreenMainHandler.h"
#include "xplatform/Impl/GamerImpl.h"

namespace
{
// Owned here, unlike g_FeDialog, which merely points at the dialog in use and may be set to
// another one.
FeStandardDialog* g_pOwnDialog = nullptr;
FeGame* g_pGame = nullptr;

// A dialog text: empty for an absent part.
Gui::Text DialogText(const XString& text)
{
    return Gui::Text(static_cast<const char*>(text));
}
} // namespace

bool FeGame::ShowDialog(const Platform::DialogTexts& texts)
{
    if (!g_FeDialog || !Gui::IsInitialised())
        return false;
    // The platform's dialogs wait for a button: back does not close them.
    g_FeDialog->Show(Gui::ListItem(Gui::GetMainItem().Get()), texts.uUserMask, DialogText(texts.title),
                     DialogText(texts.body), DialogText(texts.buttons[0]), DialogText(texts.buttons[1]),
                     DialogText(texts.buttons[2]), false, static_cast<int32_t>(texts.uHighlight), nullptr, nullptr);
    // Show's success is read back from the dialog itself: true means that it is now open.
    return g_FeDialog->IsActive();
}

void FeGame::CloseDialog()
{
    if (g_FeDialog)
        g_FeDialog->Close();
}

uint32_t FeGame::GetDialogResult()
{
    // The dialog's results are the bridge's: invalid, open, buttons 1 to 3,
    // and 5 for a dialog closed without a button.
    return g_FeDialog ? static_cast<uint32_t>(g_FeDialog->GetResult()) : kDialog_Invalid;
}

uint32_t FeGame::GetDialogUser()
{
    // A negative user is mapped explicitly, so the result does not rest on how -1 converts to
    // unsigned.
    return g_FeDialog && g_FeDialog->GetResultUser() >= 0 ? static_cast<uint32_t>(g_FeDialog->GetResultUser())
                                                          : kNoUser;
}

// The platform's keyboard and invites name a gamer: the text entry opens
// for his GUI user, who alone can type into it and answer it.
uint32_t FeGame::FindGuiUserByGamer(uint64_t uGamerCode)
{
    uint32_t auPeeps[UserMan::kMaxGuiUsers];
    // Only the first uCount entries are filled; the rest of auPeeps is uninitialised.
    const uint32_t uCount = UserMan::GetActivePeeps(auPeeps);
    for (uint32_t i = 0; i < uCount; ++i)
    {
        const XPlatform::Handle<XPlatform::GamerImpl> gamer = UserMan::GetGamer(auPeeps[i]);
        if (gamer.Get() && gamer->GetGamerCode() == uGamerCode)
        {
            const int32_t nUser = UserMan::FindGuiUserByGamer(gamer);
            // The first peep with this gamer code ends the search: if his gamer has no GUI user,
            // the answer is kNoUser even when more peeps follow.
            return nUser >= 0 ? static_cast<uint32_t>(nUser) : kNoUser;
        }
    }
    return kNoUser;
}

bool FeGame::OpenTextEntry(uint32_t uGuiUser, const Platform::TextEntry& entry)
{
    if (!Gui::IsInitialised())
        return false;
    g_FeTextEditDialog.Show(uGuiUser, entry.title, entry.defaultText, entry.instructions, entry.description, nullptr,
                            nullptr, nullptr, entry.uMaxLen, true, entry.bForceFocus);
    return g_FeTextEditDialog.IsActive();
}

uint32_t FeGame::GetTextEntryResult()
{
    // Translates the text dialog's own result codes into the bridge's; a state not listed counts
    // as invalid.
    switch (g_FeTextEditDialog.GetResult())
    {
    case FeTextEditDialog::kResult_Waiting:
        return kDialog_Open;
    case FeTextEditDialog::kResult_ButtonA:
        return kDialog_Button1;
    case FeTextEditDialog::kResult_ButtonB:
        return kDialog_Button2;
    case FeTextEditDialog::kResult_Cancelled:
        // Neither open nor a button: the bridge sends no text.
        return kDialog_Button3 + 1;
    default:
        return kDialog_Invalid;
    }
}

XString FeGame::GetTextEntryText()
{
    return g_FeTextEditDialog.GetText();
}

void FeGame::CancelTextEntry()
{
    g_FeTextEditDialog.Cancel();
}

bool FeGame::LookUpText(const char* pszIdent, XString& text)
{
    Gui::Text found;
    // A null identifier, an unknown text id and a text without a string all give false, and the
    // caller's text is then left untouched.
    if (!pszIdent || !found.SetFromTextId(Gui::Hash::Of(pszIdent)) || !found.Get())
        return false;
    text = found.Get();
    return true;
}

uint32_t FeGame::GetGameState()
{
    const GameState* pState = GameState::GetInstance();
    // Without a GameState the game reports itself as booting, here and in GetGameGoal, with no
    // change pending.
    return pState ? pState->GetCurrent() : kState_Boot;
}

uint32_t FeGame::GetGameGoal()
{
    const GameState* pState = GameState::GetInstance();
    return pState ? pState->GetGoal() : kState_Boot;
}

bool FeGame::IsGameStatePending()
{
    const GameState* pState = GameState::GetInstance();
    return pState && pState->IsPending();
}

void FeGame::RequestGameState(uint32_t uState)
{
    if (GameState* pState = GameState::GetInstance())
        pState->Request(uState);
}

bool FeGame::IsTransitionRunning()
{
    return FeIsTransitioning();
}

bool FeGame::IsScreenOpen(const char* pszScreen)
{
    // Index 0 is a valid place in the stack, so only a negative index means that the screen is not
    // open.
    return pszScreen && FeGetStackDepth() > 0 && FeFindScreenIndex(Gui::Hash(pszScreen)) >= 0;
}

uint32_t FeGame::GetMainGuiUser()
{
    const int32_t nUser = UserMan::GetGuiUser(UserMan::GetMainPeep());
    // Falls back to user 0, not to kNoUser as FindGuiUserByGamer does, so callers cannot tell a
    // missing user from the first one.
    return nUser >= 0 ? static_cast<uint32_t>(nUser) : 0u;
}

void FeGame::GoToScreen(const char* pszScreen, uint32_t uGuiUser, float fSeconds)
{
    // With an empty stack the request is dropped, not kept for later.
    if (pszScreen && FeGetStackDepth() > 0)
        FeGotoScreen(Gui::Hash(pszScreen), fSeconds, uGuiUser);
}

void FeGame::OpenLobby(uint32_t uGuiUser)
{
    FeGotoOnlineLobby(uGuiUser);
}

void FeGame::CacheInviteMatch(const XPlatform::Match& match)
{
    // A default scheme replaces the cached one, so that settings from an earlier match do not stay
    // beside the invite's match.
    FeOnlineCache::SetScheme(Scheme());
    FeOnlineCache::SetMatch(match);
}

void FeGame::OpenSearchingPopup()
{
    if (Gui::IsInitialised())
        FeJoinPopup::Open();
}

void FeGame::StartNameFilter(uint64_t uGamerCode)
{
    FeBowdleriser::StartNameFilter(uGamerCode);
}

bool FeGame::IsNameFilterDone()
{
    return FeBowdleriser::IsNameFilterDone();
}

void FeGame::AddInvitedTeam(uint64_t uGamerCode)
{
    UserMatchParameters::AddInvitedTeam(uGamerCode);
}

bool FeGame::HasSaveManager()
{
    return SaveGameMan::GetInstance() != nullptr;
}

void FeGame::OpenInGameMenu()
{
    GetTurnHudHooks().OpenMenu(-1);
}

void FeGame::LeaveMatch()
{
    GetTurnHudHooks().LeaveMatch();
}

void FeGame::MountInstalledContent(const XPlatform::Gopher& listing)
{
    FeMountInstalledContent(listing);
}

bool FeGame::IsMainMenuBuilt()
{
    return g_MainMenuReached;
}

bool FeGame::IsSaveManagerIdle()
{
    const SaveGameMan* pMan = SaveGameMan::GetInstance();
    // No manager counts as idle, so code waiting for saves to finish is not held up;
    // HasSaveManager tells the two cases apart.
    return !pMan || pMan->IsIdle();
}

// "Save this gamer now": his data counts as changed, so that the save is
// sent even when nothing in it moved, then the manager saves.
void FeGame::SaveGamer(uint64_t uGamerCode)
{
    // Must come before the trigger, or the manager could find nothing changed. It runs even when
    // there is no manager to save.
    SaveData::UpdateMainDigest(uGamerCode, false);
    if (SaveGameMan* pMan = SaveGameMan::GetInstance())
        pMan->TriggerSaveGame();
}

void FeGame::NetGameStep()
{
    const TaskMan* pTaskMan = TaskMan::GetInstance();
    // Pumps the net game only from inside a task update; at other times the call does nothing.
    if (pTaskMan && pTaskMan->IsInUpdate())
        NetGame::Pump();
}

void FeInstallGame()
{
    // Repeated calls reuse both objects, but g_FeDialog is pointed back at the own dialog each
    // time.
    if (!g_pOwnDialog)
        g_pOwnDialog = new FeStandardDialog();
    g_FeDialog = g_pOwnDialog;
    if (!g_pGame)
        g_pGame = new FeGame();
    Platform::SetPlatformGame(g_pGame);
}

void FeReleaseGameDialogMesh()
{
    // Frees the mesh alone: the dialog object lives on until FeRemoveGame, so FeLeave can call
    // this without uninstalling the game.
    if (g_pOwnDialog)
        g_pOwnDialog->ReleaseMesh();
}

void FeRemoveGame()
{
    // Detached first, so that Platform does not keep a pointer to a deleted FeGame.
    Platform::SetPlatformGame(nullptr);
    delete g_pGame;
    g_pGame = nullptr;
    // Compared before the delete: another dialog installed meanwhile stays in place, while a
    // pointer to the own one would dangle.
    if (g_FeDialog == g_pOwnDialog)
        g_FeDialog = nullptr;
    delete g_pOwnDialog;
    // Cleared so that a later FeInstallGame creates a new dialog.
    g_pOwnDialog = nullptr;
}

// The game as the platform bridge meets it: its dialogs through the front
// end's standard dialog, its text entry through the text-entry dialog, the
// game state, the front end's screens, the searching pop-up and the save
// manager. Later subsystems add their answers to this same object.
#pragma once

#include "grubs/Platform/PlatformGame.h"

class FeGame : public Platform::PlatformGame
{
public:
    bool ShowDialog(const Platform::DialogTexts& texts) override;
    void CloseDialog() override;
    uint32_t GetDialogResult() override;
    uint32_t GetDialogUser() override;
    bool OpenTextEntry(uint32_t uGuiUser, const Platform::TextEntry& entry) override;
    uint32_t GetTextEntryResult() override;
    XString GetTextEntryText() override;
    void CancelTextEntry() override;
    bool LookUpText(const char* pszIdent, XString& text) override;
    uint32_t FindGuiUserByGamer(uint64_t uGamerCode) override;
    // The main player's GUI user (a platform's request for the main menu
    // goes there); user 0 while no player is signed in.
    uint32_t GetMainGuiUser() override;

    uint32_t GetGameState() override;
    uint32_t GetGameGoal() override;
    bool IsGameStatePending() override;
    void RequestGameState(uint32_t uState) override;

    bool IsTransitionRunning() override;
    bool IsScreenOpen(const char* pszScreen) override;
    void GoToScreen(const char* pszScreen, uint32_t uGuiUser, float fSeconds) override;
    void OpenLobby(uint32_t uGuiUser) override;
    // An invite's match kept in the online cache (its scheme cleared), and
    // the join pop-up that opens the session on it.
    void CacheInviteMatch(const XPlatform::Match& match) override;
    void OpenSearchingPopup() override;
    // An invited gamer's stable verified, then his team entered.
    void StartNameFilter(uint64_t uGamerCode) override;
    bool IsNameFilterDone() override;
    void AddInvitedTeam(uint64_t uGamerCode) override;

    // In a match: the pause menu and the menu's exit, through the turn
    // logic's HUD seam (the in-game unit answers it).
    void OpenInGameMenu() override;
    void LeaveMatch() override;

    bool HasSaveManager() override;
    bool IsSaveManagerIdle() override;
    bool IsMainMenuBuilt() override;
    void MountInstalledContent(const XPlatform::Gopher& listing) override;
    void SaveGamer(uint64_t uGamerCode) override;

    // The network game's step, once per logical step: the bridge's update
    // also runs in the graphical update, where the match must not move.
    void NetGameStep() override;
};

// Installs the game object (and the standard dialog it answers with) for
// the bridge; Remove takes both back.
void FeInstallGame();
void FeRemoveGame();
// The platform's dialog lets its pop-up mesh go (the front end is left, and
// the program may end before the game object goes).
void FeReleaseGameDialogMesh();

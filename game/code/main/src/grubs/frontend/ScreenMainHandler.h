// The main menu, the front end's hub: its entries lead to play, online
// play, customisation, replays, leaderboards, achievements and help and
// options (most through the screens their buttons name in the layout), it
// shows the build's version, and cancel or "Exit" asks before the game
// ends.
#pragma once

#include <cstdint>
#include <string>

#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/frontend/FeScreenHandler.h"
#include "xplatform/XPlatformHandle.h"

struct FeScreenArgument;

// Set once a main menu has been made: platform work that waits for the
// front end (invitations) is handled only from then on.
extern bool g_MainMenuReached;

// The folders an installed-content listing's answer names ("InstalledContent"
// pages with their "Folder"), mounted as the installed content; the number
// mounted. A listing that failed names none.
uint32_t FeMountInstalledContent(const XPlatform::Gopher& listing);

class ScreenMainHandler : public FeBaseScreenHandler
{
public:
    ScreenMainHandler(const Gui::Object& parent, Gui::Hash screenId);
    ~ScreenMainHandler() override;

    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);
    static bool OnMainEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    void OnEnter() override;
    // "Ver#%04d" of the build number.
    static std::string FormatVersion(int32_t nBuild);

    // The first time the screen comes in: the installed content listed
    // and mounted once the listing answers (its presses wait meanwhile).
    void SetUpEntries();
    // Waits for the listing's answer (what the first set-up does with its
    // ticket): the menu's entries do nothing until it has answered.
    void WaitForContentOf(const XPlatform::Gopher& listing);

    enum State : uint32_t
    {
        kState_Idle,
        kState_WaitForExitAnswer,
        kState_WaitForContent,
    };
    State GetState() const { return m_State; }
    FeStandardDialog& GetDialog() { return m_Dialog; }
    bool IsContentPending() const { return m_ContentRequest.IsValid(); }

private:
    bool HandleMainEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    void ShowExitPrompt(uint32_t uUser);
    void WaitForExitAnswer();
    void WaitForContent();
    void ShowAchievements(uint32_t uUser);

    State m_State = kState_Idle;
    uint32_t m_uPromptUser = 0;
    FeStandardDialog m_Dialog;
    XPlatform::Gopher m_ContentRequest;
    bool m_bFirstSetUp = true;
};

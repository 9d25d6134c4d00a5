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

struct FeScreenArgument;

// Set once a main menu has been made: platform work that waits for the
// front end (invitations) is handled only from then on.
extern bool g_MainMenuReached;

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

    enum State : uint32_t
    {
        kState_Idle,
        kState_WaitForExitAnswer,
    };
    State GetState() const { return m_State; }
    FeStandardDialog& GetDialog() { return m_Dialog; }

private:
    bool HandleMainEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    void ShowExitPrompt(uint32_t uUser);
    void WaitForExitAnswer();

    State m_State = kState_Idle;
    uint32_t m_uPromptUser = 0;
    FeStandardDialog m_Dialog;
};

// The online menu "ScreenOnline": the way into online play. On entry it
// binds itself to the entering player's gamer, marks that gamer as busy in
// the online menus, empties the match being set up and has the player's
// stable names checked by the platform (FeBowdleriser); the screen takes
// no pointer input until the check ends. A passed check puts the player's
// own team into the match being set up; a failed one goes back a screen.
// The party button never shows ("CreatePlayerGame" and "Back" are linked to
// each other around it); the other buttons lead on through their layout
// targets. Leaving the menu puts the stable's own names back.
#pragma once

#include <cstdint>

#include "grubs/frontend/FeScreenHandler.h"
#include "xplatform/XPlatformPlayers.h"

struct FeScreenArgument;
class UserStableData;

class ScreenOnlineHandler : public FeBaseScreenHandler
{
public:
    ScreenOnlineHandler(const Gui::Object& parent, Gui::Hash screenId);
    ~ScreenOnlineHandler() override;
    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);
    static bool OnOnlineEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    void OnEnter() override;
    bool HandleOnlineEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    void UpdateNameCheck();

    const XPlatform::Gamer& GetGamer() const { return m_Gamer; }
    bool IsChecking() const { return m_bChecking; }

private:
    XPlatform::Gamer m_Gamer;
    UserStableData* m_pStableData = nullptr;
    bool m_bChecking = false;
};

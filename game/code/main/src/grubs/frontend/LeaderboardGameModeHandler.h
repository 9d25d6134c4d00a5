// The leaderboard mode choice ("LeaderboardGameMode" from the menus,
// "LeaderboardGameModeInGame" from a match): one button per kind of board.
// Choosing one sets the leaderboards screen's category, and the button's
// own layout target then goes on to that screen.
//
// The buttons' categories are one place after their names ("Rating" holds
// online deathmatch, "Deathmatch" forts, "Reduz" classic, "Classic" the
// campaign, "SinglePlayer" the rating), so each descriptive text moves up
// one button with them; the rating category is not offered and its button
// stays hidden.
#pragma once

#include <cstdint>

#include "grubs/frontend/FeScreenHandler.h"
#include "grubs/frontend/ScreenLeaderboardsHandler.h"
#include "xplatform/XPlatformPlayers.h"

struct FeScreenArgument;

class LeaderboardGameModeHandler : public FeBaseScreenHandler
{
public:
    static constexpr uint32_t kButtons = 5;
    static const char* const c_apszButtons[kButtons];

    LeaderboardGameModeHandler(const Gui::Object& parent, Gui::Hash screenId);
    ~LeaderboardGameModeHandler() override;
    static FeBaseScreenHandler* Create(const Gui::Object& parent, Gui::Hash screenId, const FeScreenArgument& argument);
    static bool OnModeEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    void OnEnter() override;
    bool HandleModeEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    ScreenLeaderboardsHandler::eCategory GetButtonCategory(uint32_t uButton) const { return m_aCategories[uButton]; }

private:
    ScreenLeaderboardsHandler::eCategory m_aCategories[kButtons] = {};
    XPlatform::Gamer m_Gamer;
};

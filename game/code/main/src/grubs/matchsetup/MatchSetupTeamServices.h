// What the team slots of the set-up screens read of the game: alliance
// colours from the team colour tables (also the option buttons' colour
// boxes) and the computer players' level texts from the front end's
// computer-level map. The local gamers' status and the players' markers
// keep the slot's defaults until the online slots arrive.
#pragma once

#include <cstdint>

#include "grubs/Gui/FeTeamButton.h"

class MatchSetupTeamServices : public FeTeamServices
{
public:
    Gui::Colour AllianceColour(uint32_t uIndex) override;
    Gui::Text AILevelText(int32_t nLevel) override;

    // The team colour of the alliance as a GUI colour (white past the four).
    static Gui::Colour TeamColour(uint32_t uAlliance);
    // Installs the services and the option buttons' colour source; null
    // puts the defaults back.
    static void Install(MatchSetupTeamServices* pServices);
};

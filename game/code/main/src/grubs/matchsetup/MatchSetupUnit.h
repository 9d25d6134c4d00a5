// The match set-up unit "MatchSetup": the screens a player meets between the
// main menu and a match (stables and teams, schemes, the versus set-up).
// Its module hands the screens' creators to the front end's factory.
#pragma once

#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(MatchSetup)

// Swaps the set-up screens' creators into the front end's screen table; the
// front end runs it each time the table is refilled.
void MatchSetupInstallScreenHandlers();

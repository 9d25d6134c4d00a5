// The online screens' unit "OnlineScreens": the online menu, the search
// set-ups, the match creation, the game search with its results and the
// lobby. Its module hands their creators to the front end's screen factory.
#pragma once

#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(OnlineScreens)

// Swaps the online screens' creators into the front end's screen table;
// the front end runs it each time the table is refilled.
void OnlineScreensInstallHandlers();

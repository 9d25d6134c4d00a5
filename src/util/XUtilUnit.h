// The debug-services unit "XUtil": the debug HTTP server, the event log over
// a local socket and the telnet log console.
#pragma once

#include "xbase/Logging.h"
#include "xbase/XUnit.h"

extern XUnit g_XUtilUnit;

// Registers the unit's classes with the class manager's start-up list.
void RegisterXUtilClasses();

namespace XUtil
{
QOR_DECLARE_UNIT_LOG_GETTERS()
}

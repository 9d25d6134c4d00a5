// The debug-services unit "XUtil": the debug HTTP server, the event log over
// a local socket and the telnet log console.
#pragma once

#include "xbase/Logging.h"
#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(XUtil)

// The unit's log streams: its own name-prefixed streams while it runs, the
// application channels otherwise.
namespace XUtil
{
QOR_DECLARE_UNIT_LOG_GETTERS()
}

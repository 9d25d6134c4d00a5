// The network unit "XNet": TCP connections, IPv4 addresses and the socket
// helpers of the debug services.
#pragma once

#include "xbase/Logging.h"
#include "xbase/XUnit.h"

extern XUnit g_XNetUnit;

// Registers the unit's classes with the class manager's start-up list.
void RegisterXNetClasses();

namespace XNet
{
QOR_DECLARE_UNIT_LOG_GETTERS()
}

// The network unit "XNet": TCP connections, IPv4 addresses and the socket
// helpers of the debug services.
#pragma once

#include "xbase/Logging.h"
#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(XNet)

// The unit's log streams: its own name-prefixed streams while it runs, the
// application channels otherwise.
namespace XNet
{
QOR_DECLARE_UNIT_LOG_GETTERS()
}

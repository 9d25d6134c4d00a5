// The math unit "XMath": its record and its log streams. Its start-up module
// "InvSqrt" (priority 32) publishes the reciprocal-square-root table.
#pragma once

#include "xbase/Logging.h"
#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(XMath)

// The unit's log streams: its own name-prefixed streams while it runs, the
// application channels otherwise.
namespace XMath
{
QOR_DECLARE_UNIT_LOG_GETTERS()
}

// The cipher unit "XCrypt": its record, its class registration and its log
// streams.
#pragma once

#include "xbase/Logging.h"
#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(XCrypt)

// The unit's own name-prefixed streams while it runs, the application
// channels otherwise.
namespace XCrypt
{
QOR_DECLARE_UNIT_LOG_GETTERS()
}

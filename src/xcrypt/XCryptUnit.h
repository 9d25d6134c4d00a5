// The cipher unit "XCrypt": its record, its class registration and its log
// streams.
#pragma once

#include "xbase/Logging.h"
#include "xbase/XUnit.h"

extern XUnit g_XCryptUnit;

// One call at start-up, with the other units' registrations.
void RegisterCryptClasses();

// The unit's own name-prefixed streams while it runs, the application
// channels otherwise.
namespace XCrypt
{
QOR_DECLARE_UNIT_LOG_GETTERS()
}

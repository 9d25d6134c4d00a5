// The analytics unit "XAnalytics": the null analytics manager and the
// adapter to an analytics client kit.
#pragma once

#include "xbase/Logging.h"
#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(XAnalytics)

// The unit's log streams: its own name-prefixed streams while it runs, the
// application channels otherwise.
namespace XAnalytics
{
QOR_DECLARE_UNIT_LOG_GETTERS()
}

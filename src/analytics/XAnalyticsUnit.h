// The analytics unit "XAnalytics": the null analytics manager and the
// adapter to an analytics client kit.
#pragma once

#include "xbase/Logging.h"
#include "xbase/XUnit.h"

extern XUnit g_XAnalyticsUnit;

// Registers the unit's classes with the class manager's start-up list.
void RegisterXAnalyticsClasses();

namespace XAnalytics
{
QOR_DECLARE_UNIT_LOG_GETTERS()
}

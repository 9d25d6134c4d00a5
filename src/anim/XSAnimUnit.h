// The animation unit "XSAnim": its record, the registration of its thirteen
// classes (the nine data containers and the four run-time players) and its
// log streams.
#pragma once

#include "xbase/Logging.h"
#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(XSAnim)

namespace XSAnim
{
QOR_DECLARE_UNIT_LOG_GETTERS()
}

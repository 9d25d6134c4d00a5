// The particle unit "XPfx": its record, the registration of its twenty
// classes (modules, emissions, point and geometry emitters, effects) and
// its log streams.
#pragma once

#include "xbase/Logging.h"
#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(XPfx)

namespace XPfx
{
QOR_DECLARE_UNIT_LOG_GETTERS()
}

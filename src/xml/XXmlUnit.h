// The XML archive unit "XXml": its record, its class registration (the
// writer and the reader) and its log streams.
#pragma once

#include "xbase/Logging.h"
#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(XXml)

namespace XXml
{
QOR_DECLARE_UNIT_LOG_GETTERS()
}

// The zip unit "XZip": its record, its class registration (XZipManager,
// XZipArchive) and its log streams.
#pragma once

#include "xbase/Logging.h"
#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(XZip)

namespace XZip
{
QOR_DECLARE_UNIT_LOG_GETTERS()
}

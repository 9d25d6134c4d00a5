// The payloads' unit "Payloads": its record, through which the payloads'
// reports reach the log, and the module that installs their links.
#pragma once

#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(Payloads)

// The engine base library's unit "XBase": its record, its class registration
// and its modules (strings, storages, start-up records, the processor's
// feature flags, the class list, the type converters and the registry).
#pragma once

#include "xbase/XUnit.h"

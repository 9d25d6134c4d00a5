// The unit "QorHelp" of the object model's helpers and the application
// classes: its record and its class registration.
#pragma once

#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(QorHelp)

// The application framework's unit "XApp" (tasks, the task manager, the
// message services): its record and its class registration.
#pragma once

#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(XApp)

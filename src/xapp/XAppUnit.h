// The application framework's unit "XApp": tasks, the task manager, the
// message services.
#pragma once

#include "xbase/XUnit.h"

extern XUnit g_XAppUnit;

// Registers the unit's classes (task classes, task manager, services, the
// task application) with the class manager's start-up list.
void RegisterXAppClasses();

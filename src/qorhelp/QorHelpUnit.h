// The unit "QorHelp" of the object model's helpers and the application
// classes.
#pragma once

#include "xbase/XUnit.h"

extern XUnit g_QorHelpUnit;

// Registers the unit's classes with the class manager's start-up list.
void RegisterQorHelpClasses();

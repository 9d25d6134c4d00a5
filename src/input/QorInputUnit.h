// The input devices' unit "QorInput": the device manager and the device
// classes. (The input service itself is a class of the application
// framework's unit.)
#pragma once

#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(QorInput)

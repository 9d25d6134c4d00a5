// The landscape editor's unit "LandscapeEditor": what the editor makes and
// what the landscape chooser reads back of it (the user landscape file, its
// placed objects and water, the file list the player picks names from).
#pragma once

#include "xbase/Logging.h"
#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(LandscapeEditor)

namespace LandscapeEditor
{
QOR_DECLARE_UNIT_LOG_GETTERS()
}

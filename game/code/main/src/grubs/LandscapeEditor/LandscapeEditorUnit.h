// The landscape editor's unit "LandscapeEditor": the editor session and
// what the landscape chooser reads back of it (the user landscape file, its
// placed objects and water, the file list the player picks names from).
// The unit's log streams are the editor class's (LandscapeEditor::
// QorGetWarningStream and the others).
#pragma once

#include "grubs/LandscapeEditor/LandscapeEditor.h"
#include "xbase/Logging.h"
#include "xbase/XUnit.h"

QOR_DECLARE_UNIT(LandscapeEditor)

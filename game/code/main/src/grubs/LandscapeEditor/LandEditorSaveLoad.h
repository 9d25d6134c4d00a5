// The editor's "Save" and "Load": the load/save screen is opened for the
// session's GUI user, and once it has gone the named landscape is written
// or read; a name the list holds asks before it is overwritten ("No" opens
// the screen again), and a file that cannot be written or read is reported
// in the editor's dialog ("Gui.LandEd.SaveFailed", "Gui.LandEd.LoadFailed")
// with the editor left as it was. A successful save or load clears the
// unsaved-changes flag. Backing out of the screen drops a quit or load that
// waited behind the save.
#pragma once

class LandscapeEditor;

namespace LandEditorSaveLoad
{
void OpenSaveScreen(LandscapeEditor& rEditor);
void OpenLoadScreen(LandscapeEditor& rEditor);
// The overlay states of the flow (public for the tests that drive them).
void AfterLoadSave(LandscapeEditor& rEditor);
void SaveAfterOverwrite(LandscapeEditor& rEditor);

// The file operations on the session (the path is already built): true on
// success. A refused load changes nothing.
bool SaveLandscape(LandscapeEditor& rEditor, const char* pszPath);
bool LoadLandscape(LandscapeEditor& rEditor, const char* pszPath);
} // namespace LandEditorSaveLoad

// Saving and loading the editor's landscape as a user landscape file: what
// the editor's "Save" and "Load" do once the player has named the file.
//
// A save builds the whole file in memory (the backdrop rebuilt from the
// height maps, the collision map as the land, the placed objects, the
// water boxes, the cavern setting) and writes it through XSaveFile in one
// write: a failed write or commit returns false and leaves the old file
// whole.
//
// A load reads the whole file through the user landscape reader into a
// scratch copy; only a file that reads whole, names an installed theme and
// holds objects the editor can place changes anything. The editor then
// applies the theme and sets up its round (its own steps), and Apply puts
// the file's objects, water, land and backdrop into the live editor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class LandEditorObjectTool;
class LandEditorWaterTool;
class UserLandscapeData;
class UserLandscapeFile;

// What the file operations reach of the editor's session.
struct LandEditorFileSession
{
    UserLandscapeData* pData = nullptr;
    LandEditorWaterTool* pWater = nullptr;
    LandEditorObjectTool* pObjects = nullptr; // may be absent
    bool bCavern = false;
};

namespace LandEditorFiles
{
// The path of a name ("user:/UserLandscapes/<name>.gul"), or empty when the
// name may not name a file (the load/save list's rule: no "/", "\", ":",
// "..", control characters, 1 to 16 characters).
std::string PathOfName(const char* pszName);
// Makes the user-data folder's "UserLandscapes" when it is missing; false
// when there is no writable user-data folder.
bool MakeFolder();

// The file's bytes of the session and the live landscape. The object tool,
// when there is one, stores its objects into the session's data first.
void BuildFile(const LandEditorFileSession& session, std::vector<uint8_t>* pOut);
// BuildFile, then one write through XSaveFile; false (the old file whole)
// when the file cannot be opened, written or put in place.
bool Save(const char* pszPath, const LandEditorFileSession& session);

// Reads and checks the file into the scratch copy (Load of the reader, the
// theme included): false, logged with its reason, the copy as it was.
bool Read(const char* pszPath, UserLandscapeFile* pOut);
// The read file into the editor once its theme and round are set: the
// data and cavern setting taken, the objects made, the backdrop and land
// painted, the water poured and kept by the water tool, the masks
// recomputed. False when the file had no terrain (the terrain is left).
bool Apply(const UserLandscapeFile& file, LandEditorFileSession* pSession);
} // namespace LandEditorFiles

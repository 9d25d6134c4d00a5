// "Test": the edited landscape played at once in a firing range, a one-round
// match (round kind 5) in which the player's own team acts and three
// computer teams stand still as targets; the pause menu's quit brings the
// editor back where it was.
//
// The start writes the match into the match spec, keeps the editor's
// landscape in the firing-range copy (c_TestModeLandscape: an undo step's
// images, objects, water and "Cavern", with the theme), lets the editor go
// and asks for the match. The round's landscape is made from the copy
// through the round logic's firing-range rows (installed by the editor's
// unit): the copy's placed objects and start positions, its water, its
// backdrop and land. When the game is back in the front end, the editor's
// session starts again and takes the copy back with its undo steps.
#pragma once

#include <cstdint>

#include "grubs/Landscape3D/LandData.h"
#include "grubs/LandscapeEditor/LandEditorUndo.h"

class LandscapeEditor;

struct LandEditorTestModeLandscape
{
    // The images are null outside test play.
    LandEditorSnapshot m_Snapshot;
    PreviewLandData m_Preview;
    uint32_t m_uThemeHash = 0;
    bool m_bCavern = false;
    // The random objects' quantity indices (mines, barrels, physics
    // objects, magnets) and the sentry guns' setting.
    int32_t m_anQuantity[4] = {};
    uint8_t m_uSentryGuns = 0;
    bool m_bTestMode = false;
    uint32_t m_uGuiUser = 0;
};

namespace LandEditorFiringRange
{
// The one copy.
LandEditorTestModeLandscape& GetCopy();
bool IsCopyHeld();
void FreeCopy();

// The firing-range match into the match spec (open, filled, locked).
void WriteMatch(uint32_t uThemeHash, uint32_t uGuiUser);
// The copy's images made; a copy still held is reported and kept (false).
bool AllocateCopy();
// The editor's landscape into the copy, whose images it makes (false, with
// the report, while a copy is held).
bool TakeCopy(LandscapeEditor& rEditor);
// The menu's "Test": the match, the copy, the editor let go, the match
// asked for and the way back watched for.
void StartTest(LandscapeEditor& rEditor);
// The way back, when the game is in the front end again: the editor's
// session for the copy's GUI user.
void OnGameState(void* pContext);

// The round logic's rows: a round of kind 5 while the copy is held is a
// firing range, and its landscape is built from the copy.
bool IsFiringRange();
void BuildFiringRange();
void InstallRoundHooks(bool bInstall);
} // namespace LandEditorFiringRange

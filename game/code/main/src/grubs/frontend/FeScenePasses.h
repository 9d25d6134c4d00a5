// The render scene script's passes the front end's screens switch: the
// fluid and smoke surfaces' clearing passes the main menu switches on, and
// the fourteen passes of the game's scene, switched off while a screen
// draws over the whole picture (the narrator's videos) and on again after.
#pragma once

#include <cstdint>

// The passes of the render manager's scene script by name (a pass the
// script does not have is skipped).
void FeSwitchScenePasses(const char* const* apszPasses, uint32_t uCount, bool bOn);
void FeSwitchClearingPasses(bool bOn);
void FeSetGameScenePassesOff(bool bOff);
uint32_t FeGetGameScenePassCount();
const char* FeGetGameScenePass(uint32_t uIndex);

// Where a pass is switched: the render manager's scene script by default;
// tests record. Null goes back to the script.
typedef void (*FeScenePassSwitch)(const char* pszPass, bool bOn);
void FeSetScenePassSwitch(FeScenePassSwitch pfnSwitch);

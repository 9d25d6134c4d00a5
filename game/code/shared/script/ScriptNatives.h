// The native function table: the 80 functions through which scripts reach
// the game, published in the global value store as method values under the
// hashes of their names, and the five built-in game globals published with
// them. Natives read their named arguments from the top of the calling
// machine's stack and write their results into the same slots.
#pragma once

#include <cstdint>

#include "xbase/XTypes.h"

namespace Script
{
class Store;
class Stack;

constexpr uint32_t kNativeCount = 80;
// Key of the built-in text global that no game code reads.
constexpr uint32_t kDefaultTextKey = 0x8F71CD3Du;

HRESULT RegisterNatives(Store* pStore);
void UnregisterNatives(Store* pStore);
HRESULT RegisterGlobals(Store* pStore);
void UnregisterGlobals(Store* pStore);

// The script name of a row, and its key.
const char* GetNativeName(uint32_t nRow);
uint32_t GetNativeKey(uint32_t nRow);

// The game state a script may request, while one exists: the index of the
// goal state (0 boot .. 6 exit) and the pending flag.
struct GameStateLink
{
    uint32_t* pGoal;
    bool* pPending;
};
void SetGameStateLink(const GameStateLink* pLink);
// The match spec's file operations, installed by the game while
// it runs; each takes the natives' text argument "FileName" and returns its
// result (null: the natives report that there is no match spec).
struct MatchSpecLink
{
    HRESULT (*pfnImport)(const char* pszFileName); // a datum file as given
    HRESULT (*pfnExport)(const char* pszFileName); // a datum file as given
    HRESULT (*pfnSave)(const char* pszFileName);   // "%s.lef" and "%s.bef"
    HRESULT (*pfnLoad)(const char* pszFileName);   // "%s.lef"
};
void SetMatchSpecLink(const MatchSpecLink* pLink);
// Whether a camera manager exists (printing needs one).
void SetCameraPresent(bool bPresent);
// The fade manager's operations, installed while one exists (null: the
// fade natives report that there is none). Volumes arrive clamped to
// [0, 1]; the overlay layer is the fade manager's own.
struct FadeLink
{
    void (*pfnColour)(const float afEnd[4], const float afStart[4], uint32_t uMs);
    void (*pfnVolume)(float fStart, float fEnd, uint32_t uMs);
    void (*pfnColourAndVolume)(const float afEnd[4], const float afStart[4], uint32_t uMs, float fStartVolume,
                               float fEndVolume);
    void (*pfnStop)();
};
void SetFadeLink(const FadeLink* pLink);
// The sound manager's narration of a line from the current round's
// narration bank, installed while one exists.
void SetNarrationLink(void (*pfnPlay)(const char* pszLine));

// The user manager's natives, while it runs: a named input selection
// blocked or unblocked (the call's argument "channel"), and the game
// channels all at once. Without it the natives report that there is no
// user manager.
struct UserManLink
{
    HRESULT (*pfnScriptEnable)(Stack& rStack) = nullptr;
    HRESULT (*pfnScriptDisable)(Stack& rStack) = nullptr;
    void (*pfnEnableGameChannels)() = nullptr;
    void (*pfnDisableGameChannels)() = nullptr;
};
void SetUserManLink(const UserManLink* pLink);

// The dynamic water's script hooks, while a water manager exists: each reads
// its named arguments from the stack ("x", "y", "amount", "spread_x",
// "spread_y"; "left", "bottom", "right", "top"). Without the link the
// natives report that there is no water manager.
struct WaterLink
{
    HRESULT (*pfnAddWater)(Stack& rStack) = nullptr;
    HRESULT (*pfnAddWaterVolume)(Stack& rStack) = nullptr;
};
void SetWaterLink(const WaterLink* pLink);

// The game hooks of the rows whose managers are built (the team logic's,
// the turn and round statistics', the turn ender's, the camera manager's,
// the grub manager's and the payload manager's rows): while a hook
// is installed and its instance is present the row declares its named
// arguments and runs the hook; otherwise it reports that there is no
// instance, as before.
struct NativeHook
{
    bool (*pfnPresent)() = nullptr;
    HRESULT (*pfnRun)(Stack& rStack) = nullptr;
};
// Installs (null: removes) the hook of the named row; false for a row that
// is not served this way.
bool SetNativeHook(const char* pszName, const NativeHook* pHook);

// The turn's wind and current grub, while the statistics run: the wind
// native hands its checked indices over (direction 0-2, power 0-4); the
// current-grub query answers false between turns.
struct TurnLink
{
    void (*pfnSetWind)(uint32_t nDirection, uint32_t nPower, bool bImmediate) = nullptr;
    bool (*pfnGetCurrentGrub)(uint32_t* pTeam, uint32_t* pUnit) = nullptr;
};
void SetTurnLink(const TurnLink* pLink);

// The scenery manager's physics-object natives, while one exists: each
// reads its named arguments and writes its named result. Without the link
// the natives report that there is no scenery manager.
struct SceneryLink
{
    HRESULT (*pfnIsInRect)(Stack& rStack) = nullptr;
    HRESULT (*pfnSpawn)(Stack& rStack) = nullptr;
    HRESULT (*pfnCheck)(Stack& rStack) = nullptr;
    HRESULT (*pfnSetHealth)(Stack& rStack) = nullptr;
    HRESULT (*pfnGetHealth)(Stack& rStack) = nullptr;
};
void SetSceneryLink(const SceneryLink* pLink);
} // namespace Script

// The instant replay: the turn just played is shown again over the live
// match under a small pop-up (skip, watch again, save). One pump, called by
// the game task manager once every logical step, walks the show a step at
// a time: fade to black and save the live state, play the recording back
// under the pop-up, fade, restore the live state, fade back in. Nothing
// blocks; the game clock stands while the screen is dark and runs while
// the recording plays.
//
// Every wait is bounded: a fade that never ends is given up after its own
// length plus a second, and a snapshot request that is never served after
// eight steps, each with a report, so a fault elsewhere cannot stand the
// match forever. Main thread only.
#pragma once

#include <cstdint>

namespace Gui
{
class BaseItemImpl;
class BaseEventImpl;
} // namespace Gui

// What the sequence does to the rest of the game beyond the replay manager,
// the fades and the data snapshot (which it uses directly): the in-game
// clock, the in-game menu lock, the HUD, the local players and the pop-up.
// The defaults act on the game; tests install their own.
class InstantReplayWorld
{
public:
    virtual ~InstantReplayWorld() = default;
    virtual void PauseClock();
    virtual void ResumeClock();
    // +1 or -1 on the lock the in-game menu shares.
    virtual void ChangeMenuLock(int32_t nDelta);
    virtual bool IsSimulating();
    // The wind slides out when the replay starts; the team panel, the clock
    // and the wind go at the reveal (then one HUD update runs).
    virtual void HideWind();
    virtual void HideForReveal();
    // The prompts of the replay's buttons, from the reveal to the restore;
    // the save prompt alone once the save is asked for.
    virtual void ShowPrompts(bool bShow);
    virtual void HideSavePrompt();
    // Local players.
    virtual bool IsPeepActive(uint32_t uPeep);
    virtual uint32_t AddPeep();
    virtual void RemovePeep(uint32_t uPeep);
    virtual int32_t MapUserToGui(uint32_t uPeep);
    virtual void ShareBinder(uint32_t uHost, uint32_t uGuest);
    // The pop-up screen under the main GUI item, taking only the users of
    // the mask; false when it cannot be made.
    virtual bool CreatePopUp(bool (*pfnHandler)(Gui::BaseItemImpl*, Gui::BaseEventImpl*), uint32_t uUserMask);
    virtual void KillPopUp();
    virtual bool HasPopUp();
    virtual void EnablePopUp(bool bEnabled);
    // Engine milliseconds (the hold and the fades' time-outs).
    virtual uint32_t GetEngineMs();
    virtual void Report(const char* pszWhat);
};

namespace Replay
{
// The steps of the show, for the tests that follow it.
enum eStep : uint32_t
{
    kStep_None = 0,
    kStep_FadeOut = 1,
    kStep_Begin,
    kStep_Reveal,
    kStep_WaitReveal,
    kStep_Hold,
    kStep_Resume,
    kStep_Watch,
    kStep_AwaitStop,
    kStep_End,
    kStep_Restore,
    kStep_FadeIn,
    kStep_Finish,
};

inline constexpr uint32_t kFadeMs = 500;
inline constexpr uint32_t kHoldMs = 500;
// How long past a fade's own length a wait for it lasts: a guard against a
// fade that never ends, long enough for the frames of a slow machine (a
// processor-drawn frame of a loaded one takes over a second, and a fade
// ends only with a frame).
inline constexpr uint32_t kFadeGraceMs = 4000;
// How many steps a wait for a snapshot request lasts.
inline constexpr uint32_t kSnapshotSteps = 8;
inline constexpr uint32_t kNoPeep = 100;
// The live state's snapshot: every part, GUI user 4.
inline constexpr uint16_t kSnapshotFlags = 0xF87F;

// Starts the show for the local player's peep; false (reported) while one
// runs, which would unbalance the clock's pauses.
bool Start(uint32_t uPeep);
// One logical step of the show; true while the game clock runs.
bool Pump();
bool IsActive();
bool IsClockHalted();
// Whether the show holds the live game (the match log counts none of its
// steps: ReplayMan::IsLiveGameHeld).
bool HoldsLiveGame();
eStep GetStep();
// The peep that owns the pop-up (kNoPeep, reported, when there is none);
// whether there is one, without the report.
uint32_t GetTempUserToken();
bool HasTempUser();
void EnablePopUp(bool bEnabled);
void Interrupt();
bool HandlePopUpEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
// 0 none, 1 asked for, 2 saved.
uint8_t GetSaveState();
// Whatever runs is dropped at once (the match is torn down): the clock's
// pause and the menu lock given back, the pop-up and the player removed.
void Abandon();

// The match's trigger: true once a turn, when the turn's statistics suggest
// a replay, the turn's team is played by a local person and the game option
// "?InstantReplay" is on (absent reads off). StartForTurn starts the show
// for that player.
bool TakeTurnRequest();
void StartForTurn();
// The show's step and clock-halt rows of the game task manager (installed
// with the in-game links).
void InstallStep(bool bInstall);

// Null puts the game's world back; not owned.
void SetWorld(InstantReplayWorld* pWorld);
} // namespace Replay

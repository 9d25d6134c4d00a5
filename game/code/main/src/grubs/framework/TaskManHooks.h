// The seams of the logical step: the subsystems the game task manager pumps
// every step (platform services, replays, the network game, local users,
// the logical GUI input, the front end, the GUI, the in-game helper, the
// script machine, data snapshots) and the computer player's shot
// simulation. Each operation's default does nothing, so the step runs with
// none of them present; the application installs one object that forwards
// to the subsystems it has built.
#pragma once

#include <cstdint>

class TaskManHooks
{
public:
    virtual ~TaskManHooks() = default;

    // Pumps, in the order the logical step calls them.
    // The platform bridge's pump: by default the one the bridge installed
    // (nothing while none is).
    virtual void PlatformUpdate();
    static void SetPlatformUpdate(void (*pfnUpdate)());
    // Replay playback: this step's channel values. By default the replay
    // manager's, while one exists (it does nothing unless playing back).
    virtual void ReplayPlayStep();
    // The network game's input: the lead's page applied before the local
    // players' input is read, and this step's page sent after it. By
    // default the ones the online play installed (nothing while none is).
    virtual void NetGamePumpFirst();
    static void SetNetGameInput(void (*pfnFirst)(), void (*pfnSecond)());
    // The local players' input update: by default the one the user manager
    // installed (nothing while it is not running).
    virtual void UsersUpdate();
    static void SetUsersUpdate(void (*pfnUpdate)());
    // The logical GUI input, given the game clock: by default the one the
    // HUD installed (nothing while it is not running).
    virtual void LogicalGuiInputUpdate(uint32_t uGameClock);
    static void SetLogicalGuiInputUpdate(void (*pfnUpdate)(uint32_t));
    // Replay recording: the end-of-step mark. By default the replay
    // manager's, while one exists (it does nothing unless recording).
    virtual void ReplayEndStep();
    virtual void NetGamePumpSecond();
    // While the front end is entered: its per-step callbacks, given the
    // step length. By default the one the front end installed (nothing
    // while none is).
    virtual void FrontEndStep(uint32_t uStepMs);
    static void SetFrontEndStep(void (*pfnStep)(uint32_t));
    // The GUI's update: by default the one the GUI installed when it
    // started (nothing while it is not running).
    virtual void GuiUpdate();
    // Installed by the GUI at its start, removed (null) at its end.
    static void SetGuiUpdate(void (*pfnUpdate)());
    // The in-game helper's step callback: by default the one the in-game
    // screens installed (nothing while none is).
    virtual void InGameStepCallback();
    // Installs the step callback and the logic-halt flag together (null,
    // null: none).
    static void SetInGameStep(void (*pfnStep)(), bool (*pfnHalted)());
    // The script machine's pump: by default Script::Pump, while the script
    // system is initialised. An application replaces it only to pump
    // scripts some other way.
    virtual void ScriptPump();
    // Queued snapshot saves and restores, between two steps: by default the
    // snapshot queue's own processing, so a request is never left waiting,
    // then the between-steps work a scripted run installed (nothing while
    // none is).
    virtual void ProcessSnapshotRequests();
    static void SetBetweenSteps(void (*pfnWork)());

    // States the step reads.
    // The in-game helper's logic-halt flag: no clock moves, no walk. By
    // default the one installed with the step callback (never halted while
    // none is).
    virtual bool IsLogicHalted();
    // In-game time paused: the paused clock moves instead of the game clock.
    // By default the one in-game time installed (not paused while none is).
    virtual bool IsInGameTimePaused();
    static void SetInGameTimePaused(bool (*pfnPaused)());
    // The computer player's shot simulation and its own clock: by default
    // the ones the computer player installed (no simulation, clock 0, while
    // none is).
    virtual bool IsSimulatingShot();
    virtual uint32_t GetSimulationTime();
    static void SetShotSimulation(bool (*pfnSimulating)(), uint32_t (*pfnTime)());
};

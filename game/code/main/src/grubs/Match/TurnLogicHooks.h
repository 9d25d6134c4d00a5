// What the turn logic needs of the subsystems built after it. Each
// neighbour is one small interface with do-nothing defaults; its subsystem
// installs its own object with the Set function (null puts the default
// back; each returns the previous one, null for the default), and tests
// install recording fakes. Main thread only.
#pragma once

#include <cstdint>

// The grubs (grub manager turn services and the grub tracker), by
// round-wide grub index.
class TurnGrubServices
{
public:
    virtual ~TurnGrubServices() = default;
    // The tracker's in-play flag.
    virtual bool IsGrubInPlay(uint32_t uGrub) { return true; }
    // The grub becomes the active grub and takes up its last equipment.
    virtual void PrepareTurn(uint32_t uGrub) {}
    virtual void ClearSelectionMark(uint32_t uGrub) {}
    virtual void StartRetreat(uint32_t uGrub) {}
    virtual void EndTurn(uint32_t uGrub) {}
    // Poisoned grubs choke and take their poison damage.
    virtual void ApplyEndOfTurnEffects() {}
    // Every grub's pending damage applied, its health display updated.
    virtual void ApplyPendingDamage() {}
    // The first grub in play without health that is not already dying; -1.
    virtual int32_t FindDyingGrub() { return -1; }
    virtual void StartDeath(uint32_t uGrub) {}
    // Every grub in play whose health is neither 0 nor 1023 goes to 1.
    virtual void SetSuddenDeathHealth() {}
    // Whether the grub's class is the scientist.
    virtual bool IsScientist(uint32_t uGrub) { return false; }
    // Lowers the pending damage of every grub of the team with health left.
    virtual void HealTeam(uint32_t uTeam, uint32_t uHealth) {}
    // The grub's display name ("" when unknown).
    virtual const char* GetGrubName(uint32_t uGrub) { return ""; }
};

// The HUD, the in-game menu, the replay controls and in-game time.
class TurnHudHooks
{
public:
    virtual ~TurnHudHooks() = default;
    // Every element slot: whether the state is the hot seat and whether it
    // is the turn-running state.
    virtual void SetElementStates(bool bHotSeat, bool bTurnRunning) {}
    // The grub's name and arrow (uMs 0: until hidden).
    virtual void ShowGrubName(uint32_t uGrub, bool bShow, uint32_t uMs) {}
    virtual void PointArrowAt(uint32_t uGrub) {}
    // The turn's elements (the equipment panel among them); with a replay
    // playing back two further elements too.
    virtual void HideTurnElements(bool bReplayPlaying) {}
    virtual void ShowHotSeatPanel(bool bSuddenDeath) {}
    virtual void HideHotSeatPanel() {}
    virtual void HideEquipPanel() {}
    // The game controls' logical GUI input (enabled flag and display item).
    virtual void SetGameControlsEnabled(bool bEnabled) {}
    // A random variant of a commentary line (the id itself by default).
    virtual const char* GetRandomComment(const char* pszId) { return pszId; }
    virtual void ShowCommentary(const char* pszText) {}
    virtual void ToggleHealthDisplay() {}
    // End of play: the per-team panel values, then (when the HUD is shown)
    // the commentary and the turn panel.
    virtual void ClearTeamPanels() {}
    virtual void EndPlayDisplay() {}
    // The three GUI user masks (each below 256).
    virtual void SetGuiUserMask(uint32_t uMask, uint32_t uUsers) {}
    virtual bool IsMenuDialogUp() { return false; }
    virtual void OpenMenu(int32_t nGuiUser) {}
    // Leaves the match as the menu's exit does once confirmed: the quit
    // recorded, the save asked for and, once it is done, the turn ended.
    virtual void LeaveMatch() {}
    virtual bool IsReplayPlayingBack() { return false; }
    // A turn replay asked for through the replay controls (taken once).
    virtual bool TakeReplayRequest() { return false; }
    // Starts showing it (in-game time paused).
    virtual void StartReplay() {}
};

// The computer player.
class TurnAiHooks
{
public:
    virtual ~TurnAiHooks() = default;
    // Its per-step work, before the turn logic's.
    virtual void PreStep() {}
    virtual void SetStateFlags(bool bHotSeat, bool bTurnRunning, bool bRetreat) {}
    virtual void ClearSelection() {}
    virtual void StartTurn(uint32_t uTeam) {}
    virtual void RefreshInfluence(uint32_t uValue) {}
    virtual void EndTurn() {}
};

// Cameras, the director, team speech and the story archive.
class TurnDirectorHooks
{
public:
    static constexpr int32_t kNoRequest = -1;
    virtual ~TurnDirectorHooks() = default;
    virtual void RequestGrubCamera(uint32_t uGrub) {}
    // A shake's request (kNoRequest when refused), its state and withdrawal.
    virtual int32_t RequestShake(uint32_t uAmount) { return kNoRequest; }
    virtual bool IsRequestActive(int32_t nRequest) { return false; }
    virtual void WithdrawRequest(int32_t nRequest) {}
    // A scene of the category for the grub (the current grub, for whom the
    // turn flow asks) and the player's skip: by default the scene director.
    virtual void PlayScene(const char* pszScene, uint32_t uGrub);
    virtual void SkipScenes();
    // A grub says a line of its team's speech bucket.
    virtual void Speak(uint32_t uGrub, const char* pszLine);
    // The grub group manager: its reaction in a damage round, its reset at
    // turn start. By default the teams' speech manager.
    virtual void ReactToDamage(uint32_t uCurrentGrub);
    virtual void TurnBegins();
    // The turn's story under the round's ("Turn" and the count); its
    // release.
    virtual uint32_t OpenTurnStory(uint32_t uRoundStory, uint32_t uTeamTurns) { return ~0u; }
    virtual void ReleaseStory(uint32_t uStory) {}
};

// The world: debris and scenery turn hooks, screen effects, the background
// and the payload manager's crates.
class TurnWorldHooks
{
public:
    virtual ~TurnWorldHooks() = default;
    virtual void DebrisTurnHook() {}
    virtual void SceneryTurnBegins() {}
    virtual void SceneryTurnEnds() {}
    virtual void AddScreenEffect(const char* pszEffect, uint32_t uSteps) {}
    virtual void RemoveScreenEffect(const char* pszEffect, uint32_t uSteps) {}
    virtual void BackgroundSuddenDeath() {}
    // The water manager raises the water's target by the amount and keeps
    // the turn waiting (a busy activity of value 2) until the level has
    // reached it.
    virtual void RaiseWater(float fAmount) {}
    // Crates in play (health, weapon, utility and coin payloads).
    virtual uint32_t CountCrates() { return 0; }
    // Whether any weapon (utility) has a positive crate probability.
    virtual bool AnyWeaponInCrates() { return false; }
    virtual bool AnyUtilityInCrates() { return false; }
    // Drops random crates of the kind (0 health, 1 weapon, 2 utility, 3
    // coin).
    virtual void SpawnRandomPayloads(uint32_t uKind, uint32_t uCount) {}
};

// The network game, the online session and presence.
class TurnOnlineHooks
{
public:
    virtual ~TurnOnlineHooks() = default;
    virtual void TeamPlays(uint32_t uTeam) {}
    virtual void TurnOver() {}
    virtual bool IsSessionBusy() { return false; }
    virtual void PublishPresence() {}
};

// The gadget manager and its grub select helper (the gadgets sit above the
// match flow and install their own).
class TurnGadgetHooks
{
public:
    virtual ~TurnGadgetHooks() = default;
    virtual void SetGadgetsEnabled(bool bEnabled) {}
    // A turn entering its hot seat may take up an item again, whatever the
    // turn before it used (the next equip takes the permission away).
    virtual void AllowGadgetSelect() {}
    virtual void DisableCurrentControls() {}
    // Sets the helper's flags "highlight at once" and "return to idle".
    virtual void PrepareGrubSelect() {}
    virtual void StartGrubSelect(int32_t nTeam, int32_t nSlot) {}
    virtual void ProcessGrubSelect() {}
    // True while a choice is under way (helper states 2 and 3).
    virtual bool IsSelectingGrub() { return false; }
    virtual void StopGrubSelect() {}
};

TurnGrubServices* SetTurnGrubServices(TurnGrubServices* p);
TurnGrubServices& GetTurnGrubServices();
TurnHudHooks* SetTurnHudHooks(TurnHudHooks* p);
TurnHudHooks& GetTurnHudHooks();
TurnAiHooks* SetTurnAiHooks(TurnAiHooks* p);
TurnAiHooks& GetTurnAiHooks();
TurnDirectorHooks* SetTurnDirectorHooks(TurnDirectorHooks* p);
TurnDirectorHooks& GetTurnDirectorHooks();
TurnWorldHooks* SetTurnWorldHooks(TurnWorldHooks* p);
TurnWorldHooks& GetTurnWorldHooks();
TurnOnlineHooks* SetTurnOnlineHooks(TurnOnlineHooks* p);
TurnOnlineHooks& GetTurnOnlineHooks();
TurnGadgetHooks* SetTurnGadgetHooks(TurnGadgetHooks* p);
TurnGadgetHooks& GetTurnGadgetHooks();

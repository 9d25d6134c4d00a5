// What the round logic asks of its neighbours: the loading screen, fades,
// themes, the landscape and its generator screen, the water, background and
// smoke, the pause menu, the HUD and in-game time, the computer player, the
// payloads, the score keeper and fanfare, the tally keeper, achievements,
// credits, saves and the grub placer. Many of them sit above the match flow
// or are built after it.
//
// One object, every call in the order the round makes it. The defaults go
// to the modules that exist below the match flow (the game flow's loading
// screen and UI lock, the theme manager, the graphical resource manager,
// the fade manager, the landscape manager and the visual landscape, the
// smoke, the random landscape objects, the background, the physics
// manager's descriptors, the sound resource manager's speech banks and
// groups, the user manager, the logical GUI input, the scene director and
// the camera manager), each doing nothing while its module has no instance,
// and do nothing for the rest: no pause menu, no HUD, no computer player,
// no payloads, no achievements, no saves pending; without a placer the
// grubs count as placed and teleported in. Their subsystems install their own;
// tests install recording fakes. Main thread only.
#pragma once

#include <cstdint>

class TaskObject;

class RoundLogicHooks
{
public:
    virtual ~RoundLogicHooks() = default;

    // Loading screen (500 ms fades, reference-counted show and release) and
    // its refresh while the round loads.
    virtual void LoadingFadeToBlack();
    virtual void LoadingFadeFromBlack();
    virtual void LoadingShow();
    virtual void LoadingRelease();
    virtual void LoadingUpdate();
    // The UI lock (GUI input of all users locked with it) and its release.
    virtual void LockUi();
    virtual void ReleaseUi();
    virtual void EnableGameChannels();

    // Themes: the preview bundles, the theme's resources by stage (4, 11)
    // and their unloading (all stages); the landscape textures.
    virtual void LoadThemePreview();
    virtual void UnloadThemePreview();
    virtual bool LoadThemeResources(uint32_t uStage);
    virtual void UnloadThemeResources();
    virtual void LoadPreviewTextures();
    virtual void LoadLandscapeTextures(bool bForts);
    virtual void LoadBundle(const char* pszBundle);
    virtual void UnloadBundle(const char* pszBundle);
    // The smoke effect's settings: in-game (true) or front-end.
    virtual void SetSmokeInGame(bool bInGame);
    // The physics-object descriptors of the theme and resource groups.
    virtual void LoadPhysicsDescriptors();

    // The landscape: the generator screen (opened; still open; backed out),
    // the generator's stage (0 idle, 9 finished) and its reset, the build,
    // the firing range, the visible flags of land and water, the full
    // rebuild of the visual landscape, the rebuild flag's start-of-play copy,
    // whether the landscape manager holds a landscape and its destruction
    // (bit 1 of its flags cleared, holding none).
    virtual void OpenGeneratorScreen() {}
    virtual bool IsGeneratorScreenOpen() { return false; }
    virtual bool HasBackedOut() { return false; }
    virtual uint32_t GetGeneratorStage();
    virtual void ResetGeneratorStage() {}
    virtual bool IsFiringRange() { return false; }
    virtual void BuildFiringRange() {}
    virtual void BuildLandscape();
    virtual void SetLandVisible(bool bVisible);
    virtual void RebuildLandscape3D();
    // Waits for the landscape manager to keep a rebuild flag and a start-of-play span copy.
    virtual void KeepStartOfPlayLand() {}
    virtual bool HasLandscape();
    virtual void DestroyLandscape();
    // The landscape's width and height for the round statistics.
    virtual void GetLandscapeSize(float* pfWidth, float* pfHeight);
    // The random landscape objects: placed for the landscape, dropped for
    // the round.
    virtual void PlaceRandomObjects(TaskObject* pMan);
    virtual void DropRandomObjects(TaskObject* pMan);
    // The dynamic water: pending work, visible flag, resume. They wait for the
    // water manager to keep a visible flag, a pending-work count and a resume.
    virtual bool IsWaterBusy(TaskObject* pWater) { return false; }
    virtual void SetWaterVisible(TaskObject* pWater, bool bVisible) {}
    virtual void ResumeWater(TaskObject* pWater) {}

    // The background: its start operations, its layers, its loading-time
    // object.
    virtual void StartBackground();
    virtual void ShowBackgroundLayers(bool bFirst, bool bSecond);
    // Wait for the background to hold a loading-time object and for the
    // sound resource manager to play a loading sound.
    virtual void StopLoadingTime() {}
    virtual void StopLoadingSound() {}

    // Sounds: the teams' speech banks and the narration groups.
    virtual void LoadSpeechBank(const char* pszBank);
    virtual void UnloadSpeechBank(const char* pszBank);
    virtual void LoadAudioGroup(const char* pszGroup);
    virtual void UnloadAudioGroup(const char* pszGroup);
    // A graphical resource of a team (folder and name); false when it could
    // not be loaded or released.
    virtual bool LoadTeamResource(const char* pszFolder, const char* pszName);
    virtual bool ReleaseTeamResource(const char* pszName);

    // The pause menu, the in-game GUI input, the HUD and in-game time.
    // Waits for the logical GUI input to build its "BlankScreen" input nodes.
    virtual void SetUpGuiInput() {}
    virtual void ClearGuiInput();
    virtual void InitPauseMenu() {}
    // The pause-menu lock counter: set, and raised or lowered by one.
    virtual void SetPauseMenuLock(int32_t nLock) {}
    virtual void AddPauseMenuLock(int32_t nDelta) {}
    virtual void SetRestartAvailable(bool bAvailable) {}
    virtual bool IsPauseMenuOpen() { return false; }
    virtual void ClosePauseMenu() {}
    virtual void ClosePauseMenuDialogs() {}
    virtual void PauseMenuRoundEnd() {}
    virtual void CreateTimeProxy() {}
    // The team logic takes the HUD's weapon panel element.
    virtual void GiveWeaponPanel() {}
    // The grub statistics (a child the round made by class id) set up for
    // the match.
    virtual void SetUpGrubStats(TaskObject* pStats) {}
    virtual void RemoveTimeProxy() {}
    // Waits for the HUD manager's grub tracker.
    virtual void RefreshGrubTracker() {}
    virtual void HideHud() {}
    // Waits for the front end's background.
    virtual void ResetFrontEndBackground() {}
    virtual void DropPayloadCaches() {}
    virtual void ClearTweakCache() {}
    virtual void ClearWatcherCache() {}

    // The computer player: round preparation, influence refresh, end.
    virtual void PrepareAi() {}
    virtual void RefreshAiInfluence() {}
    virtual void EndAi() {}
    // The end-of-play passes (settle, then finish) the round asks at the end
    // of play and at the verdict. The payloads have nothing to do there: what
    // they must prepare for a round (a sentry gun arming) needs the round's
    // start, which the two notices below give, so these stay empty.
    virtual void SettlePayloads() {}
    virtual void FinishPayloads() {}
    // The payloads hear that the round passed its preparation (as its
    // background starts), and a step later, before the round's introduction
    // scene; nothing without the gadget and payload managers.
    virtual void NotifyRoundReady() {}
    virtual void NotifyRoundIntro() {}

    // The camera: the start-of-round view, by default the application's
    // camera placed over (x, y) at the distance of the zoom index and
    // looking straight down at the landscape's plane; the camera switcher
    // given the application's camera as the one it draws through (the local
    // spectator starts from that view). Nothing without an application
    // camera or a switcher.
    virtual void PlaceStartCamera(float x, float y, uint32_t uZoom);
    virtual void SetRenderCamera();
    // Camera requests (-1: refused or no camera manager): the intro camera
    // and its end, the winner's far zoom and target camera with its point,
    // and the withdrawal.
    virtual int32_t RequestIntroCamera();
    virtual bool IsIntroFinished(int32_t nRequest);
    virtual int32_t RequestWinnerZoom();
    virtual int32_t RequestWinnerCamera();
    virtual void SetCameraTarget(int32_t nRequest, const float afPosition[3]);
    virtual void WithdrawCameraRequest(int32_t nRequest);
    // The position of a live grub of the team (false when none).
    virtual bool FindLiveGrub(uint32_t uTeam, float afPosition[3]) { return false; }

    // Scenes: played in "Cutscene", still playing, and the end of all.
    virtual void PlayCutscene(const char* pszScene);
    virtual bool IsScenePlaying(const char* pszScene);
    virtual void StopAllScenes();
    // Waits for the camera switcher's cameras to take the value.
    virtual void SetCameraValue(uint32_t uValue) {}
    // Fades: the running ones finished and the colour cleared.
    virtual void FinishFades();

    // The score keeper, the fanfare, the tally keeper and the team speech.
    // The defaults drive the match's score keeper (begun, stepped, its
    // result ready for a winner) and fanfare (created and enabled, stepped,
    // stopped, destroyed).
    virtual void ResetScoreKeeper();
    virtual void ScoreKeeperStep();
    virtual void SetRoundOver() {}
    virtual void SetScoreWinner(bool bWinner);
    virtual void StartFanfare();
    virtual void FanfareStep();
    virtual void StopFanfare();
    virtual void CleanUpFanfare();
    virtual void TallyRoundBegins() {}
    virtual void TallyRoundStartTime() {}
    virtual void TallyRoundWinner(uint32_t uAlliance) {}
    virtual void TallyCloseRound() {}
    virtual void TallyFirstCompletion(uint64_t uGamer) {}
    virtual bool TallyIsCredited(uint64_t uGamer) { return false; }
    virtual bool TallyIsFrozen() { return false; }
    virtual void TallyStoreResults() {}
    virtual void SpeakVictory(uint32_t uAlliance) {}
    virtual bool IsAiSimulating() { return false; }

    // Gamers of the team slots (their 64-bit gamer codes, 0: none),
    // achievements, criteria, credits and campaign progress, saves.
    virtual uint64_t GetGamerBySlot(uint32_t uSlot) { return 0; }
    virtual void CheckAchievement(uint64_t uGamer, uint32_t uAchievement) {}
    virtual bool IsRankedGame() { return false; }
    // A network session that is busy and has more than one rival.
    virtual bool IsSessionAlive() { return true; }
    virtual uint32_t GetCredits(uint64_t uGamer) { return 0; }
    virtual void SetCredits(uint64_t uGamer, uint32_t uCredits) {}
    // The gamer's stored score for the mission (false when absent) and its
    // storing.
    virtual bool FindMissionScore(uint64_t uGamer, uint32_t* puScore) { return false; }
    virtual void StoreMissionScore(uint64_t uGamer, uint32_t uScore) {}
    // The mission's three {threshold, credits} pairs, loosest first; false
    // when the campaign has none.
    virtual bool GetMissionAwards(uint32_t auThreshold[3], uint32_t auCredits[3]) { return false; }
    // The round's score for the mission.
    virtual uint32_t GetRoundScore() { return 0; }
    virtual int32_t GetCriterionIndex(const char* pszCriterion) { return -1; }
    virtual void CompleteCriterion(uint64_t uGamer, int32_t nCriterion) {}
    virtual void RequestSave() {}
    virtual bool IsSaveIdle() { return true; }

    // The application's round rendering ends.
    // Waits for the application to keep a round rendering state.
    virtual void EndRoundRendering() {}

    // The grub placer (a task child the round made by class id): its
    // placement state (3: placed), the start of placement (state 2), the
    // start of the teleport-in (placement state 4) and its step (9: done).
    virtual int32_t GetPlacementState(TaskObject* pPlacer) { return 3; }
    virtual void StartPlacement(TaskObject* pPlacer) {}
    virtual void StartTeleportIn(TaskObject* pPlacer) {}
    virtual int32_t GetTeleportStep(TaskObject* pPlacer) { return 9; }
};

// Installs the hooks (null: the defaults); returns the previous ones (null
// when they were the defaults).
RoundLogicHooks* SetRoundLogicHooks(RoundLogicHooks* pHooks);
RoundLogicHooks& GetRoundLogicHooks();

// A link in a chain of round logic hooks: every operation goes on to the
// hooks installed before it (or to the defaults), so a subsystem that
// installs its own derives from this, overrides only its rows and leaves the
// rest to whoever installed theirs earlier. Main thread only.
#pragma once

#include <cstdint>

#include "grubs/Match/RoundLogicHooks.h"

class RoundLogicHooksChain : public RoundLogicHooks
{
public:
    // The hooks installed before this one (null: the defaults).
    RoundLogicHooks* m_pNext = nullptr;
    RoundLogicHooks& Next() { return m_pNext ? *m_pNext : m_Default; }

    void LoadingFadeToBlack() override { Next().LoadingFadeToBlack(); }
    void LoadingFadeFromBlack() override { Next().LoadingFadeFromBlack(); }
    void LoadingShow() override { Next().LoadingShow(); }
    void LoadingRelease() override { Next().LoadingRelease(); }
    void LoadingUpdate() override { Next().LoadingUpdate(); }
    void LockUi() override { Next().LockUi(); }
    void ReleaseUi() override { Next().ReleaseUi(); }
    void EnableGameChannels() override { Next().EnableGameChannels(); }
    void LoadThemePreview() override { Next().LoadThemePreview(); }
    void UnloadThemePreview() override { Next().UnloadThemePreview(); }
    bool LoadThemeResources(uint32_t uStage) override { return Next().LoadThemeResources(uStage); }
    void UnloadThemeResources() override { Next().UnloadThemeResources(); }
    void LoadPreviewTextures() override { Next().LoadPreviewTextures(); }
    void LoadLandscapeTextures(bool bForts) override { Next().LoadLandscapeTextures(bForts); }
    void LoadBundle(const char* pszBundle) override { Next().LoadBundle(pszBundle); }
    void UnloadBundle(const char* pszBundle) override { Next().UnloadBundle(pszBundle); }
    void SetSmokeInGame(bool bInGame) override { Next().SetSmokeInGame(bInGame); }
    void LoadPhysicsDescriptors() override { Next().LoadPhysicsDescriptors(); }
    void OpenGeneratorScreen() override { Next().OpenGeneratorScreen(); }
    bool IsGeneratorScreenOpen() override { return Next().IsGeneratorScreenOpen(); }
    bool HasBackedOut() override { return Next().HasBackedOut(); }
    uint32_t GetGeneratorStage() override { return Next().GetGeneratorStage(); }
    void ResetGeneratorStage() override { Next().ResetGeneratorStage(); }
    bool IsFiringRange() override { return Next().IsFiringRange(); }
    void BuildFiringRange() override { Next().BuildFiringRange(); }
    void BuildLandscape() override { Next().BuildLandscape(); }
    void SetLandVisible(bool bVisible) override { Next().SetLandVisible(bVisible); }
    void RebuildLandscape3D() override { Next().RebuildLandscape3D(); }
    void KeepStartOfPlayLand() override { Next().KeepStartOfPlayLand(); }
    bool HasLandscape() override { return Next().HasLandscape(); }
    void DestroyLandscape() override { Next().DestroyLandscape(); }
    void GetLandscapeSize(float* pfWidth, float* pfHeight) override { Next().GetLandscapeSize(pfWidth, pfHeight); }
    void PlaceRandomObjects(TaskObject* pMan) override { Next().PlaceRandomObjects(pMan); }
    void DropRandomObjects(TaskObject* pMan) override { Next().DropRandomObjects(pMan); }
    bool IsWaterBusy(TaskObject* pWater) override { return Next().IsWaterBusy(pWater); }
    void SetWaterVisible(TaskObject* pWater, bool bVisible) override { Next().SetWaterVisible(pWater, bVisible); }
    void ResumeWater(TaskObject* pWater) override { Next().ResumeWater(pWater); }
    void StartBackground() override { Next().StartBackground(); }
    void ShowBackgroundLayers(bool bFirst, bool bSecond) override { Next().ShowBackgroundLayers(bFirst, bSecond); }
    void StopLoadingTime() override { Next().StopLoadingTime(); }
    void StopLoadingSound() override { Next().StopLoadingSound(); }
    void LoadSpeechBank(const char* pszBank) override { Next().LoadSpeechBank(pszBank); }
    void UnloadSpeechBank(const char* pszBank) override { Next().UnloadSpeechBank(pszBank); }
    void LoadAudioGroup(const char* pszGroup) override { Next().LoadAudioGroup(pszGroup); }
    void UnloadAudioGroup(const char* pszGroup) override { Next().UnloadAudioGroup(pszGroup); }
    bool LoadTeamResource(const char* pszFolder, const char* pszName) override
    {
        return Next().LoadTeamResource(pszFolder, pszName);
    }
    bool ReleaseTeamResource(const char* pszName) override { return Next().ReleaseTeamResource(pszName); }
    void SetUpGuiInput() override { Next().SetUpGuiInput(); }
    void ClearGuiInput() override { Next().ClearGuiInput(); }
    void InitPauseMenu() override { Next().InitPauseMenu(); }
    void SetPauseMenuLock(int32_t nLock) override { Next().SetPauseMenuLock(nLock); }
    void AddPauseMenuLock(int32_t nDelta) override { Next().AddPauseMenuLock(nDelta); }
    void SetRestartAvailable(bool bAvailable) override { Next().SetRestartAvailable(bAvailable); }
    bool IsPauseMenuOpen() override { return Next().IsPauseMenuOpen(); }
    void ClosePauseMenu() override { Next().ClosePauseMenu(); }
    void ClosePauseMenuDialogs() override { Next().ClosePauseMenuDialogs(); }
    void PauseMenuRoundEnd() override { Next().PauseMenuRoundEnd(); }
    void CreateTimeProxy() override { Next().CreateTimeProxy(); }
    void GiveWeaponPanel() override { Next().GiveWeaponPanel(); }
    void SetUpGrubStats(TaskObject* pStats) override { Next().SetUpGrubStats(pStats); }
    void RemoveTimeProxy() override { Next().RemoveTimeProxy(); }
    void RefreshGrubTracker() override { Next().RefreshGrubTracker(); }
    void HideHud() override { Next().HideHud(); }
    void ResetFrontEndBackground() override { Next().ResetFrontEndBackground(); }
    void DropPayloadCaches() override { Next().DropPayloadCaches(); }
    void ClearTweakCache() override { Next().ClearTweakCache(); }
    void ClearWatcherCache() override { Next().ClearWatcherCache(); }
    void PrepareAi() override { Next().PrepareAi(); }
    void RefreshAiInfluence() override { Next().RefreshAiInfluence(); }
    void EndAi() override { Next().EndAi(); }
    void SettlePayloads() override { Next().SettlePayloads(); }
    void FinishPayloads() override { Next().FinishPayloads(); }
    void NotifyRoundReady() override { Next().NotifyRoundReady(); }
    void NotifyRoundIntro() override { Next().NotifyRoundIntro(); }
    void PlaceStartCamera(float x, float y, uint32_t uZoom) override { Next().PlaceStartCamera(x, y, uZoom); }
    void SetRenderCamera() override { Next().SetRenderCamera(); }
    int32_t RequestIntroCamera() override { return Next().RequestIntroCamera(); }
    bool IsIntroFinished(int32_t nRequest) override { return Next().IsIntroFinished(nRequest); }
    int32_t RequestWinnerZoom() override { return Next().RequestWinnerZoom(); }
    int32_t RequestWinnerCamera() override { return Next().RequestWinnerCamera(); }
    void SetCameraTarget(int32_t nRequest, const float afPosition[3]) override
    {
        Next().SetCameraTarget(nRequest, afPosition);
    }
    void WithdrawCameraRequest(int32_t nRequest) override { Next().WithdrawCameraRequest(nRequest); }
    bool FindLiveGrub(uint32_t uTeam, float afPosition[3]) override { return Next().FindLiveGrub(uTeam, afPosition); }
    void PlayCutscene(const char* pszScene) override { Next().PlayCutscene(pszScene); }
    bool IsScenePlaying(const char* pszScene) override { return Next().IsScenePlaying(pszScene); }
    void StopAllScenes() override { Next().StopAllScenes(); }
    void SetCameraValue(uint32_t uValue) override { Next().SetCameraValue(uValue); }
    void FinishFades() override { Next().FinishFades(); }
    void ResetScoreKeeper() override { Next().ResetScoreKeeper(); }
    void ScoreKeeperStep() override { Next().ScoreKeeperStep(); }
    void SetRoundOver() override { Next().SetRoundOver(); }
    void SetScoreWinner(bool bWinner) override { Next().SetScoreWinner(bWinner); }
    void StartFanfare() override { Next().StartFanfare(); }
    void FanfareStep() override { Next().FanfareStep(); }
    void StopFanfare() override { Next().StopFanfare(); }
    void CleanUpFanfare() override { Next().CleanUpFanfare(); }
    void TallyRoundBegins() override { Next().TallyRoundBegins(); }
    void TallyRoundStartTime() override { Next().TallyRoundStartTime(); }
    void TallyRoundWinner(uint32_t uAlliance) override { Next().TallyRoundWinner(uAlliance); }
    void TallyCloseRound() override { Next().TallyCloseRound(); }
    void TallyFirstCompletion(uint32_t uGamer) override { Next().TallyFirstCompletion(uGamer); }
    bool TallyIsCredited(uint32_t uGamer) override { return Next().TallyIsCredited(uGamer); }
    bool TallyIsFrozen() override { return Next().TallyIsFrozen(); }
    void TallyStoreResults() override { Next().TallyStoreResults(); }
    void SpeakVictory(uint32_t uAlliance) override { Next().SpeakVictory(uAlliance); }
    bool IsAiSimulating() override { return Next().IsAiSimulating(); }
    uint32_t GetGamerBySlot(uint32_t uSlot) override { return Next().GetGamerBySlot(uSlot); }
    void CheckAchievement(uint32_t uGamer, uint32_t uAchievement) override
    {
        Next().CheckAchievement(uGamer, uAchievement);
    }
    bool IsRankedGame() override { return Next().IsRankedGame(); }
    bool IsSessionAlive() override { return Next().IsSessionAlive(); }
    uint32_t GetCredits(uint32_t uGamer) override { return Next().GetCredits(uGamer); }
    void SetCredits(uint32_t uGamer, uint32_t uCredits) override { Next().SetCredits(uGamer, uCredits); }
    bool FindMissionScore(uint32_t uGamer, uint32_t* puScore) override
    {
        return Next().FindMissionScore(uGamer, puScore);
    }
    void StoreMissionScore(uint32_t uGamer, uint32_t uScore) override { Next().StoreMissionScore(uGamer, uScore); }
    bool GetMissionAwards(uint32_t auThreshold[3], uint32_t auCredits[3]) override
    {
        return Next().GetMissionAwards(auThreshold, auCredits);
    }
    uint32_t GetRoundScore() override { return Next().GetRoundScore(); }
    int32_t GetCriterionIndex(const char* pszCriterion) override { return Next().GetCriterionIndex(pszCriterion); }
    void CompleteCriterion(uint32_t uGamer, int32_t nCriterion) override
    {
        Next().CompleteCriterion(uGamer, nCriterion);
    }
    void RequestSave() override { Next().RequestSave(); }
    bool IsSaveIdle() override { return Next().IsSaveIdle(); }
    void EndRoundRendering() override { Next().EndRoundRendering(); }
    int32_t GetPlacementState(TaskObject* pPlacer) override { return Next().GetPlacementState(pPlacer); }
    void StartPlacement(TaskObject* pPlacer) override { Next().StartPlacement(pPlacer); }
    void StartTeleportIn(TaskObject* pPlacer) override { Next().StartTeleportIn(pPlacer); }
    int32_t GetTeleportStep(TaskObject* pPlacer) override { return Next().GetTeleportStep(pPlacer); }

private:
    RoundLogicHooks m_Default;
};

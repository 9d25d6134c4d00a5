// Round-logic hooks that pass every call on to the hooks installed before
// them (or to the defaults when there were none). A subsystem that answers
// only some of the calls derives from this, overrides its own and installs
// itself with Install: whatever order the subsystems install in, each call
// reaches the one that answers it. Main thread only.
#pragma once

#include "grubs/Match/RoundLogicHooks.h"

// Links hook objects into a list in which the latest installed stands in front and is the one
// GetRoundLogicHooks gives out. Each override hands its arguments unchanged to m_pNext, or to the
// base class's own version when m_pNext is null, and returns the result where there is one. With A
// installed first and B second, a call that neither answers goes from B to A and then to the
// default. A subclass that overrides a call ends the walk there unless it calls this class's
// version itself. The links are bare pointers, so an object must stay alive while it can be
// reached from the front.
class RoundLogicHooksChain : public RoundLogicHooks
{
public:
    // Puts these hooks in front of the installed ones (once), or takes them
    // out again; taking out hooks that others were installed over leaves
    // the chain as it is, so nothing behind them is lost.
    void Install(bool bInstall)
    {
        // The flag makes a second Install(true) do nothing. Without it SetRoundLogicHooks would
        // hand back this object, or one that already leads to it, and m_pNext would close a loop
        // in which a forwarded call never ends.
        if (bInstall && !m_bInstalled)
        {
            // One call both takes the front and yields the hooks that stood there. Null means
            // there were none, and the forwarders then use the base class. Between the swap and
            // the assignment the object is already in front without its link, which is one reason
            // calls may not come from another thread.
            m_pNext = SetRoundLogicHooks(this);
            m_bInstalled = true;
        }
        else if (!bInstall && m_bInstalled && &GetRoundLogicHooks() == this)
        {
            // Only the front object gets here, because hooks installed over this one would still
            // hold a pointer to it. With B over A, A.Install(false) changes nothing and A goes on
            // answering; taking out B first and then A removes both. Handing m_pNext back, null
            // included, restores what was in front before.
            SetRoundLogicHooks(m_pNext);
            // Cleared so that a call made directly on this object after its removal falls to the
            // defaults and not to hooks that may be gone by then. The next Install(true) sets it
            // anew.
            m_pNext = nullptr;
            m_bInstalled = false;
        }
    }
    // Stays true after an Install(false) that had no effect because other hooks stand in front, so
    // a caller can use it to see whether the removal took place.
    bool IsInstalled() const { return m_bInstalled; }

    void LoadingFadeToBlack() override
    {
        // Naming the base class turns off virtual dispatch. A plain call by name would land in
        // this same override, or in the subclass's, and recurse without end. The call through
        // m_pNext stays virtual, so the next object's own override gets its turn. The forwarders
        // below all have this shape.
        m_pNext ? m_pNext->LoadingFadeToBlack() : RoundLogicHooks::LoadingFadeToBlack();
    }
    void LoadingFadeFromBlack() override
    {
        m_pNext ? m_pNext->LoadingFadeFromBlack() : RoundLogicHooks::LoadingFadeFromBlack();
    }
    void LoadingShow() override { m_pNext ? m_pNext->LoadingShow() : RoundLogicHooks::LoadingShow(); }
    void LoadingRelease() override { m_pNext ? m_pNext->LoadingRelease() : RoundLogicHooks::LoadingRelease(); }
    // The set-up calls this before and after building the land and again in each pass of
    // Update_WaitLand5, so an override must not count on a fixed number of calls.
    void LoadingUpdate() override { m_pNext ? m_pNext->LoadingUpdate() : RoundLogicHooks::LoadingUpdate(); }
    void LockUi() override { m_pNext ? m_pNext->LockUi() : RoundLogicHooks::LockUi(); }
    // The round keeps m_bHoldsUiLock in step with LockUi and ReleaseUi: it releases when the
    // generator screen opens and locks again once the screen is gone. Hooks that override only one
    // of the two see half of that exchange, while the other half goes to the hooks behind them.
    void ReleaseUi() override { m_pNext ? m_pNext->ReleaseUi() : RoundLogicHooks::ReleaseUi(); }
    void EnableGameChannels() override
    {
        m_pNext ? m_pNext->EnableGameChannels() : RoundLogicHooks::EnableGameChannels();
    }
    void LoadThemePreview() override { m_pNext ? m_pNext->LoadThemePreview() : RoundLogicHooks::LoadThemePreview(); }
    void UnloadThemePreview() override
    {
        m_pNext ? m_pNext->UnloadThemePreview() : RoundLogicHooks::UnloadThemePreview();
    }
    // The result matters to the caller. Update_LoadTheme passes 11 and ends the round with an
    // abort on false, while Update_WaitInit1 passes 4 and drops the result. An override that
    // handles one value only should give the others to this version so that they travel on.
    bool LoadThemeResources(uint32_t uStage) override
    {
        return m_pNext ? m_pNext->LoadThemeResources(uStage) : RoundLogicHooks::LoadThemeResources(uStage);
    }
    void UnloadThemeResources() override
    {
        m_pNext ? m_pNext->UnloadThemeResources() : RoundLogicHooks::UnloadThemeResources();
    }
    void LoadPreviewTextures() override
    {
        m_pNext ? m_pNext->LoadPreviewTextures() : RoundLogicHooks::LoadPreviewTextures();
    }
    void LoadLandscapeTextures(bool bForts) override
    {
        m_pNext ? m_pNext->LoadLandscapeTextures(bForts) : RoundLogicHooks::LoadLandscapeTextures(bForts);
    }
    // The name travels as the pointer it came in; no copy is made here. An override that answers
    // for some bundles only can compare the name and pass the rest to
    // RoundLogicHooksChain::LoadBundle, which carries on from m_pNext.
    void LoadBundle(const char* pszBundle) override
    {
        m_pNext ? m_pNext->LoadBundle(pszBundle) : RoundLogicHooks::LoadBundle(pszBundle);
    }
    // Nothing here remembers who took the load, so the unload finds its way by the chain as it
    // stands now. Installing or removing hooks that answer these calls between a load and its
    // unload can send the two to different objects.
    void UnloadBundle(const char* pszBundle) override
    {
        m_pNext ? m_pNext->UnloadBundle(pszBundle) : RoundLogicHooks::UnloadBundle(pszBundle);
    }
    void SetSmokeInGame(bool bInGame) override
    {
        m_pNext ? m_pNext->SetSmokeInGame(bInGame) : RoundLogicHooks::SetSmokeInGame(bInGame);
    }
    void LoadPhysicsDescriptors() override
    {
        m_pNext ? m_pNext->LoadPhysicsDescriptors() : RoundLogicHooks::LoadPhysicsDescriptors();
    }
    void OpenGeneratorScreen() override
    {
        m_pNext ? m_pNext->OpenGeneratorScreen() : RoundLogicHooks::OpenGeneratorScreen();
    }
    // Polled by Update_WaitLand, which returns early while this is true. An answer that never
    // turns false keeps the round in that state.
    bool IsGeneratorScreenOpen() override
    {
        return m_pNext ? m_pNext->IsGeneratorScreenOpen() : RoundLogicHooks::IsGeneratorScreenOpen();
    }
    // Update_WaitLand reads this once the screen has closed and abandons the round on true, so the
    // answer has to outlast the screen itself.
    bool HasBackedOut() override { return m_pNext ? m_pNext->HasBackedOut() : RoundLogicHooks::HasBackedOut(); }
    // The set-up lets the round go on from Update_WaitLand5 only at 0 or 9, and only while the
    // water is not busy. Any other value, 5 for instance, makes it wait for another pass.
    uint32_t GetGeneratorStage() override
    {
        return m_pNext ? m_pNext->GetGeneratorStage() : RoundLogicHooks::GetGeneratorStage();
    }
    void ResetGeneratorStage() override
    {
        m_pNext ? m_pNext->ResetGeneratorStage() : RoundLogicHooks::ResetGeneratorStage();
    }
    // Decides between BuildFiringRange and BuildLandscape in Update_WaitLand when no generator is
    // used, so one of the two is called there and not both. Hooks that answer true here should
    // answer BuildFiringRange as well, or the build goes to whatever lies behind them.
    bool IsFiringRange() override { return m_pNext ? m_pNext->IsFiringRange() : RoundLogicHooks::IsFiringRange(); }
    void BuildFiringRange() override { m_pNext ? m_pNext->BuildFiringRange() : RoundLogicHooks::BuildFiringRange(); }
    void BuildLandscape() override { m_pNext ? m_pNext->BuildLandscape() : RoundLogicHooks::BuildLandscape(); }
    void SetLandVisible(bool bVisible) override
    {
        m_pNext ? m_pNext->SetLandVisible(bVisible) : RoundLogicHooks::SetLandVisible(bVisible);
    }
    void RebuildLandscape3D() override
    {
        m_pNext ? m_pNext->RebuildLandscape3D() : RoundLogicHooks::RebuildLandscape3D();
    }
    void KeepStartOfPlayLand() override
    {
        m_pNext ? m_pNext->KeepStartOfPlayLand() : RoundLogicHooks::KeepStartOfPlayLand();
    }
    bool HasLandscape() override { return m_pNext ? m_pNext->HasLandscape() : RoundLogicHooks::HasLandscape(); }
    void DestroyLandscape() override { m_pNext ? m_pNext->DestroyLandscape() : RoundLogicHooks::DestroyLandscape(); }
    // The results come back through the caller's pointers, which are passed on without a null
    // test. Update_WaitInit1 sets both floats to 0 beforehand, so an answer that writes nothing
    // gives the round statistics a size of 0 by 0.
    void GetLandscapeSize(float* pfWidth, float* pfHeight) override
    {
        m_pNext ? m_pNext->GetLandscapeSize(pfWidth, pfHeight) : RoundLogicHooks::GetLandscapeSize(pfWidth, pfHeight);
    }
    // Called from one of two states: Update_WaitLand after the generator screen has closed, or
    // Update_WaitLand5 when there is no generator. The argument is kept from CreateChild without a
    // null test, so an override should be ready for null.
    void PlaceRandomObjects(TaskObject* pMan) override
    {
        m_pNext ? m_pNext->PlaceRandomObjects(pMan) : RoundLogicHooks::PlaceRandomObjects(pMan);
    }
    void DropRandomObjects(TaskObject* pMan) override
    {
        m_pNext ? m_pNext->DropRandomObjects(pMan) : RoundLogicHooks::DropRandomObjects(pMan);
    }
    // Asked afresh in each pass of the waiting states. While the generator screen is open a true
    // answer hides land and water; in Update_WaitLand5 it holds the round where it is.
    bool IsWaterBusy(TaskObject* pWater) override
    {
        return m_pNext ? m_pNext->IsWaterBusy(pWater) : RoundLogicHooks::IsWaterBusy(pWater);
    }
    void SetWaterVisible(TaskObject* pWater, bool bVisible) override
    {
        m_pNext ? m_pNext->SetWaterVisible(pWater, bVisible) : RoundLogicHooks::SetWaterVisible(pWater, bVisible);
    }
    void ResumeWater(TaskObject* pWater) override
    {
        m_pNext ? m_pNext->ResumeWater(pWater) : RoundLogicHooks::ResumeWater(pWater);
    }
    void StartBackground() override { m_pNext ? m_pNext->StartBackground() : RoundLogicHooks::StartBackground(); }
    void ShowBackgroundLayers(bool bFirst, bool bSecond) override
    {
        m_pNext ? m_pNext->ShowBackgroundLayers(bFirst, bSecond)
                : RoundLogicHooks::ShowBackgroundLayers(bFirst, bSecond);
    }
    void StopLoadingTime() override { m_pNext ? m_pNext->StopLoadingTime() : RoundLogicHooks::StopLoadingTime(); }
    void StopLoadingSound() override { m_pNext ? m_pNext->StopLoadingSound() : RoundLogicHooks::StopLoadingSound(); }
    // The set-up makes one call per team, so two teams that share a bank bring the same name
    // twice. An override has to put up with the repeat.
    void LoadSpeechBank(const char* pszBank) override
    {
        m_pNext ? m_pNext->LoadSpeechBank(pszBank) : RoundLogicHooks::LoadSpeechBank(pszBank);
    }
    void UnloadSpeechBank(const char* pszBank) override
    {
        m_pNext ? m_pNext->UnloadSpeechBank(pszBank) : RoundLogicHooks::UnloadSpeechBank(pszBank);
    }
    void LoadAudioGroup(const char* pszGroup) override
    {
        m_pNext ? m_pNext->LoadAudioGroup(pszGroup) : RoundLogicHooks::LoadAudioGroup(pszGroup);
    }
    void UnloadAudioGroup(const char* pszGroup) override
    {
        m_pNext ? m_pNext->UnloadAudioGroup(pszGroup) : RoundLogicHooks::UnloadAudioGroup(pszGroup);
    }
    // The load gets folder and name, ReleaseTeamResource the name alone, so an override that keeps
    // a record of its loads has to find them by name. The same name can come several times, once
    // for each grub that uses it, and is released as often.
    bool LoadTeamResource(const char* pszFolder, const char* pszName) override
    {
        return m_pNext ? m_pNext->LoadTeamResource(pszFolder, pszName)
                       : RoundLogicHooks::LoadTeamResource(pszFolder, pszName);
    }
    bool ReleaseTeamResource(const char* pszName) override
    {
        return m_pNext ? m_pNext->ReleaseTeamResource(pszName) : RoundLogicHooks::ReleaseTeamResource(pszName);
    }
    void SetUpGuiInput() override { m_pNext ? m_pNext->SetUpGuiInput() : RoundLogicHooks::SetUpGuiInput(); }
    void ClearGuiInput() override { m_pNext ? m_pNext->ClearGuiInput() : RoundLogicHooks::ClearGuiInput(); }
    void InitPauseMenu() override { m_pNext ? m_pNext->InitPauseMenu() : RoundLogicHooks::InitPauseMenu(); }
    void SetPauseMenuLock(int32_t nLock) override
    {
        m_pNext ? m_pNext->SetPauseMenuLock(nLock) : RoundLogicHooks::SetPauseMenuLock(nLock);
    }
    // The lock's value lives with the hooks that answer, not in the chain. SetPauseMenuLock and
    // AddPauseMenuLock therefore belong in the same object; if only one is overridden, the two
    // calls no longer act on the same value.
    void AddPauseMenuLock(int32_t nDelta) override
    {
        m_pNext ? m_pNext->AddPauseMenuLock(nDelta) : RoundLogicHooks::AddPauseMenuLock(nDelta);
    }
    void SetRestartAvailable(bool bAvailable) override
    {
        m_pNext ? m_pNext->SetRestartAvailable(bAvailable) : RoundLogicHooks::SetRestartAvailable(bAvailable);
    }
    bool IsPauseMenuOpen() override
    {
        return m_pNext ? m_pNext->IsPauseMenuOpen() : RoundLogicHooks::IsPauseMenuOpen();
    }
    void ClosePauseMenu() override { m_pNext ? m_pNext->ClosePauseMenu() : RoundLogicHooks::ClosePauseMenu(); }
    void ClosePauseMenuDialogs() override
    {
        m_pNext ? m_pNext->ClosePauseMenuDialogs() : RoundLogicHooks::ClosePauseMenuDialogs();
    }
    void PauseMenuRoundEnd() override { m_pNext ? m_pNext->PauseMenuRoundEnd() : RoundLogicHooks::PauseMenuRoundEnd(); }
    void CreateTimeProxy() override { m_pNext ? m_pNext->CreateTimeProxy() : RoundLogicHooks::CreateTimeProxy(); }
    void GiveWeaponPanel() override { m_pNext ? m_pNext->GiveWeaponPanel() : RoundLogicHooks::GiveWeaponPanel(); }
    // Update_WaitInit1 makes this call only when the GrubStats child was created, so pStats is not
    // null from there. The chain adds no test of its own for other callers.
    void SetUpGrubStats(TaskObject* pStats) override
    {
        m_pNext ? m_pNext->SetUpGrubStats(pStats) : RoundLogicHooks::SetUpGrubStats(pStats);
    }
    void RemoveTimeProxy() override { m_pNext ? m_pNext->RemoveTimeProxy() : RoundLogicHooks::RemoveTimeProxy(); }
    void RefreshGrubTracker() override
    {
        m_pNext ? m_pNext->RefreshGrubTracker() : RoundLogicHooks::RefreshGrubTracker();
    }
    void HideHud() override { m_pNext ? m_pNext->HideHud() : RoundLogicHooks::HideHud(); }
    void ResetFrontEndBackground() override
    {
        m_pNext ? m_pNext->ResetFrontEndBackground() : RoundLogicHooks::ResetFrontEndBackground();
    }
    void DropPayloadCaches() override { m_pNext ? m_pNext->DropPayloadCaches() : RoundLogicHooks::DropPayloadCaches(); }
    void ClearTweakCache() override { m_pNext ? m_pNext->ClearTweakCache() : RoundLogicHooks::ClearTweakCache(); }
    void ClearWatcherCache() override { m_pNext ? m_pNext->ClearWatcherCache() : RoundLogicHooks::ClearWatcherCache(); }
    void PrepareAi() override { m_pNext ? m_pNext->PrepareAi() : RoundLogicHooks::PrepareAi(); }
    void RefreshAiInfluence() override
    {
        m_pNext ? m_pNext->RefreshAiInfluence() : RoundLogicHooks::RefreshAiInfluence();
    }
    void EndAi() override { m_pNext ? m_pNext->EndAi() : RoundLogicHooks::EndAi(); }
    void SettlePayloads() override { m_pNext ? m_pNext->SettlePayloads() : RoundLogicHooks::SettlePayloads(); }
    void FinishPayloads() override { m_pNext ? m_pNext->FinishPayloads() : RoundLogicHooks::FinishPayloads(); }
    void NotifyRoundReady() override { m_pNext ? m_pNext->NotifyRoundReady() : RoundLogicHooks::NotifyRoundReady(); }
    void NotifyRoundIntro() override { m_pNext ? m_pNext->NotifyRoundIntro() : RoundLogicHooks::NotifyRoundIntro(); }
    void PlaceStartCamera(float x, float y, uint32_t uZoom) override
    {
        m_pNext ? m_pNext->PlaceStartCamera(x, y, uZoom) : RoundLogicHooks::PlaceStartCamera(x, y, uZoom);
    }
    void SetRenderCamera() override { m_pNext ? m_pNext->SetRenderCamera() : RoundLogicHooks::SetRenderCamera(); }
    // The number returned is what the caller later passes as nRequest, for example to
    // IsIntroFinished. The chain does not translate it or note who issued it, so the hooks that
    // hand out numbers should answer the calls that take them too.
    int32_t RequestIntroCamera() override
    {
        return m_pNext ? m_pNext->RequestIntroCamera() : RoundLogicHooks::RequestIntroCamera();
    }
    bool IsIntroFinished(int32_t nRequest) override
    {
        return m_pNext ? m_pNext->IsIntroFinished(nRequest) : RoundLogicHooks::IsIntroFinished(nRequest);
    }
    int32_t RequestWinnerZoom() override
    {
        return m_pNext ? m_pNext->RequestWinnerZoom() : RoundLogicHooks::RequestWinnerZoom();
    }
    int32_t RequestWinnerCamera() override
    {
        return m_pNext ? m_pNext->RequestWinnerCamera() : RoundLogicHooks::RequestWinnerCamera();
    }
    // An array parameter is a plain pointer in C++, so the 3 is not enforced and the position is
    // not copied on its way down. The caller must supply three readable floats.
    void SetCameraTarget(int32_t nRequest, const float afPosition[3]) override
    {
        m_pNext ? m_pNext->SetCameraTarget(nRequest, afPosition)
                : RoundLogicHooks::SetCameraTarget(nRequest, afPosition);
    }
    void WithdrawCameraRequest(int32_t nRequest) override
    {
        m_pNext ? m_pNext->WithdrawCameraRequest(nRequest) : RoundLogicHooks::WithdrawCameraRequest(nRequest);
    }
    // The position goes back through the caller's array, the outcome through the return value. The
    // chain writes nothing into afPosition itself, so what it holds after false depends on the
    // hooks that answered.
    bool FindLiveGrub(uint32_t uTeam, float afPosition[3]) override
    {
        return m_pNext ? m_pNext->FindLiveGrub(uTeam, afPosition) : RoundLogicHooks::FindLiveGrub(uTeam, afPosition);
    }
    void PlayCutscene(const char* pszScene) override
    {
        m_pNext ? m_pNext->PlayCutscene(pszScene) : RoundLogicHooks::PlayCutscene(pszScene);
    }
    bool IsScenePlaying(const char* pszScene) override
    {
        return m_pNext ? m_pNext->IsScenePlaying(pszScene) : RoundLogicHooks::IsScenePlaying(pszScene);
    }
    void StopAllScenes() override { m_pNext ? m_pNext->StopAllScenes() : RoundLogicHooks::StopAllScenes(); }
    void SetCameraValue(uint32_t uValue) override
    {
        m_pNext ? m_pNext->SetCameraValue(uValue) : RoundLogicHooks::SetCameraValue(uValue);
    }
    void FinishFades() override { m_pNext ? m_pNext->FinishFades() : RoundLogicHooks::FinishFades(); }
    void ResetScoreKeeper() override { m_pNext ? m_pNext->ResetScoreKeeper() : RoundLogicHooks::ResetScoreKeeper(); }
    void ScoreKeeperStep() override { m_pNext ? m_pNext->ScoreKeeperStep() : RoundLogicHooks::ScoreKeeperStep(); }
    void SetRoundOver() override { m_pNext ? m_pNext->SetRoundOver() : RoundLogicHooks::SetRoundOver(); }
    void SetScoreWinner(bool bWinner) override
    {
        m_pNext ? m_pNext->SetScoreWinner(bWinner) : RoundLogicHooks::SetScoreWinner(bWinner);
    }
    void StartFanfare() override { m_pNext ? m_pNext->StartFanfare() : RoundLogicHooks::StartFanfare(); }
    void FanfareStep() override { m_pNext ? m_pNext->FanfareStep() : RoundLogicHooks::FanfareStep(); }
    void StopFanfare() override { m_pNext ? m_pNext->StopFanfare() : RoundLogicHooks::StopFanfare(); }
    void CleanUpFanfare() override { m_pNext ? m_pNext->CleanUpFanfare() : RoundLogicHooks::CleanUpFanfare(); }
    // Hooks that keep a tally should take over the Tally calls, from here to TallyStoreResults, as
    // a group. Overriding a few leaves the others to the hooks behind, which never hear of the
    // calls caught in front of them.
    void TallyRoundBegins() override { m_pNext ? m_pNext->TallyRoundBegins() : RoundLogicHooks::TallyRoundBegins(); }
    void TallyRoundStartTime() override
    {
        m_pNext ? m_pNext->TallyRoundStartTime() : RoundLogicHooks::TallyRoundStartTime();
    }
    void TallyRoundWinner(uint32_t uAlliance) override
    {
        m_pNext ? m_pNext->TallyRoundWinner(uAlliance) : RoundLogicHooks::TallyRoundWinner(uAlliance);
    }
    void TallyCloseRound() override { m_pNext ? m_pNext->TallyCloseRound() : RoundLogicHooks::TallyCloseRound(); }
    void TallyFirstCompletion(uint64_t uGamer) override
    {
        m_pNext ? m_pNext->TallyFirstCompletion(uGamer) : RoundLogicHooks::TallyFirstCompletion(uGamer);
    }
    bool TallyIsCredited(uint64_t uGamer) override
    {
        return m_pNext ? m_pNext->TallyIsCredited(uGamer) : RoundLogicHooks::TallyIsCredited(uGamer);
    }
    bool TallyIsFrozen() override { return m_pNext ? m_pNext->TallyIsFrozen() : RoundLogicHooks::TallyIsFrozen(); }
    void TallyStoreResults() override { m_pNext ? m_pNext->TallyStoreResults() : RoundLogicHooks::TallyStoreResults(); }
    void SpeakVictory(uint32_t uAlliance) override
    {
        m_pNext ? m_pNext->SpeakVictory(uAlliance) : RoundLogicHooks::SpeakVictory(uAlliance);
    }
    bool IsAiSimulating() override { return m_pNext ? m_pNext->IsAiSimulating() : RoundLogicHooks::IsAiSimulating(); }
    uint64_t GetGamerBySlot(uint32_t uSlot) override
    {
        return m_pNext ? m_pNext->GetGamerBySlot(uSlot) : RoundLogicHooks::GetGamerBySlot(uSlot);
    }
    void CheckAchievement(uint64_t uGamer, uint32_t uAchievement) override
    {
        m_pNext ? m_pNext->CheckAchievement(uGamer, uAchievement)
                : RoundLogicHooks::CheckAchievement(uGamer, uAchievement);
    }
    bool IsRankedGame() override { return m_pNext ? m_pNext->IsRankedGame() : RoundLogicHooks::IsRankedGame(); }
    bool IsSessionAlive() override { return m_pNext ? m_pNext->IsSessionAlive() : RoundLogicHooks::IsSessionAlive(); }
    uint32_t GetCredits(uint64_t uGamer) override
    {
        return m_pNext ? m_pNext->GetCredits(uGamer) : RoundLogicHooks::GetCredits(uGamer);
    }
    void SetCredits(uint64_t uGamer, uint32_t uCredits) override
    {
        m_pNext ? m_pNext->SetCredits(uGamer, uCredits) : RoundLogicHooks::SetCredits(uGamer, uCredits);
    }
    // Here too the pointer is forwarded as it came. Hooks that answer this should also answer
    // StoreMissionScore, otherwise a score stored further down the chain is not the one looked up
    // here.
    bool FindMissionScore(uint64_t uGamer, uint32_t* puScore) override
    {
        return m_pNext ? m_pNext->FindMissionScore(uGamer, puScore)
                       : RoundLogicHooks::FindMissionScore(uGamer, puScore);
    }
    void StoreMissionScore(uint64_t uGamer, uint32_t uScore) override
    {
        m_pNext ? m_pNext->StoreMissionScore(uGamer, uScore) : RoundLogicHooks::StoreMissionScore(uGamer, uScore);
    }
    bool GetMissionAwards(uint32_t auThreshold[3], uint32_t auCredits[3]) override
    {
        return m_pNext ? m_pNext->GetMissionAwards(auThreshold, auCredits)
                       : RoundLogicHooks::GetMissionAwards(auThreshold, auCredits);
    }
    uint32_t GetRoundScore() override { return m_pNext ? m_pNext->GetRoundScore() : RoundLogicHooks::GetRoundScore(); }
    int32_t GetCriterionIndex(const char* pszCriterion) override
    {
        return m_pNext ? m_pNext->GetCriterionIndex(pszCriterion) : RoundLogicHooks::GetCriterionIndex(pszCriterion);
    }
    // An index means something only to the hooks that gave it out, so GetCriterionIndex and this
    // call should be answered by the same object. The type is signed and a negative index is
    // passed on like any other.
    void CompleteCriterion(uint64_t uGamer, int32_t nCriterion) override
    {
        m_pNext ? m_pNext->CompleteCriterion(uGamer, nCriterion)
                : RoundLogicHooks::CompleteCriterion(uGamer, nCriterion);
    }
    void RequestSave() override { m_pNext ? m_pNext->RequestSave() : RoundLogicHooks::RequestSave(); }
    bool IsSaveIdle() override { return m_pNext ? m_pNext->IsSaveIdle() : RoundLogicHooks::IsSaveIdle(); }
    void EndRoundRendering() override { m_pNext ? m_pNext->EndRoundRendering() : RoundLogicHooks::EndRoundRendering(); }
    // The placer is made from a class id in the round record, so its concrete class can differ
    // from round to round. It arrives as a plain TaskObject, and the hooks that answer have to
    // find out what they were given.
    int32_t GetPlacementState(TaskObject* pPlacer) override
    {
        return m_pNext ? m_pNext->GetPlacementState(pPlacer) : RoundLogicHooks::GetPlacementState(pPlacer);
    }
    void StartPlacement(TaskObject* pPlacer) override
    {
        m_pNext ? m_pNext->StartPlacement(pPlacer) : RoundLogicHooks::StartPlacement(pPlacer);
    }
    void StartTeleportIn(TaskObject* pPlacer) override
    {
        m_pNext ? m_pNext->StartTeleportIn(pPlacer) : RoundLogicHooks::StartTeleportIn(pPlacer);
    }
    int32_t GetTeleportStep(TaskObject* pPlacer) override
    {
        return m_pNext ? m_pNext->GetTeleportStep(pPlacer) : RoundLogicHooks::GetTeleportStep(pPlacer);
    }

protected:
    // Not owned, so it is never deleted here. A subclass may call through it after testing for
    // null, but should leave writing it to Install, since removal puts back whatever this holds.
    RoundLogicHooks* m_pNext = nullptr;
    // Kept apart from m_pNext because a null link does not mean that the object is out of the
    // chain: the first hooks installed have a null link too.
    bool m_bInstalled = false;
};

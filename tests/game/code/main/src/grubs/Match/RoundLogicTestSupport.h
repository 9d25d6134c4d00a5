// The round logic's tests: a recording fake of every neighbour the round
// calls (the polled questions answer from fields and are not recorded),
// and a round of two teams under a task tree that steps it as the game
// does.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "grubs/Match/RoundLogicHooks.h"

// Turns the calls the round makes into text entries in one shared log, so a test can drive the
// round and then check which calls came, how often and in what order. Commands append an entry
// made of a name and usually their arguments, while questions read public fields that a test sets
// beforehand and may change between steps. The two sides are almost separate: a command leaves the
// answers as they are, except that setting credits changes what is read back later. Two of the
// questions count down as they are asked, so the number of polls matters to them.
class RecordingRoundHooks : public RoundLogicHooks
{
public:
    // Entries stay in call order. Has and Count ignore that order, so a check on sequence has to
    // look at the positions in this vector.
    std::vector<std::string> m_Log;
    void Rec(const std::string& s) { m_Log.push_back(s); }
    // Whether the log holds the entry.
    bool Has(const std::string& s) const
    {
        // The whole entry must match, arguments included: "LoadThemeResources" does not find
        // "LoadThemeResources 1".
        for (const std::string& r : m_Log)
            if (r == s)
                return true;
        return false;
    }
    size_t Count(const std::string& s) const
    {
        size_t n = 0;
        for (const std::string& r : m_Log)
            n += r == s ? 1 : 0;
        return n;
    }

    // Answers.
    uint32_t m_uScreenOpenUpdates = 0;
    // Stays as set: no recorded call, such as BuildLandscape or DestroyLandscape, changes these
    // flags, so a test must flip them itself.
    bool m_bBackedOut = false;
    bool m_bThemeOk = true;
    bool m_bHasLandscape = true;
    int32_t m_nPlacementState = 3;
    int32_t m_nTeleportStep = 9;
    bool m_bSessionAlive = true;
    bool m_bRanked = false;
    // Indexed by slot; 0 is also the answer for a slot outside the array.
    uint64_t m_auGamers[4] = {0, 0, 0, 0};
    // Credits by gamer code.
    std::map<uint64_t, uint32_t> m_auCredits;
    bool m_bMissionAwards = false;
    uint32_t m_auThreshold[3] = {};
    uint32_t m_auAwardCredits[3] = {};
    bool m_bHasOldScore = false;
    uint32_t m_uOldScore = 0;
    uint32_t m_uRoundScore = 0;
    bool m_bLiveGrub = false;
    // Number of polls for which the save still reports busy; 0 means idle from the first poll.
    uint32_t m_uSaveBusyUpdates = 0;

// The entry is the method's own name, made by the preprocessor, so renaming a hook also changes
// the text that tests must look for. Because of override, a name that does not match a virtual
// method without parameters in the base fails to compile.
#define REC0(Name)                                                                                                     \
    void Name() override { Rec(#Name); }
    REC0(LoadingFadeToBlack)
    REC0(LoadingFadeFromBlack)
    REC0(LoadingShow)
    REC0(LoadingRelease)
    REC0(LockUi)
    REC0(ReleaseUi)
    REC0(EnableGameChannels)
    REC0(LoadThemePreview)
    REC0(UnloadThemePreview)
    REC0(UnloadThemeResources)
    REC0(LoadPreviewTextures)
    REC0(LoadPhysicsDescriptors)
    REC0(OpenGeneratorScreen)
    REC0(ResetGeneratorStage)
    REC0(BuildFiringRange)
    REC0(BuildLandscape)
    REC0(RebuildLandscape3D)
    REC0(KeepStartOfPlayLand)
    REC0(DestroyLandscape)
    REC0(StartBackground)
    REC0(NotifyRoundReady)
    REC0(NotifyRoundIntro)
    REC0(StopLoadingTime)
    REC0(StopLoadingSound)
    REC0(SetUpGuiInput)
    REC0(ClearGuiInput)
    REC0(InitPauseMenu)
    REC0(ClosePauseMenu)
    REC0(ClosePauseMenuDialogs)
    REC0(PauseMenuRoundEnd)
    REC0(CreateTimeProxy)
    REC0(GiveWeaponPanel)
    REC0(RemoveTimeProxy)
    REC0(RefreshGrubTracker)
    REC0(HideHud)
    REC0(ResetFrontEndBackground)
    REC0(DropPayloadCaches)
    REC0(ClearTweakCache)
    REC0(ClearWatcherCache)
    REC0(PrepareAi)
    REC0(RefreshAiInfluence)
    REC0(EndAi)
    REC0(SettlePayloads)
    REC0(FinishPayloads)
    REC0(SetRenderCamera)
    REC0(StopAllScenes)
    REC0(FinishFades)
    REC0(ResetScoreKeeper)
    REC0(SetRoundOver)
    REC0(StartFanfare)
    REC0(StopFanfare)
    REC0(CleanUpFanfare)
    REC0(TallyRoundBegins)
    REC0(TallyRoundStartTime)
    REC0(TallyCloseRound)
    REC0(TallyStoreResults)
    REC0(RequestSave)
    REC0(EndRoundRendering)
#undef REC0

    bool LoadThemeResources(uint32_t uStage) override
    {
        // Recorded before the answer is given, so a load that reports failure still appears in the
        // log.
        Rec("LoadThemeResources " + std::to_string(uStage));
        return m_bThemeOk;
    }
    // The flag picks the entry's name, so a search for "LoadLandscapeTextures" misses a call made
    // with true.
    void LoadLandscapeTextures(bool bForts) override { Rec(bForts ? "LoadFortTextures" : "LoadLandscapeTextures"); }
    // The name is appended to a std::string, so it must not be null; the same holds for the other
    // hooks that log a name.
    void LoadBundle(const char* psz) override { Rec(std::string("LoadBundle ") + psz); }
    void UnloadBundle(const char* psz) override { Rec(std::string("UnloadBundle ") + psz); }
    void SetSmokeInGame(bool b) override { Rec(b ? "SmokeInGame" : "SmokeFrontEnd"); }
    bool IsGeneratorScreenOpen() override
    {
        // Each poll uses up one update: with the field at 2 the answers are true, true, then false
        // from there on. The test for zero comes first, which keeps the unsigned counter from
        // wrapping.
        if (m_uScreenOpenUpdates == 0)
            return false;
        --m_uScreenOpenUpdates;
        return true;
    }
    bool HasBackedOut() override { return m_bBackedOut; }
    void SetLandVisible(bool b) override { Rec(b ? "LandVisible" : "LandHidden"); }
    bool HasLandscape() override { return m_bHasLandscape; }
    void GetLandscapeSize(float* pfWidth, float* pfHeight) override
    {
        *pfWidth = 1536.0f;
        *pfHeight = 768.0f;
    }
    void PlaceRandomObjects(TaskObject*) override { Rec("PlaceRandomObjects"); }
    void DropRandomObjects(TaskObject*) override { Rec("DropRandomObjects"); }
    void SetWaterVisible(TaskObject*, bool b) override { Rec(b ? "WaterVisible" : "WaterHidden"); }
    void ResumeWater(TaskObject*) override { Rec("ResumeWater"); }
    void ShowBackgroundLayers(bool a, bool b) override
    {
        // Two digits in argument order: true and false give "BackgroundLayers 10".
        Rec(std::string("BackgroundLayers ") + (a ? "1" : "0") + (b ? "1" : "0"));
    }
    void LoadSpeechBank(const char* psz) override { Rec(std::string("LoadSpeechBank ") + psz); }
    void UnloadSpeechBank(const char* psz) override { Rec(std::string("UnloadSpeechBank ") + psz); }
    void LoadAudioGroup(const char* psz) override { Rec(std::string("LoadAudioGroup ") + psz); }
    void UnloadAudioGroup(const char* psz) override { Rec(std::string("UnloadAudioGroup ") + psz); }
    bool LoadTeamResource(const char* pszFolder, const char* pszName) override
    {
        // Only the name is logged; the folder is left out, so a test cannot check it here.
        Rec(std::string("LoadTeamResource ") + pszName);
        return true;
    }
    bool ReleaseTeamResource(const char* pszName) override
    {
        Rec(std::string("ReleaseTeamResource ") + pszName);
        return true;
    }
    void SetPauseMenuLock(int32_t n) override { Rec("PauseMenuLock " + std::to_string(n)); }
    // A plus sign marks a positive change: adding 1 gives "PauseMenuLock +1", while setting 1
    // gives "PauseMenuLock 1". Negative numbers and zero read the same from both methods.
    void AddPauseMenuLock(int32_t n) override { Rec("PauseMenuLock " + std::string(n > 0 ? "+" : "") + std::to_string(n)); }
    void SetRestartAvailable(bool b) override { Rec(b ? "RestartAvailable" : "RestartUnavailable"); }
    void SetUpGrubStats(TaskObject*) override { Rec("SetUpGrubStats"); }
    // Only the zoom is logged, not the position.
    void PlaceStartCamera(float x, float y, uint32_t uZoom) override { Rec("PlaceStartCamera " + std::to_string(uZoom)); }
    int32_t RequestIntroCamera() override
    {
        Rec("RequestIntroCamera");
        // The three camera requests return different numbers, 3, 5 and 6, so a later
        // "WithdrawCameraRequest 5" can be told apart as the winner zoom.
        return 3;
    }
    // Finished at the first poll, whichever request is asked about, so the intro never holds a
    // test up.
    bool IsIntroFinished(int32_t) override { return true; }
    int32_t RequestWinnerZoom() override
    {
        Rec("RequestWinnerZoom");
        return 5;
    }
    int32_t RequestWinnerCamera() override
    {
        Rec("RequestWinnerCamera");
        return 6;
    }
    void SetCameraTarget(int32_t n, const float*) override { Rec("SetCameraTarget " + std::to_string(n)); }
    void WithdrawCameraRequest(int32_t n) override { Rec("WithdrawCameraRequest " + std::to_string(n)); }
    bool FindLiveGrub(uint32_t, float afPosition[3]) override
    {
        // Only the first coordinate is written, and it is written even when the answer is false;
        // the other two keep the caller's values.
        afPosition[0] = 100.0f;
        return m_bLiveGrub;
    }
    void PlayCutscene(const char* psz) override { Rec(std::string("PlayCutscene ") + psz); }
    bool IsScenePlaying(const char*) override { return false; }
    void SetCameraValue(uint32_t u) override { Rec("CameraValue " + std::to_string(u)); }
    void SetScoreWinner(bool b) override { Rec(b ? "ScoreWinner" : "ScoreNoWinner"); }
    void TallyRoundWinner(uint32_t u) override { Rec("TallyRoundWinner " + std::to_string(u)); }
    void TallyFirstCompletion(uint64_t u) override { Rec("TallyFirstCompletion " + std::to_string(u)); }
    void SpeakVictory(uint32_t u) override { Rec("SpeakVictory " + std::to_string(u)); }
    uint64_t GetGamerBySlot(uint32_t u) override { return u < 4 ? m_auGamers[u] : 0; }
    void CheckAchievement(uint64_t g, uint32_t a) override
    {
        Rec("CheckAchievement " + std::to_string(g) + " " + std::to_string(a));
    }
    bool IsRankedGame() override { return m_bRanked; }
    bool IsSessionAlive() override { return m_bSessionAlive; }
    uint32_t GetCredits(uint64_t g) override
    {
        // Looks up with find because operator[] would add an entry for an unknown gamer; such a
        // gamer has 0 credits.
        const auto it = m_auCredits.find(g);
        return it == m_auCredits.end() ? 0 : it->second;
    }
    void SetCredits(uint64_t g, uint32_t c) override
    {
        Rec("SetCredits " + std::to_string(g) + " " + std::to_string(c));
        // Kept so that a later GetCredits sees it: with 100 stored, a round that reads, adds 50
        // and sets logs 150 and reads 150 next time.
        m_auCredits[g] = c;
    }
    bool FindMissionScore(uint64_t, uint32_t* puScore) override
    {
        *puScore = m_uOldScore;
        // The score is filled in either way; this flag alone says whether it counts.
        // StoreMissionScore only logs, so a stored score does not come back here.
        return m_bHasOldScore;
    }
    void StoreMissionScore(uint64_t g, uint32_t s) override
    {
        Rec("StoreMissionScore " + std::to_string(g) + " " + std::to_string(s));
    }
    bool GetMissionAwards(uint32_t auThreshold[3], uint32_t auCredits[3]) override
    {
        // Both arrays are copied even when the answer is false, and each must have room for three
        // values.
        for (int i = 0; i < 3; ++i)
        {
            auThreshold[i] = m_auThreshold[i];
            auCredits[i] = m_auAwardCredits[i];
        }
        return m_bMissionAwards;
    }
    uint32_t GetRoundScore() override { return m_uRoundScore; }
    void CompleteCriterion(uint64_t g, int32_t n) override
    {
        Rec("CompleteCriterion " + std::to_string(g) + " " + std::to_string(n));
    }
    bool IsSaveIdle() override
    {
        // Counts down like IsGeneratorScreenOpen but with the answer reversed: a field of 2 gives
        // false, false, then true.
        if (m_uSaveBusyUpdates == 0)
            return true;
        --m_uSaveBusyUpdates;
        return false;
    }
    // StartPlacement and StartTeleportIn do not move these two answers; a test that needs progress
    // changes the fields between steps.
    int32_t GetPlacementState(TaskObject*) override { return m_nPlacementState; }
    void StartPlacement(TaskObject*) override { Rec("StartPlacement"); }
    void StartTeleportIn(TaskObject*) override { Rec("StartTeleportIn"); }
    int32_t GetTeleportStep(TaskObject*) override { return m_nTeleportStep; }
};

// The round's set-up: the landscape states 1 to 9, the creation of every
// entity of the round in state 10 and the teams' graphical resources.
#include "grubs/Director/StoryHelper.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/RoundLogic.h"
#include "grubs/Match/RoundLogicHooks.h"
#include "grubs/Stats/BaseMatchStats.h"
#include "grubs/Stats/BaseRoundStats.h"
#include "grubs/framework/TaskMan.h"
#include "particles/XPfxEmitter.h"
#include "script/Script.h"
#include "xapp/TaskManager.h"
#include "xbase/StandardWrappers.h"
#include "xbase/XDebug.h"

namespace
{
// Takes a round from no land to a full set of entities, one state at a time: an Update_ method
// does its share and names the next state with SetMain, or returns early to be run again. With the
// generator the path leads through its screen, without it the land is built directly, and both
// meet in Update_LoadTheme. Entities become children of the round in a fixed order, while loading,
// water, menus and cameras are reached through the hooks. m_pWater and m_pLandObjects are made
// early and used again by later states.
RoundLogicHooks& Hooks() { return GetRoundLogicHooks(); }
const char* const kGuiBackMain = "bundles:/GuiBackMain.bdl";
const char* const kContingency = "Fendle/Narrator/Contingency";

// Asked anew in several states, so the answer must not change during the set-up. A change after
// Update_PrepareLand would unload a bundle and preview that were never loaded, or leave loaded
// ones behind.
bool UsesGenerator() { return MatchSpec::GetCurrentRoundChooseLandscape(); }

uint32_t CurrentRound()
{
    const int32_t nRound = MatchSpec::GetCurrentRoundIndex();
    // Keeps a negative index from turning into a huge unsigned number: -1 gives 0, 3 gives 3.
    return nRound < 0 ? 0u : static_cast<uint32_t>(nRound);
}
} // namespace

// The classes of state 10 in their order; the three class ids of the round
// record stand between them under their field names.
const char* const BaseRoundLogic::kCreationOrder[] = {
    "DirectorService",      "BaseRoundStats",       "ActivityMan",         "Postmaster",          "PhysicsMan",
    "AIMan",                "AIInfluenceMap",       "BackgroundMan",       "ExplosionMan",        "SoundInteractionBot",
    "ExitPointMan",         "GadgetMan",            "TeamLogic",           "GrubStats",           "TurnEnderClass",
    "TurnLogicClass",       "GrubMan",              "GrubGroupMan",        "CrateCollectionBot",  "CrateDestructionBot",
    "CrateInteractionBot",  "BarrelDestructionBot", "GadgetInteractionBot", "PayloadMan",         "EffectsMan",
    "FlameMan",             "StatsMan",             "SceneryMan",          "GirderMan",           "SoundMan",
    "GrubPlacerClass",      "CameraMan",            "HudMan"};
// Bytes of the table over bytes of one pointer, 33 at present. Update_WaitInit1 does not read the
// table, so a change of order there has to be repeated in it by hand. A round without computer
// teams creates fewer, as AIMan and AIInfluenceMap are left out.
const uint32_t BaseRoundLogic::kCreationCount = sizeof(kCreationOrder) / sizeof(kCreationOrder[0]);

void BaseRoundLogic::SetLandVisibility(bool bVisible)
{
    Hooks().SetLandVisible(bVisible);
    Hooks().SetWaterVisible(m_pWater, bVisible);
}

void BaseRoundLogic::Update_PrepareLand()
{
    RoundLogicHooks& rHooks = Hooks();
    if (UsesGenerator())
    {
        rHooks.LoadThemePreview();
        rHooks.LoadBundle(kGuiBackMain);
    }
    m_pWater = CreateChild("DynamicWaterPC");
    // Hidden from the start because there is no land yet; SetLandVisibility shows it later
    // together with the land.
    rHooks.SetWaterVisible(m_pWater, false);
    SetMain(kUpdateMain_CreateKnockOut);
}

void BaseRoundLogic::Update_CreateKnockOut()
{
    CreateChild("KnockOutHelper");
    if (UsesGenerator())
    {
        SetMain(kUpdateMain_OpenGenerator);
        return;
    }
    // The generator path creates this child in Update_OpenGenerator instead, so m_pLandObjects is
    // set on both paths before Update_WaitLand uses it.
    m_pLandObjects = CreateChild("RandomLandObjectMan");
    SetMain(kUpdateMain_WaitLand);
}

void BaseRoundLogic::Update_OpenGenerator()
{
    RoundLogicHooks& rHooks = Hooks();
    rHooks.OpenGeneratorScreen();
    rHooks.ReleaseUi();
    // Records that the lock was given up. Update_WaitLand sets it back to 1 when it locks again,
    // but not when the player backed out, so Abandon then runs with 0.
    m_bHoldsUiLock = 0;
    rHooks.LoadPreviewTextures();
    m_pLandObjects = CreateChild("RandomLandObjectMan");
    SetMain(kUpdateMain_WaitLand);
    StartPrePhase(2);
}

void BaseRoundLogic::Update_WaitLand()
{
    RoundLogicHooks& rHooks = Hooks();
    if (!UsesGenerator())
    {
        rHooks.LoadingUpdate();
        if (rHooks.IsFiringRange())
            rHooks.BuildFiringRange();
        else
            rHooks.BuildLandscape();
        rHooks.LoadingUpdate();
        SetMain(kUpdateMain_LoadTheme);
        return;
    }
    const uint32_t uStage = rHooks.GetGeneratorStage();
    // Runs in each pass while the screen is open, so the land comes and goes with the generator:
    // stage 0 with idle water shows it, stage 5 or busy water hides it.
    SetLandVisibility(!rHooks.IsWaterBusy(m_pWater) && (uStage == 0 || uStage == 9));
    if (rHooks.IsGeneratorScreenOpen())
        return;
    // From here on the code runs once, in the pass that finds the screen closed. The land shown by
    // the line above is hidden again and stays so until Update_WaitLand5.
    SetLandVisibility(false);
    QorPrintf(" ************  After land vis \n");
    QorPrintf(" ************  Screen gone  \n");
    rHooks.UnloadBundle(kGuiBackMain);
    QorPrintf(" ************  After Unload  \n");
    rHooks.PlaceRandomObjects(m_pLandObjects);
    rHooks.UnloadThemePreview();
    QorPrintf(" ************  After Unload  Preview \n");
    // Tested only after the bundle and the preview are unloaded, so neither is left behind when
    // the round is abandoned.
    if (rHooks.HasBackedOut())
    {
        Abandon(true);
        return;
    }
    rHooks.LockUi();
    m_bHoldsUiLock = 1;
    SetMain(kUpdateMain_LoadTheme);
    StartPrePhase(0);
}

void BaseRoundLogic::Update_LoadTheme()
{
    RoundLogicHooks& rHooks = Hooks();
    // On failure the ender is set to abort before the round is told that it is ending, and
    // m_bThemeLoaded is not set because that line is never reached.
    if (!rHooks.LoadThemeResources(11))
    {
        SetRoundEnder(BaseFlowEnder::kSignal_Abort);
        Signal(kSignal_Ending);
        SetMain(kUpdateMain_TearDown);
        return;
    }
    m_bThemeLoaded = 1;
    rHooks.LoadLandscapeTextures(MatchSpec::GetActiveRoundReduz());
    rHooks.SetSmokeInGame(true);
    rHooks.LoadingUpdate();
    SetMain(kUpdateMain_WaitWater);
}

void BaseRoundLogic::Update_WaitLand5()
{
    RoundLogicHooks& rHooks = Hooks();
    rHooks.LoadingUpdate();
    const uint32_t uStage = rHooks.GetGeneratorStage();
    if (rHooks.IsWaterBusy(m_pWater) || (uStage != 0 && uStage != 9))
        return;
    QorPrintf(" ****   Update_WaitLand5   SetLandVisibility   true \n");
    // With the generator the objects were placed in Update_WaitLand when the screen closed;
    // without this test they would be placed a second time.
    if (!UsesGenerator())
        rHooks.PlaceRandomObjects(m_pLandObjects);
    SetLandVisibility(true);
    rHooks.RebuildLandscape3D();
    SetMain(kUpdateMain_Settle1);
}

// Does all its creation in one call, in the numbered steps. Later steps use what earlier ones
// made, as the turn logic does with the turn ender, so moving a step means checking what it
// depends on.
void BaseRoundLogic::Update_WaitInit1()
{
    RoundLogicHooks& rHooks = Hooks();
    TaskMan* pTaskMan = TaskMan::GetInstance();
    // 1, 2: the round's GUI input and the pause menu, locked.
    rHooks.SetUpGuiInput();
    rHooks.InitPauseMenu();
    rHooks.SetPauseMenuLock(1);
    rHooks.SetRestartAvailable(true);
    // 3 to 5: the director, the round statistics with the landscape's size.
    CreateChild("DirectorService");
    // The cast gives null when no child was made and also when it is of another class, hence the
    // tests of m_pRoundStats before it is used.
    m_pRoundStats = dynamic_cast<BaseRoundStats*>(CreateChild("BaseRoundStats"));
    if (m_pRoundStats)
    {
        float fWidth = 0.0f, fHeight = 0.0f;
        rHooks.GetLandscapeSize(&fWidth, &fHeight);
        m_pRoundStats->SetLandscapeSize(fWidth, fHeight);
    }
    // 6: the round's logic random stream.
    QOR_CHECK(TaskManager::GetUpdateType() == kUpdateTypeLogical, "TaskManager::GetUpdateType() & g_uLogicalMask");
    // An entity that draws logic random numbers while it is being created has to come after this
    // line, or the same seed would not give the same round.
    QorSeedLogicRand(MatchSpec::GetCurrentRoundLogicSeed());
    // The particles' streams from the round's seed too: they never touch
    // the simulation, but a round played again (a replay, a scripted run)
    // then draws its blasts, smoke and sparks as it did, not as the
    // millisecond clock had them.
    XPfxSeedRandom(MatchSpec::GetCurrentRoundLogicSeed());
    // 7: the round story, "Round 1" under the match story.
    if (StoryHelper* pHelper = StoryHelper::GetInstance())
    {
        const BaseMatchStats* pMatchStats = BaseMatchStats::GetInstance();
        // Without match statistics the parent id is ~0u. The new id is either handed to the round
        // statistics or released at once, so it is not left without a holder.
        const uint32_t uRoundStory = pHelper->AddWords(pMatchStats ? pMatchStats->GetMatchStoryId() : ~0u, "Round 1");
        if (m_pRoundStats)
            m_pRoundStats->SetRoundStoryId(uRoundStory);
        else
            pHelper->Release(uRoundStory);
    }
    // 8: the round scripts, started once the grubs are placed.
    const uint32_t uRound = CurrentRound();
    for (uint32_t i = 0; i < MatchSpec::GetRoundNumScripts(uRound); ++i)
        QOR_CHECK(XSUCCEEDED(Script::Load(MatchSpec::GetRoundScript(uRound, i))), "XSUCCEEDED(Result)");
    // 9 to 11.
    CreateChild("ActivityMan");
    CreateChild("Postmaster");
    CreateChild("PhysicsMan");
    rHooks.LoadPhysicsDescriptors();
    rHooks.ClearTweakCache();
    // 12: the computer player, only for a match with computer teams.
    bool bCpu = false;
    for (uint32_t t = 0; t < MatchSpec::GetNumTeams(); ++t)
        bCpu = bCpu || MatchSpec::IsTeamCpu(t);
    // The flag stops a second AIMan if one was already made, and is set only when creation
    // succeeded, so PrepareAi never runs without one.
    if (bCpu && !m_bAiCreated)
    {
        m_bAiCreated = CreateChild("AIMan") != nullptr ? 1 : 0;
        if (m_bAiCreated)
            rHooks.PrepareAi();
        CreateChild("AIInfluenceMap");
    }
    // 13: the water follows every child made so far.
    if (m_pWater && pTaskMan)
        pTaskMan->MoveChildToEnd(this, m_pWater);
    // The water was created back in Update_PrepareLand, ahead of the children made here, which is
    // why it is moved before it resumes. Children created below this line come after it.
    rHooks.ResumeWater(m_pWater);
    // 14 to 19.
    CreateChild("BackgroundMan");
    CreateChild("ExplosionMan");
    CreateChild("SoundInteractionBot");
    LoadTeamResources();
    // The flag keeps the banks from being loaded twice and records that they are loaded.
    if (!m_bSpeechBanksLoaded)
    {
        for (uint32_t t = 0; t < MatchSpec::GetNumTeams(); ++t)
            rHooks.LoadSpeechBank(MatchSpec::GetTeamSpeechBank(t));
        m_bSpeechBanksLoaded = 1;
    }
    const XString Narration = MatchSpec::GetCurrentRoundNarrationBank();
    // An empty name means a round without narration. The contingency group is then skipped as
    // well, and m_bNarrationLoaded is not set.
    if (!Narration.IsEmpty())
    {
        rHooks.LoadAudioGroup(Narration);
        rHooks.LoadAudioGroup(kContingency);
        m_bNarrationLoaded = 1;
    }
    rHooks.LoadThemeResources(4);
    rHooks.ClearWatcherCache();
    // 20.
    CreateChild("ExitPointMan");
    CreateChild("GadgetMan");
    CreateChild("TeamLogic");
    TaskObject* pGrubStats = CreateChild("GrubStats");
    if (pGrubStats)
        rHooks.SetUpGrubStats(pGrubStats);
    // 21, 22: the turn ender and the turn logic by the round's class ids.
    m_Created.push_back("TurnEnderClass");
    // The class comes from an id in the round record, so m_Created gets the field name by hand,
    // the same name that kCreationOrder uses.
    m_FlowEnder = CreateFlowChild(this, MatchSpec::GetCurrentRoundTurnEnderClass(), &BaseFlowEnder::c_class,
                                  "m_FlowEnder->GetClass()->IsKindOf(XRUNTIME_CLASS(BaseFlowEnder))");
    m_Created.push_back("TurnLogicClass");
    m_FlowLogic = CreateFlowChild(this, MatchSpec::GetCurrentRoundTurnLogicClass(), &BaseTurnLogic::c_class,
                                  "m_FlowLogic->GetClass()->IsKindOf(XRUNTIME_CLASS(BaseTurnLogic))");
    // Start takes the ender, so the ender has to be created before the logic. Without a turn logic
    // the start is skipped.
    if (BaseFlowLogic* pTurn = GetTurnLogic())
        pTurn->Start(m_FlowEnder.Get());
    // 23.
    for (const char* pszClass :
         {"GrubMan", "GrubGroupMan", "CrateCollectionBot", "CrateDestructionBot", "CrateInteractionBot", "BarrelDestructionBot",
          "GadgetInteractionBot", "PayloadMan", "EffectsMan", "FlameMan", "StatsMan", "SceneryMan", "GirderMan", "SoundMan"})
        CreateChild(pszClass);
    // 24, 25: the random objects dropped, the grubs placed.
    rHooks.DropRandomObjects(m_pLandObjects);
    m_Created.push_back("GrubPlacerClass");
    m_Placer = CreateFlowChild(this, MatchSpec::GetCurrentRoundGrubPlacerClass(), nullptr, "");
    // This only begins the placing, after the random objects have been dropped; the state set at
    // the end waits for it.
    rHooks.StartPlacement(m_Placer.Get());
    // 26, 27: the cameras.
    if (!HasIntroCamera())
    {
        const MatchPosition& rPos = MatchSpec::GetCurrentRoundCameraStartPosition();
        rHooks.PlaceStartCamera(rPos.x, rPos.y, MatchSpec::GetCurrentRoundCameraStartZoom());
    }
    if (CreateChild("CameraMan"))
        rHooks.SetRenderCamera();
    // The request follows CameraMan's creation, and its number is kept for later calls. Rounds
    // with an intro camera skip the start position above.
    if (HasIntroCamera())
        m_Ld.m_IntroCamReqId = rHooks.RequestIntroCamera();
    // 28, 29: the HUD, then land, water and background shown.
    CreateChild("HudMan");
    rHooks.CreateTimeProxy();
    rHooks.GiveWeaponPanel();
    QorPrintf(" ****   Update_WaitInit1   SetLandVisibility   true \n");
    SetLandVisibility(true);
    rHooks.ShowBackgroundLayers(true, true);
    SetMain(kUpdateMain_WaitPlacement);
}

// The teams' resources: each team's gravestone and its grubs' attachments
// (as many grubs as the team has in the first round), loaded and released
// by the same walk.
namespace
{
// Calls visit with folder and name for each resource that is set. A team with a gravestone, two
// attachments and 3 grubs gives 1 + 3 * 2 = 7 calls. The names are worked out from MatchSpec on
// each walk, so the teams must not change between loading and releasing.
template <class Visit>
void WalkTeamResources(Visit visit)
{
    for (uint32_t t = 0; t < MatchSpec::GetNumTeams(); ++t)
    {
        const XString Gravestone = MatchSpec::GetTeamGravestone(t);
        if (!Gravestone.IsEmpty())
            visit("gravestones:/", Gravestone);
        // Round 0 is asked only if there is a round; otherwise the count is 0 and just the
        // gravestone is visited.
        const uint32_t uGrubs = MatchSpec::GetNumRounds() ? MatchSpec::GetRoundTeamNumGrubs(0, t) : 0;
        const XString aAttachments[4] = {MatchSpec::GetTeamHeadAttachment(t), MatchSpec::GetTeamEyesAttachment(t),
                                         MatchSpec::GetTeamMouthAttachment(t), MatchSpec::GetTeamTrinket(t)};
        for (uint32_t g = 0; g < uGrubs; ++g)
        {
            const XString Class = MatchSpec::GetTeamGrubClass(t, g);
            for (const XString& rAttachment : aAttachments)
                if (!rAttachment.IsEmpty())
                {
                    // Works on a copy, as the next grub needs the bare attachment name again.
                    // "Hat" and class "A" give "HatA", with no separator. Two grubs of one class
                    // repeat the name, in both walks alike.
                    XString Name = rAttachment;
                    Name += Class;
                    visit("attachments:/", Name);
                }
        }
    }
}
} // namespace

void BaseRoundLogic::LoadTeamResources()
{
    // Set before the walk, so a later release covers all the names even if some of them failed to
    // load.
    m_bTeamResourcesLoaded = 1;
    WalkTeamResources([](const char* pszFolder, const XString& rName) {
        QOR_CHECK(Hooks().LoadTeamResource(pszFolder, rName), "XSUCCEEDED(hRes)");
    });
}

void BaseRoundLogic::ReleaseTeamResources()
{
    if (!m_bTeamResourcesLoaded)
        return;
    // Cleared first, so a second call returns at once and nothing is released twice.
    m_bTeamResourcesLoaded = 0;
    WalkTeamResources([](const char*, const XString& rName) {
        QOR_CHECK(Hooks().ReleaseTeamResource(rName), "XSUCCEEDED(hRes)");
    });
}

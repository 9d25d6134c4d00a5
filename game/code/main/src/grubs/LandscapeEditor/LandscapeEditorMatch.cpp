// The editor's own match: no teams, no alliances and one ordinary round
// whose rules are all neutral and whose landscape is the one being edited.
// The landscape, water, physics and camera services build what they show
// from the live round, so the editor writes one like any other game mode,
// opens its round and copies the round into the live round; a new random
// landscape or a load opens the same round again with the new settings.
#include "grubs/Landscape3D/Landscape3D.h"
#include "grubs/Landscape3D/LandscapeMan.h"
#include "grubs/Landscape3D/RandomLandscape.h"
#include "grubs/LandscapeEditor/LandscapeEditor.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/SchemeValueMapping.h"
#include "landscape/BaseLandscape.h"
#include "xbase/XDebug.h"

namespace
{
// The start camera of the editor's round: the landscape's centre at the
// middle distance.
constexpr float kStartCameraX = 384.0f;
// Together with the x value this is the point that BuildMatchSpec stores as the round's start
// position.
constexpr float kStartCameraY = 192.0f;
// The water's rise rate when the scheme maps are not built (their
// "normal" entry).
constexpr float kNormalWaterRiseRate = 10.0f;

// Falls back to the constant in two cases: the scheme maps are not initialised, or they are but
// hand out no water map.
float NormalWaterRiseRate()
{
    const ValueMap<float>* pMap =
        SchemeValueMapping::IsInitialised() ? SchemeValueMapping::GetWaterRiseRateMapping() : nullptr;
    return pMap ? pMap->GetValue("normal") : kNormalWaterRiseRate;
}

// Sets the live round's object counts to zero for OpenEditorRound, which starts with nothing
// placed. ApplyEditorDataToRound does not come through here: it clears only the teams and leaves
// the rest to the user landscape data.
void ClearLivePlacedObjects()
{
    MatchSpec::SetActiveRoundNumTeams(0);
    MatchSpec::SetActiveRoundNumMines(0);
    MatchSpec::SetActiveRoundNumBarrels(0);
    MatchSpec::SetActiveRoundNumMagnets(0);
    MatchSpec::SetActiveRoundNumSentryGuns(0);
    MatchSpec::SetActiveRoundNumPlugHoles(0);
    MatchSpec::SetActiveRoundNumPhysicsObjects(0);
    MatchSpec::SetActiveRoundNumPhysicsObjectRotations(0);
    MatchSpec::SetActiveRoundNumPhysicsObjectMeshIndices(0);
}

// Last step of both ways to open the round. Whatever belongs in the live round has to be written
// before it, while the state is still Round_Open or Round_Sync.
void LockEditorRound()
{
    const MatchSpec::eState s = MatchSpec::GetState();
    QOR_CHECK(s == MatchSpec::kState_Round_Open || s == MatchSpec::kState_Round_Sync,
              "(g_State == kState_Round_Open) || (g_State == kState_Round_Sync)");
    MatchSpec::SetState(MatchSpec::kState_Round_Lock);
}
} // namespace

// Writes the whole match description in one pass. It must start from the dead state, opens the
// match, fills in the match and its round 0, and ends with the match locked, after which
// OpenEditorRound can open the round.
void LandscapeEditor::BuildMatchSpec()
{
    using namespace MatchSpec;
    QOR_CHECK(GetState() == kState_Dead, "g_State == kState_Dead");
    // Stands before the first round, whose index is 0.
    g_Ms.m_CurrentRound = -1;
    MatchHeaderSpec& h = g_Ms.m_Match;
    // The array gets its size first, because the loop below writes each element by index.
    h.MatchFlags.SetCount(kMaxMatchFlags);
    for (uint32_t i = 0; i < kMaxMatchFlags; ++i)
        h.MatchFlags[i] = 0;
    SetState(kState_Match_Open);

    h.MatchMode = 0;
    SetIsNetworkGame(false);
    SetReplays(false);
    SetRoundsToWin(1);
    SetStockpiling(0);
    SetStoryGrammarFile("");
    SetStoryLexiconFile("");
    SetUnlockCriterion("");
    SetAchievementCriterion("");
    SetCampaignName("");
    SetMissionName("");
    ClearScripts();
    SetMatchLogicClass(GUID{});
    SetMatchEnderClass(GUID{});
    h.IdleScenes = true;
    SetNumTeams(0);
    SetNumAlliances(0);
    // With one round, 0 is the only valid index for the round setters that follow.
    SetNumRounds(1);
    InitRoundEquipment();

    const uint32_t r = 0;
    SetRoundGameType(r, 0);
    SetRoundKind(r, 0);
    SetRoundRoundLogicClass(r, GUID{});
    SetRoundRoundEnderClass(r, GUID{});
    SetRoundTurnLogicClass(r, GUID{});
    SetRoundTurnEnderClass(r, GUID{});
    SetRoundBriefLogicClass(r, GUID{});
    SetRoundRoundEndScreenClass(r, GUID{});
    SetRoundGrubPlacerClass(r, GUID{});
    SetRoundLandscapeMode(r, 0);
    ClearRoundScripts(r);
    SetRoundLogicSeed(r, 0);
    SetRoundChooseLandscape(r, false);
// MATCHSPEC_ROUND_CLEARED expands this once for each field in its list, and a field X becomes the
// call ClearRoundX(r). A field added to that list is therefore cleared here with no change to this
// function, but needs a ClearRound function of its own.
#define QOR_CLEAR_ROUND_FIELD(Type, Field) ClearRound##Field(r);
    MATCHSPEC_ROUND_CLEARED(QOR_CLEAR_ROUND_FIELD)
#undef QOR_CLEAR_ROUND_FIELD
    SetRoundIntroText(r, "");
    SetRoundDefaultCamera(r, false);
    MatchPosition camera;
    camera.x = kStartCameraX;
    camera.y = kStartCameraY;
    SetRoundCameraStartPosition(r, camera);
    SetRoundCameraStartZoomMid(r);
    SetRoundIntroScene(r, "");
    SetRoundAwaitedScene(r, "");
    SetRoundNarrationBank(r, "");
    SetRoundRoundTime(r, 0);
    SetRoundShowRoundTime(r, false);
    SetRoundHotSeatTime(r, 0);
    SetRoundTurnTime(r, 0);
    // The retreat time is kept per piece of equipment, so one call would leave the other entries
    // as they were.
    for (uint32_t e = 0; e < kMaxEquip; ++e)
        SetRoundRetreatTime(r, e, 0);
    SetRoundJetpackFuel(r, 0);
    SetRoundInfiniteJetpackFuel(r, false);
    SetRoundNumRopeSwings(r, 1);
    SetRoundInfiniteRope(r, false);
    SetRoundRestrictedGirders(r, false);
    SetRoundDudMines(r, false);
    SetRoundMineFuse(r, 0);
    SetRoundFallDamage(r, 1.0f);
    SetRoundSuddenDeathHealth(r, false);
    SetRoundSuddenDeathWater(r, false);
    // The rate is set even though rising water is switched off above, so the field holds the
    // normal rate and not zero.
    SetRoundWaterRiseRate(r, NormalWaterRiseRate());
    SetRoundWindEnabled(r, false);
    SetRoundCratesPerTurn(r, 0);
    SetRoundHealthInCrate(r, 0);
    SetRoundWeaponCrateChance(r, 0);
    SetRoundHealthCrateChance(r, 0);
    SetRoundUtilityCrateChance(r, 0);
    SetRoundCoinChance(r, 0);
    SetRoundRestitution(r, 1.0f);
    SetRoundFriction(r, 1.0f);
    SetRoundGravityFactor(r, 1.0f);
    ClearRoundSpareStrings(r);

    // The landscape last, from the editor's settings.
    SetRoundLandSeed(r, m_LandData.GetSeed());
    SetRoundLandTemplate(r, m_LandData.GetLandType());
    // The round stores this as one byte, so only the low 8 bits of the mask variant arrive.
    SetRoundOtherObjects(r, static_cast<uint8_t>(m_LandData.GetMaskVariant()));
    SetRoundThemeHash(r, m_LandData.GetTheme());
    SetRoundLandscapeName(r, "");
    SetRoundReduz(r, m_LandData.GetForts());
    // The numbers run against each other: round flags 1, 2 and 3 take the land data's flags 6, 5
    // and 4. Keep the pairs as they are when touching these lines.
    SetRoundLandFlag1(r, m_LandData.GetLandFlag6());
    SetRoundLandFlag2(r, m_LandData.GetLandFlag5());
    SetRoundLandFlag3(r, m_LandData.GetLandFlag4());
    SetRoundSolidOutsideMap(r, m_LandData.GetSolidOutside());
    SetRoundLandValue(r, 0.0f);
    SetRoundIndestructibleTerrain(r, false);
    SetRoundMines(r, 0);
    SetRoundBarrels(r, 0);
    SetRoundSentryGuns(r, 0);
    SetRoundMagnets(r, 0);
    SetRoundPhysicsObjects(r, 0);
    SetRoundDynamicWater(r, false);

    const eState s = GetState();
    QOR_CHECK(s == kState_Match_Open || s == kState_Match_Sync,
              "(g_State == kState_Match_Open) || (g_State == kState_Match_Sync)");
    SetState(kState_Match_Lock);
}

// Opens the round BuildMatchSpec described, copies its landscape fields into the live round and
// locks it. Only then are the visuals, the construction graphics and the cameras set up, since
// they build on the finished live round.
void LandscapeEditor::OpenEditorRound()
{
    using namespace MatchSpec;
    OpenRound();
    SetActiveRoundLandSeed(GetCurrentRoundLandSeed());
    SetActiveRoundLandTemplate(GetCurrentRoundLandTemplate());
    SetActiveRoundOtherObjects(GetCurrentRoundOtherObjects());
    SetActiveRoundLandscapeName(static_cast<const char*>(GetCurrentRoundLandscapeName()));
    SetActiveRoundThemeHash(GetCurrentRoundThemeHash());
    SetActiveRoundReduz(GetCurrentRoundReduz());
    SetActiveRoundLandFlag1(GetCurrentRoundLandFlag1());
    SetActiveRoundLandFlag2(GetCurrentRoundLandFlag2());
    SetActiveRoundLandFlag3(GetCurrentRoundLandFlag3());
    SetActiveRoundSolidOutsideMap(GetCurrentRoundSolidOutsideMap());
    SetActiveRoundLandValue(GetCurrentRoundLandValue());
    SetActiveRoundIndestructibleTerrain(GetCurrentRoundIndestructibleTerrain());
    SetActiveRoundMines(GetCurrentRoundMines());
    SetActiveRoundBarrels(GetCurrentRoundBarrels());
    SetActiveRoundMagnets(GetCurrentRoundMagnets());
    SetActiveRoundPhysicsObjects(GetCurrentRoundPhysicsObjects());
    SetActiveRoundDynamicWater(GetCurrentRoundDynamicWater());
    // Comes after the copies and before the lock, so the live round is closed with no teams and no
    // placed objects.
    ClearLivePlacedObjects();
    LockEditorRound();

    // The scale, the solid border and the generator's stage are set only while the manager is
    // still inactive. A manager that already runs keeps its settings, and all three are in place
    // before it is made active.
    if (LandscapeMan* pMan = LandscapeMan::GetInstance())
        if (!pMan->IsActive())
        {
            pMan->GetLandscape().SetScale(0.5f);
            pMan->GetLandscape().SetSolidOutside(false);
            if (RandomLandscape* pGen = RandomLandscape::GetInstance())
                pGen->SetStage(RandomLandscape::kStage_Invalid);
            pMan->SetActive(true);
        }
    RecreateLandscapeVisuals();
    CreateConstructionGraphics();
    SetUpCameras();
}

// Opens the round again with the current settings. Seed, template, mask variant and theme come
// from m_LandData, the border from m_Cavern, and the remaining fields are copied from the match's
// round. Unlike OpenEditorRound it leaves the landscape manager, the visuals and the cameras
// alone, so a caller that needs them renewed has to see to that.
void LandscapeEditor::ApplyEditorDataToRound()
{
    using namespace MatchSpec;
    OpenRound();
    SetActiveRoundLandSeed(m_LandData.GetSeed());
    SetActiveRoundLandTemplate(m_LandData.GetLandType());
    SetActiveRoundOtherObjects(static_cast<uint8_t>(m_LandData.GetMaskVariant()));
    SetActiveRoundLandscapeName(static_cast<const char*>(GetCurrentRoundLandscapeName()));
    SetActiveRoundThemeHash(m_LandData.GetTheme());
    SetActiveRoundReduz(GetCurrentRoundReduz());
    SetActiveRoundLandFlag1(GetCurrentRoundLandFlag1());
    SetActiveRoundLandFlag2(GetCurrentRoundLandFlag2());
    SetActiveRoundLandFlag3(GetCurrentRoundLandFlag3());
    // Taken from the menu's switch and not from m_LandData as in BuildMatchSpec, so pressing
    // "Cavern" takes effect when the round is next opened.
    SetActiveRoundSolidOutsideMap(m_Cavern);
    SetActiveRoundLandValue(GetCurrentRoundLandValue());
    SetActiveRoundIndestructibleTerrain(GetCurrentRoundIndestructibleTerrain());
    SetActiveRoundDynamicWater(GetCurrentRoundDynamicWater());
    SetActiveRoundNumTeams(0);
    // Runs after the settings above, so what the user landscape writes to the live round stands,
    // and before the lock, while the round is still open.
    m_UserLandscapeData.ApplyToRound();
    LockEditorRound();
}

void LandscapeEditor::RecreateLandscapeVisuals()
{
    QorPrintf("DestroyLandscape3D()\n");
    // A new visual landscape for the current theme, hidden and not ready
    // until a generation or a restored test copy has drawn it; its distance
    // bands come from the camera.
    if (LandscapeMan* pMan = LandscapeMan::GetInstance())
        pMan->CreateLandscape();
}

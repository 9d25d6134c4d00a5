/*
 * Runs the landscape being edited as a one-round match and brings the editor back afterwards.
 * StartTest writes a new match spec, takes a snapshot of the editor into one static copy, releases
 * the editor's live resources and requests the match. A link in the round logic's hook chain then
 * recognises the round and has BuildFiringRange rebuild the landscape from that copy. When the
 * game settles in the front end again, OnGameState recreates the editor's match spec, and the
 * registered function pointers let the editor restore and free the copy. The copy has to outlive
 * the round, because the global land data points into it.
 */
#include "grubs/LandscapeEditor/LandEditorFiringRange.h"

#include <cstdio>
#include <vector>

#include "grubs/Gadgets/EquipChecks.h"
#include "grubs/Grubs/BaseGrubPlacerLogic.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Landscape3D/LandGen.h"
#include "grubs/Landscape3D/Landscape3D.h"
#include "grubs/Landscape3D/LandscapeMan.h"
#include "grubs/Landscape3D/RandomLandscape.h"
#include "grubs/LandscapeEditor/LandEditorWaterTool.h"
#include "grubs/LandscapeEditor/LandscapeEditor.h"
#include "grubs/LandscapeEditor/LandscapeEditorInternal.h"
#include "grubs/LandscapeEditor/LandscapeEditorUnit.h"
#include "grubs/LandscapeEditor/UserLandscapeFile.h"
#include "grubs/Match/BaseTurnEnder.h"
#include "grubs/Match/FlowEnder.h"
#include "grubs/Match/FlowLogic.h"
#include "grubs/Match/MatchLandRounds.h"
#include "grubs/Match/MatchLogic.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/RoundLogic.h"
#include "grubs/Match/RoundLogicHooksChain.h"
#include "grubs/Match/SchemeValueMapping.h"
#include "grubs/Match/TurnLogic.h"
#include "grubs/PlayerData/SaveGameStable.h"
#include "grubs/PlayerData/UserDataCache.h"
#include "grubs/PlayerData/UserStableData.h"
#include "grubs/World/DynamicWaterMan.h"
#include "grubs/framework/DataSnapshot.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/GameState.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/ThemeMan.h"
#include "landscape/BaseLandscape.h"
#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"
#include "script/ScriptUtils.h"
#include "xapp/QorTaskAppBase.h"
#include "xapp/TaskManager.h"
#include "xbase/Win32Timer.h"
#include "xplatform/Impl/GamerImpl.h"
#include "xbase/XDebug.h"

namespace
{
constexpr uint32_t kRound = 0;
// Team 0 is the player's and teams 1 to 3 are targets; each has an alliance of its own.
constexpr uint32_t kTeams = 4;
// Written as the round's kind by WriteRoundBase and compared by IsFiringRange, so both have to use
// this constant.
constexpr uint32_t kFiringRangeKind = 5;
constexpr uint8_t kRetreatTime = 5;
constexpr uint32_t kGrubHealth = 100;
// A grub the game places itself.
constexpr uint32_t kPlacement_Random = 1;
constexpr uint32_t kPlacement_Teleport = 2;

// The one copy shared by the editor and the range. It is static because the editor's landscape is
// destroyed while the match runs.
LandEditorTestModeLandscape c_TestModeLandscape;

float NormalWaterRiseRate()
{
    // Without initialised mappings the rate falls back to 10.
    const ValueMap<float>* pMap =
        SchemeValueMapping::IsInitialised() ? SchemeValueMapping::GetWaterRiseRateMapping() : nullptr;
    return pMap ? pMap->GetValue("normal") : 10.0f;
}

uint8_t MapValue(const ValueMap<uint8_t>* pMap, int32_t nEntry)
{
    // A missing map or an index outside it gives 0. With four entries, index 3 is read, while 4
    // and -1 both give 0; the sign is tested before the cast to unsigned.
    if (!pMap || !QOR_CHECK(nEntry >= 0 && static_cast<uint32_t>(nEntry) < pMap->GetNumEntries(), "Entry < m_Entries"))
        return 0;
    return pMap->GetValue(static_cast<uint32_t>(nEntry));
}

// Describes a match of one round with four teams in four alliances, no campaign, no scripts and no
// network play. It leaves the state at Open, which WriteMatch checks for before it locks the spec.
void WriteHeader()
{
    using namespace MatchSpec;
    g_Ms.m_CurrentRound = -1;
    MatchHeaderSpec& h = g_Ms.m_Match;
    h.MatchFlags.SetCount(kMaxMatchFlags);
    for (uint32_t i = 0; i < kMaxMatchFlags; ++i)
        h.MatchFlags[i] = 0;
    SetState(kState_Match_Open);
    SetMatchLogicClass(CLSID_BaseMatchLogic);
    SetMatchEnderClass(CLSID_BaseMatchEnder);
    h.MatchMode = 0;
    SetIsNetworkGame(false);
    SetUnlockCriterion("");
    SetAchievementCriterion("");
    SetCampaignName("");
    SetMissionName("");
    ClearScripts();
    h.IdleScenes = true;
    SetStoryLexiconFile("common:/StoryLexicon.lef");
    SetStoryGrammarFile("common:/StoryGrammar.lef");
    SetNumTeams(kTeams);
    SetNumRounds(1);
    InitRoundEquipment();
    SetRoundsToWin(1);
    SetReplays(false);
    SetStockpiling(0);
    SetNumAlliances(kTeams);
}

// Fills everything about the round except its rules and teams. The logic and ender classes are the
// base ones, and the landscape name is left empty because the terrain comes from the copy.
void WriteRoundBase(uint32_t uThemeHash)
{
    using namespace MatchSpec;
    const uint32_t r = kRound;
    SetRoundKind(r, kFiringRangeKind);
    SetRoundRoundLogicClass(r, CLSID_BaseRoundLogic);
    SetRoundRoundEnderClass(r, CLSID_BaseRoundEnder);
    SetRoundTurnLogicClass(r, CLSID_TurnLogic);
    SetRoundTurnEnderClass(r, CLSID_BaseTurnEnder);
    SetRoundBriefLogicClass(r, CLSID_BaseBriefLogic);
    SetRoundRoundEndScreenClass(r, CLSID_RoundEndScreenWithTally);
    SetRoundGrubPlacerClass(r, CLSID_BaseGrubPlacerLogic);
    SetRoundLandscapeMode(r, 0);
    ClearRoundScripts(r);
    SetRoundLogicSeed(r, QorGraphicRandAny());
    SetRoundChooseLandscape(r, false);
// Each entry of the list expands to one call: a field named Foo becomes ClearRoundFoo(r), and its
// type is ignored. A field added to the list therefore needs a clearing function of that name.
#define QOR_CLEAR_ROUND_FIELD(Type, Field) ClearRound##Field(r);
    MATCHSPEC_ROUND_CLEARED(QOR_CLEAR_ROUND_FIELD)
#undef QOR_CLEAR_ROUND_FIELD
    // The byte after "WaterRiseRate": the wind blows in the range.
    SetRoundWindEnabled(r, true);
    SetRoundIntroText(r, "");
    SetRoundDefaultCamera(r, false);
    MatchPosition camera;
    camera.x = 384.0f;
    camera.y = 192.0f;
    SetRoundCameraStartPosition(r, camera);
    SetRoundCameraStartZoomMid(r);
    SetRoundIntroScene(r, "");
    SetRoundAwaitedScene(r, "");
    SetRoundLandSeed(r, QorGraphicRandAny());
    SetRoundLandTemplate(r, 0);
    SetRoundLandscapeName(r, "");
    SetRoundThemeHash(r, uThemeHash);
    SetRoundReduz(r, false);
    SetRoundLandFlag1(r, false);
    SetRoundLandFlag2(r, false);
    SetRoundLandFlag3(r, false);
    SetRoundSolidOutsideMap(r, false);
    SetRoundLandValue(r, 0.0f);
    SetRoundOtherObjects(r, 0);
    SetRoundNarrationBank(r, "");
    ClearRoundSpareStrings(r);
    // The theme's physics numbers.
    float fRestitution = 0.0f, fFriction = 0.0f, fGravity = 0.0f;
    // Only the hash of the theme's name is carried, so the installed groups are hashed one by one
    // until one matches. The test of pTheme in the loop condition stops the search at the first
    // match.
    const Script::Datum* pTheme = nullptr;
    const uint32_t uThemes = ResourceGroupMan::GetGroupCount(kResourceType_Themes);
    for (uint32_t i = 0; i < uThemes && !pTheme; ++i)
        if (const Script::Datum* pGroup = ResourceGroupMan::GetGroup(kResourceType_Themes, i))
            if (Script::Token::CalcHash(pGroup->GetName().GetText()) == uThemeHash)
                pTheme = pGroup;
    QOR_CHECK(XSUCCEEDED(Script::ToNumber(pTheme, "Theme.Physics.Restitution", &fRestitution)), "XSUCCEEDED(hRes)");
    QOR_CHECK(XSUCCEEDED(Script::ToNumber(pTheme, "Theme.Physics.Friction", &fFriction)), "XSUCCEEDED(hRes)");
    QOR_CHECK(XSUCCEEDED(Script::ToNumber(pTheme, "Theme.Physics.GravityFactor", &fGravity)), "XSUCCEEDED(hRes)");
    SetRoundRestitution(r, fRestitution);
    SetRoundFriction(r, fFriction);
    SetRoundGravityFactor(r, fGravity);
}

// Keeps chance out of the range: crates, coins, mines, barrels, sentry guns, magnets and physics
// objects are all written as 0, and neither sudden death setting is on. Rope and jetpack fuel are
// unlimited, so the player can keep trying things out.
void WriteRoundRules()
{
    using namespace MatchSpec;
    const uint32_t r = kRound;
    SetRoundGameType(r, 0);
    SetRoundTurnTime(r, 0);
    SetRoundRoundTime(r, 30);
    SetRoundShowRoundTime(r, false);
    SetRoundHotSeatTime(r, 0);
    SetRoundSuddenDeathHealth(r, false);
    SetRoundSuddenDeathWater(r, false);
    SetRoundWaterRiseRate(r, NormalWaterRiseRate());
    SetRoundIndestructibleTerrain(r, false);
    SetRoundDudMines(r, false);
    SetRoundRestrictedGirders(r, true);
    SetRoundFallDamage(r, 1.0f);
    SetRoundCratesPerTurn(r, 0);
    SetRoundWeaponCrateChance(r, 0);
    SetRoundUtilityCrateChance(r, 0);
    SetRoundHealthCrateChance(r, 0);
    SetRoundCoinChance(r, 0);
    SetRoundHealthInCrate(r, 25);
    SetRoundMineFuse(r, 3);
    SetRoundNumRopeSwings(r, 1);
    SetRoundInfiniteRope(r, true);
    SetRoundJetpackFuel(r, 1);
    SetRoundInfiniteJetpackFuel(r, true);
    SetRoundMines(r, 0);
    SetRoundBarrels(r, 0);
    SetRoundSentryGuns(r, 0);
    SetRoundMagnets(r, 0);
    SetRoundPhysicsObjects(r, 0);
    SetRoundDynamicWater(r, false);
    // The empty slot is written on its own with 0; the loop starts at 1 and gives the other items
    // 5.
    SetRoundRetreatTime(r, kEquip_Nothing, 0);
    for (uint32_t e = 1; e < static_cast<uint32_t>(kEquip_Max); ++e)
        SetRoundRetreatTime(r, e, kRetreatTime);
    // Availability is the same for all four teams. An item enabled in EquipEnum gets 255 and true,
    // a disabled one 0 and false, so the range does not offer equipment that is switched off.
    for (uint32_t t = 0; t < kTeams; ++t)
    {
        SetRoundTeamEquip(r, t, kEquip_Nothing, 255, 0, false);
        for (int32_t e = 1; e < kEquip_Max; ++e)
        {
            const bool bEnabled = EquipEnum::IsEquipEnabled(EquipEnum::GetEquipName(e));
            SetRoundTeamEquip(r, t, e, bEnabled ? 255 : 0, 0, bEnabled);
        }
    }
}

// The team record of slot t: the session gamer's stable for team 0, the
// computer stables (-1, t - 1) for the others.
bool FindTeamRecord(uint32_t t, uint32_t uGuiUser, UserTeamData* pTeam)
{
    const UserStableData* pStable = nullptr;
    // Declared outside the branch because pStable may point at it until SetTeamFromStable has run
    // at the end.
    UserStableData read;
    if (t == 0)
    {
        const XPlatform::Gamer gamer(UserMan::GetGamerByGuiUser(static_cast<int32_t>(uGuiUser)).Get());
        pStable = UserDataCache::PeekByToken(UserDataToken::FromGamer(gamer));
        // The save file is read only when the cache holds no stable for the gamer and the gamer is
        // valid.
        if (!pStable && gamer.IsValid() && SaveGameHelper::ReadStable(gamer.GetCode(), read))
            pStable = &read;
    }
    else
    {
        // The computer stables are loaded before the lookup so that the cache can hold them. Team
        // 1 then takes computer stable 0, and team 3 takes stable 2.
        UserDataCache::LoadAIStables();
        pStable = UserDataCache::FindByToken(UserDataToken::FromAIIndex(t - 1));
    }
    if (!pStable)
        return false;
    pStable->SetTeamFromStable(*pTeam);
    return true;
}

// Writes each team twice over: its lasting identity (name, looks, grubs and badges) from the
// stable, then its state in this round. The number of grubs comes from the stable, so teams may
// differ in size.
void WriteTeams(uint32_t uGuiUser)
{
    using namespace MatchSpec;
    for (uint32_t t = 0; t < kTeams; ++t)
    {
        char szName[32];
        // Numbered from 1 while teams count from 0: team 0 gets "Gui.Alliance1" and team 3 gets
        // "Gui.Alliance4".
        std::snprintf(szName, sizeof(szName), "Gui.Alliance%u", t + 1);
        SetAllianceName(t, szName);
        SetAllianceNumTeams(t, 1);
        SetAllianceTeam(t, 0, t);

        UserTeamData team;
        QOR_CHECK(FindTeamRecord(t, uGuiUser, &team), "a stable for every team of the firing range");
        const UserTeamAppearance& looks = team.GetAppearance();
        // An empty character leaves team 0 to the player; the other teams get a computer character
        // even though their grubs may not move.
        SetTeamCpuCharacter(t, t == 0 ? "" : "Veteran");
        SetTeamColourIndex(t, t);
        SetTeamSelectGrub(t, false);
        SetTeamName(t, team.GetName());
        SetTeamFort(t, looks.m_FortGID);
        SetTeamSpeechBank(t, looks.m_SpeechBankGID);
        SetTeamHealthBar(t, looks.m_HealthBarGID);
        SetTeamGravestone(t, looks.m_GravestoneGID);
        XString dance;
        // An animation that cannot be looked up is replaced by "Victory1", so the team still has a
        // dance name.
        if (XFAILED(ResourceGroupMan::GetVictoryDanceAnimName(looks.m_VictoryDanceAnimGID, &dance)))
            dance = "Victory1";
        SetTeamVictoryDance(t, dance);
        SetTeamHeadAttachment(t, looks.m_HeadAttachmentGID);
        SetTeamEyesAttachment(t, looks.m_EyesAttachmentGID);
        SetTeamMouthAttachment(t, looks.m_MouthAttachmentGID);
        SetTeamTrinket(t, looks.m_TrinketAttachmentGID);
        const uint32_t uGrubs = team.GetNumGrubs();
        SetTeamNumGrubs(t, uGrubs);
        for (uint32_t g = 0; g < uGrubs; ++g)
        {
            const UserMatchGrub& grub = *team.GetGrub(g);
            SetTeamGrubName(t, g, grub.GetName());
            SetTeamGrubClass(t, g, grub.GetClass());
            SetTeamGrubNumBadges(t, g, grub.GetNumBadges());
            for (uint32_t b = 0; b < grub.GetNumBadges(); ++b)
                SetTeamGrubBadge(t, g, b, grub.GetBadge(b).m_Name);
        }
        // Only the player's own team acts; the targets stand still.
        SetRoundTeamNumGrubs(kRound, t, uGrubs);
        // The round's values are reset for every grub and all start with random placement and 100
        // health. BuildFiringRange later swaps the random placement for a start position where the
        // landscape has one.
        for (uint32_t g = 0; g < uGrubs; ++g)
        {
            SetRoundGrubCanMove(kRound, t, g, t == 0);
            SetRoundGrubPlayable(kRound, t, g, t == 0);
            SetRoundGrubLeavesGravestone(kRound, t, g, t == 0);
            ClearRoundGrubVital(kRound, t, g);
            ClearRoundGrubBonus(kRound, t, g);
            ClearRoundGrubDormant(kRound, t, g);
            ClearRoundGrubPosition(kRound, t, g);
            SetRoundGrubPlacement(kRound, t, g, kPlacement_Random);
            SetRoundGrubHealth(kRound, t, g, kGrubHealth);
        }
    }
}

// Connects the range to the round logic as one link of a chain. Questions it cannot answer with
// yes, and builds that are not its own, go on to the next link, so other links keep working while
// no test is running.
class FiringRangeRoundLink final : public RoundLogicHooksChain
{
public:
    bool IsFiringRange() override
    {
        return LandEditorFiringRange::IsFiringRange() || (m_pNext ? m_pNext->IsFiringRange() : false);
    }
    void BuildFiringRange() override
    {
        // Exactly one side builds: during a test the next link is not asked, as a second build
        // would replace the landscape just made.
        if (LandEditorFiringRange::IsFiringRange())
            LandEditorFiringRange::BuildFiringRange();
        else if (m_pNext)
            m_pNext->BuildFiringRange();
    }
    // Every round logs its collision map, in the user landscape file's
    // image form, once its landscape is built (before its objects, which
    // carve their beds into the land as they are placed) and as play
    // begins, so that a run on a user landscape (one a set-up loaded, or
    // the firing range) can hold it against the land image of the file it
    // loaded.
    void PlaceRandomObjects(TaskObject* pMan) override
    {
        // Logged before the call is passed on, because placing objects changes the collision map.
        LogCollisionMap("its landscape, before its objects, is");
        RoundLogicHooksChain::PlaceRandomObjects(pMan);
    }
    void KeepStartOfPlayLand() override
    {
        LogCollisionMap("play begins on");
        RoundLogicHooksChain::KeepStartOfPlayLand();
    }

private:
    static void LogCollisionMap(const char* pszWhen)
    {
        if (const BaseLandscape* pLand = BaseLandscape::GetInstance())
            QorPrintf("Round: %s a collision map of CRC-32 %08x\n", pszWhen, LandEditorCollisionMapCrc(*pLand));
    }
};
// Static, so the link exists for as long as it can be installed in the chain.
FiringRangeRoundLink g_RoundLink;
} // namespace

uint32_t LandEditorCollisionMapCrc(const BaseLandscape& rLand)
{
    // The image is cut to its written length before the sum is taken, so unused buffer bytes do
    // not count. BuildFile stores its land image with the same WriteSnapshot call, which makes the
    // two comparable.
    std::vector<uint8_t> image(UserLandscapeFile::kMaxImageSize);
    image.resize(rLand.GetCollisionMap().WriteSnapshot(image.data(), UserLandscapeFile::kMaxImageSize));
    return DataSnapshot::Crc32(image.data(), static_cast<uint32_t>(image.size()));
}

namespace LandEditorFiringRange
{
LandEditorTestModeLandscape& GetCopy()
{
    return c_TestModeLandscape;
}

bool IsCopyHeld()
{
    // The foreground image doubles as the flag for the whole copy; there is no separate one to
    // keep in step.
    return c_TestModeLandscape.m_Snapshot.m_SpanArrayDataForeground != nullptr;
}

// Has to run before another test can start, since StartTest and AllocateCopy both refuse while a
// copy is held.
void FreeCopy()
{
    c_TestModeLandscape.m_Snapshot.FreeImages();
    c_TestModeLandscape.m_Snapshot.ClearContent();
    c_TestModeLandscape.m_bTestMode = false;
}

// Writes the spec in a fixed order, from match to round to teams. The caller must have begun a new
// spec first, as StartTest does.
void WriteMatch(uint32_t uThemeHash, uint32_t uGuiUser)
{
    using namespace MatchSpec;
    WriteHeader();
    WriteRoundBase(uThemeHash);
    WriteRoundRules();
    WriteTeams(uGuiUser);
    // Locking comes last, after all the setters have run, and is expected only from Open or Sync.
    const eState s = GetState();
    QOR_CHECK(s == kState_Match_Open || s == kState_Match_Sync,
              "(g_State == kState_Match_Open) || (g_State == kState_Match_Sync)");
    SetState(kState_Match_Lock);
}

bool AllocateCopy()
{
    // Allocating over a held copy would lose the images it still points to, so a second call is
    // refused.
    if (!QOR_CHECK(!IsCopyHeld(), "c_TestModeLandscape.m_SpanArrayDataForeground == 0"))
        return false;
    return c_TestModeLandscape.m_Snapshot.AllocateImages();
}

// Fills the copy from the live editor, so it has to run while the editor's landscape still exists.
// On failure nothing after the allocation is touched.
bool TakeCopy(LandscapeEditor& rEditor)
{
    LandEditorTestModeLandscape& copy = c_TestModeLandscape;
    if (!AllocateCopy())
        return false;
    rEditor.TakeSnapshot(copy.m_Snapshot);
    copy.m_bTestMode = true;
    copy.m_uThemeHash = rEditor.GetThemeNameHash();
    copy.m_bCavern = rEditor.GetCavern();
    const LandEditorData& land = rEditor.GetLandData();
    // These are entry numbers into the scheme's quantity mappings, not object counts.
    // BuildFiringRange looks them up, so 0 means "the mapping's first entry" and not necessarily
    // no objects.
    copy.m_anQuantity[0] = static_cast<int32_t>(land.GetMinesQuantity());
    copy.m_anQuantity[1] = static_cast<int32_t>(land.GetBarrelsQuantity());
    copy.m_anQuantity[2] = static_cast<int32_t>(land.GetPhysicsObjectsQuantity());
    copy.m_anQuantity[3] = static_cast<int32_t>(land.GetMagnetsQuantity());
    copy.m_uSentryGuns = 0;
    // Kept because OnGameState needs the user again once the match is over.
    copy.m_uGuiUser = rEditor.GetGuiUser();
    return true;
}

// Hands the game over from the editor to the range. The spec is written first, then the copy is
// taken, then the editor lets go, and only then is the match requested.
void StartTest(LandscapeEditor& rEditor)
{
    if (!QOR_CHECK(!IsCopyHeld(), "c_TestModeLandscape.m_SpanArrayDataForeground == 0"))
        return;
    // The match spec dies with the editor's own round: the range is a match
    // of its own.
    MatchSpec::SetState(MatchSpec::kState_Dead);
    MatchSpec::Begin();
    WriteMatch(rEditor.GetThemeNameHash(), rEditor.GetGuiUser());
    // Must come before LeaveForTest, which destroys the live landscape and the object avatars.
    if (!TakeCopy(rEditor))
        return;
    QorPrintf("Landscape editor: testing the landscape in the firing range\n");
    rEditor.LeaveForTest();
    if (GameState* pState = GameState::GetInstance())
    {
        // A game already on its way to exit keeps that goal, so starting a test does not cancel
        // quitting.
        if (pState->GetGoal() != kGameState_Exit)
            pState->Request(kGameState_InMatch);
        pState->AddObserver(&OnGameState, nullptr);
    }
}

// Called on game state changes, and waits until the front end is both the current state and the
// goal. The front end on the way out, with the match as its goal, is passed over.
void OnGameState(void*)
{
    GameState* pState = GameState::GetInstance();
    if (!pState || pState->GetCurrent() != kGameState_FrontEnd || pState->GetGoal() != kGameState_FrontEnd)
        return;
    // Removes itself before the editor is set up again, so it fires once per test and the next
    // StartTest can add it anew.
    pState->RemoveObserver(&OnGameState);
    QorPrintf("Landscape editor: back from the firing range\n");
    if (LandscapeEditor* pEditor = LandscapeEditor::GetInstance())
        pEditor->CreateMatchSpec(c_TestModeLandscape.m_uGuiUser);
}

bool IsFiringRange()
{
    // All three conditions are needed. The copy stays held after the test until it is freed,
    // RestoreCopy clears the test flag before that, and the kind keeps other rounds from being
    // taken for the range.
    return IsCopyHeld() && c_TestModeLandscape.m_bTestMode &&
           MatchSpec::GetCurrentRoundKind() == kFiringRangeKind;
}

// Builds the round's landscape from the copy in steps that depend on each other: land data, live
// round record, landscape creation, then the painted terrain and water. Called through the hook
// chain, and does nothing without a held copy.
void BuildFiringRange()
{
    LandEditorTestModeLandscape& copy = c_TestModeLandscape;
    if (!QOR_CHECK(IsCopyHeld(), "c_TestModeLandscape.m_SpanArrayDataForeground != 0"))
        return;
    // The copy's preview is the round's landscape data.
    g_LandData = &copy.m_Preview;
    LandscapeMan* pMan = LandscapeMan::GetInstance();
    // Set up only when the manager is inactive, which is how LeaveForTest leaves an active one.
    if (pMan && !pMan->IsActive())
    {
        pMan->GetLandscape().SetScale(0.5f);
        pMan->GetLandscape().SetSolidOutside(false);
        if (RandomLandscape* pGen = RandomLandscape::GetInstance())
            pGen->SetStage(RandomLandscape::kStage_Invalid);
        pMan->SetActive(true);
    }
    // The preview has to be filled before the grub loop below, which takes the number of start
    // positions and their places from it.
    copy.m_Preview.SetTheme(copy.m_uThemeHash);
    copy.m_Preview.SetWaterOn(false);
    copy.m_Preview.SetLoadedLandscape(true);
    copy.m_Snapshot.m_UserLandscapeData.FillPreviewLandData(&copy.m_Preview);

    // The live round: no generated landscape, the cavern's solid outside.
    LandRoundSource& rSource = LandRounds::Get();
    LandRoundRecord& rLive = rSource.GetLiveRound();
    const LandRoundRecord& rCurrent = rSource.GetCurrentRound();
    // Masked to 16 bits, so the seed lies between 0 and 65535: 0x12345678 becomes 0x5678.
    rLive.uSeed = QorGraphicRandAny() & 0xFFFFu;
    rLive.fSetting = rCurrent.fSetting;
    rLive.uLandType = 0;
    rLive.uMaskVariant = 0;
    rLive.auOption[0] = rLive.auOption[1] = rLive.auOption[2] = 0;
    rLive.uForts = 0;
    rLive.uTheme = copy.m_uThemeHash;
    rLive.uSolidOutside = copy.m_bCavern ? 1 : 0;
    rLive.uIndestructible = 0;
    // The grubs: a teleporting grub keeps its way in; the others stand at
    // the landscape's start positions where it has one for them.
    uint32_t uTeams = rCurrent.uNumTeams;
    // The count indexes fixed-size arrays in both records, so it is cut to their capacity; the
    // grub count below is limited in the same way.
    if (!QOR_CHECK(uTeams <= LandRoundRecord::kMaxTeams, "Count <= size"))
        uTeams = LandRoundRecord::kMaxTeams;
    rLive.uNumTeams = uTeams;
    for (uint32_t t = 0; t < uTeams; ++t)
    {
        const uint32_t uGrubs = rCurrent.auNumGrubs[t] < LandRoundRecord::kMaxGrubs ? rCurrent.auNumGrubs[t]
                                                                                    : LandRoundRecord::kMaxGrubs;
        rLive.auNumGrubs[t] = uGrubs;
        for (uint32_t g = 0; g < uGrubs; ++g)
        {
            // Teleport is tested first and wins even where a start position exists. Otherwise, a
            // team of four on a landscape with two positions for it has grubs 0 and 1 placed
            // there, with placement 0, while grubs 2 and 3 stay random.
            if (rCurrent.auPlacement[t][g] == kPlacement_Teleport)
            {
                rLive.auPlacement[t][g] = kPlacement_Teleport;
                rLive.abHasPosition[t][g] = false;
            }
            else if (g < copy.m_Preview.GetNumGrubs(t))
            {
                rLive.auPlacement[t][g] = 0;
                rLive.aPositions[t][g] = copy.m_Preview.GetGrubPosition(t, g);
                rLive.abHasPosition[t][g] = true;
            }
            else
            {
                rLive.auPlacement[t][g] = kPlacement_Random;
                rLive.abHasPosition[t][g] = false;
            }
        }
    }
    // The entry numbers from the copy become real quantities here; without initialised mappings
    // all four are 0.
    const bool bMaps = SchemeValueMapping::IsInitialised();
    rLive.uMines = bMaps ? MapValue(SchemeValueMapping::GetMinesMapping(), copy.m_anQuantity[0]) : 0;
    rLive.uBarrels = bMaps ? MapValue(SchemeValueMapping::GetBarrelsMapping(), copy.m_anQuantity[1]) : 0;
    rLive.uPhysicsObjects = bMaps ? MapValue(SchemeValueMapping::GetPhysicsObjectsMapping(), copy.m_anQuantity[2]) : 0;
    rLive.uMagnets = bMaps ? MapValue(SchemeValueMapping::GetMagnetsMapping(), copy.m_anQuantity[3]) : 0;
    rLive.uWaterOn = 0;

    // Created before the painting below, which needs a live landscape to work on.
    if (pMan)
        pMan->CreateLandscape();
    if (BaseLandscape* pFacade = BaseLandscape::GetInstance())
    {
        pFacade->SetIndestructible(false);
        pFacade->SetSolidOutside(copy.m_bCavern);
        // The copy's backdrop and land painted through the user landscape
        // file's painter, and its water poured.
        UserLandscapeFile file;
        // The images are copied into vectors owned by the file object, so the snapshot stays whole
        // for RestoreCopy after the match.
        const LandEditorSnapshot& snap = copy.m_Snapshot;
        file.SetImages(std::vector<uint8_t>(snap.m_SpanArrayDataBackground,
                                            snap.m_SpanArrayDataBackground + snap.m_uBackgroundSize),
                       std::vector<uint8_t>(snap.m_SpanArrayDataForeground,
                                            snap.m_SpanArrayDataForeground + snap.m_uForegroundSize));
        // The boxes have to be in the file before ApplyToLandscape, which pours what it finds
        // there.
        for (const WaterBox& box : snap.m_WaterBoxes)
            file.GetWater().AddBox(box);
        file.ApplyToLandscape(*pFacade);
    }
    // Both global pointers now lead into the static copy, so its preview must stay valid for as
    // long as the round uses them.
    g_pPlacementLandData = g_LandData;
    // Stored last, once every field of the live round has been set.
    MatchSpec::StoreLandLiveRound();
    QorPrintf("Landscape editor: the firing range's landscape is the editor's\n");
}

void InstallRoundHooks(bool bInstall)
{
    g_RoundLink.Install(bInstall);
}
} // namespace LandEditorFiringRange

namespace
{
// Clears the test flag first, so IsFiringRange is already false while the images are still held.
// It does not free them; that is a separate call through pfnFreeTestCopy.
void RestoreCopy(LandscapeEditor& rEditor)
{
    LandEditorTestModeLandscape& copy = LandEditorFiringRange::GetCopy();
    copy.m_bTestMode = false;
    rEditor.RestoreSnapshot(copy.m_Snapshot);
    // The editor's landscape again, as the test took it.
    if (const BaseLandscape* pLand = BaseLandscape::GetInstance())
        QorPrintf("Landscape editor: the editor's landscape is back, a collision map of CRC-32 %08x\n",
                  LandEditorCollisionMapCrc(*pLand));
}

// Gives the editor the test functions as pointers, so it can start, restore and free a test
// through the table.
void FillMakers(LandEditorToolMakers& rMakers)
{
    rMakers.pfnStartTest = &LandEditorFiringRange::StartTest;
    rMakers.pfnIsTestCopyHeld = &LandEditorFiringRange::IsCopyHeld;
    rMakers.pfnRestoreTestCopy = &RestoreCopy;
    rMakers.pfnFreeTestCopy = &LandEditorFiringRange::FreeCopy;
}
// Built during static initialisation, which hands FillMakers over without any explicit call in
// this code.
const LandEditorToolRegistrar c_Registrar(&FillMakers);

// The round logic's firing-range rows, for the game program's rounds.
int32_t RoundLinkStart()
{
    LandEditorFiringRange::InstallRoundHooks(true);
    return 0;
}
int32_t RoundLinkStop()
{
    LandEditorFiringRange::InstallRoundHooks(false);
    return 0;
}
} // namespace

// Pairs the two functions, so the link joins the chain when the module starts and leaves it when
// the module stops.
QOR_UNIT_MODULE(LandscapeEditor, "LandEditorFiringRange", 0, &RoundLinkStart, &RoundLinkStop)

// The editor lets go of everything the range's match makes anew: its
// objects' avatars, its bundle and display objects, its screens, its
// children of the task tree and its landscape. The undo steps and the copy
// stay; the session starts again when the game is back in the front end.
void LandscapeEditor::LeaveForTest()
{
    // The tool is told to leave while the objects, screens and landscape it may use still exist;
    // only then is the pointer dropped.
    if (m_pCurrentTool)
        m_pCurrentTool->Leave(*this);
    m_pCurrentTool = nullptr;
    if (m_pObjectTool)
        m_pObjectTool->DestroyAvatars();
    if (m_pMeter)
        m_pMeter->Hide();
    if (m_Dialog.IsActive())
        m_Dialog.Close();
    ReleaseScreens();
    ReleaseConstructionGraphics();
    // The flag guards against unloading twice and is cleared so that a later session knows the
    // bundle is gone.
    if (m_bEditorBundleLoaded)
    {
        QorHelp::GrmUnloadBundle(kEditorBundle);
        ThemeMan::UnloadPreviewResources();
        m_bEditorBundleLoaded = false;
    }
    RestoreSavedProjection();
    // An active manager is switched off after its landscape is destroyed, which lets
    // BuildFiringRange run its own setup of scale and generator stage.
    if (LandscapeMan* pMan = LandscapeMan::GetInstance())
        if (pMan->IsActive())
        {
            pMan->DestroyLandscape();
            pMan->SetActive(false);
        }
    RemoveSessionChildren();
    // With all the step pointers cleared, no editor state, overlay, tool or camera function is
    // left to run during the match.
    m_pfnState = nullptr;
    m_pfnOverlay = nullptr;
    m_pfnTool = nullptr;
    m_pfnToolOverride = nullptr;
    m_pfnCamera = nullptr;
    Suspend();
}

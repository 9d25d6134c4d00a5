// The firing range on the generated data: the match it writes (teams,
// alliances, the round's rules, the items with one switched off, who may
// act), and the test round's landscape built from the copy (land, backdrop
// and water as the editor had them, the start positions of team 0 only).
#include "grubs/LandscapeEditor/LandEditorFiringRange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "LandEditorTerrainFixture.h"
#include "grubs/Landscape3D/LandGen.h"
#include "grubs/LandscapeEditor/LandEditorBrush.h"
#include "grubs/Match/MatchLandRounds.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/RoundLogicHooks.h"
#include "grubs/PlayerData/UserDataCache.h"
#include "grubs/World/DynamicWaterMan.h"
#include "grubs/World/DynamicWaterPC.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/framework/ThemeMan.h"
#include "grubs/Gadgets/EquipChecks.h"
#include "script/Script.h"
#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"
#include "script/ScriptUtils.h"
#include "support/AssertCatcher.h"
#include "support/TestPaths.h"
#include "xbase/QorClassManager.h"
#include "xbase/Win32Storage.h"
#include "xbase/XMultiStorage.h"
#include "xbase/XUnit.h"

#ifdef QOR_DATA_ROOT
namespace
{
// Supplies what WriteMatch and the landscape build read: script, a default storage, the theme and
// item groups, computer stables, a gamer's stable and the hash of theme 0. Much of this is global
// state, so TearDown has to undo it or the next test starts from leftovers.
class LandEditorFiringRangeTest : public LandEditorTerrainFixture
{
protected:
    void SetUp() override
    {
        LandEditorTerrainFixture::SetUp();
        ASSERT_EQ(Script::Init(), S_OK);
        // The file storage is rooted and added to the multi storage before that becomes the
        // default, because the group files below are loaded through the "scripts:" root. AddRef on
        // each object here is paired with a Release in TearDown.
        m_pFiles = XFileSystemStorage::CreateInstance();
        m_pFiles->AddRef();
        m_pFiles->SetRoot(QOR_DATA_ROOT);
        m_pMulti = XMultiStorage::CreateInstance();
        m_pMulti->AddRef();
        m_pMulti->AddStorage(m_pFiles);
        m_pMulti->AddRoot("scripts", "./commondata", nullptr);
        QorSetDefaultStorage(m_pMulti);
        m_pGroups = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
        m_pGroups->AddRef();
        ResourceGroupMan::LoadGroupFile("scripts:/Scripts/", "Themes.txt");
        ResourceGroupMan::LoadGroupFile("scripts:/Scripts/Equip/", "EquipEnabled.txt");
        // One item switched off.
        for (uint32_t uType = 0; uType < kResourceType_Count; ++uType)
        {
            // The item's resource type is not known here, so each type is tried, and a type
            // without a "Mole" group simply fails the lookup and is passed over.
            uint32_t uIndex = 0;
            if (XSUCCEEDED(ResourceGroupMan::FindGroup(uType, Script::Token::CalcHash("Mole"), &uIndex)))
            {
                ASSERT_TRUE(XSUCCEEDED(Script::SetText(ResourceGroupMan::GetGroup(uType, uIndex), "Enabled", "false")));
            }
        }
        // Proves that the switch-off took effect. Without it the ammo checks could pass with no
        // disabled item among them, and the "none" case would go untested.
        ASSERT_FALSE(EquipEnum::IsEquipEnabled("Mole"));
        UserDataCache::LoadAIStables();
        // The match is expected to hold three computer teams, 1 to 3, so fewer than three stables
        // would leave too little data to fill it.
        ASSERT_GE(UserDataCache::CountAIStables(), 3u);
        // The session gamer's stable: the first computer stable's, under
        // the token the range asks for.
        UserStableData mine = *UserDataCache::FindByToken(UserDataToken::FromAIIndex(0));
        // The stable is copied by value first, so the entry added under the gamer's token starts
        // from its own data and not from a pointer to the computer stable's entry.
        UserDataCache::AddUser(mine, UserDataToken::FromGamer(XPlatform::Gamer()));
        ThemeInfo info{};
        ASSERT_TRUE(XSUCCEEDED(ThemeMan::GetThemeInfo(0, &info)));
        m_uTheme = info.NameHash;
        MatchSpec::ResetForTests();
    }
    void TearDown() override
    {
        // The copy outlives a test unless it is given up here, and the landscape test asserts at
        // its start that none is held. The call also runs after the match test, which allocates no
        // copy.
        LandEditorFiringRange::FreeCopy();
        MatchSpec::ResetForTests();
        UserDataCache::RemoveAllUsers();
        UserDataCache::ReleaseAITeams();
        m_pGroups->Release();
        // The default storage is cleared before the last references held here are released, so it
        // does not go on naming an object this fixture has let go.
        QorSetDefaultStorage(nullptr);
        m_pMulti->Release();
        m_pFiles->Release();
        LandEditorTerrainFixture::TearDown();
    }

    XFileSystemStorage* m_pFiles = nullptr;
    XMultiStorage* m_pMulti = nullptr;
    ResourceGroupMan* m_pGroups = nullptr;
    uint32_t m_uTheme = 0;
};

// Deleter for a unique_ptr to the reference-counted water task: it gives back the reference taken
// with AddRef instead of calling delete.
struct WaterReleaser
{
    void operator()(DynamicWaterMan* p) const { p->Release(); }
};
} // namespace

TEST_F(LandEditorFiringRangeTest, TheMatchIsFourTeamsOfOneAllianceEachInOneFiringRangeRound)
{
    using namespace MatchSpec;
    LandEditorFiringRange::WriteMatch(m_uTheme, 0);
    EXPECT_EQ(GetState(), kState_Match_Lock);
    EXPECT_EQ(GetNumTeams(), 4u);
    EXPECT_EQ(GetNumAlliances(), 4u);
    EXPECT_EQ(GetNumRounds(), 1u);
    EXPECT_EQ(GetRoundsToWin(), 1u);
    for (uint32_t a = 0; a < 4; ++a)
    {
        EXPECT_EQ(GetAllianceNumTeams(a), 1u);
        // Alliance a holds exactly team a, so team and alliance numbers agree. The displayed names
        // count from 1: alliance 0 is "Gui.Alliance1". Team 0 has an empty computer character,
        // which sets it apart from the three "Veteran" teams.
        EXPECT_EQ(GetAllianceTeam(a, 0), a);
        EXPECT_EQ(std::string(GetAllianceName(a)), "Gui.Alliance" + std::to_string(a + 1));
        EXPECT_EQ(GetTeamColourIndex(a), a);
        EXPECT_EQ(std::string(GetTeamCpuCharacter(a)), a == 0 ? "" : "Veteran");
        EXPECT_FALSE(std::string(GetTeamVictoryDance(a)).empty());
    }
    const uint32_t r = 0;
    EXPECT_EQ(GetRoundKind(r), 5u);
    EXPECT_EQ(GetRoundRoundTime(r), 30);
    EXPECT_EQ(GetRoundTurnTime(r), 0);
    EXPECT_EQ(GetRoundHealthInCrate(r), 25);
    EXPECT_EQ(GetRoundMineFuse(r), 3);
    EXPECT_TRUE(GetRoundRestrictedGirders(r));
    EXPECT_EQ(GetRoundNumRopeSwings(r), 1);
    EXPECT_TRUE(GetRoundInfiniteRope(r));
    EXPECT_EQ(GetRoundJetpackFuel(r), 1);
    EXPECT_TRUE(GetRoundInfiniteJetpackFuel(r));
    EXPECT_TRUE(GetRoundWindEnabled(r));
    EXPECT_FALSE(GetRoundSuddenDeathHealth(r));
    EXPECT_FALSE(GetRoundSuddenDeathWater(r));
    EXPECT_EQ(GetRoundCratesPerTurn(r), 0);
    EXPECT_EQ(GetRoundThemeHash(r), m_uTheme);
    EXPECT_EQ(GetRoundRetreatTime(r, kEquip_Nothing), 0);
    // Starts at 1 because kEquip_Nothing, checked just above, is the one entry with a retreat time
    // of 0.
    for (uint32_t e = 1; e < static_cast<uint32_t>(kEquip_Max); ++e)
        EXPECT_EQ(GetRoundRetreatTime(r, e), 5) << e;

    // Every enabled item unlimited for every team, the one switched off
    // with none.
    for (int32_t e = 1; e < kEquip_Max; ++e)
    {
        // The expected ammo follows the item's own switch, with 255 as the unlimited count.
        // "Mole", disabled in SetUp, must therefore give 0 for the four teams while an enabled
        // item gives 255.
        const bool bEnabled = EquipEnum::IsEquipEnabled(EquipEnum::GetEquipName(e));
        for (uint32_t t = 0; t < 4; ++t)
        {
            EXPECT_EQ(GetRoundTeamEquipAmmo(r, t, e), bEnabled ? 255 : 0) << EquipEnum::GetEquipName(e);
            EXPECT_EQ(GetRoundTeamEquipDelay(r, t, e), 0);
        }
        EXPECT_EQ(IsRoundEquipEnabled(r, e), bEnabled) << EquipEnum::GetEquipName(e);
    }

    // Only team 0's grubs move, play and leave gravestones; all are placed
    // by the game at full health.
    for (uint32_t t = 0; t < 4; ++t)
    {
        // An assertion and not an expectation, because a team with no grubs would skip the inner
        // loop and pass without a single check.
        ASSERT_GT(GetRoundTeamNumGrubs(r, t), 0u) << t;
        for (uint32_t g = 0; g < GetRoundTeamNumGrubs(r, t); ++g)
        {
            EXPECT_EQ(CanRoundGrubMove(r, t, g), t == 0);
            EXPECT_EQ(IsRoundGrubPlayable(r, t, g), t == 0);
            EXPECT_EQ(DoesRoundGrubLeaveGravestone(r, t, g), t == 0);
            // Placement 1 is the value for a grub placed by the game; the landscape test looks for
            // the same value on team 0's second grub.
            EXPECT_EQ(GetRoundGrubPlacement(r, t, g), 1u);
            EXPECT_EQ(GetRoundGrubHealth(r, t, g), 100u);
        }
    }
}

TEST_F(LandEditorFiringRangeTest, TheTestRoundsLandscapeIsTheCopysAndOnlyTeamZeroStartsAtItsPositions)
{
    // The static initialiser runs once per process, so repeating this test in one run does not
    // register the unit classes again.
    static const bool s_bClasses = [] {
        QorRegisterAllUnitClasses();
        QorClassManager::Initialise();
        return true;
    }();
    (void)s_bClasses;
    // The default is set before the water task is created. The drops are counted straight after
    // the build, with no frame run in between, so the work may not be left to a later update.
    DynamicWaterPC::SetSynchronousDefault(true);
    auto* pWaterTask = static_cast<DynamicWaterPC*>(DynamicWaterPC::c_class.GetCreateFunction()());
    pWaterTask->AddRef();
    pWaterTask->Initialise();
    std::unique_ptr<DynamicWaterMan, WaterReleaser> pWater(pWaterTask);

    // The editor's landscape: a floor, a pillar of background, a pond.
    LandEditorBrush brush;
    brush.SetCavern(true);
    brush.SetSize(10);
    // A stroke runs from the previous position to the one given, so this pair draws the floor from
    // x = 20 to x = 740 at y = 40.
    brush.SetPreviousPosition({20.0f, 40.0f});
    brush.Stroke(false, kStroke_DrawLand, {740.0f, 40.0f});
    brush.Stamp(false, kStroke_DrawBackground, {400.0f, 200.0f});
    // Taken before the landscape is emptied; it is the reference the rebuilt land is compared
    // with.
    const std::vector<uint8_t> solid = SolidMask();

    LandEditorTestModeLandscape& copy = LandEditorFiringRange::GetCopy();
    ASSERT_FALSE(LandEditorFiringRange::IsCopyHeld());
    ASSERT_TRUE(LandEditorFiringRange::AllocateCopy());
    // Allocation has to come first, since both encoders write into the copy's buffers. They get
    // kImageSize as the limit and return the size used, which is stored beside the data.
    copy.m_Snapshot.m_uForegroundSize =
        Spans().WriteSnapshot(copy.m_Snapshot.m_SpanArrayDataForeground, LandEditorSnapshot::kImageSize);
    copy.m_Snapshot.m_uBackgroundSize =
        m_pLand->EncodeCollisionFromMaps(copy.m_Snapshot.m_SpanArrayDataBackground, LandEditorSnapshot::kImageSize);
    WaterBox box;
    box.nFirstRow = box.nLastRow = 60;
    box.nFirstColumn = 100;
    box.nLastColumn = 120;
    // One row, 60, with columns 100 to 120 inclusive: 120 - 100 + 1 = 21 pixels, which is the drop
    // count expected of the rebuilt pond.
    box.m_RowList = {{60, 100, 120}};
    copy.m_Snapshot.m_WaterBoxes = {box};
    auto* pGrub = static_cast<UserLandscapeGrub*>(
        copy.m_Snapshot.m_UserLandscapeData.AddObject(UserLandscapeObject::kType_Grub));
    pGrub->SetPosition({300.0f, 100.0f});
    // Only slot 0 of team 0 gets a start position, so the checks at the end can tell a copied
    // position from a grub left to the game.
    pGrub->SetTeam(0);
    pGrub->SetSlot(0);
    copy.m_uThemeHash = m_uTheme;
    copy.m_bCavern = true;
    copy.m_bTestMode = true;
    // The copy is filled and in test mode by now, yet that is not enough: the current round must
    // also be of kind 5, which happens only once the match is written and its round opened.
    EXPECT_FALSE(LandEditorFiringRange::IsFiringRange()) << "no round of kind 5 yet";

    LandEditorFiringRange::WriteMatch(m_uTheme, 0);
    MatchSpec::OpenRound();
    ASSERT_EQ(MatchSpec::GetCurrentRoundKind(), 5u);
    LandRoundSource& rSource = LandRounds::Get();
    // The round opened in the match is handed to the live land source by hand, because the build
    // and the checks below work on that source's live round.
    rSource.m_Current = MatchSpec::GetLandRoundSource().GetCurrentRound();
    EXPECT_TRUE(LandEditorFiringRange::IsFiringRange());
    LandEditorFiringRange::InstallRoundHooks(true);
    EXPECT_TRUE(GetRoundLogicHooks().IsFiringRange());

    // The round's landscape from scratch.
    Empty();
    pWater->Reset();
    GetRoundLogicHooks().BuildFiringRange();
    // The hooks are shared through GetRoundLogicHooks, so they are taken out as soon as the build
    // is done and do not reach later tests.
    LandEditorFiringRange::InstallRoundHooks(false);
    EXPECT_TRUE(SolidMask() == solid) << "the land";
    // The background stamp at world (400, 200) lands on column 400 * 2 = 800 and row 768 - 200 * 2
    // = 368, as there are two pixels to a unit and rows count downwards.
    EXPECT_EQ(Front(800, 368), static_cast<uint16_t>(Land3D().GetBackLayerValue())) << "the backdrop";
    EXPECT_EQ(pWater->GetNumDrops(), 21u) << "the pond";
    EXPECT_EQ(g_LandData, &copy.m_Preview);
    const LandRoundRecord& rLive = rSource.GetLiveRound();
    ASSERT_EQ(rLive.uNumTeams, 4u);
    EXPECT_TRUE(rLive.abHasPosition[0][0]);
    EXPECT_FLOAT_EQ(rLive.aPositions[0][0].x, 300.0f);
    EXPECT_FALSE(rLive.abHasPosition[0][1]) << "team 0's other grubs are placed by the game";
    EXPECT_EQ(rLive.auPlacement[0][1], 1u);
    EXPECT_FALSE(rLive.abHasPosition[1][0]) << "the targets are placed by the game";

    // A second start while the copy is held is reported.
    AssertCatcher reports;
    EXPECT_FALSE(LandEditorFiringRange::AllocateCopy());
    EXPECT_TRUE(reports.Saw("c_TestModeLandscape.m_SpanArrayDataForeground == 0"));
    // The build left g_LandData pointing at the copy's preview. Both globals are cleared before
    // TearDown gives up the copy, so no later test finds them set.
    g_LandData = nullptr;
    g_pPlacementLandData = nullptr;
}
#endif

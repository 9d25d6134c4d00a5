// An editor session over the generator's test bed (the landscape service,
// its visual landscape and the generator with the test masks): generated
// landscapes with their island margins and "Cavern", one seed one
// landscape, undo and redo of terrain, theme, objects, water and "Cavern",
// clearing, choosing a theme, the manager's busy count and its states, and
// the tool interface the tools plug into.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "LandGenTestSupport.h"
#include "grubs/Landscape3D/Landscape3D.h"
#include "grubs/Landscape3D/LandscapeMask.h"
#include "grubs/Landscape3D/RandomLandscape.h"
#include "grubs/LandscapeEditor/LandEditorFiringRange.h"
#include "grubs/LandscapeEditor/LandEditorTool.h"
#include "grubs/LandscapeEditor/LandEditorWaterTool.h"
#include "grubs/LandscapeEditor/LandscapeEditor.h"
#include "grubs/LandscapeEditor/LandscapeEditorInternal.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/framework/ThemeMan.h"
#include "landscape/BaseLandscape.h"
#include "landscape/LodLand.h"
#include "landscape/SpanArray.h"
#include "support/AssertCatcher.h"
#include "xapp/TaskManager.h"
#include "xs/XCamera.h"

namespace
{
using landgen_test::GenWorld;

// A stand-in object tool: it keeps the objects it is given, counts them by
// mode and remembers what the editor asked of it.
class FakeObjectTool final : public LandEditorObjectPlacer
{
public:
    void StoreToData(UserLandscapeData* pData) const override { *pData = m_Data; }
    void LoadFromData(const UserLandscapeData& rData) override { m_Data = rData; }
    uint32_t GetNumPlaced(uint32_t uMode) const override
    {
        // Modes 0 mines, 1 barrels, 3 physics objects.
        switch (uMode)
        {
        case 0:
            return m_Data.GetNumObjects(UserLandscapeObject::kType_Mine);
        case 1:
            return m_Data.GetNumObjects(UserLandscapeObject::kType_Barrel);
        case 3:
            return m_Data.GetNumObjects(UserLandscapeObject::kType_PhysicsObject);
        default:
            return 0;
        }
    }
    uint32_t GetMaxObjects(uint32_t uMode) const override { return 6; }
    void Clear() override { m_Data.ClearObjects(); }
    void DestroyAvatars() override { ++m_nAvatarsDestroyed; }
    void CreatePool() override { ++m_nPoolsMade; }
    void DropPhysicsObjects() override
    {
        UserLandscapeData kept;
        for (uint32_t t = 0; t < UserLandscapeData::kNumTypes; ++t)
            if (t != UserLandscapeObject::kType_PhysicsObject)
                for (uint32_t i = 0; i < m_Data.GetNumObjects(t); ++i)
                    kept.AddObject(t)->SetPosition(m_Data.GetObject(t, i)->GetPosition());
        m_Data = kept;
    }
    void Update(LandscapeEditor&) override { ++g_nUpdates; }
    void Activate(LandscapeEditor&, const LandEditorToolArgs& args) override { g_LastArgs = args; }

    UserLandscapeData m_Data;
    int m_nAvatarsDestroyed = 0;
    int m_nPoolsMade = 0;
    static inline int g_nUpdates = 0;
    static inline LandEditorToolArgs g_LastArgs;
};

int g_nOverrides = 0;

class LandscapeEditorSession : public testing::Test
{
protected:
    void SetUp() override
    {
        MatchSpec::ResetForTests();
        m_Saved = GetLandEditorToolMakers();
        GetLandEditorToolMakers() = LandEditorToolMakers();
        GetLandEditorToolMakers().pfnMake[static_cast<uint32_t>(LandEditorToolId::Object)] =
            [](LandscapeEditor&) -> LandEditorTool* { return new FakeObjectTool(); };
        GetLandEditorClock().pfnCounter = [] { return 4242u; };
        GetLandEditorClock().pfnMilliseconds = [] { return 0u; };
        m_pEditor = static_cast<LandscapeEditor*>(LandscapeEditor::QorCreate());
        m_pEditor->AddRef();
        m_pEditor->CreateTools();
        m_pEditor->GetUndo().Allocate();
    }
    void TearDown() override
    {
        m_pEditor->GetUndo().Free();
        m_pEditor->DeleteTools();
        m_pEditor->Release();
        GetLandEditorToolMakers() = m_Saved;
        GetLandEditorClock() = LandEditorClock();
        MatchSpec::ResetForTests();
    }
    FakeObjectTool& Objects() { return *static_cast<FakeObjectTool*>(m_pEditor->GetObjectTool()); }

    // A generated landscape of the type and seed, as the editor makes one.
    void Generate(uint32_t uType, uint32_t uSeed)
    {
        LandEditorData& land = m_pEditor->GetLandData();
        land.SetLandType(uType);
        land.SetSeed(uSeed);
        land.SetMaskVariant(0);
        m_pEditor->StateGenerateRandomLandscape();
        ASSERT_EQ(m_pEditor->GetMainState(), &LandscapeEditor::StateWaitForGeneration);
        ASSERT_GE(m_World.RunToEnd(), 0);
        EXPECT_EQ(m_World.Gen().GetStage(), RandomLandscape::kStage_Finished);
        m_pEditor->StateWaitForGeneration();
        EXPECT_TRUE(m_pEditor->IsIdle());
    }
    std::vector<uint8_t> LandImage() const
    {
        const SpanArray& rSpans = BaseLandscape::GetInstance()->GetCollisionMap();
        std::vector<uint8_t> image(rSpans.GetSnapshotSize());
        rSpans.WriteSnapshot(image.data(), static_cast<uint32_t>(image.size()));
        return image;
    }
    // Some land in the middle of the map, committed.
    static void Paint(int32_t x0, int32_t x1, int32_t y0, int32_t y1)
    {
        SpanArray& rSpans = BaseLandscape::GetInstance()->GetCollisionMap();
        for (int32_t x = x0; x <= x1; ++x)
        {
            rSpans.AddSpan(x, y0, y1);
            Landscape3D::GetSelf()->DrawColumn(x, y0, y1, Landscape3D::kDraw_AddLand);
        }
        rSpans.CommitUpdates();
    }

    GenWorld m_World;
    LandEditorToolMakers m_Saved;
    LandscapeEditor* m_pEditor = nullptr;
};
} // namespace

TEST_F(LandscapeEditorSession, IslandsKeepTheirMarginsAndCavernsTurnCavernOn)
{
    const int32_t W = BaseLandscape::GetInstance()->GetWidth(), H = BaseLandscape::GetInstance()->GetHeight();
    for (uint32_t uType = 0; uType < 4; ++uType)
    {
        Generate(uType, 17 + uType);
        const bool bCavern = uType >= 2;
        EXPECT_EQ(m_pEditor->GetCavern(), bCavern) << uType;
        // The first push of a landscape is step 0.
        EXPECT_EQ(m_pEditor->GetUndo().GetCount(), 0) << uType;
        EXPECT_EQ(m_pEditor->GetUndo().GetPosition(), 0) << uType;
        m_pEditor->GetUndo().Clear();
        if (bCavern)
            continue;
        const SpanArray& rSpans = BaseLandscape::GetInstance()->GetCollisionMap();
        const uint16_t* pFront = g_pLodLand->GetFrontMap();
        uint32_t uBad = 0;
        for (int32_t x = 0; x < W; ++x)
            for (int32_t y = 0; y < H; ++y)
            {
                const bool bMargin = x < 4 || x >= W - 4 || y < 5;
                if (!bMargin)
                    continue;
                const bool bLand = rSpans.IsSolidAt(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
                const bool bDrawn = pFront[static_cast<size_t>(H - 1 - y) * W + x] != 0;
                uBad += bLand || bDrawn ? 1u : 0u;
            }
        EXPECT_EQ(uBad, 0u) << uType;
    }
}

// The editor draws the land the template made and nothing else: a pixel
// has height where the collision map has land, and none where it has air,
// so a cavern's tunnels stand open and an island's outline is its own (the
// generator, with no crust, stands the theme's edge runs about the land at
// the back layer, which drew as rock the shots would pass through).
TEST_F(LandscapeEditorSession, AGeneratedLandscapeIsDrawnExactlyWhereItsCollisionMapHasLand)
{
    const int32_t W = BaseLandscape::GetInstance()->GetWidth(), H = BaseLandscape::GetInstance()->GetHeight();
    for (uint32_t uType = 0; uType < 4; ++uType)
    {
        Generate(uType, 40 + uType);
        const SpanArray& rSpans = BaseLandscape::GetInstance()->GetCollisionMap();
        const uint16_t* pFront = g_pLodLand->GetFrontMap();
        uint32_t uLand = 0, uAir = 0, uDrawnAir = 0, uBareLand = 0;
        for (int32_t x = 0; x < W; ++x)
            for (int32_t y = 0; y < H; ++y)
            {
                const bool bLand = rSpans.IsSolidAt(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
                const bool bDrawn = (pFront[static_cast<size_t>(H - 1 - y) * W + x] & 0x7FFF) != 0;
                ++(bLand ? uLand : uAir);
                uDrawnAir += !bLand && bDrawn ? 1u : 0u;
                uBareLand += bLand && !bDrawn ? 1u : 0u;
            }
        ASSERT_GT(uLand, 10000u) << uType;
        ASSERT_GT(uAir, 10000u) << uType;
        EXPECT_EQ(uDrawnAir, 0u) << "type " << uType << ": air drawn as land";
        EXPECT_EQ(uBareLand, 0u) << "type " << uType << ": land not drawn";
        m_pEditor->GetUndo().Clear();
    }
}

TEST_F(LandscapeEditorSession, OneSeedMakesOneLandscape)
{
    Generate(1, 5150);
    const std::vector<uint8_t> first = LandImage();
    Generate(0, 99);
    EXPECT_NE(LandImage(), first);
    Generate(1, 5150);
    EXPECT_EQ(LandImage(), first);
}

TEST_F(LandscapeEditorSession, UndoBringsBackTheLandWithItsThemeObjectsWaterAndCavern)
{
    Generate(2, 3);
    ASSERT_TRUE(m_pEditor->GetCavern());
    const std::vector<uint8_t> generated = LandImage();
    // After entering, undo and redo have nowhere to go.
    m_pEditor->Undo();
    m_pEditor->Redo();
    EXPECT_EQ(m_pEditor->GetUndo().GetPosition(), 0);
    EXPECT_EQ(LandImage(), generated);

    // A change: land, a mine, a water box, another theme, "Cavern" off.
    Paint(700, 720, 100, 140);
    Objects().m_Data.AddObject(UserLandscapeObject::kType_Mine)->SetPosition({1.0f, 2.0f});
    WaterBox box;
    box.nFirstRow = box.nLastRow = 3;
    box.nFirstColumn = 1;
    box.nLastColumn = 4;
    box.m_RowList.push_back({3, 1, 4});
    m_pEditor->GetWaterTool()->AddBox(box);
    // "Cavern" off, as its menu entry turns it: the island margins cut.
    m_pEditor->SetCavern(false);
    m_pEditor->ApplyCavernBorders();
    const std::vector<uint8_t> painted = LandImage();
    ASSERT_NE(painted, generated);
    m_pEditor->SetUnsavedChanges(false);
    const uint32_t uGeneratedTheme = m_pEditor->GetThemeNameHash();
    // The new theme, asked first (a mine and water are placed) and taken:
    // one step.
    m_pEditor->ChooseTheme(0x5151u);
    ASSERT_EQ(m_pEditor->GetMainState(), &LandscapeEditor::StateThemeAnswer);
    m_pEditor->AnswerDialogForTests(FeStandardDialog::kResult_ButtonA);
    m_pEditor->StateThemeAnswer();
    EXPECT_TRUE(m_pEditor->HasUnsavedChanges());
    EXPECT_EQ(m_pEditor->GetUndo().GetPosition(), 1);

    m_pEditor->Undo();
    EXPECT_EQ(LandImage(), generated);
    EXPECT_EQ(m_pEditor->GetThemeNameHash(), uGeneratedTheme);
    EXPECT_EQ(Objects().m_Data.GetNumObjects(UserLandscapeObject::kType_Mine), 0u);
    EXPECT_FALSE(m_pEditor->GetWaterTool()->HasWater());
    EXPECT_TRUE(m_pEditor->GetCavern());

    m_pEditor->Redo();
    EXPECT_EQ(LandImage(), painted);
    EXPECT_EQ(m_pEditor->GetThemeNameHash(), 0x5151u);
    EXPECT_EQ(Objects().m_Data.GetNumObjects(UserLandscapeObject::kType_Mine), 1u);
    ASSERT_EQ(m_pEditor->GetWaterTool()->GetBoxes().size(), 1u);
    EXPECT_EQ(m_pEditor->GetWaterTool()->GetBoxes()[0].m_RowList.size(), 1u);
    EXPECT_FALSE(m_pEditor->GetCavern());
    EXPECT_TRUE(m_pEditor->GetLandData().HasPlacedObjects());
}

TEST_F(LandscapeEditorSession, ClearingConfirmedLeavesNoLandAndOneMoreStep)
{
    Generate(0, 8);
    Objects().m_Data.AddObject(UserLandscapeObject::kType_Barrel);
    ASSERT_GT(BaseLandscape::GetInstance()->GetCollisionMap().GetNumNodes(), 0u);
    // "No": nothing happens.
    m_pEditor->AnswerDialogForTests(FeStandardDialog::kResult_ButtonB);
    m_pEditor->StateClearAnswer();
    EXPECT_EQ(m_pEditor->GetUndo().GetCount(), 0);
    EXPECT_GT(BaseLandscape::GetInstance()->GetCollisionMap().GetNumNodes(), 0u);
    EXPECT_TRUE(m_pEditor->IsIdle());
    // "Yes".
    m_pEditor->AnswerDialogForTests(FeStandardDialog::kResult_ButtonA);
    m_pEditor->StateClearAnswer();
    EXPECT_EQ(BaseLandscape::GetInstance()->GetCollisionMap().GetNumNodes(), 0u);
    const uint16_t* pFront = g_pLodLand->GetFrontMap();
    bool bAnyLand = false;
    for (size_t i = 0; i < size_t(g_pLodLand->GetMapWidth()) * g_pLodLand->GetMapHeight(); ++i)
        bAnyLand = bAnyLand || pFront[i] != 0;
    EXPECT_FALSE(bAnyLand);
    EXPECT_EQ(Objects().m_Data.GetNumObjects(UserLandscapeObject::kType_Barrel), 0u);
    EXPECT_EQ(m_pEditor->GetUndo().GetCount(), 1);
    EXPECT_EQ(m_pEditor->GetUndo().GetPosition(), 1);
    EXPECT_EQ(Landscape3D::GetSelf()->GetPlaneUniform()[0], 1.0f);
    EXPECT_TRUE(m_pEditor->IsIdle());
}

TEST_F(LandscapeEditorSession, AThemeChosenWithNothingPlacedAppliesAtOnceAsOneStep)
{
    Generate(3, 21);
    const int32_t nBefore = m_pEditor->GetUndo().GetCount();
    AssertCatcher reports;
    m_pEditor->ChooseTheme(0x1234u);
    EXPECT_EQ(m_pEditor->GetThemeNameHash(), 0x1234u);
    EXPECT_EQ(m_pEditor->GetLandData().GetTheme(), 0x1234u);
    EXPECT_EQ(m_pEditor->GetUserLandscapeData().GetThemeHash(), 0x1234u);
    EXPECT_EQ(m_pEditor->GetUndo().GetCount(), nBefore + 1);
    // The object tool's pool was made again for the new theme's physics,
    // and its placed physics objects dropped.
    EXPECT_GE(Objects().m_nPoolsMade, 1);

    // With a mine placed the editor asks first and changes nothing yet.
    Objects().m_Data.AddObject(UserLandscapeObject::kType_Mine);
    m_pEditor->ChooseTheme(0x9999u);
    EXPECT_EQ(m_pEditor->GetMainState(), &LandscapeEditor::StateThemeAnswer);
    EXPECT_EQ(m_pEditor->GetThemeNameHash(), 0x1234u);
    EXPECT_EQ(m_pEditor->GetPendingThemeHash(), 0x9999u);
    // "No": the theme stays.
    m_pEditor->AnswerDialogForTests(FeStandardDialog::kResult_ButtonB);
    m_pEditor->StateThemeAnswer();
    EXPECT_EQ(m_pEditor->GetThemeNameHash(), 0x1234u);
    EXPECT_EQ(m_pEditor->GetUndo().GetCount(), nBefore + 1);
}

TEST_F(LandscapeEditorSession, APickedThemeDrawsFromTheGraphicalStreamOnly)
{
    // A root of two themes.
    m_World.Files().Write("Scripts/Themes.txt",
                          "Themes =\n{\n"
                          "    Hills = { Type = \"Theme\"; Theme = { Title = \"Hills\"; } }\n"
                          "    Dunes = { Type = \"Theme\"; Theme = { Title = \"Dunes\"; } }\n"
                          "}\n");
    ResourceGroupMan* pGroups = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
    pGroups->AddRef();
    ResourceGroupMan::LoadGroupFile("scripts:/Scripts/", "Themes.txt");
    ASSERT_EQ(ThemeMan::GetThemeCount(), 2u);
    uint32_t auLogic[5], auLogicAfter[5], auGraphic[5], auGraphicAfter[5];
    QorSeedLogicRand(77);
    QorGetLogicRandState(auLogic);
    bool abPicked[2] = {};
    for (uint32_t uSeed = 0; uSeed < 16; ++uSeed)
    {
        QorSeedGraphicRand(uSeed);
        QorGetGraphicRandState(auGraphic);
        const uint32_t uTheme = m_pEditor->PickRandomTheme();
        ASSERT_LT(uTheme, 2u);
        abPicked[uTheme] = true;
        m_pEditor->PickRandomLandscape();
        QorGetGraphicRandState(auGraphicAfter);
        EXPECT_NE(std::memcmp(auGraphic, auGraphicAfter, sizeof(auGraphic)), 0);
    }
    QorGetLogicRandState(auLogicAfter);
    EXPECT_EQ(std::memcmp(auLogic, auLogicAfter, sizeof(auLogic)), 0);
    EXPECT_TRUE(abPicked[0] && abPicked[1]);
    // The seed is the counter's (0 in a scripted run), the variant within
    // the type's masks.
    EXPECT_EQ(m_pEditor->GetLandData().GetSeed(), 4242u);
    EXPECT_LT(m_pEditor->GetLandData().GetLandType(), 4u);
    EXPECT_GE(m_pEditor->GetLandData().GetMaskVariant(), 0);
    pGroups->Release();

    // A type with no mask listed draws its variant below 1, not below 0:
    // variant 0, whatever the type.
    const std::vector<std::string> none[4];
    m_World.Files().Write("scripts/masks/Masks.txt", RandomLandscapeMask::FormatMasterText(none));
    for (uint32_t uSeed = 0; uSeed < 8; ++uSeed)
    {
        QorSeedGraphicRand(uSeed);
        m_pEditor->PickRandomLandscape();
        EXPECT_EQ(m_pEditor->GetLandData().GetMaskVariant(), 0) << uSeed;
    }
}

TEST_F(LandscapeEditorSession, AnOverrideBeatsTheToolAndAnOverlayTheMainState)
{
    FakeObjectTool::g_nUpdates = 0;
    g_nOverrides = 0;
    m_pEditor->SelectObjectTool(2, -1);
    EXPECT_EQ(FakeObjectTool::g_LastArgs.nObjectMode, 2);
    EXPECT_EQ(FakeObjectTool::g_LastArgs.nSetting, -1);
    EXPECT_EQ(m_pEditor->GetCurrentTool(), m_pEditor->GetObjectTool());
    m_pEditor->LogicalUpdate(0);
    EXPECT_EQ(FakeObjectTool::g_nUpdates, 1);
    m_pEditor->SetToolOverride([](LandscapeEditor&) { ++g_nOverrides; });
    m_pEditor->LogicalUpdate(0);
    EXPECT_EQ(FakeObjectTool::g_nUpdates, 1);
    EXPECT_EQ(g_nOverrides, 1);
    m_pEditor->SetToolOverride(nullptr);

    static int s_nMain = 0, s_nOverlay = 0;
    m_pEditor->SetMainState([](LandscapeEditor&) { ++s_nMain; });
    m_pEditor->SetOverlayState([](LandscapeEditor&) { ++s_nOverlay; });
    m_pEditor->LogicalUpdate(0);
    EXPECT_EQ(s_nMain, 0);
    EXPECT_EQ(s_nOverlay, 1);
    m_pEditor->ClearOverlayState();
    m_pEditor->LogicalUpdate(0);
    EXPECT_EQ(s_nMain, 1);

    // Back to the menus: no tool, no camera, idle.
    m_pEditor->ReturnToMenus();
    EXPECT_EQ(m_pEditor->GetCurrentTool(), nullptr);
    EXPECT_EQ(m_pEditor->GetToolState(), nullptr);
    EXPECT_EQ(m_pEditor->GetCameraState(), nullptr);
    EXPECT_TRUE(m_pEditor->IsIdle());
}

// The line tool with each of its four kinds: the stroke is drawn on the
// release, and each line, however long it was held, is one step to undo;
// undoing the four steps back brings back the landscape before each.
TEST_F(LandscapeEditorSession, EachLineKindIsOneUndoStep)
{
    GetLandEditorToolMakers().pfnMake[static_cast<uint32_t>(LandEditorToolId::Line)] =
        m_Saved.pfnMake[static_cast<uint32_t>(LandEditorToolId::Line)];
    ASSERT_NE(GetLandEditorToolMakers().pfnMake[static_cast<uint32_t>(LandEditorToolId::Line)], nullptr);
    m_pEditor->CreateTools();
    // The cursor under the pointer: the detail camera's projection, whose
    // centre is the middle of the map.
    XCamera* pCamera = new XCamera();
    pCamera->AddRef();
    pCamera->SetFrustum({-0.64f, 0.64f, -0.36f, 0.36f, 30.0f, 4200.0f, 0});
    pCamera->SetUp(0.0f, 1.0f, 0.0f);
    SetEditorCameraForTests(pCamera);
    struct Uninstall
    {
        LandscapeEditor* pEditor;
        XCamera* pCamera;
        ~Uninstall()
        {
            pEditor->RestoreSavedProjection();
            SetEditorCameraForTests(nullptr);
            pCamera->Release();
        }
    } uninstall{m_pEditor, pCamera};
    m_pEditor->SetUpCameras();
    m_pEditor->UseDetailCamera(false);

    Generate(2, 3);
    m_pEditor->SelectLineBrush(10, 0);
    LandEditorTool* pLine = m_pEditor->GetCurrentTool();
    ASSERT_EQ(pLine, m_pEditor->GetTool(LandEditorToolId::Line));
    struct Kind
    {
        const char* pszName;
        bool bDraw, bErase, bBackground;
        bool bChangesLand;
    } const kinds[] = {{"land", true, false, false, true},
                       {"backdrop over that land", true, false, true, false},
                       {"erased to the backdrop", false, true, true, true},
                       {"erased", false, true, false, false}};
    std::vector<std::vector<uint8_t>> before;
    for (const Kind& k : kinds)
    {
        const int32_t nPosition = m_pEditor->GetUndo().GetPosition();
        before.push_back(LandImage());
        LandEditorInput& in = m_pEditor->GetInputFlags();
        // Pressed at the middle, dragged right for five steps, let go.
        m_pEditor->UpdateCursor(0.0f, 0.0f);
        in.bDraw = k.bDraw;
        in.bErase = k.bErase;
        in.bBackground = k.bBackground;
        for (int i = 0; i < 5; ++i)
        {
            m_pEditor->UpdateCursor(20.0f * static_cast<float>(i), 0.0f);
            pLine->Update(*m_pEditor);
        }
        EXPECT_EQ(m_pEditor->GetUndo().GetPosition(), nPosition) << k.pszName << ": nothing while held";
        m_pEditor->ClearInput();
        pLine->Update(*m_pEditor);
        EXPECT_EQ(m_pEditor->GetUndo().GetPosition(), nPosition + 1) << k.pszName;
        EXPECT_EQ(m_pEditor->GetUndo().GetCount(), nPosition + 1) << k.pszName;
        EXPECT_EQ(LandImage() != before.back(), k.bChangesLand) << k.pszName;
        pLine->Update(*m_pEditor);
        EXPECT_EQ(m_pEditor->GetUndo().GetPosition(), nPosition + 1) << k.pszName << ": one step a line";
    }
    for (size_t i = before.size(); i-- > 0;)
    {
        m_pEditor->Undo();
        EXPECT_EQ(LandImage(), before[i]) << "undoing " << kinds[i].pszName;
    }
}

// The firing range's way back: the editor's landscape is taken into the
// copy, the range's match replaces the land, and the session that starts
// again when the game is back in the front end has the editor's landscape
// with its undo steps (their count and the step shown) while the copy's
// images are let go.
TEST_F(LandscapeEditorSession, TheWayBackFromTheFiringRangeRestoresTheLandscapeAndItsStepsAndFreesTheCopy)
{
    LandEditorToolMakers& makers = GetLandEditorToolMakers();
    makers.pfnIsTestCopyHeld = m_Saved.pfnIsTestCopyHeld;
    makers.pfnRestoreTestCopy = m_Saved.pfnRestoreTestCopy;
    makers.pfnFreeTestCopy = m_Saved.pfnFreeTestCopy;
    ASSERT_TRUE(makers.pfnIsTestCopyHeld && makers.pfnRestoreTestCopy && makers.pfnFreeTestCopy);
    struct FreeCopy
    {
        ~FreeCopy() { LandEditorFiringRange::FreeCopy(); }
    } freeCopy;

    Generate(2, 3);
    // Three steps, one undone: a count of 2 with step 1 shown.
    Paint(600, 640, 100, 160);
    m_pEditor->PushSnapshot();
    Paint(900, 940, 100, 160);
    m_pEditor->PushSnapshot();
    m_pEditor->Undo();
    const std::vector<uint8_t> tested = LandImage();
    const int32_t nCount = m_pEditor->GetUndo().GetCount();
    const int32_t nPosition = m_pEditor->GetUndo().GetPosition();
    ASSERT_EQ(nCount, 2);
    ASSERT_EQ(nPosition, 1);
    Objects().m_Data.AddObject(UserLandscapeObject::kType_Mine)->SetPosition({100.0f, 50.0f});

    ASSERT_TRUE(LandEditorFiringRange::TakeCopy(*m_pEditor));
    ASSERT_TRUE(LandEditorFiringRange::IsCopyHeld());
    // The range's match: other land, no objects.
    Paint(200, 260, 300, 500);
    Objects().m_Data.ClearObjects();
    ASSERT_NE(LandImage(), tested);

    m_pEditor->StateEnter();
    EXPECT_EQ(m_pEditor->GetMainState(), &LandscapeEditor::StateIdle);
    EXPECT_EQ(LandImage(), tested);
    EXPECT_EQ(Objects().m_Data.GetNumObjects(UserLandscapeObject::kType_Mine), 1u);
    EXPECT_EQ(m_pEditor->GetUndo().GetCount(), nCount);
    EXPECT_EQ(m_pEditor->GetUndo().GetPosition(), nPosition);
    EXPECT_FALSE(LandEditorFiringRange::IsCopyHeld());
    EXPECT_FALSE(LandEditorFiringRange::GetCopy().m_Snapshot.HasImages()) << "the copy's images are let go";
    // The steps still undo and redo as before the test.
    m_pEditor->Redo();
    EXPECT_EQ(m_pEditor->GetUndo().GetPosition(), 2);
    EXPECT_NE(LandImage(), tested);
}

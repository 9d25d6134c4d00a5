// Themes and generated landscapes in the editor: the themes' front-end
// resources, a random theme (the graphical stream only: choosing never
// touches the simulation), applying a theme (its physics manager, the
// physics list, the preview textures), starting the generator and waiting
// for it, clearing, the island margins, and the construction graphics.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "grubs/Landscape3D/Landscape3D.h"
#include "grubs/Landscape3D/LandscapeMan.h"
#include "grubs/Landscape3D/LandscapeMask.h"
#include "grubs/Landscape3D/RandomLandscape.h"
#include "grubs/Landscape3D/SmokeEffect.h"
#include "grubs/LandscapeEditor/LandEditorWaterTool.h"
#include "grubs/LandscapeEditor/LandEditorMenuNames.h"
#include "grubs/LandscapeEditor/LandscapeEditor.h"
#include "grubs/LandscapeEditor/LandscapeEditorInternal.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/RoundLogicHooks.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/ThemeMan.h"
#include "landscape/BaseLandscape.h"
#include "landscape/SpanArray.h"
#include "script/ScriptDatum.h"
#include "xapp/QorTaskAppBase.h"
#include "xapp/TaskManager.h"
#include "xbase/QorClassManager.h"
#include "xbase/XDebug.h"
#include "xmath/XVector3.h"
#include "xrm/XResourceInstance.h"

namespace
{
constexpr const char* kMaskMasterPath = "scripts:/scripts/masks/Masks.txt";
constexpr const char* kConstructionLayers = "Main:Landscape,ForegroundShadow:Shadow";
// The island margins: columns at either side and rows at the top that an
// island landscape keeps empty.
constexpr int32_t kSideMargin = 4;
constexpr int32_t kTopMargin = 5;

uint32_t CountMasks(uint32_t uLandType)
{
    Script::Datum::Init();
    uint32_t uCount = 0;
    if (Script::Datum* pMaster = Script::Datum::Load(kMaskMasterPath))
    {
        if (const Script::Datum* pBlock = RandomLandscapeMask::FindTypeBlock(pMaster, uLandType))
            uCount = pBlock->GetCount() > 0 ? static_cast<uint32_t>(pBlock->GetCount()) : 0u;
        pMaster->Release();
    }
    Script::Datum::Term();
    // A type with no listed mask still makes the generator's fallback shape:
    // counted as one, so that the draw below never has a bound of 0.
    return uCount > 0 ? uCount : 1u;
}

// The construction border's two forms are groups of its scene.
void SetBorderForm(IXResourceInstance* pBorder, bool bCavern)
{
    if (pBorder)
        LandEditorSetSceneForm(pBorder, bCavern);
}
} // namespace

void LandscapeEditor::LoadThemeResources()
{
    const uint32_t uThemes = ThemeMan::GetThemeCount();
    for (uint32_t u = 0; u < uThemes; ++u)
    {
        ThemeInfo info = {};
        if (XFAILED(ThemeMan::GetThemeInfo(u, &info)))
            continue;
        if (info.FrontendResource && *info.FrontendResource && info.MappedPath && *info.MappedPath)
            QorHelp::GrmLoadResource(info.MappedPath, info.FrontendResource);
    }
    m_bThemeResourcesLoaded = true;
}

void LandscapeEditor::UnloadThemeResources()
{
    if (!m_bThemeResourcesLoaded)
        return;
    const uint32_t uThemes = ThemeMan::GetThemeCount();
    for (uint32_t u = 0; u < uThemes; ++u)
    {
        ThemeInfo info = {};
        if (XFAILED(ThemeMan::GetThemeInfo(u, &info)))
            continue;
        if (info.FrontendResource && *info.FrontendResource && info.MappedPath && *info.MappedPath)
            QorHelp::GrmReleaseResource(info.FrontendResource);
    }
    m_bThemeResourcesLoaded = false;
}

uint32_t LandscapeEditor::PickRandomTheme()
{
    std::vector<uint32_t> themes;
    const uint32_t uThemes = ThemeMan::GetThemeCount();
    for (uint32_t u = 0; u < uThemes; ++u)
    {
        ThemeInfo info = {};
        if (XSUCCEEDED(ThemeMan::GetThemeInfo(u, &info)))
            themes.push_back(u);
    }
    QOR_CHECK(!themes.empty(), "ThemeList.size() > 0");
    if (themes.empty())
        return 0;
    return themes[static_cast<uint32_t>(QorGraphicRandIntAny(static_cast<int32_t>(themes.size())))];
}

void LandscapeEditor::PickRandomLandscape()
{
    m_LandData.SetSeed(LandEditorCounter());
    const uint32_t uType = static_cast<uint32_t>(QorGraphicRandIntAny(4));
    m_LandData.SetLandType(uType);
    m_LandData.SetMaskVariant(QorGraphicRandIntAny(static_cast<int32_t>(CountMasks(uType))));
}

void LandscapeEditor::SetThemeIndexFromHash()
{
    m_ThemeIndex = m_NumThemes;
    for (uint32_t u = 0; u < m_NumThemes; ++u)
    {
        ThemeInfo info = {};
        if (XSUCCEEDED(ThemeMan::GetThemeInfo(u, &info)) && info.NameHash == m_ThemeNameHash)
        {
            m_ThemeIndex = u;
            return;
        }
    }
}

void LandscapeEditor::ChooseTheme(uint32_t uThemeHash)
{
    m_PendingThemeHash = uThemeHash;
    if (HasObjectsOrWater())
    {
        ShowDialog("Gui.Common.Warning", "Gui.LandEd.ObjectWarning2", "Gui.Common.Yes", "Gui.Common.No", "");
        m_pfnState = &LandscapeEditor::StateThemeAnswer;
        return;
    }
    ApplyPendingTheme();
}

void LandscapeEditor::StateThemeAnswer()
{
    const int32_t nResult = DialogResult();
    if (nResult == FeStandardDialog::kResult_ButtonA)
        ApplyPendingTheme();
    else
        QOR_CHECK(nResult == FeStandardDialog::kResult_Waiting || nResult == FeStandardDialog::kResult_ButtonB ||
                      nResult == FeStandardDialog::kResult_Cancelled,
                  "false");
    m_pfnState = &LandscapeEditor::StateIdle;
}

void LandscapeEditor::ApplyPendingTheme()
{
    m_ThemeNameHash = m_PendingThemeHash;
    m_LandData.SetTheme(m_PendingThemeHash);
    m_UserLandscapeData.SetThemeHash(m_PendingThemeHash);
    SetThemeIndexFromHash();
    ApplyTheme();
    PushSnapshot();
}

void LandscapeEditor::ApplyTheme()
{
    // The placed objects are kept over the change whether or not a physics
    // manager held their avatars.
    UserLandscapeData kept;
    if (m_pObjectTool)
        m_pObjectTool->StoreToData(&kept);
    if (m_pPhysicsMan)
    {
        if (m_pObjectTool)
            m_pObjectTool->DestroyAvatars();
        if (TaskMan* pTaskMan = TaskMan::GetInstance())
            pTaskMan->RemoveChild(this, m_pPhysicsMan);
        m_pPhysicsMan->Release();
        m_pPhysicsMan = nullptr;
    }
    ThemeInfo info = {};
    if (m_ThemeIndex < m_NumThemes && XSUCCEEDED(ThemeMan::GetThemeInfo(m_ThemeIndex, &info)))
        m_ThemeNameHash = info.NameHash;
    else
        info = {};

    if (QorClass* pClass = QorClassManager::FindClass("PhysicsMan"))
    {
        IXUnknown* pUnknown = pClass->CreateInstance();
        m_pPhysicsMan = dynamic_cast<TaskObject*>(pUnknown);
        if (m_pPhysicsMan)
        {
            m_pPhysicsMan->AddRef();
            m_pPhysicsMan->Initialise();
            if (TaskMan* pTaskMan = TaskMan::GetInstance())
                pTaskMan->AddChild(this, m_pPhysicsMan);
        }
        else if (pUnknown)
        {
            pUnknown->AddRef();
            pUnknown->Release();
        }
    }

    // The theme's physics objects, then every physics-object group, known
    // to the new manager by name, as a round's set-up makes them known.
    if (m_pPhysicsMan)
    {
        RoundLogicHooks hooks;
        hooks.RoundLogicHooks::LoadPhysicsDescriptors();
    }

    if (m_pObjectTool)
    {
        m_pObjectTool->CreatePool();
        m_pObjectTool->LoadFromData(kept);
        m_pObjectTool->DropPhysicsObjects();
    }
    BuildPhysicsList();
    if (info.Name)
        if (Landscape3D* pLand3D = Landscape3D::GetSelf())
            pLand3D->LoadPreviewTextures(info.Name);
}

// --- generation -------------------------------------------------------------------

void LandscapeEditor::StateRandomAnswer()
{
    if (DialogResult() != FeStandardDialog::kResult_ButtonA)
    {
        m_pfnState = &LandscapeEditor::StateIdle;
        return;
    }
    SetBusy(true);
    m_UserLandscapeData.ClearObjects();
    m_ThemeIndex = PickRandomTheme();
    ThemeInfo info = {};
    m_ThemeNameHash = XSUCCEEDED(ThemeMan::GetThemeInfo(m_ThemeIndex, &info)) ? info.NameHash : 0u;
    m_UserLandscapeData.SetThemeHash(m_ThemeNameHash);
    m_LandData.SetTheme(m_ThemeNameHash);
    PickRandomLandscape();
    MatchSpec::RewindRound();
    ApplyEditorDataToRound();
    m_pfnState = &LandscapeEditor::StateGenerateRandomLandscape;
}

void LandscapeEditor::StateGenerateRandomLandscape()
{
    StartGeneration();
    m_pfnState = &LandscapeEditor::StateWaitForGeneration;
}

void LandscapeEditor::EmptyTools()
{
    if (m_pWaterTool)
        m_pWaterTool->Reset();
    for (LandEditorTool* pTool : m_apTools)
        if (pTool)
            pTool->Reset(*this);
    if (m_pObjectTool)
        m_pObjectTool->Clear();
    m_LandData.SetObjectsPlaced(false);
}

void LandscapeEditor::StartGeneration()
{
    EmptyTools();
    if (RandomLandscape* pGen = RandomLandscape::GetInstance())
    {
        pGen->SetStage(RandomLandscape::kStage_Invalid);
        pGen->SetFlags(pGen->GetFlags() & ~RandomLandscape::kFlag_HeightMapsReady);
        // One seed, one landscape: the generator's draws start from it.
        QorSeedLogicRand(m_LandData.GetSeed());
        pGen->Start(&m_LandData, true);
    }
    m_Cavern = m_LandData.GetLandType() == 2 || m_LandData.GetLandType() == 3;
    RefreshCavernItem();
    for (LandEditorTool* pTool : m_apTools)
        if (pTool)
            pTool->SetCavern(m_Cavern);
}

void LandscapeEditor::StateWaitForGeneration()
{
    if (const RandomLandscape* pGen = RandomLandscape::GetInstance())
        if (!pGen->IsIdle())
            return;
    ClearGeneratedBackdrop();
    if (!m_Cavern)
        ApplyCavernBorders();
    if (Landscape3D* pLand3D = Landscape3D::GetSelf())
        pLand3D->RebuildRegion(0, 0, 768, 384, nullptr);
    ApplyTheme();
    if (LandscapeMan* pMan = LandscapeMan::GetInstance())
        if (pMan->IsActive())
            if (Landscape3D* pLand3D = Landscape3D::GetSelf())
                pLand3D->SetVisible(true);
    PushSnapshot();
    SetBusy(false);
    if (SmokeEffect* pSmoke = SmokeEffect::GetInstance())
    {
        pSmoke->SetupLayers(false);
        pSmoke->AttachToRenderer();
    }
    g_bLandscapeChanged = true;
    g_bObstructionMapDirty = true;
    // With its collision map's CRC-32, which a run holds against what the
    // editor saves after its strokes.
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    QorPrintf("LandscapeEditor: landscape generated, type %u, cavern %s, a collision map of CRC-32 %08x\n",
              m_LandData.GetLandType(), m_Cavern ? "on" : "off", pLand ? LandEditorCollisionMapCrc(*pLand) : 0u);
    m_pfnState = &LandscapeEditor::StateIdle;
}

void LandscapeEditor::StateClearAnswer()
{
    if (DialogResult() == FeStandardDialog::kResult_ButtonA)
    {
        if (Landscape3D* pLand3D = Landscape3D::GetSelf())
            pLand3D->ClearHeightMaps();
        if (BaseLandscape* pLand = BaseLandscape::GetInstance())
            pLand->RebuildCollisionFromMap();
        EmptyTools();
        if (Landscape3D* pLand3D = Landscape3D::GetSelf())
            pLand3D->SetPlaneUniform(1.0f, 0.0f, 0.0f);
        PushSnapshot();
    }
    m_pfnState = &LandscapeEditor::StateIdle;
}

// The generator, asked for no crust, stands every pixel of the theme's edge
// runs that meet the land at the back layer, where the landscape's program
// draws land: in the editor that background filled a cavern's tunnels and
// widened every island's outline, and, saved as the landscape's backdrop,
// it stood in the match as rock that shots and grubs pass through. Only
// the collision land keeps its height; the player adds background with
// the brush.
void LandscapeEditor::ClearGeneratedBackdrop()
{
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    Landscape3D* pLand3D = Landscape3D::GetSelf();
    uint16_t* pFront = pLand3D ? pLand3D->GetFrontMap() : nullptr;
    if (!pLand || !pFront)
        return;
    const SpanArray& rSpans = pLand->GetCollisionMap();
    const int32_t W = Landscape3D::kMapWidth, H = Landscape3D::kMapHeight;
    std::vector<uint8_t> solid(static_cast<size_t>(H));
    for (int32_t x = 0; x < W; ++x)
    {
        std::fill(solid.begin(), solid.end(), uint8_t{0});
        if (static_cast<uint32_t>(x) < rSpans.GetNumLines())
        {
            const SpanLine& rLine = rSpans.GetLine(static_cast<uint32_t>(x));
            if (static_cast<uint32_t>(rLine.SpanIndex) + rLine.NumSpans <= rSpans.GetNumNodes())
            {
                const SpanNode* pNodes = rSpans.LineNodes(rLine);
                for (uint32_t n = 0; n < rLine.NumSpans; ++n)
                    for (uint32_t y = pNodes[n].Start(); y <= pNodes[n].End() && y < static_cast<uint32_t>(H); ++y)
                        solid[y] = 1;
            }
        }
        // Span row y is the map's row H - 1 - y, as the brush draws it.
        for (int32_t y = 0; y < H; ++y)
            if (!solid[static_cast<size_t>(y)])
                pFront[static_cast<size_t>(H - 1 - y) * W + x] = 0;
    }
    pLand3D->BuildMesh(0, true);
}

void LandscapeEditor::ApplyCavernBorders()
{
    for (LandEditorTool* pTool : m_apTools)
        if (pTool)
            pTool->SetCavern(m_Cavern);
    if (m_Cavern)
        return;
    BaseLandscape* pLand = BaseLandscape::GetInstance();
    if (!pLand)
        return;
    Landscape3D* pLand3D = Landscape3D::GetSelf();
    SpanArray& rSpans = pLand->GetCollisionMap();
    const int32_t W = pLand->GetWidth(), H = pLand->GetHeight();
    const int32_t nLastLine = static_cast<int32_t>(rSpans.GetNumLines()) - 1;
    // One staged edit: every column's cut waits for the one commit below,
    // so the map goes from the old landscape to the cut one in one step.
    auto cut = [&](int32_t x, int32_t y0, int32_t y1) {
        if (pLand3D)
            pLand3D->DrawColumn(x, y0, y1, Landscape3D::kDraw_Erase);
        if (x <= nLastLine)
            rSpans.RemoveSpan(x, y0, y1, true);
    };
    for (int32_t x = 0; x < W; ++x)
    {
        if (x < kSideMargin || x >= W - kSideMargin)
            cut(x, 0, H);
        else
            cut(x, 0, kTopMargin - 1);
    }
    rSpans.CommitUpdates();
    if (pLand3D)
        for (int32_t x = 0; x < W; ++x)
            pLand3D->UpdateColumnMask(x, &rSpans);
    g_bLandscapeChanged = true;
    g_bObstructionMapDirty = true;
}

// --- construction graphics ---------------------------------------------------------------

void LandscapeEditor::CreateConstructionGraphics()
{
    ReleaseConstructionGraphics();
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    const float fHalfWidth = pLand ? pLand->GetWorldWidth() * 0.5f : 384.0f;
    auto make = [fHalfWidth](const char* pszName) -> IXResourceInstance* {
        IXResourceInstance* pInstance = nullptr;
        const HRESULT hRes = QorHelp::GrmCreateInstance(pszName, &pInstance, kConstructionLayers, false);
        if (!QOR_CHECK(XSUCCEEDED(hRes) && pInstance, "((HRESULT)(hRes) >= 0)"))
        {
            if (pInstance)
                pInstance->Release();
            return nullptr;
        }
        pInstance->SetScale(XVector3f{1.0f, 1.0f, 1.0f}, true);
        pInstance->SetPosition(XVector3f{fHalfWidth, 0.0f, 0.0f}, true);
        return pInstance;
    };
    m_pBorderMesh = make(LandEditorMenuNames::kBorderMesh);
    SetBorderForm(m_pBorderMesh, m_Cavern);
    m_pBaseMesh = make(LandEditorMenuNames::kBaseMesh);
    const float afZero[3] = {0.0f, 0.0f, 0.0f};
    LandEditorShowBacking(afZero, afZero);
}

void LandscapeEditor::ReleaseConstructionGraphics()
{
    for (IXResourceInstance** ppMesh : {&m_pBorderMesh, &m_pBaseMesh})
        if (*ppMesh)
        {
            (*ppMesh)->SetVisible(false);
            (*ppMesh)->Release();
            *ppMesh = nullptr;
        }
}

void LandscapeEditor::RefreshCavernItem()
{
    RefreshToggle(2, m_Cavern);
    SetBorderForm(m_pBorderMesh, m_Cavern);
}

/*
 * Turns a land description into a live landscape and frames the camera on it. CreateLandscape
 * either uses the caller's LandData or, given null, copies the current round into the live round
 * and reads that through g_LandGenData. It then picks one source for the land: the intro, two
 * forts, a mission level or the generator. UpdateLandscape compares two descriptions and calls
 * CreateLandscape only when the land or theme differs. The theme seam answers from the same
 * g_LandData pointer, so that pointer has to be set before theme code asks. Camera and preview
 * work goes through replaceable hooks.
 */
#include "grubs/Landscape3D/LandGen.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

#include "grubs/Landscape3D/LandData.h"
#include "grubs/Landscape3D/Landscape3D.h"
#include "grubs/Landscape3D/LandscapeMan.h"
#include "grubs/Landscape3D/RandomLandscape.h"
#include "grubs/framework/GameApp.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/ThemeMan.h"
#include "landscape/BaseLandscape.h"
#include "qorhelp/IXCamera.h"
#include "xapp/Qor3dAppBase.h"
#include "xapp/TaskManager.h"
#include "xbase/XDebug.h"
#include "grubs/framework/SeamAudit.h"

// Not owned: whoever passes a description to CreateLandscape or UpdateLandscape must keep it alive
// while it is set here.
const LandData* g_LandData = nullptr;
// Its address doubles as the mark for "use the live round": the code compares g_LandData with it
// instead of keeping a flag.
LandGenData g_LandGenData;
// Set at the end of CreateLandscape only, so after an UpdateLandscape that rebuilds nothing it
// still points to the description the land was made from.
const LandData* g_pPlacementLandData = nullptr;

namespace
{
LandGenHooks g_DefaultHooks;
// Never null, because SetHooks swaps null for the defaults; callers use it unchecked.
LandGenHooks* g_pHooks = &g_DefaultHooks;

// What the theme manager asks of the current landscape.
class LandThemeSeam : public ThemeLandscapeSeam
{
public:
    bool HasLandData() override { return g_LandData != nullptr; }
    bool IsDefaultData() override { return g_LandData == &g_LandGenData; }
    uint32_t GetRoundThemeHash() override { return LandRounds::Get().GetLiveRound().uTheme; }
    uint32_t GetDataThemeHash() override { return g_LandData ? g_LandData->GetTheme() : 0; }
    bool IsFortsMatch() override { return g_LandData && g_LandData->GetForts(); }
    bool IsCavern() override { return LandGen::IsCavern(); }
};
LandThemeSeam g_ThemeSeam;

// The land fields and teams of the current round into the live round.
void CopyCurrentRound()
{
    LandRoundSource& rSource = LandRounds::Get();
    const LandRoundRecord& c = rSource.GetCurrentRound();
    LandRoundRecord& l = rSource.GetLiveRound();
    l.uSeed = c.uSeed;
    l.uLandType = c.uLandType;
    l.uTheme = c.uTheme;
    std::copy(std::begin(c.auOption), std::end(c.auOption), std::begin(l.auOption));
    l.fSetting = c.fSetting;
    l.uMagnets = c.uMagnets;
    l.uMines = c.uMines;
    l.uBarrels = c.uBarrels;
    l.uPhysicsObjects = c.uPhysicsObjects;
    l.uWaterOn = c.uWaterOn;
    l.uMaskVariant = c.uMaskVariant;
    l.strLandscapeName = c.strLandscapeName;
    l.uIndestructible = c.uIndestructible;
    l.uForts = c.uForts;
    uint32_t uTeams = rSource.GetNumTeams();
    // The count comes from the source, which may override it, so it is cut to the array size: 5
    // teams are reported and 4 copied.
    if (!QOR_CHECK(uTeams <= LandRoundRecord::kMaxTeams, "Count <= size"))
        uTeams = LandRoundRecord::kMaxTeams;
    l.uNumTeams = uTeams;
    for (uint32_t t = 0; t < uTeams; ++t)
    {
        uint32_t uGrubs = c.auNumGrubs[t];
        if (!QOR_CHECK(uGrubs <= LandRoundRecord::kMaxGrubs, "Count <= size"))
            uGrubs = LandRoundRecord::kMaxGrubs;
        l.auNumGrubs[t] = uGrubs;
        for (uint32_t w = 0; w < uGrubs; ++w)
        {
            // Only a fixed grub (0) brings its position along. For 1 and 2 the old coordinates
            // stay in the live round, so readers must test abHasPosition first. Any other value is
            // reported and leaves the live entry as it was.
            const uint8_t uPlacement = c.auPlacement[t][w];
            if (uPlacement == 0)
            {
                l.aPositions[t][w] = c.aPositions[t][w];
                l.abHasPosition[t][w] = true;
                l.auPlacement[t][w] = 0;
            }
            else if (uPlacement == 1 || uPlacement == 2)
            {
                l.abHasPosition[t][w] = false;
                l.auPlacement[t][w] = uPlacement;
            }
            else
                QOR_CHECK(false, "false");
        }
    }
}

// The first match team of the alliance, -1 (reported) when none.
int32_t FirstTeamOfAlliance(int32_t nAlliance)
{
    LandRoundSource& rSource = LandRounds::Get();
    for (uint32_t t = 0; t < rSource.GetNumTeams(); ++t)
        if (rSource.GetTeamAlliance(t) == nAlliance)
            return static_cast<int32_t>(t);
    QOR_CHECK(false, "Something is wrong with the forts teams alliance setup");
    return -1;
}
} // namespace

void LandGenHooks::LoadPreviewTextures(const char* pszThemeName)
{
    if (Landscape3D* pLand = Landscape3D::GetSelf())
        pLand->LoadPreviewTextures(pszThemeName);
}

bool LandGenHooks::GetViewWindow(float* pfWidth, float* pfHeight)
{
    GameApp* pApp = GameApp::Get();
    IXCamera* pCamera = pApp ? static_cast<QorHelp::Qor3dAppBase*>(pApp)->GetCamera() : nullptr;
    if (!pCamera)
        return false;
    // The sizes are read before Release, since the frustum may live inside the camera.
    const XCameraFrustum& f = pCamera->GetFrustum();
    *pfWidth = f.fRight - f.fLeft;
    *pfHeight = f.fTop - f.fBottom;
    pCamera->Release();
    return true;
}

void LandGenHooks::SetCamera(float px, float py, float pz, float tx, float ty, float tz)
{
    GameApp* pApp = GameApp::Get();
    IXCamera* pCamera = pApp ? static_cast<QorHelp::Qor3dAppBase*>(pApp)->GetCamera() : nullptr;
    if (!pCamera)
        return;
    pCamera->SetPosition(px, py, pz);
    pCamera->SetTarget(tx, ty, tz);
    pCamera->Release();
}

void LandGenHooks::GetCameraMults(float* pfZ, float* pfY)
{
    // Starts at 1, which leaves the camera position unscaled, in case the options write nothing.
    float af[2] = {1.0f, 1.0f};
    GameOptions::GetRandomLandscapeCamMults(af);
    *pfZ = af[0];
    *pfY = af[1];
}

namespace LandGen
{
void SetHooks(LandGenHooks* pHooks)
{
    g_pHooks = pHooks ? pHooks : &g_DefaultHooks;
}

void InstallThemeSeam()
{
    ThemeMan::SetLandscapeSeam(&g_ThemeSeam);
}

void RemoveThemeSeam()
{
    ThemeMan::SetLandscapeSeam(nullptr);
}

bool IsCavern()
{
    const RandomLandscape* pGen = RandomLandscape::GetInstance();
    // Asks the generator's mask, not the land description; without a generator the answer is
    // false.
    return pGen && pGen->GetMask().IsCavern();
}

void CreateLandscape(const LandData* pLandData, bool bPrepare, float dx, float dy, float dz)
{
    LandRoundSource& rSource = LandRounds::Get();
    g_LandData = pLandData;
    if (!pLandData)
    {
        g_LandData = &g_LandGenData;
        CopyCurrentRound();
    }
    const bool bRoundData = g_LandData == &g_LandGenData;
    LandscapeMan* pMan = LandscapeMan::GetInstance();
    RandomLandscape* pGen = RandomLandscape::GetInstance();
    // Runs only while the manager is inactive; later calls keep the scale and go straight on to
    // the new land.
    if (pMan && !pMan->IsActive())
    {
        pMan->GetLandscape().SetScale(kWorldPerPixel);
        pMan->GetLandscape().SetSolidOutside(false);
        if (pGen)
            pGen->SetStage(RandomLandscape::kStage_Invalid);
        pMan->SetActive(true);
    }
    LandRoundRecord& rLive = rSource.GetLiveRound();
    const LandRoundRecord& rCurrent = rSource.GetCurrentRound();
    bool bRandom = true;
    // A name under 4 characters counts as no saved landscape, so an empty name or "abc" gives
    // random land. A caller's own description always stays random here.
    if (bRoundData)
        bRandom = rLive.strLandscapeName.size() < 4;
    if (bPrepare && pMan)
    {
        pMan->CreateLandscape();
        if (!bRandom && pGen && pGen->GetSpanFileName().empty())
            pGen->SetSpanFileName("level:");
    }
    if (BaseLandscape* pFacade = BaseLandscape::GetInstance())
    {
        if (bRoundData)
        {
            // CopyCurrentRound leaves uSolidOutside alone, so it is settled here. A random round
            // without forts derives it from the land type (3 gives 1, 1 gives 0); forts and named
            // landscapes take the current round's value.
            if (bRandom && rLive.uForts == 0)
                rLive.uSolidOutside = (rLive.uLandType == 2 || rLive.uLandType == 3) ? 1 : 0;
            else
                rLive.uSolidOutside = rCurrent.uSolidOutside;
            pFacade->SetIndestructible(rLive.uIndestructible != 0);
            pFacade->SetSolidOutside(rLive.uSolidOutside != 0);
        }
        else
        {
            pFacade->SetIndestructible(false);
            pFacade->SetSolidOutside(false);
        }
    }
    const std::string strLevelBin = rSource.GetMissionLevelBin();
    // Tested on the current round because uKind is not copied to the live one. It comes first, so
    // the intro wins even over a caller's description.
    if (rCurrent.uKind == 4)
    {
        if (pGen)
            pGen->ClearSpanFileName();
        if (pMan)
        {
            pMan->LoadLevelBin("common:/Missions/Intro/PlayableIntro.bin");
            pMan->LoadLevelSpans("common:/missions/PlayableIntro/SpanArray.sam");
        }
    }
    else if (bRoundData && rLive.uForts == 1)
    {
        QOR_CHECK(rSource.GetNumAlliances() == 2, "MatchSpec::GetNumAlliances() == 2");
        for (int32_t a = 0; a < 2; ++a)
        {
            const int32_t t = FirstTeamOfAlliance(a);
            // An alliance without a team leaves its half of the maps empty.
            if (t < 0 || !pMan)
                continue;
            const std::string strName = rSource.GetTeamFortGameName(static_cast<uint32_t>(t));
            char szPath[512];
            // The side follows the team number, not the alliance: if alliance 1 holds team 0, that
            // team still gets the "_L" file.
            std::snprintf(szPath, sizeof(szPath), t == 0 ? "common:/Reduz/%s_L.bin" : "common:/Reduz/%s_R.bin",
                          strName.c_str());
            pMan->LoadFortBin(szPath, t == 0);
        }
        // Done once, after both halves are in the map.
        if (BaseLandscape* pFacade = BaseLandscape::GetInstance())
            pFacade->RebuildCollisionFromMap();
    }
    else if (!rSource.GetCampaignName().empty() && !rSource.GetMissionName().empty() && !strLevelBin.empty())
    {
        if (pMan)
        {
            pMan->LoadLevelBin(strLevelBin.c_str());
            pMan->LoadLevelSpans(pGen ? pGen->GetSpanFileName().c_str() : "");
        }
    }
    else
    {
        // Seeded before Start, so that logic random draws made from there on repeat for the same
        // seed.
        QorSeedLogicRand(g_LandData->GetSeed());
        if (pGen)
        {
            pGen->SetLoadingLevel(!bRandom);
            pGen->Start(g_LandData, false);
        }
    }
    g_pPlacementLandData = g_LandData;
    FrameCamera(dx, dy, dz);
}

void UpdateLandscape(const LandData* pNew, const LandData* pOld)
{
    // The two must be separate objects, with pOld holding the earlier values; one object edited in
    // place would compare equal to itself.
    if (!QOR_CHECK(pNew != nullptr && pOld != nullptr, "pNewLandData != 0 && pOldLandData != 0"))
        return;
    bool bThemeChanged = false;
    // Going from a loaded landscape to a generated one counts as a theme change even when the
    // themes match, which forces a rebuild. A loaded new landscape sets neither flag and only
    // becomes current.
    if (!pNew->IsLoadedLandscape())
        bThemeChanged = pOld->IsLoadedLandscape() || pNew->GetTheme() != pOld->GetTheme();
    bool bLandChanged = false;
    if (!pNew->IsLoadedLandscape())
        bLandChanged = pNew->GetSeed() != pOld->GetSeed() || pNew->GetLandType() != pOld->GetLandType() ||
                       pNew->GetMaskVariant() != pOld->GetMaskVariant() || pNew->GetWaterOn() != pOld->GetWaterOn();
    if (bThemeChanged)
    {
        // Set before the hooks run, because the theme seam reads the theme from g_LandData.
        g_LandData = pNew;
        g_pHooks->RefreshPreviewPhysicsObjects();
        g_pHooks->LoadPreviewTextures(ThemeMan::GetThemeName());
        CreateLandscape(pNew, false, 0.0f, -40.0f, -25.0f);
    }
    else if (bLandChanged)
        CreateLandscape(pNew, false, 0.0f, -40.0f, -25.0f);
    else
        g_LandData = pNew;
}

uint32_t GetTheme()
{
    // Round data is read from the live round directly; with no description set, the null is
    // reported and 0 returned.
    if (g_LandData == &g_LandGenData)
        return LandRounds::Get().GetLiveRound().uTheme;
    if (!QOR_CHECK(g_LandData != nullptr, "g_LandData != 0"))
        return 0;
    return g_LandData->GetTheme();
}

void FrameCamera(float dx, float dy, float dz)
{
    float w = 0.0f, h = 0.0f;
    if (!g_pHooks->GetViewWindow(&w, &h))
        return;
    // Any offset means a preview, which is framed with the fixed preview window instead of the
    // camera's own.
    if (dx != 0.0f || dy != 0.0f || dz != 0.0f)
    {
        w = kPreviewWindowWidth;
        h = kPreviewWindowHeight;
    }
    const BaseLandscape* pFacade = BaseLandscape::GetInstance();
    if (!pFacade || w <= 0.0f || h <= 0.0f)
        return;
    const float W = pFacade->GetWorldWidth(), H = pFacade->GetWorldHeight();
    // The larger of W / w and H / h, so the whole land fits. With land 200 by 100 and a window 2
    // by 2, 400 > 200 picks 200 / 2 = 100; the window scaled by 100 is 200 by 200 and covers both
    // sides.
    const float d = W * h > H * w ? W / w : H / h;
    float zMult = 1.0f, yMult = 1.0f;
    g_pHooks->GetCameraMults(&zMult, &yMult);
    const float px = W / 2.0f + dx;
    // The offset is added before the multiplier, so it is scaled too: H = 100, dy = -40 and yMult
    // = 2 give 20.
    const float py = (H / 2.0f + dy) * yMult;
    const float pz = (d + dz) * zMult;
    // The target shares x and y with the camera, which keeps the view straight along negative z.
    g_pHooks->SetCamera(px, py, pz, px, py, pz - 1.0f);
}
} // namespace LandGen

// The seam audit: whether something other than the defaults answers here.
QOR_SEAM("LandGenHooks", g_pHooks != &g_DefaultHooks)

#include "grubs/Landscape3D/LandscapeMan.h"

#include "grubs/Landscape3D/Landscape3D.h"
#include "grubs/Landscape3D/LandscapeBinFiles.h"
#include "grubs/framework/GameApp.h"
#include "grubs/framework/GameIds.h"
#include "qorhelp/IXCamera.h"
#include "grubs/framework/GameUnit.h"
#include "landscape/LodLand.h"
#include "xapp/Message.h"
#include "xapp/TaskManager.h"
#include "xbase/StandardWrappers.h"
#include "grubs/framework/SeamAudit.h"

namespace
{
LandscapeManHooks g_Hooks;

// The visual landscape when it is this library's.
Landscape3D* GetLandscape3D()
{
    return dynamic_cast<Landscape3D*>(g_pLodLand);
}
} // namespace

void LandscapeManHooks::DefaultGetCameras(IXCamera** ppMain, IXCamera** ppShadow)
{
    GameApp* pApp = GameApp::Get();
    *ppMain = pApp ? pApp->Qor3dAppBase::GetCamera() : nullptr;
    // The landscape casts its shadow through the foreground shadow camera.
    *ppShadow = pApp ? pApp->GetCamera(GameApp::kForegroundShadowCamera) : nullptr;
    if (*ppShadow)
        (*ppShadow)->AddRef();
}

QOR_IMPLEMENT_TASK_CLASS(LandscapeMan, Service, XServiceClass, &CLSID_LandscapeMan, &g_GameUnit)

LandscapeMan* LandscapeMan::c_pTheInstance = nullptr;

LandscapeManHooks& LandscapeMan::GetHooks()
{
    return g_Hooks;
}

void LandscapeMan::ResetHooks()
{
    g_Hooks = LandscapeManHooks{};
}

LandscapeMan::LandscapeMan() : m_pLandscape(std::make_unique<BaseLandscape>())
{
    // A second instance is reported and left unregistered.
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0"))
        c_pTheInstance = this;
}

LandscapeMan::~LandscapeMan()
{
    QOR_CHECK(c_pTheInstance != nullptr, "c_pTheInstance != 0");
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

HRESULT LandscapeMan::HandleMessage(Message* pMsg)
{
    if (pMsg && pMsg->GetMsgId() == kMsgTaskBirth)
    {
        HRESULT hr = Service::HandleMessage(pMsg);
        if (XFAILED(hr))
            return hr;
        Deactivate();
        return S_OK;
    }
    if (pMsg && pMsg->GetMsgId() == kMsgTaskDeath)
        CleanUp();
    return Service::HandleMessage(pMsg);
}

void LandscapeMan::DestroyLandscape3D()
{
    delete g_pLodLand;
    g_pLodLand = nullptr;
}

void LandscapeMan::CleanUp()
{
    QorPrintf("LandscapeMan::CleanUp()\n");
    QorPrintf("DestroyLandscape3D()\n");
    DestroyLandscape3D();
    m_pLandscape->SetSolidOutside(false);
    m_pLandscape->SetIndestructible(false);
}

void LandscapeMan::DestroyLandscape()
{
    QorPrintf("LandscapeMan::DestroyLandscape()\n");
    QorPrintf("DestroyLandscape3D()\n");
    DestroyLandscape3D();
    m_pLandscape->SetSolidOutside(false);
    m_pLandscape->SetIndestructible(false);
}

void LandscapeMan::End()
{
    QorPrintf("LandscapeMan::End() 1\n");
    if (!m_bActive)
        return;
    QorPrintf("LandscapeMan::End() 2\n");
    DestroyLandscape();
    m_pLandscape->SetSolidOutside(false);
    m_bActive = false;
}

int32_t LandscapeMan::LogicalUpdate(uint32_t uTime)
{
    if (m_bActive)
    {
        float afLight[3] = {0.0f, 0.0f, 0.0f};
        Landscape3D* pLand = GetLandscape3D();
        if (pLand && g_Hooks.GetLightDirection(afLight))
            pLand->SetLightDirection(afLight[0], afLight[1], afLight[2]);
        m_pLandscape->UpdateStepCopy();
    }
    return kLogicalStep;
}

int32_t LandscapeMan::GraphicalUpdate(uint32_t uTime)
{
    Landscape3D* pLand = GetLandscape3D();
    if (m_bActive && pLand)
    {
        IXCamera* pMain = nullptr;
        IXCamera* pShadow = nullptr;
        g_Hooks.GetCameras(&pMain, &pShadow);
        // Without turn statistics the water stands at 0.
        float fWater = 0.0f;
        if (!g_Hooks.GetWaterLevel(&fWater))
            fWater = 0.0f;
        pLand->Update(pMain, pShadow, fWater);
        if (pMain)
            pMain->Release();
        if (pShadow)
            pShadow->Release();
    }
    return kUpdateNextFrame;
}

void LandscapeMan::CreateLandscapeKeepingView()
{
    g_Hooks.EnsureThemeLoaded();
    m_pLandscape->InitLandscape(IsSpecialLandscapeRound());
}

void LandscapeMan::CreateLandscape()
{
    CreateLandscapeKeepingView();
    if (Landscape3D* pLand = GetLandscape3D())
    {
        pLand->SetVisible(false);
        SetLodDistancesFromCamera();
    }
}

bool LandscapeMan::IsSpecialLandscapeRound() const
{
    if (g_Hooks.IsCampaignLandscapeMission())
        return true;
    return g_Hooks.GetCurrentRoundType() == 1 || g_Hooks.GetCurrentRoundKind() == 4;
}

void LandscapeMan::SetLodDistancesFromCamera()
{
    Landscape3D* pLand = GetLandscape3D();
    float d0 = 0.0f, d1 = 0.0f, d2 = 0.0f;
    if (!pLand || !g_Hooks.GetCameraDistances(&d0, &d1, &d2))
        return;
    pLand->SetLodDistances(d0 + (d1 - d0) * 0.5f, d1 + (d2 - d1) * 0.5f, 4294967296.0f);
}

bool LandscapeMan::IsLandscapeBusy() const
{
    return g_Hooks.GetWaterParticleCount() != 0 || g_Hooks.IsLandscapeGeneratorBusy();
}

bool LandscapeMan::LoadLevelBin(const char* pszPath)
{
    Landscape3D* pLand = GetLandscape3D();
    if (!pLand)
    {
        QorPrintf("Could not load in the level bin file\n");
        return false;
    }
    return LandscapeBin::LoadLevelBinFile(*pLand, pszPath);
}

bool LandscapeMan::LoadFortBin(const char* pszPath, bool bLeft)
{
    Landscape3D* pLand = GetLandscape3D();
    if (!pLand)
    {
        QorPrintf("Could not load in the fort bin file\n");
        return false;
    }
    return LandscapeBin::LoadFortBinFile(*pLand, pszPath, bLeft);
}

bool LandscapeMan::LoadLevelSpans(const char* pszPath)
{
    if (!QOR_CHECK(pszPath && *pszPath, "BIN level has invalid SAM filename "))
        return false;
    const bool bLoaded = m_pLandscape->GetCollisionMap().LoadSpanFile(pszPath);
    if (g_pLodLand)
    {
        g_pLodLand->BuildMesh(1, false);
        g_pLodLand->RebuildRegion(0, 0, 768, 384, nullptr);
        g_pLodLand->BuildMesh(0, true);
    }
    return bLoaded;
}

float LandscapeMan::GetSearchWaterLevel() const
{
    float fLevel = kNoWaterLevel;
    if (!g_Hooks.GetWaterLevel(&fLevel))
        return kNoWaterLevel;
    return fLevel;
}

bool LandscapeMan::FindGrubSpawnPoint(void* pAvatar, int32_t nExploreArg, LandVector* pOut, int32_t xMin, int32_t xMax,
                                      int32_t nMaxAttempts, float fExtra)
{
    const BaseLandscape& rLand = *m_pLandscape;
    const float W = rLand.GetWorldWidth();
    const float H = rLand.GetWorldHeight();
    const float wpx = rLand.GetWorldPerPixelX();
    const float wpy = rLand.GetWorldPerPixelY();
    const float water = GetSearchWaterLevel();
    const bool bWhole = xMin == 0 && xMax == 0;
    const float fRangeStart = static_cast<float>(xMin) * wpx;
    const float fRange = static_cast<float>(xMax) * wpx - fRangeStart;
    float w = 0.0f;
    float h = 0.0f;
    g_Hooks.GetAvatarExtent(pAvatar, &w, &h);

    bool bFound = false;
    float fFoundX = 0.0f;
    float fFoundY = 0.0f;
    for (int32_t i = 0;;)
    {
        const float x = bWhole ? QorLogicRandFloat() * (W - 32.0f) + 16.0f : QorLogicRandFloat() * fRange + fRangeStart;
        const float y = QorLogicRandFloat() * H;
        float s = 0.0f;
        bool bAttempt = true;
        if (rLand.IsPointSolid(x, y))
        {
            if (rLand.IsSolidOutside() && y > H * 0.5f)
            {
                s = rLand.FirstFreeBelow(x, y, H);
                bAttempt = s >= 1.0f;
                s -= wpy;
            }
            else
            {
                s = rLand.FirstFreeAbove(x, y, H);
                bAttempt = s >= 1.0f;
            }
        }
        else
        {
            s = rLand.FirstSolidBelow(x, y, H);
            bAttempt = s >= 1.0f;
            s += wpy;
        }

        if (bAttempt)
        {
            bool bOk = true;
            if (i < 750)
                bOk = rLand.IsRectClear(x, s + h, w * 0.5f, h * 0.5f);
            if (s <= water || s >= H - 1.0f)
                bOk = false;
            if (i < 500)
            {
                if (bOk)
                {
                    g_Hooks.PlaceAvatar(pAvatar, x, s + h);
                    if (g_Hooks.ExploreOverlaps(pAvatar, nExploreArg) ||
                        g_Hooks.GetWaterInBox(x - w, s - h, x + w, s + h) > 0.00001f)
                    {
                        bOk = false;
                    }
                    else if (fExtra > 0.0f)
                    {
                        g_Hooks.SetAvatarSize(pAvatar, fExtra, fExtra);
                        if (g_Hooks.ExploreOverlaps(pAvatar, 1))
                            bOk = false;
                        g_Hooks.SetAvatarSize(pAvatar, w, h);
                    }
                }
            }
            if (bOk)
            {
                bFound = true;
                fFoundX = x;
                fFoundY = s;
            }
        }

        ++i;
        // The attempt past the limit is not taken even when it found a
        // point: callers size the limit as a count of tries.
        if (i > nMaxAttempts)
            return false;
        if (bFound)
        {
            pOut->x = fFoundX;
            pOut->y = fFoundY;
            return true;
        }
    }
}

LandVector LandscapeMan::FindDropPoint(LandVector* pOut, void* pAvatar)
{
    const BaseLandscape& rLand = *m_pLandscape;
    const float W = rLand.GetWorldWidth();
    const float H = rLand.GetWorldHeight();
    const float wpy = rLand.GetWorldPerPixelY();
    const float water = GetSearchWaterLevel();

    // One value is drawn and dropped: the stream's order is part of the
    // simulation.
    (void)QorLogicRandFloat();
    for (uint32_t i = 0; i < kDropAttempts; ++i)
    {
        const float x = QorLogicRandFloat() * (W - 32.0f) + 16.0f;
        const float y = QorLogicRandFloat() * H;
        const float s = rLand.IsPointSolid(x, y) ? rLand.FirstFreeAbove(x, y, H) : rLand.FirstSolidBelow(x, y, H);
        if (s < 0.0f)
            continue;
        const float e = s - wpy;
        if (e < water)
            continue;
        g_Hooks.PlaceAvatar(pAvatar, x, e + kDropHeight);
        g_Hooks.UpdateBroadPhase(pAvatar);
        if (!g_Hooks.ExploreOverlaps(pAvatar, 32767))
        {
            *pOut = LandVector{x, e, e + kDropHeight};
            return *pOut;
        }
    }
    *pOut = LandVector{-1.0f, -1.0f, -1.0f};
    return *pOut;
}

float LandscapeMan::FindSurfacePoint(int32_t nColumn, bool bFlat)
{
    const BaseLandscape& rLand = *m_pLandscape;
    const float H = rLand.GetWorldHeight();
    const float wpy = rLand.GetWorldPerPixelY();
    const float ppy = 1.0f / wpy;
    const float x = static_cast<float>(nColumn) * wpy;
    const float L = static_cast<float>(rLand.GetHeight()) * wpy;
    const float top = H - 42.0f;
    float step = 0.2f * H;
    float y = top;
    if (QorLogicRandFloat() < 0.5f)
        y = 1.0f;
    else
        step = -step;

    for (int32_t nAttempt = 0; nAttempt < 8; ++nAttempt)
    {
        float s = 0.0f;
        float fHit = 0.0f;
        if (rLand.IsPointSolid(x, y))
        {
            s = rLand.FirstFreeAbove(x, y, L);
            fHit = s;
        }
        else
        {
            s = rLand.FirstSolidBelow(x, y, L);
            fHit = s + wpy;
        }
        if (s >= 0.0f && s < top)
        {
            if (!bFlat)
                return fHit * ppy;
            LandVector normal;
            rLand.GetNormal(&normal, x, s, 0.0f, -1.0f, nullptr);
            if (normal.y > 0.92f)
                return fHit * ppy;
            // Not flat enough: the next attempt tries the same height.
        }
        else
        {
            y += step;
        }
        if (y >= top)
            y -= top;
        if (y < 0.0f)
            y += top;
    }
    return -ppy;
}

// The seam audit: whether something other than the defaults answers here.
// The dynamic water answers its two entries itself while it exists.
QOR_SEAM_ENTRIES(LandscapeManHooks, g_Hooks, GetWaterLevel, GetLightDirection, GetCameraDistances, EnsureThemeLoaded,
                 IsCampaignLandscapeMission, GetCurrentRoundType, GetCurrentRoundKind, GetAvatarExtent, SetAvatarSize,
                 PlaceAvatar, UpdateBroadPhase, ExploreOverlaps)

/*
 * Holds the scene light and the shadow camera for its whole life and replaces the background
 * object when the theme's hash changes. Neighbours are reached through one table of function
 * pointers, so the code also runs while they are absent. RaiseWater only moves the target level;
 * the periodic update then walks the level towards it, and the effect and activity handles of that
 * rise live in the snapshot record. Mesh requests first ask for a mesh index, and -1 must stop
 * them before the background pointer is used.
 */
#include "grubs/World/BackgroundMan.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "grubs/World/ActivityMan.h"
#include "grubs/World/BackgroundMeshes.h"
#include "grubs/World/BaseBackground.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/World/BaseParticleEffect.h"
#include "grubs/World/EffectsMan.h"
#include "grubs/World/ShadowMan.h"
#include "grubs/World/WorldClock.h"
#include "grubs/World/WorldIds.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/ThemeMan.h"
#include "landscape/BaseLandscape.h"
#include "qorhelp/IXRenderManager.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/XDebug.h"
#include "xrender/SceneScript.h"
#include "xrender/XOpenGLRenderManager.h"
#include "xrm/XGraphBasedInstance.h"
#include "xs/XCamera.h"
#include "xs/XS_Actions.h"
#include "xs/XS_Core.h"
#include "xs/XS_Lights.h"
#include "xs/XS_Main.h"
#include "grubs/framework/SeamAudit.h"

QOR_IMPLEMENT_TASK_CLASS(BackgroundMan, BaseManager, XEntityClass, &CLSID_BackgroundMan, &g_GameUnit)

BackgroundMan* BackgroundMan::c_pTheInstance = nullptr;

namespace
{
// The table belongs to the file and not to the object, so neighbours can fill it in before the
// manager is made, and their entries outlast it.
BackgroundHooks g_Hooks;

constexpr float kPi = 3.14159265358979f;
} // namespace

BackgroundHooks& BackgroundMan::GetHooks()
{
    return g_Hooks;
}

void BackgroundMan::ResetHooks()
{
    g_Hooks = BackgroundHooks{};
}

BackgroundMan::BackgroundMan()
{
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0"))
        c_pTheInstance = this;
    // The scene light: two white colours and a half-grey one.
    for (uint32_t i = 0; i < 3; ++i)
        for (uint32_t j = 0; j < 3; ++j)
            m_Light.Colours[i][j] = i < 2 ? 1.0f : 0.5f;
    m_pSceneLight = QorCreateInstance<XDirectionalLight>();
    // Unlike QorCreateHeld, this way of creating leaves the caller without a reference; the one
    // taken here is given back in the destructor.
    m_pSceneLight->AddRef();
    ApplyLightColours();
    CreateShadowMapGroup();
    // The zeroed record would read as two live handles, since only -1 means none.
    m_Ld.RaiseWaterEffect = -1;
    m_Ld.RaiseWaterActiveID = kInvalidActivityHandle;
}

// The rows are diffuse, specular and ambient, in that order. Changing the values behind GetLight
// has no effect on the scene light until this is called.
void BackgroundMan::ApplyLightColours()
{
    const float(&c)[3][3] = m_Light.Colours;
    m_pSceneLight->m_DiffuseColor = XColor3f{c[0][0], c[0][1], c[0][2]};
    m_pSceneLight->m_SpecularColor = XColor3f{c[1][0], c[1][1], c[1][2]};
    m_pSceneLight->m_AmbientColor = XColor3f{c[2][0], c[2][1], c[2][2]};
}

void BackgroundMan::CreateShadowMapGroup()
{
    // The shadow-map camera: a scene camera in a group whose matrix core is
    // its transform. The lens is never used: the shadow manager keeps the
    // light cameras' fitted projections and takes only the view.
    m_pShadowMapGroup = QorCreateHeld<XGroup>();
    m_pShadowMapGroup->m_strName = kShadowMapGroupName;
    XMatrix* pCore = QorCreateHeld<XMatrix>();
    m_pShadowMapGroup->SetCore(pCore);
    // The group keeps the core alive from here on; the same goes for the camera once it is a
    // child.
    pCore->Release();
    XSceneCamera* pCamera = QorCreateHeld<XSceneCamera>();
    pCamera->m_strName = "shadowMapCam";
    pCamera->m_fFocalLength = 35.0f;
    pCamera->m_Aperture = {1.417f, 0.945f};
    pCamera->m_fNearClip = 100.0f;
    pCamera->m_fFarClip = 4000.0f;
    m_pShadowMapGroup->AddChild(pCamera);
    pCamera->Release();

    // High above and in front, looking down at 45 degrees.
    const float aPos[3] = {0.0f, 4800.0f, 4800.0f};
    // -0.785 radians is about -45 degrees around x, which turns a view along negative z into (0,
    // -0.707, -0.707). From (0, 4800, 4800) that line runs through the world's origin.
    const float aAngles[3] = {-0.785f, 0.0f, 0.0f};
    SetShadowCamera(aPos, aAngles);
    // This may find no layer yet, in which case the group stays loose until AttachShadowMapGroup
    // is called again.
    AttachShadowMapGroup();
    ShadowMan::SetCameraGroup(m_pShadowMapGroup);
}

void BackgroundMan::ReleaseShadowMapGroup()
{
    // The shadow manager is told first, so that it is not left with a group about to be released;
    // a group set by someone else is left alone.
    if (ShadowMan::GetCameraGroup() == m_pShadowMapGroup)
        ShadowMan::SetCameraGroup(nullptr);
    if (m_pShadowMapLayer)
    {
        // The group is taken off the layer while this object still holds a reference to both.
        GrmRemoveChild(m_pShadowMapLayer, m_pShadowMapGroup);
        m_pShadowMapLayer->Release();
        m_pShadowMapLayer = nullptr;
    }
    if (m_pShadowMapGroup)
        m_pShadowMapGroup->Release();
    m_pShadowMapGroup = nullptr;
}

void BackgroundMan::AttachShadowMapGroup()
{
    IXRenderManager* pRender = QorGetRenderManager();
    SceneScript* pScript = pRender ? pRender->GetSceneScript() : nullptr;
    const SceneLayer* pLayer = pScript ? pScript->FindLayer(kShadowMapLayer) : nullptr;
    XInteriorNode* pNode = pLayer ? pLayer->GetNode() : nullptr;
    // Comparing addresses is enough to recognise the layer, because the reference held on the old
    // node keeps its address from being reused by a new one.
    if (!pNode || pNode == m_pShadowMapLayer || !m_pShadowMapGroup)
        return;
    if (m_pShadowMapLayer)
    {
        GrmRemoveChild(m_pShadowMapLayer, m_pShadowMapGroup);
        m_pShadowMapLayer->Release();
    }
    // A script swapped in through the resource manager arrives with the old
    // layers' children already on board.
    bool bThere = false;
    for (uint32_t i = 0; i < pNode->GetChildCount() && !bThere; ++i)
        bThere = pNode->GetChild(i) == m_pShadowMapGroup;
    // Adding it blindly could put the same group under the layer twice.
    if (!bThere)
        pNode->AddChild(m_pShadowMapGroup);
    pNode->AddRef();
    m_pShadowMapLayer = pNode;
}

void BackgroundMan::SetShadowCamera(const float* pfPosition, const float* pfAngles)
{
    XMatrix3f r;
    QorEulerRotation(XVector3f{pfAngles[0], pfAngles[1], pfAngles[2]}, kRotateOrderXYZ, r);
    // Three rows of rotation followed by the position as the last row: zero angles and position
    // (1, 2, 3) give the identity rows and then 1, 2, 3.
    const XMatrix43f m = {r.m11, r.m12, r.m13, r.m21,         r.m22,         r.m23,
                          r.m31, r.m32, r.m33, pfPosition[0], pfPosition[1], pfPosition[2]};
    SetShadowCameraTransform(m);
}

void BackgroundMan::SetShadowCameraTransform(const XMatrix43f& transform)
{
    XMatrix* pCore = m_pShadowMapGroup ? QorDynamicCast<XMatrix>(m_pShadowMapGroup->GetCore()) : nullptr;
    if (!pCore)
        return;
    pCore->m_Matrix = transform;
    // The matrix is written directly into the member, so the core has to be told that it changed.
    pCore->SetChanged();
}

bool BackgroundMan::AddThemeLight(MeshView& rView)
{
    return rView.AddLight(m_pSceneLight);
}

BackgroundMan::~BackgroundMan()
{
    QOR_CHECK(c_pTheInstance != nullptr, "c_pTheInstance != 0");
    ReleaseRaiseWaterEffect();
    m_pBackground = nullptr;
    m_pSceneLight->Release();
    m_pSceneLight = nullptr;
    ReleaseShadowMapGroup();
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

void BackgroundMan::Initialise()
{
    ThemeInfo info = {};
    const char* pszTheme = ThemeMan::GetThemeName();
    // A missing theme name or an unknown theme counts as id 0 and still gets a background.
    const uint32_t uTheme = pszTheme && XSUCCEEDED(ThemeMan::GetThemeInfoByName(pszTheme, &info)) ? info.NameHash : 0u;
    // m_ThemeId starts at 0, so the pointer test is needed too: without it a first call with id 0
    // would return with no background built.
    if (uTheme == m_ThemeId && m_pBackground)
        return;
    TaskMan* pTaskMan = TaskMan::GetInstance();
    // The old background leaves the task tree before this manager lets go of it.
    if (pTaskMan)
        pTaskMan->RemoveChildren(this);
    m_pBackground = nullptr;
    m_ThemeId = uTheme;

    BaseBackground* pBackground = static_cast<BaseBackground*>(BaseBackground::c_class.GetCreateFunction()());
    // Stored before Initialise runs, so code called from there can already reach the new
    // background through GetBackground.
    m_pBackground = pBackground;
    pBackground->Initialise();
    if (pTaskMan)
        pTaskMan->AddChild(this, pBackground);

    g_Hooks.PassRoundSettingsToLandscape();
    // The old theme's toys go before the new ones are loaded. The largest id, 4294967295, has ten
    // digits, so sixteen characters are enough.
    g_Hooks.ShutdownToys();
    char szId[16];
    std::snprintf(szId, sizeof(szId), "%u", uTheme);
    g_Hooks.LoadToys(szId);
}

void BackgroundMan::Shutdown()
{
    // Only the toys end here; the background, the light and the camera group stay until the
    // destructor.
    g_Hooks.ShutdownToys();
}

// Moves the water one step per call. From level 0 to target 0.6 the level becomes 0.25, then 0.5;
// the third step reaches 0.75, passes the target, is set back to 0.6 and ends the rise. A target
// below the level is approached the same way downwards.
int32_t BackgroundMan::LogicalUpdate(uint32_t)
{
    float fLevel = 0.0f, fTarget = 0.0f;
    if (!g_Hooks.GetWaterLevels(&fLevel, &fTarget))
        return 33;
    if (std::fabs(fTarget - fLevel) <= 0.00001f)
    {
        // The level reached by other means (a rise of nothing, a level set
        // from outside): the rise's activity ends with it, or it would keep
        // every turn waiting.
        EndRise();
        return 33;
    }

    // The rise moves a quarter unit per step; reaching or passing the
    // target ends it.
    bool bEnded;
    if (fTarget > fLevel)
    {
        fLevel += kRiseStep;
        bEnded = fLevel >= fTarget;
    }
    else
    {
        fLevel -= kRiseStep;
        bEnded = fLevel <= fTarget;
    }
    // Landing exactly on the target matters: an overshoot left standing would make the next call
    // step back the other way.
    if (bEnded)
        fLevel = fTarget;
    // The setter writes both values, so the target goes back in unchanged.
    g_Hooks.SetWaterLevels(fLevel, fTarget);

    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    const float fCentreX = pLand ? pLand->GetWorldWidth() * 0.5f : 0.0f;
    // The theme's drown effect, turned over, follows the level while it
    // moves.
    EffectsMan* pEffects = EffectsMan::GetInstance();
    // The effect is made on the first step that moves, not in RaiseWater, so a target changed from
    // elsewhere gets one as well.
    if (m_Ld.RaiseWaterEffect == -1 && pEffects)
    {
        const char* pszEffect = ThemeMan::GetLandscapeDrownParticle();
        if (pszEffect && *pszEffect)
        {
            m_Ld.RaiseWaterEffect = pEffects->CreateParticleEffect(pszEffect);
            // The half turn is set before the start, so the effect begins already turned over.
            if (BaseParticleEffect* p = pEffects->GetEffect(m_Ld.RaiseWaterEffect))
                p->SetRotation(0.0f, 0.0f, kPi);
            pEffects->StartParticleEffectAt(fCentreX, fLevel, m_Ld.RaiseWaterEffect);
        }
    }
    if (m_Ld.RaiseWaterEffect != -1 && pEffects)
        pEffects->SetParticleEffectPosition2D(fCentreX, fLevel, m_Ld.RaiseWaterEffect);

    if (bEnded)
    {
        // A rise begun by RaiseWater has an activity when one could be made; a target moved by
        // other means is reported here, and EndRise copes with the missing handle.
        QOR_CHECK(m_Ld.RaiseWaterActiveID != kInvalidActivityHandle,
                  "m_Ld.RaiseWaterActiveID != kInvalidActivityHandle");
        EndRise();
    }
    return 33;
}

// Runs on every update while the water rests, so both handles are tested first and set back to -1
// once dealt with.
void BackgroundMan::EndRise()
{
    if (m_Ld.RaiseWaterActiveID != kInvalidActivityHandle)
    {
        if (ActivityMan* pActivities = ActivityMan::GetInstance())
            pActivities->EndActivity(m_Ld.RaiseWaterActiveID);
        // The handle is forgotten even without an activity manager, so it is not ended a second
        // time later.
        m_Ld.RaiseWaterActiveID = kInvalidActivityHandle;
    }
    ReleaseRaiseWaterEffect();
}

void BackgroundMan::ReleaseRaiseWaterEffect()
{
    // The drown effect stops emitting and is handed back once its last
    // particles are gone.
    if (m_Ld.RaiseWaterEffect == -1)
        return;
    if (EffectsMan* pEffects = EffectsMan::GetInstance())
    {
        pEffects->StopParticleEffect(m_Ld.RaiseWaterEffect, false);
        pEffects->DiscardParticleEffect(m_Ld.RaiseWaterEffect);
    }
    m_Ld.RaiseWaterEffect = -1;
}

void BackgroundMan::PlaySplash(uint32_t uKind, const float* pPosition)
{
    const char* pszFormat = nullptr;
    switch (uKind)
    {
    case kSplash_Default:
        // A z above 0 lies behind the landscape and takes the background variant. The barrier's
        // name fills the gap: "Water" would give "SplashFXWaterSmallBackground".
        pszFormat = pPosition[2] > 0.0f ? "SplashFX%sSmallBackground" : "SplashFX%sSmall";
        break;
    case kSplash_Small:
        pszFormat = "SplashFX%sSmall";
        break;
    case kSplash_Large:
        pszFormat = "SplashFX%sLarge";
        break;
    case kSplash_Bullet:
        pszFormat = "BulletHits%sFX";
        break;
    default:
        QOR_CHECK(false, "unknown splash size!");
        // Leaves before the format is used, which is still null here.
        return;
    }
    const char* pszBarrier = ThemeMan::GetBarrierTypeName();
    float fLevel = 0.0f, fTarget = 0.0f;
    // The hook may have written something before answering false, so the level is put back to 0.
    if (!g_Hooks.GetWaterLevels(&fLevel, &fTarget))
        fLevel = 0.0f;
    char szName[64];
    std::snprintf(szName, sizeof(szName), pszFormat, pszBarrier ? pszBarrier : "");
    // The height in pPosition is not used: the splash sits half a unit above the water, so a level
    // of 10 puts it at 10.5.
    if (EffectsMan* pEffects = EffectsMan::GetInstance())
        pEffects->PlayTransientEffect(szName, pPosition[0], fLevel + 0.5f, pPosition[2]);
}

void BackgroundMan::RaiseWater(float fAmount)
{
    float fLevel = 0.0f, fTarget = 0.0f;
    if (!g_Hooks.GetWaterLevels(&fLevel, &fTarget))
        return;
    // Amounts add up on the target, not on the level: with level 2 and target 5, raising by 3
    // makes the target 8.
    g_Hooks.SetWaterLevels(fLevel, fTarget + fAmount);
    ActivityMan* pActivities = ActivityMan::GetInstance();
    // Without an activity manager the water still rises, but nothing holds the turn for it.
    if (!pActivities)
        return;
    // A rise already under way keeps its one activity.
    if (m_Ld.RaiseWaterActiveID != kInvalidActivityHandle)
        pActivities->EndActivity(m_Ld.RaiseWaterActiveID);
    // Any earlier activity was ended just above, so overwriting its handle here does not leave it
    // open and the turn waiting for good.
    m_Ld.RaiseWaterActiveID = pActivities->BeginActivity(GetHandle());
    pActivities->SetActivityBusy(m_Ld.RaiseWaterActiveID, true);
    pActivities->SetActivityValue(m_Ld.RaiseWaterActiveID, 2);
}

void BackgroundMan::OnEvent(uint32_t uType)
{
    // The background hears of every event type; only 3 and 4 also refresh toys.
    if (BaseBackground* p = m_pBackground.Get())
        p->OnEvent(uType);
    if (uType == 3)
        g_Hooks.RefreshToys("SuddenDeath");
    else if (uType == 4)
        g_Hooks.RefreshToys("Explosion");
}

void BackgroundMan::StartSuddenDeath()
{
    if (BaseBackground* p = m_pBackground.Get())
        p->OnEvent(3);
    g_Hooks.RefreshToys("SuddenDeath");
}

int32_t BackgroundMan::BackgroundMesh(bool bSecond)
{
    // -1 covers both no background and a background without the asked mesh, and both are reported.
    // Where a missing second mesh is normal, ask HasSecondMesh first.
    const int32_t nMesh = m_pBackground ? m_pBackground->GetMesh(bSecond) : -1;
    QOR_CHECK(nMesh != -1, "No background");
    return nMesh;
}

BackgroundMeshes& BackgroundMan::Meshes() const
{
    // Only reached with a background (BackgroundMesh answered a mesh).
    return m_pBackground->GetMeshes();
}

int32_t BackgroundMan::FindAnim(const char* pszClip, bool bSecond)
{
    const int32_t nMesh = BackgroundMesh(bSecond);
    // -1 also when there is no mesh to search, so the result alone does not tell the two apart.
    return nMesh == -1 ? -1 : Meshes().FindAnim(nMesh, pszClip);
}

void BackgroundMan::PlayAnim(const char* pszClip, bool bLoop, bool bSecond)
{
    const int32_t nMesh = BackgroundMesh(bSecond);
    if (nMesh != -1)
        Meshes().PlayAnim(nMesh, pszClip, bLoop);
}

void BackgroundMan::StopAnim(int32_t nClip, bool bSecond)
{
    const int32_t nMesh = BackgroundMesh(bSecond);
    if (nMesh != -1)
        Meshes().StopAnim(nMesh, nClip);
}

void BackgroundMan::SetAnimPose(int32_t nClip, float fTime, bool bSecond)
{
    const int32_t nMesh = BackgroundMesh(bSecond);
    if (nMesh != -1)
        Meshes().SetAnimPose(nMesh, nClip, fTime);
}

bool BackgroundMan::IsAnimPlaying(int32_t nClip, bool bSecond)
{
    const int32_t nMesh = BackgroundMesh(bSecond);
    return nMesh != -1 && Meshes().IsAnimPlaying(nMesh, nClip);
}

HRESULT BackgroundMan::AttachMesh(const char* pszLocator, BaseMesh* pMesh, bool bSecond)
{
    const int32_t nMesh = BackgroundMesh(bSecond);
    // The index is tested first, so a missing background is reported once and the argument is not
    // looked at.
    if (nMesh == -1 || !QOR_CHECK(pMesh != nullptr, "No mesh supplied"))
        return E_FAIL;
    return Meshes().AttachMesh(nMesh, pszLocator, pMesh) ? S_OK : E_FAIL;
}

HRESULT BackgroundMan::AttachEffect(const char* pszLocator, BaseParticleEffect* pEffect, bool bSecond)
{
    const int32_t nMesh = BackgroundMesh(bSecond);
    if (nMesh == -1 || !QOR_CHECK(pEffect != nullptr, "No mesh supplied"))
        return E_FAIL;
    return Meshes().AttachEffect(nMesh, pszLocator, pEffect) ? S_OK : E_FAIL;
}

void BackgroundMan::SetVisible(bool bVisible)
{
    if (BackgroundMesh(false) != -1)
        m_pBackground->SetVisible(bVisible);
}

bool BackgroundMan::IsVisible()
{
    // Merely asking reports a missing background, and the answer is then false.
    return BackgroundMesh(false) != -1 && m_pBackground->IsVisible();
}

void BackgroundMan::SetSecondVisible(bool bVisible)
{
    // The flag here tests for the second mesh, so a background with only a main mesh is reported
    // and left as it is.
    if (BackgroundMesh(true) != -1)
        m_pBackground->SetSecondVisible(bVisible);
}

bool BackgroundMan::HasSecondMesh() const
{
    return m_pBackground && m_pBackground->GetMesh(true) != -1;
}

MeshView* BackgroundMan::GetSceneView(bool bSecond) const
{
    // Asks the background directly instead of through BackgroundMesh, which would report a missing
    // mesh.
    const int32_t nMesh = m_pBackground ? m_pBackground->GetMesh(bSecond) : -1;
    const BaseMesh* pMesh = nMesh != -1 ? m_pBackground->GetMeshes().Get(nMesh) : nullptr;
    return pMesh ? pMesh->GetView() : nullptr;
}

void BackgroundMan::SetForegroundVisible(bool bVisible)
{
    // The main mesh stands for the presence of a background here; the foreground has no test of
    // its own.
    if (BackgroundMesh(false) != -1)
        m_pBackground->SetForegroundVisible(bVisible);
}

uint32_t BackgroundMan::SaveData(uint8_t* pDest)
{
    // The record's 8 bytes come first and the base class writes directly behind them; with its one
    // byte that makes kSnapshotSize 9, which pDest must have room for. LoadData relies on the same
    // order.
    std::memcpy(pDest, &m_Ld, sizeof(m_Ld));
    TaskObject::SaveData(pDest + sizeof(m_Ld));
    return kSnapshotSize;
}

uint32_t BackgroundMan::LoadData(const uint8_t* pSource)
{
    // The handles come back as bare numbers: no effect or activity is made or ended here, so they
    // fit only if the managers that issued them are at the same moment.
    std::memcpy(&m_Ld, pSource, sizeof(m_Ld));
    TaskObject::LoadData(pSource + sizeof(m_Ld));
    return kSnapshotSize;
}

// The seam audit: whether something other than the defaults answers here.
QOR_SEAM_ENTRIES(BackgroundHooks, g_Hooks, GetWaterLevels, SetWaterLevels, GetWind, ShutdownToys, LoadToys, RefreshToys, HideForegroundToys, SetToyVariable, GetScreenSize, GetCameraPosition, IsCavern, PassRoundSettingsToLandscape)

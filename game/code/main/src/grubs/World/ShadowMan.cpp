/*
 * Points the two light cameras that the shadows are drawn from and keeps their orthographic
 * volumes fitted to what the views can see. SetupFromLayers does the initial work: it aims the
 * lights from a locator node and takes hold of the layers' cameras as views. After that each
 * graphical update copies the pose of the camera group, if one is set and has moved, and then
 * refits both lights; the fit reads the light's view matrix, so the pose has to come first. The
 * camera group and the test cameras are state of the file, not of the instance. The landscape gets
 * the light's direction through a hook.
 */
#include "grubs/World/ShadowMan.h"

#include <cstring>
#include <limits>

#include "grubs/Landscape3D/LandscapeMan.h"
#include "grubs/framework/GameApp.h"
#include "grubs/framework/GameIds.h"
#include "grubs/framework/GameUnit.h"
#include "qorhelp/IXCamera.h"
#include "qorhelp/IXRenderManager.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/XDebug.h"
#include "xrender/SceneScript.h"
#include "xrender/XOpenGLRenderManager.h"
#include "xs/XCamera.h"
#include "xs/XS_Core.h"
#include "xs/XS_Main.h"
#include "xs/XS_Scene.h"
#include "xs/XS_Search.h"

QOR_IMPLEMENT_TASK_CLASS(ShadowMan, Service, XServiceClass, &CLSID_ShadowMan, &g_GameUnit)

ShadowMan* ShadowMan::c_pTheInstance = nullptr;

namespace
{
// While set, these take the place of the application's cameras. No reference is held, so whoever
// sets them has to keep them alive until they are replaced or cleared.
IXCamera* g_pTestForeground = nullptr;
IXCamera* g_pTestBackground = nullptr;

// The camera group: the group, a scene gathered from it once (so the
// camera's world matrix is its transform chain, recomputed on request
// without walking the group again), its scene camera and the world matrix
// last fed to the light cameras.
struct CameraGroup
{
    // Stored without taking a reference, unlike the scene below.
    XGroup* pGroup = nullptr;
    XScene* pScene = nullptr; // one reference
    XSceneCamera* pCamera = nullptr;
    XMatrix43f Fed = {};
    // Stays false until a first feed succeeds, so that the zeroed matrix above is not taken for
    // one already fed.
    bool bFed = false;
};
CameraGroup g_Group;

// The scene tells its graphs apart by this number. It is the address as an XContainer, which need
// not equal the address as an XGroup, so the cast cannot be left out.
uintptr_t GraphOf(const CameraGroup& g)
{
    return reinterpret_cast<uintptr_t>(static_cast<XContainer*>(g.pGroup));
}

// Hands a light camera the scene camera's world matrix from the scene.
class GroupTransformSource : public QorObject<IXCameraTransformSource, QOR::OnStackNoRefCnt>
{
    QOR_DECLARE_OBJECT(GroupTransformSource)
    QOR_BEGIN_INTERFACE_MAP(GroupTransformSource)
    QOR_INTERFACE_ENTRY(IXCameraTransformSource)
    QOR_END_INTERFACE_MAP()

public:
    // Used only from FeedFromCameraGroup, which has already got a matrix from the scene by then;
    // that is why the scene pointer is not tested here.
    HRESULT GetCameraTransform(XSceneCamera* pCamera, uint32_t, const XMatrix43f** ppMatrix) override
    {
        return g_Group.pScene->GetCameraMatrix(pCamera, GraphOf(g_Group), ppMatrix);
    }
};

bool HookLightDirection(float* pfXYZ)
{
    const ShadowMan* p = ShadowMan::GetInstance();
    // On false the caller's three floats are left as they were.
    if (!p || !pfXYZ)
        return false;
    for (int i = 0; i < 3; ++i)
        pfXYZ[i] = p->GetLightDirection()[i];
    return true;
}

void Hold(IXCamera*& rpHeld, IXCamera* pNew)
{
    // The new camera is referenced before the old one is released. If both are the same and this
    // is the last reference, the other order would destroy the camera that is about to be kept. A
    // null camera just lets go of the held one.
    if (pNew)
        pNew->AddRef();
    if (rpHeld)
        rpHeld->Release();
    rpHeld = pNew;
}

// p x M for an affine row-vector matrix.
inline void TransformPoint(const XMatrix4f& m, float x, float y, float z, float* pOut)
{
    pOut[0] = x * m.m11 + y * m.m21 + z * m.m31 + m.m41;
    pOut[1] = x * m.m12 + y * m.m22 + z * m.m32 + m.m42;
    pOut[2] = x * m.m13 + y * m.m23 + z * m.m33 + m.m43;
}

// The corners in their fixed order: the max-z face (max x, min y), (min x,
// min y), (min x, max y), (max x, max y), then the same on the min-z face.
void BoxCorners(const ShadowBox& box, float aCorners[8][3])
{
    const float* lo = box.afMin;
    const float* hi = box.afMax;
    const float c_Face[4][2] = {{hi[0], lo[1]}, {lo[0], lo[1]}, {lo[0], hi[1]}, {hi[0], hi[1]}};
    for (int f = 0; f < 2; ++f)
        for (int i = 0; i < 4; ++i)
        {
            aCorners[f * 4 + i][0] = c_Face[i][0];
            aCorners[f * 4 + i][1] = c_Face[i][1];
            aCorners[f * 4 + i][2] = f == 0 ? hi[2] : lo[2];
        }
}

const SceneLayer* FindLayer(SceneScript* pScript, const char* pszName)
{
    // A null name is treated like an unknown one. Both are reported and give null, on which
    // SetupFromLayers leaves the view it already holds.
    const SceneLayer* pLayer = pScript && pszName ? pScript->FindLayer(pszName) : nullptr;
    if (!pLayer)
    {
        XString strText;
        strText.Format("the scene script has no layer \"%s\": its view camera stays", pszName ? pszName : "");
        QOR_CHECK_TEXT(false, strText);
    }
    return pLayer;
}
} // namespace

ShadowMan::ShadowMan()
{
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == NULL"))
    {
        c_pTheInstance = this;
        LandscapeMan::GetHooks().GetLightDirection = &HookLightDirection;
    }
}

ShadowMan::~ShadowMan()
{
    if (c_pTheInstance == this)
    {
        c_pTheInstance = nullptr;
        // A default-constructed set of hooks supplies the original entry, so the landscape stops
        // calling into this service.
        LandscapeMan::GetHooks().GetLightDirection = LandscapeManHooks{}.GetLightDirection;
    }
    // The views are released even by an instance that was never registered, since each instance
    // holds its own.
    Hold(m_pSecondaryView, nullptr);
    Hold(m_pPrimaryView, nullptr);
}

void ShadowMan::SetLightCameras(IXCamera* pForeground, IXCamera* pBackground)
{
    g_pTestForeground = pForeground;
    g_pTestBackground = pBackground;
}

IXCamera* ShadowMan::GetForegroundLightCamera()
{
    if (g_pTestForeground)
        return g_pTestForeground;
    const GameApp* pApp = GameApp::Get();
    return pApp ? pApp->GetCamera(GameApp::kForegroundShadowCamera) : nullptr;
}

IXCamera* ShadowMan::GetBackgroundLightCamera()
{
    if (g_pTestBackground)
        return g_pTestBackground;
    const GameApp* pApp = GameApp::Get();
    // The background camera sits directly before the foreground one in the application's list.
    return pApp ? pApp->GetCamera(GameApp::kForegroundShadowCamera - 1) : nullptr;
}

void ShadowMan::SetCameraGroup(XGroup* pGroup)
{
    // The scene's reference has to go before the reset below, which overwrites the only pointer to
    // it.
    if (g_Group.pScene)
        g_Group.pScene->Release();
    // This also clears the fed flag, so a new group is fed even if its matrix equals the old one.
    g_Group = CameraGroup{};
    if (!pGroup)
        return;
    g_Group.pGroup = pGroup;
    XScene* pScene = XScene::Create();
    XGatherSceneAction* pGather = XGatherSceneAction::Create();
    if (pScene && pGather)
    {
        pGather->SetScene(pScene);
        pGather->Apply(pGroup);
        XContainer* pItem = nullptr;
        uintptr_t uGraph = 0;
        // Only the first camera counts. With none in the group the pointer stays null, and
        // FeedFromCameraGroup returns before it touches the scene.
        if (pScene->GetCameraCount() > 0 && XSUCCEEDED(pScene->GetCamera(0, &pItem, &uGraph)))
            g_Group.pCamera = QorDynamicCast<XSceneCamera>(pItem);
    }
    if (pGather)
        pGather->Release();
    // The reference from Create passes to the group here, so there is no release in this function.
    g_Group.pScene = pScene;
}

XGroup* ShadowMan::GetCameraGroup()
{
    return g_Group.pGroup;
}

bool ShadowMan::FeedFromCameraGroup()
{
    const XMatrix43f* pWorld = nullptr;
    if (!g_Group.pCamera || XFAILED(g_Group.pScene->GetCameraMatrix(g_Group.pCamera, GraphOf(g_Group), &pWorld)) ||
        !pWorld)
        return false;
    // Compares the raw bytes, so any change at all feeds the lights again, and an unchanged group
    // costs no more than this test.
    if (g_Group.bFed && std::memcmp(pWorld, &g_Group.Fed, sizeof(XMatrix43f)) == 0)
        return false;
    // Copied because the pointer comes from the scene, which is asked for the matrix again during
    // the loop.
    const XMatrix43f world = *pWorld;
    GroupTransformSource source;
    bool bFed = false;
    for (IXCamera* pLight : {GetForegroundLightCamera(), GetBackgroundLightCamera()})
    {
        if (!pLight)
            continue;
        // The scene camera's lens would replace the projection the fit
        // keeps: only the view is taken from the node.
        const XCameraFrustum keep = pLight->GetFrustum();
        pLight->SetFromSceneCamera(g_Group.pCamera, 0, &source);
        pLight->SetFrustum(keep);
        bFed = true;
    }
    // With no light camera nothing is recorded as fed, so the next update tries again.
    if (!bFed)
        return false;
    g_Group.Fed = world;
    g_Group.bFed = true;
    // A camera looks along its negative z axis.
    if (c_pTheInstance)
    {
        // The third row is the camera's z axis in the world: an unrotated camera has (0, 0, 1)
        // there and gives the light direction (0, 0, -1).
        c_pTheInstance->m_afLightDir[0] = -world.m31;
        c_pTheInstance->m_afLightDir[1] = -world.m32;
        c_pTheInstance->m_afLightDir[2] = -world.m33;
    }
    return true;
}

void ShadowMan::SetupFromLayers(const char* pszPrimary, const char* pszSecondary)
{
    IXRenderManager* pRender = QorGetRenderManager();
    SceneScript* pScript = pRender ? pRender->GetSceneScript() : nullptr;
    if (!pScript)
    {
        QOR_CHECK(false, "A scene script must exist for this function to work");
        return;
    }
    const SceneLayer* pPrimary = FindLayer(pScript, pszPrimary);
    const SceneLayer* pSecondary = FindLayer(pScript, pszSecondary);

    if (XSearchAction* pSearch = XSearchAction::Create())
    {
        pSearch->SetSearchName("LightLocator");
        XContainer* pFound = nullptr;
        // The primary layer is searched first, and the secondary one only if it gave nothing.
        for (const SceneLayer* pLayer : {pPrimary, pSecondary})
            if (!pFound && pLayer && pLayer->GetNode() && XSUCCEEDED(pSearch->Apply(pLayer->GetNode())))
                pFound = pSearch->GetResult();
        if (XGroup* pLocator = QorDynamicCast<XGroup>(pFound))
            AimLights(pLocator);
        // Released after the locator has been used, since the result was obtained from this
        // action.
        pSearch->Release();
    }
    // A missing layer keeps the earlier view. A layer without a camera clears it, and its light is
    // then not fitted.
    if (pPrimary)
        Hold(m_pPrimaryView, pPrimary->GetCamera());
    if (pSecondary)
        Hold(m_pSecondaryView, pSecondary->GetCamera());
}

void ShadowMan::AimLights(XGroup* pLocator)
{
    // The locator's pose is read from an XMatrix core. Any other kind of core leaves the lights
    // and the direction unchanged.
    const XMatrix* pCore = pLocator ? QorDynamicCast<XMatrix>(pLocator->GetCore()) : nullptr;
    if (!pCore)
        return;
    const XMatrix43f& m = pCore->m_Matrix;
    // P is the matrix's translation row and D its y axis row. D is used as it stands, without
    // being normalised, so a scaled locator also changes the distance.
    const float afP[3] = {m.m41, m.m42, m.m43};
    const float afD[3] = {m.m21, m.m22, m.m23};
    for (int i = 0; i < 3; ++i)
        m_afLightDir[i] = afD[i];
    for (IXCamera* pLight : {GetForegroundLightCamera(), GetBackgroundLightCamera()})
    {
        if (!pLight)
            continue;
        // With P (10, 20, 0) and D (0, 0, -1) the light stands at (10, 20, 1000) and its target is
        // (0, 0, -1000).
        pLight->SetPosition(afP[0] - kLightDistance * afD[0], afP[1] - kLightDistance * afD[1],
                            afP[2] - kLightDistance * afD[2]);
        // The target is the point 1000 D itself, not P + 1000 D: the lights
        // always look towards the world's origin side of the locator.
        pLight->SetTarget(kLightDistance * afD[0], kLightDistance * afD[1], kLightDistance * afD[2]);
        pLight->SetUp(0.0f, 1.0f, 0.0f);
    }
}

// Sets the light's sides from the part of the view's frustum that lies at the box's depth, and its
// near and far planes from the box itself. This way the map's texels go to what the view can see
// across, while the box keeps its full depth along the light.
void ShadowMan::FitShadowCamera(IXCamera* pView, IXCamera* pLight, const ShadowBox& box)
{
    if (!pView || !pLight)
        return;
    const XMatrix4f toWorld = pView->GetCameraMatrix();
    const XMatrix4f toLight = pLight->GetViewMatrix();
    const XCameraFrustum view = pView->GetFrustum();
    const XMatrix4f& toView = pView->GetViewMatrix();

    float aCorners[8][3];
    BoxCorners(box, aCorners);
    float fZMin = std::numeric_limits<float>::max();
    float fZMax = std::numeric_limits<float>::lowest();
    float p[3];
    // First the box's depth range as the view sees it.
    for (const auto& c : aCorners)
    {
        TransformPoint(toView, c[0], c[1], c[2], p);
        fZMin = p[2] < fZMin ? p[2] : fZMin;
        fZMax = p[2] > fZMax ? p[2] : fZMax;
    }
    // View space looks along -z: depths are the negated z values.
    float fXMin = std::numeric_limits<float>::max(), fYMin = fXMin;
    float fXMax = std::numeric_limits<float>::lowest(), fYMax = fXMax;
    // The two ends of that range: z from -300 to -100 gives the depths 300 and 100.
    for (const float d : {-fZMin, -fZMax})
    {
        // The view's sides act as slopes per unit of depth: a right side of 0.5 reaches x = 100 at
        // depth 200.
        const float c_Slice[4][2] = {{view.fRight * d, view.fBottom * d},
                                     {view.fLeft * d, view.fBottom * d},
                                     {view.fLeft * d, view.fTop * d},
                                     {view.fRight * d, view.fTop * d}};
        for (const auto& s : c_Slice)
        {
            float w[3];
            // The corner goes back to z = -d, then from view space through the world into the
            // light's space, where the sides are measured.
            TransformPoint(toWorld, s[0], s[1], -d, w);
            TransformPoint(toLight, w[0], w[1], w[2], p);
            fXMin = p[0] < fXMin ? p[0] : fXMin;
            fXMax = p[0] > fXMax ? p[0] : fXMax;
            fYMin = p[1] < fYMin ? p[1] : fYMin;
            fYMax = p[1] > fYMax ? p[1] : fYMax;
        }
    }
    float fLZMin = std::numeric_limits<float>::max();
    float fLZMax = std::numeric_limits<float>::lowest();
    // All eight corners of the box count here, including those outside the view, so nothing in the
    // box is cut off by the near or far plane.
    for (const auto& c : aCorners)
    {
        TransformPoint(toLight, c[0], c[1], c[2], p);
        fLZMin = p[2] < fLZMin ? p[2] : fLZMin;
        fLZMax = p[2] > fLZMax ? p[2] : fLZMax;
    }
    // Starts from the light's present frustum, so any field not set below keeps its value.
    XCameraFrustum fit = pLight->GetFrustum();
    fit.fLeft = fXMin;
    fit.fRight = fXMax;
    fit.fBottom = fYMin;
    fit.fTop = fYMax;
    // Depth is the negated z, which swaps the ends: z from -900 to -400 gives near 400 and far
    // 900. The comparisons put the smaller one first.
    fit.fNear = -fLZMax < -fLZMin ? -fLZMax : -fLZMin;
    fit.fFar = -fLZMax > -fLZMin ? -fLZMax : -fLZMin;
    fit.bOrthographic = 1;
    pLight->SetFrustum(fit);
}

int32_t ShadowMan::GraphicalUpdate(uint32_t)
{
    // The result is not needed: the fit has to run even when the light stood still, because the
    // views may have moved.
    FeedFromCameraGroup();
    if (m_pPrimaryView)
        FitShadowCamera(m_pPrimaryView, GetForegroundLightCamera(), m_PrimaryBox);
    if (m_pSecondaryView)
        FitShadowCamera(m_pSecondaryView, GetBackgroundLightCamera(), m_SecondaryBox);
    return 0;
}

// Aims the two shadow light cameras (the foreground's and the background's,
// which belong to the game application) along the light locator that the
// scene's artists place, and fits each light camera's orthographic
// projection every frame around the part of its shadow box that the
// matching view camera can see, so the shadow map's texels go where
// shadows are visible. One instance for the whole run; the landscape reads
// its light direction.
#pragma once

#include "xapp/BaseTask.h"

class IXCamera;
class XGroup;
class XScene;
class XSceneCamera;

// A box in world units: minimum x, y, z, then maximum x, y, z.
struct ShadowBox
{
    float afMin[3];
    float afMax[3];
};

class ShadowMan : public Service
{
    QOR_DECLARE_TASK_CLASS(ShadowMan, XServiceClass)

public:
    static constexpr float kLightDistance = 1000.0f;

    ShadowMan();
    ~ShadowMan() override;
    static ShadowMan* GetInstance() { return c_pTheInstance; }

    int32_t GraphicalUpdate(uint32_t uTime) override;
    uint32_t GetUpdateFlags() override { return kUpdateFlagGraphical; }

    // Takes the view cameras of the two layers ("Pass:Layer") of the render
    // manager's scene script and aims the lights at the node "LightLocator"
    // of the primary layer's scene, else of the secondary's. A layer name
    // the script does not define is reported and that side keeps its view
    // camera; a missing locator keeps the lights' aim.
    void SetupFromLayers(const char* pszPrimary, const char* pszSecondary);
    // The light direction becomes the locator's local y axis D; both light
    // cameras are put at P - 1000 D looking at the point 1000 D, where P is
    // the locator's translation. A locator without a matrix core is ignored.
    void AimLights(XGroup* pLocator);
    // Fits the light camera's orthographic projection around the slice of
    // the view camera's frustum between the box's nearest and farthest view
    // depths, and its depth range around the box.
    static void FitShadowCamera(IXCamera* pView, IXCamera* pLight, const ShadowBox& box);

    const float* GetLightDirection() const { return m_afLightDir; }
    ShadowBox& GetPrimaryBox() { return m_PrimaryBox; }
    ShadowBox& GetSecondaryBox() { return m_SecondaryBox; }
    IXCamera* GetPrimaryViewCamera() const { return m_pPrimaryView; }
    IXCamera* GetSecondaryViewCamera() const { return m_pSecondaryView; }

    // The light cameras: the game application's unless a test put its own
    // (not owned; null, null brings the application's back).
    static void SetLightCameras(IXCamera* pForeground, IXCamera* pBackground);
    static IXCamera* GetForegroundLightCamera();
    static IXCamera* GetBackgroundLightCamera();

    // The group whose scene camera aims both light cameras (the scene's
    // shadow-map camera group); not owned, null forgets it. Whenever the
    // camera's world transform differs from the one last fed, both light
    // cameras take their view from it and the light direction becomes the
    // camera's line of sight; the fitted projections stay. A group without
    // a scene camera feeds nothing.
    static void SetCameraGroup(XGroup* pGroup);
    static XGroup* GetCameraGroup();
    // Feeds the light cameras from the group now when it moved (once per
    // frame from the update, before the fits); true when it fed any.
    static bool FeedFromCameraGroup();

private:
    static ShadowMan* c_pTheInstance;
    IXCamera* m_pSecondaryView = nullptr; // one reference
    IXCamera* m_pPrimaryView = nullptr;   // one reference
    float m_afLightDir[3] = {0.0f, 1.0f, 0.0f};
    ShadowBox m_PrimaryBox = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    ShadowBox m_SecondaryBox = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
};

/*
 * Feeds the fluid and the smoke once per rendered frame. GraphicalUpdate collects the camera, the
 * pause state and whether a 3-D landscape exists, and passes them to UpdateFrame, which does the
 * work on the two members. The fluid goes first, then the settings and layers that depend on the
 * scene script, and the smoke with its uniforms last. Without a render manager the
 * script-dependent part is left out and the rest still runs.
 */
#include "grubs/World/EffectsHelper.h"

#include "grubs/Landscape3D/Landscape3D.h"
#include "grubs/World/WorldIds.h"
#include "grubs/framework/GameApp.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/TaskManHooks.h"
#include "qorhelp/IXRenderManager.h"
#include "xbase/XDebug.h"
#include "xrender/SceneScript.h"
#include "xrender/XOpenGLRenderManager.h"

QOR_IMPLEMENT_TASK_CLASS(EffectsHelper, Service, XServiceClass, &CLSID_EffectsHelper, &g_GameUnit)

EffectsHelper* EffectsHelper::c_pTheInstance = nullptr;

EffectsHelper::EffectsHelper()
{
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == NULL"))
        c_pTheInstance = this;
}

EffectsHelper::~EffectsHelper()
{
    // Only the registered instance clears the pointer: a second one, turned away in the
    // constructor, must not unregister the first.
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

int32_t EffectsHelper::GraphicalUpdate(uint32_t)
{
    GameApp* pApp = GameApp::Get();
    const TaskMan* pTasks = TaskMan::GetInstance();
    TaskManHooks* pHooks = pTasks ? pTasks->GetHooks() : nullptr;
    // Without an application the camera is null, and without a task manager or hooks time counts
    // as running. The qualified call takes Qor3dAppBase's own GetCamera, not an override.
    UpdateFrame(pApp ? pApp->Qor3dAppBase::GetCamera() : nullptr, pHooks && pHooks->IsInGameTimePaused(),
                Landscape3D::GetSelf() != nullptr);
    return 0;
}

void EffectsHelper::ShowShadows(SceneScript* pScript, bool bShow)
{
    // A null script or a layer the script lacks is skipped, so the other layer is still switched.
    for (const char* pszLayer : {"ForegroundShadow:Shadow", "BackgroundShadow:Shadow"})
        if (SceneLayer* pLayer = pScript ? pScript->FindLayer(pszLayer) : nullptr)
            pLayer->SetEnabled(bShow);
}

void EffectsHelper::ShowHeavyBlur(SceneScript* pScript, bool bShow)
{
    for (const char* pszLayer : {"VerticalBlur2:Blur", "HorizontalBlur2:Blur"})
        if (SceneLayer* pLayer = pScript ? pScript->FindLayer(pszLayer) : nullptr)
            pLayer->SetEnabled(bShow);
}

void EffectsHelper::UpdateFrame(IXCamera* pCamera, bool bPaused, bool bLandscape3D)
{
    if (!bPaused && bLandscape3D)
        m_Fluid.BuildObstructionMap();
    if (IXRenderManager* pRender = QorGetRenderManager())
    {
        m_Fluid.RestWhileNoSmoke(pRender->GetSceneScript(), bPaused);
        // Resting, the fluid has carried no smoke for long enough that its
        // canvases faded to nothing: the combination need not read them.
        SmokeEffect::ShowSmoke(!m_Fluid.IsResting());
        // The fluid's grid follows the effects detail through a script
        // reload; its settings and the smoke's carry follow the grid.
        const float fGridScale = Fluid::GridScale(pRender->GetSceneScript());
        m_Fluid.FollowGridScale(fGridScale);
        m_Smoke.FollowFluidGridScale(fGridScale);
        ShowShadows(pRender->GetSceneScript(), !GameApp::DrawsLightEffects());
        ShowHeavyBlur(pRender->GetSceneScript(), !GameApp::DrawsLightEffects());
    }
    Fluid::SampleCentredCanvasesNearest();
    m_Smoke.Update(bPaused);
    m_Smoke.UpdateUniforms(pCamera);
}

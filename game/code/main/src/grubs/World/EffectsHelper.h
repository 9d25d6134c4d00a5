// The screen effects service: owns the smoke and post-processing effect and
// the GPU fluid (made with it, in that order, and destroyed with it in the
// other), and drives them once per rendered frame: the fluid's obstruction
// map advances while in-game time runs and a 3-D landscape exists, the
// smoke stands still while paused (a pending size change excepted), and the
// combination's uniforms follow the camera every frame. Created by class by
// the game flow while it boots and kept for the whole run. It is a
// graphical update only and does not look at the computer player's
// simulation flag: nothing it drives is simulated state.
#pragma once

#include "grubs/Landscape3D/Fluid.h"
#include "grubs/Landscape3D/SmokeEffect.h"
#include "xapp/BaseTask.h"

class IXCamera;
class SceneScript;

class EffectsHelper : public Service
{
    QOR_DECLARE_TASK_CLASS(EffectsHelper, XServiceClass)

public:
    EffectsHelper();
    ~EffectsHelper() override;
    static EffectsHelper* GetInstance() { return c_pTheInstance; }

    int32_t GraphicalUpdate(uint32_t uTime) override;
    uint32_t GetUpdateFlags() override { return kUpdateFlagGraphical; }

    // One frame with what GraphicalUpdate reads from the application: the
    // current camera, whether in-game time is paused, whether a 3-D
    // landscape exists.
    void UpdateFrame(IXCamera* pCamera, bool bPaused, bool bLandscape3D);
    // The two shadow maps are drawn with the full effects only: with the
    // light ones their passes still clear the maps, so a reader finds them
    // lit everywhere, and no caster is drawn from the light. The
    // foreground's map is read by no program the game draws with today, so
    // a software renderer would pay for its casters (the whole land and
    // every grub, about a tenth of a match frame) and show nothing for it.
    // Each frame, so that a change on the video settings screen shows at
    // once.
    static void ShowShadows(SceneScript* pScript, bool bShow);
    // The heavy blur (the second vertical and horizontal pass, into
    // "BlurCol3") is read by the full effects' combination only, where the
    // depth of field goes beyond the light blur: with the light ones, whose
    // combination stays within the light blur, its two passes draw nothing.
    // Each frame, with the shadows.
    static void ShowHeavyBlur(SceneScript* pScript, bool bShow);

    SmokeEffect& GetSmoke() { return m_Smoke; }
    Fluid& GetFluid() { return m_Fluid; }

private:
    static EffectsHelper* c_pTheInstance;
    // Declared in this order: the smoke is made first and destroyed last.
    SmokeEffect m_Smoke;
    Fluid m_Fluid;
};

// The game's render pipeline comes from the text scene script
// "common:/Scripts/SceneScript.xss", which the render manager executes every
// frame. This service loads it: it registers the five functions passes may
// call, has the script parsed for the current screen size and installs it.
// It loads once when created and again after every reset of the render
// surfaces, since the script is tied to the screen size. One instance.
#pragma once

#include <cstdint>

#include "xapp/BaseTask.h"

class SceneScript;

class SceneScriptMan : public Service
{
    QOR_DECLARE_TASK_CLASS(SceneScriptMan, XServiceClass)

public:
    static const char* const kScriptPath;

    SceneScriptMan();
    ~SceneScriptMan() override;
    static SceneScriptMan* GetInstance() { return c_pTheInstance; }

    // Reads, parses and installs the script. A missing file is reported and
    // leaves the render manager's script as it was; a parse failure is
    // reported and the script is installed all the same (as far as it
    // parsed). Without a render manager nothing is done.
    void LoadSceneScript();

    // Registers the callback functions on a script that is still to be
    // parsed, in their fixed order. False when one was refused.
    static bool RegisterFunctions(SceneScript* pScript);

    // The shadow maps follow the shadow quality (GameApp's 1 low, 2 medium,
    // 3 high) instead of keeping one size: low draws them at half the size
    // the script gives, medium as given, high at twice (16 to 8192 texels a
    // side); the passes that draw into them follow with their viewports.
    static void ScaleShadowMaps(SceneScript* pScript, uint32_t uQuality);

private:
    static SceneScriptMan* c_pTheInstance;
};

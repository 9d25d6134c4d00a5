// The game's render pipeline comes from the text scene script
// "common:/Scripts/SceneScript.xss", which the render manager executes every
// frame. This service loads it: it registers the five functions passes may
// call, has the script parsed for the current screen size and installs it.
// It loads once when created and again after every reset of the render
// surfaces, since the script is tied to the screen size. One instance.
#pragma once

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

private:
    static SceneScriptMan* c_pTheInstance;
};

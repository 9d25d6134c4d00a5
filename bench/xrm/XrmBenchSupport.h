// The graphical resource manager the resource benchmarks share: made once
// with the engine started and a scene script of one layer, "P:A". Each
// benchmark sizes the pool of its kind before making instances.
#pragma once

#include "support/EngineStart.h"
#include "xbase/QorObjectHelpers.h"
#include "xctr/XAction.h"
#include "xrender/SceneScript.h"
#include "xrm/XGraphicalResourceManager.h"

inline XGraphicalResourceManager* XrmBenchManager()
{
    static XGraphicalResourceManager* s_pManager = [] {
        QorStartEngineOnce();
        XActionClass::InitialiseActionSystem();
        XGraphicalResourceManager* p = QorGetSingleton<XGraphicalResourceManager>();
        p->AddRef();
        SceneScript* pScript = new SceneScript(640, 480);
        pScript->AddRef();
        pScript->Parse("Define Pass 'P' Using Canvas None { 'A' }\n");
        p->SetSceneScript(pScript);
        pScript->Release();
        return p;
    }();
    return s_pManager;
}

#include "grubs/World/SceneScriptMan.h"

#include <vector>

#include "grubs/Landscape3D/Landscape3D.h"
#include "grubs/framework/GameIds.h"
#include "grubs/World/WorldUnit.h"
#include "grubs/framework/GameUnit.h"
#include "platform/gl/XGlFunctions.h"
#include "qorhelp/IXRenderManager.h"
#include "xbase/IXStream.h"
#include "xbase/Logging.h"
#include "xbase/Win32Storage.h"
#include "xbase/XDebug.h"
#include "xbase/XLogStream.h"
#include "xrender/SceneScript.h"
#include "xrender/XOpenGLRenderManager.h"
#include "xsogl/XOglContext.h"

QOR_IMPLEMENT_TASK_CLASS(SceneScriptMan, Service, XServiceClass, &CLSID_SceneScriptMan, &g_GameUnit)

SceneScriptMan* SceneScriptMan::c_pTheInstance = nullptr;
const char* const SceneScriptMan::kScriptPath = "common:/Scripts/SceneScript.xss";

namespace
{
// "ClearZ": depth only; the context opens the depth mask for the clear and
// puts it back.
void ClearZ(XActionBase*, XSceneFunc*)
{
    IXRenderManager* pRender = QorGetRenderManager();
    if (IXOglRenderContext* pContext =
            pRender ? dynamic_cast<IXOglRenderContext*>(pRender->GetRenderContext()) : nullptr)
        pContext->Clear(2);
}

// "DisableActivePass": the pass that calls it finishes this frame and is
// skipped from the next one until somebody enables it again.
void DisableActivePass(XActionBase*, XSceneFunc*)
{
    IXRenderManager* pRender = QorGetRenderManager();
    if (ScenePass* pPass = pRender ? pRender->GetCurrentPass() : nullptr)
        pPass->SetEnabled(false);
}

void UpdateLandscape(XActionBase*, XSceneFunc*)
{
    Landscape3D::UpdateShaderConstants();
}

void EnableAlphaWrite(XActionBase*, XSceneFunc*)
{
    if (g_Gl.ColorMask)
        g_Gl.ColorMask(GLboolean(1), GLboolean(1), GLboolean(1), GLboolean(1));
}

void DisableAlphaWrite(XActionBase*, XSceneFunc*)
{
    if (g_Gl.ColorMask)
        g_Gl.ColorMask(GLboolean(1), GLboolean(1), GLboolean(1), GLboolean(0));
}

struct NamedFunction
{
    const char* pszName;
    XSceneFunction pfn;
};
const NamedFunction c_Functions[] = {
    {"ClearZ", &ClearZ},
    {"DisableActivePass", &DisableActivePass},
    {"UpdateLandscape", &UpdateLandscape},
    {"EnableAlphaWrite", &EnableAlphaWrite},
    {"DisableAlphaWrite", &DisableAlphaWrite},
};
} // namespace

SceneScriptMan::SceneScriptMan()
{
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == NULL"))
        c_pTheInstance = this;
    LoadSceneScript();
}

SceneScriptMan::~SceneScriptMan()
{
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

bool SceneScriptMan::RegisterFunctions(SceneScript* pScript)
{
    bool bAll = pScript != nullptr;
    if (pScript)
        for (const NamedFunction& function : c_Functions)
            bAll = XSUCCEEDED(pScript->RegisterFunction(function.pfn, function.pszName)) && bAll;
    return bAll;
}

void SceneScriptMan::LoadSceneScript()
{
    IXRenderManager* pRender = QorGetRenderManager();
    if (!pRender)
        return;
    IXStorage* pStorage = QorGetDefaultStorage();
    IXStream* pStream = nullptr;
    if (!pStorage || XFAILED(pStorage->OpenStream(kScriptPath, kStreamOpenRead, &pStream)) || !pStream)
    {
        // Nothing to parse: the render manager keeps the script it has.
        QOR_CHECK(false, "Scene script file could not be found");
        return;
    }
    XStreamStats stats = {};
    std::vector<char> text;
    uint32_t nRead = 0;
    bool bRead = XSUCCEEDED(pStream->Stat(&stats));
    if (bRead)
    {
        text.resize(static_cast<size_t>(stats.nSize) + 1, '\0');
        bRead =
            stats.nSize == 0 || (XSUCCEEDED(pStream->Read(text.data(), stats.nSize, &nRead)) && nRead == stats.nSize);
    }
    pStream->Release();
    if (!bRead)
    {
        QOR_CHECK(false, "Scene script file could not be read");
        return;
    }
    int32_t nWidth = 0, nHeight = 0;
    if (XOpenGLRenderManager* pOgl = dynamic_cast<XOpenGLRenderManager*>(pRender))
        pOgl->GetScreenSize(&nWidth, &nHeight);
    SceneScript* pScript = new SceneScript(static_cast<int16_t>(nWidth), static_cast<int16_t>(nHeight));
    pScript->AddRef();
    RegisterFunctions(pScript);
    // Installed even when it does not parse: the passes before the error
    // still draw.
    const HRESULT hrParse = pScript->Parse(text.data());
    QOR_CHECK(XSUCCEEDED(hrParse), "Scene script error - see log for details");
    // The parser's line says what it expected; this one names the file.
    if (XFAILED(hrParse) || stats.nSize == 0)
        QorGetUnitLogStream(&g_WorldUnit, XUnitContext::kError)
            ->Printf("the scene script \"%s\" %s\n", kScriptPath,
                     stats.nSize == 0 ? "is empty: it draws nothing"
                                      : "does not parse: the passes before the error still draw");
    pRender->SetSceneScript(pScript);
    pScript->Release();
}

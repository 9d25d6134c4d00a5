/*
 * Turns the scene script's text into the script that the render manager draws from, and adapts its
 * surfaces to the player's settings. A load keeps a fixed order: the callbacks are registered
 * before the parse, the surfaces are scaled after it, once they exist, and the install comes last,
 * so the renderer is handed a finished script. The callbacks themselves hold no state and find the
 * renderer through globals when a pass calls them. The two scaling methods differ in the surfaces
 * they pick and in the factor, and share one helper that keeps the viewports in step.
 */
#include "grubs/World/SceneScriptMan.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "grubs/Landscape3D/Landscape3D.h"
#include "grubs/World/WorldUnit.h"
#include "grubs/framework/GameApp.h"
#include "grubs/framework/GameIds.h"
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
// These names are compared with the ones the script gives its surfaces. A surface renamed in the
// script alone is no longer picked, and it keeps its full size without any report.
const char* const SceneScriptMan::kSceneColour = "OSC";
const char* const SceneScriptMan::kSceneDepth = "OSD";
const char* const SceneScriptMan::kSceneCombined = "CombinedCol";
const char* const SceneScriptMan::kFluidSurfaces[7] = {"VelocityInputCol", "PressureInputCol", "Velocity1Col",
                                                       "Velocity2Col",     "Pressure1Col",     "Pressure2Col",
                                                       "DivergenceCol"};

namespace
{
// "ClearZ": depth only; the context opens the depth mask for the clear and
// puts it back.
void ClearZ(XActionBase*, XSceneFunc*)
{
    IXRenderManager* pRender = QorGetRenderManager();
    // The cast gives null for a context of another kind, and then nothing is cleared.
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

// The colour channels stay writable. The mask is OpenGL state, not part of the pass, so it holds
// for later draws too until something sets it again.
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
// The strings are the names under which the script's passes call the functions, so they have to
// match its text.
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
    // A second instance is reported and does not take over the pointer, but it still loads the
    // script below.
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == NULL"))
        c_pTheInstance = this;
    // The render manager has to exist by now for this to have an effect; otherwise the script
    // waits for a later call.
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
    // The registration stands to the left of the && so that it runs for every entry. With bAll
    // first, one refusal would skip all the functions after it.
    if (pScript)
        for (const NamedFunction& function : c_Functions)
            bAll = XSUCCEEDED(pScript->RegisterFunction(function.pfn, function.pszName)) && bAll;
    return bAll;
}

namespace
{
// Scales the surfaces the test picks by the factor (16 to 8192 texels a
// side) and, per axis, the viewports of the passes that draw into them.
template <class Pick>
void ScaleSurfaces(SceneScript* pScript, float fScale, Pick pick)
{
    // Each surface's new size over its old one, per axis (1 where kept).
    std::vector<float> widths(pScript->GetNumSurfaces(), 1.0f), heights(pScript->GetNumSurfaces(), 1.0f);
    // The surfaces go first and leave their real ratios behind; the passes below read those ratios
    // by surface index.
    for (uint32_t i = 0; i < pScript->GetNumSurfaces(); ++i)
    {
        SceneSurface* pSurface = pScript->GetSurface(i);
        // A size of zero or less would end up as a divisor below. Skipped surfaces keep the ratio
        // 1, which leaves their passes alone.
        if (!pSurface || !pick(*pSurface) || pSurface->nWidth <= 0 || pSurface->nHeight <= 0)
            continue;
        // At a factor of 0.5, 1024 becomes 512, while 20 gives 10 and is raised to 16. At a factor
        // of 2, 6000 gives 12000 and is lowered to 8192, which still fits the 16-bit field.
        const auto scaled = [fScale](int16_t n) {
            return static_cast<int16_t>(std::clamp(std::lround(n * fScale), 16L, 8192L));
        };
        const int16_t nWidth = scaled(pSurface->nWidth), nHeight = scaled(pSurface->nHeight);
        // The ratio comes from the clamped size, not from fScale: 20 raised to 16 gives 0.8, and a
        // viewport scaled by 0.5 would no longer cover the surface. It has to be taken before the
        // old size is overwritten.
        widths[i] = static_cast<float>(nWidth) / pSurface->nWidth;
        heights[i] = static_cast<float>(nHeight) / pSurface->nHeight;
        pSurface->nWidth = nWidth;
        pSurface->nHeight = nHeight;
    }
    for (uint32_t p = 0; p < pScript->GetNumPasses(); ++p)
    {
        ScenePass* pPass = pScript->GetPass(p);
        const int32_t nCanvas = pPass ? pPass->GetCanvasIndex() : -1;
        const SceneCanvas* pCanvas = nCanvas >= 0 ? pScript->GetCanvas(static_cast<uint32_t>(nCanvas)) : nullptr;
        if (!pCanvas)
            continue;
        // The depth surface decides when the canvas has one, and the colour surface only stands in
        // for it. A negative index means there is none.
        const int32_t nSurface = pCanvas->nDepthSurface >= 0 ? pCanvas->nDepthSurface : pCanvas->nColourSurface;
        if (nSurface < 0 || static_cast<size_t>(nSurface) >= widths.size())
            continue;
        const float fx = widths[static_cast<size_t>(nSurface)], fy = heights[static_cast<size_t>(nSurface)];
        // The exact comparison works because an unchanged size gives exactly 1, either from the
        // initial fill or from n / n.
        if (fx == 1.0f && fy == 1.0f)
            continue;
        float afViewport[4] = {};
        pPass->GetViewport(afViewport);
        // Origin and extent both follow their axis: (0, 0, 1024, 1024) on a surface halved both
        // ways becomes (0, 0, 512, 512).
        pPass->SetViewport(afViewport[0] * fx, afViewport[1] * fy, afViewport[2] * fx, afViewport[3] * fy);
    }
}
} // namespace

// The factor applies to the sizes the script holds now, so a second call on the same script would
// scale it again. It belongs once after each parse.
void SceneScriptMan::ScaleShadowMaps(SceneScript* pScript, uint32_t uQuality)
{
    if (!pScript || uQuality == GameApp::kShadowQuality_Medium)
        return;
    // Every value other than low and medium ends up here as high. A map of 1024 becomes 512 at low
    // and 2048 at high.
    const float fScale = uQuality == GameApp::kShadowQuality_Low ? 0.5f : 2.0f;
    ScaleSurfaces(pScript, fScale, [](const SceneSurface& surface) { return surface.bShadowTarget != 0; });
}

void SceneScriptMan::ScaleSceneLayers(SceneScript* pScript, bool bLight)
{
    if (!pScript || !bLight)
        return;
    // A 1920 x 1080 surface becomes 1280 x 720.
    ScaleSurfaces(pScript, kLightSceneScale, [](const SceneSurface& surface) {
        return surface.strName.Compare(kSceneColour) == 0 || surface.strName.Compare(kSceneDepth) == 0 ||
               surface.strName.Compare(kSceneCombined) == 0;
    });
    // No name is in both groups, so no surface is scaled twice. Each call also starts with fresh
    // ratios, so the viewports changed above are not touched again for the same surface.
    ScaleSurfaces(pScript, kLightFluidScale, [](const SceneSurface& surface) {
        return std::any_of(std::begin(kFluidSurfaces), std::end(kFluidSurfaces),
                           [&surface](const char* pszName) { return surface.strName.Compare(pszName) == 0; });
    });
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
        // Parse gets a bare pointer without a length, so one extra zero byte ends the text. An
        // empty file thus becomes an empty string.
        text.resize(static_cast<size_t>(stats.nSize) + 1, '\0');
        // A short read counts as a failure, since half a script could parse and pass for a whole
        // one.
        bRead =
            stats.nSize == 0 || (XSUCCEEDED(pStream->Read(text.data(), stats.nSize, &nRead)) && nRead == stats.nSize);
    }
    // Released before the result is examined, so that both outcomes give the stream back.
    pStream->Release();
    if (!bRead)
    {
        QOR_CHECK(false, "Scene script file could not be read");
        return;
    }
    // The size stays 0 x 0 when the render manager is not the OpenGL one.
    int32_t nWidth = 0, nHeight = 0;
    if (XOpenGLRenderManager* pOgl = dynamic_cast<XOpenGLRenderManager*>(pRender))
        pOgl->GetScreenSize(&nWidth, &nHeight);
    SceneScript* pScript = new SceneScript(static_cast<int16_t>(nWidth), static_cast<int16_t>(nHeight));
    // This function's own reference keeps the script alive until it has been installed, and is
    // dropped at the end.
    pScript->AddRef();
    // The result is not used here: a refused function does not stop the load.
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
    // Without an application object the surfaces keep the sizes the script gives them.
    if (const GameApp* pApp = GameApp::Get())
    {
        ScaleShadowMaps(pScript, pApp->GetShadowQuality());
        ScaleSceneLayers(pScript, GameApp::DrawsLightEffects());
    }
    pRender->SetSceneScript(pScript);
    pScript->Release();
}

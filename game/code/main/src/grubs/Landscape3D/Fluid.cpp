/*
 * Sets up and tends a smoke fluid solver whose steps are fragment-program quads drawn by named
 * passes of the scene script. The constructor registers the single instance and creates the
 * resource instances, whose geometry callbacks reach BuildQuad through it, then enables the
 * passes. RestWhileNoSmoke switches the solver off while nothing feeds it and on again when
 * something does. Apart from that, BuildObstructionMap turns the landscape's spans into a texture
 * over many calls: first the columns, then the gradient and the upload. The map buffers are shared
 * at file level, so one instance is meant to exist at a time.
 */
#include "grubs/Landscape3D/Fluid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "grubs/Landscape3D/Landscape3D.h"
#include "grubs/Landscape3D/SceneParts.h"
#include "grubs/Landscape3D/SmokeEffect.h"
#include "grubs/framework/GameApp.h"
#include "landscape/BaseLandscape.h"
#include "landscape/LodLand.h"
#include "landscape/SpanArray.h"
#include "qorhelp/IXCamera.h"
#include "qorhelp/IXRenderManager.h"
#include "xapp/QorTaskAppBase.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xbase/XDebug.h"
#include "xctr/XMFImpl.h"
#include "xrender/SceneScript.h"
#include "xrender/XOpenGLRenderManager.h"
#include "xrm/XCustomResource.h"
#include "xrm/XGraphBasedInstance.h"
#include "xrm/XResourceInstance.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Core.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Image.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"
#include "xsogl/XOglContext.h"

// The geometry callbacks are static and find the object through this pointer; while it is null
// they build nothing.
Fluid* Fluid::c_pTheInstance = nullptr;
// The name links the uploaded canvas to the obstacle sampler of the velocity push, so both must
// use this constant.
const char* const Fluid::kTextureName = "ObstructionMap";
const char* const Fluid::kCameraLayers[8] = {"Fluid1:Advect",   "SoftenVelocity1", "SoftenVelocity2",
                                             "Fluid6:CalculatePressure", "Fluid7:NOP",      "SoftenPressure1",
                                             "SoftenPressure2", "Fluid13:VelocityPush"};

// The passes SwitchSolver turns on and off together. The numbered relaxation passes are not in it,
// because their number depends on the script and some may stay off.
const char* const Fluid::kSolverPasses[9] = {"RenderVelocityInput", "RenderPressureInput", "Fluid1",
                                            "Fluid2",              "Fluid3",              "Fluid6",
                                            "Fluid7",              "Fluid13",             "SmokeProcessing"};
// Enabled when the solver goes to rest.
const char* const Fluid::kSmokeClearPasses[2] = {"InitialSmokeClear", "InitialSmoke1Clear"};

namespace
{
// The layers whose visible children count as smoke input.
const char* const c_apszInputLayers[] = {"RenderVelocityInput:SmokeVelocity", "RenderPressureInput:SmokePressure",
                                         "RenderSmokeInput:ForegroundParticles"};

// Four bytes per texel in the order blue, green, red, alpha. Red is 0 in solid land and 255 in the
// open, alpha falls with the front map's height, and blue holds the gradient.
uint8_t g_abObstruction[Fluid::kMapBytes];
// The 7-wide solid counts, 128 rows per column.
uint8_t g_abCounts[Fluid::kCountColumns * Fluid::kMapHeight];

// The vertical weights of the gradient: (200, 0) to (0, 255) in sixths.
constexpr int32_t c_anWeightA[7] = {200, 167, 134, 100, 67, 34, 0};
constexpr int32_t c_anWeightB[7] = {0, 42, 85, 127, 170, 212, 255};

// A spec gives the program, the shape name, whether there is a settings uniform, its four values
// and the samplers with the canvases they read. BuildQuad recognises this spec and the velocity
// push by address, so it must be handed these objects and not copies.
const Fluid::QuadSpec c_Advect = {"Root.SmokeFluid.RenderAdvect.Frag",
                                  "Advect",
                                  true,
                                  {0.02f, 0.999f, 0.0f, 1.0f},
                                  {{"fluidmap", "Velocity1Col"}, {"pushmap", "VEC"}, {nullptr, nullptr}}};
// A sampler without a canvas reads the one named in m_strInputName, which lets one spec serve two
// instances with different inputs.
const Fluid::QuadSpec c_SoftenVelocity = {"Root.SmokeFluid.SoftenVelocity.Frag",
                                          "SoftenVelocity",
                                          true,
                                          {3.0f, 0.0f, 0.0f, 0.0f},
                                          {{"velocitymap", nullptr}, {nullptr, nullptr}, {nullptr, nullptr}}};
const Fluid::QuadSpec c_RenderPressure = {
    "Root.SmokeFluid.RenderPressure.Frag",
    "CalculateDivergence",
    true,
    {0.5f, 1.5f, 0.0f, 0.0f},
    {{"fluidmap", "Velocity2Col"}, {"pressureinput", "PRC"}, {nullptr, nullptr}}};
const Fluid::QuadSpec c_SoftenPressure = {
    "Root.SmokeFluid.SoftenPressure.Frag",
    "SoftenPressure",
    false,
    {0.0f, 0.0f, 0.0f, 0.0f},
    {{"pressuremap", nullptr}, {"divergencemap", "DivergenceCol"}, {nullptr, nullptr}}};
const Fluid::QuadSpec c_RenderVelocity = {
    "Root.SmokeFluid.RenderVelocityPush.Frag",
    "RenderVelocityPush",
    true,
    {0.1f, 1.0f, 0.0f, 0.0f},
    {{"pressuremap", "Pressure2Col"}, {"fluidmap", "Velocity2Col"}, {"obstaclemap", Fluid::kTextureName}}};

using SceneParts::Drop;

// Null when the render manager is not the OpenGL one; the texture methods then do nothing.
XOglContext* Context()
{
    XOpenGLRenderManager* pRender = dynamic_cast<XOpenGLRenderManager*>(QorGetRenderManager());
    return pRender ? pRender->GetOglContext() : nullptr;
}

SceneScript* Script()
{
    IXRenderManager* pRender = QorGetRenderManager();
    return pRender ? pRender->GetSceneScript() : nullptr;
}

// Takes the bytes in memory order, which for A8R8G8B8 on a little-endian machine starts with blue.
void SetTexel(int32_t c, int32_t r, uint8_t b, uint8_t g, uint8_t red, uint8_t a)
{
    uint8_t* p = &g_abObstruction[(static_cast<size_t>(r) * Fluid::kMapWidth + c) * 4];
    p[0] = b;
    p[1] = g;
    p[2] = red;
    p[3] = a;
}
} // namespace

Fluid::Fluid()
{
    // Must come before the instances are created, since their callbacks look for this pointer. A
    // second object is reported and leaves the first one registered.
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0"))
        c_pTheInstance = this;
    // Column 0 together with the raised flag makes the first BuildObstructionMap call start a
    // build.
    m_nObstructionColumn = 0;
    g_bObstructionMapDirty = true;
    struct Row
    {
        const char* pszResource;
        const char* pszLayer;
        const char* pszInput;
    };
    // The two softening pairs read each other's canvases: the first velocity instance reads
    // Velocity2Col and the second Velocity1Col, and likewise for the pressure.
    static const Row c_aRows[kInstanceCount] = {
        {"Fluid.Advect", "Fluid1:Advect", nullptr},
        {"Fluid.SoftenVelocity", "SoftenVelocity1", "Velocity2Col"},
        {"Fluid.SoftenVelocity", "SoftenVelocity2", "Velocity1Col"},
        {"Fluid.RenderPressure", "Fluid6:CalculatePressure", nullptr},
        {"Fluid.SoftenPressure", "SoftenPressure1", "Pressure2Col"},
        {"Fluid.SoftenPressure", "SoftenPressure2", "Pressure1Col"},
        {"Fluid.RenderVelocity", "Fluid13:VelocityPush", nullptr},
    };
    for (int32_t i = 0; i < kInstanceCount; ++i)
    {
        // Set before the instance is created, because BuildQuad reads the name while it builds the
        // quad. Rows without an input leave an older name standing, which does no harm as their
        // specs name every canvas.
        if (c_aRows[i].pszInput)
            m_strInputName = c_aRows[i].pszInput;
        IXResourceInstance* pInstance = nullptr;
        if (XSUCCEEDED(QorHelp::GrmCreateInstance(c_aRows[i].pszResource, &pInstance, c_aRows[i].pszLayer, false)))
            m_apInstances[i] = pInstance;
        else if (pInstance)
            pInstance->Release();
    }
    // The buffer outlives the object, so the land of an earlier instance is wiped before
    // SetupPasses uploads it.
    std::memset(g_abObstruction, 0, sizeof(g_abObstruction));
    SetupPasses();
}

Fluid::~Fluid()
{
    QOR_CHECK(c_pTheInstance == this, "c_pTheInstance == this");
    // An object that never became the registered one must not unregister the other.
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
    for (IXResourceInstance*& p : m_apInstances)
        Drop(p);
    // These are the references of this object; quads that were given a state hold it through their
    // own containers.
    Drop(m_pCull);
    Drop(m_pDepthTest);
    Drop(m_pDepthWrite);
    Drop(m_pAlphaTest);
    Drop(m_pBlend);
    Drop(m_pAdvectSettings);
    Drop(m_pPushSettings);
}

const uint8_t* Fluid::GetObstructionBuffer()
{
    return g_abObstruction;
}

// Brings the solver to its start state: one camera for all the solver layers, relaxation passes
// counted and limited, passes on, rest state cleared and the map uploaded. Without a scene script
// only the state and the map are dealt with.
void Fluid::SetupPasses()
{
    IXCamera* pCamera = nullptr;
    if (IXUnknown* pUnknown = QorGetRezur()->CreateInstance(CLSID_XCamera))
        pUnknown->QueryInterface(IID_IXCamera, reinterpret_cast<void**>(&pCamera));
    if (SceneScript* pScript = Script())
    {
        if (pCamera)
            for (const char* pszLayer : kCameraLayers)
                if (SceneLayer* pLayer = pScript->FindLayer(pszLayer))
                    pLayer->SetCamera(pCamera);
        if (ScenePass* pPass = pScript->FindPass("InitialFluidClear"))
            pPass->SetEnabled(true);
        // Each relaxation step is a full pass over the pressure canvases;
        // with the light effects (a renderer on the processor) three
        // quarters of them still take most of the divergence away (half of
        // them do not).
        const int32_t nSteps = LimitPressureSteps(pScript, 1 << 30);
        // The call above asks for more steps than any script has, which enables all of them and
        // returns their number. With 40 found, three quarters are 30; with 20 they are 15, which
        // LimitPressureSteps lowers to 14.
        m_nPressureSteps = nSteps;
        if (GameApp::DrawsLightEffects())
            m_nPressureSteps = nSteps * 3 / 4;
        LimitPressureSteps(pScript, m_nPressureSteps);
        // A reset brings the passes back on; the quiet count starts again.
        SwitchSolver(pScript, true);
    }
    m_bResting = false;
    // Without smoke since the reset, the first RestWhileNoSmoke call that finds no input rests at
    // once.
    m_bFedSinceReset = false;
    m_nQuietFrames = 0;
    UploadObstructionMap();
    if (pCamera)
        pCamera->Release();
}

// Enables Relax1 up to the kept number, disables the rest and returns how many exist, not how many
// stay on. The names must be numbered without a gap, since the first missing one ends the count.
int32_t Fluid::LimitPressureSteps(SceneScript* pScript, int32_t nSteps)
{
    if (!pScript)
        return 0;
    // Kept even and at least 2, matching the pair of pressure quads that read Pressure2Col and
    // Pressure1Col.
    const int32_t nKept = std::max(nSteps & ~1, 2);
    int32_t nCount = 0;
    char szName[24];
    for (;; ++nCount)
    {
        std::snprintf(szName, sizeof(szName), "Relax%d", static_cast<int>(nCount + 1));
        ScenePass* pPass = pScript->FindPass(szName);
        if (!pPass)
            break;
        pPass->SetEnabled(nCount < nKept);
    }
    return nCount;
}

// A missing layer or one without a node counts as empty; a single visible child in any of the
// layers is enough.
bool Fluid::SmokeInputPresent(const SceneScript* pScript)
{
    if (!pScript)
        return false;
    for (const char* pszLayer : c_apszInputLayers)
    {
        const SceneLayer* pLayer = pScript->FindLayer(pszLayer);
        const XInteriorNode* pNode = pLayer ? pLayer->GetNode() : nullptr;
        // The particle effects stay in their layers hidden between uses.
        const uint32_t uCount = pNode ? pNode->GetChildCount() : 0;
        for (uint32_t u = 0; u < uCount; ++u)
            if (const XNode* pChild = pNode->GetChild(u); pChild && !GrmIsNodeHidden(pChild))
                return true;
    }
    return false;
}

// Switching on leaves the two smoke clears as they are; only switching off touches them. Passes
// the script does not have are skipped.
void Fluid::SwitchSolver(SceneScript* pScript, bool bOn)
{
    if (!pScript)
        return;
    for (const char* pszPass : kSolverPasses)
        if (ScenePass* pPass = pScript->FindPass(pszPass))
            pPass->SetEnabled(bOn);
    // The relaxation passes come back through the limit, so those beyond m_nPressureSteps stay
    // off.
    if (bOn)
        LimitPressureSteps(pScript, m_nPressureSteps);
    else
    {
        for (const char* pszPass : kSmokeClearPasses)
            if (ScenePass* pPass = pScript->FindPass(pszPass))
                pPass->SetEnabled(true);
        char szName[24];
        // Goes through the numbers until a name is missing, so passes above the limit are switched
        // off as well.
        for (int32_t n = 1;; ++n)
        {
            std::snprintf(szName, sizeof(szName), "Relax%d", static_cast<int>(n));
            ScenePass* pPass = pScript->FindPass(szName);
            if (!pPass)
                break;
            pPass->SetEnabled(false);
        }
    }
}

// Decides between running and resting, one step per call. Input wakes the solver in the same call;
// rest follows only after kQuietFramesBeforeRest calls in a row without input, or at once if no
// smoke has come since the reset.
void Fluid::RestWhileNoSmoke(SceneScript* pScript, bool bPaused)
{
    if (!pScript)
        return;
    if (SmokeInputPresent(pScript))
    {
        // Any input starts the quiet count over, so short gaps between puffs do not add up to a
        // rest.
        m_nQuietFrames = 0;
        m_bFedSinceReset = true;
        if (m_bResting)
        {
            m_bResting = false;
            SwitchSolver(pScript, true);
        }
        return;
    }
    if (m_bResting)
        return;
    // A pause does not count as quiet time once smoke has been fed, so smoke still in the air is
    // not cleared while the game stands still. Before the first smoke, resting is allowed even
    // when paused.
    if (bPaused && m_bFedSinceReset)
        return;
    // The left side is tested first, so the counter moves only when smoke has been fed since the
    // reset.
    if (!m_bFedSinceReset || ++m_nQuietFrames >= kQuietFramesBeforeRest)
    {
        m_bResting = true;
        SwitchSolver(pScript, false);
    }
}

// The width of the velocity canvas relative to the smoke canvas: 128 against 256 gives 0.5. A
// missing or empty canvas gives 1, which leaves the settings at their written values.
float Fluid::GridScale(const SceneScript* pScript)
{
    const SceneSurface* pFluid = pScript ? pScript->FindSurface("Velocity1Col") : nullptr;
    const SceneSurface* pSmoke = pScript ? pScript->FindSurface("Smoke1Col") : nullptr;
    if (!pFluid || !pSmoke || pFluid->nWidth <= 0 || pSmoke->nWidth <= 0)
        return 1.0f;
    return static_cast<float>(pFluid->nWidth) / static_cast<float>(pSmoke->nWidth);
}

// Scales from the constants of the specs and not from the current values, so repeated calls do not
// build up. At 0.5 the first advect value goes from 0.02 to 0.01 and the last from 1 to 0.5, while
// the first push value, scaled by the square, goes from 0.1 to 0.025.
void Fluid::FollowGridScale(float fScale)
{
    // Remembered for BuildQuad, which applies it to quads made later.
    m_fGridScale = fScale;
    // A uniform that has not been built yet is skipped, and an unchanged value does not raise the
    // modified flag.
    const auto set = [](XUniformVector4f* pSettings, const XVector4f& rValue) {
        if (!pSettings || (pSettings->m_Value.x == rValue.x && pSettings->m_Value.y == rValue.y &&
                           pSettings->m_Value.z == rValue.z && pSettings->m_Value.w == rValue.w))
            return;
        pSettings->m_Value = rValue;
        pSettings->m_bDataModified = true;
    };
    const float* pfAdvect = c_Advect.afSettings;
    set(m_pAdvectSettings, XVector4f{pfAdvect[0] * fScale, pfAdvect[1], pfAdvect[2], pfAdvect[3] * fScale});
    const float* pfPush = c_RenderVelocity.afSettings;
    set(m_pPushSettings, XVector4f{pfPush[0] * fScale * fScale, pfPush[1], pfPush[2], pfPush[3]});
}

// Copies the whole buffer into the canvas texture and creates that texture on the first call.
// Without an OpenGL context nothing happens, and the buffer keeps its contents for a later upload.
void Fluid::UploadObstructionMap()
{
    XOglContext* pContext = Context();
    if (!pContext)
        return;
    XTextureMap* pTexture = pContext->FindCanvasTexture(kTextureName);
    if (!pTexture)
    {
        pContext->CreateRenderSurface(kTextureName, kMapWidth, kMapHeight, kImageFormat_A8R8G8B8);
        pTexture = pContext->FindCanvasTexture(kTextureName);
        XImage* pImage = pTexture ? QorDynamicCast<XImage>(pTexture->m_pTexture.Get()) : nullptr;
        if (!pImage)
            return;
        // Set up once per texture: the pixels start at offset 0, a row takes kMapWidth x 4 bytes,
        // and the image is marked modifiable because later builds rewrite it.
        ++m_uTexturesCreated;
        *QorMFGetWritableData<uint32_t>(pImage, &XImage::m_Offsets, nullptr, 1) = 0;
        *QorMFGetWritableData<uint32_t>(pImage, &XImage::m_Strides, nullptr, 1) = kMapWidth * 4;
        QorMFGetWritableData<uint8_t>(pImage, &XImage::m_Data, nullptr, kMapBytes);
        pImage->m_bModifiable = true;
    }
    // Looked up again here so that a texture just created and one found go the same way.
    XImage* pImage = QorDynamicCast<XImage>(pTexture->m_pTexture.Get());
    uint8_t* pData = pImage ? QorMFGetWritableData<uint8_t>(pImage, &XImage::m_Data, nullptr, kMapBytes) : nullptr;
    if (!pData)
        return;
    std::memcpy(pData, g_abObstruction, kMapBytes);
    // Has to follow the copy, so that the change announced is the finished data.
    pImage->SetChanged();
}

// Nearest filtering returns stored texels without mixing in their neighbours. Velocity1Col is not
// in the list and keeps its filter; canvases that do not exist yet are skipped, so the call has an
// effect only once they do.
void Fluid::SampleCentredCanvasesNearest()
{
    XOglContext* pContext = Context();
    if (!pContext)
        return;
    for (const char* pszCanvas : {"Pressure1Col", "Pressure2Col", "DivergenceCol", "Velocity2Col"})
        if (XTextureMap* pTexture = pContext->FindCanvasTexture(pszCanvas))
        {
            pTexture->m_eMinFilter = kFilterModeNearest;
            pTexture->m_eMagFilter = kFilterModeNearest;
        }
}

// Gathers the landscape's spans, size and scale and passes them on. The scale is turned from world
// per pixel into pixels per world, with 0 standing in where the division is impossible.
void Fluid::BuildObstructionMap()
{
    BaseLandscape* pLand = BaseLandscape::GetInstance();
    if (!pLand)
    {
        // Still passed on without a landscape, so a waiting request is taken off the flag in this
        // case too.
        BuildObstructionMap(nullptr);
        return;
    }
    ObstructionSource source;
    source.pSpans = &pLand->GetCollisionMap();
    source.nWidth = pLand->GetWidth();
    source.nHeight = pLand->GetHeight();
    source.fPixelsPerWorldX = pLand->GetWorldPerPixelX() != 0.0f ? 1.0f / pLand->GetWorldPerPixelX() : 0.0f;
    source.fPixelsPerWorldY = pLand->GetWorldPerPixelY() != 0.0f ? 1.0f / pLand->GetWorldPerPixelY() : 0.0f;
    if (g_pLodLand)
    {
        source.pFront = g_pLodLand->GetFrontMap();
        source.uMapWidth = g_pLodLand->GetMapWidth();
        source.uMapHeight = g_pLodLand->GetMapHeight();
    }
    BuildObstructionMap(&source);
}

// One step of a build spread over calls, with m_nObstructionColumn as its state: 0 is idle or
// about to start, values below kMapWidth mean columns are still due, and kMapWidth means the next
// call makes the gradient, uploads and returns to 0. The texture therefore keeps the old map until
// the new one is complete.
void Fluid::BuildObstructionMap(const ObstructionSource* pSource)
{
    if (!g_bObstructionMapDirty && m_nObstructionColumn <= 0)
        return;
    // Cleared only when a build starts: a request during a build brings one
    // more build after it.
    if (m_nObstructionColumn == 0)
        g_bObstructionMapDirty = false;
    // Without a source, a build under way keeps its column and goes on when a source is given
    // again.
    if (!pSource || !pSource->pSpans)
        return;
    if (m_nObstructionColumn < kMapWidth)
    {
        BuildColumns(*pSource);
        // The step has to divide kMapWidth evenly, since BuildColumns does not check its columns
        // against the map's width.
        m_nObstructionColumn += kColumnsPerStep;
        return;
    }
    BuildGradient();
    UploadObstructionMap();
    m_nObstructionColumn = 0;
}

// Fills red and alpha for the next kColumnsPerStep columns. Texel row 0 lies at the bottom of the
// smoke area and the rows climb, while pixel rows count downwards from the top of the land.
void Fluid::BuildColumns(const ObstructionSource& rSource)
{
    const XCameraFrustum& area = SmokeEffect::GetSmokeArea();
    const float fMinX = area.fLeft;
    const float fMaxX = area.fRight;
    const int32_t a = static_cast<int32_t>(std::floor(area.fBottom * rSource.fPixelsPerWorldY + 0.5f));
    const int32_t b = static_cast<int32_t>(std::floor(area.fTop * rSource.fPixelsPerWorldY + 0.5f));
    // Texel row j lies at pixel row floor(H - a - j (b - a) / 128), stepped
    // in 16.16 fixed point (the step is exact).
    const int64_t nStart = static_cast<int64_t>(rSource.nHeight - a) * 65536;
    const int64_t nStep = static_cast<int64_t>(b - a) * 65536 / kMapHeight;
    const SpanArray& rSpans = *rSource.pSpans;
    for (int32_t c = m_nObstructionColumn; c < m_nObstructionColumn + kColumnsPerStep; ++c)
    {
        // The factor is 1/256, so column 64 lies a quarter of the way from the left edge to the
        // right.
        const float x = fMinX + (fMaxX - fMinX) * (static_cast<float>(c) * 0.00390625f);
        const int32_t p = static_cast<int32_t>(std::floor(x * rSource.fPixelsPerWorldX + 0.5f));
        // Columns beside the land are written as open air: red and alpha 255, no gradient.
        if (p < 0 || p >= rSource.nWidth)
        {
            for (int32_t r = 0; r < kMapHeight; ++r)
                SetTexel(c, r, 0, 0, 255, 255);
            continue;
        }
        const SpanLine& rLine = rSpans.GetLine(static_cast<uint32_t>(p));
        // A line that points past the nodes reads as a column without spans.
        const bool bValid = rLine.NumSpans > 0 && rLine.SpanIndex + rLine.NumSpans <= rSpans.GetNumNodes();
        const SpanNode* pNodes = bValid ? rSpans.LineNodes(rLine) : nullptr;
        // Starts with the lowest span, as the first texel row is the lowest. The index only moves
        // up, so each span is passed at most once per column.
        int32_t nSpan = bValid ? rLine.NumSpans - 1 : -1;
        const bool bFront = rSource.pFront && static_cast<uint32_t>(p) < rSource.uMapWidth;
        int64_t nFixed = nStart;
        for (int32_t j = 0; j < kMapHeight; ++j, nFixed -= nStep)
        {
            // The shift rounds down for negative rows too, which the test for leaving the top
            // relies on.
            const int32_t y = static_cast<int32_t>(nFixed >> 16);
            const int32_t yNext = static_cast<int32_t>((nFixed - nStep) >> 16);
            // Spans run top to bottom and the rows climb: step up past every
            // span that starts below this row.
            while (nSpan >= 0 && y < static_cast<int32_t>(pNodes[nSpan].Start()))
                --nSpan;
            // Once the next row lies above the land, this texel and all those over it are open
            // air, and the column is done.
            if (yNext < 0)
            {
                for (int32_t r = j; r < kMapHeight; ++r)
                    SetTexel(c, r, 0, 0, 255, 255);
                break;
            }
            // The skip loop has already made sure that the span starts at or above y, so only its
            // exclusive end is left to test.
            const bool bSolid = nSpan >= 0 && y < static_cast<int32_t>(pNodes[nSpan].End());
            uint32_t h = 0;
            // The front map is read at the next higher row and with its rows turned round: yNext =
            // 0 reads its last row. Outside the map the height stays 0.
            if (bFront && static_cast<uint32_t>(yNext) < rSource.uMapHeight)
                h = rSource.pFront[static_cast<size_t>(rSource.uMapHeight - 1 - static_cast<uint32_t>(yNext)) *
                                       rSource.uMapWidth +
                                   static_cast<uint32_t>(p)];
            uint8_t* pTexel = &g_abObstruction[(static_cast<size_t>(j) * kMapWidth + c) * 4];
            // Only red and alpha are written; blue keeps the earlier gradient until BuildGradient
            // replaces it.
            pTexel[2] = bSolid ? 0 : 255;
            // Height 0 gives 255, and 12800 gives 255 - 100 = 155.
            pTexel[3] = static_cast<uint8_t>(255 - (h >> 7));
        }
    }
}

// Needs the red channel of all columns, so it runs only after the last column step. The result
// goes to blue, and a border three texels wide is not written because the 7 x 7 window would not
// fit there.
void Fluid::BuildGradient()
{
    // A horizontal 7-wide solid count per row, then a weighted vertical sum.
    for (int32_t r = 0; r < kMapHeight; ++r)
    {
        const uint8_t* pRow = &g_abObstruction[static_cast<size_t>(r) * kMapWidth * 4];
        int32_t n = 0;
        // Counts the first window in full; the loop after it only slides the window along.
        for (int32_t c = 0; c < 7; ++c)
            n += pRow[c * 4 + 2] == 0;
        for (int32_t c = 0; c < kCountColumns; ++c)
        {
            // Entry c covers map columns c to c + 6. The counts are stored column by column, so
            // the vertical sum reads neighbouring bytes.
            g_abCounts[c * kMapHeight + r] = static_cast<uint8_t>(n);
            // One texel enters on the right and one leaves on the left. The test stops the read at
            // the end of the row.
            if (c + 7 < kMapWidth)
                n += (pRow[(c + 7) * 4 + 2] == 0) - (pRow[c * 4 + 2] == 0);
        }
    }
    for (int32_t c = 0; c < kCountColumns; ++c)
    {
        const uint8_t* pCounts = &g_abCounts[c * kMapHeight];
        for (int32_t r = 3; r < kMapHeight - 3; ++r)
        {
            // The first sum favours solid land in the lower rows of the window, the second land in
            // the upper rows; the larger one wins.
            int32_t nA = 0, nB = 0;
            for (int32_t k = 0; k < 7; ++k)
            {
                const int32_t n = pCounts[r - 3 + k];
                nA += c_anWeightA[k] * n;
                nB += c_anWeightB[k] * n;
            }
            // The three is the offset from the window's left edge to its centre. A fully solid
            // window gives 7 x 891 = 6237 and so 155, which fits the byte; solid land in just the
            // three lowest rows gives 7 x 501 = 3507 and so 87.
            g_abObstruction[(static_cast<size_t>(r) * kMapWidth + c + 3) * 4] =
                static_cast<uint8_t>((nA > nB ? nA : nB) / 40);
        }
    }
}

// Makes the states that all the quads share, once per object. Each is tested on its own, so one
// that could not be created is tried again with the next quad.
void Fluid::CreateRenderStates()
{
    if (!m_pCull && (m_pCull = QorCreateHeld<XCullFace>()) != nullptr)
        m_pCull->m_eCullMode = kCullModeOff;
    if (!m_pDepthTest && (m_pDepthTest = QorCreateHeld<XDepthTest>()) != nullptr)
    {
        m_pDepthTest->m_eCompareFunction = kCompareFunctionAlways;
        m_pDepthTest->m_bEnable = false;
    }
    if (!m_pDepthWrite && (m_pDepthWrite = QorCreateHeld<XZBufferWriteEnable>()) != nullptr)
        m_pDepthWrite->m_bEnable = false;
    if (!m_pAlphaTest && (m_pAlphaTest = QorCreateHeld<XAlphaTest>()) != nullptr)
        m_pAlphaTest->m_bEnable = false;
    if (!m_pBlend && (m_pBlend = QorCreateHeld<XBlendModeGL>()) != nullptr)
    {
        // One and zero make a quad replace what the target holds instead of mixing with it.
        m_pBlend->m_eSourceFactor = kBlendFactorOne;
        m_pBlend->m_eDestFactor = kBlendFactorZero;
    }
}

// Builds a full-screen quad with its shader under the instance's root. The objects made here are
// held by local references, which are dropped at the end once the shape, shader and root have been
// linked.
void Fluid::BuildQuad(XCustomInstance* pInstance, const QuadSpec& rSpec)
{
    CreateRenderStates();
    XGroup* pRoot = pInstance ? pInstance->GetRootNode() : nullptr;
    if (!pRoot)
        return;
    XPsShaderPrototype* pPrototype = QorCreateHeld<XPsShaderPrototype>();
    XPsShaderInstance* pShader = QorCreateHeld<XPsShaderInstance>();
    XPsShape* pShape = QorCreateHeld<XPsShape>();
    XFullScreenQuad* pQuad = QorCreateHeld<XFullScreenQuad>();
    XPsProgReference* pFrag = QorCreateHeld<XPsProgReference>();
    if (pPrototype && pShader && pShape && pQuad)
    {
        // The program is resolved by name when the renderer draws.
        if (QOR_CHECK(pFrag != nullptr, "pFragProg"))
        {
            pFrag->m_strName = rSpec.pszProgram;
            pFrag->m_eType = kPsProgType_Frag;
            QorMFAppendRef(pPrototype, &XPsShaderPrototype::m_Programs, pFrag);
        }
        pShader->SetPrototype(pPrototype);
        for (XContainer* pState : {static_cast<XContainer*>(m_pCull), static_cast<XContainer*>(m_pDepthTest),
                                   static_cast<XContainer*>(m_pDepthWrite), static_cast<XContainer*>(m_pAlphaTest),
                                   static_cast<XContainer*>(m_pBlend)})
            if (pState)
                QorMFAppendRef(pShader, &XPsShaderInstance::m_ShaderAttributes, pState);
        pShape->m_strName = rSpec.pszShape;
        pShape->m_pGeometry.Set(pQuad);
        pShape->m_pShader.Set(pShader);
        if (rSpec.bSettings)
        {
            XUniformVector4f* pSettings = QorCreateHeld<XUniformVector4f>();
            XUniformInstance* pBinding = QorCreateHeld<XUniformInstance>();
            if (pSettings && pBinding)
            {
                pSettings->m_strName = "settings";
                pSettings->m_Value = XVector4f{rSpec.afSettings[0], rSpec.afSettings[1], rSpec.afSettings[2],
                                               rSpec.afSettings[3]};
                pBinding->SetContents(pSettings);
                QorMFAppendRef(pShader, &XPsShaderInstance::m_Uniforms, pBinding);
                // Only the advect and push settings are kept, as these are the two FollowGridScale
                // changes later.
                XUniformVector4f** ppHeld = &rSpec == &c_Advect           ? &m_pAdvectSettings
                                            : &rSpec == &c_RenderVelocity ? &m_pPushSettings
                                                                          : nullptr;
                if (ppHeld)
                {
                    // The reference from an earlier build is given up before the new uniform takes
                    // its place; the extra AddRef keeps the new one alive after the local
                    // reference is dropped.
                    Drop(*ppHeld);
                    pSettings->AddRef();
                    *ppHeld = pSettings;
                }
            }
            Drop(pSettings);
            Drop(pBinding);
        }
        // The list ends at the first entry without a sampler name, so the used entries must come
        // first.
        for (const Sampler& rSampler : rSpec.aSamplers)
        {
            if (!rSampler.pszSampler)
                break;
            if (XPsProxyTexture* pTexture = QorCreateHeld<XPsProxyTexture>())
            {
                // The input name is taken over now, so a later change of m_strInputName concerns
                // only quads built after it.
                pTexture->m_strRenderCanvasBufferName = rSampler.pszCanvas ? rSampler.pszCanvas : static_cast<const char*>(m_strInputName);
                pTexture->m_strPsParameterName = rSampler.pszSampler;
                QorMFAppendRef(pShader, &XPsShaderInstance::m_Textures, pTexture);
                pTexture->Release();
            }
        }
        pRoot->AddChild(pShape);
    }
    Drop(pFrag);
    Drop(pPrototype);
    Drop(pShader);
    // The new uniform starts with the unscaled values of its spec, so the current grid scale is
    // applied to it here.
    FollowGridScale(m_fGridScale);
    Drop(pShape);
    Drop(pQuad);
}

// Answers S_OK even when no Fluid is registered; the instance then simply has no quad. The other
// four callbacks do the same.
HRESULT Fluid::OnCreateAdvectGeometry(XCustomInstance* pInstance)
{
    if (c_pTheInstance)
        c_pTheInstance->BuildQuad(pInstance, c_Advect);
    return S_OK;
}

// Serves both velocity softening instances; which canvas a quad reads depends on the input name
// the constructor has just set.
HRESULT Fluid::OnCreateSoftenVelocityGeometry(XCustomInstance* pInstance)
{
    if (c_pTheInstance)
        c_pTheInstance->BuildQuad(pInstance, c_SoftenVelocity);
    return S_OK;
}

// Reads Velocity2Col and the pressure input, and its settings are not touched by the grid scale.
HRESULT Fluid::OnCreateRenderPressureGeometry(XCustomInstance* pInstance)
{
    if (c_pTheInstance)
        c_pTheInstance->BuildQuad(pInstance, c_RenderPressure);
    return S_OK;
}

// Serves both pressure softening instances. Each reads the divergence as well as the canvas named
// by the constructor, and this spec is the one without a settings uniform.
HRESULT Fluid::OnCreateSoftenPressureGeometry(XCustomInstance* pInstance)
{
    if (c_pTheInstance)
        c_pTheInstance->BuildQuad(pInstance, c_SoftenPressure);
    return S_OK;
}

// The one quad that reads the obstruction map, next to Pressure2Col and Velocity2Col; its first
// setting follows the square of the grid scale.
HRESULT Fluid::OnCreateRenderVelocityGeometry(XCustomInstance* pInstance)
{
    if (c_pTheInstance)
        c_pTheInstance->BuildQuad(pInstance, c_RenderVelocity);
    return S_OK;
}

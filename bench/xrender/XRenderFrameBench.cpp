// One frame of the render manager: 3,000 shapes in 30 layers, drawn by 10
// passes of 3 layers each, on the no-op (recording) GL table, against a
// plain loop that makes the same GL calls for the same shapes. The window
// is real (SDL's offscreen driver, 64 x 48) and both present it once a
// frame; nothing else reaches GL. "gl_calls" is the count per frame of
// each, which the reference is written to match; the figure to compare is
// the CPU time per frame.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gl/XGlFunctions.h"
#include "platform/gl/XGlRecorder.h"
#include "qorhelp/IXCamera.h"
#include "support/EngineStart.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/Rezur.h"
#include "xctr/XAction.h"
#include "xctr/XMFImpl.h"
#include "xrender/SceneScript.h"
#include "xrender/XOpenGLRenderManager.h"
#include "xs/XCamera.h"
#include "xs/XS_Core.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Main.h"
#include "xs/XS_Shaders.h"
#include "xsogl/XOglWindow.h"

// Every heap allocation of the program is counted (operator new reaches
// malloc), so the frame can show that once warm it allocates nothing. The
// counting forms hand over to the C library's own allocator.
extern "C"
{
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
}
namespace
{
std::atomic<uint64_t> g_nAllocations{0};
} // namespace
extern "C"
{
void* malloc(size_t n)
{
    g_nAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t k)
{
    g_nAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, k);
}
void* realloc(void* p, size_t n)
{
    g_nAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
}

namespace
{
constexpr uint32_t kPasses = 10, kLayersPerPass = 3, kShapesPerLayer = 100;
constexpr uint32_t kLayers = kPasses * kLayersPerPass;
constexpr int32_t kWidth = 64, kHeight = 48;

// The script: pass Pn draws its own layers Pn:A, Pn:B and Pn:C; the first
// pass clears colour and depth, the others depth.
std::string ScriptText()
{
    std::string s;
    for (uint32_t p = 0; p < kPasses; ++p)
    {
        char sz[160];
        std::snprintf(sz, sizeof sz, "Define Pass 'P%u' Using Canvas None %s Clear Depth { 'A' 'B' 'C' }\n", p,
                      p == 0 ? "Clear Colour (0, 0, 0, 255)" : "");
        s += sz;
    }
    return s;
}

struct FrameRig
{
    XOpenGLRenderManager* pManager = nullptr;
    SceneScript* pScript = nullptr;
    IXCamera* pCamera = nullptr;
    XTriangleSet* pTriangle = nullptr;
    // Per layer its shader; per shape its world matrix, in drawing order.
    std::vector<XSimpleShader*> shaders;
    std::vector<XMatrix4f> worlds;
    bool bReady = false;

    FrameRig()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        QorStartEngineOnce();
        XActionClass::InitialiseActionSystem();
        IXRenderManager* pInterface = nullptr;
        QorQueryInterface(QorGetRezur()->CreateInstance(CLSID_XOpenGLRenderManager), &pInterface);
        pManager = static_cast<XOpenGLRenderManager*>(pInterface);
        if (!pManager)
            return;
        XDisplaySettings settings;
        settings.uWidth = kWidth;
        settings.uHeight = kHeight;
        settings.nVerticalSync = 0;
        pManager->SetDisplaySettings(settings);
        if (XFAILED(pManager->Initialise()))
            return;
        // From here on GL is the recording table: the frame's own work is
        // measured, not the driver's.
        XGlRecorder::Install();
        XGlRecorder::SetInteger(GL_MAX_TEXTURE_UNITS, 4);
        XGlRecorder::SetInteger(GL_MAX_TEXTURE_IMAGE_UNITS_ARB, 16);

        pScript = new SceneScript(kWidth, kHeight);
        pScript->AddRef();
        if (XFAILED(pScript->Parse(ScriptText().c_str())) || pScript->GetNumLayers() != kLayers)
            return;
        QorGetRezur()->CreateInstance(CLSID_XCamera, IID_IXCamera, reinterpret_cast<void**>(&pCamera));
        if (!pCamera)
            return;
        pCamera->SetFrustum({-0.5f, 0.5f, -0.4f, 0.4f, 1.0f, 100.0f, 0});
        pCamera->SetPosition(0.0f, 0.0f, 20.0f);
        pCamera->SetTarget(0.0f, 0.0f, 0.0f);
        pCamera->SetUp(0.0f, 1.0f, 0.0f);

        // One triangle of plain positions, shared by every shape.
        pTriangle = QorCreateHeld<XTriangleSet>();
        auto* pCoords = QorCreateHeld<XCoord3fSet>();
        auto* p = QorMFGetWritableData<XCoord3f>(pCoords, &XCoord3fSet::m_Elements, nullptr, 3);
        p[0] = {0, 0, 0}, p[1] = {1, 0, 0}, p[2] = {0, 1, 0};
        pTriangle->m_pCoordSet.Set(pCoords);
        pCoords->Release();
        pTriangle->m_uPrimitiveCount = 1;

        for (uint32_t l = 0; l < kLayers; ++l)
        {
            SceneLayer* pLayer = pScript->GetLayer(l);
            pLayer->SetCamera(pCamera);
            // Each layer has a shader of its own; its shapes share it.
            auto* pShader = QorCreateHeld<XSimpleShader>();
            shaders.push_back(pShader);
            for (uint32_t s = 0; s < kShapesPerLayer; ++s)
            {
                auto* pGroup = QorCreateHeld<XGroup>();
                XTransform* pMove = XTransform::Create();
                const float x = static_cast<float>(s % 10) - 4.5f, y = static_cast<float>(s / 10) - 4.5f;
                pMove->SetTranslate(x, y, -0.01f * static_cast<float>(l));
                pGroup->SetCore(pMove);
                pMove->Release();
                auto* pShape = QorCreateHeld<XShape>();
                pShape->m_pShader.Set(pShader);
                pShape->m_pGeometry.Set(pTriangle);
                pGroup->AddChild(pShape);
                pShape->Release();
                pLayer->GetNode()->AddChild(pGroup);
                pGroup->Release();
                XMatrix4f world = c_IdentityMatrix4f;
                world.m41 = x, world.m42 = y, world.m43 = -0.01f * static_cast<float>(l);
                worlds.push_back(world);
            }
        }
        pManager->SetSceneScript(pScript);
        bReady = true;
    }
};

FrameRig& Rig()
{
    static FrameRig s_Rig;
    return s_Rig;
}

void BM_RenderManagerFrame(benchmark::State& st)
{
    FrameRig& rig = Rig();
    if (!rig.bReady)
    {
        st.SkipWithError("the render manager could not start");
        return;
    }
    rig.pManager->Render(16); // first uploads and bindings
    rig.pManager->Render(16); // the layers' kept walks
    XGlRecorder::ClearCounts();
    const uint64_t nBefore = g_nAllocations.load();
    for (auto _ : st)
        rig.pManager->Render(16);
    const auto nFrames = static_cast<double>(st.iterations());
    st.counters["allocs_per_frame"] = static_cast<double>(g_nAllocations.load() - nBefore) / nFrames;
    st.counters["gl_calls"] = static_cast<double>(XGlRecorder::TotalCalls()) / static_cast<double>(st.iterations());
    st.counters["shapes"] = kLayers * kShapesPerLayer;
}
BENCHMARK(BM_RenderManagerFrame)->Unit(benchmark::kMicrosecond);

// The reference makes the calls a frame of the render manager makes, in the
// same numbers, with nothing between them: per pass the binding of the
// window as the target, the viewport and the clears (the depth clear opens
// the depth mask and puts it back, then checks for an error), the pass's
// render states, then per shape its model-view matrix and its triangle;
// once a frame the default states of the frame; then the window presents.
void BM_PlainLoopFrame(benchmark::State& st)
{
    FrameRig& rig = Rig();
    if (!rig.bReady)
    {
        st.SkipWithError("the render manager could not start");
        return;
    }
    const XMatrix4f& view = rig.pCamera->GetViewMatrix();
    const XMatrix4f& projection = rig.pCamera->GetProjectionMatrix();
    std::vector<XMatrix4f> modelViews(rig.worlds.size());
    const auto* pCoords = static_cast<XCoord3fSet*>(rig.pTriangle->m_pCoordSet.Get());
    const float* pVertices = pCoords->m_Elements.Elements<float>();
    XOglWindow* pWindow = rig.pManager->GetOglWindow();
    static const float c_afWhite[4] = {1, 1, 1, 1};
    g_Gl.EnableClientState(GL_VERTEX_ARRAY);
    XGlRecorder::ClearCounts();
    for (auto _ : st)
    {
        for (size_t i = 0; i < rig.worlds.size(); ++i)
            XMatrix4f::Multiply(modelViews[i], rig.worlds[i], view);
        // The frame's default states.
        g_Gl.DepthFunc(GL_LEQUAL);
        g_Gl.DepthRange(0.0, 1.0);
        g_Gl.DepthMask(GL_TRUE);
        g_Gl.LineStipple(1, 0xFFFF);
        g_Gl.LineWidth(1.0f);
        g_Gl.Materialf(GL_FRONT_AND_BACK, GL_SHININESS, 0.0f);
        for (GLenum pname : {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION})
            g_Gl.Materialfv(GL_FRONT_AND_BACK, pname, c_afWhite);
        g_Gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        g_Gl.PolygonOffset(0.0f, 0.0f);
        g_Gl.PolygonOffset(0.0f, 0.0f);
        g_Gl.ShadeModel(GL_SMOOTH);
        g_Gl.CullFace(GL_BACK);
        for (GLenum cap : {GL_DEPTH_TEST, GL_CULL_FACE, GL_DITHER})
            g_Gl.Enable(cap);
        for (GLenum cap : {GL_BLEND, GL_ALPHA_TEST, GL_LIGHTING, GL_STENCIL_TEST})
            g_Gl.Disable(cap);
        g_Gl.GetError();
        for (uint32_t p = 0; p < kPasses; ++p)
        {
            for (int k = 0; k < 2; ++k)
            {
                g_Gl.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
                g_Gl.FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 0, 0);
            }
            g_Gl.DrawBuffer(GL_BACK);
            g_Gl.ReadBuffer(GL_BACK);
            g_Gl.Viewport(0, 0, kWidth, kHeight);
            g_Gl.ClearColor(0, 0, 0, 1);
            g_Gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            GLboolean bWrite = GL_TRUE;
            g_Gl.GetBooleanv(GL_DEPTH_WRITEMASK, &bWrite);
            g_Gl.DepthMask(GL_TRUE);
            g_Gl.Clear(p == 0 ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_DEPTH_BUFFER_BIT);
            g_Gl.DepthMask(bWrite);
            g_Gl.GetError();
            g_Gl.MatrixMode(GL_PROJECTION);
            g_Gl.LoadMatrixf(&projection.m11);
            g_Gl.MatrixMode(GL_MODELVIEW);
            g_Gl.DepthMask(GL_TRUE);
            g_Gl.DepthMask(GL_TRUE);
            g_Gl.CullFace(GL_BACK);
            g_Gl.Enable(GL_DEPTH_TEST);
            g_Gl.Disable(GL_BLEND);
            for (uint32_t l = 0; l < kLayersPerPass; ++l)
                for (uint32_t s = 0; s < kShapesPerLayer; ++s)
                {
                    const size_t i = (p * kLayersPerPass + l) * kShapesPerLayer + s;
                    g_Gl.LoadMatrixf(&modelViews[i].m11);
                    g_Gl.VertexPointer(3, GL_FLOAT, 0, pVertices);
                    g_Gl.DrawArrays(GL_TRIANGLES, 0, 3);
                }
        }
        pWindow->Present();
    }
    st.counters["gl_calls"] = static_cast<double>(XGlRecorder::TotalCalls()) / static_cast<double>(st.iterations());
    st.counters["shapes"] = kLayers * kShapesPerLayer;
}
BENCHMARK(BM_PlainLoopFrame)->Unit(benchmark::kMicrosecond);
} // namespace

// The shadow manager's work of one frame (both light cameras fitted to a
// view camera and a box) against a plain loop transforming the same 32
// points by the same matrices; and a full load of the generated scene
// script (read, functions registered, parsed, installed) against reading
// its bytes alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "TestRootStorage.h"
#include "grubs/World/SceneScriptMan.h"
#include "grubs/World/ShadowMan.h"
#include "qorhelp/IXCamera.h"
#include "support/EngineStart.h"
#include "xbase/IXStream.h"
#include "xbase/Rezur.h"
#include "xbase/Win32Storage.h"
#include "xctr/XAction.h"
#include "xrender/SceneScript.h"
#include "xrender/XOpenGLRenderManager.h"

namespace
{
// The engine must be running before this is called; ShadowFrame starts it first.
IXCamera* NewCamera()
{
    IXCamera* p = nullptr;
    QorGetRezur()->CreateInstance(CLSID_XCamera, IID_IXCamera, reinterpret_cast<void**>(&p));
    return p;
}

// A view camera looking into the match, two light cameras and the boxes.
struct ShadowFrame
{
    ShadowFrame()
    {
        QorStartEngineOnce();
        pView = NewCamera();
        pView->SetFrustum({-0.4f, 0.4f, -0.3f, 0.3f, 30.0f, 4200.0f, 0});
        pView->SetPosition(100.0f, 200.0f, 600.0f);
        pView->SetTarget(120.0f, 150.0f, 0.0f);
        for (IXCamera*& pLight : apLights)
        {
            pLight = NewCamera();
            pLight->SetFrustum({-1000.0f, 1000.0f, -1000.0f, 1000.0f, 100.0f, 4000.0f, 1});
            // The target is the position negated, so the light looks straight through the world
            // origin, about 1175 units away.
            pLight->SetPosition(-500.0f, 800.0f, 700.0f);
            pLight->SetTarget(500.0f, -800.0f, -700.0f);
        }
    }
    IXCamera* pView = nullptr;
    IXCamera* apLights[2] = {};
    // Box i is fitted with light camera i. The second box is wider and lies farther from the view
    // camera, which stands at z 600.
    ShadowBox aBoxes[2] = {{{-300.0f, -100.0f, -80.0f}, {450.0f, 260.0f, 40.0f}},
                           {{-900.0f, -400.0f, -600.0f}, {900.0f, 500.0f, -200.0f}}};
};

// Built on first use and never deleted, so both benchmarks share the cameras and no destructor
// runs at exit. The benchmarks call it before their timed loops, which keeps the setup out of the
// measurement.
ShadowFrame& Frame()
{
    static ShadowFrame* s_pFrame = new ShadowFrame();
    return *s_pFrame;
}

void BM_ShadowFitsOfOneFrame(benchmark::State& state)
{
    ShadowFrame& f = Frame();
    for (auto _ : state)
    {
        ShadowMan::FitShadowCamera(f.pView, f.apLights[0], f.aBoxes[0]);
        ShadowMan::FitShadowCamera(f.pView, f.apLights[1], f.aBoxes[1]);
        benchmark::DoNotOptimize(f.apLights[1]->GetFrustum().fFar);
    }
}
BENCHMARK(BM_ShadowFitsOfOneFrame);

// The reference: per fit, the 8 box corners through the view, the 8 slice
// corners through the inverse view and the light view, and the 8 box
// corners through the light view: 32 points, with min and max.
void BM_TransformThirtyTwoPointsReference(benchmark::State& state)
{
    ShadowFrame& f = Frame();
    // The matrices are copied once before the loop, so only the point arithmetic is timed.
    const XMatrix4f view = f.pView->GetViewMatrix();
    const XMatrix4f toWorld = f.pView->GetCameraMatrix();
    const XMatrix4f light = f.apLights[0]->GetViewMatrix();
    // Treats the point as a row vector with the translation in the fourth row, and does no divide
    // by w. p and o must be different arrays, because o[0] is written before p[0] is read for the
    // last time.
    const auto apply = [](const XMatrix4f& m, const float* p, float* o) {
        o[0] = p[0] * m.m11 + p[1] * m.m21 + p[2] * m.m31 + m.m41;
        o[1] = p[0] * m.m12 + p[1] * m.m22 + p[2] * m.m32 + m.m42;
        o[2] = p[0] * m.m13 + p[1] * m.m23 + p[2] * m.m33 + m.m43;
    };
    for (auto _ : state)
    {
        float fMin = 1e30f, fMax = -1e30f;
        for (const ShadowBox& box : f.aBoxes)
            for (int i = 0; i < 8; ++i)
            {
                // The bits of i choose minimum or maximum per axis: i = 5 takes maximum x, minimum
                // y and maximum z.
                const float c[3] = {(i & 1) ? box.afMax[0] : box.afMin[0], (i & 2) ? box.afMax[1] : box.afMin[1],
                                    (i & 4) ? box.afMax[2] : box.afMin[2]};
                float a[3], b[3], w[3];
                apply(view, c, a);
                // The box corner, taken into view space and back, serves in place of a slice
                // corner. The cost is that of the real transform, but the values are not a fit.
                apply(toWorld, a, w);
                apply(light, w, b);
                // w can be reused here because the light transform above has already read the
                // world point.
                apply(light, c, w);
                // Mixes axes and spaces on purpose of cost alone: the results have no geometric
                // meaning and only keep all four transforms in use.
                fMin = std::min(fMin, std::min(a[2], std::min(b[0], w[2])));
                fMax = std::max(fMax, std::max(a[2], std::max(b[1], w[2])));
            }
        benchmark::DoNotOptimize(fMin);
        benchmark::DoNotOptimize(fMax);
    }
}
BENCHMARK(BM_TransformThirtyTwoPointsReference);

// The generated script under "common:" and a render manager without a
// window: made once.
struct ScriptWorld
{
    // The engine and the action system come up before any script is loaded. A data file that
    // cannot be opened leaves strText empty, and a render manager that cannot be had leaves
    // pRenderer null; the benchmarks test for these and skip.
    ScriptWorld()
    {
        QorStartEngineOnce();
        XActionClass::InitialiseActionSystem();
        std::ifstream in(std::string(QOR_BENCH_DATA_ROOT) + "/commondata/Scripts/SceneScript.xss", std::ios::binary);
        strText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        pFolder = new BenchRootFolder("common");
        pFolder->Write("Scripts/SceneScript.xss", strText);
        IXRenderManager* pRender = nullptr;
        QorQueryInterface(QorGetRezur()->CreateInstance(CLSID_XOpenGLRenderManager), &pRender);
        XDisplaySettings settings;
        settings.uWidth = 1280;
        settings.uHeight = 720;
        if (pRender)
            pRender->SetDisplaySettings(settings);
        pRenderer = pRender;
    }
    std::string strText;
    BenchRootFolder* pFolder = nullptr;
    IXRenderManager* pRenderer = nullptr;
    // Made by the load benchmark on its first run past the checks, then kept, since the library
    // may call a benchmark function several times.
    SceneScriptMan* pMan = nullptr;
};

ScriptWorld& Scripts()
{
    static ScriptWorld* s_pWorld = new ScriptWorld();
    return *s_pWorld;
}

void BM_LoadSceneScript(benchmark::State& state)
{
    ScriptWorld& w = Scripts();
    if (w.strText.empty() || !w.pRenderer)
    {
        state.SkipWithError("this build generates no data root");
        return;
    }
    if (!w.pMan)
    {
        w.pMan = QorNewTask<SceneScriptMan>();
        w.pMan->AddRef();
    }
    for (auto _ : state)
        w.pMan->LoadSceneScript();
    // Read from the renderer rather than the manager, so the counter shows the script that was
    // installed.
    state.counters["layers"] = static_cast<double>(w.pRenderer->GetSceneScript()->GetNumLayers());
}
BENCHMARK(BM_LoadSceneScript);

void BM_ReadSceneScriptBytesReference(benchmark::State& state)
{
    // This call also writes the script under "common:", so it must come before the stream is
    // opened, even when this benchmark runs alone.
    if (Scripts().strText.empty())
    {
        state.SkipWithError("this build generates no data root");
        return;
    }
    // Lives outside the loop, so its storage is allocated on the first pass and reused afterwards.
    std::string bytes;
    for (auto _ : state)
    {
        IXStream* pStream = nullptr;
        XStreamStats stats = {};
        uint32_t nRead = 0;
        if (XSUCCEEDED(QorGetDefaultStorage()->OpenStream(SceneScriptMan::kScriptPath, kStreamOpenRead, &pStream)) &&
            XSUCCEEDED(pStream->Stat(&stats)))
        {
            // One byte more than the file: 1000 bytes read into a string of 1001, whose last byte
            // stays zero.
            bytes.resize(stats.nSize + 1);
            pStream->Read(bytes.data(), stats.nSize, &nRead);
        }
        // Stands outside the branch above so that a stream that opened but failed its Stat is
        // released too.
        if (pStream)
            pStream->Release();
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_ReadSceneScriptBytesReference);
} // namespace

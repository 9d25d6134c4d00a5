// 2,000 indexed, textured, coloured, lit triangle sets drawn through the
// draw action's geometry methods and the state cache, against a plain loop
// that gives GL every pointer, array and draw call itself; both on the
// recording (no-op) GL table. "gl_calls_per_draw" is the figure to compare.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <vector>

#include "platform/gl/XGlFunctions.h"
#include "platform/gl/XGlRecorder.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Geometry.h"
#include "xsogl/XOglDrawAction.h"
#include "xsogl/XglApiState.h"

#include "XOglBenchSupport.h"

namespace
{
// One scene of prepared triangle sets feeds both benchmarks. The first applies the draw action to
// each set; the second takes the arrays out of the same sets and calls the GL table directly. Each
// clears the recorder's counts before its loop and divides the total by the draws made, so the two
// counters are on the same scale.
constexpr int kDraws = 2000;
constexpr uint32_t kVertices = 24;

using xsogl_bench::NewCtr;
using xsogl_bench::Resize;

// The state lives here because RecordingGl stores its address in g_pApiState, so the scene has to
// outlast the draws made through it. The sets keep their creation reference for as long as the
// program runs.
struct Scene
{
    XglApiState state;
    XOglDrawAction* pDraw = nullptr;
    std::vector<XIndexedTriangleSet*> sets;

    Scene()
    {
        // This must come first: it registers the classes and installs the GL table that the object
        // creation below depends on.
        xsogl_bench::RecordingGl(&state, 16);
        XglSetUnitsInUse(1);
        pDraw = xsogl_bench::NewDrawAction();
        for (int i = 0; i < kDraws; ++i)
        {
            auto* pSet = NewCtr<XIndexedTriangleSet>();
            auto* pCoords = NewCtr<XCoord3fSet>();
            auto* pNormals = NewCtr<XNormal3fSet>();
            auto* pColours = NewCtr<XColor4ubSet>();
            auto* pTex = NewCtr<XTexCoord2fSet>();
            auto* pIndex = NewCtr<XIndexSet>();
            // The vertex arrays are sized but not written here, as the recording table draws
            // nothing from them.
            Resize<XCoord3f>(pCoords, &XCoord3fSet::m_Elements, kVertices);
            Resize<XCoord3f>(pNormals, &XNormal3fSet::m_Elements, kVertices);
            Resize<XColor4ub>(pColours, &XColor4ubSet::m_Elements, kVertices);
            Resize<XCoord2f>(pTex, &XTexCoord2fSet::m_Elements, kVertices);
            uint16_t* pIndices = QorMFGetWritableData<uint16_t>(pIndex, &XIndexSet::m_Index, nullptr, 36);
            // Indices run 0 to 23 and then wrap, so k = 24 gives 0 and k = 35 gives 11. The 36
            // indices make the 12 triangles set below.
            for (uint16_t k = 0; k < 36; ++k)
                pIndices[k] = static_cast<uint16_t>(k % kVertices);
            pSet->m_pCoordSet.Set(pCoords);
            pSet->m_pNormalSet.Set(pNormals);
            pSet->m_pColorSet.Set(pColours);
            pSet->m_pTexCoordSet.Set(pTex);
            pSet->m_pIndexSet.Set(pIndex);
            pSet->m_uPrimitiveCount = 12;
            // The set's members now hold the arrays, so the creation references are dropped. The
            // list type is spelled out because the pointers have different types and could not be
            // deduced from a plain braced list.
            for (XContainer* p : std::initializer_list<XContainer*>{pCoords, pNormals, pColours, pTex, pIndex})
                p->Release();
            sets.push_back(pSet);
        }
        XGlRecorder::ClearCounts();
    }
};

// The scene is built on the first call, before that benchmark's timed loop, and reused by later
// calls.
Scene& TheScene()
{
    static Scene s_Scene;
    return s_Scene;
}

void BM_DrawsThroughTheGeometryMethods(benchmark::State& st)
{
    Scene& scene = TheScene();
    // The library may call a benchmark several times with different iteration counts, so the
    // counter must start from zero on each call.
    XGlRecorder::ClearCounts();
    for (auto _ : st)
        for (XIndexedTriangleSet* pSet : scene.sets)
            QorApplyAction(scene.pDraw, pSet);
    // With 3 iterations, 36,000 recorded calls would give 36,000 / (3 * 2,000) = 6 per draw.
    st.counters["gl_calls_per_draw"] =
        static_cast<double>(XGlRecorder::TotalCalls()) / (static_cast<double>(st.iterations()) * kDraws);
}
BENCHMARK(BM_DrawsThroughTheGeometryMethods);

// The reference: every draw gives GL its pointers, arrays and colour.
void BM_DrawsGivingGlEverything(benchmark::State& st)
{
    Scene& scene = TheScene();
    XGlRecorder::ClearCounts();
    for (auto _ : st)
        for (XIndexedTriangleSet* pSet : scene.sets)
        {
            // These casts rely on the Scene constructor having hung exactly these classes on the
            // set.
            auto* pCoords = static_cast<XCoord3fSet*>(pSet->m_pCoordSet.Get());
            auto* pNormals = static_cast<XNormal3fSet*>(pSet->m_pNormalSet.Get());
            auto* pColours = static_cast<XColor4ubSet*>(pSet->m_pColorSet.Get());
            auto* pTex = static_cast<XTexCoord2fSet*>(pSet->m_pTexCoordSet.Get());
            auto* pIndex = static_cast<XIndexSet*>(pSet->m_pIndexSet.Get());
            // Thirteen GL calls follow for each set, whatever the set before it already enabled.
            g_Gl.ActiveTextureARB(GL_TEXTURE0);
            g_Gl.Enable(GL_TEXTURE_2D);
            g_Gl.Color4f(1, 1, 1, 1);
            g_Gl.VertexPointer(3, GL_FLOAT, 0, pCoords->m_Elements.Elements<float>());
            g_Gl.EnableClientState(GL_VERTEX_ARRAY);
            g_Gl.ColorPointer(4, GL_UNSIGNED_BYTE, 0, pColours->m_Elements.Elements<uint8_t>());
            g_Gl.EnableClientState(GL_COLOR_ARRAY);
            // The client unit is chosen before the pointer and the enable below, since both apply
            // to the active client unit.
            g_Gl.ClientActiveTextureARB(GL_TEXTURE0);
            g_Gl.TexCoordPointer(2, GL_FLOAT, 0, pTex->m_Elements.Elements<float>());
            g_Gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
            g_Gl.NormalPointer(GL_FLOAT, 0, pNormals->m_Elements.Elements<float>());
            g_Gl.EnableClientState(GL_NORMAL_ARRAY);
            g_Gl.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(pSet->m_uPrimitiveCount * 3), GL_UNSIGNED_SHORT,
                              pIndex->m_Index.Elements<uint16_t>());
        }
    st.counters["gl_calls_per_draw"] =
        static_cast<double>(XGlRecorder::TotalCalls()) / (static_cast<double>(st.iterations()) * kDraws);
}
BENCHMARK(BM_DrawsGivingGlEverything);
} // namespace

// GL calls per draw for 2,000 textured, coloured draws through the state
// cache, against the same draws giving every state to GL directly, both on
// the recording (no-op) GL table. The counter "gl_calls_per_draw" is the
// figure to compare; the times show the cost of the bookkeeping.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include "platform/gl/XGlFunctions.h"
#include "platform/gl/XGlRecorder.h"
#include "xsogl/XglApiState.h"

namespace
{
constexpr int kDraws = 2000;

void Prepare(XglApiState& state)
{
    XGlRecorder::Install();
    XGlRecorder::SetInteger(GL_MAX_TEXTURE_UNITS, 4);
    XGlRecorder::SetInteger(GL_MAX_TEXTURE_IMAGE_UNITS_ARB, 16);
    g_pApiState = &state;
    XglInitUnitCounts();
    XGlRecorder::ClearCounts();
}

void BM_DrawsThroughTheStateCache(benchmark::State& st)
{
    XglApiState state;
    Prepare(state);
    for (auto _ : st)
    {
        for (int i = 0; i < kDraws; ++i)
        {
            XglSetUnitsInUse(1);
            XglWantTextureTarget(GL_TEXTURE_2D);
            XglSetColor(1.0f, 1.0f, 1.0f, 1.0f);
            XglWantClientArray(GL_VERTEX_ARRAY, true);
            XglWantClientArray(GL_NORMAL_ARRAY, true);
            XglWantTexCoordArray();
            XglDrawArrays(GL_TRIANGLES, 0, 36);
        }
    }
    st.counters["gl_calls_per_draw"] =
        static_cast<double>(XGlRecorder::TotalCalls()) / (static_cast<double>(st.iterations()) * kDraws);
    g_pApiState = nullptr;
}
BENCHMARK(BM_DrawsThroughTheStateCache);

// The reference: each draw gives GL its whole state.
void BM_DrawsGivingEveryState(benchmark::State& st)
{
    XglApiState state;
    Prepare(state);
    for (auto _ : st)
    {
        for (int i = 0; i < kDraws; ++i)
        {
            g_Gl.ActiveTextureARB(GL_TEXTURE0);
            g_Gl.Enable(GL_TEXTURE_2D);
            g_Gl.Color4f(1.0f, 1.0f, 1.0f, 1.0f);
            g_Gl.EnableClientState(GL_VERTEX_ARRAY);
            g_Gl.EnableClientState(GL_NORMAL_ARRAY);
            g_Gl.ClientActiveTextureARB(GL_TEXTURE0);
            g_Gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
            g_Gl.DrawArrays(GL_TRIANGLES, 0, 36);
        }
    }
    st.counters["gl_calls_per_draw"] =
        static_cast<double>(XGlRecorder::TotalCalls()) / (static_cast<double>(st.iterations()) * kDraws);
    g_pApiState = nullptr;
}
BENCHMARK(BM_DrawsGivingEveryState);
} // namespace

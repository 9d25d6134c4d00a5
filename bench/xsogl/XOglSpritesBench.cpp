// 10,000 rotated, coloured sprites per frame drawn through the sprite-set
// method into the stream buffer, against a memcpy of the same bytes the
// method writes (positions, coordinates and colours); on the recording
// (no-op) GL table, so the figure is the cost of building the quads.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cstring>
#include <vector>

#include "platform/gl/XGlFunctions.h"
#include "platform/gl/XGlRecorder.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Shaders.h"
#include "xs/XS_Sprites.h"
#include "xsogl/XOglDrawAction.h"
#include "xsogl/XglApiState.h"

#include "XOglBenchSupport.h"

namespace
{
// A scene with a 256-frame font and a full sprite set is built for each run of the sprite
// benchmark, applied once per iteration, and torn down afterwards along with the global GL state.
// The baseline copies a block of the same size. Both report kBytes per iteration.
constexpr uint32_t kSprites = 10000;
// Each sprite is four corners of three position floats (48), two coordinate floats (32) and a
// four-byte colour (16): 96 bytes, or 960,000 in all.
constexpr size_t kBytes = size_t{kSprites} * (48 + 32 + 16);

using xsogl_bench::NewCtr;
using xsogl_bench::Resize;

struct Scene
{
    XglApiState state;
    XOglDrawAction* pDraw = nullptr;
    XTexFont* pFont = nullptr;
    XSpriteSet* pSet = nullptr;

    Scene()
    {
        xsogl_bench::RecordingGl(&state);
        pDraw = xsogl_bench::NewDrawAction();
        // Room for one whole frame of quads, with 4,096 bytes to spare.
        pDraw->SetStreamBufferSize(static_cast<uint32_t>(kBytes + 4096));
        pFont = NewCtr<XTexFont>();
        XCoord2f* pCoords = Resize<XCoord2f>(pFont, &XTexFont::m_CharCoords, 256);
        XVector2f* pSizes = Resize<XVector2f>(pFont, &XTexFont::m_CharSizes, 256);
        for (uint32_t f = 0; f < 256; ++f)
        {
            // Frames lie on a 16 by 16 grid. Frame 37 is column 5, row 2, giving (0.3125, 0.125);
            // the integer division must come first to get a whole row.
            pCoords[f] = XCoord2f{(f % 16) / 16.0f, (f / 16) / 16.0f};
            pSizes[f] = XVector2f{1 / 16.0f, 1 / 16.0f};
        }
        pDraw->SetFont(pFont);
        pSet = NewCtr<XSpriteSet>();
        uint8_t* pFrames = Resize<uint8_t>(pSet, &XSpriteSet::m_FrameNumber, kSprites);
        XCoord3f* pPositions = Resize<XCoord3f>(pSet, &XSpriteSet::m_Position, kSprites);
        float* pRotations = Resize<float>(pSet, &XSpriteSet::m_Rotation, kSprites);
        XVector2f* pSpriteSizes = Resize<XVector2f>(pSet, &XSpriteSet::m_Size, kSprites);
        XColor4ub* pColours = Resize<XColor4ub>(pSet, &XSpriteSet::m_Color, kSprites);
        for (uint32_t i = 0; i < kSprites; ++i)
        {
            // The cast wraps at 256, matching the font's frame count, so sprite 300 uses frame 44.
            pFrames[i] = static_cast<uint8_t>(i);
            // Sprites stand in a 100 by 100 grid: sprite 1,234 is at (34, 12).
            pPositions[i] = XCoord3f{float(i % 100), float(i / 100), 0};
            pRotations[i] = 0.001f * i;
            pSpriteSizes[i] = XVector2f{0.5f, 0.5f};
            pColours[i] = XColor4ub{uint8_t(i), uint8_t(i >> 8), 7, 255};
        }
        // Begun once here, so the timed loop measures Apply alone.
        pDraw->Begin(nullptr);
    }
    ~Scene()
    {
        // The draw action lets go of the font and is released while the state pointer and GL table
        // are still in place; those are cleared last.
        pDraw->SetFont(nullptr);
        pDraw->Release();
        pSet->Release();
        pFont->Release();
        g_pApiState = nullptr;
        XGlLoad(nullptr);
    }
};

void BM_SpriteSet10000(benchmark::State& st)
{
    Scene scene;
    for (auto _ : st)
    {
        scene.pDraw->Apply(scene.pSet);
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * kBytes));
}
BENCHMARK(BM_SpriteSet10000)->Unit(benchmark::kMicrosecond);

void BM_MemcpySpriteBytes(benchmark::State& st)
{
    std::vector<uint8_t> from(kBytes, 1), to(kBytes);
    for (auto _ : st)
    {
        std::memcpy(to.data(), from.data(), kBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * kBytes));
}
BENCHMARK(BM_MemcpySpriteBytes)->Unit(benchmark::kMicrosecond);
} // namespace

// Image conversions against references measured in the same run.
//
// Mip chain: a 2048 x 2048 RGBA image reduced level by level down to 1 x 1
// with the Lanczos3 filter, each channel through the one-channel filtered
// resampler, against ImageMagick's convert doing the same chain
// (-filter Lanczos -resize 50%, one thread, raw RGBA in and out) and
// against the image unit's own Lanczos3 rescale. ImageMagick runs as a
// separate process (its library is not a dependency here), so its figure
// includes starting the program and reading and writing the raw files:
// the benchmarks measure wall time.
//
// Palettising: a 1024 x 1024 RGBA image to 256 colours by the palettise
// action, against ImageMagick's convert -colors 256 +dither on the same
// image, also a separate process.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "aux/XFilteredResample.h"
#include "aux/XPalettizeImagesAction.h"
#include "support/EngineStart.h"
#include "xbase/QorObjectHelpers.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Image.h"

namespace ImageBench
{
std::vector<uint8_t> Picture(uint32_t uSide, uint32_t uSeed)
{
    std::mt19937 rng(uSeed);
    std::vector<uint8_t> v(static_cast<size_t>(uSide) * uSide * 4);
    for (uint32_t y = 0; y < uSide; ++y)
        for (uint32_t x = 0; x < uSide; ++x)
        {
            uint8_t* p = &v[(static_cast<size_t>(y) * uSide + x) * 4];
            p[0] = static_cast<uint8_t>(x * 255 / uSide);
            p[1] = static_cast<uint8_t>(128 + 120 * std::sin(0.01 * x * y / uSide * 64));
            p[2] = static_cast<uint8_t>(y * 255 / uSide + rng() % 16);
            p[3] = static_cast<uint8_t>(255 - (x + y) * 127 / uSide);
        }
    return v;
}

std::string TempFile(const char* pszName)
{
    return (std::filesystem::temp_directory_path() / (std::string("qor_bench_") + pszName)).string();
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

bool HaveConvert()
{
    static const bool s_bHave = std::system("convert -version >/dev/null 2>&1") == 0;
    return s_bHave;
}

constexpr uint32_t kMipSide = 2048;

// Halves the source level by level down to 1 x 1, each level made from the
// one before by pfnHalve (side of the source level, source, destination).
template <class Halve>
void MipChain(benchmark::State& state, Halve halve)
{
    const std::vector<uint8_t> source = Picture(kMipSide, 1);
    for (auto _ : state)
    {
        std::vector<uint8_t> level = source;
        for (uint32_t side = kMipSide; side > 1; side /= 2)
        {
            std::vector<uint8_t> next(static_cast<size_t>(side / 2) * (side / 2) * 4);
            halve(side, level.data(), next.data());
            level.swap(next);
        }
        benchmark::DoNotOptimize(level.data());
    }
}

void BM_MipChainFilteredResample(benchmark::State& state)
{
    MipChain(state, [](uint32_t side, uint8_t* pLevel, uint8_t* pNext) {
        for (int ch = 0; ch < 4; ++ch)
        {
            QorResample::ChannelImage in = QorResample::ChannelView(side, side, pLevel + ch, side * 4, 4);
            QorResample::ChannelImage out = QorResample::ChannelView(side / 2, side / 2, pNext + ch, side / 2 * 4, 4);
            QorResample::Zoom(&out, &in, &QorResample::Lanczos3Filter, QorResample::kLanczos3Support);
        }
    });
}
BENCHMARK(BM_MipChainFilteredResample)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_MipChainImageUnitRescale(benchmark::State& state)
{
    MipChain(state, [](uint32_t side, uint8_t* pLevel, uint8_t* pNext) {
        QorScaleImage(side, kImageFormat_A8R8G8B8, side / 2, side / 2, pLevel, side * 4, side, pNext, side / 2 * 4,
                      kImageAlphaBlended);
    });
}
BENCHMARK(BM_MipChainImageUnitRescale)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_MipChainImageMagick(benchmark::State& state)
{
    if (!HaveConvert())
    {
        state.SkipWithError("ImageMagick's convert is not installed");
        return;
    }
    const std::string in = TempFile("mip_in.rgba");
    WriteFile(in, Picture(kMipSide, 1));
    std::string command = "MAGICK_THREAD_LIMIT=1 convert -size 2048x2048 -depth 8 rgba:" + in + " -filter Lanczos";
    for (uint32_t side = kMipSide / 2, n = 1; side >= 1; side /= 2, ++n)
        command += " -resize 50% -write rgba:" + TempFile(("mip_" + std::to_string(n) + ".rgba").c_str());
    command += " null: 2>/dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
        {
            state.SkipWithError("convert failed");
            break;
        }
    std::filesystem::remove(in);
    for (uint32_t n = 1; n <= 11; ++n)
        std::filesystem::remove(TempFile(("mip_" + std::to_string(n) + ".rgba").c_str()));
}
BENCHMARK(BM_MipChainImageMagick)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

constexpr uint32_t kPaletteSide = 1024;

void BM_PalettiseAction(benchmark::State& state)
{
    QorStartEngineOnce();
    const std::vector<uint8_t> source = Picture(kPaletteSide, 2);
    XPalettizeImagesAction* pAction = QorCreateInstance<XPalettizeImagesAction>();
    XImage* pImage = QorCreateInstance<XImage>();
    if (!pAction || !pImage)
    {
        state.SkipWithError("no palettise action");
        return;
    }
    pAction->AddRef();
    pImage->AddRef();
    for (auto _ : state)
    {
        state.PauseTiming();
        pImage->m_eFormat = kImageFormat_A8R8G8B8;
        pImage->m_uWidth = pImage->m_uHeight = kPaletteSide;
        pImage->m_uMipLevels = 1;
        XImage::AllocateMipLevels(pImage);
        std::memcpy(QorMFGetWritableData<uint8_t>(pImage, &XImage::m_Data, nullptr,
                                                  static_cast<uint32_t>(source.size())),
                    source.data(), source.size());
        state.ResumeTiming();
        pAction->Palettize(pImage);
    }
    pImage->Release();
    pAction->Release();
}
BENCHMARK(BM_PalettiseAction)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PalettiseImageMagick(benchmark::State& state)
{
    if (!HaveConvert())
    {
        state.SkipWithError("ImageMagick's convert is not installed");
        return;
    }
    const std::string in = TempFile("palette_in.rgba"), out = TempFile("palette_out.png");
    WriteFile(in, Picture(kPaletteSide, 2));
    const std::string command = "MAGICK_THREAD_LIMIT=1 convert -size 1024x1024 -depth 8 rgba:" + in +
                                " +dither -colors 256 PNG8:" + out + " 2>/dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
        {
            state.SkipWithError("convert failed");
            break;
        }
    std::filesystem::remove(in);
    std::filesystem::remove(out);
}
BENCHMARK(BM_PalettiseImageMagick)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
} // namespace ImageBench

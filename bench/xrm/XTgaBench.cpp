// Decoding a 2048x2048 24-bit TGA image, plain and run-length encoded,
// through the engine's loader (decoder and conversion into an image), and
// the same files decoded by the Python imaging library in the same run,
// timed inside Python (without the interpreter's start) so that both sides
// measure the decode alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/EngineStart.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/XMemStorage.h"
#include "xrm/XTgaLoader.h"
#include "xs/XS_Image.h"

namespace
{
constexpr uint32_t kSize = 2048;

// A picture with flat bands (long runs) and textured stretches (raw
// packets), as painted game textures have.
std::vector<uint8_t> Pixels()
{
    std::vector<uint8_t> bgr(size_t{kSize} * kSize * 3);
    uint32_t uNoise = 12345;
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x)
        {
            uint8_t* p = &bgr[(size_t{y} * kSize + x) * 3];
            // The picture is made of cells 64 pixels wide and 32 high. In a textured cell the
            // middle byte follows x, so neighbours always differ; in a flat cell all pixels are
            // equal, and the last byte differs from that of the next cell, so no run is longer
            // than 64.
            if ((x / 64 + y / 32) % 3 == 0)
            {
                // The seed is fixed and unsigned overflow wraps, so the picture is the same in
                // every run.
                uNoise = uNoise * 1664525u + 1013904223u;
                p[0] = static_cast<uint8_t>(uNoise >> 24), p[1] = static_cast<uint8_t>(x), p[2] = static_cast<uint8_t>(y);
            }
            else
                p[0] = static_cast<uint8_t>(y / 32 * 40), p[1] = 90, p[2] = static_cast<uint8_t>(x / 64 * 8);
        }
    return bgr;
}

// Type 2 announces plain pixels and type 10 run-length packets. Width and height go low byte
// first, so 2048 becomes 0, 8.
std::vector<uint8_t> Header(uint8_t uType)
{
    return {0, 0, uType, 0, 0, 0, 0, 0, 0, 0, 0, 0, kSize & 0xFF, kSize >> 8, kSize & 0xFF, kSize >> 8, 24, 0};
}

std::vector<uint8_t> Plain()
{
    std::vector<uint8_t> file = Header(2);
    const std::vector<uint8_t> px = Pixels();
    file.insert(file.end(), px.begin(), px.end());
    file.resize(file.size() + 26);
    return file;
}

// Packs the picture as one sequence of pixels without regard to rows, so a packet may cross a row
// end.
std::vector<uint8_t> RunLength()
{
    std::vector<uint8_t> file = Header(10);
    const std::vector<uint8_t> px = Pixels();
    const size_t n = px.size() / 3;
    auto Same = [&](size_t a, size_t b) { return std::equal(&px[a * 3], &px[a * 3 + 3], &px[b * 3]); };
    for (size_t i = 0; i < n;)
    {
        size_t k = 1;
        while (i + k < n && k < 128 && Same(i, i + k))
            ++k;
        if (k > 1)
        {
            // The count byte keeps k - 1 in seven bits, hence the limit of 128, and its top bit
            // marks a run: 64 equal pixels become 0xBF and one colour.
            file.push_back(static_cast<uint8_t>(0x80 | (k - 1)));
            file.insert(file.end(), &px[i * 3], &px[i * 3 + 3]);
        }
        else
        {
            // A raw packet grows until two neighbours match, and by then it already includes the
            // first of them. The picture opens with 64 textured pixels, which take one flat pixel
            // along: a packet of 65 with count byte 64, then a run of 63.
            while (i + k < n && k < 128 && !Same(i + k - 1, i + k))
                ++k;
            file.push_back(static_cast<uint8_t>(k - 1));
            file.insert(file.end(), &px[i * 3], &px[(i + k) * 3]);
        }
        i += k;
    }
    file.resize(file.size() + 26);
    return file;
}

const std::vector<uint8_t>& File(bool bRle)
{
    // The first call builds both files, whichever is asked for. Callers fetch theirs before their
    // timing loop, so this cost is not measured.
    static const std::vector<uint8_t> s_Plain = Plain(), s_Rle = RunLength();
    return bRle ? s_Rle : s_Plain;
}

void BM_LoaderDecode(benchmark::State& state)
{
    QorStartEngineOnce();
    const std::vector<uint8_t>& file = File(state.range(0) != 0);
    XMemoryStream* pStream = XMemoryStream::CreateFromData(file.data(), static_cast<uint32_t>(file.size()));
    pStream->AddRef();
    XTgaLoader* pLoader = QorCreateInstance<XTgaLoader>();
    pLoader->AddRef();
    for (auto _ : state)
    {
        XImage* pImage = QorCreateInstance<XImage>();
        pImage->AddRef();
        // One stream serves all iterations and is not rewound here, so the loop relies on
        // ReadImage finding the file's start each time.
        if (pLoader->ReadImage(pStream, pImage) != S_OK)
            state.SkipWithError("the loader refused the file");
        pImage->Release();
    }
    pLoader->Release();
    pStream->Release();
    // Counts decoded bytes, not file bytes, so the rates of the two encodings can be compared
    // directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize * kSize * 3);
    state.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
}
BENCHMARK(BM_LoaderDecode)->Arg(0)->Arg(1)->ArgName("rle")->Unit(benchmark::kMillisecond);

// The reference: the Python imaging library's decode of the same bytes from
// memory, best of five per iteration.
void BM_PillowDecode(benchmark::State& state)
{
    const std::vector<uint8_t>& file = File(state.range(0) != 0);
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / (state.range(0) ? "qor_bench_rle.tga" : "qor_bench_plain.tga");
    // The temporary stream closes at the end of this statement, so the file is complete before
    // Python opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                static_cast<std::streamsize>(file.size()));
    // The script reads the file before its clock starts and prints the shortest of five decodes in
    // seconds. Opening an image is lazy in this library, so load() is what forces the pixels to be
    // decoded.
    const std::string command =
        "/usr/bin/python3 -c \"import io,sys,time\nfrom PIL import Image\nd=open(sys.argv[1],'rb').read()\nb=1e9\n"
        "for i in range(5):\n t=time.perf_counter(); im=Image.open(io.BytesIO(d)); im.load(); "
        "b=min(b,time.perf_counter()-t)\nprint(b)\" '" +
        path.string() + "' 2>/dev/null";
    for (auto _ : state)
    {
        FILE* p = popen(command.c_str(), "r");
        double dSeconds = -1.0;
        // Error output is discarded, so a missing interpreter or library shows up here as no
        // number to read.
        if (!p || std::fscanf(p, "%lf", &dSeconds) != 1 || pclose(p) != 0 || dSeconds < 0)
        {
            state.SkipWithError("python3 with the imaging library (python3-pil) is not available");
            break;
        }
        // Reports Python's own figure as the iteration's time, which keeps process start and file
        // reading out of the result.
        state.SetIterationTime(dSeconds);
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize * kSize * 3);
}
// The fixed count limits this to three Python processes, 15 decodes, for each encoding.
BENCHMARK(BM_PillowDecode)->Arg(0)->Arg(1)->ArgName("rle")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace

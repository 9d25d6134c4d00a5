// Software skinning of 10,000 vertices with 4 weights each over a 30-bone
// palette, positions and normals, against a plain loop that transforms with
// every weight and renormalises with the library square root.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "xmath/XMatrix.h"
#include "xsogl/XOglSkinning.h"

namespace
{
// Four benchmarks share one block of random skinning data: two call the library's palette blends,
// for positions and for normals, and two do the same sums in plain loops. Data() builds the block
// on first use, outside the timed loops. All of them write to the same output array and count
// vertices as items, so the rates compare per vertex.
constexpr uint32_t kVertices = 10000;
constexpr uint32_t kWeights = 4;
constexpr uint32_t kBones = 30;

// Positions, normals and output hold three floats per vertex. Weights and bone indices run in
// parallel with four entries per vertex, so influence 1 of vertex 2 is entry 9 in both.
struct SkinData
{
    std::vector<float> positions, normals, weights, out;
    std::vector<uint8_t> indices;
    std::vector<XMatrix4f> palette;

    SkinData()
    {
        // A fixed seed gives a build the same data on each run. The draws are taken in sequence,
        // so adding one changes what comes after it.
        std::mt19937 rng(30);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        positions.resize(kVertices * 3);
        normals.resize(kVertices * 3);
        for (float& f : positions)
            f = unit(rng) * 10.0f;
        for (float& f : normals)
            f = unit(rng);
        weights.resize(kVertices * kWeights);
        indices.resize(kVertices * kWeights);
        for (uint32_t v = 0; v < kVertices; ++v)
        {
            float fSum = 0.0f;
            // Raw weights lie between 0.1 and about 2.1, which keeps the sum above zero for the
            // division below. Raw values 0.1, 0.5, 0.6 and 0.8 sum to 2.0 and become 0.05, 0.25,
            // 0.3 and 0.4.
            for (uint32_t j = 0; j < kWeights; ++j)
                fSum += weights[v * kWeights + j] = 0.1f + (unit(rng) + 1.0f);
            for (uint32_t j = 0; j < kWeights; ++j)
            {
                weights[v * kWeights + j] /= fSum;
                // The remainder stays below 30, so it fits a byte and lies inside the palette. A
                // vertex may draw the same bone twice.
                indices[v * kWeights + j] = static_cast<uint8_t>(rng() % kBones);
            }
        }
        palette.resize(kBones);
        for (uint32_t b = 0; b < kBones; ++b)
        {
            // C++ does not fix the order in which these arguments are evaluated, so the matrices
            // can differ between compilers even with the same seed.
            palette[b].SetRotation(unit(rng), unit(rng), 1.0f, unit(rng));
            palette[b].m41 = unit(rng);
            palette[b].m42 = unit(rng);
            palette[b].m43 = unit(rng);
        }
        out.resize(kVertices * 3);
        // Called here so that it comes before the skinning calls, as each benchmark gets its data
        // through Data().
        XSkinInvSqrtStart();
    }
};

SkinData& Data()
{
    static SkinData s_Data;
    return s_Data;
}

void BM_SkinPositions(benchmark::State& st)
{
    SkinData& d = Data();
    for (auto _ : st)
    {
        XSkinBlendPalettePositions(d.weights.data(), d.indices.data(), d.palette.data(), kBones, d.positions.data(),
                                   kWeights, d.out.data(), kVertices);
        benchmark::DoNotOptimize(d.out.data());
    }
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations()) * kVertices);
}
BENCHMARK(BM_SkinPositions);

void BM_PlainLoopPositions(benchmark::State& st)
{
    SkinData& d = Data();
    for (auto _ : st)
    {
        for (uint32_t v = 0; v < kVertices; ++v)
        {
            const float* p = &d.positions[v * 3];
            float acc[3] = {0, 0, 0};
            for (uint32_t j = 0; j < kWeights; ++j)
            {
                const XMatrix4f& m = d.palette[d.indices[v * kWeights + j]];
                const float w = d.weights[v * kWeights + j];
                // The position is a row vector: x uses the first column, with m41 as the
                // translation. Because the weights sum to 1, the translation is blended in
                // proportion. For example, x = 1 under an unrotated bone with m41 = 0.5 and weight
                // 0.25 adds 0.375.
                acc[0] += w * (p[0] * m.m11 + p[1] * m.m21 + p[2] * m.m31 + m.m41);
                acc[1] += w * (p[0] * m.m12 + p[1] * m.m22 + p[2] * m.m32 + m.m42);
                acc[2] += w * (p[0] * m.m13 + p[1] * m.m23 + p[2] * m.m33 + m.m43);
            }
            d.out[v * 3] = acc[0];
            d.out[v * 3 + 1] = acc[1];
            d.out[v * 3 + 2] = acc[2];
        }
        benchmark::DoNotOptimize(d.out.data());
    }
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations()) * kVertices);
}
BENCHMARK(BM_PlainLoopPositions);

void BM_SkinNormals(benchmark::State& st)
{
    SkinData& d = Data();
    for (auto _ : st)
    {
        // The argument order differs from the positions call: the output comes first and the
        // weights near the end. They are all float pointers, so a swap would still compile.
        XSkinBlendPaletteNormals(d.out.data(), d.indices.data(), d.palette.data(), kBones, d.normals.data(), kWeights,
                                 d.weights.data(), kVertices);
        benchmark::DoNotOptimize(d.out.data());
    }
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations()) * kVertices);
}
BENCHMARK(BM_SkinNormals);

void BM_PlainLoopNormals(benchmark::State& st)
{
    SkinData& d = Data();
    for (auto _ : st)
    {
        for (uint32_t v = 0; v < kVertices; ++v)
        {
            const float* n = &d.normals[v * 3];
            float acc[3] = {0, 0, 0};
            for (uint32_t j = 0; j < kWeights; ++j)
            {
                const XMatrix4f& m = d.palette[d.indices[v * kWeights + j]];
                const float w = d.weights[v * kWeights + j];
                // The fourth row is left out, since a direction must not be moved by a bone's
                // translation.
                acc[0] += w * (n[0] * m.m11 + n[1] * m.m21 + n[2] * m.m31);
                acc[1] += w * (n[0] * m.m12 + n[1] * m.m22 + n[2] * m.m32);
                acc[2] += w * (n[0] * m.m13 + n[1] * m.m23 + n[2] * m.m33);
            }
            // Blending directions from several bones changes the length, so it is restored here:
            // (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8).
            const float f = 1.0f / std::sqrt(acc[0] * acc[0] + acc[1] * acc[1] + acc[2] * acc[2]);
            d.out[v * 3] = acc[0] * f;
            d.out[v * 3 + 1] = acc[1] * f;
            d.out[v * 3 + 2] = acc[2] * f;
        }
        benchmark::DoNotOptimize(d.out.data());
    }
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations()) * kVertices);
}
BENCHMARK(BM_PlainLoopNormals);
} // namespace

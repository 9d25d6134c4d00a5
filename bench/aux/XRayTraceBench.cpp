// Ray queries against two meshes of about 100,000 triangles, against a
// plain loop over every triangle with the same hit test: what the lazily
// split tree saves. Mesh 0 is a 224 x 224 height field under oblique rays
// from above (long paths over the surface before the hit); mesh 1 a closed
// sphere of 224 x 224 quads under rays from outside aimed at it. The tree is
// warmed by one pass of the rays first, so the figures are for queries
// whose splits are made.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "aux/XRayTraceAction.h"
#include "support/EngineStart.h"
#include "xctr/XAction.h"

namespace
{
constexpr int kGrid = 224;

struct Ray
{
    XVector3f Origin, Direction;
};

struct Mesh
{
    std::vector<float> Corners; // 9 floats per triangle
    std::vector<Ray> Rays;
    XRayTraceAction* pTrace = nullptr;
};

float Height(int i, int j)
{
    return 0.15f * std::sin(i * 0.21f) * std::cos(j * 0.17f) + 0.05f * std::sin(i * 1.3f + j * 0.7f);
}

void HeightPoint(int i, int j, float* p)
{
    p[0] = static_cast<float>(i) / kGrid;
    p[1] = static_cast<float>(j) / kGrid;
    p[2] = Height(i, j);
}

void SpherePoint(int i, int j, float* p)
{
    const float fTheta = static_cast<float>(M_PI) * static_cast<float>(i) / kGrid;
    const float fPhi = 2.0f * static_cast<float>(M_PI) * static_cast<float>(j) / kGrid;
    p[0] = std::sin(fTheta) * std::cos(fPhi);
    p[1] = std::sin(fTheta) * std::sin(fPhi);
    p[2] = std::cos(fTheta);
}

Mesh MakeMesh(int nKind)
{
    QorStartEngineOnce();
    XActionClass::InitialiseActionSystem();
    Mesh m;
    auto point = nKind == 0 ? &HeightPoint : &SpherePoint;
    for (int i = 0; i < kGrid; ++i)
        for (int j = 0; j < kGrid; ++j)
        {
            float q[4][3];
            point(i, j, q[0]);
            point(i + 1, j, q[1]);
            point(i + 1, j + 1, q[2]);
            point(i, j + 1, q[3]);
            for (int t : {0, 2})
                for (int c : {0, t == 0 ? 1 : 2, t == 0 ? 2 : 3})
                    m.Corners.insert(m.Corners.end(), q[c], q[c] + 3);
        }
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> uni(0.0f, 1.0f);
    // Rays come in bunches of 1024 from one origin, as the visibility
    // generator casts them from one cell.
    m.Rays.resize(1 << 16);
    Ray from;
    for (size_t k = 0; k < m.Rays.size(); ++k)
    {
        Ray& r = m.Rays[k];
        const bool bNewOrigin = (k % 1024) == 0;
        if (nKind == 0)
        {
            if (bNewOrigin)
                from.Origin = {uni(rng), uni(rng), 0.5f};
            r.Origin = from.Origin;
            r.Direction = {uni(rng) - 0.5f, uni(rng) - 0.5f, -1.0f};
        }
        else
        {
            if (bNewOrigin)
            {
                float o[3];
                SpherePoint(static_cast<int>(uni(rng) * kGrid), static_cast<int>(uni(rng) * kGrid), o);
                from.Origin = {3.0f * o[0], 3.0f * o[1], 3.0f * o[2]};
            }
            r.Origin = from.Origin;
            float aim[3];
            for (int a = 0; a < 3; ++a)
                aim[a] = (uni(rng) - 0.5f) * 1.6f;
            r.Direction = {aim[0] - r.Origin.x, aim[1] - r.Origin.y, aim[2] - r.Origin.z};
        }
    }
    m.pTrace = XRayTraceAction::Create();
    for (size_t k = 0; k < m.Corners.size(); k += 9)
        m.pTrace->AddTriangle(&m.Corners[k], &m.Corners[k + 3], &m.Corners[k + 6]);
    m.pTrace->StartTree();
    for (const Ray& r : m.Rays)
        m.pTrace->RayTrace(r.Origin, r.Direction, 0.0f, 1e20f, nullptr, nullptr);
    return m;
}

// Built once per kind and kept for the program's life.
const Mesh& TheMesh(int nKind)
{
    static const Mesh s_Meshes[2] = {MakeMesh(0), MakeMesh(1)};
    return s_Meshes[nKind];
}

// The reference: Moller-Trumbore over every triangle, nearest hit kept.
bool BruteForce(const std::vector<float>& c, const Ray& r)
{
    const float o[3] = {r.Origin.x, r.Origin.y, r.Origin.z};
    const float d[3] = {r.Direction.x, r.Direction.y, r.Direction.z};
    float best = 1e30f;
    for (size_t k = 0; k < c.size(); k += 9)
    {
        const float* a = &c[k];
        const float e[3] = {c[k + 3] - a[0], c[k + 4] - a[1], c[k + 5] - a[2]};
        const float f[3] = {c[k + 6] - a[0], c[k + 7] - a[1], c[k + 8] - a[2]};
        const float p[3] = {d[1] * f[2] - d[2] * f[1], d[2] * f[0] - d[0] * f[2], d[0] * f[1] - d[1] * f[0]};
        const float det = p[0] * e[0] + p[1] * e[1] + p[2] * e[2];
        if (std::fabs(det) < 1e-12f)
            continue;
        const float inv = 1.0f / det;
        const float s[3] = {o[0] - a[0], o[1] - a[1], o[2] - a[2]};
        const float u = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) * inv;
        if (u < 0.0f || u > 1.0f)
            continue;
        const float q[3] = {s[1] * e[2] - s[2] * e[1], s[2] * e[0] - s[0] * e[2], s[0] * e[1] - s[1] * e[0]};
        const float v = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) * inv;
        if (v < 0.0f || u + v > 1.0f)
            continue;
        const float t = (f[0] * q[0] + f[1] * q[1] + f[2] * q[2]) * inv;
        if (t > 0.0f && t < best)
            best = t;
    }
    return best < 1e30f;
}

void BM_RayTraceTree(benchmark::State& state)
{
    const Mesh& mesh = TheMesh(static_cast<int>(state.range(0)));
    size_t i = 0;
    int64_t nHits = 0;
    for (auto _ : state)
    {
        const Ray& r = mesh.Rays[i++ & (mesh.Rays.size() - 1)];
        nHits += mesh.pTrace->RayTrace(r.Origin, r.Direction, 0.0f, 1e20f, nullptr, nullptr);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hit_fraction"] = static_cast<double>(nHits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RayTraceTree)->Arg(0)->Arg(1);

void BM_RayTraceReferenceLoop(benchmark::State& state)
{
    const Mesh& mesh = TheMesh(static_cast<int>(state.range(0)));
    size_t i = 0;
    int64_t nHits = 0;
    for (auto _ : state)
        nHits += BruteForce(mesh.Corners, mesh.Rays[i++ & (mesh.Rays.size() - 1)]);
    state.SetItemsProcessed(state.iterations());
    state.counters["hit_fraction"] = static_cast<double>(nHits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RayTraceReferenceLoop)->Arg(0)->Arg(1);
} // namespace

// The ray trace action: hits on convex objects against an independent
// ray-triangle computation at every scale, the side modes, the box test and
// the lazy split of the tree.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "aux/XRayTraceAction.h"

namespace raytrace_test
{
struct Tri
{
    double P[3][3];
};

// A cube of side 2 scale centred on the origin, each face a grid of k x k
// quads of two triangles, wound counter-clockwise seen from outside, then
// turned about two axes: a convex object whose first hit is the nearest.
std::vector<Tri> GridCube(int k, double fScale)
{
    std::vector<Tri> out;
    const double c0 = std::cos(0.4), s0 = std::sin(0.4), c1 = std::cos(0.7), s1 = std::sin(0.7);
    auto place = [&](double x, double y, double z, double* p) {
        const double y1 = c0 * y - s0 * z, z1 = s0 * y + c0 * z;
        const double x2 = c1 * x + s1 * z1, z2 = -s1 * x + c1 * z1;
        p[0] = x2 * fScale;
        p[1] = y1 * fScale;
        p[2] = z2 * fScale;
    };
    for (int axis = 0; axis < 3; ++axis)
        for (int side = -1; side <= 1; side += 2)
            for (int i = 0; i < k; ++i)
                for (int j = 0; j < k; ++j)
                {
                    double uv[4][2] = {{-1.0 + 2.0 * i / k, -1.0 + 2.0 * j / k},
                                       {-1.0 + 2.0 * (i + 1) / k, -1.0 + 2.0 * j / k},
                                       {-1.0 + 2.0 * (i + 1) / k, -1.0 + 2.0 * (j + 1) / k},
                                       {-1.0 + 2.0 * i / k, -1.0 + 2.0 * (j + 1) / k}};
                    double q[4][3];
                    for (int n = 0; n < 4; ++n)
                    {
                        double v[3];
                        v[axis] = side;
                        v[(axis + 1) % 3] = uv[n][0];
                        v[(axis + 2) % 3] = uv[n][1];
                        place(v[0], v[1], v[2], q[n]);
                    }
                    // (u, v) axes are a right-handed pair with the face's
                    // axis, so 0-1-2 is counter-clockwise seen from +axis.
                    const int order[2][3] = {{0, 1, 2}, {0, 2, 3}};
                    for (const auto& o : order)
                    {
                        Tri t;
                        for (int n = 0; n < 3; ++n)
                            for (int a = 0; a < 3; ++a)
                                t.P[side > 0 ? n : 2 - n][a] = q[o[n]][a];
                        out.push_back(t);
                    }
                }
    return out;
}

// A prism over a regular n-gon, caps made of fans of thin triangles.
std::vector<Tri> Prism(int n, double fScale)
{
    std::vector<Tri> out;
    auto rim = [&](int i, double z, double* p) {
        const double a = 2.0 * M_PI * i / n;
        p[0] = std::cos(a) * fScale;
        p[1] = std::sin(a) * fScale;
        p[2] = z * fScale;
    };
    for (int i = 0; i < n; ++i)
    {
        double a0[3], a1[3], b0[3], b1[3];
        rim(i, -0.5, a0);
        rim(i + 1, -0.5, a1);
        rim(i, 0.5, b0);
        rim(i + 1, 0.5, b1);
        const double top[3] = {0, 0, 0.5 * fScale}, bottom[3] = {0, 0, -0.5 * fScale};
        const double* aTris[4][3] = {{a0, a1, b1}, {a0, b1, b0}, {top, b0, b1}, {bottom, a1, a0}};
        for (const auto& corners : aTris)
        {
            Tri t;
            for (int c = 0; c < 3; ++c)
                for (int a = 0; a < 3; ++a)
                    t.P[c][a] = corners[c][a];
            out.push_back(t);
        }
    }
    return out;
}

// The reference: every triangle tested in double precision by the plane
// crossing and the signs of the three edge functions, nearest positive
// distance kept. Hits closer than the margin (relative) to an edge, or
// grazing rays, are ambiguous and reported as such.
enum class Ref
{
    Miss,
    Hit,
    Ambiguous
};
Ref Reference(const std::vector<Tri>& tris, const double* o, const double* d, bool bFrontOnly, double* pDistance)
{
    Ref result = Ref::Miss;
    double best = 1e300;
    for (const Tri& t : tris)
    {
        double e1[3], e2[3], n[3];
        for (int a = 0; a < 3; ++a)
        {
            e1[a] = t.P[1][a] - t.P[0][a];
            e2[a] = t.P[2][a] - t.P[0][a];
        }
        n[0] = e1[1] * e2[2] - e1[2] * e2[1];
        n[1] = e1[2] * e2[0] - e1[0] * e2[2];
        n[2] = e1[0] * e2[1] - e1[1] * e2[0];
        const double dn = d[0] * n[0] + d[1] * n[1] + d[2] * n[2];
        const double nn = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        const double dl = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        if (std::fabs(dn) < 1e-3 * nn * dl)
            return Ref::Ambiguous; // grazing: no reliable answer either way
        if (bFrontOnly && dn > 0)
            continue;
        const double dist = ((t.P[0][0] - o[0]) * n[0] + (t.P[0][1] - o[1]) * n[1] + (t.P[0][2] - o[2]) * n[2]) / dn;
        if (dist <= 0)
            continue;
        const double x[3] = {o[0] + d[0] * dist, o[1] + d[1] * dist, o[2] + d[2] * dist};
        // Edge functions relative to the triangle's doubled area.
        double w[3];
        for (int e = 0; e < 3; ++e)
        {
            const double* a = t.P[e];
            const double* b = t.P[(e + 1) % 3];
            const double ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            const double ax[3] = {x[0] - a[0], x[1] - a[1], x[2] - a[2]};
            const double c[3] = {ab[1] * ax[2] - ab[2] * ax[1], ab[2] * ax[0] - ab[0] * ax[2],
                                 ab[0] * ax[1] - ab[1] * ax[0]};
            w[e] = (c[0] * n[0] + c[1] * n[1] + c[2] * n[2]) / (nn * nn);
        }
        const double wMin = std::min({w[0], w[1], w[2]});
        if (wMin < -1e-3)
            continue;
        if (wMin < 1e-3)
            return Ref::Ambiguous;
        if (dist < best)
        {
            best = dist;
            result = Ref::Hit;
        }
    }
    *pDistance = best;
    return result;
}

class AuxRayTrace : public ::testing::Test
{
protected:
    void SetUp() override
    {
        XActionClass::InitialiseActionSystem();
        m_pTrace = XRayTraceAction::Create();
        ASSERT_NE(m_pTrace, nullptr);
    }
    void TearDown() override { m_pTrace->Release(); }
    void Load(const std::vector<Tri>& tris)
    {
        m_pTrace->ClearTriangles();
        for (const Tri& t : tris)
        {
            float f[3][3];
            for (int c = 0; c < 3; ++c)
                for (int a = 0; a < 3; ++a)
                    f[c][a] = static_cast<float>(t.P[c][a]);
            m_pTrace->AddTriangle(f[0], f[1], f[2]);
        }
        m_pTrace->StartTree();
    }
    XRayTraceAction* m_pTrace = nullptr;
};

// Random rays from outside and inside single convex objects, at scales at
// which fixed tolerances would reject every triangle (or accept too much):
// a ray hits exactly when the reference does, and where one face only can
// be hit, at the reference's point.
TEST_F(AuxRayTrace, ConvexObjectsMatchAnIndependentComputationAtEveryScale)
{
    struct Case
    {
        const char* pszName;
        std::vector<Tri> (*pfnMake)(double);
    };
    const Case aCases[] = {
        {"cube", [](double s) { return GridCube(6, s); }},
        {"prism", [](double s) { return Prism(40, s); }},
    };
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> uni(-1.0, 1.0);
    for (const Case& c : aCases)
        for (double fScale : {0.001, 1.0, 1000.0})
            for (int32_t nSide : {XRayTraceAction::kFrontOnly, XRayTraceAction::kBothSides})
            {
                SCOPED_TRACE(testing::Message() << c.pszName << " scale " << fScale << " side " << nSide);
                const std::vector<Tri> tris = c.pfnMake(fScale);
                Load(tris);
                m_pTrace->SetSideMode(nSide);
                int nHits = 0, nChecked = 0;
                for (int i = 0; i < 2000; ++i)
                {
                    // Half the rays start outside, aimed near the object;
                    // half start inside.
                    const double fReach = (i % 2) ? 0.5 : 3.0;
                    double o[3], aim[3], d[3];
                    for (int a = 0; a < 3; ++a)
                    {
                        o[a] = uni(rng) * fReach * fScale;
                        aim[a] = uni(rng) * 0.8 * fScale;
                        d[a] = aim[a] - o[a];
                    }
                    if (i % 4 == 3)
                        for (double& v : d)
                            v = -v; // away from the object
                    double fWant = 0.0;
                    const Ref ref = Reference(tris, o, d, nSide == XRayTraceAction::kFrontOnly, &fWant);
                    if (ref == Ref::Ambiguous)
                        continue;
                    ++nChecked;
                    const XVector3f origin = {float(o[0]), float(o[1]), float(o[2])};
                    const XVector3f dir = {float(d[0]), float(d[1]), float(d[2])};
                    XVector3f hit = {0, 0, 0};
                    const bool bHit = m_pTrace->RayTrace(origin, dir, 0.0f, 1e20f, nullptr, &hit);
                    ASSERT_EQ(bHit, ref == Ref::Hit) << "ray " << i;
                    if (!bHit)
                        continue;
                    ++nHits;
                    // With both sides a ray from outside crosses two faces,
                    // and the query reports the first found in its order,
                    // which may be the far one; the nearest is certain only
                    // when one face can be hit.
                    if (nSide != XRayTraceAction::kFrontOnly && fReach > 1.0)
                        continue;
                    const double want[3] = {o[0] + d[0] * fWant, o[1] + d[1] * fWant, o[2] + d[2] * fWant};
                    EXPECT_NEAR(hit.x, want[0], 1e-4 * fScale);
                    EXPECT_NEAR(hit.y, want[1], 1e-4 * fScale);
                    EXPECT_NEAR(hit.z, want[2], 1e-4 * fScale);
                }
                EXPECT_GT(nChecked, 1600);
                EXPECT_GT(nHits, 500);
            }
}

// One triangle in the plane z = 0, counter-clockwise seen from +z.
TEST_F(AuxRayTrace, SideModesRangeAndSlabs)
{
    const std::vector<Tri> tris = {{{{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}}}};
    struct Case
    {
        const char* pszName;
        int32_t nSide;
        XVector3f origin, direction;
        float fFar;
        bool bHit;
    };
    const Case aCases[] = {
        {"front, mode 0", 0, {0, 0, 5}, {0, 0, -1}, 1e20f, true},
        {"back, mode 0", 0, {0, 0, -5}, {0, 0, 1}, 1e20f, false},
        {"back, mode 1", 1, {0, 0, -5}, {0, 0, 1}, 1e20f, true},
        {"back, mode 2", 2, {0, 0, -5}, {0, 0, 1}, 1e20f, false},
        {"front, mode 2", 2, {0, 0, 5}, {0, 0, -1}, 1e20f, true},
        {"beyond far", 1, {0, 0, 5}, {0, 0, -1}, 4.9f, false},
        {"just within far", 1, {0, 0, 5}, {0, 0, -1}, 5.1f, true},
        {"parallel to x, outside the y slab", 1, {-5, 3, 0}, {1, 0, 0}, 1e20f, false},
        {"pointing away", 1, {0, 0, 5}, {0, 0, 1}, 1e20f, false},
        {"outside the edge", 1, {0.9f, 0.9f, 5}, {0, 0, -1}, 1e20f, false},
    };
    Load(tris);
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        m_pTrace->SetSideMode(c.nSide);
        XVector3f hit = {0, 0, 0};
        EXPECT_EQ(m_pTrace->RayTrace(c.origin, c.direction, 0.0f, c.fFar, nullptr, &hit), c.bHit);
        if (c.bHit)
        {
            EXPECT_FLOAT_EQ(hit.x, c.origin.x);
            EXPECT_FLOAT_EQ(hit.y, c.origin.y);
            EXPECT_NEAR(hit.z, 0.0f, 1e-6f);
        }
    }
}

// Ten triangles make a leaf; eleven spread along x split into two children
// on the first ray that reaches them.
TEST_F(AuxRayTrace, NodesSplitLazilyAboveTenTriangles)
{
    for (int n : {10, 11})
    {
        std::vector<Tri> tris;
        for (int i = 0; i < n; ++i)
            tris.push_back({{{i * 3.0, 0, 0}, {i * 3.0 + 1, 0, 0}, {i * 3.0, 1, 0}}});
        Load(tris);
        EXPECT_EQ(m_pTrace->GetNodeCount(), 1u);
        EXPECT_EQ(m_pTrace->GetNode(0).uKind, XRayTraceAction::kUnexamined);
        EXPECT_TRUE(m_pTrace->RayTrace({0.25f, 0.25f, 1}, {0, 0, -1}, 0.0f, 1e20f, nullptr, nullptr));
        if (n == 10)
        {
            EXPECT_EQ(m_pTrace->GetNodeCount(), 1u);
            EXPECT_EQ(m_pTrace->GetNode(0).uKind, XRayTraceAction::kLeaf);
        }
        else
        {
            EXPECT_EQ(m_pTrace->GetNode(0).uKind, 0u);
            EXPECT_GE(m_pTrace->GetNodeCount(), 3u);
        }
    }
}

TEST_F(AuxRayTrace, AnEmptyActionFindsNothing)
{
    EXPECT_FALSE(m_pTrace->RayTrace({0, 0, 0}, {1, 0, 0}, 0.0f, 1e20f, nullptr, nullptr));
    m_pTrace->StartTree();
    EXPECT_FALSE(m_pTrace->RayTrace({0, 0, 0}, {1, 0, 0}, 0.0f, 1e20f, nullptr, nullptr));
}
} // namespace raytrace_test

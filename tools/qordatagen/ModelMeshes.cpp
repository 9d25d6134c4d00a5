// The lit models (see ModelMeshes.h): the model sources parsed into parts,
// each part made into triangles with its normals, placed, and the parts of
// each node gathered into one programmable shape.
//
// A model source ("models/<file>.txt") holds one "Colours" list (named
// colours: "red", "green", "blue" bytes, an optional "gloss" from 0 to 1
// for the highlight, and "team" for the colour the game paints; a name
// stands for one colour in all the sources) and "Model" entries. A model's children are its parts; each part's name is
// its solid and its value the node it hangs on ("Root" for the mesh's own
// body):
//
//   Round  "Size" (x, y, z: the whole extent), "Power" (2 an ellipsoid, more
//          a block with rounded edges), "Segments", "Rings"
//   Lathe  "Profile": "r y r y ..." from the bottom up, turned about y
//          (start and end at r 0 for a closed solid), "Segments"
//   Ring   "Radius" of the ring about y, "Thickness" of its tube
//   Tube   "Path": "x y z x y z ...", "Radius" or "Radii" (one a point),
//          flat ends, "Segments"
//   Prism  "Outline": "x y x y ..." counter-clockwise, extruded "Depth"
//          along z
//   Use    "Model": the parts of another model, on this part's node unless
//          its value is "*" (each part keeps its own)
//
// and every part may give "At" (its place), "Turn" (degrees about x, then
// y, then z), "Scale", "Colour", "Mirror" (a second copy with x negated
// once placed, for the other side of a model),
// and "Only" ("Electrocuted" or "Normal": the one build it is part of).
#include "qordatagen/ModelMeshes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "qordatagen/ShaderPieces.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xbase/QorObjectHelpers.h"
#include "xctr/XMFImpl.h"
#include "xmath/XColor.h"
#include "xmath/XVector3.h"
#include "xs/XS_Attributes.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Main.h"
#include "xs/XS_PsGeometry.h"
#include "xs/XS_PsShaders.h"
#include "xs/XS_Shaders.h"

using Script::Datum;

namespace DataGen
{
namespace
{
constexpr double kPi = 3.14159265358979323846;

// Lit in the viewer's space by a warm key light from the upper left and
// in front, a dim cool fill from the right and a rim towards the edges, so
// a model reads as round at any size and either facing. "Look" carries the
// team mask (x: 1 paints the team colour) and the gloss (y).
const char c_szModelVert[] = R"(struct VIN { float4 Position : POSITION; float3 Normal : NORMAL; float4 Colour : COLOR0; float2 Look : TEXCOORD0; };
struct V2P { float4 Position : POSITION; float4 Colour : COLOR0; };
uniform float4x4 xWorldViewProjection;
uniform float4x4 xWorldView;
uniform float4 TeamcolourColor;
void vs(in VIN IN, out V2P OUT)
{
    OUT.Position = mul(xWorldViewProjection, float4(IN.Position.x, IN.Position.y, IN.Position.z, 1.0));
    float3 n = normalize(mul(xWorldView, float4(IN.Normal.x, IN.Normal.y, IN.Normal.z, 0.0)).xyz);
    float3 base = lerp(IN.Colour.xyz, saturate(TeamcolourColor.xyz), IN.Look.x);
    float3 key = normalize(float3(-0.45, 0.62, 0.64));
    float3 fill = normalize(float3(0.8, -0.2, 0.55));
    float diffuse = saturate(dot(n, key));
    float back = saturate(dot(n, fill));
    float3 h = normalize(key + float3(0.0, 0.0, 1.0));
    float spec = pow(saturate(dot(n, h)), 24.0) * IN.Look.y * 0.6;
    float rim = pow(1.0 - saturate(abs(n.z)), 3.0) * 0.12;
    float3 c = base * (0.36 + 0.7 * diffuse + 0.16 * back) + float3(spec + rim, spec + rim, spec + rim);
    OUT.Colour = float4(saturate(c), IN.Colour.w);
}
)";

// A grub's body darkens as it is hurt ("DamageNum", 0 to 10) and turns
// sickly green while poisoned ("PoisonNum" 1).
const char c_szModelFrag[] = R"(struct V2P { float4 Position : POSITION; float4 Colour : COLOR0; };
struct p2f { float4 Color : COLOR; };
uniform float DamageNum;
uniform float PoisonNum;
void main(in V2P IN, out p2f OUT)
{
    float3 c = IN.Colour.xyz * (1.0 - 0.03 * clamp(DamageNum, 0.0, 10.0));
    c = lerp(c, c * float3(0.7, 1.0, 0.45), saturate(PoisonNum));
    OUT.Color = float4(c, IN.Colour.w);
}
)";

// Points, directions and angles are worked in double and narrowed to float in NodeMesh::Add, so
// the rounding of the turns and sweeps does not build up.
struct Vec
{
    double x = 0, y = 0, z = 0;
};
Vec operator+(Vec a, Vec b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec operator-(Vec a, Vec b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec operator*(Vec a, double s)
{
    return {a.x * s, a.y * s, a.z * s};
}
double Dot(Vec a, Vec b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// Right-handed: the cross of +x and +y is +z. MakeTube relies on this when it takes the tangent
// crossed with "side" as its second axis.
Vec Cross(Vec a, Vec b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A vector too short to have a direction gives +y instead of a division by zero, so a normal or
// tangent made from coincident points is still of length 1.
Vec Unit(Vec a)
{
    const double l = std::sqrt(Dot(a, a));
    return l > 1e-12 ? a * (1.0 / l) : Vec{0, 1, 0};
}

// What a name of the colour list stands for. The defaults are opaque white without gloss or team
// paint, and ModelReader::Open writes over what the source gives. Alpha stays 255 there and is
// passed on unchanged to the vertex colours.
struct Material
{
    uint8_t rgba[4] = {255, 255, 255, 255};
    float fGloss = 0.0f;
    bool bTeam = false;
};

// The position and normal are in the part's own space until NodeMesh::Add places them, and n has
// length 1 since Solid::Add normalises it.
struct Vertex
{
    Vec p, n;
};

// Triangles of one material before placement.
struct Solid
{
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    // Returns the new vertex's index for use in Tri and Quad. The normal may have any length as it
    // is normalised here, which lets MakeRound drop constant factors of its gradient. Nothing is
    // merged: calling it twice with one point gives two vertices, as sharp edges need.
    uint32_t Add(Vec p, Vec n)
    {
        vertices.push_back({p, Unit(n)});
        return static_cast<uint32_t>(vertices.size() - 1);
    }
    void Tri(uint32_t a, uint32_t b, uint32_t c) { indices.insert(indices.end(), {a, b, c}); }
    // The corners must run round the quad's edge, not across it: it is split along the diagonal a
    // to c, so swapping two neighbouring corners would fold the two triangles over each other.
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
    {
        Tri(a, b, c);
        Tri(a, c, d);
    }
};

// std::pow of a negative base with a fractional exponent is not a number, so the power is taken of
// the size and the sign put back. -0.25 to the power 0.5 gives -0.5, which keeps all the octants
// of a superquadric symmetric.
double SignedPow(double v, double e)
{
    return v < 0 ? -std::pow(-v, e) : std::pow(v, e);
}

// A superquadric of half extents r and power p (2: an ellipsoid): points
// by the standard parametrisation, which gathers them at the edges of the
// boxier ones; normals by the gradient of |x/a|^p + |y/b|^p + |z/c|^p.
Solid MakeRound(Vec r, double p, int nSegments, int nRings)
{
    Solid s;
    // The exponent that puts the points on the surface |x/a|^p + ... = 1. With p = 2 it is 1,
    // plain sine and cosine. With p = 4 it is 0.5: the cosine of 45 degrees, 0.707, becomes 0.841,
    // and 0.841^4 is 0.5, so the two terms still add up to 1 while the point moves out towards the
    // corner.
    const double e = 2.0 / p;
    // The gradient's common factor p is left out, as Solid::Add normalises the result. The
    // division by the half extent tilts the normals of a flattened solid towards its short axis.
    const auto Normal = [&](Vec q) {
        const auto g = [&](double v, double a) { return SignedPow(v / a, p - 1.0) / a; };
        return Vec{g(q.x, r.x), g(q.y, r.y), g(q.z, r.z)};
    };
    const uint32_t uBottom = s.Add({0, -r.y, 0}, {0, -1, 0});
    std::vector<uint32_t> rows;
    // Rows run from 1 to nRings - 1 because the poles are single vertices of their own. At 16
    // segments and 10 rings that is 9 rows of 16 and 2 poles, 146 vertices. AddPart's minimum of 3
    // rings leaves at least two rows to join.
    for (int j = 1; j < nRings; ++j)
    {
        const double phi = -kPi / 2 + kPi * j / nRings;
        for (int k = 0; k < nSegments; ++k)
        {
            const double theta = 2 * kPi * k / nSegments;
            const double c = SignedPow(std::cos(phi), e);
            const Vec q{r.x * c * SignedPow(std::cos(theta), e), r.y * SignedPow(std::sin(phi), e),
                        r.z * c * SignedPow(std::sin(theta), e)};
            rows.push_back(s.Add(q, Normal(q)));
        }
    }
    const uint32_t uTop = s.Add({0, r.y, 0}, {0, 1, 0});
    // Row j counts from 0 here, for the ring made at j = 1 above. The column wraps round, so
    // column nSegments is column 0 again and the last strip closes on the first without a doubled
    // seam.
    const auto At = [&](int j, int k) { return rows[static_cast<size_t>(j * nSegments + (k % nSegments))]; };
    // For each column, a triangle to either pole and quads between the rows: at 16 segments and 10
    // rings, 2 triangles and 8 quads a column, 288 triangles in all.
    for (int k = 0; k < nSegments; ++k)
    {
        s.Tri(uBottom, At(0, k + 1), At(0, k));
        s.Tri(uTop, At(nRings - 2, k), At(nRings - 2, k + 1));
        for (int j = 0; j + 1 < nRings - 1; ++j)
            s.Quad(At(j, k), At(j, k + 1), At(j + 1, k + 1), At(j + 1, k));
    }
    return s;
}

// One point of a profile or outline with the normal it takes; a sharp turn
// gives the point twice, once with each side's normal.
struct Row
{
    // The meaning of u and v is the caller's: MakeLathe turns them about y, MakePrism draws them
    // out along z.
    double u, v;   // r and y of a profile, x and y of an outline
    double nu, nv; // the normal in that plane
    // False for the first row and for the second copy of a point at a sharp turn. The two copies
    // lie on one spot, so a strip between them would have no width.
    bool bJoin;    // joined to the row before
};

// Rows of a polyline whose right-hand side is outside (going up a profile
// at growing r, or counter-clockwise round an outline); the normals are
// smooth where it turns by less than 40 degrees.
std::vector<Row> RowsOf(const std::vector<std::pair<double, double>>& pts, bool bClosed)
{
    // An open polyline needs at least two points, since n - 1 is unsigned and the code below reads
    // normals[0]. AddPart sees to it by asking for 4 numbers of a profile and 6 of an outline.
    const size_t n = pts.size();
    const size_t nSegs = bClosed ? n : n - 1;
    std::vector<std::pair<double, double>> normals(nSegs);
    for (size_t i = 0; i < nSegs; ++i)
    {
        const auto& a = pts[i];
        const auto& b = pts[(i + 1) % n];
        const double du = b.first - a.first, dv = b.second - a.second;
        const double l = std::sqrt(du * du + dv * dv);
        // The direction turned a quarter to the right: a segment going straight up, (0, 1), gets
        // the normal (1, 0), away from the axis. A repeated point gives (0, 0) here instead of a
        // division by zero.
        normals[i] = l > 1e-12 ? std::make_pair(dv / l, -du / l) : std::make_pair(0.0, 0.0);
    }
    // About 0.766. The dot product of two neighbouring normals is compared with it, so 30 degrees
    // (0.866) is smoothed and 45 degrees (0.707) is a sharp edge.
    const double fCrease = std::cos(40.0 * kPi / 180.0);
    std::vector<Row> rows;
    // A closed outline visits its first point again at i = n, as the last row has to lie on the
    // start for the final wall to be joined to it.
    for (size_t i = 0; i < (bClosed ? n + 1 : n); ++i)
    {
        const size_t ip = i % n;
        // At an end of an open polyline the missing side borrows the normal of the one segment
        // there. The two then agree, and the end gets a single row with that segment's normal.
        const bool bHasBefore = bClosed || i > 0;
        const bool bHasAfter = bClosed || i + 1 < n;
        const auto before = bHasBefore ? normals[(i + nSegs - 1) % nSegs] : normals[0];
        const auto after = bHasAfter ? normals[i % nSegs] : normals[nSegs - 1];
        const double c = before.first * after.first + before.second * after.second;
        const auto& p = pts[ip];
        if (c >= fCrease)
        {
            // The sum of two unit normals, normalised, points halfway between them, so the light
            // runs evenly over the bend.
            double nu = before.first + after.first, nv = before.second + after.second;
            const double l = std::sqrt(nu * nu + nv * nv);
            nu = l > 1e-12 ? nu / l : after.first;
            nv = l > 1e-12 ? nv / l : after.second;
            rows.push_back({p.first, p.second, nu, nv, !rows.empty()});
        }
        else
        {
            // The first copy ends the segment before and is joined to it; the second starts the
            // next one and is not. A closed square turns by 90 degrees at its corners and gives 9
            // rows: two for each of the four points and one for the return to the start. Four of
            // them are joined, one for each wall.
            if (bHasBefore)
                rows.push_back({p.first, p.second, before.first, before.second, !rows.empty()});
            // The return to the start of a closed outline has no segment after it, so the second
            // copy is left out there.
            if (bHasAfter && i < (bClosed ? n : n - 1))
                rows.push_back({p.first, p.second, after.first, after.second, false});
        }
    }
    return rows;
}

// Turns the rows of the open profile about y, one circle of nSegments vertices a row, and joins
// the circles marked by bJoin. A profile point at r 0 still makes nSegments vertices on one spot,
// each with the normal of its own direction, so the shading near the tip follows the side it
// belongs to.
Solid MakeLathe(const std::vector<std::pair<double, double>>& profile, int nSegments)
{
    Solid s;
    const std::vector<Row> rows = RowsOf(profile, false);
    std::vector<uint32_t> starts;
    for (const Row& row : rows)
    {
        starts.push_back(static_cast<uint32_t>(s.vertices.size()));
        for (int k = 0; k < nSegments; ++k)
        {
            const double t = 2 * kPi * k / nSegments, c = std::cos(t), si = std::sin(t);
            s.Add({row.u * c, row.v, row.u * si}, {row.nu * c, row.nv, row.nu * si});
        }
    }
    for (size_t j = 1; j < rows.size(); ++j)
    {
        // Without this skip a sharp edge would get a belt of triangles of no area between its two
        // coincident circles.
        if (!rows[j].bJoin)
            continue;
        const uint32_t a = starts[j - 1], b = starts[j];
        for (int k = 0; k < nSegments; ++k)
        {
            const uint32_t k0 = static_cast<uint32_t>(k), k1 = static_cast<uint32_t>((k + 1) % nSegments);
            s.Quad(a + k0, b + k0, b + k1, a + k1);
        }
    }
    return s;
}

// u goes round the y axis and v round the tube. fRadius reaches to the middle of the tube and
// fTube is the tube's own radius, so the whole ring is 2 * (fRadius + fTube) across: with 3 and
// 0.5 it is 7 wide and 1 high.
Solid MakeRing(double fRadius, double fTube, int nSegments, int nSides)
{
    Solid s;
    for (int i = 0; i < nSegments; ++i)
    {
        const double u = 2 * kPi * i / nSegments;
        for (int j = 0; j < nSides; ++j)
        {
            const double v = 2 * kPi * j / nSides;
            const Vec n{std::cos(v) * std::cos(u), std::sin(v), std::cos(v) * std::sin(u)};
            s.Add({(fRadius + fTube * std::cos(v)) * std::cos(u), fTube * std::sin(v),
                   (fRadius + fTube * std::cos(v)) * std::sin(u)},
                  n);
        }
    }
    // Both indices wrap, so the last strip in either direction joins the first and the ring has no
    // seam and no doubled vertices: 16 segments of 10 sides are 160 vertices.
    const auto At = [&](int i, int j) {
        return static_cast<uint32_t>((i % nSegments) * nSides + (j % nSides));
    };
    for (int i = 0; i < nSegments; ++i)
        for (int j = 0; j < nSides; ++j)
            s.Quad(At(i, j), At(i, j + 1), At(i + 1, j + 1), At(i + 1, j));
    return s;
}

// A circle swept along the path, its frame carried along without twist,
// closed by a flat disc at either end.
Solid MakeTube(const std::vector<Vec>& path, const std::vector<double>& radii, int nSegments)
{
    Solid s;
    const size_t n = path.size();
    // A tangent inside the path runs from the point before to the point after, so the circle at a
    // bend stands midway between the two directions. The clamped indices make the ends use their
    // single segment. The path needs two points or more, and radii one entry for each of them;
    // AddPart checks both.
    std::vector<Vec> tangents(n);
    for (size_t i = 0; i < n; ++i)
        tangents[i] = Unit(path[std::min(i + 1, n - 1)] - path[i > 0 ? i - 1 : 0]);
    // Any direction across the path will do to start the frame. The y axis is dropped for x when
    // the tangent is within about 26 degrees of vertical, where the cross product with y would get
    // close to nothing.
    Vec side = std::abs(tangents[0].y) < 0.9 ? Cross(tangents[0], Vec{0, 1, 0}) : Cross(tangents[0], Vec{1, 0, 0});
    side = Unit(side);
    std::vector<uint32_t> starts;
    for (size_t i = 0; i < n; ++i)
    {
        // Takes out the part of the last side that lies along the new tangent and restores its
        // length. Each circle thus starts as near as it can to where the last one did, and the
        // strips between them do not wring round the tube.
        side = Unit(side - tangents[i] * Dot(side, tangents[i]));
        const Vec up = Cross(tangents[i], side);
        starts.push_back(static_cast<uint32_t>(s.vertices.size()));
        for (int k = 0; k < nSegments; ++k)
        {
            const double t = 2 * kPi * k / nSegments;
            const Vec d = side * std::cos(t) + up * std::sin(t);
            s.Add(path[i] + d * radii[i], d);
        }
    }
    for (size_t i = 1; i < n; ++i)
        for (int k = 0; k < nSegments; ++k)
        {
            const uint32_t k0 = static_cast<uint32_t>(k), k1 = static_cast<uint32_t>((k + 1) % nSegments);
            s.Quad(starts[i - 1] + k0, starts[i - 1] + k1, starts[i] + k1, starts[i] + k0);
        }
    // The end discs get vertices of their own, as the wall's normals point outwards from the path
    // and a flat end needs them along it. A tube of two points and 12 segments has 24 wall
    // vertices and 2 x 13 for the discs, 50 in all.
    for (size_t e = 0; e < 2; ++e)
    {
        const size_t i = e == 0 ? 0 : n - 1;
        const Vec normal = tangents[i] * (e == 0 ? -1.0 : 1.0);
        const uint32_t uCentre = s.Add(path[i], normal);
        std::vector<uint32_t> ring;
        for (int k = 0; k < nSegments; ++k)
            ring.push_back(s.Add(s.vertices[starts[i] + static_cast<uint32_t>(k)].p, normal));
        for (int k = 0; k < nSegments; ++k)
            s.Tri(uCentre, ring[static_cast<size_t>(k)], ring[static_cast<size_t>((k + 1) % nSegments)]);
    }
    return s;
}

// Ear clipping of a simple counter-clockwise outline.
std::vector<uint32_t> Triangulate(const std::vector<std::pair<double, double>>& pts)
{
    std::vector<uint32_t> left(pts.size()), out;
    for (size_t i = 0; i < pts.size(); ++i)
        left[i] = static_cast<uint32_t>(i);
    // Twice the signed area of the triangle a, b, c: positive when c lies left of the line from a
    // to b, which in a counter-clockwise outline means that b is a corner that sticks out.
    const auto Cross2 = [&](uint32_t a, uint32_t b, uint32_t c) {
        return (pts[b].first - pts[a].first) * (pts[c].second - pts[a].second) -
               (pts[b].second - pts[a].second) * (pts[c].first - pts[a].first);
    };
    // Bounds the loop by the square of the number of points, far above the one clip a round it
    // needs.
    size_t uGuard = 0;
    while (left.size() > 3 && uGuard++ < pts.size() * pts.size())
    {
        bool bClipped = false;
        for (size_t i = 0; i < left.size() && !bClipped; ++i)
        {
            const uint32_t a = left[(i + left.size() - 1) % left.size()], b = left[i], c = left[(i + 1) % left.size()];
            // A corner that bends inwards or lies on a straight line is no ear. It may become one
            // once its neighbours are clipped, so it stays in the list.
            if (Cross2(a, b, c) <= 1e-12)
                continue;
            bool bInside = false;
            // A point on the triangle's edge counts as inside too, so an ear that another corner
            // touches is put off.
            for (uint32_t q : left)
                if (q != a && q != b && q != c && Cross2(a, b, q) >= 0 && Cross2(b, c, q) >= 0 && Cross2(c, a, q) >= 0)
                    bInside = true;
            if (bInside)
                continue;
            // Cuts the corner b off and starts the search again from the first corner left. For
            // the square (0,0), (1,0), (1,1), (0,1) the first ear is 3, 0, 1 and the rest is 1, 2,
            // 3: n points give n - 2 triangles.
            out.insert(out.end(), {a, b, c});
            left.erase(left.begin() + static_cast<std::ptrdiff_t>(i));
            bClipped = true;
        }
        // A full pass without an ear would repeat for ever with the same list, so the search stops
        // and the result holds the triangles cut so far.
        if (!bClipped)
            break;
    }
    if (left.size() == 3)
        out.insert(out.end(), {left[0], left[1], left[2]});
    return out;
}

// Two caps from one triangulation and a wall from the closed rows of the outline. The prism is
// centred on z = 0: a depth of 2 reaches from -1 to 1. The caps do not share vertices with the
// wall, whose normals lie in the plane of the outline.
Solid MakePrism(const std::vector<std::pair<double, double>>& outline, double fDepth)
{
    Solid s;
    const double h = fDepth / 2;
    const std::vector<uint32_t> caps = Triangulate(outline);
    for (int side = 0; side < 2; ++side)
    {
        const double z = side == 0 ? h : -h;
        const uint32_t uFirst = static_cast<uint32_t>(s.vertices.size());
        for (const auto& p : outline)
            s.Add({p.first, p.second, z}, {0, 0, side == 0 ? 1.0 : -1.0});
        for (size_t i = 0; i + 2 < caps.size(); i += 3)
            s.Tri(uFirst + caps[i], uFirst + caps[i + 1], uFirst + caps[i + 2]);
    }
    const std::vector<Row> rows = RowsOf(outline, true);
    // The front vertex of the row before, its back vertex being the next index. The 0 is not used
    // for a wall, since the first row RowsOf gives is not joined.
    uint32_t uLast = 0;
    for (size_t j = 0; j < rows.size(); ++j)
    {
        const Row& r = rows[j];
        const uint32_t a = s.Add({r.u, r.v, h}, {r.nu, r.nv, 0});
        s.Add({r.u, r.v, -h}, {r.nu, r.nv, 0});
        if (r.bJoin)
            s.Quad(uLast, a, a + 1, uLast + 1);
        uLast = a;
    }
    return s;
}

// The part's place: scale, then the turns about x, y and z, then the move.
struct Placement
{
    // The turns are in degrees. The scale defaults to 1, so a plain Placement{} leaves points
    // where they are.
    Vec at, turn, scale{1, 1, 1};
    Vec Point(Vec p) const
    {
        p = {p.x * scale.x, p.y * scale.y, p.z * scale.z};
        return Rotate(p) + at;
    }
    // Normals are divided by the scale so they stay square to a stretched surface. With a scale of
    // (2, 1, 1) the slope (1, -1) becomes (2, -1) and its normal (1, 1) becomes (0.5, 1), whose
    // dot product is still 0. No scale may be 0 here; AddPart refuses such parts.
    Vec Normal(Vec n) const { return Unit(Rotate({n.x / scale.x, n.y / scale.y, n.z / scale.z})); }
    // The order is part of the source format: about x first, then y, then z, so another order
    // would move parts with more than one turn. 90 degrees about z takes +x to +y; 90 degrees
    // about y takes +x to -z.
    Vec Rotate(Vec p) const
    {
        const double ax = turn.x * kPi / 180, ay = turn.y * kPi / 180, az = turn.z * kPi / 180;
        p = {p.x, p.y * std::cos(ax) - p.z * std::sin(ax), p.y * std::sin(ax) + p.z * std::cos(ax)};
        p = {p.x * std::cos(ay) + p.z * std::sin(ay), p.y, -p.x * std::sin(ay) + p.z * std::cos(ay)};
        return {p.x * std::cos(az) - p.y * std::sin(az), p.x * std::sin(az) + p.y * std::cos(az), p.z};
    }
};

// The triangles of one node, ready for the stream writer.
struct NodeMesh
{
    std::string strNode;
    // The arrays run side by side, with 3 positions, 3 normals, 2 looks and 4 colour bytes for a
    // vertex. Add must extend them together, as the vertex count is taken from positions alone.
    std::vector<float> positions, normals, looks;
    std::vector<uint8_t> colours;
    std::vector<uint16_t> indices;
    // Set once a solid did not fit and not cleared again. AddPart turns it into an error, so a
    // mesh that lacks a part is not written.
    bool bTooBig = false;

    void Add(const Solid& s, const Placement& place, const Material& m, bool bMirror, const ModelOptions& o)
    {
        const size_t uBase = positions.size() / 3;
        // The indices are 16 bits wide. At most 65535 vertices are let in, so the highest index is
        // 65534; a solid that would go beyond is left out whole before anything is added.
        if (uBase + s.vertices.size() > 65535)
        {
            bTooBig = true;
            return;
        }
        for (const Vertex& v : s.vertices)
        {
            Vec p = place.Point(v.p), n = place.Normal(v.n);
            // The mirror works after the placement, across the node's plane x = 0, so a part moved
            // to x = 2 gets its twin at x = -2. The indices keep their order, which turns the
            // winding of the twin round; NewModelShader draws both faces for that reason.
            if (bMirror)
            {
                p.x = -p.x;
                n.x = -n.x;
            }
            p = {p.x * o.squash.x, p.y * o.squash.y, p.z * o.squash.z};
            n = Unit({n.x * o.squash.x, n.y * o.squash.y, n.z * o.squash.z});
            positions.insert(positions.end(), {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
            normals.insert(normals.end(), {static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(n.z)});
            colours.insert(colours.end(), std::begin(m.rgba), std::end(m.rgba));
            looks.insert(looks.end(), {m.bTeam ? 1.0f : 0.0f, m.fGloss});
        }
        // The solid counts its vertices from 0, so its indices are moved up by what the node
        // already held. The check above keeps the sum within 16 bits.
        for (uint32_t i : s.indices)
            indices.push_back(static_cast<uint16_t>(uBase + i));
    }
};

// Numbers may be parted by spaces, commas, tabs or line breaks. Null or blank text is no failure
// but gives an empty list, so the caller has to check the count. On a failure pOut keeps the
// numbers read before it.
bool ParseNumbers(const char* pszText, std::vector<double>* pOut)
{
    pOut->clear();
    const char* p = pszText ? pszText : "";
    const char* pEnd = p + std::strlen(p);
    while (p < pEnd)
    {
        while (p < pEnd && (*p == ' ' || *p == ',' || *p == '\t' || *p == '\n' || *p == '\r'))
            ++p;
        if (p >= pEnd)
            break;
        double v = 0;
        // std::from_chars reads a decimal point whatever the locale is, so the models come out the
        // same on any machine. It also takes "inf" and "nan", which the finite check turns away.
        const auto r = std::from_chars(p, pEnd, v);
        if (r.ec != std::errc() || !std::isfinite(v))
            return false;
        pOut->push_back(v);
        p = r.ptr;
    }
    return true;
}

// A last number without a partner is dropped; the callers have made sure through Numbers that the
// count is even.
std::vector<std::pair<double, double>> Pairs(const std::vector<double>& v)
{
    std::vector<std::pair<double, double>> out;
    for (size_t i = 0; i + 1 < v.size(); i += 2)
        out.emplace_back(v[i], v[i + 1]);
    return out;
}

// The glow of an electrocuted grub: every colour becomes a pale electric
// blue as bright as the colour was, so its shape still reads inside the
// flash.
Material Electrocuted(const Material& m)
{
    Material out = m;
    // The weights add up to 1, so l runs from 0 for black to 1 for white and f from 0.65 to 1.
    // White gives 150, 225, 255; black still gets a green of 146 and a blue of 166, so dark parts
    // glow as well.
    const double l = (0.3 * m.rgba[0] + 0.59 * m.rgba[1] + 0.11 * m.rgba[2]) / 255.0;
    const double f = 0.65 + 0.35 * l;
    out.rgba[0] = static_cast<uint8_t>(std::lround(150 * f));
    out.rgba[1] = static_cast<uint8_t>(std::lround(225 * f));
    out.rgba[2] = static_cast<uint8_t>(std::lround(255 * f));
    out.fGloss = 0.8f;
    // The team colour would be painted over the glow by the vertex shader, so it is switched off
    // for this build.
    out.bTeam = false;
    return out;
}

// Reads the sources and gathers a model's parts by node. Open must succeed first, then AddModel
// fills the nodes that Nodes hands out. The reader holds the loaded sources until it is destroyed,
// so a model found in them may be used as long as the reader lives.
class ModelReader
{
public:
    ModelReader(Context& context, const ModelOptions& options) : m_Context(context), m_Options(options) {}
    ~ModelReader()
    {
        for (Datum* p : m_Sources)
            p->Release();
    }
    // A copy would release the same sources a second time in its destructor.
    ModelReader(const ModelReader&) = delete;
    ModelReader& operator=(const ModelReader&) = delete;

    bool Open()
    {
        for (const char* pszFile : {"models/Grubs.txt", "models/Attachments.txt", "models/Objects.txt", "models/FrontEnd.txt"})
        {
            Datum* p = m_Context.LoadContent(pszFile);
            if (!p)
                return false;
            // Kept before its colours are read, so that the destructor releases it when a bad
            // colour ends Open early.
            m_Sources.push_back(p);
            if (const Datum* pColours = p->Find("Colours"))
                for (int32_t i = 0; i < pColours->GetCount(); ++i)
                {
                    const Datum* pColour = pColours->GetChild(i);
                    Material m;
                    // 256 is no byte, so a channel the source does not give fails the check below
                    // and is reported instead of passing for 0.
                    uint32_t auRgb[3] = {256, 256, 256};
                    Script::ToNumber(pColour, "?red", &auRgb[0]);
                    Script::ToNumber(pColour, "?green", &auRgb[1]);
                    Script::ToNumber(pColour, "?blue", &auRgb[2]);
                    if (auRgb[0] > 255 || auRgb[1] > 255 || auRgb[2] > 255)
                    {
                        m_Context.Error(std::string(pszFile) + ": the colour " + TextOf(pColour->GetName().GetText()) +
                                        " has no red, green and blue bytes");
                        return false;
                    }
                    for (int c = 0; c < 3; ++c)
                        m.rgba[c] = static_cast<uint8_t>(auRgb[c]);
                    m.rgba[3] = 255;
                    Script::ToNumber(pColour, "?gloss", &m.fGloss);
                    Script::ToBool(pColour, "?team", &m.bTeam);
                    // One list of names for all the sources, as their models
                    // use each other's.
                    if (!m_Colours.emplace(TextOf(pColour->GetName().GetText()), m).second)
                    {
                        m_Context.Error(std::string(pszFile) + ": the colour " + TextOf(pColour->GetName().GetText()) +
                                        " is named a second time");
                        return false;
                    }
                }
        }
        return true;
    }

    // Searches the sources in the order Open loaded them and takes the first model of that name; a
    // later one with the same name is not noticed. The result belongs to its source and is not to
    // be released by the caller.
    const Datum* FindModel(const std::string& strModel) const
    {
        for (Datum* pSource : m_Sources)
        {
            uint32_t uCursor = 0;
            while (const Datum* pModel = pSource->FindNext("Model", &uCursor))
                if (strModel == TextOf(pModel->GetValue().GetText()))
                    return pModel;
        }
        return nullptr;
    }

    // Adds the model's parts; a node override of "" keeps each part's own.
    bool AddModel(const std::string& strModel, const std::string& strNode, const Placement& outer, bool bMirror,
                  int nDepth)
    {
        const Datum* pModel = FindModel(strModel);
        // The asked-for model has depth 0 and a "Use" adds one, so 8 nested uses pass and the
        // ninth is refused. This is what ends the recursion when a model uses itself, directly or
        // through another.
        if (!pModel || nDepth > 8)
        {
            m_Context.Error("the model sources have no model " + strModel + (nDepth > 8 ? " (or it uses itself)" : ""));
            return false;
        }
        // The first bad part ends the model. Parts added before it stay in the nodes, so after a
        // failure the nodes are not to be used.
        for (int32_t i = 0; i < pModel->GetCount(); ++i)
            if (!AddPart(strModel, pModel->GetChild(i), strNode, outer, bMirror, nDepth))
                return false;
        return true;
    }

    std::vector<NodeMesh>& Nodes() { return m_Nodes; }

private:
    bool Fail(const std::string& strModel, const std::string& strWhy)
    {
        m_Context.Error("the model " + strModel + ": " + strWhy);
        return false;
    }

    // Finds the node or adds it at the end, so the nodes keep the order in which the parts first
    // name them. The reference holds until the next node is added, as the vector may then move its
    // contents.
    NodeMesh& NodeOf(const std::string& strNode)
    {
        for (NodeMesh& node : m_Nodes)
            if (node.strNode == strNode)
                return node;
        m_Nodes.push_back({});
        m_Nodes.back().strNode = strNode;
        return m_Nodes.back();
    }

    // Succeeds when the text is numbers throughout, at least uMin of them, in whole groups of
    // uStep. A profile asks for 4 and 2: "0 0 1 2" passes as two points, while five numbers fail
    // because one is left over.
    bool Numbers(const Datum* pPart, const char* pszKey, std::vector<double>* pOut, size_t uMin, size_t uStep)
    {
        const char* pszText = nullptr;
        return XSUCCEEDED(Script::AsText(pPart, pszKey, &pszText)) && ParseNumbers(pszText, pOut) &&
               pOut->size() >= uMin && pOut->size() % uStep == 0;
    }

    bool AddPart(const std::string& strModel, const Datum* pPart, const std::string& strOverride,
                 const Placement& outer, bool bOuterMirror, int nDepth)
    {
        const std::string strKind = TextOf(pPart->GetName().GetText());
        const std::string strValue = TextOf(pPart->GetValue().GetText());
        // An override from an enclosing "Use" beats the node the part itself names.
        const std::string strNode = strOverride.empty() ? strValue : strOverride;
        std::string strOnly;
        if (const char* psz = nullptr; XSUCCEEDED(Script::AsText(pPart, "?Only", &psz)) && psz)
            strOnly = psz;
        // Comes before the checks below, so a part meant for the other build is passed over
        // without being looked at, and that counts as success. Other text in "Only" leaves the
        // part in both builds.
        if ((strOnly == "Electrocuted" && !m_Options.bElectrocuted) || (strOnly == "Normal" && m_Options.bElectrocuted))
            return true;
        XVector3f at = {0, 0, 0}, turn = {0, 0, 0}, scale = {1, 1, 1};
        Script::ToVector(pPart, "?At", &at);
        Script::ToVector(pPart, "?Turn", &turn);
        Script::ToVector(pPart, "?Scale", &scale);
        bool bMirror = false;
        Script::ToBool(pPart, "?Mirror", &bMirror);
        Placement place;
        place.at = {at.x, at.y, at.z};
        place.turn = {turn.x, turn.y, turn.z};
        place.scale = {scale.x, scale.y, scale.z};
        // Placement::Normal divides by the scale, and a part flattened to nothing would have no
        // normals to give.
        if (place.scale.x == 0 || place.scale.y == 0 || place.scale.z == 0)
            return Fail(strModel, "a part has a scale of 0");
        if (strKind == "Use")
        {
            const char* pszModel = nullptr;
            if (XFAILED(Script::AsText(pPart, "Model", &pszModel)) || !pszModel)
                return Fail(strModel, "a \"Use\" names no model");
            // The used model's parts are placed within this part's place
            // and then the outer one's.
            Placement combined = Compose(outer, place);
            // With "*" the override that came in is handed on, and if that is empty the inner
            // parts keep their own nodes. Otherwise they all go to this part's node: a "Use"
            // valued "Head" hangs them on "Head" whatever they name themselves.
            const std::string strInner = strValue == "*" ? strOverride : strNode;
            if (!AddModel(pszModel, strInner, combined, bOuterMirror, nDepth + 1))
                return false;
            // The second copy flips the mirror it was given instead of setting it, so inside an
            // already mirrored use it comes out on the unmirrored side.
            return !bMirror || AddModel(pszModel, strInner, combined, !bOuterMirror, nDepth + 1);
        }
        // Stands after the "Use" branch because a "Use" makes no triangles itself and may leave
        // the nodes to its inner parts.
        if (strNode.empty())
            return Fail(strModel, "a " + strKind + " hangs on no node");
        const char* pszColour = nullptr;
        if (XFAILED(Script::AsText(pPart, "Colour", &pszColour)) || !pszColour || !m_Colours.count(pszColour))
            return Fail(strModel, "a " + strKind + " has no colour of the colour list");
        // The name is known to be in the list by now; the index operator would otherwise add an
        // unknown one as plain white.
        Material m = m_Colours[pszColour];
        // A part made for the electrocuted build alone already has the colours it should show
        // there, so it is left as the source has it.
        if (m_Options.bElectrocuted && strOnly != "Electrocuted")
            m = Electrocuted(m);
        int32_t nSegments = 16, nRings = 10;
        Script::ToNumber(pPart, "?Segments", &nSegments);
        Script::ToNumber(pPart, "?Rings", &nRings);
        // Checked for all the solids, before the counts are used as divisors and cast to unsigned.
        // Fewer than 3 segments would enclose nothing, and the upper limits bound the size of a
        // single solid.
        if (nSegments < 3 || nSegments > 96 || nRings < 3 || nRings > 64)
            return Fail(strModel, "a " + strKind + " has too few or too many segments");
        Solid solid;
        std::vector<double> numbers;
        if (strKind == "Round")
        {
            XVector3f size = {0, 0, 0};
            float fPower = 2;
            Script::ToNumber(pPart, "?Power", &fPower);
            // The comparisons are written as "not in range" so that a value that is not a number
            // is refused as well.
            if (XFAILED(Script::ToVector(pPart, "Size", &size)) || !(size.x > 0 && size.y > 0 && size.z > 0) ||
                !(fPower >= 1 && fPower <= 20))
                return Fail(strModel, "a Round has no usable size or power");
            solid = MakeRound({size.x / 2, size.y / 2, size.z / 2}, fPower, nSegments, nRings);
        }
        else if (strKind == "Lathe")
        {
            if (!Numbers(pPart, "Profile", &numbers, 4, 2))
                return Fail(strModel, "a Lathe has no profile of r, y pairs");
            solid = MakeLathe(Pairs(numbers), nSegments);
        }
        else if (strKind == "Ring")
        {
            float fRadius = 0, fThickness = 0;
            if (XFAILED(Script::ToNumber(pPart, "Radius", &fRadius)) ||
                XFAILED(Script::ToNumber(pPart, "Thickness", &fThickness)) || !(fRadius > 0 && fThickness > 0))
                return Fail(strModel, "a Ring has no usable radius or thickness");
            // "Rings" serves as the number of sides of the tube here, raised to 6 if it is less.
            // "Thickness" is the whole width of the tube, so MakeRing gets half of it.
            solid = MakeRing(fRadius, fThickness / 2, nSegments, std::max(6, nRings));
        }
        else if (strKind == "Tube")
        {
            std::vector<double> radii;
            float fRadius = 0;
            if (!Numbers(pPart, "Path", &numbers, 6, 3))
                return Fail(strModel, "a Tube has no path of x, y, z points");
            if (pPart->Find("Radii"))
            {
                // The minimum and the comparison together ask for exactly one radius a point.
                // Unlike the single "Radius", these may be 0, which lets a tube run out to a
                // point.
                if (!Numbers(pPart, "Radii", &radii, numbers.size() / 3, 1) || radii.size() != numbers.size() / 3)
                    return Fail(strModel, "a Tube's radii are not one a point");
            }
            else if (XSUCCEEDED(Script::ToNumber(pPart, "Radius", &fRadius)) && fRadius > 0)
                radii.assign(numbers.size() / 3, fRadius);
            else
                return Fail(strModel, "a Tube has no radius");
            std::vector<Vec> path;
            for (size_t i = 0; i < numbers.size(); i += 3)
                path.push_back({numbers[i], numbers[i + 1], numbers[i + 2]});
            // Tubes are capped at 12 segments, so the default of 16 does not apply to them.
            solid = MakeTube(path, radii, std::min(nSegments, 12));
        }
        else if (strKind == "Prism")
        {
            float fDepth = 0;
            if (!Numbers(pPart, "Outline", &numbers, 6, 2) || XFAILED(Script::ToNumber(pPart, "Depth", &fDepth)) ||
                !(fDepth > 0))
                return Fail(strModel, "a Prism has no outline of x, y pairs or no depth");
            solid = MakePrism(Pairs(numbers), fDepth);
        }
        else
            return Fail(strModel, "unknown part " + strKind);
        NodeMesh& node = NodeOf(strNode);
        const Placement placed = Compose(outer, place);
        node.Add(solid, placed, m, bOuterMirror, m_Options);
        // The twin is made from the same solid and placement; the mirroring itself happens in
        // NodeMesh::Add.
        if (bMirror)
            node.Add(solid, placed, m, !bOuterMirror, m_Options);
        if (node.bTooBig)
            return Fail(strModel, "the node " + strNode + " has more than 65535 vertices");
        return true;
    }

    // The inner placement within the outer one. Only moves compose with a
    // turned or scaled outer place exactly; the models use "Use" with moves
    // and mirrors, which is all this needs to keep.
    static Placement Compose(const Placement& outer, const Placement& inner)
    {
        Placement out = inner;
        // The inner origin goes through the whole outer place. With the outer one at (1, 0, 0)
        // turned 90 degrees about z, an inner (2, 0, 0) turns to (0, 2, 0) and ends at (1, 2, 0).
        out.at = outer.Point(inner.at);
        out.turn = inner.turn + outer.turn;
        out.scale = {inner.scale.x * outer.scale.x, inner.scale.y * outer.scale.y, inner.scale.z * outer.scale.z};
        return out;
    }

    // The context and the options are held by reference and must outlive the reader, which is why
    // HasModel and NewModelShapes do not pass it temporaries.
    Context& m_Context;
    const ModelOptions& m_Options;
    std::vector<Datum*> m_Sources;
    std::map<std::string, Material> m_Colours;
    std::vector<NodeMesh> m_Nodes;
};

// Builds the shader one shape draws with. The program names must be those ModelPrograms lists, and
// the uniform names those the shader texts declare, since both are matched by their text. bExtras
// adds the caller's extra floats for nodes that have a shader name of their own.
XPsShaderInstance* NewModelShader(const std::string& strName, const ModelOptions& options, bool bExtras)
{
    XPsShaderInstance* pShader = QorCreateInstance<XPsShaderInstance>();
    pShader->m_strName = strName.c_str();
    XPsShaderPrototype* pPrototype = QorCreateInstance<XPsShaderPrototype>();
    QorMFAppendRef(pPrototype, &XPsShaderPrototype::m_Programs, NewProgramRef("Root.Model.Frag", kPsProgType_Frag));
    QorMFAppendRef(pPrototype, &XPsShaderPrototype::m_Programs, NewProgramRef("Root.Model.Vert", kPsProgType_Vert));
    pShader->SetPrototype(pPrototype);
    QorMFAppendRef(pShader, &XPsShaderInstance::m_Uniforms,
                   NewUniformOf<XUniformWorldViewProjectionMatrix>("xWorldViewProjection"));
    QorMFAppendRef(pShader, &XPsShaderInstance::m_Uniforms, NewUniformOf<XUniformWorldViewMatrix>("xWorldView"));
    XUniformInstance* pTeam = NewUniformOf<XUniformVector4f>("TeamcolourColor");
    static_cast<XUniformVector4f*>(pTeam->GetContents())->SetValue(options.afTeamColour);
    QorMFAppendRef(pShader, &XPsShaderInstance::m_Uniforms, pTeam);
    if (bExtras)
        for (const std::string& strFloat : options.extraFloats)
            QorMFAppendRef(pShader, &XPsShaderInstance::m_Uniforms, NewUniformOf<XUniformFloat>(strFloat.c_str()));
    // Solid and opaque; both faces drawn, since a mirrored grub turns its
    // triangles' winding round.
    SetShaderState<XCullFace>(pShader, [](XCullFace* p) { p->m_eCullMode = kCullModeOff; });
    SetShaderState<XDepthTest>(pShader, [](XDepthTest* p) {
        p->m_bEnable = true;
        p->m_eCompareFunction = kCompareFunctionLessEqual;
    });
    SetShaderState<XZBufferWriteEnable>(pShader, [](XZBufferWriteEnable* p) { p->m_bEnable = true; });
    // One times the new colour plus zero times the old: the model replaces what is behind it,
    // whatever its alpha.
    SetShaderState<XBlendModeGL>(pShader, [](XBlendModeGL* p) {
        p->m_eSourceFactor = kBlendFactorOne;
        p->m_eDestFactor = kBlendFactorZero;
    });
    return pShader;
}

// Copies the data, so the caller's arrays may go once this returns. uBytes is the size of the
// whole array and uCount the number of vertices, not of numbers: 10 positions are 120 bytes and a
// count of 10.
XPsVertexDataSet* NewStream(const char* pszName, PsVertexStreamUsageEnum eUsage, int32_t nDimensions, int32_t nFormat,
                            const void* pData, size_t uBytes, size_t uCount)
{
    XPsVertexDataSet* pSet = QorCreateInstance<XPsVertexDataSet>();
    uint8_t* pBytes = QorMFGetWritableData<uint8_t>(pSet, &XPsVertexDataSet::m_Data, nullptr, static_cast<uint32_t>(uBytes));
    std::memcpy(pBytes, pData, uBytes);
    pSet->m_strPsParameterName = pszName;
    pSet->m_nDimensions = nDimensions;
    pSet->m_nFormat = nFormat;
    pSet->m_nElementCount = static_cast<int32_t>(uCount);
    pSet->m_eUsageType = eUsage;
    return pSet;
}

// Turns a gathered node into a shape with its index set, four vertex streams, bounds and shader.
// The stream names must match the members of VIN in the vertex shader. The node must have points,
// or the bounds would be made from their start values; NewModelShapes passes over empty nodes.
XShape* NewNodeShape(const NodeMesh& node, const std::string& strShader, const ModelOptions& options, bool bExtras)
{
    const size_t uCount = node.positions.size() / 3;
    XPsGeoSet* pGeo = QorCreateInstance<XPsGeoSet>();
    XIndexSet* pIndex = QorCreateInstance<XIndexSet>();
    // This takes a count of 16-bit elements, the memcpy below a count of bytes.
    uint16_t* pi = QorMFGetWritableData<uint16_t>(pIndex, &XIndexSet::m_Index, nullptr,
                                                  static_cast<uint32_t>(node.indices.size()));
    std::memcpy(pi, node.indices.data(), node.indices.size() * sizeof(uint16_t));
    pGeo->m_eType = kPsGeoType_IndexedTriangles;
    pGeo->m_uPrimitiveCount = static_cast<uint32_t>(node.indices.size() / 3);
    pGeo->m_pIndexSet.Set(pIndex);
    constexpr int32_t kFloat = 5126, kByte = 5121;
    QorMFAppendRef(pGeo, &XPsGeoSet::m_VertexData,
                   NewStream("IN.Position", kPsVertexStreamUsage_Position, 3, kFloat, node.positions.data(),
                             node.positions.size() * sizeof(float), uCount));
    QorMFAppendRef(pGeo, &XPsGeoSet::m_VertexData,
                   NewStream("IN.Normal", kPsVertexStreamUsage_Normal, 3, kFloat, node.normals.data(),
                             node.normals.size() * sizeof(float), uCount));
    QorMFAppendRef(pGeo, &XPsGeoSet::m_VertexData,
                   NewStream("IN.Colour", kPsVertexStreamUsage_Colour, 4, kByte, node.colours.data(), node.colours.size(),
                             uCount));
    QorMFAppendRef(pGeo, &XPsGeoSet::m_VertexData,
                   NewStream("IN.Look", kPsVertexStreamUsage_TexCoord0, 2, kFloat, node.looks.data(),
                             node.looks.size() * sizeof(float), uCount));
    // The bound sphere round the box of the points.
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    // The positions lie as x, y, z in turn, so i % 3 is the axis.
    for (size_t i = 0; i < node.positions.size(); ++i)
    {
        lo[i % 3] = std::min(lo[i % 3], node.positions[i]);
        hi[i % 3] = std::max(hi[i % 3], node.positions[i]);
    }
    const float c[3] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
    // The sphere reaches to the farthest point and not to the corner of the box, which is tighter:
    // for a ball of radius 1 it stays 1, where the box's corner is 1.73 away.
    float fRadius = 0;
    for (size_t i = 0; i < node.positions.size(); i += 3)
    {
        const float dx = node.positions[i] - c[0], dy = node.positions[i + 1] - c[1], dz = node.positions[i + 2] - c[2];
        fRadius = std::max(fRadius, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    XPsShape* pShape = QorCreateInstance<XPsShape>();
    pShape->m_strName = (node.strNode + "Model").c_str();
    pShape->m_pGeometry.Set(pGeo);
    pShape->m_pShader.Set(NewModelShader(strShader, options, bExtras));
    // The bound gets 5 percent and 0.01 of slack, so a radius of 2 becomes 2.11 and a very small
    // mesh still has a bound of some size.
    pShape->m_Bounds.Set(c[0], c[1], c[2], fRadius * 1.05f + 0.01f);
    return pShape;
}
} // namespace

// The list is built on the first call and lives to the end of the program, so the reference may be
// kept. The flag is true for the vertex program.
const std::vector<ShaderProgramText>& ModelPrograms()
{
    static const std::vector<ShaderProgramText> s_Programs = {
        {"Root.Model.Vert", true, c_szModelVert},
        {"Root.Model.Frag", false, c_szModelFrag},
    };
    return s_Programs;
}

// Loads and checks all the sources to answer. A model that is not there gives a quiet false, while
// a source that cannot be read gives false after Open has failed.
bool HasModel(Context& context, const std::string& strModel)
{
    ModelOptions options;
    ModelReader reader(context, options);
    return reader.Open() && reader.FindModel(strModel) != nullptr;
}

// An empty result means a failure or a model without triangles. On a failure puTriangles is left
// as it was; otherwise it gets the total over the nodes, mirrored copies included. It may be null.
std::vector<ModelShape> NewModelShapes(Context& context, const std::string& strModel, const ModelOptions& options,
                                       uint32_t* puTriangles)
{
    ModelReader reader(context, options);
    // Starts with no node override, a place that changes nothing, no mirror and depth 0.
    if (!reader.Open() || !reader.AddModel(strModel, "", Placement{}, false, 0))
        return {};
    std::vector<ModelShape> shapes;
    uint32_t uTriangles = 0;
    for (const NodeMesh& node : reader.Nodes())
    {
        if (node.indices.empty())
            continue;
        // A node with an entry in nodeShaders gets that shader name and the extra floats; the
        // others go by the common name without them. Either way each shape gets a shader instance
        // of its own.
        const auto it = options.nodeShaders.find(node.strNode);
        const bool bNamed = it != options.nodeShaders.end();
        shapes.push_back({node.strNode, NewNodeShape(node, bNamed ? it->second : options.strShader, options, bNamed)});
        uTriangles += static_cast<uint32_t>(node.indices.size() / 3);
    }
    if (puTriangles)
        *puTriangles = uTriangles;
    return shapes;
}
} // namespace DataGen

// Bounding volumes, view frusta, rays and planes.
//
// A plane is four floats (a, b, c, d) held in an XVector4f: points p on it
// satisfy a·p.x + b·p.y + c·p.z + d = 0, and (a, b, c) is the unit normal.
#pragma once

#include "xmath/XVector3.h"
#include "xmath/XVector4.h"

#include <cstdint>

struct XMatrix43f;
struct XMatrix4f;
struct XBoundBox;

// A view of elements spaced a fixed number of bytes apart.
struct XStrideView
{
    const uint8_t* pFirst;
    uint32_t uStride;

    void Set(const void* pAddress, uint32_t uStrideBytes)
    {
        pFirst = static_cast<const uint8_t*>(pAddress);
        uStride = uStrideBytes;
    }
    const void* At(uint32_t i) const { return pFirst + static_cast<size_t>(i) * uStride; }
};

// Empty when Radius < 0; the empty sphere written here has Radius -1.
struct XBoundSphere
{
    float x, y, z, Radius;

    void Set(float fx, float fy, float fz, float fRadius)
    {
        x = fx;
        y = fy;
        z = fz;
        Radius = fRadius;
    }
    // Only the radius changes; the centre is left as it was.
    void MakeEmpty() { Radius = -1.0f; }
    bool IsEmpty() const { return Radius < 0.0f; }
    float GetRadius() const { return Radius; }

    // A sphere around n points: the widest axis pair, then grown to take in
    // every point. No points give the empty sphere.
    void FromPoints(const XVector3f* pPoints, uint32_t n);
    // The sphere moved by a matrix; the radius scales by the longest basis
    // row unless that is within 1 % of unit length.
    void Transform(const XMatrix43f& m, XBoundSphere& out) const;
    void TransformByMatrix4f(const XMatrix4f& m, XBoundSphere& out) const;
    // The sphere around both spheres; out may be either of them.
    static XBoundSphere& Merge(XBoundSphere& out, const XBoundSphere& a, const XBoundSphere& b);
    // Empty box: empty sphere (the centre is not written).
    void FromBox(const XBoundBox& box);
};

// Axis-aligned box; empty when max_x < min_x.
struct XBoundBox
{
    float min_x, min_y, min_z;
    float max_x, max_y, max_z;

    bool IsEmpty() const { return max_x < min_x; }
    void MakeEmpty();
    void FromSphere(const XBoundSphere& sphere);

    // Boxes of n points. Every form gives the empty box for n = 0.
    void FromPoints(const XStrideView& points, uint32_t n);
    void FromPoints(const XVector3f* pPoints, uint32_t n);
    // Four floats a point; w is ignored.
    void FromPoints(const XVector4f* pPoints, uint32_t n);
    // 16-bit points scaled per axis: s·scale·2^-15.
    void FromPoints(const XVector3s* pPoints, uint32_t n, const XVector3f& scale);
    // 16-bit points scaled by 2^-k.
    void FromPoints(const XVector3s* pPoints, uint32_t n, uint32_t k);
    // Four 16-bit values a point; the fourth is ignored.
    void FromPoints(const XVector4s* pPoints, uint32_t n, const XVector3f& scale);
    void FromPoints(const XVector4s* pPoints, uint32_t n, uint32_t k);

    // The same, each point transformed by a matrix (p·M) first.
    void FromPointsTransformed(const XVector3f* pPoints, uint32_t n, const XMatrix43f& m);
    void FromPointsTransformed(const XVector4f* pPoints, uint32_t n, const XMatrix43f& m);
    void FromPointsTransformed(const XVector3s* pPoints, uint32_t n, const XVector3f& scale, const XMatrix43f& m);
    void FromPointsTransformed(const XVector3s* pPoints, uint32_t n, uint32_t k, const XMatrix43f& m);
    void FromPointsTransformed(const XVector4s* pPoints, uint32_t n, const XVector3f& scale, const XMatrix43f& m);
    void FromPointsTransformed(const XVector4s* pPoints, uint32_t n, uint32_t k, const XMatrix43f& m);
};

// A view volume: the near rectangle spans x from Left to Right and y from
// Bottom to Top at z = Front; the far one lies at z = Back, the same
// rectangle when Parallel, else the near one scaled by Back/Front.
struct XFrustum
{
    float Left, Right, Top, Bottom, Front, Back;
    bool Parallel;

    // Six planes: near, left, right, top, bottom, far. For Left < Right,
    // Bottom < Top and 0 < Front < Back every normal points inwards.
    void GetPlanes(XVector4f planes[6]) const;
    // |Left + Right| < 0.01 and |Top + Bottom| < 0.01.
    bool IsSymmetric() const;
};

struct XRay
{
    float Pos_x, Pos_y, Pos_z;
    float Dir_x, Dir_y, Dir_z;
    bool Infinite;
};

static_assert(sizeof(XBoundSphere) == 16 && sizeof(XBoundBox) == 24);
static_assert(sizeof(XFrustum) == 28 && sizeof(XRay) == 28);

namespace XMath
{
// Plane through three points; collinear points give the normal (1, 0, 0).
void PlaneFromPoints(XVector4f& plane, const XVector3f& p0, const XVector3f& p1, const XVector3f& p2);
// Scales all four values so that (a, b, c) has unit length.
void PlaneNormalize(XVector4f& plane);
// The shared empty box: minima the largest float, maxima its negation.
const XBoundBox& EmptyBoundBox();
} // namespace XMath

// Rotation quaternions (x, y, z, w), w the scalar part. A rotation by angle t
// about the unit axis a is (a·sin(t/2), cos(t/2)); the matrix of a quaternion
// rotates row vectors, p' = p·M(q). The trigonometry here is the C run
// time's, not the polynomials of XMath.
//
// Operations that produce a quaternion from operands are static and write
// into a destination given first (it may be one of the operands).
#pragma once

#include "xmath/XVector3.h"

struct XMatrix3f;
struct XMatrix4f;

struct XQuat
{
    float x, y, z, w;

    static XQuat& Add(XQuat& out, const XQuat& a, const XQuat& b);
    static XQuat& Sub(XQuat& out, const XQuat& a, const XQuat& b);
    static XQuat& Scale(XQuat& out, const XQuat& a, float s);
    static XQuat& Scale(XQuat& out, float s, const XQuat& a) { return Scale(out, a, s); }
    static XQuat& Negate(XQuat& out, const XQuat& a);
    // (-x, -y, -z, w).
    static XQuat& Conjugate(XQuat& out, const XQuat& a);
    static float Dot(const XQuat& a, const XQuat& b);
    // The Hamilton product a⊗b.
    static XQuat& Multiply(XQuat& out, const XQuat& a, const XQuat& b);
    // Exponential of the vector part (the input's w is ignored).
    static XQuat& Exp(XQuat& out, const XQuat& a);
    static XQuat& Log(XQuat& out, const XQuat& a);
    // Spherical interpolation from a (t = 0) to b (t = 1) along the shorter
    // arc; nearly equal or opposite quaternions give a.
    static XQuat& Slerp(XQuat& out, const XQuat& a, const XQuat& b, float t);
    // Slerp(Slerp(key1, key2, t), Slerp(control1, control2, t), 2t(1 - t)).
    static XQuat& Squad(XQuat& out, const XQuat& key1, const XQuat& key2, const XQuat& control1,
                        const XQuat& control2, float t);
    // The two control quaternions at key k from its neighbours p and n.
    static void SquadControlPoints(XQuat& outFirst, XQuat& outSecond, const XQuat& p, const XQuat& k,
                                   const XQuat& n);

    // qz(a)⊗qy(b)⊗qx(c): rotations about z by a, y by b and x by c.
    void FromEuler(float a, float b, float c);
    // The axis need not be unit length; a zero axis gives the identity.
    void FromAxisAngle(float ax, float ay, float az, float fAngle);
    // Angle 2·acos(w) (w clamped to [-1, 1]) and unit axis; a quaternion
    // without vector part gives angle 0 and axis (1, 0, 0).
    void ToAxisAngle(float& fAngle, XVector3f& axis) const;
    // From the rotation part (upper-left 3x3) of a 4x4 matrix.
    void FromMatrix(const XMatrix4f& m);
    static XQuat& FromMatrix(const XMatrix4f& m, XQuat& out)
    {
        out.FromMatrix(m);
        return out;
    }
    // Rotation rows, fourth column 0 and row 4 (0, 0, 0, 1). A zero
    // quaternion gives the identity.
    void ToMatrix4f(XMatrix4f& out) const;
    void ToMatrix3f(XMatrix3f& out) const;
};

static_assert(sizeof(XQuat) == 16);

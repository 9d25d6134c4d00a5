// The matrix value types: a 3x3 basis, a 4x3 affine transform and a 4x4
// matrix.
//
// Vectors are row vectors: a point p is transformed as p·M, so a product A·B
// applies A first, then B. Matrices are stored row by row; mRC is row R,
// column C. An XMatrix43f holds three basis rows and a translation row (its
// implied fourth column is (0, 0, 0, 1)); its first nine elements have the
// layout of an XMatrix3f, and the basis operations below act the same on both.
//
// Conventions of the operations: those that produce a new matrix from
// operands are static and write into a destination given first (it may be one
// of the operands); those that derive something from one matrix are const
// members with an out argument; the rest change the matrix in place.
#pragma once

#include "xbase/XTypes.h"
#include "xmath/XVector3.h"

struct XMatrix4f;

struct XMatrix3f
{
    float m11, m12, m13;
    float m21, m22, m23;
    float m31, m32, m33;

    void Set(float f11, float f12, float f13, float f21, float f22, float f23, float f31, float f32, float f33);
    void SetIdentity();
    void SetScale(float x, float y, float z);
    void SetScale(const XVector3f& s) { SetScale(s.x, s.y, s.z); }
    // Rotation by an angle about a unit axis (sine and cosine from
    // XMath::SinCos).
    void SetRotation(float x, float y, float z, float fAngle);
    void SetRotation(const XVector3f& axis, float fAngle) { SetRotation(axis.x, axis.y, axis.z, fAngle); }

    static XMatrix3f& Multiply(XMatrix3f& out, const XMatrix3f& a, const XMatrix3f& b);
    void Transpose(XMatrix3f& out) const;

    // Basis times diag(x, y, z): column j scaled by the j-th factor.
    void PostScale(float x, float y, float z);
    // diag(x, y, z) times basis: row i scaled by the i-th factor.
    void PreScale(float x, float y, float z);
    // basis = basis·R(angle), R the row-form rotation about that axis.
    void RotateX(float fAngle);
    void RotateY(float fAngle);
    void RotateZ(float fAngle);
    // basis = R(angle)·basis.
    void PreRotateX(float fAngle);
    void PreRotateY(float fAngle);
    void PreRotateZ(float fAngle);
    // RotateZ by z, then RotateX by x, then RotateY by y.
    void RotateEuler(float x, float y, float z);

    // Inverse into out: adjugate over determinant. A singular or non-finite
    // matrix gives E_FAIL and leaves out unchanged; otherwise S_OK.
    HRESULT Invert(XMatrix3f& out) const;
    float Determinant() const;
    // True unless some element differs from the identity's by more than the
    // tolerance.
    bool IsIdentity(float fTolerance) const;
    // Rows of unit length and pairwise perpendicular, within 1e-5.
    bool IsOrthonormal() const;
    // Angle in [0, pi] and unit axis of a rotation basis.
    void ToAxisAngle(float& fAngle, XVector3f& axis) const;
};

struct XMatrix43f
{
    float m11, m12, m13;
    float m21, m22, m23;
    float m31, m32, m33;
    float m41, m42, m43;

    // Diagonal basis, zero translation.
    void SetScale(float x, float y, float z);
    void SetScale(const XVector3f& s) { SetScale(s.x, s.y, s.z); }
    // Rotation basis (as XMatrix3f::SetRotation), zero translation.
    void SetRotation(float x, float y, float z, float fAngle);
    void SetRotation(const XVector3f& axis, float fAngle) { SetRotation(axis.x, axis.y, axis.z, fAngle); }
    // Identity basis, translation (x, y, z).
    void SetTranslation(float x, float y, float z);
    // The first three columns of each row of a 4x4 matrix.
    void FromMatrix4f(const XMatrix4f& m);

    // out = a·b: basis a.basis·b.basis, translation a.t·b.basis + b.t.
    static XMatrix43f& Multiply(XMatrix43f& out, const XMatrix43f& a, const XMatrix43f& b);
    // out = p·M.
    void TransformPoint(const XVector3f& p, XVector3f& out) const;
    // out = v·basis: a direction, so the translation does not apply.
    void TransformVector(const XVector3f& v, XVector3f& out) const;

    // Basis operations, as on XMatrix3f; the translation is untouched.
    void PreScale(float x, float y, float z);
    void RotateX(float fAngle);
    void RotateY(float fAngle);
    void RotateZ(float fAngle);
    void PreRotateX(float fAngle);
    void PreRotateY(float fAngle);
    void PreRotateZ(float fAngle);
    void RotateEuler(float x, float y, float z);

    // Every element of all four rows, translation included, scaled by
    // (x, y, z) per column.
    void PostScale(float x, float y, float z);
    // translation += (x, y, z).
    void PostTranslate(float x, float y, float z);
    // translation += x·row1 + y·row2 + z·row3.
    void PreTranslate(float x, float y, float z);

    // General affine inverse into out. A singular or non-finite basis gives
    // E_FAIL and leaves out unchanged; otherwise S_OK.
    HRESULT Invert(XMatrix43f& out) const;
    // The same with the destination first: basis inverted (its failure is
    // the result), translation -(t·basis⁻¹).
    static HRESULT InvertAffine(XMatrix43f& out, const XMatrix43f& in) { return in.Invert(out); }
    // Inverse for an orthonormal basis, in place: basis transposed,
    // translation -(t·basisᵀ).
    void InvertRigid();
    void GetInverseRigid(XMatrix43f& out) const;
    bool IsIdentity(float fTolerance) const;
};

struct XMatrix4f
{
    float m11, m12, m13, m14;
    float m21, m22, m23, m24;
    float m31, m32, m33, m34;
    float m41, m42, m43, m44;

    void SetIdentity();
    // diag(x, y, z, 1).
    void SetScale(float x, float y, float z);
    // Identity rows 1 to 3, row 4 = (x, y, z, 1).
    void SetTranslation(float x, float y, float z);
    // Axis-angle rotation in rows 1 to 3 (fourth column 0), row 4 = (0, 0,
    // 0, 1); sine and cosine from the C run time.
    void SetRotation(float x, float y, float z, float fAngle);
    void SetRotation(const XVector3f& axis, float fAngle) { SetRotation(axis.x, axis.y, axis.z, fAngle); }
    // The four rows of a 4x3 matrix with the fourth column (0, 0, 0, 1).
    static void FromMatrix43f(XMatrix4f& out, const XMatrix43f& in)
    {
        out = {in.m11, in.m12, in.m13, 0.0f, in.m21, in.m22, in.m23, 0.0f,
               in.m31, in.m32, in.m33, 0.0f, in.m41, in.m42, in.m43, 1.0f};
    }

    static XMatrix4f& Multiply(XMatrix4f& out, const XMatrix4f& a, const XMatrix4f& b);
    // out = a·b with a taken as 4x4 with fourth column (0, 0, 0, 1).
    static XMatrix4f& MultiplyAffine(XMatrix4f& out, const XMatrix43f& a, const XMatrix4f& b);
    void Transpose(XMatrix4f& out) const;

    // M = M·R(angle), all four rows (C run-time sine and cosine).
    void RotateX(float fAngle);
    void RotateY(float fAngle);
    void RotateZ(float fAngle);
    // M = R(angle)·M.
    void PreRotateX(float fAngle);
    void PreRotateY(float fAngle);
    void PreRotateZ(float fAngle);
    // For all four rows the first three columns scaled by (x, y, z).
    void PostScale(float x, float y, float z);
    // The first three columns of row i (i = 1..3) scaled by the i-th factor.
    void PreScale(float x, float y, float z);
    // For every row: (mi1, mi2, mi3) += mi4·(x, y, z).
    void PostTranslate(float x, float y, float z);
    // (m41, m42, m43) += x·row1 + y·row2 + z·row3 (first three columns).
    void PreTranslate(float x, float y, float z);

    // General inverse into out. |determinant| < 1e-5 gives E_FAIL with the
    // adjugate left in out; a non-finite matrix gives E_FAIL with out
    // unchanged; otherwise S_OK.
    HRESULT Invert(XMatrix4f& out) const;
    // Inverse of an affine matrix (fourth column (0, 0, 0, 1) within 0.001):
    // E_INVALIDARG when it is not affine and E_FAIL when its basis is
    // singular or non-finite, out unchanged in both cases; otherwise S_OK.
    HRESULT InvertAffine(XMatrix4f& out) const;
    // The transposed cofactor matrix.
    void Adjugate(XMatrix4f& out) const;
    float Determinant() const;
    // True unless some element differs from the other's by more than the
    // tolerance.
    bool IsEqual(const XMatrix4f& other, float fTolerance) const;
};

// The twelve elements in storage order, each after a blank, through the text
// stream's float output. With bit 0 of the stream's options set, an HTML
// table instead: one row per matrix row, the cells formatted with the
// stream's width and precision, the row classes alternating a, b.
XTextStream& operator<<(XTextStream& stream, const XMatrix43f& m);

static_assert(sizeof(XMatrix3f) == 36 && sizeof(XMatrix43f) == 48 && sizeof(XMatrix4f) == 64);

// The 3x3 matrix under the name the scene code uses for it.
using XMatrix33f = XMatrix3f;

namespace XMath
{
float Det2(float a, float b, float c, float d);
// Determinant of the 3x3 matrix with columns (a, b, c), (d, e, f), (g, h, l).
float Det3(float a, float b, float c, float d, float e, float f, float g, float h, float l);

// Shared constants, constructed before use.
const XMatrix4f& IdentityMatrix4f();
const XMatrix43f& IdentityMatrix43f();
} // namespace XMath

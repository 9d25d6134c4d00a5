/*
 * Implements the 3x3, 4x3 and 4x4 matrices for row vectors: a point is multiplied from the left,
 * the translation lies in the fourth row, and in a product a·b the effect of a comes first. Post
 * operations therefore act on columns and pre operations on rows. The two smaller classes run
 * their basis work through shared templates and take sines from XMath::SinCos. The 4x4 class
 * mostly works on a float[4][4] view of itself and takes sines from the run-time library, so the
 * same angle can give slightly different elements there. Most operations gather results in locals
 * before writing, which lets the output be one of the inputs.
 */
#include "xmath/XMatrix.h"

#include "xbase/XTextStream.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace
{
// The basis operations work on any matrix whose first three rows are named
// m11 .. m33, so the 3x3 and 4x3 forms share one body.

template <class M>
void SetRotationBasis(M& m, float x, float y, float z, float fAngle)
{
    // SinCos writes the sine first and the cosine second; the argument order matters in every call
    // in this file.
    float s, c;
    XMath::SinCos(fAngle, &s, &c);
    // Axis-angle formula, with k weighting the part along the axis. The axis must have unit
    // length, since it is not normalised here and any other length gives a matrix that is no
    // rotation. For the axis (0, 0, 1) with s = 1 and c = 0, k is 1 and the rows become (0, 1, 0),
    // (-1, 0, 0), (0, 0, 1): a quarter turn takes +x to +y.
    float k = 1.0f - c;
    m.m11 = c + x * x * k;
    m.m12 = x * y * k + z * s;
    m.m13 = x * z * k - y * s;
    m.m21 = x * y * k - z * s;
    m.m22 = c + y * y * k;
    m.m23 = y * z * k + x * s;
    m.m31 = x * z * k + y * s;
    m.m32 = y * z * k - x * s;
    m.m33 = c + z * z * k;
}

// Writes all nine elements, so it also works on a matrix that was never initialised; with (1, 1,
// 1) it serves as the identity. A fourth row or column is left to the caller.
template <class M>
void SetScaleBasis(M& m, float x, float y, float z)
{
    m.m11 = x; m.m12 = 0.0f; m.m13 = 0.0f;
    m.m21 = 0.0f; m.m22 = y; m.m23 = 0.0f;
    m.m31 = 0.0f; m.m32 = 0.0f; m.m33 = z;
}

// out.basis = a.basis·b.basis, computed into locals first so out may alias.
template <class M, class A, class B>
void MultiplyBasis(M& out, const A& a, const B& b)
{
    // Each r is a row of a times a column of b: r12 pairs a's first row with b's second column.
    float r11 = a.m11 * b.m11 + a.m12 * b.m21 + a.m13 * b.m31;
    float r12 = a.m11 * b.m12 + a.m12 * b.m22 + a.m13 * b.m32;
    float r13 = a.m11 * b.m13 + a.m12 * b.m23 + a.m13 * b.m33;
    float r21 = a.m21 * b.m11 + a.m22 * b.m21 + a.m23 * b.m31;
    float r22 = a.m21 * b.m12 + a.m22 * b.m22 + a.m23 * b.m32;
    float r23 = a.m21 * b.m13 + a.m22 * b.m23 + a.m23 * b.m33;
    float r31 = a.m31 * b.m11 + a.m32 * b.m21 + a.m33 * b.m31;
    float r32 = a.m31 * b.m12 + a.m32 * b.m22 + a.m33 * b.m32;
    float r33 = a.m31 * b.m13 + a.m32 * b.m23 + a.m33 * b.m33;
    out.m11 = r11; out.m12 = r12; out.m13 = r13;
    out.m21 = r21; out.m22 = r22; out.m23 = r23;
    out.m31 = r31; out.m32 = r32; out.m33 = r33;
}

// Scaling before the matrix, S·M: each factor multiplies a whole row, so x stretches along the
// matrix's own first axis, wherever that axis points.
template <class M>
void PreScaleBasis(M& m, float x, float y, float z)
{
    m.m11 *= x; m.m12 *= x; m.m13 *= x;
    m.m21 *= y; m.m22 *= y; m.m23 *= y;
    m.m31 *= z; m.m32 *= z; m.m33 *= z;
}

// Scaling after the matrix, M·S: each factor multiplies a column, so the stretch is along the axes
// of the target space.
template <class M>
void PostScaleBasis(M& m, float x, float y, float z)
{
    m.m11 *= x; m.m12 *= y; m.m13 *= z;
    m.m21 *= x; m.m22 *= y; m.m23 *= z;
    m.m31 *= x; m.m32 *= y; m.m33 *= z;
}

// Post-rotations mix two columns of every row: with R the row-form rotation,
// row·R changes only the two columns of the rotation plane.
inline void MixColumns(float& a, float& b, float c, float s)
{
    // Both results are needed before either is stored, because nb still uses the old a. With c = 0
    // and s = 1 the pair (1, 0) becomes (0, 1).
    float na = a * c - b * s;
    float nb = a * s + b * c;
    a = na;
    b = nb;
}

// M·Rx: the x column stays, while y and z turn into each other in all three rows, from y towards z
// for a positive angle.
template <class M>
void RotateXBasis(M& m, float c, float s)
{
    MixColumns(m.m12, m.m13, c, s);
    MixColumns(m.m22, m.m23, c, s);
    MixColumns(m.m32, m.m33, c, s);
}

template <class M>
void RotateYBasis(M& m, float c, float s)
{
    // About y the plane runs from z to x: x' = x·c + z·s, z' = z·c − x·s.
    MixColumns(m.m13, m.m11, c, s);
    MixColumns(m.m23, m.m21, c, s);
    MixColumns(m.m33, m.m31, c, s);
}

// M·Rz, turning the first column towards the second, the same direction SetRotationBasis gives for
// the axis (0, 0, 1).
template <class M>
void RotateZBasis(M& m, float c, float s)
{
    MixColumns(m.m11, m.m12, c, s);
    MixColumns(m.m21, m.m22, c, s);
    MixColumns(m.m31, m.m32, c, s);
}

// Pre-rotations mix two rows: R·M with R's rows (.., c, s) and (.., −s, c).
inline void MixRows(float* pA, float* pB, int n, float c, float s)
{
    // n is 3 for a bare basis and 4 when a 4x4 matrix passes full rows. The two rows must be
    // different ones, as each step reads both old elements before overwriting them. With c = 0 and
    // s = 1, row A takes the old row B and row B takes the old row A negated.
    for (int i = 0; i < n; ++i)
    {
        float na = c * pA[i] + s * pB[i];
        float nb = c * pB[i] - s * pA[i];
        pA[i] = na;
        pB[i] = nb;
    }
}

// Row r (0-based) of the basis: the basis rows are stored contiguously.
template <class M>
float* BasisRow(M& m, int r)
{
    // Steps three floats per row, so r = 2 lands on m31. That fits the 3x3 and 4x3 layouts but not
    // the 4x4 one, whose rows are four floats apart; XMatrix4f passes rows from its own view
    // instead.
    return &m.m11 + 3 * r;
}

// Rx's second and third rows are (0, c, s) and (0, -s, c), so the first row of M is not touched.
template <class M>
void PreRotateXBasis(M& m, float c, float s)
{
    MixRows(BasisRow(m, 1), BasisRow(m, 2), 3, c, s);
}

template <class M>
void PreRotateYBasis(M& m, float c, float s)
{
    // Ry's rows 3 and 1 are (s, 0, c) and (c, 0, −s): row3' = c·row3 + s·row1.
    MixRows(BasisRow(m, 2), BasisRow(m, 0), 3, c, s);
}

// Rz·M mixes the first two rows and leaves the third, the matrix's own z axis, in place.
template <class M>
void PreRotateZBasis(M& m, float c, float s)
{
    MixRows(BasisRow(m, 0), BasisRow(m, 1), 3, c, s);
}

// Forms M·Rz·Rx·Ry: the turn about z acts first, then x, then y, although the arguments come in
// the order x, y, z. Rotations do not commute, so exchanging these steps changes the result.
template <class M>
void RotateEulerBasis(M& m, float x, float y, float z)
{
    float s, c;
    XMath::SinCos(z, &s, &c);
    RotateZBasis(m, c, s);
    XMath::SinCos(x, &s, &c);
    RotateXBasis(m, c, s);
    XMath::SinCos(y, &s, &c);
    RotateYBasis(m, c, s);
}

// Inverse of the 3x3 part by adjugate and determinant. Fails (writing
// nothing) when the determinant is zero or any result is not finite, so a
// degenerate matrix never puts NaN or infinity into the caller's state.
template <class M>
bool InvertBasis(const M& m, float inv[9])
{
    // This cofactor is used twice, in the determinant and as the first element of the inverse.
    float c11 = m.m22 * m.m33 - m.m32 * m.m23;
    float det = m.m11 * c11 - m.m12 * (m.m33 * m.m21 - m.m23 * m.m31) + m.m13 * (m.m32 * m.m21 - m.m22 * m.m31);
    // The test is for exactly zero, with no tolerance, so a nearly singular matrix goes on and is
    // judged by its results. NaN is not equal to zero and is caught by the second test.
    if (det == 0.0f || !std::isfinite(det))
        return false;
    float r = 1.0f / det;
    // The elements are in row order, as StoreBasis expects them. For a diagonal of 2, 4, 5 the
    // determinant is 40, r is 0.025 and the first element is 20 · 0.025 = 0.5.
    float t[9] = {
        c11 * r,
        (m.m13 * m.m32 - m.m12 * m.m33) * r,
        (m.m12 * m.m23 - m.m13 * m.m22) * r,
        (m.m23 * m.m31 - m.m21 * m.m33) * r,
        (m.m11 * m.m33 - m.m13 * m.m31) * r,
        (m.m13 * m.m21 - m.m11 * m.m23) * r,
        (m.m21 * m.m32 - m.m22 * m.m31) * r,
        (m.m12 * m.m31 - m.m11 * m.m32) * r,
        (m.m11 * m.m22 - m.m12 * m.m21) * r,
    };
    // A tiny determinant passes the first test but can make its reciprocal overflow: 1e-40 gives
    // an infinite r, which turns the elements into infinities or NaN. Copying to inv waits until
    // all nine have passed.
    for (float f : t)
        if (!std::isfinite(f))
            return false;
    for (int i = 0; i < 9; ++i)
        inv[i] = t[i];
    return true;
}

template <class M>
void StoreBasis(M& m, const float b[9])
{
    m.m11 = b[0]; m.m12 = b[1]; m.m13 = b[2];
    m.m21 = b[3]; m.m22 = b[4]; m.m23 = b[5];
    m.m31 = b[6]; m.m32 = b[7]; m.m33 = b[8];
}

// The bound is inclusive, so a tolerance of 0 asks for exact values. A NaN element fails its
// comparison, and the matrix then does not count as the identity.
template <class M>
bool BasisIsIdentity(const M& m, float tol)
{
    auto near = [tol](float v, float e) { return std::fabs(v - e) <= tol; };
    return near(m.m11, 1.0f) && near(m.m12, 0.0f) && near(m.m13, 0.0f) && near(m.m21, 0.0f) && near(m.m22, 1.0f) &&
           near(m.m23, 0.0f) && near(m.m31, 0.0f) && near(m.m32, 0.0f) && near(m.m33, 1.0f);
}

// t' = -(t·B) for the row vector t and basis B.
template <class M>
void NegatedTransform(const M& b, float tx, float ty, float tz, float& ox, float& oy, float& oz)
{
    // The callers pass a basis that is already inverted. From q = p·B + t follows p = q·B' - t·B'
    // with B' the inverse, so this is the inverse's translation. The outputs may be the fourth row
    // of b itself, since just its basis is read and t arrives by value.
    ox = -(tx * b.m11 + ty * b.m21 + tz * b.m31);
    oy = -(tx * b.m12 + ty * b.m22 + tz * b.m32);
    oz = -(tx * b.m13 + ty * b.m23 + tz * b.m33);
}

// Views the sixteen floats from m11 on as [row][column] with indices from 0, so M[3][0] is m41.
// This relies on the members being stored row by row with no gaps, and a new member among them
// would break the indexed code.
float (&Rows(XMatrix4f& m))[4][4]
{
    return *reinterpret_cast<float(*)[4][4]>(&m.m11);
}

const float (&Rows(const XMatrix4f& m))[4][4]
{
    return *reinterpret_cast<const float(*)[4][4]>(&m.m11);
}
} // namespace

// ---- XMatrix3f --------------------------------------------------------------

void XMatrix3f::Set(float f11, float f12, float f13, float f21, float f22, float f23, float f31, float f32, float f33)
{
    m11 = f11; m12 = f12; m13 = f13;
    m21 = f21; m22 = f22; m23 = f23;
    m31 = f31; m32 = f32; m33 = f33;
}

void XMatrix3f::SetIdentity()
{
    SetScaleBasis(*this, 1.0f, 1.0f, 1.0f);
}

void XMatrix3f::SetScale(float x, float y, float z)
{
    SetScaleBasis(*this, x, y, z);
}

void XMatrix3f::SetRotation(float x, float y, float z, float fAngle)
{
    SetRotationBasis(*this, x, y, z, fAngle);
}

// Applies a first and then b; out may be either operand.
XMatrix3f& XMatrix3f::Multiply(XMatrix3f& out, const XMatrix3f& a, const XMatrix3f& b)
{
    MultiplyBasis(out, a, b);
    return out;
}

void XMatrix3f::Transpose(XMatrix3f& out) const
{
    // The copy lets a matrix be transposed into itself; otherwise the first elements stored would
    // replace ones still to be read.
    XMatrix3f t = *this;
    out.Set(t.m11, t.m21, t.m31, t.m12, t.m22, t.m32, t.m13, t.m23, t.m33);
}

void XMatrix3f::PostScale(float x, float y, float z) { PostScaleBasis(*this, x, y, z); }
void XMatrix3f::PreScale(float x, float y, float z) { PreScaleBasis(*this, x, y, z); }

// The post-rotations turn the matrix's result about the fixed axes; the pre-rotations below turn
// the input before the matrix acts on it.
void XMatrix3f::RotateX(float fAngle) { float s, c; XMath::SinCos(fAngle, &s, &c); RotateXBasis(*this, c, s); }
void XMatrix3f::RotateY(float fAngle) { float s, c; XMath::SinCos(fAngle, &s, &c); RotateYBasis(*this, c, s); }
void XMatrix3f::RotateZ(float fAngle) { float s, c; XMath::SinCos(fAngle, &s, &c); RotateZBasis(*this, c, s); }
void XMatrix3f::PreRotateX(float fAngle) { float s, c; XMath::SinCos(fAngle, &s, &c); PreRotateXBasis(*this, c, s); }
void XMatrix3f::PreRotateY(float fAngle) { float s, c; XMath::SinCos(fAngle, &s, &c); PreRotateYBasis(*this, c, s); }
void XMatrix3f::PreRotateZ(float fAngle) { float s, c; XMath::SinCos(fAngle, &s, &c); PreRotateZBasis(*this, c, s); }
void XMatrix3f::RotateEuler(float x, float y, float z) { RotateEulerBasis(*this, x, y, z); }

HRESULT XMatrix3f::Invert(XMatrix3f& out) const
{
    float inv[9];
    // The inverse is built in its own array, so out may be this matrix, and on E_FAIL out keeps
    // its old contents.
    if (!InvertBasis(*this, inv))
        return E_FAIL;
    StoreBasis(out, inv);
    return S_OK;
}

float XMatrix3f::Determinant() const
{
    // Expanded down the first column, whereas InvertBasis expands along the first row. The two
    // agree mathematically but can round differently, so this value does not exactly predict
    // whether Invert succeeds.
    return m11 * (m22 * m33 - m32 * m23) + m21 * (m32 * m13 - m33 * m12) + m31 * (m12 * m23 - m13 * m22);
}

bool XMatrix3f::IsIdentity(float fTolerance) const
{
    return BasisIsIdentity(*this, fTolerance);
}

bool XMatrix3f::IsOrthonormal() const
{
    using XMath::IsNearlyEqual;
    using XMath::IsNearlyZero;
    // Squared lengths are compared with 1, which saves the roots, and the three row pairs must be
    // perpendicular. Handedness is not tested: a mirror such as the diagonal (1, 1, -1) passes as
    // well.
    return IsNearlyEqual(m11 * m11 + m12 * m12 + m13 * m13, 1.0f) &&
           IsNearlyEqual(m21 * m21 + m22 * m22 + m23 * m23, 1.0f) &&
           IsNearlyEqual(m31 * m31 + m32 * m32 + m33 * m33, 1.0f) &&
           IsNearlyZero(m11 * m21 + m12 * m22 + m13 * m23) && IsNearlyZero(m11 * m31 + m12 * m32 + m13 * m33) &&
           IsNearlyZero(m21 * m31 + m22 * m32 + m23 * m33);
}

void XMatrix3f::ToAxisAngle(float& fAngle, XVector3f& axis) const
{
    // The trace of a rotation is 1 + 2·cos(angle). A quarter turn about z has trace 1, which gives
    // c = 0 and an angle of pi/2. Rounding can push c just outside [-1, 1], where acos would
    // return NaN, so both ends are handled first.
    float c = ((m11 + m22 + m33) - 1.0f) * 0.5f;
    if (c <= -1.0f)
        fAngle = 3.1415927f;
    else if (c >= 1.0f)
        fAngle = 0.0f;
    else
        fAngle = std::acos(c);

    // The differences of mirrored elements are 2·sin(angle) times the axis. A quarter turn about z
    // gives (0, 0, 2), which scales to (0, 0, 1).
    axis = {m23 - m32, m31 - m13, m12 - m21};
    float fLength = axis.Length();
    if (fLength > 1e-6f)
    {
        XVector3f::Scale(axis, axis, 1.0f / fLength);
        return;
    }
    // A vanishing vector means an angle near 0 or near pi, and the angle found above tells which.
    // Near 0 nothing turns, so any axis would do and +x is returned.
    if (fAngle <= 1.0f)
    {
        axis = {1.0f, 0.0f, 0.0f};
        return;
    }

    // Near pi the antisymmetric part vanishes; the axis comes from the
    // diagonal, up to the signs of its components, which are found by testing
    // which candidate the matrix leaves in place. Rounding can take a
    // diagonal element just below -1, where the root would be NaN.
    auto root = [](float d) { return std::sqrt(std::fmax((d + 1.0f) * 0.5f, 0.0f)); };
    // At a half turn m11 is 2·x² - 1, so x is the root of (m11 + 1) / 2, and likewise for y and z.
    // A half turn about z has the diagonal (-1, -1, 1) and gives (0, 0, 1).
    float x = root(m11), y = root(m22), z = root(m33);
    // An axis and its negative describe the same half turn, so x can stay positive and four sign
    // choices remain: these three and the one returned after the loop.
    const XVector3f candidates[3] = {{x, y, z}, {x, -y, z}, {x, -y, -z}};
    for (const XVector3f& v : candidates)
    {
        // The true axis is left where it is by the rotation, so e, the movement of the candidate,
        // is close to zero for it. The limit applies to the squared length, which means a movement
        // below about 0.001.
        XVector3f e = {m11 * v.x + m12 * v.y + m13 * v.z - v.x, m21 * v.x + m22 * v.y + m23 * v.z - v.y,
                       m31 * v.x + m32 * v.y + m33 * v.z - v.z};
        if (XVector3f::Dot(e, e) < 1e-6f)
        {
            axis = v;
            return;
        }
    }
    // The last sign choice is taken without a test, so the caller gets an axis even when rounding
    // made the other three miss the limit.
    axis = {x, y, -z};
}

// ---- XMatrix43f -------------------------------------------------------------

void XMatrix43f::SetScale(float x, float y, float z)
{
    SetScaleBasis(*this, x, y, z);
    // The shared basis helper does not know the translation row, so it is cleared here.
    m41 = m42 = m43 = 0.0f;
}

void XMatrix43f::SetRotation(float x, float y, float z, float fAngle)
{
    SetRotationBasis(*this, x, y, z, fAngle);
    m41 = m42 = m43 = 0.0f;
}

void XMatrix43f::SetTranslation(float x, float y, float z)
{
    SetScaleBasis(*this, 1.0f, 1.0f, 1.0f);
    m41 = x;
    m42 = y;
    m43 = z;
}

void XMatrix43f::FromMatrix4f(const XMatrix4f& m)
{
    // The fourth column is dropped, which loses nothing when it is (0, 0, 0, 1); a projection does
    // not survive the conversion.
    m11 = m.m11; m12 = m.m12; m13 = m.m13;
    m21 = m.m21; m22 = m.m22; m23 = m.m23;
    m31 = m.m31; m32 = m.m32; m33 = m.m33;
    m41 = m.m41; m42 = m.m42; m43 = m.m43;
}

XMatrix43f& XMatrix43f::Multiply(XMatrix43f& out, const XMatrix43f& a, const XMatrix43f& b)
{
    // The translation has to be worked out before MultiplyBasis, which overwrites b's basis when
    // out is b. It is a's translation carried through b, plus b's own: (1, 0, 0) through a scale
    // of 2 with translation (0, 0, 5) gives (2, 0, 5).
    float tx = a.m41 * b.m11 + a.m42 * b.m21 + a.m43 * b.m31 + b.m41;
    float ty = a.m41 * b.m12 + a.m42 * b.m22 + a.m43 * b.m32 + b.m42;
    float tz = a.m41 * b.m13 + a.m42 * b.m23 + a.m43 * b.m33 + b.m43;
    MultiplyBasis(out, a, b);
    out.m41 = tx;
    out.m42 = ty;
    out.m43 = tz;
    return out;
}

void XMatrix43f::TransformPoint(const XVector3f& p, XVector3f& out) const
{
    // The point counts as having a fourth component of 1, which is why the translation is added in
    // full. The locals allow out to be p.
    float x = p.x * m11 + p.y * m21 + p.z * m31 + m41;
    float y = p.x * m12 + p.y * m22 + p.z * m32 + m42;
    float z = p.x * m13 + p.y * m23 + p.z * m33 + m43;
    out = {x, y, z};
}

// For directions: the translation is left out, and the length changes with any scale in the basis.
void XMatrix43f::TransformVector(const XVector3f& v, XVector3f& out) const
{
    float x = v.x * m11 + v.y * m21 + v.z * m31;
    float y = v.x * m12 + v.y * m22 + v.z * m32;
    float z = v.x * m13 + v.y * m23 + v.z * m33;
    out = {x, y, z};
}

// Scaling before the matrix leaves the translation row as it is, because the origin is not moved
// by a scale.
void XMatrix43f::PreScale(float x, float y, float z) { PreScaleBasis(*this, x, y, z); }
// These three turn the basis rows alone and leave m41 to m43 unchanged, unlike the XMatrix4f
// versions, which mix the columns of all four rows.
void XMatrix43f::RotateX(float fAngle) { float s, c; XMath::SinCos(fAngle, &s, &c); RotateXBasis(*this, c, s); }
void XMatrix43f::RotateY(float fAngle) { float s, c; XMath::SinCos(fAngle, &s, &c); RotateYBasis(*this, c, s); }
void XMatrix43f::RotateZ(float fAngle) { float s, c; XMath::SinCos(fAngle, &s, &c); RotateZBasis(*this, c, s); }
void XMatrix43f::PreRotateX(float fAngle) { float s, c; XMath::SinCos(fAngle, &s, &c); PreRotateXBasis(*this, c, s); }
void XMatrix43f::PreRotateY(float fAngle) { float s, c; XMath::SinCos(fAngle, &s, &c); PreRotateYBasis(*this, c, s); }
void XMatrix43f::PreRotateZ(float fAngle) { float s, c; XMath::SinCos(fAngle, &s, &c); PreRotateZBasis(*this, c, s); }
void XMatrix43f::RotateEuler(float x, float y, float z) { RotateEulerBasis(*this, x, y, z); }

void XMatrix43f::PostScale(float x, float y, float z)
{
    PostScaleBasis(*this, x, y, z);
    // The scale acts after the translation and so stretches it too.
    m41 *= x;
    m42 *= y;
    m43 *= z;
}

void XMatrix43f::PostTranslate(float x, float y, float z)
{
    m41 += x;
    m42 += y;
    m43 += z;
}

void XMatrix43f::PreTranslate(float x, float y, float z)
{
    // The offset is given in the space before the matrix and must pass through the basis first.
    // With a basis scale of 2, (1, 0, 0) adds 2 to m41 here, while PostTranslate adds 1.
    m41 += x * m11 + y * m21 + z * m31;
    m42 += x * m12 + y * m22 + z * m32;
    m43 += x * m13 + y * m23 + z * m33;
}

HRESULT XMatrix43f::Invert(XMatrix43f& out) const
{
    float inv[9];
    if (!InvertBasis(*this, inv))
        return E_FAIL;
    float tx = m41, ty = m42, tz = m43;
    // The inverted basis has to be in out before the next call, which multiplies the old
    // translation by it.
    StoreBasis(out, inv);
    NegatedTransform(out, tx, ty, tz, out.m41, out.m42, out.m43);
    return S_OK;
}

void XMatrix43f::InvertRigid()
{
    // The three swaps transpose the basis, which equals its inverse just for a pure rotation or
    // reflection. With a scale of 2 the element would stay 2 instead of becoming 0.5; Invert
    // handles such matrices. The translation below then uses the transposed basis, so the swaps
    // come first.
    std::swap(m12, m21);
    std::swap(m23, m32);
    std::swap(m13, m31);
    float tx = m41, ty = m42, tz = m43;
    NegatedTransform(*this, tx, ty, tz, m41, m42, m43);
}

void XMatrix43f::GetInverseRigid(XMatrix43f& out) const
{
    // Works on a copy, so out may be this matrix. The basis must be orthonormal, as for
    // InvertRigid.
    XMatrix43f t = *this;
    t.InvertRigid();
    out = t;
}

bool XMatrix43f::IsIdentity(float fTolerance) const
{
    return BasisIsIdentity(*this, fTolerance) && XVector3f{m41, m42, m43}.IsEqual({0.0f, 0.0f, 0.0f}, fTolerance);
}

// ---- XMatrix4f --------------------------------------------------------------

void XMatrix4f::SetIdentity()
{
    SetScale(1.0f, 1.0f, 1.0f);
}

void XMatrix4f::SetScale(float x, float y, float z)
{
    *this = {x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1};
}

void XMatrix4f::SetTranslation(float x, float y, float z)
{
    *this = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

void XMatrix4f::SetRotation(float x, float y, float z, float fAngle)
{
    // The formula is that of SetRotationBasis and again needs a unit axis.
    float s = std::sin(fAngle);
    float c = std::cos(fAngle);
    float k = 1.0f - c;
    *this = {c + x * x * k, x * y * k + z * s, x * z * k - y * s, 0.0f,
             x * y * k - z * s, c + y * y * k, y * z * k + x * s, 0.0f,
             x * z * k + y * s, y * z * k - x * s, c + z * z * k, 0.0f,
             0.0f, 0.0f, 0.0f, 1.0f};
}

namespace
{
// Four floats a row: each lane of a result row is summed in the order the
// scalar form sums it (a[i][0] b[0][j], then + a[i][1] b[1][j], ...), so
// both give the same bits.
typedef float XRow4 __attribute__((vector_size(16)));

inline XRow4 LoadRow(const float* p)
{
    // Copying the bytes avoids any demand that p be aligned to 16 bytes, which a direct load
    // through an XRow4 pointer would make.
    XRow4 r;
    std::memcpy(&r, p, sizeof r);
    return r;
}
} // namespace

XMatrix4f& XMatrix4f::Multiply(XMatrix4f& out, const XMatrix4f& a, const XMatrix4f& b)
{
    const float* pA = &a.m11;
    // All of b is loaded before anything is written, and the result rows collect in r, so out may
    // be a or b.
    const XRow4 b0 = LoadRow(&b.m11), b1 = LoadRow(&b.m21), b2 = LoadRow(&b.m31), b3 = LoadRow(&b.m41);
    XRow4 r[4];
    for (int i = 0; i < 4; ++i)
    {
        const float* p = pA + 4 * i;
        // Each scalar is spread over four lanes, so row i of the product is the sum of b's rows
        // weighted by row i of a.
        r[i] = p[0] * b0 + p[1] * b1 + p[2] * b2 + p[3] * b3;
    }
    std::memcpy(&out.m11, r, sizeof r);
    return out;
}

XMatrix4f& XMatrix4f::MultiplyAffine(XMatrix4f& out, const XMatrix43f& a, const XMatrix4f& b)
{
    const XRow4 b0 = LoadRow(&b.m11), b1 = LoadRow(&b.m21), b2 = LoadRow(&b.m31), b3 = LoadRow(&b.m41);
    XRow4 r[4];
    // The missing fourth column of a stands for (0, 0, 0, 1): the three basis rows take nothing
    // from b3, and the translation row takes it once.
    r[0] = a.m11 * b0 + a.m12 * b1 + a.m13 * b2;
    r[1] = a.m21 * b0 + a.m22 * b1 + a.m23 * b2;
    r[2] = a.m31 * b0 + a.m32 * b1 + a.m33 * b2;
    r[3] = a.m41 * b0 + a.m42 * b1 + a.m43 * b2 + b3;
    std::memcpy(&out.m11, r, sizeof r);
    return out;
}

void XMatrix4f::Transpose(XMatrix4f& out) const
{
    XMatrix4f t = *this;
    const auto& T = Rows(t);
    auto& O = Rows(out);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            O[i][j] = T[j][i];
}

void XMatrix4f::RotateX(float fAngle)
{
    // The translation row is among the four rows mixed, so the matrix's position swings about the
    // x axis along with its basis.
    float s = std::sin(fAngle), c = std::cos(fAngle);
    auto& M = Rows(*this);
    for (auto& row : M)
        MixColumns(row[1], row[2], c, s);
}

void XMatrix4f::RotateY(float fAngle)
{
    float s = std::sin(fAngle), c = std::cos(fAngle);
    auto& M = Rows(*this);
    for (auto& row : M)
        MixColumns(row[2], row[0], c, s);
}

void XMatrix4f::RotateZ(float fAngle)
{
    float s = std::sin(fAngle), c = std::cos(fAngle);
    auto& M = Rows(*this);
    for (auto& row : M)
        MixColumns(row[0], row[1], c, s);
}

void XMatrix4f::PreRotateX(float fAngle)
{
    auto& M = Rows(*this);
    // Whole rows of four are mixed, which keeps the fourth column right for projections as well.
    MixRows(M[1], M[2], 4, std::cos(fAngle), std::sin(fAngle));
}

void XMatrix4f::PreRotateY(float fAngle)
{
    auto& M = Rows(*this);
    MixRows(M[2], M[0], 4, std::cos(fAngle), std::sin(fAngle));
}

void XMatrix4f::PreRotateZ(float fAngle)
{
    auto& M = Rows(*this);
    MixRows(M[0], M[1], 4, std::cos(fAngle), std::sin(fAngle));
}

void XMatrix4f::PostScale(float x, float y, float z)
{
    for (auto& row : Rows(*this))
    {
        row[0] *= x;
        row[1] *= y;
        row[2] *= z;
    }
}

// The fourth column is not scaled. In an affine matrix its first three elements are zero, so the
// result there is the full product S·M.
void XMatrix4f::PreScale(float x, float y, float z)
{
    auto& M = Rows(*this);
    const float f[3] = {x, y, z};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            M[i][j] *= f[i];
}

void XMatrix4f::PostTranslate(float x, float y, float z)
{
    for (auto& row : Rows(*this))
    {
        // Each row gains the offset times its fourth element: in an affine matrix the basis rows
        // have 0 there and stay put, and the translation row has 1 and moves by the offset. A
        // projection's rows are weighted the same way.
        row[0] += row[3] * x;
        row[1] += row[3] * y;
        row[2] += row[3] * z;
    }
}

// Carries the offset through the basis as the 4x3 form does; m44 is not updated, which makes no
// difference when the first three rows end in 0.
void XMatrix4f::PreTranslate(float x, float y, float z)
{
    m41 += x * m11 + y * m21 + z * m31;
    m42 += x * m12 + y * m22 + z * m32;
    m43 += x * m13 + y * m23 + z * m33;
}

namespace
{
// Minor of element (r, c): the determinant of the 3x3 left when row r and
// column c are removed, its columns taken top to bottom.
float Minor(const float (&M)[4][4], int r, int c)
{
    // Lists the three indices that remain: with r = 1, rows is {0, 2, 3}. The loops run to 4 and
    // skip one, so exactly three are stored.
    int rows[3], cols[3];
    for (int i = 0, n = 0; i < 4; ++i)
        if (i != r) rows[n++] = i;
    for (int j = 0, n = 0; j < 4; ++j)
        if (j != c) cols[n++] = j;
    return XMath::Det3(M[rows[0]][cols[0]], M[rows[1]][cols[0]], M[rows[2]][cols[0]],
                       M[rows[0]][cols[1]], M[rows[1]][cols[1]], M[rows[2]][cols[1]],
                       M[rows[0]][cols[2]], M[rows[1]][cols[2]], M[rows[2]][cols[2]]);
}

bool AllFinite(const XMatrix4f& m)
{
    for (const auto& row : Rows(m))
        for (float f : row)
            if (!std::isfinite(f))
                return false;
    return true;
}
} // namespace

void XMatrix4f::Adjugate(XMatrix4f& out) const
{
    const auto& M = Rows(*this);
    float r[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            // Row and column are exchanged on purpose: the adjugate is the transpose of the
            // cofactor matrix. The sign alternates like a chessboard, so r[0][1] is minus the
            // minor of row 1, column 0. Results wait in r so that out may be this matrix.
            float minor = Minor(M, j, i);
            r[i][j] = ((i + j) & 1) ? -minor : minor;
        }
    auto& O = Rows(out);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            O[i][j] = r[i][j];
}

float XMatrix4f::Determinant() const
{
    const auto& M = Rows(*this);
    return m11 * Minor(M, 0, 0) - m12 * Minor(M, 0, 1) + m13 * Minor(M, 0, 2) - m14 * Minor(M, 0, 3);
}

HRESULT XMatrix4f::Invert(XMatrix4f& out) const
{
    // Infinite or NaN input is refused before out is touched.
    if (!AllFinite(*this))
        return E_FAIL;
    // The determinant must be taken before the adjugate is stored, because out may be this matrix.
    // From the next line on out holds the adjugate, and it still does if a later test returns
    // E_FAIL.
    float det = Determinant();
    Adjugate(out);
    // Written as a negated comparison so that a NaN determinant fails too. The limit is absolute
    // and depends on scale: a uniform scale of 0.01 has the determinant 1e-6 and is refused here,
    // although InvertAffine accepts it.
    if (!(std::fabs(det) >= 0.00001f))
        return E_FAIL;
    XMatrix4f r;
    const auto& O = Rows(out);
    auto& R = Rows(r);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            R[i][j] = O[i][j] / det;
    // Dividing a huge adjugate by a small determinant can still overflow.
    if (!AllFinite(r))
        return E_FAIL;
    out = r;
    return S_OK;
}

HRESULT XMatrix4f::InvertAffine(XMatrix4f& out) const
{
    // The fourth column must be (0, 0, 0, 1) to within 0.001, since the shorter method ignores it.
    if (std::fabs(m44 - 1.0f) > 0.001f || std::fabs(m14) > 0.001f || std::fabs(m24) > 0.001f ||
        std::fabs(m34) > 0.001f)
        return E_INVALIDARG;
    float inv[9];
    if (!InvertBasis(*this, inv))
        return E_FAIL;
    float tx = m41, ty = m42, tz = m43;
    StoreBasis(out, inv);
    // The column is written exactly, so small deviations let through above are not carried into
    // the inverse.
    out.m14 = out.m24 = out.m34 = 0.0f;
    out.m44 = 1.0f;
    NegatedTransform(out, tx, ty, tz, out.m41, out.m42, out.m43);
    return S_OK;
}

// Compares element by element with an inclusive bound. The negated test makes a NaN on either side
// count as unequal, even against itself.
bool XMatrix4f::IsEqual(const XMatrix4f& other, float fTolerance) const
{
    const auto& A = Rows(*this);
    const auto& B = Rows(other);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!(std::fabs(A[i][j] - B[i][j]) <= fTolerance))
                return false;
    return true;
}

namespace XMath
{
float Det2(float a, float b, float c, float d)
{
    return a * d - b * c;
}

float Det3(float a, float b, float c, float d, float e, float f, float g, float h, float l)
{
    // The arguments run down the columns: (a, b, c) is the first one, (d, e, f) the second, (g, h,
    // l) the third. Minor relies on this order. The diagonal 2, 3, 4 comes in as a, e and l and
    // gives 24.
    return a * (e * l - f * h) - d * (l * b - h * c) + g * (f * b - e * c);
}

const XMatrix4f& IdentityMatrix4f()
{
    // A local static is built on the first call, so the reference is usable even from the
    // initialisers of other static objects. All callers share the one object.
    static const XMatrix4f s_Identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    return s_Identity;
}

const XMatrix43f& IdentityMatrix43f()
{
    static const XMatrix43f s_Identity = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    return s_Identity;
}
} // namespace XMath

XTextStream& operator<<(XTextStream& stream, const XMatrix43f& m)
{
    const float aElements[12] = {m.m11, m.m12, m.m13, m.m21, m.m22, m.m23,
                                 m.m31, m.m32, m.m33, m.m41, m.m42, m.m43};
    // Bit 0 of the stream's options selects the form: clear gives plain text with a space before
    // each of the twelve numbers, the first included; set gives an HTML table with one matrix row
    // per table row.
    if ((stream.GetOptions() & 1u) == 0)
    {
        for (int i = 0; i < 12; ++i)
        {
            stream.WriteRaw(" ", 1);
            stream << aElements[i];
        }
        return stream;
    }
    // Markup goes out as it is: escaping it would show the tags as text.
    stream.WriteRaw("<TABLE CLASS='instancelist' CELLPADDING=3 CELLSPACING=1>\n");
    for (int i = 0; i < 4; ++i) stream.WriteRaw("<COLGROUP align=right>");
    for (int nRow = 0; nRow < 4; ++nRow)
    {
        // Rows alternate between two style classes, starting with the a form for the first row.
        stream.WriteRaw((nRow & 1) ? "<TR class=instancelist_b>" : "<TR class=instancelist_a>");
        for (int nColumn = 0; nColumn < 3; ++nColumn)
        {
            stream.WriteRaw("<TD>");
            // The flat array is indexed by row and column: row 3, column 1 is element 10, m42. The
            // number goes through the stream's own operator, so it is formatted as in the plain
            // form.
            stream << aElements[nRow * 3 + nColumn];
            stream.WriteRaw("</TD>");
        }
        stream.WriteRaw("</TR>");
    }
    stream.WriteRaw("</TABLE>\n");
    return stream;
}

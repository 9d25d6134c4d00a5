// The GUI's 2-D geometry: the transform with which a list places a child
// (a 2x2 rotation part, a translation and a depth), and the vectors and
// rectangles of item layout. Sizes are carried by items, never by scale in
// transforms: a composition whose m00 leaves [-1, 1] is reported.
#pragma once

#include <cstdint>

#include "xbase/XDebug.h"

namespace Gui
{
struct Vector2
{
    float x = 0.0f;
    float y = 0.0f;

    Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
    Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
    Vector2 operator*(const Vector2& o) const { return {x * o.x, y * o.y}; }
    Vector2 operator/(const Vector2& o) const { return {x / o.x, y / o.y}; }
    bool operator==(const Vector2& o) const { return x == o.x && y == o.y; }
    static Vector2 Min(const Vector2& a, const Vector2& b);
    static Vector2 Max(const Vector2& a, const Vector2& b);
};

// {x0, y0, x1, y1}: x0 <= x < x1, y0 <= y < y1.
struct Rect
{
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;

    static Rect FromCorners(const Vector2& a, const Vector2& b);
    // A layout record's x0, y0, width, height.
    static Rect FromRecord(float x0, float y0, float fWidth, float fHeight);
    float Width() const { return x1 - x0; }
    float Height() const { return y1 - y0; }
    Vector2 Centre() const { return {(x0 + x1) * 0.5f, (y0 + y1) * 0.5f}; }
    void Translate(const Vector2& d);
    // d on every side; an axis that would turn inside out collapses to its
    // centre.
    void Inset(float d);
    // Keeps the size.
    void MoveTo(const Vector2& corner);
    void SetSize(const Vector2& size);
    bool IsValid() const { return x1 >= x0 && y1 >= y0; }
    bool Contains(const Vector2& p) const { return x0 <= p.x && p.x < x1 && y0 <= p.y && p.y < y1; }
    // The common part into pOut; true when it is not empty.
    bool Intersect(const Rect& other, Rect* pOut) const;
};

struct Transform
{
    // [0] = m00, m01; [1] = m10, m11; [2] = tx, ty. A point (x, y) maps to
    // (m00 x + m01 y + tx, m10 x + m11 y + ty).
    float m_Data[3][2] = {{1.0f, 0.0f}, {0.0f, 1.0f}, {0.0f, 0.0f}};
    float m_fZ = 0.0f;

    static Transform Identity() { return {}; }
    static Transform Scale(float sx, float sy);
    // The rotation part for degrees; the translation is kept.
    void SetRotation(float fDegrees);
    void SetTranslation(const Vector2& t);
    Vector2 GetTranslation() const { return {m_Data[2][0], m_Data[2][1]}; }
    Vector2 Apply(const Vector2& p) const;
    // Parent x child: the child's place in the parent's frame; depth 0.
    static Transform Compose(const Transform& parent, const Transform& child);
    Transform Inverse() const;
    Vector2 RowLengths() const;
    void DivideRows(const Vector2& size);
    void MultiplyRows(const Vector2& size);
    float GetRotationDegrees() const;
    // Takes a to (0, 0), b to (1, 0) and c to (0, 1): a point's image is
    // its barycentric (u, v).
    static Transform FromTriangle(const Vector2& a, const Vector2& b, const Vector2& c);
    // A layout file's child record: x, y and a rotation in degrees.
    static Transform FromChildRecord(float x, float y, float fDegrees);
};

// Inline: every layout composes each child's place, many times a frame.
inline Vector2 Transform::Apply(const Vector2& p) const
{
    return {m_Data[0][0] * p.x + m_Data[0][1] * p.y + m_Data[2][0],
            m_Data[1][0] * p.x + m_Data[1][1] * p.y + m_Data[2][1]};
}

inline Transform Transform::Compose(const Transform& P, const Transform& C)
{
    Transform Result;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            Result.m_Data[i][j] = P.m_Data[i][0] * C.m_Data[0][j] + P.m_Data[i][1] * C.m_Data[1][j];
    const Vector2 t = P.Apply(C.GetTranslation());
    Result.m_Data[2][0] = t.x;
    Result.m_Data[2][1] = t.y;
    QOR_CHECK((-1.000001f <= Result.m_Data[0][0]) && (+1.000001f >= Result.m_Data[0][0]),
              "(-1.000001f <= Result.m_Data[0][0]) && (+1.000001f >= Result.m_Data[0][0])");
    return Result;
}
} // namespace Gui

/*
 * Computes rectangle edits and the building, inverting and row scaling of 2-D transforms. Row
 * scaling counts tx with row 0 and ty with row 1, and FromTriangle rests on Inverse.
 */
#include "grubs/Gui/GuiTransform.h"

#include <algorithm>
#include <cmath>

#include "xbase/XDebug.h"

namespace Gui
{
namespace
{
constexpr float kPi = 3.1415927f;
} // namespace

Vector2 Vector2::Min(const Vector2& a, const Vector2& b)
{
    return {std::min(a.x, b.x), std::min(a.y, b.y)};
}

Vector2 Vector2::Max(const Vector2& a, const Vector2& b)
{
    return {std::max(a.x, b.x), std::max(a.y, b.y)};
}

Rect Rect::FromCorners(const Vector2& a, const Vector2& b)
{
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

Rect Rect::FromRecord(float x0, float y0, float fWidth, float fHeight)
{
    return {x0, y0, x0 + fWidth, y0 + fHeight};
}

void Rect::Translate(const Vector2& d)
{
    x0 += d.x;
    x1 += d.x;
    y0 += d.y;
    y1 += d.y;
}

void Rect::Inset(float d)
{
    const Vector2 c = Centre();
    x0 += d;
    x1 -= d;
    y0 += d;
    y1 -= d;
    // An axis 0..10 inset by 6 gives 6..4, which becomes 5..5.
    if (x1 < x0)
        x0 = x1 = c.x;
    if (y1 < y0)
        y0 = y1 = c.y;
}

void Rect::MoveTo(const Vector2& corner)
{
    Translate({corner.x - x0, corner.y - y0});
}

void Rect::SetSize(const Vector2& size)
{
    x1 = x0 + size.x;
    y1 = y0 + size.y;
}

bool Rect::Intersect(const Rect& other, Rect* pOut) const
{
    const Rect r{std::max(x0, other.x0), std::max(y0, other.y0), std::min(x1, other.x1), std::min(y1, other.y1)};
    // Written even without an overlap, and then it may be inside out: 0..4 against 6..9 gives
    // 6..4. Rectangles that only touch return false.
    if (pOut)
        *pOut = r;
    return r.x1 > r.x0 && r.y1 > r.y0;
}

Transform Transform::Scale(float sx, float sy)
{
    Transform t;
    t.m_Data[0][0] = sx;
    t.m_Data[1][1] = sy;
    return t;
}

void Transform::SetRotation(float fDegrees)
{
    const float r = fDegrees * kPi / 180.0f;
    const float c = std::cos(r), s = std::sin(r);
    m_Data[0][0] = c;
    m_Data[0][1] = -s;
    m_Data[1][0] = s;
    m_Data[1][1] = c;
}

void Transform::SetTranslation(const Vector2& t)
{
    m_Data[2][0] = t.x;
    m_Data[2][1] = t.y;
}

Transform Transform::Inverse() const
{
    const float a = m_Data[0][0], b = m_Data[0][1], c = m_Data[1][0], d = m_Data[1][1];
    const float det = a * d - b * c;
    // A singular 2x2 part gives k = 0, so the result takes every point to (0, 0) instead of
    // dividing by zero.
    const float k = det != 0.0f ? 1.0f / det : 0.0f;
    Transform r;
    r.m_Data[0][0] = d * k;
    r.m_Data[0][1] = -b * k;
    r.m_Data[1][0] = -c * k;
    r.m_Data[1][1] = a * k;
    r.m_Data[2][0] = 0.0f;
    r.m_Data[2][1] = 0.0f;
    // The translation of r must still be zero here, so that Apply uses its 2x2 part alone. Scale 2
    // with tx 6 inverts to scale 0.5 with tx -3.
    const Vector2 t = r.Apply(GetTranslation());
    r.m_Data[2][0] = -t.x;
    r.m_Data[2][1] = -t.y;
    r.m_fZ = m_fZ;
    return r;
}

Vector2 Transform::RowLengths() const
{
    return {std::sqrt(m_Data[0][0] * m_Data[0][0] + m_Data[0][1] * m_Data[0][1]),
            std::sqrt(m_Data[1][0] * m_Data[1][0] + m_Data[1][1] * m_Data[1][1])};
}

// The same as a scale by 1/size applied after this transform, hence tx and ty too. Neither
// component of size may be zero.
void Transform::DivideRows(const Vector2& size)
{
    m_Data[0][0] /= size.x;
    m_Data[0][1] /= size.x;
    m_Data[2][0] /= size.x;
    m_Data[1][0] /= size.y;
    m_Data[1][1] /= size.y;
    m_Data[2][1] /= size.y;
}

void Transform::MultiplyRows(const Vector2& size)
{
    m_Data[0][0] *= size.x;
    m_Data[0][1] *= size.x;
    m_Data[2][0] *= size.x;
    m_Data[1][0] *= size.y;
    m_Data[1][1] *= size.y;
    m_Data[2][1] *= size.y;
}

float Transform::GetRotationDegrees() const
{
    // The angle comes back within -180..180: a rotation set to 270 reads as about -90.
    return std::atan2(m_Data[1][0], m_Data[0][0]) * 180.0f / kPi;
}

Transform Transform::FromTriangle(const Vector2& a, const Vector2& b, const Vector2& c)
{
    // The transform taking (0,0), (1,0), (0,1) to a, b, c, inverted.
    Transform m;
    // Column 0 is the edge from a to b, column 1 the edge from a to c. Three points on one line
    // leave no inverse, and Inverse then returns its all-zero result.
    m.m_Data[0][0] = b.x - a.x;
    m.m_Data[0][1] = c.x - a.x;
    m.m_Data[1][0] = b.y - a.y;
    m.m_Data[1][1] = c.y - a.y;
    m.SetTranslation(a);
    return m.Inverse();
}

Transform Transform::FromChildRecord(float x, float y, float fDegrees)
{
    Transform t;
    t.SetRotation(fDegrees);
    t.SetTranslation({x, y});
    return t;
}
} // namespace Gui

/*
 * Keeps a camera's position, target, up vector and frustum, and builds the view matrix from the
 * first three when it is asked for. The setters of those three store their values and set
 * m_bDirty; GetViewMatrix rebuilds the cached m_afView while that flag is set, clears it and
 * copies the cache out. The frustum takes no part in the view, so setting it leaves the flag
 * alone.
 */
#include "xs/XCamera.h"

#include <cmath>

#include "xs/XSUnit.h"

namespace
{
void Normalise(float v[3])
{
    float fLength = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    QOR_ASSERT(fLength != 0.0f);
    if (fLength == 0.0f)
        return;
    for (int i = 0; i < 3; ++i)
        v[i] /= fLength;
}

void Cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

float Dot(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
} // namespace

QOR_IMPLEMENT_CLASS(XCamera, XCamera, &CLSID_XCamera, &g_XSUnit)

void XCamera::SetPosition(float x, float y, float z)
{
    m_afPosition[0] = x;
    m_afPosition[1] = y;
    m_afPosition[2] = z;
    m_bDirty = true;
}

void XCamera::SetTarget(float x, float y, float z)
{
    m_afTarget[0] = x;
    m_afTarget[1] = y;
    m_afTarget[2] = z;
    m_bDirty = true;
}

void XCamera::SetUpVector(float x, float y, float z)
{
    m_afUp[0] = x;
    m_afUp[1] = y;
    m_afUp[2] = z;
    m_bDirty = true;
}

void XCamera::SetFrustum(float fLeft, float fRight, float fBottom, float fTop, float fNear, float fFar)
{
    const float af[6] = {fLeft, fRight, fBottom, fTop, fNear, fFar};
    for (int i = 0; i < 6; ++i)
        m_afFrustum[i] = af[i];
}

void XCamera::GetViewMatrix(float afMatrix[16])
{
    if (m_bDirty)
    {
        // Right-handed look-at with row vectors: the camera looks down -z.
        float afBack[3] = {m_afPosition[0] - m_afTarget[0], m_afPosition[1] - m_afTarget[1],
                           m_afPosition[2] - m_afTarget[2]};
        Normalise(afBack);
        float afRight[3];
        // Up cross back gives the right axis, and back cross right then squares the up axis, so
        // m_afUp need not be perpendicular to the line of sight. From (0, 0, 5) towards the origin
        // with up (0, 1, 0), back is (0, 0, 1), right is (1, 0, 0) and the last row starts with 0,
        // 0, -5.
        Cross(m_afUp, afBack, afRight);
        Normalise(afRight);
        float afUp[3];
        Cross(afBack, afRight, afUp);
        const float* apAxes[3] = {afRight, afUp, afBack};
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                m_afView[row * 4 + col] = apAxes[col][row];
        for (int col = 0; col < 3; ++col)
            m_afView[12 + col] = -Dot(apAxes[col], m_afPosition);
        m_afView[3] = m_afView[7] = m_afView[11] = 0.0f;
        m_afView[15] = 1.0f;
        m_bDirty = false;
    }
    for (int i = 0; i < 16; ++i)
        afMatrix[i] = m_afView[i];
}

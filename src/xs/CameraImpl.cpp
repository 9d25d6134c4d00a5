// The camera, the scene camera node and the matrix entries (see XCamera.h).
#include <cmath>

#include "xctr/XContainerDeclImpl.h"
#include "xs/XCamera.h"

QOR_DEFINE_CONTAINER(XS_XSCENECAMERA, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XMATRIXENTRY, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XPROJECTIONMATRIXENTRY, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XVIEWMATRIXENTRY, &g_XSUnit)

QOR_IMPLEMENT_CLASS(XCamera, XCamera, &CLSID_XCamera, &g_XSUnit)

namespace
{
// The first three columns of each row.
void Upper(const XMatrix4f& m, XMatrix43f& out)
{
    out.FromMatrix4f(m);
}

// p·M for a 4x3 matrix.
XVector3f Transform(const XMatrix43f& m, const XVector3f& p)
{
    XVector3f out;
    m.TransformPoint(p, out);
    return out;
}
} // namespace

const XMatrix4f& XCamera::GetViewMatrix()
{
    if (m_bViewOutOfDate)
    {
        RebuildView();
        m_bViewOutOfDate = false;
    }
    return m_View;
}

// Look-at for row vectors: the camera looks down its -z axis. Without a
// direction (position on the target) the previous view matrix is kept.
void XCamera::RebuildView()
{
    XVector3f z;
    XVector3f::Sub(z, m_Position, m_Target);
    if (z.x == 0.0f && z.y == 0.0f && z.z == 0.0f)
        return;
    z.Normalize();

    // Up made perpendicular to z; when up runs along z, world Y, then world
    // Z take its place. Parallel is judged on the unit vectors, so that the
    // length of up does not decide it, and the axes are made square with
    // cross products, so that what is left of a nearly parallel up after
    // rounding still gives a rotation.
    const XVector3f aCandidates[3] = {m_Up, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    XVector3f y = {};
    for (const XVector3f& candidate : aCandidates)
    {
        const float fLength = candidate.Length();
        if (!(fLength > 0.0f) || !std::isfinite(fLength))
            continue;
        XVector3f unit, along;
        XVector3f::Scale(unit, candidate, 1.0f / fLength);
        XVector3f::Scale(along, z, XVector3f::Dot(unit, z));
        XVector3f::Sub(y, unit, along);
        if (y.Length() >= 1e-5f)
            break;
    }
    XVector3f x;
    XVector3f::Cross(x, y, z);
    x.Normalize();
    XVector3f::Cross(y, z, x);

    m_View = {x.x, y.x, z.x, 0.0f, x.y, y.y, z.y, 0.0f, x.z, y.z, z.z, 0.0f,
              -XVector3f::Dot(x, m_Position), -XVector3f::Dot(y, m_Position), -XVector3f::Dot(z, m_Position), 1.0f};
}

const XMatrix4f& XCamera::GetCameraMatrix()
{
    if (m_bCameraOutOfDate)
    {
        // A singular view leaves whatever the inversion left.
        GetViewMatrix().Invert(m_Camera);
        m_bCameraOutOfDate = false;
    }
    return m_Camera;
}

HRESULT XCamera::SetViewMatrix(const XMatrix4f& view)
{
    m_View = view;
    m_bCameraOutOfDate = true;
    return 0;
}

const XMatrix43f& XCamera::GetInverseProjection()
{
    if (m_bInverseProjectionOutOfDate)
    {
        XMatrix43f projection;
        Upper(m_Projection, projection);
        XMatrix43f::InvertAffine(m_InverseProjection, projection);
        m_bInverseProjectionOutOfDate = false;
    }
    return m_InverseProjection;
}

HRESULT XCamera::SetFrustum(const XCameraFrustum& frustum)
{
    m_Frustum = frustum;
    RebuildProjection();
    return 0;
}

void XCamera::RebuildProjection()
{
    const float l = m_Frustum.fLeft, r = m_Frustum.fRight, b = m_Frustum.fBottom, t = m_Frustum.fTop;
    const float n = m_Frustum.fNear, f = m_Frustum.fFar;
    XMatrix4f p = {};
    p.m11 = 2.0f / (r - l);
    p.m22 = 2.0f / (t - b);
    if (m_Frustum.bOrthographic)
    {
        p.m33 = -2.0f / (f - n);
        p.m41 = -(r + l) / (r - l);
        p.m42 = -(t + b) / (t - b);
        p.m43 = -(f + n) / (f - n);
        p.m44 = 1.0f;
    }
    else
    {
        p.m31 = (r + l) / (r - l);
        p.m32 = (t + b) / (t - b);
        p.m33 = -(f + n) / (f - n);
        p.m34 = -1.0f;
        p.m43 = -2.0f * f * n / (f - n);
        p.m44 = 0.0f;
    }
    m_Projection = p;
    m_bInverseProjectionOutOfDate = true;
}

HRESULT XCamera::SetPosition(float x, float y, float z)
{
    m_Position = {x, y, z};
    m_bViewOutOfDate = m_bCameraOutOfDate = true;
    return 0;
}

HRESULT XCamera::SetTarget(float x, float y, float z)
{
    m_Target = {x, y, z};
    m_bViewOutOfDate = m_bCameraOutOfDate = true;
    return 0;
}

HRESULT XCamera::SetUp(float x, float y, float z)
{
    m_Up = {x, y, z};
    m_bViewOutOfDate = m_bCameraOutOfDate = true;
    return 0;
}

HRESULT XCamera::SetFromSceneCamera(XSceneCamera* pCamera, uint32_t nIndex, IXCameraTransformSource* pSource)
{
    if (!QOR_CHECK(pCamera != nullptr, "pCamera != 0"))
        return E_POINTER;
    // Aperture in inches, focal length in millimetres.
    const float w = pCamera->m_Aperture.x * 25.4f * 0.5f;
    const float h = pCamera->m_Aperture.y * 25.4f * 0.5f;
    const float fFocal = pCamera->m_fFocalLength;
    m_Frustum = {-w / fFocal, w / fFocal, -h / fFocal, h / fFocal, pCamera->m_fNearClip, pCamera->m_fFarClip, 0};
    RebuildProjection();

    const XMatrix43f* pTransform = nullptr;
    if (pSource)
        pSource->GetCameraTransform(pCamera, nIndex, &pTransform);
    if (QOR_CHECK(pTransform != 0, "pTransform != 0"))
    {
        XMatrix4f world;
        XMatrix4f::FromMatrix43f(world, *pTransform);
        world.InvertAffine(m_View);
    }
    // The view now comes from the node: position, target and up wait until
    // one of them is set again.
    m_bViewOutOfDate = false;
    m_bCameraOutOfDate = true;
    return 0;
}

HRESULT XCamera::Unproject(const XVector3f& in, XVector3f& out)
{
    XVector3f p = in;
    if (!m_Frustum.bOrthographic)
    {
        p.x *= p.z;
        p.y *= p.z;
    }
    p = Transform(GetInverseProjection(), p);
    XMatrix43f camera;
    Upper(GetCameraMatrix(), camera);
    out = Transform(camera, p);
    return 0;
}

HRESULT XCamera::Project(const XVector3f& in, XVector3f& out)
{
    XMatrix43f view, projection;
    Upper(GetViewMatrix(), view);
    Upper(m_Projection, projection);
    XVector3f p = Transform(projection, Transform(view, in));
    if (!m_Frustum.bOrthographic)
    {
        p.x /= p.z;
        p.y /= p.z;
    }
    out = p;
    return 0;
}

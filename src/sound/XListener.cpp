/*
 * Keeps the listener's position, orientation and velocity and mirrors the first two into a camera
 * it owns. The members are the master copy: the setters write them and call AimCamera, and the
 * plain getters read them back. Only GetViewMatrix reads from the camera. Velocity has no
 * counterpart there, so setting it does not aim again.
 */
#include "sound/XListener.h"

#include <algorithm>

#include "sound/XSoundUnit.h"
#include "xbase/Rezur.h"

QOR_IMPLEMENT_CLASS(XListener, XListener, &CLSID_XListener, &g_XSoundUnit)

XListener::XListener()
{
    QorGetRezur()->CreateInstance(CLSID_XCamera, IID_IXCamera, reinterpret_cast<void**>(&m_pListCam));
    // Brings the new camera in line with the member defaults: at the origin, looking at (0, 0, 2),
    // with y up.
    AimCamera();
}

XListener::~XListener()
{
    if (m_pListCam)
        m_pListCam->Release();
}

// The camera stands at the position and looks two units along the forward
// direction.
void XListener::AimCamera()
{
    if (!QOR_CHECK(m_pListCam, "m_pListCam"))
        return;
    m_pListCam->SetPosition(m_Position.x, m_Position.y, m_Position.z);
    // The target is a point, not a direction, so a move alone must also set it again: position (1,
    // 2, 3) with forward (0, 0, 1) gives (1, 2, 5).
    m_pListCam->SetTarget(m_Position.x + 2.0f * m_Forward.x, m_Position.y + 2.0f * m_Forward.y,
                          m_Position.z + 2.0f * m_Forward.z);
    m_pListCam->SetUp(m_Up.x, m_Up.y, m_Up.z);
}

HRESULT XListener::SetPosition(const XVector3f* pPosition)
{
    if (pPosition)
    {
        m_Position = *pPosition;
        AimCamera();
    }
    return E_FAIL;
}

HRESULT XListener::SetOrientation(const XVector3f* pForward, const XVector3f* pUp)
{
    // Both vectors are needed; with either one null, the old pair stays whole.
    if (pForward && pUp)
    {
        m_Forward = *pForward;
        m_Up = *pUp;
        AimCamera();
    }
    return E_FAIL;
}

HRESULT XListener::SetVelocity(const XVector3f* pVelocity)
{
    if (pVelocity)
        m_Velocity = *pVelocity;
    return E_FAIL;
}

HRESULT XListener::GetPosition(XVector3f* pPosition)
{
    QOR_CHECK(m_pListCam, "m_pListCam");
    if (pPosition)
        *pPosition = m_Position;
    return S_OK;
}

HRESULT XListener::GetOrientation(XVector3f* pForward, XVector3f* pUp)
{
    // Each output is optional, so a caller may ask for just one of the two vectors.
    if (pForward)
        *pForward = m_Forward;
    if (pUp)
        *pUp = m_Up;
    return S_OK;
}

HRESULT XListener::GetVelocity(XVector3f* pVelocity)
{
    if (pVelocity)
        *pVelocity = m_Velocity;
    return E_FAIL;
}

void XListener::GetViewMatrix(float afMatrix[16])
{
    // Without a camera the caller still gets a usable matrix, the identity: indices 0, 5, 10 and
    // 15 are the diagonal.
    if (QOR_CHECK(m_pListCam, "m_pListCam"))
    {
        const XMatrix4f& view = m_pListCam->GetViewMatrix();
        // The order is row by row, so m12 lands at index 1 and m41 at index 12.
        const float afRows[16] = {view.m11, view.m12, view.m13, view.m14, view.m21, view.m22, view.m23, view.m24,
                                  view.m31, view.m32, view.m33, view.m34, view.m41, view.m42, view.m43, view.m44};
        std::copy(afRows, afRows + 16, afMatrix);
    }
    else
        for (int i = 0; i < 16; ++i)
            afMatrix[i] = i % 5 == 0 ? 1.0f : 0.0f;
}

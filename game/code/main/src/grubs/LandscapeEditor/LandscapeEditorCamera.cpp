// The editor's two views of the landscape through the application's one
// camera: the detail camera, orthographic, straight down the z axis from
// z = 1000, which the player pans and zooms and the tools work in; and the
// free camera, a perspective view orbiting a point of the landscape. Each
// is a small state machine over the input flags. Every step the pointer
// also becomes the cursor: the point of the landscape plane z = 0 under it.
#include <cmath>

#include "grubs/LandscapeEditor/LandscapeEditor.h"
#include "grubs/LandscapeEditor/LandscapeEditorInternal.h"
#include "landscape/BaseLandscape.h"
#include "qorhelp/IXCamera.h"
#include "xmath/XVector3.h"

namespace
{
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kDetailHeight = 1000.0f;
constexpr float kDetailNear = 1.0f;
// The global far-distance setting.
constexpr float kDetailFar = 3000.0f;
// Landscape units the view moves for each pointer pixel of a drag, the same at every zoom: a 10
// pixel drag pans by 8 units.
constexpr float kPanRate = 0.8f;
// Degrees turned for each pointer pixel of a drag.
constexpr float kRotateRate = 0.1f;
// Landscape units added for each update in which a navigation key is held; from the centre, the
// detail camera's limit of 300 is reached after 75 updates.
constexpr float kKeyPan = 4.0f;

// A NaN fails both comparisons and comes back unchanged. With crossed bounds the maximum wins.
float Clamp(float f, float fMin, float fMax)
{
    // Below the minimum first, then above the maximum.
    if (f < fMin)
        f = fMin;
    if (f > fMax)
        f = fMax;
    return f;
}

// Falls back to 768 by 384 while no landscape exists, so the cameras can be placed at any time;
// the centre is then (384, 192).
void LandSize(float* pfWidth, float* pfHeight)
{
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    *pfWidth = pLand ? pLand->GetWorldWidth() : 768.0f;
    *pfHeight = pLand ? pLand->GetWorldHeight() : 384.0f;
}

// A vector of zero length is left as it is, which avoids dividing by zero.
void Normalise(float* v)
{
    const float f = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (f > 0.0f)
        for (int i = 0; i < 3; ++i)
            v[i] /= f;
}

// The result is written component by component while the inputs are still being read, so out must
// not be the same array as a or b.
void Cross(const float* a, const float* b, float* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}
} // namespace

// Resets both views but does not choose a camera state. The detail camera is applied last, so the
// application camera is left orthographic until UseFreeCamera puts the saved projection back.
void LandscapeEditor::SetUpCameras()
{
    float W = 0.0f, H = 0.0f;
    LandSize(&W, &H);
    m_Camera.fLookAtX = W * 0.5f;
    m_Camera.fLookAtY = H * 0.5f;
    m_Camera.fFreeYaw = 0.0f;
    m_Camera.fFreePitch = 0.0f;
    m_Camera.fFreeDistance = LandEditorCamera::kMaxDistance;
    if (IXCamera* pCamera = GetEditorCamera())
    {
        // Only the first set-up of a session keeps the projection: after a
        // firing-range test the camera already holds the editor's.
        if (!m_Camera.bSaved)
        {
            // This must come before UpdateDetailCamera below, which multiplies the saved extents
            // and then overwrites the camera's projection with the result.
            m_Camera.saved = pCamera->GetFrustum();
            m_Camera.bSaved = true;
        }
    }
    UpdateFreeCamera();
    m_Camera.fDetailOffsetX = 0.0f;
    m_Camera.fDetailOffsetY = 0.0f;
    m_Camera.fDetailDistance = LandEditorCamera::kMaxDistance;
    m_Camera.detail.fNear = kDetailNear;
    m_Camera.detail.fFar = kDetailFar;
    UpdateDetailCamera();
}

// Dropping bSaved makes a second call do nothing, and lets the next SetUpCameras keep a fresh
// projection.
void LandscapeEditor::RestoreSavedProjection()
{
    if (!m_Camera.bSaved)
        return;
    if (IXCamera* pCamera = GetEditorCamera())
        pCamera->SetFrustum(m_Camera.saved);
    m_Camera.bSaved = false;
}

// Limits the parameters in place, then puts the camera on a sphere about the look-at point. It
// sets position and target only; the projection is UseFreeCamera's business. Since the stored
// values themselves are limited, a drag past a limit leaves no excess to undo when the player
// turns back.
void LandscapeEditor::UpdateFreeCamera()
{
    LandEditorCamera& c = m_Camera;
    float W = 0.0f, H = 0.0f;
    LandSize(&W, &H);
    c.fFreeDistance = Clamp(c.fFreeDistance, LandEditorCamera::kMinDistance, LandEditorCamera::kMaxDistance);
    c.fFreeYaw = Clamp(c.fFreeYaw, -LandEditorCamera::kMaxYaw, LandEditorCamera::kMaxYaw);
    c.fFreePitch = Clamp(c.fFreePitch, 0.0f, LandEditorCamera::kMaxPitch);
    // The look-at point stays in the middle fifth of the landscape: with a width of 768, x runs
    // from 307.2 to 460.8.
    c.fLookAtX = Clamp(c.fLookAtX, W * 0.4f, W * 0.6f);
    c.fLookAtY = Clamp(c.fLookAtY, H * 0.4f, H * 0.6f);
    const float fYaw = c.fFreeYaw * kDegreesToRadians;
    const float fPitch = c.fFreePitch * kDegreesToRadians;
    // The offset's length is always the distance. At yaw 0 and pitch 0 a distance of 1000 gives
    // (0, 0, 1000); at yaw 35 it gives about (574, 0, 819). Pitch is never negative, so the camera
    // never sinks below the look-at point.
    const float ox = std::sin(fYaw) * std::cos(fPitch) * c.fFreeDistance;
    const float oy = std::sin(fPitch) * c.fFreeDistance;
    const float oz = std::cos(fYaw) * std::cos(fPitch) * c.fFreeDistance;
    if (IXCamera* pCamera = GetEditorCamera())
    {
        pCamera->SetPosition(c.fLookAtX + ox, c.fLookAtY + oy, oz);
        pCamera->SetTarget(c.fLookAtX, c.fLookAtY, 0.0f);
    }
    // Reads position and target back from the camera, so it has to follow the two calls above.
    UpdateViewBasis();
    c.bChanged = false;
}

// Zoom changes the extents, not the height. The saved extents are those of a perspective view at
// depth 1, so multiplying by the distance shows as much of the plane as the free camera would from
// straight in front at that distance. A saved right edge of 0.5, for example, becomes 500 at
// distance 1000 and 75 at 150.
void LandscapeEditor::UpdateDetailCamera()
{
    LandEditorCamera& c = m_Camera;
    c.fDetailDistance = Clamp(c.fDetailDistance, LandEditorCamera::kMinDistance, LandEditorCamera::kMaxDistance);
    c.fDetailOffsetX = Clamp(c.fDetailOffsetX, -LandEditorCamera::kMaxOffset, LandEditorCamera::kMaxOffset);
    c.fDetailOffsetY = Clamp(c.fDetailOffsetY, -LandEditorCamera::kMaxOffset, LandEditorCamera::kMaxOffset);
    c.detail.bOrthographic = 1;
    c.detail.fLeft = c.fDetailDistance * c.saved.fLeft;
    c.detail.fRight = c.fDetailDistance * c.saved.fRight;
    c.detail.fBottom = c.fDetailDistance * c.saved.fBottom;
    c.detail.fTop = c.fDetailDistance * c.saved.fTop;
    // The offset is relative to the look-at point that the free camera pans, so a pan made there
    // shifts this view too.
    const float x = c.fLookAtX + c.fDetailOffsetX, y = c.fLookAtY + c.fDetailOffsetY;
    if (IXCamera* pCamera = GetEditorCamera())
    {
        pCamera->SetFrustum(c.detail);
        pCamera->SetPosition(x, y, kDetailHeight);
        // Only the direction matters: a target one unit lower makes the view look straight down
        // the z axis.
        pCamera->SetTarget(x, y, kDetailHeight - 1.0f);
    }
    UpdateViewBasis();
    c.bChanged = false;
}

// Rebuilds the three unit vectors UpdateCursor casts its ray with, so it must run after every
// camera move. Up is recomputed from side and forward because the camera's own up vector need not
// be perpendicular to a tilted view. Looking along (0, 0, -1) with up (0, 1, 0) gives side (1, 0,
// 0).
void LandscapeEditor::UpdateViewBasis()
{
    IXCamera* pCamera = GetEditorCamera();
    if (!pCamera)
        return;
    const XVector3f& p = pCamera->GetPosition();
    const XVector3f& t = pCamera->GetTarget();
    const XVector3f& u = pCamera->GetUp();
    float* f = m_Camera.afForward;
    f[0] = t.x - p.x;
    f[1] = t.y - p.y;
    f[2] = t.z - p.z;
    Normalise(f);
    const float afCameraUp[3] = {u.x, u.y, u.z};
    Cross(f, afCameraUp, m_Camera.afSide);
    Normalise(m_Camera.afSide);
    Cross(m_Camera.afSide, f, m_Camera.afUp);
    Normalise(m_Camera.afUp);
}

void LandscapeEditor::UseFreeCamera()
{
    // In this view the draw and erase flags always drive the camera.
    m_Camera.bMousePanning = true;
    if (m_BackScreen.IsValid())
        m_BackScreen->SetCursor(0);
    m_pfnCamera = &LandscapeEditor::CamFreeIdle;
    // The detail camera may have left its orthographic extents in place, and UpdateFreeCamera
    // would not replace them.
    if (IXCamera* pCamera = GetEditorCamera())
        if (m_Camera.bSaved)
            pCamera->SetFrustum(m_Camera.saved);
    UpdateFreeCamera();
}

// With bMousePanning false the draw and erase flags no longer move the view, leaving them to the
// tools; keys and wheel still do. Either way the state restarts at idle, which drops a drag in
// progress.
void LandscapeEditor::UseDetailCamera(bool bMousePanning)
{
    m_Camera.bMousePanning = bMousePanning;
    if (m_BackScreen.IsValid())
        m_BackScreen->SetCursor(bMousePanning ? 0 : -1);
    m_pfnCamera = &LandscapeEditor::CamDetailIdle;
    UpdateDetailCamera();
}

bool LandscapeEditor::IsFreeCamera() const
{
    return m_pfnCamera == &LandscapeEditor::CamFreeIdle || m_pfnCamera == &LandscapeEditor::CamFreeRotate ||
           m_pfnCamera == &LandscapeEditor::CamFreeResetOrPan || m_pfnCamera == &LandscapeEditor::CamFreePan ||
           m_pfnCamera == &LandscapeEditor::CamFreeWait;
}

// Every state that IsFreeCamera does not list counts as detail, so a new free camera state has to
// be added there as well.
bool LandscapeEditor::IsDetailCamera() const
{
    return m_pfnCamera && !IsFreeCamera();
}

void LandscapeEditor::UpdateCursor(float fPointerX, float fPointerY)
{
    // Stored before any early return, because the drag states need the pointer even when no cursor
    // can be worked out.
    m_PointerScreenPos[0] = fPointerX;
    m_PointerScreenPos[1] = fPointerY;
    IXCamera* pCamera = GetEditorCamera();
    if (!pCamera)
        return;
    // The pointer as a fraction of the GUI's pointer rectangle; both count
    // up from the bottom left, as the projection's extents do.
    float afRect[4] = {0.0f, 0.0f, 1024.0f, 576.0f};
    GetEditorPointerRect(afRect);
    const float fRectW = afRect[2] - afRect[0], fRectH = afRect[3] - afRect[1];
    // Written as negated comparisons so that a NaN size is refused along with zero and negative
    // ones.
    if (!(fRectW > 0.0f) || !(fRectH > 0.0f))
        return;
    const float u = (fPointerX - afRect[0]) / fRectW;
    const float v = (fPointerY - afRect[1]) / fRectH;
    const XCameraFrustum& fr = pCamera->GetFrustum();
    // With a pointer range of 0 to 1024, x = 768 gives u = 0.75; extents from -400 to 400 then
    // give X = 200.
    const float X = fr.fLeft + (fr.fRight - fr.fLeft) * u;
    const float Y = fr.fBottom + (fr.fTop - fr.fBottom) * v;
    const XVector3f& p = pCamera->GetPosition();
    // The orthographic view looks straight down z, so the extents are already landscape units and
    // simply add to the camera's position.
    if (fr.bOrthographic)
    {
        m_CursorWorldPos[0] = p.x + X;
        m_CursorWorldPos[1] = p.y + Y;
        return;
    }
    const float* f = m_Camera.afForward;
    const float* up = m_Camera.afUp;
    const float* side = m_Camera.afSide;
    // The ray through the pointer, one unit deep along forward; it need not have unit length, as s
    // below scales it.
    const float d[3] = {f[0] + Y * up[0] + X * side[0], f[1] + Y * up[1] + X * side[1],
                        f[2] + Y * up[2] + X * side[2]};
    // A ray parallel to the plane, or one leaving it, meets it nowhere in
    // front of the camera: the cursor stays where it was.
    if (!(d[2] < 0.0f) || !(p.z > 0.0f))
        return;
    // The multiple of d that brings z to 0. From z = 1000 with d = (0.2, 0, -1), s is 1000 and the
    // cursor lands 200 to the right of the camera.
    const float s = (0.0f - p.z) / d[2];
    const float x = p.x + d[0] * s, y = p.y + d[1] * s;
    // A nearly parallel ray can overflow; the last good cursor is then kept.
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    m_CursorWorldPos[0] = x;
    m_CursorWorldPos[1] = y;
}

// --- the free camera -----------------------------------------------------------------

void LandscapeEditor::ZoomDistance(float* pfDistance)
{
    // Spends the steps as it applies them, so each wheel notch counts once. Two steps in take 1000
    // to about 907. The limits are left to the camera update that the callers run next.
    while (m_Input.nZoomSteps > 0)
    {
        *pfDistance *= LandEditorCamera::kZoomFactor;
        --m_Input.nZoomSteps;
    }
    while (m_Input.nZoomSteps < 0)
    {
        *pfDistance /= LandEditorCamera::kZoomFactor;
        ++m_Input.nZoomSteps;
    }
}

// The first match wins: draw starts a rotation, erase a reset or pan, then the wheel, and the keys
// only if none of these applied.
void LandscapeEditor::CamFreeIdle()
{
    LandEditorCamera& c = m_Camera;
    if (c.bMousePanning)
    {
        if (m_Input.bDraw)
        {
            GetPointerScreenPos(&c.afDragAnchor[0], &c.afDragAnchor[1]);
            m_pfnCamera = &LandscapeEditor::CamFreeRotate;
            return;
        }
        if (m_Input.bErase)
        {
            GetPointerScreenPos(&c.afDragAnchor[0], &c.afDragAnchor[1]);
            m_pfnCamera = &LandscapeEditor::CamFreeResetOrPan;
            return;
        }
        if (m_Input.nZoomSteps != 0)
        {
            ZoomDistance(&c.fFreeDistance);
            UpdateFreeCamera();
            return;
        }
    }
    // Held keys add up, so several can act in one step and share a single camera update.
    auto key = [&c](bool bHeld, float* pf, float fDelta, bool bMultiply) {
        if (!bHeld)
            return;
        *pf = bMultiply ? *pf * fDelta : *pf + fDelta;
        c.bChanged = true;
    };
    key(m_Input.bZoomIn, &c.fFreeDistance, 1.0f / LandEditorCamera::kZoomFactor, true);
    key(m_Input.bZoomOut, &c.fFreeDistance, LandEditorCamera::kZoomFactor, true);
    key(m_Input.bCameraRight, &c.fFreeYaw, 1.0f, false);
    key(m_Input.bCameraLeft, &c.fFreeYaw, -1.0f, false);
    // Up lowers the pitch, bringing the camera down towards level; down raises it.
    key(m_Input.bCameraUp, &c.fFreePitch, -1.0f, false);
    key(m_Input.bCameraDown, &c.fFreePitch, 1.0f, false);
    key(m_Input.bNavigateLeft, &c.fLookAtX, -kKeyPan, false);
    key(m_Input.bNavigateRight, &c.fLookAtX, kKeyPan, false);
    key(m_Input.bNavigateDown, &c.fLookAtY, -kKeyPan, false);
    key(m_Input.bNavigateUp, &c.fLookAtY, kKeyPan, false);
    if (c.bChanged)
        UpdateFreeCamera();
}

// The anchor moves with the pointer, so each step turns by that step's movement alone. Dragging 50
// pixels right takes 5 degrees off the yaw.
void LandscapeEditor::CamFreeRotate()
{
    LandEditorCamera& c = m_Camera;
    if (!m_Input.bDraw)
    {
        m_pfnCamera = &LandscapeEditor::CamFreeIdle;
        return;
    }
    float x = 0.0f, y = 0.0f;
    GetPointerScreenPos(&x, &y);
    if (m_Input.bErase)
    {
        // Taking the anchor anew keeps the pan from starting with a jump.
        c.afDragAnchor[0] = x;
        c.afDragAnchor[1] = y;
        m_pfnCamera = &LandscapeEditor::CamFreePan;
        return;
    }
    c.fFreePitch += (c.afDragAnchor[1] - y) * kRotateRate;
    c.fFreeYaw += (c.afDragAnchor[0] - x) * kRotateRate;
    c.afDragAnchor[0] = x;
    c.afDragAnchor[1] = y;
    UpdateFreeCamera();
}

// Erase pressed and released alone resets the view; if draw joins it before the release, the press
// becomes a pan and nothing is reset.
void LandscapeEditor::CamFreeResetOrPan()
{
    LandEditorCamera& c = m_Camera;
    if (m_Input.bDraw)
    {
        GetPointerScreenPos(&c.afDragAnchor[0], &c.afDragAnchor[1]);
        m_pfnCamera = &LandscapeEditor::CamFreePan;
        return;
    }
    if (m_Input.bErase)
        return;
    float W = 0.0f, H = 0.0f;
    LandSize(&W, &H);
    c.fLookAtX = W * 0.5f;
    c.fLookAtY = H * 0.5f;
    c.fFreeYaw = 0.0f;
    c.fFreePitch = 0.0f;
    c.fFreeDistance = LandEditorCamera::kMaxDistance;
    UpdateFreeCamera();
    m_pfnCamera = &LandscapeEditor::CamFreeIdle;
}

void LandscapeEditor::CamFreePan()
{
    LandEditorCamera& c = m_Camera;
    float x = 0.0f, y = 0.0f;
    GetPointerScreenPos(&x, &y);
    if (m_Input.bDraw && m_Input.bErase)
    {
        c.fLookAtX += (c.afDragAnchor[0] - x) * kPanRate;
        c.fLookAtY += (c.afDragAnchor[1] - y) * kPanRate;
        c.afDragAnchor[0] = x;
        c.afDragAnchor[1] = y;
        UpdateFreeCamera();
        return;
    }
    // Letting go of erase alone carries on as a rotation, from a new anchor.
    if (m_Input.bDraw)
    {
        c.afDragAnchor[0] = x;
        c.afDragAnchor[1] = y;
        m_pfnCamera = &LandscapeEditor::CamFreeRotate;
        return;
    }
    // Going straight to idle with erase still held would look like a new press, and its release
    // would then reset the view just panned.
    m_pfnCamera = &LandscapeEditor::CamFreeWait;
}

// One button still held keeps waiting; both together resume the pan.
void LandscapeEditor::CamFreeWait()
{
    LandEditorCamera& c = m_Camera;
    if (m_Input.bDraw && m_Input.bErase)
    {
        GetPointerScreenPos(&c.afDragAnchor[0], &c.afDragAnchor[1]);
        m_pfnCamera = &LandscapeEditor::CamFreePan;
        return;
    }
    if (!m_Input.bDraw && !m_Input.bErase)
        m_pfnCamera = &LandscapeEditor::CamFreeIdle;
}

// --- the detail camera ---------------------------------------------------------------

void LandscapeEditor::CamDetailIdle()
{
    LandEditorCamera& c = m_Camera;
    if (c.bMousePanning)
    {
        if (m_Input.bDraw)
        {
            GetPointerScreenPos(&c.afDragAnchor[0], &c.afDragAnchor[1]);
            m_pfnCamera = &LandscapeEditor::CamDetailDrawWait;
            return;
        }
        if (m_Input.bErase)
        {
            GetPointerScreenPos(&c.afDragAnchor[0], &c.afDragAnchor[1]);
            m_pfnCamera = &LandscapeEditor::CamDetailEraseWait;
            return;
        }
    }
    // The wheel works with or without mouse panning, but not during a press: the steps then stay
    // in the count.
    if (m_Input.nZoomSteps != 0 && !m_Input.bDraw && !m_Input.bErase)
    {
        ZoomDistance(&c.fDetailDistance);
        UpdateDetailCamera();
        return;
    }
    bool bActed = false;
    auto key = [&bActed](bool bHeld, float* pf, float fDelta, bool bMultiply) {
        if (!bHeld)
            return;
        *pf = bMultiply ? *pf * fDelta : *pf + fDelta;
        bActed = true;
    };
    key(m_Input.bZoomIn, &c.fDetailDistance, 1.0f / LandEditorCamera::kZoomFactor, true);
    key(m_Input.bZoomOut, &c.fDetailDistance, LandEditorCamera::kZoomFactor, true);
    key(m_Input.bNavigateLeft, &c.fDetailOffsetX, -kKeyPan, false);
    key(m_Input.bNavigateRight, &c.fDetailOffsetX, kKeyPan, false);
    key(m_Input.bNavigateDown, &c.fDetailOffsetY, -kKeyPan, false);
    key(m_Input.bNavigateUp, &c.fDetailOffsetY, kKeyPan, false);
    if (bActed)
        UpdateDetailCamera();
}

// Draw alone does nothing in this view; it only waits for erase to make a pan. Erase is tested
// first, so it still counts if draw goes up in the same step.
void LandscapeEditor::CamDetailDrawWait()
{
    LandEditorCamera& c = m_Camera;
    if (m_Input.bErase)
    {
        GetPointerScreenPos(&c.afDragAnchor[0], &c.afDragAnchor[1]);
        m_pfnCamera = &LandscapeEditor::CamDetailPan;
        return;
    }
    if (!m_Input.bDraw)
        m_pfnCamera = &LandscapeEditor::CamDetailIdle;
}

void LandscapeEditor::CamDetailEraseWait()
{
    LandEditorCamera& c = m_Camera;
    if (m_Input.bDraw)
    {
        GetPointerScreenPos(&c.afDragAnchor[0], &c.afDragAnchor[1]);
        m_pfnCamera = &LandscapeEditor::CamDetailPan;
        return;
    }
    if (m_Input.bErase)
        return;
    // The look-at point is not touched, so the view returns to where the free camera looks, not
    // necessarily to the landscape's centre.
    c.fDetailOffsetX = 0.0f;
    c.fDetailOffsetY = 0.0f;
    c.fDetailDistance = LandEditorCamera::kMaxDistance;
    UpdateDetailCamera();
    m_pfnCamera = &LandscapeEditor::CamDetailIdle;
}

void LandscapeEditor::CamDetailPan()
{
    LandEditorCamera& c = m_Camera;
    if (m_Input.bDraw && m_Input.bErase)
    {
        float x = 0.0f, y = 0.0f;
        GetPointerScreenPos(&x, &y);
        // The view moves against the pointer, so the landscape follows it: 10 pixels left adds 8
        // to the offset.
        c.fDetailOffsetX += (c.afDragAnchor[0] - x) * kPanRate;
        c.fDetailOffsetY += (c.afDragAnchor[1] - y) * kPanRate;
        c.afDragAnchor[0] = x;
        c.afDragAnchor[1] = y;
        UpdateDetailCamera();
        return;
    }
    m_pfnCamera = &LandscapeEditor::CamDetailReleaseWait;
}

// Unlike CamFreeWait, pressing both again does not resume the pan. Both must be up first, or an
// erase left over from the pan would reset the view on its release.
void LandscapeEditor::CamDetailReleaseWait()
{
    if (!m_Input.bDraw && !m_Input.bErase)
        m_pfnCamera = &LandscapeEditor::CamDetailIdle;
}

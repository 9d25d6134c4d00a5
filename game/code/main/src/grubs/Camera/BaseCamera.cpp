/*
 * Turns wished-for camera values into the view that is shown. An update runs in a fixed order: the
 * desired position and look-at are clamped to the landscape, the current values are blended
 * towards them, the zoom is applied to the projection and the current look-at is clamped once
 * more. Position, look-at, zoom and flags are reached only through virtual accessors that a
 * derived class has to supply, while the engine camera and the unzoomed base projection are kept
 * here. Tunables come through one replaceable reader shared by the cameras, whose default version
 * caches option nodes by the addresses of the path strings. Initialise has to run before anything
 * is projected, since it creates the engine camera.
 */
#include "grubs/Camera/BaseCamera.h"

#include <strings.h>

#include <vector>

#include "grubs/Camera/CameraHelpers.h"
#include "grubs/Camera/CameraIds.h"
#include "grubs/Camera/CameraProject.h"
#include "grubs/Camera/CameraWorld.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/GameUnit.h"
#include "script/ScriptUtils.h"
#include "qorhelp/IXCamera.h"
#include "xbase/QorObject.h"
#include "xbase/Rezur.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(BaseCamera, BaseEntity, XEntityClass, &CLSID_BaseCamera, &g_GameUnit)

namespace
{
// The order must match eReplayCamera, because the index is the kind. A kind added to the enum
// without a name here leaves a null entry, which the name search would hand to strcasecmp.
const char* const kCameraEnums[kReplayCamera_Num] = {"kReplayCamera_Tracking", "kReplayCamera_Landscape",
                                                     "kReplayCamera_ZoomIn",   "kReplayCamera_ZoomOut",
                                                     "kReplayCamera_Vertigo",  "kReplayCamera_StaticPos"};

// Caps a blend factor at 1, so that a long frame lands on the target instead of overshooting it.
float Min1(float f)
{
    return f > 1.0f ? 1.0f : f;
}

// Whether the look-at lies away from the position, measured as the look-at
// clamp measures it. The switcher updates every camera it owns, shown or
// not, and a camera nobody has placed yet (the target camera before its
// first order, the free-view and replay cameras before they are switched to)
// still has the position and look-at it was made with, one point: it has no
// view to turn, so the look-at clamp is not asked about it.
bool HasViewDirection(const XVector3f& vPosition, const XVector3f& vLookAt)
{
    return CamVec::Sub(vLookAt, vPosition).Length() != 0.0f;
}
} // namespace

// The order of the seven values is shared with ToFrustum and with ApplyZoom, which scales the
// first four by index.
CameraProjection CameraProjection::FromFrustum(const XCameraFrustum& f)
{
    return {{f.fLeft, f.fRight, f.fBottom, f.fTop, f.fNear, f.fFar, f.bOrthographic ? 1.0f : 0.0f}};
}

XCameraFrustum CameraProjection::ToFrustum() const
{
    const float* v = m_afValues;
    // Any nonzero seventh value counts as orthographic, not just the 1 that FromFrustum writes.
    return {v[0], v[1], v[2], v[3], v[4], v[5], uint8_t(v[6] != 0.0f ? 1 : 0)};
}

// A null name is reported and then answered like an unknown one, so callers need to test only for
// kReplayCamera_Num.
uint32_t ReplayCameraKindFromName(const char* pszName)
{
    if (!QOR_CHECK(pszName != nullptr, "pszName != 0"))
        return kReplayCamera_Num;
    for (uint32_t i = 0; i < kReplayCamera_Num; ++i)
        if (strcasecmp(pszName, kCameraEnums[i]) == 0)
            return i;
    return kReplayCamera_Num;
}

const char* ReplayCameraKindName(uint32_t uKind)
{
    return uKind < kReplayCamera_Num ? kCameraEnums[uKind] : "[Invalid CameraEnums]";
}

bool ClampToLandscapeBounds(XVector3f& p, float fZoom, uint32_t uMask)
{
    const XVector3f vEntry = p;
    // Taken once from the entry height, so the Close and Far limits below do not alter the X and Y
    // margins. The zoom must not be 0. A height of 600 at zoom 2 gets the margins of height 300.
    const float d = p.z / fZoom;
    CameraWorldHooks& world = GetCameraWorldHooks();
    if (uMask & kCameraBounds_X)
    {
        const float r0 = CameraHelpers::GetLandscapeOffset(d, kLandOffset_Width);
        const float fRight = world.GetLandscapeWidth() - r0;
        p.x = p.x < fRight ? p.x : fRight;
        // The left limit comes last and wins when the landscape is narrower than both margins:
        // with width 100 and margin 60 the right limit is 40, so x = 50 goes to 40 and then to 60.
        p.x = p.x > r0 ? p.x : r0;
    }
    if (uMask & kCameraBounds_Y)
    {
        const float r1 = CameraHelpers::GetLandscapeOffset(d, kLandOffset_Top);
        const float r2 = CameraHelpers::GetLandscapeOffset(d, kLandOffset_Bottom);
        const float fTop = world.GetLandscapeHeight() + r1;
        const float fBottom = r2 + world.GetWaterLevel();
        p.y = p.y < fTop ? p.y : fTop;
        // As with X, the later limit wins: if the two cross, the point ends at the bottom one,
        // which rises with the water level.
        p.y = p.y > fBottom ? p.y : fBottom;
    }
    if (uMask & kCameraBounds_Close)
    {
        const float fClose = CameraHelpers::GetZoomDistance(kZoomType_Close);
        p.z = p.z > fClose ? p.z : fClose;
    }
    if (uMask & kCameraBounds_Far)
    {
        // From the height on entry: the Far limit replaces the Close one.
        const float fFar = CameraHelpers::GetZoomDistance(kZoomType_Far);
        p.z = vEntry.z < fFar ? vEntry.z : fFar;
    }
    // Exact comparison is enough here, since a coordinate that no limit touched is still the same
    // float.
    return p.x != vEntry.x || p.y != vEntry.y || p.z != vEntry.z;
}

BaseCamera::~BaseCamera()
{
    // Gives back the reference taken in Initialise; the pointer is null if that never ran or the
    // creation failed.
    if (m_pEngineCamera)
        m_pEngineCamera->Release();
}

void BaseCamera::NotOverridden()
{
    QOR_CHECK(false, "This virtual method should always be overridden!");
}

void BaseCamera::Initialise()
{
    IXCamera* pCamera = nullptr;
    // The registry hands the new camera out with no reference; the query
    // takes the one this camera keeps.
    if (IXUnknown* pUnknown = QorGetRezur()->CreateInstance(CLSID_XCamera))
        QorQueryInterface(pUnknown, &pCamera);
    // A repeated call replaces the engine camera, so the reference to the earlier one is dropped
    // first. If the creation fails the member becomes null, which the methods using it check for.
    if (m_pEngineCamera)
        m_pEngineCamera->Release();
    m_pEngineCamera = pCamera;
    if (m_pEngineCamera)
        m_pEngineCamera->SetUp(0.0f, 1.0f, 0.0f);
    // Without an application camera the base projection keeps the value it had, at first the
    // default from the class. The hook's reference is released once the frustum has been copied.
    if (IXCamera* pApp = GetCameraWorldHooks().GetAppCamera())
    {
        m_BaseProjection = CameraProjection::FromFrustum(pApp->GetFrustum());
        pApp->Release();
    }
}

void BaseCamera::SetProjection(const CameraProjection&)
{
    NotOverridden();
}
CameraProjection BaseCamera::GetProjection()
{
    NotOverridden();
    return CameraProjection{};
}
XVector3f BaseCamera::GetPosition()
{
    NotOverridden();
    return XVector3f{0.0f, 0.0f, 0.0f};
}
XVector3f BaseCamera::GetDesiredPosition()
{
    NotOverridden();
    return XVector3f{0.0f, 0.0f, 0.0f};
}
XVector3f BaseCamera::GetLookAt()
{
    NotOverridden();
    return XVector3f{0.0f, 0.0f, 0.0f};
}
XVector3f BaseCamera::GetDesiredLookAt()
{
    NotOverridden();
    return XVector3f{0.0f, 0.0f, 0.0f};
}
void BaseCamera::SetDesiredZoom(float)
{
    NotOverridden();
}
float BaseCamera::GetZoom()
{
    NotOverridden();
    // The neutral zoom is 1 and not 0 because the zoom is used as a divisor in
    // ClampToLandscapeBounds and ApplyZoom.
    return 1.0f;
}
float BaseCamera::GetDesiredZoom()
{
    NotOverridden();
    return 1.0f;
}
void BaseCamera::SetLookDelayTime(uint32_t)
{
    NotOverridden();
}
uint32_t BaseCamera::GetLookDelayTime()
{
    NotOverridden();
    return 0;
}
void BaseCamera::SetFlag(uint32_t, bool)
{
    NotOverridden();
}
bool BaseCamera::GetFlag(uint32_t)
{
    NotOverridden();
    return false;
}
void BaseCamera::WriteZoom(float)
{
    NotOverridden();
}
void BaseCamera::WritePosition(float, float, float)
{
    NotOverridden();
}
void BaseCamera::WriteDesiredPosition(float, float, float)
{
    NotOverridden();
}
void BaseCamera::WriteDesiredPositionX(float)
{
    NotOverridden();
}
void BaseCamera::WriteDesiredPositionY(float)
{
    NotOverridden();
}
void BaseCamera::WriteDesiredPositionZ(float)
{
    NotOverridden();
}
void BaseCamera::WriteLookAt(float, float, float)
{
    NotOverridden();
}
void BaseCamera::WriteDesiredLookAt(float, float, float)
{
    NotOverridden();
}
void BaseCamera::WriteDesiredLookAtX(float)
{
    NotOverridden();
}
void BaseCamera::WriteDesiredLookAtY(float)
{
    NotOverridden();
}
void BaseCamera::WriteDesiredLookAtZ(float)
{
    NotOverridden();
}

// Shifts position and look-at together in x and y, which keeps the sideways view direction, but
// leaves the look-at's z alone: a move by (10, 0, 50) raises the camera by 50 while the look-at
// only goes 10 along x. It goes through the virtual setters, so a derived class that overrides
// them sees the move.
void BaseCamera::MoveBy(float dx, float dy, float dz)
{
    const XVector3f p = GetDesiredPosition();
    const XVector3f q = GetDesiredLookAt();
    SetDesiredPosition(p.x + dx, p.y + dy, p.z + dz);
    SetDesiredLookAt(q.x + dx, q.y + dy, q.z);
}

namespace
{
CameraOptionReader g_DefaultReader;
// Never null: SetCameraOptionReader puts the default back in place of a null reader, so the read
// functions call through it unchecked.
CameraOptionReader* g_pReader = &g_DefaultReader;

// The option nodes by the call site's path components (kept by address: the
// cameras pass literals and the zoom names' table). Emptied when the options
// were loaded again or the "Camera" section is another, so a reloaded file
// takes effect at once.
class NodeCache
{
public:
    const Script::Datum* Find(const char* c1, const char* c2, const char* c3, const char* c4)
    {
        // The section is fetched on every lookup because the cached node pointers belong to the
        // loaded options; they must be dropped before the search below could return one from an
        // earlier load.
        const Script::Datum* pSection = GameOptions::GetCameraDatum(nullptr, nullptr, nullptr, nullptr);
        const uint32_t uCount = GameOptions::GetChangeCount();
        if (uCount != m_uCount || pSection != m_pSection)
        {
            m_Entries.clear();
            m_uCount = uCount;
            m_pSection = pSection;
        }
        for (const Entry& e : m_Entries)
            if (e.c[0] == c1 && e.c[1] == c2 && e.c[2] == c3 && e.c[3] == c4)
                return e.pNode;
        const Script::Datum* pNode = GameOptions::GetCameraDatum(c1, c2, c3, c4);
        // A null result is stored too, so a missing key is not searched for again until the
        // options change.
        m_Entries.push_back(Entry{{c1, c2, c3, c4}, pNode});
        return pNode;
    }
    void Clear() { m_Entries.clear(); }

private:
    struct Entry
    {
        const char* c[4];
        const Script::Datum* pNode;
    };
    std::vector<Entry> m_Entries;
    uint32_t m_uCount = 0;
    const Script::Datum* m_pSection = nullptr;
};
NodeCache g_Nodes;
} // namespace

float CameraOptionReader::ReadFloat(const char* c1, const char* c2, const char* c3, const char* c4)
{
    // A missing key is reported by the datum layer and reads 0.
    float fValue = 0.0f;
    Script::ToNumber(g_Nodes.Find(c1, c2, c3, c4), "", &fValue);
    return fValue;
}

uint32_t CameraOptionReader::ReadUnsigned(const char* c1, const char* c2, const char* c3)
{
    uint32_t uValue = 0;
    Script::ToNumber(g_Nodes.Find(c1, c2, c3, nullptr), "", &uValue);
    return uValue;
}

// The default reader is reported as null, so passing the returned value back in restores the
// earlier state in either case. The reader is kept by pointer and must outlive its installation.
CameraOptionReader* SetCameraOptionReader(CameraOptionReader* pReader)
{
    CameraOptionReader* pPrevious = g_pReader == &g_DefaultReader ? nullptr : g_pReader;
    g_pReader = pReader ? pReader : &g_DefaultReader;
    return pPrevious;
}

float BaseCamera::ReadFloat(const char* c1, const char* c2, const char* c3, const char* c4)
{
    return g_pReader->ReadFloat(c1, c2, c3, c4);
}

uint32_t BaseCamera::ReadUnsigned(const char* c1, const char* c2, const char* c3)
{
    return g_pReader->ReadUnsigned(c1, c2, c3);
}

// The result also serves as a path component in Update, so the name has to keep its address for
// the cache.
const char* BaseCamera::BandName(float fHeight)
{
    return CameraHelpers::GetZoomName(int32_t(CameraHelpers::GetZoomLevel(fHeight)));
}

// The share of the remaining distance covered per 33 units of elapsed time. The key lies under
// GetName(), so an override of that must return a string that lives as long as the program.
float BaseCamera::GetPositionBlendSpeed()
{
    return ReadFloat(GetName(), "PositionBlendSpeed", nullptr);
}

float BaseCamera::GetLookAtBlendSpeed()
{
    return ReadFloat(GetName(), "LookAtBlendSpeed", nullptr);
}

void BaseCamera::Update(uint32_t uNow, uint32_t uElapsed)
{
    // Must come first: it settles the target that is blended towards and sets the clamped flag
    // read below.
    ClampDesired();
    const float fFrames = float(uElapsed) / 33.0f;
    // With a speed of 0.1, 33 elapsed units give 0.1 and 66 give 0.2; from 330 on the factor stays
    // at 1 and the position arrives at once.
    const float a = Min1(GetPositionBlendSpeed() * fFrames);
    const XVector3f vDesired = GetDesiredPosition();
    const char* pszBand = BandName(vDesired.z);
    const bool bPushed = GetFlag(kCameraFlag_PositionClamped);

    const XVector3f vPos = CamVec::Blend(GetPosition(), vDesired, a);
    WritePosition(vPos.x, vPos.y, vPos.z);
    SetFlag(kCameraFlag_Moving, !vDesired.IsEqual(vPos, 1.0f));

    const XVector3f vDesiredLook = GetDesiredLookAt();
    const XVector3f vLook = GetLookAt();
    // Once the look-at is within the tolerance the delay is cleared, so the next departure has to
    // wait again.
    if (vDesiredLook.IsEqual(vLook, 1.0f))
        SetLookDelayTime(0);
    else if (GetLookDelayTime() != 0 || bPushed)
    {
        // A look delay of 500 started at time 1000 lets the turn begin with the first update at
        // 1500 or later. The time then stays set, so the turn goes on without a new wait. A
        // clamped position with no delay running passes at once, since the stored time is 0.
        if (uNow >= GetLookDelayTime())
        {
            const float b = Min1(GetLookAtBlendSpeed() * fFrames);
            const XVector3f vNew = CamVec::Blend(vLook, vDesiredLook, b);
            WriteLookAt(vNew.x, vNew.y, vNew.z);
        }
    }
    else
        SetLookDelayTime(uNow + ReadUnsigned(pszBand, GetName(), "LookDelay"));

    // The zoom uses the position's factor, so height and zoom change in step.
    ApplyZoom(GetDesiredZoom() * a + GetZoom() * (1.0f - a));
    // Comes after ApplyZoom because the clamp depends on the current zoom. Blending can also yield
    // a look-at outside the limits although the desired one was inside.
    ClampCurrentLookAt();
}

void BaseCamera::ClampDesired()
{
    const XVector3f vDesired = GetDesiredPosition();
    XVector3f p = vDesired;
    const bool bPushed = ClampToLandscapeBounds(p, GetDesiredZoom(), GetBoundsMask());
    // Written whether or not a limit applied, so the flag describes this update alone.
    SetFlag(kCameraFlag_PositionClamped, bPushed);
    if (bPushed)
        MoveBy(p.x - vDesired.x, p.y - vDesired.y, p.z - vDesired.z);

    // Read again, because MoveBy may just have changed both values and the look-at has to be
    // clamped from the corrected position.
    const XVector3f vPos = GetDesiredPosition();
    XVector3f q = GetDesiredLookAt();
    const bool bTurned =
        HasViewDirection(vPos, q) && CameraHelpers::ClampLookAt(q, vPos.x, vPos.y, vPos.z, GetDesiredZoom());
    // Tells only of the angle clamp; the two height limits below do not set it.
    SetFlag(kCameraFlag_LookAtClamped, bTurned);
    if (bTurned)
        SetDesiredLookAt(q.x, q.y, q.z);

    const float fBottom = CameraHelpers::GetLandscapeOffset(vPos.z, kLandOffset_LookAtBottom);
    if (fBottom > GetDesiredLookAt().y)
        SetDesiredLookAtY(fBottom);
    const float fWater = GetCameraWorldHooks().GetWaterLevel();
    // Both limits only raise the look-at, so the higher one decides. With the water at 100, a
    // look-at at y = 70 goes to 85. A water level of 0 or less sets no limit.
    if (fWater > 0.0f && GetDesiredLookAt().y < fWater - 15.0f)
        SetDesiredLookAtY(fWater - 15.0f);
}

void BaseCamera::ClampCurrentLookAt()
{
    const XVector3f vPos = GetPosition();
    XVector3f q = GetLookAt();
    // Writes the current look-at alone; the desired one was already limited by ClampDesired with
    // the desired zoom.
    if (HasViewDirection(vPos, q) && CameraHelpers::ClampLookAt(q, vPos.x, vPos.y, vPos.z, GetZoom()))
        WriteLookAt(q.x, q.y, q.z);
}

void BaseCamera::ApplyZoom(float fZoom)
{
    WriteZoom(fZoom);
    // Starts from the base projection each time, so repeated zooms do not multiply. Zoom 2 turns a
    // right slope of 0.466 into 0.233 and leaves near and far as they are. The zoom must not be 0.
    CameraProjection projection = m_BaseProjection;
    const float fInverse = 1.0f / fZoom;
    for (uint32_t i = 0; i < 4; ++i)
        projection.m_afValues[i] *= fInverse;
    SetProjection(projection);
    if (m_pEngineCamera)
        m_pEngineCamera->SetFrustum(projection.ToFrustum());
}

void BaseCamera::ZoomOutByUser(uint32_t uElapsed)
{
    // Integer division counts whole steps of 33: an elapsed time of 65 gives 1 and anything below
    // 33 gives 0.
    const float fFrames = float(uElapsed / 33);
    float z = GetZoom() - ReadFloat("UserInputOpticalZoomInc", nullptr, nullptr) * fFrames;
    if (z < 1.0f)
        z = 1.0f;
    // Desired and current zoom are set to the same value, otherwise the blend in the next Update
    // would pull the zoom back.
    SetDesiredZoom(z);
    ApplyZoom(z);
}

void BaseCamera::ZoomInByUser(uint32_t uElapsed)
{
    const float fFrames = float(uElapsed / 33);
    float z = GetZoom() + ReadFloat("UserInputOpticalZoomInc", nullptr, nullptr) * fFrames;
    // The limit must be above 0, since the capped value becomes a divisor in ApplyZoom.
    const float fMax = ReadFloat("UserInputOpticalZoomMax", nullptr, nullptr);
    if (z > fMax)
        z = fMax;
    SetDesiredZoom(z);
    ApplyZoom(z);
}

namespace
{
// Position, look-at, projection, view matrix and up of one engine camera
// onto another.
void CopyEngine(IXCamera* pTo, IXCamera* pFrom)
{
    if (!pTo || !pFrom || pTo == pFrom)
        return;
    const XVector3f p = pFrom->GetPosition(), t = pFrom->GetTarget(), u = pFrom->GetUp();
    pTo->SetPosition(p.x, p.y, p.z);
    pTo->SetTarget(t.x, t.y, t.z);
    pTo->SetUp(u.x, u.y, u.z);
    pTo->SetFrustum(pFrom->GetFrustum());
    pTo->SetViewMatrix(pFrom->GetViewMatrix());
}
} // namespace

void BaseCamera::CopyFrom(BaseCamera* pSource)
{
    if (!pSource || pSource == this)
        return;
    const XVector3f p = pSource->GetPosition(), q = pSource->GetLookAt();
    WritePosition(p.x, p.y, p.z);
    // The desired values take the source's current ones, so this camera starts at rest on the view
    // shown instead of continuing the source's move. Only the zoom keeps a separate target. Base
    // projection, flags and look delay are not copied.
    WriteDesiredPosition(p.x, p.y, p.z);
    WriteLookAt(q.x, q.y, q.z);
    WriteDesiredLookAt(q.x, q.y, q.z);
    SetProjection(pSource->GetProjection());
    WriteZoom(pSource->GetZoom());
    SetDesiredZoom(pSource->GetDesiredZoom());
    CopyEngine(m_pEngineCamera, pSource->m_pEngineCamera);
}

void BaseCamera::CopyFromEngineCamera(IXCamera* pEngine)
{
    if (!pEngine)
        return;
    const XVector3f p = pEngine->GetPosition(), q = pEngine->GetTarget();
    WritePosition(p.x, p.y, p.z);
    WriteDesiredPosition(p.x, p.y, p.z);
    WriteLookAt(q.x, q.y, q.z);
    WriteDesiredLookAt(q.x, q.y, q.z);
    SetProjection(CameraProjection::FromFrustum(pEngine->GetFrustum()));
    // The frustum is taken over as it is and counts as zoom 1. The desired zoom is not touched, so
    // a later Update blends from 1 towards it.
    WriteZoom(1.0f);
    CopyEngine(m_pEngineCamera, pEngine);
}

// Sets position and target only; up and frustum stay as last set, so a projection uses the zoom
// last applied.
void BaseCamera::PlaceEngineCamera(const XVector3f& vPosition, const XVector3f& vLookAt)
{
    if (!m_pEngineCamera)
        return;
    m_pEngineCamera->SetPosition(vPosition.x, vPosition.y, vPosition.z);
    m_pEngineCamera->SetTarget(vLookAt.x, vLookAt.y, vLookAt.z);
}

bool BaseCamera::ProjectPoint(const XVector3f& vPoint, XVector3f* pScreen, const XVector3f* pPosition,
                              const XVector3f* pLookAt)
{
    if (!m_pEngineCamera)
        return false;
    PlaceEngineCamera(pPosition ? *pPosition : GetPosition(), pLookAt ? *pLookAt : GetLookAt());
    return ProjectWorldToScreen(vPoint, pScreen, m_pEngineCamera);
}

bool BaseCamera::IsOnScreen(const XVector3f& vPoint, float fLimitX, float fLimitY, const XVector3f* pPosition,
                            const XVector3f* pLookAt)
{
    XVector3f s;
    float w = 0.0f, h = 0.0f;
    // The screen size is asked first, so without a screen the engine camera is not moved.
    if (!GetScreenSize(&w, &h) || !ProjectPoint(vPoint, &s, pPosition, pLookAt))
        return false;
    // Maps pixels to -1..1 around the screen centre. On a width of 1280, x = 1200 gives 0.875,
    // which is inside a limit of 0.9 and outside 0.8. A point exactly on the limit counts as
    // inside.
    const float nx = (s.x - w * 0.5f) / (w * 0.5f);
    const float ny = (s.y - h * 0.5f) / (h * 0.5f);
    return (nx < 0.0f ? -nx : nx) <= fLimitX && (ny < 0.0f ? -ny : ny) <= fLimitY;
}

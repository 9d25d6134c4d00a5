// The camera base: every camera behaviour of the match is a BaseCamera. A
// behaviour sets a desired position, look-at and optical zoom; the base
// clamps them against the landscape and moves the current values towards
// them by frame-rate independent exponential blending, with a look delay
// before the look-at starts to turn. The storage of the values lives in the
// local and logical cameras; here those operations only report that they
// were not overridden and answer a neutral value.
//
// Camera tunables are read from the game options' "Camera" section, below an
// optional zoom band ("Close", "Mid", "Far") and the camera's name.
#pragma once

#include <cstdint>

#include "grubs/framework/BaseEntity.h"
#include "xmath/XVector3.h"

class IXCamera;
struct XCameraFrustum;

// The projection record: the engine camera's frustum as seven floats (left,
// right, bottom, top as slopes, near, far, orthographic 0 or 1). A zoom
// divides the first four.
struct CameraProjection
{
    float m_afValues[7];

    static CameraProjection FromFrustum(const XCameraFrustum& frustum);
    XCameraFrustum ToFrustum() const;
};
static_assert(sizeof(CameraProjection) == 28, "the projection record in snapshots");

enum eCameraFlag : uint32_t
{
    kCameraFlag_Moving = 0,
    kCameraFlag_PositionClamped = 1,
    kCameraFlag_LookAtClamped = 2,
    kCameraFlag_Active = 3,
};

// The landscape limits of ClampToLandscapeBounds.
enum eCameraBounds : uint32_t
{
    kCameraBounds_X = 1,
    kCameraBounds_Y = 2,
    kCameraBounds_Close = 4,
    kCameraBounds_Far = 8,
};

enum eReplayCamera : uint32_t
{
    kReplayCamera_Tracking = 0,
    kReplayCamera_Landscape,
    kReplayCamera_ZoomIn,
    kReplayCamera_ZoomOut,
    kReplayCamera_Vertigo,
    kReplayCamera_StaticPos,
    kReplayCamera_Num,
};

// The kind named (without regard to case), kReplayCamera_Num when none.
uint32_t ReplayCameraKindFromName(const char* pszName);
// "[Invalid CameraEnums]" outside 0..5.
const char* ReplayCameraKindName(uint32_t uKind);

// Limits the position to the landscape by the mask's bits; true when it
// changed. With both Close and Far set only the Far limit holds.
bool ClampToLandscapeBounds(XVector3f& vPosition, float fZoom, uint32_t uMask);

// Where the cameras read their tunables; the default reads the game
// options. A benchmark puts the same values held in memory in its place.
class CameraOptionReader
{
public:
    virtual ~CameraOptionReader() = default;
    virtual float ReadFloat(const char* c1, const char* c2, const char* c3, const char* c4);
    virtual uint32_t ReadUnsigned(const char* c1, const char* c2, const char* c3);
};
// Installs the reader (null: the game options); returns the previous one.
CameraOptionReader* SetCameraOptionReader(CameraOptionReader* pReader);

class BaseCamera : public BaseEntity
{
    QOR_DECLARE_TASK_CLASS(BaseCamera, XEntityClass)

public:
    BaseCamera() = default;
    ~BaseCamera() override;

    // Creates the engine camera and takes the application camera's
    // projection as the base of every zoomed projection.
    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uClock) override { return 33; }
    void Shutdown() override {}

    virtual void SetProjection(const CameraProjection& projection);
    virtual CameraProjection GetProjection();
    virtual XVector3f GetPosition();
    virtual XVector3f GetPendingPosition() { return XVector3f{0.0f, 0.0f, 0.0f}; }
    virtual XVector3f GetDesiredPosition();
    virtual XVector3f GetLookAt();
    virtual XVector3f GetDesiredLookAt();
    virtual void MoveBy(float dx, float dy, float dz);
    virtual void SetDesiredPosition(float x, float y, float z) { WriteDesiredPosition(x, y, z); }
    virtual void SetDesiredPositionX(float x) { WriteDesiredPositionX(x); }
    virtual void SetDesiredPositionY(float y) { WriteDesiredPositionY(y); }
    virtual void SetDesiredPositionZ(float z) { WriteDesiredPositionZ(z); }
    virtual void SetDesiredLookAt(float x, float y, float z) { WriteDesiredLookAt(x, y, z); }
    virtual void SetDesiredLookAtX(float x) { WriteDesiredLookAtX(x); }
    virtual void SetDesiredLookAtY(float y) { WriteDesiredLookAtY(y); }
    virtual void SetDesiredLookAtZ(float z) { WriteDesiredLookAtZ(z); }
    virtual void SetDesiredZoom(float fZoom);
    virtual float GetZoom();
    virtual float GetDesiredZoom();
    virtual void SetLookDelayTime(uint32_t uTime);
    virtual uint32_t GetLookDelayTime();
    virtual const char* GetName() { return "DefaultCam"; }
    virtual void SetActive(bool bActive) { SetFlag(kCameraFlag_Active, bActive); }
    virtual void SetFlag(uint32_t uIndex, bool bValue);
    virtual bool GetFlag(uint32_t uIndex);
    virtual void WriteZoom(float fZoom);
    virtual void Update(uint32_t uNow, uint32_t uElapsed);
    virtual uint32_t GetBoundsMask() { return 15; }
    virtual void WritePosition(float x, float y, float z);
    virtual void WriteDesiredPosition(float x, float y, float z);
    virtual void WriteDesiredPositionX(float x);
    virtual void WriteDesiredPositionY(float y);
    virtual void WriteDesiredPositionZ(float z);
    virtual void WriteLookAt(float x, float y, float z);
    virtual void WriteDesiredLookAt(float x, float y, float z);
    virtual void WriteDesiredLookAtX(float x);
    virtual void WriteDesiredLookAtY(float y);
    virtual void WriteDesiredLookAtZ(float z);
    virtual float GetPositionBlendSpeed();
    virtual float GetLookAtBlendSpeed();

    void ApplyZoom(float fZoom);
    void ZoomOutByUser(uint32_t uElapsed);
    void ZoomInByUser(uint32_t uElapsed);
    void CopyFrom(BaseCamera* pSource);
    void CopyFromEngineCamera(IXCamera* pEngine);
    // The screen pixels of the point seen from the position towards the
    // look-at (the current ones where null); false without a screen. The
    // engine camera keeps the placement.
    bool ProjectPoint(const XVector3f& vPoint, XVector3f* pScreen, const XVector3f* pPosition = nullptr,
                      const XVector3f* pLookAt = nullptr);
    // Whether the point lies within the fractions of the half screen.
    bool IsOnScreen(const XVector3f& vPoint, float fLimitX, float fLimitY, const XVector3f* pPosition = nullptr,
                    const XVector3f* pLookAt = nullptr);
    void ClampDesired();
    void ClampCurrentLookAt();

    IXCamera* GetEngineCamera() const { return m_pEngineCamera; }
    // The projection every zoom is derived from.
    void SetBaseProjection(const CameraProjection& projection) { m_BaseProjection = projection; }
    const CameraProjection& GetBaseProjection() const { return m_BaseProjection; }

    // A float or an unsigned tunable: "Camera" / band / camera / key, the
    // components that are null left out. The components must live as long
    // as the program (literals, the zoom names): the option nodes are kept
    // by their addresses until the options are loaded again.
    static float ReadFloat(const char* c1, const char* c2, const char* c3, const char* c4 = nullptr);
    static uint32_t ReadUnsigned(const char* c1, const char* c2, const char* c3);
    // The zoom band name of the height ("Close", "Mid" or "Far").
    static const char* BandName(float fHeight);

protected:
    static void NotOverridden();
    void PlaceEngineCamera(const XVector3f& vPosition, const XVector3f& vLookAt);

private:
    IXCamera* m_pEngineCamera = nullptr;
    CameraProjection m_BaseProjection = {{-0.4663077f, 0.4663077f, -0.2622981f, 0.2622981f, 30.0f, 4200.0f, 0.0f}};
};

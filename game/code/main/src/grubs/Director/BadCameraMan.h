// The camera switcher: owns the eleven game cameras, decides every frame
// which of them is shown, and drives the engine's render camera from it. It
// carries out what the camera manager decided in logic (its own copy of
// every request, the winning camera and zoom, the shake, the target orders)
// and on its own switches between tracking and crop-to-fit as the action
// spreads or gathers, returns from free view to tracking when the player
// stops steering or a turn begins, blends the render camera from the old
// view to the new, plays the screen shake, places the 3-D audio listener and
// chooses the replay camera when a replay starts. The player's own camera
// control (the input record fed by the logical GUI input and the per-frame
// steering and zooming) is part of it too.
//
// Everything here runs in the graphical update except the cameras' logical
// updates; its snapshot holds only the user-input record and the task's
// enabled byte. Main thread only.
#pragma once

#include <cstdint>

#include "grubs/Camera/BaseCamera.h"
#include "grubs/Camera/TargetCam.h"
#include "grubs/Director/CameraRequest.h"
#include "grubs/framework/PropertyInput.h"
#include "grubs/framework/TaskObject.h"
#include "xbase/QorPtr.h"
#include "xmath/XVector3.h"

class BaseCamera;
class CropToFitCamera;
class FreeViewCam;
class IntroCam;
class IXCamera;
class LocalSpectatorCam;
class ReplayCamera;
class TrackingCamera;
class XMeshInstance;

enum eCameraType : uint32_t
{
    kCameraType_LocalSpectator = 0,
    kCameraType_FreeView = 1,
    kCameraType_Tracking = 2,
    kCameraType_CropToFit = 3,
    kCameraType_Target = 4,
    kCameraType_Intro = 5,
    kCameraType_ReplayLandscape = 6,
    kCameraType_ReplayZoomIn = 7,
    kCameraType_ReplayZoomOut = 8,
    kCameraType_ReplayVertigo = 9,
    kCameraType_ReplayStaticPos = 10,
    kCameraType_Num = 11, // no camera
};

enum eCameraSwap : uint32_t
{
    kCameraSwap_Blend = 0,
    kCameraSwap_Cut = 1,
    kCameraSwap_CopyCurrent = 2,
};

enum eCameraEnabled : uint32_t
{
    kEnabled_UserMove = 0,
    kEnabled_UserZoom = 1,
    kEnabled_UserInput = 2,
    kEnabled_Num = 3,
};

// The player's camera inputs, in the order of their channel names.
enum eCameraInput : uint32_t
{
    kCameraInput_Left = 0,
    kCameraInput_Right,
    kCameraInput_Up,
    kCameraInput_Down,
    kCameraInput_ZoomIn,
    kCameraInput_ZoomOut,
    kCameraInput_AxisX,
    kCameraInput_AxisY,
    kCameraInput_PointerDeltaX,
    kCameraInput_PointerDeltaY,
    kCameraInput_Centre,
    kCameraInput_MouseZoomIn,
    kCameraInput_MouseZoomOut,
    kCameraInput_Num,
};

// The user-input record: saved in snapshots, cleared before each save.
struct CameraUserInput
{
    uint8_t m_Active;
    // Bits: 0x01 down, 0x02 up, 0x04 held, 0x08 and 0x10 further event
    // marks, 0x20 pressed, 0x40 released, 0x80 repeated this event.
    uint8_t m_States[kCameraInput_Num];
    uint16_t m_Present;
    float m_Values[kCameraInput_Num];

    void Clear();
    bool IsDown(uint32_t uInput) const;
    float GetValue(uint32_t uInput) const;
};
static_assert(sizeof(CameraUserInput) == 68, "the user-input record in snapshots");

// One request of the switcher's own table.
struct SwitcherRequest
{
    uint32_t m_eType = kRequestType_Num;
    uint32_t m_eState = kRequestState_Finished;
    uint32_t m_Value = 0; // a zoom or camera value, or the shake's float bits

    bool IsActive() const { return m_eType != kRequestType_Num; }
};

class BadCameraMan : public BaseManager
{
    QOR_DECLARE_TASK_CLASS(BadCameraMan, XEntityClass)

public:
    static constexpr uint32_t kLinkChannel = 2;

    BadCameraMan();
    ~BadCameraMan() override;
    // The switcher of the match, or null.
    static BadCameraMan* GetInstance() { return c_pTheInstance; }
    // The application's camera becomes the switcher's render camera (the
    // renderer's game hook and the round's set-up); nothing without a
    // switcher or an application camera.
    static void TakeAppCamera();

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uClock) override;
    int32_t GraphicalUpdate(uint32_t uClock) override;
    void Shutdown() override;
    uint32_t GetDataSize() override;
    void PreSave() override { m_Ld.Clear(); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void PostLoad() override;

    // The camera manager's operations. The creating ones answer the new
    // index, or -1 (reported) with the table full.
    int32_t CreateZoomRequest(uint32_t uValue);
    int32_t CreateCameraRequest(uint32_t uValue);
    int32_t CreateShakeRequest(float fAmount);
    void WithdrawRequest(int32_t nId);
    uint32_t GetRequestState(int32_t nId);
    void ResetRequests();
    // Orders carried out only for an in-control request of the right kind.
    void ZoomStep(int32_t nId, float fStep);
    void TargetMove(int32_t nId, const TargetPoint* pPoints, uint32_t uCount, float fTime, uint32_t uFlag,
                    TargetPoint offset);
    void TargetKeepInView(int32_t nId, TargetPoint point, float fLimitX, float fLimitY, float fSpeed);
    void TargetPlace(int32_t nId, const XVector3f& vPosition, TargetPoint offset);
    void NewTurn();
    // What the manager decided this step.
    void SetDecision(uint32_t uZoomValue, uint32_t uCameraValue);
    void SetShake(float fAmount);

    void SetRenderCamera(IXCamera* pCamera);
    IXCamera* GetRenderCamera() const { return m_pRenderCamera; }
    void SetZoomType(uint32_t uZoomType, BaseCamera* pCamera);

    // Switching; to the current camera only a cut does anything.
    void SwitchTo(uint32_t uTo, uint32_t uSwap);

    // The logical GUI input's events (always not consumed).
    bool HandleInputEvent(const PropertyInputEvent& rEvent);
    // The per-frame steering and zooming, with the frame time in ms.
    void UserInput(uint32_t uFrameMs);

    BaseCamera* GetCamera(uint32_t uType) const { return uType < kCameraType_Num ? m_apCamera[uType] : nullptr; }
    uint32_t GetCurrentType() const { return m_uCurrent; }
    BaseCamera* GetCurrentCamera() const { return m_apCamera[m_uCurrent]; }
    ReplayCamera* GetCurrentReplay() const { return m_pCurrentReplay; }
    float GetBlendFactor() const { return m_fBlend; }
    const SwitcherRequest& GetRequest(uint32_t uIndex) const { return m_aRequest[uIndex]; }
    float GetShakeAmount() const { return m_fShake; }
    uint32_t GetZoomValue() const { return m_uZoomValue; }
    uint32_t GetCameraValue() const { return m_uCameraValue; }
    bool IsEnabled(uint32_t uFlag) const;
    void SetEnabled(uint32_t uFlag, bool bOn);
    bool IsDirectorSuspended() const { return m_bSuspended; }
    bool IsReplayMode() const { return m_bReplayMode; }
    XVector3f GetRenderPosition() const { return m_RenderPosition; }
    XVector3f GetRenderLookAt() const { return m_RenderLookAt; }
    const CameraProjection& GetRenderProjection() const { return m_RenderProjection; }
    const CameraUserInput& GetUserInput() const { return m_Ld; }
    XMeshInstance* GetActionsMesh() const { return m_pActions.Get(); }
    int32_t GetShakeHandle() const { return m_nShakePlay; }
    // The landscape replay camera is shown when the events spread out.
    bool ShouldUseLandscapeReplay();

private:
    int32_t CreateRequest(uint32_t uType, uint32_t uValue);
    bool CheckId(int32_t nId) const;
    void ProcessRequests();
    void ActOnCameraRequest();
    void ActOnZoomRequest();
    void RunDirectorRules(uint32_t uNow);
    void UpdateShake();
    void ApplyPendingSwitch();
    void DriveRenderCamera();
    // The channel map, at the first event.
    void MapChannels();
    void ClearMarks();

    static BadCameraMan* c_pTheInstance;
    // The time of the last automatic tracking and crop-to-fit switch, shared
    // by every switcher.
    static uint32_t c_uLastAutoSwitch;

    BaseCamera* m_apCamera[kCameraType_Num] = {};
    QorPtr<TaskObject> m_apOwned[kCameraType_Num];
    LocalSpectatorCam* m_pSpectator = nullptr;
    FreeViewCam* m_pFreeView = nullptr;
    TrackingCamera* m_pTracking = nullptr;
    CropToFitCamera* m_pCropToFit = nullptr;
    TargetCam* m_pTarget = nullptr;
    IntroCam* m_pIntro = nullptr;

    IXCamera* m_pRenderCamera = nullptr;
    CameraProjection m_RenderProjection = {};
    XVector3f m_RenderPosition = {0.0f, 0.0f, 0.0f};
    XVector3f m_RenderLookAt = {0.0f, 0.0f, 0.0f};
    uint32_t m_uCurrent = kCameraType_Tracking;
    ReplayCamera* m_pCurrentReplay = nullptr;
    uint32_t m_uSwitchTo = kCameraType_Num, m_uSwitchType = kCameraSwap_Cut, m_uSwitchFrom = kCameraType_Num;
    float m_fBlend = 1.0f;
    float m_fFrameTime = 0.0f;
    uint32_t m_uLastTime = 0;
    bool m_bRequestsChanged = true;
    SwitcherRequest m_aRequest[kMaxCameraRequests];
    float m_fShake = 0.0f;
    uint32_t m_uZoomValue = kRequestTypeZoom_Num;
    uint32_t m_uCameraValue = kRequestTypeCamera_Tracking;
    bool m_bShakePending = false;
    uint32_t m_uEnabled = 7;
    bool m_bNewTurn = false;
    bool m_bSuspended = true;
    bool m_bZoomResetPending = false;
    uint32_t m_uLastUserInput = 0;
    bool m_bReplayMode = false;
    int32_t m_nShakePlay = -1;
    QorPtr<XMeshInstance> m_pActions;
    uint32_t m_uLinkOwner = 0;

    // The player's input.
    CameraUserInput m_Ld = {};
    uint8_t m_aChannelMap[LOGICAL_GUI_INPUT_LIMIT] = {};
    bool m_bChannelsMapped = false;
    uint32_t m_uZoomInPressTime = 0;
    uint32_t m_uZoomOutPressTime = 0;
};

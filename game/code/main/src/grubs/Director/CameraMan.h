// The camera manager. Many parts of the game want the camera at once (a
// gadget framing its target, the intro fly-over, a scene's close-up, an
// explosion's shake, a script holding the view); none drives a camera. Each
// asks for a request here; the manager keeps the requests in a table of 20
// slots, decides once per logical step which camera and which zoom request
// win and how much shake is owed, and hands the result to the switcher,
// which owns the cameras. Requests are made, arbitrated and expire in the
// deterministic step and are saved with snapshots; whatever touches a camera
// is queued as a command and carried out in the graphical update.
//
// A request id is the slot index 0..19; kInvalidCameraRequestId is none.
// With all slots taken a request operation reports and answers the invalid
// id, and every operation taking an id ignores the invalid id (and any id
// above 19) after its report. Main thread only.
#pragma once

#include <cstdint>

#include "grubs/Camera/TargetCam.h"
#include "grubs/Director/CameraRequest.h"
#include "grubs/framework/TaskObject.h"
#include "xbase/QorPtr.h"
#include "xbase/XtsVector.h"

class BadCameraMan;

namespace Script
{
class Stack;
}

// One queued order for the switcher.
struct CameraCommand
{
    uint32_t m_Kind = 0;
    uint32_t m_ReqId = kInvalidCameraRequestId;
    uint32_t m_Value = 0;
    float m_afValues[3] = {0.0f, 0.0f, 0.0f};
    TargetPoint m_aPoints[2] = {};
    uint32_t m_Count = 0;
    TargetPoint m_Offset = {0.0f, 0.0f};
    float m_fTime = 0.0f;
    uint32_t m_Flag = 0;
};

class CameraMan : public BaseManager
{
    QOR_DECLARE_TASK_CLASS(CameraMan, XEntityClass)

public:
    static constexpr uint32_t kMaxRequests = kMaxCameraRequests;
    static constexpr uint32_t kTimeOutMs = 1500;
    // The snapshot bytes of the logic data.
    static constexpr uint32_t kLogicSize = kMaxRequests * 16 + 16;

    enum eCommand : uint32_t
    {
        kCommand_NewTurn = 0,
        kCommand_None = 1,
        kCommand_Camera = 2,
        kCommand_Zoom = 3,
        kCommand_ZoomStep = 4,
        kCommand_TargetMove = 5,
        kCommand_TargetScreen = 6,
        kCommand_Shake = 7,
        kCommand_Withdraw = 8,
        kCommand_TargetPlace = 9,
    };

    CameraMan();
    ~CameraMan() override;
    static CameraMan* GetInstance() { return c_pTheInstance; }
    // Which manager this is among those made since start-up (from 1): a
    // holder of a request id tells a later round's manager, which may sit
    // at the same address, from the one that gave it.
    uint32_t GetSerial() const { return m_uSerial; }

    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uClock) override;
    int32_t GraphicalUpdate(uint32_t uClock) override;
    uint32_t GetDataSize() override;
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void PostLoad() override;

    // Requests (in logic).
    CameraRequestId RequestCamera(uint32_t uCameraValue);
    CameraRequestId RequestZoom(uint32_t uZoomValue);
    CameraRequestId RequestShake(float fAmount);
    void WithdrawRequest(CameraRequestId uReqId);
    bool IsRequestHonoured(CameraRequestId uReqId);
    bool TimeOutRequest(CameraRequestId uReqId);
    void AdjustZoom(CameraRequestId uReqId, float fStep);
    void SetTargetPosition(TargetPoint point, CameraRequestId uReqId, float fTime);
    void SetTargetPositions(TargetPoint a, TargetPoint b, CameraRequestId uReqId, float fTime);
    void SetTargetPositionWithOffset(TargetPoint point, TargetPoint offset, CameraRequestId uReqId, float fTime,
                                     int32_t nFlag);
    void SetTargetScreenPosition(TargetPoint point, CameraRequestId uReqId, float fLimitX, float fLimitY,
                                 float fSpeed);
    void PlaceTargetCamera(float x, float y, float z, TargetPoint offset, CameraRequestId uReqId);
    // The turn flow's new-turn command (a team entered the hot seat).
    void NewTurn();

    // The script functions; each reads its named arguments from the stack.
    HRESULT ScriptLockCamera(Script::Stack& rStack);
    HRESULT ScriptSetCameraTarget(Script::Stack& rStack);
    HRESULT ScriptPrintText(Script::Stack& rStack);
    // Installs (or removes) the script natives served by the manager.
    static void InstallNatives(bool bInstall);

    BadCameraMan* GetSwitcher() const { return m_pSwitcher; }
    const CameraRequest& GetRequest(uint32_t uIndex) const;
    CameraRequestId GetCameraWinner() const { return m_Ld.m_CameraWinner; }
    CameraRequestId GetZoomWinner() const { return m_Ld.m_ZoomWinner; }
    CameraRequestId GetLockRequest() const { return m_Ld.m_LockRequest; }
    CameraRequestId GetScriptZoomRequest() const { return m_Ld.m_ScriptZoomRequest; }
    int32_t GetMappedId(uint32_t uIndex) const { return uIndex < kMaxRequests ? m_anIdMap[uIndex] : -1; }
    uint32_t GetQueuedCount() const { return m_Queue.GetTailSize(); }

private:
    // The slot checks: an id outside 0..19 and an inactive slot are
    // reported; false then.
    bool CheckIndex(CameraRequestId uReqId) const;
    bool CheckActive(CameraRequestId uReqId) const;
    CameraRequestId Create(uint32_t uType, uint32_t uValue, uint32_t uKind);
    void Queue(const CameraCommand& command);
    void Execute(const CameraCommand& command);
    uint32_t Now() const;

    static CameraMan* c_pTheInstance;
    static uint32_t c_uSerials;
    const uint32_t m_uSerial = ++c_uSerials;

    struct Ld
    {
        CameraRequest m_Request[kMaxRequests];
        CameraRequestId m_ZoomWinner;
        CameraRequestId m_CameraWinner;
        CameraRequestId m_LockRequest;
        CameraRequestId m_ScriptZoomRequest;
    } m_Ld;
    static_assert(sizeof(Ld) == kLogicSize, "the camera manager's snapshot block");

    QorPtr<TaskObject> m_pOwnedSwitcher;
    BadCameraMan* m_pSwitcher = nullptr;
    int32_t m_anIdMap[kMaxRequests];
    XtsVector<CameraCommand> m_Queue;
};

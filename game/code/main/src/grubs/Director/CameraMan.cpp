/*
 * Arbitrates the game's camera, zoom and shake requests and turns the outcome into orders for the
 * switcher. A request's id is its slot in a fixed table; each logical step expires overdue
 * requests, picks one camera and one zoom winner by value and hands that decision straight to the
 * switcher. Creating, withdrawing and steering are queued as commands instead, and the graphical
 * update replays them in order, translating ids through m_anIdMap into the switcher's own indices.
 * The request state goes into snapshots but the queue and map do not, so PostLoad empties the one
 * and rebuilds the other.
 */
#include "grubs/Director/CameraMan.h"

#include <cstring>

#include "grubs/Camera/CameraWorld.h"
#include "grubs/Director/BadCameraMan.h"
#include "grubs/Director/CameraManHooks.h"
#include "grubs/Director/DirectorIds.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/TaskMan.h"
#include "script/ScriptNatives.h"
#include "script/ScriptReport.h"
#include "script/ScriptStack.h"
#include "script/ScriptToken.h"
#include "script/ScriptValue.h"
#include "xbase/Rezur.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(CameraMan, BaseManager, XEntityClass, &CLSID_CameraMan, &g_GameUnit)

CameraMan* CameraMan::c_pTheInstance = nullptr;
uint32_t CameraMan::c_uSerials = 0;

// m_Value holds an integer for zoom and camera requests but the raw bits of a float for a shake,
// so the bits are copied, not converted: 1.0f is stored as 0x3F800000. A numeric cast would turn
// 0.5 into 0.
float CameraRequest::GetShakeAmount() const
{
    QOR_CHECK(m_eType == kRequestType_Shake, "m_eType == kRequestType_Shake");
    float f = 0.0f;
    std::memcpy(&f, &m_Value, 4);
    return f;
}

void CameraRequest::SetShakeAmount(float fAmount)
{
    std::memcpy(&m_Value, &fAmount, 4);
}

namespace
{
// Written over a slot to free it, and returned by reference from GetRequest for an index outside
// the table, so it has to outlive every caller.
const CameraRequest c_FreeSlot = {};

uint32_t Key(const char* pszName)
{
    return Script::Token::CalcHash(pszName);
}

// The two Run functions below use the instance without testing it, so they may be called only
// while this answers true.
bool HasCameraMan()
{
    return CameraMan::GetInstance() != nullptr;
}
HRESULT RunLockCamera(Script::Stack& s)
{
    return CameraMan::GetInstance()->ScriptLockCamera(s);
}
HRESULT RunSetCameraTarget(Script::Stack& s)
{
    return CameraMan::GetInstance()->ScriptSetCameraTarget(s);
}
const Script::NativeHook c_LockCamera = {&HasCameraMan, &RunLockCamera};
const Script::NativeHook c_SetCameraTarget = {&HasCameraMan, &RunSetCameraTarget};
} // namespace

CameraMan::CameraMan()
{
    // Only the first instance registers itself, and the destructor undoes the script hooks only
    // for the registered one.
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0"))
        c_pTheInstance = this;
    for (CameraRequest& r : m_Ld.m_Request)
        r = c_FreeSlot;
    m_Ld.m_ZoomWinner = m_Ld.m_CameraWinner = kInvalidCameraRequestId;
    m_Ld.m_LockRequest = m_Ld.m_ScriptZoomRequest = kInvalidCameraRequestId;
    for (int32_t& n : m_anIdMap)
        n = -1;
    // The switcher is created here so that it exists as soon as the manager
    // does; it joins the task tree when the manager is initialised.
    QorClass* pClass = QorGetRezur()->FindClass(&CLSID_BadCameraMan);
    // The class is looked up by id at run time, so its kind is tested before the casts below rely
    // on it. If the lookup fails m_pSwitcher stays null, which the updates, Initialise and
    // PostLoad each test for.
    if (pClass && pClass->IsKindOf(XRUNTIME_CLASS(BadCameraMan)) && pClass->GetCreateFunction())
    {
        // m_pOwnedSwitcher holds the object; m_pSwitcher is the same object as a plain typed
        // pointer and must not be used after the owner lets go.
        m_pOwnedSwitcher = static_cast<TaskObject*>(pClass->GetCreateFunction()());
        m_pSwitcher = static_cast<BadCameraMan*>(m_pOwnedSwitcher.Get());
    }
    QOR_CHECK(m_pSwitcher != nullptr, "m_pBadCameraMan");
    m_Queue.Resize(0, 16);
    Script::SetCameraPresent(true);
    InstallNatives(true);
}

CameraMan::~CameraMan()
{
    if (c_pTheInstance == this)
    {
        InstallNatives(false);
        Script::SetCameraPresent(false);
        c_pTheInstance = nullptr;
    }
    m_Queue.Clear();
}

void CameraMan::InstallNatives(bool bInstall)
{
    Script::SetNativeHook("LockTheCamera", bInstall ? &c_LockCamera : nullptr);
    Script::SetNativeHook("SetCameraTarget", bInstall ? &c_SetCameraTarget : nullptr);
}

void CameraMan::Initialise()
{
    m_Ld.m_ZoomWinner = m_Ld.m_CameraWinner = kInvalidCameraRequestId;
    m_Ld.m_LockRequest = m_Ld.m_ScriptZoomRequest = kInvalidCameraRequestId;
    for (int32_t& n : m_anIdMap)
        n = -1;
    if (!m_pSwitcher)
        return;
    m_pSwitcher->Initialise();
    if (TaskMan* pTaskMan = TaskMan::GetInstance())
        pTaskMan->AddChild(this, m_pSwitcher);
}

// Deadlines are set in TimeOutRequest and tested in LogicalUpdate, so both must read this one
// clock; the clock argument of LogicalUpdate is ignored.
uint32_t CameraMan::Now() const
{
    return GetCameraWorldHooks().GetTime();
}

const CameraRequest& CameraMan::GetRequest(uint32_t uIndex) const
{
    return uIndex < kMaxRequests ? m_Ld.m_Request[uIndex] : c_FreeSlot;
}

bool CameraMan::CheckIndex(CameraRequestId uReqId) const
{
    return QOR_CHECK(uReqId < kMaxRequests, "(0 <= nIndex) && (nIndex < size)");
}

// The index test has to come first: its failure short-circuits the table read that follows.
bool CameraMan::CheckActive(CameraRequestId uReqId) const
{
    return CheckIndex(uReqId) && QOR_CHECK(m_Ld.m_Request[uReqId].IsActive(), "m_Ld.m_Request[uReqId].IsActive()");
}

// ---------------------------------------------------------------------------
// Requests

CameraRequestId CameraMan::Create(uint32_t uType, uint32_t uValue, uint32_t uKind)
{
    // Takes the lowest free slot, so an id is used again as soon as its request is withdrawn. With
    // slots 0 and 2 taken, the next request gets id 1.
    uint32_t i = 0;
    while (i < kMaxRequests && m_Ld.m_Request[i].IsActive())
        ++i;
    // A full table hands out no id at all, so no caller indexes with one.
    if (!QOR_CHECK(i < kMaxRequests, "i < kMaxRequests"))
        return kInvalidCameraRequestId;
    // The new request waits, with ~0u for no deadline. It can win only at the next logical step,
    // and the switcher learns of it only when the queued command is replayed.
    m_Ld.m_Request[i] = CameraRequest{uType, kRequestState_Waiting, ~0u, uValue};
    CameraCommand command;
    command.m_Kind = uKind;
    command.m_ReqId = i;
    command.m_Value = uValue;
    Queue(command);
    return i;
}

CameraRequestId CameraMan::RequestCamera(uint32_t uCameraValue)
{
    return Create(kRequestType_Camera, uCameraValue, kCommand_Camera);
}

CameraRequestId CameraMan::RequestZoom(uint32_t uZoomValue)
{
    return Create(kRequestType_Zoom, uZoomValue, kCommand_Zoom);
}

CameraRequestId CameraMan::RequestShake(float fAmount)
{
    uint32_t uBits = 0;
    // The float travels as its bits through the same integer value as the other kinds; Execute
    // copies them back into a float.
    std::memcpy(&uBits, &fAmount, 4);
    return Create(kRequestType_Shake, uBits, kCommand_Shake);
}

void CameraMan::WithdrawRequest(CameraRequestId uReqId)
{
    if (!CheckActive(uReqId))
        return;
    m_Ld.m_Request[uReqId] = c_FreeSlot;
    // The slot may be taken again before the next step: the last step's
    // winner ids must not name the new request.
    if (m_Ld.m_CameraWinner == uReqId)
        m_Ld.m_CameraWinner = kInvalidCameraRequestId;
    if (m_Ld.m_ZoomWinner == uReqId)
        m_Ld.m_ZoomWinner = kInvalidCameraRequestId;
    // The switcher's copy goes later, when the queue is replayed. If the slot is taken again in
    // the meantime, the withdrawal still precedes the new creation in the queue, so the map ends
    // up naming the new request.
    CameraCommand command;
    command.m_Kind = kCommand_Withdraw;
    command.m_ReqId = uReqId;
    Queue(command);
}

// True from the first step the request wins. A request that is outbid later stays Granted and
// still counts as honoured, so this does not prove that it is in control now.
bool CameraMan::IsRequestHonoured(CameraRequestId uReqId)
{
    if (!CheckActive(uReqId))
        return false;
    const uint32_t uState = m_Ld.m_Request[uReqId].m_eState;
    return uState == kRequestState_Granted || uState == kRequestState_InControl;
}

// Meant to be polled: the first call starts the countdown, later calls leave the deadline alone,
// and the answer turns true once LogicalUpdate has finished the request. The slot stays taken
// until WithdrawRequest.
bool CameraMan::TimeOutRequest(CameraRequestId uReqId)
{
    if (!CheckIndex(uReqId))
        return false;
    CameraRequest& r = m_Ld.m_Request[uReqId];
    if (r.IsActive() && r.m_Time == ~0u && r.m_eState != kRequestState_Finished)
        r.m_Time = Now() + kTimeOutMs;
    return r.m_eState == kRequestState_Finished;
}

void CameraMan::AdjustZoom(CameraRequestId uReqId, float fStep)
{
    // Unlike the target orders, a zoom step is queued for a request that is not the current
    // winner; only its being active and its type are tested here.
    if (!CheckActive(uReqId) ||
        !QOR_CHECK(m_Ld.m_Request[uReqId].m_eType == kRequestType_Zoom,
                   "m_Ld.m_Request[uReqId].GetType() == kRequestType_Zoom"))
        return;
    CameraCommand command;
    command.m_Kind = kCommand_ZoomStep;
    command.m_ReqId = uReqId;
    command.m_afValues[0] = fStep;
    Queue(command);
}

void CameraMan::SetTargetPosition(TargetPoint point, CameraRequestId uReqId, float fTime)
{
    SetTargetPositionWithOffset(point, TargetPoint{0.0f, 0.0f}, uReqId, fTime, 3);
}

void CameraMan::SetTargetPositions(TargetPoint a, TargetPoint b, CameraRequestId uReqId, float fTime)
{
    // Target orders are silently dropped unless they come from the camera winner of the last
    // logical step, so a request made just now cannot steer yet. The invalid id is tested
    // separately because the winner id is also invalid when nobody won, and the two would compare
    // equal.
    if (uReqId == kInvalidCameraRequestId || uReqId != m_Ld.m_CameraWinner)
        return;
    CameraCommand command;
    command.m_Kind = kCommand_TargetMove;
    command.m_ReqId = uReqId;
    command.m_aPoints[0] = a;
    command.m_aPoints[1] = b;
    command.m_Count = 2;
    command.m_fTime = fTime;
    command.m_Flag = 3;
    Queue(command);
}

void CameraMan::SetTargetPositionWithOffset(TargetPoint point, TargetPoint offset, CameraRequestId uReqId,
                                            float fTime, int32_t nFlag)
{
    if (uReqId == kInvalidCameraRequestId || uReqId != m_Ld.m_CameraWinner)
        return;
    CameraCommand command;
    command.m_Kind = kCommand_TargetMove;
    command.m_ReqId = uReqId;
    command.m_aPoints[0] = point;
    command.m_Count = 1;
    command.m_Offset = offset;
    command.m_fTime = fTime;
    // A negative flag is sent as 0; a plain conversion would make -1 the largest unsigned value.
    command.m_Flag = nFlag < 0 ? 0u : uint32_t(nFlag);
    Queue(command);
}

void CameraMan::SetTargetScreenPosition(TargetPoint point, CameraRequestId uReqId, float fLimitX, float fLimitY,
                                        float fSpeed)
{
    if (uReqId == kInvalidCameraRequestId || uReqId != m_Ld.m_CameraWinner)
        return;
    CameraCommand command;
    command.m_Kind = kCommand_TargetScreen;
    command.m_ReqId = uReqId;
    command.m_aPoints[0] = point;
    command.m_Count = 1;
    command.m_afValues[0] = fLimitX;
    command.m_afValues[1] = fLimitY;
    command.m_afValues[2] = fSpeed;
    Queue(command);
}

void CameraMan::PlaceTargetCamera(float x, float y, float z, TargetPoint offset, CameraRequestId uReqId)
{
    if (uReqId == kInvalidCameraRequestId || uReqId != m_Ld.m_CameraWinner)
        return;
    CameraCommand command;
    command.m_Kind = kCommand_TargetPlace;
    command.m_ReqId = uReqId;
    command.m_afValues[0] = x;
    command.m_afValues[1] = y;
    command.m_afValues[2] = z;
    command.m_Offset = offset;
    Queue(command);
}

void CameraMan::NewTurn()
{
    CameraCommand command;
    command.m_Kind = kCommand_NewTurn;
    Queue(command);
}

void CameraMan::Queue(const CameraCommand& command)
{
    m_Queue.PushBack(command);
}

// ---------------------------------------------------------------------------
// Updates

int32_t CameraMan::LogicalUpdate(uint32_t)
{
    const uint32_t uNow = Now();
    // Last step's winners step down to Granted before the loop. One that wins again returns to
    // InControl, one that is outbid stays Granted, and one whose deadline has passed is
    // overwritten with Finished, which is why this has to come first.
    if (m_Ld.m_CameraWinner < kMaxRequests)
        m_Ld.m_Request[m_Ld.m_CameraWinner].m_eState = kRequestState_Granted;
    if (m_Ld.m_ZoomWinner < kMaxRequests)
        m_Ld.m_Request[m_Ld.m_ZoomWinner].m_eState = kRequestState_Granted;
    m_Ld.m_CameraWinner = m_Ld.m_ZoomWinner = kInvalidCameraRequestId;
    float fShake = 0.0f;
    for (uint32_t i = 0; i < kMaxRequests; ++i)
    {
        CameraRequest& r = m_Ld.m_Request[i];
        if (!r.IsActive())
            continue;
        // No 32-bit time exceeds ~0u, so a request without a deadline never expires here. The test
        // is strict: with a deadline of 5000 the request still competes at 5000 and finishes at
        // the first step after it.
        if (r.m_Time < uNow)
        {
            r.m_eState = kRequestState_Finished;
            r.m_Time = ~0u;
        }
        if (r.m_eState == kRequestState_Finished)
            continue;
        if (r.m_eType == kRequestType_Zoom)
        {
            // The highest value wins and a tie keeps the lower slot. With zoom values 1, 2 and 2
            // in slots 0, 3 and 5, slot 3 takes over from slot 0 and slot 5 does not replace it.
            if (m_Ld.m_ZoomWinner == kInvalidCameraRequestId || r.m_Value > m_Ld.m_Request[m_Ld.m_ZoomWinner].m_Value)
                m_Ld.m_ZoomWinner = i;
        }
        else if (r.m_eType == kRequestType_Camera)
        {
            if (m_Ld.m_CameraWinner == kInvalidCameraRequestId ||
                r.m_Value > m_Ld.m_Request[m_Ld.m_CameraWinner].m_Value)
                m_Ld.m_CameraWinner = i;
        }
        else if (r.m_eType == kRequestType_Shake && r.m_eState == kRequestState_Waiting)
        {
            // Leaving the waiting state makes a shake count in one step only, though its request
            // stays in the table. Shakes do not compete: those waiting in the same step add up, so
            // 0.5 and 0.25 give 0.75.
            r.m_eState = kRequestState_InControl;
            fShake += r.GetShakeAmount();
        }
    }
    // What the switcher is told when nobody asks: the tracking camera and no zoom value.
    uint32_t uCameraValue = kRequestTypeCamera_Tracking, uZoomValue = kRequestTypeZoom_Num;
    if (m_Ld.m_CameraWinner != kInvalidCameraRequestId)
    {
        m_Ld.m_Request[m_Ld.m_CameraWinner].m_eState = kRequestState_InControl;
        uCameraValue = m_Ld.m_Request[m_Ld.m_CameraWinner].m_Value;
    }
    if (m_Ld.m_ZoomWinner != kInvalidCameraRequestId)
    {
        m_Ld.m_Request[m_Ld.m_ZoomWinner].m_eState = kRequestState_InControl;
        uZoomValue = m_Ld.m_Request[m_Ld.m_ZoomWinner].m_Value;
    }
    if (m_pSwitcher)
    {
        m_pSwitcher->SetDecision(uZoomValue, uCameraValue);
        if (fShake != 0.0f)
            m_pSwitcher->SetShake(fShake);
    }
    return 33;
}

void CameraMan::Execute(const CameraCommand& c)
{
    // These kinds index m_anIdMap below, so a command whose id lies outside the table is dropped
    // before it can write there.
    if (c.m_Kind >= kCommand_Camera && c.m_Kind <= kCommand_TargetPlace &&
        (!QOR_CHECK(c.m_ReqId != ~0u, "pIter->m_ReqId != ~0u") || c.m_ReqId >= kMaxRequests))
        return;
    // The pointer is not tested here; GraphicalUpdate calls this only with a switcher present.
    BadCameraMan& s = *m_pSwitcher;
    // A mapped id of -1 (the switcher's table was full) orders nothing.
    const int32_t nMapped = c.m_ReqId < kMaxRequests ? m_anIdMap[c.m_ReqId] : -1;
    switch (c.m_Kind)
    {
    case kCommand_NewTurn:
        s.NewTurn();
        break;
    case kCommand_None:
        break;
    case kCommand_Camera:
        // The switcher fills its own table, so its index may differ from the id. Later commands
        // for this id depend on the mapping, and so the queue must be replayed in the order it was
        // filled.
        m_anIdMap[c.m_ReqId] = s.CreateCameraRequest(c.m_Value);
        break;
    case kCommand_Zoom:
        m_anIdMap[c.m_ReqId] = s.CreateZoomRequest(c.m_Value);
        break;
    case kCommand_Shake:
    {
        float f = 0.0f;
        std::memcpy(&f, &c.m_Value, 4);
        m_anIdMap[c.m_ReqId] = s.CreateShakeRequest(f);
        break;
    }
    case kCommand_Withdraw:
        if (nMapped >= 0)
            s.WithdrawRequest(nMapped);
        // Clearing the entry keeps a late order for this id from reaching whatever the switcher
        // next puts at the old index.
        m_anIdMap[c.m_ReqId] = -1;
        break;
    case kCommand_ZoomStep:
        if (nMapped >= 0)
            s.ZoomStep(nMapped, c.m_afValues[0]);
        break;
    case kCommand_TargetMove:
        if (nMapped >= 0)
            s.TargetMove(nMapped, c.m_aPoints, c.m_Count, c.m_fTime, c.m_Flag, c.m_Offset);
        break;
    case kCommand_TargetScreen:
        if (nMapped >= 0)
            s.TargetKeepInView(nMapped, c.m_aPoints[0], c.m_afValues[0], c.m_afValues[1], c.m_afValues[2]);
        break;
    case kCommand_TargetPlace:
        if (nMapped >= 0)
            s.TargetPlace(nMapped, XVector3f{c.m_afValues[0], c.m_afValues[1], c.m_afValues[2]}, c.m_Offset);
        break;
    default:
        QOR_CHECK(false, "false");
        break;
    }
}

int32_t CameraMan::GraphicalUpdate(uint32_t)
{
    if (m_pSwitcher)
        for (const CameraCommand& c : m_Queue)
            Execute(c);
    // Cleared even without a switcher, so orders neither pile up nor run twice.
    m_Queue.Clear();
    return 0;
}

// ---------------------------------------------------------------------------
// Snapshots

uint32_t CameraMan::GetDataSize()
{
    return kLogicSize + BaseManager::GetDataSize();
}

uint32_t CameraMan::SaveData(uint8_t* pDest)
{
    // The request state comes first and the base class's bytes follow. GetDataSize, SaveData and
    // LoadData have to agree on this layout and on the sum they return.
    std::memcpy(pDest, &m_Ld, kLogicSize);
    return kLogicSize + BaseManager::SaveData(pDest + kLogicSize);
}

uint32_t CameraMan::LoadData(const uint8_t* pSource)
{
    std::memcpy(&m_Ld, pSource, kLogicSize);
    return kLogicSize + BaseManager::LoadData(pSource + kLogicSize);
}

void CameraMan::PostLoad()
{
    // Orders queued before the restore belong to the state that was left.
    m_Queue.Clear();
    for (int32_t& n : m_anIdMap)
        n = -1;
    if (!m_pSwitcher)
        return;
    // The switcher's requests are not in the snapshot, so its table is emptied and filled again
    // from the restored one. Resetting first keeps old entries from taking up room.
    m_pSwitcher->ResetRequests();
    for (uint32_t i = 0; i < kMaxRequests; ++i)
    {
        // Creation is called directly, not queued, so the map is valid before the next order. A
        // slot whose type is none of the three keeps -1.
        const CameraRequest& r = m_Ld.m_Request[i];
        if (r.m_eType == kRequestType_Zoom)
            m_anIdMap[i] = m_pSwitcher->CreateZoomRequest(r.m_Value);
        else if (r.m_eType == kRequestType_Camera)
            m_anIdMap[i] = m_pSwitcher->CreateCameraRequest(r.m_Value);
        else if (r.m_eType == kRequestType_Shake)
            m_anIdMap[i] = m_pSwitcher->CreateShakeRequest(r.GetShakeAmount());
    }
}

// ---------------------------------------------------------------------------
// Script functions

HRESULT CameraMan::ScriptLockCamera(Script::Stack& rStack)
{
    bool bLock = false;
    HRESULT hr = rStack[Key("lock_camera")].GetBool(&bLock);
    if (XFAILED(hr))
        return hr;
    CameraManHooks& hooks = GetCameraManHooks();
    const bool bSimulating = hooks.IsSimulating();
    if (bLock && m_Ld.m_LockRequest == kInvalidCameraRequestId)
    {
        if (!bSimulating)
            hooks.SetHudCameraLock(true);
        // With a full table the id stays invalid, and the next locking call tries again.
        m_Ld.m_LockRequest = RequestCamera(kRequestTypeCamera_Target);
    }
    else if (!bLock)
    {
        // The zoom asked for by ScriptSetCameraTarget lasts only as long as the lock, so unlocking
        // withdraws it too.
        if (m_Ld.m_ScriptZoomRequest != kInvalidCameraRequestId)
        {
            WithdrawRequest(m_Ld.m_ScriptZoomRequest);
            m_Ld.m_ScriptZoomRequest = kInvalidCameraRequestId;
        }
        if (m_Ld.m_LockRequest == kInvalidCameraRequestId)
            Script::Report(Script::kReport_Warning, "ScriptLockCamera : +++ WARNING +++\n\tattempting to withdraw "
                                                    "target camera request with an invalid request id\n");
        else
        {
            if (!bSimulating)
                hooks.SetHudCameraLock(false);
            WithdrawRequest(m_Ld.m_LockRequest);
            m_Ld.m_LockRequest = kInvalidCameraRequestId;
        }
    }
    bool bFinished = false;
    if (bLock)
    {
        // IsRequestHonoured reports an id outside the table, so the case of a failed request is
        // kept away from it.
        if (m_Ld.m_LockRequest != kInvalidCameraRequestId)
            bFinished = IsRequestHonoured(m_Ld.m_LockRequest);
        if (bFinished)
            hooks.BlockGameChannels(true);
    }
    else
    {
        bFinished = true;
        hooks.BlockGameChannels(false);
    }
    return rStack[Key("request_finished")].SetBool(bFinished);
}

HRESULT CameraMan::ScriptSetCameraTarget(Script::Stack& rStack)
{
    float x = 0.0f, y = 0.0f, fTime = 0.0f;
    int32_t nZoom = 0;
    // The arguments are read in a chain that stops at the first failure, and that error is
    // returned before any request is touched.
    HRESULT hr = rStack[Key("x")].GetFloat(&x);
    if (XSUCCEEDED(hr))
        hr = rStack[Key("y")].GetFloat(&y);
    if (XSUCCEEDED(hr))
        hr = rStack[Key("zoom")].GetSint(&nZoom);
    if (XSUCCEEDED(hr))
        hr = rStack[Key("time")].GetFloat(&fTime);
    if (XFAILED(hr))
        return hr;
    // The move needs a lock that has already won a step. Without one the script gets a warning but
    // still S_OK, so it carries on.
    if (m_Ld.m_LockRequest != kInvalidCameraRequestId && IsRequestHonoured(m_Ld.m_LockRequest))
    {
        SetTargetPosition(TargetPoint{x, y}, m_Ld.m_LockRequest, fTime);
        // The previous zoom is withdrawn before the new one is made, so a script holds at most
        // one. Otherwise an older request with a higher value would keep winning over the new one.
        if (m_Ld.m_ScriptZoomRequest != kInvalidCameraRequestId)
            WithdrawRequest(m_Ld.m_ScriptZoomRequest);
        // Only 0 and 1 pass unchanged; anything else, such as 2 or -3, becomes
        // kRequestTypeZoom_Far.
        const uint32_t uZoom = nZoom == 0 || nZoom == 1 ? uint32_t(nZoom) : uint32_t(kRequestTypeZoom_Far);
        m_Ld.m_ScriptZoomRequest = RequestZoom(uZoom);
    }
    else
        Script::Report(Script::kReport_Warning, "ScriptSetCameraTarget : +++ WARNING +++\n\tattempt to set camera "
                                                "pos without first locking/requesting the target camera\n");
    return S_OK;
}

HRESULT CameraMan::ScriptPrintText(Script::Stack& rStack)
{
    const char* pszText = nullptr;
    return rStack[Key("DebugText")].GetText(&pszText);
}

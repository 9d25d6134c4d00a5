/*
 * Keeps one camera object per view style, decides which is current and eases the engine's render
 * camera towards it. Callers file requests in a fixed table; an outside decision set through
 * SetDecision names the winning camera and zoom values, and the graphical update turns those into
 * request states and camera switches. After that come the automatic rules, the player's input,
 * shake and any pending switch, in that order, and the resulting pose goes to the render camera
 * and sound listener. The director rules stay idle until the first NewTurn call lifts the
 * suspension set by Initialise. PostLoad re-picks the camera after a snapshot is loaded, with
 * separate paths for replay and normal play.
 */
#include "grubs/Director/BadCameraMan.h"

#include <cstring>

#include "grubs/Camera/CameraHelpers.h"
#include "grubs/Camera/CameraIds.h"
#include "grubs/Camera/CameraWorld.h"
#include "grubs/Camera/CropToFitCamera.h"
#include "grubs/Camera/TrackingCamera.h"
#include "grubs/Director/CameraManHooks.h"
#include "grubs/Director/DirectorIds.h"
#include "grubs/Director/FreeViewCam.h"
#include "grubs/Director/IntroCam.h"
#include "grubs/Director/ReplayCamera.h"
#include "grubs/Hud/LogicalGuiInput.h"
#include "grubs/Stats/BaseTurnStats.h"
#include "grubs/World/OglGameRenderEventHandler.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/ReplayMan.h"
#include "qorhelp/IXCamera.h"
#include "sound/IXAudioManager.h"
#include "xapp/Qor3dAppBase.h"
#include "xbase/QorClassManager.h"
#include "xbase/Rezur.h"
#include "xbase/XDebug.h"
#include "xmath/XMatrix.h"
#include "xrm/XMeshInstance.h"
#include "xrm/XResourceInstance.h"

QOR_IMPLEMENT_TASK_CLASS(BadCameraMan, BaseManager, XEntityClass, &CLSID_BadCameraMan, &g_GameUnit)

BadCameraMan* BadCameraMan::c_pTheInstance = nullptr;
// Time of the last automatic change between tracking and crop-to-fit, in the clock
// RunDirectorRules is given. Both directions share it, so a change one way also delays the change
// back.
uint32_t BadCameraMan::c_uLastAutoSwitch = 0;

namespace
{
// Indexed by camera type, so the order must follow the kCameraType_ values. One zoom class fills
// three slots; Initialise tells those objects apart through SetType.
const GUID* const kCameraClasses[kCameraType_Num] = {
    &CLSID_LocalSpectatorCam, &CLSID_FreeViewCam,      &CLSID_TrackingCamera, &CLSID_CropToFitCamera,
    &CLSID_TargetCam,         &CLSID_IntroCam,         &CLSID_ReplayLandscapeCam, &CLSID_ReplayZoomCam,
    &CLSID_ReplayZoomCam,     &CLSID_ReplayZoomCam,    &CLSID_ReplayStaticPosCam};
// Has one entry more than there are types, so that kCameraType_Num, used as "no camera", still has
// a printable name.
const char* const kCameraNames[kCameraType_Num + 1] = {
    "Local Spectator", "Free View",      "Tracking",       "Crop To Fit",   "Target",           "Intro",
    "Replay Landscape", "Replay Zoom In", "Replay Zoom Out", "Replay Vertigo", "Replay Static Pos", "None"};
const char* const kSwapNames[3] = {"Blend", "Cut", "Copy Current"};
// Channel names in the order of the kCameraInput_ values. MapChannels stores the index into this
// table as the input number, so reordering one without the other would cross the controls.
const char* const kInputChannels[kCameraInput_Num] = {
    "CameraLeft",  "CameraRight",   "CameraUp",     "CameraDown",    "CameraZoomIn",      "CameraZoomOut",
    "CameraAxisX", "CameraAxisY",   "PointerDeltaX", "PointerDeltaY", "CameraCentre",      "CameraMouseZoomIn",
    "CameraMouseZoomOut"};
// A press shorter than this counts as a tap, anything from this length on as a hold.
constexpr uint32_t kTapLimitMs = 251;
// Marks a channel that drives no camera input. It fills every byte of the map through memset, so
// real input numbers have to stay below 255.
constexpr uint8_t kNoInput = 255;

// Returns null when the class is not registered, does not derive from the wanted base or has no
// create function. The kind check comes before creation because callers static_cast the result
// without testing its type.
TaskObject* CreateByClass(const GUID& Class, const QorClass& rBase)
{
    QorClass* pClass = QorGetRezur()->FindClass(&Class);
    if (!pClass || !pClass->IsKindOf(&rBase) || !pClass->GetCreateFunction())
        return nullptr;
    return static_cast<TaskObject*>(pClass->GetCreateFunction()());
}

float Abs(float f)
{
    return f < 0.0f ? -f : f;
}

// Relies on the replay types forming one unbroken block at the end of the enumeration, from
// ReplayLandscape up to kCameraType_Num. Several loops in this class make the same assumption.
bool IsReplayType(uint32_t uType)
{
    return uType >= kCameraType_ReplayLandscape && uType < kCameraType_Num;
}

bool OnInput(void* pUserData, const PropertyInputEvent& rEvent)
{
    // The link hands back the pointer given to DefineLink, which Initialise sets to the manager
    // itself.
    return static_cast<BadCameraMan*>(pUserData)->HandleInputEvent(rEvent);
}

} // namespace

// Static, so it fits the plain function pointer in the render event hooks and has to look the
// manager up itself. Does nothing when no manager exists.
void BadCameraMan::TakeAppCamera()
{
    BadCameraMan* pSwitcher = GetInstance();
    if (!pSwitcher)
        return;
    if (IXCamera* pCamera = GetCameraWorldHooks().GetAppCamera())
    {
        pSwitcher->SetRenderCamera(pCamera);
        // SetRenderCamera has taken its own reference by now, so the one that came with
        // GetAppCamera is given up here.
        pCamera->Release();
    }
}

// ---------------------------------------------------------------------------
// The user-input record

void CameraUserInput::Clear()
{
    // Wipes the whole record byte by byte, m_Active included, which is why the record has to
    // remain plain data.
    std::memset(this, 0, sizeof(*this));
    m_Present = 0xFFFF;
}

bool CameraUserInput::IsDown(uint32_t uInput) const
{
    if (!QOR_CHECK(uInput < kCameraInput_Num,
                   "(0 <= Input) && (Input < (sizeof(m_States) / sizeof(m_States[0])))"))
        return false;
    // Bits 0 and 2 are the two "down" states; bit 1 is the up state. HandleInputEvent keeps the
    // three exclusive, so 0x21 and 0x84 read as down while 0x42 reads as up.
    return (m_States[uInput] & 0x05) != 0;
}

float CameraUserInput::GetValue(uint32_t uInput) const
{
    if (!QOR_CHECK(uInput < kCameraInput_Num,
                   "(0 <= Input) && (Input < (sizeof(m_Values) / sizeof(m_Values[0])))"))
        return 0.0f;
    return m_Values[uInput];
}

// ---------------------------------------------------------------------------
// Life

BadCameraMan::BadCameraMan()
{
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0"))
        c_pTheInstance = this;
    m_Ld.Clear();
    // No channel is mapped until MapChannels runs on the first input event.
    std::memset(m_aChannelMap, kNoInput, sizeof(m_aChannelMap));
}

BadCameraMan::~BadCameraMan()
{
    // A zero owner id means Initialise never got as far as making the link. The link is detached
    // from its channel before its definition is removed.
    if (m_uLinkOwner != 0)
    {
        LogicalGuiInput::DetachLink("BadCameraMan", kLinkChannel, m_uLinkOwner);
        LogicalGuiInput::UndefineLink("BadCameraMan", m_uLinkOwner);
    }
    // The hook is cleared just when it still points at this class's function, so a handler
    // installed by someone else survives.
    if (OglGameRenderEventHandler::GetHooks().CameraManTakeCamera == &TakeAppCamera)
        OglGameRenderEventHandler::GetHooks().CameraManTakeCamera = nullptr;
    if (m_pRenderCamera)
        m_pRenderCamera->Release();
    // A second instance fails the constructor's check and never becomes the registered one, so its
    // destruction must not unregister the first.
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

void BadCameraMan::Initialise()
{
    for (uint32_t i = 0; i < kCameraType_Num; ++i)
    {
        // A failed creation leaves null in the slot, which is why the loops over m_apCamera test
        // each pointer.
        TaskObject* pObject = CreateByClass(*kCameraClasses[i], BaseCamera::c_class);
        m_apOwned[i] = pObject;
        m_apCamera[i] = static_cast<BaseCamera*>(pObject);
    }
    // These typed pointers refer to the same objects as m_apCamera and may be null for the same
    // reason.
    m_pSpectator = static_cast<LocalSpectatorCam*>(m_apCamera[kCameraType_LocalSpectator]);
    m_pFreeView = static_cast<FreeViewCam*>(m_apCamera[kCameraType_FreeView]);
    m_pTracking = static_cast<TrackingCamera*>(m_apCamera[kCameraType_Tracking]);
    m_pCropToFit = static_cast<CropToFitCamera*>(m_apCamera[kCameraType_CropToFit]);
    m_pTarget = static_cast<TargetCam*>(m_apCamera[kCameraType_Target]);
    m_pIntro = static_cast<IntroCam*>(m_apCamera[kCameraType_Intro]);
    for (uint32_t i = kCameraType_ReplayLandscape; i < kCameraType_Num; ++i)
        if (auto* pReplay = static_cast<ReplayCamera*>(m_apCamera[i]))
        {
            // The landscape replay camera is paired with the intro camera, the other replay
            // cameras with the tracking camera. The pairing and the zoom kinds below are set
            // before any camera's Initialise runs.
            BaseCamera* pDuplicate = i == kCameraType_ReplayLandscape ? static_cast<BaseCamera*>(m_pIntro) : m_pTracking;
            if (pDuplicate)
                pReplay->SetDuplicate(pDuplicate);
        }
    for (uint32_t i = kCameraType_ReplayZoomIn; i <= kCameraType_ReplayVertigo; ++i)
        if (m_apCamera[i])
            static_cast<ReplayZoomCam*>(m_apCamera[i])->SetType(i - kCameraType_ReplayZoomIn);
    for (uint32_t i = 0; i < kCameraType_Num; ++i)
        if (QOR_CHECK(m_apCamera[i] != nullptr, "m_pCamera[i] && \"A camera type has not been created!\""))
            m_apCamera[i]->Initialise();

    m_fShake = 0.0f;
    // Makes the first graphical update act on the decision values even if no request has been made
    // yet.
    m_bRequestsChanged = true;
    // The starting camera is set directly rather than through SwitchTo, so no switch is pending
    // and nothing is blended at the start.
    m_uCurrent = kCameraType_Tracking;
    for (uint32_t i = 0; i < kCameraType_Num; ++i)
        if (m_apCamera[i])
            m_apCamera[i]->SetActive(i == m_uCurrent);
    // Sets one bit per flag, so everything starts enabled. With three flags this would be (1 << 3)
    // - 1 = 7, binary 111.
    m_uEnabled = (1u << kEnabled_Num) - 1;
    m_bSuspended = true;
    // A blend value of 1 means the render camera follows the current camera exactly.
    // kCameraType_Num on the next line means that no switch is waiting.
    m_fBlend = 1.0f;
    m_uSwitchTo = kCameraType_Num;
    m_fFrameTime = 0.0f;
    m_bReplayMode = false;

    QorPtr<XMeshInstance> pActions;
    // This mesh supplies the "Shake" animation and the "Shaker" locator. If it cannot be created
    // the pointer stays null and UpdateShake and DriveRenderCamera go on without shake.
    const HRESULT hr = GrmCreateInstance<XMeshInstance>("CameraActions", pActions, kCameraMeshLayers, false);
    QOR_CHECK(XSUCCEEDED(hr) && pActions, "\"Failed to create camera intro mesh\"");
    m_pActions = pActions;
    // A negative handle means that no shake animation is being tracked.
    m_nShakePlay = -1;

    m_uLinkOwner = LogicalGuiInput::NewOwnerId();
    LogicalGuiInput::DefineLink("BadCameraMan", m_uLinkOwner, &OnInput, this);
    LogicalGuiInput::AttachLink("BadCameraMan", kLinkChannel, m_uLinkOwner);
    OglGameRenderEventHandler::GetHooks().CameraManTakeCamera = &TakeAppCamera;
}

void BadCameraMan::Shutdown()
{
    for (uint32_t i = 0; i < kCameraType_Num; ++i)
        if (m_apCamera[i])
            m_apCamera[i]->Shutdown();
}

// ---------------------------------------------------------------------------
// Requests

bool BadCameraMan::CheckId(int32_t nId) const
{
    // The sign is tested first, so the -1 that CreateRequest returns when the table is full is
    // rejected here and cannot index the array.
    if (!QOR_CHECK(nId >= 0 && uint32_t(nId) < kMaxCameraRequests, "tId < kMaxRequests"))
        return false;
    return QOR_CHECK(m_aRequest[nId].IsActive(), "m_Gd.m_Request[tId].IsActive()");
}

// The id handed back is the slot index, taken from the lowest free slot. Ids are therefore reused:
// once slot 2 is withdrawn, the next request may get id 2, so a caller must drop its id after
// withdrawing.
int32_t BadCameraMan::CreateRequest(uint32_t uType, uint32_t uValue)
{
    uint32_t i = 0;
    while (i < kMaxCameraRequests && m_aRequest[i].IsActive())
        ++i;
    if (!QOR_CHECK(i < kMaxCameraRequests, "i < kMaxRequests"))
        return -1;
    // New requests start out waiting; ProcessRequests gives them control at the earliest in the
    // next graphical update.
    m_aRequest[i] = SwitcherRequest{uType, kRequestState_Waiting, uValue};
    m_bRequestsChanged = true;
    return int32_t(i);
}

int32_t BadCameraMan::CreateZoomRequest(uint32_t uValue)
{
    return CreateRequest(kRequestType_Zoom, uValue);
}

int32_t BadCameraMan::CreateCameraRequest(uint32_t uValue)
{
    return CreateRequest(kRequestType_Camera, uValue);
}

int32_t BadCameraMan::CreateShakeRequest(float fAmount)
{
    uint32_t uBits = 0;
    // The request holds an unsigned value, so the float's bit pattern is stored unchanged instead
    // of being converted. An amount of 1.0 is kept as 0x3F800000, and reading it back needs the
    // same byte copy.
    std::memcpy(&uBits, &fAmount, 4);
    return CreateRequest(kRequestType_Shake, uBits);
}

void BadCameraMan::WithdrawRequest(int32_t nId)
{
    if (!CheckId(nId))
        return;
    // The default request counts as inactive, which frees the slot. The flag below makes the next
    // graphical update apply the camera and zoom decision again.
    m_aRequest[nId] = SwitcherRequest{};
    m_bRequestsChanged = true;
}

uint32_t BadCameraMan::GetRequestState(int32_t nId)
{
    // An invalid or withdrawn id reports Finished, so a caller polling for the end of its request
    // does not wait forever.
    return CheckId(nId) ? m_aRequest[nId].m_eState : uint32_t(kRequestState_Finished);
}

void BadCameraMan::ResetRequests()
{
    for (SwitcherRequest& r : m_aRequest)
        r = SwitcherRequest{};
}

void BadCameraMan::ZoomStep(int32_t nId, float fStep)
{
    // Only the zoom request that currently has control may move the camera; a step sent while it
    // is still waiting is dropped, not queued.
    if (!CheckId(nId) || m_aRequest[nId].m_eState != kRequestState_InControl ||
        m_aRequest[nId].m_eType != kRequestType_Zoom)
        return;
    GetCurrentCamera()->MoveBy(0.0f, 0.0f, fStep);
}

void BadCameraMan::TargetMove(int32_t nId, const TargetPoint* pPoints, uint32_t uCount, float fTime, uint32_t uFlag,
                              TargetPoint offset)
{
    if (!CheckId(nId) || !m_pTarget)
        return;
    const SwitcherRequest& r = m_aRequest[nId];
    // The target camera obeys a request once ProcessRequests has put it in control. Moves sent
    // earlier are discarded, so a caller should check GetRequestState first. TargetKeepInView and
    // TargetPlace follow the same rule.
    if (r.m_eState == kRequestState_InControl && r.m_eType == kRequestType_Camera &&
        r.m_Value == kRequestTypeCamera_Target)
        m_pTarget->MoveTo(pPoints, uCount, fTime, uFlag, offset);
}

void BadCameraMan::TargetKeepInView(int32_t nId, TargetPoint point, float fLimitX, float fLimitY, float fSpeed)
{
    if (!CheckId(nId) || !m_pTarget)
        return;
    const SwitcherRequest& r = m_aRequest[nId];
    if (r.m_eState == kRequestState_InControl && r.m_eType == kRequestType_Camera &&
        r.m_Value == kRequestTypeCamera_Target)
        m_pTarget->KeepInView(point, fLimitX, fLimitY, fSpeed);
}

void BadCameraMan::TargetPlace(int32_t nId, const XVector3f& vPosition, TargetPoint offset)
{
    if (!CheckId(nId) || !m_pTarget)
        return;
    const SwitcherRequest& r = m_aRequest[nId];
    if (r.m_eState == kRequestState_InControl && r.m_eType == kRequestType_Camera &&
        r.m_Value == kRequestTypeCamera_Target)
        m_pTarget->PlaceAt(vPosition, offset);
}

void BadCameraMan::NewTurn()
{
    // The first turn after Initialise lifts the suspension and asks for the round-start zoom,
    // which RunDirectorRules applies in the next graphical update.
    if (m_bSuspended)
    {
        m_bSuspended = false;
        m_bZoomResetPending = true;
    }
    // Stays set through one full graphical update, in which it overrides the hold time that
    // otherwise keeps the player's free view.
    m_bNewTurn = true;
    // Drops input carried over from the previous turn, so a button held across the change does not
    // steer the new one.
    m_Ld.Clear();
    if (m_pTracking)
    {
        m_pTracking->SetFlag(kTrackingCameraFlag_FollowActivities, true);
        m_pTracking->SetFlag(kTrackingCameraFlag_SnapToActivity, true);
    }
}

// Stores the winning values without raising m_bRequestsChanged. Request states follow them in the
// next update, but cameras and zoom are changed only in an update that finds that flag set.
void BadCameraMan::SetDecision(uint32_t uZoomValue, uint32_t uCameraValue)
{
    m_uZoomValue = uZoomValue;
    m_uCameraValue = uCameraValue;
}

void BadCameraMan::SetShake(float fAmount)
{
    m_fShake = fAmount;
    // The amount takes effect when UpdateShake restarts the animation, and is zeroed once that
    // animation ends.
    m_bShakePending = true;
}

bool BadCameraMan::IsEnabled(uint32_t uFlag) const
{
    if (!QOR_CHECK(uFlag < kEnabled_Num, "eFlag < kEnabled_Num"))
        return false;
    return (m_uEnabled >> uFlag) & 1u;
}

void BadCameraMan::SetEnabled(uint32_t uFlag, bool bOn)
{
    if (!QOR_CHECK(uFlag < kEnabled_Num, "eFlag < kEnabled_Num"))
        return;
    m_uEnabled = bOn ? (m_uEnabled | (1u << uFlag)) : (m_uEnabled & ~(1u << uFlag));
}

void BadCameraMan::SetRenderCamera(IXCamera* pCamera)
{
    // The new reference is taken before the old one is released, so passing the camera already
    // held cannot destroy it in between.
    if (pCamera)
        pCamera->AddRef();
    if (m_pRenderCamera)
        m_pRenderCamera->Release();
    m_pRenderCamera = pCamera;
    if (!pCamera)
        return;
    // Records the engine camera's present pose as the last rendered one, so a blend that follows
    // starts from what is on screen. With a null camera the recorded pose is left as it was.
    m_RenderProjection = CameraProjection::FromFrustum(pCamera->GetFrustum());
    m_RenderPosition = pCamera->GetPosition();
    m_RenderLookAt = pCamera->GetTarget();
    if (m_pSpectator)
        m_pSpectator->CopyFromEngineCamera(pCamera);
}

void BadCameraMan::SetZoomType(uint32_t uZoomType, BaseCamera* pCamera)
{
    if (!QOR_CHECK(uZoomType < kZoomType_Num, "ZoomTypeEnum < kZoomType_Num") || !pCamera)
        return;
    const float fHeight = CameraHelpers::GetZoomDistance(uZoomType);
    QorTrace("Setting zoom for '%s' camera to %.2f\n", pCamera->GetName(), double(fHeight));
    // Only the desired height is set here; the camera's own update decides how it gets there. The
    // tracking camera is also asked to snap.
    pCamera->SetDesiredPositionZ(fHeight);
    if (pCamera == m_pTracking)
        m_pTracking->RequestSnap();
}

// ---------------------------------------------------------------------------
// Switching

void BadCameraMan::SwitchTo(uint32_t uTo, uint32_t uSwap)
{
    if (uTo >= kCameraType_Num || !m_apCamera[uTo])
        return;
    // Switching to the current camera is ignored unless it is a cut, which still passes so that
    // PostLoad can end a running blend even when tracking is already current.
    if (uTo == m_uCurrent && uSwap != kCameraSwap_Cut)
        return;
    // The intro camera must not take over another camera's pose, so such a request is turned into
    // a cut.
    if (uSwap == kCameraSwap_CopyCurrent && !QOR_CHECK(uTo != kCameraType_Intro, "eToCamera != kCameraType_Intro"))
        uSwap = kCameraSwap_Cut;
    const uint32_t uFrom = m_uCurrent;
    // The current camera changes at once, so later steps of the same update already work with the
    // new one. Only the choice of blend waits for ApplyPendingSwitch; with two switches in one
    // update, the type of the second decides.
    m_uCurrent = uTo;
    if (uSwap == kCameraSwap_CopyCurrent && m_apCamera[uFrom])
        m_apCamera[uTo]->CopyFrom(m_apCamera[uFrom]);
    for (uint32_t i = 0; i < kCameraType_Num; ++i)
        if (m_apCamera[i])
            m_apCamera[i]->SetActive(i == uTo);
    // Non-null exactly while a replay camera is current; RunDirectorRules uses it to keep its
    // hands off during replays.
    m_pCurrentReplay = IsReplayType(uTo) ? static_cast<ReplayCamera*>(m_apCamera[uTo]) : nullptr;
    m_uSwitchTo = uTo;
    m_uSwitchType = uSwap;
    m_uSwitchFrom = uFrom;
    QorTrace("From camera '%s' via blend type '%s' to camera '%s'\n", kCameraNames[uFrom],
             kSwapNames[uSwap < 3 ? uSwap : 0], kCameraNames[uTo]);
}

void BadCameraMan::ApplyPendingSwitch()
{
    if (m_uSwitchTo == kCameraType_Num)
        return;
    // A blend starts from a configured share below 1 that DriveRenderCamera then raises. A cut and
    // a copy go straight to 1, the copy because the new camera already begins at the old one's
    // pose.
    if (m_uSwitchType == kCameraSwap_Blend)
        m_fBlend = BaseCamera::ReadFloat("BlendInitialSpeed", nullptr, nullptr);
    else if (m_uSwitchType == kCameraSwap_Cut || m_uSwitchType == kCameraSwap_CopyCurrent)
        m_fBlend = 1.0f;
    else
        QOR_CHECK(false, "0 && \"SwapTo() - Unknown camera swap type!\"");
    m_uSwitchTo = kCameraType_Num;
}

// ---------------------------------------------------------------------------
// Updates

int32_t BadCameraMan::LogicalUpdate(uint32_t uClock)
{
    // Inactive cameras are updated too, so their positions stay comparable for the director rules
    // and they are current when switched to.
    for (BaseCamera* pCamera : m_apCamera)
        if (pCamera)
            pCamera->LogicalUpdate(uClock);
    if (BaseTurnStats* pTurn = BaseTurnStats::GetInstance(); pTurn && m_pTarget)
    {
        const XVector3f v = m_pTarget->GetPendingPosition();
        const float af[3] = {v.x, v.y, v.z};
        pTurn->SetCameraTarget(af);
    }
    return 33;
}

// The order matters. Cameras move first, then requests are settled, then rules and input may
// switch cameras, then the pending switch sets the blend, and the render camera is driven last
// from the result.
int32_t BadCameraMan::GraphicalUpdate(uint32_t uClock)
{
    for (BaseCamera* pCamera : m_apCamera)
        if (pCamera)
            pCamera->GraphicalUpdate(uClock);
    // Unsigned subtraction gives the right frame length even when the millisecond clock wraps
    // around.
    const uint32_t uFrameMs = uClock - m_uLastTime;
    m_fFrameTime = float(uFrameMs) * 0.001f;
    m_uLastTime = uClock;
    // The flag is copied and cleared first, so a request made later in this update raises it again
    // for the next one.
    const bool bChanged = m_bRequestsChanged;
    m_bRequestsChanged = false;

    ProcessRequests();
    if (BaseTurnStats* pTurn = BaseTurnStats::GetInstance())
    {
        // This is the position rendered in the previous update, since DriveRenderCamera has not
        // run yet.
        const float af[3] = {m_RenderPosition.x, m_RenderPosition.y, m_RenderPosition.z};
        pTurn->SetCameraVector(af);
    }
    if (bChanged)
    {
        ActOnCameraRequest();
        ActOnZoomRequest();
        // The player may zoom while no zoom request has won, and may move the view unless the
        // target camera is current. The second test needs ActOnCameraRequest to have run already.
        SetEnabled(kEnabled_UserZoom, m_uZoomValue == kRequestTypeZoom_Num);
        SetEnabled(kEnabled_UserMove, m_uCurrent != kCameraType_Target);
    }
    RunDirectorRules(GetCameraWorldHooks().GetTime());
    UserInput(uFrameMs);
    UpdateShake();
    ApplyPendingSwitch();
    DriveRenderCamera();
    if (m_bNewTurn)
    {
        // Cleared at the end, so the rules above saw both flags for one whole update.
        m_bNewTurn = false;
        m_bZoomResetPending = false;
    }
    return 0;
}

// Gives each active request its state from the decision values. Zoom and tracking requests that
// match the decision all get control together, but the target camera accepts one request at a
// time.
void BadCameraMan::ProcessRequests()
{
    bool bTargetCamInProgress = false;
    // A first pass finds out whether a target request already has control, because it may sit in a
    // later slot than one still waiting.
    for (const SwitcherRequest& r : m_aRequest)
        if (r.IsActive() && r.m_eType == kRequestType_Camera && r.m_Value == kRequestTypeCamera_Target &&
            r.m_eState == kRequestState_InControl)
        {
            QOR_CHECK(bTargetCamInProgress == false, "bTargetCamInProgress == false");
            // With target requests waiting in slots 2 and 5, slot 2 gets control and slot 5 waits.
            // Once slot 2 is withdrawn, the next update hands control to slot 5.
            bTargetCamInProgress = true;
        }
    for (SwitcherRequest& r : m_aRequest)
    {
        if (!r.IsActive())
            continue;
        switch (r.m_eType)
        {
        case kRequestType_Zoom:
            r.m_eState = r.m_Value == m_uZoomValue ? kRequestState_InControl : kRequestState_Waiting;
            break;
        case kRequestType_Camera:
            if (r.m_Value != m_uCameraValue)
                r.m_eState = kRequestState_Waiting;
            else if (r.m_Value == kRequestTypeCamera_Tracking)
                r.m_eState = kRequestState_InControl;
            else if (r.m_Value == kRequestTypeCamera_Intro)
                r.m_eState = m_pIntro && m_pIntro->IsFinished() ? kRequestState_Finished : kRequestState_InControl;
            else if (r.m_eState != kRequestState_InControl)
            {
                r.m_eState = bTargetCamInProgress ? kRequestState_Waiting : kRequestState_InControl;
                bTargetCamInProgress = true;
            }
            break;
        case kRequestType_Shake:
            // Shake requests do not compete and are granted at once; the amount itself reaches the
            // camera through SetShake.
            r.m_eState = kRequestState_InControl;
            break;
        default:
            QOR_CHECK(false, "0 && \"BadCameraMan::GraphicUpdate_ProcessRequests() - Unhandled kRequestType_\"");
            break;
        }
    }
}

void BadCameraMan::ActOnCameraRequest()
{
    switch (m_uCameraValue)
    {
    case kRequestTypeCamera_Target:
        if (m_uCurrent != kCameraType_Target)
            SwitchTo(kCameraType_Target, kCameraSwap_CopyCurrent);
        break;
    case kRequestTypeCamera_Intro:
        // An intro that is running or has ended is blended to, not restarted. Otherwise it is
        // started and cut to.
        if (m_pIntro && (m_pIntro->IsPlaying() || m_pIntro->IsFinished()))
        {
            if (m_uCurrent != kCameraType_Intro)
                SwitchTo(kCameraType_Intro, kCameraSwap_Blend);
        }
        else
        {
            if (m_pIntro)
                m_pIntro->Start();
            SwitchTo(kCameraType_Intro, kCameraSwap_Cut);
        }
        break;
    case kRequestTypeCamera_Tracking:
        // Tracking is the ordinary state, so it takes over only from the target and intro cameras.
        // Free view, crop-to-fit and replay cameras are left for the other rules to end.
        if (m_uCurrent == kCameraType_Target || m_uCurrent == kCameraType_Intro)
            SwitchTo(kCameraType_Tracking, kCameraSwap_CopyCurrent);
        break;
    default:
        QOR_CHECK(false, "0 && \"BadCameraMan::ActOnRequest() - Unknown kRequestTypeCamera_\"");
        break;
    }
}

void BadCameraMan::ActOnZoomRequest()
{
    if (m_uZoomValue == kRequestTypeZoom_Num)
        return;
    // Removes any optical zoom first, so the requested height alone determines how much is seen.
    GetCurrentCamera()->SetDesiredZoom(1.0f);
    if (m_uZoomValue < kRequestTypeZoom_Num)
    {
        // While crop-to-fit is current the height goes to the tracking camera instead, ready for
        // the switch back. UserInput redirects zoom the same way.
        BaseCamera* pCamera = m_uCurrent == kCameraType_CropToFit ? static_cast<BaseCamera*>(m_pTracking)
                                                                 : GetCurrentCamera();
        SetZoomType(CameraHelpers::ZoomRequestToZoomType(m_uZoomValue), pCamera);
    }
    else
        QOR_CHECK(false, "0 && \"ActOnRequest() - missing functionality!\"");
}

// Decides on its own when to leave free view and when to swap between tracking and crop-to-fit.
// Intro, target and replay cameras are not ended here.
void BadCameraMan::RunDirectorRules(uint32_t uNow)
{
    if (m_bSuspended || !m_pTracking || !m_pCropToFit || !m_pFreeView)
        return;
    if (m_bZoomResetPending)
        SetZoomType(GetCameraManHooks().GetRoundStartZoom(), GetCurrentCamera());

    // Settings are looked up by the height band of the tracking camera, whichever camera is
    // current.
    const char* pszBand =
        CameraHelpers::GetZoomName(int32_t(CameraHelpers::GetZoomLevel(m_pTracking->GetDesiredPosition().z)));
    const uint32_t uNumObjects = BaseCamera::ReadUnsigned(pszBand, "CropCamSwitch", "NumObjects");
    const float z = GetCurrentCamera()->GetZoom();
    // Optical zoom narrows the view, so the distances shrink with it: at zoom 2, a configured 200
    // becomes 100.
    const float fDistX = BaseCamera::ReadFloat(pszBand, "CropCamSwitch", "DistanceX") / z;
    const float fDistY = BaseCamera::ReadFloat(pszBand, "CropCamSwitch", "DistanceY") / z;
    // The margin keeps the two cameras from swapping back and forth. With distances 200 and 100 at
    // zoom 1 it is 30: crop-to-fit starts above 200 or 100, while returning on distance needs less
    // than 170 and less than 70.
    const float fMargin = 0.1f * (fDistX + fDistY) / z;
    const uint32_t uZoomChangeTime = BaseCamera::ReadUnsigned("CropCam", "ZoomChangeTime", nullptr);
    const XVector3f vCrop = m_pCropToFit->GetDesiredPosition(), vTrack = m_pTracking->GetDesiredPosition();
    const float dx = Abs(vCrop.x - vTrack.x), dy = Abs(vCrop.y - vTrack.y);

    if (m_uCurrent == kCameraType_FreeView)
    {
        const uint32_t uHold = BaseCamera::ReadUnsigned("UserInputHoldTime", nullptr, nullptr);
        // Recent player input keeps the free view, except on a new turn. Unsigned subtraction
        // keeps the age correct across a clock wrap.
        if (uNow - m_uLastUserInput < uHold && !m_bNewTurn)
            return;
        if (m_pTracking->IsViewingActivity())
        {
            // Activity below the configured interest level does not pull the player's view away.
            if (BaseCamera::ReadFloat("FreeCam", "LookAwayInterestLevel", nullptr) >
                float(m_pTracking->GetActivityLevel()))
                return;
            const float fHori = BaseCamera::ReadFloat(pszBand, "FreeCam", "Bounds", "Hori");
            const float fVert = BaseCamera::ReadFloat(pszBand, "FreeCam", "Bounds", "Vert");
            // Nor does activity that is already visible within the configured bounds. When one is
            // being viewed, these two tests apply on a new turn as well.
            if (m_pFreeView->IsOnScreen(m_pTracking->GetActivityPosition(), fHori, fVert))
                return;
            QorTrace("FreeViewCam: Can't see activity, go back to the tracking camera\n");
            SwitchTo(kCameraType_Tracking, kCameraSwap_CopyCurrent);
        }
        else if (m_bNewTurn)
        {
            QorTrace("FreeViewCam: new turn, go back to the tracking camera\n");
            SwitchTo(kCameraType_Tracking, kCameraSwap_CopyCurrent);
        }
        return;
    }
    if (m_pCurrentReplay)
        return;
    if (m_uCurrent == kCameraType_Tracking)
    {
        // Crop-to-fit needs enough objects to frame, has to be clearly higher than tracking, and
        // must be far enough off to the side. Height is checked both ways, target against actual,
        // so a camera still in motion cannot trigger the swap early. An object count of 0 turns
        // the rule off.
        if (uNumObjects != 0 && m_pCropToFit->GetNumPositions() >= uNumObjects &&
            vTrack.z + fMargin < m_pCropToFit->GetPosition().z &&
            m_pTracking->GetPosition().z + fMargin < vCrop.z && (dx > fDistX || dy > fDistY) &&
            uNow - c_uLastAutoSwitch > uZoomChangeTime)
        {
            SwitchTo(kCameraType_CropToFit, kCameraSwap_Blend);
            c_uLastAutoSwitch = uNow;
        }
    }
    else if (m_uCurrent == kCameraType_CropToFit)
    {
        // One reason is enough to go back: too few objects, crop-to-fit no longer higher, or both
        // distances well inside the limits. The minimum time since the last swap applies here too.
        if (uNow - c_uLastAutoSwitch > uZoomChangeTime &&
            (m_pCropToFit->GetNumPositions() < uNumObjects || !(vTrack.z < vCrop.z) ||
             (dx < fDistX - fMargin && dy < fDistY - fMargin)))
        {
            m_pTracking->SetFlag(kTrackingCameraFlag_FollowActivities, true);
            SwitchTo(kCameraType_Tracking, kCameraSwap_Blend);
            c_uLastAutoSwitch = uNow;
        }
    }
}

void BadCameraMan::UpdateShake()
{
    if (m_bShakePending)
    {
        if (m_pActions)
        {
            // The old animation is stopped first, so a new shake starts from its beginning instead
            // of running beside the old one.
            if (m_nShakePlay >= 0 && m_pActions->IsAnimPlaying(m_nShakePlay))
                m_pActions->StopAnims(m_nShakePlay);
            int32_t nHandle = -1;
            if (XSUCCEEDED(m_pActions->PlayAnimByName("Shake", false, 1.0f, 0.0f, 0.0f, &nHandle)))
                m_nShakePlay = nHandle;
            else
                m_nShakePlay = -1;
        }
        m_bShakePending = false;
    }
    else if (!m_pActions || m_nShakePlay < 0 || !m_pActions->IsAnimPlaying(m_nShakePlay))
        m_fShake = 0.0f;
}

void BadCameraMan::DriveRenderCamera()
{
    BaseCamera* pCamera = GetCurrentCamera();
    if (!pCamera)
        return;
    // Blend speeds are given per 33 ms step, so a 66 ms frame counts as two steps.
    const float fFrames = m_fFrameTime / 0.033f;
    XVector3f vPosition = pCamera->GetPosition();
    XVector3f vLookAt = pCamera->GetLookAt();
    CameraProjection projection = pCamera->GetProjection();
    if (m_fBlend < 1.0f)
    {
        // Weight of the new camera against the last rendered pose. A blend of 0.2 over a 66 ms
        // frame gives 0.4, so the view covers 40 percent of the remaining way. The cap at 1 stops
        // a long frame from overshooting.
        float w = fFrames * m_fBlend;
        w = w < 1.0f ? w : 1.0f;
        vPosition = CamVec::Blend(m_RenderPosition, vPosition, w);
        vLookAt = CamVec::Blend(m_RenderLookAt, vLookAt, w);
        for (uint32_t i = 0; i < 4; ++i)
            projection.m_afValues[i] =
                w * projection.m_afValues[i] + (1.0f - w) * m_RenderProjection.m_afValues[i];
        // The share grows over time, so the view closes in faster and faster; on reaching 1 the
        // blend is over and this block is skipped.
        const float fBlend = m_fBlend + fFrames * BaseCamera::ReadFloat("BlendSpeedIncrement", nullptr, nullptr);
        m_fBlend = fBlend < 1.0f ? fBlend : 1.0f;
    }
    XMatrix43f shaker;
    if (m_fShake > 0.0f && m_pActions && XSUCCEEDED(m_pActions->GetLocatorTransform("Shaker", &shaker)))
    {
        // The locator's animated offset is scaled by the shake amount and by a factor for the
        // camera's height, then applied to the look-at point alone, so the camera turns without
        // changing place.
        const float s = m_fShake * CameraHelpers::GetShakeFactor(vPosition.z);
        vLookAt = CamVec::Sub(vLookAt, XVector3f{shaker.m41 * s, shaker.m42 * s, shaker.m43 * s});
        CameraHelpers::ClampLookAt(vLookAt, vPosition.x, vPosition.y, vPosition.z, 1.0f);
    }
    // Kept for the next update, where a blend starts from this pose.
    m_RenderPosition = vPosition;
    m_RenderLookAt = vLookAt;
    m_RenderProjection = projection;
    // Used for the listener when there is no render camera to supply an up vector.
    XVector3f vUp = {0.0f, 1.0f, 0.0f};
    if (m_pRenderCamera)
    {
        m_pRenderCamera->SetPosition(vPosition.x, vPosition.y, vPosition.z);
        m_pRenderCamera->SetTarget(vLookAt.x, vLookAt.y, vLookAt.z);
        m_pRenderCamera->SetFrustum(projection.ToFrustum());
        vUp = m_pRenderCamera->GetUp();
    }
    if (IXListener* pListener = GetCameraManHooks().GetListener())
    {
        // The listener follows the view sideways and vertically but stays at a fixed depth, so the
        // camera's height does not move it away from the sounds.
        const XVector3f vListener = {vPosition.x, vPosition.y, 100.0f};
        const XVector3f vForward = CamVec::Sub(vLookAt, vPosition);
        pListener->SetPosition(&vListener);
        pListener->SetOrientation(&vForward, &vUp);
    }
}

// ---------------------------------------------------------------------------
// Snapshots

uint32_t BadCameraMan::GetDataSize()
{
    // Must match what SaveData writes and LoadData reads: the input record first, then the base
    // class's data.
    return uint32_t(sizeof(m_Ld)) + BaseManager::GetDataSize();
}

uint32_t BadCameraMan::SaveData(uint8_t* pDest)
{
    // Raw byte copy, so a change to the record's layout changes the saved format as well. The
    // other members are not saved here; PostLoad sets up the switching state again.
    std::memcpy(pDest, &m_Ld, sizeof(m_Ld));
    return uint32_t(sizeof(m_Ld)) + BaseManager::SaveData(pDest + sizeof(m_Ld));
}

uint32_t BadCameraMan::LoadData(const uint8_t* pSource)
{
    std::memcpy(&m_Ld, pSource, sizeof(m_Ld));
    return uint32_t(sizeof(m_Ld)) + BaseManager::LoadData(pSource + sizeof(m_Ld));
}

// Chooses the landscape view when the replay's marked events are numerous enough and spread widely
// enough on at least one axis.
bool BadCameraMan::ShouldUseLandscapeReplay()
{
    CameraManHooks& hooks = GetCameraManHooks();
    uint32_t uCount = 0;
    float fMinX = 0.0f, fMaxX = 0.0f, fMinY = 0.0f, fMaxY = 0.0f;
    // Walks the markers of three kinds by index until the lookup returns null, growing one
    // bounding box around all of them.
    for (uint32_t uKind : {6u, 1u, 7u})
        for (uint32_t n = 0;; ++n)
        {
            const ReplayMarker* pMarker = hooks.FindReplayMarker(uKind, n);
            if (!pMarker)
                break;
            const float x = float(pMarker->m_D), y = float(pMarker->m_E);
            // The first marker sets all four limits, so the zero starting values do not widen the
            // box. Markers at x 400, 700 and 900 give a spread of 500, not 900.
            fMinX = uCount == 0 || x < fMinX ? x : fMinX;
            fMaxX = uCount == 0 || x > fMaxX ? x : fMaxX;
            fMinY = uCount == 0 || y < fMinY ? y : fMinY;
            fMaxY = uCount == 0 || y > fMaxY ? y : fMaxY;
            ++uCount;
        }
    // No markers means no landscape view, even if the configured minimum is 0.
    if (uCount == 0 || uCount < BaseCamera::ReadUnsigned("UseLandCamNumEvents", nullptr, nullptr))
        return false;
    return fMaxX - fMinX >= BaseCamera::ReadFloat("UseLandCamSpreadX", nullptr, nullptr) ||
           fMaxY - fMinY >= BaseCamera::ReadFloat("UseLandCamSpreadY", nullptr, nullptr);
}

void BadCameraMan::PostLoad()
{
    // A blend or switch left over from before the load is dropped, since the pose it started from
    // no longer applies.
    m_fBlend = 1.0f;
    m_uSwitchTo = kCameraType_Num;
    for (BaseCamera* pCamera : m_apCamera)
        if (pCamera)
            pCamera->PostLoad();
    CameraManHooks& hooks = GetCameraManHooks();
    if (!hooks.IsReplayPlaying())
    {
        m_bReplayMode = false;
        SwitchTo(kCameraType_Tracking, kCameraSwap_Cut);
        for (uint32_t i = kCameraType_ReplayLandscape; i < kCameraType_Num; ++i)
            if (m_apCamera[i])
                static_cast<ReplayCamera*>(m_apCamera[i])->RequestStop();
        return;
    }
    m_bReplayMode = true;
    for (uint32_t i = kCameraType_ReplayLandscape; i < kCameraType_Num; ++i)
        if (m_apCamera[i])
            static_cast<ReplayCamera*>(m_apCamera[i])->RequestStart();
    // A wide spread of events outranks the camera kind stored in the shot marker below.
    if (ShouldUseLandscapeReplay())
    {
        SwitchTo(kCameraType_ReplayLandscape, kCameraSwap_Cut);
        return;
    }
    // Maps the camera kind stored in a shot marker to a camera type, so the order must follow the
    // kReplayCamera_ values.
    static const uint32_t kByReplayKind[kReplayCamera_Num] = {
        kCameraType_Tracking,      kCameraType_ReplayLandscape, kCameraType_ReplayZoomIn,
        kCameraType_ReplayZoomOut, kCameraType_ReplayVertigo,   kCameraType_ReplayStaticPos};
    if (const ReplayMarker* pShot = hooks.FindReplayMarker(kReplayMarker_Shot, 0))
        if (uint32_t(pShot->m_A) < kReplayCamera_Num)
            SwitchTo(kByReplayKind[pShot->m_A], kCameraSwap_Cut);
}

// ---------------------------------------------------------------------------
// The player's input

void BadCameraMan::MapChannels()
{
    std::memset(m_aChannelMap, kNoInput, sizeof(m_aChannelMap));
    for (uint32_t i = 0; i < kCameraInput_Num; ++i)
    {
        const int32_t nChannel = GetCameraManHooks().FindChannel(kInputChannels[i]);
        if (nChannel < 0)
            continue;
        if (QOR_CHECK(uint32_t(nChannel) < LOGICAL_GUI_INPUT_LIMIT, "Channel < LOGICAL_GUI_INPUT_LIMIT"))
            m_aChannelMap[nChannel] = uint8_t(i);
    }
    // The lookup happens once, on the first event, so names unknown at that moment are not tried
    // again.
    m_bChannelsMapped = true;
}

void BadCameraMan::ClearMarks()
{
    for (uint8_t& s : m_Ld.m_States)
        s &= 0x07;
}

bool BadCameraMan::HandleInputEvent(const PropertyInputEvent& rEvent)
{
    if (!m_bChannelsMapped)
        MapChannels();
    // These events concern the whole record and carry no input of their own, so they are dealt
    // with before the channel is looked at.
    switch (rEvent.m_nType)
    {
    case kInputEvent_StepBegun:
        ClearMarks();
        return false;
    case kInputEvent_Detached:
        m_Ld.Clear();
        return false;
    case kInputEvent_FocusGained:
        m_Ld.m_Active = 1;
        return false;
    case kInputEvent_FocusLost:
        ClearMarks();
        m_Ld.m_Active = 0;
        return false;
    default:
        break;
    }
    if (rEvent.m_nType < kInputEvent_Value || rEvent.m_nType > kInputEvent_ClickNegative)
        return false;
    // The range check has to come before the map lookup, because the channel number comes straight
    // from the event.
    if (rEvent.m_nChannel < 0 || uint32_t(rEvent.m_nChannel) >= LOGICAL_GUI_INPUT_LIMIT)
        return false;
    const uint8_t uInput = m_aChannelMap[rEvent.m_nChannel];
    if (uInput == kNoInput)
        return false;
    uint8_t& s = m_Ld.m_States[uInput];
    switch (rEvent.m_nType)
    {
    case 13:
        // These three cases clear the other two state bits, set their own and add a mark that
        // lasts until ClearMarks. From 0x01, case 14 gives 0x42: no longer down, and marked as
        // changed.
        s = uint8_t((s & ~0x06) | 0x01 | 0x20);
        break;
    case 14:
        s = uint8_t((s & ~0x05) | 0x02 | 0x40);
        break;
    case 15:
        s = uint8_t((s & ~0x03) | 0x04 | 0x80);
        break;
    case 16:
        s = uint8_t(s | 0x08);
        break;
    case 17:
        s = uint8_t(s | 0x10);
        break;
    default:
        break;
    }
    // The value is stored for all accepted event types, including plain value events that leave
    // the state bits alone.
    m_Ld.m_Values[uInput] = rEvent.m_fValue;
    return false;
}

void BadCameraMan::UserInput(uint32_t uFrameMs)
{
    if (!m_pFreeView || !m_pTracking)
        return;
    CameraManHooks& hooks = GetCameraManHooks();
    const uint32_t uNow = GetCameraWorldHooks().GetTime();
    const float ft = m_fFrameTime;
    const CameraUserInput& in = m_Ld;

    if (IsEnabled(kEnabled_UserMove) && IsEnabled(kEnabled_UserInput))
    {
        const float px = in.GetValue(kCameraInput_PointerDeltaX), py = -in.GetValue(kCameraInput_PointerDeltaY);
        const float ax = in.GetValue(kCameraInput_AxisX), ay = in.GetValue(kCameraInput_AxisY);
        // Compares squared lengths, which avoids a square root.
        const bool bPointer = px * px + py * py > 0.00001f * 0.00001f;
        const bool bSteering = Abs(ax) >= 0.01f || Abs(ay) >= 0.01f || in.IsDown(kCameraInput_Left) ||
                               in.IsDown(kCameraInput_Right) || in.IsDown(kCameraInput_Up) ||
                               in.IsDown(kCameraInput_Down) || bPointer;
        if (bSteering && m_uCurrent != kCameraType_Intro && !hooks.IsReplayPlaying())
        {
            // Restarts the hold time that stops RunDirectorRules from taking the view back.
            m_uLastUserInput = uNow;
            if (m_uCurrent != kCameraType_FreeView)
                SwitchTo(kCameraType_FreeView, kCameraSwap_CopyCurrent);
            float padX = ax, padY = -ay;
            // The dead zone for moving is wider than the threshold for steering above. An axis at
            // 0.1 switches to free view and renews the hold time but does not move the camera.
            padX = Abs(padX) < 0.2f ? 0.0f : padX;
            padY = Abs(padY) < 0.2f ? 0.0f : padY;
            const float fSpeed = BaseCamera::ReadFloat("UserInputMoveSpeed", nullptr, nullptr);
            // One device moves the camera per update: the pad first, then the keys, then the
            // pointer.
            if (padX != 0.0f || padY != 0.0f)
                m_pFreeView->MoveByGamepad(padX * fSpeed * ft, padY * fSpeed * ft, 0.0f);
            else
            {
                const bool l = in.IsDown(kCameraInput_Left), r = in.IsDown(kCameraInput_Right);
                const bool u = in.IsDown(kCameraInput_Up), d = in.IsDown(kCameraInput_Down);
                // Opposite keys pressed together cancel out, which lets the pointer take over.
                const float kx = l && !r ? -1.0f : r && !l ? 1.0f : 0.0f;
                const float ky = u && !d ? 1.0f : d && !u ? -1.0f : 0.0f;
                if (kx != 0.0f || ky != 0.0f)
                    m_pFreeView->MoveByKeyboard(kx * fSpeed * ft, ky * fSpeed * ft, 0.0f);
                else if (bPointer)
                {
                    const float fMouse = BaseCamera::ReadFloat("UserInputMouseMoveSpeed", nullptr, nullptr);
                    m_pFreeView->MoveByMouse(px * fMouse * ft, py * fMouse * ft, 0.0f);
                }
            }
        }
        // Points the free-view camera at the current grub: the look-at gets the grub's own
        // position, the camera sits a configured offset above it. Nothing happens if there is no
        // grub position.
        if (in.IsDown(kCameraInput_Centre))
        {
            const char* pszBand = BaseCamera::BandName(m_pFreeView->GetDesiredPosition().z);
            float x = 0.0f, y = 0.0f;
            if (hooks.GetCurrentGrubPosition(&x, &y))
            {
                const float fOffsetY = BaseCamera::ReadFloat(pszBand, "TrackCam", "OffsetY");
                m_pFreeView->WriteDesiredPositionX(x);
                m_pFreeView->WriteDesiredPositionY(y + fOffsetY);
                m_pFreeView->WriteDesiredLookAtX(x);
                m_pFreeView->WriteDesiredLookAtY(y);
            }
        }
    }

    if (!IsEnabled(kEnabled_UserZoom))
        return;
    // Zooming during crop-to-fit goes to the tracking camera, the same redirect as in
    // ActOnZoomRequest.
    BaseCamera* c = m_uCurrent == kCameraType_CropToFit ? static_cast<BaseCamera*>(m_pTracking) : GetCurrentCamera();
    bool bInHeld = false, bOutHeld = false, bInTap = false, bOutTap = false;
    const struct
    {
        uint32_t uInput;
        uint32_t* pPress;
        bool* pHeld;
        bool* pTap;
    } aZoom[2] = {{kCameraInput_ZoomIn, &m_uZoomInPressTime, &bInHeld, &bInTap},
                  {kCameraInput_ZoomOut, &m_uZoomOutPressTime, &bOutHeld, &bOutTap}};
    for (const auto& z : aZoom)
    {
        if (in.IsDown(z.uInput))
        {
            // Zero stands for "not pressed", so the time is recorded just on the first update of a
            // press.
            if (*z.pPress == 0)
                *z.pPress = uNow;
            // Pressed at 1000, the button counts as held from 1251 on. If its release is seen at
            // 1200 it was a tap instead; after a hold, the release does nothing more.
            if (uNow - *z.pPress >= kTapLimitMs)
                *z.pHeld = true;
        }
        else if (*z.pPress != 0)
        {
            *z.pTap = uNow - *z.pPress < kTapLimitMs;
            *z.pPress = 0;
        }
    }
    const bool bOptical = GetCurrentCamera()->GetDesiredZoom() > 1.0000001f;
    const uint32_t uLevel = CameraHelpers::GetZoomLevel(GetCurrentCamera()->GetDesiredPosition().z);
    bool bMouse = false;
    float fFactor = 1.0f;
    const float fWheelOut = in.GetValue(kCameraInput_MouseZoomOut), fWheelIn = in.GetValue(kCameraInput_MouseZoomIn);
    // The wheel acts as a hold lasting one update, with a factor of at least 3 so that a small
    // notch still has a visible effect. Zooming out wins if both values are set.
    if (fWheelOut > 0.0f)
    {
        bOutHeld = bMouse = true;
        fFactor = fWheelOut > 3.0f ? fWheelOut : 3.0f;
    }
    else if (fWheelIn > 0.0f)
    {
        bInHeld = bMouse = true;
        fFactor = fWheelIn > 3.0f ? fWheelIn : 3.0f;
    }
    // Taps in both directions at once cancel each other. The script event is raised even when the
    // level is already at its limit.
    if (bInTap != bOutTap)
    {
        if (bInTap)
            hooks.RaiseScriptEvent("OnZoomIn");
        else
        {
            hooks.RaiseScriptEvent("OnZoomOut");
            c->SetLookDelayTime(uNow);
        }
        // At the closest level with optical zoom active, a tap out just removes the optical zoom,
        // and the height changes with the next tap.
        if (uLevel == kZoomType_Close && bOptical)
        {
            if (bOutTap)
                c->SetDesiredZoom(1.0f);
        }
        else
        {
            // Lower levels are closer, so zooming in subtracts one. The result is held within 0 to
            // 2: a tap out at level 2 gives 3 and is brought back to 2.
            const int32_t nLevel = int32_t(uLevel) + (bInTap ? -1 : 1);
            SetZoomType(uint32_t(nLevel < 0 ? 0 : nLevel > 2 ? 2 : nLevel), c);
        }
        return;
    }
    if (bInHeld == bOutHeld)
        return;
    // At the closest level, zooming in further is optical, and optical zoom has to be undone
    // before the camera rises again. The wheel resets it in one go, while a held button changes it
    // gradually by frame time.
    if (uLevel == kZoomType_Close && (bInHeld || bOptical))
    {
        if (bOutHeld)
        {
            if (bMouse)
                c->SetDesiredZoom(1.0f);
            else
                c->ZoomOutByUser(uFrameMs);
        }
        else if (!bMouse)
            c->ZoomInByUser(uFrameMs);
        return;
    }
    const float fSpeed = BaseCamera::ReadFloat("UserInputMoveSpeed", nullptr, nullptr);
    if (bOutHeld)
    {
        c->MoveBy(0.0f, 0.0f, ft * fSpeed * fFactor);
        c->SetLookDelayTime(uNow);
        return;
    }
    // Zooming in moves straight down unless the tracking camera is watching an activity; then it
    // moves along the line towards that activity, keeping it in view.
    XVector3f vDir = {0.0f, 0.0f, 1.0f};
    if (c == m_pTracking && m_pTracking->IsViewingActivity())
        vDir = CamVec::UnitOrSame(CamVec::Sub(c->GetPosition(), m_pTracking->GetActivityPosition()));
    // The direction points from the activity to the camera, so the minus sign turns it into an
    // approach.
    XVector3f vMove = CamVec::Mul(vDir, -ft * fSpeed * fFactor);
    if (bMouse)
    {
        const float fClose = CameraHelpers::GetZoomDistance(kZoomType_Close);
        const float fHeight = c->GetDesiredPosition().z;
        // Stops the wheel at the closest height. With that at 300 and the camera at 320, a step of
        // -50 is cut to -20. A camera already below it gets 0, not a push back up.
        if (fHeight + vMove.z < fClose)
            vMove.z = fClose - fHeight < 0.0f ? fClose - fHeight : 0.0f;
    }
    c->MoveBy(vMove.x, vMove.y, vMove.z);
}

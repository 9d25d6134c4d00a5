/*
 * Moves a target cursor from player input and reports when a point has been confirmed or the
 * choice cancelled. Setup stores the datum and start position, Start arms the input and asks for
 * the camera, and Update is then called once per step until it returns true. Input moves the
 * wanted position; the cursor is that position plus an optional wobble, and it is the cursor that
 * the callback judges and that a confirm hands on. All state lives in m_Ld, and camera and looks
 * are left alone while simulating.
 */
#include "grubs/Gadgets/TargetHelper.h"

#include <cmath>
#include <cstring>

#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GadgetIds.h"
#include "grubs/Hud/LogicalGuiInput.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/framework/GameOptions.h"
#include "grubs/framework/GameUnit.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xbase/XDebug.h"
#include "xmath/XMath.h"

QOR_IMPLEMENT_TASK_CLASS(TargetHelper, BaseEntity, XEntityClass, &CLSID_TargetHelper, &g_GameUnit)

namespace
{
// The numbers are the eInput values, so a change to the order of that enum has to be made here
// too.
const InputChannelBinding kBindings[] = {{"TargetSelect", 0},    {"TargetDirection", 1}, {"TargetCancel", 2},
                                         {"TargetLeftRight", 3}, {"TargetUpDown", 4},    {"TargetDeltaX", 5},
                                         {"TargetDeltaY", 6},    {"AltFire", 7}};
InputChannelMap g_InputMap;
constexpr int32_t kInvalidCameraRequestId = -1;

float ReadOption(const char* pszPath, float fDefault)
{
    // The default stands when there is no options root.
    float f = fDefault;
    if (const Script::Datum* pRoot = GameOptions::GetRoot())
        Script::ToNumber(pRoot, pszPath, &f);
    return f;
}
} // namespace

TargetHelper::TargetHelper()
{
    // Clears the block as raw bytes, padding included; the input object is then reset because its
    // bytes were wiped as well.
    std::memset(static_cast<void*>(&m_Ld), 0, sizeof(m_Ld));
    m_Ld.m_Input.Reset();
}

void TargetHelper::Initialise()
{
    m_Ld.m_State = kState_Start;
    m_Ld.m_Alpha = 1.0f;
    // 2 stands for no direction picked yet; the direction input itself only ever sets 0 or 1.
    m_Ld.m_StrikeDirection = 2;
    m_Ld.m_DeadzoneWidth = 0.2f;
    m_Ld.m_DeadzoneHeight = 0.2f;
    m_Ld.m_TrackingSpeed = 600.0f;
    m_Ld.m_CameraRequest = kInvalidCameraRequestId;
    m_Ld.m_LinkId = LogicalGuiInput::NewOwnerId();
    // Defines the link only; Start is what reattaches it for a new round of targeting.
    m_Link.Define(m_Ld.m_LinkId, &TargetHelper::OnInputEvent, this);
}

// A static function serves as the link's callback, so the object comes back through pUserData, the
// this given to Define.
bool TargetHelper::OnInputEvent(void* pUserData, const PropertyInputEvent& rEvent)
{
    return HandlePropertyInputEvent(static_cast<TargetHelper*>(pUserData)->m_Ld.m_Input, g_InputMap, kBindings, rEvent);
}

// Clears wobble and margins, so SetWobble and SetMargins have to come after it. The locals repeat
// the defaults of Initialise for a gadget without a datum.
void TargetHelper::Setup(const Script::Datum* pGadgetDatum, float x, float y)
{
    m_pGadgetDatum = pGadgetDatum;
    SetPosition(x, y);
    m_Ld.m_Wobble = 0;
    m_Ld.m_MarginX = 0.0f;
    m_Ld.m_MarginY = 0.0f;
    float fWidth = 0.2f, fHeight = 0.2f, fSpeed = 600.0f;
    if (pGadgetDatum)
    {
        Script::ToNumber(pGadgetDatum, "?TargetHelper.DeadzoneWidth", &fWidth);
        Script::ToNumber(pGadgetDatum, "?TargetHelper.DeadzoneHeight", &fHeight);
        Script::ToNumber(pGadgetDatum, "?TargetHelper.TrackingSpeed", &fSpeed);
    }
    m_Ld.m_DeadzoneWidth = fWidth;
    m_Ld.m_DeadzoneHeight = fHeight;
    m_Ld.m_TrackingSpeed = fSpeed;
}

void TargetHelper::SetPosition(float x, float y)
{
    m_Ld.m_CursorX = m_Ld.m_WantedX = x;
    m_Ld.m_CursorY = m_Ld.m_WantedY = y;
}

// Call after Setup, whose datum and position it uses. It also clears the wobble, so SetWobble has
// to follow Start, while margins set before it are kept.
void TargetHelper::Start(TargetHelperCallback* pCallback, bool bUseAltFire)
{
    m_Ld.m_Cancelled = 0;
    m_Ld.m_ControlsDisabled = 0;
    m_Ld.m_UseAltFire = bUseAltFire ? 1 : 0;
    m_Ld.m_Input.Reset();
    // Only one of the two buttons may confirm, so the other is filtered out; Move picks the same
    // one through m_UseAltFire.
    m_Ld.m_Input.SetFilter(bUseAltFire ? kInput_Select : kInput_AltFire, false);
    if (!IsSimulating())
    {
        GetGadgetHooks().RequestCamera(m_Ld.m_CursorX, m_Ld.m_CursorY);
        // Any value other than kInvalidCameraRequestId marks a request as open, which tells Stop
        // to release the camera.
        m_Ld.m_CameraRequest = 0;
    }
    bool bRequires = false;
    QOR_CHECK(XSUCCEEDED(Script::ToBool(m_pGadgetDatum, "TargetHelper.RequiresStrikeDirection", &bRequires)),
              "XSUCCEEDED(Result)");
    m_Ld.m_RequiresDirection = bRequires ? 1 : 0;
    m_Ld.m_Acceleration = 0.0f;
    std::memset(m_Ld.m_aWobblePhase, 0, sizeof(m_Ld.m_aWobblePhase));
    std::memset(m_Ld.m_aWobbleSpeed, 0, sizeof(m_Ld.m_aWobbleSpeed));
    std::memset(m_Ld.m_aWobbleAmplitude, 0, sizeof(m_Ld.m_aWobbleAmplitude));
    m_Ld.m_Wobble = 0;
    m_pCallback = pCallback;
    m_Ld.m_State = kState_Start;
    m_Ld.m_CameraReady = 0;
    m_Link.Reattach();
}

bool TargetHelper::AskCallback() { return m_pCallback && m_pCallback->IsValidTarget(m_Ld.m_CursorX, m_Ld.m_CursorY); }

// The step that confirms or cancels still returns false; the next call finds kState_Done and
// returns true. IsCancelled then tells the two endings apart.
bool TargetHelper::Update()
{
    switch (m_Ld.m_State)
    {
    case kState_Start:
        StartStep();
        return false;
    case kState_Targeting:
        TargetingStep();
        return false;
    case kState_Done:
        m_Ld.m_Input.SetFilter(kInput_UpDown, false);
        return true;
    default:
        QOR_CHECK(false, "Unknown TargetHelper State!");
        return false;
    }
}

void TargetHelper::StartStep()
{
    GadgetHooks& rHooks = GetGadgetHooks();
    const bool bSimulating = IsSimulating();
    if (!bSimulating)
    {
        // The state stays kState_Start until the camera is granted, so the cursor cannot move
        // before then. A simulation has no camera and goes straight on.
        if (!m_Ld.m_CameraReady && !rHooks.IsCameraGranted())
            return;
        m_Ld.m_CameraReady = 1;
    }
    rHooks.ClearTargetPosition();
    m_Ld.m_Alpha = 1.0f;
    m_Ld.m_WantedX = m_Ld.m_CursorX;
    m_Ld.m_WantedY = m_Ld.m_CursorY;
    if (!bSimulating)
    {
        rHooks.SetCameraTarget(m_Ld.m_CursorX, m_Ld.m_CursorY, m_Ld.m_DeadzoneWidth, m_Ld.m_DeadzoneHeight,
                               m_Ld.m_TrackingSpeed);
        // TargetingStep touches the valid and invalid looks only when the answer changes, so both
        // need a first setting here.
        m_Ld.m_Valid = AskCallback() ? 1 : 0;
        rHooks.ShowTargetLook(kLook_Valid, m_Ld.m_Valid != 0);
        rHooks.ShowTargetLook(kLook_Invalid, m_Ld.m_Valid == 0);
        rHooks.ShowTargetLook(kLook_Chosen, false);
        rHooks.ShowTargetLook(kLook_Arrow, m_Ld.m_RequiresDirection != 0);
    }
    m_Ld.m_State = kState_Targeting;
}

// The order matters: input moves the wanted position, the clamp bounds it, the wobble derives the
// cursor from it, and only then is the callback asked about the new cursor.
void TargetHelper::TargetingStep()
{
    Move();
    // After a confirm or cancel the cursor has to stay as it was chosen, and the looks must not be
    // updated again.
    if (m_Ld.m_State != kState_Targeting)
        return;
    Clamp(m_Ld.m_WantedX, m_Ld.m_WantedY);
    ApplyWobble();
    // The wobble can push the cursor over the edge even when the wanted position is inside.
    Clamp(m_Ld.m_CursorX, m_Ld.m_CursorY);
    if (IsSimulating())
    {
        m_Ld.m_Valid = AskCallback() ? 1 : 0;
        return;
    }
    GadgetHooks& rHooks = GetGadgetHooks();
    // The camera follows the wanted position, not the cursor, so the wobble does not shake the
    // view.
    rHooks.SetCameraTarget(m_Ld.m_WantedX, m_Ld.m_WantedY, m_Ld.m_DeadzoneWidth, m_Ld.m_DeadzoneHeight,
                           m_Ld.m_TrackingSpeed);
    const uint8_t Valid = AskCallback() ? 1 : 0;
    if (Valid != m_Ld.m_Valid)
    {
        m_Ld.m_Valid = Valid;
        rHooks.ShowTargetLook(kLook_Valid, Valid != 0);
        rHooks.ShowTargetLook(kLook_Invalid, Valid == 0);
    }
    UpdateCursorMeshes();
}

void TargetHelper::Move()
{
    GadgetHooks& rHooks = GetGadgetHooks();
    const bool bSimulating = IsSimulating();
    const float fPadSpeed = ReadOption("?TargetHelper_PadSpeed", 6.0f);
    const float fMouseSpeed = ReadOption("?TargetHelper_MouseSpeed", 0.4f);
    // A rejection lasts one step: it is cleared here and set again only by another confirm on an
    // invalid point.
    m_Ld.m_Rejected = 0;
    float x = m_Ld.m_WantedX, y = m_Ld.m_WantedY;
    const float dx = m_Ld.m_Input.GetValue(kInput_DeltaX);
    const float dy = -m_Ld.m_Input.GetValue(kInput_DeltaY);
    // Mouse movement takes precedence: the pad is read only when the delta is shorter than about
    // 0.00001.
    if (dx * dx + dy * dy > 1e-10f)
    {
        x += dx * fMouseSpeed;
        y += dy * fMouseSpeed;
    }
    else
    {
        const InputState LeftRight = m_Ld.m_Input.GetState(kInput_LeftRight);
        const InputState UpDown = m_Ld.m_Input.GetState(kInput_UpDown);
        const bool bLeft = LeftRight.IsNegative(), bRight = LeftRight.IsPositive();
        const bool bUp = UpDown.IsPositive(), bDown = UpDown.IsNegative();
        if (bLeft || bRight || bUp || bDown)
            m_Ld.m_Acceleration += 0.05f;
        else
            m_Ld.m_Acceleration = 0.0f;
        m_Ld.m_Acceleration = m_Ld.m_Acceleration < 0.0f ? 0.0f : (m_Ld.m_Acceleration > 1.0f ? 1.0f : m_Ld.m_Acceleration);
        // Only the size of the deflection is taken here, capped at 1; the sign comes from the
        // flags above.
        const float fLR = std::fmin(std::fabs(m_Ld.m_Input.GetValue(kInput_LeftRight)), 1.0f);
        const float fUD = std::fmin(std::fabs(m_Ld.m_Input.GetValue(kInput_UpDown)), 1.0f);
        const float fStep = fPadSpeed * m_Ld.m_Acceleration;
        if (bLeft)
            x -= fLR * fStep;
        if (bRight)
            x += fLR * fStep;
        if (bUp)
            y += fUD * fStep;
        if (bDown)
            y -= fUD * fStep;
    }
    const int32_t Team = rHooks.GetCurrentTeam();
    const bool bCpu = Team >= 0 && MatchSpec::IsTeamCpu(static_cast<uint32_t>(Team));
    // For a computer team the input moves neither the wanted position nor the acted flag.
    if ((x != m_Ld.m_WantedX || y != m_Ld.m_WantedY) && !bCpu)
    {
        rHooks.SetTurnFlag(kTurnFlag_PlayerActed, true);
        m_Ld.m_WantedX = x;
        m_Ld.m_WantedY = y;
    }
    const uint32_t Confirm = m_Ld.m_UseAltFire ? kInput_AltFire : kInput_Select;
    if (m_Ld.m_Input.GetState(Confirm).IsPressed())
    {
        if (!bSimulating)
            rHooks.SetTurnFlag(kTurnFlag_PlayerActed, true);
        // m_Valid and the cursor both date from the step before, so they belong together; movement
        // read in this step is not part of the confirmed point.
        if (!m_Ld.m_Valid)
        {
            m_Ld.m_Rejected = 1;
            return;
        }
        rHooks.SetTargetPosition(m_Ld.m_CursorX, m_Ld.m_CursorY);
        if (!bSimulating)
        {
            rHooks.ShowTargetLook(kLook_Valid, false);
            rHooks.ShowTargetLook(kLook_Invalid, false);
            rHooks.ShowTargetLook(kLook_Chosen, true);
            rHooks.ReleaseCamera();
            m_Ld.m_CameraRequest = kInvalidCameraRequestId;
        }
        // Returning from here lets a confirm win over a cancel pressed in the same step.
        m_Ld.m_State = kState_Done;
        if (!bSimulating)
            rHooks.SetTurnFlag(kTurnFlag_ItemChoice, false);
        return;
    }
    if (m_Ld.m_RequiresDirection && m_Ld.m_Input.GetState(kInput_Direction).IsPressed())
    {
        // From the initial 2 the first press gives 1, the next 0, then 1 again.
        m_Ld.m_StrikeDirection = m_Ld.m_StrikeDirection == 1 ? 0 : 1;
        if (!bSimulating)
            UpdateCursorMeshes();
    }
    if (m_Ld.m_Input.GetState(kInput_Cancel).IsClicked())
    {
        m_Ld.m_Cancelled = 1;
        Stop();
    }
}

// Puts a point on or past the edge one unit inside it. With a width of 1000 and a margin of 50, x
// = 1050 becomes 1049 and x = -50 becomes -49. Without a landscape size the point is left as it
// is.
void TargetHelper::Clamp(float& rX, float& rY) const
{
    float W = 0.0f, H = 0.0f;
    if (!GetGadgetHooks().GetLandscapeSize(&W, &H))
        return;
    const float mx = m_Ld.m_MarginX, my = m_Ld.m_MarginY;
    if (rX <= -mx)
        rX = -mx + 1.0f;
    else if (rX >= W + mx)
        rX = W + mx - 1.0f;
    if (rY <= -my)
        rY = -my + 1.0f;
    else if (rY >= H + my)
        rY = H + my - 1.0f;
}

// Phases 0 and 2 move the cursor in x, 1 and 3 in y; the first of each pair uses amplitude 0, the
// second amplitude 1. With phases 0, 90, 180 and 270, no speed and amplitudes 10 and 4, the cursor
// sits 10 - 4 = 6 to the right and level.
void TargetHelper::ApplyWobble()
{
    if (!m_Ld.m_Wobble)
    {
        m_Ld.m_CursorX = m_Ld.m_WantedX;
        m_Ld.m_CursorY = m_Ld.m_WantedY;
        return;
    }
    float afCos[4];
    for (uint32_t i = 0; i < 4; ++i)
    {
        float& rPhase = m_Ld.m_aWobblePhase[i];
        rPhase += m_Ld.m_aWobbleSpeed[i];
        // The guard bounds the loop for huge or infinite phases, which repeated subtraction might
        // never bring under 360.
        for (uint32_t Guard = 0; rPhase >= 360.0f && Guard < 64; ++Guard)
            rPhase -= 360.0f;
        for (uint32_t Guard = 0; rPhase < 0.0f && Guard < 64; ++Guard)
            rPhase += 360.0f;
        float fSin = 0.0f;
        XMath::SinCos(rPhase * (3.14159265f / 180.0f), &fSin, &afCos[i]);
    }
    m_Ld.m_CursorX = m_Ld.m_WantedX + afCos[0] * m_Ld.m_aWobbleAmplitude[0] + afCos[2] * m_Ld.m_aWobbleAmplitude[1];
    m_Ld.m_CursorY = m_Ld.m_WantedY + afCos[1] * m_Ld.m_aWobbleAmplitude[0] + afCos[3] * m_Ld.m_aWobbleAmplitude[1];
}

// Leaves m_Cancelled alone, so a gadget that calls this directly does not look like a player's
// cancel. The released request is marked invalid, so a second call does not release the camera
// again.
void TargetHelper::Stop()
{
    if (!IsSimulating())
    {
        GadgetHooks& rHooks = GetGadgetHooks();
        for (uint32_t Look = kLook_Chosen; Look <= kLook_Arrow; ++Look)
            rHooks.ShowTargetLook(Look, false);
        if (m_Ld.m_CameraRequest != kInvalidCameraRequestId)
            rHooks.ReleaseCamera();
        m_Ld.m_CameraRequest = kInvalidCameraRequestId;
    }
    m_Ld.m_State = kState_Done;
}

void TargetHelper::SetWobble(bool bEnabled, const float* pSpeeds, const float* pAmplitudes)
{
    m_Ld.m_Wobble = bEnabled ? 1 : 0;
    for (uint32_t i = 0; i < 4; ++i)
    {
        m_Ld.m_aWobbleSpeed[i] = pSpeeds ? pSpeeds[i] : 0.0f;
        // The quarter turns between phases put x and y out of step: with equal speeds the first
        // pair traces a circle.
        m_Ld.m_aWobblePhase[i] = 90.0f * static_cast<float>(i);
    }
    for (uint32_t i = 0; i < 2; ++i)
        m_Ld.m_aWobbleAmplitude[i] = pAmplitudes ? pAmplitudes[i] : 0.0f;
}

void TargetHelper::SetMargins(float fHorizontal, float fVertical)
{
    m_Ld.m_MarginX = fHorizontal;
    m_Ld.m_MarginY = fVertical;
}

void TargetHelper::UpdateCursorMeshes()
{
    if (IsSimulating())
        return;
    GetGadgetHooks().PlaceTargetLooks(m_Ld.m_CursorX, m_Ld.m_CursorY,
                                      m_Ld.m_RequiresDirection ? m_Ld.m_StrikeDirection : 2);
}

// For example -90 gives 90 / 360 = 0.25 and 0 gives 0.5, while 180 wraps round to 0. A NaN fails
// the first test below and also yields 0.
float TargetHelper::CursorAngleFraction(float fDegrees)
{
    float a = fDegrees + 180.0f;
    a -= 360.0f * std::floor(a / 360.0f);
    // Rounding can leave a value just below zero as 360 itself.
    if (!(a < 360.0f) || a < 0.0f)
        a = 0.0f;
    return a / 360.0f;
}

void TargetHelper::SetCursorAngle(float fDegrees)
{
    if (IsSimulating())
        return;
    GetGadgetHooks().SetTargetLookAngle(CursorAngleFraction(fDegrees));
}

// Clears input and prompt only; state, looks and camera request are for Stop to end.
void TargetHelper::Hide()
{
    m_Ld.m_Input.Reset();
    if (!IsSimulating())
        GetGadgetHooks().ShowPrompt(kPrompt_Target, false);
}

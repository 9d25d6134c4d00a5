/*
 * Runs a gadget in which a soldier under a chopper flies in, follows the player's target and
 * throws a grenade into the scene. Process() is stepped with the gadget time and dispatches on
 * m_Bb.m_State, while NextState() holds nearly all transitions and the work done on entering a
 * state. The path is Ready, FadingIn, GettingReady, Aiming, Throwing, Flying, Exploding, then
 * ResetWait or EndWait, and Done. LogicalUpdate() advances four animation channels whose times the
 * state steps read back, and GraphicalUpdate() moves the camera during the flight. State that must
 * survive a snapshot lives in m_Bb; meshes, the sound and the trail id stay outside it. In
 * simulation the same states and times run, but visible poses, sound and camera work are skipped.
 */
#include "grubs/Gadgets/BomberBirdGadget.h"

#include <cstddef>
#include <cstring>

#include "grubs/Camera/CameraHelpers.h"
#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GadgetIds.h"
#include "grubs/Gadgets/MeleeGadget.h"
#include "grubs/Gadgets/StrikeSeams.h"
#include "grubs/Gadgets/StrikeWorld.h"
#include "grubs/Gadgets/TargetHelper.h"
#include "grubs/Hud/LogicalGuiInput.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/World/BaseSound.h"
#include "grubs/World/EffectsMan.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/TaskMan.h"
#include "xbase/XDebug.h"
#include "xmath/XMath.h"
#include "xmath/XMatrix.h"

QOR_IMPLEMENT_TASK_CLASS(BomberBirdGadget, BaseGadget, XEntityClass, &CLSID_BomberBirdGadget, &g_GameUnit)

namespace
{
constexpr float kPi = 3.14159265f;
constexpr const char* kLayers = "PostProcess:BomberBird";
const char* const kClipNames[BomberBirdGadget::kChannels] = {"BBIdle", "BBSwing", "BBFire", "BBStart"};
const InputChannelBinding kBindings[] = {{"Fire", BomberBirdGadget::kInput_Fire},
                                         {"EquipPanel", BomberBirdGadget::kInput_EquipPanel}};
// One map serves all instances of the gadget; the input state itself is kept per instance in
// m_Bb.m_Input.
InputChannelMap g_InputMap;
constexpr int32_t kThrowActivityValue = 5;
constexpr int32_t kZoomInterest = 1;
constexpr uint32_t kMode_Loop = 0;
constexpr uint32_t kMode_Once = 2;
constexpr int32_t kMaxParticleEffects = 48;
// The factor while aiming falls from this at no height to go...
constexpr float kFollowNear = 0.12f;
// ...to this at kFollowSpan and beyond.
constexpr float kFollowFar = 0.05f;
constexpr float kFollowSpan = 200.0f;

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Returns null when the task cannot be created, so users of the pieces test the pointer. The mesh
// joins the parent's children before its instance is created and stays hidden until
// ShowPieces(true).
QorPtr<BaseMesh> MakeMesh(TaskObject* pParent, const char* pszResource)
{
    QorPtr<BaseMesh> p(QorNewTask<BaseMesh>());
    if (!p)
        return p;
    if (TaskMan* pTaskMan = TaskMan::GetInstance())
        pTaskMan->AddChild(pParent, p.Get());
    p->SetResourceName(pszResource);
    p->CreateInstance(kLayers);
    p->SetVisible(false);
    return p;
}

void Stamp(float* p, uint32_t n, float v)
{
    for (uint32_t i = 0; i < n; ++i)
        p[i] = v;
}
} // namespace

BomberBirdGadget::BomberBirdGadget() { std::memset(static_cast<void*>(&m_Bb), 0, sizeof(m_Bb)); }

BomberBirdGadget::~BomberBirdGadget() = default;

// pUserData is the pointer given to m_Link.Define() in Initialise(), so it must be a
// BomberBirdGadget.
bool BomberBirdGadget::OnInputEvent(void* pUserData, const PropertyInputEvent& rEvent)
{
    return HandlePropertyInputEvent(static_cast<BomberBirdGadget*>(pUserData)->m_Bb.m_Input, g_InputMap, kBindings,
                                    rEvent);
}

// The base goes first, then the meshes and the sound, because the calls further down look up clips
// on the soldier and the "Fade" parameter on the sound. The input link is only defined here;
// Equip() attaches it and Abort() detaches it.
void BomberBirdGadget::Initialise()
{
    BaseGadget::Initialise();
    m_pGrenade = MakeMesh(this, "3DGrenade");
    m_pBelt = MakeMesh(this, "3DBBBelt");
    m_pHandle = MakeMesh(this, "3DBBHandle");
    m_pHelmet = MakeMesh(this, "3DBBHelmet");
    m_pSoldier = MakeMesh(this, "Soldier");
    m_pChopperSound = BaseSound::CreateChild(this, "Fendle/Weapons/BomberBirdChopper");
    // -1 stands for no sound or no such parameter, and SetFade() then leaves the sound alone.
    m_Bb.m_FadeParam = m_pChopperSound ? m_pChopperSound->FindParameterIndex("Fade") : -1;
    m_Bb.m_Fade = 0.0f;
    m_Bb.m_ActivityHandle = -1;
    m_Bb.m_BaseAnim = -1;
    m_Bb.m_CamZoomReqId = -1;
    m_Bb.m_CamTypeReqId = -1;
    m_Bb.m_LastAnimTime = 0;
    ResetChannels();
    for (uint32_t Clip = 0; Clip < kChannels; ++Clip)
        Pose(Clip, 0.0f, 0.0f);
    m_TrailEffectId = -1;
    m_Bb.m_ChopperDepth = CameraHelpers::GetZoomDistance(kZoomType_Mid);
    m_Bb.m_Input.Reset();
    m_OwnLinkId = LogicalGuiInput::NewOwnerId();
    m_Link.Define(m_OwnLinkId, &BomberBirdGadget::OnInputEvent, this);
    m_Bb.m_State = kState_Ready;
}

// The trail is stopped while the grenade it was attached to still exists. The link carries a raw
// pointer to this object, so it is undefined before the object is shut down.
void BomberBirdGadget::Shutdown()
{
    KillTrail();
    m_Link.Undefine();
    m_pGrenade = m_pBelt = m_pHandle = m_pHelmet = m_pSoldier = nullptr;
    m_pChopperSound = nullptr;
    BaseGadget::Shutdown();
}

// The last graphical time follows the frames drawn, not the steps, so it is
// kept out of the image (saved as 0): two machines, or two runs, drawing
// their frames at other times still hold the same simulated state. A load
// keeps the live value; outside the computer player's trials PostLoad then
// starts the frame timing again.
uint32_t BomberBirdGadget::SaveData(uint8_t* pDest)
{
    std::memcpy(pDest, &m_Bb, kOwnDataSize);
    std::memset(pDest + offsetof(Data, m_LastGraphicalTime), 0, sizeof(m_Bb.m_LastGraphicalTime));
    return kOwnDataSize + BaseGadget::SaveData(pDest + kOwnDataSize);
}

uint32_t BomberBirdGadget::LoadData(const uint8_t* pSource)
{
    const uint32_t uLastGraphicalTime = m_Bb.m_LastGraphicalTime;
    std::memcpy(static_cast<void*>(&m_Bb), pSource, kOwnDataSize);
    m_Bb.m_LastGraphicalTime = uLastGraphicalTime;
    return kOwnDataSize + BaseGadget::LoadData(pSource + kOwnDataSize);
}

// Zero makes the next GraphicalUpdate() take its own clock as the start, so the first frame after
// a load has no elapsed time to apply to the zoom.
void BomberBirdGadget::PostLoad()
{
    if (!IsSimulating())
        m_Bb.m_LastGraphicalTime = 0;
    BaseGadget::PostLoad();
}

// Animation channels.

void BomberBirdGadget::ResetChannels()
{
    for (uint32_t c = 0; c < kChannels; ++c)
    {
        m_Bb.m_Clip[c] = kClip_None;
        m_Bb.m_Time[c] = 0.0f;
        m_Bb.m_Speed[c] = 0.0f;
        m_Bb.m_Length[c] = 0.0f;
        m_Bb.m_Mode[c] = kMode_Loop;
        m_Bb.m_Direction[c] = 0;
        m_Bb.m_Playing[c] = 0;
    }
}

// Gives -1 without a soldier or for a clip outside the table, which covers kClip_None; Pose()
// ignores a negative index.
int32_t BomberBirdGadget::ClipIndex(uint32_t Clip)
{
    if (!m_pSoldier || Clip >= kChannels)
        return -1;
    return m_pSoldier->FindAnim(kClipNames[Clip]);
}

// Only the visible pose is skipped in simulation. The channel times still advance there, because
// DrunkSetup() and Aim() wait on them.
void BomberBirdGadget::Pose(uint32_t Clip, float fTime, float fWeight)
{
    if (IsSimulating())
        return;
    const int32_t nClip = ClipIndex(Clip);
    if (nClip >= 0)
        m_pSoldier->SetPose(nClip, fTime, fWeight);
}

// Starts a clip on a channel, or empties the channel when given kClip_None. The range test relies
// on kClip_None being the highest clip value. The pose of the clip that was there before is not
// cleared, so a caller swapping clips sets its weight to 0 itself, as Aim() does.
void BomberBirdGadget::PlayChannel(uint32_t Clip, uint32_t Channel, float fSpeed, uint32_t Mode, float fTime,
                                   uint32_t Direction)
{
    if (!m_pSoldier || Channel >= kChannels || Clip > kClip_None)
        return;
    m_Bb.m_Clip[Channel] = Clip;
    m_Bb.m_Speed[Channel] = fSpeed;
    m_Bb.m_Mode[Channel] = Mode;
    m_Bb.m_Time[Channel] = fTime;
    m_Bb.m_Direction[Channel] = Direction;
    if (Clip == kClip_None)
    {
        m_Bb.m_Length[Channel] = 0.0f;
        m_Bb.m_Playing[Channel] = 0;
        return;
    }
    const int32_t nClip = ClipIndex(Clip);
    // A clip the mesh does not have gets length 0. Waits on that channel then pass at once instead
    // of holding the state machine up.
    m_Bb.m_Length[Channel] = nClip >= 0 ? m_pSoldier->GetAnimLength(nClip) : 0.0f;
    m_Bb.m_Playing[Channel] = 1;
}

int32_t BomberBirdGadget::LogicalUpdate(uint32_t uClock)
{
    // Playback stands still in Ready. The channels are still empty during the fade-in, which
    // brings m_LastAnimTime up to date before the start clip plays.
    if (m_Bb.m_State == kState_Ready)
        return 33;
    const uint32_t Time = GetGadgetTime();
    bool bAllNone = true;
    for (uint32_t c = 0; c < kChannels; ++c)
        bAllNone = bAllNone && m_Bb.m_Clip[c] == kClip_None;
    if (bAllNone)
    {
        // The lookup of "Base" is done once: -1 means not looked up yet, -2 looked up and not
        // found, and 0 or more is the clip index.
        if (m_Bb.m_BaseAnim == -1)
        {
            const int32_t nBase = m_pSoldier ? m_pSoldier->FindAnim("Base") : -1;
            m_Bb.m_BaseAnim = nBase >= 0 ? nBase : -2;
        }
        if (m_Bb.m_BaseAnim >= 0 && m_pSoldier && !IsSimulating())
            m_pSoldier->SetPose(m_Bb.m_BaseAnim, 0.0f, 1.0f);
    }
    else
    {
        for (uint32_t c = 0; c < kChannels; ++c)
        {
            if (!m_Bb.m_Playing[c] || m_Bb.m_Clip[c] == kClip_None)
                continue;
            // Milliseconds to seconds, scaled by the clip speed: from 1000 to 1033 at speed 2
            // gives 0.066. The comparison guards the unsigned subtraction, which would wrap to a
            // huge step if the time had not moved on or had gone back.
            const float fDelta = Time > m_Bb.m_LastAnimTime
                                     ? static_cast<float>(Time - m_Bb.m_LastAnimTime) / 1000.0f * m_Bb.m_Speed[c]
                                     : 0.0f;
            const bool bForward = m_Bb.m_Direction[c] == 0;
            float& t = m_Bb.m_Time[c];
            t = bForward ? t + fDelta : t - fDelta;
            const float fLength = m_Bb.m_Length[c];
            if (m_Bb.m_Speed[c] > 0.0f)
            {
                // A loop restarts at the far end and drops the overshoot. A clip played once is
                // held exactly at its end, so a test such as time >= length becomes true and stays
                // true.
                if (m_Bb.m_Mode[c] == kMode_Loop)
                {
                    if (bForward && t >= fLength)
                        t = 0.0f;
                    else if (!bForward && t <= 0.0f)
                        t = fLength;
                }
                else if (m_Bb.m_Mode[c] == kMode_Once)
                {
                    if (bForward && t > fLength)
                        t = fLength;
                    else if (!bForward && t < 0.0f)
                        t = 0.0f;
                }
            }
            Pose(m_Bb.m_Clip[c], t, 1.0f);
        }
    }
    m_Bb.m_LastAnimTime = Time;
    return 33;
}

// Camera work is tied to frames drawn, not to steps. The zoom is scaled by the elapsed time in
// units of 33, so 66 between two frames moves it by two increments and the speed does not depend
// on the frame rate.
int32_t BomberBirdGadget::GraphicalUpdate(uint32_t uClock)
{
    if (m_Bb.m_LastGraphicalTime == 0)
        m_Bb.m_LastGraphicalTime = uClock;
    if (m_Bb.m_State == kState_Flying && !IsSimulating())
    {
        const float fFrames = static_cast<float>(uClock - m_Bb.m_LastGraphicalTime) / 33.0f;
        StrikeHooks& rStrike = GetStrikeHooks();
        rStrike.StepCameraZoom(m_Bb.m_CamZoomReqId, -ReadFloat("ZoomIncrement") * fFrames);
        if (m_pGrenade)
        {
            const float* p = m_pGrenade->GetData().m_afPosition;
            rStrike.SetCameraTargetPosition(m_Bb.m_CamTypeReqId, p[0], p[1], p[2]);
        }
    }
    m_Bb.m_LastGraphicalTime = uClock;
    return 0;
}

// Pieces and presentation.

void BomberBirdGadget::PlaceSoldier()
{
    if (m_pSoldier)
        m_pSoldier->SetPosition(m_Bb.m_ChopperPos[0], m_Bb.m_ChopperPos[1], m_Bb.m_ChopperPos[2]);
    // The chopper is heard where it flies.
    if (m_pChopperSound && !IsSimulating() && m_pChopperSound->IsPlaying())
        m_pChopperSound->SetPosition(m_Bb.m_ChopperPos[0], m_Bb.m_ChopperPos[1], m_Bb.m_ChopperPos[2]);
}

void BomberBirdGadget::ShowPieces(bool bShow)
{
    if (IsSimulating())
        return;
    for (BaseMesh* p : {m_pGrenade.Get(), m_pBelt.Get(), m_pHandle.Get(), m_pHelmet.Get(), m_pSoldier.Get()})
        if (p)
            p->SetVisible(bShow);
}

// May be called repeatedly: the ids go back to -1, so ResetWait() and EndWait() can call it on
// each step and withdraw a request once.
void BomberBirdGadget::WithdrawCameras()
{
    StrikeHooks& rStrike = GetStrikeHooks();
    if (m_Bb.m_CamZoomReqId != -1)
        rStrike.WithdrawCameraRequest(m_Bb.m_CamZoomReqId);
    if (m_Bb.m_CamTypeReqId != -1)
        rStrike.WithdrawCameraRequest(m_Bb.m_CamTypeReqId);
    m_Bb.m_CamZoomReqId = -1;
    m_Bb.m_CamTypeReqId = -1;
}

void BomberBirdGadget::EndActivity()
{
    EndBusyActivity(m_Bb.m_ActivityHandle);
}

// Throw() and Flight() call this on each of their steps with the same handle; ResetWait(),
// EndWait() and Abort() end the activity.
void BomberBirdGadget::BeginActivity()
{
    BeginBusyActivity(m_Bb.m_ActivityHandle, kThrowActivityValue);
}

// The value is stored in simulation too, because FadingIn and EndWait use it to decide when to
// move on. Only the sound parameter is left out there.
void BomberBirdGadget::SetFade(float fFade)
{
    m_Bb.m_Fade = fFade;
    if (QOR_CHECK(m_pChopperSound, "m_pChopperSound != 0") && !IsSimulating() && m_Bb.m_FadeParam >= 0)
        m_pChopperSound->SetParameter(m_Bb.m_FadeParam, fFade);
}

// Takes 0.01 off per step, so a full fade of 1 needs about 100 steps. The floor at 0 matters
// because EndWait() tests for it.
void BomberBirdGadget::FadeOut()
{
    if (m_Bb.m_Fade > 0.0f)
    {
        const float f = m_Bb.m_Fade - 0.01f;
        SetFade(f < 0.0f ? 0.0f : f);
    }
}

void BomberBirdGadget::RestoreTimeScale()
{
    if (!IsSimulating())
        GetStrikeHooks().SetTimeScale(1.0f);
}

// Checks the id against the effect range before stopping it and then forgets it, so a second call
// stops nothing.
void BomberBirdGadget::KillTrail()
{
    if (m_TrailEffectId >= 0 && m_TrailEffectId < kMaxParticleEffects)
        GetStrikeHooks().StopEffect(m_TrailEffectId);
    m_TrailEffectId = -1;
}

// The life of an equip.

void BomberBirdGadget::Equip()
{
    BaseGadget::Equip();
    Stamp(m_Bb.m_GrenadeStart, 3, kUnset);
    Stamp(m_Bb.m_GrenadeTarget, 3, kUnset);
    Stamp(m_Bb.m_ChopperPos, 3, kUnset);
    Stamp(m_Bb.m_Offset, 3, kUnset);
    Stamp(m_Bb.m_LastWanted, 2, kUnset);
    m_Bb.m_EndTime = m_Bb.m_ThrowTime = 0;
    m_Bb.m_State = kState_Ready;
    for (uint32_t c = 0; c < kChannels; ++c)
        PlayChannel(kClip_None, c, 0.0f, kMode_Loop, 0.0f, 0);
    // All clips are weighted out first, then the first frame of the start clip is given full
    // weight, so no pose from an earlier use is blended in.
    for (uint32_t Clip = 0; Clip < kChannels; ++Clip)
        Pose(Clip, 0.0f, 0.0f);
    Pose(kClip_Start, 0.0f, 1.0f);
    if (m_pSoldier)
    {
        m_pSoldier->SetPosition(0.0f, 0.0f, 0.0f);
        m_pSoldier->SetRotation(0.0f, 0.0f, 0.0f);
        if (!IsSimulating())
        {
            m_pGrenade->AttachToBaseMesh(m_pSoldier.Get(), "WeaponLocator");
            m_pBelt->AttachToBaseMesh(m_pSoldier.Get(), "BeltLocator");
            m_pHandle->AttachToBaseMesh(m_pSoldier.Get(), "WinchLocator");
            m_pHelmet->AttachToBaseMesh(m_pSoldier.Get(), "HatLocator");
        }
    }
    // A request still held is a fault of an earlier path: it goes first.
    if (!QOR_CHECK(m_Bb.m_CamZoomReqId == -1, "m_Ld.m_tCamZoomReqId == kInvalidCameraRequestId"))
        WithdrawCameras();
    // No camera request is made in simulation; the id stays -1 and WithdrawCameras() has nothing
    // to do.
    m_Bb.m_CamZoomReqId = IsSimulating() ? -1 : GetStrikeHooks().RequestCameraTarget(Trackable::GetHandle().m_uValue, kZoomInterest);
    m_Bb.m_Input.SetFilter(kInput_EquipPanel, true);
    m_Link.Attach();
}

// The common way out for Unequip() and OnTurnEnd(), usable from any state. It stops the target
// helper, sound, trail and activity, gives back the cameras and input link, and leaves the gadget
// in Ready.
void BomberBirdGadget::Abort()
{
    // Slow motion is set at the throw (state 4) and held until the end
    // wait; leaving from any of those states puts the clock back.
    const bool bSlowed = m_Bb.m_State >= kState_Throwing && m_Bb.m_State <= kState_EndWait;
    EndActivity();
    if (m_TargetHelper)
        m_TargetHelper->Stop();
    // The state is overwritten here, which is why bSlowed is worked out before it.
    m_Bb.m_State = kState_Ready;
    ResetChannels();
    KillTrail();
    if (!IsSimulating())
        for (BaseMesh* p : {m_pBelt.Get(), m_pHelmet.Get(), m_pHandle.Get(), m_pGrenade.Get()})
            if (p && p->IsAttached())
                p->Detach();
    ShowPieces(false);
    WithdrawCameras();
    m_Bb.m_Fade = 0.0f;
    if (m_pChopperSound && !IsSimulating())
        m_pChopperSound->Stop(0);
    m_Link.Detach();
    if (bSlowed)
        RestoreTimeScale();
}

void BomberBirdGadget::Unequip()
{
    Abort();
    BaseGadget::Unequip();
}

// EndWait and Done are left alone: EndWait() is already fading the sound and then ends the
// activity and restores the clock itself, and an Abort() would cut that short.
void BomberBirdGadget::OnTurnEnd()
{
    if (m_Bb.m_State == kState_EndWait || m_Bb.m_State == kState_Done)
        return;
    Abort();
    if (!IsSimulating())
        ResetGrubPose();
}

// Leaves the current state and does the entry work of the next. It is called by the step that has
// finished its state; cancelling in Aim() and leaving through Abort() set the state directly.
void BomberBirdGadget::NextState()
{
    const uint32_t Now = GetGadgetTime();
    switch (m_Bb.m_State)
    {
    case kState_Ready:
        if (m_TargetHelper)
            m_TargetHelper->Start(&m_TargetCallback, (m_Ld.m_Flags & kFlag_Chained) != 0);
        SetFade(0.0f);
        if (m_pChopperSound && !IsSimulating())
        {
            // Heard first from the grub that calls it in while the chopper
            // has no place yet; it is moved along with the chopper.
            float x = m_Bb.m_ChopperPos[0], y = m_Bb.m_ChopperPos[1];
            if (x == kUnset)
                GetGadgetHooks().GetAvatarPosition(m_Ld.m_AvatarIndex, &x, &y);
            m_pChopperSound->PlayAt(x, y, 0);
            GetStrikeHooks().OnSoundPlayed("Fendle/Weapons/BomberBirdChopper", 0.0f, 0.0f);
        }
        m_Bb.m_State = kState_FadingIn;
        break;
    case kState_FadingIn:
        StrikeSeams::PlaySoundAt("Fendle/Weapons/BomberBirdDrop", m_Bb.m_ChopperPos[0], m_Bb.m_ChopperPos[1]);
        m_Bb.m_State = kState_GettingReady;
        break;
    case kState_GettingReady:
    case kState_Aiming:
    case kState_Flying:
        // Relies on the enum order: GettingReady goes to Aiming, Aiming to Throwing, and Flying to
        // Exploding. A state inserted between them changes these paths.
        ++m_Bb.m_State;
        break;
    case kState_Throwing:
        StrikeSeams::PlaySoundAt("Fendle/Weapons/BomberBirdThrow", m_Bb.m_ChopperPos[0], m_Bb.m_ChopperPos[1]);
        m_Bb.m_State = kState_Flying;
        break;
    case kState_Exploding:
        if (HasDeploymentsLeft())
        {
            // "ResetDelay" is in seconds and the gadget time in milliseconds: 1.5 gives an end
            // time 1500 after now.
            m_Bb.m_EndTime = Now + static_cast<uint32_t>(ReadFloat("ResetDelay") * 1000.0f);
            m_Bb.m_State = kState_ResetWait;
            // The throw slowed the game down; the rearmed gadget must not
            // leave it so while the player goes on with the turn.
            RestoreTimeScale();
        }
        else
        {
            // The end time is already reached, so the length of the end wait is set by the sound's
            // fade alone.
            m_Bb.m_EndTime = Now;
            m_Bb.m_State = kState_EndWait;
        }
        break;
    case kState_ResetWait:
    case kState_EndWait:
        m_Bb.m_State = kState_Done;
        break;
    default:
        QOR_CHECK(false, "Unknown BomberBird State!");
        break;
    }
}

// The share of the remaining distance covered per step, falling as the height difference grows. A
// difference of 0 gives 0.12, 100 gives 0.085, and 200 or more gives 0.05; the sign does not
// matter.
float BomberBirdGadget::FollowFactor(float fDeltaY)
{
    const float fAbs = fDeltaY < 0.0f ? -fDeltaY : fDeltaY;
    const float k = kFollowNear - fAbs / kFollowSpan * (kFollowNear - kFollowFar);
    return k < kFollowFar ? kFollowFar : k;
}

void BomberBirdGadget::Follow(float k)
{
    const float wx = m_TargetHelper ? m_TargetHelper->GetData().m_WantedX : 0.0f;
    const float wy = m_TargetHelper ? m_TargetHelper->GetData().m_WantedY : 0.0f;
    const float tx = wx + m_Bb.m_Offset[0];
    // The goal is clamped as well as the result, so the height difference given to FollowFactor()
    // is one the chopper can really cover.
    const float ty = Clamp(wy + m_Bb.m_Offset[1], kMinY, kMaxY);
    const float tz = m_Bb.m_Offset[2] + m_Bb.m_ChopperDepth;
    const float dx = tx - m_Bb.m_ChopperPos[0], dy = ty - m_Bb.m_ChopperPos[1], dz = tz - m_Bb.m_ChopperPos[2];
    if (k <= 0.00001f)
        k = FollowFactor(dy);
    m_Bb.m_ChopperPos[0] = Clamp(m_Bb.m_ChopperPos[0] + k * dx, kMinX, kMaxX);
    m_Bb.m_ChopperPos[1] = Clamp(m_Bb.m_ChopperPos[1] + k * dy, kMinY, kMaxY);
    m_Bb.m_ChopperPos[2] += k * dz;
}

void BomberBirdGadget::ChopperArrived()
{
    m_Bb.m_Offset[0] = ReadFloat("BomberXOffset");
    m_Bb.m_Offset[1] = ReadFloat("BomberYOffset");
    m_Bb.m_Offset[2] = ReadFloat("BomberZOffset");
    // The marker position is no place to start from: the first step goes
    // all the way.
    Follow(1.0f);
    PlaceSoldier();
    if (m_pSoldier)
    {
        const float* r = m_pSoldier->GetData().m_afRotation;
        // Half a turn about y is the rest heading, the same one Sway() returns to.
        m_pSoldier->SetRotation(r[0], kPi, r[2]);
    }
    ShowPieces(true);
    PlayChannel(kClip_Start, 3, 1.0f, kMode_Once, 0.0f, 0);
    NextState();
}

// Keeps the chopper locked to the target until half of the start clip has played, then prepares
// the aim. The wobble values are handed over in any case; the "Drunk" flag passed with them says
// whether they apply.
void BomberBirdGadget::DrunkSetup()
{
    Follow(1.0f);
    PlaceSoldier();
    if (m_Bb.m_Time[3] < m_Bb.m_Length[3] * 0.5f)
        return;
    PlayChannel(kClip_Swing, 1, 1.0f, kMode_Once, 1.0f, 1);
    if (m_TargetHelper)
    {
        const float afSpeeds[4] = {ReadFloat("DrunkWobbleSpeedX"), ReadFloat("DrunkWobbleSpeedY"),
                                   ReadFloat("DrunkOffsetSpeedX"), ReadFloat("DrunkOffsetSpeedY")};
        const float afAmplitudes[2] = {ReadFloat("DrunkMaxWobbleRadius"), ReadFloat("DrunkMaxOffsetRadius")};
        m_TargetHelper->SetWobble(ReadBool("Drunk"), afSpeeds, afAmplitudes);
        // Seeds the last wanted position, so the first Sway() compares against a real point and
        // not the kUnset marker.
        m_Bb.m_LastWanted[0] = m_TargetHelper->GetData().m_WantedX;
        m_Bb.m_LastWanted[1] = m_TargetHelper->GetData().m_WantedY;
    }
    NextState();
    // The turn clock was stopped when the gadget was fired, so the arrival costs the player no
    // time. It runs while aiming and stops again once the target is confirmed.
    GetGadgetHooks().SetTurnFlag(kTurnFlag_ClockRunning, true);
}

// Leans the soldier by how far the wanted target moved since the last step. Moving from x 100 to
// 104 exceeds the 2.5 dead zone, so y rotation rises, z rotation falls and the swing clip runs
// backwards; moving left mirrors this. If the target moved more than 1.5 vertically, the lean
// stays as it is.
void BomberBirdGadget::Sway()
{
    if (!m_pSoldier || !m_TargetHelper)
        return;
    const float Wx = m_TargetHelper->GetData().m_WantedX, Wy = m_TargetHelper->GetData().m_WantedY;
    const float Lx = m_Bb.m_LastWanted[0], Ly = m_Bb.m_LastWanted[1];
    const float* r = m_pSoldier->GetData().m_afRotation;
    float rx = r[0], ry = r[1], rz = r[2];
    if (Ly >= Wy - 1.5f && Ly <= Wy + 1.5f)
    {
        if (Lx < Wx - 2.5f)
        {
            ry += ReadFloat("SwayOnY");
            rz -= ReadFloat("SwayOnZ");
            m_Bb.m_Speed[1] = ReadFloat("SwingAnimSpeed");
            m_Bb.m_Direction[1] = 1;
            m_Bb.m_Playing[1] = 1;
        }
        else if (Lx > Wx + 2.5f)
        {
            ry -= ReadFloat("SwayOnY");
            rz += ReadFloat("SwayOnZ");
            m_Bb.m_Speed[1] = ReadFloat("SwingAnimSpeed");
            m_Bb.m_Direction[1] = 0;
            m_Bb.m_Playing[1] = 1;
        }
        else
        {
            // With the target at rest the swing clip is steered into the range 0.6 to 1.0 and
            // stopped there.
            if (m_Bb.m_Time[1] > 1.0f)
                m_Bb.m_Direction[1] = 1;
            else if (m_Bb.m_Time[1] < 0.6f)
                m_Bb.m_Direction[1] = 0;
            else
                m_Bb.m_Playing[1] = 0;
            const float fBackZ = ReadFloat("SwayBackOnZ"), fBackY = ReadFloat("SwayBackOnY");
            // Takes the lean back a step at a time, then snaps upright once less than one step is
            // left. With "SwayBackOnZ" at 0.1, a lean of 0.25 goes to 0.15, 0.05 and then 0; the
            // snap also removes whatever y rotation remains.
            if (rz >= fBackZ)
            {
                ry += fBackY;
                rz -= fBackZ;
            }
            else if (rz <= -fBackZ)
            {
                ry -= fBackY;
                rz += fBackZ;
            }
            else
            {
                ry = kPi;
                rz = 0.0f;
            }
        }
    }
    m_pSoldier->SetRotation(rx, ry, rz);
    m_Bb.m_LastWanted[0] = Wx;
    m_Bb.m_LastWanted[1] = Wy;
}

// Follows the target until the helper reports it done, then either cancels or sets up the throw.
void BomberBirdGadget::Aim(uint32_t Time)
{
    GadgetHooks& rHooks = GetGadgetHooks();
    if (rHooks.GetTurnTimeLeft() <= 1.0f)
    {
        // The turn's time is used up: the aim freezes until the turn's end
        // aborts the gadget.
        rHooks.SetTurnFlag(kTurnFlag_GadgetSpent, false);
        return;
    }
    Follow(0.0f);
    PlaceSoldier();
    Sway();
    if (!m_TargetHelper)
        return;
    const uint32_t HelperState = m_TargetHelper->GetState();
    if (HelperState != TargetHelper::kState_Done)
    {
        m_TargetHelper->Update();
        if (m_Bb.m_Playing[3] && m_Bb.m_Time[3] >= m_Bb.m_Length[3])
        {
            // The finished start clip is weighted out before channel 3 is emptied. Once the
            // channel holds kClip_None, LogicalUpdate() no longer poses that clip, and it would
            // stay blended with the idle clip.
            Pose(kClip_Start, m_Bb.m_Time[3], 0.0f);
            PlayChannel(kClip_None, 3, 0.0f, kMode_Loop, 0.0f, 0);
            PlayChannel(kClip_Idle, 0, 1.0f, kMode_Loop, 0.0f, 0);
            Pose(kClip_Idle, 0.0f, 1.0f);
        }
        return;
    }
    m_TargetHelper->GetInput().ClearEdges();
    if (m_TargetHelper->IsCancelled())
    {
        // Cancelling skips the throw and Complete(). EndWait() still fades the sound out and calls
        // EndTurn().
        m_Bb.m_State = kState_EndWait;
        return;
    }
    const float cx = m_TargetHelper->GetX(), cy = m_TargetHelper->GetY();
    StartSuggestedReplay();
    if (!IsSimulating() && rHooks.IsReplayRecording())
    {
        rHooks.AddReplayMarker(9, Time, cx, cy, -1);
        rHooks.AddReplayMarker(8, Time, cx, cy, -1);
    }
    m_Bb.m_GrenadeTarget[0] = cx;
    m_Bb.m_GrenadeTarget[1] = cy;
    m_Bb.m_GrenadeTarget[2] = 0.0f;
    // m_ThrowTime is used twice: from here it times the wait before the release, and Throw() then
    // overwrites it with the moment the flight starts.
    m_Bb.m_ThrowTime = Time;
    if (!QOR_CHECK(m_Bb.m_CamTypeReqId == -1, "m_Ld.m_tCamTypeReqId == kInvalidCameraRequestId"))
        GetStrikeHooks().WithdrawCameraRequest(m_Bb.m_CamTypeReqId);
    m_Bb.m_CamTypeReqId = IsSimulating() ? -1 : GetStrikeHooks().RequestCameraLock(Trackable::GetHandle().m_uValue);
    PlayChannel(kClip_Fire, 2, 1.0f, kMode_Once, 0.0f, 0);
    if (!IsSimulating())
        GetStrikeHooks().SetTimeScale(ReadFloat("SlowMotionSpeed"));
    rHooks.SetTurnFlag(kTurnFlag_ClockRunning, false);
    NextState();
    if (m_pGadgetWatcher)
        m_pGadgetWatcher->OnDeploying();
}

// Holds the grenade for "WaitTime" while the chopper keeps drifting after the target at a fixed
// factor of 0.1. The comparison is strict: confirmed at 1000 with a wait of 500, the release comes
// on the first step after 1500.
void BomberBirdGadget::Throw(uint32_t Time)
{
    SetTargetPoint(m_Bb.m_ChopperPos[0], m_Bb.m_ChopperPos[1]);
    BeginActivity();
    Follow(0.1f);
    PlaceSoldier();
    if (!(m_Bb.m_ThrowTime + ReadUnsigned("WaitTime") < Time))
        return;
    // The chopper position is the fallback start when the soldier or its locator gives no
    // transform.
    XVector3f vHand{m_Bb.m_ChopperPos[0], m_Bb.m_ChopperPos[1], m_Bb.m_ChopperPos[2]};
    XMatrix43f m;
    if (m_pSoldier && XSUCCEEDED(m_pSoldier->GetNodeTransform("WeaponLocator", &m)))
        vHand = XVector3f{m.m41, m.m42, m.m43};
    m_Bb.m_GrenadeStart[0] = vHand.x;
    m_Bb.m_GrenadeStart[1] = vHand.y;
    m_Bb.m_GrenadeStart[2] = vHand.z;
    m_Bb.m_ThrowTime = Time;
    if (m_pGrenade)
    {
        // The grenade is taken off the hand before it is positioned, since from here on Flight()
        // sets its place in the world.
        if (!IsSimulating() && m_pGrenade->IsAttached())
            m_pGrenade->Detach();
        m_pGrenade->SetPosition(vHand.x, vHand.y, vHand.z);
    }
    if (!IsSimulating())
    {
        KillTrail();
        if (EffectsMan* pEffects = EffectsMan::GetInstance())
        {
            m_TrailEffectId = pEffects->CreateParticleEffect("BomberBirdTrailFX");
            if (m_TrailEffectId >= 0)
            {
                pEffects->StartParticleEffectAt(vHand.x, vHand.y, m_TrailEffectId);
                if (BaseParticleEffect* pTrail = pEffects->GetEffect(m_TrailEffectId))
                    m_pGrenade->AttachParticle(pTrail, "Firepoint1");
            }
        }
    }
    NextState();
}

// Carries the grenade on a straight line from the hand to the target with a sine arc added to the
// height. With "TimeToImpact" 2000, 500 after the release gives t = 0.25, a quarter of the line
// plus about 0.71 of "MaxArcHeight". The arc is 0 at both ends, so it does not shift the target.
void BomberBirdGadget::Flight(uint32_t Time)
{
    const float fImpact = ReadFloat("TimeToImpact");
    // An impact time of 0 puts the grenade at the target at once instead of dividing by zero.
    const float t = fImpact != 0.0f ? static_cast<float>(Time - m_Bb.m_ThrowTime) / fImpact : 1.0f;
    float p[3];
    for (uint32_t i = 0; i < 3; ++i)
        p[i] = m_Bb.m_GrenadeStart[i] + t * (m_Bb.m_GrenadeTarget[i] - m_Bb.m_GrenadeStart[i]);
    float s = 0.0f, c = 1.0f;
    XMath::SinCos(t * kPi, &s, &c);
    p[1] += s * ReadFloat("MaxArcHeight");
    if (m_pGrenade)
    {
        m_pGrenade->SetPosition(p[0], p[1], p[2]);
        const float* r = m_pGrenade->GetData().m_afRotation;
        float rx = r[0] - 0.8f;
        // Keeps the tumbling angle within one turn: -2.5 less 0.8 is -3.3, which becomes about
        // 2.98.
        if (rx <= -kPi)
            rx += 2.0f * kPi;
        m_pGrenade->SetRotation(rx, r[1], r[2]);
    }
    SetTargetPoint(p[0], p[1]);
    BeginActivity();
    m_Bb.m_ChopperPos[0] -= 1.0f;
    PlaceSoldier();
    // Depth ends the flight, not t. The target lies at z 0, so a threshold above 0 sets the
    // grenade off before it has covered the whole line: from z 400 with a threshold of 100 that is
    // at t = 0.75.
    if (ReadFloat("ExplosionPositionOnZ") >= p[2])
    {
        // Explode() reads the helper's position on the next step, after this Stop().
        if (m_TargetHelper)
            m_TargetHelper->Stop();
        KillTrail();
        NextState();
    }
}

// Runs for a single step. The story is created for this one blast and released straight after it.
// Complete() comes before NextState(), which asks HasDeploymentsLeft() to choose between the reset
// wait and the end wait.
void BomberBirdGadget::Explode()
{
    const uint32_t Story = MeleeGadget::MakeStoryOn(~0u, "Gadget NullGadget Payload BomberBirdGrenadeRound");
    const float x = m_TargetHelper ? m_TargetHelper->GetX() : m_Bb.m_GrenadeTarget[0];
    const float y = m_TargetHelper ? m_TargetHelper->GetY() : m_Bb.m_GrenadeTarget[1];
    const char* pszEffect = ReadText("ExplosionEffect");
    QOR_CHECK(pszEffect[0] != 0, "ExplosionEffect must not be empty");
    GetStrikeHooks().Explode(x, y, Story, pszEffect);
    GetStoryHooks().Release(Story);
    Complete();
    NextState();
}

// The clean-up calls repeat on each step and are written to bear it. Only the time ends this
// state, so a short "ResetDelay" can pass before the fade has reached 0.
void BomberBirdGadget::ResetWait(uint32_t Time)
{
    ShowPieces(false);
    EndActivity();
    WithdrawCameras();
    if (m_TargetHelper)
        m_TargetHelper->Stop();
    FadeOut();
    if (m_pChopperSound && !IsSimulating())
        m_pChopperSound->Stop(1);
    if (Time >= m_Bb.m_EndTime)
        NextState();
}

// Ends the turn once the sound has faded out. After the last throw the slow motion lasts through
// this wait, and the clock is put back only as it ends.
void BomberBirdGadget::EndWait(uint32_t Time)
{
    ShowPieces(false);
    WithdrawCameras();
    FadeOut();
    if (m_TargetHelper)
        m_TargetHelper->Stop();
    if (Time >= m_Bb.m_EndTime && m_Bb.m_Fade <= 0.0f)
    {
        EndTurn();
        EndActivity();
        if (m_pChopperSound && !IsSimulating())
            m_pChopperSound->Stop(1);
        RestoreTimeScale();
        NextState();
    }
}

void BomberBirdGadget::Process(GadgetUpdate& rUpdate)
{
    const uint32_t Time = rUpdate.m_Time;
    GadgetHooks& rHooks = GetGadgetHooks();
    // The state is read once, so a transition made during the step takes effect in the switch and
    // the movement lock on the next step.
    const uint32_t State = m_Bb.m_State;
    if (!StrikeSeams::IsTurnInterrupted() && rHooks.GetTurnTimeLeft() > 1.0f && State != kState_EndWait &&
        State != kState_Done)
        UpdateAimPose();
    // The grub is held still from the call until the explosion and may move again in the reset and
    // end waits.
    if (State >= kState_FadingIn && State <= kState_Exploding)
    {
        rUpdate.m_CanWalk = 0;
        rUpdate.m_CanJump = 0;
        rUpdate.m_CanMove = 0;
    }
    switch (State)
    {
    case kState_Ready:
        if (CanFire(rUpdate) && m_Bb.m_Input.GetFilter(kInput_Fire) && m_Bb.m_Input.GetState(kInput_Fire).IsPressed())
        {
            Deploy();
            NextState();
            rHooks.SetTurnFlag(kTurnFlag_ClockRunning, false);
        }
        break;
    case kState_FadingIn:
        // The fade is 0 only on the first step, so the helper is updated once here and then rests
        // until Aiming.
        if (m_Bb.m_Fade == 0.0f && m_TargetHelper)
            m_TargetHelper->Update();
        {
            // Rises by 0.02 per step, about 50 steps to full volume, and the chopper arrives on
            // the step that reaches 1.
            const float f = m_Bb.m_Fade + 0.02f;
            SetFade(f >= 1.0f ? 1.0f : f);
            if (f >= 1.0f)
                ChopperArrived();
        }
        break;
    case kState_GettingReady:
        DrunkSetup();
        break;
    case kState_Aiming:
        if (m_pGadgetWatcher)
            m_pGadgetWatcher->OnDeploying();
        Aim(Time);
        break;
    case kState_Throwing:
        Throw(Time);
        if (m_TargetHelper)
            m_TargetHelper->UpdateCursorMeshes();
        break;
    case kState_Flying:
        Flight(Time);
        if (m_TargetHelper)
            m_TargetHelper->UpdateCursorMeshes();
        break;
    case kState_Exploding:
        Explode();
        break;
    case kState_ResetWait:
        ResetWait(Time);
        break;
    case kState_EndWait:
        EndWait(Time);
        break;
    case kState_Done:
        break;
    default:
        QOR_CHECK(false, "Unknown BomberBird State!");
        break;
    }
    // The base step runs last and in every state, after the movement flags of rUpdate have been
    // set.
    BaseGadget::Process(rUpdate);
}

// The grub's face, gaze and acting on top of the poser's slots: the
// logical step drains the actor properties and moves the pose state on,
// the graphical frame writes the mesh poses of the state reached.
#include <bit>
#include <cstring>
#include <limits>

#include "grubs/Grubs/GrubPoserCore.h"
#include "grubs/Grubs/GrubPoserHooks.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/World/MeshViewCreate.h"
#include "grubs/World/Smoothing.h"
#include "grubs/World/SoundMan.h"
#include "grubs/framework/Dictionary.h"
#include "xapp/TaskManager.h"
#include "xbase/XDebug.h"
#include "xctr/XMFImpl.h"
#include "xmath/XMath.h"
#include "xmath/XMatrix.h"
#include "xrm/XMeshInstance.h"
#include "xs/XS_Shaders.h"

namespace
{
constexpr float kPi = 3.14159265f;
constexpr float kDegToRad = 0.017453292f;
constexpr float kHeadYawLimit = 60.0f * kDegToRad;
constexpr float kHeadPitchUp = 70.0f * kDegToRad;
constexpr float kHeadPitchDown = 45.0f * kDegToRad;
constexpr float kEyeLRLimit = 70.0f * kDegToRad;
constexpr float kEyeUDLimit = 60.0f * kDegToRad;
constexpr float kHeadShare = 0.6f;

float Clamp(float f, float lo, float hi)
{
    return f < lo ? lo : (f > hi ? hi : f);
}

void SetFloat(XUniformFloat* p, float f)
{
    if (p)
        QorSetField(p, &XUniformFloat::m_fValue, f);
}

XString NameOf(uint32_t uToken)
{
    XString str;
    if (uToken != ActorProperties::kNoToken)
        Dictionary::GetString(uToken, str);
    return str;
}

bool PeekValidHeadPosition(const TrackableHandle& h, float* pOut)
{
    TrackableValue v;
    if (!v.Peek(h, PropertyCode::GrP3) || v.GetType() != TrackableValue::kt_Vector3)
        return false;
    v.GetVector3(pOut[0], pOut[1], pOut[2]);
    return true;
}

// Asked twice per update, mostly without a focus or gesture: the handle's
// check stays small enough to inline.
bool PeekHeadPosition(uint32_t uHandle, float* pOut)
{
    const TrackableHandle h(uHandle);
    return h.IsValid() && PeekValidHeadPosition(h, pOut);
}
} // namespace

float GrubPoserCore::SlotProgress(int32_t nSlot) const
{
    if (nSlot < 0 || nSlot >= static_cast<int32_t>(kNumSlots) || m_State.Slots[nSlot].IsFree())
        return 1.0f;
    const AnimSlot& slot = m_State.Slots[nSlot];
    return slot.Length > 0.0f ? Clamp(slot.Time / slot.Length, 0.0f, 1.0f) : 1.0f;
}

inline void GrubPoserCore::ReadBlendChannels()
{
    XVector3f v;
    if (!m_pMesh || !m_pMesh->GetFoundLocatorPosition(m_nBlendLocator, &v))
        v.x = v.y = v.z = 0.0f;
    m_afBlend[0] = v.x;
    m_afBlend[1] = v.y;
    m_afBlend[2] = v.z;
}

void GrubPoserCore::StopUse(eSlotUse e)
{
    StopSlot(GetUse(e));
    SetUse(e, -1);
}

void GrubPoserCore::GetArmAngles(float afOut[4]) const
{
    const float p = SlotProgress(GetUse(kUse_PoseBlend));
    // Worked out in a local array: it cannot overlap the state, so the four
    // lanes go at once.
    float af[4];
    for (int i = 0; i < 4; ++i)
        af[i] = m_State.ArmFrom[i] + (m_State.ArmTo[i] - m_State.ArmFrom[i]) * p;
    std::memcpy(afOut, af, sizeof(af));
}

void GrubPoserCore::UpdatePose()
{
    PoseState& s = m_State;
    ActorProperties& props = s.Props;

    // 1. The clock of the slots.
    ++s.UpdateCount;
    AdvanceSlots();

    // 2. The arms relax towards their full swing.
    for (float& r : s.Relax)
        r = (r + 1.0f) / 2.0f;

    // 3. The previous acting clip fades out.
    if (GetUse(kUse_PrevActing) >= 0)
    {
        const int32_t n = GetUse(kUse_PrevActing);
        if (IsSlotFinished(n) || s.Slots[n].Weight <= 0.0f)
            StopUse(kUse_PrevActing);
        else
            AddSlotWeight(n, -0.1f);
    }
    // 4. The acting clip fades in, or out on request.
    if (GetUse(kUse_Acting) >= 0)
    {
        const int32_t n = GetUse(kUse_Acting);
        if (IsSlotFinished(n) && !(s.Bits & kBit_HoldActing))
            StopUse(kUse_Acting);
        else if (s.ActingFadeOut > 0.0f)
        {
            AddSlotWeight(n, -s.ActingFadeOut);
            if (s.Slots[n].Weight <= 0.0f)
                s.ActingFadeOut = 0.0f;
        }
        else
            AddSlotWeight(n, 0.1f);
    }

    // 5. Blinking.
    const int16_t nBefore = s.BlinkCountdown;
    s.BlinkCountdown = static_cast<int16_t>(s.BlinkCountdown - 20);
    if (nBefore <= 20)
    {
        const uint32_t uRange = static_cast<uint32_t>(s.BlinkMax - s.BlinkMin);
        s.BlinkCountdown = static_cast<int16_t>(s.BlinkMin + (uRange ? QorLogicRand() % uRange : 0u));
        if (GetUse(kUse_Acting) < 0 && (s.Bits & kBit_BlinkEnabled))
            s.Bits |= kBit_BlinkRequest;
    }

    // 6. A finished emote blend drops the previous emote.
    if (GetUse(kUse_EmoteBlend) >= 0 && IsSlotFinished(GetUse(kUse_EmoteBlend)))
    {
        StopUse(kUse_EmoteBlend);
        StopUse(kUse_PrevEmote);
        StopUse(kUse_PrevMouth);
    }

    // 7. The temporary head, when asked for.
    if (props.Reso != ActorProperties::kNoToken || props.Atta != ActorProperties::kNoToken)
        UpdateTempHead();

    // 8. Speech.
    const uint32_t uLine = props.TakeToken(props.Spee);
    if (uLine != ActorProperties::kNoToken && !IsSimulating())
        SaySpeech(uLine);

    // 9. Emotes.
    const uint32_t uEmote = props.TakeToken(props.Emot);
    if (uEmote != ActorProperties::kNoToken)
    {
        s.ZonePrev = s.ZoneNow;
        s.Bits |= kBit_FocusChanged;
        s.PoseBlendTime = props.PBln;
        s.CoyTurn = props.Coyn * kDegToRad;
        PlayEmote(NameOf(uEmote));
        s.ZoneNow = props.IZon;
        if (props.Flag & ActorProperties::kFlag_Blink)
            s.Bits |= kBit_BlinkEnabled;
        else
            s.Bits = static_cast<uint16_t>(s.Bits & ~kBit_BlinkEnabled);
    }

    // 10. A fade-out of the acting clip over "Stop" 20-unit steps.
    if (props.Stop > 0.0f)
    {
        s.Bits = static_cast<uint16_t>(s.Bits & ~kBit_HoldActing);
        s.ActingFadeOut = 20.0f / props.Stop;
    }
    props.Stop = 0.0f;

    // 11. Acting clips.
    const uint32_t uAnim = props.TakeToken(props.Anim);
    if (uAnim != ActorProperties::kNoToken)
    {
        s.Bits = static_cast<uint16_t>(s.Bits & ~kBit_HoldActing);
        PlayActingAnim(NameOf(uAnim));
    }

    // 12. Hold the acting pose.
    if (props.Flag & ActorProperties::kFlag_Hold)
    {
        props.Flag &= ~ActorProperties::kFlag_Hold;
        s.Bits |= kBit_HoldActing;
    }

    // 13. A finished pose blend.
    if (GetUse(kUse_PoseBlend) >= 0 && IsSlotFinished(GetUse(kUse_PoseBlend)))
    {
        // The mix it ran to stays as the arms' starting pose.
        float af[4];
        GetArmAngles(af);
        std::memcpy(s.ArmFrom, af, sizeof(af));
        StopUse(kUse_PoseBlend);
    }

    // 14. Focus.
    bool bFocusChanged = false;
    TrackableHandle hFocus;
    if (ActorProperties::TakeHandle(props.Focu, &hFocus))
    {
        bFocusChanged = true;
        s.ZonePrev = s.ZoneNow;
        s.PoseBlendTime = props.PBln;
        s.CoyTurn = props.Coyn * kDegToRad;
        s.Bits |= kBit_FocusChanged;
        if (!hFocus.IsValid())
        {
            s.FocusHandle = TrackableHandle().m_uValue;
            s.HeadYaw = s.HeadPitch = s.EyeLR = s.EyeUD = 0.0f;
        }
        else
        {
            s.FocusHandle = hFocus.m_uValue;
            s.ZoneNow = props.IZon;
        }
    }
    // 15. Gesture.
    TrackableHandle hGesture;
    const bool bGesture = ActorProperties::TakeHandle(props.Gest, &hGesture);
    if (bGesture)
        s.GestureHandle = hGesture.IsValid() ? hGesture.m_uValue : TrackableHandle().m_uValue;
    if (bGesture || bFocusChanged)
        StartPoseBlend(s.PoseBlendTime);

    // 16. Health on the skin.
    if (props.Heal != -1)
    {
        SetDamageShading(props.Heal, (props.Flag & ActorProperties::kFlag_Sick) != 0, false);
        props.Heal = -1;
    }

    // 17. Head and eye ranges follow the Blend node (read once per
    // update; the frame poses with the same values).
    ReadBlendChannels();
    const float e = Clamp(m_afBlend[0] * 360.0f / (2.0f * kPi), 0.0f, 2.0f);
    const float fHeadTarget = e < 1.0f ? 1.0f - e : 0.0f;
    const float fEyeTarget = e < 1.0f ? 1.0f : 2.0f - e;
    // A range at its target stays there exactly; the smoothing is skipped.
    if (s.HeadRange != fHeadTarget)
        SmoothTowards(s.HeadRange, fHeadTarget, 1.0f, 0.1f);
    if (s.EyeRange != fEyeTarget)
        SmoothTowards(s.EyeRange, fEyeTarget, 1.0f, 0.1f);

    // The state half of the posing, once per logical update.
    AdvancePoseState();
}

void GrubPoserCore::AdvancePoseState()
{
    PoseState& s = m_State;
    const float fSinH = m_fSinHeading, fCosH = m_fCosHeading;

    // Look at the focus, or straight ahead along the heading (no turn).
    const float fPrevYaw = s.HeadYaw;
    float target[3];
    if (PeekHeadPosition(s.FocusHandle, target))
        LookAtPoint(target[0], target[1], target[2]);
    else
    {
        s.LookDir[0] = fSinH;
        s.LookDir[1] = 0.0f;
        s.LookDir[2] = fCosH;
        TurnHead(0.0f, 0.0f);
    }

    // Aim the gesture at the target's head; without one the arms point
    // straight ahead.
    float g[3];
    if (PeekHeadPosition(s.GestureHandle, g))
    {
        g[0] -= m_afPosition[0];
        g[1] -= m_afPosition[1] + m_fEyeLevel;
        g[2] -= m_afPosition[2];
        const float lx = g[0] * fCosH - g[2] * fSinH;
        const float lz = g[0] * fSinH + g[2] * fCosH;
        const float fLen = QorSqrt(lx * lx + g[1] * g[1] + lz * lz);
        if (fLen > 0.0f)
        {
            const float fYaw = XMath::ApproxAsin(Clamp(lx / fLen, -1.0f, 1.0f));
            const float fPitch = XMath::ApproxAsin(Clamp(g[1] / fLen, -1.0f, 1.0f));
            // Both arms swing towards the target; the one on its side
            // further.
            s.ArmTo[0] = fYaw > 0.0f ? fYaw : fYaw * 0.5f;
            s.ArmTo[1] = fPitch;
            s.ArmTo[2] = fYaw < 0.0f ? fYaw : fYaw * 0.5f;
            s.ArmTo[3] = fPitch;
        }
    }
    else
    {
        for (float& f : s.ArmTo)
            f = 0.0f;
    }

    // The pose mix was taken when the blend started.
    s.Bits = static_cast<uint16_t>(s.Bits & ~kBit_PoseMixPending);

    // A new focus: the head starts its turn with a coy sway.
    if ((s.Bits & kBit_FocusChanged) && TrackableHandle(s.FocusHandle).IsValid())
        s.HeadYaw += s.HeadYaw >= fPrevYaw ? s.CoyTurn : -s.CoyTurn;
    s.Bits = static_cast<uint16_t>(s.Bits & ~kBit_FocusChanged);
}

void GrubPoserCore::LookAtPoint(float x, float y, float z)
{
    PoseState& s = m_State;
    const float eye[3] = {m_afPosition[0], m_afPosition[1] + m_fEyeLevel, m_afPosition[2]};
    float d[3] = {x - eye[0], y - eye[1], z - eye[2]};
    float fLen = QorSqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (!(fLen > 0.0f))
    {
        d[0] = d[2] = 0.0f;
        d[1] = 1.0f;
        fLen = 1.0f;
    }
    for (float& f : d)
        f /= fLen;
    std::memcpy(s.LookDir, d, sizeof(d));

    const float fSinH = m_fSinHeading, fCosH = m_fCosHeading;
    const float lx = d[0] * fCosH - d[2] * fSinH;
    const float lz = d[0] * fSinH + d[2] * fCosH;
    const float fHorizontal = QorSqrt(lx * lx + lz * lz);
    float fYaw = fHorizontal > 0.0f ? XMath::ApproxAsin(Clamp(lx / fHorizontal, -1.0f, 1.0f)) : 0.0f;
    if (lz < 0.0f)
        fYaw = (fYaw >= 0.0f ? kPi : -kPi) - fYaw;
    const float fPitch = XMath::ApproxAsin(Clamp(d[1], -1.0f, 1.0f));
    TurnHead(fYaw, fPitch);
}

void GrubPoserCore::TurnHead(float fYaw, float fPitch)
{
    PoseState& s = m_State;
    // Within the eye zone the head takes 0.6 of the turn, beyond it the
    // rest too, up to its limits.
    const float p = SlotProgress(GetUse(kUse_PoseBlend));
    const float fZone = (s.ZonePrev + (s.ZoneNow - s.ZonePrev) * p) * kDegToRad;
    const float fNeck = s.Props.Neck;
    // A head and eyes at rest (+0) asked to look straight ahead stay exactly
    // so: with a zone and a head range of 0 or more both targets are +0, and
    // with a finite neck inertia of 0 or more the smoothing gives +0 again.
    // Idle grubs skip it all.
    if ((std::bit_cast<uint32_t>(fYaw) | std::bit_cast<uint32_t>(fPitch) | std::bit_cast<uint32_t>(s.HeadYaw) |
         std::bit_cast<uint32_t>(s.HeadPitch) | std::bit_cast<uint32_t>(s.EyeLR) | std::bit_cast<uint32_t>(s.EyeUD)) == 0 &&
        fZone >= 0.0f && !(s.HeadRange < 0.0f) && fNeck >= 0.0f && fNeck <= std::numeric_limits<float>::max())
        return;
    const auto HeadShare = [fZone](float a) {
        const float m = a < 0.0f ? -a : a;
        if (m <= fZone)
            return a * kHeadShare;
        const float fBeyond = m - fZone * (1.0f - kHeadShare);
        return a < 0.0f ? -fBeyond : fBeyond;
    };
    const float fYawTarget = Clamp(HeadShare(fYaw), -kHeadYawLimit * s.HeadRange, kHeadYawLimit * s.HeadRange);
    const float fPitchTarget = Clamp(HeadShare(fPitch), -kHeadPitchDown * s.HeadRange, kHeadPitchUp * s.HeadRange);
    const float fLimit = s.Props.NBln > 0.0f ? kPi / s.Props.NBln : kPi;
    SmoothTowards(s.HeadYaw, fYawTarget, fNeck, fLimit);
    SmoothTowards(s.HeadPitch, fPitchTarget, fNeck, fLimit);
    s.EyeLR = Clamp(fYaw - s.HeadYaw, -kEyeLRLimit, kEyeLRLimit);
    s.EyeUD = Clamp(fPitch - s.HeadPitch, -kEyeUDLimit, kEyeUDLimit);
}

uint32_t GrubPoserCore::CatchUpPose()
{
    const uint32_t uMissed = m_State.UpdateCount - m_uLastPosed;
    if (uMissed == 0 && !m_bRepose)
        return 0;
    // The state reached already holds every update since the last frame:
    // one posing shows the latest of them.
    m_uLastPosed = m_State.UpdateCount;
    m_bRepose = false;
    WritePose();
    const uint32_t uCovered = uMissed > kMaxCatchUp || static_cast<int32_t>(uMissed) < 0 ? 1u : uMissed;
    return uCovered;
}

void GrubPoserCore::WritePose()
{
    if (!m_pMesh || IsSimulating())
        return;
    const PoseState& s = m_State;
    MeshView* pMesh = m_pMesh.get();
    const auto Slot = [&](eSlotUse e, const float* pfWeight) {
        const int32_t n = GetUse(e);
        if (n >= 0 && !s.Slots[n].IsFree())
            pMesh->SetAnimPose(s.Slots[n].Clip, s.Slots[n].Time, pfWeight ? *pfWeight : s.Slots[n].Weight);
    };

    // The running slots at their times.
    Slot(kUse_Acting, nullptr);
    Slot(kUse_PrevActing, nullptr);
    Slot(kUse_PoseBlend, nullptr);
    Slot(kUse_EmoteBlend, nullptr);
    pMesh->SetAnimPose(m_auPoseClips[kClip_Base], 0.0f, 1.0f);

    // The Blend node's channels as the last logical update read them.
    const float fMouth = m_afBlend[1], fTeeth = m_afBlend[2];
    // A mesh without the teeth parameter skips the choice too.
    if (m_pTeethframeNum)
        QorSetField(m_pTeethframeNum, &XUniformFloat::m_fValue,
                    s.MouthOpen > 0.1f ? fMouth : (fTeeth > 0.4f ? 1.0f : 0.0f));

    // Emotes: the new pair by the blend-in, the previous by its complement.
    const float b = SlotProgress(GetUse(kUse_EmoteBlend));
    const float afEmote[4] = {b * s.EmoteNow[0], b * s.EmoteNow[1], (1.0f - b) * s.EmotePrev[0],
                              (1.0f - b) * s.EmotePrev[1]};
    Slot(kUse_Emote, &afEmote[0]);
    Slot(kUse_Mouth, &afEmote[1]);
    Slot(kUse_PrevEmote, &afEmote[2]);
    Slot(kUse_PrevMouth, &afEmote[3]);

    // Head and eyes.
    pMesh->SetAnimPose(m_auPoseClips[kClip_HeadRotX], AngleToClipTime(s.HeadPitch), 1.0f);
    pMesh->SetAnimPose(m_auPoseClips[kClip_HeadRotY], AngleToClipTime(s.HeadYaw), 1.0f);
    pMesh->SetAnimPose(m_auPoseClips[kClip_EyesUD], AngleToClipTime(-(s.EyeUD * s.EyeRange)), 1.0f);
    pMesh->SetAnimPose(m_auPoseClips[kClip_EyesLR], AngleToClipTime(s.EyeLR * s.EyeRange), 1.0f);

    // Arms.
    float afArms[4];
    GetArmAngles(afArms);
    pMesh->SetAnimPose(m_auPoseClips[kClip_LeftArmRotY], AngleToClipTime(afArms[0] * s.Relax[0]), 1.0f);
    pMesh->SetAnimPose(m_auPoseClips[kClip_LeftArmRotX], AngleToClipTime(afArms[1] * s.Relax[0]), 1.0f);
    pMesh->SetAnimPose(m_auPoseClips[kClip_RightArmRotY], AngleToClipTime(afArms[2] * s.Relax[1]), 1.0f);
    pMesh->SetAnimPose(m_auPoseClips[kClip_RightArmRotX], AngleToClipTime(afArms[3] * s.Relax[1]), 1.0f);
}

void GrubPoserCore::ShowEyebrows(bool bShow)
{
    Pose(m_auPoseClips[kClip_NoEyebrows], 0.0f, bShow ? 0.0f : 1.0f);
}

void GrubPoserCore::PlayEmote(const char* pszName)
{
    uint32_t uEmote = 0, uMouth = 0;
    if (!m_pMesh || !pszName || !m_pMesh->FindAnim(pszName, &uEmote))
        return;
    XString strMouth;
    strMouth.Format("%sMouth", pszName);
    const bool bMouth = m_pMesh->FindAnim(strMouth, &uMouth);
    PoseState& s = m_State;
    if (GetUse(kUse_Emote) >= 0 && s.Slots[GetUse(kUse_Emote)].Clip == uEmote)
        return;

    std::memcpy(s.EmotePrev, s.EmoteNow, sizeof(s.EmoteNow));
    GetEmoteSettings(uEmote, s.EmoteNow);

    if (GetUse(kUse_PrevEmote) >= 0 || GetUse(kUse_PrevMouth) >= 0)
    {
        // Three emotes at once are too many: the pair already under half
        // weight goes.
        if (SlotProgress(GetUse(kUse_EmoteBlend)) >= 0.5f)
        {
            StopUse(kUse_PrevEmote);
            StopUse(kUse_PrevMouth);
        }
        else
        {
            StopUse(kUse_Emote);
            StopUse(kUse_Mouth);
        }
    }
    if (GetUse(kUse_Emote) >= 0 || GetUse(kUse_Mouth) >= 0)
    {
        SetUse(kUse_PrevEmote, GetUse(kUse_Emote));
        SetUse(kUse_PrevMouth, GetUse(kUse_Mouth));
    }
    SetUse(kUse_Emote, PlaySlotAnim(uEmote, 1.0f, true, 0.0f, "NewEmoteID"));
    SetUse(kUse_Mouth, bMouth ? PlaySlotAnim(uMouth, 1.0f, true, 0.0f, "NewMouthEmoteID") : -1);
    StopUse(kUse_EmoteBlend);
    SetUse(kUse_EmoteBlend,
           PlaySlotAnim(m_auPoseClips[kClip_EmoteBlend], s.PoseBlendTime, false, 1.0f, "EmoteBlendID"));
}

void GrubPoserCore::PlayActingAnim(const char* pszName)
{
    uint32_t uClip = 0;
    if (!m_pMesh || !pszName || !m_pMesh->FindAnim(pszName, &uClip))
        return;
    float fWeight = 1.0f;
    if (GetUse(kUse_Acting) >= 0)
    {
        StopUse(kUse_PrevActing);
        SetUse(kUse_PrevActing, GetUse(kUse_Acting));
        fWeight = 1.0f - m_State.Slots[GetUse(kUse_PrevActing)].Weight;
    }
    SetUse(kUse_Acting, PlaySlotAnim(uClip, 1.0f, false, fWeight, "NewActingAnimID1"));
    if (GetUse(kUse_PrevActing) >= 0)
        m_apszSlotLabels[GetUse(kUse_PrevActing)] = "NewActingAnimID2";
    if (m_pElectrocuted && !IsSimulating())
        if (XMeshInstance* p = m_pElectrocuted->GetEngineInstance())
            p->PlayAnimByName(pszName, false, 1.0f, 0.0f, 0.0f, nullptr);
}

void GrubPoserCore::StopActing()
{
    StopUse(kUse_Acting);
    StopUse(kUse_PrevActing);
    m_State.ActingFadeOut = 0.0f;
    m_State.Bits = static_cast<uint16_t>(m_State.Bits & ~kBit_HoldActing);
}

void GrubPoserCore::StartPoseBlend(float fTime)
{
    PoseState& s = m_State;
    // The mix reached so far becomes the start of the new blend.
    float af[4];
    GetArmAngles(af);
    std::memcpy(s.ArmFrom, af, sizeof(af));
    s.PoseMix = SlotProgress(GetUse(kUse_PoseBlend));
    StopUse(kUse_PoseBlend);
    SetUse(kUse_PoseBlend, PlaySlotAnim(m_auPoseClips[kClip_PoseBlend], fTime, false, 1.0f, "PoseBlendID"));
    s.Bits |= kBit_PoseMixPending;
}

void GrubPoserCore::SetDamageShading(int32_t nHealth, bool bPoisoned, bool bForce)
{
    const int32_t nClamped = nHealth < 100 ? nHealth : 100;
    const float fLevel = nHealth == -1 ? 0.0f : static_cast<float>(100 - nClamped) / 10.0f;
    if (IsSimulating())
        return;
    if (fLevel > 0.0f || bForce)
    {
        SetFloat(m_pMorphQ, fLevel);
        SetFloat(m_pDamageNum, fLevel);
    }
    SetFloat(m_pPoisonNum, bPoisoned ? 1.0f : 0.0f);
}

void GrubPoserCore::UpdateTempHead()
{
    ActorProperties& props = m_State.Props;
    const uint32_t uReso = props.TakeToken(props.Reso);
    const uint32_t uAtta = props.TakeToken(props.Atta);
    if (uReso == ActorProperties::kNoToken || !m_pMesh)
        return;
    const XString strReso = NameOf(uReso);
    if (strReso == "CLEAR")
    {
        if (m_pTempHead)
        {
            m_pMesh->RemoveChild(m_pTempHead.get());
            LeaveRenderGroup(m_pTempHead.get());
            m_pTempHead.reset();
        }
        if (m_pStoredHat)
        {
            m_pStoredHat->SetVisible(true);
            m_apAttachments[kGrubAttachment_Head] = std::move(m_pStoredHat);
            m_AttachmentNames[kGrubAttachment_Head] = m_StoredHatName;
            m_StoredHatName = "";
        }
        return;
    }
    if (m_pTempHead)
    {
        m_pMesh->RemoveChild(m_pTempHead.get());
        LeaveRenderGroup(m_pTempHead.get());
        m_pTempHead.reset();
    }
    std::unique_ptr<MeshView> pHead = CreateMeshView(strReso, m_Layers);
    if (!pHead)
        return;
    JoinRenderGroup(pHead.get());
    const XString strLocator = NameOf(uAtta);
    m_pMesh->AttachChild(pHead.get(), strLocator);
    if (pHead->IsLit())
        pHead->ShareLightsFrom(m_pMesh.get());
    if (m_apAttachments[kGrubAttachment_Head] && !m_pStoredHat)
    {
        m_pStoredHat = std::move(m_apAttachments[kGrubAttachment_Head]);
        m_pStoredHat->SetVisible(false);
        m_StoredHatName = m_AttachmentNames[kGrubAttachment_Head];
        m_AttachmentNames[kGrubAttachment_Head] = "";
    }
    QOR_CHECK(!m_apAttachments[kGrubAttachment_Head], "We should not be putting a new hat on if there already is one");
    m_pTempHead = std::move(pHead);
}

void GrubPoserCore::SaySpeech(uint32_t uLine)
{
    GrubPoserHooks& rHooks = GrubPoserHooks::Get();
    const int32_t nGrub = rHooks.GetGrubIdent(m_State.Props.Team, m_State.Props.Unit);
    SoundMan* pSound = SoundMan::GetInstance();
    if (nGrub < 0 || !pSound)
        return;
    const XString strLine = NameOf(uLine);
    pSound->QueueSpeech(static_cast<uint32_t>(nGrub), rHooks.GetSpeechBank(m_State.Props.Team), strLine);
}

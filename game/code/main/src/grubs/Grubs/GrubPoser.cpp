/*
 * Drives what a grub shows: body clips, held gadget, thought bubble, gravestone, tail, effects and
 * sounds. CreateGrubMesh builds the meshes and finds their clips, SetAnimState and the gadget
 * calls choose what should play, and Update advances the times and poses the result. The state
 * that must survive a save and restore lives in m_Ld, while meshes, sounds and found clip numbers
 * stay outside it. While a shot is simulated, Update still advances the times in m_Ld but leaves
 * meshes and sounds alone, and most of the setters return at once.
 */
#include "grubs/Grubs/GrubPoser.h"

#include <cmath>
#include <cstring>

#include "grubs/Director/DirectorService.h"
#include "grubs/Grubs/GrubPoserHooks.h"
#include "grubs/Grubs/GrubStats.h"
#include "grubs/Grubs/GrubsIds.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Match/TeamLogic.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/World/BaseSound.h"
#include "grubs/World/EffectsMan.h"
#include "grubs/World/MeshViewCreate.h"
#include "grubs/World/Smoothing.h"
#include "grubs/framework/EquipData.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/framework/TaskMan.h"
#include "xbase/XDebug.h"
#include "xmath/XColor.h"
#include "xmath/XMatrix.h"
#include "xmath/XMath.h"

QOR_IMPLEMENT_TASK_CLASS(GrubPoser, GrubPoserCore, XEntityClass, &CLSID_GrubPoser, &g_GameUnit)

namespace
{
constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;
constexpr float kStep = 0.033f;
// The layers of a match grub's body, which what it wears shares.
constexpr const char* kMatchAttachmentLayers = "Main:Grubs,ForegroundShadow:Shadow";

// Indexed by the match clip numbers, so the order here must follow that enumeration. The three
// blast flights must stay next to each other, because PoseStateClip adds MultiAnimIndex to
// kMatch_BlastFlight1. "RecoverBurried" stands here twice, so two clip numbers lead to the same
// animation.
const char* const c_apszMatchClips[GrubPoser::kNumMatchClips] = {
    "Walk",           "WalkTail",        "Fall",           "Jump",         "Backflip",
    "Forwardflip",    "Jump_Start",      "Dizzy",          "Dive1",        "Die",
    "RecoverBurried", "Electrocuted",    "Blastflight",    "Blastflight2", "Blastflight3",
    "RecoverFront2",  "RecoverBack",     "RecoverBurried", "Skid",         "SwingClimbingrope",
    "UnderWater",     "UnderWaterMouth", "Vault",
};

// The clips a reset weighs to 0.
const uint32_t c_auStateClips[] = {
    GrubPoser::kMatch_Fall,         GrubPoser::kMatch_Jump,
    GrubPoser::kMatch_JumpStart,    GrubPoser::kMatch_Backflip,
    GrubPoser::kMatch_Forwardflip,  GrubPoser::kMatch_Skid,
    GrubPoser::kMatch_RopeSwing,    GrubPoser::kMatch_Electrocuted,
    GrubPoser::kMatch_UnderWater,   GrubPoser::kMatch_UnderWaterMouth,
    GrubPoser::kMatch_BlastFlight1, GrubPoser::kMatch_BlastFlight2,
    GrubPoser::kMatch_BlastFlight3, GrubPoser::kMatch_RecoverFront,
    GrubPoser::kMatch_RecoverBack,  GrubPoser::kMatch_RecoverBurried,
};

// The quadrant-correct angle of (y, x) through the engine's arc tangent.
float Atan2(float y, float x)
{
    // Handled before the division below: straight up gives pi/2, straight down -pi/2, and a zero
    // vector 0.
    if (x == 0.0f)
        return y > 0.0f ? kPi / 2.0f : (y < 0.0f ? -kPi / 2.0f : 0.0f);
    const float a = XMath::ApproxAtanFine(y / x);
    if (x > 0.0f)
        return a;
    // The quotient loses the quadrant when x is negative, so half a turn is put back. For (y, x) =
    // (1, -1) the arc tangent is -pi/4, and adding pi gives 3pi/4.
    return y >= 0.0f ? a + kPi : a - kPi;
}

// Tests the upper bound alone; the callers first make sure that the handle is not negative, which
// stands for no effect.
bool CheckHandle(int32_t nHandle)
{
    return QOR_CHECK(nHandle < EffectsMan::kMaxParticleEffects,
                     "(ParticleID<kMaxParticleEffects) && \"Invalid Particle Handle\"");
}

GrubStats* Stats()
{
    return GrubStats::FindInstance();
}

// The class value of a kind found once by its keyword.
float ClassValue(int32_t nKind, int32_t nGrub, float fDefault)
{
    GrubStats* p = Stats();
    if (!p || nKind < 0 || nGrub < 0)
        return fDefault;
    return p->GetClassValue(nKind, nGrub);
}

int32_t KindOf(const char* pszKeyword)
{
    return GrubStats::FindKind(pszKeyword);
}
// These are looked up once, while the program's static objects are initialised. A negative kind
// makes ClassValue fall back to its default.
const int32_t s_nWalkAnimSpeedTweak = KindOf("WalkAnimSpeedTweak");
const int32_t s_nGrubScale = KindOf("GrubScale");
const int32_t s_nCollisionBoxHeight = KindOf("CollisionBoxHeight");
} // namespace

int32_t GrubPoserHooks::CreateEffect(const char* pszName)
{
    // Without an effects manager the answer is -1, the same value m_Ld uses for "no effect held",
    // so callers need one test for both.
    EffectsMan* p = EffectsMan::GetInstance();
    return p ? p->CreateParticleEffect(pszName) : -1;
}

void GrubPoserHooks::StartEffectAt(int32_t nHandle, float x, float y)
{
    if (EffectsMan* p = EffectsMan::GetInstance())
        p->StartParticleEffectAt(x, y, nHandle);
}

void GrubPoserHooks::StopEffect(int32_t nHandle)
{
    if (EffectsMan* p = EffectsMan::GetInstance())
        p->StopParticleEffect(nHandle, false);
}

void GrubPoserHooks::DestroyEffect(int32_t nHandle)
{
    if (EffectsMan* p = EffectsMan::GetInstance())
        p->DestroyParticleEffect(nHandle);
}

const char* GrubPoser::GetMatchClipName(uint32_t uClip)
{
    return uClip < kNumMatchClips ? c_apszMatchClips[uClip] : "";
}

GrubPoser::GrubPoser()
{
    // Every byte of the simulated block is defined.
    std::memset(static_cast<void*>(&m_Ld), 0, sizeof(m_Ld));
    // Zero would be a valid index or effect handle, so whatever means "none" is set to -1 after
    // the block has been cleared.
    m_Ld.GrubIndex = -1;
    m_Ld.KnockOutFX = m_Ld.ShieldFX = m_Ld.SlideFX = -1;
    m_Ld.ActorHandle = TrackableHandle().m_uValue;
    m_Ld.GadgetEquip = -1;
    for (uint32_t i = 0; i < kNumGadgetClips; ++i)
        m_Ld.GadgetClips[i] = m_Ld.GrubGadgetClips[i] = -1;
}

GrubPoser::~GrubPoser()
{
    // Comes first because it detaches the gadget and the hat from the body mesh, which must still
    // exist at that point.
    ReleaseGadget();
    for (BaseSound*& p : m_apGadgetSounds)
        if (p)
        {
            p->Stop(0);
            p->Release();
            p = nullptr;
        }
    m_pBubble.reset();
    m_pGravestone.reset();
    if (m_pWalkSound)
    {
        m_pWalkSound->Stop(0);
        m_pWalkSound->Release();
        m_pWalkSound = nullptr;
    }
}

void GrubPoser::Initialise()
{
    GrubPoserCore::Initialise();
    // The sounds are created once and kept with a reference of our own, so a second Initialise
    // resets the state below without making new ones. The destructor stops and releases them.
    if (!m_pWalkSound)
    {
        m_pWalkSound = QorNewTask<BaseSound>();
        m_pWalkSound->AddRef();
    }
    for (BaseSound*& p : m_apGadgetSounds)
        if (!p)
        {
            p = QorNewTask<BaseSound>();
            p->AddRef();
        }
    m_Ld.GrubIndex = -1;
    m_Ld.AnimState = kGrubAnim_None;
    m_Ld.AnimRate = 0.0f;
    m_Ld.KnockOutFX = m_Ld.ShieldFX = m_Ld.SlideFX = -1;
    m_Ld.GadgetDisplay = kGadget_None;
    m_Ld.GadgetEquip = -1;
    m_Ld.GadgetFlags = 0;
}

// The poser's own block goes first and the base class's data directly behind it. LoadData reads in
// the same order, so a change to one needs the same change in the other. The result is the total
// number of bytes written.
uint32_t GrubPoser::SaveData(uint8_t* pDest)
{
    std::memcpy(pDest, &m_Ld, kLogicalSize);
    return kLogicalSize + GrubPoserCore::SaveData(pDest + kLogicalSize);
}

uint32_t GrubPoser::LoadData(const uint8_t* pSource)
{
    // Replaces the logical block alone. Meshes, sounds and the gadget's datum still belong to the
    // time before the load until PostLoad brings them into line.
    std::memcpy(static_cast<void*>(&m_Ld), pSource, kLogicalSize);
    return kLogicalSize + GrubPoserCore::LoadData(pSource + kLogicalSize);
}

void GrubPoser::PostLoad()
{
    GrubPoserCore::PostLoad();
    // The restored state's clip is posed again at the next update from the
    // saved time; the slots of the face are re-applied now.
    for (uint32_t i = 0; i < kNumSlots; ++i)
        ReapplySlot(static_cast<int32_t>(i));
    ReapplyGadget();
}

void GrubPoser::FindPoseClips()
{
    GrubPoserCore::FindPoseClips();
    MeshView* pMesh = GetMesh();
    if (!pMesh)
        return;
    // The length of the body's first animation stands in for a clip that is missing, so a state
    // waiting for such a clip still ends after a plausible time.
    const float fFirst = pMesh->GetAnimCount() > 0 ? pMesh->GetAnimLength(0) : 0.0f;
    for (uint32_t i = 0; i < kNumMatchClips; ++i)
    {
        uint32_t u = 0;
        m_abFound[i] = pMesh->FindAnim(c_apszMatchClips[i], &u);
        // A missing clip also gets number 0, which is a real animation. Code that must not touch
        // that animation by accident has to ask m_abFound first, as ClearClip does.
        m_auClips[i] = m_abFound[i] ? u : 0;
        m_afLengths[i] = m_abFound[i] ? pMesh->GetAnimLength(u) : fFirst;
    }
    // The walk's length is copied into the saved block, and PoseWalk reads it from there rather
    // than from m_afLengths.
    m_Ld.WalkLength = m_afLengths[kMatch_Walk];
    MeshView* pTwin = GetElectrocutedMesh();
    m_bTwinFound = pTwin && pTwin->FindAnim("Electrocuted", &m_uElectrocutedTwinClip);
    m_fElectrocutedTwinLength = m_bTwinFound ? pTwin->GetAnimLength(m_uElectrocutedTwinClip) : 0.0f;
    if (m_bTwinFound && !IsSimulating())
        pTwin->SetAnimPose(m_uElectrocutedTwinClip, 0.0f, 1.0f);
    FindTail();
}

float GrubPoser::FindClipLength(const char* pszClip) const
{
    if (!pszClip || !*pszClip)
        return 0.0f;
    // The body is asked before the gadget, so a name both meshes know gives the body's length. A
    // name neither knows gives 0.
    for (MeshView* pMesh : {GetMesh(), GetGadgetMesh()})
    {
        uint32_t u = 0;
        if (pMesh && pMesh->FindAnim(pszClip, &u))
            return pMesh->GetAnimLength(u);
    }
    return 0.0f;
}

void GrubPoser::ResetPose()
{
    GrubPoserCore::ResetPose();
}

void GrubPoser::ClearClip(uint32_t uClip)
{
    // Without this test a missing clip would weigh animation 0 to nothing, since that is the
    // number it carries.
    if (m_abFound[uClip])
        PoseClip(m_auClips[uClip], 0.0f, 0.0f);
}

void GrubPoser::PoseClip(uint32_t uClip, float fTime, float fWeight)
{
    Pose(uClip, fTime, fWeight);
}

// The variant for use inside Update: the caller has already asked whether a shot is simulated and
// passes the answer as bPose, so that question is not repeated for each clip.
void GrubPoser::PoseInUpdate(bool bPose, uint32_t uClip, float fTime, float fWeight)
{
    if (bPose)
        if (MeshView* pMesh = GetMesh())
            pMesh->SetAnimPose(uClip, fTime, fWeight);
}

void GrubPoser::SetAnimRate(float fRate)
{
    if (!IsSimulating())
        m_Ld.AnimRate = fRate;
}

void GrubPoser::SetFixedFacing(bool bFixed)
{
    if (IsSimulating())
        return;
    m_Ld.Flags = bFixed ? (m_Ld.Flags | kFlag_FixedFacing) : (m_Ld.Flags & ~kFlag_FixedFacing);
}

void GrubPoser::SetActorHandle(TrackableHandle hGrub)
{
    if (!IsSimulating())
        m_Ld.ActorHandle = hGrub.m_uValue;
}

bool GrubPoser::HoldsEffect(int32_t nHandle) const
{
    return nHandle >= 0;
}

// Brings the body back to a neutral start for the next state. SetAnimState therefore calls it
// before it sets a rate, a variant index or an entry flag of its own, because this would overwrite
// the first two.
void GrubPoser::ResetStateAnims()
{
    if (IsSimulating())
        return;
    // Both the acting slot and the one before it are stopped, and their uses set to -1, so that no
    // scene gesture goes on under the new state's clip.
    StopSlot(GetUse(kUse_Acting));
    SetUse(kUse_Acting, -1);
    StopSlot(GetUse(kUse_PrevActing));
    SetUse(kUse_PrevActing, -1);
    // The walk clips are not among these. PoseWalk fades them out over the following updates,
    // which lets a step under way come to its end.
    for (uint32_t uClip : c_auStateClips)
        ClearClip(uClip);
    if (m_bTwinFound)
        GetElectrocutedMesh()->SetAnimPose(m_uElectrocutedTwinClip, 0.0f, 1.0f);
    m_Ld.AnimTime = 0.0f;
    m_Ld.AnimRate = 1.0f;
    m_Ld.Flags &= ~kFlag_AnimFinished;
    m_Ld.MultiAnimIndex = 0;
    // The handle is forgotten after the effect is destroyed, so the next knock-out creates a new
    // one. The shield and slide effects differ: they are stopped but keep their handles.
    if (HoldsEffect(m_Ld.KnockOutFX))
    {
        GrubPoserHooks::Get().StopEffect(m_Ld.KnockOutFX);
        GrubPoserHooks::Get().DestroyEffect(m_Ld.KnockOutFX);
        m_Ld.KnockOutFX = -1;
    }
}

void GrubPoser::StartWalkSound(const char* pszEvent)
{
    if (!m_pWalkSound)
        return;
    // The sound needs its event and its place before it plays. The place is the one the last
    // Update stored in WalkSoundPos.
    m_pWalkSound->SetSoundId(pszEvent);
    m_pWalkSound->SetPosition(m_Ld.WalkSoundPos[0], m_Ld.WalkSoundPos[1], m_Ld.WalkSoundPos[2]);
    m_pWalkSound->PlayAt(m_Ld.WalkSoundPos[0], m_Ld.WalkSoundPos[1], 0);
}

void GrubPoser::StopWalkSound()
{
    if (m_pWalkSound)
        m_pWalkSound->Stop(1);
}

// Picks how a grub hits the ground from how far it has turned: 0 front, 1 back, 2 buried. The
// scene differs between the three for a blast landing, while a fall landing plays "FallSplat" for
// each of them. ppszScene may be null.
uint32_t GrubPoser::ChooseSplat(uint32_t uState, float fSpinAngle, const char** ppszScene)
{
    const bool bBlast = uState == kGrubAnim_BlastLanding;
    // The spin angle in radians, taken modulo a turn with its sign.
    const float a = std::fmod(fSpinAngle, kTwoPi);
    const float fAbs = a < 0.0f ? -a : a;
    uint32_t uResult = 1;
    const char* pszScene = bBlast ? "BlastSplatBack" : "FallSplat";
    // Within a quarter of pi around half a turn, either way, the grub lands on its head. A spin of
    // 3.0 is about 0.95pi and gives 2. A spin of 7.0 leaves 0.72 after the full turn and gives 0
    // below, while -1.0 keeps its sign and stays at 1.
    if (fAbs > 0.75f * kPi && fAbs < 1.25f * kPi)
    {
        uResult = 2;
        pszScene = bBlast ? "BlastSplatBuried" : "FallSplat";
    }
    else if (a >= 0.0f && a <= 0.75f * kPi)
    {
        uResult = 0;
        pszScene = bBlast ? "BlastSplatFront" : "FallSplat";
    }
    if (ppszScene)
        *ppszScene = pszScene;
    return uResult;
}

// The speed sets the size of the spin and its sign the direction. The size is held between
// 4.712389 and 12.566371: vx = 1 gives 7.616, vx = 0.5 would give 3.808 and is raised to 4.712,
// and vx = -2 is cut to -12.566. At vx = 0 the grub still turns, at the positive minimum.
float GrubPoser::BlastSpinRate(float vx)
{
    const float fSpeed = vx < 0.0f ? -vx : vx;
    float fRate = fSpeed * 7.6159825f;
    fRate = fRate < 4.712389f ? 4.712389f : (fRate > 12.566371f ? 12.566371f : fRate);
    return vx < 0.0f ? -fRate : fRate;
}

// Enters a state: ends what the director was doing with the grub, resets the clips, deals with
// gadget and walk sound, and prepares the values PoseStateClip will read. Calling it with the
// current state starts that state again, except for a fall, which goes on.
void GrubPoser::SetAnimState(uint32_t uState)
{
    if (IsSimulating())
        return;
    if (uState != kGrubAnim_None && uState != kGrubAnim_UnderWater)
    {
        TrackableValue v;
        v.SetTrackableHandle(TrackableHandle());
        // An empty handle under both properties drops what the grub was looking at and the gesture
        // it was making. The interruption below must also come before a landing starts its scene
        // further down, or it would reach the new scene.
        Poke(PropertyCode::Focu, v, 0);
        v.SetTrackableHandle(TrackableHandle());
        Poke(PropertyCode::Gest, v, 0);
        if (DirectorService* pDirector = DirectorService::GetInstance())
        {
            TrackableHandle h;
            h.m_uValue = m_Ld.ActorHandle;
            pDirector->InterruptActor(h, false);
        }
    }
    // The spin carries into a landing from the two spinning states only.
    const uint32_t uOld = m_Ld.AnimState;
    // ChooseSplat needs the angle that built up in the air, so it is kept when leaving these two
    // states and starts at 0 after the others.
    if (uOld != kGrubAnim_Fall && uOld != kGrubAnim_BlastFlight3)
        m_Ld.SpinAngle = 0.0f;
    // Only a blast flight lies the body along its way or spins it; every
    // other state shows the grub upright again (the landing's splat and
    // recovery clips take it from there), or a grub once flung would stand
    // tilted, or on its head, for the rest of the match.
    if (uState < kGrubAnim_BlastFlight1 || uState > kGrubAnim_BlastFlight3)
        m_fRoll = 0.0f;

    switch (uState)
    {
    case kGrubAnim_None:
        ResetStateAnims();
        // Returning to the idle state is what brings a waiting gadget out; DrawGadget does nothing
        // unless one is pending.
        DrawGadget();
        StopWalkSound();
        break;
    case kGrubAnim_Walk:
        ResetStateAnims();
        PutAwayGadget();
        // Must follow the reset, which puts the rate back to 1. Classes can walk faster or slower
        // than the clip, and a missing class value leaves it at 1.
        m_Ld.AnimRate = ClassValue(s_nWalkAnimSpeedTweak, m_Ld.GrubIndex, 1.0f);
        StopWalkSound();
        StartWalkSound("Fendle/Weapons/GrubWalk");
        break;
    case kGrubAnim_Jump:
    case kGrubAnim_Backflip:
    case kGrubAnim_Forwardflip:
    case kGrubAnim_Aim:
    case kGrubAnim_RopeSwing:
    case kGrubAnim_Dive:
    case kGrubAnim_BuriedRecover:
    case kGrubAnim_Electrocuted:
    case kGrubAnim_UnderWater:
        PutAwayGadget();
        ResetStateAnims();
        StopWalkSound();
        break;
    case kGrubAnim_Fall:
        // A repeated request for the fall keeps the clip time, so the loop does not jump back to
        // its start while the grub is in the air.
        if (uOld != kGrubAnim_Fall)
        {
            PutAwayGadget();
            ResetStateAnims();
        }
        StopWalkSound();
        break;
    case kGrubAnim_BlastFlight1:
    case kGrubAnim_BlastFlight2:
    case kGrubAnim_BlastFlight3:
        PutAwayGadget();
        ResetStateAnims();
        // The three flight states follow one another, so the difference is 0, 1 or 2. It is
        // written after the reset, which sets it to 0.
        m_Ld.MultiAnimIndex = uState - kGrubAnim_BlastFlight1;
        StopWalkSound();
        break;
    case kGrubAnim_BlastLanding:
    case kGrubAnim_FallLanding:
    {
        const float fSpin = m_Ld.SpinAngle;
        PutAwayGadget();
        ResetStateAnims();
        const char* pszScene = nullptr;
        // The index is stored after the reset for the same reason, and the call also chooses the
        // scene that the director plays on this grub.
        m_Ld.MultiAnimIndex = ChooseSplat(uState, fSpin, &pszScene);
        if (DirectorService* pDirector = DirectorService::GetInstance())
        {
            TrackableHandle h;
            h.m_uValue = m_Ld.ActorHandle;
            pDirector->PlayScene(pszScene, h);
        }
        StopWalkSound();
        break;
    }
    case kGrubAnim_KnockedOut:
        PutAwayGadget();
        ResetStateAnims();
        // Tells PoseStateClip to play the "RecoverBack" clip once before the dizzy loop begins.
        m_Ld.Flags |= kFlag_KnockOutEntry;
        StopWalkSound();
        break;
    case kGrubAnim_Skid:
        ResetStateAnims();
        StopWalkSound();
        // The slide shares the walk's sound object, so the walk sound is stopped before the event
        // is changed.
        StartWalkSound("Fendle/Weapons/GrubSlide");
        break;
    case kGrubAnim_Vault:
        PutAwayGadget();
        ResetStateAnims();
        break;
    default:
        ResetStateAnims();
        StopWalkSound();
        break;
    }
    // Stored last, so the code above can still compare the new state with the one being left
    // through uOld.
    m_Ld.AnimState = uState;
}

// Advances the current state's clip by one step. The times and flags change whether or not bPose
// is set, so a simulated shot sees states end at the same moments; only the calls to the mesh
// depend on bPose.
void GrubPoser::PoseStateClip(float dt, float vx, float vy, bool bPose)
{
    LogicalData& d = m_Ld;
    auto pose = [&](uint32_t uClip, float fTime) { PoseInUpdate(bPose, uClip, fTime, 1.0f); };
    const float t = d.AnimTime + d.AnimRate * dt;
    // Clamped, looping and restarting clips of the states.
    auto clamped = [&](uint32_t uClip) {
        const float fLength = m_afLengths[uClip];
        // The last frame is held: with a clip of 1.0 and t = 1.2 the time stays at 1.0.
        d.AnimTime = t < fLength ? t : fLength;
        pose(m_auClips[uClip], d.AnimTime);
    };
    auto looping = [&](uint32_t uClip) {
        const float fLength = m_afLengths[uClip];
        // The overshoot is carried over, so the loop keeps its rhythm: with a clip of 1.0, t =
        // 1.05 becomes 0.05. One length at most is taken off in a step.
        d.AnimTime = t > fLength && fLength > 0.0f ? t - fLength : t;
        pose(m_auClips[uClip], d.AnimTime);
    };
    auto restarting = [&](uint32_t uClip) {
        // Here the overshoot is dropped: with a clip of 1.0, t = 1.05 starts again at 0.
        d.AnimTime = t > m_afLengths[uClip] ? 0.0f : t;
        pose(m_auClips[uClip], d.AnimTime);
    };
    // Posed while the clip runs; at its end the state's flag is raised and
    // the time kept.
    auto flagged = [&](uint32_t uClip, uint32_t uFlag) {
        // The result tells the caller whether the clip was still running, which the electrocuted
        // state uses to keep its second mesh in step.
        if (t < m_afLengths[uClip])
        {
            d.AnimTime = t;
            pose(m_auClips[uClip], t);
            return true;
        }
        d.Flags |= uFlag;
        return false;
    };

    switch (d.AnimState)
    {
    case kGrubAnim_JumpStart:
        clamped(kMatch_JumpStart);
        break;
    case kGrubAnim_Jump:
        clamped(kMatch_Jump);
        break;
    case kGrubAnim_Backflip:
        clamped(kMatch_Backflip);
        break;
    case kGrubAnim_Forwardflip:
        clamped(kMatch_Forwardflip);
        break;
    case kGrubAnim_JumpLoop:
        looping(kMatch_Jump);
        break;
    case kGrubAnim_Fall:
        looping(kMatch_Fall);
        // At the normal rate of 1 a falling grub gains one radian a second. Nothing is turned by
        // it during the fall; the angle is there for ChooseSplat on landing.
        d.SpinAngle += d.AnimRate * dt;
        break;
    case kGrubAnim_BlastFlight1:
    case kGrubAnim_BlastFlight2:
    case kGrubAnim_BlastFlight3:
    {
        // The index selects one of three neighbouring clips, so a value out of range is reported
        // and replaced before it is added to the clip number.
        if (!QOR_CHECK(d.MultiAnimIndex < kNumBlastFlightAnims, "uIndex < kNumBlastFlightAnims"))
            d.MultiAnimIndex = 0;
        restarting(kMatch_BlastFlight1 + d.MultiAnimIndex);
        if (d.MultiAnimIndex < 2)
        {
            // The body lies along the flight.
            float a = Atan2(vx < 0.0f ? -vx : vx, vy);
            if (a < 0.0f)
                a += kPi / 2.0f;
            // The angle is measured from straight up, with the horizontal speed taken as positive:
            // vx = 1 and vy = 1 give pi/4. The sign of vx then chooses the side, so vx = -1 gives
            // -pi/4.
            m_fRoll = vx < 0.0f ? -a : a;
        }
        else
        {
            // The third flight variant tumbles instead. It adds a fixed 0.033 of the spin rate per
            // update, independent of dt: at vx = 1 that is about 0.25 radians each time.
            d.SpinAngle += BlastSpinRate(vx) * kStep;
            m_fRoll = d.SpinAngle;
        }
        break;
    }
    case kGrubAnim_KnockedOut:
        if (d.Flags & kFlag_KnockOutEntry)
        {
            if (t > m_afLengths[kMatch_RecoverBack])
            {
                d.Flags &= ~kFlag_KnockOutEntry;
                // Sets the clip time back to 0, so the dizzy clip starts from its beginning at the
                // next update.
                ResetStateAnims();
            }
            else
            {
                d.AnimTime = t;
                pose(m_auClips[kMatch_RecoverBack], t);
            }
            break;
        }
        restarting(kMatch_Dizzy);
        // The held handle keeps the effect from being created at each update. If creation fails
        // the handle stays -1, and the next update tries again.
        if (!HoldsEffect(d.KnockOutFX))
        {
            const int32_t nHandle = GrubPoserHooks::Get().CreateEffect("KnockOutLoopFX");
            if (nHandle >= 0 && CheckHandle(nHandle))
            {
                d.KnockOutFX = nHandle;
                GrubPoserHooks::Get().StartEffectAt(nHandle, d.WalkSoundPos[0], d.WalkSoundPos[1]);
            }
        }
        break;
    case kGrubAnim_Skid:
        restarting(kMatch_Skid);
        break;
    case kGrubAnim_RopeSwing:
        looping(kMatch_RopeSwing);
        break;
    case kGrubAnim_Dive:
        // Past its end the clip is simply no longer posed, which leaves the body in the last pose
        // it was given.
        if (t < m_afLengths[kMatch_Dive])
        {
            d.AnimTime = t;
            pose(m_auClips[kMatch_Dive], t);
        }
        break;
    case kGrubAnim_BuriedRecover:
        flagged(kMatch_BuriedRecover, kFlag_BuriedRecoverDone);
        break;
    case kGrubAnim_Electrocuted:
        // The second mesh's clip may be shorter than the body's, so it has an end test of its own.
        // Both are posed at the same time t to stay together.
        if (flagged(kMatch_Electrocuted, kFlag_ElectrocutedDone) && m_bTwinFound && t < m_fElectrocutedTwinLength &&
            bPose)
            GetElectrocutedMesh()->SetAnimPose(m_uElectrocutedTwinClip, t, 1.0f);
        break;
    case kGrubAnim_UnderWater:
        looping(kMatch_UnderWater);
        break;
    case kGrubAnim_Vault:
        flagged(kMatch_Vault, kFlag_AnimFinished);
        break;
    case kGrubAnim_Aim:
        // A dying grub waits in this state for the animation to finish: the
        // reserved "Die" clip's length measures it, without posing it.
        d.AnimTime = t;
        if (t >= m_afLengths[kMatch_Die])
            d.Flags |= kFlag_AnimFinished;
        break;
    default:
        break;
    }
}

// Runs the walk as a layer beside the state clips, with its own time and weight. While the grub
// walks the weight rises to 1; in other states the step is brought to a resting point first and
// the weight then falls to 0.
void GrubPoser::PoseWalk(float dt, bool bPose)
{
    LogicalData& d = m_Ld;
    const float fLength = d.WalkLength;
    if (d.AnimState == kGrubAnim_Walk)
    {
        d.WalkTime += d.AnimRate * dt;
        // At full weight the blend gives exactly 1 again: (1 + w) / (1 + w).
        if (d.WalkWeight != 1.0f)
            SmoothTowardsWeighted(d.WalkWeight, 1.0f, 1.0f, 0.1f, dt * 10.0f);
    }
    else if (d.WalkWeight > 0.0f)
    {
        // The step under way finishes, or returns to its start, before the
        // walk fades out.
        SmoothTowardsWeighted(d.WalkTime, d.WalkTime > fLength * 0.5f ? fLength : 0.0f, 1.0f, 0.05f, dt * 100.0f);
        // The fade waits until the step is within 0.01 of either end. With a clip of 1.0, a walk
        // left at 0.7 runs on to 1.0 and one left at 0.3 goes back to 0, so the feet do not slide
        // from mid-step.
        if (d.WalkTime < 0.01f || d.WalkTime > fLength - 0.01f)
            SmoothTowardsWeighted(d.WalkWeight, 0.0f, 1.0f, 0.1f, dt * 100.0f);
    }
    else
    {
        // No step under way, but the walk sound may still play: a skid's
        // slide lasts as long as the skid, and goes along with the grub.
        if (m_pWalkSound && bPose && m_pWalkSound->IsPlaying())
            m_pWalkSound->SetPosition(d.WalkSoundPos[0], d.WalkSoundPos[1], d.WalkSoundPos[2]);
        return;
    }
    // The test for a positive length matters: with a length of 0 the loop below would never end.
    if (fLength > 0.0f && d.WalkTime >= fLength)
    {
        while (d.WalkTime >= fLength)
            d.WalkTime -= fLength;
        // The sound is started again each time the walk passes its end, which ties it to the
        // steps. Between these moments it is merely moved along with the grub.
        if (d.AnimState == kGrubAnim_Walk && m_pWalkSound && bPose)
            m_pWalkSound->PlayAt(d.WalkSoundPos[0], d.WalkSoundPos[1], 0);
    }
    else if (m_pWalkSound && bPose)
        m_pWalkSound->SetPosition(d.WalkSoundPos[0], d.WalkSoundPos[1], d.WalkSoundPos[2]);
    PoseInUpdate(bPose, m_auClips[kMatch_Walk], d.WalkTime, d.WalkWeight);
    PoseInUpdate(bPose, m_auClips[kMatch_WalkTail], d.WalkTime, d.WalkWeight);
}

// One update of all that the grub shows. The order matters: placement is stored before effects and
// sounds use it, the step dt is worked out before anything is advanced by it, and the body's clip
// is posed before the gadget, face and tail add theirs.
void GrubPoser::Update(float x, float y, float z, float vx, float vy, int32_t nFacing, bool bVisible)
{
    LogicalData& d = m_Ld;
    MeshView* pMesh = GetMesh();
    // Asked once: a shot being simulated cannot start or end within the
    // update, and while it runs nothing below touches the meshes or sounds.
    const bool bPose = !IsSimulating();
    // 1. Facing.
    const bool bFixed = (d.Flags & kFlag_FixedFacing) != 0;
    // A fixed facing counts as unmirrored, whatever direction the grub itself reports.
    const bool bKeep = nFacing == 1 || bFixed;
    m_nMode = bKeep ? 2 : 1;
    d.Facing = bFixed ? 2 : nFacing;
    // 2. Placement and visibility.
    SetPlacement(x, y, z, bFixed ? 0.0f : kPi / 2.0f);
    if (pMesh && bPose)
    {
        if (!m_bOverride)
        {
            // Only the shown mesh is scaled by the class.
            const float s = ClassValue(s_nGrubScale, d.GrubIndex, 1.0f);
            // Facing the other way is a mirror image: the same scale with its z part negative,
            // instead of a second set of clips.
            pMesh->SetScale(XVector3f{s, s, bKeep ? s : -s});
            if (d.Flags & kFlag_PoseRotation)
                pMesh->SetRotation(XVector3f{d.PoseRotation[0], d.PoseRotation[1], d.PoseRotation[2]});
            else
                pMesh->SetRotation(XVector3f{0.0f, bFixed ? 0.0f : kPi / 2.0f, m_fRoll});
            pMesh->SetPosition(XVector3f{x, y, z});
        }
        // Shown or hidden only when that changes.
        const int8_t nVisible = static_cast<int8_t>((bVisible ? 1 : 0) | (d.AnimState == kGrubAnim_Electrocuted ? 2 : 0));
        // The value holds two bits, shown (1) and electrocuted (2). A visible grub goes from 1 to
        // 3 when the shock starts and back to 1 afterwards; both changes pass this test, so the
        // second mesh is switched on and off in time.
        if (nVisible != m_nVisible)
        {
            m_nVisible = nVisible;
            pMesh->SetVisible(bVisible);
            for (uint32_t i = 0; i < kGrubAttachment_Num; ++i)
                if (MeshView* p = GetAttachment(i))
                    p->SetVisible(bVisible);
            if (MeshView* p = GetElectrocutedMesh())
                p->SetVisible(bVisible && d.AnimState == kGrubAnim_Electrocuted);
        }
        if (m_pBubble)
            m_pBubble->SetPosition(XVector3f{x, y, z});
    }
    // The override lasts for one update: it skipped the scale, rotation and position above, and
    // the next update places the mesh again unless it is set anew.
    m_bOverride = false;
    // Despite its name this is the grub's last known place for other uses too: effects, gadget
    // sounds and the gravestone read it.
    d.WalkSoundPos[0] = x;
    d.WalkSoundPos[1] = y;
    d.WalkSoundPos[2] = z;

    // 3. The step since the last update, on the game clock (the
    // simulation's own while the computer player simulates; bPose already
    // says whether one does, so TaskMan::GetTime is asked only then).
    TaskMan* pTaskMan = TaskMan::GetInstance();
    // Without a task manager the time stands still and dt becomes 0.
    const uint32_t uNow = !pTaskMan ? d.LastClock : (bPose ? pTaskMan->GetGameClock() : pTaskMan->GetTime());
    // Milliseconds become seconds: from 1000 to 1033 is 0.033. The first update has no earlier
    // time to compare with, so the missing kFlag_Clocked makes its step 0 instead of the whole
    // clock value.
    const float dt = (d.Flags & kFlag_Clocked) ? static_cast<float>(uNow - d.LastClock) / 1000.0f : 0.0f;
    d.LastClock = uNow;
    d.Flags |= kFlag_Clocked;

    // 4. The state's clip, then the walk weights.
    PoseStateClip(dt, vx, vy, bPose);
    PoseWalk(dt, bPose);

    // 5. The held gadget.
    UpdateGadget(dt, bPose);

    // 6. The face.
    UpdatePose();

    // 7. The thought bubble.
    UpdateThoughtBubble(dt, bPose);

    // 8. The tail.
    UpdateTail(x, y, dt, bPose);

    // 10. The grub's alliance for the director.
    if (d.GrubIndex >= 0)
        if (TeamLogic* pTeams = TeamLogic::GetInstance())
        {
            const int32_t nTeam = pTeams->GetGrubTeam(d.GrubIndex);
            if (nTeam >= 0)
            {
                TrackableValue v;
                v.SetInt32(MatchSpec::GetTeamAlliance(static_cast<uint32_t>(nTeam)));
                Poke(PropertyCode::Alli, v, 0);
            }
        }
}

// Gives the poser its grub and builds everything that depends on class and team. The index is kept
// even if the mesh cannot be made, but clothing, bubble, gravestone and clips need both a mesh and
// a team, so without either the method ends early.
void GrubPoser::CreateGrubMesh(int32_t nGrubIndex)
{
    TeamLogic* pTeams = TeamLogic::GetInstance();
    if (!QOR_CHECK(pTeams != nullptr, "TeamLogic::GetInstance()!=0 && \"TeamLogic not initialised\""))
        return;
    m_Ld.GrubIndex = nGrubIndex;
    const int32_t nTeam = pTeams->GetGrubTeam(nGrubIndex);
    const int32_t nSlot = pTeams->GetGrubSlot(nGrubIndex);
    TrackableValue v;
    v.SetInt32(nSlot);
    Poke(PropertyCode::Unit, v, 0);
    v.SetInt32(nTeam);
    Poke(PropertyCode::Team, v, 0);

    GrubStats* pStats = Stats();
    const char* pszClass = pStats ? pStats->GetClassName(nGrubIndex) : "";
    // An existing body mesh is kept, so a second call renews the team's colour and clothing on the
    // same body.
    if (!GetMesh())
        QOR_CHECK(XSUCCEEDED(CreateMesh(pszClass, "Main:Grubs,ForegroundShadow:Shadow", false)),
                  "!\"Failed to create the grub mesh\"");
    if (!GetMesh() || nTeam < 0)
        return;
    const XString strShort = pStats ? pStats->GetClassShortName(nGrubIndex) : XString();
    const uint32_t uTeam = static_cast<uint32_t>(nTeam);
    // A player tells the teams' grubs apart by the colour of their scarves.
    uint8_t aTeamColour[4] = {255, 255, 255, 255};
    MatchSpec::GetTeamColour(uTeam, aTeamColour);
    SetTeamColour(aTeamColour);
    // A match draws what a grub wears with its body, in the main pass after
    // the land, depth-tested against the head it sits on: on the background
    // pass's accessory layer (which the front end draws through its own
    // camera) the main pass painted over every hat and pair of glasses.
    SetAttachmentLayers(kMatchAttachmentLayers);
    PutOnAttachment(MatchSpec::GetTeamHeadAttachment(uTeam), strShort, false);
    PutOnAttachment(MatchSpec::GetTeamEyesAttachment(uTeam), strShort, false);
    PutOnAttachment(MatchSpec::GetTeamMouthAttachment(uTeam), strShort, false);
    PutOnAttachment(MatchSpec::GetTeamTrinket(uTeam), strShort, true);
    const int32_t nRound = MatchSpec::GetCurrentRoundIndex();
    if (nRound >= 0 && nSlot >= 0 &&
        MatchSpec::IsRoundGrubVital(static_cast<uint32_t>(nRound), uTeam, static_cast<uint32_t>(nSlot)))
        PutOnAttachment("Vital01", strShort, false);
    CreateBubbleAndGravestone(uTeam, ClassValue(s_nGrubScale, nGrubIndex, 1.0f),
                              ClassValue(s_nCollisionBoxHeight, nGrubIndex, 1.0f));
    // Needs the finished mesh. Until it has run, the clip numbers and lengths used by
    // PoseStateClip are not those of this body.
    FindPoseClips();
}

// Both meshes are made once and start hidden. The bubble waits for ShowThoughtBubble and the
// gravestone for SetGravestone; a later call leaves existing ones as they are.
void GrubPoser::CreateBubbleAndGravestone(uint32_t uTeam, float fScale, float fHeight)
{
    if (!m_pBubble)
    {
        m_pBubble = CreateMeshView("ThoughtBubble", "Main:Grubs,ForegroundShadow:Shadow");
        if (m_pBubble)
        {
            m_pBubble->SetVisible(false);
            m_pBubble->SetScale(XVector3f{1.0f, 1.0f, 1.0f});
            // The positions are the phases UpdateThoughtBubble counts with: 0 growing, 1 looping,
            // 2 shrinking.
            const char* const apszClips[3] = {"ThinkStart", "ThinkLoop", "ThinkEnd"};
            for (uint32_t i = 0; i < 3; ++i)
            {
                uint32_t u = 0;
                m_auBubbleClips[i] = m_pBubble->FindAnim(apszClips[i], &u) ? u : 0;
                m_afBubbleLengths[i] = m_pBubble->GetAnimLength(m_auBubbleClips[i]);
            }
        }
    }
    if (!m_pGravestone)
    {
        // The team's gravestone, the default one when the team names none.
        XString strName = MatchSpec::GetTeamGravestone(uTeam);
        XString strResource;
        if (strName.IsEmpty() || XFAILED(ResourceGroupMan::GetGravestoneResource(strName, &strResource)) ||
            strResource.IsEmpty())
            strResource = "G01";
        m_pGravestone = CreateMeshView(strResource, "Main:Grubs,ForegroundShadow:Shadow");
        if (m_pGravestone)
        {
            m_pGravestone->SetVisible(false);
            // The stone's height follows the class's collision box as well as its scale: a scale
            // of 0.5 with a height of 2.0 gives 0.5 wide and 1.0 high.
            m_pGravestone->SetScale(XVector3f{fScale, fScale * fHeight, fScale});
        }
    }
}

void GrubPoser::UpdateFromGrub(const XVector2f& vPosition, const XVector2f& vVelocity, const XVector2f& vLook,
                               int32_t nFacing, bool bShowLook)
{
    Update(vPosition.x, vPosition.y, 0.0f, vVelocity.x, vVelocity.y, nFacing, !m_bHidden);
}

void GrubPoser::SetGravestone(bool bShow)
{
    if (!m_pGravestone || IsSimulating())
        return;
    // The stone is placed where the grub stood at the last Update, and placed before it is shown
    // so it does not appear at an old spot.
    if (bShow)
        m_pGravestone->SetPosition(XVector3f{m_Ld.WalkSoundPos[0], m_Ld.WalkSoundPos[1], m_Ld.WalkSoundPos[2]});
    m_pGravestone->SetVisible(bShow);
}

// Stops the effect but keeps its handle, so StartSlideEffect can start the same one again without
// creating another.
void GrubPoser::StopSlideEffect()
{
    if (!IsSimulating() && HoldsEffect(m_Ld.SlideFX))
        GrubPoserHooks::Get().StopEffect(m_Ld.SlideFX);
}

void GrubPoser::HideGravestone()
{
    if (m_pGravestone && !IsSimulating())
        m_pGravestone->SetVisible(false);
}

void GrubPoser::ShowThoughtBubble(bool bShow)
{
    LogicalData& d = m_Ld;
    const bool bShown = (d.Flags & kFlag_ThoughtShown) != 0;
    // A repeated request must not set the time back to 0, or a caller asking at each update would
    // hold the bubble at its first frame.
    if (bShow == bShown)
        return;
    d.BubbleTime = 0.0f;
    if (bShow)
    {
        // Clearing the end flag lets a bubble that is still shrinking grow again at once. The
        // flags change during a simulated shot as well, while the mesh is touched only outside
        // one.
        d.Flags = (d.Flags | kFlag_ThoughtShown | kFlag_ThoughtStart) & ~kFlag_ThoughtEnd;
        if (m_pBubble && !IsSimulating())
            m_pBubble->SetVisible(true);
    }
    else
        d.Flags = (d.Flags & ~(kFlag_ThoughtShown | kFlag_ThoughtStart)) | kFlag_ThoughtEnd;
}

// Steps the bubble through its three clips by flags: start, then loop for as long as it is shown,
// then end. With neither the shown nor the end flag set there is nothing to do.
void GrubPoser::UpdateThoughtBubble(float dt, bool bPose)
{
    LogicalData& d = m_Ld;
    if (!(d.Flags & (kFlag_ThoughtShown | kFlag_ThoughtEnd)))
        return;
    d.BubbleTime += dt;
    bPose = bPose && m_pBubble;
    if (d.Flags & kFlag_ThoughtShown)
    {
        // Grown in: the loop takes over (once).
        if ((d.Flags & kFlag_ThoughtStart) && d.BubbleTime >= m_afBubbleLengths[0])
        {
            // The loop begins at 0 and the overshoot is dropped: with a start clip of 0.5, a time
            // of 0.53 switches here. The start clip then gets weight 0, so it does not mix with
            // the loop.
            d.Flags &= ~kFlag_ThoughtStart;
            d.BubbleTime = 0.0f;
            if (bPose)
                m_pBubble->SetAnimPose(m_auBubbleClips[0], 0.0f, 0.0f);
        }
        const uint32_t uPhase = (d.Flags & kFlag_ThoughtStart) ? 0 : 1;
        // A loop clip without length would keep the subtraction below running for ever, so it is
        // left out.
        if (uPhase == 1 && m_afBubbleLengths[1] > 0.0f)
            while (d.BubbleTime >= m_afBubbleLengths[1])
                d.BubbleTime -= m_afBubbleLengths[1];
        if (bPose)
            m_pBubble->SetAnimPose(m_auBubbleClips[uPhase], d.BubbleTime, 1.0f);
        return;
    }
    // Shrinking away: hidden with its clips stopped at the end (once).
    if (d.BubbleTime >= m_afBubbleLengths[2])
    {
        d.Flags &= ~kFlag_ThoughtEnd;
        d.BubbleTime = 0.0f;
        if (bPose)
        {
            m_pBubble->SetVisible(false);
            for (uint32_t u : m_auBubbleClips)
                m_pBubble->SetAnimPose(u, 0.0f, 0.0f);
        }
        return;
    }
    if (bPose)
    {
        // The loop clip must lose its weight while the end clip plays, or the two would blend.
        m_pBubble->SetAnimPose(m_auBubbleClips[1], 0.0f, 0.0f);
        m_pBubble->SetAnimPose(m_auBubbleClips[2], d.BubbleTime, 1.0f);
    }
}

// The effect is created when the shield first goes up and then reused: switching off stops it but
// keeps the handle. Switching on again starts it at the new place.
void GrubPoser::SetShield(bool bOn, float x, float y)
{
    if (IsSimulating())
        return;
    if (bOn)
    {
        if (!HoldsEffect(m_Ld.ShieldFX))
        {
            const int32_t nHandle = GrubPoserHooks::Get().CreateEffect("ShieldLoopFX");
            if (nHandle >= 0 && CheckHandle(nHandle))
                m_Ld.ShieldFX = nHandle;
        }
        if (HoldsEffect(m_Ld.ShieldFX))
            GrubPoserHooks::Get().StartEffectAt(m_Ld.ShieldFX, x, y);
    }
    else if (HoldsEffect(m_Ld.ShieldFX))
        GrubPoserHooks::Get().StopEffect(m_Ld.ShieldFX);
}

void GrubPoser::StartSlideEffect()
{
    if (IsSimulating())
        return;
    if (!HoldsEffect(m_Ld.SlideFX))
    {
        const int32_t nHandle = GrubPoserHooks::Get().CreateEffect("GrubSlidesFX");
        if (nHandle >= 0 && CheckHandle(nHandle))
            m_Ld.SlideFX = nHandle;
    }
    if (HoldsEffect(m_Ld.SlideFX))
        GrubPoserHooks::Get().StartEffectAt(m_Ld.SlideFX, m_Ld.WalkSoundPos[0], m_Ld.WalkSoundPos[1]);
}

// The held gadget -----------------------------------------------------------

namespace
{
// These are keys in the gadget's datum; the text found under a key is the name of the clip. The
// order must follow the kGadgetClip numbers.
const char* const c_apszGadgetClipKeys[GrubPoser::kNumGadgetClips] = {
    "DrawAnim", "HoldAnim", "AimAnim", "PreFireAnim", "FireAnim", "PreLoopAnim", "LoopAnim", "LeftRightAnim",
};
// The order is tied to the target list in UpdateTail: three angle segments, then lag, then twist.
const char* const c_apszTailClips[GrubPoser::kNumTailClips] = {"TailAngle1", "TailAngle2", "TailAngle3", "TailLag",
                                                               "TailTwist"};
constexpr const char* kGadgetLayers = "Main:Grubs,ForegroundShadow:Shadow";

float Clamp01(float f)
{
    return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}
} // namespace

const char* GrubPoser::GetGadgetClipKey(uint32_t uClip)
{
    return uClip < kNumGadgetClips ? c_apszGadgetClipKeys[uClip] : "";
}

// Children are taken off the body before our hold on them ends, so the body is not left with a
// mesh that is gone. The clip numbers in m_Ld are not changed here; BuildGadget sets them again.
void GrubPoser::ReleaseGadget()
{
    if (m_pGadgetMesh)
    {
        if (MeshView* pMesh = GetMesh())
            pMesh->RemoveChild(m_pGadgetMesh.get());
        m_pGadgetMesh.reset();
    }
    if (m_pHatMesh)
    {
        if (MeshView* pMesh = GetMesh())
            pMesh->RemoveChild(m_pHatMesh.get());
        m_pHatMesh.reset();
    }
    if (m_pGadgetDatum)
    {
        m_pGadgetDatum->Release();
        m_pGadgetDatum = nullptr;
    }
}

// Makes the meshes, clips and sounds for one gadget and replaces the previous one. It fails when
// the datum is null or names no mesh, and then nothing is held. The old datum is released first,
// so a caller passing that same datum must hold a reference of its own, as ReapplyGadget does.
bool GrubPoser::BuildGadget(const Script::Datum* pGadget)
{
    ReleaseGadget();
    const char* pszResource = nullptr;
    if (!pGadget || XFAILED(Script::AsText(pGadget, "ResourceMesh", &pszResource)) || !pszResource || !*pszResource)
        return false;
    m_pGadgetDatum = const_cast<Script::Datum*>(pGadget);
    m_pGadgetDatum->AddRef();
    const char* pszLayers = nullptr;
    if (XFAILED(Script::AsText(pGadget, "GadgetMeshLayerNames", &pszLayers)) || !pszLayers || !*pszLayers)
        pszLayers = kGadgetLayers;
    // The class's own variant of the gadget first, then the shared one.
    GrubStats* pStats = Stats();
    if (pStats && m_Ld.GrubIndex >= 0)
    {
        const XString strShort = pStats->GetClassShortName(m_Ld.GrubIndex);
        if (!strShort.IsEmpty())
        {
            XString strVariant;
            // The class's short name is appended to the resource: "Bat" and "Scout" would give
            // "Bat_Scout". When no such mesh can be made the plain resource is used below.
            strVariant.Format("%s_%s", pszResource, static_cast<const char*>(strShort));
            m_pGadgetMesh = CreateMeshView(strVariant, pszLayers);
        }
    }
    if (!m_pGadgetMesh)
        m_pGadgetMesh = CreateMeshView(pszResource, pszLayers);
    MeshView* pGrubMesh = GetMesh();
    if (m_pGadgetMesh)
    {
        // Both meshes start hidden; SetGadgetVisible shows them when the gadget is drawn.
        m_pGadgetMesh->SetVisible(false);
        const char* pszPoint = nullptr;
        if (pGrubMesh && XSUCCEEDED(Script::AsText(pGadget, "AttachmentPoint", &pszPoint)))
            pGrubMesh->AttachChild(m_pGadgetMesh.get(), pszPoint);
    }
    const char* pszHat = nullptr;
    if (XSUCCEEDED(Script::AsText(pGadget, "HatMesh", &pszHat)) && pszHat && *pszHat)
    {
        m_pHatMesh = CreateMeshView(pszHat, pszLayers);
        if (m_pHatMesh)
        {
            m_pHatMesh->SetVisible(false);
            const char* pszPoint = nullptr;
            if (XFAILED(Script::AsText(pGadget, "HatAttachmentPoint", &pszPoint)) || !pszPoint || !*pszPoint)
                pszPoint = "HatLocator";
            if (pGrubMesh)
                pGrubMesh->AttachChild(m_pHatMesh.get(), pszPoint);
        }
    }
    // The clips of the same name on both meshes; a missing one stays -1.
    for (uint32_t i = 0; i < kNumGadgetClips; ++i)
    {
        m_Ld.GadgetClips[i] = m_Ld.GrubGadgetClips[i] = -1;
        m_afGadgetLengths[i] = m_afGrubGadgetLengths[i] = 0.0f;
        const char* pszClip = nullptr;
        if (XFAILED(Script::AsText(pGadget, c_apszGadgetClipKeys[i], &pszClip)) || !pszClip || !*pszClip)
            continue;
        uint32_t u = 0;
        // The two meshes number their animations separately, so one clip name is looked up in each
        // and may be found in only one of them.
        if (m_pGadgetMesh && m_pGadgetMesh->FindAnim(pszClip, &u))
        {
            m_Ld.GadgetClips[i] = static_cast<int32_t>(u);
            m_afGadgetLengths[i] = m_pGadgetMesh->GetAnimLength(u);
        }
        if (pGrubMesh && pGrubMesh->FindAnim(pszClip, &u))
        {
            m_Ld.GrubGadgetClips[i] = static_cast<int32_t>(u);
            m_afGrubGadgetLengths[i] = pGrubMesh->GetAnimLength(u);
        }
    }
    const char* const apszSoundKeys[kNumGadgetSounds] = {"EquipSound", "HoldSound"};
    for (uint32_t i = 0; i < kNumGadgetSounds; ++i)
    {
        const char* pszEvent = nullptr;
        if (XSUCCEEDED(Script::AsText(pGadget, apszSoundKeys[i], &pszEvent)) && pszEvent && *pszEvent &&
            QOR_CHECK(m_apGadgetSounds[i] != nullptr, "m_pGadgetSounds[eAction] != 0"))
            m_apGadgetSounds[i]->SetSoundId(pszEvent);
    }
    bool bDoes = false;
    if (m_pGadgetMesh && XSUCCEEDED(Script::ToBool(pGadget, "DoesManipulateShader", &bDoes)) && bDoes)
    {
        XColor4f colour{};
        if (XSUCCEEDED(Script::ToColour(pGadget, "ShaderColour", &colour)))
            m_pGadgetMesh->SetColour(&colour.r);
    }
    return true;
}

// Prepares a gadget without bringing it out: it is built, its options are read and it is marked as
// pending. DrawGadget, called when the grub goes idle, then shows it. A null datum means that the
// item's own "Gadget" entry is used.
void GrubPoser::ShowGadget(int32_t nEquip, const Script::Datum* pGadget)
{
    if (IsSimulating())
        return;
    // Must come before the new gadget is built, because it works on the clips and sounds of the
    // old one.
    PutAwayGadget();
    if (!pGadget)
    {
        const Script::Datum* pItem = EquipData::GetDatum(nEquip);
        pGadget = pItem ? pItem->FindNext("Gadget", nullptr) : nullptr;
    }
    m_Ld.Flags &= ~kFlag_EquipSoundPlayed;
    m_Ld.GadgetFlags = 0;
    if (!BuildGadget(pGadget))
    {
        // With -1 here and the flags already cleared, the draw, fire and put-away calls that
        // follow do nothing.
        m_Ld.GadgetEquip = -1;
        return;
    }
    m_Ld.GadgetEquip = nEquip;
    bool b = false;
    if (XSUCCEEDED(Script::ToBool(pGadget, "AlwaysShowResourceMesh", &b)) && b)
        m_Ld.GadgetFlags |= kGadgetFlag_AlwaysShow;
    b = false;
    if (XSUCCEEDED(Script::ToBool(pGadget, "ShowResourceMeshDuringFire", &b)) && b)
        m_Ld.GadgetFlags |= kGadgetFlag_ShowDuringFire;
    m_Ld.GadgetFlags |= kGadgetFlag_Pending;
}

// Poses the same action on gadget and body together, each with its own clip number. A mesh that
// lacks the clip is skipped, so callers need not ask first.
void GrubPoser::PoseGadgetClip(uint32_t uClip, float fTime, float fWeight)
{
    if (IsSimulating() || uClip >= kNumGadgetClips)
        return;
    if (m_pGadgetMesh && m_Ld.GadgetClips[uClip] >= 0)
        m_pGadgetMesh->SetAnimPose(static_cast<uint32_t>(m_Ld.GadgetClips[uClip]), fTime, fWeight);
    if (m_Ld.GrubGadgetClips[uClip] >= 0)
        PoseClip(static_cast<uint32_t>(m_Ld.GrubGadgetClips[uClip]), fTime, fWeight);
}

float GrubPoser::GadgetClipLength(uint32_t uClip) const
{
    // The longer of the two, so both finish.
    const float a = m_afGadgetLengths[uClip];
    const float b = m_afGrubGadgetLengths[uClip];
    // With 0.4 on the gadget and 0.6 on the body the action lasts 0.6. A clip found on neither
    // mesh has length 0, so UpdateGadget leaves that state at its first step.
    return a > b ? a : b;
}

bool GrubPoser::HasGadgetClip(uint32_t uClip) const
{
    return m_Ld.GadgetClips[uClip] >= 0 || m_Ld.GrubGadgetClips[uClip] >= 0;
}

void GrubPoser::PlayGadgetSound(uint32_t uSound)
{
    if (IsSimulating() || !QOR_CHECK(m_apGadgetSounds[uSound] != nullptr, "m_pGadgetSounds[eAction] != 0"))
        return;
    m_apGadgetSounds[uSound]->PlayAt(m_Ld.WalkSoundPos[0], m_Ld.WalkSoundPos[1], 0);
}

void GrubPoser::SetGadgetVisible(bool bVisible)
{
    // The flag is kept even during a simulated shot, so the saved state records the wish. The
    // gadget mesh itself may stay visible through kGadgetFlag_AlwaysShow; the hat follows the flag
    // alone.
    m_Ld.GadgetFlags = bVisible ? (m_Ld.GadgetFlags | kGadgetFlag_Visible) : (m_Ld.GadgetFlags & ~kGadgetFlag_Visible);
    if (IsSimulating())
        return;
    if (m_pGadgetMesh)
        m_pGadgetMesh->SetVisible(bVisible || (m_Ld.GadgetFlags & kGadgetFlag_AlwaysShow) != 0);
    if (m_pHatMesh)
        m_pHatMesh->SetVisible(bVisible);
}

// Callers pose the new state's first frame after this, since it sets the weights to 0. The aim
// clip is spared because it follows the aim angle across states rather than belonging to one.
void GrubPoser::EnterGadgetState(uint32_t uState)
{
    // The clips of the state left weigh nothing from now on.
    for (uint32_t i = 0; i < kNumGadgetClips; ++i)
        if (i != kGadgetClip_Aim)
            PoseGadgetClip(i, 0.0f, 0.0f);
    m_Ld.GadgetDisplay = uState;
    m_Ld.GadgetTime = 0.0f;
}

void GrubPoser::DrawGadget()
{
    // The pending flag is not cleared by drawing, so the gadget comes out again each time the grub
    // returns to idle, until ClearGadget or a new ShowGadget.
    if (IsSimulating() || !(m_Ld.GadgetFlags & kGadgetFlag_Pending))
        return;
    SetGadgetVisible(true);
    // A gadget in the middle of firing is made visible but keeps its state, so the shot's
    // animation is not cut off by the draw.
    if (IsGadgetFiring())
        return;
    EnterGadgetState(kGadget_Drawing);
    PoseGadgetClip(kGadgetClip_Draw, 0.0f, 1.0f);
    // The flag is lowered by ShowGadget, so the equip sound is heard once per gadget shown and not
    // at each new draw.
    if (!(m_Ld.Flags & kFlag_EquipSoundPlayed))
    {
        m_Ld.Flags |= kFlag_EquipSoundPlayed;
        PlayGadgetSound(kGadgetSound_Equip);
    }
}

// Hides the gadget but keeps its meshes, its item number and the pending flag, which lets
// DrawGadget bring the same one back. Unlike EnterGadgetState it takes the weight from the aim
// clip too.
void GrubPoser::PutAwayGadget()
{
    if (IsSimulating() || m_Ld.GadgetEquip < 0)
        return;
    SetGadgetVisible(false);
    for (uint32_t i = 0; i < kNumGadgetClips; ++i)
        PoseGadgetClip(i, 0.0f, 0.0f);
    for (BaseSound* p : m_apGadgetSounds)
        if (p)
            p->Stop(1);
    m_Ld.GadgetDisplay = kGadget_None;
    m_Ld.GadgetTime = 0.0f;
}

void GrubPoser::ClearGadget()
{
    if (IsSimulating())
        return;
    PutAwayGadget();
    // Without the pending flag an idle grub no longer draws the gadget. The rotation set for the
    // pose is dropped as well, so Update turns the body by facing and roll again.
    m_Ld.GadgetFlags &= ~kGadgetFlag_Pending;
    m_Ld.Flags &= ~kFlag_PoseRotation;
    m_Ld.PoseRotation[0] = m_Ld.PoseRotation[1] = m_Ld.PoseRotation[2] = 0.0f;
}

void GrubPoser::SetPoseRotation(float x, float y, float z)
{
    if (IsSimulating())
        return;
    m_Ld.Flags |= kFlag_PoseRotation;
    m_Ld.PoseRotation[0] = x;
    m_Ld.PoseRotation[1] = y;
    m_Ld.PoseRotation[2] = z;
}

void GrubPoser::FireGadget(float x, float y)
{
    if (IsSimulating() || m_Ld.GadgetEquip < 0)
        return;
    // A gadget that was hidden is shown for the shot only if its data asks for it.
    if (m_Ld.GadgetFlags & kGadgetFlag_ShowDuringFire)
        SetGadgetVisible(true);
    EnterGadgetState(HasGadgetClip(kGadgetClip_PreFire) ? kGadget_PreFire : kGadget_Fire);
}

void GrubPoser::StartGadgetLoop(float x, float y)
{
    if (IsSimulating() || m_Ld.GadgetEquip < 0)
        return;
    // No test for the clip is needed: without a "PreLoopAnim" the length is 0 and the next update
    // goes straight on to the loop.
    EnterGadgetState(kGadget_PreLoop);
}

void GrubPoser::SetAimAngle(float fAim)
{
    m_Ld.AimAngle = fAim < -1.0f ? -1.0f : (fAim > 1.0f ? 1.0f : fAim);
}

bool GrubPoser::GetAimPoint(XVector3f* pOut) const
{
    XMatrix43f m{};
    // The second locator is tried only when the first is missing. If both fail, *pOut keeps its
    // old value and the result is false.
    if (!m_pGadgetMesh || !pOut ||
        (!m_pGadgetMesh->GetLocatorTransform("AimLocator", &m) && !m_pGadgetMesh->GetLocatorTransform("3DDetonator", &m)))
        return false;
    *pOut = XVector3f{m.m41, m.m42, m.m43};
    return true;
}

// Steps the held gadget through its states: drawing leads to holding, pre-fire to fire and back to
// drawing, and pre-loop to one of the two loops. The times and states also advance in a simulated
// shot, where PoseGadgetClip returns without posing.
void GrubPoser::UpdateGadget(float dt, bool bPose)
{
    LogicalData& d = m_Ld;
    // Most grubs hold nothing.
    if (d.GadgetDisplay == kGadget_None)
    {
        d.GadgetTime = 0.0f;
        return;
    }
    // Turns the aim from -1..1 into a share of the clip: -1 gives 0, 0 gives 0.5 and 1 gives 1.
    // With an aim of 0.5 and a clip of 2.0 the pose is taken at 1.5.
    const float fAimTime = (d.AimAngle + 1.0f) * 0.5f;
    // The aiming pose follows the aim while a gadget is out.
    if (d.AnimState == kGrubAnim_Aim)
        PoseGadgetClip(kGadgetClip_Aim, fAimTime * GadgetClipLength(kGadgetClip_Aim), 1.0f);
    d.GadgetTime += dt;
    const float t = d.GadgetTime;
    switch (d.GadgetDisplay)
    {
    case kGadget_Drawing:
        if (t < GadgetClipLength(kGadgetClip_Draw))
        {
            PoseGadgetClip(kGadgetClip_Draw, t, 1.0f);
            break;
        }
        EnterGadgetState(kGadget_Holding);
        PoseGadgetClip(kGadgetClip_Hold, 0.0f, 1.0f);
        PlayGadgetSound(kGadgetSound_Hold);
        break;
    case kGadget_Holding:
    {
        const float fLength = GadgetClipLength(kGadgetClip_Hold);
        // A gadget without a hold clip has length 0, and the loop below would not end.
        if (fLength > 0.0f)
            while (d.GadgetTime >= fLength)
                d.GadgetTime -= fLength;
        PoseGadgetClip(kGadgetClip_Hold, d.GadgetTime, 1.0f);
        if (bPose && m_apGadgetSounds[kGadgetSound_Hold])
            m_apGadgetSounds[kGadgetSound_Hold]->SetPosition(d.WalkSoundPos[0], d.WalkSoundPos[1], d.WalkSoundPos[2]);
        break;
    }
    case kGadget_PreFire:
        if (t < GadgetClipLength(kGadgetClip_PreFire))
            PoseGadgetClip(kGadgetClip_PreFire, t, 1.0f);
        else
            EnterGadgetState(kGadget_Fire);
        break;
    case kGadget_Fire:
        if (t < GadgetClipLength(kGadgetClip_Fire))
            PoseGadgetClip(kGadgetClip_Fire, t, 1.0f);
        else
        {
            // Back to the draw and hold cycle.
            EnterGadgetState(kGadget_Drawing);
            // This goes to the draw clip directly and not through DrawGadget, so the equip sound
            // is left out.
            PoseGadgetClip(kGadgetClip_Draw, 0.0f, 1.0f);
        }
        break;
    case kGadget_PreLoop:
        if (t < GadgetClipLength(kGadgetClip_PreLoop))
            PoseGadgetClip(kGadgetClip_PreLoop, t, 1.0f);
        else
            EnterGadgetState(HasGadgetClip(kGadgetClip_LeftRight) ? kGadget_LeftRight : kGadget_Loop);
        break;
    case kGadget_Loop:
    case kGadget_LeftRight:
    {
        // Both looping states run on the loop clip's time. The left-right clip does not run with
        // time: the aim angle chooses its frame.
        const float fLength = GadgetClipLength(kGadgetClip_Loop);
        if (fLength > 0.0f)
            while (d.GadgetTime >= fLength)
                d.GadgetTime -= fLength;
        PoseGadgetClip(kGadgetClip_Loop, d.GadgetTime, 1.0f);
        if (d.GadgetDisplay == kGadget_LeftRight)
            PoseGadgetClip(kGadgetClip_LeftRight, fAimTime * GadgetClipLength(kGadgetClip_LeftRight), 1.0f);
        break;
    }
    default:
        d.GadgetTime = 0.0f;
        break;
    }
}

// Rebuilds the gadget after a load, when m_Ld already holds the restored state but the meshes do
// not match it yet. The clip is not posed here; the next UpdateGadget does that from the restored
// time.
void GrubPoser::ReapplyGadget()
{
    if (IsSimulating() || m_Ld.GadgetEquip < 0)
        return;
    // The restored item's meshes and clips, then what its state shows.
    const uint32_t uState = m_Ld.GadgetDisplay;
    const uint32_t uFlags = m_Ld.GadgetFlags;
    const float fTime = m_Ld.GadgetTime;
    const Script::Datum* pGadget = m_pGadgetDatum;
    if (!pGadget)
    {
        const Script::Datum* pItem = EquipData::GetDatum(m_Ld.GadgetEquip);
        pGadget = pItem ? pItem->FindNext("Gadget", nullptr) : nullptr;
    }
    // BuildGadget first releases m_pGadgetDatum, which can be this very datum. The extra reference
    // keeps it alive until the build has taken its own.
    if (pGadget)
        const_cast<Script::Datum*>(pGadget)->AddRef();
    const bool bBuilt = BuildGadget(pGadget);
    if (pGadget)
        const_cast<Script::Datum*>(pGadget)->Release();
    if (!bBuilt)
        return;
    m_Ld.GadgetFlags = uFlags;
    SetGadgetVisible((uFlags & kGadgetFlag_Visible) != 0);
    m_Ld.GadgetDisplay = uState;
    m_Ld.GadgetTime = fTime;
}

// The tail --------------------------------------------------------------------

void GrubPoser::FindTail()
{
    MeshView* pMesh = GetMesh();
    for (uint32_t i = 0; i < kNumTailClips; ++i)
    {
        uint32_t u = 0;
        // Found flags keep UpdateTail from posing animation 0 in place of a tail clip this body
        // lacks.
        m_abTailFound[i] = pMesh && pMesh->FindAnim(c_apszTailClips[i], &u);
        m_auTailClips[i] = m_abTailFound[i] ? u : 0;
        m_afTailLengths[i] = m_abTailFound[i] ? pMesh->GetAnimLength(u) : 0.0f;
    }
}

void GrubPoser::UpdateTail(float x, float y, float dt, bool bPose)
{
    LogicalData& d = m_Ld;
    // The body's movement over the step, from the positions the grub gave.
    const float dx = (d.TailFlags & 1) ? x - d.TailLast[0] : 0.0f;
    // Bit 1 of TailFlags says that TailLast holds a real position. On the first update the
    // movement counts as 0, so the distance from the origin does not whip the tail.
    const float dy = (d.TailFlags & 1) ? y - d.TailLast[1] : 0.0f;
    d.TailLast[0] = x;
    d.TailLast[1] = y;
    d.TailFlags |= 1;
    // The position has been recorded by now, so a step without time still counts for the next
    // movement.
    if (dt <= 0.0f)
        return;
    // Per-step movement of 4 units swings the tail fully. The first segment
    // follows the movement, each further one the segment before it, so the
    // tail trails and settles back to rest when the grub stands.
    const float fRate = Clamp01(dt * 10.0f);
    // Beyond 4 units of movement the lag is full; below that only the sideways part counts, so dx
    // = 2 gives 0.5.
    const float fSpeed = dx * dx + dy * dy > 16.0f ? 1.0f : (dx < 0.0f ? -dx : dx) * 0.25f;
    // At rest the angle and twist targets are 0.5, the middle of their clips. A dy of 2 moves the
    // first angle's target to 0.25, and a dx of 2 the twist's to 0.75. The targets are copied
    // before the values change, so each later segment chases where the one before it was a step
    // ago: at a rate of 0.5 and dy = 4, Tail[0] goes from 0.5 to 0.25 while Tail[1] starts moving
    // one step later.
    const float afTarget[kNumTailClips] = {
        Clamp01(0.5f - dy * 0.125f),
        d.Tail[0],
        d.Tail[1],
        Clamp01(fSpeed),
        Clamp01(0.5f + dx * 0.125f),
    };
    // Every grub runs this every step: the short loops are unrolled.
#pragma GCC unroll 5
    for (uint32_t i = 0; i < kNumTailClips; ++i)
        d.Tail[i] += (afTarget[i] - d.Tail[i]) * fRate;
    // The tail's values above are part of the saved state and advance in a simulated shot too;
    // only the posing is left out there.
    MeshView* pMesh = bPose ? GetMesh() : nullptr;
    if (!pMesh)
        return;
#pragma GCC unroll 5
    for (uint32_t i = 0; i < kNumTailClips; ++i)
        if (m_abTailFound[i])
            pMesh->SetAnimPose(m_auTailClips[i], d.Tail[i] * m_afTailLengths[i], 1.0f);
}

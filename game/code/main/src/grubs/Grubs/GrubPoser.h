// The poser of a grub in a match: on top of the face of its core it turns
// the grub's animation states into clips posed at times it advances itself
// in the logical step, blends the walk cycle in and out, spins the body in
// a blast flight and a fall, picks the splat scene and recover clip of a
// landing, and runs the knock-out, shield and slide effects. The grub sets
// one of the 23 animation states of GrubAnimState on each state change and
// calls Update once per logical step, both through its GrubPoserLink.
//
// The 268-byte logical block below is what snapshots add ahead of the
// core's pose state, so a restored grub continues its clip from the saved
// time.
#pragma once

#include <cstdint>

#include "grubs/Grubs/GrubPoserCore.h"
#include "grubs/Grubs/GrubPoserLink.h"
#include "xmath/XVector3.h"

class BaseSound;
namespace Script
{
class Datum;
}

class GrubPoser : public GrubPoserCore, public GrubPoserLink
{
    QOR_DECLARE_TASK_CLASS(GrubPoser, XEntityClass)

public:
    // The clips found by name after the mesh exists.
    enum eMatchClip : uint32_t
    {
        kMatch_Walk,
        kMatch_WalkTail,
        kMatch_Fall,
        kMatch_Jump,
        kMatch_Backflip,
        kMatch_Forwardflip,
        kMatch_JumpStart,
        kMatch_Dizzy,
        kMatch_Dive,
        kMatch_Die,
        kMatch_BuriedRecover, // the first copy of "RecoverBurried"
        kMatch_Electrocuted,
        kMatch_BlastFlight1,
        kMatch_BlastFlight2,
        kMatch_BlastFlight3,
        kMatch_RecoverFront,
        kMatch_RecoverBack,
        kMatch_RecoverBurried,
        kMatch_Skid,
        kMatch_RopeSwing,
        kMatch_UnderWater,
        kMatch_UnderWaterMouth,
        kMatch_Vault,
        kNumMatchClips
    };
    static constexpr uint32_t kNumBlastFlightAnims = 3;
    static constexpr uint32_t kNumRecoverAnims = 3;
    static const char* GetMatchClipName(uint32_t uClip);

    // Bits of LogicalData::Flags.
    static constexpr uint32_t kFlag_AnimFinished = 0x1;
    static constexpr uint32_t kFlag_ElectrocutedDone = 0x2;
    static constexpr uint32_t kFlag_BuriedRecoverDone = 0x4;
    static constexpr uint32_t kFlag_KnockOutEntry = 0x8;
    static constexpr uint32_t kFlag_EquipSoundPlayed = 0x10;
    static constexpr uint32_t kFlag_ThoughtShown = 0x20;
    static constexpr uint32_t kFlag_ThoughtStart = 0x40;
    static constexpr uint32_t kFlag_ThoughtEnd = 0x80;
    static constexpr uint32_t kFlag_FixedFacing = 0x100;
    static constexpr uint32_t kFlag_Clocked = 0x200; // a first update has set the clock
    static constexpr uint32_t kFlag_PoseRotation = 0x400; // a gadget turns the body (PoseRotation)

    // The gadget display states.
    enum eGadgetDisplay : uint32_t
    {
        kGadget_None = 0,
        kGadget_Drawing = 1,
        kGadget_Holding = 2,
        kGadget_PreFire = 3,
        kGadget_Fire = 4,
        kGadget_PreLoop = 5,
        kGadget_Loop = 6,
        kGadget_LeftRight = 7,
    };
    // The gadget's clips, in the order of their keys.
    enum eGadgetClip : uint32_t
    {
        kGadgetClip_Draw,
        kGadgetClip_Hold,
        kGadgetClip_Aim,
        kGadgetClip_PreFire,
        kGadgetClip_Fire,
        kGadgetClip_PreLoop,
        kGadgetClip_Loop,
        kGadgetClip_LeftRight,
        kNumGadgetClips
    };
    static const char* GetGadgetClipKey(uint32_t uClip);
    // Bits of LogicalData::GadgetFlags.
    static constexpr uint32_t kGadgetFlag_Pending = 0x1;
    static constexpr uint32_t kGadgetFlag_Visible = 0x2;
    static constexpr uint32_t kGadgetFlag_AlwaysShow = 0x4;
    static constexpr uint32_t kGadgetFlag_ShowDuringFire = 0x8;
    // The gadget sounds.
    enum eGadgetSound : uint32_t
    {
        kGadgetSound_Equip = 0,
        kGadgetSound_Hold = 1,
        kNumGadgetSounds
    };
    // The tail's clips.
    static constexpr uint32_t kNumTailClips = 5;

    static constexpr uint32_t kLogicalSize = 268;
    static constexpr uint32_t kMatchSnapshotSize = kLogicalSize + GrubPoserCore::kSnapshotSize;

    struct LogicalData
    {
        int32_t GrubIndex;
        int32_t Facing;
        uint32_t ActorHandle;
        uint32_t LastClock;
        uint32_t GadgetDisplay; // none: 0
        uint32_t AnimState;
        float AnimTime;
        float AnimRate;
        float WalkLength;
        uint32_t MultiAnimIndex;
        float SpinAngle;
        uint32_t Flags;
        float WalkWeight;
        // The walk cycle's own time: a state change resets the state's
        // clip time, while the step under way still finishes.
        float WalkTime;
        // The thought bubble's clip time.
        float BubbleTime;
        float WalkSoundPos[3];
        int32_t KnockOutFX;
        int32_t ShieldFX;
        int32_t SlideFX;
        // The held gadget's display: the item shown (-1: none), its flags,
        // the display state's clip time, the aim in -1 .. 1, and the eight
        // clips on the gadget mesh and on the grub mesh (-1: absent).
        int32_t GadgetEquip;
        uint32_t GadgetFlags;
        float GadgetTime;
        float AimAngle;
        int32_t GadgetClips[8];
        int32_t GrubGadgetClips[8];
        // The tail: the body's last position and the five tail clips'
        // positions in 0 .. 1 (three angles, the lag and the twist).
        float TailLast[2];
        float Tail[5];
        uint32_t TailFlags;
        // The body's rotation a gadget gives it (three angles, radians) in
        // place of the facing's, while kFlag_PoseRotation is set.
        float PoseRotation[3];
        uint8_t Reserved[60];
    };
    static_assert(sizeof(LogicalData) == kLogicalSize, "the match poser's logical block");

    GrubPoser();
    ~GrubPoser() override;

    void Initialise() override;
    uint32_t GetDataSize() override { return kMatchSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
    void PostLoad() override;
    void FindPoseClips() override;
    void ResetPose() override;

    // Builds the grub of that round index: its class mesh, the team's
    // attachments, the clips.
    void CreateGrubMesh(int32_t nGrubIndex) override;
    void SetAnimState(uint32_t uState) override;
    uint32_t GetAnimState() const override { return m_Ld.AnimState; }
    void ResetStateAnims() override;
    void SetAnimRate(float fRate) override;
    bool IsAnimFinished() const override { return (m_Ld.Flags & kFlag_AnimFinished) != 0; }
    bool IsElectrocutedDone() const override { return (m_Ld.Flags & kFlag_ElectrocutedDone) != 0; }
    void ClearElectrocutedDone() override { m_Ld.Flags &= ~kFlag_ElectrocutedDone; }
    bool IsBuriedRecoverDone() const override { return (m_Ld.Flags & kFlag_BuriedRecoverDone) != 0; }
    void SetFixedFacing(bool bFixed);
    void SetActorHandle(TrackableHandle hGrub) override;
    void SetRenderMode(int32_t nMode) { m_nMode = nMode; }
    int32_t GetRenderMode() const { return m_nMode; }
    // Gadgets that move the body themselves: the next update leaves the
    // mesh's placement alone once.
    void OverrideTransform() { m_bOverride = true; }

    // The per-step update: where the grub stands, its avatar's velocity,
    // its facing (1 keeps, anything else mirrors) and whether it shows.
    void Update(float x, float y, float z, float vx, float vy, int32_t nFacing, bool bVisible);

    // The grub's side of the update: its body at depth 0, shown unless the
    // grub is hidden.
    void UpdateFromGrub(const XVector2f& vPosition, const XVector2f& vVelocity, const XVector2f& vLook,
                        int32_t nFacing, bool bShowLook) override;
    void SetHidden(bool bHidden) override { m_bHidden = bHidden; }
    bool IsHidden() const { return m_bHidden; }
    // The gravestone stands where the grub was last placed.
    void SetGravestone(bool bShow) override;
    void StopSlideEffect() override;

    // The particle effects: the shield at the grub (on creates it once, off
    // stops it) and the slide effect at the walk sound's position.
    void SetShield(bool bOn, float x, float y);
    void StartSlideEffect() override;

    // The thought bubble over a thinking grub: it grows in, bobs while shown
    // and shrinks away when hidden.
    void ShowThoughtBubble(bool bShow) override;
    void HideGravestone();
    MeshView* GetThoughtBubble() const { return m_pBubble.get(); }
    MeshView* GetGravestone() const { return m_pGravestone.get(); }

    // The splat scene of a landing in state 11 (blast) or 12 (fall) with
    // the spin angle in radians: 0 front, 1 back, 2 upside down (the recover
    // clip's index), the scene category through *ppszScene.
    static uint32_t ChooseSplat(uint32_t uState, float fSpinAngle, const char** ppszScene);
    // The blast spin rate for the avatar's horizontal speed (radians per
    // second, signed like vx).
    static float BlastSpinRate(float vx);

    // The held gadget (Part of the same update): ShowGadget reads the
    // item's "Gadget" display data (pGadget: that datum, null: the item's
    // own from the equipment data), builds its mesh hidden and marks it
    // pending; DrawGadget shows it and plays the draw clips; PutAwayGadget
    // hides it; FireGadget and StartGadgetLoop play the fire and loop clips.
    void ShowGadget(int32_t nEquip, const Script::Datum* pGadget = nullptr);
    // Whether the item is the one shown and still to be drawn: its display
    // stands built (callers that show the gadget every step build it once).
    bool IsGadgetShown(int32_t nEquip) const
    {
        return m_Ld.GadgetEquip == nEquip && (m_Ld.GadgetFlags & kGadgetFlag_Pending) != 0;
    }
    // The gadget cleared from the pose: put away and no longer drawn when
    // the grub comes to rest, until it is shown again; a gadget's rotation
    // of the body ends with it.
    void ClearGadget();
    // A gadget turns the body (Euler angles in radians, as the mesh takes
    // them) in place of the facing's rotation and the roll, until the
    // gadget is cleared from the pose.
    void SetPoseRotation(float x, float y, float z);
    void DrawGadget();
    void PutAwayGadget();
    void FireGadget(float x, float y);
    void StartGadgetLoop(float x, float y);
    bool IsGadgetFiring() const
    {
        return m_Ld.GadgetDisplay == kGadget_PreFire || m_Ld.GadgetDisplay == kGadget_Fire;
    }
    // The gadget's aim in -1 .. 1: it poses the aim and left-right clips.
    void SetAimAngle(float fAim);
    // Where an aiming gadget's "AimLocator" (or "3DDetonator") stands;
    // false without one.
    bool GetAimPoint(XVector3f* pOut) const;
    void ClearGadgetDisplay() override { PutAwayGadget(); }
    void RefreshDisplay() override { ReapplyGadget(); }
    MeshView* GetGadgetMesh() const { return m_pGadgetMesh.get(); }
    MeshView* GetHatMesh() const { return m_pHatMesh.get(); }
    BaseSound* GetGadgetSound(uint32_t u) const { return u < kNumGadgetSounds ? m_apGadgetSounds[u] : nullptr; }
    float GetTailClipLength(uint32_t u) const { return u < kNumTailClips ? m_afTailLengths[u] : 0.0f; }

    const LogicalData& GetLogicalData() const { return m_Ld; }
    uint32_t GetMatchClip(uint32_t uClip) const { return m_auClips[uClip % kNumMatchClips]; }
    float GetMatchClipLength(uint32_t uClip) const { return m_afLengths[uClip % kNumMatchClips]; }
    // The length in seconds of a clip named by an item file: the grub
    // mesh's clip of that name, else the held gadget mesh's; 0 when neither
    // has it (or for no name).
    float FindClipLength(const char* pszClip) const;
    // The body's roll the last update set (radians).
    float GetRoll() const { return m_fRoll; }
    BaseSound* GetWalkSound() const { return m_pWalkSound; }

private:
    // The update's parts; bPose: meshes and sounds are written (no shot is
    // being simulated).
    void UpdateGadget(float dt, bool bPose);
    void UpdateTail(float x, float y, float dt, bool bPose);
    void FindTail();
    // Builds the gadget's meshes and finds its clips from the display data
    // (the logical block keeps the item and state).
    bool BuildGadget(const Script::Datum* pGadget);
    void ReleaseGadget();
    void ReapplyGadget();
    void PoseGadgetClip(uint32_t uClip, float fTime, float fWeight);
    float GadgetClipLength(uint32_t uClip) const;
    void EnterGadgetState(uint32_t uState);
    void PlayGadgetSound(uint32_t uSound);
    bool HasGadgetClip(uint32_t uClip) const;
    void SetGadgetVisible(bool bVisible);
    // Weighs a clip to 0 when it exists.
    void ClearClip(uint32_t uClip);
    void PoseClip(uint32_t uClip, float fTime, float fWeight);
    // PoseClip for the update, which asked once whether to pose.
    void PoseInUpdate(bool bPose, uint32_t uClip, float fTime, float fWeight);
    void PoseStateClip(float dt, float vx, float vy, bool bPose);
    void PoseWalk(float dt, bool bPose);
    void StartWalkSound(const char* pszEvent);
    void StopWalkSound();
    bool HoldsEffect(int32_t nHandle) const;
    void UpdateThoughtBubble(float dt, bool bPose);
    void CreateBubbleAndGravestone(uint32_t uTeam, float fScale, float fHeight);

    LogicalData m_Ld;
    uint32_t m_auClips[kNumMatchClips] = {};
    float m_afLengths[kNumMatchClips] = {};
    bool m_abFound[kNumMatchClips] = {};
    uint32_t m_uElectrocutedTwinClip = 0;
    float m_fElectrocutedTwinLength = 0.0f;
    bool m_bTwinFound = false;
    BaseSound* m_pWalkSound = nullptr;
    std::unique_ptr<MeshView> m_pBubble;
    std::unique_ptr<MeshView> m_pGravestone;
    // The bubble's clips: start, loop, end.
    uint32_t m_auBubbleClips[3] = {};
    float m_afBubbleLengths[3] = {};
    int32_t m_nMode = 2;
    bool m_bOverride = false;
    bool m_bHidden = false;
    int8_t m_nVisible = -1; // what the meshes were last told (-1: nothing yet)
    float m_fRoll = 0.0f;
    BaseSound* m_apGadgetSounds[kNumGadgetSounds] = {};
    std::unique_ptr<MeshView> m_pGadgetMesh;
    std::unique_ptr<MeshView> m_pHatMesh;
    float m_afGadgetLengths[kNumGadgetClips] = {};
    float m_afGrubGadgetLengths[kNumGadgetClips] = {};
    // The datum the gadget was shown from (a reference is held).
    Script::Datum* m_pGadgetDatum = nullptr;
    uint32_t m_auTailClips[kNumTailClips] = {};
    float m_afTailLengths[kNumTailClips] = {};
    bool m_abTailFound[kNumTailClips] = {};
};

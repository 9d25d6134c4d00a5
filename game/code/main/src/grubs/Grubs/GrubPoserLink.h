// What a grub asks of its poser: the animation state of each grub state,
// the flags that tell the grub an animation has ended, and the display
// switches (idle, hidden, gravestone, thought bubble, slide effect). The
// poser that draws a grub in a match implements it; a grub without one (no
// poser class built, tests) talks to the do-nothing default, whose
// animations end at once so that no state waits for a poser that is not
// there. Main thread only.
#pragma once

#include <cstdint>

#include "grubs/framework/Trackable.h"
#include "xmath/XVector2.h"

// The poser's animation states the grub sets (the values are fixed).
enum GrubAnimState : uint32_t
{
    kGrubAnim_None = 0,
    kGrubAnim_Walk = 1,
    kGrubAnim_JumpStart = 2,
    kGrubAnim_Jump = 3,
    kGrubAnim_Backflip = 4,
    kGrubAnim_Forwardflip = 5,
    kGrubAnim_JumpLoop = 6,
    kGrubAnim_Fall = 7,
    kGrubAnim_BlastFlight1 = 8,
    kGrubAnim_BlastFlight2 = 9,
    kGrubAnim_BlastFlight3 = 10,
    kGrubAnim_BlastLanding = 11,
    kGrubAnim_FallLanding = 12,
    kGrubAnim_Aim = 13,
    kGrubAnim_NoClip = 14,
    kGrubAnim_KnockedOut = 15,
    kGrubAnim_Skid = 16,
    kGrubAnim_RopeSwing = 17,
    kGrubAnim_Dive = 18,
    kGrubAnim_BuriedRecover = 19,
    kGrubAnim_Electrocuted = 20,
    kGrubAnim_UnderWater = 21,
    kGrubAnim_Vault = 22,
};

class GrubPoserLink
{
public:
    virtual ~GrubPoserLink() = default;

    // The grub's own handle, through which the poser pokes its properties.
    virtual void SetActorHandle(TrackableHandle hGrub) {}
    // Set up for the grub of that round index (mesh, attachments).
    virtual void CreateGrubMesh(int32_t nGrubIndex) {}
    virtual void SetAnimState(uint32_t uState) {}
    virtual uint32_t GetAnimState() const { return kGrubAnim_None; }
    virtual void ResetStateAnims() {}
    virtual void SetAnimRate(float fRate) {}
    virtual bool IsAnimFinished() const { return true; }
    virtual bool IsElectrocutedDone() const { return true; }
    virtual void ClearElectrocutedDone() {}
    virtual bool IsBuriedRecoverDone() const { return true; }
    // The per-step update: the body's position and velocity (a blast flight
    // turns the body along it), the look direction, the facing and whether
    // the look direction is shown.
    virtual void UpdateFromGrub(const XVector2f& vPosition, const XVector2f& vVelocity, const XVector2f& vLook,
                                int32_t nFacing, bool bShowLook)
    {
    }
    // The grub's idle flag: the poser idles (fidgets) while it is set.
    virtual void SetIdle(bool bIdle) {}
    virtual void SetHidden(bool bHidden) {}
    virtual void SetGravestone(bool bShow) {}
    virtual void ShowThoughtBubble(bool bShow) {}
    // The flag the blasted state clears when it starts.
    virtual void ClearBlastFlag() {}
    virtual void StartSlideEffect() {}
    virtual void StopSlideEffect() {}
    virtual void StartWalkEffect() {}
    // The held gadget is put away (resurrection).
    virtual void ClearGadgetDisplay() {}
    // Re-applies what a restored snapshot holds.
    virtual void RefreshDisplay() {}
    // The screen effect of a surrendering grub.
    virtual void RequestScreenEffect(const char* pszEffect, bool bOn) {}
    // A one-shot sound at the grub.
    virtual void PlaySound(const char* pszEvent) {}

    // The link that answers for a grub without a poser.
    static GrubPoserLink& GetDefault();
};

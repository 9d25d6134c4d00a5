// A link in a chain of gadget hooks: every operation goes on to the hooks
// installed before it (or to the defaults), so a subsystem that installs its
// own derives from this, overrides only its rows and leaves the rest to
// whoever installed theirs earlier. Main thread only.
#pragma once

#include <cstdint>

#include "grubs/Gadgets/GadgetHooks.h"

class GadgetHooksChain : public GadgetHooks
{
public:
    // The hooks installed before this one (null: the defaults).
    GadgetHooks* m_pNext = nullptr;
    GadgetHooks& Next() { return m_pNext ? *m_pNext : m_Default; }

    void SetHudComponent(int32_t Component, bool bShow) override { Next().SetHudComponent(Component, bShow); }
    void ShowPrompt(uint32_t Slot, bool bShow) override { Next().ShowPrompt(Slot, bShow); }
    void ShowEquippedItem(int32_t EquipID) override { Next().ShowEquippedItem(EquipID); }
    void PlaceReticle(const float* pOrigin, const float* pDirection) override
    {
        Next().PlaceReticle(pOrigin, pDirection);
    }
    bool HasFuseTimeElement() override { return Next().HasFuseTimeElement(); }
    uint32_t AddWorldText(float x, float y, const char* pszText, uint32_t uColour) override
    {
        return Next().AddWorldText(x, y, pszText, uColour);
    }
    void UpdateWorldText(uint32_t uHandle, float x, float y, const char* pszText) override
    {
        Next().UpdateWorldText(uHandle, x, y, pszText);
    }
    void RemoveWorldText(uint32_t uHandle) override { Next().RemoveWorldText(uHandle); }
    void ShowFuseTime(uint32_t FuseTime) override { Next().ShowFuseTime(FuseTime); }
    void ShowEquipNumbers(float x, float y, float fOffsetX, float fOffsetY, uint32_t uNumber) override
    {
        Next().ShowEquipNumbers(x, y, fOffsetX, fOffsetY, uNumber);
    }
    void ShowGrubSelect(int32_t GrubIdent, bool bSelectable) override { Next().ShowGrubSelect(GrubIdent, bSelectable); }
    void SetGrubSelectShown(bool bShown) override { Next().SetGrubSelectShown(bShown); }
    bool HasPoser(int32_t GrubIdent) override { return Next().HasPoser(GrubIdent); }
    void ResetPose(int32_t GrubIdent) override { Next().ResetPose(GrubIdent); }
    void ShowGadget(int32_t GrubIdent, int32_t EquipID) override { Next().ShowGadget(GrubIdent, EquipID); }
    void StopHeldEffects(int32_t GrubIdent) override { Next().StopHeldEffects(GrubIdent); }
    void ShowHeldEffects(int32_t GrubIdent, int32_t EquipID) override { Next().ShowHeldEffects(GrubIdent, EquipID); }
    void PlayAnim(int32_t GrubIdent, uint32_t Anim) override { Next().PlayAnim(GrubIdent, Anim); }
    void SetAimBlend(int32_t GrubIdent, float fBlend) override { Next().SetAimBlend(GrubIdent, fBlend); }
    void SetPoseRotation(int32_t GrubIdent, float x, float y, float z) override
    {
        Next().SetPoseRotation(GrubIdent, x, y, z);
    }
    void RequestCamera(float x, float y) override { Next().RequestCamera(x, y); }
    bool IsCameraGranted() override { return Next().IsCameraGranted(); }
    void ReleaseCamera() override { Next().ReleaseCamera(); }
    void ShowTargetLook(uint32_t Look, bool bShow) override { Next().ShowTargetLook(Look, bShow); }
    void PlaceTargetLooks(float x, float y, uint32_t StrikeDirection) override
    {
        Next().PlaceTargetLooks(x, y, StrikeDirection);
    }
    void SetTargetLookAngle(float fFraction) override { Next().SetTargetLookAngle(fFraction); }
    void SetCameraTarget(float x, float y, float fDeadzoneWidth, float fDeadzoneHeight, float fSpeed) override
    {
        Next().SetCameraTarget(x, y, fDeadzoneWidth, fDeadzoneHeight, fSpeed);
    }
    bool GetLandscapeSize(float* pWidth, float* pHeight) override { return Next().GetLandscapeSize(pWidth, pHeight); }
    float GetLandscapeVerticalScale() override { return Next().GetLandscapeVerticalScale(); }
    void ClearTargetPosition() override { Next().ClearTargetPosition(); }
    void SetTargetPosition(float x, float y) override { Next().SetTargetPosition(x, y); }
    bool GetTargetPosition(float* pX, float* pY) override { return Next().GetTargetPosition(pX, pY); }
    void PlayScene(const char* pszScene, int32_t ActorGrubIdent) override
    {
        Next().PlayScene(pszScene, ActorGrubIdent);
    }
    void SetPendingSpeech(int32_t GrubIdent, const char* pszDeploy, const char* pszNoDamage) override
    {
        Next().SetPendingSpeech(GrubIdent, pszDeploy, pszNoDamage);
    }
    void GrubSays(int32_t GrubIdent, const char* pszLine) override { Next().GrubSays(GrubIdent, pszLine); }
    bool GetTurnFlag(uint32_t Flag) override { return Next().GetTurnFlag(Flag); }
    void SetTurnFlag(uint32_t Flag, bool bSet) override { Next().SetTurnFlag(Flag, bSet); }
    void SetRetreatTime(float fSeconds) override { Next().SetRetreatTime(fSeconds); }
    float GetTurnTimeLeft() override { return Next().GetTurnTimeLeft(); }
    int32_t GetCurrentTeam() override { return Next().GetCurrentTeam(); }
    uint32_t GetTurnSignal() override { return Next().GetTurnSignal(); }
    void SetTurnSignal(uint32_t Signal) override { Next().SetTurnSignal(Signal); }
    bool HasTeamLogic() override { return Next().HasTeamLogic(); }
    int32_t GetGrubIdent(int32_t Team, int32_t Grub) override { return Next().GetGrubIdent(Team, Grub); }
    bool IsGrubAlive(int32_t Team, int32_t Slot) override { return Next().IsGrubAlive(Team, Slot); }
    bool IsGrubPlayable(int32_t Team, int32_t Slot) override { return Next().IsGrubPlayable(Team, Slot); }
    void SubtractAmmo(int32_t Team, int32_t EquipID) override { Next().SubtractAmmo(Team, EquipID); }
    void SurrenderTeam(int32_t Team) override { Next().SurrenderTeam(Team); }
    int32_t GetCurrentGrubIdent() override { return Next().GetCurrentGrubIdent(); }
    int32_t FindNearestOtherGrub(int32_t GrubIdent) override { return Next().FindNearestOtherGrub(GrubIdent); }
    int32_t GetGrubFacing(int32_t GrubIdent) override { return Next().GetGrubFacing(GrubIdent); }
    bool IsGrubKnockedOut(int32_t GrubIdent) override { return Next().IsGrubKnockedOut(GrubIdent); }
    void SetGrubSurrender(int32_t GrubIdent, bool bSurrendered, bool bPending) override
    {
        Next().SetGrubSurrender(GrubIdent, bSurrendered, bPending);
    }
    void SetGrubSurrendering(int32_t GrubIdent) override { Next().SetGrubSurrendering(GrubIdent); }
    void SelectGrub(int32_t Team, int32_t Slot, int32_t GrubIdent) override
    {
        Next().SelectGrub(Team, Slot, GrubIdent);
    }
    void GetGrubPosition(int32_t GrubIdent, float* pX, float* pY) override
    {
        Next().GetGrubPosition(GrubIdent, pX, pY);
    }
    void RequestReequip(int32_t GrubIdent, int32_t EquipID) override { Next().RequestReequip(GrubIdent, EquipID); }
    void GetAvatarPosition(uint16_t AvatarIndex, float* pX, float* pY) override
    {
        Next().GetAvatarPosition(AvatarIndex, pX, pY);
    }
    int32_t GetGrubTeam(int32_t GrubIdent) override { return Next().GetGrubTeam(GrubIdent); }
    int32_t GetGrubSlot(int32_t GrubIdent) override { return Next().GetGrubSlot(GrubIdent); }
    void SetGrubVisible(int32_t GrubIdent, bool bVisible) override { Next().SetGrubVisible(GrubIdent, bVisible); }
    void SetGrubPosition(int32_t GrubIdent, float x, float y) override { Next().SetGrubPosition(GrubIdent, x, y); }
    void StopGrub(int32_t GrubIdent) override { Next().StopGrub(GrubIdent); }
    void SetMarkedGrub(int32_t GrubIdent) override { Next().SetMarkedGrub(GrubIdent); }
    uint32_t GetFuseIndex(int32_t Team, int32_t Grub) override { return Next().GetFuseIndex(Team, Grub); }
    void SetFuseIndex(int32_t Team, int32_t Grub, uint32_t Index) override { Next().SetFuseIndex(Team, Grub, Index); }
    float GetAimAngle(int32_t Team, int32_t Grub) override { return Next().GetAimAngle(Team, Grub); }
    void SetAimAngle(int32_t Team, int32_t Grub, float fValue) override { Next().SetAimAngle(Team, Grub, fValue); }
    void SetFuseTime(uint32_t FuseTime) override { Next().SetFuseTime(FuseTime); }
    void SetAimFacing(int32_t Facing) override { Next().SetAimFacing(Facing); }
    void CountUse(int32_t GrubIdent, int32_t EquipID) override { Next().CountUse(GrubIdent, EquipID); }
    void AddStatsCounter(uint32_t Counter, uint32_t Value) override { Next().AddStatsCounter(Counter, Value); }
    bool IsReplayRecording() override { return Next().IsReplayRecording(); }
    void AddReplayMarker(uint32_t Type, uint32_t Time, float x, float y, int32_t Camera) override
    {
        Next().AddReplayMarker(Type, Time, x, y, Camera);
    }
    void StartSuggestedReplay(const char* pszCamera) override { Next().StartSuggestedReplay(pszCamera); }
    bool FilterByPayload(uint32_t Time, bool* pFlags) override { return Next().FilterByPayload(Time, pFlags); }
    bool HasPayloadPool(int32_t ePayload) override { return Next().HasPayloadPool(ePayload); }
    bool IsSlotLoginPending(int32_t Slot) override { return Next().IsSlotLoginPending(Slot); }
    void AddSimulationEntity(TaskObject* pEntity) override { Next().AddSimulationEntity(pEntity); }

private:
    GadgetHooks m_Default;
};

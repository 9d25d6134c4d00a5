// The parachute's signal to the movement search: while the computer player
// simulates, the parachute gadget reports through the movement seam that it
// opened, and the test under way marks its node as needing the parachute.
//
// The movement seam is one object, installed by the HUD's links after this
// library's unit has started, so the link goes on top of whatever is
// installed when the movement search is built and hands every other entry
// down to it. The node store installs it for its own lifetime.
#pragma once

#include "grubs/Gadgets/MovementHooks.h"

class AIParachuteLink : public MovementHooks
{
public:
    void Install();
    void Remove();

    float GetClassValue(int32_t GrubIdent, const char* pszName, float fDefault) override
    {
        return Next().GetClassValue(GrubIdent, pszName, fDefault);
    }
    uint32_t GetRoundNumRopeSwings() override { return Next().GetRoundNumRopeSwings(); }
    bool IsRoundInfiniteRope() override { return Next().IsRoundInfiniteRope(); }
    float GetRoundGravityFactor() override { return Next().GetRoundGravityFactor(); }
    float GetRoundJetpackFuel() override { return Next().GetRoundJetpackFuel(); }
    bool IsRoundInfiniteJetpackFuel() override { return Next().IsRoundInfiniteJetpackFuel(); }
    uint32_t GetRoundEnderSignal() override { return Next().GetRoundEnderSignal(); }
    bool IsTurnInterrupted() override { return Next().IsTurnInterrupted(); }
    float GetWaterLevel() override { return Next().GetWaterLevel(); }
    float GetWind() override { return Next().GetWind(); }
    void SetIdleTime(uint32_t Ms) override { Next().SetIdleTime(Ms); }
    void SetMovementFlags() override { Next().SetMovementFlags(); }
    bool GetLaunchPoint(int32_t GrubIdent, int32_t EquipID, int32_t Facing, float fAim, float* pDir,
                        float* pOffset) override
    {
        return Next().GetLaunchPoint(GrubIdent, EquipID, Facing, fAim, pDir, pOffset);
    }
    void PushEquipFilter(EquipFilter* pFilter) override { Next().PushEquipFilter(pFilter); }
    void RemoveEquipFilter(EquipFilter* pFilter) override { Next().RemoveEquipFilter(pFilter); }
    void OpenEquipPanel(bool bOpen) override { Next().OpenEquipPanel(bOpen); }
    void ShowCommentary(const char* pszTextId, const char* pszTag, const char* pszValue) override
    {
        Next().ShowCommentary(pszTextId, pszTag, pszValue);
    }
    void AddRopeHook(int32_t Team) override { Next().AddRopeHook(Team); }
    void CloseRopeTally(int32_t Team) override { Next().CloseRopeTally(Team); }
    void SetParachuteTally(bool bSet) override { Next().SetParachuteTally(bSet); }
    // The one entry answered here.
    void SetAiParachuteOpened() override;
    uint32_t GetRopePose(int32_t GrubIdent) override { return Next().GetRopePose(GrubIdent); }
    void SetRopePose(int32_t GrubIdent, uint32_t Pose) override { Next().SetRopePose(GrubIdent, Pose); }
    void SetRopeRotation(int32_t GrubIdent, float x, float y, float z) override
    {
        Next().SetRopeRotation(GrubIdent, x, y, z);
    }
    void SetGadgetMode(int32_t GrubIdent, uint32_t Mode) override { Next().SetGadgetMode(GrubIdent, Mode); }
    void SetBackwards(int32_t GrubIdent, bool bBackwards) override { Next().SetBackwards(GrubIdent, bBackwards); }
    void LoadMesh(uint32_t Mesh, bool bLoad) override { Next().LoadMesh(Mesh, bLoad); }
    bool IsMeshLoaded(uint32_t Mesh) override { return Next().IsMeshLoaded(Mesh); }
    void PlaceMesh(uint32_t Mesh, const float* pPos, const float* pRot, const float* pScale) override
    {
        Next().PlaceMesh(Mesh, pPos, pRot, pScale);
    }
    void PlayMeshAnim(uint32_t Mesh, const char* pszAnim) override { Next().PlayMeshAnim(Mesh, pszAnim); }
    void PlaySound(const char* pszEvent, float x, float y, float z) override { Next().PlaySound(pszEvent, x, y, z); }
    void PlayEffect(const char* pszEffect, float x, float y) override { Next().PlayEffect(pszEffect, x, y); }
    void SetLoopSound(const char* pszEvent, bool bPlaying, uint16_t AvatarIndex) override
    {
        Next().SetLoopSound(pszEvent, bPlaying, AvatarIndex);
    }
    bool IsLoopSoundPlaying(const char* pszEvent) override { return Next().IsLoopSoundPlaying(pszEvent); }
    void ShowFuel(int32_t GrubIdent, uint32_t Fuel, float x, float y) override
    {
        Next().ShowFuel(GrubIdent, Fuel, x, y);
    }

private:
    MovementHooks& Next() { return m_pNext ? *m_pNext : m_Defaults; }

    bool m_bInstalled = false;
    // What was installed below (null: the defaults).
    MovementHooks* m_pNext = nullptr;
    MovementHooks m_Defaults;
};

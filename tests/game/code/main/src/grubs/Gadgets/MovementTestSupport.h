// The movement utilities' test bed: a recording fake of their seam, and a
// gadget fixture over a real physics world with a grub body in it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GadgetTestSupport.h"
#include "grubs/Gadgets/MovementHooks.h"
#include "grubs/Physics/PhysicsMan.h"
#include "physstep/PhysStepScene.h"

// Stands in for the game when a movement gadget is stepped: queries are answered from public
// members that a test sets beforehand, and commands are mostly turned into short strings in one
// shared list, so a test can check both that a call was made and where it came in the sequence.
// The inline setters do not feed the inline round queries, so a command never alters those
// answers. The fixture holds one such fake beside the physics world and the grub's body.
class FakeMovement : public MovementHooks
{
public:
    std::map<std::string, float> m_Class;
    uint32_t m_Swings = 1;
    bool m_bInfiniteRope = false;
    float m_Gravity = 0.0f;
    float m_Fuel = 10.0f;
    bool m_bInfiniteFuel = false;
    uint32_t m_RoundSignal = 0;
    bool m_bInterrupted = false;
    float m_Wind = 0.0f;
    // Far below anything near the origin, so a body there counts as above the water until a test
    // raises the level.
    float m_Water = -1.0e30f;
    bool m_bLaunchPoint = true;
    float m_aLaunchDir[2] = {0.0f, 1.0f};
    uint32_t m_RopePose = 0;
    bool m_abMeshLoaded[2] = {false, false};
    std::vector<std::string> m_Log;
    std::vector<std::vector<float>> m_RopeMeshPlacements;

    size_t Count(const std::string& prefix) const;
    void Log(const std::string& s) { m_Log.push_back(s); }

    float GetClassValue(int32_t GrubIdent, const char* pszName, float fDefault) override;
    uint32_t GetRoundNumRopeSwings() override { return m_Swings; }
    bool IsRoundInfiniteRope() override { return m_bInfiniteRope; }
    float GetRoundGravityFactor() override { return m_Gravity; }
    float GetRoundJetpackFuel() override { return m_Fuel; }
    bool IsRoundInfiniteJetpackFuel() override { return m_bInfiniteFuel; }
    uint32_t GetRoundEnderSignal() override { return m_RoundSignal; }
    bool IsTurnInterrupted() override { return m_bInterrupted; }
    float GetWaterLevel() override { return m_Water; }
    float GetWind() override { return m_Wind; }
    void SetMovementFlags() override { Log("MovementFlags"); }
    bool GetLaunchPoint(int32_t GrubIdent, int32_t EquipID, int32_t Facing, float fAim, float* pDir, float* pOffset) override;
    // Only the fact of the call is kept, not the pointer: the log shows push and remove in order
    // but cannot tell two filters apart.
    void PushEquipFilter(EquipFilter* pFilter) override { Log("PushFilter"); }
    void RemoveEquipFilter(EquipFilter* pFilter) override { Log("RemoveFilter"); }
    void ShowCommentary(const char* pszTextId, const char* pszTag, const char* pszValue) override;
    void AddRopeHook(int32_t Team) override { Log("RopeHook"); }
    void CloseRopeTally(int32_t Team) override { Log("RopeTally"); }
    void SetParachuteTally(bool bSet) override { Log(bSet ? "ParachuteTally(1)" : "ParachuteTally(0)"); }
    uint32_t GetRopePose(int32_t GrubIdent) override { return m_RopePose; }
    void SetRopePose(int32_t GrubIdent, uint32_t Pose) override;
    // Mode 3 is logged as "Mode(3)"; the grub is left out, so calls for different grubs read the
    // same.
    void SetGadgetMode(int32_t GrubIdent, uint32_t Mode) override { Log("Mode(" + std::to_string(Mode) + ")"); }
    void SetBackwards(int32_t GrubIdent, bool b) override { Log(b ? "Backwards(1)" : "Backwards(0)"); }
    // The mask keeps the index inside the two-entry array, so mesh 2 shares its flag with mesh 0
    // and mesh 3 with mesh 1. Loads are not logged.
    void LoadMesh(uint32_t Mesh, bool bLoad) override { m_abMeshLoaded[Mesh & 1] = bLoad; }
    bool IsMeshLoaded(uint32_t Mesh) override { return m_abMeshLoaded[Mesh & 1]; }
    void PlaceMesh(uint32_t Mesh, const float* pPos, const float* pRot, const float* pScale) override;
    void PlaySound(const char* pszEvent, float x, float y, float z) override { Log(std::string("Sound(") + pszEvent + ")"); }
    void PlayEffect(const char* pszEffect, float x, float y) override { Log(std::string("Effect(") + pszEffect + ")"); }
    void SetLoopSound(const char* pszEvent, bool bPlaying, uint16_t AvatarIndex) override;
    // Indexing the map adds a false entry for an unknown event, so a loop never started reads as
    // not playing, and the query itself can grow the map.
    bool IsLoopSoundPlaying(const char* pszEvent) override { return m_Loops[pszEvent]; }
    void ShowFuel(int32_t GrubIdent, uint32_t Fuel, float x, float y) override { Log("Fuel(" + std::to_string(Fuel) + ")"); }

    std::map<std::string, bool> m_Loops;
};

// A gadget fixture with a physics world (no gravity of its own) holding the
// grub's body, a circle of radius 1 and mass 1 at the origin.
class MovementFixture : public GadgetFixture
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Equips the item for the world's grub (team 0, grub 0).
    void EquipGrub(int32_t EquipID);
    // A gadget step, then one physics step.
    GadgetUpdate StepWorld(bool bContact = false, bool bGround = false);
    // An immovable box tagged as an obstacle.
    AvatarIndex_t Wall(float x, float y, float w, float h);
    // Needs the world to exist and the index to be set; before that the pointer is null and the
    // index invalid.
    PhysicsAvatar& GrubBody() { return m_pWorld->Man().GetAvatar(m_Grub); }
    PhysicsMan& Physics() { return m_pWorld->Man(); }

    std::unique_ptr<PhysStepWorld> m_pWorld;
    AvatarIndex_t m_Grub = kPAI_Invalid;
    // Held by value: googletest builds a new fixture for each test, so the log and the settings
    // start from their defaults every time.
    FakeMovement m_Move;
    int32_t m_Facing = 1;
    uint8_t m_FallingFast = 0;
};

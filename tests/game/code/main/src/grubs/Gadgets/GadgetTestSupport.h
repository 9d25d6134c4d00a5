// The gadgets' test bed: the engine's classes registered once, equipment
// files for every row written into a temporary "scripts:" root, a game task
// manager whose hooks can simulate a shot, a recording fake of the gadgets'
// seam with a small fake team, and stand-in gadgets whose steps a test
// scripts, serving kinds 2, 26 and 27 in place of their own classes.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/code/main/src/grubs/framework/TestRootStorage.h"
#include "grubs/Gadgets/BaseGadget.h"
#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GadgetMan.h"
#include "grubs/framework/TaskManHooks.h"
#include "support/TempDir.h"

class TaskMan;

class SimulationHooks : public TaskManHooks
{
public:
    bool IsSimulatingShot() override { return m_bSimulating; }
    uint32_t GetSimulationTime() override { return m_SimulationTime; }
    bool m_bSimulating = false;
    uint32_t m_SimulationTime = 0;
};

// Records every call that reaches the seam ("Name(args)") and answers from
// a small fake team: team t's slot s is grub t * 4 + s.
class RecordingHooks : public GadgetHooks
{
public:
    std::vector<std::string> m_Log;
    uint32_t m_Signal = kSignal_None;
    bool m_abTurnFlags[kTurnFlag_Max] = {};
    bool m_bTeamLogic = true;
    bool m_bPoser = true;
    int32_t m_CurrentTeam = 0;
    int32_t m_CurrentGrub = 0;
    float m_TurnTimeLeft = 30.0f;
    bool m_bLoginPending = true;
    bool m_bPayloadForbidsWalk = false;
    bool m_bCameraGranted = true;
    bool m_bLandscape = false;
    float m_LandscapeWidth = 1000.0f, m_LandscapeHeight = 500.0f;
    std::map<int32_t, bool> m_Dead, m_KnockedOut;
    std::map<int32_t, int32_t> m_Facing;
    std::map<int32_t, uint32_t> m_Ammo;
    uint32_t m_FuseIndex = 0;
    float m_AimValue = 0.0f;
    std::vector<TaskObject*> m_SimulationEntities;

    void Log(const std::string& s) { m_Log.push_back(s); }
    size_t Count(const std::string& prefix) const;
    // Calls that show something to the player or play it to them.
    size_t PresentationCalls() const;

    void SetHudComponent(int32_t Component, bool bShow) override;
    void ShowPrompt(uint32_t Slot, bool bShow) override;
    void ShowEquippedItem(int32_t EquipID) override;
    void ShowFuseTime(uint32_t FuseTime) override;
    bool HasFuseTimeElement() override { return true; }
    void ShowGrubSelect(int32_t GrubIdent, bool bSelectable) override;
    void SetGrubSelectShown(bool bShown) override;
    bool HasPoser(int32_t GrubIdent) override { return m_bPoser; }
    void ResetPose(int32_t GrubIdent) override;
    void ShowGadget(int32_t GrubIdent, int32_t EquipID) override;
    void StopHeldEffects(int32_t GrubIdent) override;
    void ShowHeldEffects(int32_t GrubIdent, int32_t EquipID) override;
    void SetAimBlend(int32_t GrubIdent, float fBlend) override;
    void SetPoseRotation(int32_t GrubIdent, float x, float y, float z) override;
    void ShowTargetLook(uint32_t Look, bool bShow) override;
    void RequestCamera(float x, float y) override { Log("RequestCamera"); }
    bool IsCameraGranted() override { return m_bCameraGranted; }
    void ReleaseCamera() override { Log("ReleaseCamera"); }
    bool GetLandscapeSize(float* pWidth, float* pHeight) override;
    void SetTargetPosition(float x, float y) override;
    // The remembered target is kept (not logged) so it can be answered.
    void ClearTargetPosition() override { m_bTargetSet = false; }
    bool GetTargetPosition(float* pX, float* pY) override;
    bool m_bTargetSet = false;
    float m_TargetX = 0.0f, m_TargetY = 0.0f;
    void PlayScene(const char* pszScene, int32_t ActorGrubIdent) override;
    void SetPendingSpeech(int32_t GrubIdent, const char* pszDeploy, const char* pszNoDamage) override;
    void GrubSays(int32_t GrubIdent, const char* pszLine) override;
    bool GetTurnFlag(uint32_t Flag) override { return Flag < kTurnFlag_Max && m_abTurnFlags[Flag]; }
    void SetTurnFlag(uint32_t Flag, bool bSet) override;
    void SetRetreatTime(float fSeconds) override;
    float GetTurnTimeLeft() override { return m_TurnTimeLeft; }
    int32_t GetCurrentTeam() override { return m_CurrentTeam; }
    uint32_t GetTurnSignal() override { return m_Signal; }
    void SetTurnSignal(uint32_t Signal) override { m_Signal = Signal; }
    bool HasTeamLogic() override { return m_bTeamLogic; }
    int32_t GetGrubIdent(int32_t Team, int32_t Grub) override;
    bool IsGrubAlive(int32_t Team, int32_t Slot) override;
    void SubtractAmmo(int32_t Team, int32_t EquipID) override;
    void SurrenderTeam(int32_t Team) override;
    int32_t GetCurrentGrubIdent() override;
    int32_t FindNearestOtherGrub(int32_t GrubIdent) override { return GrubIdent >= 0 ? 4 : -1; }
    int32_t GetGrubFacing(int32_t GrubIdent) override;
    bool IsGrubKnockedOut(int32_t GrubIdent) override;
    void SetGrubSurrender(int32_t GrubIdent, bool bSurrendered, bool bPending) override;
    void SetGrubSurrendering(int32_t GrubIdent) override;
    void SelectGrub(int32_t Team, int32_t Slot, int32_t GrubIdent) override;
    void RequestReequip(int32_t GrubIdent, int32_t EquipID) override;
    uint32_t GetFuseIndex(int32_t Team, int32_t Grub) override { return m_FuseIndex; }
    float GetAimAngle(int32_t Team, int32_t Grub) override { return m_AimValue; }
    void CountUse(int32_t GrubIdent, int32_t EquipID) override;
    void AddStatsCounter(uint32_t Counter, uint32_t Value) override;
    bool IsReplayRecording() override { return true; }
    void AddReplayMarker(uint32_t Type, uint32_t Time, float x, float y, int32_t Camera) override;
    void StartSuggestedReplay(const char* pszCamera) override { Log(std::string("SuggestReplay(") + pszCamera + ")"); }
    bool FilterByPayload(uint32_t Time, bool* pFlags) override;
    bool IsSlotLoginPending(int32_t Slot) override { return m_bLoginPending; }
    void AddSimulationEntity(TaskObject* pEntity) override { m_SimulationEntities.push_back(pEntity); }
    void PlaceReticle(const float* pOrigin, const float* pDirection) override { Log("HudReticle"); }
    // The fake team's slots; grub positions kept here (0, 0 by default).
    int32_t GetGrubTeam(int32_t GrubIdent) override { return GrubIdent < 0 ? -1 : GrubIdent / 4; }
    int32_t GetGrubSlot(int32_t GrubIdent) override { return GrubIdent < 0 ? -1 : GrubIdent % 4; }
    void GetGrubPosition(int32_t GrubIdent, float* pX, float* pY) override;
    void SetGrubPosition(int32_t GrubIdent, float x, float y) override;
    void SetGrubVisible(int32_t GrubIdent, bool bVisible) override;
    void StopGrub(int32_t GrubIdent) override { Log("StopGrub(" + std::to_string(GrubIdent) + ")"); }
    void SetMarkedGrub(int32_t GrubIdent) override { Log("MarkedGrub(" + std::to_string(GrubIdent) + ")"); }
    std::map<int32_t, std::pair<float, float>> m_GrubPositions;
    std::map<int32_t, bool> m_Hidden;
};

// A gadget whose step a test scripts: what it does in Equip and Process.
class ScriptedGadget : public BaseGadget
{
public:
    struct Plan
    {
        int32_t ChainOnEquip = kGadget_Max;
        int32_t ChainOnProcess = kGadget_Max;
        bool bDeselectOnEquip = false;
        bool bDeselectOnProcess = false;
        // A gadget that raises a chain to this kind as it is equipped and
        // again as it is unequipped: two of them chain in a cycle.
        int32_t CycleTo = kGadget_Max;
    };
    void Equip() override;
    void Process(GadgetUpdate& rUpdate) override;
    void Unequip() override;
    void OnFirstPayloadDeployed() override;
    void OnAllPayloadsDeployed() override;
    void OnFirstPayloadFinished() override;
    void OnAllPayloadsFinished() override;
    void OnTurnEnd() override;

    Plan m_Plan;
    static std::vector<std::string> s_Log;
};

#define SCRIPTED_GADGET(Name) \
    class Name : public ScriptedGadget \
    { \
        QOR_DECLARE_TASK_CLASS(Name, XEntityClass) \
    };
SCRIPTED_GADGET(TestGadgetA) // kind 2
SCRIPTED_GADGET(TestGadgetB) // kind 26
SCRIPTED_GADGET(TestGadgetC) // kind 27
#undef SCRIPTED_GADGET

// The kinds the stand-in gadgets serve, an item of each, and an item whose
// kind the fixture leaves without a gadget.
constexpr int32_t kKindA = kGadget_Girder;
constexpr int32_t kKindB = kGadget_TeleSwap;
constexpr int32_t kKindC = kGadget_TeleShield;
constexpr int32_t kItemA = kEquip_Girder;       // kind 2
constexpr int32_t kItemB = kEquip_Teleswap;     // kind 26
constexpr int32_t kItemC = kEquip_Teleshield;   // kind 27
constexpr int32_t kItemUnserved = kEquip_UFO;   // kind 34: no class

class GadgetFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // The stand-ins serve their kinds (and the unserved item's kind has no
    // gadget), or every kind its own class; for the next Start. SetUp serves
    // the stand-ins.
    static void ServeStandIns(bool bServe);
    // Writes an item's "Gadget" entries (added to the defaults every item
    // has) before the manager loads them.
    void SetItemGadget(int32_t EquipID, const std::string& entries);
    // Loads the items and makes the manager; the fixture's own hooks.
    void Start();
    void StopManager();
    void Equip(int32_t EquipID, int32_t Team = 0, int32_t Grub = 0);
    GadgetUpdate Step(bool bContact = true);
    // A press of the gadget's "Fire" for the next step.
    void Fire(BaseGadget* pGadget);
    template <class T> T* Gadget(int32_t Kind) { return static_cast<T*>(m_pMan->GetGadget(Kind)); }
    uint32_t Now() const;

    TempDir m_Dir;
    TestRootStorage* m_pRoot = nullptr;
    TaskMan* m_pTaskMan = nullptr;
    SimulationHooks m_TaskHooks;
    RecordingHooks m_Hooks;
    GadgetMan* m_pMan = nullptr;
    std::map<int32_t, std::string> m_ItemEntries;
    int32_t m_nLiveDatums = 0;
};

// The standard "Gadget" defaults every test item starts from.
extern const char kTestGadgetDefaults[];

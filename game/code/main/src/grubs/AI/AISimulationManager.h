// The computer player's simulation bracket: trial moves and shots are
// played on the live world and everything they may change is put back.
//
// How to open and close a trial (one bracket per weapon or per movement
// search; the caller switches the property mode Logical -> Outside ->
// Simulation before and back after):
//
//     AISimulationManager& sim = *AISimulationManager::GetInstance();
//     sim.BeginSimulation();   // lists the standing set, keeps story, input,
//     sim.TakeSnapshot();      //   random state; saves the listed entities
//     ... step the trial: PhysicsMan::PrepareStep/Step, the grub's update,
//         AIPayloadMan::UpdateSimulation; an entity touched now is listed
//         and saved at once through AddEntity ...
//     sim.EndSimulation();     // every listed entity, the physics, the
//                              //   story, the input and the random state
//                              //   as before
//
// Between movement tests inside one bracket, SaveCurrentGrub and
// RestoreCurrentGrub put the current grub back without ending it.
//
// While the bracket is open IsSimulating() is true: the task manager's clock
// reports GetSimulationTime(), sounds, scenes and the HUD stay quiet, and
// payload drops go to the computer player's own pools. Only the entities
// listed (at most 32, about 10 KB) are saved, not the whole world. One
// instance, owned by the AI manager; main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "grubs/Physics/PhysicsAvatar.h"

class TaskObject;
class PhysicalEntity;

class AISimulationManager
{
public:
    static constexpr uint32_t kMaxSnapshottedItems = 32;
    static constexpr uint32_t kMaxDynamicPhysEnts = 10;
    static constexpr uint32_t kDefaultCapacity = 10240;
    static constexpr uint16_t kStreamMark = 0x00FF;
    // The movement search's vicinity flags a simulated crate bot sets.
    static constexpr uint32_t kVicinity_HealthCrate = 0x1;
    static constexpr uint32_t kVicinity_WeaponCrate = 0x2;
    static constexpr uint32_t kVicinity_UtilityCrate = 0x4;
    static constexpr uint32_t kVicinity_CoinCrate = 0x800;

    AISimulationManager();
    ~AISimulationManager();
    AISimulationManager(const AISimulationManager&) = delete;
    AISimulationManager& operator=(const AISimulationManager&) = delete;
    static AISimulationManager* GetInstance() { return c_pTheInstance; }

    // The process-wide simulation flag and clock (the task manager's hooks
    // answer through them).
    static bool IsSimulating() { return s_bSimulating; }
    static uint32_t GetSimulationTime() { return s_uSimulationTime; }
    static void SetSimulationTime(uint32_t uTime) { s_uSimulationTime = uTime; }
    bool IsSnapshotTaken() const { return m_bSnapshotTaken; }

    // Lists an entity; false when it is already listed, the table is full
    // or (after the snapshot) it could not be saved, in which case it is
    // not listed either.
    bool AddEntity(TaskObject* pEntity);
    void TakeSnapshot();
    void BeginSimulation();
    void EndSimulation();
    void SaveCurrentGrub();
    void RestoreCurrentGrub();

    // Bodies a simulated contact brought into the trial.
    void AddPhysEnt(PhysicalEntity* pEntity);
    bool IsDynamicPhysEnt(AvatarIndex_t uIdent) const;
    bool OnSimulatedContact(const AvatarHandle& Avatar, const PhysicsContact& rContact);

    // The equipment item whose gadget the next bracket lists (-1: none).
    void SetEquipUnderTest(int32_t EquipID) { m_EquipUnderTest = EquipID; }
    // Crate kinds a simulated collection bot met since the last clear.
    uint32_t GetVicinityFlags() const { return m_uVicinityFlags; }
    void ClearVicinityFlags() { m_uVicinityFlags = 0; }

    uint32_t GetEntryCount() const { return m_uFreeEntryIndex; }
    TaskObject* GetEntry(uint32_t uIndex) const;
    uint32_t GetPendingTotalSize() const { return m_uPendingTotalSize; }
    uint32_t GetDynamicPhysEntCount() const { return m_uDynamicPhysEnts; }
    // The kept story and input states (tests read and swap them).
    std::vector<uint8_t>& GetStoryBuffer() { return m_StoryBuffer; }
    std::vector<uint8_t>& GetInputBuffer() { return m_InputBuffer; }
    // Writes the story and input buffers in the other byte order (tests).
    void SetWriteReversed(bool bReversed) { m_bWriteReversed = bReversed; }

    void SaveStoryState();
    void RestoreStoryState();
    void SaveInputState();
    void RestoreInputState();

private:
    struct Entry
    {
        TaskObject* m_pEntity;
        uint32_t m_uSize;
    };

    static AISimulationManager* c_pTheInstance;
    static bool s_bSimulating;
    static uint32_t s_uSimulationTime;

    Entry m_aEntries[kMaxSnapshottedItems] = {};
    std::vector<uint8_t> m_Snapshot;
    std::vector<uint8_t> m_GrubBuffer;
    std::vector<uint8_t> m_StoryBuffer;
    std::vector<uint8_t> m_InputBuffer;
    uint32_t m_uCapacity = 0;
    uint32_t m_uPendingTotalSize = 0;
    uint32_t m_uFreeEntryIndex = 0;
    uint32_t m_uDynamicPhysEnts = 0;
    PhysicalEntity* m_apDynamicPhysEnts[kMaxDynamicPhysEnts] = {};
    bool m_bSnapshotTaken = false;
    bool m_bWriteReversed = false;
    int32_t m_EquipUnderTest = -1;
    uint32_t m_uVicinityFlags = 0;
    uint32_t m_auRandState[5] = {};
};

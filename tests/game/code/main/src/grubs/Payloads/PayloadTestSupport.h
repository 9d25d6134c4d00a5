// The payloads' test bed: the engine's classes registered once, the
// generated equipment and standalone payload files copied into a temporary
// "scripts:" root (a test may replace one before the start), a game task
// manager whose hooks can simulate a shot, a physics world of the physics
// stepper's (with its cave landscape when asked), a recording story engine
// that answers an explosion's numbers, the explosion manager with its
// effects recorded, and the round's payload manager with its pools.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/code/main/src/grubs/framework/TestRootStorage.h"
#include "grubs/Gadgets/BaseGadget.h"
#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Payloads/BasePayload.h"
#include "grubs/Payloads/PayloadMan.h"
#include "grubs/Physics/PhysicsAvatar.h"
#include "grubs/framework/PayloadWatcher.h"
#include "grubs/framework/TaskManHooks.h"
#include "physstep/PhysStepScene.h"
#include "support/TempDir.h"

class TaskMan;
class ExplosionMan;
class BaseTurnStats;

class PayloadSimulationHooks : public TaskManHooks
{
public:
    bool IsSimulatingShot() override { return m_bSimulating; }
    uint32_t GetSimulationTime() override { return m_SimulationTime; }
    bool m_bSimulating = false;
    uint32_t m_SimulationTime = 0;
};

// The stepper's story engine, which also answers the numbers an explosion
// reads (each 1, the sound the explosion's) and keeps each closed story's
// words.
class RecordingStories : public PhysStepStories
{
public:
    bool GetNumber(const char* pszName, float& rValue) override;
    bool GetSoundName(char* pszOut, uint32_t uSize) override;
};

inline constexpr GUID CLSID_TestPayload = {
    0x5E2A9E00, 0x1B7D, 0x4C83, {0x9F, 0x26, 0x3D, 0x81, 0xE4, 0x57, 0x0A, 0xC9}};

// A payload class for tests: a bazooka-like payload that completes random
// drops, serving kinds the program has no class for yet.
class TestPayload : public BasePayload
{
    QOR_DECLARE_TASK_CLASS(TestPayload, XEntityClass)

public:
    HRESULT CompleteRandomDrop(PayloadDrop& rDrop) override { return S_OK; }
    HRESULT Activate(const PayloadDrop& rDrop) override
    {
        m_nFuseTime = rDrop.m_FuseTime;
        return BasePayload::Activate(rDrop);
    }
    void OnRoundReady() override { ++m_nReady; }
    void OnRoundIntro() override { ++m_nIntro; }
    int32_t m_nReady = 0;
    int32_t m_nIntro = 0;
    // The last drop's fuse.
    int32_t m_nFuseTime = 0;
};

// A watcher that records what it hears.
class RecordingWatcher : public PayloadWatcher
{
public:
    uint32_t GetExpectedPayloadCount() const override { return 1; }
    uint32_t GetDeployedPayloadCount() const override { return static_cast<uint32_t>(m_Deployed.size()); }
    void OnPayloadDeployed(int32_t Handle) override { m_Deployed.push_back(Handle); }
    void OnPayloadFinished(int32_t Handle) override { m_Finished.push_back(Handle); }
    std::vector<int32_t> m_Deployed, m_Finished;
};

class PayloadFixture : public ::testing::Test
{
public:
    // What the explosion manager played: "<effect>@<x>,<y>".
    static std::vector<std::string> s_Effects;

protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces a file of the equipment folder ("Bazooka.txt", ...) before
    // the start.
    void WriteEquipFile(const std::string& name, const std::string& text);
    // The generated file's text.
    std::string ReadEquipFile(const std::string& name) const;
    // The world (with the cave landscape: land below row 500 of 768), the
    // caches' resets, the equipment data and the payload manager.
    void Start(bool bCave = false);
    void StopManager();
    // Takes down what Start made and starts again, reading the equipment
    // files afresh (after a test changed one).
    void Restart(bool bCave = false);
    // One logical step: the physics, then every payload in play, then the
    // clock moves on.
    void Step(int n = 1);
    uint32_t Now() const;
    // A snapshot round trip: the physics world's and the payload's images
    // taken, up to 100 steps of the payload's image kept (ending early once
    // it leaves play when bWhileInPlay), both images loaded again and the
    // clock set back; each step then has to give the image it gave before.
    // pfnStep is one step (Step() when empty). Answers the steps compared.
    size_t ExpectTheSameStepsAfterALoad(BasePayload* pPayload, const std::string& what, bool bWhileInPlay,
                                      const std::function<void()>& pfnStep = {});

    // A drop of the item's first payload entry (the bazooka's shell by
    // default) at a point with a velocity per second.
    PayloadDrop ItemDrop(int32_t EquipID, float x, float y, float vx = 0.0f, float vy = 0.0f);
    // Drops the record and answers the payload it put into play (null when
    // none came into play).
    BasePayload* DropAndFind(const PayloadDrop& rDrop);
    // A contact of the payload with the landscape's avatar, which the
    // payload's sensor is made to see as the category given (PayloadCommon's
    // kCat_ values), at the point.
    PhysicsInteraction ContactAs(BasePayload* pPayload, uint32_t uCategory, float x, float y);
    // The turn statistics' wind and water level (made on first use).
    void SetWind(float fWind);
    void SetWaterLevel(float fLevel);

    std::string Words(uint32_t Story) { return m_pStories->Words(Story); }

    TempDir m_Dir;
    TestRootStorage* m_pRoot = nullptr;
    TaskMan* m_pTaskMan = nullptr;
    PayloadSimulationHooks m_TaskHooks;
    std::unique_ptr<RecordingStories> m_pStories;
    std::unique_ptr<PhysStepWorld> m_pWorld;
    ExplosionMan* m_pExplosions = nullptr;
    BaseTurnStats* m_pTurnStats = nullptr;
    PayloadMan* m_pMan = nullptr;
    bool m_bHaveData = false;
    int32_t m_nLiveDatums = 0;
};

// Generated data is needed: skips the test when the build has none.
#define PAYLOAD_NEEDS_DATA()                                                                                           \
    if (!m_bHaveData)                                                                                                  \
    GTEST_SKIP() << "this build generates no data root"

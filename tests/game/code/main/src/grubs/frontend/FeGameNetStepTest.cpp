// The bridge's game object steps the network game once per logical step:
// the bridge's update runs in both the logical and the graphical update of
// the game's task manager, and a match stepped in the graphical one would
// move with the frame rate instead of the 33 ms clock every machine shares.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "grubs/Online/NetGame.h"
#include "grubs/Online/NetGameWorld.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/TaskManHooks.h"
#include "grubs/frontend/FeGame.h"
#include "xapp/TaskManager.h"

namespace
{
// Counts the network game's pumps (its clock's step ends every one) and
// where the task manager was when each ran.
class CountingWorld : public NetGameWorld
{
public:
    std::vector<std::string> pumps;
    void TimeTakeFrames() override {}
    void TimePump() override
    {
        const TaskMan* pTaskMan = TaskMan::GetInstance();
        pumps.push_back(pTaskMan && pTaskMan->IsInUpdate() ? "logical" : "elsewhere");
    }
    void SyncPump() override {}
    bool SyncIsIdle() override { return true; }
    void SyncDone() override {}
    void TimeDone() override {}
};

// The bridge's update as the platform unit installs it: it ends with the
// game object's network game step, in both updates.
class BridgeHooks : public TaskManHooks
{
public:
    explicit BridgeHooks(FeGame& game) : m_Game(game) {}
    void PlatformUpdate() override { m_Game.NetGameStep(); }

private:
    FeGame& m_Game;
};
} // namespace

TEST(FeGameNetStep, TheNetworkGameStepsInLogicalUpdatesOnly)
{
    CountingWorld world;
    NetGame::SetWorld(&world);
    FeGame game;
    BridgeHooks hooks(game);

    auto* pEngine = static_cast<TaskManager*>(TaskManager::QorCreate());
    pEngine->AddRef();
    ASSERT_EQ(pEngine->Init(), S_OK);
    pEngine->SetSplitMode(true);
    auto* pTaskMan = static_cast<TaskMan*>(TaskMan::QorCreate());
    pTaskMan->AddRef();
    pTaskMan->SetHooks(&hooks);
    pEngine->AddTask(pTaskMan);

    // Outside any update (a frame's own work, a dialog's wait) nothing moves.
    game.NetGameStep();
    EXPECT_TRUE(world.pumps.empty());

    // The first frame runs one logical step and one graphical update; a
    // 100 ms frame runs the three steps due and one graphical update; 10 ms
    // frames run a step about every third frame. One pump per step, each
    // inside it.
    uint32_t uTime = 0;
    pEngine->Update(&uTime);
    EXPECT_EQ(world.pumps, std::vector<std::string>{"logical"});
    uTime = 100;
    pEngine->Update(&uTime);
    EXPECT_EQ(world.pumps.size(), 4u);
    for (uTime = 110; uTime <= 200; uTime += 10)
        pEngine->Update(&uTime);
    EXPECT_EQ(world.pumps.size(), 7u);
    EXPECT_EQ(world.pumps, std::vector<std::string>(7, "logical"));
    EXPECT_EQ(pTaskMan->GetLogicalTotal() / TaskMan::kStepMs, 7u) << "one pump for every logical step";

    pTaskMan->SetHooks(nullptr);
    pEngine->Shutdown();
    pEngine->Release();
    pTaskMan->Release();
    NetGame::SetWorld(nullptr);
}

// Task objects and an engine-driven task manager shared by the game
// framework's tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TestRootStorage.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/TaskObject.h"
#include "xapp/TaskManager.h"

// What the test objects did, in order: "name:L@clock", "name:G@clock",
// "name:S" (shut down).
extern std::vector<std::string> g_FrameworkLog;

// A task object with n bytes of snapshot data of its own and a script of
// what it does in its logical update.
// The game state machine back as the program starts it: at boot, heading
// for attract, with no observers.
void ResetGameStateForTest();

class LoggingObject : public TaskObject
{
    QOR_DECLARE_CLASS(LoggingObject)
public:
    std::string m_Name = "o";
    std::vector<uint8_t> m_Data;      // snapshot data after the suspended byte
    // When updated, removes m_pRemoveWhom (itself when null) from this parent.
    TaskObject* m_pRemoveFrom = nullptr;
    TaskObject* m_pRemoveWhom = nullptr;
    uint32_t m_uUpdates = 0;

    int32_t LogicalUpdate(uint32_t uClock) override;
    int32_t GraphicalUpdate(uint32_t uClock) override;
    void Shutdown() override;
    uint32_t GetDataSize() override { return 1 + static_cast<uint32_t>(m_Data.size()); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
};

// The engine's task manager in split mode with a game task manager added as
// a service: Frame(t) runs one engine frame at time t, so the game's logical
// step runs every 33 ms and its graphical step every frame.
class GameTreeFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    void Frame(uint32_t uTime) { m_pEngine->Update(&uTime); }
    LoggingObject* Make(const char* pszName, TaskObject* pParent);
    // Runs the body inside one logical (or graphical) update of a task object
    // added for it, where the logic (or graphical) random stream may draw.
    void InLogicalUpdate(std::function<void()> body);
    void InGraphicalUpdate(std::function<void()> body);

    TaskManager* m_pEngine = nullptr;
    TaskMan* m_pTaskMan = nullptr;
    LoggingObject* m_pRoot = nullptr;
};

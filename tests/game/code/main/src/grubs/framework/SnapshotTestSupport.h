// A small deterministic game for the snapshot and replay tests: movers whose
// logical update reads the logical input channels and the logic random
// stream, the step hooks that pump replays and snapshots the way the game
// task manager's owner does, and stand-ins for the parts of a snapshot that
// other subsystems own.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "FrameworkTestSupport.h"
#include "grubs/framework/DataSnapshot.h"
#include "grubs/framework/Property.h"
#include "grubs/framework/ReplayMan.h"

// Runs a scope in a property mode (names are looked up in the logical step).
struct PropertyModeScope
{
    explicit PropertyModeScope(uint32_t Mode) { Property::SetMode(Mode); }
    ~PropertyModeScope() { Property::SetMode(Property::kMode_Outside); }
};

constexpr uint32_t kTestChannels = 4;
// The logical input as the game objects see it this step.
extern std::array<float, kTestChannels> g_TestInput;

class Mover : public TaskObject
{
    QOR_DECLARE_CLASS(Mover)
public:
    struct Data
    {
        int32_t m_Position;
        uint32_t m_Rolls;
        uint32_t m_Clock;
    } m_Data = {};
    int32_t LogicalUpdate(uint32_t uClock) override;
    uint32_t GetDataSize() override { return TaskObject::GetDataSize() + sizeof(m_Data); }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;
};

// Stand-ins for the script, story, logical GUI input, GUI users and
// landscape: each part is a text written as a 32-bit length and its bytes.
class FakeParts : public SnapshotParts
{
public:
    std::string m_Script = "script", m_Story = "story", m_GuiInput = "input";
    std::array<std::string, DataSnapshot::kGuiUserCount> m_Users = {"u0", "u1", "u2", "u3", "u4"};
    std::vector<uint8_t> m_Land;
    bool m_bNetwork = false;
    std::vector<std::string> m_Log; // "save:script", "load:user2", ...

    HRESULT SaveScript(StreamWriter& w) override { return Put(w, "script", m_Script); }
    HRESULT LoadScript(StreamReader& r) override { return Get(r, "script", m_Script); }
    HRESULT SaveStory(StreamWriter& w) override { return Put(w, "story", m_Story); }
    HRESULT LoadStory(StreamReader& r) override { return Get(r, "story", m_Story); }
    // An unsteady part writes less on every second save (the writing pass
    // after the measuring one).
    bool m_bUnsteady = false;
    uint32_t m_uInputSaves = 0;
    HRESULT SaveGuiInput(StreamWriter& w) override
    {
        bool bShort = m_bUnsteady && (m_uInputSaves++ & 1);
        return Put(w, "input", bShort ? m_GuiInput.substr(1) : m_GuiInput);
    }
    HRESULT LoadGuiInput(StreamReader& r) override { return Get(r, "input", m_GuiInput); }
    HRESULT SaveGuiUser(uint32_t u, StreamWriter& w) override { return Put(w, "user" + std::to_string(u), m_Users[u]); }
    HRESULT LoadGuiUser(uint32_t u, StreamReader& r) override { return Get(r, "user" + std::to_string(u), m_Users[u]); }
    bool IsNetworkGame() override { return m_bNetwork; }
    uint32_t GetLandscapeSize() override { return static_cast<uint32_t>(m_Land.size()) + 16; }
    uint32_t SaveLandscape(uint8_t* pDest, uint32_t uCapacity) override;
    void LoadLandscape(const uint8_t* pSource, uint32_t uSize) override { m_Land.assign(pSource, pSource + uSize); }

private:
    HRESULT Put(StreamWriter& w, const std::string& part, const std::string& text);
    HRESULT Get(StreamReader& r, const std::string& part, std::string& text);
};

// The step hooks: replays play and close each step, the input pump hands
// every channel's value to the replay manager (as the input target would)
// or, during a playback, takes the values the replay source holds, and
// snapshot requests are processed at the end of the step.
class ReplayStepHooks : public TaskManHooks
{
public:
    // The live input of each step, by step number (missing steps keep the
    // previous values).
    std::vector<std::array<float, kTestChannels>> m_Script;
    uint32_t m_uStep = 0;

    void ReplayPlayStep() override;
    void LogicalGuiInputUpdate(uint32_t uGameClock) override;
    void ReplayEndStep() override;
};

class TestReplayHooks : public ReplayHooks
{
public:
    uint32_t GetChannelCount() override { return kTestChannels; }
    int32_t GetTurnGuiUser() override { return 1; }
    int64_t GetWallClock() override { return m_Clock; }
    int32_t GetGrubTeam(int32_t nGrub) override { return nGrub / 4; }
    int64_t m_Clock = 1700000000;
};

// A game tree of movers under the root, the step hooks, fake parts and a
// replay manager.
class SnapshotFixture : public GameTreeFixture
{
protected:
    void SetUp() override;
    void TearDown() override;
    // One logical step.
    void Step();
    void Steps(uint32_t n)
    {
        for (uint32_t i = 0; i < n; ++i)
            Step();
    }
    // CRC-32 of the tree's state and the logic random state.
    uint32_t StateHash();
    std::vector<uint8_t> TreeBytes();

    std::vector<Mover*> m_Movers;
    ReplayStepHooks m_Hooks;
    FakeParts m_Parts;
    TestReplayHooks m_ReplayHooks;
    ReplayMan* m_pReplay = nullptr;
    uint32_t m_uTime = 0;
};

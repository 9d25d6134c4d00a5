// What the HUD's tests share: a task manager whose seam says whether the
// computer player simulates, a folder of data under "scripts:", the
// recording views, and a stand-in for the match state the elements read.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "RecordingHudViews.h"
#include "game/code/main/src/grubs/framework/TestRootStorage.h"
#include "grubs/InGame/HudGameState.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/TaskManHooks.h"
#include "script/ScriptDatum.h"
#include "support/TempDir.h"

// Sets up the shared state HUD code reads, for the length of one test. HudFixture::SetUp starts
// the script data, then the storage, the task manager and the match state, and TearDown undoes
// them in reverse. Tests steer the fakes through their public fields. A derived fixture calls the
// base SetUp before its own work and the base TearDown after it.
class HudTaskHooks : public TaskManHooks
{
public:
    bool IsSimulatingShot() override { return m_bSimulating; }
    bool m_bSimulating = false;
};

class FakeHudState : public HudGameState
{
public:
    int32_t GetCurrentGrub() override { return m_nGrub; }
    int32_t GetCurrentTeam() override { return m_nTeam; }
    uint32_t GetCurrentTeamColourNum() override { return 3; }
    // The team is ignored: light and dark can be told apart, two teams cannot.
    uint32_t GetTeamColourLight(int32_t) override { return 0xFF112233u; }
    uint32_t GetTeamColourDark(int32_t) override { return 0xFF445566u; }
    float GetShotPower() override { return m_fPower; }
    int32_t GetAimFacing() override { return m_nFacing; }
    // Answers m_bHit whatever the segment. Every segment is logged, but only the last call's mask
    // is kept.
    bool ProbeSegment(const XVector2f& vFrom, const XVector2f& vTo, uint32_t uMask) override
    {
        m_Probes.push_back({vFrom, vTo});
        m_uMask = uMask;
        return m_bHit;
    }

    int32_t m_nGrub = 0;
    int32_t m_nTeam = 0;
    float m_fPower = 0.0f;
    int32_t m_nFacing = 1;
    bool m_bHit = false;
    uint32_t m_uMask = 0;
    std::vector<std::pair<XVector2f, XVector2f>> m_Probes;
};

class HudFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Script::Datum::Init();
        m_pRoot = new TestRootStorage(m_Dir.Path().string(), "scripts");
        m_pTaskMan = QorNewTask<TaskMan>();
        m_pTaskMan->AddRef();
        m_pTaskMan->SetHooks(&m_TaskHooks);
        m_pTaskMan->SetGameClock(1000);
        // Keeps what Set returns so that TearDown can put it back.
        m_pOldState = HudGameState::Set(&m_State);
    }
    void TearDown() override
    {
        HudGameState::Set(m_pOldState);
        // Detached before Reset, so that nothing from there on calls into m_TaskHooks, which dies
        // with the fixture.
        m_pTaskMan->SetHooks(nullptr);
        m_pTaskMan->Reset();
        m_pTaskMan->Release();
        delete m_pRoot;
        Script::Datum::Term();
    }
    // Writes the HUD data file of the folder.
    void WriteHudFile(const std::string& text)
    {
        std::filesystem::create_directories(m_Dir.Path() / "Scripts");
        // The temporary stream closes at the end of the statement, so the text is on disk on
        // return; a second call replaces it.
        std::ofstream(m_Dir.Path() / "Scripts" / "HUD.txt", std::ios::binary) << text;
    }

    // Destroyed last of these members, after TearDown has deleted the storage rooted in it.
    TempDir m_Dir;
    TestRootStorage* m_pRoot = nullptr;
    TaskMan* m_pTaskMan = nullptr;
    HudTaskHooks m_TaskHooks;
    FakeHudState m_State;
    HudGameState* m_pOldState = nullptr;
    RecordingHud::Scope m_Views;
};

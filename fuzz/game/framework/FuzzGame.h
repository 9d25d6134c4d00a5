// The smallest game the replay and snapshot fuzz programs restore into: a
// game task manager (outside the engine) whose tree is one task object, the
// step hooks that pump replays and snapshot requests, and a replay manager
// with four input channels. Made once per process.
#pragma once

#include "grubs/framework/DataSnapshot.h"
#include "grubs/framework/ReplayMan.h"
#include "grubs/framework/TaskMan.h"

class FuzzGame : public TaskManHooks, public ReplayHooks
{
public:
    static FuzzGame& Get()
    {
        static FuzzGame* s_pGame = new FuzzGame;
        return *s_pGame;
    }
    void ReplayPlayStep() override { m_pReplay->PlayStep(); }
    void ReplayEndStep() override { m_pReplay->EndStep(); }
    void ProcessSnapshotRequests() override { DataSnapshot::ProcessRequests(); }
    uint32_t GetChannelCount() override { return 4; }
    int64_t GetWallClock() override { return 0; }
    void Step() { m_pTaskMan->LogicalUpdate(0); }

    TaskMan* m_pTaskMan;
    ReplayMan* m_pReplay;

private:
    FuzzGame()
    {
        m_pTaskMan = static_cast<TaskMan*>(TaskMan::QorCreate());
        m_pTaskMan->AddRef();
        m_pTaskMan->SetRoot(static_cast<TaskObject*>(TaskObject::QorCreate()));
        m_pTaskMan->SetHooks(this);
        m_pReplay = static_cast<ReplayMan*>(ReplayMan::QorCreate());
        m_pReplay->AddRef();
        m_pReplay->SetHooks(this);
    }
};

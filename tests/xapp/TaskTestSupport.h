// Tasks and a task-manager fixture shared by the task system's tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xapp/BaseTask.h"
#include "xapp/Message.h"
#include "xapp/TaskManager.h"

// A log of what the test tasks did, in order.
extern std::vector<std::string> g_TaskLog;

// A service whose logical and every-frame results are set by the test; it
// logs "name:L@due", "name:G@time", "name:U@time" and the messages it gets.
class ScriptedService : public Service
{
    QOR_DECLARE_TASK_CLASS(ScriptedService, XServiceClass)
public:
    std::string m_Name = "s";
    int32_t m_nLogicalResult = 33;
    int32_t m_nGraphicalResult = 0;
    int32_t m_nUpdateResult = 0;
    uint32_t m_uFlags = 1;
    std::vector<uint32_t> m_LogicalTimes;
    uint32_t m_uLastType = 0;

    int32_t LogicalUpdate(uint32_t uTime) override;
    int32_t GraphicalUpdate(uint32_t uTime) override;
    int32_t Update(uint32_t uTime) override;
    uint32_t GetUpdateFlags() override { return m_uFlags; }
    HRESULT HandleMessage(Message* pMsg) override;
};

class ScriptedEntity : public Entity
{
    QOR_DECLARE_TASK_CLASS(ScriptedEntity, XEntityClass)
public:
    std::string m_Name = "e";
    HRESULT m_hrResult = S_OK;
    uint32_t m_uLastType = 0;
    HRESULT HandleMessage(Message* pMsg) override;
};

class ScriptedLogicEntity : public LogicEntity
{
    QOR_DECLARE_TASK_CLASS(ScriptedLogicEntity, XLogicEntityClass)
public:
    int32_t LogicalUpdate(uint32_t uTime) override { return 33; }
};

// A task manager made and initialised for one test, in split mode unless
// the test says otherwise.
class TaskManagerFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    void Run(uint32_t uTime) { m_pTm->Update(&uTime); }

    template <class T>
    T* Make(const char* pszName = nullptr)
    {
        T* pTask = QorNewTask<T>();
        pTask->AddRef();
        if (pszName)
            pTask->m_Name = pszName;
        m_Owned.push_back(pTask);
        return pTask;
    }

    TaskManager* m_pTm = nullptr;
    std::vector<BaseTask*> m_Owned;
};

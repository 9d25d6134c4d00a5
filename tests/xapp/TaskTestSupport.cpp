#include "TaskTestSupport.h"

#include <cstdio>

std::vector<std::string> g_TaskLog;

QOR_IMPLEMENT_TASK_CLASS(ScriptedService, Service, XServiceClass, nullptr, nullptr)
QOR_IMPLEMENT_TASK_CLASS(ScriptedEntity, Entity, XEntityClass, nullptr, nullptr)
QOR_IMPLEMENT_TASK_CLASS(ScriptedLogicEntity, LogicEntity, XLogicEntityClass, nullptr, nullptr)

namespace
{
void AddLogLine(const std::string& name, const char* pszWhat, uint32_t uTime)
{
    g_TaskLog.push_back(name + ":" + pszWhat + "@" + std::to_string(uTime));
}
} // namespace

int32_t ScriptedService::LogicalUpdate(uint32_t uTime)
{
    AddLogLine(m_Name, "L", uTime);
    m_LogicalTimes.push_back(uTime);
    return m_nLogicalResult;
}

int32_t ScriptedService::GraphicalUpdate(uint32_t uTime)
{
    AddLogLine(m_Name, "G", uTime);
    return m_nGraphicalResult;
}

int32_t ScriptedService::Update(uint32_t uTime)
{
    AddLogLine(m_Name, "U", uTime);
    return m_nUpdateResult;
}

HRESULT ScriptedService::HandleMessage(Message* pMsg)
{
    AddLogLine(m_Name, "msg", pMsg->GetMsgId());
    m_uLastType = TaskManager::GetUpdateType();
    return Service::HandleMessage(pMsg);
}

HRESULT ScriptedEntity::HandleMessage(Message* pMsg)
{
    AddLogLine(m_Name, "msg", pMsg->GetMsgId());
    m_uLastType = TaskManager::GetUpdateType();
    Entity::HandleMessage(pMsg);
    return pMsg->GetMsgId() == kMsgTaskDeath || pMsg->GetMsgId() == kMsgTaskBirth ? S_OK : m_hrResult;
}

void TaskManagerFixture::SetUp()
{
    g_TaskLog.clear();
    m_pTm = static_cast<TaskManager*>(TaskManager::QorCreate());
    m_pTm->AddRef();
    ASSERT_EQ(m_pTm->Init(), S_OK);
    m_pTm->SetSplitMode(true);
}

void TaskManagerFixture::TearDown()
{
    m_pTm->Shutdown();
    m_pTm->Release();
    for (BaseTask* pTask : m_Owned)
        pTask->Release();
    m_Owned.clear();
    g_TaskLog.clear();
}

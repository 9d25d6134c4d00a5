#include "xapp/BaseTask.h"

#include "xapp/Message.h"
#include "xapp/TaskManager.h"
#include "xapp/XAppIds.h"
#include "xapp/XAppUnit.h"

QOR_IMPLEMENT_CLASS(BaseTask, BaseTask, nullptr, &g_XAppUnit)
QOR_IMPLEMENT_TASK_CLASS(Service, BaseTask, XServiceClass, nullptr, &g_XAppUnit)
QOR_IMPLEMENT_TASK_CLASS(Entity, BaseTask, XEntityClass, nullptr, &g_XAppUnit)
QOR_IMPLEMENT_TASK_CLASS(LogicEntity, BaseTask, XLogicEntityClass, nullptr, &g_XAppUnit)
QOR_IMPLEMENT_TASK_CLASS(TimerService, Service, XServiceClass, &CLSID_TimerService, &g_XAppUnit)

namespace
{
uint32_t g_uTaskSerialCounter = 0;
uint32_t g_uTimerTime = 0;
} // namespace

BaseTask::BaseTask() : m_uInstanceSerial(++g_uTaskSerialCounter)
{
}

BaseTask::~BaseTask()
{
    while (m_pHandlerList)
        Unsubscribe(m_pHandlerList);
    QOR_CHECK(m_TaskId == kTaskIdInvalid, "m_TaskId == (uint32)kTaskIdInvalid");
}

HRESULT BaseTask::HandleMessage(Message* pMsg)
{
    if (!pMsg)
        return S_OK;
    switch (pMsg->GetMsgId())
    {
    case kMsgTaskBirth:
        m_TaskId = static_cast<TaskBirthMessage*>(pMsg)->GetTaskID() & 0x7FFFFFFFu;
        break;
    case kMsgTaskCheck:
    {
        TaskCheckMessage* pCheckMsg = static_cast<TaskCheckMessage*>(pMsg);
        QOR_ASSERT(m_TaskId == pCheckMsg->GetTaskID());
        pCheckMsg->SetHandled();
        break;
    }
    case kMsgTaskDeath:
        m_TaskId = kTaskIdInvalid;
        break;
    default:
        break;
    }
    return S_OK;
}

void BaseTask::Subscribe(BaseTask* pPublisher, MessageHandler* pNode, void* pSubscriber,
                         XMessageHandlerFunc pfnHandler, intptr_t nAdjust)
{
    if (!pPublisher || !pNode)
        return;
    QOR_ASSERT(pNode->m_pNext == 0 && pNode->m_pPrev == 0);
    if (pNode->m_pPublisher)
        Unsubscribe(pNode);
    pNode->m_pPublisher = pPublisher;
    pNode->m_pSubscriber = pSubscriber;
    pNode->m_uReserved0 = 0;
    pNode->m_uReserved1 = 0;
    pNode->m_pfnHandler = pfnHandler;
    pNode->m_nAdjust = nAdjust;
    pNode->m_pPrev = nullptr;
    pNode->m_pNext = pPublisher->m_pHandlerList;
    if (pNode->m_pNext)
        pNode->m_pNext->m_pPrev = pNode;
    pPublisher->m_pHandlerList = pNode;
}

void BaseTask::Unsubscribe(MessageHandler* pNode)
{
    if (!pNode || !pNode->m_pPublisher)
        return;
    BaseTask* pPublisher = pNode->m_pPublisher;
    if (pPublisher->m_pHandlerList == pNode)
    {
        QOR_ASSERT(pNode->m_pPrev == 0);
        pPublisher->m_pHandlerList = pNode->m_pNext;
    }
    else
    {
        QOR_ASSERT(pNode->m_pPrev != 0);
        if (pNode->m_pPrev)
            pNode->m_pPrev->m_pNext = pNode->m_pNext;
    }
    if (pNode->m_pNext)
        pNode->m_pNext->m_pPrev = pNode->m_pPrev;
    *pNode = MessageHandler();
}

HRESULT BaseTask::PublishMessage(BaseTask* pPublisher, Message* pMsg)
{
    if (!pPublisher)
        return E_POINTER;
    for (MessageHandler* pNode = pPublisher->m_pHandlerList; pNode;)
    {
        // The handler may unsubscribe its own node.
        MessageHandler* pNext = pNode->m_pNext;
        void* pTarget = static_cast<char*>(pNode->m_pSubscriber) + pNode->m_nAdjust;
        HRESULT hr = pNode->m_pfnHandler ? pNode->m_pfnHandler(pTarget, pMsg)
                                         : static_cast<BaseTask*>(pTarget)->HandleMessage(pMsg);
        if (hr < 0)
            return hr;
        pNode = pNext;
    }
    return S_OK;
}

HRESULT BaseTask::SendTo(uint32_t uTaskId, Message* pMsg)
{
    TaskManager* pTm = TaskManager::GetInstance();
    return pTm ? pTm->SendMessage(uTaskId, pMsg, false) : E_FAIL;
}

HRESULT BaseTask::SendToClass(QorClass* pClass, Message* pMsg, bool bDerived)
{
    TaskManager* pTm = TaskManager::GetInstance();
    return pTm ? pTm->SendMessageToClass(pClass, pMsg, bDerived) : E_FAIL;
}

HRESULT BaseTask::SendToParent(Message* pMsg)
{
    TaskManager* pTm = TaskManager::GetInstance();
    return pTm ? pTm->SendMessage(pTm->GetParent(m_TaskId), pMsg, false) : E_FAIL;
}

HRESULT BaseTask::BroadcastToOwnChildren(Message* pMsg)
{
    TaskManager* pTm = TaskManager::GetInstance();
    return pTm ? pTm->BroadcastToChildren(m_TaskId, pMsg) : E_FAIL;
}

HRESULT BaseTask::PostTo(uint32_t uTaskId, Message* pMsg, bool bChildren)
{
    QOR_ASSERT(0);
    TaskManager* pTm = TaskManager::GetInstance();
    return pTm ? pTm->PostMessage(uTaskId, pMsg, bChildren) : E_FAIL;
}

HRESULT BaseTask::PostToClass(QorClass* pClass, Message* pMsg, bool bDerived)
{
    QOR_ASSERT(0);
    TaskManager* pTm = TaskManager::GetInstance();
    return pTm ? pTm->PostMessageToClass(pClass, pMsg, bDerived) : E_FAIL;
}

HRESULT BaseTask::PostToParent(Message* pMsg)
{
    QOR_ASSERT(0);
    TaskManager* pTm = TaskManager::GetInstance();
    return pTm ? pTm->PostMessage(pTm->GetParent(m_TaskId), pMsg, false) : E_FAIL;
}

void BaseTask::RemoveSelf()
{
    if (TaskManager* pTm = TaskManager::GetInstance())
        pTm->RemoveTask(m_TaskId);
}

TimerService::TimerService()
{
    g_uTimerTime = 0;
}

int32_t TimerService::Update(uint32_t uTime)
{
    g_uTimerTime = uTime;
    return 10;
}

int32_t TimerService::LogicalUpdate(uint32_t uTime)
{
    g_uTimerTime = uTime;
    return 10;
}

uint32_t TimerService::GetTime()
{
    return g_uTimerTime;
}

#include <gtest/gtest.h>

#include "TaskTestSupport.h"
#include "support/AssertCatcher.h"
#include "xapp/BaseTask.h"

namespace
{
struct Subscriber
{
    std::string name;
    HRESULT hrResult = S_OK;
    int32_t OnMessage(Message* pMsg)
    {
        g_TaskLog.push_back(name);
        return hrResult;
    }
};
} // namespace

TEST_F(TaskManagerFixture, PublishCallsNewestFirstAndStopsAtAFailure)
{
    ScriptedService* pPublisher = Make<ScriptedService>();
    Subscriber first{"first"}, second{"second", E_FAIL}, third{"third"};
    MessageHandler a, b, c;
    XMessageHandlerFunc pfn = &QorMemberHandler<Subscriber, &Subscriber::OnMessage>;
    BaseTask::Subscribe(pPublisher, &a, &first, pfn);
    BaseTask::Subscribe(pPublisher, &b, &second, pfn);
    BaseTask::Subscribe(pPublisher, &c, &third, pfn);
    g_TaskLog.clear();
    EXPECT_EQ(BaseTask::PublishMessage(pPublisher, QorNewMessage<WindowSystemEvent>(kMsgQuit, 0u)), E_FAIL);
    EXPECT_EQ(g_TaskLog, (std::vector<std::string>{"third", "second"}));

    // Unsubscribing the middle node keeps the others linked.
    BaseTask::Unsubscribe(&b);
    g_TaskLog.clear();
    EXPECT_EQ(BaseTask::PublishMessage(pPublisher, QorNewMessage<WindowSystemEvent>(kMsgQuit, 0u)), S_OK);
    EXPECT_EQ(g_TaskLog, (std::vector<std::string>{"third", "first"}));
    BaseTask::Unsubscribe(&c);
    BaseTask::Unsubscribe(&a);
    EXPECT_EQ(pPublisher->GetFirstHandler(), nullptr);

    // Without a function the subscriber task's own handler is called.
    ScriptedService* pListener = Make<ScriptedService>("listener");
    MessageHandler d;
    BaseTask::Subscribe(pPublisher, &d, pListener);
    g_TaskLog.clear();
    BaseTask::PublishMessage(pPublisher, QorNewMessage<WindowSystemEvent>(kMsgQuit, 0u));
    EXPECT_EQ(g_TaskLog, (std::vector<std::string>{"listener:msg@512"}));
    BaseTask::Unsubscribe(&d);

    // A publisher that goes unlinks the nodes still subscribed to it.
    ScriptedService* pShortLived = QorNewTask<ScriptedService>();
    pShortLived->AddRef();
    MessageHandler e;
    BaseTask::Subscribe(pShortLived, &e, &first, pfn);
    pShortLived->Release();
    EXPECT_EQ(e.m_pPublisher, nullptr);
    EXPECT_EQ(e.m_pNext, nullptr);
}

TEST_F(TaskManagerFixture, TaskCheckMessages)
{
    ScriptedService* pService = Make<ScriptedService>();
    uint32_t uId = m_pTm->AddTask(pService);
    TaskCheckMessage* pGood = QorNewMessage<TaskCheckMessage>(uId);
    TaskCheckMessage* pBad = QorNewMessage<TaskCheckMessage>(uId + 1);
    AssertCatcher catcher;
    m_pTm->SendMessage(uId, pGood, false);
    EXPECT_TRUE(pGood->IsHandled());
    EXPECT_EQ(catcher.Count(), 0u);
    m_pTm->SendMessage(uId, pBad, false);
    EXPECT_TRUE(pBad->IsHandled());
    EXPECT_TRUE(catcher.Saw("m_TaskId == pCheckMsg->GetTaskID()"));
}

TEST_F(TaskManagerFixture, DestroyingARegisteredTaskIsReported)
{
    ScriptedService* pService = QorNewTask<ScriptedService>();
    pService->AddRef();
    TaskBirthMessage birth(42);
    pService->HandleMessage(&birth); // as if still registered
    AssertCatcher catcher;
    pService->Release();
    EXPECT_TRUE(catcher.Saw("m_TaskId == (uint32)kTaskIdInvalid"));
}

TEST_F(TaskManagerFixture, TimerServiceKeepsTheTimeOfItsLastUpdate)
{
    TimerService* pTimer = QorNewTask<TimerService>();
    pTimer->AddRef();
    m_pTm->AddTask(pTimer);
    Run(0);
    Run(7);
    Run(20);
    // Due at 0, then 10 and 20: the last due time it ran at is 20.
    EXPECT_EQ(TimerService::GetTime(), 20u);
    XString strDump;
    m_pTm->DumpSchedule(&strDump);
    EXPECT_STREQ(strDump, "Category = 0\n\t30\tTimerService\nCategory = 1\n");
    m_pTm->RemoveAllTasks();
    pTimer->Release();
}

TEST(BaseTaskTest, ClassKindsAndDefaults)
{
    struct Case
    {
        QorClass* pClass;
        uint32_t uKind;
    } const aCases[] = {
        {&BaseTask::c_class, 0},
        {&Service::c_class, QorClass::kCategoryService},
        {&Entity::c_class, QorClass::kCategoryEntity},
        {&LogicEntity::c_class, QorClass::kCategoryLogicEntity},
        {&TimerService::c_class, QorClass::kCategoryService},
    };
    for (const Case& c : aCases)
    {
        EXPECT_EQ(c.pClass->GetCategory(), c.uKind) << c.pClass->GetClassName();
        EXPECT_TRUE(c.pClass->IsKindOf(&BaseTask::c_class));
    }
    Service* pService = QorNewTask<Service>();
    pService->AddRef();
    EXPECT_EQ(pService->Update(0), BaseTask::kUpdateNextFrame);
    EXPECT_EQ(pService->LogicalUpdate(0), BaseTask::kUpdateNever);
    EXPECT_EQ(pService->GetUpdateFlags(), 1u);
    EXPECT_EQ(pService->Write(nullptr), E_NOTIMPL);
    pService->Release();
}

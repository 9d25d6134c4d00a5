#include <gtest/gtest.h>

#include "TaskTestSupport.h"
#include "support/AssertCatcher.h"
#include "xapp/TaskManager.h"
#include "xbase/QorClassManager.h"
#include "xbase/XConfigDb.h"

using Log = std::vector<std::string>;

TEST_F(TaskManagerFixture, ServiceReturning33RunsOncePerStepDue)
{
    ScriptedService* pService = Make<ScriptedService>();
    m_pTm->AddTask(pService);
    Run(0); // due at 0 when added
    EXPECT_EQ(pService->m_LogicalTimes, (std::vector<uint32_t>{0}));

    // A 100 ms frame: the steps due at 33, 66 and 99 all run, each with its
    // own due time.
    pService->m_LogicalTimes.clear();
    Run(100);
    EXPECT_EQ(pService->m_LogicalTimes, (std::vector<uint32_t>{33, 66, 99}));

    // 10 ms frames: about one frame in three.
    pService->m_LogicalTimes.clear();
    for (uint32_t t = 110; t <= 200; t += 10)
        Run(t);
    EXPECT_EQ(pService->m_LogicalTimes, (std::vector<uint32_t>{132, 165, 198}));
}

TEST_F(TaskManagerFixture, SplitModeUpdateResults)
{
    AssertCatcher catcher;
    ScriptedService* pZero = Make<ScriptedService>("zero");
    pZero->m_nLogicalResult = 0; // refused: not re-queued
    ScriptedService* pGraphical = Make<ScriptedService>("gfx");
    pGraphical->m_uFlags = BaseTask::kUpdateFlagGraphical;
    m_pTm->AddTask(pZero);
    m_pTm->AddTask(pGraphical);
    Run(5);
    Run(50);
    EXPECT_TRUE(catcher.Saw("Logical update cannot return BaseTask::kUpdateNextFrame"));
    EXPECT_EQ(g_TaskLog, (Log{"zero:msg@64", "gfx:msg@64", "zero:L@0", "gfx:G@5", "gfx:G@50"}));

    // A graphical result other than 0 or -1 removes the task, reported.
    g_TaskLog.clear();
    pGraphical->m_nGraphicalResult = 20;
    Run(60);
    Run(70);
    EXPECT_TRUE(catcher.Saw("Graphical Updates should not return"));
    EXPECT_EQ(g_TaskLog, (Log{"gfx:G@60"}));
}

TEST_F(TaskManagerFixture, OutsideSplitModeUpdateMovesBetweenQueueAndFrameList)
{
    m_pTm->SetSplitMode(false);
    ScriptedService* pService = Make<ScriptedService>();
    pService->m_nUpdateResult = 0; // to the every-frame list
    m_pTm->AddTask(pService);
    Run(10); // logical at 0 -> every frame; then every-frame at 33 (rounded up)
    pService->m_nUpdateResult = 20; // back to the queue at 66 + 20
    Run(40);
    Run(85);
    Run(86);
    EXPECT_EQ(g_TaskLog, (Log{"s:msg@64", "s:U@0", "s:U@33", "s:U@66", "s:U@86"}));
}

TEST_F(TaskManagerFixture, EqualDueTimesOutsideSplitModeRunInClassThenSerialOrder)
{
    m_pTm->SetSplitMode(false);
    ScriptedService* pA = Make<ScriptedService>("first");
    ScriptedService* pB = Make<ScriptedService>("second");
    pA->m_nUpdateResult = pB->m_nUpdateResult = 33;
    m_pTm->AddTask(pB);
    m_pTm->AddTask(pA);
    g_TaskLog.clear();
    Run(40);
    EXPECT_EQ(g_TaskLog, (Log{"first:U@0", "second:U@0", "first:U@33", "second:U@33"}));
}

TEST_F(TaskManagerFixture, TaskIdsAndStaleIds)
{
    ScriptedService* pService = Make<ScriptedService>();
    EXPECT_EQ(pService->GetTaskId(), kTaskIdInvalid);
    uint32_t uId = m_pTm->AddTask(pService);
    EXPECT_EQ(pService->GetTaskId(), uId);
    EXPECT_EQ(uId & 0xFFF, 1u); // the services' first slot
    EXPECT_EQ(m_pTm->GetTask(uId), pService);
    EXPECT_EQ(m_pTm->GetParent(uId), kTaskIdRoot);

    m_pTm->RemoveTask(uId);
    EXPECT_EQ(pService->GetTaskId(), kTaskIdInvalid);
    EXPECT_EQ(m_pTm->GetTask(uId), nullptr);

    // The slot is reused, with an id 4096 higher: the old id stays dead.
    ScriptedService* pNext = Make<ScriptedService>();
    uint32_t uNext = m_pTm->AddTask(pNext);
    EXPECT_EQ(uNext, uId + 4096);
    EXPECT_EQ(m_pTm->GetTask(uId), nullptr);
    EXPECT_EQ(m_pTm->SendMessage(uId, QorNewMessage<TaskDeathMessage>(), false), E_FAIL);
    EXPECT_EQ(m_pTm->PostMessage(uId, QorNewMessage<TaskDeathMessage>(), false), E_FAIL);
    EXPECT_EQ(m_pTm->GetFirstChild(uId), 0u);
    m_pTm->RemoveTask(uId); // nothing happens
    EXPECT_EQ(m_pTm->GetTask(uNext), pNext);
    EXPECT_EQ(m_pTm->GetTask(kTaskIdInvalid), nullptr);
}

TEST_F(TaskManagerFixture, RemovedTaskIsReleasedAfterTheUpdate)
{
    ScriptedService* pService = Make<ScriptedService>();
    uint32_t uId = m_pTm->AddTask(pService);
    EXPECT_EQ(pService->QorGetRefCount(), 2u);
    m_pTm->RemoveTask(uId);
    EXPECT_EQ(pService->QorGetRefCount(), 2u); // the dead list holds it
    Run(0);
    EXPECT_EQ(pService->QorGetRefCount(), 1u);
}

TEST_F(TaskManagerFixture, FullCategoryIsRefusedCleanly)
{
    uint32_t uFirst = 0, uCount = 0;
    m_pTm->GetCategoryRange(TaskManager::kCategoryService, &uFirst, &uCount);
    ASSERT_EQ(uCount, 32u);
    for (uint32_t i = 0; i < uCount - 1; ++i)
        ASSERT_NE(m_pTm->AddTask(Make<ScriptedService>()), kTaskIdInvalid) << i;
    AssertCatcher catcher;
    ScriptedService* pExtra = Make<ScriptedService>();
    EXPECT_EQ(m_pTm->AddTask(pExtra), kTaskIdInvalid);
    EXPECT_EQ(pExtra->GetTaskId(), kTaskIdInvalid);
    EXPECT_TRUE(catcher.Saw("m_uFirstFreeTaskControlBlock[eTaskCategory] != rTcb.m_NextSiblingTaskSlotId"));
    // Other categories are not affected.
    EXPECT_NE(m_pTm->AddTask(Make<ScriptedEntity>()), kTaskIdInvalid);
}

TEST_F(TaskManagerFixture, RemovingAParentRemovesChildrenFirst)
{
    ScriptedEntity* pParent = Make<ScriptedEntity>("parent");
    uint32_t uParent = m_pTm->AddTask(pParent);
    uint32_t uChildA = m_pTm->AddTask(Make<ScriptedEntity>("a"), uParent);
    uint32_t uChildB = m_pTm->AddTask(Make<ScriptedEntity>("b"), uParent);
    uint32_t uCount = 0;
    EXPECT_EQ(m_pTm->CountChildren(uParent, &uCount), S_OK);
    EXPECT_EQ(uCount, 2u);
    EXPECT_EQ(m_pTm->GetFirstChild(uParent), uChildB); // newest first
    EXPECT_EQ(m_pTm->GetNextSibling(uChildB), uChildA);
    EXPECT_EQ(m_pTm->GetParent(uChildA), uParent);

    g_TaskLog.clear();
    m_pTm->RemoveTask(uParent);
    EXPECT_EQ(g_TaskLog, (Log{"b:msg@66", "a:msg@66", "parent:msg@66"}));
    EXPECT_EQ(m_pTm->GetTask(uChildA), nullptr);
}

TEST_F(TaskManagerFixture, DeliveryToChildrenStopsAtAFailure)
{
    uint32_t uParent = m_pTm->AddTask(Make<ScriptedEntity>("parent"));
    ScriptedEntity* pOld = Make<ScriptedEntity>("old");
    m_pTm->AddTask(pOld, uParent);
    ScriptedEntity* pFailing = Make<ScriptedEntity>("failing");
    pFailing->m_hrResult = E_FAIL;
    m_pTm->AddTask(pFailing, uParent);
    m_pTm->AddTask(Make<ScriptedEntity>("new"), uParent);

    g_TaskLog.clear();
    EXPECT_EQ(m_pTm->SendMessage(uParent, QorNewMessage<WindowSystemEvent>(kMsgWindowShow, 0u), true), E_FAIL);
    EXPECT_EQ(g_TaskLog, (Log{"parent:msg@257", "new:msg@257", "failing:msg@257"}));

    g_TaskLog.clear();
    pFailing->m_hrResult = S_OK;
    EXPECT_EQ(m_pTm->BroadcastToChildren(uParent, QorNewMessage<WindowSystemEvent>(kMsgWindowHide, 0u)), S_OK);
    EXPECT_EQ(g_TaskLog, (Log{"new:msg@258", "failing:msg@258", "old:msg@258"}));
}

TEST(TaskManagerLimitsTest, MoreChildrenThanTheLimitFailCleanly)
{
    // A table large enough for 257 entity children.
    static const XConfigEntry s_aTable[] = {{"Core.MaxTasks", "1024"},
                                            {"Core.MaxLogicTasks", "64"},
                                            {"Core.MaxServiceTasks", "32"},
                                            {nullptr, nullptr}};
    const XConfigEntry* pOld = XConfigDb::SetTable(s_aTable);
    TaskManager* pTm = static_cast<TaskManager*>(TaskManager::QorCreate());
    pTm->AddRef();
    ASSERT_EQ(pTm->Init(), S_OK);
    g_TaskLog.clear();
    std::vector<ScriptedEntity*> tasks;
    auto make = [&](const char* pszName) {
        ScriptedEntity* p = QorNewTask<ScriptedEntity>();
        p->AddRef();
        p->m_Name = pszName;
        tasks.push_back(p);
        return p;
    };
    uint32_t uParent = pTm->AddTask(make("parent"));
    for (uint32_t i = 0; i < kMaxTaskChildCount; ++i)
        ASSERT_NE(pTm->AddTask(make("child"), uParent), kTaskIdInvalid);
    g_TaskLog.clear();
    {
        AssertCatcher catcher;
        EXPECT_EQ(pTm->BroadcastToChildren(uParent, QorNewMessage<WindowSystemEvent>(kMsgQuit, 0u)), S_OK);
        EXPECT_EQ(catcher.Count(), 0u);
    }
    EXPECT_EQ(g_TaskLog.size(), kMaxTaskChildCount);

    pTm->AddTask(make("one too many"), uParent);
    g_TaskLog.clear();
    {
        AssertCatcher catcher;
        EXPECT_EQ(pTm->BroadcastToChildren(uParent, QorNewMessage<WindowSystemEvent>(kMsgQuit, 0u)), E_FAIL);
        EXPECT_EQ(pTm->SendMessage(uParent, QorNewMessage<WindowSystemEvent>(kMsgQuit, 0u), true), E_FAIL);
        EXPECT_TRUE(catcher.Saw("nTasks < kMaxTaskChildCount"));
    }
    EXPECT_EQ(g_TaskLog, (Log{"parent:msg@512"})); // no child was reached

    pTm->Shutdown();
    pTm->Release();
    for (ScriptedEntity* p : tasks)
        p->Release();
    XConfigDb::SetTable(pOld);
    g_TaskLog.clear();
}

TEST_F(TaskManagerFixture, PostedMessagesWaitForTheNextUpdate)
{
    ScriptedService* pService = Make<ScriptedService>();
    pService->m_nLogicalResult = -1;
    uint32_t uId = m_pTm->AddTask(pService);
    g_TaskLog.clear();
    EXPECT_EQ(m_pTm->PostMessage(uId, QorNewMessage<WindowSystemEvent>(kMsgWindowClose, 0u), false), S_OK);
    EXPECT_TRUE(g_TaskLog.empty());
    Run(0);
    EXPECT_EQ(g_TaskLog, (Log{"s:msg@256", "s:L@0"}));
    EXPECT_EQ(m_pTm->GetMessagePool()->GetFence(), m_pTm->GetMessagePool()->GetPosition());
}

TEST_F(TaskManagerFixture, ClassMessagesReachInstancesAndDerivedClasses)
{
    ScriptedService* pA = Make<ScriptedService>("a");
    ScriptedService* pB = Make<ScriptedService>("b");
    m_pTm->AddTask(pA);
    g_TaskLog.clear();
    // Every live instance, added to the manager or not.
    EXPECT_EQ(m_pTm->SendMessageToClass(&ScriptedService::c_class, QorNewMessage<WindowSystemEvent>(kMsgQuit, 0u),
                                        false),
              S_OK);
    EXPECT_EQ(g_TaskLog.size(), 2u);

    // Through the base class with derived classes asked for.
    QorRegisterClass(&ScriptedService::c_class);
    QorClassManager::Initialise();
    g_TaskLog.clear();
    EXPECT_EQ(m_pTm->PostMessageToClass(&Service::c_class, QorNewMessage<WindowSystemEvent>(kMsgQuit, 0u), true),
              S_OK);
    Run(0);
    int nQuits = 0;
    for (const std::string& entry : g_TaskLog)
        nQuits += entry.find("msg@512") != std::string::npos;
    EXPECT_EQ(nQuits, 2);
    QorUnregisterClass(&ScriptedService::c_class);
    (void)pB;
}

TEST_F(TaskManagerFixture, PauseTakesEffectAtTheNextUpdateAndResumeRebases)
{
    ScriptedService* pService = Make<ScriptedService>();
    m_pTm->AddTask(pService);
    Run(0);
    Run(40); // ran at 33, next due 66
    m_pTm->RequestPause();
    EXPECT_FALSE(m_pTm->IsPaused());
    Run(70); // this frame still runs (66), then the pause applies
    EXPECT_TRUE(m_pTm->IsPaused());
    pService->m_LogicalTimes.clear();
    Run(200);
    Run(300);
    EXPECT_TRUE(pService->m_LogicalTimes.empty());

    // The pause was requested at logical time 33: everything is due then.
    m_pTm->RequestResume();
    Run(310);
    EXPECT_FALSE(m_pTm->IsPaused());
    EXPECT_TRUE(pService->m_LogicalTimes.empty());
    Run(320);
    EXPECT_EQ(pService->m_LogicalTimes.front(), 33u);
}

TEST_F(TaskManagerFixture, RebaseMakesEveryTaskDueAtOnce)
{
    ScriptedService* pService = Make<ScriptedService>();
    pService->m_nLogicalResult = 1000;
    m_pTm->AddTask(pService);
    Run(0);
    m_pTm->RebaseTime(5000);
    EXPECT_EQ(m_pTm->GetLogicalTime(), 5000u);
    pService->m_LogicalTimes.clear();
    Run(5000);
    EXPECT_EQ(pService->m_LogicalTimes, (std::vector<uint32_t>{5000}));

    XString strDump;
    m_pTm->DumpSchedule(&strDump);
    EXPECT_STREQ(strDump, "Category = 0\n\t6000\tScriptedService\nCategory = 1\n");
}

TEST_F(TaskManagerFixture, RandomStreamsAssertOutsideTheirUpdates)
{
    AssertCatcher catcher;
    QorLogicRand();
    EXPECT_TRUE(catcher.Saw("TaskManager::GetUpdateType() & g_uLogicalMask"));
    QorGraphicRandFloat();
    EXPECT_TRUE(catcher.Saw("TaskManager::GetUpdateType() & g_uGraphicalMask"));
    catcher.Clear();
    QorGraphicRandAny(); // the unchecked form
    EXPECT_EQ(catcher.Count(), 0u);

    // Inside an update both streams may be drawn, and the logic stream is
    // reproducible from its seed or saved state.
    TaskManager::SetUpdateType(kUpdateTypeLogical);
    QorSeedLogicRand(1234);
    uint32_t auState[5];
    QorGetLogicRandState(auState);
    uint32_t a = QorLogicRand();
    int32_t n = QorLogicRandInt(10);
    QorSetLogicRandState(auState);
    EXPECT_EQ(QorLogicRand(), a);
    EXPECT_EQ(QorLogicRandInt(10), n);
    EXPECT_GE(n, 0);
    EXPECT_LT(n, 10);
    TaskManager::SetUpdateType(kUpdateTypeNone);
    EXPECT_EQ(catcher.Count(), 0u);
}

TEST_F(TaskManagerFixture, UpdateTypesDuringDelivery)
{
    struct Case
    {
        bool bSplit;
        uint32_t uBirthType; // of an entity
    } const aCases[] = {{false, kUpdateTypeBirthEntity}, {true, kUpdateTypeNone}};
    for (const Case& c : aCases)
    {
        m_pTm->SetSplitMode(c.bSplit);
        ScriptedEntity* pEntity = Make<ScriptedEntity>();
        uint32_t uId = m_pTm->AddTask(pEntity);
        EXPECT_EQ(pEntity->m_uLastType, c.uBirthType);
        m_pTm->SendMessage(uId, QorNewMessage<WindowSystemEvent>(kMsgQuit, 0u), false);
        EXPECT_EQ(pEntity->m_uLastType, kUpdateTypeSendEntity);
        EXPECT_EQ(TaskManager::GetUpdateType(), kUpdateTypeNone);
    }
    ScriptedService* pService = Make<ScriptedService>();
    uint32_t uId = m_pTm->AddTask(pService);
    m_pTm->SendMessage(uId, QorNewMessage<WindowSystemEvent>(kMsgQuit, 0u), false);
    EXPECT_EQ(pService->m_uLastType, kUpdateTypeSendService);
}

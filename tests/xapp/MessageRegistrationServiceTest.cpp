/*
 * Checks how message names become numeric ids, how a broadcast reaches the tasks interested in an
 * id, and how a relay holds messages until they are due. A name is hashed to a slot in a
 * fixed-size table, and its id is kMsgBaseUser plus that slot. A task receives an id for as long
 * as the MessageInterest obtained for it is held. The relay tests drive Update by hand, so
 * delivery depends on the times they pass and not on a real clock. Refusals are checked by return
 * code, and several by the assertion text or count an AssertCatcher records.
 */
#include <gtest/gtest.h>

#include "TaskTestSupport.h"
#include "support/AssertCatcher.h"
#include "xapp/MessageRegistrationService.h"
#include "xbase/XConfigDb.h"

namespace
{
// A registration service (added to the task manager) for one test.
class MessageRegistrationTest : public TaskManagerFixture
{
protected:
    void SetUp() override
    {
        // The base set-up goes first because m_pTm is used below. The extra reference is the
        // test's own, so m_pMrs stays valid after the manager drops the task.
        TaskManagerFixture::SetUp();
        m_pMrs = QorNewTask<MessageRegistrationService>();
        m_pMrs->AddRef();
        m_pTm->AddTask(m_pMrs);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the manager lets go of its tasks while the service is still
        // referenced, and the base fixture, which provides m_pTm, is torn down last.
        m_pTm->RemoveAllTasks();
        m_pMrs->Release();
        TaskManagerFixture::TearDown();
    }
    MessageRegistrationService* m_pMrs = nullptr;
};

// A user message carrying a number, so the tests can tell copies apart.
class NumberMessage : public Message
{
public:
    NumberMessage(uint16_t uId, uint32_t uValue) : Message(uId), m_uValue(uValue) {}
    uint32_t m_uValue;
};
// Records the numbers of the user messages it gets.
class NumberService : public Service
{
    QOR_DECLARE_TASK_CLASS(NumberService, XServiceClass)
public:
    std::vector<uint32_t> m_Values;
    HRESULT HandleMessage(Message* pMsg) override
    {
        // The cast checks nothing at run time: it holds only while each message with the user bit
        // sent to this service is a NumberMessage. Another type with such an id would be read as
        // the wrong object.
        if (pMsg->GetMsgId() & kMsgBaseUser)
            m_Values.push_back(static_cast<NumberMessage*>(pMsg)->m_uValue);
        return Service::HandleMessage(pMsg);
    }
};
} // namespace

QOR_IMPLEMENT_TASK_CLASS(NumberService, Service, XServiceClass, nullptr, nullptr)

TEST_F(MessageRegistrationTest, NamesGetStableIdsAndDuplicatesFail)
{
    // The compiled-in table sizes the name table at 128 entries.
    EXPECT_EQ(m_pMrs->GetMaxMessages(), 128u);
    // No count is passed; the null pointer ends the list.
    static const char* const s_apszNames[] = {"Game.Start", "Game.End", "Turn.Begin", nullptr};
    EXPECT_EQ(m_pMrs->RegisterMessages(s_apszNames), S_OK);
    uint32_t uStart = 0;
    ASSERT_EQ(m_pMrs->GetMessageId("Game.Start", &uStart), S_OK);
    // The id is the plain hash only because the slot was free. A collision would move the name to
    // a later slot, as the small table below shows.
    EXPECT_EQ(uStart, kMsgBaseUser + m_pMrs->HashName("Game.Start"));
    const char* pszName = nullptr;
    EXPECT_EQ(m_pMrs->GetMessageName(uStart, &pszName), S_OK);
    EXPECT_STREQ(pszName, "Game.Start");

    AssertCatcher catcher;
    EXPECT_EQ(m_pMrs->RegisterMessage("Game.Start"), E_FAIL);
    uint32_t uAgain = 0;
    m_pMrs->GetMessageId("Game.Start", &uAgain);
    // The refused duplicate leaves the first registration and its id as they were.
    EXPECT_EQ(uAgain, uStart);

    uint32_t uMissing = 0;
    EXPECT_EQ(m_pMrs->GetMessageId("Nobody", &uMissing), E_FAIL);
    // A failed lookup still writes its output: the 0 set above becomes 0xFFFF.
    EXPECT_EQ(uMissing, 0xFFFFu);
    // An id past the table is refused, not read.
    EXPECT_EQ(m_pMrs->GetMessageName(kMsgBaseUser + 5000, &pszName), E_FAIL);
    EXPECT_TRUE(catcher.Saw("uMessageIndex < c_uMaxMessages"));
}

TEST(MessageRegistrationTableTest, CollidingNamesProbeUpwardsAndWrap)
{
    static const XConfigEntry s_aTable[] = {{"MRS.MaxMessages", "7"}, {"MRS.MaxInterests", "4"}, {nullptr, nullptr}};
    // The small table is installed before the service is created, so the service works with 7
    // slots. The previous table is kept to be put back at the end, or later tests would run with
    // these sizes.
    const XConfigEntry* pOld = XConfigDb::SetTable(s_aTable);
    {
        MessageRegistrationService* pMrs = QorNewTask<MessageRegistrationService>();
        pMrs->AddRef();
        // Single letters hash to their code: 'a' 97 % 7 = 6, 'h' 104 % 7 = 6,
        // 'o' 111 % 7 = 6: the second and third wrap to 0 and 1.
        const char* apszNames[] = {"a", "h", "o"};
        const uint32_t auIndex[] = {6, 0, 1};
        for (const char* pszName : apszNames)
            ASSERT_EQ(pMrs->RegisterMessage(pszName), S_OK);
        for (int i = 0; i < 3; ++i)
        {
            uint32_t uId = 0;
            // Lookup has to follow the same path as registration: "o" starts at 6, passes "a"
            // there and "h" at 0, and is found at 1.
            EXPECT_EQ(pMrs->GetMessageId(apszNames[i], &uId), S_OK);
            EXPECT_EQ(uId, kMsgBaseUser + auIndex[i]) << apszNames[i];
        }
        // Fill the table, then one more fails.
        const char* apszMore[] = {"b", "c", "d", "e"};
        // These take the four free slots: 'b' 98 % 7 = 0 moves on to 2, 'c' starts at 1 and gets
        // 3, 'd' starts at 2 and gets 4, 'e' starts at 3 and gets 5.
        for (const char* pszName : apszMore)
            EXPECT_EQ(pMrs->RegisterMessage(pszName), S_OK);
        AssertCatcher catcher;
        EXPECT_EQ(pMrs->RegisterMessage("f"), E_FAIL);
        EXPECT_EQ(catcher.Count(), 1u);
        uint32_t uId = 0;
        // 'z' is 122 % 7 = 3. With no empty slot to stop at, the search must end once it is back
        // at its start.
        EXPECT_EQ(pMrs->GetMessageId("z", &uId), E_FAIL); // full circle
        pMrs->Release();
    }
    XConfigDb::SetTable(pOld);
}

TEST_F(MessageRegistrationTest, InterestsDeliverUntilTheirPointerIsDropped)
{
    m_pMrs->RegisterMessage("Ping");
    uint32_t uPing = 0;
    m_pMrs->GetMessageId("Ping", &uPing);
    ScriptedService* pService = Make<ScriptedService>("svc");
    ScriptedEntity* pEntity = Make<ScriptedEntity>("ent");
    m_pTm->AddTask(pService);
    m_pTm->AddTask(pEntity);
    QorPtr<MessageInterest> pServiceInterest, pEntityInterest;
    // The entity signs up first, so the service-first delivery checked below cannot come from the
    // order of registration.
    EXPECT_EQ(m_pMrs->AddInterest(pEntity, uPing, &pEntityInterest), S_OK);
    EXPECT_EQ(m_pMrs->AddInterest(pService, uPing, &pServiceInterest), S_OK);
    EXPECT_EQ(m_pMrs->GetInterestsInUse(), 2u);

    g_TaskLog.clear();
    MessageRegistrationService::Broadcast(QorNewMessage<NumberMessage>(static_cast<uint16_t>(uPing), 1u));
    std::string strPing = std::to_string(uPing);
    // Services before entities.
    EXPECT_EQ(g_TaskLog, (std::vector<std::string>{"svc:msg@" + strPing, "ent:msg@" + strPing}));

    // Clearing the pointer is what ends the interest; there is no separate removal call. The
    // entity itself is still in the task manager.
    pEntityInterest = nullptr;
    EXPECT_EQ(m_pMrs->GetInterestsInUse(), 1u);
    g_TaskLog.clear();
    MessageRegistrationService::Broadcast(QorNewMessage<NumberMessage>(static_cast<uint16_t>(uPing), 2u));
    EXPECT_EQ(g_TaskLog, (std::vector<std::string>{"svc:msg@" + strPing}));

    // A handled check message or a system id is not fanned out.
    g_TaskLog.clear();
    MessageRegistrationService::Broadcast(QorNewMessage<WindowSystemEvent>(kMsgQuit, 0u));
    EXPECT_TRUE(g_TaskLog.empty());
}

TEST_F(MessageRegistrationTest, ExhaustedPoolAndWrongKindFail)
{
    ScriptedService* pService = Make<ScriptedService>();
    m_pTm->AddTask(pService);
    std::vector<QorPtr<MessageInterest>> interests(128);
    // The same task and id are accepted 128 times, each taking a pool entry: duplicates are not
    // merged.
    for (QorPtr<MessageInterest>& rInterest : interests)
        ASSERT_EQ(m_pMrs->AddInterest(pService, kMsgBaseUser + 1, &rInterest), S_OK);
    AssertCatcher catcher;
    QorPtr<MessageInterest> pOneMore;
    EXPECT_EQ(m_pMrs->AddInterest(pService, kMsgBaseUser + 1, &pOneMore), E_FAIL);
    EXPECT_FALSE(pOneMore);
    EXPECT_EQ(catcher.Count(), 1u);

    BaseTask* pPlain = QorNewTask<BaseTask>();
    pPlain->AddRef();
    // One entry is freed first, so the next failure is due to the kind of task and not to a full
    // pool. The count of 127 then shows that the refused call kept no entry.
    interests[0] = nullptr;
    EXPECT_EQ(m_pMrs->AddInterest(pPlain, kMsgBaseUser + 1, &pOneMore), E_FAIL);
    EXPECT_EQ(m_pMrs->GetInterestsInUse(), 127u);
    pPlain->Release();
}

TEST_F(MessageRegistrationTest, RelaysDeliverInDueOrderStrictlyAfterTheirTime)
{
    // The relay is not added to the task manager, so it moves only when the test calls Update.
    XMessageRelayService* pRelay = QorNewTask<XMessageRelayService>();
    pRelay->AddRef();
    m_pMrs->RegisterMessage("Later");
    uint32_t uId = 0;
    m_pMrs->GetMessageId("Later", &uId);
    NumberService* pService = QorNewTask<NumberService>();
    pService->AddRef();
    m_pTm->AddTask(pService);
    QorPtr<MessageInterest> pInterest;
    m_pMrs->AddInterest(pService, uId, &pInterest);

    uint16_t uMsgId = static_cast<uint16_t>(uId);
    pRelay->QueueRelay(QorNewMessage<NumberMessage>(uMsgId, 1u), 100);
    pRelay->QueueRelay(QorNewMessage<NumberMessage>(uMsgId, 2u), 50);
    pRelay->QueueRelay(QorNewMessage<NumberMessage>(uMsgId, 3u), 100);
    // Due at 60, this one would arrive in Update(100) if the cancel had no effect.
    uint32_t uCancelled = pRelay->QueueRelay(QorNewMessage<NumberMessage>(uMsgId, 4u), 60);
    EXPECT_EQ(pRelay->CancelRelay(uCancelled), S_OK);
    EXPECT_EQ(pRelay->CancelRelay(uCancelled), E_FAIL);

    EXPECT_EQ(pRelay->Update(100), 10); // 50 only: 100 is not before 100
    EXPECT_EQ(pService->m_Values, (std::vector<uint32_t>{2}));
    EXPECT_EQ(pRelay->Update(101), 10); // equal times in queuing order
    EXPECT_EQ(pService->m_Values, (std::vector<uint32_t>{2, 1, 3}));
    EXPECT_EQ(pRelay->GetDeliveredCount(), 3u);
    pInterest = nullptr;
    m_pTm->RemoveTask(pService->GetTaskId());
    pService->Release();
    pRelay->Release();
}

TEST_F(MessageRegistrationTest, RelayTableFullFailsCleanly)
{
    XMessageRelayService* pRelay = QorNewTask<XMessageRelayService>();
    pRelay->AddRef();
    std::vector<uint32_t> handles;
    // Update is not called in this test, so nothing is delivered and each queued message keeps its
    // slot.
    for (uint32_t i = 0; i < XMessageRelayService::kMaxRelayMessages; ++i)
    {
        uint32_t uHandle = pRelay->QueueRelay(QorNewMessage<NumberMessage>(uint16_t(kMsgBaseUser), i), 10 + i);
        ASSERT_NE(uHandle, XMessageRelayService::kInvalidRelay);
        handles.push_back(uHandle);
    }
    AssertCatcher catcher;
    EXPECT_EQ(pRelay->QueueRelay(QorNewMessage<NumberMessage>(uint16_t(kMsgBaseUser), 0u), 5),
              XMessageRelayService::kInvalidRelay);
    EXPECT_TRUE(catcher.Saw("uMessageIndex<kMaxRelayMessages"));
    EXPECT_EQ(pRelay->GetPendingCount(), 256u);
    // A freed slot comes back with a new generation: the old handle is dead.
    EXPECT_EQ(pRelay->CancelRelay(handles[0]), S_OK);
    uint32_t uNew = pRelay->QueueRelay(QorNewMessage<NumberMessage>(uint16_t(kMsgBaseUser), 0u), 5);
    // The remainder by 256 gives the slot, which is reused, while the rest of the handle differs.
    // Otherwise the stale handle could cancel the message now in that slot.
    EXPECT_EQ(uNew % 256, handles[0] % 256);
    EXPECT_NE(uNew, handles[0]);
    EXPECT_EQ(pRelay->CancelRelay(handles[0]), E_FAIL);
    pRelay->Release();
}

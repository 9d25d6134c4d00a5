#include <gtest/gtest.h>

#include "xapp/Message.h"
#include "xapp/MessagePool.h"
#include "support/AssertCatcher.h"

TEST(MessagePoolTest, BlocksAreHeaderedAndWrapWhenTheFenceAllows)
{
    // Blocks are whole multiples of 8 bytes behind an 8-byte header, so
    // every message is aligned for its virtual table.
    MessagePool pool;
    ASSERT_TRUE(pool.Create(128));
    EXPECT_EQ(MessagePool::GetInstance(), &pool);
    uint8_t* pBase = pool.GetBase();
    pool.SetFence(); // nothing waits for delivery

    EXPECT_EQ(pool.Allocate(12), pBase + 8);
    EXPECT_EQ(pool.Allocate(12), pBase + 32);
    void* pThird = pool.Allocate(10); // rounds up to 16
    EXPECT_EQ(pThird, pBase + 56);
    EXPECT_EQ(MessagePool::GetBlockSize(pThird), 24u);
    EXPECT_EQ(pool.GetPosition(), 72u);

    // 64 bytes with the header do not fit behind them: back to the start.
    AssertCatcher catcher;
    EXPECT_EQ(pool.Allocate(56), pBase + 8);
    EXPECT_EQ(catcher.Count(), 0u);
    EXPECT_EQ(pool.GetPosition(), 64u);
}

TEST(MessagePoolTest, WrapOverWaitingMessagesIsReported)
{
    MessagePool pool;
    ASSERT_TRUE(pool.Create(128));
    pool.Allocate(12);
    pool.SetFence();   // fence at 24
    pool.Allocate(12); // waiting for delivery
    pool.Allocate(12);
    pool.Allocate(40); // position 120
    AssertCatcher catcher;
    pool.SetFence();
    pool.Allocate(12); // fence 120 <= position 120: allowed
    EXPECT_EQ(catcher.Count(), 0u);
    pool.Allocate(104); // 112 bytes: wraps, fence 120 > position 24
    EXPECT_TRUE(catcher.Saw("m_uFence <= m_uBufferPosition"));
}

TEST(MessagePoolTest, RequestsThatCannotFitAreRefused)
{
    MessagePool pool;
    ASSERT_TRUE(pool.Create(64));
    AssertCatcher catcher;
    const uint32_t aSizes[] = {64, 57, 1000, 0xFFFFFFFFu};
    for (uint32_t uSize : aSizes)
    {
        EXPECT_EQ(pool.Allocate(uSize), nullptr) << uSize;
        EXPECT_EQ(pool.GetPosition(), 0u) << uSize;
    }
    EXPECT_TRUE(catcher.Saw("uByteCount < m_uBufferCapacity"));
    EXPECT_NE(pool.Allocate(56), nullptr); // exactly the whole buffer
}

TEST(MessagePoolTest, ContainsCountsTheEndAsInside)
{
    MessagePool pool;
    ASSERT_TRUE(pool.Create(64));
    uint8_t* pBase = pool.GetBase();
    EXPECT_TRUE(pool.Contains(pBase));
    EXPECT_TRUE(pool.Contains(pBase + 64));
    EXPECT_FALSE(pool.Contains(pBase + 65));
    EXPECT_FALSE(pool.Contains(pBase - 1));
}

TEST(MessagePoolTest, MessagesAreBuiltInThePool)
{
    {
        MessagePool pool;
        ASSERT_TRUE(pool.Create(256));
        TaskBirthMessage* pMsg = QorNewMessage<TaskBirthMessage>(0x1234u);
        ASSERT_NE(pMsg, nullptr);
        EXPECT_TRUE(pool.Contains(pMsg));
        EXPECT_EQ(pMsg->GetMsgId(), kMsgTaskBirth);
        EXPECT_EQ(pMsg->GetTaskID(), 0x1234u);
    }
    // Without a pool there is nothing to build in.
    EXPECT_EQ(MessagePool::GetInstance(), nullptr);
    EXPECT_EQ(QorNewMessage<TaskDeathMessage>(), nullptr);
}

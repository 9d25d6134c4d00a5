#include <gtest/gtest.h>

#include "xapp/Message.h"
#include "xapp/MessagePool.h"
#include "support/AssertCatcher.h"

TEST(MessagePoolTest, BlocksAreHeaderedAndWrapWhenTheFenceAllows)
{
    MessagePool pool;
    ASSERT_TRUE(pool.Create(64));
    EXPECT_EQ(MessagePool::GetInstance(), &pool);
    uint8_t* pBase = pool.GetBase();
    pool.SetFence(); // nothing waits for delivery

    EXPECT_EQ(pool.Allocate(12), pBase + 4);
    EXPECT_EQ(pool.Allocate(12), pBase + 20);
    void* pThird = pool.Allocate(10); // rounds up to 12
    EXPECT_EQ(pThird, pBase + 36);
    EXPECT_EQ(MessagePool::GetBlockSize(pThird), 16u);
    EXPECT_EQ(pool.GetPosition(), 48u);

    // 24 bytes with the header do not fit behind them: back to the start.
    AssertCatcher catcher;
    EXPECT_EQ(pool.Allocate(20), pBase + 4);
    EXPECT_EQ(catcher.Count(), 0u);
    EXPECT_EQ(pool.GetPosition(), 24u);
}

TEST(MessagePoolTest, WrapOverWaitingMessagesIsReported)
{
    MessagePool pool;
    ASSERT_TRUE(pool.Create(64));
    pool.Allocate(12);
    pool.SetFence();   // fence at 16
    pool.Allocate(12); // waiting for delivery
    pool.Allocate(12);
    pool.Allocate(4);  // position 56
    AssertCatcher catcher;
    pool.SetFence();
    pool.Allocate(12); // fence 56 <= position 56: allowed
    EXPECT_EQ(catcher.Count(), 0u);
    pool.Allocate(48); // 52 bytes: wraps, fence 56 > position 16
    EXPECT_TRUE(catcher.Saw("m_uFence <= m_uBufferPosition"));
}

TEST(MessagePoolTest, RequestsThatCannotFitAreRefused)
{
    MessagePool pool;
    ASSERT_TRUE(pool.Create(64));
    AssertCatcher catcher;
    const uint32_t aSizes[] = {64, 61, 1000, 0xFFFFFFFFu};
    for (uint32_t uSize : aSizes)
    {
        EXPECT_EQ(pool.Allocate(uSize), nullptr) << uSize;
        EXPECT_EQ(pool.GetPosition(), 0u) << uSize;
    }
    EXPECT_TRUE(catcher.Saw("uByteCount < m_uBufferCapacity"));
    EXPECT_NE(pool.Allocate(60), nullptr); // exactly the whole buffer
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

// The activity table: limits, order, keys across restores, owners by level,
// the simulation flag, and equal state hashes of two equal runs.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "WorldTestSupport.h"
#include "grubs/World/ActivityMan.h"
#include "support/AssertCatcher.h"
#include "xbase/QorPtr.h"

namespace
{
class ActivityManTest : public WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        m_pMan = QorNewTask<ActivityMan>();
        m_pMan->AddRef();
        m_pMan->Initialise();
    }
    void TearDown() override
    {
        m_pMan->Release();
        WorldFixture::TearDown();
    }
    std::vector<uint32_t> Keys() const
    {
        std::vector<uint32_t> keys;
        for (uint32_t i = 0; i < m_pMan->GetData().NumActivities; ++i)
            keys.push_back(m_pMan->GetData().Activities[i].Key);
        return keys;
    }
    std::vector<uint8_t> Save()
    {
        std::vector<uint8_t> bytes(m_pMan->GetDataSize());
        EXPECT_EQ(m_pMan->SaveData(bytes.data()), bytes.size());
        return bytes;
    }
    ActivityMan* m_pMan = nullptr;
};

TrackableHandle Owner(uint32_t u)
{
    return TrackableHandle(u);
}

// FNV-1a over the snapshot bytes.
uint64_t Hash(const std::vector<uint8_t>& bytes)
{
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : bytes)
        h = (h ^ b) * 1099511628211ull;
    return h;
}
} // namespace

TEST_F(ActivityManTest, TableLimitAndTheInvalidKeyChangeNothing)
{
    EXPECT_EQ(m_pMan->GetDataSize(), 529u);
    for (int i = 1; i <= 32; ++i)
        ASSERT_EQ(m_pMan->BeginActivity(Owner(100 + i)), i);
    const std::vector<uint8_t> full = Save();
    EXPECT_EQ(m_pMan->BeginActivity(Owner(7)), -1);
    m_pMan->SetActivityBusy(-1, true);
    m_pMan->SetActivityValue(-1, 5);
    m_pMan->SetActivityOwner(-1, Owner(9));
    m_pMan->EndActivity(-1);
    EXPECT_EQ(Save(), full);
    EXPECT_FALSE(m_pMan->IsAnyBusy());
}

TEST_F(ActivityManTest, EndingAMiddleActivityMovesTheLastIntoItsPlace)
{
    for (int i = 0; i < 5; ++i)
        m_pMan->BeginActivity(Owner(10 + i));
    m_pMan->SetActivityBusy(5, true);
    m_pMan->EndActivity(2);
    EXPECT_EQ(Keys(), (std::vector<uint32_t>{1, 5, 3, 4}));
    EXPECT_TRUE(m_pMan->IsAnyBusy());
    // The vacated slot is cleared.
    const ActivityMan::Activity& rGone = m_pMan->GetData().Activities[4];
    EXPECT_EQ(rGone.Key, 0u);
    EXPECT_FALSE(rGone.Owner.IsValid());
    m_pMan->EndActivity(5);
    EXPECT_FALSE(m_pMan->IsAnyBusy());
    EXPECT_EQ(Keys(), (std::vector<uint32_t>{1, 4, 3}));
}

// The key counter is saved with the table: after a restore the same
// actions hand out the same keys as after the save, so a replay from a
// snapshot gives the same state bytes; the owners of the keys handed out
// after the save are restored to before they had them.
TEST_F(ActivityManTest, ARestoreHandsOutTheSameKeysAgain)
{
    m_pMan->BeginActivity(Owner(1));
    m_pMan->BeginActivity(Owner(2));
    m_pMan->EndActivity(2);
    const std::vector<uint8_t> saved = Save();
    EXPECT_EQ(m_pMan->GetNextKey(), 2u);
    EXPECT_EQ(m_pMan->BeginActivity(Owner(3)), 3);
    m_pMan->SetActivityBusy(3, true);
    const std::vector<uint8_t> after = Save();
    m_pMan->BeginActivity(Owner(4));
    m_pMan->LoadData(saved.data());
    EXPECT_EQ(Keys(), (std::vector<uint32_t>{1}));
    EXPECT_EQ(m_pMan->GetNextKey(), 2u);
    EXPECT_EQ(m_pMan->BeginActivity(Owner(3)), 3);
    m_pMan->SetActivityBusy(3, true);
    EXPECT_EQ(Save(), after);
    // Initialise clears the table but not the key counter.
    m_pMan->Initialise();
    EXPECT_EQ(m_pMan->BeginActivity(Owner(5)), 4);
}

// A restored counter behind a key of the restored table (a damaged block)
// is raised to it, so that no live key is handed out twice.
TEST_F(ActivityManTest, ARestoredCounterBehindALiveKeyIsRaised)
{
    for (int i = 0; i < 3; ++i)
        m_pMan->BeginActivity(Owner(10 + i));
    std::vector<uint8_t> bytes = Save();
    const uint32_t uBehind = 1;
    std::memcpy(bytes.data() + offsetof(ActivityMan::Data, NextKey), &uBehind, 4);
    m_pMan->LoadData(bytes.data());
    EXPECT_EQ(m_pMan->BeginActivity(Owner(13)), 4);
    EXPECT_EQ(Keys(), (std::vector<uint32_t>{1, 2, 3, 4}));
}

TEST_F(ActivityManTest, OwnersAtOrAboveALevelInTableOrderWithoutInvalidOwners)
{
    const int a = m_pMan->BeginActivity(Owner(11));
    const int b = m_pMan->BeginActivity(TrackableHandle());
    const int c = m_pMan->BeginActivity(Owner(13));
    const int d = m_pMan->BeginActivity(Owner(14) );
    m_pMan->SetActivityValue(a, 3);
    m_pMan->SetActivityValue(b, 6);
    m_pMan->SetActivityValue(c, 5);
    m_pMan->SetActivityValue(d, -2);
    m_pMan->SetActivityOwner(c, Owner(0x02000013)); // a sub-index in the top byte
    struct Row
    {
        int32_t nMin;
        std::vector<uint32_t> owners;
    } rows[] = {{6, {}}, {5, {0x02000013}}, {3, {11, 0x02000013}}, {-5, {11, 0x02000013, 14}}};
    for (const Row& row : rows)
    {
        uint32_t n = 99;
        const TrackableHandle* p = m_pMan->GetActivityOwners(row.nMin, &n);
        std::vector<uint32_t> got;
        for (uint32_t i = 0; i < n; ++i)
            got.push_back(p[i].m_uValue);
        EXPECT_EQ(got, row.owners) << row.nMin;
    }
}

TEST_F(ActivityManTest, WritingOperationsDoNothingWhileSimulating)
{
    const int a = m_pMan->BeginActivity(Owner(1));
    const std::vector<uint8_t> before = Save();
    m_Hooks.m_bSimulating = true;
    EXPECT_EQ(m_pMan->BeginActivity(Owner(2)), -1);
    m_pMan->SetActivityBusy(a, true);
    m_pMan->SetActivityValue(a, 4);
    m_pMan->SetActivityOwner(a, Owner(3));
    m_pMan->EndActivity(a);
    EXPECT_EQ(Save(), before);
    // The readers still answer.
    uint32_t n = 0;
    m_pMan->GetActivityOwners(0, &n);
    EXPECT_EQ(n, 1u);
    m_Hooks.m_bSimulating = false;
    EXPECT_EQ(m_pMan->BeginActivity(Owner(2)), 2);
}

TEST_F(ActivityManTest, ARestoredCountPastTheTableIsRefused)
{
    std::vector<uint8_t> bytes = Save();
    const uint32_t uBad = 33;
    std::memcpy(bytes.data(), &uBad, 4);
    AssertCatcher catcher;
    m_pMan->LoadData(bytes.data());
    EXPECT_EQ(catcher.Count(), 1u);
    EXPECT_EQ(m_pMan->GetData().NumActivities, 0u);
    EXPECT_FALSE(m_pMan->IsAnyBusy());
}

TEST_F(ActivityManTest, TwoRunsOfOneScriptGiveEqualStateHashes)
{
    auto run = [this]() {
        // A fresh manager per run: keys count from 1 again.
        m_pMan->Release();
        m_pMan = QorNewTask<ActivityMan>();
        m_pMan->AddRef();
        m_pMan->Initialise();
        std::vector<uint64_t> hashes;
        uint32_t r = 777;
        std::vector<int32_t> live;
        for (int step = 0; step < 2000; ++step)
        {
            r = r * 1664525u + 1013904223u;
            const uint32_t op = (r >> 16) % 4;
            if (op == 0 || live.empty())
            {
                const int32_t k = m_pMan->BeginActivity(Owner(r & 0xFF));
                if (k != -1)
                    live.push_back(k);
            }
            else if (op == 1)
                m_pMan->SetActivityBusy(live[(r >> 8) % live.size()], (r & 1) != 0);
            else if (op == 2)
                m_pMan->SetActivityValue(live[(r >> 8) % live.size()], int32_t((r >> 4) % 7));
            else
            {
                const size_t i = (r >> 8) % live.size();
                m_pMan->EndActivity(live[i]);
                live.erase(live.begin() + static_cast<std::ptrdiff_t>(i));
            }
            m_pMan->LogicalUpdate(uint32_t(step) * 33);
            hashes.push_back(Hash(Save()));
        }
        return hashes;
    };
    const std::vector<uint64_t> first = run();
    const std::vector<uint64_t> second = run();
    EXPECT_EQ(first, second);
    EXPECT_NE(first.front(), first.back());
}

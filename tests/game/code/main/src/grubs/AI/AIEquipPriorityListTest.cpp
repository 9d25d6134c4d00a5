// The equipment priority list: which items enter, with what weight, and the
// weighted draw that takes each entry once.
#include <gtest/gtest.h>

#include <set>

#include "grubs/AI/AIEquipPriorityList.h"
#include "grubs/AI/AIInfluenceMap.h"
#include "support/AssertCatcher.h"

namespace
{
// Starts every test from a neutral situation, so a case changes just the value it is about: no
// stock, nothing barred by the cave rule, and three equal strengths, whose ratios of 1 leave the
// low-stock penalty at its full size.
class AIEquipPriorityListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int32_t e = 0; e < kEquip_Max; ++e)
        {
            m_afTests[e] = float(e % 5);
            m_s.m_auAmmo[e] = 0;
            m_s.m_abCanHoldInCave[e] = true;
        }
        m_s.m_fTeamStrength = 400.0f;
        m_s.m_fOtherStrength = 400.0f;
        m_s.m_fInitialStrength = 400.0f;
    }
    // A list whose only stocked item is Bazooka, of the weight given.
    uint32_t BazookaWeight(float fWeight, uint8_t uAmmo)
    {
        // Only this item has stock, so entry 0 can be no other. The stock stays in the fixture
        // between calls, which is harmless while each call writes the same item again.
        m_aafWeights[0][kEquip_Bazooka] = fWeight;
        m_s.m_auAmmo[kEquip_Bazooka] = uAmmo;
        // The list is local so that it is gone before the next call makes another; two alive at
        // once raise an assertion.
        AIEquipPriorityList List(m_aafWeights, m_afTests);
        List.Build(m_s);
        // A result of 0 means either an empty list or an entry whose weight was cut to 0; the
        // caller can't tell them apart.
        return List.GetEntryCount() == 0 ? 0 : List.GetEntry(0).m_Weight;
    }

    float m_aafWeights[AIWeights::kNumMoods][kEquip_Max] = {};
    float m_afTests[kEquip_Max] = {};
    AIEquipPriorityList::Situation m_s;
};

TEST_F(AIEquipPriorityListTest, LowStockHoldsAnItemBackInSinglePrecision)
{
    struct Case
    {
        const char* pszWhat;
        float fWeight;
        uint8_t uAmmo;
        float fRisk, fTeam, fOther;
        uint32_t uWeight;
    };
    // The penalty is 0.9 for the last item and 0.81 for two, giving 100 * (1 - 0.81) = 19; from
    // three up there is none. Water half way, or either strength at half, halves the 0.9 to 0.45,
    // hence 55. The fraction is dropped, not rounded: 5.7 gives 5.
    static constexpr Case kCases[] = {
        {"one left", 100.0f, 1, 0.0f, 400.0f, 400.0f, 10},
        {"two left", 100.0f, 2, 0.0f, 400.0f, 400.0f, 19},
        {"three left", 100.0f, 3, 0.0f, 400.0f, 400.0f, 100},
        {"unlimited", 100.0f, 255, 0.0f, 400.0f, 400.0f, 100},
        {"one left, water half way", 100.0f, 1, 0.5f, 400.0f, 400.0f, 55},
        {"one left, half health", 100.0f, 1, 0.0f, 200.0f, 400.0f, 55},
        {"one left, the others at half our strength", 100.0f, 1, 0.0f, 400.0f, 200.0f, 55},
        {"weight 0.9", 0.9f, 9, 0.0f, 400.0f, 400.0f, 0},
        {"weight 5.7", 5.7f, 9, 0.0f, 400.0f, 400.0f, 5},
    };
    for (const Case& t : kCases)
    {
        m_s.m_fSuddenDeathRisk = t.fRisk;
        m_s.m_fTeamStrength = t.fTeam;
        m_s.m_fOtherStrength = t.fOther;
        EXPECT_EQ(BazookaWeight(t.fWeight, t.uAmmo), t.uWeight) << t.pszWhat;
    }
    // In double precision the first case would come to 9.
    EXPECT_EQ(static_cast<uint32_t>(100.0 * (1.0 - 0.9)), 9u);
    EXPECT_FLOAT_EQ(AIEquipPriorityList::GetLowAmmoPenalty(1, 0.0f, 400.0f, 400.0f, 400.0f), 0.9f);
}

TEST_F(AIEquipPriorityListTest, AZeroStartingStrengthSkipsTheRatioInsteadOfMakingANaN)
{
    AssertCatcher Catcher;
    const float p = AIEquipPriorityList::GetLowAmmoPenalty(1, 0.0f, 400.0f, 400.0f, 0.0f);
    EXPECT_FLOAT_EQ(p, 0.9f);
    EXPECT_TRUE(Catcher.Saw("fInitialStrength > 0"));
    // With all three at zero the ratio would be 0 / 0. Skipping it leaves the plain 0.9 penalty,
    // so the weight is 10 as at full strength.
    m_s.m_fInitialStrength = 0.0f;
    m_s.m_fTeamStrength = 0.0f;
    m_s.m_fOtherStrength = 0.0f;
    EXPECT_EQ(BazookaWeight(100.0f, 1), 10u) << "a weight, not whatever a NaN converts to";
}

TEST_F(AIEquipPriorityListTest, EntriesNeedStockNoDelayAndTheCaveRule)
{
    for (int32_t e : {kEquip_Bazooka, kEquip_Grenade, kEquip_AirStrike, kEquip_Shotgun, kEquip_Mine})
    {
        m_aafWeights[0][e] = 50.0f;
        m_aafWeights[1][e] = 0.0f; // the second block is not used
        m_s.m_auAmmo[e] = 5;
    }
    // Weight alone is not enough to enter.
    m_aafWeights[0][kEquip_Dynamite] = 50.0f; // no stock
    m_s.m_auDelay[kEquip_Shotgun] = 2;
    m_s.m_bCavern = true;
    m_s.m_abCanHoldInCave[kEquip_AirStrike] = false;
    AIEquipPriorityList List(m_aafWeights, m_afTests);
    EXPECT_EQ(AIEquipPriorityList::GetInstance(), &List);
    EXPECT_FLOAT_EQ(List.GetFillRatio(), 1.0f);
    List.Build(m_s);
    std::set<int32_t> ids;
    for (uint32_t i = 0; i < List.GetEntryCount(); ++i)
        ids.insert(List.GetEntry(i).m_EquipID);
    EXPECT_EQ(ids, (std::set<int32_t>{kEquip_Bazooka, kEquip_Grenade, kEquip_Mine}));
    // Before the first Build the ratio reads 1; afterwards it is the entries held over 61.
    EXPECT_FLOAT_EQ(List.GetFillRatio(), 3.0f / 61.0f);
    // Outside a cavern the cave rule does not apply.
    m_s.m_bCavern = false;
    // Build starts over instead of appending: the air strike joins the earlier three, while the
    // shotgun is still kept out by its delay.
    List.Build(m_s);
    EXPECT_EQ(List.GetEntryCount(), 4u);
    EXPECT_FLOAT_EQ(List.GetNumTests(kEquip_Mine), m_afTests[kEquip_Mine]);
}

TEST_F(AIEquipPriorityListTest, EveryEntryIsDrawnOnceThenTheListIsDone)
{
    // The draws come from the computer player's generator, seeded with 0.
    AIInfluenceMap* pMap = QorNewTask<AIInfluenceMap>();
    // This reference keeps the generator's owner alive for all the draws below; the Release at the
    // end balances it.
    pMap->AddRef();
    pMap->Initialise();
    for (int32_t e = 1; e < 20; ++e)
    {
        m_aafWeights[0][e] = float(e * 7);
        // Nine is well above low stock, so the weights enter unreduced.
        m_s.m_auAmmo[e] = 9;
    }
    AIEquipPriorityList List(m_aafWeights, m_afTests);
    for (int nRound = 0; nRound < 3; ++nRound)
    {
        // Rebuilding brings back entries drawn or forbidden in the round before, hence 19 each
        // time. Forbid therefore has to follow Build.
        List.Build(m_s);
        const uint32_t uCount = List.GetEntryCount();
        ASSERT_EQ(uCount, 19u);
        // Forbidding an item not in the list changes nothing; a forbidden
        // entry is never drawn.
        List.Forbid(kEquip_StickUp);
        List.Forbid(kEquip_Grenade);
        // A multiset, because a plain set would hide an entry drawn twice.
        std::multiset<int32_t> drawn;
        int32_t nId = -1;
        // GetNextEquip returns true once nothing is left, and false when it has stored an item.
        while (!List.GetNextEquip(&nId))
            drawn.insert(nId);
        EXPECT_EQ(drawn.size(), 18u);
        for (int32_t e = 1; e < 20; ++e)
            EXPECT_EQ(drawn.count(e), e == kEquip_Grenade ? 0u : 1u) << e;
        EXPECT_TRUE(List.GetNextEquip(&nId));
    }
    // The heavier entry comes first more often: the draws follow the weights.
    m_aafWeights[0][1] = 900.0f;
    AIEquipPriorityList::Situation s = m_s;
    // Only items 1 and 2 keep stock, weighing 900 and 14.
    for (int32_t e = 3; e < 20; ++e)
        s.m_auAmmo[e] = 0;
    uint32_t uHeavyFirst = 0;
    {
        AssertCatcher Catcher; // a second list is reported
        AIEquipPriorityList Two(m_aafWeights, m_afTests);
        EXPECT_TRUE(Catcher.Saw("already instanced"));
        for (int i = 0; i < 200; ++i)
        {
            // Each pass needs a full list again, since only the first draw is counted.
            Two.Build(s);
            int32_t nFirst = -1;
            Two.GetNextEquip(&nFirst);
            uHeavyFirst += nFirst == 1;
        }
    }
    // Item 1 should lead in 900 / 914 of the draws, about 197 of 200, so 170 leaves ample room for
    // chance.
    EXPECT_GT(uHeavyFirst, 170u);
    pMap->Release();
}
} // namespace

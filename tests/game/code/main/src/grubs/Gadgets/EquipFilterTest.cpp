/*
 * Checks the equipment filter, which holds one state for each item, a closable flag and a pending
 * selection. The first test follows the change count through single sets, a reset and a set of all
 * items, then tries item numbers out of range. The second puts two filters in a stack, where the
 * last array element is the top, and checks which one decides and which one receives a selection.
 */
#include <gtest/gtest.h>

#include "grubs/framework/EquipFilter.h"
#include "support/AssertCatcher.h"

TEST(EquipFilterTest, ResetCountsOnlyTheStatesThatChange)
{
    EquipFilter filter;
    EXPECT_EQ(filter.GetChangeCount(), 0u);
    filter.SetState(kEquip_Bazooka, EquipFilter::kState_NotAllowed);
    filter.SetState(kEquip_Bazooka, EquipFilter::kState_NotAllowed); // the same value: no change
    filter.SetState(kEquip_Mine, EquipFilter::kState_Routed);
    // No opinion is already the state of an untouched item, so this adds nothing; only Bazooka and
    // Mine make up the 2.
    filter.SetState(kEquip_Yak, EquipFilter::kState_NoOpinion);
    EXPECT_EQ(filter.GetChangeCount(), 2u);
    filter.SetClosable(false);
    filter.SetSelection(kEquip_Mine);

    filter.Reset();
    // The count reads 2 here, not 4, and SetAll below adds kEquip_Max to it because every item
    // then changes.
    EXPECT_EQ(filter.GetChangeCount(), 2u);
    EXPECT_TRUE(filter.IsClosable());
    EXPECT_EQ(filter.GetList(), nullptr);
    int32_t Equip = 0;
    EXPECT_FALSE(filter.TakeSelection(&Equip));
    for (int32_t i = 0; i < kEquip_Max; ++i)
        EXPECT_EQ(filter.GetState(i), EquipFilter::kState_NoOpinion);

    filter.SetAll(EquipFilter::kState_Allowed);
    EXPECT_EQ(filter.GetChangeCount(), 2u + kEquip_Max);
    filter.SetSelection(kEquip_Girder);
    EXPECT_TRUE(filter.TakeSelection(&Equip));
    EXPECT_EQ(Equip, kEquip_Girder);
    // Taking a selection uses it up, so the second take finds none.
    EXPECT_FALSE(filter.TakeSelection(&Equip));

    AssertCatcher asserts;
    filter.SetState(kEquip_Max, EquipFilter::kState_NotAllowed);
    EXPECT_EQ(filter.GetState(-1), EquipFilter::kState_NoOpinion);
    EXPECT_EQ(asserts.Count(), 2u);
    EXPECT_TRUE(asserts.Saw("(0 <= EquipID) && (EquipID < kEquip_Max)"));
}

TEST(EquipFilterTest, StacksDecideFromTheTopAndRouteToTheLowestOwner)
{
    EquipFilter bottom, top;
    const EquipFilter* aStack[] = {&bottom, &top};
    // Both without an opinion: allowed; bottom forbids, top has no opinion:
    // forbidden; bottom forbids, top allows: allowed.
    EXPECT_TRUE(EquipFilter::IsAllowedByStack(aStack, 2, kEquip_Bazooka));
    bottom.SetState(kEquip_Bazooka, EquipFilter::kState_NotAllowed);
    EXPECT_FALSE(EquipFilter::IsAllowedByStack(aStack, 2, kEquip_Bazooka));
    top.SetState(kEquip_Bazooka, EquipFilter::kState_Allowed);
    EXPECT_TRUE(EquipFilter::IsAllowedByStack(aStack, 2, kEquip_Bazooka));
    EXPECT_TRUE(EquipFilter::IsAllowedByStack(aStack, 0, kEquip_Bazooka));

    EquipFilter* aOwners[] = {&bottom, &top};
    int32_t Equip = 0;
    // No filter routes Grenade yet, so the selection falls to the top one.
    EXPECT_EQ(EquipFilter::RouteSelection(aOwners, 2, kEquip_Grenade), &top);
    EXPECT_TRUE(top.TakeSelection(&Equip));
    EXPECT_EQ(Equip, kEquip_Grenade);
    bottom.SetState(kEquip_Grenade, EquipFilter::kState_Routed);
    top.SetState(kEquip_Grenade, EquipFilter::kState_Routed);
    EXPECT_EQ(EquipFilter::RouteSelection(aOwners, 2, kEquip_Grenade), &bottom);
    // The selection is left with the chosen owner only.
    EXPECT_FALSE(top.TakeSelection(&Equip));
    EXPECT_TRUE(bottom.TakeSelection(&Equip));
    EXPECT_EQ(EquipFilter::RouteSelection(aOwners, 0, kEquip_Grenade), nullptr);
}

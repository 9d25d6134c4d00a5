// A fresh gadget control record holds what a grub no gadget controls does:
// no optional output, every permission and the collision switch on, no
// request, no busy activity and no state change.
#include <gtest/gtest.h>

#include "grubs/Grubs/GadgetUpdate.h"

TEST(GadgetUpdateDefaults, AFreshRecordSetsNoOutputGrantsEveryPermissionAndRequestsNothing)
{
    const GadgetUpdate update;
    // The nine optional outputs: none present.
    const uint8_t auPresent[] = {update.m_Drag.m_bSet,          update.m_Value2.m_bSet,
                                 update.m_Value3.m_bSet,        update.m_NewFacing.m_bSet,
                                 update.m_Push.m_bSet,          update.m_NextTurnEquip.m_bSet,
                                 update.m_SlideSpeedMultiplier.m_bSet, update.m_SlideContactSpeed.m_bSet,
                                 update.m_StepUpHeight.m_bSet};
    for (const uint8_t uPresent : auPresent)
        EXPECT_EQ(uPresent, 0u);
    // The thirteen flag switches and the collision switch on.
    const uint8_t auOn[] = {update.m_CanWalk,          update.m_CanJump,   update.m_CanMove,
                            update.m_CanFall,          update.m_CanMoveToo, update.m_AvatarPermission,
                            update.m_CanDrown,         update.m_TrackFall, update.m_PoserPermission,
                            update.m_AvatarPermissionToo, update.m_CanPoison, update.m_Gravestone,
                            update.m_AirControl,       update.m_Collide};
    for (const uint8_t uOn : auOn)
        EXPECT_EQ(uOn, 1u);
    // The preparatory, state-change, activity and further action switches off.
    const uint8_t auOff[] = {update.m_WalkRequest, update.m_KillRequest, update.m_Busy, update.m_RetestContacts};
    for (const uint8_t uOff : auOff)
        EXPECT_EQ(uOff, 0u);
    EXPECT_EQ(sizeof(auOn) + sizeof(auOff), 18u);
}

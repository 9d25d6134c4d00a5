// Every row of the equipment table equipped in turn on a fake grub, with
// every kind served by its own class: only "Nothing" and the padding rows
// leave the manager on the null gadget, each other item reaches the class
// its kind names; and an item whose payload (or girder) cannot exist yet is
// refused by the pool check, the drop check and the drop, each with its
// report.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "GadgetTestSupport.h"
#include "grubs/Gadgets/EquipChecks.h"
#include "grubs/Gadgets/PayloadDrop.h"
#include "support/AssertCatcher.h"
#include "xbase/QorClass.h"

namespace
{
struct KindClass
{
    int32_t Kind;
    const char* pszClass;
    // The class is being built beside this one and is not registered in
    // this build yet: the manager refuses the kind with its report.
    bool bPending;
};

// The class that serves each kind.
const KindClass kClasses[] = {
    {kGadget_Null, "NullGadget", false},
    {kGadget_ClimbingRope, "ClimbingRopeGadget", false},
    {kGadget_Girder, "GirderGadget", false},
    {kGadget_JetPack, "JetpackGadget", false},
    {kGadget_Teleport, "TeleportGadget", false},
    {kGadget_PassTurn, "PassTurnGadget", false},
    {kGadget_Surrender, "SurrenderGadget", false},
    {kGadget_Drill, "DrillGadget", false},
    {kGadget_Parachute, "ParachuteGadget", false},
    {kGadget_LightningStrike, "LightningStrikeGadget", false},
    {kGadget_Projectile, "ProjectileGadget", false},
    {kGadget_BombDrop, "BombDropGadget", false},
    {kGadget_Toss, "TossGadget", false},
    {kGadget_Shotgun, "ShotgunGadget", false},
    {kGadget_AutomaticFire, "AutomaticFireGadget", false},
    {kGadget_Kamikaze, "KamikazeGadget", false},
    {kGadget_Homing, "HomingGadget", false},
    {kGadget_RandomStrike, "RandomStrikeGadget", false},
    {kGadget_BaseballBat, "BaseballBatGadget", false},
    {kGadget_Prod, "ProdGadget", false},
    {kGadget_FlameFist, "FlameFistGadget", false},
    {kGadget_UnpoweredProjectile, "UnpoweredProjectileGadget", false},
    {kGadget_BlowTorch, "BlowTorchGadget", false},
    {kGadget_GrubSelect, "GrubSelectGadget", false},
    {kGadget_Hammer, "HammerGadget", false},
    {kGadget_BomberBird, "BomberBirdGadget", false},
    {kGadget_TeleSwap, "TeleSwapGadget", false},
    {kGadget_TeleShield, "TeleShieldGadget", false},
    {kGadget_WaterPistol, "WaterPistolGadget", false},
    {kGadget_CrateStrike, "CrateStrikeGadget", false},
    {kGadget_SecondaryDropGadget, "SecondaryDropGadget", false},
    {kGadget_Knockout, "KnockoutGadget", false},
    {kGadget_Telekinesis, "TelekinesisGadget", false},
    {kGadget_ExplosionTool, "ExplosionToolGadget", false},
    {kGadget_UFO, "UFOGadget", false},
    {kGadget_Wrench, "WrenchGadget", false},
    {kGadget_StickUp, "StickUpGadget", false},
    {kGadget_MagnetToss, "MagnetTossGadget", false},
    {kGadget_MoleToss, "MoleTossGadget", false},
    {kGadget_PlugHoleToss, "PlugHoleTossGadget", false},
    {kGadget_PoisonGun, "PoisonGunGadget", false},
};
static_assert(sizeof(kClasses) / sizeof(kClasses[0]) == kGadget_Max, "a class for every kind");

bool IsEmptyRow(int32_t EquipID)
{
    return EquipID == kEquip_Nothing || std::strncmp(EquipEnum::GetEquipName(EquipID), "PADDING", 7) == 0;
}

size_t CountSeen(const AssertCatcher& Catcher, const std::string& Text)
{
    size_t n = 0;
    for (const std::string& s : Catcher.Expressions())
        n += s.find(Text) != std::string::npos ? 1 : 0;
    return n;
}

class EveryItemTest : public GadgetFixture
{
protected:
    void SetUp() override
    {
        GadgetFixture::SetUp();
        ServeStandIns(false);
        Start();
    }
};
} // namespace

TEST_F(EveryItemTest, OnlyNothingAndThePaddingRowsLeaveTheManagerOnTheNullGadget)
{
    for (int32_t i = 0; i < kGadget_Max; ++i)
        ASSERT_EQ(kClasses[i].Kind, i) << kClasses[i].pszClass;
    size_t Empty = 0;
    for (int32_t EquipID = 0; EquipID < kEquip_Max; ++EquipID)
    {
        const int32_t Kind = EquipEnum::GetGadget(EquipID);
        ASSERT_TRUE(Kind >= 0 && Kind < kGadget_Max) << EquipID;
        const KindClass& Row = kClasses[Kind];
        AssertCatcher Catcher;
        Equip(EquipID);
        const std::string Name = EquipEnum::GetEquipName(EquipID);
        if (IsEmptyRow(EquipID))
        {
            ++Empty;
            EXPECT_EQ(m_pMan->GetCurrentGadgetID(), kGadget_Null) << Name;
            continue;
        }
        if (Row.bPending)
        {
            EXPECT_EQ(m_pMan->GetCurrentGadgetID(), kGadget_Null) << Name;
            EXPECT_TRUE(m_pMan->GetGadget(Kind) == nullptr) << Name;
            continue;
        }
        EXPECT_EQ(m_pMan->GetCurrentGadgetID(), Kind) << Name;
        BaseGadget* pGadget = m_pMan->GetGadget(Kind);
        ASSERT_NE(pGadget, nullptr) << Name;
        EXPECT_STREQ(pGadget->GetClass()->GetClassName(), Row.pszClass) << Name;
        EXPECT_TRUE(pGadget->IsEquipped()) << Name;
        EXPECT_EQ(pGadget->GetEquipID(), EquipID) << Name;
        EXPECT_EQ(CountSeen(Catcher, "no gadget class serves"), 0u) << Name;
    }
    // "Nothing" and the four padding rows.
    EXPECT_EQ(Empty, 5u);
}

TEST_F(EveryItemTest, AnItemWhosePayloadCannotExistYetIsRefusedWithItsReport)
{
    for (int32_t EquipID = 0; EquipID < kEquip_Max; ++EquipID)
    {
        const std::string Name = EquipEnum::GetEquipName(EquipID);
        const bool bPayload = EquipEnum::GetPayload(EquipID) != kPayload_None;
        // Until the payload and girder managers exist, nothing of either
        // kind is free.
        EXPECT_EQ(EquipEnum::IsPayloadPoolExhausted(EquipID), bPayload || EquipID == kEquip_Girder) << Name;
        if (!bPayload)
            continue;
        AssertCatcher Catcher;
        PayloadDrop Drop;
        EXPECT_FALSE(PayloadSeam::GetHooks().GetPayloadCollision(EquipID, Drop, 0.0f, 0.0f)) << Name;
        EXPECT_EQ(CountSeen(Catcher, "no payload pool for the item's payload"), 1u) << Name;
        EXPECT_FALSE(PayloadSeam::Drop(Drop)) << Name;
        EXPECT_EQ(CountSeen(Catcher, "PayloadMan::Drop refused the drop"), 1u) << Name;
    }
}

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
};

// The class that serves each kind.
const KindClass kClasses[] = {
    {kGadget_Null, "NullGadget"},
    {kGadget_ClimbingRope, "ClimbingRopeGadget"},
    {kGadget_Girder, "GirderGadget"},
    {kGadget_JetPack, "JetpackGadget"},
    {kGadget_Teleport, "TeleportGadget"},
    {kGadget_PassTurn, "PassTurnGadget"},
    {kGadget_Surrender, "SurrenderGadget"},
    {kGadget_Drill, "DrillGadget"},
    {kGadget_Parachute, "ParachuteGadget"},
    {kGadget_LightningStrike, "LightningStrikeGadget"},
    {kGadget_Projectile, "ProjectileGadget"},
    {kGadget_BombDrop, "BombDropGadget"},
    {kGadget_Toss, "TossGadget"},
    {kGadget_Shotgun, "ShotgunGadget"},
    {kGadget_AutomaticFire, "AutomaticFireGadget"},
    {kGadget_Kamikaze, "KamikazeGadget"},
    {kGadget_Homing, "HomingGadget"},
    {kGadget_RandomStrike, "RandomStrikeGadget"},
    {kGadget_BaseballBat, "BaseballBatGadget"},
    {kGadget_Prod, "ProdGadget"},
    {kGadget_FlameFist, "FlameFistGadget"},
    {kGadget_UnpoweredProjectile, "UnpoweredProjectileGadget"},
    {kGadget_BlowTorch, "BlowTorchGadget"},
    {kGadget_GrubSelect, "GrubSelectGadget"},
    {kGadget_Hammer, "HammerGadget"},
    {kGadget_BomberBird, "BomberBirdGadget"},
    {kGadget_TeleSwap, "TeleSwapGadget"},
    {kGadget_TeleShield, "TeleShieldGadget"},
    {kGadget_WaterPistol, "WaterPistolGadget"},
    {kGadget_CrateStrike, "CrateStrikeGadget"},
    {kGadget_SecondaryDropGadget, "SecondaryDropGadget"},
    {kGadget_Knockout, "KnockoutGadget"},
    {kGadget_Telekinesis, "TelekinesisGadget"},
    {kGadget_ExplosionTool, "ExplosionToolGadget"},
    {kGadget_UFO, "UFOGadget"},
    {kGadget_Wrench, "WrenchGadget"},
    {kGadget_StickUp, "StickUpGadget"},
    {kGadget_MagnetToss, "MagnetTossGadget"},
    {kGadget_MoleToss, "MoleTossGadget"},
    {kGadget_PlugHoleToss, "PlugHoleTossGadget"},
    {kGadget_PoisonGun, "PoisonGunGadget"},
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

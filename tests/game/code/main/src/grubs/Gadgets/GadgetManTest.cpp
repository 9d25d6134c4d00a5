// The gadget manager with the utilities, scripted test gadgets and a fake
// grub: the creation order, equipping every kind of item, the script's
// "LastEquip" and "OnEquipped", chaining and deselection, the snapshot and
// the computer player's simulation set-up.
#include <gtest/gtest.h>

#include <cstring>

#include "GadgetTestSupport.h"
#include "game/code/shared/script/ScriptModuleSupport.h"
#include "grubs/Gadgets/AimAngleHelper.h"
#include "grubs/Gadgets/FuseTimeHelper.h"
#include "grubs/Gadgets/GrubSelectHelper.h"
#include "grubs/Gadgets/TargetHelper.h"
#include "grubs/framework/Property.h"
#include "script/Script.h"
#include "script/ScriptToken.h"
#include "support/AssertCatcher.h"

namespace
{
using GadgetManTest = GadgetFixture;

// Reads the script's "LastEquip" global, found by the hash of its name. A null text is turned into
// an empty one, because building a std::string from a null pointer is undefined.
std::string LastEquip()
{
    const char* psz = "";
    Script::FindGlobal(Script::Token::CalcHash("LastEquip")).GetText(&psz);
    return psz ? psz : "";
}
} // namespace

TEST_F(GadgetManTest, HelpersFirstThenTheKindsInOrderWithTheExplosionToolLast)
{
    Start();
    std::vector<std::string> Children;
    // Only direct children are visited, in sibling order, so the list mirrors the order in which
    // the manager created them. Adding or moving a gadget class there means editing Expected at
    // the same place.
    for (TaskObject* p = m_pMan->GetFirstChild(); p; p = p->GetNextSibling())
        Children.push_back(p->GetClass()->GetClassName());
    // Each gadget's deployment sound is a child of its gadget, not here.
    const std::vector<std::string> Expected = {
        "TargetHelper",      "FuseTimeHelper",     "AimAngleHelper",      "GrubSelectHelper",
        "NullGadget",        "ClimbingRopeGadget", "TestGadgetA",         "JetpackGadget",
        "TeleportGadget",    "PassTurnGadget",     "SurrenderGadget",     "DrillGadget",
        "ParachuteGadget",   "LightningStrikeGadget", "ProjectileGadget",   "BombDropGadget",      "TossGadget",
        "ShotgunGadget",     "AutomaticFireGadget", "KamikazeGadget",     "HomingGadget",
        "RandomStrikeGadget", "BaseballBatGadget", "ProdGadget",          "FlameFistGadget",     "UnpoweredProjectileGadget",
        "BlowTorchGadget",   "GrubSelectGadget",  "HammerGadget",       "BomberBirdGadget",   "TestGadgetB",         "TestGadgetC",
        "WaterPistolGadget", "CrateStrikeGadget",  "SecondaryDropGadget", "KnockoutGadget",      "TelekinesisGadget",   "WrenchGadget",
        "StickUpGadget",     "MagnetTossGadget",  "MoleTossGadget",     "PlugHoleTossGadget",  "PoisonGunGadget",
        "ExplosionToolGadget"};
    EXPECT_EQ(Children, Expected);
    EXPECT_EQ(m_pMan->GetCurrentGadgetID(), kGadget_Null);
    // A sample of kinds, each of which must share the manager's own helpers rather than hold
    // copies. The last check asks a gadget for its own kind, which shows that gadgets can reach
    // one another by kind through GetGadget.
    for (int32_t Kind : {0, 2, 5, 6, 23, 26, 27})
    {
        BaseGadget* p = m_pMan->GetGadget(Kind);
        ASSERT_NE(p, nullptr) << Kind;
        EXPECT_EQ(p->GetTargetHelper(), m_pMan->GetTargetHelper());
        EXPECT_EQ(p->GetGrubSelectHelper(), m_pMan->GetGrubSelectHelper());
        EXPECT_EQ(p->GetGadget(Kind), p);
    }
    // The fixture serves this kind with a class id that is never registered, so the manager has to
    // leave its slot null instead of failing during start-up.
    EXPECT_EQ(m_pMan->GetGadget(kGadget_UFO), nullptr);
}

TEST_F(GadgetManTest, EquippingItemsOfEveryKindFromAnAssembledScript)
{
    // The watcher must be running before any item is equipped. Exec starts it and Pump runs it up
    // to its Yield; from then on each OnEquipped event enters "seen", which adds one to the
    // exported Seen.
    ASSERT_EQ(Script::Init(), S_OK);
    ASSERT_EQ(ScriptTest::LoadSource("watch", ".export Seen u:0\n.event OnEquipped seen\n"
                                              "loop:\nYield\nBru loop\nseen:\nPushG Seen\nIncU\nPopG Seen\nHalt\n"),
              S_OK)
        << ScriptTest::AllReports();
    ASSERT_EQ(Script::Exec("watch", nullptr), S_OK);
    Script::Pump();
    Start();
    AssertCatcher Catcher;
    // Seen and Reports are running totals, so the rows depend on their order. The second unserved
    // row raises Seen from 4 to 5 while Reports stays at 1, which proves the missing class is
    // reported only once. The two refused rows leave Seen at 6, since no event is sent, but raise
    // Reports to 2 and then 3.
    struct Case
    {
        int32_t Item;
        int32_t Kind;
        const char* pszLastEquip;
        uint32_t Seen;
        size_t Reports;
    } Cases[] = {
        {kEquip_Nothing, kGadget_Null, "Nothing", 1, 0},
        {kEquip_PassTurn, kGadget_PassTurn, "PassTurn", 2, 0},
        {kEquip_PADDING3, kGadget_Null, "PADDING3", 3, 0},
        // A kind whose class has not landed: reported once, the grub holds
        // nothing.
        {kItemUnserved, kGadget_Null, "Nothing", 4, 1},
        {kItemUnserved, kGadget_Null, "Nothing", 5, 1},
        {kItemA, kKindA, "Girder", 6, 1},
        // Outside the table: refused, the current gadget kept.
        {kEquip_Max, kKindA, "Girder", 6, 2},
        {-1, kKindA, "Girder", 6, 3},
    };
    for (const Case& c : Cases)
    {
        Equip(c.Item);
        EXPECT_EQ(m_pMan->GetCurrentGadgetID(), c.Kind) << c.Item;
        EXPECT_EQ(LastEquip(), c.pszLastEquip) << c.Item;
        EXPECT_EQ(ScriptTest::GetU("Seen"), c.Seen) << c.Item;
        EXPECT_EQ(Catcher.Count(), c.Reports) << c.Item << " " << (Catcher.Count() ? Catcher.Expressions().back() : "");
    }
    EXPECT_TRUE(Catcher.Saw("no gadget class serves kGadget_UFO"));
    EXPECT_TRUE(Catcher.Saw("(0 <= EquipID) && (EquipID < kEquip_Max)"));
    // Two refused equips came after item A, and neither may have unequipped it on the way to the
    // refusal.
    EXPECT_TRUE(m_pMan->GetGadget(kKindA)->IsEquipped());
    Script::Term();
}

TEST_F(GadgetManTest, ChainsAreFollowedInOneStepBeforeTheDeselection)
{
    Start();
    auto* pA = Gadget<ScriptedGadget>(kKindA);
    auto* pB = Gadget<ScriptedGadget>(kKindB);
    auto* pC = Gadget<ScriptedGadget>(kKindC);
    // The braces fill a Plan in order: chain on equip, chain on process, deselect on equip,
    // deselect on process. kGadget_Max stands for no chain. In the first row A asks for B while
    // processing and B asks for C while being equipped, so a single step ends on C, with both
    // equips logged before either unequip.
    struct Case
    {
        const char* pszWhat;
        ScriptedGadget::Plan A, B, C;
        int32_t Current;
        std::vector<std::string> Log;
    } Cases[] = {
        {"a chain of two", {kGadget_Max, kKindB}, {kKindC}, {}, kKindC,
         {"TestGadgetA.Process", "TestGadgetB.Equip", "TestGadgetC.Equip", "TestGadgetA.Unequip", "TestGadgetB.Unequip"}},
        {"chain and deselect together: the chain first", {kGadget_Max, kKindB, false, true}, {}, {}, kKindB,
         {"TestGadgetA.Process", "TestGadgetB.Equip", "TestGadgetA.Unequip"}},
        {"the gadget reached asks to be deselected", {kGadget_Max, kKindB}, {kGadget_Max, kGadget_Max, true}, {},
         kGadget_Null, {"TestGadgetA.Process", "TestGadgetB.Equip", "TestGadgetA.Unequip", "TestGadgetB.Unequip"}},
    };
    for (const Case& c : Cases)
    {
        pA->m_Plan = c.A;
        pB->m_Plan = c.B;
        pC->m_Plan = c.C;
        // The equip comes before the log is cleared, so that the log holds only what the single
        // step does.
        Equip(kItemA);
        ScriptedGadget::s_Log.clear();
        Step();
        EXPECT_EQ(m_pMan->GetCurrentGadgetID(), c.Current) << c.pszWhat;
        EXPECT_EQ(ScriptedGadget::s_Log, c.Log) << c.pszWhat;
        // Plans go back to their defaults before the null gadget is equipped, so the next case
        // starts without a gadget and without a request left from this one.
        pA->m_Plan = pB->m_Plan = pC->m_Plan = ScriptedGadget::Plan();
        Equip(kEquip_Nothing);
    }
}

TEST_F(GadgetManTest, AChainThatRunsInACycleStopsAfterFortyOneHops)
{
    Start();
    auto* pA = Gadget<ScriptedGadget>(kKindA);
    auto* pB = Gadget<ScriptedGadget>(kKindB);
    // CycleTo makes a gadget ask for the other one both when it is equipped and again when it is
    // unequipped. Each hop therefore leaves a fresh request behind, A to B and B to A, and only
    // the manager's limit can end the step.
    pA->m_Plan.CycleTo = kKindB;
    pB->m_Plan.CycleTo = kKindA;
    Equip(kItemA);
    pA->EquipChained(kKindB, kItemB);
    ScriptedGadget::s_Log.clear();
    AssertCatcher Catcher;
    Step();
    EXPECT_TRUE(Catcher.Saw("a chain of gadgets longer than 41 hops"));
    // Each hop unequips the gadget it leaves, so the number of Unequip entries is the number of
    // hops taken. The comparison yields 0 or 1 and is added directly.
    size_t Unequips = 0;
    for (const std::string& s : ScriptedGadget::s_Log)
        Unequips += s.find(".Unequip") != std::string::npos;
    EXPECT_EQ(Unequips, 41u);
    // Without this, any later Unequip would raise the chain request again.
    pA->m_Plan = pB->m_Plan = ScriptedGadget::Plan();
    const int32_t Current = m_pMan->GetCurrentGadgetID();
    // Where the cycle is cut off is not fixed here; it only matters that one of the two real
    // gadgets is still current.
    EXPECT_TRUE(Current == kKindA || Current == kKindB);
}

TEST_F(GadgetManTest, DeselectOfTheNullGadgetCallsNothingAndOfAnotherMakesNullCurrent)
{
    Start();
    Equip(kEquip_Nothing);
    // Equipping has already filled the hooks' log, so it is emptied to show that deselecting the
    // null gadget makes no hook call at all.
    m_Hooks.m_Log.clear();
    m_pMan->Deselect();
    EXPECT_TRUE(m_Hooks.m_Log.empty());
    Equip(kItemA);
    ScriptedGadget::s_Log.clear();
    m_pMan->Deselect();
    EXPECT_EQ(ScriptedGadget::s_Log, std::vector<std::string>{"TestGadgetA.Unequip"});
    EXPECT_EQ(m_pMan->GetCurrentGadgetID(), kGadget_Null);
}

TEST_F(GadgetManTest, TheNineByteSnapshotRoundTripsAndAnEquipAfterUseIsReported)
{
    Start();
    Equip(kEquip_PassTurn);
    m_pMan->SetAllowSelect(true);
    uint8_t aBytes[16];
    // The filler shows an overrun: nine bytes are written at offsets 0 to 8, so offset 9 must
    // still hold 0xCC.
    std::memset(aBytes, 0xCC, sizeof aBytes);
    EXPECT_EQ(m_pMan->GetDataSize(), 9u);
    EXPECT_EQ(m_pMan->SaveData(aBytes), 9u);
    EXPECT_EQ(aBytes[9], 0xCC);
    // The gadget kind is stored low byte first in the first four bytes, and the 1 at offset 4
    // follows from SetAllowSelect(true). That call has to come after the equip, because an equip
    // clears the permission, as the check after equipping nothing shows.
    const uint8_t aExpected[9] = {kGadget_PassTurn, 0, 0, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(aBytes, aExpected, 9), 0);
    Equip(kEquip_Nothing);
    EXPECT_FALSE(m_pMan->GetAllowSelect());
    EXPECT_EQ(m_pMan->LoadData(aBytes), 9u);
    EXPECT_EQ(m_pMan->GetCurrentGadgetID(), kGadget_PassTurn);
    EXPECT_TRUE(m_pMan->GetAllowSelect());

    // The allow-select rule: after a deployment, an equip is reported and
    // still carried out.
    Equip(kItemA);
    // Equipping item A used up the permission restored by LoadData, and the deployment makes the
    // count non-zero. Both halves of the asserted condition are now false, which is what the next
    // equip needs in order to be reported.
    m_pMan->GetCurrentGadget()->Deploy();
    AssertCatcher Catcher;
    Equip(kEquip_PassTurn);
    EXPECT_TRUE(Catcher.Saw("m_Ld.m_AllowSelect || (m_Gadgets[m_Ld.m_GadgetID]->GetDeploymentCount() == 0)"));
    EXPECT_EQ(m_pMan->GetCurrentGadgetID(), kGadget_PassTurn);
}

TEST_F(GadgetManTest, SimulationSetUpTracksTheHelpersAndTheItemsGadget)
{
    Start();
    Property::SetMode(Property::kMode_Outside);
    Property::SetMode(Property::kMode_Simulation);
    m_pMan->PrepareSimulation();
    EXPECT_EQ(Property::g_ItemCount, 3u);
    // An ASSERT, since the lines below index into the vector.
    ASSERT_EQ(m_Hooks.m_SimulationEntities.size(), 3u);
    EXPECT_EQ(m_Hooks.m_SimulationEntities[0], m_pMan->GetTargetHelper());
    EXPECT_EQ(m_Hooks.m_SimulationEntities[2], m_pMan->GetAimAngleHelper());
    EXPECT_TRUE(Property::IsRegistered(&m_pMan->GetFuseTimeHelper()->GetData()));

    // Preparing one item adds exactly one property item and one entity to the helpers' three, so
    // both totals become 4.
    EquipEnum::SnapshotGadget(kEquip_PassTurn, m_pMan->GetGadgets());
    EXPECT_EQ(Property::g_ItemCount, 4u);
    EXPECT_EQ(m_Hooks.m_SimulationEntities.back(), m_pMan->GetGadget(kGadget_PassTurn));
    EXPECT_TRUE(Property::IsRegistered(&m_pMan->GetGadget(kGadget_PassTurn)->GetData().m_TargetY));
    AssertCatcher Catcher;
    // An item outside the table and an item whose kind has no gadget are each reported once, and
    // neither adds an entity.
    EquipEnum::SnapshotGadget(kEquip_Max, m_pMan->GetGadgets());
    EquipEnum::SnapshotGadget(kItemUnserved, m_pMan->GetGadgets());
    EXPECT_EQ(Catcher.Count(), 2u);
    EXPECT_EQ(m_Hooks.m_SimulationEntities.size(), 4u);
    // The property mode is global and would otherwise carry over into the next test.
    Property::SetMode(Property::kMode_Outside);
}

TEST_F(GadgetManTest, TheComputerPlayersShotGoesToTheHelpers)
{
    // Must precede Start, which writes the item files. Three fuse times give indices 0 to 2, so
    // the request for index 7 below ends at 2.
    SetItemGadget(kItemA, "        FuseTimeHelper = { T = 1; T = 2; T = 3; }\n");
    Start();
    Equip(kItemA);
    m_pMan->SetFuseIndex(7);
    EXPECT_EQ(m_pMan->GetFuseTimeHelper()->GetIndex(), 2u);
    m_pMan->SetTargetPosition(12.0f, 34.0f);
    EXPECT_EQ(m_pMan->GetTargetHelper()->GetX(), 12.0f);
    EXPECT_EQ(m_pMan->GetTargetHelper()->GetData().m_WantedY, 34.0f);
    m_pMan->SetAimAngle(1, 30.0f);
    EXPECT_FLOAT_EQ(m_pMan->GetAimAngleHelper()->GetAimAngle(1), 30.0f);
    m_pMan->SelectGrub(0, 1);
    EXPECT_EQ(m_pMan->GetGrubSelectHelper()->GetState(), GrubSelectHelper::kState_Choosing);
    // The selection made for the computer player puts the helper into its choosing state without
    // enabling it.
    EXPECT_EQ(m_pMan->GetGrubSelectHelper()->GetFlags() & GrubSelectHelper::kFlag_Enabled, 0);
}

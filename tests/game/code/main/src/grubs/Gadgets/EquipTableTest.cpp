/*
 * Holds the equipment and gadget tables to a second, handwritten copy, then checks the lookups by
 * name and the test for exhausted payload pools. Position is the key in both copies: an entry's
 * index is its item number or gadget kind, so the order must match the enums. The pool checks run
 * against a fake set of pools that is handed to EquipEnum through its hooks and taken out again at
 * the end.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <utility>
#include <vector>
#include <string>

#include "grubs/Gadgets/EquipChecks.h"
#include "grubs/Gadgets/GadgetMan.h"
#include "grubs/framework/EquipEnum.h"
#include "support/AssertCatcher.h"

namespace
{
// Gadget and Payload are plain numbers, so a renumbered enum shows up as a failure instead of
// moving along with the table. Category is 1 for a weapon, 2 for a utility and 0 for neither;
// payload 0 means the item has none.
struct Row
{
    const char* pszName;
    int32_t Gadget;
    int32_t Payload;
    uint32_t Category;
};

// The whole table as the game's data and schemes know it.
const Row kRows[kEquip_Max] = {
    {"Nothing", 0, 0, 0},          {"Bazooka", 10, 1, 1},        {"HomingMissile", 16, 2, 1},
    {"Grenade", 10, 3, 1},         {"ClusterBomb", 10, 4, 1},    {"ScatterBomb", 10, 5, 1},
    {"Shotgun", 13, 0, 1},         {"MachinePistol", 14, 0, 1},  {"FlameFist", 20, 0, 1},
    {"FlameOrb", 21, 6, 1},        {"BlowTorch", 22, 0, 2},      {"Yak", 12, 7, 1},
    {"Kamikaze", 15, 0, 1},        {"MegaGrenade", 10, 8, 1},    {"BaseballBat", 18, 0, 1},
    {"RocketYak", 12, 9, 1},       {"PetrolBomb", 10, 10, 1},    {"PADDING1", 0, 0, 0},
    {"PADDING2", 0, 0, 0},         {"NapalmStrike", 11, 13, 1},  {"Doomsday", 17, 14, 1},
    {"RagingBison", 12, 15, 1},    {"SentryGun", 12, 16, 1},     {"Monolith", 11, 17, 1},
    {"BunkerBuster", 11, 18, 1},   {"Mine", 12, 19, 1},          {"Tortoise", 12, 22, 1},
    {"Skunk", 12, 23, 1},          {"Mole", 38, 24, 1},          {"Dynamite", 12, 20, 1},
    {"AirStrike", 11, 21, 1},      {"Prod", 19, 0, 1},           {"Electromagnet", 37, 25, 2},
    {"ClimbingRope", 1, 0, 2},     {"Girder", 2, 0, 2},          {"JetPack", 3, 0, 2},
    {"Teleport", 4, 0, 2},         {"PassTurn", 5, 0, 2},        {"Surrender", 6, 0, 2},
    {"PneumaticDrill", 7, 0, 2},   {"Parachute", 8, 0, 2},       {"LightningStrike", 9, 0, 2},
    {"FlameThrower", 21, 26, 1},   {"PoisonGun", 40, 27, 1},     {"GrubSelect", 23, 0, 2},
    {"PADDING3", 0, 0, 0},         {"Hammer", 24, 0, 1},         {"PADDING4", 0, 0, 0},
    {"BomberBird", 25, 0, 1},      {"Teleswap", 26, 0, 2},       {"WaterBomb", 10, 29, 1},
    {"WaterPistol", 28, 0, 1},     {"WaterStrike", 11, 30, 1},   {"PlugHole", 39, 36, 2},
    {"Telekinesis", 32, 0, 2},     {"UFO", 34, 0, 2},            {"Wrench", 35, 0, 2},
    {"Teleshield", 27, 0, 2},      {"Knockout", 31, 0, 1},       {"CrateStrike", 29, 32, 2},
    {"StickUp", 36, 0, 2}};

// The array is sized by kGadget_Max: a name too many does not compile, and a missing one leaves a
// null pointer at the end that the string comparison reports.
const char* const kGadgetNames[kGadget_Max] = {
    "kGadget_Null",          "kGadget_ClimbingRope",        "kGadget_Girder",          "kGadget_JetPack",
    "kGadget_Teleport",      "kGadget_PassTurn",            "kGadget_Surrender",       "kGadget_Drill",
    "kGadget_Parachute",     "kGadget_LightningStrike",     "kGadget_Projectile",      "kGadget_BombDrop",
    "kGadget_Toss",          "kGadget_Shotgun",             "kGadget_AutomaticFire",   "kGadget_Kamikaze",
    "kGadget_Homing",        "kGadget_RandomStrike",        "kGadget_BaseballBat",     "kGadget_Prod",
    "kGadget_FlameFist",     "kGadget_UnpoweredProjectile", "kGadget_BlowTorch",       "kGadget_GrubSelect",
    "kGadget_Hammer",        "kGadget_BomberBird",          "kGadget_TeleSwap",        "kGadget_TeleShield",
    "kGadget_WaterPistol",   "kGadget_CrateStrike",         "kGadget_SecondaryDropGadget", "kGadget_Knockout",
    "kGadget_Telekinesis",   "kGadget_ExplosionTool",       "kGadget_UFO",             "kGadget_Wrench",
    "kGadget_StickUp",       "kGadget_MagnetToss",          "kGadget_MoleToss",        "kGadget_PlugHoleToss",
    "kGadget_PoisonGun"};
} // namespace

TEST(EquipTableTest, EveryRowNamesItsGadgetPayloadAndCategory)
{
    for (int32_t i = 0; i < kEquip_Max; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_STREQ(EquipEnum::GetEquipName(i), kRows[i].pszName);
        EXPECT_EQ(EquipEnum::GetGadget(i), kRows[i].Gadget);
        EXPECT_EQ(EquipEnum::GetPayload(i), kRows[i].Payload);
        EXPECT_EQ(EquipEnum::GetCategory(i), kRows[i].Category);
        EXPECT_EQ(EquipEnum::IsWeapon(i), kRows[i].Category == 1);
        EXPECT_EQ(EquipEnum::IsUtility(i), kRows[i].Category == 2);
        // The way back from name to number works for the padding rows too, because each has a name
        // of its own; two rows with one name could not both pass.
        EXPECT_EQ(EquipEnum::GetEquipFromName(kRows[i].pszName), i);
    }
    for (int32_t g = 0; g < kGadget_Max; ++g)
    {
        EXPECT_STREQ(GadgetMan::GetGadgetName(g), kGadgetNames[g]);
        EXPECT_EQ(GadgetMan::GetGadgetFromName(kGadgetNames[g]), g);
    }
}

TEST(EquipTableTest, NameLookupsIgnoreCaseAndAnswerTheNoValue)
{
    // 61 is kEquip_Max, one past the last item, and is the answer for a name that is not found.
    // "Bazookas" shows that the whole name must match and not just its beginning, and "PADDING3"
    // that padding rows are found like any other.
    const struct
    {
        const char* pszName;
        int32_t Expected;
    } aCases[] = {{"bAzOoKa", 1}, {"BAZOOKA", 1}, {"", 61}, {"Bazookas", 61}, {"PADDING3", 45}, {"stickup", 60}};
    for (const auto& c : aCases)
        EXPECT_EQ(EquipEnum::GetEquipFromName(c.pszName), c.Expected) << c.pszName;
    EXPECT_EQ(EquipEnum::GetEquipFromName(nullptr), 61);
    EXPECT_STREQ(EquipEnum::GetEquipName(-1), "[unknown equip]");
    EXPECT_STREQ(EquipEnum::GetEquipName(61), "[unknown equip]");

    std::string lower = kGadgetNames[12];
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(GadgetMan::GetGadgetFromName(lower.c_str()), 12);
    EXPECT_EQ(GadgetMan::GetGadgetFromName("kGadget_Nothing"), kGadget_Max);
    // 41 is kGadget_Max, the first number past the table.
    EXPECT_STREQ(GadgetMan::GetGadgetName(41), "[unknown gadget]");
    EXPECT_STREQ(GadgetMan::GetGadgetName(-1), "[unknown gadget]");

    // Created only now, so that it counts just the four calls below, which give one report each.
    // The values for a bad number differ: the gadget lookup answers kGadget_Max, the payload
    // lookup kPayload_None.
    AssertCatcher asserts;
    EXPECT_EQ(GadgetMan::GetGadgetFromName(nullptr), kGadget_Max);
    EXPECT_EQ(EquipEnum::GetGadget(61), kGadget_Max);
    EXPECT_EQ(EquipEnum::GetPayload(-1), kPayload_None);
    EXPECT_FALSE(EquipEnum::IsWeapon(61));
    EXPECT_EQ(asserts.Count(), 4u);
    EXPECT_TRUE(asserts.Saw("(0 <= EquipID) && (EquipID < kEquip_Max)"));
}

namespace
{
// Pools of a payload manager: kind -> {endless, in-play bits}.
class FakePools : public EquipPoolHooks
{
public:
    bool bPayloadMan = true;
    // -1 means that no girder is free; any other value used here is the index of a free one.
    int32_t FreeGirder = -1;
    // A kind without an entry has no pool at all, which is not the same as a pool with nothing
    // free.
    std::map<int32_t, std::pair<bool, std::vector<bool>>> Pools;

    bool HasPayloadMan() override { return bPayloadMan; }
    bool HasPool(int32_t ePayload) override { return Pools.count(ePayload) != 0; }
    // operator[] adds an empty pool for a kind that is not in the map, and HasPool would then
    // answer true. The getters therefore count on HasPool being asked first, and IsInPlay on an
    // index below GetPoolSize.
    bool IsPoolEndless(int32_t ePayload) override { return Pools[ePayload].first; }
    uint32_t GetPoolSize(int32_t ePayload) override { return static_cast<uint32_t>(Pools[ePayload].second.size()); }
    bool IsInPlay(int32_t ePayload, uint32_t uIndex) override { return Pools[ePayload].second[uIndex]; }
    int32_t FindFreeGirder() override { return FreeGirder; }
};
} // namespace

TEST(EquipTableTest, PoolsDecideWhetherAnItemIsExhausted)
{
    // Without a payload or girder manager (the default seam).
    EXPECT_TRUE(EquipEnum::IsPayloadPoolExhausted(kEquip_Bazooka));
    EXPECT_TRUE(EquipEnum::IsPayloadPoolExhausted(kEquip_Girder));
    EXPECT_FALSE(EquipEnum::IsPayloadPoolExhausted(kEquip_Shotgun));
    EXPECT_FALSE(EquipEnum::IsPayloadPoolExhausted(kEquip_Nothing));

    FakePools pools;
    // EquipEnum keeps using this local object until the hooks are cleared at the end of the test.
    // The checks between are EXPECT and not ASSERT, as an early return would leave the hooks
    // pointing at a destroyed object.
    EquipEnum::SetPoolHooks(&pools);
    pools.Pools[kPayload_Bazooka] = {true, {true, true}};
    pools.Pools[kPayload_Grenade] = {false, {true, true, true}};
    pools.Pools[kPayload_Mine] = {false, {true, false, true}};
    const struct
    {
        int32_t Equip;
        bool bExhausted;
    } aCases[] = {{kEquip_Bazooka, false},    // never runs out, even all in play
                  {kEquip_Grenade, true},     // every payload in play
                  {kEquip_Mine, false},       // one free
                  {kEquip_Dynamite, true},    // no pool of the kind
                  {kEquip_Shotgun, false},    // no payload kind
                  {kEquip_Girder, true}};     // no free girder
    for (const auto& c : aCases)
        EXPECT_EQ(EquipEnum::IsPayloadPoolExhausted(c.Equip), c.bExhausted) << c.Equip;
    pools.FreeGirder = 3;
    EXPECT_FALSE(EquipEnum::IsPayloadPoolExhausted(kEquip_Girder));
    // The pools are still in the map, Bazooka's endless one included, yet without the manager the
    // item is exhausted: the manager's absence outweighs any pool.
    pools.bPayloadMan = false;
    EXPECT_TRUE(EquipEnum::IsPayloadPoolExhausted(kEquip_Bazooka));
    EXPECT_FALSE(EquipEnum::IsPayloadPoolExhausted(kEquip_Shotgun));
    // Must come before pools goes out of scope, and puts back the default for tests that run
    // later.
    EquipEnum::SetPoolHooks(nullptr);

    // An unknown group and a null name both count as not enabled.
    EXPECT_FALSE(EquipEnum::IsEquipEnabled("NoSuchGroup"));
    EXPECT_FALSE(EquipEnum::IsEquipEnabled(nullptr));
}

// The scheme handle: defaults without a datum, reads through the maps,
// "Hidden", the climbing rope's retreat, setters and access, assignment.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "grubs/Match/Scheme.h"
#include "script/Script.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "support/AssertCatcher.h"

namespace
{
// The tests parse small scheme texts into datums, wrap them in handles and compare what the
// getters return, with reports caught and counted. Getters and setters translate between stored
// words and numbers through SchemeValueMapping, so the fixture initialises it after Script and
// shuts it down before it counts the live datums. A single text with a value for each mapped key
// covers the normal reads, and short texts cover the odd ones. The last test follows access,
// datum, hash and ID through assignments between handles.
const char kFullScheme[] = "Scheme =\n{\n"
                           "    Name = \"Scheme.Deathmatch.Pro\"; GameType = \"forts\"; Hidden = 0;\n"
                           "    TurnTime = \"45\"; RoundTime = \"10\"; RetreatTime = \"3\"; HotSeatTime = 5;\n"
                           "    RoundsToWin = \"2\"; GrubHealth = \"150\"; HealthInCrate = \"medium\";\n"
                           "    CoinChance = \"90\"; HealthCrateChance = \"10\"; UtilityCrateChance = \"15\";\n"
                           "    WeaponCrateChance = \"30\"; CratesPerTurn = \"2\"; Stockpiling = \"limited\";\n"
                           "    SuddenDeathType = \"water\"; WaterRiseRate = \"fast\"; NumRopeSwings = \"infinite\";\n"
                           "    JetpackFuel = 200; MineFuse = \"random\"; Mines = \"lots\"; Barrels = \"some\";\n"
                           "    Magnets = \"few\"; SentryGuns = \"lots\"; PhysicsObjects = \"some\"; DynamicWater = \"on\";\n"
                           "    FallDamage = \"off\"; RestrictedGirders = \"on\"; Replays = \"on\"; DudMines = \"on\";\n"
                           "    IndestructibleTerrain = \"on\"; ArtilleryMode = \"on\"; TeleportIn = \"on\";\n"
                           "    SelectGrub = \"on\"; ShowRoundTime = \"on\";\n"
                           "    ClimbingRope = { ammo = 255; delay = 0; retreat = \"5\"; }\n"
                           "    Bazooka = { ammo = 3; delay = 1; }\n"
                           "}\n";

class SchemeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(Script::Init(), S_OK);
        // Taken before the maps are initialised, so datums that the maps create and do not free in
        // Shutdown would show up in TearDown.
        m_nLive = Script::Datum::GetLiveCount();
        SchemeValueMapping::Initialise();
    }
    void TearDown() override
    {
        SchemeValueMapping::Shutdown();
        EXPECT_EQ(Script::Datum::GetLiveCount(), m_nLive);
        Script::Term();
    }
    // A handle on a parsed text (the handle holds the only reference).
    static Scheme Make(const char* pszText, Scheme::eAccess Access)
    {
        Script::Datum* pDatum = Script::Datum::LoadText(pszText, static_cast<uint32_t>(std::strlen(pszText)), "test");
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void; hence the null
        // check further down.
        EXPECT_NE(pDatum, nullptr);
        // 77 is an arbitrary name hash that the assignment test looks for again. The handle takes
        // its own reference, so the loader's can be released.
        Scheme s(Scheme::kNoOwner, pDatum, Access, 77, Scheme::kDefaultID);
        if (pDatum)
            pDatum->Release();
        return s;
    }
    int32_t m_nLive = 0;
};

// Every getter as text, in key order.
std::string Describe(const Scheme& s)
{
    std::string t;
    // Each value passes through uint32_t, so flags print as 0 or 1 and enums as their numbers. A
    // space follows each pair, the last one too, which is why the expected texts end in a space.
    auto Add = [&](const char* pszKey, uint32_t n) { t += std::string(pszKey) + "=" + std::to_string(n) + " "; };
    t += "Name=" + std::string(static_cast<const char*>(s.GetName())) + " ";
    Add("GameType", s.GetGameType());
    Add("Hidden", s.IsHidden());
    Add("TurnTime", s.GetTurnTime());
    Add("RoundTime", s.GetRoundTime());
    Add("RetreatTime", s.GetRetreatTime());
    Add("HotSeatTime", s.GetHotSeatTime());
    Add("RoundsToWin", s.GetRoundsToWin());
    Add("GrubHealth", s.GetGrubHealth());
    Add("HealthInCrate", s.GetHealthInCrate());
    Add("CoinChance", s.GetCoinChance());
    Add("HealthCrateChance", s.GetHealthCrateChance());
    Add("UtilityCrateChance", s.GetUtilityCrateChance());
    Add("WeaponCrateChance", s.GetWeaponCrateChance());
    Add("CratesPerTurn", s.GetCratesPerTurn());
    Add("Stockpiling", s.GetStockpiling());
    Add("SuddenDeathType", s.GetSuddenDeathType());
    // The cast drops any fraction, so this text compares whole numbers only.
    Add("WaterRiseRate", static_cast<uint32_t>(s.GetWaterRiseRate()));
    Add("NumRopeSwings", s.GetNumRopeSwings());
    Add("JetpackFuel", s.GetJetpackFuel());
    Add("MineFuse", s.GetMineFuse());
    Add("Mines", s.GetMines());
    Add("Barrels", s.GetBarrels());
    Add("Magnets", s.GetMagnets());
    Add("SentryGuns", s.GetSentryGuns());
    Add("PhysicsObjects", s.GetPhysicsObjects());
    Add("DynamicWater", s.GetDynamicWater());
    Add("FallDamage", s.GetFallDamage());
    Add("RestrictedGirders", s.GetRestrictedGirders());
    Add("Replays", s.GetReplays());
    Add("DudMines", s.GetDudMines());
    Add("IndestructibleTerrain", s.GetIndestructibleTerrain());
    Add("ArtilleryMode", s.GetArtilleryMode());
    Add("TeleportIn", s.GetTeleportIn());
    Add("SelectGrub", s.GetSelectGrub());
    Add("ShowRoundTime", s.GetShowRoundTime());
    Add("FallDamageScale", static_cast<uint32_t>(s.GetFallDamageScale()));
    Add("RopeRetreat", s.GetClimbingRopeRetreat());
    return t;
}
} // namespace

TEST_F(SchemeTest, EveryKeyReadsThroughItsMapAndNoDatumGivesTheDefaults)
{
    AssertCatcher asserts;
    const Scheme Empty;
    // The defaults are not all zero: a scheme without a datum is hidden, has 60 for the turn time,
    // 100 for the health, and 1 for rounds, rope swings and jetpack fuel. FallDamageScale is 1
    // although FallDamage reads 0.
    EXPECT_EQ(Describe(Empty),
              "Name= GameType=4 Hidden=1 TurnTime=60 RoundTime=0 RetreatTime=0 HotSeatTime=0 RoundsToWin=1 "
              "GrubHealth=100 HealthInCrate=0 CoinChance=0 HealthCrateChance=0 UtilityCrateChance=0 "
              "WeaponCrateChance=0 CratesPerTurn=0 Stockpiling=0 SuddenDeathType=3 WaterRiseRate=0 NumRopeSwings=1 "
              "JetpackFuel=1 MineFuse=0 Mines=0 Barrels=0 Magnets=0 SentryGuns=0 PhysicsObjects=0 DynamicWater=0 "
              "FallDamage=0 RestrictedGirders=0 Replays=0 DudMines=0 IndestructibleTerrain=0 ArtilleryMode=0 "
              "TeleportIn=0 SelectGrub=0 ShowRoundTime=0 FallDamageScale=1 RopeRetreat=0 ");
    // Reading an empty handle is allowed and silent, unlike reading a datum that lacks the key.
    EXPECT_EQ(asserts.Count(), 0u);
    EXPECT_FALSE(Empty.IsValid());
    EXPECT_FALSE(Empty.IsEditable());

    const Scheme Full = Make(kFullScheme, Scheme::kAccess_BuiltIn);
    // Each key has a map of its own, so the same word can mean different numbers: "lots" is 6 for
    // Mines and 3 for SentryGuns. "infinite" rope swings and the "random" mine fuse both read as
    // 255, and "medium" in HealthInCrate reads as 50. With FallDamage "off" the scale becomes 0.
    EXPECT_EQ(Describe(Full),
              "Name=Scheme.Deathmatch.Pro GameType=1 Hidden=0 TurnTime=45 RoundTime=10 RetreatTime=3 HotSeatTime=5 "
              "RoundsToWin=2 GrubHealth=150 HealthInCrate=50 CoinChance=90 HealthCrateChance=10 "
              "UtilityCrateChance=15 WeaponCrateChance=30 CratesPerTurn=2 Stockpiling=1 SuddenDeathType=1 "
              "WaterRiseRate=15 NumRopeSwings=255 JetpackFuel=200 MineFuse=255 Mines=6 Barrels=2 Magnets=1 "
              "SentryGuns=3 PhysicsObjects=2 DynamicWater=1 FallDamage=0 RestrictedGirders=1 Replays=1 DudMines=1 "
              "IndestructibleTerrain=1 ArtilleryMode=1 TeleportIn=1 SelectGrub=1 ShowRoundTime=1 FallDamageScale=0 "
              "RopeRetreat=5 ");
    EXPECT_EQ(asserts.Count(), 0u);
    // A dot in the path steps into a nested group; the child's value is still the raw text and has
    // not gone through a map.
    EXPECT_EQ(Full.FindChild("Bazooka.ammo")->GetValue().GetText(), std::string("3"));
}

TEST_F(SchemeTest, HiddenMissingKeysUnknownWordsAndTheRopesOwnRetreat)
{
    // Hidden is cautious: a missing key or the unknown value 7 reads as hidden, with a report. A
    // missing TurnTime in an existing datum gives 0 and not the 60 of an empty handle, while
    // JetpackFuel gives 1 in both. "medium" is a word of another key's map, and "Off" fails
    // because of its capital letter. The rope without its own retreat takes RetreatTime, here 3 or
    // 5, without a report.
    const struct
    {
        const char* pszText;
        std::function<uint32_t(const Scheme&)> Get;
        uint32_t Expected;
        const char* pszReport;
    } aCases[] = {
        {"Scheme = { Hidden = 0; }", [](const Scheme& s) { return s.IsHidden(); }, 0, nullptr},
        {"Scheme = { Hidden = 2; }", [](const Scheme& s) { return s.IsHidden(); }, 1, nullptr},
        {"Scheme = { Hidden = 7; }", [](const Scheme& s) { return s.IsHidden(); }, 1, "invalid value"},
        {"Scheme = { Name = \"x\"; }", [](const Scheme& s) { return s.IsHidden(); }, 1, "((HRESULT)(Result) >= 0)"},
        {"Scheme = { TurnTime = \"medium\"; }", [](const Scheme& s) { return s.GetTurnTime(); }, 0, "false"},
        {"Scheme = { Name = \"x\"; }", [](const Scheme& s) { return s.GetTurnTime(); }, 0, "((HRESULT)(Result) >= 0)"},
        {"Scheme = { Name = \"x\"; }", [](const Scheme& s) { return s.GetJetpackFuel(); }, 1, "((HRESULT)(Result) >= 0)"},
        {"Scheme = { FallDamage = \"Off\"; }", [](const Scheme& s) { return s.GetFallDamage(); }, 0, "false"},
        {"Scheme = { FallDamage = \"on\"; }",
         [](const Scheme& s) { return static_cast<uint32_t>(s.GetFallDamageScale()); }, 1, nullptr},
        {"Scheme = { RetreatTime = \"3\"; ClimbingRope = { ammo = 1; } }",
         [](const Scheme& s) { return s.GetClimbingRopeRetreat(); }, 3, nullptr},
        {"Scheme = { RetreatTime = \"5\"; }", [](const Scheme& s) { return s.GetClimbingRopeRetreat(); }, 5, nullptr},
    };
    for (const auto& c : aCases)
    {
        const Scheme s = Make(c.pszText, Scheme::kAccess_BuiltIn);
        // Created after the text is parsed, so the count covers the getter call alone.
        AssertCatcher asserts;
        EXPECT_EQ(c.Get(s), c.Expected) << c.pszText;
        if (c.pszReport)
            EXPECT_TRUE(asserts.Saw(c.pszReport)) << c.pszText;
        else
            EXPECT_EQ(asserts.Count(), 0u) << c.pszText;
    }
}

TEST_F(SchemeTest, SettersNeedAnEditableHolderAndOnlyReplaceKeysThatExist)
{
    Scheme BuiltIn = Make(kFullScheme, Scheme::kAccess_BuiltIn);
    {
        AssertCatcher asserts;
        BuiltIn.SetTurnTime(90);
        EXPECT_TRUE(asserts.Saw("Attempt to edit non-editable scheme"));
        // The refused call must leave the value as it was. This is read before Holder, which
        // shares the datum, writes to it.
        EXPECT_EQ(BuiltIn.GetTurnTime(), 45);
    }
    // The match builder's holder takes the built-in scheme and is editable;
    // it shares the datum (the manager hands out copies, not this).
    Scheme Holder;
    EXPECT_EQ(Holder.GetAccess(), Scheme::kAccess_Copy);
    // A default handle already has copy access but nothing to edit. Being editable takes both a
    // fitting access and a datum.
    EXPECT_FALSE(Holder.IsEditable());
    // Assignment brings over the datum, the hash and the ID but leaves the access alone, so Holder
    // becomes editable although its source is not.
    Holder = BuiltIn;
    EXPECT_EQ(Holder.GetAccess(), Scheme::kAccess_Copy);
    EXPECT_TRUE(Holder.IsEditable());
    EXPECT_EQ(Holder.GetDatum(), BuiltIn.GetDatum());
    EXPECT_EQ(Holder.GetNameHash(), 77u);
    EXPECT_EQ(Holder.GetID(), Scheme::kDefaultID);
    // Setters take numbers and store the word from the key's map: 255 becomes "infinite" and 5.0
    // becomes "slow", as the raw texts below show.
    Holder.SetTurnTime(90);
    Holder.SetGrubHealth(200);
    Holder.SetNumRopeSwings(255);
    Holder.SetWaterRiseRate(5.0f);
    Holder.SetSuddenDeathType(kSuddenDeath_Both);
    Holder.SetFallDamage(true);
    Holder.SetHotSeatTime(12);
    Holder.SetName("Mine");
    Holder.SetClimbingRopeRetreat(0);
    EXPECT_EQ(Holder.FindChild("TurnTime")->GetValue().GetText(), std::string("90"));
    EXPECT_EQ(Holder.FindChild("NumRopeSwings")->GetValue().GetText(), std::string("infinite"));
    EXPECT_EQ(Holder.FindChild("WaterRiseRate")->GetValue().GetText(), std::string("slow"));
    EXPECT_EQ(Holder.FindChild("SuddenDeathType")->GetValue().GetText(), std::string("both"));
    EXPECT_EQ(Holder.GetGrubHealth(), 200u);
    EXPECT_TRUE(Holder.GetFallDamage());
    EXPECT_EQ(Holder.GetHotSeatTime(), 12);
    EXPECT_EQ(std::string(static_cast<const char*>(Holder.GetName())), "Mine");
    // The stored 0 is returned as it is. A fallback to RetreatTime would give the scheme's 3 here.
    EXPECT_EQ(Holder.GetClimbingRopeRetreat(), 0);
    {
        // A value the map does not list stores nothing.
        AssertCatcher asserts;
        Holder.SetTurnTime(25);
        EXPECT_TRUE(asserts.Saw("false"));
        // 25 is no value of the turn time's map, so the 90 set before stays.
        EXPECT_EQ(Holder.GetTurnTime(), 90);
    }
    // A key the scheme lacks is not created: the scheme keeps reading the
    // neutral value.
    Scheme Sparse = Make("Scheme = { Name = \"x\"; }", Scheme::kAccess_User);
    EXPECT_TRUE(Sparse.IsEditable());
    // The handle is editable, so the missing key alone keeps these two calls from storing
    // anything.
    Sparse.SetMines(4);
    Sparse.SetClimbingRopeRetreat(3);
    EXPECT_EQ(Sparse.FindChild("Mines"), nullptr);
    EXPECT_EQ(Sparse.FindChild("ClimbingRope"), nullptr);

    // Assigning the holder to a list entry keeps the entry's access.
    Scheme Entry = Make("Scheme = { Name = \"y\"; }", Scheme::kAccess_BuiltIn);
    Entry = Holder;
    // Entry now shares Holder's datum but stays read-only itself; access belongs to the handle and
    // not to the datum.
    EXPECT_EQ(Entry.GetAccess(), Scheme::kAccess_BuiltIn);
    EXPECT_EQ(Entry.GetDatum(), Holder.GetDatum());
    // Assignment from an empty handle: no datum, no hash, no ID; owner and
    // access stay.
    Scheme Owned(3, BuiltIn.GetDatum(), Scheme::kAccess_User, 5, 4);
    Owned = Scheme();
    EXPECT_FALSE(Owned.IsValid());
    EXPECT_EQ(Owned.GetUserOwner(), 3u);
    EXPECT_EQ(Owned.GetAccess(), Scheme::kAccess_User);
    EXPECT_EQ(Owned.GetNameHash(), 0u);
    EXPECT_EQ(Owned.GetID(), Scheme::kInvalidID);
    // Self-assignment (through a reference, as code that cannot see that
    // both sides are one entry makes it) keeps the datum alive.
    const Scheme& self = Entry;
    Entry = self;
    EXPECT_TRUE(Entry.IsValid());
    // A deep copy is a tree of its own.
    Script::Datum* pCopy = Holder.CloneDatum();
    ASSERT_NE(pCopy, nullptr);
    EXPECT_NE(pCopy, Holder.GetDatum());
    // The digests compare the content of the two trees, where the pointers have just shown that
    // they are separate objects.
    const Script::DatumDigest a = Script::Datum::Digest(pCopy), b = Script::Datum::Digest(Holder.GetDatum());
    EXPECT_EQ(std::memcmp(a.aBytes, b.aBytes, sizeof(a.aBytes)), 0);
    pCopy->Release();
    // An empty handle has nothing to copy and answers null, so callers have to check the result.
    EXPECT_EQ(Scheme().CloneDatum(), nullptr);
}

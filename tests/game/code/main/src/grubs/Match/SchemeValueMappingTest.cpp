// The scheme value maps: every map's rows in table order, exact lookups,
// the neutral answers of failed lookups, and the set's lifetime.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "grubs/Match/SchemeValueMapping.h"
#include "support/AssertCatcher.h"

using namespace SchemeValueMapping;

namespace
{
// Builds the whole map set before a test and takes it down after, so each test starts from freshly
// initialised maps. A test may call Shutdown itself, because a second Shutdown with nothing built
// does nothing.
class SchemeValueMappingTest : public ::testing::Test
{
protected:
    void SetUp() override { Initialise(); }
    void TearDown() override { Shutdown(); }
};

// "Text/String" of every row, joined by ", ".
std::string Rows(const ValueMapBase* pMap)
{
    // A null map gives an empty string here, while Values below needs a real map. The separator
    // goes before every row but the first, so a map with one row has no comma.
    std::string rows;
    for (uint32_t i = 0; pMap && i < pMap->GetNumEntries(); ++i)
        rows += std::string(i ? ", " : "") + pMap->GetText(i) + "/" + pMap->GetString(i);
    return rows;
}

// Joins the numbers with single spaces, in row order. The unary plus promotes narrow values to at
// least int before to_string; a float stays a float and prints six decimals, so 5.0f becomes
// "5.000000".
template <class T>
std::string Values(const ValueMap<T>* pMap)
{
    std::string values;
    for (uint32_t i = 0; i < pMap->GetNumEntries(); ++i)
        values += std::string(i ? " " : "") + std::to_string(+pMap->GetValue(i));
    return values;
}
} // namespace

TEST_F(SchemeValueMappingTest, EveryMapHoldsItsRowsInTableOrder)
{
    // Five maps share these four rows and differ only in their numbers: "some" is 4 in the mines
    // map, 2 in the barrels map and 2 in the magnets map.
    const std::string amounts = "Gui.Common.None/none, Gui.Common.Few/few, Gui.Common.Some/some, Gui.Common.Lots/lots";
    // The order of the rows is part of the test, since row i is compared with GetMapping(i). The
    // maps hold different value types, so the table keeps base pointers, and the numbers are
    // collected further down through the typed getters.
    const struct
    {
        const ValueMapBase* pMap;
        const char* pszFormat;
        std::string Rows;
        std::string Values;
    } aMaps[] = {
        {GetGameTypeMapping(), nullptr,
         "Gui.GameMode.DeathMatch/deathmatch, Gui.GameMode.Reduz/forts, Gui.GameMode.Racing/racing, "
         "Gui.GameMode.Classic/classic",
         Values(GetGameTypeMapping())},
        {GetMineFuseMapping(), nullptr, "Gui.Common.Instant/instant, 1/1, 2/2, 3/3, Gui.Common.Random/random",
         "0 1 2 3 255"},
        {GetOnOffMapping(), nullptr, "Gui.Common.On/on, Gui.Common.Off/off", "1 0"},
        {GetNumRopeSwingsMapping(), nullptr, "1/1, 2/2, 3/3, 4/4, 5/5, \xEF\x80\xAC/infinite", "1 2 3 4 5 255"},
        {GetWaterRiseRateMapping(), nullptr,
         "Gui.SchemeWater.Slow/slow, Gui.SchemeWater.Normal/normal, Gui.SchemeWater.Fast/fast", "5.000000 10.000000 15.000000"},
        {GetSuddenDeathTypeMapping(), nullptr,
         "Gui.SuddenDeath.None/none, Gui.SuddenDeath.Water/water, Gui.SuddenDeath.Health/health, "
         "Gui.SuddenDeath.Both/both",
         "3 1 2 0"},
        {GetStockpilingMapping(), nullptr,
         "Gui.Stockpiling.Standard/standard, Gui.Stockpiling.Stockpiling/stockpiling, Gui.Stockpiling.Limited/limited",
         "0 2 1"},
        {GetHealthInCrateMapping(), nullptr,
         "Gui.Common.Low/low, Gui.Common.Medium/medium, Gui.Common.High/high, Gui.Common.VeryHigh/very high",
         "25 50 75 100"},
        {GetMinesMapping(), nullptr, amounts, "0 2 4 6"},
        {GetBarrelsMapping(), nullptr, amounts, "0 1 2 4"},
        {GetMagnetsMapping(), nullptr, amounts, "0 1 2 3"},
        {GetSentryGunsMapping(), nullptr, amounts, "0 1 2 3"},
        {GetDynamicWaterMapping(), nullptr, "Gui.Common.Off/off, Gui.Common.On/on", "0 1"},
        {GetPhysicsObjectsMapping(), nullptr, amounts, "0 1 2 3"},
        {GetGrubHealthMapping(), nullptr, "50/50, 100/100, 150/150, 200/200", "50 100 150 200"},
        {GetRetreatTimeMapping(), nullptr, "0/0, 3/3, 5/5", "0 3 5"},
        {GetCratesPerTurnMapping(), nullptr, "0/0, 1/1, 2/2, 3/3", "0 1 2 3"},
        {GetChanceMapping(), "Gui.Common.Percent", "0/0, 5/5, 10/10, 15/15, 20/20, 25/25, 30/30, 90/90",
         "0 5 10 15 20 25 30 90"},
        {GetHealthInCrateNumberMapping(), nullptr, "25/25, 50/50, 75/75, 100/100", "25 50 75 100"},
        {GetRoundsToWinMapping(), "Gui.Common.Number", "1/1, 2/2, 3/3", "1 2 3"},
        {GetRoundTimeMapping(), "Gui.Common.Minutes", "0/0, 5/5, 10/10, 15/15, 20/20, 25/25, 30/30",
         "0 5 10 15 20 25 30"},
        {GetTurnTimeMapping(), "Gui.Common.Seconds", "15/15, 20/20, 30/30, 45/45, 60/60, 90/90", "15 20 30 45 60 90"},
        {GetSelectGrubMapping(), nullptr, "Gui.Common.On/on, Gui.Common.Off/off", "1 0"},
        {GetTeleportInMapping(), nullptr, "Gui.Common.On/on, Gui.Common.Off/off", "1 0"},
        {GetRestrictedGirdersMapping(), nullptr, "Gui.Common.On/on, Gui.Common.Off/off", "1 0"},
    };
    // Must be fatal: the loops below index aMaps up to kNumMappings and would read past its end if
    // a map were added without a row here.
    ASSERT_EQ(std::size(aMaps), kNumMappings);
    for (uint32_t i = 0; i < kNumMappings; ++i)
    {
        // Compares addresses, so the indexed access and the named getter must give the same object
        // and not merely equal contents.
        EXPECT_EQ(GetMapping(i), aMaps[i].pMap) << i;
        EXPECT_EQ(Rows(aMaps[i].pMap), aMaps[i].Rows) << i;
        // EXPECT_STREQ matches a null pointer only with another null pointer, so a map without a
        // format must answer null and not an empty string.
        EXPECT_STREQ(aMaps[i].pMap->GetFormat(), aMaps[i].pszFormat) << i;
    }
    // The game type row of the table takes its Values from the map itself, so its numbers are
    // pinned here instead.
    EXPECT_EQ(Values(GetGameTypeMapping()), "0 1 2 3");
    // Values deduces its type from the typed pointer, which the base pointers in aMaps cannot
    // supply, so the getters are named again. The list must follow the table's order and starts at
    // its second row, the mine fuse.
    std::vector<std::string> values = {Values(GetMineFuseMapping()), Values(GetOnOffMapping()),
                                       Values(GetNumRopeSwingsMapping()), Values(GetWaterRiseRateMapping()),
                                       Values(GetSuddenDeathTypeMapping()), Values(GetStockpilingMapping()),
                                       Values(GetHealthInCrateMapping()), Values(GetMinesMapping()),
                                       Values(GetBarrelsMapping()), Values(GetMagnetsMapping()),
                                       Values(GetSentryGunsMapping()), Values(GetDynamicWaterMapping()),
                                       Values(GetPhysicsObjectsMapping()), Values(GetGrubHealthMapping()),
                                       Values(GetRetreatTimeMapping()), Values(GetCratesPerTurnMapping()),
                                       Values(GetChanceMapping()), Values(GetHealthInCrateNumberMapping()),
                                       Values(GetRoundsToWinMapping()), Values(GetRoundTimeMapping()),
                                       Values(GetTurnTimeMapping()), Values(GetSelectGrubMapping()),
                                       Values(GetTeleportInMapping()), Values(GetRestrictedGirdersMapping())};
    // values has one entry fewer than aMaps, hence the shift: map 1, the mine fuse, is compared
    // with values[0], and the last map with values[kNumMappings - 2].
    for (uint32_t i = 1; i < kNumMappings; ++i)
        EXPECT_EQ(values[i - 1], aMaps[i].Values) << i;
}

TEST_F(SchemeValueMappingTest, LookupsAreExactAndFailuresAnswerNeutrally)
{
    // Some failed lookups give the same answer as a good one. "Off" gives 0, which is also the
    // value of "off", and GetEntry(25) gives 0, which is also the row of 15 seconds. For those
    // only the report tells failure from success, so each case states both.
    const struct
    {
        const char* pszWhat;
        // Kept as a function so that the lookup runs later, under the case's own AssertCatcher,
        // and not while the table is being built. Results are turned into text to fit one column;
        // a test for a null pointer yields "1" when it holds.
        std::function<std::string()> Lookup;
        std::string Expected;
        const char* pszReport; // null: no report
    } aCases[] = {
        {"on", [] { return std::to_string(GetOnOffMapping()->GetValue("on")); }, "1", nullptr},
        {"Off is not off", [] { return std::to_string(GetOnOffMapping()->GetValue("Off")); }, "0", "false"},
        {"infinite", [] { return std::to_string(GetNumRopeSwingsMapping()->GetValue("infinite")); }, "255", nullptr},
        {"255 swings", [] { return std::string(GetNumRopeSwingsMapping()->GetStringOf(255)); }, "infinite", nullptr},
        {"random", [] { return std::to_string(GetMineFuseMapping()->GetValue("random")); }, "255", nullptr},
        {"255 fuse", [] { return std::string(GetMineFuseMapping()->GetStringOf(255)); }, "random", nullptr},
        {"turn time 25 string",
         [] { return std::to_string(GetTurnTimeMapping()->GetStringOf(25) == nullptr); }, "1", "false"},
        {"turn time 25 text", [] { return std::to_string(GetTurnTimeMapping()->GetTextOf(25) == nullptr); }, "1", "false"},
        {"turn time 25 entry", [] { return std::to_string(GetTurnTimeMapping()->GetEntry(25)); }, "0", "false"},
        {"turn time 45 entry", [] { return std::to_string(GetTurnTimeMapping()->GetEntry(45)); }, "3", nullptr},
        {"water 10.0", [] { return std::to_string(GetWaterRiseRateMapping()->GetEntry(10.0f)); }, "1", nullptr},
        {"water 9.999", [] { return std::to_string(GetWaterRiseRateMapping()->GetStringOf(9.999f) == nullptr); }, "1",
         "false"},
        {"row past the end", [] { return std::to_string(GetTurnTimeMapping()->GetText(6) == nullptr); }, "1",
         "Entry < m_Entries"},
        {"value past the end", [] { return std::to_string(GetChanceMapping()->GetValue(8u)); }, "0",
         "Entry < m_Entries"},
        {"null text", [] { return std::to_string(GetChanceMapping()->GetValue(static_cast<const char*>(nullptr))); },
         "0", "QorStrcmp does not handle NULL strings"},
        {"very high", [] { return std::to_string(GetHealthInCrateMapping()->GetValue("very high")); }, "100", nullptr},
        {"classic", [] { return std::to_string(GetGameTypeMapping()->GetValue("classic")); }, "3", nullptr},
    };
    for (const auto& c : aCases)
    {
        // A new catcher for each case, so that a report from one lookup is not counted against the
        // next.
        AssertCatcher asserts;
        EXPECT_EQ(c.Lookup(), c.Expected) << c.pszWhat;
        // A failed lookup must raise the named report. A successful one must raise none at all,
        // which is the stricter check.
        if (c.pszReport)
            EXPECT_TRUE(asserts.Saw(c.pszReport)) << c.pszWhat;
        else
            EXPECT_EQ(asserts.Count(), 0u) << c.pszWhat;
    }
}

TEST_F(SchemeValueMappingTest, ASecondInitialiseKeepsTheMapsAndShutdownEmptiesTheSlots)
{
    // Kept to compare addresses after the second Initialise; equal contents alone would not show
    // that the maps were left in place.
    const ValueMapBase* pTurnTime = GetTurnTimeMapping();
    {
        AssertCatcher asserts;
        Initialise();
        EXPECT_TRUE(asserts.Saw("!g_bInitialised"));
    }
    EXPECT_EQ(GetTurnTimeMapping(), pTurnTime);
    // Still six rows: a second Initialise that added its rows again would give twelve.
    EXPECT_EQ(GetTurnTimeMapping()->GetNumEntries(), 6u);
    Shutdown();
    EXPECT_FALSE(IsInitialised());
    // After a shutdown the getter answers null, so callers cannot go on using a pointer they fetch
    // anew.
    EXPECT_EQ(GetTurnTimeMapping(), nullptr);
    // A shutdown with nothing built does nothing.
    AssertCatcher asserts;
    Shutdown();
    EXPECT_EQ(asserts.Count(), 0u);
    // The set can be built again after a shutdown, and the fixture's TearDown then has a live set
    // to close.
    Initialise();
    EXPECT_TRUE(IsInitialised());
}

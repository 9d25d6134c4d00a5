// Random grub names: the split at commas (one name, an empty middle name),
// the ring of n names, the shuffle reaching every order, the shared
// instance over a loaded text table and over the generated English table,
// and a missing text answering an empty name.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "grubs/Grubs/GrubNameGenerator.h"
#include "grubs/Gui/GuiBlob.h"
#include "grubs/Gui/GuiHash.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "support/AssertCatcher.h"

namespace
{
// Every call moves the generator on, so a second Draw carries on round the ring where the first
// one stopped. The names are copied into strings, so they can be compared after later draws.
std::vector<std::string> Draw(GrubNameGenerator& rGenerator, uint32_t uCount)
{
    std::vector<std::string> names;
    for (uint32_t i = 0; i < uCount; ++i)
        names.emplace_back(static_cast<const char*>(rGenerator.GetNextName()));
    return names;
}

// The shared generator and the text table outlive a single test, so both are dropped after each
// one. The tests rely on this: they expect no shared instance at the start, and the missing text
// case needs an empty table.
struct SharedNames : ::testing::Test
{
    void TearDown() override
    {
        GrubNameGenerator::ReleaseShared();
        Gui::TextLibImplFree();
    }
    // Builds a table holding one text in memory and loads it for language 0. A failed ASSERT here
    // leaves only this helper, and the calling test runs on.
    static void LoadNames(const char* pszNames)
    {
        const std::vector<uint8_t> bytes = Gui::WriteLanguageTable({{Gui::Hash::Of("Gui.RandomGrubNames"), pszNames}}, false);
        ASSERT_TRUE(Gui::TextLibImplLoadFrom(0, bytes.data(), static_cast<uint32_t>(bytes.size()), "names"));
    }
};
} // namespace

TEST(GrubNameGenerator, SplitsAtEveryCommaKeepingNamesAsTheyStand)
{
    const struct
    {
        const char* pszText;
        // A multiset, because the order drawn depends on the shuffle while repeated and empty
        // names must still be counted. "Ann,,Bob" has two commas and so three names, the middle
        // one empty.
        std::multiset<std::string> names;
    } aCases[] = {
        {"Solo", {"Solo"}},
        {"Ann,,Bob", {"Ann", "", "Bob"}},
        {" Ann ,Bob,", {" Ann ", "Bob", ""}},
    };
    for (const auto& c : aCases)
    {
        GrubNameGenerator generator;
        ASSERT_TRUE(generator.Init(c.pszText, 7));
        ASSERT_EQ(generator.GetNumNames(), c.names.size()) << c.pszText;
        // Drawing exactly as many names as there are makes one full round, which yields each name
        // once.
        const std::vector<std::string> drawn = Draw(generator, generator.GetNumNames());
        EXPECT_EQ(std::multiset<std::string>(drawn.begin(), drawn.end()), c.names) << c.pszText;
    }
    GrubNameGenerator solo;
    ASSERT_TRUE(solo.Init("Solo", 1));
    EXPECT_EQ(Draw(solo, 3), (std::vector<std::string>{"Solo", "Solo", "Solo"}));
}

TEST(GrubNameGenerator, HandsOutEveryNameOnceBeforeRepeating)
{
    GrubNameGenerator generator;
    ASSERT_TRUE(generator.Init("A,B,C,D,E,F,G", 12345));
    const std::vector<std::string> ring = Draw(generator, 7);
    EXPECT_EQ(std::set<std::string>(ring.begin(), ring.end()).size(), 7u);
    // The second round repeats the first in the same order, so the ring is not shuffled again when
    // it wraps.
    EXPECT_EQ(Draw(generator, 7), ring);
}

TEST(GrubNameGenerator, TheShuffleReachesEveryOrderOfThreeNames)
{
    std::set<std::vector<std::string>> orders;
    // Three names have 3! = 6 orders. An even shuffle would meet each about 50 times in 300 seeds,
    // so a missing order points to the shuffle and not to too few tries.
    for (uint32_t uSeed = 1; uSeed <= 300; ++uSeed)
    {
        GrubNameGenerator generator;
        ASSERT_TRUE(generator.Init("X,Y,Z", uSeed));
        orders.insert(Draw(generator, 3));
    }
    EXPECT_EQ(orders.size(), 6u);
}

TEST(GrubNameGenerator, ASecondInitialisationIsRefused)
{
    GrubNameGenerator generator;
    ASSERT_TRUE(generator.Init("A,B", 3));
    AssertCatcher catcher;
    EXPECT_FALSE(generator.Init("C,D", 3));
    EXPECT_TRUE(catcher.Saw("!m_pszShuffledList"));
    EXPECT_EQ(generator.GetNumNames(), 2u);
}

TEST_F(SharedNames, TheSharedInstanceIsBuiltOnFirstUseAndRebuiltAfterRelease)
{
    LoadNames("Pip,Tog");
    EXPECT_FALSE(GrubNameGenerator::HasShared());
    const std::string first = static_cast<const char*>(GrubNameGenerator::GetRandomName());
    ASSERT_TRUE(GrubNameGenerator::HasShared());
    GrubNameGenerator* pShared = GrubNameGenerator::GetShared();
    const std::string second = static_cast<const char*>(GrubNameGenerator::GetRandomName());
    // Two draws from one ring of two give both names, whichever comes first.
    EXPECT_EQ(std::set<std::string>({first, second}), std::set<std::string>({"Pip", "Tog"}));
    EXPECT_EQ(GrubNameGenerator::GetShared(), pShared);
    // Neither drawing names nor asking for the pointer leaves an extra reference behind.
    EXPECT_EQ(pShared->GetRefCount(), 1u);

    GrubNameGenerator::ReleaseShared();
    EXPECT_FALSE(GrubNameGenerator::HasShared());
    LoadNames("Lone");
    EXPECT_EQ(std::string(static_cast<const char*>(GrubNameGenerator::GetRandomName())), "Lone");
}

TEST_F(SharedNames, AMissingTextGivesAnEmptyNameAndKeepsNoInstance)
{
    AssertCatcher catcher;
    EXPECT_EQ(std::string(static_cast<const char*>(GrubNameGenerator::GetRandomName())), "");
    EXPECT_TRUE(catcher.Saw("names"));
    // The failure is not remembered, which lets a later request try again.
    EXPECT_FALSE(GrubNameGenerator::HasShared());
    // Once the text is there the next request uses it.
    LoadNames("Late");
    EXPECT_EQ(std::string(static_cast<const char*>(GrubNameGenerator::GetRandomName())), "Late");
}

TEST_F(SharedNames, TheGeneratedEnglishTableHoldsDistinctNonEmptyNames)
{
    Gui::TextLibImplLoad(0, (std::string(QOR_DATA_ROOT) + "/DataPC/language/AllTextEng.bin").c_str());
    ASSERT_TRUE(Gui::TextLibImplIsLoaded());
    GrubNameGenerator generator;
    ASSERT_TRUE(generator.Init());
    // Checked first, since an empty list would pass both checks below.
    ASSERT_GE(generator.GetNumNames(), 8u);
    const std::vector<std::string> names = Draw(generator, generator.GetNumNames());
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    // The set check alone would let a single empty name through.
    EXPECT_EQ(std::count(names.begin(), names.end(), std::string()), 0);
}

// The GUI's name hash: its values, the signed character rule, the explicit
// length and the format form's limit.
#include <gtest/gtest.h>

#include <string>

#include "grubs/Gui/GuiHash.h"
#include "grubs/framework/ResourceGroupReaders.h"
#include "support/AssertCatcher.h"

TEST(GuiHash, ValuesOfNamesAndTheSignedCharacterRule)
{
    EXPECT_EQ(uint32_t(Gui::Hash("")), 5381u);
    EXPECT_EQ(uint32_t(Gui::Hash(static_cast<const char*>(nullptr))), 5381u);
    EXPECT_EQ(uint32_t(Gui::Hash("a")), 177604u); // 5381 * 33 ^ 97
    // 0xE9 is -23 as a signed byte: every bit above the byte is set.
    const char szAccent[] = {'a', static_cast<char>(0xE9), 0};
    EXPECT_EQ(uint32_t(Gui::Hash(szAccent)), (177604u * 33u) ^ static_cast<uint32_t>(-23));
    // Case is kept; the explicit length counts what it is given.
    EXPECT_NE(uint32_t(Gui::Hash("A")), uint32_t(Gui::Hash("a")));
    EXPECT_EQ(uint32_t(Gui::Hash("abc", 2)), uint32_t(Gui::Hash("ab")));
    EXPECT_EQ(uint32_t(Gui::Hash("a\0b", 3)), Gui::Hash::Step(Gui::Hash::Step(177604u, 0), 'b'));
    // Known at compile time, as type ids need.
    static_assert(Gui::Hash::Of("a") == 177604u);
    // Only 0 and 5381 are no name.
    EXPECT_TRUE(Gui::Hash(0u).IsEmpty());
    EXPECT_TRUE(Gui::Hash("").IsEmpty());
    EXPECT_FALSE(Gui::Hash("a").IsEmpty());
}

// The resource groups below the GUI key their buttons and help pages with
// the framework's copy of the hash: the two must give the same values.
TEST(GuiHash, TheFrameworksCopyAgrees)
{
    for (const char* pszName : {"", "a", "GuiMain", "Gui.Common.Cancel", "\xE9t\xE9", "\x7F\x80\xFF"})
        EXPECT_EQ(GuiNameHash(pszName), Gui::Hash::Of(pszName)) << pszName;
}

TEST(GuiHash, FormatHashesTheTextAndReportsAtTwoHundredAndFiftySix)
{
    AssertCatcher asserts;
    EXPECT_EQ(uint32_t(Gui::Hash::Format("Item%d.%s", 4, "Name")), uint32_t(Gui::Hash("Item4.Name")));
    EXPECT_EQ(asserts.Count(), 0u);
    const std::string long255(255, 'x');
    EXPECT_EQ(uint32_t(Gui::Hash::Format("%s", long255.c_str())), uint32_t(Gui::Hash(long255.c_str())));
    EXPECT_EQ(asserts.Count(), 0u);
    const std::string long256(256, 'x');
    // What was kept is hashed: the first 255 characters.
    EXPECT_EQ(uint32_t(Gui::Hash::Format("%s", long256.c_str())), uint32_t(Gui::Hash(long255.c_str())));
    EXPECT_TRUE(asserts.Saw("(Size >= 0) && (Size < sizeof(Buff))"));
}

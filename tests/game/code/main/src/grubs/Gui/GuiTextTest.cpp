// GUI texts: the three kinds of storage and their counting, text ids
// against a loaded table, tag replacement, formatting and the limits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "grubs/Gui/GuiBlob.h"
#include "grubs/Gui/GuiText.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "support/AssertCatcher.h"

namespace
{
struct GuiTextTest : ::testing::Test
{
    void SetUp() override
    {
        m_nOwned = Gui::Text::GetOwnedCount();
        const std::vector<uint8_t> bytes =
            Gui::WriteLanguageTable({{Gui::Hash::Of("Gui.Plain"), "No tags here"},
                                     {Gui::Hash::Of("Gui.Tagged"), "Hello #NAME#, %NAME% and #NAME%!"},
                                     {Gui::Hash::Of("Gui.Ends"), "Team: #TEAM#"},
                                     {Gui::Hash::Of("Gui.Two"), "#A# beats #B#"}},
                                    false);
        ASSERT_TRUE(Gui::TextLibImplLoadFrom(0, bytes.data(), uint32_t(bytes.size()), "texts"));
        m_table = bytes;
    }
    void TearDown() override
    {
        Gui::TextLibImplFree();
        EXPECT_EQ(Gui::Text::GetOwnedCount(), m_nOwned);
    }
    int32_t m_nOwned = 0;
    std::vector<uint8_t> m_table;
};
} // namespace

// A 16-bit count cannot be raised past 65,535: the next copy, by
// construction or assignment, gets characters of its own instead of
// wrapping the count to 0 (which would free the text under its holders).
TEST_F(GuiTextTest, ACountAtItsLimitIsCopiedNotWrapped)
{
    Gui::Text original("shared");
    std::vector<Gui::Text> holders(65534, original);
    ASSERT_EQ(original.GetShareCount(), 65535u);
    const int32_t nOwned = Gui::Text::GetOwnedCount();

    Gui::Text copied(original);
    Gui::Text assigned;
    assigned = original;
    for (const Gui::Text* pText : {&copied, &assigned})
    {
        EXPECT_NE(pText->Get(), original.Get());
        EXPECT_EQ(std::string(*pText), "shared");
        EXPECT_EQ(pText->GetShareCount(), 1u);
    }
    EXPECT_EQ(original.GetShareCount(), 65535u);
    EXPECT_EQ(Gui::Text::GetOwnedCount(), nOwned + 2);

    holders.clear();
    EXPECT_EQ(original.GetShareCount(), 1u);
    EXPECT_EQ(std::string(original), "shared");
}

TEST_F(GuiTextTest, KindsOfStorageAndTheirCounts)
{
    Gui::Text empty("");
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.GetLength(), 0u);
    EXPECT_EQ(empty.Get(), Gui::Text().Get()); // the one shared empty text
    EXPECT_TRUE(Gui::Text(static_cast<const char*>(nullptr)).IsEmpty());

    Gui::Text owned("grubs");
    EXPECT_TRUE(owned.IsOwned());
    EXPECT_EQ(owned.GetLength(), 5u);
    EXPECT_EQ(owned.GetShareCount(), 1u);
    {
        Gui::Text copy(owned);
        EXPECT_EQ(copy.Get(), owned.Get());
        EXPECT_EQ(owned.GetShareCount(), 2u);
        // Itself, through a reference, as code that cannot see that both
        // sides are one text assigns it.
        const Gui::Text& self = copy;
        copy = self;
        copy = owned.Get(); // the same characters: nothing changes
        EXPECT_EQ(owned.GetShareCount(), 2u);
    }
    EXPECT_EQ(owned.GetShareCount(), 1u);
    // An unshared owned text of the right length is rewritten in place.
    const char* pWas = owned.Get();
    char* p = owned.Reserve(5);
    EXPECT_EQ(p, pWas);
    std::memcpy(p, "GRUBS", 5);
    EXPECT_EQ(std::string(owned), "GRUBS");
    // Shared: a new block, the other holder keeps its text.
    Gui::Text other(owned);
    std::memcpy(owned.Reserve(5), "worms", 5);
    EXPECT_EQ(std::string(other), "GRUBS");
    EXPECT_EQ(std::string(owned), "worms");
    EXPECT_EQ(owned.Reserve(0), nullptr);
    EXPECT_TRUE(owned.IsEmpty());

    // A pooled text is referenced in place and never counted.
    const char* pszPooled = Gui::TextLibImplLookup(Gui::Hash::Of("Gui.Plain"));
    Gui::Text pooled(pszPooled);
    EXPECT_EQ(pooled.Get(), pszPooled);
    EXPECT_FALSE(pooled.IsOwned());
    Gui::Text pooledCopy = pooled;
    EXPECT_EQ(pooledCopy.Get(), pszPooled);
    EXPECT_EQ(pooled.GetLength(), std::strlen("No tags here"));

    // Equality, comparison, hash, concatenation.
    EXPECT_TRUE(Gui::Text("No tags here") == pooled);
    EXPECT_TRUE(Gui::Text("No tags her") != pooled);
    EXPECT_EQ(Gui::Text("abc").Compare(Gui::Text("ABD"), true), -1);
    EXPECT_EQ(Gui::Text("abc").Compare(Gui::Text("ABC"), true), 0);
    EXPECT_EQ(Gui::Text("abc").Compare(Gui::Text("ABC"), false), 1);
    EXPECT_EQ(uint32_t(Gui::Text("a").GetHash()), 177604u);
    EXPECT_EQ(std::string(Gui::Text::Concatenate(Gui::Text("ab"), pooled)), "abNo tags here");
    Gui::Text set;
    set.Set("abcdef", 3);
    EXPECT_EQ(std::string(set), "abc");
    set.Set("x", 0);
    EXPECT_TRUE(set.IsEmpty());
}

TEST_F(GuiTextTest, TextIds)
{
    struct Case
    {
        uint32_t uId;
        bool bResult;
        const char* pszText;
    } cases[] = {
        {Gui::Hash::Of("Gui.Plain"), true, "No tags here"},
        {Gui::Hash::Of("Gui.Missing"), false, ""},
        {0, true, ""},
        {5381, true, ""},
    };
    for (const Case& c : cases)
    {
        Gui::Text text("old");
        EXPECT_EQ(text.SetFromTextId(c.uId), c.bResult) << c.uId;
        EXPECT_EQ(std::string(text), c.pszText) << c.uId;
        EXPECT_EQ(text.IsEmpty(), *c.pszText == 0) << c.uId;
    }
    // Without a main table no id is found.
    Gui::TextLibImplFree();
    Gui::Text text;
    EXPECT_FALSE(text.SetFromTextId(Gui::Hash::Of("Gui.Plain")));
    EXPECT_TRUE(text.SetFromTextId(0));
}

TEST_F(GuiTextTest, ReplaceTagOnPooledAndOwnedTexts)
{
    const std::vector<uint8_t> before = m_table;
    Gui::Text plain;
    ASSERT_TRUE(plain.SetFromTextIdReplacing(Gui::Hash::Of("Gui.Plain"), "NAME", "Rex"));
    // No tag: still the table's own characters.
    EXPECT_EQ(plain.Get(), Gui::TextLibImplLookup(Gui::Hash::Of("Gui.Plain")));

    Gui::Text tagged;
    ASSERT_TRUE(tagged.SetFromTextIdReplacing(Gui::Hash::Of("Gui.Tagged"), "NAME", "Rex"));
    // Both delimiters, never mixed.
    EXPECT_EQ(std::string(tagged), "Hello Rex, Rex and #NAME%!");
    EXPECT_TRUE(tagged.IsOwned());
    EXPECT_EQ(std::string(Gui::TextLibImplLookup(Gui::Hash::Of("Gui.Tagged"))), "Hello #NAME#, %NAME% and #NAME%!");

    Gui::Text ends;
    ASSERT_TRUE(ends.SetFromTextIdReplacing(Gui::Hash::Of("Gui.Ends"), "TEAM", "Blue"));
    EXPECT_EQ(std::string(ends), "Team: Blue");
    Gui::Text two;
    ASSERT_TRUE(two.SetFromTextIdReplacing(Gui::Hash::Of("Gui.Two"), "A", "Red", "B", "Green"));
    EXPECT_EQ(std::string(two), "Red beats Green");
    EXPECT_FALSE(two.SetFromTextIdReplacing(Gui::Hash::Of("Gui.None"), "A", "x"));

    struct Case
    {
        const char* pszText;
        const char* pszTag;
        const char* pszReplacement;
        const char* pszResult;
    } cases[] = {
        {"#AB", "AB", "x", "#AB"},     // shorter than the tag and its two delimiters
        {"#AB#", "AB", "", ""},        // replaced by nothing: the empty text
        {"#ab#", "AB", "x", "#ab#"},   // case-sensitive
        {"##AB##", "AB", "x", "#x#"},  // the first '#' is no tag start, the second is
        {"%AB%%AB%", "AB", "-", "--"}, // back to back
    };
    for (const Case& c : cases)
    {
        Gui::Text text(c.pszText);
        text.ReplaceTag(c.pszTag, c.pszReplacement);
        EXPECT_EQ(std::string(text), c.pszResult) << c.pszText;
    }
    EXPECT_EQ(m_table, before);
}

TEST_F(GuiTextTest, LimitsAreReportedAndNothingIsWrittenPastThem)
{
    AssertCatcher asserts;
    Gui::Text text;
    text.Format("%s-%d", "grub", 7);
    EXPECT_EQ(std::string(text), "grub-7");
    const std::string long4094(4094, 'y');
    text.Format("%s", long4094.c_str());
    EXPECT_EQ(text.GetLength(), 4094u);
    EXPECT_EQ(asserts.Count(), 0u);
    text.Format("%s!", long4094.c_str());
    EXPECT_EQ(text.GetLength(), 4094u);
    EXPECT_TRUE(asserts.Saw("(Size >= 0) && (Size < sizeof(Buff))"));

    // Tag replacement stops at 4095 bytes.
    asserts.Clear();
    Gui::Text tags(std::string(2000, 'z').append("#T##T#").c_str());
    tags.ReplaceTag("T", std::string(1500, 'r').c_str());
    EXPECT_EQ(tags.GetLength(), 4095u);
    EXPECT_TRUE(asserts.Saw("Head < &Buff[kBuff_Size]"));

    // 65536 bytes or more: reported and cut to what the length holds.
    asserts.Clear();
    const std::string huge(65536, 'h');
    Gui::Text big(huge.c_str());
    EXPECT_TRUE(asserts.Saw("Size < 65536"));
    EXPECT_EQ(big.GetLength(), 65535u);
}

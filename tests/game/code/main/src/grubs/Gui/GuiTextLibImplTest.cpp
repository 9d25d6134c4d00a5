// The language tables: the same table in either byte order, lookups by id
// and key, additional tables behind the main one, the pooled-text range,
// and tables that are refused whole because a size, count or offset does
// not fit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "grubs/Gui/GuiBlob.h"
#include "grubs/Gui/GuiHash.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "support/AssertCatcher.h"
#include "support/TempDir.h"

namespace
{
using Texts = std::vector<std::pair<uint32_t, std::string>>;

Texts MainTexts()
{
    return {{Gui::Hash::Of("Gui.Common.Cancel"), "Abbrechen"},
            {Gui::Hash::Of("Gui.Common.Ok"), "OK"},
            {Gui::Hash::Of("Gui.Shared"), "main"}};
}

bool LoadTable(const std::vector<uint8_t>& bytes, bool bAdditional = false, uint32_t uLanguage = 4)
{
    return bAdditional ? Gui::TextLibImplLoadAdditionalFrom(uLanguage, bytes.data(), uint32_t(bytes.size()), "extra")
                       : Gui::TextLibImplLoadFrom(uLanguage, bytes.data(), uint32_t(bytes.size()), "AllTextGer.bin");
}

struct TextLib : ::testing::Test
{
    void TearDown() override { Gui::TextLibImplFree(); }
};
} // namespace

TEST_F(TextLib, EitherByteOrderGivesTheSameTexts)
{
    for (bool bReversed : {false, true})
    {
        SCOPED_TRACE(bReversed);
        const std::vector<uint8_t> bytes = Gui::WriteLanguageTable(MainTexts(), bReversed);
        // The marker as a native read sees it.
        uint32_t uMarker = 0;
        std::memcpy(&uMarker, bytes.data(), 4);
        EXPECT_EQ(uMarker, bReversed ? 0x01000000u : 1u);
        ASSERT_TRUE(LoadTable(bytes));
        EXPECT_EQ(Gui::TextLibImplIsByteReversed(), bReversed);
        EXPECT_EQ(Gui::TextLibImplGetLanguage(), 4u);
        for (const auto& text : MainTexts())
        {
            ASSERT_NE(Gui::TextLibImplLookup(text.first), nullptr);
            EXPECT_EQ(std::string(Gui::TextLibImplLookup(text.first)), text.second);
        }
        EXPECT_EQ(Gui::TextLibImplLookup(Gui::Hash::Of("Gui.Missing")), nullptr);
        EXPECT_EQ(std::string(Gui::LookupText("Gui.Common.Cancel")), "Abbrechen");
        // No translation: the very key comes back.
        const char* pszKey = "Gui.Missing";
        EXPECT_EQ(Gui::LookupText(pszKey), pszKey);
    }
    Gui::TextLibImplFree();
    EXPECT_FALSE(Gui::TextLibImplIsLoaded());
    EXPECT_EQ(Gui::TextLibImplLookup(Gui::Hash::Of("Gui.Common.Ok")), nullptr);
    const char* pszKey = "Gui.Common.Ok";
    EXPECT_EQ(Gui::LookupText(pszKey), pszKey);
}

TEST_F(TextLib, AdditionalTablesAnswerAfterTheMainOne)
{
    AssertCatcher asserts;
    // No main table: additional ones are kept but lookups give nothing.
    ASSERT_TRUE(LoadTable(Gui::WriteLanguageTable(MainTexts(), true)));
    // The main table's byte order applies to the additional table, whatever
    // its marker says.
    std::vector<uint8_t> extra = Gui::WriteLanguageTable(
        {{Gui::Hash::Of("Gui.Shared"), "extra"}, {Gui::Hash::Of("Gui.Extra"), "only here"}}, true);
    extra[0] ^= 0xFF; // a marker that would mean the other order
    ASSERT_TRUE(LoadTable(extra, true));
    EXPECT_EQ(std::string(Gui::LookupText("Gui.Extra")), "only here");
    EXPECT_EQ(std::string(Gui::LookupText("Gui.Shared")), "main");
    ASSERT_NE(Gui::TextLibImplFind(Gui::Hash::Of("Gui.Extra")), nullptr);
    EXPECT_EQ(asserts.Count(), 0u);
    // Another language is reported and loaded all the same.
    ASSERT_TRUE(LoadTable(Gui::WriteLanguageTable({{Gui::Hash::Of("Gui.Third"), "3"}}, true), true, 7));
    EXPECT_TRUE(asserts.Saw("g_Lang==Language"));
    EXPECT_EQ(std::string(Gui::LookupText("Gui.Third")), "3");
    // A new main table drops the additional ones.
    ASSERT_TRUE(LoadTable(Gui::WriteLanguageTable(MainTexts(), false)));
    const char* pszKey = "Gui.Extra";
    EXPECT_EQ(Gui::LookupText(pszKey), pszKey);
}

TEST_F(TextLib, PooledTextsLieStrictlyInsideATable)
{
    const Texts texts = {{1000, "first"}, {2000, "x"}};
    ASSERT_TRUE(LoadTable(Gui::WriteLanguageTable(texts, false)));
    const char* pszFirst = Gui::TextLibImplLookup(1000);
    const char* pszLast = Gui::TextLibImplLookup(2000);
    ASSERT_NE(pszFirst, nullptr);
    // The blob: header (8), table (16), then the texts.
    const char* pBlob = pszFirst - 24;
    const char* pBlobLast = pszLast + 1; // the last text's terminator
    EXPECT_FALSE(Gui::IsPooledText(pBlob));
    EXPECT_TRUE(Gui::IsPooledText(pBlob + 1));
    EXPECT_TRUE(Gui::IsPooledText(pszFirst));
    EXPECT_TRUE(Gui::IsPooledText(pszLast));
    EXPECT_FALSE(Gui::IsPooledText(pBlobLast));
    EXPECT_FALSE(Gui::IsPooledText("elsewhere"));
    EXPECT_FALSE(Gui::IsPooledText(nullptr));
}

TEST_F(TextLib, TablesThatDoNotFitAreNotLoaded)
{
    const std::vector<uint8_t> good = Gui::WriteLanguageTable({{10, "ab"}, {20, "cd"}}, false);
    auto Put = [](std::vector<uint8_t> bytes, size_t at, uint32_t u) {
        std::memcpy(bytes.data() + at, &u, 4);
        return bytes;
    };
    // Blob at 8: count at 8, table offset at 12, entries from 16 (id, offset).
    struct Case
    {
        const char* pszWhat;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"cut header", std::vector<uint8_t>(good.begin(), good.begin() + 6)},
        {"blob larger than the file", Put(good, 4, uint32_t(good.size()))},
        {"no table header", Put(good, 4, 4)},
        {"table offset beyond the blob", Put(good, 12, 1000)},
        {"count beyond the blob", Put(good, 8, 0x20000001)},
        {"text offset beyond the blob", Put(good, 20, 1000)},
        {"unsorted ids", Put(good, 16, 30)},
        {"text without its end", std::vector<uint8_t>(good.begin(), good.end() - 1)},
    };
    // The last case needs its size to match: one byte less of blob.
    cases[7].bytes = Put(cases[7].bytes, 4, uint32_t(good.size() - 9));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        ASSERT_TRUE(LoadTable(good));
        AssertCatcher asserts;
        EXPECT_FALSE(LoadTable(c.bytes));
        EXPECT_TRUE(asserts.Saw("AllTextGer.bin")) << c.pszWhat;
        EXPECT_FALSE(Gui::TextLibImplIsLoaded());
        EXPECT_EQ(Gui::TextLibImplLookup(10), nullptr);
    }
    // An empty table is a table.
    EXPECT_TRUE(LoadTable(Gui::WriteLanguageTable({}, true)));
    EXPECT_TRUE(Gui::TextLibImplIsLoaded());
}

TEST_F(TextLib, FilesAreReadWholeAndAMissingOneIsReported)
{
    TempDir dir;
    const std::vector<uint8_t> bytes = Gui::WriteLanguageTable(MainTexts(), true);
    dir.Write("AllTextGer.bin", std::string(bytes.begin(), bytes.end()));
    const std::string path = (dir.Path() / "AllTextGer.bin").string();
    Gui::TextLibImplLoad(4, path.c_str());
    EXPECT_EQ(std::string(Gui::LookupText("Gui.Common.Ok")), "OK");
    AssertCatcher asserts;
    Gui::TextLibImplLoadAdditional(4, (dir.Path() / "none.bin").string().c_str());
    EXPECT_TRUE(asserts.Saw("XSUCCEEDED(result)"));
    EXPECT_EQ(std::string(Gui::LookupText("Gui.Common.Ok")), "OK");
    Gui::TextLibImplLoad(4, (dir.Path() / "none.bin").string().c_str());
    EXPECT_TRUE(asserts.Saw("XSUCCEEDED(Result)"));
    EXPECT_FALSE(Gui::TextLibImplIsLoaded());
}

// The layout file and its record reader: the same records in either byte
// order, lookups before and after loading, reads past a record's end, and
// layouts refused whole because a table entry or record does not fit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "grubs/Gui/GuiBlob.h"
#include "grubs/Gui/GuiData.h"
#include "grubs/Gui/GuiDataLibImpl.h"
#include "grubs/Gui/GuiHash.h"
#include "grubs/Gui/GuiRecordWriter.h"
#include "grubs/Gui/GuiText.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/Gui/GuiTransform.h"
#include "support/AssertCatcher.h"
#include "support/TempDir.h"

namespace
{
const uint32_t c_uScreen = Gui::Hash::Of("Screen");
// The button has a record of its own, found by the hash of its full dotted name and not through
// the screen's record.
const uint32_t c_uButton = Gui::Hash::Of("Screen.Button");

// A screen record with one field of every kind and a nested child.
std::vector<std::pair<uint32_t, Gui::RecordWriter>> Records()
{
    Gui::RecordWriter child;
    child.U32(Gui::Hash::Of("BaseItemImpl"));
    child.U32(5381);
    child.F32(12.5f);
    Gui::RecordWriter screen;
    screen.U32(Gui::Hash::Of("ListItemImpl")); // factory
    screen.U32(Gui::Hash::Of("OnScreen"));     // handler
    // Five letters and three zeros make the eight bytes; the literal's own closing zero is not
    // written.
    screen.Raw("Title\0\0\0", 8);
    // The two bytes differ, so a missed swap would show as efbe.
    screen.U16(0xBEEF);
    screen.U8(7);
    screen.I32(-3);
    const uint8_t aColour[4] = {1, 2, 3, 4};
    screen.Colour(aColour);
    screen.U32(Gui::Hash::Of("Gui.Title")); // text id
    screen.Transform(10.0f, -20.0f, 90.0f);
    // The child's fields become part of the screen's record, so a reader goes straight on into
    // them without another Open.
    screen.Inline(child);
    Gui::RecordWriter button;
    button.U32(Gui::Hash::Of("BaseItemImpl"));
    return {{c_uScreen, screen}, {c_uButton, button}};
}

// What the reader gives for the screen record.
std::string ReadScreen()
{
    // A record holds no field names, so the reads below must follow the order of the writes in
    // Records(). A change there needs the same change here and in the expected string.
    Gui::Data reader;
    if (!reader.Open(c_uScreen))
        return "(none)";
    uint32_t uFactory = 0, uHandler = 0, uTextId = 0;
    char szName[8] = {};
    uint16_t uShort = 0;
    uint8_t uByte = 0;
    int32_t nSigned = 0;
    uint8_t aColour[4] = {};
    Gui::Text text;
    Gui::Transform transform;
    reader.Read(uFactory);
    reader.Read(uHandler);
    // szName can be printed as a string only because the eight bytes include closing zeros.
    reader.ReadRaw(szName, 8);
    reader.Read(uShort);
    reader.Read(uByte);
    reader.Read(nSigned);
    reader.ReadColour(aColour);
    // Gives the id as well as the text; the text itself comes from the language table, which has
    // to be loaded by then.
    reader.ReadText(text, &uTextId);
    reader.ReadTransform(transform);
    uint32_t uChildFactory = 0, uChildHandler = 0;
    float fChild = 0.0f;
    reader.Read(uChildFactory);
    reader.Read(uChildHandler);
    reader.Read(fChild);
    char sz[512];
    // GetSize gives the bytes not read yet, so "left 0" says that the reads used up the record
    // exactly.
    std::snprintf(sz, sizeof sz, "%u %u %s %x %u %d %u.%u.%u.%u %u '%s' %.1f,%.1f %u %u %.1f left %u/%u", uFactory,
                  uHandler, szName, uShort, uByte, nSigned, aColour[0], aColour[1], aColour[2], aColour[3], uTextId,
                  text.Get(), transform.GetTranslation().x, transform.GetTranslation().y, uChildFactory,
                  uChildHandler, fChild, reader.GetSize(), 0u);
    return sz;
}

bool LoadLayout(const std::vector<uint8_t>& bytes)
{
    // The name serves for reports, where the refused layouts below look for it. Callers pass
    // temporary vectors and read records afterwards, so the tests rely on the loader not needing
    // these bytes once it returns.
    return Gui::DataLibImplLoadFrom(bytes.data(), uint32_t(bytes.size()), "FrontEnd.gui");
}

struct DataLib : ::testing::Test
{
    void TearDown() override
    {
        // Both libraries are shared by the whole program. What one test loaded would otherwise
        // still be there for the next.
        Gui::DataLibImplFree();
        Gui::TextLibImplFree();
    }
};
} // namespace

TEST_F(DataLib, EitherByteOrderGivesTheSameRecords)
{
    // The language table keeps one byte order while the layout's order changes, so the two must be
    // handled apart from each other.
    const std::vector<uint8_t> texts = Gui::WriteLanguageTable({{Gui::Hash::Of("Gui.Title"), "Titel"}}, false);
    ASSERT_TRUE(Gui::TextLibImplLoadFrom(4, texts.data(), uint32_t(texts.size()), "texts"));
    AssertCatcher asserts;
    std::string native;
    for (bool bReversed : {false, true})
    {
        SCOPED_TRACE(bReversed);
        // Before loading, no record.
        Gui::DataLibImplFree();
        EXPECT_EQ(ReadScreen(), "(none)");
        EXPECT_EQ(Gui::DataLibImplFindRecord(c_uScreen), nullptr);
        ASSERT_TRUE(LoadLayout(Gui::WriteLayout(Records(), bReversed, 0x2A)));
        EXPECT_EQ(Gui::DataLibImplIsByteReversed(), bReversed);
        EXPECT_EQ(Gui::DataLibImplGetLeadByte(), 0x2A);
        const std::string read = ReadScreen();
        // The native order runs first and sets the string that the reversed order has to match. In
        // that first round the comparison is with itself, so the content is checked after the
        // loop.
        if (!bReversed)
            native = read;
        EXPECT_EQ(read, native);
        EXPECT_EQ(Gui::DataLibImplFindRecord(Gui::Hash::Of("Nowhere")), nullptr);
        Gui::Data none;
        EXPECT_FALSE(none.Open(Gui::Hash::Of("Nowhere")));
        // The ids in table order.
        std::vector<uint32_t> ids = {c_uScreen, c_uButton};
        // The table is ordered by id, which is a hash, and not by the order in which the records
        // were written.
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(Gui::DataLibImplGetIds(), ids);
    }
    char szExpected[256];
    // Spelled out from the written values, so a mistake that both byte orders share is caught as
    // well.
    std::snprintf(szExpected, sizeof szExpected, "%u %u Title beef 7 -3 1.2.3.4 %u 'Titel' 10.0,-20.0 %u 5381 12.5 left 0/0",
                  Gui::Hash::Of("ListItemImpl"), Gui::Hash::Of("OnScreen"), Gui::Hash::Of("Gui.Title"),
                  Gui::Hash::Of("BaseItemImpl"));
    EXPECT_EQ(native, szExpected);
    EXPECT_EQ(asserts.Count(), 0u);
}

TEST_F(DataLib, AReadPastTheRecordYieldsZeroAndEndsTheRecord)
{
    ASSERT_TRUE(LoadLayout(Gui::WriteLayout(Records(), true)));
    Gui::Data reader;
    ASSERT_TRUE(reader.Open(c_uButton)); // four bytes: the factory id
    AssertCatcher asserts;
    uint16_t uHalf = 0;
    // Takes two of the record's four bytes, so the four-byte read that follows is two bytes short.
    EXPECT_TRUE(reader.Read(uHalf));
    uint32_t uValue = 0xFFFFFFFF;
    EXPECT_FALSE(reader.Read(uValue)); // two bytes left
    // A failed read sets its output to zero; the 0xFFFFFFFF from before must not remain.
    EXPECT_EQ(uValue, 0u);
    EXPECT_EQ(asserts.Count(), 1u);
    EXPECT_TRUE(asserts.Saw("m_Size >= Size"));
    // Nothing more of it: the byte that was left is not read either.
    uint8_t uByte = 0xFF;
    EXPECT_FALSE(reader.Read(uByte));
    EXPECT_EQ(uByte, 0u);
    EXPECT_TRUE(reader.HasFailed());
    EXPECT_EQ(asserts.Count(), 1u);
    // A record stopped on purpose reads nothing more, without a report.
    ASSERT_TRUE(reader.Open(c_uScreen));
    // The same reader was opened again after its failure, so a failed read ends only the record it
    // happened in.
    reader.Stop();
    EXPECT_FALSE(reader.Read(uValue));
    EXPECT_EQ(asserts.Count(), 1u);
}

TEST_F(DataLib, LayoutsThatDoNotFitAreNotLoaded)
{
    Gui::RecordWriter one;
    one.U32(7);
    const std::vector<uint8_t> good = Gui::WriteLayout({{10, one}, {20, one}}, false);
    // Takes the bytes by value, so each case spoils one word in a copy and leaves the good layout
    // as it is.
    auto Put = [](std::vector<uint8_t> bytes, size_t at, uint32_t u) {
        // Copied byte by byte because offsets such as 5 and 9 are not aligned for a 32-bit write.
        // The word goes in native order, which is how the good layout was written.
        std::memcpy(bytes.data() + at, &u, 4);
        return bytes;
    };
    // Lead 0, marker 1, size 5, blob at 9: count 9, table offset 13,
    // entries from 17 (id, offset), records from 33 (length, body).
    const struct Case
    {
        // Offsets in the table count from the blob's start at 9. The cut-off length word therefore
        // gets the file size less 9 less 2: two bytes remain there, and a length needs four. For
        // the unsorted ids, the first id becomes 99 and so stands before 20.
        const char* pszWhat;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"cut header", std::vector<uint8_t>(good.begin(), good.begin() + 8)},
        {"blob larger than the file", Put(good, 5, uint32_t(good.size()))},
        {"table beyond the blob", Put(good, 13, 4000)},
        {"count beyond the blob", Put(good, 9, 1000)},
        {"record offset beyond the blob", Put(good, 21, 4000)},
        {"record length beyond the blob", Put(good, 33, 1000)},
        {"length word cut off", Put(good, 29, uint32_t(good.size() - 9 - 2))},
        {"unsorted ids", Put(good, 17, 99)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        // A good layout is loaded before each bad one, so the checks below also show that a
        // refused load drops what was there before.
        ASSERT_TRUE(LoadLayout(good));
        AssertCatcher asserts;
        EXPECT_FALSE(LoadLayout(c.bytes));
        EXPECT_TRUE(asserts.Saw("FrontEnd.gui"));
        EXPECT_FALSE(Gui::DataLibImplIsLoaded());
        EXPECT_EQ(Gui::DataLibImplFindRecord(10), nullptr);
    }
    // A missing file is reported and leaves nothing loaded.
    ASSERT_TRUE(LoadLayout(good));
    // The new directory is empty, so the first load from it finds no file.
    TempDir dir;
    AssertCatcher asserts;
    Gui::DataLibImplLoad(dir.File("FrontEnd.gui").c_str());
    EXPECT_TRUE(asserts.Saw("XSUCCEEDED(Result)"));
    EXPECT_FALSE(Gui::DataLibImplIsLoaded());
    // Loading from disk must work after the failed attempt, and must recognise the reversed order
    // as loading from memory does.
    const std::vector<uint8_t> reversed = Gui::WriteLayout({{10, one}}, true);
    Gui::DataLibImplLoad(dir.Write("FrontEnd.gui", std::string(reversed.begin(), reversed.end())).c_str());
    EXPECT_NE(Gui::DataLibImplFindRecord(10), nullptr);
}

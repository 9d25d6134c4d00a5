/*
 * Writes values through an XTextStream into a capturing stream and compares what arrives there.
 * Render makes a new pair of streams for each case, so a radix, width, precision or escaping mode
 * set in one case cannot reach the next. The table tests pair a writing step with its expected
 * text; the others look at the separate writes, at long output and at the limits on padding and
 * real numbers.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>

#include "support/AssertCatcher.h"
#include "support/CaptureStream.h"
#include "xbase/XString.h"
#include "xbase/XTextStream.h"

namespace
{
struct Case
{
    // Printed when a comparison fails, to tell which row of the table it was.
    const char* pszName;
    std::function<void(XTextStream&)> write;
    const char* pszExpected;
};

std::string Render(const std::function<void(XTextStream&)>& write)
{
    // Declared before the text stream that holds its address, so it is also destroyed after it.
    CaptureStream capture;
    XTextStream text(&capture);
    write(text);
    return capture.Text();
}
} // namespace

TEST(XTextStreamTest, ValuesAsText)
{
    // In decimal a 32-bit unsigned value is printed as signed, so 4294967295 comes out as -1; in
    // hex or binary the bits are shown as they are, and -1 gives ffffffff. Width is a minimum
    // filled with blanks on the left and never cuts: 12345 stays whole at width 3. The 64-bit
    // forms ignore it. An address is filled with zeros to eight digits.
    const Case aCases[] = {
        {"hex", [](XTextStream& t) { t.Hex(); t << 255; }, "ff"},
        {"padded", [](XTextStream& t) { t.SetWidth(5); t << 255; }, "  255"},
        {"wider than width", [](XTextStream& t) { t.SetWidth(3); t << 12345; }, "12345"},
        {"unsigned as signed decimal", [](XTextStream& t) { t << 4294967295u; }, "-1"},
        {"unsigned in hex", [](XTextStream& t) { t.Hex(); t << 4294967295u; }, "ffffffff"},
        {"negative in hex", [](XTextStream& t) { t.Hex(); t << -1; }, "ffffffff"},
        {"int minimum", [](XTextStream& t) { t << INT32_MIN; }, "-2147483648"},
        {"binary", [](XTextStream& t) { t.SetRadix(2); t << 0x80000000u; }, "10000000000000000000000000000000"},
        {"small types", [](XTextStream& t) { t << static_cast<uint8_t>(200) << ' ' << static_cast<int16_t>(-7); },
         "200 -7"},
        {"64-bit never padded", [](XTextStream& t) { t.SetWidth(30); t << static_cast<int64_t>(-5000000000LL); },
         "-5000000000"},
        {"unsigned 64-bit", [](XTextStream& t) { t << static_cast<uint64_t>(18446744073709551615ULL); },
         "18446744073709551615"},
        {"real default", [](XTextStream& t) { t << 1.5; }, "1.500000"},
        {"real width and precision",
         [](XTextStream& t) { t.SetWidth(10); t.SetPrecision(2); t << 1.5f; }, "      1.50"},
        {"booleans", [](XTextStream& t) { t << true << false; }, "truefalse"},
        {"address", [](XTextStream& t) { t << reinterpret_cast<const void*>(0x1234); }, "0x00001234"},
        {"engine string", [](XTextStream& t) { t << XString("abc"); }, "abc"},
        {"chained", [](XTextStream& t) { t << "n=" << 3 << ';'; }, "n=3;"},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(Render(c.write), c.pszExpected) << c.pszName;
}

TEST(XTextStreamTest, XmlEscapingAppliesToTextOnly)
{
    // Printf output is escaped after formatting: both the "<" that came in as an argument and the
    // "&" of the format itself are replaced. Numbers and booleans are not escaped.
    const Case aCases[] = {
        {"escaped", [](XTextStream& t) { t.SetEscaping(true); t << "a<b&c"; }, "a&lt;b&amp;c"},
        {"all five", [](XTextStream& t) { t.SetEscaping(true); t << "<>\"'&"; }, "&lt;&gt;&quot;&apos;&amp;"},
        {"char", [](XTextStream& t) { t.SetEscaping(true); t << '"'; }, "&quot;"},
        {"engine string", [](XTextStream& t) { t.SetEscaping(true); t << XString("x>y"); }, "x&gt;y"},
        {"printf", [](XTextStream& t) { t.SetEscaping(true); t.Printf("%s&%d", "<", 1); }, "&lt;&amp;1"},
        {"off", [](XTextStream& t) { t << "a<b&c" << '"'; }, "a<b&c\""},
        {"numbers never", [](XTextStream& t) { t.SetEscaping(true); t << true << -1; }, "true-1"},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(Render(c.write), c.pszExpected) << c.pszName;
}

TEST(XTextStreamTest, TextIsWrittenInPlaceWithoutEmptyPieces)
{
    CaptureStream capture;
    XTextStream text(&capture);
    // Escaping is switched on because replacing characters is what could split a text into several
    // writes.
    text.SetEscaping(true);
    text << "" << "plain";
    // An empty text is a write of nothing; a text without special characters
    // goes out as one write.
    ASSERT_EQ(capture.Writes().size(), 2u);
    EXPECT_EQ(capture.Writes()[0], "");
    EXPECT_EQ(capture.Writes()[1], "plain");
}

TEST(XTextStreamTest, PrintfOfAnyLengthIsWrittenWhole)
{
    // With its terminator, a text of 511 characters takes 512 bytes and one of 512 takes 513, so
    // the loop covers both sides of that size, as well as empty and much longer output.
    for (size_t nLength : {0u, 511u, 512u, 600u, 5000u})
    {
        const std::string expected(nLength, 'x');
        EXPECT_EQ(Render([&](XTextStream& t) { t.Printf("%s", expected.c_str()); }), expected) << nLength;
    }
}

TEST(XTextStreamTest, PaddingAndIndentAreBounded)
{
    EXPECT_EQ(Render([](XTextStream& t) { t.PadSpaces(150); }), std::string(150, ' '));
    // The item carries 40, yet only 32 blanks follow its text. PadSpaces has no such limit at 150,
    // as the line above shows.
    XTextStream::IndentItem item = {40, "ab", 2};
    EXPECT_EQ(Render([&](XTextStream& t) { t.Indent(item); }), "ab" + std::string(32, ' '));
}

TEST(XTextStreamTest, OverlongRealIsCutAndReported)
{
    AssertCatcher catcher;
    // 1e40 has 41 digits before the point, so with the point and 30 decimals the full text would
    // be 72 characters. The first 63 are written and the cut is reported.
    const std::string text = Render([](XTextStream& t) { t.SetPrecision(30); t << 1e40; });
    EXPECT_EQ(text.size(), 63u);
    EXPECT_TRUE(catcher.Saw("n != -1"));
}

/*
 * Pins down the results of the wrappers for C string, memory, formatting, number and time
 * functions, above all where they are stricter than the standard asks. Some comparisons return
 * exactly -1, 0 or 1, and formatting that does not fit returns -1. Null pointers are reported
 * through an assertion, which AssertCatcher records, and give a harmless result.
 */
#include "xbase/StandardWrappers.h"
#include "xbase/XTempString.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "support/AssertCatcher.h"

TEST(XTempString, FitsUpToNMinusOneCharactersThenCutsAndReports)
{
    AssertCatcher catcher;
    XTempString<16> fits("%s", "123456789012345");
    EXPECT_STREQ(fits, "123456789012345");
    EXPECT_EQ(catcher.Count(), 0u);

    // Twenty characters go into a buffer of 16: the first 15 stay, and the last place is the
    // terminator's.
    XTempString<16> cut("%s", "12345678901234567890");
    EXPECT_STREQ(cut, "123456789012345");
    EXPECT_TRUE(catcher.Saw("n != -1"));

    // Still usable after the cut.
    cut.Format("%d-%d", 4, 2);
    EXPECT_STREQ(cut, "4-2");
    XTempString<8> empty;
    EXPECT_STREQ(empty, "");
}

TEST(StandardWrappers, StrcmpSignAndUnsignedBytes)
{
    struct Case { const char* a; const char* b; int expected; };
    // Bytes compare as unsigned: 0x80 is 128 and sorts after 'z', which is 122. As a signed char
    // it would be -128 and sort first.
    const Case cases[] = {
        {"abc", "abd", -1}, {"b", "a", 1}, {"abc", "abc", 0}, {"ab", "abc", -1},
        {"\x80", "z", 1}, {"", "", 0}, {"zzzz", "\xE9", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QorStrcmp(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(StandardWrappers, MemcmpWordsThenBytes)
{
    // Seven bytes do not fill whole words, so index 5 tests the tail and index 1 the word part.
    const unsigned char a[7] = {1, 2, 3, 4, 5, 6, 7};
    unsigned char b[7] = {1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(QorMemcmp(a, b, 7), 0);
    b[5] = 9;
    // 6 against 9 gives -1 and not -3: the result is a sign, not a difference.
    EXPECT_EQ(QorMemcmp(a, b, 7), -1);
    b[5] = 0;
    EXPECT_EQ(QorMemcmp(a, b, 7), 1);
    b[5] = 6;
    b[1] = 0x80; // difference inside the first word, unsigned
    EXPECT_EQ(QorMemcmp(a, b, 7), -1);

    AssertCatcher catcher;
    // With a size of 0 the null pointers are accepted without a report.
    EXPECT_EQ(QorMemcmp(nullptr, nullptr, 0), 0);
    EXPECT_EQ(catcher.Count(), 0u);
}

TEST(StandardWrappers, StrnicmpResultIsLoweredByteDifference)
{
    struct Case { const char* a; const char* b; size_t n; int expected; };
    // The result is the difference of the first unequal lowered bytes: 'l' - 'p' is -4. In "ab"
    // against "abc" the terminator counts as 0, which gives -'c'. A limit beyond the end, such as
    // 100, stops at the terminator.
    const Case cases[] = {
        {"Hello", "HELP", 3, 0},
        {"Hello", "HELP", 4, 'l' - 'p'},
        {"abc", "ABD", 3, 'c' - 'd'},
        {"ab", "abc", 5, -'c'},
        {"same", "SAME", 100, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QorStrnicmp(c.a, c.b, c.n), c.expected) << c.a << " " << c.b << " " << c.n;
    EXPECT_EQ(QorStricmp("MiXeD", "mixed"), 0);
    // Lowered, 97 against 98 is negative; the raw bytes, 97 against 66, would give the opposite
    // sign.
    EXPECT_LT(QorStricmp("a", "B"), 0);
}

TEST(StandardWrappers, SnprintfReturnsMinusOneWhenCut)
{
    char buf[4];
    // Four bytes hold "123" and the terminator. The standard snprintf would return 5, the length
    // needed, where this returns -1.
    EXPECT_EQ(QorSnprintf(buf, sizeof(buf), "%d", 12345), -1);
    EXPECT_STREQ(buf, "123");
    EXPECT_EQ(QorSnprintf(buf, sizeof(buf), "%d", 123), 3);
    EXPECT_STREQ(buf, "123");

    AssertCatcher catcher;
    char one[1] = {'x'};
    EXPECT_EQ(QorSnprintf(one, 0, "%d", 1), -1);
    EXPECT_TRUE(catcher.Saw("iMaxSize > 0"));
    EXPECT_EQ(one[0], 'x'); // nothing written for a size of 0
}

TEST(StandardWrappers, NullPointersAreReportedNotDereferenced)
{
    AssertCatcher catcher;
    char buf[8] = "keep";
    EXPECT_EQ(QorStrlen(nullptr), 0u);
    // A null source leaves the destination as it was and still returns it.
    EXPECT_EQ(QorStrcpy(buf, nullptr), buf);
    EXPECT_STREQ(buf, "keep");
    EXPECT_EQ(QorStrchr(static_cast<const char*>(nullptr), 'a'), nullptr);
    EXPECT_EQ(QorMemcpy(buf, nullptr, 4), buf);
    EXPECT_EQ(QorAtoi(nullptr), 0);
    // Five calls with a null pointer, one report for each.
    EXPECT_EQ(catcher.Count(), 5u);
    EXPECT_TRUE(catcher.Saw("QorStrlen does not handle NULL strings"));
    EXPECT_TRUE(catcher.Saw("QorMemcpy does not handle NULL buffers"));
}

TEST(StandardWrappers, CaseChangesTouchOnlyAsciiLetters)
{
    // Bytes from 0x80 up are left alone, so the two-byte UTF-8 letters are not broken.
    char text[] = "Gr\xC3\xBC\xC3\x9F Gott 123";
    EXPECT_STREQ(QorStrupr(text), "GR\xC3\xBC\xC3\x9F GOTT 123");
    EXPECT_STREQ(QorStrlwr(text), "gr\xC3\xBC\xC3\x9F gott 123");
    // U+00C9 has a lower-case form, but it lies outside ASCII and stays the same in both
    // directions.
    char16_t wide[] = u"Ab\u00C9z";
    QorStrupr(wide);
    EXPECT_EQ(std::u16string(wide), u"AB\u00C9Z");
    QorStrlwr(wide);
    EXPECT_EQ(std::u16string(wide), u"ab\u00C9z");
}

TEST(StandardWrappers, Numbers)
{
    EXPECT_FLOAT_EQ(QorAtof("2.5"), 2.5f);
    EXPECT_EQ(QorAtoi("-17x"), -17);
    EXPECT_EQ(QorAtoi64("-9000000000"), -9000000000LL);
    struct Case { int32_t v; const char* text; };
    // INT_MIN is the edge case: its positive value does not fit 32 bits, so plain negation would
    // overflow.
    const Case cases[] = {{-42, "-42"}, {0, "0"}, {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"}};
    for (const Case& c : cases)
    {
        // Room for the longest result, the 11 characters of "-2147483648", and the terminator.
        char buf[12];
        EXPECT_STREQ(QorItoa(c.v, buf), c.text);
    }
}

TEST(StandardWrappers, StringCopySearchAndTokens)
{
    char buf[32];
    QorStrcpy(buf, "ab");
    QorStrcat(buf, "cd");
    EXPECT_STREQ(buf, "abcd");
    EXPECT_EQ(QorStrlen(buf), 4u);
    EXPECT_STREQ(QorStrstr(buf, "bc"), "bcd");
    EXPECT_STREQ(QorStrRchr("a/b/c", '/'), "/c");
    // Must be a writable array, because the tokeniser overwrites the separators with terminators.
    char list[] = "x,y,,z";
    std::string joined;
    // The following tokens come from std::strtok itself, so the wrapper has to leave its position
    // in the C library's own state. The empty field between the two commas is skipped, not
    // returned.
    for (char* t = QorStrtok(list, ","); t; t = std::strtok(nullptr, ","))
        joined += t;
    EXPECT_EQ(joined, "xyz");
}

TEST(StandardWrappers, TimeConversions)
{
    int64_t t = 86400LL * 365; // 1971-01-01 00:00:00 UTC
    struct tm* pTm = QorGmtime(&t);
    ASSERT_NE(pTm, nullptr);
    // tm_year counts from 1900 and tm_yday from 0, so the first day of 1971 is 71 and 0.
    EXPECT_EQ(pTm->tm_year, 71);
    EXPECT_EQ(pTm->tm_yday, 0);
    EXPECT_STREQ(QorAsctime(pTm), "Fri Jan  1 00:00:00 1971\n");
    EXPECT_NE(QorLocaltime(&t), nullptr);
}

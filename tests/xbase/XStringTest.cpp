/*
 * Tests the string class through its storage as well as its text: block addresses, share counts
 * and capacities show when a block is shared, reused or replaced. Copies share one counted block
 * until a holder changes its text, and empty strings share a static block. Further tests cover
 * positions counted in UTF-8 characters, conversion to and from 16-bit units, the hash and the
 * allocator's module entry. Where an argument or a result breaks a limit, AssertCatcher collects
 * the report so that the test can go on and check what the string holds.
 */
#include "xbase/XString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/AssertCatcher.h"

TEST(XString, EmptyStringsShareTheStaticBlock)
{
    XString fromNull(static_cast<const char*>(nullptr));
    XString fromEmpty("");
    XString byDefault;
    XString emptyWithCount("", 5);
    for (const XString* s : {&fromNull, &fromEmpty, &byDefault, &emptyWithCount})
    {
        EXPECT_TRUE(s->IsSharedEmpty());
        EXPECT_EQ(static_cast<const char*>(*s), static_cast<const char*>(byDefault));
        EXPECT_EQ(s->GetLength(), 0u);
    }
    // A count of zero with a non-empty source does not lead to the static block: the string gets a
    // block of its own, with capacity 1 for the terminator alone.
    XString zeroCount("abc", 0u);
    EXPECT_FALSE(zeroCount.IsSharedEmpty());
    EXPECT_EQ(zeroCount.GetCapacity(), 1u);
    EXPECT_EQ(zeroCount.GetLength(), 0u);

    XString embedded("a\0b", 3u);
    EXPECT_EQ(embedded.GetLength(), 3u);
    EXPECT_EQ(XString("xyz", 1u, 2u), "yz");
}

TEST(XString, EmptyStringsMayBeMadeOnManyThreads)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 20000; ++i)
            {
                XString a, b(a), c("");
                c = b;
            }
        });
    for (auto& t : threads)
        t.join();
    XString after;
    // The threads have copied and dropped empty strings 80,000 times by now. The static block must
    // still report one holder, and a string that starts on it must still accept an append.
    EXPECT_EQ(after.GetShareCount(), 1u);
    after += "still works";
    EXPECT_EQ(after, "still works");
}

TEST(XString, CopyOnWriteLeavesTheOtherHolderUntouched)
{
    XString first("hello");
    XString copy(first);
    EXPECT_EQ(static_cast<const char*>(first), static_cast<const char*>(copy));
    EXPECT_EQ(first.GetShareCount(), 2u);

    copy.SetAt(0, 'j');
    EXPECT_EQ(first, "hello");
    EXPECT_EQ(copy, "jello");
    // The private copy keeps the capacity of the block it left, 6 here, and the block left behind
    // loses one holder.
    EXPECT_EQ(copy.GetCapacity(), first.GetCapacity());
    EXPECT_EQ(first.GetShareCount(), 1u);

    // Every kind of change un-shares.
    struct Change { const char* name; void (*apply)(XString&); const char* expected; };
    const Change changes[] = {
        {"append", [](XString& s) { s += "!"; }, "hello!"},
        {"append char", [](XString& s) { s += '?'; }, "hello?"},
        {"upper", [](XString& s) { s.MakeUpper(); }, "HELLO"},
        {"truncate", [](XString& s) { s.Truncate(2); }, "he"},
        {"replace", [](XString& s) { s.Replace("l", "L"); }, "heLLo"},
        {"assign", [](XString& s) { s.Assign("x", 1); }, "x"},
        {"format", [](XString& s) { s.Format("%d", 7); }, "7"},
    };
    for (const Change& c : changes)
    {
        // A fresh copy for each row shares its block with first, so a change made in place would
        // show up in first.
        XString other(first);
        c.apply(other);
        EXPECT_EQ(other, c.expected) << c.name;
        EXPECT_EQ(first, "hello") << c.name;
    }
}

TEST(XString, CapacityRules)
{
    XString s("abc");
    // Capacity counts the terminator: 3 + 1 = 4 here, and 5 + 1 = 6 after the append, with no
    // spare room added.
    EXPECT_EQ(s.GetCapacity(), 4u);
    s += "de";
    EXPECT_EQ(s, "abcde");
    EXPECT_EQ(s.GetCapacity(), 6u);

    XString big;
    big.Format("%s", "0123456789"); // capacity 11
    const char* block = big;
    big = "x";
    // An unshared block that is big enough is reused: the address and the capacity of 11 stay
    // while the length drops to 1.
    EXPECT_EQ(static_cast<const char*>(big), block);
    EXPECT_EQ(big.GetCapacity(), 11u);
    EXPECT_EQ(big.GetLength(), 1u);
    big += "yz"; // fits the spare room
    EXPECT_EQ(static_cast<const char*>(big), block);
    EXPECT_EQ(big, "xyz");

    XString shared("abcdef");
    XString other(shared);
    other.Truncate(2);
    EXPECT_EQ(other, "ab");
    // Truncating a shared string copies it first, and the copy has the old capacity of 7, not the
    // 3 that "ab" needs.
    EXPECT_EQ(other.GetCapacity(), 7u);
    EXPECT_EQ(shared, "abcdef");
}

TEST(XString, LeftRightAndUtf8Assignments)
{
    XString s("abcdef"), t;
    t.AssignRight(s, 10);
    EXPECT_EQ(t, "abcdef");
    t.AssignRight(s, 2);
    EXPECT_EQ(t, "ef");
    t.AssignLeft(s, 3);
    EXPECT_EQ(t, "abc");
    // Source and target are the same object here, so the characters must survive until they have
    // been copied. The next case repeats this with a second holder, whose text must not change.
    s.AssignRight(s, 2);
    EXPECT_EQ(s, "ef");
    XString shared("qrstuv"), holder(shared);
    shared.AssignLeft(shared, 2);
    EXPECT_EQ(shared, "qr");
    EXPECT_EQ(holder, "qrstuv");

    // The second character takes two bytes, so the text has four bytes and three characters. The
    // literal is split because b would otherwise be read as another digit of the hex escape.
    XString u("a\xC3\xB1"
              "b");
    EXPECT_EQ(u.GetUTF8Length(), 3u);
    XString r;
    r.AssignLeftUTF8(u, 2);
    EXPECT_EQ(r, "a\xC3\xB1");
    EXPECT_EQ(r.GetLength(), 3u);
    r.AssignRightUTF8(u, 1);
    EXPECT_EQ(r, "b");
    r.AssignRightUTF8(u, 2);
    EXPECT_EQ(r, "\xC3\xB1"
                 "b");
    u.AssignRightUTF8(u, 9);
    EXPECT_EQ(u, "a\xC3\xB1"
                 "b");
    u.AssignLeftUTF8(u, 1);
    EXPECT_EQ(u, "a");

    XString v("\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(v.GetUTF8Offset(0), 0u);
    // Takes a character index and returns a byte offset. The first character takes two bytes, so
    // character 1 starts at 2; index 3, the character count itself, is valid and gives the
    // terminator's offset, 5.
    EXPECT_EQ(v.GetUTF8Offset(1), 2u);
    EXPECT_EQ(v.GetUTF8Offset(3), 5u);
    v.TruncateUTF8(2);
    EXPECT_EQ(v, "\xC3\xA9t");
}

TEST(XString, ReplaceFindCompare)
{
    XString s("aXbXc");
    s.Replace("X", "--");
    EXPECT_EQ(s, "a--b--c");
    const char* before = s;
    s.Replace("Q", "z");
    EXPECT_EQ(s, "a--b--c");
    EXPECT_NE(static_cast<const char*>(s), before); // a new block with the same text
    s.Replace("--", "");
    EXPECT_EQ(s, "abc");

    EXPECT_EQ(s.Find('b'), 1);
    EXPECT_EQ(s.Find('z'), -1);
    EXPECT_EQ(s.Find("bc"), 1);
    EXPECT_EQ(s.Find("cd"), -1);

    EXPECT_EQ(XString("abc").Compare("abd"), -1);
    EXPECT_EQ(XString("abc").CompareN("abd", 2), 0);
    // The order is by byte value, not alphabetical: 'B' is 0x42 and 'a' is 0x61. Bytes compare as
    // unsigned, so 0xE9 sorts after 'z' (0x7A) instead of counting as negative.
    EXPECT_TRUE(XString("B") < XString("a"));
    EXPECT_TRUE(XString("z") < XString("\xE9"));
    EXPECT_TRUE(XString("abcd") > XString("abc"));
    EXPECT_TRUE(XString("abc") != "abd");
    EXPECT_TRUE("abc" == XString("abc"));

    XString sum = XString("ab") + "cd" + XString("ef");
    EXPECT_EQ(sum, "abcdef");
    // Only ASCII letters change case; the two bytes of the accented capital stay as they are.
    XString lower("MiXeD \xC3\x89");
    lower.MakeLower();
    EXPECT_EQ(lower, "mixed \xC3\x89");

    AssertCatcher catcher;
    // An empty search text has no usable match, so the call is reported once and leaves the string
    // alone.
    s.Replace("", "x");
    EXPECT_EQ(s, "abc");
    EXPECT_EQ(catcher.Count(), 1u);
}

TEST(XString, FormatBoundaries)
{
    AssertCatcher catcher;
    XString s;
    s.Format("%s", std::string(1023, 'a').c_str());
    EXPECT_EQ(s.GetLength(), 1023u);
    EXPECT_EQ(catcher.Count(), 0u);
    // 1023 characters is the longest result Format keeps; a longer one is cut to that length and
    // reported.
    s.Format("%s", std::string(1500, 'b').c_str());
    EXPECT_EQ(s.GetLength(), 1023u);
    EXPECT_TRUE(catcher.Saw("nLength >= 0"));
    s.Format("%s", "");
    EXPECT_TRUE(s.IsSharedEmpty());

    EXPECT_EQ(XString(int32_t(-42)), "-42");
    EXPECT_EQ(XString(2.5), "2.500000");
    // 301 digits before the point, the point and six decimals make 308.
    EXPECT_EQ(XString(1e300).GetLength(), 308u);
}

TEST(XString, IndexAndCountChecksReport)
{
    struct Case { const char* expression; void (*apply)(XString&); };
    // Each call goes one past its limit for a text of three characters: an index may be at most 2,
    // a count at most 3. The text must come through unchanged.
    const Case cases[] = {
        {"uIndex < GetLength()", [](XString& s) { s.SetAt(3, 'x'); }},
        {"nCharCount <= nLen", [](XString& s) { s.Truncate(4); }},
        {"nCharCount <= realLen", [](XString& s) { s.TruncateUTF8(4); }},
        {"uNumberofChars <= GetUTF8Length()", [](XString& s) { (void)s.GetUTF8Offset(4); }},
    };
    for (const Case& c : cases)
    {
        AssertCatcher catcher;
        XString s("abc");
        c.apply(s);
        EXPECT_TRUE(catcher.Saw(c.expression)) << c.expression;
        EXPECT_EQ(s, "abc") << c.expression;
    }
}

TEST(XString, ShareCountNeverWraps)
{
    AssertCatcher catcher;
    XString original("shared text");
    std::vector<XString> holders;
    // Reserving up front keeps the vector from relocating its strings, so each push_back makes one
    // copy and nothing else touches the count.
    holders.reserve(70000);
    for (int i = 0; i < 70000; ++i)
        holders.push_back(original);
    // The count starts at 1 for original and reaches 0xFFFF after 65,534 copies; the remaining
    // 4,466 copies do not share the block. Clearing the vector must therefore bring the count back
    // to exactly 1.
    EXPECT_EQ(original.GetShareCount(), 0xFFFFu);
    EXPECT_TRUE(catcher.Saw("nRefs != 0xffff"));
    // Holders past the limit got private copies of the same text.
    EXPECT_EQ(holders.back(), "shared text");
    EXPECT_NE(static_cast<const char*>(holders.back()), static_cast<const char*>(original));
    holders.clear();
    EXPECT_EQ(original.GetShareCount(), 1u);
    EXPECT_EQ(original, "shared text");
}

TEST(XString, WideConversions)
{
    // One unit for each encoded length: 1 + 2 + 3 = 6 bytes.
    const char16_t units[] = {0x41, 0xE9, 0x20AC, 0};
    XString s;
    s.AssignWide(units);
    EXPECT_EQ(s, "A\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(s.GetLength(), 6u);
    s.AssignWide(nullptr);
    EXPECT_TRUE(s.IsSharedEmpty());

    char16_t wide[64];
    XString("A\xC3\xA9").GetWide(wide);
    EXPECT_EQ(std::u16string(wide), u"A\u00E9");
    // The output stops at 63 units and a terminator, which fills the 64-unit buffer exactly.
    XString(std::string(100, 'x').c_str()).GetWide(wide);
    EXPECT_EQ(std::u16string(wide).size(), 63u);
    EXPECT_EQ(QorUTF8ToWideBuffer(XString("\xE2\x82\xAC!"), wide), wide);
    EXPECT_EQ(std::u16string(wide), u"\u20AC!");

    // With a null destination the function allocates the result, and the caller releases it with
    // std::free.
    char16_t* p = QorUTF8ToWide("\xC3\xA9", nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], 0xE9);
    EXPECT_EQ(p[1], 0);
    std::free(p);
}

TEST(XString, Utf8DecodeOfInvalidAndTruncatedInput)
{
    struct Case { const char* text; char16_t value; uint32_t bytes; };
    // Input that yields no 16-bit value decodes to one blank (0x20), and the byte count tells the
    // caller how far to advance. A whole four-byte sequence or a run of two stray continuation
    // bytes gives one blank, not one per byte.
    const Case cases[] = {
        {"\xF0\x9F\x98\x80"
         "A",
         0x20, 4},
        {"\x80\x80x", 0x20, 2},
        {"\xC3", 0x20, 1},             // lead byte right before the terminator
        {"\xE2\x82", 0x20, 2},         // three-byte lead cut short
        {"\xC3\xA9", 0xE9, 2},
        {"\xE2\x82\xAC", 0x20AC, 3},
        {"A", 0x41, 1},
    };
    for (const Case& c : cases)
    {
        uint32_t n = 99;
        EXPECT_EQ(QorUTF8Decode(c.text, &n), c.value) << c.text;
        EXPECT_EQ(n, c.bytes) << c.text;
    }
    // A text that ends inside a sequence stops at its terminator; the
    // allocated buffer is exactly big enough.
    for (const char* text : {"\xC3", "ab\xE2\x82", "\xF0\x9F", "x\xC3"})
    {
        char16_t* p = QorUTF8ToWide(text, nullptr);
        ASSERT_NE(p, nullptr);
        std::free(p);
    }
    char16_t out[8];
    QorUTF8ToWide("\xF0\x9F\x98\x80"
                  "A",
                  out);
    EXPECT_EQ(std::u16string(out), u" A");
}

TEST(XString, Utf8RoundTripOverEvery16BitValue)
{
    // The counter is wider than 16 bits because a 16-bit one would wrap at 0xFFFF and never end
    // the loop. Zero is left out since it is the terminator.
    for (uint32_t c = 1; c <= 0xFFFF; ++c)
    {
        char buf[4];
        uint32_t nEncoded = 0;
        QorUTF8Encode(static_cast<char16_t>(c), buf, &nEncoded);
        ASSERT_EQ(nEncoded, c <= 0x7F ? 1u : c <= 0x7FF ? 2u : 3u);
        ASSERT_EQ(buf[nEncoded], 0);
        uint32_t nDecoded = 0;
        ASSERT_EQ(QorUTF8Decode(buf, &nDecoded), c) << c;
        ASSERT_EQ(nDecoded, nEncoded);

        // The z after the tested value shows that decoding used exactly the bytes that encoding
        // wrote; one too few or too many would displace it.
        const char16_t units[] = {static_cast<char16_t>(c), u'z', 0};
        XString s;
        s.AssignWide(units);
        char16_t wide[64];
        s.GetWide(wide);
        ASSERT_EQ(wide[0], c);
        ASSERT_EQ(wide[1], u'z');
        ASSERT_EQ(wide[2], 0);
    }
}

TEST(XString, Hash)
{
    EXPECT_EQ(QorStringHash(""), 5381u);
    // Each step multiplies by 33 and then XORs the byte: 5381 * 33 = 177573, and 177573 ^ 0x61 =
    // 177604. The 0xFF case below needs the byte taken as unsigned, since sign extension would
    // flip the upper bits as well.
    EXPECT_EQ(QorStringHash("a"), 177604u);
    EXPECT_NE(QorStringHash("Name"), QorStringHash("name"));
    EXPECT_EQ(QorStringHash("\xFF"), (5381u * 33u) ^ 0xFFu);
}

#include "xbase/XUnit.h"

TEST(XString, AllocatorModuleIsRegisteredInTheBaseUnit)
{
    XUnitModule* pModule = g_XBaseUnit.m_pModules;
    while (pModule && std::string(pModule->pszName) != "XStringAlloc")
        pModule = pModule->m_pNext;
    // The walk ends on null if the name is not in the list, so the test must stop here before the
    // pointer is used.
    ASSERT_NE(pModule, nullptr);
    EXPECT_STREQ(pModule->pszName, "XStringAlloc");
    EXPECT_EQ(pModule->nPriority, 120);
    ASSERT_NE(pModule->pfnStart, nullptr);
    EXPECT_EQ(pModule->pfnStart(), 0);
    EXPECT_EQ(pModule->pfnStop(), 0);
}

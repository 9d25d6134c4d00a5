/*
 * Checks Script::Token: its hash, its shared text, its conversions to numbers, booleans and GUIDs,
 * formatted output and allocation from an arena. Most conversion cases are tables whose rows go
 * through Make and then one ToNumber overload. The output variable is filled beforehand, so each
 * row also shows that a failure leaves it alone. Cases that expect messages use the fixture, which
 * starts with an empty spool.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ScriptTestSupport.h"
#include "script/ScriptToken.h"

namespace
{
// The reference: h = h * 33 ^ c over the lower-cased, sign-extended bytes.
uint32_t Reference(const char* psz)
{
    uint32_t h = 5381;
    for (; *psz; ++psz)
    {
        // Whether plain char is signed depends on the platform. The cast settles it: byte 0xE9
        // becomes -23 and enters the hash as 0xFFFFFFE9.
        int32_t c = static_cast<signed char>(*psz);
        if (c >= 'A' && c <= 'Z')
            c += 32;
        // The multiplication comes before the xor. For "a": 5381 * 33 = 0x2B5A5, and xor 0x61
        // gives 0x2B5C4, the value expected below.
        h = h * 33 ^ static_cast<uint32_t>(c);
    }
    return h;
}

// Takes the kind as a plain number because the tables do. They use 4 and 5 for whole numbers, 6
// for fractions, 2 for words such as true and false, and 3 for quoted text such as GUIDs.
Script::Token Make(int32_t nKind, const char* psz)
{
    Script::Token t;
    t.AssignText(psz, nKind);
    return t;
}

using ScriptTokenFixture = ScriptTest::Fixture;

TEST(ScriptToken, CalcHashIsCaseInsensitiveAndStable)
{
    EXPECT_EQ(Script::Token::CalcHash(""), 5381u);
    // A null text hashes like an empty one, to the start value.
    EXPECT_EQ(Script::Token::CalcHash(nullptr), 5381u);
    EXPECT_EQ(Script::Token::CalcHash("a"), 0x0002B5C4u);
    EXPECT_EQ(Script::Token::CalcHash("A"), 0x0002B5C4u);
    struct Case
    {
        const char* a;
        const char* b;
    } same[] = {{"UserScheme", "userscheme"}, {"OnEnterTurn", "ONENTERTURN"}, {"x_1[2]", "X_1[2]"}};
    for (const Case& c : same)
    {
        EXPECT_EQ(Script::Token::CalcHash(c.a), Script::Token::CalcHash(c.b)) << c.a;
        EXPECT_EQ(Script::Token::CalcHash(c.a), Reference(c.a)) << c.a;
    }
    // Bytes above 0x7F enter sign-extended; "É" is not folded.
    EXPECT_EQ(Script::Token::CalcHash("\xE9"), (5381u * 33u) ^ 0xFFFFFFE9u);
    EXPECT_EQ(Script::Token::CalcHash("\xC3\x89"), ((5381u * 33u) ^ 0xFFFFFFC3u) * 33u ^ 0xFFFFFF89u);
    // These are the UTF-8 bytes of one letter in upper and lower case. Only A to Z are folded, so
    // names that differ in such a letter are different names.
    EXPECT_NE(Script::Token::CalcHash("\xC3\x89"), Script::Token::CalcHash("\xC3\xA9"));
    const char aNoTerminator[] = {'G', 'r', 'u', 'b'};
    // The overload with a length must stop after four bytes, as no terminator follows them.
    EXPECT_EQ(Script::Token::CalcHash(4, aNoTerminator), Script::Token::CalcHash("grub"));
}

TEST(ScriptToken, CopiesShareAndEmptyTokensAreOne)
{
    Script::Token empty, alsoEmpty;
    // Compares the pointers, not the characters: empty tokens share a single text.
    EXPECT_EQ(empty.GetText(), alsoEmpty.GetText());
    EXPECT_EQ(empty.GetKind(), Script::kToken_End);
    Script::Token t = Make(Script::kToken_Identifier, "Volume");
    Script::Token copy = t;
    EXPECT_EQ(copy.GetText(), t.GetText());
    // The copy still shares the old text, so giving t a new one must not write into it.
    t.AssignText("", Script::kToken_String);
    EXPECT_EQ(t.GetText(), empty.GetText());
    EXPECT_STREQ(copy.GetText(), "Volume");
    EXPECT_EQ(copy.GetLength(), 6u);
    EXPECT_EQ(copy.GetHash(), Script::Token::CalcHash("volume"));

    // Equality ignores case; the order is by hash, then by text.
    EXPECT_TRUE(copy == Make(Script::kToken_String, "VOLUME"));
    // The kind plays no part in equality: copy is an identifier, while the token compared just
    // above is a string.
    EXPECT_TRUE(copy == "vOlUmE");
    EXPECT_FALSE(copy == Make(Script::kToken_String, "Volumes"));
    // Their hashes are 0x2B5C4 and 0x2B5C7, so the hash alone decides the order here.
    Script::Token a = Make(3, "a"), b = Make(3, "b");
    EXPECT_EQ(a < b, Script::Token::CalcHash("a") < Script::Token::CalcHash("b"));
}

TEST_F(ScriptTokenFixture, UnsignedConversions)
{
    // The prefix selects the base: 0x means hexadecimal and a leading 0 octal, so "010" is 8.
    // Values beyond 32 bits are refused and not wrapped, and neither does "-5" become 4294967291.
    // Kinds other than 4 and 5 fail even when the text is a number, as with "7" of kind 3.
    struct Case
    {
        int32_t nKind;
        const char* pszText;
        bool bOk;
        uint32_t nValue;
    } cases[] = {
        {5, "0", true, 0},
        {5, "4294967295", true, 0xFFFFFFFFu},
        {5, "0xFFFFFFFF", true, 0xFFFFFFFFu},
        {5, "0xffffffff", true, 0xFFFFFFFFu},
        {5, "4294967296", false, 0},
        {5, "0x100000000", false, 0},
        {5, "0x10", true, 16},
        {5, "010", true, 8}, // only PrintF makes such a token: octal
        {4, "+5", true, 5},
        {4, "-5", false, 0},
        {6, "1.5", false, 0},
        {3, "7", false, 0},
        {2, "x", false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszText);
        uint32_t n = 12345;
        HRESULT hr = Make(c.nKind, c.pszText).ToNumber(&n);
        EXPECT_EQ(XSUCCEEDED(hr), c.bOk);
        EXPECT_EQ(n, c.bOk ? c.nValue : 12345u);
    }
    // One message for each of the six failing rows, in table order; rows that convert add nothing.
    EXPECT_EQ(ScriptTest::Reports(), "Script::Token::ToNumber : *** FAILURE ***\n\t...Invalid unsigned value in token '4294967296'\n"
                                     "Script::Token::ToNumber : *** FAILURE ***\n\t...Invalid unsigned value in token '0x100000000'\n"
                                     "Script::Token::ToNumber : *** FAILURE ***\n\t...Invalid unsigned value in token '-5'\n"
                                     "Script::Token::ToNumber : *** FAILURE ***\n\t...Invalid unsigned value in token '1.5'\n"
                                     "Script::Token::ToNumber : *** FAILURE ***\n\t...Invalid unsigned value in token '7'\n"
                                     "Script::Token::ToNumber : *** FAILURE ***\n\t...Invalid unsigned value in token 'x'\n");
}

TEST_F(ScriptTokenFixture, NarrowAndSignedConversions)
{
    uint16_t u16 = 7;
    // Cut to 16 bits, 70000 would become 4464. The range check refuses it instead and leaves the 7
    // in place.
    EXPECT_EQ(Make(5, "70000").ToNumber(&u16), E_FAIL);
    EXPECT_EQ(u16, 7);
    EXPECT_EQ(Make(5, "65535").ToNumber(&u16), S_OK);
    EXPECT_EQ(u16, 65535);
    uint8_t u8 = 7;
    EXPECT_EQ(Make(5, "255").ToNumber(&u8), S_OK);
    EXPECT_EQ(u8, 255);
    EXPECT_EQ(Make(5, "256").ToNumber(&u8), E_FAIL);
    EXPECT_EQ(u8, 255);

    // The two ends of the 32-bit range are themselves refused, so the accepted values run from
    // -2147483647 to 2147483646. Unlike the unsigned conversion this one reads decimal only: "010"
    // is 10, and "0x10" is 0 because reading stops at the x.
    struct Case
    {
        int32_t nKind;
        const char* pszText;
        bool bOk;
        int32_t nValue;
    } cases[] = {
        {5, "2147483646", true, 2147483646}, {5, "2147483647", false, 0},  {4, "-2147483647", true, -2147483647},
        {4, "-2147483648", false, 0},        {4, "+5", true, 5},           {5, "010", true, 10},
        {5, "0x10", true, 0},                {6, "1.5", false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszText);
        int32_t n = 99;
        EXPECT_EQ(XSUCCEEDED(Make(c.nKind, c.pszText).ToNumber(&n)), c.bOk);
        EXPECT_EQ(n, c.bOk ? c.nValue : 99);
    }
    int16_t s16 = 1;
    // Narrower types do accept their own limits, since -32768 lies well inside the 32-bit range
    // checked first.
    EXPECT_EQ(Make(4, "-32768").ToNumber(&s16), S_OK);
    EXPECT_EQ(s16, -32768);
    EXPECT_EQ(Make(5, "32768").ToNumber(&s16), E_FAIL);
    int8_t s8 = 1;
    EXPECT_EQ(Make(4, "-129").ToNumber(&s8), E_FAIL);
    EXPECT_EQ(Make(5, "127").ToNumber(&s8), S_OK);
    EXPECT_EQ(s8, 127);

    // A narrower conversion failing in its 32-bit stage reports that stage
    // only.
    ScriptTest::ClearReports();
    EXPECT_EQ(Make(6, "1.0").ToNumber(&s8), E_FAIL);
    EXPECT_EQ(ScriptTest::Reports(), "Script::Token::ToNumber : *** FAILURE ***\n\t...Invalid signed value in token '1.0'\n");
}

TEST_F(ScriptTokenFixture, FloatConversionsReadTheLeadingDecimalNumber)
{
    // Reading stops at the first character that is not part of a decimal number, so "2.5abc" gives
    // 2.5, while "0x10", "inf" and "nan" succeed with 0. "1e39" fits a double but not a float and
    // fails like "1e400", whereas "1e-400" is too small and becomes 0.
    struct Case
    {
        int32_t nKind;
        const char* pszText;
        bool bOk;
        float fValue;
    } cases[] = {
        {6, "0.5", true, 0.5f},   {4, "-2", true, -2.0f},      {5, "3", true, 3.0f},       {6, "1e5", true, 100000.0f},
        {5, "0x10", true, 0.0f},  {6, "2.5abc", true, 2.5f},   {6, "1e400", false, 0.0f},  {6, "1e39", false, 0.0f},
        {6, "1e-400", true, 0.0f}, {3, "3", false, 0.0f},      {6, "inf", true, 0.0f},     {6, "nan", true, 0.0f},
        {6, "0x1p3", true, 0.0f}, {6, "-0.25", true, -0.25f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszText);
        float f = 42.0f;
        EXPECT_EQ(XSUCCEEDED(Make(c.nKind, c.pszText).ToNumber(&f)), c.bOk);
        // Exact comparison works because the expected values are exact in binary. A stored NaN
        // would fail here, as it never equals anything.
        EXPECT_EQ(f, c.bOk ? c.fValue : 42.0f);
    }
}

TEST_F(ScriptTokenFixture, BooleansAndGuids)
{
    bool b = false;
    EXPECT_EQ(Make(2, "TRUE").ToBool(&b), S_OK);
    EXPECT_TRUE(b);
    EXPECT_EQ(Make(2, "False").ToBool(&b), S_OK);
    EXPECT_FALSE(b);
    // A number does not stand for a boolean.
    EXPECT_EQ(Make(5, "1").ToBool(&b), E_FAIL);

    GUID g = {};
    // The accepted form has 37 characters: groups of 8, 4, 4 and 16 digits in braces, with no dash
    // inside the last group.
    EXPECT_EQ(Make(3, "{01234567-89AB-CDEF-0123456789abcdef}").ToGuid(&g), S_OK);
    EXPECT_EQ(g.Data1, 0x01234567u);
    EXPECT_EQ(g.Data2, 0x89ABu);
    EXPECT_EQ(g.Data3, 0xCDEFu);
    // The last 16 digits fill Data4 byte by byte in written order, whatever the machine's byte
    // order.
    const uint8_t aTail[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    EXPECT_EQ(std::memcmp(g.Data4, aTail, 8), 0);
    // The later rows hold a digit that is not hexadecimal, a missing opening brace made up for by
    // a trailing x, and a dash moved by one place. These three keep the length of 37, so the
    // length alone can't reject them.
    const char* bad[] = {
        "{01234567-89AB-CDEF-0123-456789abcdef}", // the 38-character form
        "{FFFFFFFF-89AB-CDEF-0123456789abcdef}",  // data1 of all ones
        "{01234567-89AB-CDEF-0123456789abcdeg}",  "01234567-89AB-CDEF-0123456789abcdef}x",
        "{0123456-789AB-CDEF-0123456789abcdef}",  "",
    };
    for (const char* psz : bad)
        EXPECT_EQ(Make(3, psz).ToGuid(&g), E_FAIL) << psz;
    ScriptTest::ClearReports();
    Make(3, "x").ToGuid(&g);
    EXPECT_EQ(ScriptTest::Reports(), "Script::Token::ToGuid: *** FAILURE ***\n\t...Invalid GUID value in token 'x'\n");
}

TEST_F(ScriptTokenFixture, PrintFFormatsInTheCLocaleAndRefusesOverflow)
{
    Script::Token t;
    EXPECT_EQ(Script::Token::PrintF(t, Script::kToken_Float, "%f", 0.5), S_OK);
    EXPECT_STREQ(t.GetText(), "0.500000");
    EXPECT_EQ(t.GetKind(), Script::kToken_Float);
    // 2047 characters are the most that fit; one more fails.
    std::string big(2047, 'x');
    EXPECT_EQ(Script::Token::PrintF(t, 3, "%s", big.c_str()), S_OK);
    EXPECT_EQ(t.GetLength(), 2047u);
    big += 'x';
    EXPECT_EQ(Script::Token::PrintF(t, 3, "%s", big.c_str()), E_FAIL);
    // The earlier text is gone as well: an overflow leaves an empty token and not a shortened one.
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_EQ(ScriptTest::Reports(), "Script::Token::PrintF : *** FAILURE ***\n\t...token buffer overflow\n");

    XString str = "old";
    EXPECT_EQ(Script::AssignText(Make(3, "abc"), str), S_OK);
    EXPECT_STREQ(static_cast<const char*>(str), "abc");
}
} // namespace

// Tokens carved from an arena read exactly as plain ones, spill over many
// blocks, and stay whole after the arena is gone and in any release order
// (the sanitizer build checks the blocks are freed only once, at the end).
TEST(TokenArenaTest, TokensMatchPlainOnesAndOutliveTheArena)
{
    using Script::Token;
    // Declared outside the block, so that these tokens live on after the arena is destroyed.
    std::vector<Token> kept;
    {
        Script::TokenArena arena;
        for (uint32_t i = 0; i < 3000; ++i)
        {
            const std::string text = "Name" + std::to_string(i);
            const auto n = static_cast<uint32_t>(text.size());
            // The same text is assigned with and without the arena, so that length, hash and
            // equality can be compared.
            Token token, plain;
            ASSERT_EQ(token.Assign(Script::kToken_Identifier, text.data(), n, arena), S_OK);
            ASSERT_EQ(plain.Assign(Script::kToken_Identifier, text.data(), n), S_OK);
            EXPECT_STREQ(token.GetText(), text.c_str());
            EXPECT_EQ(token.GetLength(), n);
            EXPECT_EQ(token.GetKind(), Script::kToken_Identifier);
            EXPECT_EQ(token.GetHash(), plain.GetHash());
            EXPECT_TRUE(token == plain);
            if (i % 7 == 0)
                kept.push_back(token);
        }
        // One character more than the arena's text limit, which must still give a whole token.
        const std::string longText(Script::TokenArena::kMaxText + 1, 'x');
        Token big;
        ASSERT_EQ(big.Assign(Script::kToken_String, longText.data(), static_cast<uint32_t>(longText.size()), arena), S_OK);
        EXPECT_EQ(big.GetLength(), longText.size());
        kept.push_back(big);
        Token empty;
        EXPECT_EQ(empty.Assign(Script::kToken_String, "", 0, arena), S_OK);
        EXPECT_TRUE(empty.IsEmpty());
    }
    // The last element is the long token and is left out. The others were kept at every seventh
    // name, so kept[2] is "Name14".
    for (size_t i = 0; i + 1 < kept.size(); ++i)
        EXPECT_EQ(std::string(kept[i].GetText()), "Name" + std::to_string(i * 7));
    // Every other one first, then the rest.
    for (size_t i = 0; i < kept.size(); i += 2)
        kept[i].Clear();
    kept.clear();
}

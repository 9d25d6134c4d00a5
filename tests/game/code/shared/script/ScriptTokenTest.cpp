#include <gtest/gtest.h>

#include <cstring>

#include "script/ScriptToken.h"

namespace
{
// The reference: h = h * 33 ^ c over the lower-cased, sign-extended bytes.
uint32_t Reference(const char* psz)
{
    uint32_t h = 5381;
    for (; *psz; ++psz)
    {
        int32_t c = static_cast<signed char>(*psz);
        if (c >= 'A' && c <= 'Z')
            c += 32;
        h = h * 33 ^ static_cast<uint32_t>(c);
    }
    return h;
}

TEST(ScriptToken, CalcHashIsCaseInsensitiveAndStable)
{
    EXPECT_EQ(Script::Token::CalcHash(""), 5381u);
    EXPECT_EQ(Script::Token::CalcHash(nullptr), 5381u);
    EXPECT_EQ(Script::Token::CalcHash("a"), (5381u * 33u) ^ 'a');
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
    EXPECT_EQ(Script::Token::CalcHash("\xC3\x89"), ((5381u * 33u) ^ 0xFFFFFFC3u) * 33u ^ 0xFFFFFF89u);
    EXPECT_NE(Script::Token::CalcHash("\xC3\x89"), Script::Token::CalcHash("\xC3\xA9"));
    const char aNoTerminator[] = {'G', 'r', 'u', 'b'};
    EXPECT_EQ(Script::Token::CalcHash(4, aNoTerminator), Script::Token::CalcHash("grub"));
}
} // namespace

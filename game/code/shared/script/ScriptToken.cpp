#include "script/ScriptToken.h"

namespace
{
uint32_t Step(uint32_t h, char c)
{
    int32_t v = static_cast<int8_t>(c);
    if (v >= 'A' && v <= 'Z')
        v += 'a' - 'A';
    return (h * 33u) ^ static_cast<uint32_t>(v);
}
} // namespace

namespace Script
{
uint32_t Token::CalcHash(const char* pszText)
{
    uint32_t h = 5381;
    for (const char* p = pszText; p && *p; ++p)
        h = Step(h, *p);
    return h;
}

uint32_t Token::CalcHash(uint32_t nLength, const char* pText)
{
    uint32_t h = 5381;
    for (uint32_t i = 0; pText && i < nLength; ++i)
        h = Step(h, pText[i]);
    return h;
}
} // namespace Script

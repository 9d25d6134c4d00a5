#include "script/ScriptLexer.h"

#include <bit>
#include <cstring>
#include <string>

#include "script/ScriptReport.h"

namespace
{
constexpr int kStates = 20;

struct StateTable
{
    int32_t aAccept[kStates];
    uint8_t aNext[kStates][256];

    constexpr void Set(int nFrom, unsigned char c, int nTo) { aNext[nFrom][c] = static_cast<uint8_t>(nTo); }
    template <class F> constexpr void SetIf(int nFrom, int nTo, F pred)
    {
        for (int c = 0; c < 256; ++c)
            if (pred(static_cast<unsigned char>(c)))
                aNext[nFrom][c] = static_cast<uint8_t>(nTo);
    }

    constexpr StateTable() : aAccept{0, 1, 7, 1, 2, 0, 3, 5, 0, 5, 5, 7, 4, 0, 6, 7, 7, 7, 7, 7}, aNext{}
    {
        auto letter = [](unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
        auto digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
        auto hex = [&](unsigned char c) { return digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); };
        auto space = [](unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); };
        // State 0: the start of a token. Printable characters without a
        // state of their own are one-character punctuation (state 15).
        SetIf(0, 15, [](unsigned char c) { return c >= 0x21 && c <= 0x7E; });
        SetIf(0, 1, space);
        Set(0, '/', 2);
        SetIf(0, 4, letter);
        Set(0, '_', 4);
        Set(0, '[', 4);
        Set(0, '"', 5);
        Set(0, '0', 7);
        SetIf(0, 10, [](unsigned char c) { return c >= '1' && c <= '9'; });
        Set(0, '+', 11);
        Set(0, '-', 11);
        Set(0, ':', 16);
        Set(0, '=', 17);
        Set(0, '>', 18);
        Set(0, '<', 19);
        SetIf(1, 1, space);
        Set(2, '/', 3);
        SetIf(3, 3, [](unsigned char c) { return c != 0 && c != '\n'; });
        SetIf(4, 4, [&](unsigned char c) { return letter(c) || digit(c) || c == '_' || c == ']'; });
        SetIf(5, 5, [](unsigned char c) { return c != 0 && c != '"'; });
        Set(5, '"', 6);
        Set(6, '"', 5);
        Set(7, 'x', 8);
        Set(7, 'X', 8);
        Set(7, '.', 13);
        SetIf(8, 9, hex);
        SetIf(9, 9, hex);
        SetIf(10, 10, digit);
        Set(10, '.', 13);
        SetIf(11, 12, digit);
        SetIf(12, 12, digit);
        Set(12, '.', 13);
        SetIf(13, 14, digit);
        SetIf(14, 14, digit);
        Set(16, '=', 15);
        Set(17, '=', 15);
        Set(18, '=', 15);
        Set(19, '=', 15);
        Set(19, '>', 15);
    }
};

// Built by the compiler: the lexer reads it for every token, and a
// function-local table would cost a guard check each time.
constexpr StateTable g_Table;

// The inline scan's classes agree with the table.
constexpr bool ClassesAgree(const StateTable& t)
{
    namespace C = Script::LexerChars;
    for (int c = 0; c < 256; ++c)
    {
        const uint8_t nClass = C::kClasses[static_cast<unsigned char>(c)];
        const int nFirst = t.aNext[0][c];
        if (((nClass & C::kBlank) != 0) != (nFirst == 1) || ((nClass & C::kLineFeed) != 0) != (c == '\n') ||
            ((nClass & C::kLone) != 0) != (nFirst == 15 || c == '=') || ((nClass & C::kNameStart) != 0) != (nFirst == 4) ||
            ((nClass & C::kName) != 0) != (t.aNext[4][c] == 4))
            return false;
    }
    // "=" is a token on its own unless another follows.
    return t.aNext[17][static_cast<unsigned char>('=')] == 15 && t.aAccept[17] == Script::kToken_Punctuation &&
           t.aAccept[15] == Script::kToken_Punctuation;
}
static_assert(ClassesAgree(g_Table), "the inline scan reads characters as the table does");

const StateTable& Table() { return g_Table; }

// The state of characters that are a token on their own (";", "{", "}",
// ...): no state follows it, so the lexer takes such a token at once.
constexpr int kLoneState = 15;
constexpr bool NothingFollows(const StateTable& t, int nState)
{
    for (int c = 0; c < 256; ++c)
        if (t.aNext[nState][c] != 0)
            return false;
    return true;
}
static_assert(NothingFollows(g_Table, kLoneState), "a lone character is a whole token");
// The state of names, which leads to no other state.
constexpr int kNameState = 4;
constexpr bool LeadsOnlyToItself(const StateTable& t, int nState)
{
    for (int c = 0; c < 256; ++c)
        if (t.aNext[nState][c] != 0 && t.aNext[nState][c] != nState)
            return false;
    return t.aAccept[nState] == Script::kToken_Identifier;
}
static_assert(LeadsOnlyToItself(g_Table, kNameState), "a name ends where its characters end");

// Skips white space from p, counting line feeds. Indentation is runs of
// spaces: past the first space of a run, eight bytes are looked at a time.
inline const char* SkipSpace(const char* p, const char* const pEnd, int32_t& nLine)
{
    constexpr uint64_t kSpaces = 0x2020202020202020ull;
    while (p < pEnd)
    {
        const char c = *p;
        if (c == ' ')
        {
            ++p;
            if constexpr (std::endian::native == std::endian::little)
            {
                while (pEnd - p >= 8)
                {
                    uint64_t w;
                    std::memcpy(&w, p, 8);
                    const uint64_t x = w ^ kSpaces;
                    if (x != 0)
                    {
                        // The first byte that is not a space (the lowest one).
                        p += __builtin_ctzll(x) / 8;
                        break;
                    }
                    p += 8;
                }
            }
            continue;
        }
        if (c == '\n')
            ++nLine;
        else if (c < 9 || c > 13)
            return p;
        ++p;
    }
    return p;
}
} // namespace

namespace Script
{
Lexer::Lexer() = default;
Lexer::~Lexer() = default;

HRESULT Lexer::Init(const char* pszFileName, const char* pHead, const char* pTail)
{
    m_FileName.AssignText(pszFileName, kToken_String);
    m_pHead = pHead;
    m_pTail = pTail;
    // A NUL byte ends the text like its tail.
    if (pHead && pTail > pHead)
        if (const void* pNul = std::memchr(pHead, 0, static_cast<size_t>(pTail - pHead)))
            m_pTail = static_cast<const char*>(pNul);
    m_nTokenLine = 1;
    m_nLine = 1;
    return Next();
}

// Decimal numbers and strings read as the table reads them; what they may
// end in that makes no token (a "." without digits, a string without its
// closing quote) and everything else is left to the table.
HRESULT Lexer::NextOther(const char* p, int32_t nLine)
{
    const char* const pEnd = m_pTail;
    auto isDigit = [](char c) { return static_cast<unsigned>(c - '0') < 10u; };
    const char c = *p;
    if (c == '"')
    {
        const char* q = p + 1;
        for (;;)
        {
            const char* pQuote = static_cast<const char*>(std::memchr(q, '"', static_cast<size_t>(pEnd - q)));
            if (!pQuote)
                return NextByTable(p, nLine);
            q = pQuote + 1;
            // A doubled quote continues the string.
            if (q == pEnd || *q != '"')
                break;
            ++q;
        }
        int32_t nLines = 0;
        for (const char* r = p; r < q; ++r)
            nLines += *r == '\n';
        SetToken(p, static_cast<uint32_t>(q - p), kToken_String, nLine);
        m_nLine = nLine + nLines;
        return S_OK;
    }
    const char* q = p + 1;
    int32_t nKind = kToken_Unsigned;
    if (c == '+' || c == '-')
    {
        if (q == pEnd || !isDigit(*q))
        {
            SetToken(p, 1, kToken_Punctuation, nLine);
            return S_OK;
        }
        nKind = kToken_Signed;
    }
    else if (c < '1' || c > '9')
        return NextByTable(p, nLine);
    while (q != pEnd && isDigit(*q))
        ++q;
    if (q != pEnd && *q == '.')
    {
        if (q + 1 == pEnd || !isDigit(q[1]))
            return NextByTable(p, nLine);
        q += 2;
        while (q != pEnd && isDigit(*q))
            ++q;
        nKind = kToken_Float;
    }
    SetToken(p, static_cast<uint32_t>(q - p), nKind, nLine);
    return S_OK;
}

// White space is skipped by a loop of its own; the table reads everything
// else, and counts the lines of tokens that may span them (strings). The
// token is left where it stands in the text.
HRESULT Lexer::NextByTable(const char* p, int32_t nLine)
{
    const StateTable& t = g_Table;
    const char* const pEnd = m_pTail;
    int32_t nTokenLine = nLine;
    const char* pToken = p;
    int nState = 0;
    for (;;)
    {
        p = SkipSpace(p, pEnd, nLine);
        nTokenLine = nLine;
        pToken = p;
        nState = 0;
        if (p < pEnd)
        {
            const int nFirst = t.aNext[0][static_cast<unsigned char>(*p)];
            if (nFirst == kLoneState)
            {
                ++p;
                nState = kLoneState;
                break;
            }
            if (nFirst == kNameState)
            {
                // A name: its state only ever leads to itself.
                const uint8_t* pRow = t.aNext[kNameState];
                ++p;
                while (p < pEnd && pRow[static_cast<unsigned char>(*p)] == kNameState)
                    ++p;
                nState = kNameState;
                break;
            }
        }
        // A run of characters that keep the state (the letters of a name,
        // the digits of a number, the body of a string or comment) is read
        // without waiting on each step's state.
        while (p < pEnd)
        {
            const uint8_t* pRow = t.aNext[nState];
            const int nNext = pRow[static_cast<unsigned char>(*p)];
            if (nNext == 0)
                break;
            ++p;
            if (nNext == nState)
                while (p < pEnd && pRow[static_cast<unsigned char>(*p)] == nNext)
                    ++p;
            nState = nNext;
        }
        if (nState == 5 || nState == 6)
            for (const char* q = pToken; q < p; ++q)
                nLine += *q == '\n';
        if (t.aAccept[nState] != kToken_Skip)
            break;
    }
    m_nLine = nLine;
    m_nTokenLine = nTokenLine;
    m_pToken = pToken;
    m_pHead = p;
    m_nLength = static_cast<uint32_t>(p - pToken);
    m_nKind = t.aAccept[nState];
    if (m_nKind == kToken_End && p < pEnd)
    {
        const std::string text(m_pToken, m_nLength);
        Report(kReport_Failure, "Script::Lexer::Next : *** FAILURE ***\n\t...Unexpected '%s' in '%s' (%d)\n", text.c_str(),
               m_FileName.GetText(), m_nTokenLine);
        return E_FAIL;
    }
    return S_OK;
}

int32_t Lexer::Classify(const char* pText, uint32_t nLength)
{
    const StateTable& t = Table();
    int nState = 0;
    for (uint32_t i = 0; i < nLength; ++i)
    {
        nState = t.aNext[nState][static_cast<unsigned char>(pText[i])];
        if (nState == 0)
            return -1;
    }
    int32_t nKind = t.aAccept[nState];
    return (nKind == kToken_End || nKind == kToken_Skip) ? -1 : nKind;
}

HRESULT Lexer::GetTokenShared(Token& token, const char* p, uint32_t n)
{
    if (n == 0 || n > kMaxSharedLength)
        return token.Assign(m_nKind, p, n, m_Arena);
    // The slot comes from the key; tokens that share it only replace one
    // another. Whole 8-byte loads: a shorter token is read with the bytes
    // after it (when the text goes on that far) and those are masked off.
    uint64_t nFirst = 0, nLast = 0;
    if (n > 8)
    {
        std::memcpy(&nFirst, p, 8);
        std::memcpy(&nLast, p + n - 8, 8);
    }
    else if (m_pTail - p >= 8)
    {
        std::memcpy(&nFirst, p, 8);
        nFirst &= ~0ull >> (64 - 8 * n);
    }
    else
    {
        for (uint32_t i = 0; i < n; ++i)
            nFirst |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    }
    const uint32_t nTag = TagOf(n);
    const uint32_t nSlot = RecentSlot(nFirst, nLast, nTag);
    // The slot's key is looked at first, so that a miss touches only the
    // lexer. Up to 16 bytes the key is the whole token; longer ones are
    // compared in full.
    Token& recent = m_aRecent[nSlot];
    RecentKey& key = m_aRecentKey[nSlot];
    if (key.nFirst == nFirst && key.nLast == nLast && key.nTag == nTag && (n <= 16 || std::memcmp(recent.GetText(), p, n) == 0))
    {
        token = recent;
        return S_OK;
    }
    HRESULT hr = token.Assign(m_nKind, p, n, m_Arena);
    if (XSUCCEEDED(hr))
    {
        recent = token;
        key = {nFirst, nLast, nTag};
    }
    return hr;
}
} // namespace Script

// The tokenizer of the datum text format: a table of 20 states, each with an
// accept kind and 256 one-byte transitions. A token is the longest run of
// characters the table accepts from state 0; white space and "//" comments
// are skipped. Lines are counted for messages.
#pragma once

#include <cstdint>

#include "script/ScriptToken.h"
#include "xbase/XTypes.h"

namespace Script
{
// What the lexer's inline scan knows of each character.
namespace LexerChars
{
enum : uint8_t
{
    kBlank = 1,      // white space
    kLone = 2,       // a token on its own (and "=")
    kNameStart = 4,  // starts a name
    kName = 8,       // continues a name
    kLineFeed = 128, // "\n" (also blank)
};
struct Classes
{
    uint8_t a[256];
    constexpr Classes() : a{}
    {
        for (int c = 0; c < 256; ++c)
        {
            const bool bLetter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
            const bool bDigit = c >= '0' && c <= '9';
            uint8_t n = 0;
            if (c == ' ' || (c >= 9 && c <= 13))
                n |= kBlank;
            if (c == '\n')
                n |= kLineFeed;
            // Printable characters that start no longer token.
            if (c >= 0x21 && c <= 0x7E && !bLetter && !bDigit && c != '_' && c != '[' && c != '"' && c != '/' && c != '+' &&
                c != '-' && c != ':' && c != '>' && c != '<')
                n |= kLone;
            if (bLetter || c == '_' || c == '[')
                n |= kNameStart;
            if (bLetter || bDigit || c == '_' || c == ']')
                n |= kName;
            a[c] = n;
        }
    }
    constexpr uint8_t operator[](unsigned char c) const { return a[c]; }
};
inline constexpr Classes kClasses{};
} // namespace LexerChars

class Lexer
{
public:
    Lexer();
    virtual ~Lexer();
    Lexer(const Lexer&) = delete;
    Lexer& operator=(const Lexer&) = delete;

    // Reads from pHead up to pTail (the text need not be terminated; a NUL
    // byte ends it like the tail). Reads the first token. The text must
    // stay in place while the lexer reads it: tokens are scanned where they
    // stand.
    HRESULT Init(const char* pszFileName, const char* pHead, const char* pTail);
    // The next token; E_FAIL after reporting a character that starts no
    // token. At the end of the text the kind is kToken_End. Inline for the
    // tokens most texts are made of (names, "=" and the characters that are
    // a token on their own, after spaces and line ends); the others take
    // the table.
    HRESULT Next()
    {
        const char* p = m_pHead;
        const char* const pEnd = m_pTail;
        int32_t nLine = m_nLine;
        uint8_t nClass;
        for (;;)
        {
            if (p == pEnd)
                return NextByTable(p, nLine);
            nClass = LexerChars::kClasses[static_cast<unsigned char>(*p)];
            if (!(nClass & LexerChars::kBlank))
                break;
            ++p;
            if (!(nClass & LexerChars::kLineFeed))
                continue;
            ++nLine;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            // Indentation: the spaces after a line end are passed eight
            // bytes at a time.
            while (pEnd - p >= 8)
            {
                uint64_t w;
                __builtin_memcpy(&w, p, 8);
                const uint64_t x = w ^ 0x2020202020202020ull;
                if (x != 0)
                {
                    // The first byte that is not a space (the lowest one).
                    p += __builtin_ctzll(x) / 8;
                    break;
                }
                p += 8;
            }
#endif
        }
        if (nClass & LexerChars::kLone)
        {
            // A character that is a token on its own, or "=" ("==" is one
            // token too).
            uint32_t n = 1;
            if (*p == '=' && p + 1 != pEnd && p[1] == '=')
                n = 2;
            SetToken(p, n, kToken_Punctuation, nLine);
            return S_OK;
        }
        if (!(nClass & LexerChars::kNameStart))
            return NextOther(p, nLine);
        const char* q = p + 1;
        while (q != pEnd && (LexerChars::kClasses[static_cast<unsigned char>(*q)] & LexerChars::kName))
            ++q;
        SetToken(p, static_cast<uint32_t>(q - p), kToken_Identifier, nLine);
        return S_OK;
    }

    // The current token's bytes in the text (not terminated).
    const char* GetData() const { return m_pToken; }
    uint32_t GetLength() const { return m_nLength; }
    int32_t GetKind() const { return m_nKind; }
    int32_t GetLine() const { return m_nTokenLine; }
    const Token& GetFileName() const { return m_FileName; }
    // Whether the current token is exactly the one character.
    bool Is(char c) const { return m_nLength == 1 && m_pToken[0] == c; }
    bool IsEmpty() const { return m_nLength == 0; }
    // The current token with its kind; a string without its quotes. Short
    // tokens seen lately share one buffer (names repeat in every block);
    // one of up to eight bytes seen lately is found inline.
    HRESULT GetToken(Token& token)
    {
        const char* p = m_pToken;
        uint32_t n = m_nLength;
        if (m_nKind == kToken_String && n >= 2)
        {
            ++p;
            n -= 2;
        }
        if (n - 1 < 8 && m_pTail - p >= 8)
        {
            // A whole 8-byte load, the bytes past the token masked off.
            uint64_t nFirst;
            __builtin_memcpy(&nFirst, p, 8);
            nFirst &= ~0ull >> (64 - 8 * n);
            const uint32_t nTag = TagOf(n);
            const uint32_t nSlot = RecentSlot(nFirst, 0, nTag);
            const RecentKey& key = m_aRecentKey[nSlot];
            if (key.nFirst == nFirst && key.nLast == 0 && key.nTag == nTag)
            {
                token = m_aRecent[nSlot];
                return S_OK;
            }
        }
        return GetTokenShared(token, p, n);
    }

    // The kind of the token that is exactly the n bytes of the text (a
    // string with its quotes), or -1 when they are not one whole token.
    static int32_t Classify(const char* pText, uint32_t nLength);

private:

    void SetToken(const char* p, uint32_t nLength, int32_t nKind, int32_t nLine)
    {
        m_pToken = p;
        m_pHead = p + nLength;
        m_nLength = nLength;
        m_nKind = nKind;
        m_nLine = nLine;
        m_nTokenLine = nLine;
    }
    // Numbers and strings at p (before the end, past white space), else
    // the table's way.
    HRESULT NextOther(const char* p, int32_t nLine);
    // The table's way from p, past white space already, on line nLine.
    HRESULT NextByTable(const char* p, int32_t nLine);

    static constexpr uint32_t kRecentSlots = 512;
    static constexpr uint32_t kMaxSharedLength = 32;

    Token m_FileName;
    const char* m_pHead = nullptr;
    const char* m_pTail = nullptr;
    const char* m_pToken = nullptr;
    uint32_t m_nLength = 0;
    int32_t m_nTokenLine = 1;
    int32_t m_nLine = 1;
    int32_t m_nKind = kToken_End;
    // Where the tokens of one text get their buffers.
    TokenArena m_Arena;
    // Short tokens lately handed out, by a hash of their bytes.
    Token m_aRecent[kRecentSlots];
    // A slot's key: the token's first (up to) eight bytes, its last eight
    // when it is longer (else 0), and its length and kind, which up to 16
    // bytes tell the token whole.
    struct RecentKey
    {
        uint64_t nFirst, nLast;
        uint32_t nTag;
    };
    uint32_t TagOf(uint32_t n) const { return n | static_cast<uint32_t>(m_nKind) << 8; }
    static uint32_t RecentSlot(uint64_t nFirst, uint64_t nLast, uint32_t nTag)
    {
        const uint64_t h = nFirst * 0x9E3779B97F4A7C15ull ^ nLast * 0xC2B2AE3D27D4EB4Full ^ nTag * 0x165667B19E3779F9ull;
        static_assert(kRecentSlots == 512, "nine bits of slot");
        return static_cast<uint32_t>((h ^ (h >> 29)) >> 55);
    }
    // The text's bytes p, n (the current token's) as a token, shared when
    // short.
    HRESULT GetTokenShared(Token& token, const char* p, uint32_t n);
    RecentKey m_aRecentKey[kRecentSlots] = {};
};
} // namespace Script

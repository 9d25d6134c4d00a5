// Script names and tokens.
//
// The case-insensitive 32-bit name hash: compiled modules store the hashes
// of exported entries, globals and named arguments, events are raised by the
// hash of their name and datum children are found by it, so the values must
// not change: h = 5381, then for each byte h = (h * 33) XOR the byte (ASCII
// letters lower-cased, every byte taken as signed and widened with its sign),
// modulo 2^32.
//
// A token is one pointer to NUL-terminated text, with a header of reference
// count, lexical kind, cached hash and length directly before the text.
// Copies share the buffer; tokens never change in place except that the hash
// is filled on first use. Every empty token shares one static buffer. Main
// thread only: the counts are plain integers.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "xbase/XTypes.h"

class XString;

namespace Script
{
class TokenArena;

// The lexical kinds of tokens (the accept kinds of the datum lexer).
enum TokenKind : int32_t
{
    kToken_End = 0,         // end of text; the kind of the empty token
    kToken_Skip = 1,        // white space or a comment; never returned
    kToken_Identifier = 2,  // letter, '_' or '[' then letters, digits, '_' or ']'
    kToken_String = 3,      // quoted text (held without the quotes)
    kToken_Signed = 4,      // '+' or '-' then decimal digits
    kToken_Unsigned = 5,    // decimal digits, a lone 0, or 0x and hex digits
    kToken_Float = 6,       // a decimal number of kind 4 or 5, '.', digits
    kToken_Punctuation = 7, // any other printable character or pair
};

class Token
{
public:
    // The empty name hashes to 5381; a null text is the empty name.
    static uint32_t CalcHash(const char* pszText);
    // The same for nLength bytes that need no terminator.
    static uint32_t CalcHash(uint32_t nLength, const char* pText);

    Token() : m_pText(EmptyText()) {}
    Token(const Token& other) : m_pText(other.m_pText) { AddRef(); }
    Token& operator=(const Token& other)
    {
        if (m_pText != other.m_pText)
        {
            Release();
            m_pText = other.m_pText;
            AddRef();
        }
        return *this;
    }
    ~Token() { Release(); }

    // A new buffer holding a copy of nLength characters with the kind;
    // length 0 gives the empty token.
    HRESULT Assign(int32_t nKind, const char* pText, uint32_t nLength);
    // The same, the buffer carved from the arena (a text too long for it
    // gets a buffer of its own). Inline while the arena's block has room.
    inline HRESULT Assign(int32_t nKind, const char* pText, uint32_t nLength, TokenArena& arena);
    // The same for a C text; null or empty gives the empty token.
    HRESULT AssignText(const char* pszText, int32_t nKind);
    void Clear();

    const char* GetText() const { return m_pText; }
    uint32_t GetLength() const { return static_cast<uint32_t>(Head()->nLength) & kLengthMask; }
    int32_t GetKind() const { return Head()->nKind; }
    bool IsEmpty() const { return GetLength() == 0; }
    // Computed on first request and kept in the buffer.
    uint32_t GetHash() const;

    // Equal hashes and texts equal without regard to case.
    bool operator==(const Token& other) const;
    bool operator!=(const Token& other) const { return !(*this == other); }
    // Texts equal without regard to case.
    bool operator==(const char* pszText) const;
    // Ascending by hash, then by the case-insensitive text.
    bool operator<(const Token& other) const { return Compare(other) < 0; }
    int Compare(const Token& other) const;

    // Conversions of the text; each reports its failure in the script log
    // and returns E_FAIL, leaving the output untouched.
    HRESULT ToNumber(float* pValue) const;
    HRESULT ToNumber(uint32_t* pValue) const;
    HRESULT ToNumber(uint16_t* pValue) const;
    HRESULT ToNumber(uint8_t* pValue) const;
    HRESULT ToNumber(int32_t* pValue) const;
    HRESULT ToNumber(int16_t* pValue) const;
    HRESULT ToNumber(int8_t* pValue) const;
    HRESULT ToBool(bool* pValue) const;
    HRESULT ToGuid(GUID* pValue) const;

    // Formats into a 2048-byte buffer (C locale) and assigns the text with
    // the kind. The token is emptied first; a text of 2048 bytes or more is
    // reported and fails.
    static HRESULT PrintF(Token& token, int32_t nKind, const char* pszFormat, ...)
        __attribute__((format(printf, 3, 4)));

private:
    friend class TokenArena;
    // The top bit of the length marks a buffer carved from an arena block.
    static constexpr uint32_t kLengthMask = 0x7FFFFFFFu, kArenaBit = 0x80000000u;
    struct Header
    {
        int32_t nRefs;
        int32_t nKind;
        uint32_t nHash; // 0: not computed yet
        int32_t nLength;
    };
    HRESULT Fill(Header* h, int32_t nKind, const char* pText, uint32_t nLength, uint32_t uFlags)
    {
        h->nRefs = 1;
        h->nKind = nKind;
        h->nHash = 0;
        h->nLength = static_cast<int32_t>(nLength | uFlags);
        char* pCopy = reinterpret_cast<char*>(h + 1);
        __builtin_memcpy(pCopy, pText, nLength);
        pCopy[nLength] = 0;
        Release();
        m_pText = pCopy;
        return S_OK;
    }
    HRESULT AssignInNewBlock(int32_t nKind, const char* pText, uint32_t nLength, TokenArena& arena);
    static_assert(sizeof(Header) == 16, "token header layout");
    struct EmptyBlock
    {
        Header header;
        char szText[4];
    };
    static EmptyBlock s_Empty;
    static char* EmptyText() { return s_Empty.szText; }
    Header* Head() const { return reinterpret_cast<Header*>(m_pText) - 1; }
    // A buffer carved from an arena lies 8 bytes past a 16-byte boundary,
    // one of its own on a boundary (the heap's alignment): the text's
    // address tells which. The references to arena buffers are counted by
    // their block, so that dropping one touches only the block's first
    // bytes, not the buffer.
    bool IsArenaText() const { return (reinterpret_cast<uintptr_t>(m_pText) & 8u) != 0; }
    // Inline: every datum node copies and drops three tokens.
    inline void AddRef();
    inline void Release();
    void FreeBuffer();

    char* m_pText;
};

// Token buffers carved one after another from blocks, for a reader that
// makes many tokens at once (a file's worth): one allocation per block
// instead of one per token, and one free per block. A block goes when the
// arena has moved past it and the last token in it is released, so tokens
// outlive the arena that made them. Main thread only, like the tokens.
class TokenArena
{
public:
    static constexpr uint32_t kBlockBytes = 16384;
    // Longer texts get buffers of their own.
    static constexpr uint32_t kMaxText = 1024;

    TokenArena() = default;
    ~TokenArena();
    TokenArena(const TokenArena&) = delete;
    TokenArena& operator=(const TokenArena&) = delete;

private:
    friend class Token;
    // A block starts with the number of references to the buffers in it,
    // plus one while the arena carves from it; it is aligned to its size, so
    // a buffer finds its block by its address. Its buffers follow, each a
    // multiple of 16 bytes, from 8 bytes past the start.
    struct Block
    {
        int32_t nLive;
        int32_t nPad;
    };
    static_assert(sizeof(Block) == 8, "arena buffers lie 8 bytes past a 16-byte boundary");
    static constexpr uint32_t Rounded(uint32_t nBytes) { return (nBytes + 15u) & ~15u; }
    static Block* BlockOf(const char* p)
    {
        return reinterpret_cast<Block*>(reinterpret_cast<uintptr_t>(p) & ~static_cast<uintptr_t>(kBlockBytes - 1));
    }
    // Room for nBytes (a header and its text), or null.
    void* Take(uint32_t nBytes);
    static void Drop(Block* pBlock)
    {
        if (--pBlock->nLive == 0)
            std::free(pBlock);
    }

    Block* m_pBlock = nullptr;
    uint32_t m_nUsed = 0;
};

HRESULT Token::Assign(int32_t nKind, const char* pText, uint32_t nLength, TokenArena& arena)
{
    const uint32_t nBytes = TokenArena::Rounded(static_cast<uint32_t>(sizeof(Header)) + nLength + 1);
    if (nLength - 1 < TokenArena::kMaxText && pText && arena.m_pBlock && arena.m_nUsed + nBytes <= TokenArena::kBlockBytes)
    {
        Header* h = reinterpret_cast<Header*>(reinterpret_cast<char*>(arena.m_pBlock) + arena.m_nUsed);
        arena.m_nUsed += nBytes;
        ++arena.m_pBlock->nLive;
        return Fill(h, nKind, pText, nLength, kArenaBit);
    }
    return AssignInNewBlock(nKind, pText, nLength, arena);
}

void Token::AddRef()
{
    if (m_pText == EmptyText())
        return;
    if (IsArenaText())
        ++TokenArena::BlockOf(m_pText)->nLive;
    else
        ++Head()->nRefs;
}

void Token::Release()
{
    if (m_pText != EmptyText())
    {
        if (IsArenaText())
            TokenArena::Drop(TokenArena::BlockOf(m_pText));
        else if (--Head()->nRefs == 0)
            FreeBuffer();
    }
    m_pText = EmptyText();
}

// Copies the token's text into the string (the shared empty string for an
// empty text). Returns 0.
HRESULT AssignText(const Token& token, XString& strOut);

// Parses the 37-character GUID text form "{XXXXXXXX-XXXX-XXXX-XXXXXXXXXXXXXXXX}".
// On failure the parts already read may have been stored.
bool ParseGuid(const char* pText, uint32_t nLength, GUID* pGuid);
// Copies nCount name arguments (const char*) of a variadic call into
// ppNames: the enumerant look-ups that take their names as arguments share
// it with those that take an array.
void ReadNameArguments(const char** ppNames, uint32_t nCount, va_list args);

} // namespace Script

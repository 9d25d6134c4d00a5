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
    // token. At the end of the text the kind is kToken_End.
    HRESULT Next();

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
    // tokens seen lately share one buffer (names repeat in every block).
    HRESULT GetToken(Token& token);

    // The kind of the token that is exactly the n bytes of the text (a
    // string with its quotes), or -1 when they are not one whole token.
    static int32_t Classify(const char* pText, uint32_t nLength);

private:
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
    struct RecentKey
    {
        uint64_t nHash;
        uint64_t nFirst, nLast; // the token's first and last (up to) eight bytes
    };
    RecentKey m_aRecentKey[kRecentSlots] = {};
};
} // namespace Script

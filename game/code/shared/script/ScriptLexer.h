// The tokenizer of the datum text format: a table of 20 states, each with an
// accept kind and 256 one-byte transitions. A token is the longest run of
// characters the table accepts from state 0; white space and "//" comments
// are skipped. Lines are counted for messages.
#pragma once

#include <cstdint>
#include <string>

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
    // byte ends it like the tail). Reads the first token.
    HRESULT Init(const char* pszFileName, const char* pHead, const char* pTail);
    // The next token; E_FAIL after reporting a character that starts no
    // token. At the end of the text the kind is kToken_End.
    HRESULT Next();

    const char* GetText() const { return m_Buffer.c_str(); }
    uint32_t GetLength() const { return static_cast<uint32_t>(m_Buffer.size()); }
    int32_t GetKind() const { return m_nKind; }
    int32_t GetLine() const { return m_nTokenLine; }
    const Token& GetFileName() const { return m_FileName; }
    // Whether the current token is exactly the one character.
    bool Is(char c) const { return m_Buffer.size() == 1 && m_Buffer[0] == c; }
    bool IsEmpty() const { return m_Buffer.empty(); }
    // The current token with its kind; a string without its quotes.
    HRESULT GetToken(Token& token) const;

    // The kind of the token that is exactly the n bytes of the text (a
    // string with its quotes), or -1 when they are not one whole token.
    static int32_t Classify(const char* pText, uint32_t nLength);

private:
    char Read();
    void PushBack(char c);

    Token m_FileName;
    const char* m_pHead = nullptr;
    const char* m_pTail = nullptr;
    int32_t m_nTokenLine = 1;
    int32_t m_nLine = 1;
    int32_t m_nKind = kToken_End;
    std::string m_Buffer;
};
} // namespace Script

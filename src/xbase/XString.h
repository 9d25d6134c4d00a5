// The engine string: a single pointer to NUL-terminated 8-bit characters
// (UTF-8 in practice) preceded in the same heap block by a header with a
// 16-bit share count, the length and the capacity.
//
// Copies share the block and only count; every change to a shared text first
// makes a private copy. All empty strings point at one static block, which is
// never counted or freed, so empty strings cost nothing and may be made on any
// thread. Shared non-empty blocks are counted without locks: strings sharing a
// block belong to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "xbase/XDebug.h"

class XString
{
public:
    // The header in front of the characters. The characters follow it at
    // once; the block is one malloc allocation of header + capacity bytes.
    struct Header
    {
        uint16_t nRefs;    // strings pointing at the block
        uint32_t nLength;  // bytes of text, terminator excluded
        uint32_t nCapacity; // bytes for characters, terminator included
    };

    XString() : m_pszData(EmptyData()) {}
    XString(const XString& other) : m_pszData(other.m_pszData) { AddRef(); }
    XString(XString&& other) noexcept : m_pszData(other.m_pszData) { other.m_pszData = EmptyData(); }
    XString(const char* pszText);
    // count bytes of the text (NUL bytes among them included), then a
    // terminator. A null or empty-starting text gives the empty string.
    XString(const char* pszText, uint32_t nCount);
    // The same with the text at pszBase + nOffset.
    XString(const char* pszBase, uint32_t nOffset, uint32_t nCount);
    explicit XString(int32_t nValue);
    explicit XString(double dValue);
    ~XString() { Release(); }

    XString& operator=(const XString& other);
    XString& operator=(XString&& other) noexcept;
    XString& operator=(const char* pszText);

    void Assign(const char* pszText, uint32_t nCount);
    void AssignLeft(const XString& source, uint32_t n);
    void AssignRight(const XString& source, uint32_t n);
    // The last n characters (bytes), or the whole string when it is shorter.
    XString Right(uint32_t n) const
    {
        XString out;
        out.AssignRight(*this, n);
        return out;
    }
    void AssignLeftUTF8(const XString& source, uint32_t n);
    void AssignRightUTF8(const XString& source, uint32_t n);
    const char* AssignWide(const char16_t* pszWide);
    void Format(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));

    XString& operator+=(const char* pszText);
    XString& operator+=(char c);
    void Append(const char* pszText, uint32_t nCount);
    void SetAt(uint32_t uIndex, char c);
    void MakeLower();
    void MakeUpper();
    void Truncate(uint32_t nCharCount);
    void TruncateUTF8(uint32_t nCharCount);
    void Replace(const char* pszSearch, const char* pszReplacement);

    operator const char*() const { return m_pszData; }
    uint32_t GetLength() const { return GetHeader()->nLength; }
    bool IsEmpty() const { return GetLength() == 0; }
    uint32_t GetUTF8Length() const;
    uint32_t GetUTF8Offset(uint32_t uNumberofChars) const;
    int Find(char c) const;
    int Find(const char* pszText) const;
    int Compare(const char* s) const;
    int CompareN(const char* s, uint32_t nCount) const;
    // Decodes at most 63 characters into the array and terminates it.
    char16_t* GetWide(char16_t (&aBuffer)[64]) const;

    // Diagnostics: the block's capacity and how many strings share it (the
    // shared empty block reports 1: it is not counted).
    uint32_t GetCapacity() const { return GetHeader()->nCapacity; }
    uint32_t GetShareCount() const { return GetHeader()->nRefs; }
    bool IsSharedEmpty() const { return m_pszData == EmptyData(); }

    // Two strings always hold text (the shared empty block at least), so
    // they go straight to the C library's compare.
    friend bool operator==(const XString& a, const XString& b)
    {
        return a.m_pszData == b.m_pszData || __builtin_strcmp(a.m_pszData, b.m_pszData) == 0;
    }
    friend bool operator==(const XString& a, const char* b) { return a.Compare(b) == 0; }
    friend bool operator<(const XString& a, const XString& b) { return __builtin_strcmp(a.m_pszData, b.m_pszData) < 0; }
    friend bool operator>(const XString& a, const XString& b) { return __builtin_strcmp(a.m_pszData, b.m_pszData) > 0; }

private:
    struct EmptyBlock
    {
        Header header;
        char szText[4];
    };
    static EmptyBlock s_Empty;

    static char* EmptyData() { return s_Empty.szText; }
    Header* GetHeader() const { return reinterpret_cast<Header*>(m_pszData) - 1; }

    void AddRef()
    {
        if (m_pszData != EmptyData())
        {
            Header* h = GetHeader();
            if (h->nRefs == 0xFFFF)
                CopyAtShareLimit();
            else
                ++h->nRefs;
        }
    }
    void Release()
    {
        if (m_pszData != EmptyData() && --GetHeader()->nRefs == 0)
            FreeBlock(GetHeader());
    }

    void CopyAtShareLimit();
    static void FreeBlock(Header* pHeader);
    // A new block with one reference, length nLength, capacity nCapacity;
    // null when it cannot be had (reported).
    static char* NewBlock(uint32_t nLength, uint32_t nCapacity);
    // Makes room for a new text of n bytes; returns false (string left empty)
    // when no block could be had.
    bool Prepare(uint32_t n);
    // Gives the string a private block (same text and capacity) when shared.
    bool MakePrivate();
    template <int (*Change)(int)> void ChangeCase();

    char* m_pszData;
};

static_assert(sizeof(XString::Header) == 12, "string header layout");

XString operator+(const XString& a, const char* b);
XString operator+(const XString& a, const XString& b);

// Decodes the character at the start of the text and reports the bytes used.
// Four-byte and longer sequences and stray continuation bytes decode to a
// space. Decoding never reads past the terminator.
char16_t QorUTF8Decode(const char* pszText, uint32_t* pnBytes);
// Writes 1 to 3 UTF-8 bytes and a NUL; without a buffer into a per-thread
// 4-byte buffer. Returns the buffer.
char* QorUTF8Encode(char16_t c, char* pBuffer, uint32_t* pnBytes);
// Decodes the whole text into 16-bit units with a 0 terminator. Without a
// buffer one of 2 * length + 2 bytes is taken with malloc (the caller frees
// it); null when that fails.
char16_t* QorUTF8ToWide(const char* pszText, char16_t* pBuffer);
// The text in a 64-unit buffer: at most 63 decoded characters, one unit
// each, and a terminating 0 (window titles). Returns the buffer.
char16_t* QorUTF8ToWideBuffer(const XString& str, char16_t (&aBuffer)[64]);
// h = 5381; h = (h * 33) ^ byte for every byte, 32-bit unsigned.
uint32_t QorStringHash(const char* pszText);

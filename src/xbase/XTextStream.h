// Typed values as text, written to a sequential stream.
//
// Integers in a radix padded to a width, 64-bit integers, reals with a width
// and a precision, booleans, characters, C strings, engine strings and
// printf-style text, optionally with the five XML special characters escaped.
// A plain class: no virtual operations, no reference count of its own. Use it
// as a local object over a stream, or inherit it (the log streams do, and
// make themselves its target).
//
// Every output goes to the target's Write with a null count pointer; the
// result is ignored, so a failing target loses text but never stops the
// caller. Numbers and short texts use fixed local buffers only.
#pragma once

#include <cstdint>

#include "xbase/XTypes.h"

class IXSequentialStream;
class XString;

class XTextStream
{
public:
    // An item for Indent: writes the text, then nCount spaces (at most 32).
    struct IndentItem
    {
        uint32_t nCount;
        const char* pszText;
        uint32_t nLength;
    };

    // Holds a reference to the target (none is taken for a null target).
    explicit XTextStream(IXSequentialStream* pStream);
    ~XTextStream();
    XTextStream(const XTextStream&) = delete;
    XTextStream& operator=(const XTextStream&) = delete;

    // Radix of integer output (low 7 bits of the format word). Radices
    // outside 2..36 print in decimal.
    void SetRadix(uint32_t nRadix) { m_nFormat = (m_nFormat & ~kRadixMask) | (nRadix & kRadixMask); }
    void Hex() { SetRadix(16); }
    void Dec() { SetRadix(10); }
    uint32_t GetRadix() const { return m_nFormat & kRadixMask; }

    // Minimum field width of integers and reals (0..255).
    void SetWidth(uint32_t nWidth) { m_nWidth = (m_nWidth & ~kWidthMask) | (nWidth & kWidthMask); }
    uint32_t GetWidth() const { return m_nWidth & kWidthMask; }
    // Digits after the point of reals (0..31).
    void SetPrecision(uint32_t nPrecision)
    {
        m_nWidth = (m_nWidth & ~kPrecisionMask) | ((nPrecision << 8) & kPrecisionMask);
    }
    uint32_t GetPrecision() const { return (m_nWidth & kPrecisionMask) >> 8; }

    void SetEscaping(bool bEscape) { m_nFlags = bEscape ? (m_nFlags | 1u) : (m_nFlags & ~1u); }
    bool IsEscaping() const { return (m_nFlags & 1u) != 0; }

    // Option bits read by writers elsewhere (bit 0: tabular forms, short
    // code addresses); no output of this class looks at them.
    uint8_t GetOptions() const { return m_nOptions; }
    void SetOptions(uint8_t nOptions) { m_nOptions = nOptions; }

    IXSequentialStream* GetTarget() const { return m_pStream; }
    // Writes the bytes to the target as they are: never escaped, never
    // padded. For writers whose text is markup or already formatted.
    void WriteRaw(const char* pText, uint32_t nLength);
    void WriteRaw(const char* pszText);

    XTextStream& operator<<(signed char n);
    XTextStream& operator<<(unsigned char n);
    XTextStream& operator<<(short n);
    XTextStream& operator<<(unsigned short n);
    XTextStream& operator<<(int n);
    XTextStream& operator<<(unsigned int n);
    XTextStream& operator<<(long n);
    XTextStream& operator<<(unsigned long n);
    XTextStream& operator<<(long long n);
    XTextStream& operator<<(unsigned long long n);
    XTextStream& operator<<(float f);
    XTextStream& operator<<(double d);
    XTextStream& operator<<(bool b);
    XTextStream& operator<<(char c);
    XTextStream& operator<<(const char* psz);
    XTextStream& operator<<(const XString& str);
    // The address form "0x%08x".
    XTextStream& operator<<(const void* p);

    XTextStream& Printf(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
    XTextStream& PadSpaces(uint32_t n);
    XTextStream& Indent(const IndentItem& item);

protected:
    // For classes that are their own target: no reference is taken, since
    // the text stream's part would otherwise keep its own object alive and
    // release it while that object is being destroyed.
    struct SelfTarget
    {
    };
    XTextStream(IXSequentialStream* pSelf, SelfTarget);

private:
    static constexpr uint32_t kRadixMask = 0x7F;
    static constexpr uint32_t kWidthMask = 0xFF;
    static constexpr uint32_t kPrecisionMask = 0x1F00;

    void WriteText(const char* pText, uint32_t nLength);
    void WriteInteger(int32_t nValue);

    IXSequentialStream* m_pStream;
    uint32_t m_nFormat = 10;
    uint8_t m_nOptions = 0;
    uint32_t m_nWidth = 6u << 8;
    uint32_t m_nFlags = 0;
    bool m_bHoldsReference;
};

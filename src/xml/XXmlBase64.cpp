/*
 * Converts byte blocks to and from the text used in XML archives, as two separate base64 runs.
 * Encoding appends the run of the count and then the run of the data to the caller's vector.
 * Decoding takes the count from the first eight characters, checks it against what the remaining
 * text can carry, and then sizes memory and decodes the data. Both directions share one alphabet,
 * from which the decode table is built on first use.
 */
#include "xml/XXmlBase64.h"

namespace
{
const char c_szAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

struct DecodeTable
{
    uint8_t a[256];
    DecodeTable()
    {
        for (uint8_t& v : a)
            v = 255;
        for (uint32_t i = 0; i < 64; ++i)
            a[static_cast<uint8_t>(c_szAlphabet[i])] = static_cast<uint8_t>(i);
    }
};

uint8_t T(char c)
{
    static const DecodeTable s_Table;
    return s_Table.a[static_cast<uint8_t>(c)];
}

void EncodeRun(std::vector<uint8_t>& text, const uint8_t* p, uint32_t n)
{
    // Missing bytes of the last group count as 0 and their characters become '='. The count 3 is
    // the bytes 3, 0, 0, 0: the first three give "AwAA", the lone fourth gives "AA==".
    for (uint32_t i = 0; i < n; i += 3)
    {
        uint32_t b0 = p[i];
        bool bHas1 = i + 1 < n, bHas2 = i + 2 < n;
        uint32_t b1 = bHas1 ? p[i + 1] : 0;
        uint32_t b2 = bHas2 ? p[i + 2] : 0;
        text.push_back(c_szAlphabet[b0 >> 2]);
        text.push_back(c_szAlphabet[((b0 & 3) << 4) | (b1 >> 4)]);
        text.push_back(bHas1 ? c_szAlphabet[((b1 & 15) << 2) | (b2 >> 6)] : '=');
        text.push_back(bHas2 ? c_szAlphabet[b2 & 63] : '=');
    }
}

// Characters outside the alphabet decode as their table value (255) would;
// they are not rejected, but nothing is read beyond the m characters.
void DecodeRun(std::vector<uint8_t>& bytes, const char* c, uint32_t m)
{
    for (uint32_t i = 0; i < m; i += 4)
    {
        uint8_t t1 = i + 1 < m ? T(c[i + 1]) : 0;
        // Six bits of the first character and two of the second: 'Y' is 24 and 'W' is 22, so 96 |
        // 1 = 97, the letter a.
        bytes.push_back(static_cast<uint8_t>((T(c[i]) << 2) | ((t1 >> 4) & 3)));
        if (i + 2 < m)
        {
            if (c[i + 2] == '=')
                return;
            bytes.push_back(static_cast<uint8_t>((t1 << 4) | ((T(c[i + 2]) >> 2) & 15)));
        }
        if (i + 3 < m)
        {
            if (c[i + 3] == '=')
                return;
            bytes.push_back(static_cast<uint8_t>((T(c[i + 2]) << 6) | T(c[i + 3])));
        }
    }
}
} // namespace

void QorXmlBase64Encode(std::vector<uint8_t>& text, uint32_t nCount, const uint8_t* pData)
{
    const uint8_t aCount[4] = {static_cast<uint8_t>(nCount), static_cast<uint8_t>(nCount >> 8),
                               static_cast<uint8_t>(nCount >> 16), static_cast<uint8_t>(nCount >> 24)};
    EncodeRun(text, aCount, 4);
    EncodeRun(text, pData, pData ? nCount : 0);
}

HRESULT QorXmlBase64Decode(std::vector<uint8_t>& bytes, const char* pszText, uint32_t nLength)
{
    bytes.clear();
    if (!pszText || nLength < 8)
        return E_FAIL;
    DecodeRun(bytes, pszText, 8);
    uint32_t n = 0;
    for (size_t i = 0; i < bytes.size() && i < 4; ++i)
        n |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    bytes.clear();
    uint32_t m = nLength - 8;
    // Four characters carry at most three bytes.
    uint64_t nCarried = (static_cast<uint64_t>(m) + 3) / 4 * 3;
    // With four characters after the count, nCarried is 3, so a count of 4 fails here, before
    // memory is reserved for it.
    if (n > nCarried)
        return E_FAIL;
    bytes.reserve(n);
    DecodeRun(bytes, pszText + 8, m);
    bytes.resize(n, 0);
    return S_OK;
}

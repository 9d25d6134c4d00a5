// Builds numbers from hexadecimal text and back, for the number and key tests.
#pragma once

#include <string>

#include "xcrypt/XCryptNumber.h"

inline XCryptNumber NumberFromHex(const std::string& hex)
{
    std::string digits = hex.empty() ? "0" : hex;
    size_t nWords = (digits.size() + 7) / 8;
    XCryptNumber n;
    uint32_t* w = nullptr;
    XCryptNumber::Allocate(static_cast<uint32_t>(nWords), &w, &n);
    for (size_t i = 0; i < nWords; ++i)
    {
        size_t end = digits.size() - 8 * i;
        size_t begin = end >= 8 ? end - 8 : 0;
        w[i] = static_cast<uint32_t>(std::stoul(digits.substr(begin, end - begin), nullptr, 16));
    }
    // Trim leading zero words the way results are trimmed.
    XCryptNumber one, out;
    one.SetWord(1);
    while (nWords > 1 && w[nWords - 1] == 0)
        --nWords;
    if (nWords != n.GetLength())
    {
        uint32_t* w2 = nullptr;
        XCryptNumber::Allocate(static_cast<uint32_t>(nWords), &w2, &out);
        for (size_t i = 0; i < nWords; ++i)
            w2[i] = w[i];
        return out;
    }
    return n;
}

inline XCryptNumber NumberFromWord(uint32_t v)
{
    XCryptNumber n;
    n.SetWord(v);
    return n;
}

inline std::string NumberToHex(const XCryptNumber& n)
{
    if (!n.GetData())
        return "null";
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (uint32_t i = n.GetLength(); i-- > 0;)
        for (int shift = 28; shift >= 0; shift -= 4)
            s += digits[(n.GetData()[i] >> shift) & 15];
    size_t first = s.find_first_not_of('0');
    return first == std::string::npos ? "0" : s.substr(first);
}

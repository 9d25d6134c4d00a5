// Builds numbers from hexadecimal text and back, for the number and key tests.
#pragma once

#include <string>
#include <vector>

#include "xcrypt/XCryptNumber.h"

// Converts between hexadecimal text and numbers held as 32-bit words, lowest word first, so tests
// can state operands and results as text. Text is cut into groups of eight digits from its right
// end, and printing walks the words from the top down and drops leading zeros.
inline XCryptNumber NumberFromHex(const std::string& hex)
{
    std::vector<uint32_t> words;
    for (size_t end = hex.size(); end > 0; end = end >= 8 ? end - 8 : 0)
    {
        size_t begin = end >= 8 ? end - 8 : 0;
        words.push_back(static_cast<uint32_t>(std::stoul(hex.substr(begin, end - begin), nullptr, 16)));
    }
    // No leading zero words, as every valid number.
    while (words.size() > 1 && words.back() == 0)
        words.pop_back();
    // Empty text becomes a one-word zero.
    if (words.empty())
        words.push_back(0);
    XCryptNumber n;
    uint32_t* w = nullptr;
    XCryptNumber::Allocate(static_cast<uint32_t>(words.size()), &w, &n);
    for (size_t i = 0; i < words.size(); ++i)
        w[i] = words[i];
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
    // A number never set has no words, which must not look like a real zero, printed as "0".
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

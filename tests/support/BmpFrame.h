// A screenshot read back from the bytes of the BMP file the render manager
// saves: 8-bit RGB, rows from the top.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct BmpFrame
{
    int32_t nWidth = 0, nHeight = 0;
    std::vector<uint8_t> rgb;

    // The pixels of an uncompressed 24-bit BMP (rows bottom first, blue,
    // green, red, each row a whole number of 4-byte words); empty when the
    // bytes are not one.
    static BmpFrame FromBmp(const std::string& bytes)
    {
        BmpFrame f;
        auto U32 = [&](size_t at) {
            uint32_t u = 0;
            for (size_t i = 4; i-- > 0;)
                u = (u << 8) | static_cast<uint8_t>(bytes[at + i]);
            return u;
        };
        if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M' || U32(28) != 24 || U32(30) != 0)
            return f;
        const uint32_t uOffset = U32(10), uWidth = U32(18), uHeight = U32(22);
        const size_t nRow = (uWidth * 3 + 3) / 4 * 4;
        if (uWidth == 0 || uHeight == 0 || uWidth > 8192 || uHeight > 8192 || bytes.size() < uOffset + nRow * uHeight)
            return f;
        f.nWidth = static_cast<int32_t>(uWidth), f.nHeight = static_cast<int32_t>(uHeight);
        f.rgb.resize(static_cast<size_t>(uWidth) * uHeight * 3);
        for (uint32_t y = 0; y < uHeight; ++y)
            for (uint32_t x = 0; x < uWidth; ++x)
            {
                const size_t from = uOffset + (uHeight - 1 - y) * nRow + x * 3;
                uint8_t* p = f.rgb.data() + (static_cast<size_t>(y) * uWidth + x) * 3;
                p[0] = static_cast<uint8_t>(bytes[from + 2]);
                p[1] = static_cast<uint8_t>(bytes[from + 1]);
                p[2] = static_cast<uint8_t>(bytes[from]);
            }
        return f;
    }
    bool IsEmpty() const { return rgb.empty(); }
    const uint8_t* At(int32_t x, int32_t y) const { return rgb.data() + (static_cast<size_t>(y) * nWidth + x) * 3; }
};

// A fuzz program's input read a byte at a time: past the end every read
// gives 0, so a program draws as many values as it likes from any input.
// Header-only: the fuzz programs include it without the tests' library.
#pragma once

#include <cstddef>
#include <cstdint>

struct FuzzBytes
{
    FuzzBytes(const uint8_t* pData, size_t uSize) : p(pData), n(uSize) {}
    uint8_t Byte()
    {
        if (!n)
            return 0;
        --n;
        return *p++;
    }
    // Four bytes, lowest first.
    uint32_t Word() { return Byte() | uint32_t(Byte()) << 8 | uint32_t(Byte()) << 16 | uint32_t(Byte()) << 24; }

    const uint8_t* p;
    size_t n;
};

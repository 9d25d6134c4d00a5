// A tick source that moves only when a test moves it: install it with
// QorSetTickSource(&FakeTicks, frequency) and set or advance g_nFakeTicks.
#pragma once

#include <cstdint>

inline uint64_t g_nFakeTicks = 0;
inline uint64_t FakeTicks()
{
    return g_nFakeTicks;
}

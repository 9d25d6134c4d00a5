// Deadlines of the platform layer on the 32-bit millisecond clock.
//
// The clock wraps after about 49.7 days, so a deadline is never compared
// with ">" against the clock: the signed difference of the two readings
// says whether it has passed, which holds across the wrap for any deadline
// less than 2^31 ms away.
#pragma once

#include <cstdint>

namespace XPlatform
{
// "No deadline": never passes.
constexpr uint32_t kTime_None = 0xFFFFFFFFu;

// True once the clock reading is past the deadline. A deadline
// of 0 counts as already reached, whatever the clock reads; kTime_None
// never passes.
constexpr bool HasPassed(uint32_t uNow, uint32_t uDeadline)
{
    if (uDeadline == kTime_None)
        return false;
    if (uDeadline == 0)
        return true;
    return static_cast<int32_t>(uNow - uDeadline) > 0;
}

// The deadline a delay after the clock's reading. The two readings that
// mean something else are moved by a millisecond: 0 (reached at once) to
// 1, "none" to the moment before it.
constexpr uint32_t DeadlineAfter(uint32_t uNow, uint32_t uDelay)
{
    const uint32_t uDeadline = uNow + uDelay;
    if (uDeadline == 0)
        return 1;
    if (uDeadline == kTime_None)
        return kTime_None - 1;
    return uDeadline;
}
} // namespace XPlatform

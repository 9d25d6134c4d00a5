// The engine clock: a process-wide millisecond counter started by its first
// reading, and the conversion of tick-count intervals into microseconds for
// stopwatches.
//
// Ticks come from the monotonic clock; the frequency is ticks per second. A
// test may install its own tick source to drive the clock by hand.
#pragma once

#include <cstdint>

// Milliseconds since the first call; the first call starts the clock and
// returns 0. Wraps to 0 after 2^32 ms (about 49.7 days).
uint32_t QorGetMilliseconds();

// The current tick count. Keep two readings and pass their difference to
// QorTicksToMicroseconds.
uint64_t QorGetTicks();

// An interval of ticks in microseconds. An interval longer than 2^32 us
// (about 71 minutes) is reported and cut to its low 32 bits.
uint32_t QorTicksToMicroseconds(uint64_t nTime);

// Ticks per second of the current tick source.
int64_t QorGetTickFrequency();

// Test hook: replaces the tick source (null restores the monotonic clock) and
// leaves the millisecond clock unstarted, so the next QorGetMilliseconds
// starts it again from the new source.
typedef uint64_t (*QorTickSource)();
void QorSetTickSource(QorTickSource pfnTicks, int64_t nFrequency);

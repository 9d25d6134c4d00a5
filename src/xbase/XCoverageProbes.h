// Leaves a function out of the fuzz build's coverage probes. For loops that
// walk every value of a large buffer (a height map holds over a million) and
// take no decision worth steering a fuzzer by: a probe on every comparison
// of every value cost a fuzz program more than all the rest of its run. The
// address checker still checks every access of such a function; only the
// fuzzer's view of its branches goes. Such a function is never inlined, so
// that its loops do not take the probes of the function that calls it.
#pragma once

#if defined(__clang__) && __clang_major__ >= 13
#define QOR_NO_COVERAGE_PROBES __attribute__((no_sanitize("coverage"), noinline))
#else
#define QOR_NO_COVERAGE_PROBES
#endif

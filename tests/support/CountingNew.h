// Replaces the global operator new and delete with a counting pair, so a
// benchmark can report the allocations its loop makes. Include it in exactly
// one source file of a program: the definitions replace the library's.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

// The replacements pair malloc with free; the compiler sees only the
// operator names at inlined call sites.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace
{
std::atomic<uint64_t> g_nAllocations{0};
} // namespace

void* operator new(std::size_t n)
{
    g_nAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n)
{
    return operator new(n);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

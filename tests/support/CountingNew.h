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
// The library's own temporary buffers (a stable sort's) come from the
// nothrow forms and go back through the plain delete: they must pair with
// the same malloc and free.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    g_nAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& tag) noexcept
{
    return operator new(n, tag);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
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

// A plain, unshared array of values that need no construction or
// destruction, held as three pointers and grown by half its capacity.
//
// Storage comes from malloc and goes back with free; elements are moved with
// memcpy and never constructed or destroyed. Owners of pointers kept in it
// release them before the vector goes.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "xbase/XDebug.h"

namespace xtl
{
template <class T> class vector
{
    static_assert(std::is_trivially_copyable_v<T>, "xtl::vector holds plain values only");

public:
    vector() : m_pStart(nullptr), m_pEnd(nullptr), m_pLimit(nullptr) {}
    vector(const vector& other) : vector() { *this = other; }
    ~vector() { std::free(m_pStart); }

    // The destination becomes an exact-size copy; an empty source leaves it
    // without storage.
    vector& operator=(const vector& other)
    {
        if (this == &other)
            return *this;
        const uint32_t n = other.size();
        if (n == 0)
        {
            std::free(m_pStart);
            m_pStart = m_pEnd = m_pLimit = nullptr;
            return *this;
        }
        T* p = static_cast<T*>(std::realloc(m_pStart, static_cast<size_t>(n) * sizeof(T)));
        QOR_ASSERT(p && "xtl::vector: out of memory");
        if (!p)
            return *this;
        std::memcpy(p, other.m_pStart, static_cast<size_t>(n) * sizeof(T));
        m_pStart = p;
        m_pEnd = m_pLimit = p + n;
        return *this;
    }

    uint32_t size() const { return static_cast<uint32_t>(m_pEnd - m_pStart); }
    uint32_t capacity() const { return static_cast<uint32_t>(m_pLimit - m_pStart); }
    bool empty() const { return m_pEnd == m_pStart; }

    T& operator[](uint32_t __n)
    {
        QOR_ASSERT(__n < size());
        return __n < size() ? m_pStart[__n] : OutOfRange();
    }
    const T& operator[](uint32_t __n) const
    {
        QOR_ASSERT(__n < size());
        return __n < size() ? m_pStart[__n] : OutOfRange();
    }

    void push_back(const T& value)
    {
        // Copied first: the value may live in the storage that Grow frees.
        const T copy = value;
        if (m_pEnd == m_pLimit)
        {
            Grow(1);
            if (m_pEnd == m_pLimit)
                return; // no memory (reported)
        }
        *m_pEnd++ = copy;
    }

    void pop_back()
    {
        QOR_ASSERT(m_pEnd > m_pStart);
        if (m_pEnd > m_pStart)
            --m_pEnd;
    }

    // Makes room for n further elements: the new capacity is the larger of
    // capacity + n and capacity * 1.5.
    void Grow(uint32_t n)
    {
        const uint64_t uCapacity = capacity();
        const uint64_t uWanted = uCapacity + n;
        const uint64_t uHalfAgain = uCapacity + uCapacity / 2;
        const uint64_t uNew = uWanted < uHalfAgain ? uHalfAgain : uWanted;
        const uint64_t uBytes = uNew * sizeof(T);
        QOR_ASSERT(uBytes <= 0xFFFFFFFFu && "xtl::vector: size beyond the 32-bit limit");
        if (uBytes > 0xFFFFFFFFu || uBytes == 0)
            return;
        T* p = static_cast<T*>(std::malloc(static_cast<size_t>(uBytes)));
        QOR_ASSERT(p && "xtl::vector: out of memory");
        if (!p)
            return;
        const uint32_t uCount = size();
        if (m_pStart)
        {
            std::memcpy(p, m_pStart, static_cast<size_t>(uCount) * sizeof(T));
            std::free(m_pStart);
        }
        m_pStart = p;
        m_pEnd = p + uCount;
        m_pLimit = p + uNew;
    }

    T* begin() { return m_pStart; }
    T* end() { return m_pEnd; }
    const T* begin() const { return m_pStart; }
    const T* end() const { return m_pEnd; }

private:
    static T& OutOfRange()
    {
        static T s_Scratch{};
        s_Scratch = T();
        return s_Scratch;
    }

    T* m_pStart;
    T* m_pEnd;
    T* m_pLimit;
};
} // namespace xtl

// The copy-on-write vector: one data pointer to a reference-counted block.
//
// Copying a vector shares its block; every writing access first gives the
// writer a private block, so other holders keep their contents. PushBack
// grows the capacity by exactly one element: callers that build long lists
// reserve with Resize first.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>

#include "xbase/QorRefmem.h"
#include "xbase/StandardWrappers.h"
#include "xbase/XString.h"

template <class T> class XtsVector
{
public:
    XtsVector() : m_pData(nullptr) {}
    XtsVector(const XtsVector& other) { QorRefmemAddRef(&m_pData, other.m_pData); }
    XtsVector(XtsVector&& other) noexcept : m_pData(other.m_pData) { other.m_pData = nullptr; }
    ~XtsVector() { QorRefmemRelease(&m_pData); }

    XtsVector& operator=(const XtsVector& other)
    {
        QorRefmemAssign(&m_pData, other.m_pData);
        return *this;
    }
    XtsVector& operator=(XtsVector&& other) noexcept
    {
        if (this != &other)
        {
            QorRefmemRelease(&m_pData);
            m_pData = other.m_pData;
            other.m_pData = nullptr;
        }
        return *this;
    }

    // Texts: a block of length + 1 bytes holding the characters and the NUL.
    // A null C string, or an engine string of length 0, gives a null vector.
    XtsVector(const char* pszText) requires std::same_as<T, char> : m_pData(nullptr)
    {
        if (pszText)
            AssignText(pszText, static_cast<uint32_t>(QorStrlen(pszText)));
    }
    XtsVector(const XString& text) requires std::same_as<T, char> : m_pData(nullptr)
    {
        if (text.GetLength())
            AssignText(text, text.GetLength());
    }

    uint32_t GetTailSize() const { return QorRefmemGetTailSize(&m_pData); }
    uint32_t GetStopSize() const { return QorRefmemGetStopSize(&m_pData); }

    // Reads never copy the block.
    const T& operator[](uint32_t uIndex) const
    {
        QOR_ASSERT(uIndex < QorRefmemGetTailSize(&m_pData));
        if (uIndex >= QorRefmemGetTailSize(&m_pData))
            return OutOfRange();
        return m_pData[uIndex];
    }

    // Writes go to a private block.
    T& operator[](uint32_t uIndex)
    {
        QOR_ASSERT(uIndex < GetTailSize());
        if (uIndex >= GetTailSize() || !Unshare())
            return OutOfRange();
        return m_pData[uIndex];
    }

    // Each returns the data pointer, or null when the block could not be had
    // (reported; the vector is then unchanged).
    T* Resize(uint32_t uTailSize, uint32_t uStopSize)
    {
        QOR_ASSERT(uStopSize >= uTailSize);
        T* p = nullptr;
        return QorRefmemResize(&m_pData, uTailSize, uStopSize, &p);
    }
    T* SetSize(uint32_t n)
    {
        T* p = nullptr;
        return QorRefmemResize(&m_pData, n, n, &p);
    }
    T* Clear()
    {
        T* p = nullptr;
        return QorRefmemResize(&m_pData, 0, GetStopSize(), &p);
    }

    // The value may be an element of this vector: it is copied before the
    // block can move.
    void PushBack(const T& value) { Insert(value, false); }
    void PushFront(const T& value) { Insert(value, true); }

    // Removes element uIndex keeping the order of the others.
    void RemoveAt(uint32_t uIndex)
    {
        const uint32_t uCount = GetTailSize();
        QOR_ASSERT(uIndex < GetTailSize());
        if (uIndex >= uCount || !Unshare())
            return;
        for (uint32_t i = uIndex + 1; i < uCount; ++i)
            m_pData[i - 1] = m_pData[i];
        Resize(uCount - 1, GetStopSize());
    }

    // Removes element uIndex by moving the last element into its place.
    void RemoveSwap(uint32_t uIndex)
    {
        const uint32_t uCount = GetTailSize();
        QOR_ASSERT(uIndex < GetTailSize());
        if (uIndex >= uCount || !Unshare())
            return;
        if (uIndex != uCount - 1)
            m_pData[uIndex] = m_pData[uCount - 1];
        Resize(uCount - 1, GetStopSize());
    }

    // The block itself, for an owner that keeps blocks between vectors:
    // the vector lets go of its block with the reference it holds, or takes
    // over a block together with one reference.
    T* DetachBlock()
    {
        T* p = m_pData;
        m_pData = nullptr;
        return p;
    }
    void AttachBlock(T* pData)
    {
        QorRefmemRelease(&m_pData);
        m_pData = pData;
    }

    const T* Begin() const { return m_pData; }
    const T* End() const { return m_pData ? m_pData + GetTailSize() : nullptr; }
    const T* begin() const { return Begin(); }
    const T* end() const { return End(); }

    // Two texts are equal when they share a block or are both of count 0;
    // otherwise their counts and then their characters decide.
    friend bool operator==(const XtsVector& a, const XtsVector& b) requires std::same_as<T, char>
    {
        if (a.m_pData == b.m_pData)
            return true;
        const uint32_t n = a.GetTailSize();
        if (n != b.GetTailSize())
            return false;
        return n == 0 || QorStrcmp(a.m_pData, b.m_pData) == 0;
    }
    friend bool operator==(const XtsVector& a, const char* psz) requires std::same_as<T, char>
    {
        return QorStrcmp(a.m_pData ? a.m_pData : "", psz) == 0;
    }

private:
    void AssignText(const char* psz, uint32_t nLength)
    {
        if (nLength == 0xFFFFFFFFu || !SetSize(nLength + 1))
            return;
        QorMemcpy(m_pData, psz, nLength);
        m_pData[nLength] = 0;
    }

    void Insert(const T& value, bool bFront)
    {
        if (IsOwnElement(value))
        {
            T copy(value);
            Insert(copy, bFront);
            return;
        }
        const uint32_t uCount = GetTailSize();
        if (!GrowByOne())
            return;
        if (!bFront)
        {
            m_pData[uCount] = value;
            return;
        }
        for (uint32_t i = uCount; i > 0; --i)
            m_pData[i] = m_pData[i - 1];
        m_pData[0] = value;
    }

    bool IsOwnElement(const T& value) const
    {
        const T* p = &value;
        return m_pData && !std::less<const T*>()(p, m_pData) && std::less<const T*>()(p, End());
    }

    bool Unshare()
    {
        T* p = nullptr;
        return QorRefmemResize(&m_pData, GetTailSize(), GetStopSize(), &p) != nullptr;
    }

    // One more (default-constructed) element at the end of a private block;
    // the capacity grows by one when the block is full.
    bool GrowByOne()
    {
        const uint32_t uCount = GetTailSize();
        const uint32_t uStop = GetStopSize();
        T* p = nullptr;
        if (uCount == uStop)
        {
            if (uStop == 0xFFFFFFFFu || !QorRefmemResize(&m_pData, uCount, uStop + 1, &p))
                return false;
        }
        return QorRefmemResize(&m_pData, uCount + 1, GetStopSize(), &p) != nullptr;
    }

    // What an out-of-range access gets after the report: a scratch element
    // outside every block, so nothing outside the storage is touched.
    static T& OutOfRange()
    {
        static T s_Scratch{};
        s_Scratch = T();
        return s_Scratch;
    }

    T* m_pData;
};

// Formats printf-style into the byte vector, which then holds the text and
// its terminator (count = length + 1). Returns false (vector unchanged) when
// the text cannot be formatted or stored.
bool QorFormatToVector(XtsVector<char>& vector, const char* pszFormat, ...)
    __attribute__((format(printf, 2, 3)));

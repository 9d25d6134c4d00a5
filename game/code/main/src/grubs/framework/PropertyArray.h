// Property arrays: fixed-size arrays stored inline in a game object's data
// block, so the block stays one contiguous range that snapshots copy byte for
// byte. Every access checks its index; an index out of range is reported and
// then neither reads nor writes outside the elements (a read answers a
// zeroed dummy element, a write is ignored). The arrays do not consult the
// property mode.
//
// Elements of plain types start zeroed, so no uninitialised byte reaches a
// snapshot, a CRC or a state hash; elements with a constructor of their own
// are constructed with it, in index order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "xbase/QorPtr.h"
#include "xbase/XDebug.h"

namespace PropertyDetail
{
inline bool CheckIndex(int32_t nIndex, int32_t nSize)
{
    return QOR_CHECK((0 <= nIndex) && (nIndex < nSize), "(0 <= nIndex) && (nIndex < size)");
}

// What an out-of-range read answers: a zeroed element of the type, shared
// and read-only.
// Zeroes an array of a type without a constructor of its own, padding
// included; elements with a constructor have been built by it.
template <class T, size_t N>
void ZeroPlain(T (&aValues)[N])
{
    if constexpr (std::is_trivially_default_constructible_v<T>)
        std::memset(static_cast<void*>(aValues), 0, sizeof(aValues));
}

template <class T>
const T& Dummy()
{
    static const T s_Dummy{};
    return s_Dummy;
}
} // namespace PropertyDetail

// The second array template (the camera code's): access and assignment only.
// The general array below builds on it.
template <class T, int32_t size>
class LocalPropertyArray
{
    static_assert(size >= 1, "a property array has at least one element");

public:
    LocalPropertyArray() { PropertyDetail::ZeroPlain(m_Values); }

    const T& Get(int32_t nIndex) const
    {
        if (!PropertyDetail::CheckIndex(nIndex, size))
            return PropertyDetail::Dummy<T>();
        return m_Values[nIndex];
    }
    void Set(int32_t nIndex, const T& Value)
    {
        if (!PropertyDetail::CheckIndex(nIndex, size))
            return;
        m_Values[nIndex] = Value;
    }
    static constexpr int32_t GetSize() { return size; }

protected:
    T m_Values[size];
};

template <class T, int32_t size>
class PropertyArray : public LocalPropertyArray<T, size>
{
    using Base = LocalPropertyArray<T, size>;

public:
    using Base::Get;
    const T& operator[](int32_t nIndex) const { return Get(nIndex); }

    // The general array checks the index twice: against its size and
    // against its storage.
    void Set(int32_t nIndex, const T& Value)
    {
        if (!PropertyDetail::CheckIndex(nIndex, size))
            return;
        if (!QOR_CHECK((0 <= nIndex) && (nIndex < static_cast<int32_t>(sizeof(this->m_Values) / sizeof(this->m_Values[0]))),
                       "(0 <= nIndex) && (nIndex < (sizeof(m_Values) / sizeof(m_Values[0])))"))
            return;
        this->m_Values[nIndex] = Value;
    }

    // Calls a member operation of element nIndex with up to four further
    // arguments; an index out of range is reported and calls nothing (the
    // result is then a value-initialised R).
    template <class R, class C, class... P, class... A>
    R Invoke(int32_t nIndex, R (C::*pfn)(P...), const A&... args)
    {
        static_assert(sizeof...(A) <= 4, "Invoke hands on at most four arguments");
        if (!PropertyDetail::CheckIndex(nIndex, size))
        {
            if constexpr (std::is_void_v<R>)
                return;
            else
                return R{};
        }
        return (this->m_Values[nIndex].*pfn)(args...);
    }
    template <class R, class C, class... P, class... A>
    R Invoke(int32_t nIndex, R (C::*pfn)(P...) const, const A&... args) const
    {
        static_assert(sizeof...(A) <= 4, "Invoke hands on at most four arguments");
        if (!PropertyDetail::CheckIndex(nIndex, size))
        {
            if constexpr (std::is_void_v<R>)
                return;
            else
                return R{};
        }
        return (this->m_Values[nIndex].*pfn)(args...);
    }
};

// An array of the engine's counted smart pointers: storing takes a reference
// on the new object before releasing the old one, so storing the pointer
// already in the slot is safe; destruction releases every element.
template <class T, int32_t size>
class PropertyPtrArray
{
    static_assert(size >= 1, "a property array has at least one element");

public:
    QorPtr<T>& Get(int32_t nIndex)
    {
        if (!PropertyDetail::CheckIndex(nIndex, size))
        {
            // A fresh empty pointer each time, so a write through it is lost
            // rather than stored anywhere.
            static QorPtr<T> s_Dummy;
            s_Dummy = nullptr;
            return s_Dummy;
        }
        return m_Values[nIndex];
    }
    void Set(int32_t nIndex, const QorPtr<T>& Value)
    {
        if (!PropertyDetail::CheckIndex(nIndex, size))
            return;
        m_Values[nIndex] = Value.Get();
    }
    static constexpr int32_t GetSize() { return size; }

private:
    QorPtr<T> m_Values[size];
};

// Intrusive reference counting: the counted base QorAutoObject, the smart
// pointer QorPtr and the checked interface holder QorIfPtr.
//
// QorPtr<T> calls nothing but T's add-reference and release operations,
// reached through QorRefTraits<T>. By default these are the member functions
// AddRef() and Release() of T, which covers
//   - engine interfaces (virtual AddRef/Release; the object deletes itself),
//   - QorAutoObject and its descendants (locked count, delete-self at zero),
//   - classes with a plain count of their own that provide the two members.
// A type whose operations are named otherwise specialises QorRefTraits.
// Results of AddRef/Release are ignored. For a QorPtr<const T> the count is
// changed through a non-const pointer: counting is not a change of value.
#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>

#include "xbase/XDebug.h"

template <class T> struct QorRefTraits
{
    typedef std::remove_const_t<T> Mutable;
    static void AddRef(T* p) { const_cast<Mutable*>(p)->AddRef(); }
    static void Release(T* p) { const_cast<Mutable*>(p)->Release(); }
};

// Base of counted objects that are not engine interfaces. The count is
// changed only by locked operations, so holders on several threads may share
// one object; exactly one of them sees the count reach zero.
class QorAutoObject
{
public:
    QorAutoObject() : m_Refs(0) {}
    // A copy is a new object: it has no holders yet.
    QorAutoObject(const QorAutoObject&) : m_Refs(0) {}
    QorAutoObject& operator=(const QorAutoObject&) { return *this; }

    virtual ~QorAutoObject() { QOR_ASSERT(m_Refs == 0); }
    // Called by the release that takes the count to zero.
    virtual void DeleteSelf() { delete this; }

    void AddRef() const { __atomic_add_fetch(&m_Refs, 1u, __ATOMIC_RELAXED); }
    void Release() const
    {
        if (__atomic_sub_fetch(&m_Refs, 1u, __ATOMIC_ACQ_REL) == 0)
            const_cast<QorAutoObject*>(this)->DeleteSelf();
    }
    uint32_t GetRefCount() const { return __atomic_load_n(&m_Refs, __ATOMIC_RELAXED); }

protected:
    mutable uint32_t m_Refs;
};

template <class T> class QorPtr
{
public:
    typedef T ElementType;

    QorPtr() : m_p(nullptr) {}
    QorPtr(T* p) : m_p(p)
    {
        if (p)
            QorRefTraits<T>::AddRef(p);
    }
    QorPtr(const QorPtr& other) : QorPtr(other.m_p) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    QorPtr(const QorPtr<U>& other) : QorPtr(static_cast<T*>(other.Get()))
    {
    }
    QorPtr(QorPtr&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
    ~QorPtr()
    {
        if (m_p)
            QorRefTraits<T>::Release(m_p);
    }

    // The new object gains its reference before the old one loses its own,
    // so assigning the held object, or one kept alive only by the old one,
    // never destroys it.
    QorPtr& operator=(T* p)
    {
        if (p)
            QorRefTraits<T>::AddRef(p);
        T* pOld = m_p;
        m_p = p;
        if (pOld)
            QorRefTraits<T>::Release(pOld);
        return *this;
    }
    QorPtr& operator=(const QorPtr& other) { return *this = other.m_p; }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    QorPtr& operator=(const QorPtr<U>& other)
    {
        return *this = static_cast<T*>(other.Get());
    }
    QorPtr& operator=(QorPtr&& other) noexcept
    {
        if (this != &other)
        {
            T* pOld = m_p;
            m_p = other.m_p;
            other.m_p = nullptr;
            if (pOld)
                QorRefTraits<T>::Release(pOld);
        }
        return *this;
    }

    T* operator->() const
    {
        QOR_ASSERT(m_p != 0);
        return m_p;
    }
    T& operator*() const
    {
        QOR_ASSERT(m_p != 0);
        return *m_p;
    }
    T* Get() const { return m_p; }
    bool operator!() const { return m_p == nullptr; }
    explicit operator bool() const { return m_p != nullptr; }

    // Takes over a reference the caller already owns (an out argument of a
    // creating call) without adding one; releases the former object.
    void Attach(T* p)
    {
        T* pOld = m_p;
        m_p = p;
        if (pOld)
            QorRefTraits<T>::Release(pOld);
    }
    // Hands the held reference to the caller and leaves the pointer null.
    T* Detach()
    {
        T* p = m_p;
        m_p = nullptr;
        return p;
    }

    friend bool operator==(const QorPtr& a, const QorPtr& b) { return a.m_p == b.m_p; }
    friend bool operator==(const QorPtr& a, const T* p) { return a.m_p == p; }
    // Ordered by address, so counted pointers can be map keys.
    friend bool operator<(const QorPtr& a, const QorPtr& b) { return std::less<const T*>()(a.m_p, b.m_p); }

private:
    T* m_p;
};

// Holder of one engine interface pointer whose access asserts that it is set.
// It adds no reference: it names a pointer whose lifetime the owner manages.
template <class T> class QorIfPtr
{
public:
    QorIfPtr() : m_pif(nullptr) {}
    QorIfPtr(T* p) : m_pif(p) {}
    QorIfPtr& operator=(T* p)
    {
        m_pif = p;
        return *this;
    }
    T* operator->() const
    {
        QOR_ASSERT(m_pif);
        return m_pif;
    }
    T* Get() const { return m_pif; }
    bool operator!() const { return m_pif == nullptr; }

private:
    T* m_pif;
};

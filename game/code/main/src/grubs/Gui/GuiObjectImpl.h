// The root of every GUI object, items and events alike: a plain reference
// count, a run-time type id per class (the hash of the class name) and a
// virtual deletion; the checked cast; and the handles that hold one
// reference each. The GUI runs on the main thread only: counts are plain.
#pragma once

#include <cstdint>

#include "grubs/Gui/GuiHash.h"

namespace Gui
{
class ObjectImpl
{
public:
    static constexpr uint32_t g_TypeId = Hash::Of("ObjectImpl");

    ObjectImpl();
    ObjectImpl(const ObjectImpl&) = delete;
    ObjectImpl& operator=(const ObjectImpl&) = delete;
    // Reports a count that is not 0 and goes on.
    virtual ~ObjectImpl();

    // The class's own id or one of its kind chain's.
    virtual bool IsKindOf(uint32_t uTypeId) const { return uTypeId == g_TypeId; }
    virtual uint32_t GetTypeId() const { return g_TypeId; }
    // Called when the last reference goes: heap objects free themselves;
    // events, which live on their sender's stack, do nothing.
    virtual void Delete() { delete this; }

    void AddRef() { ++m_Refs; }
    // Deletes at 0.
    void Release()
    {
        if (--m_Refs == 0)
            Delete();
    }
    int32_t GetRefs() const { return m_Refs; }

    // GUI objects alive in the process (tests and fuzzers compare counts).
    static int32_t GetLiveCount();

protected:
    int32_t m_Refs = 0;
};

// p as a T. An object of another kind is reported and gives null: a
// pointer of the wrong class could only be misused. Null passes without a
// report.
void ReportBadCast();
template <class T, class U> T* Cast(U* p)
{
    if (p && !p->IsKindOf(T::g_TypeId))
    {
        ReportBadCast();
        return nullptr;
    }
    return static_cast<T*>(p);
}

// A handle: one pointer to a T (or null) owning one reference. Typed
// handles have this layout and add forwarding operations.
template <class T> class HandleOf
{
public:
    using Impl = T;

    HandleOf() = default;
    HandleOf(T* p) : m_p(p)
    {
        if (m_p)
            m_p->AddRef();
    }
    HandleOf(const HandleOf& other) : HandleOf(other.m_p) {}
    // From a handle or pointer of another class: the checked cast first.
    template <class U> explicit HandleOf(const HandleOf<U>& other) : HandleOf(Cast<T>(other.Get())) {}
    template <class U> explicit HandleOf(U* p) : HandleOf(Cast<T>(p)) {}
    ~HandleOf()
    {
        if (m_p)
            m_p->Release();
    }
    // The new object gains its reference before the old one loses its:
    // assigning the held object keeps it alive.
    HandleOf& operator=(T* p)
    {
        if (p)
            p->AddRef();
        T* pOld = m_p;
        m_p = p;
        if (pOld)
            pOld->Release();
        return *this;
    }
    HandleOf& operator=(const HandleOf& other) { return *this = other.m_p; }

    bool IsValid() const { return m_p != nullptr; }
    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    template <class U> bool operator==(const HandleOf<U>& other) const
    {
        return static_cast<const void*>(m_p) == static_cast<const void*>(other.Get());
    }
    bool operator==(const T* p) const { return m_p == p; }

private:
    T* m_p = nullptr;
};

// Any GUI object.
class Object : public HandleOf<ObjectImpl>
{
public:
    using HandleOf<ObjectImpl>::HandleOf;
    using HandleOf<ObjectImpl>::operator=;
};
} // namespace Gui

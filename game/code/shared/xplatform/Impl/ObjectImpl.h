// The root of every platform object, the one-pointer handle that holds one
// reference, and the copy-on-write lists built on the base library's vector.
//
// Reference counts change only by atomic operations, so the switch's worker
// thread and the main thread may add and drop references to one object at
// once; the release that brings the count to 0 destroys the object, and of
// two releases racing for the last references exactly one does.
#pragma once

#include <atomic>
#include <cstdint>

#include "xbase/XtsVector.h"
#include "xplatform/Impl/PlatformEnums.h"

namespace XPlatform
{
class StreamImpl;

class ObjectImpl
{
public:
    static constexpr uint32_t c_ClassId = kClassId_Object;

    ObjectImpl() = default;
    ObjectImpl(const ObjectImpl&) = delete;
    ObjectImpl& operator=(const ObjectImpl&) = delete;

    // An object may only die unreferenced: reports "m_RefCount == 0".
    virtual ~ObjectImpl()
    {
        if (m_RefCount.load(std::memory_order_relaxed) != 0)
            ReportLiveDestroy();
    }
    virtual bool IsKindOf(uint32_t uClassId) const { return uClassId == kClassId_Object; }
    virtual uint32_t GetClassId() const { return kClassId_Object; }
    // The root writes and reads nothing.
    virtual bool Write(StreamImpl* pStream);
    virtual bool Read(StreamImpl* pStream);
    // Runs the destructor chain and frees the object.
    virtual void Destroy();

    // Reports "m_RefCount > 0" when the count wraps.
    void AddRef()
    {
        if (m_RefCount.fetch_add(1, std::memory_order_relaxed) == 0xFFFFFFFFu)
            ReportCount();
    }
    // The first reference of an object just made, which no other thread can
    // reach yet: a plain store. An object that already has references gets
    // an ordinary one.
    void AddFirstRef()
    {
        if (m_RefCount.load(std::memory_order_relaxed) != 0)
            AddRef();
        else
            m_RefCount.store(1, std::memory_order_relaxed);
    }
    // Reports "m_RefCount > 0" for a count already at 0 and changes nothing;
    // the release that takes the count from 1 to 0 destroys the object.
    void Release()
    {
        // A count of 1 is the caller's own reference: no other holder is
        // left to race with, and every other holder's release happened
        // before this load, so the object goes without a locked instruction.
        uint32_t uCount = m_RefCount.load(std::memory_order_acquire);
        if (uCount == 1)
        {
            m_RefCount.store(0, std::memory_order_relaxed);
            Destroy();
            return;
        }
        // Otherwise the decision to destroy comes from this release's own
        // decrement: the compare-exchange never takes the count below 0, and
        // only the release that replaced 1 destroys.
        do
        {
            if (uCount == 0)
            {
                ReportCount();
                return;
            }
        } while (!m_RefCount.compare_exchange_weak(uCount, uCount - 1, std::memory_order_acq_rel,
                                                   std::memory_order_relaxed));
        if (uCount == 1)
            Destroy();
    }
    uint32_t GetRefs() const { return m_RefCount.load(std::memory_order_acquire); }

    // Platform objects carry no printable names.
    static const char* GetDebugName() { return "[Debug Only]"; }
    // A data page of value fields only made in its form's pooled allocation
    // (see DataPageImpl::Create), told apart without a virtual call where
    // page trees are written and dropped element by element.
    bool IsPooledValuePage() const { return m_bPooledValuePage; }

protected:
    // Set only by such a page.
    bool m_bPooledValuePage = false;

private:
    static void ReportCount();
    static void ReportLiveDestroy();

    std::atomic<uint32_t> m_RefCount{0};
};

template <class T>
class Handle
{
public:
    Handle() = default;
    Handle(T* p) : m_p(p)
    {
        if (m_p)
            m_p->AddRef();
    }
    Handle(const Handle& other) : Handle(other.m_p) {}
    Handle(Handle&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
    // A handle to an object just made (its first reference, see
    // ObjectImpl::AddFirstRef).
    static Handle Fresh(T* p)
    {
        Handle h;
        if (p)
            p->AddFirstRef();
        h.m_p = p;
        return h;
    }

    // Kind-tested conversion: holds the object only when it is of T's class.
    template <class U>
    explicit Handle(const Handle<U>& other)
    {
        ObjectImpl* p = other.Get();
        if (p && p->IsKindOf(T::c_ClassId))
        {
            p->AddRef();
            m_p = static_cast<T*>(p);
        }
    }
    // Up-cast that takes over the other handle's reference.
    template <class U>
    Handle(Handle<U>&& other) noexcept requires std::is_base_of_v<T, U> : m_p(other.Detach())
    {
    }
    ~Handle() { Reset(); }

    // The new object gains its reference before the old one loses its own,
    // so assigning a handle to itself keeps the object alive.
    Handle& operator=(T* p)
    {
        if (p)
            p->AddRef();
        T* pOld = m_p;
        m_p = p;
        if (pOld)
            pOld->Release();
        return *this;
    }
    Handle& operator=(const Handle& other) { return *this = other.m_p; }
    Handle& operator=(Handle&& other) noexcept
    {
        if (this != &other)
        {
            T* pOld = m_p;
            m_p = other.m_p;
            other.m_p = nullptr;
            if (pOld)
                pOld->Release();
        }
        return *this;
    }

    template <class U>
    Handle& operator=(Handle<U>&& other) noexcept requires std::is_base_of_v<T, U>
    {
        T* pOld = m_p;
        m_p = other.Detach();
        if (pOld)
            pOld->Release();
        return *this;
    }

    // The pointer, whose reference the caller takes over; the handle is left
    // empty.
    T* Detach()
    {
        T* p = m_p;
        m_p = nullptr;
        return p;
    }
    void Reset()
    {
        T* pOld = m_p;
        m_p = nullptr;
        if (pOld)
            pOld->Release();
    }
    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    bool IsValid() const { return m_p != nullptr; }
    explicit operator bool() const { return m_p != nullptr; }
    // Up-casts to a handle of a base class.
    template <class U>
    operator Handle<U>() const requires std::is_base_of_v<U, T>
    {
        return Handle<U>(m_p);
    }

private:
    T* m_p = nullptr;
};

static_assert(sizeof(Handle<ObjectImpl>) == sizeof(void*), "a handle is one pointer");

// A copy-on-write vector of handles: one pointer to a shared block, growing
// by exactly one element per push.
template <class T>
using HandleVector = XtsVector<Handle<T>>;
// A list of 64-bit codes in the same layout.
using CodeList = XtsVector<uint64_t>;

// The element at the index, or an empty handle for an index at or beyond
// the count (reported "uIndex < QorRefmemGetTailSize(&m_pData)").
template <class T>
Handle<T> GetElement(const HandleVector<T>& vector, uint32_t uIndex)
{
    return vector[uIndex];
}

// Erasing moves the last element into the gap (the order of the rest is not
// kept); erasing the last element only shrinks the vector.
template <class T>
void EraseAt(XtsVector<T>& vector, uint32_t uIndex)
{
    vector.RemoveSwap(uIndex);
}
template <class T>
void ErasePos(XtsVector<T>& vector, const T* pPos)
{
    const T* pBegin = vector.Begin();
    const uint32_t uIndex = pBegin && pPos >= pBegin ? static_cast<uint32_t>(pPos - pBegin) : 0xFFFFFFFFu;
    vector.RemoveSwap(uIndex);
}

bool ContainsCode(const CodeList& list, uint64_t uCode);
// Erases the first element equal to the code keeping the order of the rest;
// false when none is.
bool RemoveCode(CodeList& list, uint64_t uCode);
} // namespace XPlatform

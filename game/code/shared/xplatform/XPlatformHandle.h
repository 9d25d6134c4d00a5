// The public handles through which the rest of the game reaches platform
// objects: one pointer to a reference-counted object, or null. An empty
// handle is never an error: every operation on one gives a fixed, harmless
// default. The common operations are written once over the implementation
// class; each handle class adds the operations it offers.
//
// This file holds the model and the three handles that carry messages:
// any object (Object), a data page (Docket) and a request ticket (Gopher).
#pragma once

#include <cstdint>

#include "xbase/XDebug.h"
#include "xbase/XString.h"
#include "xbase/XtsVector.h"
#include "xplatform/Impl/ObjectImpl.h"
#include "xplatform/XPlatformResult.h"

namespace XPlatform
{
class DataPageImpl;
class GopherImpl;

// The common operations over the implementation class T. The pointer is
// kept as the root class, so handles of a class whose definition is not in
// sight can still be copied, assigned and dropped; only Get needs it.
template <class T>
class PublicHandle
{
public:
    using Impl = T;

    PublicHandle() = default;
    PublicHandle(const PublicHandle& other) : m_p(other.m_p)
    {
        if (m_p)
            m_p->AddRef();
    }
    PublicHandle(PublicHandle&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
    ~PublicHandle() { Reset(); }

    // The new reference is taken before the old one is dropped, so a
    // handle assigned to itself (or to another handle of its object) keeps
    // the object alive.
    PublicHandle& operator=(const PublicHandle& other)
    {
        Assign(other.m_p);
        return *this;
    }
    PublicHandle& operator=(PublicHandle&& other) noexcept
    {
        if (this != &other)
        {
            ObjectImpl* pOld = m_p;
            m_p = other.m_p;
            other.m_p = nullptr;
            if (pOld)
                pOld->Release();
        }
        return *this;
    }

    void Reset()
    {
        ObjectImpl* pOld = m_p;
        m_p = nullptr;
        if (pOld)
            pOld->Release();
    }
    bool IsValid() const { return m_p != nullptr; }
    T* Get() const { return static_cast<T*>(m_p); }
    // The held object as the root class (no class definition needed).
    ObjectImpl* GetObjectImpl() const { return m_p; }
    // One more reference on the held object, which must exist.
    void AddRef() const
    {
        if (QOR_CHECK(m_p != nullptr, "m_pObject != 0"))
            m_p->AddRef();
    }

protected:
    explicit PublicHandle(ObjectImpl* p) : m_p(p)
    {
        if (m_p)
            m_p->AddRef();
    }
    void Assign(ObjectImpl* p)
    {
        if (p)
            p->AddRef();
        ObjectImpl* pOld = m_p;
        m_p = p;
        if (pOld)
            pOld->Release();
    }
    // Holds the object only when it is of the class; otherwise empty.
    void AssignKind(ObjectImpl* p, uint32_t uClassId) { Assign(p && p->IsKindOf(uClassId) ? p : nullptr); }
    // Takes over a reference the caller already owns.
    void Adopt(ObjectImpl* p)
    {
        ObjectImpl* pOld = m_p;
        m_p = p;
        if (pOld)
            pOld->Release();
    }

    ObjectImpl* m_p = nullptr;
};

// Any platform object; the type of list elements and of answers, cast to a
// typed handle by the typed assignment of that handle.
class Object : public PublicHandle<ObjectImpl>
{
public:
    Object() = default;
    explicit Object(ObjectImpl* p) : PublicHandle(p) {}
    template <class U>
    explicit Object(const Handle<U>& h) : PublicHandle(h.Get())
    {
    }
    // Any typed handle's object.
    template <class U>
    explicit Object(const PublicHandle<U>& h) : PublicHandle(h.GetObjectImpl())
    {
    }
};

// The scalar field types a page handle reads and writes.
#define XPLATFORM_DOCKET_SCALARS(X)                                                                                    \
    X(Bool, bool)                                                                                                      \
    X(Uint8, uint8_t)                                                                                                  \
    X(Uint16, uint16_t)                                                                                                \
    X(Uint32, uint32_t)                                                                                                \
    X(Uint64, uint64_t)                                                                                                \
    X(Sint8, int8_t)                                                                                                   \
    X(Sint16, int16_t)                                                                                                 \
    X(Sint32, int32_t)                                                                                                 \
    X(Sint64, int64_t)                                                                                                 \
    X(Float32, float)                                                                                                  \
    X(Float64, double)

// A data page. Field operations name the field by its text; they return
// true exactly when the page's accessor succeeds (a wrong name, size or
// type gives false with the output untouched), and false on an empty
// handle.
class Docket : public PublicHandle<DataPageImpl>
{
public:
    Docket() = default;
    explicit Docket(DataPageImpl* p);
    explicit Docket(const Handle<DataPageImpl>& h);
    // Typed assignment: a page, or else the empty handle.
    Docket& operator=(const Object& object)
    {
        AssignKind(object.Get(), kClassId_DataPage);
        return *this;
    }
    using PublicHandle::operator=;

#define XPLATFORM_DOCKET_FIELD(name, type)                                                                             \
    bool Get##name(const char* pszName, type& value) const;                                                            \
    bool Set##name(const char* pszName, type value) const;
    XPLATFORM_DOCKET_SCALARS(XPLATFORM_DOCKET_FIELD)
#undef XPLATFORM_DOCKET_FIELD
    bool GetString(const char* pszName, XString& value) const;
    bool SetString(const char* pszName, const char* pszValue) const;
    bool GetBuffer(const char* pszName, XtsVector<char>& value) const;
    bool SetBuffer(const char* pszName, const XtsVector<char>& value) const;
    bool GetDocket(const char* pszName, Docket& value) const;
    bool SetDocket(const char* pszName, const Docket& value) const;
    // Empties the list, then appends every page of the vector field (an
    // empty handle for a null element); the vector is stored back, so a
    // successful read counts as one change of the page.
    bool GetDockets(const char* pszName, XtsVector<Docket>& list) const;
    bool SetDockets(const char* pszName, const XtsVector<Docket>& list) const;
    // The page's readable text; empty for an empty handle.
    void ToText(XString& text) const;
    // "[Debug Only]", or empty for an empty handle.
    void GetDebugText(XString& text) const;
};

// The ticket of one request.
class Gopher : public PublicHandle<GopherImpl>
{
public:
    Gopher() = default;
    explicit Gopher(GopherImpl* p);
    explicit Gopher(const Handle<GopherImpl>& h);

    // After the expiry test (an overdue ticket is expired): the ticket's
    // result; kResult_Failure for an empty handle.
    Result GetResult() const;
    // Pending or running; false for an empty handle.
    bool IsBusy() const;
    uint32_t GetLength() const;
    // The answer at the index; an index at or beyond GetLength is reported
    // and gives an empty handle.
    Object GetAnswer(uint32_t uIndex) const;
};

// Copies a vector of implementation handles into a list of public handles,
// in order, empty elements as empty handles. The list is emptied first.
template <class Out, class Container>
void CopyHandles(const Container& in, XtsVector<Out>& out)
{
    out.Clear();
    for (const auto& element : in)
        out.PushBack(Out(element.Get()));
}
} // namespace XPlatform

/*
 * Forwards each handle operation to the implementation object once the pointer has been tested, so
 * an empty handle gets a fixed default and its null pointer is never used. Page accessors answer
 * with a Result that is narrowed here to true or false, so a caller cannot tell an empty handle
 * from a failed accessor. Nested pages and lists leave as handles holding their own references,
 * independent of the local containers they were read through.
 */
#include "xplatform/XPlatformHandle.h"

#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Impl/MethodImpl.h"

namespace XPlatform
{
Docket::Docket(DataPageImpl* p) : PublicHandle(p) {}
Docket::Docket(const Handle<DataPageImpl>& h) : PublicHandle(h.Get()) {}

// Each row of the scalar list becomes one getter and one setter: X(Uint32, uint32_t) gives
// GetUint32 and SetUint32. A new row therefore needs accessors of the same names on DataPageImpl.
#define XPLATFORM_DOCKET_FIELD(name, type)                                                                             \
    bool Docket::Get##name(const char* pszName, type& value) const                                                     \
    {                                                                                                                  \
        return m_p && Get()->Get##name(pszName, value) == kResult_Success;                                               \
    }                                                                                                                  \
    bool Docket::Set##name(const char* pszName, type value) const                                                      \
    {                                                                                                                  \
        return m_p && Get()->Set##name(pszName, value) == kResult_Success;                                               \
    }
XPLATFORM_DOCKET_SCALARS(XPLATFORM_DOCKET_FIELD)
#undef XPLATFORM_DOCKET_FIELD

bool Docket::GetString(const char* pszName, XString& value) const
{
    // Read into a local first, so a failed read leaves the caller's string as it was.
    XtsVector<char> text;
    if (!m_p || Get()->GetString(pszName, text) != kResult_Success)
        return false;
    // A null Begin() becomes the empty string, so XString is never assigned a null pointer.
    value = text.Begin() ? text.Begin() : "";
    return true;
}

bool Docket::SetString(const char* pszName, const char* pszValue) const
{
    // Null text is stored as an empty string, not refused.
    return m_p && Get()->SetString(pszName, XtsVector<char>(pszValue ? pszValue : "")) == kResult_Success;
}

bool Docket::GetBuffer(const char* pszName, XtsVector<char>& value) const
{
    return m_p && Get()->GetBuffer(pszName, value) == kResult_Success;
}

bool Docket::SetBuffer(const char* pszName, const XtsVector<char>& value) const
{
    return m_p && Get()->SetBuffer(pszName, value) == kResult_Success;
}

bool Docket::GetDocket(const char* pszName, Docket& value) const
{
    Handle<DataPageImpl> page;
    if (!m_p || Get()->GetPage(pszName, page) != kResult_Success)
        return false;
    // Assign takes a reference of its own before the local handle drops the one it holds. On
    // failure the caller's handle keeps its old page.
    value.Assign(page.Get());
    return true;
}

bool Docket::SetDocket(const char* pszName, const Docket& value) const
{
    return m_p && Get()->SetPage(pszName, Handle<DataPageImpl>(value.Get())) == kResult_Success;
}

bool Docket::GetDockets(const char* pszName, XtsVector<Docket>& list) const
{
    // Cleared before any test, so an empty handle or a failed read leaves no stale entries.
    list.Clear();
    if (!m_p)
        return false;
    HandleVector<ObjectImpl> objects;
    if (Get()->GetVector(pszName, objects) != kResult_Success)
        return false;
    for (const Handle<ObjectImpl>& element : objects)
    {
        ObjectImpl* p = element.Get();
        // An element of another kind is reported, then AssignKind turns it into an empty handle.
        // Positions are kept: page, other, null gives page, empty, empty.
        QOR_CHECK(p == nullptr || p->IsKindOf(kClassId_DataPage), "(*Iter == 0) || (*Iter)->IsKindOf(kClassId_DataPage)");
        Docket docket;
        docket.AssignKind(p, kClassId_DataPage);
        list.PushBack(docket);
    }
    // The result is that of storing back, so false here can come with a filled list.
    return Get()->SetVector(pszName, objects) == kResult_Success;
}

bool Docket::SetDockets(const char* pszName, const XtsVector<Docket>& list) const
{
    if (!m_p)
        return false;
    HandleVector<ObjectImpl> objects;
    // An empty docket goes in as a null element, so count and order stay those of the list.
    for (const Docket& docket : list)
        objects.PushBack(Handle<ObjectImpl>(docket.Get()));
    return Get()->SetVector(pszName, objects) == kResult_Success;
}

void Docket::ToText(XString& text) const
{
    text = m_p ? Get()->GetDebugText() : XString();
}

void Docket::GetDebugText(XString& text) const
{
    text = m_p ? ObjectImpl::GetDebugName() : "";
}

Gopher::Gopher(GopherImpl* p) : PublicHandle(p) {}
Gopher::Gopher(const Handle<GopherImpl>& h) : PublicHandle(h.Get()) {}

Result Gopher::GetResult() const
{
    return m_p ? Get()->GetResult() : kResult_Failure;
}

bool Gopher::IsBusy() const
{
    // Read once, so both comparisons judge the same state. An empty handle counts as failed, which
    // ends a loop that waits while busy.
    const Result uResult = m_p ? Get()->GetResult() : kResult_Failure;
    return uResult == kResult_Pending || uResult == kResult_Running;
}

uint32_t Gopher::GetLength() const
{
    return m_p ? Get()->GetLength() : 0;
}

Object Gopher::GetAnswer(uint32_t uIndex) const
{
    return m_p ? Object(Get()->GetAnswer(uIndex)) : Object();
}
} // namespace XPlatform

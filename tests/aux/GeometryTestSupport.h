// Shared helpers of the geometry tool tests (mesh builder, extraction,
// conversions): the engine started once, objects made through the registry
// and held by smart pointers, and element arrays read and written as
// vectors.
#pragma once

#include <cstring>
#include <vector>

#include "support/EngineStart.h"
#include "xbase/QorObjectHelpers.h"
#include "xbase/QorPtr.h"
#include "xctr/XAction.h"
#include "xctr/XMFImpl.h"

namespace geotest
{
// The engine started and the action classes built, once per program.
inline void Start()
{
    static const bool s_bStarted = [] {
        QorStartEngineOnce();
        XActionClass::InitialiseActionSystem();
        return true;
    }();
    (void)s_bStarted;
}

// A new T made through the registry by its class (the engine is started
// first), held by the pointer.
template <class T>
QorPtr<T> New()
{
    Start();
    return QorPtr<T>(QorCreateInstance<T>());
}

// A new object of the class under the interface I, held by the pointer.
template <class I>
QorPtr<I> Create(const GUID& clsid)
{
    Start();
    I* p = nullptr;
    QorGetRezur()->CreateInstance(clsid, QorIidOf<I>(), reinterpret_cast<void**>(&p));
    QorPtr<I> held(p);
    if (p)
        p->Release();
    return held;
}

template <class T, class C, class D>
void SetArray(D* pCtr, QorMFMember C::*pField, const std::vector<T>& values)
{
    T* p = QorMFGetWritableData<T>(pCtr, pField, nullptr, static_cast<uint32_t>(values.size()));
    if (p && !values.empty())
        std::memcpy(p, values.data(), values.size() * sizeof(T));
}

template <class T, class C, class D>
std::vector<T> GetArray(D* pCtr, QorMFMember C::*pField)
{
    uint32_t n = 0;
    const T* p = QorMFGetData<T>(pCtr, pField, &n);
    return p ? std::vector<T>(p, p + n) : std::vector<T>();
}

// A new vertex set of class T holding the elements.
template <class T, class E>
QorPtr<T> MakeSet(const std::vector<E>& values)
{
    QorPtr<T> p = New<T>();
    SetArray(p.Get(), &T::m_Elements, values);
    return p;
}
} // namespace geotest

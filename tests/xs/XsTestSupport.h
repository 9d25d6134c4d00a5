// Shared set-up of the scene-graph tests: the engine is started once with
// the base, container and scene-graph classes registered, and a few helpers
// create scene objects by class and count what is alive.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "xbase/Rezur.h"
#include "support/TestContainers.h"
#include "xctr/XContainer.h"
#include "xctr/XMFImpl.h"


// A new T (created through its class), with one reference.
template <class T>
T* XsNew()
{
    return static_cast<T*>(NewContainerOfClass(T::c_clsid));
}

// Live instances of every scene-graph container class.
uint32_t XsLiveObjects();

// Appends the child to the parent's children (which then hold it) and drops
// the caller's reference; returns the child.
template <class Parent, class T>
T* XsAdopt(Parent* pParent, T* pChild)
{
    pParent->AddChild(pChild);
    pChild->Release();
    return pChild;
}

// Replaces a multi-value field's elements.
template <class T, class C, class D>
void SetArray(D* pCtr, QorMFMember C::*pField, const std::vector<T>& values)
{
    T* p = QorMFGetWritableData<T>(pCtr, pField, nullptr, static_cast<uint32_t>(values.size()));
    if (!values.empty())
        std::memcpy(p, values.data(), values.size() * sizeof(T));
}

// A multi-value field's elements.
template <class T, class C, class D>
std::vector<T> GetArray(D* pCtr, QorMFMember C::*pField)
{
    uint32_t n = 0;
    const T* p = QorMFGetData<T>(pCtr, pField, &n);
    return std::vector<T>(p, p + n);
}

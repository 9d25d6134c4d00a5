// Shared set-up of the animation tests: the engine starts once with every
// linked unit's classes registered; helpers make objects by class, build
// small libraries and scene graphs, and count what is alive.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "anim/XAnimClipLibrary.h"
#include "xbase/Rezur.h"
#include "xctr/XContainer.h"

// A new container of the class (created through the registry), with one
// reference.
template <class T>
T* AnimNew()
{
    IXUnknown* p = QorGetRezur()->CreateInstance(*T::c_class.GetClassGuid());
    T* pObj = p ? static_cast<T*>(static_cast<typename T::QorPrimaryInterface*>(p)) : nullptr;
    if (pObj)
        pObj->AddRef();
    return pObj;
}

// Live objects of the animation unit's classes and the scene graph's.
uint32_t AnimLiveObjects();

// A key with both tangents (x, y).
XAnimKey Key(float t, float v, float tx = 1.0f, float ty = 0.0f);
// A contributing curve with constant infinities.
XAnimCurve Curve(uint16_t uAttribute, std::initializer_list<XAnimKey> keys);

// Archive bytes of a library (as the root of a binary archive), and a
// library read back from such bytes (null when the read failed).
std::vector<uint8_t> SaveLibrary(XAnimClipLibrary* pLibrary, HRESULT* phr = nullptr);
XAnimClipLibrary* LoadLibrary(const std::vector<uint8_t>& bytes, HRESULT* phr = nullptr);

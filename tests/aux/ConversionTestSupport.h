// Helpers of the conversion-action tests: objects made by class, images
// filled from bytes, and field arrays read and written whole.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "xbase/QorObjectHelpers.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Image.h"

// A new object of T's class (through the registry), with one reference.
template <class T>
T* ConvNew()
{
    T* p = QorCreateInstance<T>();
    if (p)
        p->AddRef();
    return p;
}

template <class T, class C, class D>
void ConvSetArray(D* pCtr, QorMFMember C::*pField, const std::vector<T>& values)
{
    T* p = QorMFGetWritableData<T>(pCtr, pField, nullptr, static_cast<uint32_t>(values.size()));
    if (!values.empty())
        std::memcpy(p, values.data(), values.size() * sizeof(T));
}

template <class T, class C, class D>
std::vector<T> ConvGetArray(D* pCtr, QorMFMember C::*pField)
{
    uint32_t n = 0;
    const T* p = QorMFGetData<T>(pCtr, pField, &n);
    return std::vector<T>(p, p + n);
}

// A new image of the format and size, laid out for its levels, holding the
// bytes given (when any).
inline XImage* ConvImage(uint32_t eFormat, uint32_t uWidth, uint32_t uHeight, const std::vector<uint8_t>& data = {},
                         uint32_t uLevels = 1)
{
    XImage* p = ConvNew<XImage>();
    p->m_eFormat = eFormat;
    p->m_uWidth = static_cast<uint16_t>(uWidth);
    p->m_uHeight = static_cast<uint16_t>(uHeight);
    p->m_uMipLevels = static_cast<uint16_t>(uLevels);
    XImage::AllocateMipLevels(p);
    if (!data.empty())
        ConvSetArray(p, &XImage::m_Data, data);
    return p;
}

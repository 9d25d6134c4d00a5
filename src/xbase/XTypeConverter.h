// The engine's converter of value arrays between primitive types, a registry
// singleton. A conversion is keyed by the 16-bit ids of its source and
// destination types; reflection code asks whether one exists and runs it.
#pragma once

#include <map>

#include "xbase/QorObject.h"
#include "xbase/QorSingletonClass.h"

namespace XBase
{
class TypeInfo;
}

typedef HRESULT (*XTypeConvertFunc)(const void* pSource, XBase::TypeInfo* pSourceType, void* pDest,
                                    XBase::TypeInfo* pDestType, uint32_t nCount);

class IXTypeConverter : public IXUnknown
{
public:
    virtual bool CanConvert(XBase::TypeInfo* pSourceType, XBase::TypeInfo* pDestType) = 0;
    virtual HRESULT Convert(const void* pSource, XBase::TypeInfo* pSourceType, void* pDest,
                            XBase::TypeInfo* pDestType) = 0;
    virtual HRESULT ConvertArray(const void* pSource, XBase::TypeInfo* pSourceType, void* pDest,
                                 XBase::TypeInfo* pDestType, uint32_t nCount) = 0;
    // Returns the converter it replaces, or null for a new pair.
    virtual XTypeConvertFunc SetConverter(XBase::TypeInfo* pSourceType, XBase::TypeInfo* pDestType,
                                          XTypeConvertFunc pfnConvert) = 0;
    virtual XTypeConvertFunc GetConverter(XBase::TypeInfo* pSourceType, XBase::TypeInfo* pDestType) = 0;
};
QOR_DECLARE_IID(IXTypeConverter, IID_IXTypeConverter);

inline constexpr GUID CLSID_XTypeConverter = {0x9A6C24FF, 0xEC41, 0x423B, {0xB6, 0xFE, 0xD6, 0x92, 0xB9, 0x5B, 0x51, 0x7A}};

class XTypeConverter : public QorObject<IXTypeConverter, QOR::OnHeap>
{
    QOR_DECLARE_SINGLETON_CLASS(XTypeConverter)
    QOR_BEGIN_INTERFACE_MAP(XTypeConverter)
        QOR_INTERFACE_ENTRY(IXTypeConverter)
    QOR_END_INTERFACE_MAP()

public:
    bool CanConvert(XBase::TypeInfo* pSourceType, XBase::TypeInfo* pDestType) override;
    HRESULT Convert(const void* pSource, XBase::TypeInfo* pSourceType, void* pDest,
                    XBase::TypeInfo* pDestType) override;
    // Equal types: the bytes are copied, and the result is still the lookup's
    // (E_NOTIMPL, since no type converts to itself).
    HRESULT ConvertArray(const void* pSource, XBase::TypeInfo* pSourceType, void* pDest, XBase::TypeInfo* pDestType,
                         uint32_t nCount) override;
    XTypeConvertFunc SetConverter(XBase::TypeInfo* pSourceType, XBase::TypeInfo* pDestType,
                                  XTypeConvertFunc pfnConvert) override;
    XTypeConvertFunc GetConverter(XBase::TypeInfo* pSourceType, XBase::TypeInfo* pDestType) override;

    // Registers the 19 conversions between the base numeric types.
    static void RegisterBaseConverters(IXTypeConverter* pConverter);

private:
    std::map<uint32_t, XTypeConvertFunc> m_Converters;
};

// The converter the value types use while the "ValueType" module runs.
IXTypeConverter* QorGetValueTypeConverter();
void QorSetValueTypeConverter(IXTypeConverter* pConverter);

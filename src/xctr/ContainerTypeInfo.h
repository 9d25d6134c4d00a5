// The primitive type of fields that hold a container reference.
#pragma once

#include "xbase/PrimitiveTypeInfo.h"

namespace XCtr
{
class ContainerTypeInfo : public XBase::PrimitiveTypeInfo
{
public:
    const TypeRecord* GetRecord() override;
    // Each value as an object reference.
    HRESULT WriteValues(IXObjectOutputStream* pStream, const void* pValues, const char* pszName, uint32_t nCount,
                        const void* pContext) override;
    // References that resolve to something other than a container are
    // refused: the slot stays null and the read fails.
    HRESULT ReadValues(IXObjectInputStream* pStream, void* pValues, const char* pszName, uint32_t nCount,
                       const void* pContext) override;
    // A reference has no text form: 0, and nothing written.
    HRESULT Format(XString* pOut, const void* pValue, uint32_t uReserved, const void* pContext) override;
    // The pointer as "0x" and at least eight hexadecimal digits.
    void WriteText(XTextStream* pStream, const void* pValue, const void* pContext) override;
    static ContainerTypeInfo c_instance;
};
} // namespace XCtr

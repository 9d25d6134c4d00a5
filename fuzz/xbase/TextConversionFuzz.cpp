// Feeds arbitrary text to the value types' text conversions and to the byte
// blocks of XML archives: every primitive type parses the text and formats
// what it got; an enumeration parses it against a name table; the text is
// decoded as a base64 block, and a decoded block must encode to a text that
// decodes to the same bytes. Nothing may read past the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "xbase/PrimitiveTypeInfo.h"
#include "xbase/XString.h"
#include "xml/XXmlBase64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    const std::string text(reinterpret_cast<const char*>(pData), nSize);
    const char* pszText = text.c_str(); // stops at the first NUL, as a C text

    using namespace XBase;
    TypeInfo* const apTypes[] = {&BooleanTypeInfo::c_instance,  &Int8TypeInfo::c_instance,
                                 &Uint8TypeInfo::c_instance,    &Int16TypeInfo::c_instance,
                                 &Uint16TypeInfo::c_instance,   &Int32TypeInfo::c_instance,
                                 &Uint32TypeInfo::c_instance,   &XFourCCTypeInfo::c_instance,
                                 &Int64TypeInfo::c_instance,    &Uint64TypeInfo::c_instance,
                                 &Float32TypeInfo::c_instance,  &Float64TypeInfo::c_instance,
                                 &Bitfield32TypeInfo::c_instance, &Bitfield64TypeInfo::c_instance};
    for (TypeInfo* pType : apTypes)
    {
        alignas(8) uint8_t aValue[16] = {};
        if (XSUCCEEDED(pType->Parse(aValue, pszText, nullptr)))
        {
            XString strBack;
            pType->Format(&strBack, aValue, 0, nullptr);
        }
    }
    XString strValue;
    if (XSUCCEEDED(StringTypeInfo::c_instance.Parse(&strValue, pszText, nullptr)) && !(strValue == pszText))
        std::abort();
    static const char* const s_apNames[] = {"kModeOff", "kModeOn", "kModeAuto", nullptr};
    uint32_t uEnum = 0;
    if (XSUCCEEDED(EnumTypeInfo::c_instance.Parse(&uEnum, pszText, s_apNames)))
    {
        XString strName;
        EnumTypeInfo::c_instance.Format(&strName, &uEnum, 0, s_apNames);
    }

    // The text as a block, given its exact length (no terminator to rely on).
    std::vector<char> exact(text.begin(), text.end());
    std::vector<uint8_t> bytes;
    if (XSUCCEEDED(QorXmlBase64Decode(bytes, exact.data(), static_cast<uint32_t>(exact.size()))))
    {
        std::vector<uint8_t> encoded;
        QorXmlBase64Encode(encoded, static_cast<uint32_t>(bytes.size()), bytes.data());
        std::vector<uint8_t> again;
        if (XFAILED(QorXmlBase64Decode(again, reinterpret_cast<const char*>(encoded.data()),
                                       static_cast<uint32_t>(encoded.size()))) ||
            again != bytes)
            std::abort();
    }
    return 0;
}

// The shader front end on arbitrary text: the first byte picks the stage,
// the entry and whether an unsized array gets a size; the rest is the
// program. Reading, resolving and translating must stay within bounds
// whatever the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/shader/XShaderTranslator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize < 1)
        return 0;
    const uint8_t uMode = pData[0];
    const std::string strSource(reinterpret_cast<const char*>(pData + 1), nSize - 1);
    const bool bFragment = (uMode & 1) != 0;
    const char* const apszOptions[] = {"-D_ATI", "-DLEVEL=2", nullptr};
    XShaderTranslator t;
    if (!t.Parse(strSource.c_str(), (uMode & 2) ? "main" : "vs", bFragment, (uMode & 4) ? apszOptions : nullptr))
        return 0;
    XShaderParameterInfo info;
    for (const char* pszPath : {"skinMatrixs", "INvert.Position", "light.diffuseColour", "IN.TexCoord", "a[1].b"})
        if (t.Resolve(pszPath, info) && info.bUnsizedRoot && (uMode & 8))
            t.SetArraySize(info.uRoot, 1 + (uMode >> 4));
    std::string strGlsl;
    t.Translate(strGlsl);
    return 0;
}

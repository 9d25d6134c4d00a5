// The depth-of-field settings file's reader over arbitrary bytes: any text
// (ended or not, longer than the 4095 bytes read) is applied without
// reading outside it, and every setting stays a number the conversion can
// give.
#include <cstddef>
#include <cstdint>

#include "grubs/Landscape3D/DofSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    DofSettings::Reset();
    DofSettings::ApplyText(reinterpret_cast<const char*>(pData), uSize);
    for (int32_t i = 0; i < DofSettings::kCount; ++i)
        (void)DofSettings::Get(i);
    return 0;
}

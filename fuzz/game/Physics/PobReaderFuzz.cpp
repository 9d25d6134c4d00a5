// The compiled shape file reader: any input is refused, or loads a shape
// whose every index lies inside its tables (then every query is run).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "grubs/Physics/AvatarDescriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    AvatarDescriptor d;
    if (!d.ReadCompiled(pData, uint32_t(nSize > 0xFFFFFFFFu ? 0xFFFFFFFFu : nSize)))
        return 0;
    const int32_t n = d.m_nSize;
    if (n <= 0 || n > AvatarDescriptor::kMaxSize || d.m_aNormalMap.size() != size_t(n) * size_t(n))
        std::abort();
    for (int32_t a = 0; a < AvatarDescriptor::kAngles; ++a)
    {
        const PobAngleIndex& i = d.m_aAngles[a];
        for (int32_t c = i.nFirstColumn; c <= i.nLastColumn; ++c)
        {
            const PobSpanColumn* p = d.GetColumn(a, c);
            if (!p)
                std::abort();
            for (const auto& s : p->aSpans)
                if (s[1] != 0 && (s[0] > s[1] || s[1] >= n))
                    std::abort();
        }
    }
    XVector2f v;
    for (float f : {-600.0f, -128.0f, 0.0f, 127.9f, 128.0f, 600.0f})
    {
        d.GetSurfaceOffset({f, -f}, &v);
        d.GetNormalCode(int32_t(f), int32_t(-f));
    }
    return 0;
}

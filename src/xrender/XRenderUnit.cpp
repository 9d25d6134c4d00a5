// The renderer's unit record.
#include "xrender/XRenderUnit.h"

namespace
{
constexpr GUID c_XRenderUnitGuid = {0x48D660C8, 0x5A92, 0x4E16, {0x82, 0xBA, 0x5F, 0x6D, 0xD7, 0x9A, 0xB5, 0x43}};
} // namespace

QOR_DEFINE_UNIT(XRender, c_XRenderUnitGuid)

#include "grubs/Platform/PlatformUnit.h"

namespace
{
constexpr GUID c_PlatformUnitGuid = {0x3C8D51A7, 0x92E4, 0x4B60, {0xA1, 0x7F, 0x5D, 0x0B, 0xE6, 0x42, 0x19, 0xC8}};
} // namespace

QOR_DEFINE_UNIT(Platform, c_PlatformUnitGuid)

// The platform unit's record.
#include "xplatform/XPlatformUnit.h"

namespace
{
constexpr GUID c_XPlatformUnitGuid = {0x5DDA9C0C, 0x89C2, 0x4773, {0x90, 0xA1, 0x6D, 0x03, 0x5F, 0x34, 0xE6, 0x0C}};
} // namespace

QOR_DEFINE_UNIT(XPlatform, c_XPlatformUnitGuid)

// The OpenGL renderer's unit record.
#include "xsogl/XSOglUnit.h"

namespace
{
constexpr GUID c_XSOglUnitGuid = {0x6A2D8E41, 0x3B7C, 0x4F95, {0xA1, 0x0E, 0x5C, 0x92, 0x7B, 0x3D, 0x48, 0xE6}};
} // namespace

QOR_DEFINE_UNIT(XSOgl, c_XSOglUnitGuid)

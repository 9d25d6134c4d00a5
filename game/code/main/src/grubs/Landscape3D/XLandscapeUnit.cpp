#include "grubs/Landscape3D/XLandscapeUnit.h"

namespace
{
constexpr GUID c_XLandscapeUnitGuid = {0x8B7C2206, 0xC504, 0x45EF, {0x92, 0x01, 0x25, 0x97, 0x42, 0x7E, 0xE4, 0x8D}};
} // namespace

// The console bitmap landscape is built and registered like the others but
// has no place in the list: it follows the listed classes.
QOR_DEFINE_UNIT(XLandscape, c_XLandscapeUnitGuid, "XBitmapLandscape", "XPCBitmapLandscape", "X3DLandscape",
                "XConsole3DLandscape", "XPC3DLandscape")

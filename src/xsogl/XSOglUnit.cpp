// The OpenGL renderer's unit record and its module.
#include "xsogl/XSOglUnit.h"

#include "xsogl/XOglSkinning.h"

namespace
{
constexpr GUID c_XSOglUnitGuid = {0x7FFF8BE9, 0xE272, 0x444E, {0xB1, 0xD6, 0x37, 0xC0, 0x27, 0x13, 0xDA, 0x38}};
} // namespace

QOR_DEFINE_UNIT(XSOgl, c_XSOglUnitGuid, "XOglWindow", "XOglScreen", "XOglRenderSurface", "XOglDrawAction",
                "XOglContext", "XOglCompileAction", "XOglApiResourceManager")
// The reciprocal-square-root table of software skinning.
QOR_UNIT_MODULE(XSOgl, "SkinInvSqrt", 0, &XSkinInvSqrtStart, &XSkinInvSqrtStop)

// The OpenGL renderer's unit record and its module.
#include "xsogl/XSOglUnit.h"

#include "xsogl/XOglSkinning.h"

namespace
{
constexpr GUID c_XSOglUnitGuid = {0x6A2D8E41, 0x3B7C, 0x4F95, {0xA1, 0x0E, 0x5C, 0x92, 0x7B, 0x3D, 0x48, 0xE6}};
} // namespace

QOR_DEFINE_UNIT(XSOgl, c_XSOglUnitGuid, "XOglWindow", "XOglScreen", "XOglRenderSurface", "XOglDrawAction",
                "XOglContext", "XOglCompileAction", "XOglApiResourceManager")
// The reciprocal-square-root table of software skinning.
QOR_UNIT_MODULE(XSOgl, "SkinInvSqrt", 0, &XSkinInvSqrtStart, &XSkinInvSqrtStop)

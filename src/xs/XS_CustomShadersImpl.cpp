// The custom shaders, the cube texture map and the spherical generator
// (see XS_CustomShaders.h).
#include "xctr/XContainerDeclImpl.h"
#include "xs/XS_CustomShaders.h"

QOR_DEFINE_CONTAINER(XS_XWATERSHADER, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XCLOUDSHADER, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XCUBETEXTUREMAP, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XENVIRONMENTMAPSHADER, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XTEXTURESPHERICAL, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XIMAGE3D, &g_XSUnit)

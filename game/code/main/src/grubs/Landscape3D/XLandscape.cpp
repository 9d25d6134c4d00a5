// The landscape scene-node classes (see XLandscape.h).
#include "grubs/Landscape3D/XLandscape.h"

#include "xctr/XContainerDeclImpl.h"

// Expands the header's field tables into container definitions, all six tied to one unit, with
// each base class ahead of the classes derived from it.
QOR_DEFINE_CONTAINER(XL_XBITMAPLANDSCAPE, &g_XLandscapeUnit)
QOR_DEFINE_CONTAINER(XL_XPCBITMAPLANDSCAPE, &g_XLandscapeUnit)
QOR_DEFINE_CONTAINER(XL_XCONSOLEBITMAPLANDSCAPE, &g_XLandscapeUnit)
QOR_DEFINE_CONTAINER(XL_X3DLANDSCAPE, &g_XLandscapeUnit)
QOR_DEFINE_CONTAINER(XL_XPC3DLANDSCAPE, &g_XLandscapeUnit)
QOR_DEFINE_CONTAINER(XL_XCONSOLE3DLANDSCAPE, &g_XLandscapeUnit)

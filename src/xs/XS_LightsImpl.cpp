// Lights and light scopes (see XS_Lights.h).
#include "xctr/XContainerDeclImpl.h"
#include "xs/XS_Lights.h"

// Defines the containers of the light classes from their field lists, all in g_XSUnit, and the
// shadow size setter.
QOR_DEFINE_CONTAINER(XS_XLIGHT, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XDIRECTIONALLIGHT, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XPOINTLIGHT, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XSPOTLIGHT, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XOGLSPOTLIGHT, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XD3DSPOTLIGHT, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XOGLSHADOWSPOTLIGHT, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XLIGHTSCOPE, &g_XSUnit)

void XOglShadowSpotLight::SetShadowSize(uint16_t uWidth, uint16_t uHeight)
{
    m_uShadowWidth = uWidth;
    m_uShadowHeight = uHeight;
    // Comes after both stores, so one mark covers the pair; an unchanged size is marked too.
    SetChanged();
}

// Sprite sets (see XS_Sprites.h).
#include "xctr/XContainerDeclImpl.h"
#include "xs/XS_Sprites.h"

// Adds five sprite set container classes to the XS unit and checks whether a set's arrays agree in
// length.
QOR_DEFINE_CONTAINER(XS_XSPRITESET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XBILLBOARDSPRITESET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XPLANEALIGNEDSPRITESET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XDEPTHSPRITESET, &g_XSUnit)
QOR_DEFINE_CONTAINER(XS_XMULTIPAGESPRITESET, &g_XSUnit)

bool XSpriteSet::HasValidArrays() const
{
    // Frame numbers fix the count: with 10 of them, 1 or 10 sizes pass, but a single rotation
    // fails.
    const uint32_t n = m_FrameNumber.GetCount();
    auto NoneOneOrAll = [n](uint32_t c) { return c == 0 || c == 1 || c == n; };
    return m_Position.GetCount() == n && (m_Rotation.GetCount() == 0 || m_Rotation.GetCount() == n) &&
           NoneOneOrAll(m_Size.GetCount()) && NoneOneOrAll(m_Color.GetCount()) &&
           (m_Enable.GetCount() == 0 || m_Enable.GetCount() == n);
}

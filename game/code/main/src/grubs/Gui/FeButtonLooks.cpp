/*
 * Passes each look request on to the hook installed for it, so callers need only a
 * Gui::BaseItemImpl pointer and not the button's class.
 */
#include "grubs/Gui/FeButtonLooks.h"

namespace
{
FeButtonLookHooks g_Looks;
} // namespace

void FeSetButtonLookHooks(const FeButtonLookHooks& hooks)
{
    // Replaces the whole set, so a hook left null here turns its request into nothing.
    g_Looks = hooks;
}

void FeSetLookEnabled(Gui::BaseItemImpl* pButton, bool bEnabled)
{
    if (pButton && g_Looks.pfnSetLookEnabled)
        g_Looks.pfnSetLookEnabled(pButton, bEnabled);
}

void FeSetLookTextColour(Gui::BaseItemImpl* pButton, int32_t nLook, const Gui::Colour& colour)
{
    if (pButton && g_Looks.pfnSetLookTextColour)
        g_Looks.pfnSetLookTextColour(pButton, nLook, colour);
}

void FeSetLookBackColours(Gui::BaseItemImpl* pButton, const Gui::Colour& colour, bool bIncludeHighlighted)
{
    if (pButton && g_Looks.pfnSetBackColours)
        g_Looks.pfnSetBackColours(pButton, colour, bIncludeHighlighted);
}

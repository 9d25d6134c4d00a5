// What the front end's widgets ask of the menu button's looks: the look
// shown for a disabled entry, the text colour of one look (0 disabled, 1
// normal, 2 highlighted) and the back-layer colours (the highlighted
// look's too, or its table row's). The menu button installs the hooks; all
// null does nothing.
#pragma once

#include <cstdint>

#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiTextEditItemImpl.h"

struct FeButtonLookHooks
{
    void (*pfnSetLookEnabled)(Gui::BaseItemImpl* pButton, bool bEnabled) = nullptr;
    void (*pfnSetLookTextColour)(Gui::BaseItemImpl* pButton, int32_t nLook, const Gui::Colour& colour) = nullptr;
    void (*pfnSetBackColours)(Gui::BaseItemImpl* pButton, const Gui::Colour& colour, bool bIncludeHighlighted) =
        nullptr;
};
void FeSetButtonLookHooks(const FeButtonLookHooks& hooks);

// Each does nothing for a null button.
void FeSetLookEnabled(Gui::BaseItemImpl* pButton, bool bEnabled);
void FeSetLookTextColour(Gui::BaseItemImpl* pButton, int32_t nLook, const Gui::Colour& colour);
void FeSetLookBackColours(Gui::BaseItemImpl* pButton, const Gui::Colour& colour, bool bIncludeHighlighted);

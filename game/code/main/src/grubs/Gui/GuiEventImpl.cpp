/*
 * Hands out an item event's bare pointer as an Object handle; the upcast needs BaseItemImpl's full
 * definition.
 */
#include "grubs/Gui/GuiEventImpl.h"

#include "grubs/Gui/GuiBaseItemImpl.h"

namespace Gui
{
Object ItemEvent::GetItem() const
{
    return Object(Checked() ? static_cast<ObjectImpl*>(Checked()->GetItem()) : nullptr);
}
} // namespace Gui

// What a grub holds when no item is chosen ("Nothing" and the padding rows):
// the base gadget and nothing more.
#pragma once

#include "grubs/Gadgets/BaseGadget.h"

class NullGadget : public BaseGadget
{
    QOR_DECLARE_TASK_CLASS(NullGadget, XEntityClass)
};

// The gadget manager's name lookups of the gadget kinds (eGadget, in the
// equipment table's header): one name per kind, in value order.
#pragma once

#include <cstdint>

#include "grubs/framework/EquipEnum.h"

class GadgetMan
{
public:
    // The kind's name; "[unknown gadget]" for a value of no kind.
    static const char* GetGadgetName(int32_t eGadget);
    // The first kind whose name equals the text without regard to case;
    // kGadget_Max when none does. A null text is a caller error, reported.
    static int32_t GetGadgetFromName(const char* pszName);
};

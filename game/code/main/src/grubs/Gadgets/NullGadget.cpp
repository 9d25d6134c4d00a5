/*
 * Registers the class with the game unit under its class id.
 */
#include "grubs/Gadgets/NullGadget.h"

#include "grubs/Gadgets/GadgetIds.h"
#include "grubs/framework/GameUnit.h"

QOR_IMPLEMENT_TASK_CLASS(NullGadget, BaseGadget, XEntityClass, &CLSID_NullGadget, &g_GameUnit)

// What a grub needs of the gadget manager, which sits above the grubs:
// equipping an item for the grub whose turn it is, passing the grub's
// update record to the current gadget once per step, and putting the
// current gadget away. The defaults do nothing (no gadget answers, so the
// record keeps the values the grub prepared); the gadgets install their own
// at their unit's start. Main thread only.
#pragma once

#include <cstdint>

#include "grubs/Grubs/GadgetUpdate.h"

class AvatarHandle;

class GrubGadgetHooks
{
public:
    virtual ~GrubGadgetHooks() = default;
    // The item for the grub of the team and unit (its entity handle, the
    // story the gadget starts from, its body avatar).
    virtual void Equip(int32_t EquipID, int32_t Team, int32_t Unit, uint32_t EntityHandle, uint32_t Story,
                       const AvatarHandle& Avatar)
    {
    }
    virtual void Process(GadgetUpdate& rUpdate) {}
    virtual void Deselect() {}

    // Null restores the defaults; not owned. Returns the previous (null
    // when they were the defaults).
    static GrubGadgetHooks* Set(GrubGadgetHooks* pHooks);
    static GrubGadgetHooks& Get();
};

// The payload seam of the gadgets that put payloads into play: the drop
// record, the drop check that asks whether the item's payload fits where it
// would be dropped, and the drop itself.
//
// The payload manager installs its own hooks when it lands. Until then the
// defaults answer from the equipment pools: an item whose payload kind has
// no pool does not fit (a report each time), and a drop that reaches the
// manager is reported and makes nothing. Tests install a recording fake.
// Main thread only.
#pragma once

#include <cstdint>

namespace Script
{
class Datum;
}

class BaseGadget;

// The record with which a gadget activates a pooled payload, in the
// record's field order, with its construction defaults.
struct PayloadDrop
{
    uint32_t m_StoryID = ~0u;
    int32_t m_GrubIdent = -1;
    int32_t m_Team = -1;
    const Script::Datum* m_Array = nullptr;
    uint32_t m_Entry = 0;
    uint32_t m_Time = 0;
    int32_t m_Facing = 2;
    float m_Position[3] = {0.0f, 0.0f, 0.0f};
    float m_PlaneDir[2] = {0.0f, 0.0f};
    float m_Velocity[3] = {0.0f, 0.0f, 0.0f};
    float m_AimDir[3] = {0.0f, 0.0f, 0.0f};
    uint32_t m_Seed = 0;
    uint32_t m_Reserved = 0;
    int32_t m_FuseTime = -1;
    float m_Target[3] = {0.0f, 0.0f, 0.0f};
    uint8_t m_Enable[3] = {1, 1, 1};
    // The dropping gadget's payload watcher, by its id (0 none).
    uint32_t m_WatcherId = 0;
    uint32_t m_Interest = 0;
    uint8_t m_Mode[2] = {0, 0};
    uint8_t m_DroppedByPlane = 0;
    int32_t m_Contents = 0;
    uint32_t m_Quantity = 0;
    // The item the explosion payload reads on activation.
    int32_t m_Item = 0;
};

// The launch direction in the plane: the offset's x and y normalised, else
// the velocity's, else (0, -1).
void PayloadPlaneDirection(const float* pOffset, const float* pVelocity, float* pOut);

class PayloadDropHooks
{
public:
    virtual ~PayloadDropHooks() = default;
    // Whether the item's payload fits at the record's position; the owner
    // avatar's position is where the check may fall back to.
    virtual bool GetPayloadCollision(int32_t EquipID, PayloadDrop& rDrop, float fOwnerX, float fOwnerY);
    // Puts the payload that the record's item names into play.
    virtual void Drop(const PayloadDrop& rDrop, BaseGadget* pGadget);
};

namespace PayloadSeam
{
// Null restores the defaults; the hooks are not owned. Returns the previous.
PayloadDropHooks* SetHooks(PayloadDropHooks* pHooks);
PayloadDropHooks& GetHooks();
} // namespace PayloadSeam

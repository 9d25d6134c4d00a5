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
    int32_t m_GrubId = -1;
    int32_t m_Team = -1;
    const Script::Datum* m_Array = nullptr;
    // Which "Payload" child of m_Array names the payload (0 the first).
    uint32_t m_PayloadIndex = 0;
    uint32_t m_Time = 0;
    int32_t m_Facing = 2;
    float m_Position[3] = {0.0f, 0.0f, 0.0f};
    // The launch direction in the plane.
    float m_Direction[2] = {0.0f, 0.0f};
    float m_Velocity[3] = {0.0f, 0.0f, 0.0f};
    // The payload's orientation; fired payloads carry their aim direction.
    float m_Rotation[3] = {0.0f, 0.0f, 0.0f};
    uint32_t m_RandomSeed = 0;
    uint32_t m_Reserved = 0;
    int32_t m_FuseTime = -1;
    float m_Target[3] = {0.0f, 0.0f, 0.0f};
    uint8_t m_Enable[3] = {1, 1, 1};
    // The dropping gadget, whose watcher hears of the payload's activation
    // and removal.
    BaseGadget* m_pWatcher = nullptr;
    uint32_t m_Interest = 0;
    uint8_t m_Mode[2] = {0, 0};
    uint8_t m_DroppedByPlane = 0;
    int32_t m_Contents = 0;
    uint32_t m_Quantity = 0;
    // The item the explosion payload reads on activation.
    int32_t m_ExplosionItem = 0;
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
    // Puts the payload that the record's item names into play; false when
    // refused (with no payload manager every drop is).
    virtual bool Drop(const PayloadDrop& rDrop);
};

namespace PayloadSeam
{
// Null restores the defaults; the hooks are not owned. Returns the previous.
PayloadDropHooks* SetHooks(PayloadDropHooks* pHooks);
PayloadDropHooks& GetHooks();
// Hands the record on; a refused drop is reported ("PayloadMan::Drop
// refused the drop") and answers false.
bool Drop(const PayloadDrop& rDrop);
} // namespace PayloadSeam

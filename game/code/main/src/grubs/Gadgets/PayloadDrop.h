// The payload seam of the gadgets that put payloads into play: the drop
// record, the drop check that asks whether the item's payload fits where it
// would be dropped, and the drop itself.
//
// The payload manager installs its own hooks at start-up. Without them the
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

// The record with which a gadget, a script, the random drops, a parent
// payload or the computer player puts one pooled payload into play, in the
// record's field order, with its construction defaults. It lives on the
// dropper's stack; the payload copies what it needs when it is activated.
struct PayloadDrop
{
    // A new record: the defaults below, with the interest level read from
    // the game options' "Payload" entry.
    PayloadDrop();

    // The drop's event story; set before the drop.
    uint32_t m_StoryID = ~0u;
    // The owner: the firing grub's identifier and its team (-1: none).
    int32_t m_GrubId = -1;
    int32_t m_Team = -1;
    // The datum holding the "Payload" entries (an equipment item's or a
    // standalone payload's tweak block); set before the drop.
    const Script::Datum* m_Array = nullptr;
    // Which "Payload" child of m_Array names the payload (0 the first).
    uint32_t m_PayloadIndex = 0;
    // Game time of the drop, ms (the simulation's clock while simulating).
    uint32_t m_Time = 0;
    // 0 left, 1 right, 2 none.
    int32_t m_Facing = 2;
    float m_Position[3] = {0.0f, 0.0f, 0.0f};
    // The launch direction in the plane.
    float m_Direction[2] = {0.0f, 0.0f};
    // Per second; the avatar gets x and y times 0.033.
    float m_Velocity[3] = {0.0f, 0.0f, 0.0f};
    // The payload's orientation; fired payloads carry their aim direction.
    float m_Rotation[3] = {0.0f, 0.0f, 0.0f};
    // Seed of the payload's own random generator.
    uint32_t m_RandomSeed = 0;
    // Initial health (the script spawn's "health").
    int32_t m_Health = 0;
    // Fuse time, ms; -1 the kind's own.
    int32_t m_FuseTime = -1;
    // The homing missile's target point.
    float m_Target[3] = {0.0f, 0.0f, 0.0f};
    // Launch grace, activity and become-focused flags.
    uint8_t m_Enable[3] = {1, 1, 1};
    // The dropping gadget, whose watcher hears of the payload's activation
    // and removal.
    BaseGadget* m_pWatcher = nullptr;
    // The activity's interest level (0 .. 6).
    uint32_t m_Interest = 0;
    // [0]: the mole starts leaping up; [1]: the electromagnet attracts.
    // The toss gadgets write their mode into both.
    uint8_t m_Mode[2] = {0, 1};
    // The crate is placed at once instead of teleporting in.
    uint8_t m_DroppedByPlane = 0;
    // Crate contents: an equipment item, and its quantity.
    int32_t m_Contents = 0;
    uint32_t m_Quantity = 0;
    // The mine is a dud (a byte of its own: the toss gadget that throws
    // mines writes its mode 1 into both mode bytes); crate flags.
    uint8_t m_Dud = 0;
    uint8_t m_BoobyTrapped = 0;
    uint8_t m_Invincible = 0;
    uint8_t m_TeamSpecific = 0;
    // The item whose explosion the explosion payload reproduces.
    int32_t m_ExplosionItem = 0;
    // The shot search counts the payload's bounces (kept in the payload
    // record's reserved word).
    uint8_t m_CountBounces = 0;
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

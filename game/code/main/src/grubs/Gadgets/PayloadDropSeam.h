// The record with which a gadget puts a payload into play, and the seam to
// the payload manager that takes it. Until the payload manager installs
// its hooks every drop is refused: the gadget's timeline runs on, the drop
// is reported once and nothing falls. Tests install a recording fake.
// Main thread only.
#pragma once

#include <cstdint>

namespace Script
{
class Datum;
}

class BaseGadget;

struct PayloadDrop
{
    uint32_t m_StoryID = ~0u;
    int32_t m_GrubId = -1;
    int32_t m_Team = -1;
    const Script::Datum* m_Array = nullptr;
    uint32_t m_PayloadIndex = 0;
    uint32_t m_Time = 0;
    int32_t m_Facing = 2;
    float m_Position[3] = {0.0f, 0.0f, 0.0f};
    float m_Direction[2] = {0.0f, 0.0f};
    float m_Velocity[3] = {0.0f, 0.0f, 0.0f};
    float m_Rotation[3] = {0.0f, 0.0f, 0.0f};
    uint32_t m_RandomSeed = 0;
    uint32_t m_Reserved = 0;
    int32_t m_FuseTime = -1;
    float m_Target[3] = {0.0f, 0.0f, 0.0f};
    uint8_t m_Enable[3] = {1, 1, 1};
    BaseGadget* m_pWatcher = nullptr;
    uint32_t m_Interest = 0;
    uint8_t m_Mode[2] = {0, 0};
    uint8_t m_DroppedByPlane = 0;
    int32_t m_Contents = 0;
    uint32_t m_Quantity = 0;
    int32_t m_ExplosionItem = 0;
};

class PayloadDropHooks
{
public:
    virtual ~PayloadDropHooks() = default;
    // Activates a pooled payload with the record; false when refused.
    virtual bool Drop(const PayloadDrop& rDrop) { return false; }
};

namespace PayloadDropSeam
{
// Null restores the defaults; the hooks are not owned. Returns the previous.
PayloadDropHooks* SetHooks(PayloadDropHooks* pHooks);
// Hands the record on; a refused drop is reported ("PayloadMan::Drop
// refused the drop") and answers false.
bool Drop(const PayloadDrop& rDrop);
} // namespace PayloadDropSeam

// The gadget test bed on a real physics world: the recording seams, a grub
// avatar for the owner and steps that give the facing and run the physics
// between the gadget's steps, as the task tree does.
#pragma once

#include <memory>

#include "GadgetTestSupport.h"
#include "support/StrikeTestWorld.h"

class StrikeFixture : public GadgetFixture
{
protected:
    void SetUp() override;
    void TearDown() override;
    // The world, made before the manager so the gadgets' sensors exist.
    void MakeWorld(bool bCave = false, int32_t nFloor = 600, int32_t nCeiling = 100);
    // The owner's avatar, a "<Grub>" circle of radius 1 at the point.
    void MakeOwner(float x, float y);
    void EquipOwned(int32_t EquipID, int32_t Team = 0, int32_t Grub = 0);
    // One gadget step with the facing and contact flag, then one physics
    // step; returns the record the gadget filled.
    GadgetUpdate Frame(int32_t Facing = 1, bool bContact = true);
    // The manager, the world and the loaded items go: a later Start makes
    // them anew (for tables of whole runs).
    void Restart();
    // Deliveries to one body so far.
    size_t DeliveriesTo(const StrikeAvatar& Body) const;

    std::unique_ptr<StrikeTestWorld> m_pWorld;
    std::unique_ptr<RecordingStrikeHooks> m_pStrike;
    StrikeAvatar m_Owner;
};

// A girder: a physics object placed by the player, with its placement
// position, angle and flags kept ahead of the physics object's state in its
// snapshot. Its placement, update and destruction belong to the payloads,
// which complete this class; here it holds its record and its snapshot.
#pragma once

#include <cstdint>

#include "grubs/World/PhysicsObject.h"

class Girder : public PhysicsObject
{
    QOR_DECLARE_TASK_CLASS(Girder, XEntityClass)

public:
    // The girder's own record, saved before the physics object's block.
    struct Data
    {
        float PlacePosition[2];
        float PlaceAngle;
        uint8_t m_Flags;
        uint8_t Pad[3];
    };
    static_assert(sizeof(Data) == 16, "the girder's record");
    static constexpr uint32_t kSnapshotSize = sizeof(Data) + PhysicsObject::kSnapshotSize;
    static_assert(kSnapshotSize == 105, "the girder's snapshot block");

    Girder() = default;
    ~Girder() override = default;

    uint32_t GetDataSize() override { return kSnapshotSize; }
    uint32_t SaveData(uint8_t* pDest) override;
    uint32_t LoadData(const uint8_t* pSource) override;

    const Data& GetGirderData() const { return m_Ld; }
    Data& GetGirderData() { return m_Ld; }

private:
    Data m_Ld = {};
};

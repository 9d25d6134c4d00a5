// The water-bucket scan: which shot targets stand in a hollow that water
// would fill (walls on both sides at least twice the grub's height, land
// under its feet). The water weapons are only tried on targets it marks.
// The scan is spread over several thinking updates, one piece of work an
// update: a wall ray, or one row of floor points.
#pragma once

#include <cstdint>

class AIShotMan;
class BaseLandscape;

class AIWaterBucketScan
{
public:
    // Wall rays reach this far to each side; rows are this far apart.
    static constexpr float kWallReach = 40.0f;
    static constexpr float kRowHeight = 2.5f;
    static constexpr uint32_t kFloorRows = 5;
    static constexpr uint32_t kFloorPoints = 10;

    // Starts over the shot search's targets (already collected).
    void Start(AIShotMan& rShots);
    // One piece of work; true once every target is done.
    bool Step(AIShotMan& rShots, const BaseLandscape& rLand);
    uint32_t GetTarget() const { return m_uTarget; }

private:
    void Load(AIShotMan& rShots);

    uint32_t m_uTarget = 0;
    uint32_t m_uPhase = 0;
    uint32_t m_uRow = 0;
    float m_fDirection = -1.0f;
    float m_x = 0.0f, m_y = 0.0f;
    float m_fDepth = 0.0f;
};

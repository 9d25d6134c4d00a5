#include "grubs/AI/AIWaterBuckets.h"

#include "grubs/AI/AIShotMan.h"
#include "grubs/Grubs/Grub.h"
#include "grubs/Grubs/GrubStats.h"
#include "landscape/BaseLandscape.h"

namespace
{
// A grub class without a height of its own is taken as 10 high.
constexpr float kDefaultGrubHeight = 10.0f;
} // namespace

void AIWaterBucketScan::Start(AIShotMan& rShots)
{
    m_uTarget = 0;
    Load(rShots);
}

void AIWaterBucketScan::Load(AIShotMan& rShots)
{
    m_uPhase = 0;
    m_uRow = 0;
    m_fDirection = -1.0f;
    if (m_uTarget >= rShots.GetNumTargets())
        return;
    const AIShotMan::Target* pTarget = rShots.GetTarget(m_uTarget);
    const float fHeight = pTarget && pTarget->m_pGrub
                              ? GrubStats::FindClassValue(pTarget->m_pGrub->GetGrubIndex(), "CollisionBoxHeight",
                                                          kDefaultGrubHeight)
                              : kDefaultGrubHeight;
    m_fDepth = 2.0f * fHeight;
    m_x = pTarget ? pTarget->x : 0.0f;
    // Down from the grub's middle to its feet.
    m_y = (pTarget ? pTarget->y : 0.0f) - fHeight;
}

bool AIWaterBucketScan::Step(AIShotMan& rShots, const BaseLandscape& rLand)
{
    if (m_uTarget >= rShots.GetNumTargets())
        return true;
    switch (m_uPhase)
    {
    case 0:
        m_uPhase = 1;
        return false;
    case 1:
    {
        // The walls: a ray to each side per row, rising until the walls
        // are as high as the water must stand.
        const float fStartY = m_y + kRowHeight * static_cast<float>(m_uRow);
        LandVector To{m_x + kWallReach * m_fDirection, fStartY, 0.0f};
        if (!rLand.LineHit(LandVector{m_x, fStartY, 0.0f}, &To))
            m_uPhase = 3;
        else if (m_fDirection < 0.0f)
            m_fDirection = 1.0f;
        else if (fStartY >= m_y + m_fDepth)
        {
            m_uPhase = 2;
            m_uRow = 0;
        }
        else
        {
            ++m_uRow;
            m_fDirection = -1.0f;
        }
        return false;
    }
    case 2:
    {
        // The floor: a row of points under the hollow, all land.
        const float fRowY = m_y - kRowHeight * static_cast<float>(m_uRow);
        bool bSolid = true;
        for (uint32_t i = 0; i < kFloorPoints && bSolid; ++i)
            bSolid = rLand.IsPointSolid(m_x - kWallReach + 8.0f * static_cast<float>(i), fRowY);
        if (bSolid)
        {
            rShots.SetTargetMarked(m_uTarget, true);
            m_uPhase = 3;
        }
        else if (++m_uRow >= kFloorRows)
            m_uPhase = 3;
        return false;
    }
    default:
        ++m_uTarget;
        if (m_uTarget >= rShots.GetNumTargets())
            return true;
        Load(rShots);
        return false;
    }
}

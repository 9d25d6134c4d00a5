// A task of its own through which the HUD manager is driven while its own
// branch of the task tree stands still: in-game time keeps it as a
// top-level task, asleep while the match runs and awake during a full
// pause, so the HUD goes on drawing over a paused match.
#pragma once

#include <cstdint>

#include "grubs/framework/BaseEntity.h"

class HudProxy : public BaseEntity
{
    QOR_DECLARE_TASK_CLASS(HudProxy, XEntityClass)

public:
    HudProxy() = default;
    ~HudProxy() override = default;

    // The manager's updates, while it exists and is not suspended itself.
    int32_t LogicalUpdate(uint32_t uClock) override;
    int32_t GraphicalUpdate(uint32_t uClock) override;
};

// The bazooka shell: a projectile that starts its trail when it is fired;
// its flight, its explosion on impact and its effects are the projectile's
// and the base's, set by its tweak data.
#pragma once

#include "grubs/Payloads/ProjectilePayload.h"

class BazookaPayload : public ProjectilePayload
{
    QOR_DECLARE_TASK_CLASS(BazookaPayload, XEntityClass)

public:
    HRESULT Activate(const PayloadDrop& rDrop) override;
};

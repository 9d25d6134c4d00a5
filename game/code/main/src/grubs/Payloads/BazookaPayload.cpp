/*
 * Registers the bazooka payload class under its class id and adds one step to the projectile's
 * activation: the trail is attached only after the base has succeeded.
 */
#include "grubs/Payloads/BazookaPayload.h"

#include "grubs/Payloads/PayloadIds.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/GameUnit.h"

namespace
{
constexpr GUID CLSID_BazookaPayload = GetPayloadClassId(kPayload_Bazooka);
} // namespace

QOR_IMPLEMENT_TASK_CLASS(BazookaPayload, ProjectilePayload, XEntityClass, &CLSID_BazookaPayload, &g_GameUnit)

HRESULT BazookaPayload::Activate(const PayloadDrop& rDrop)
{
    const HRESULT hr = ProjectilePayload::Activate(rDrop);
    if (XSUCCEEDED(hr))
        AttachTrailEffect();
    return hr;
}

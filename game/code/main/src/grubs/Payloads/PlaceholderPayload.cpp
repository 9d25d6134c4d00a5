/*
 * Registers the placeholder classes with the game unit. The macro takes each class id from its
 * kind through GetPayloadClassId at compile time, so class and kind cannot drift apart, and names
 * the constant after the class so that several expansions fit in one source.
 */
#include "grubs/Payloads/PlaceholderPayload.h"

#include "grubs/Payloads/PayloadIds.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/GameUnit.h"

// The shared parent is registered under an id of its own, not one made from a payload kind.
QOR_IMPLEMENT_TASK_CLASS(PlaceholderPayload, BasePayload, XEntityClass, &CLSID_PlaceholderPayload, &g_GameUnit)

// Each kind's class id, and its class.
#define QOR_PAYLOAD_PLACEHOLDER_CLASS(Name, Kind)                                                                      \
    namespace                                                                                                          \
    {                                                                                                                  \
    constexpr GUID c_Clsid##Name = GetPayloadClassId(Kind);                                                            \
    }                                                                                                                  \
    QOR_IMPLEMENT_TASK_CLASS(Name, PlaceholderPayload, XEntityClass, &c_Clsid##Name, &g_GameUnit)

QOR_PAYLOAD_PLACEHOLDER_CLASS(PetrolBombPlaceholder, kPayload_PetrolBomb)
QOR_PAYLOAD_PLACEHOLDER_CLASS(FlameThrowerPlaceholder, kPayload_FlameThrower)
QOR_PAYLOAD_PLACEHOLDER_CLASS(PoisonPlaceholder, kPayload_Poison)

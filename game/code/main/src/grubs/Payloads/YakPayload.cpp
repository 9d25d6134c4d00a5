/*
 * Drives the yak as a small state machine on top of the shared animal: each update goes to the
 * walking, airborne or sinking step by m_State. Land sets walking and starts the run loop, while
 * Jump and StartSinking set their state and stop it, so sound and state change together. The
 * player's "Fire" press is handled apart from the updates, in GetGadgetStatus.
 */
#include "grubs/Payloads/YakPayload.h"

#include <cstdint>
#include <cstring>

#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Gadgets/UtilityGadgetInput.h"
#include "grubs/Payloads/PayloadCommon.h"
#include "grubs/Payloads/PayloadIds.h"
#include "grubs/World/BaseSound.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/Property.h"

namespace
{
constexpr GUID CLSID_YakPayload = GetPayloadClassId(kPayload_Yak);
constexpr char kRunLoop[] = "Fendle/Weapons/YakRunLoop";
constexpr char kJumpSound[] = "Fendle/Weapons/YakJump";

const InputChannelBinding kYakBindings[] = {{"Fire", 0}};
// One map serves all yaks, while the input record and the link's id belong to each yak's own
// block.
InputChannelMap g_YakInputMap;
} // namespace

QOR_IMPLEMENT_TASK_CLASS(YakPayload, AnimalPayload, XEntityClass, &CLSID_YakPayload, &g_GameUnit)

YakPayload::YakPayload() : m_Link("YakPayload", m_Yd.m_LinkId, m_Yd.m_Input, kYakBindings, g_YakInputMap)
{
    SetKindBlock(m_Yd, &m_Link);
}

void YakPayload::Initialise()
{
    AnimalPayload::Initialise();
    m_pRunLoop = BaseSound::CreateChild(this, kRunLoop);
    m_Yd.m_State = kYak_Walking;
}

void YakPayload::StopRunLoop()
{
    StopLoop(m_pRunLoop.Get());
}

HRESULT YakPayload::Activate(const PayloadDrop& rDrop)
{
    const HRESULT hr = AnimalPayload::Activate(rDrop);
    if (XFAILED(hr))
        return hr;
    // Landing doubles as the start: it sets the walking state and starts the loop, and only runs
    // once the base has accepted the drop.
    Land();
    return hr;
}

void YakPayload::RemoveFromPlay()
{
    StopRunLoop();
    AnimalPayload::RemoveFromPlay();
}

// "Fire" while the yak runs blows it up.
void YakPayload::GetGadgetStatus(PayloadGadgetStatus& rStatus)
{
    if (IsInPlay() && WasPressed(m_Yd.m_Input, g_YakInputMap, 0))
    {
        // Explode and RemoveFromPlay both stop the run loop, so stopping a loop twice has to stay
        // harmless.
        Explode();
        RemoveFromPlay();
    }
}

void YakPayload::Explode()
{
    StopRunLoop();
    AnimalPayload::Explode();
}

void YakPayload::StartSinking()
{
    m_Yd.m_State = kYak_Sinking;
    StopRunLoop();
    AnimalPayload::StartSinking();
}

void YakPayload::UpdateBehaviour(uint32_t uTime)
{
    switch (m_Yd.m_State)
    {
    case kYak_Walking:
        UpdateWalk(uTime);
        break;
    case kYak_Jumping:
        UpdateAirborne(uTime);
        break;
    case kYak_Sinking:
        UpdateSunk(uTime);
        break;
    default:
        break;
    }
}

// A second jump while airborne only restarts the clip.
void YakPayload::Jump()
{
    PlayAnim(ReadText(GetFacing() == 0 ? "JumpLeftAnim" : "JumpRightAnim"), true);
    if (m_Yd.m_State == kYak_Jumping)
        return;
    m_Yd.m_State = kYak_Jumping;
    StopRunLoop();
    PlayAtAnimal(kJumpSound);
    AnimalPayload::Jump();
}

void YakPayload::Land()
{
    m_Yd.m_State = kYak_Walking;
    StartLoop(m_pRunLoop.Get());
    AnimalPayload::Land();
}

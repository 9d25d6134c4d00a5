/*
 * Runs a small state machine that turns a button press into a payload drop. Input events reach
 * OnInputEvent through the link, which is defined in Initialise but attached only between Equip
 * and Unequip, and update the channel states that Wait polls. Process runs one state per call, so
 * a press seen in Wait is acted on by DropPayload in the next call, and Finish follows a call
 * after the last drop.
 */
#include "grubs/Gadgets/SecondaryDropGadget.h"

#include <cstring>

#include "grubs/Gadgets/FuseTimeHelper.h"
#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GadgetIds.h"
#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Gadgets/ShotWorld.h"
#include "grubs/framework/GameUnit.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(SecondaryDropGadget, BaseGadget, XEntityClass, &CLSID_SecondaryDropGadget, &g_GameUnit)

namespace
{
const InputChannelBinding kBindings[] = {{"AltFire", 0}, {"EquipPanel", 1}};
// Shared by every instance of the gadget, while the channel states themselves live in each
// gadget's m_Sd.
InputChannelMap g_InputMap;
} // namespace

SecondaryDropGadget::SecondaryDropGadget() { m_Sd.m_Input.Reset(); }

void SecondaryDropGadget::Initialise()
{
    BaseGadget::Initialise();
    // Waiting has the value 0, which a zeroed m_Sd starts with, so Idle must be set here or
    // Process would poll for a press before Equip.
    m_Sd.m_State = kSecondaryDropIdle;
    m_Link.Define(0, &SecondaryDropGadget::OnInputEvent, this);
}

void SecondaryDropGadget::Shutdown()
{
    m_Link.Undefine();
    BaseGadget::Shutdown();
}

bool SecondaryDropGadget::OnInputEvent(void* pUserData, const PropertyInputEvent& rEvent)
{
    SecondaryDropGadget* pGadget = static_cast<SecondaryDropGadget*>(pUserData);
    return HandlePropertyInputEvent(pGadget->m_Sd.m_Input, g_InputMap, kBindings, rEvent);
}

uint32_t SecondaryDropGadget::SaveData(uint8_t* pDest)
{
    // Bytes 1 to 3 of the input block are cleared before the copy, so whatever they held does not
    // reach the snapshot. The gadget's own block goes first and the base's after it; LoadData
    // relies on the same order.
    std::memset(reinterpret_cast<uint8_t*>(&m_Sd.m_Input) + 1, 0, 3);
    std::memcpy(pDest, &m_Sd, sizeof(Data));
    return sizeof(Data) + BaseGadget::SaveData(pDest + sizeof(Data));
}

uint32_t SecondaryDropGadget::LoadData(const uint8_t* pSource)
{
    std::memcpy(static_cast<void*>(&m_Sd), pSource, sizeof(Data));
    return sizeof(Data) + BaseGadget::LoadData(pSource + sizeof(Data));
}

void SecondaryDropGadget::Equip()
{
    BaseGadget::Equip();
    if (!IsSimulating())
        GetGadgetHooks().SetHudComponent(kHudComponent_GadgetIcon, true);
    m_Sd.m_State = kSecondaryDropWaiting;
    m_Sd.m_Input.SetFilter(kChannel_EquipPanel, false);
    m_Link.Attach();
    if (!IsSimulating())
        GetGadgetHooks().ShowPrompt(kPrompt_FuseTime, true);
}

void SecondaryDropGadget::Unequip()
{
    BaseGadget::Unequip();
    m_Sd.m_State = kSecondaryDropIdle;
    m_Link.Detach();
}

void SecondaryDropGadget::Process(GadgetUpdate& rUpdate)
{
    switch (m_Sd.m_State)
    {
    case kSecondaryDropWaiting:
        Wait(rUpdate);
        break;
    case kSecondaryDropDropping:
        DropPayload(rUpdate);
        break;
    case kSecondaryDropFinishing:
        Finish();
        break;
    case kSecondaryDropIdle:
        break;
    default:
        QOR_CHECK(false, "!\"Unknown SecondaryDrop State!\"");
        break;
    }
    BaseGadget::Process(rUpdate);
}

void SecondaryDropGadget::Wait(GadgetUpdate& rUpdate)
{
    if (m_FuseTimeHelper)
        m_FuseTimeHelper->Process(rUpdate);
    // A press counts only while the grub stands still, but the fuse time helper above has already
    // run, so the fuse can be changed on the move.
    if (rUpdate.m_Falling || rUpdate.m_Walking)
        return;
    if (!m_Sd.m_Input.GetState(kChannel_AltFire).IsPressed())
        return;
    m_Sd.m_Input.SetFilter(kChannel_EquipPanel, true);
    m_Sd.m_State = kSecondaryDropDropping;
}

void SecondaryDropGadget::DropPayload(GadgetUpdate& rUpdate)
{
    ShotWorldHooks& rWorld = ShotWorld::Get();
    float afDirection[3], afOffset[3];
    rWorld.GetLaunchPoint(GetGrubIdent(), m_Ld.m_EquipID, rUpdate.m_Facing, 0.0f, afDirection, afOffset);
    float x = 0.0f, y = 0.0f;
    GetGadgetHooks().GetAvatarPosition(m_Ld.m_AvatarIndex, &x, &y);
    float afPosition[3] = {x + afOffset[0], y + afOffset[1], afOffset[2]};
    // No room above the launch point: the payload goes where the grub is.
    if (!rWorld.IsRectClear(afPosition[0], afPosition[1] + 3.0f, 1.0f, 1.0f))
    {
        afPosition[0] = x;
        afPosition[1] = y;
        afPosition[2] = 0.0f;
    }
    const float fScale = ReadFloat("SecondaryDropVelocityScale");
    float vx = 0.0f, vy = 0.0f;
    rWorld.GetAvatarVelocity(m_Ld.m_AvatarIndex, &vx, &vy);

    PayloadDrop Drop;
    Drop.m_StoryID = m_Ld.m_SourceStory;
    Drop.m_GrubId = GetGrubIdent();
    Drop.m_Team = m_Ld.m_Team;
    Drop.m_Array = m_pItemDatum;
    Drop.m_PayloadIndex = 0;
    Drop.m_Time = rUpdate.m_Time;
    Drop.m_Facing = rUpdate.m_Facing;
    std::memcpy(Drop.m_Position, afPosition, sizeof(afPosition));
    // The avatar's velocity is per step, so it is brought to per second before the scale: 0.5 with
    // a scale of 1 becomes about 15.15.
    Drop.m_Velocity[0] = vx * kStepsPerSecond * fScale;
    Drop.m_Velocity[1] = vy * kStepsPerSecond * fScale;
    Drop.m_Velocity[2] = 0.0f;
    // Without a fuse time helper the payload gets -1 in place of a time.
    Drop.m_FuseTime = m_FuseTimeHelper ? static_cast<int32_t>(m_FuseTimeHelper->GetFuseTime()) : -1;
    Drop.m_pWatcher = this;

    PayloadDropHooks& rPayloads = PayloadSeam::GetHooks();
    // True lets the drop go ahead. The test receives the avatar's own position as well as the
    // launch position inside Drop.
    if (rPayloads.GetPayloadCollision(m_Ld.m_EquipID, Drop, x, y))
    {
        Deploy();
        PayloadSeam::Drop(Drop);
        // Read after Deploy, so the limit is compared with the count as this drop leaves it.
        const bool bLast = IsTurnEnding() || m_Ld.m_DeploymentCount >= m_Ld.m_DeploymentLimit;
        m_Sd.m_State = bLast ? kSecondaryDropFinishing : kSecondaryDropWaiting;
        return;
    }
    if (!IsSimulating())
        rWorld.PlaySound("Fendle/HUD/WP_Reject");
    // Undoes the filter Wait set. Deploy has not run on this path, so the player can simply press
    // again.
    m_Sd.m_Input.SetFilter(kChannel_EquipPanel, false);
    m_Sd.m_State = kSecondaryDropWaiting;
}

void SecondaryDropGadget::Finish()
{
    Complete();
    if (!IsSimulating())
        GetGadgetHooks().SetHudComponent(kHudComponent_GadgetIcon, false);
    // Only a chained use clears the filter here; otherwise it stays as Wait set it until Equip
    // clears it.
    if (m_Ld.m_Flags & kFlag_Chained)
        m_Sd.m_Input.SetFilter(kChannel_EquipPanel, false);
    m_Sd.m_State = kSecondaryDropIdle;
}

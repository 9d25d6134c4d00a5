/*
 * Runs a squirt as a timed stretch of the firing state. OnReady spends a deployment and sets the
 * end time, OnFiring asks for water at intervals until that time, and OnFinishing holds a short
 * pause before completing the gadget. AdvanceState picks the next state, going back to ready while
 * deployments remain. The two saved times carry a squirt through a snapshot.
 */
#include "grubs/Gadgets/WaterPistolGadget.h"

#include <cstring>

#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GadgetIds.h"
#include "grubs/Gadgets/ShotWorld.h"
#include "grubs/framework/GameUnit.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(WaterPistolGadget, DirectFireGadget, XEntityClass, &CLSID_WaterPistolGadget, &g_GameUnit)

uint32_t WaterPistolGadget::SaveData(uint8_t* pDest)
{
    std::memcpy(pDest, &m_SquirtEnd, sizeof(uint32_t));
    std::memcpy(pDest + 4, &m_NextEmission, sizeof(uint32_t));
    return 8 + DirectFireGadget::SaveData(pDest + 8);
}

uint32_t WaterPistolGadget::LoadData(const uint8_t* pSource)
{
    std::memcpy(&m_SquirtEnd, pSource, sizeof(uint32_t));
    std::memcpy(&m_NextEmission, pSource + 4, sizeof(uint32_t));
    return 8 + DirectFireGadget::LoadData(pSource + 8);
}

void WaterPistolGadget::Equip()
{
    DirectFireGadget::Equip();
    const float fFlowRate = ReadFloat("FlowRate");
    // A rate of 0 or below has no period: no water rather than an
    // unbounded (or negative) time between emissions.
    m_bEmits = QOR_CHECK(fFlowRate > 0.0f, "FlowRate > 0: the water pistol emits nothing");
    m_Interval = m_bEmits ? 1.0f / fFlowRate : 0.0f;
    // The fraction is dropped: a rate of 30 gives 33 ms, and a rate above 1000 gives 0, which lets
    // each firing update emit.
    m_Period = m_bEmits ? static_cast<uint32_t>(1000.0f / fFlowRate) : 0;
    m_Spread = ReadFloat("WaterSpread");
    m_Pressure = ReadFloat("WaterPresure");
    m_NozzleSize = ReadUnsigned("NozelSize");
    m_SquirtEnd = 0;
    m_NextEmission = 0;
    if (!IsSimulating())
        GetGadgetHooks().ShowPrompt(kPrompt_Aim, true);
}

void WaterPistolGadget::AdvanceState()
{
    switch (m_Ad.m_State)
    {
    case kReady:
        m_Ad.m_State = kFiring;
        break;
    case kFiring:
        if (HasDeploymentsLeft())
            m_Ad.m_State = kResetting;
        else
        {
            // OnFinishing takes a reset time of 0 to mean that its pause has not begun.
            m_Ad.m_ResetTime = 0;
            m_Ad.m_State = kFinishing;
        }
        break;
    case kResetting:
        m_Ad.m_State = kReady;
        break;
    case kFinishing:
        m_Ad.m_State = kDead;
        {
            // Replaces the -1 written while firing and finishing with a value from the grub's
            // class.
            const int32_t Grub = GetGrubIdent();
            ShotWorldHooks& rWorld = ShotWorld::Get();
            rWorld.SetAvatarStateParameter(m_Ld.m_AvatarIndex, rWorld.GetGrubClassValue(32, Grub));
        }
        break;
    default:
        break;
    }
}

void WaterPistolGadget::OnReady(GadgetUpdate& rUpdate)
{
    DirectFireGadget::OnReady(rUpdate);
    if (CanDeploy(rUpdate) && rUpdate.m_Contact && HasDeploymentsLeft() && m_Ld.m_Input.GetState(kInput_Fire).IsHeld())
    {
        Deploy();
        AdvanceState();
        PlayFireAnim();
        // A duration of 1.5 started at time 10000 ends at 11500. The next emission time of 0 lets
        // the first firing update emit at once.
        m_SquirtEnd = rUpdate.m_Time + static_cast<uint32_t>(ReadFloat("SquirtDuration") * 1000.0f);
        m_NextEmission = 0;
        PlayLoopAnim();
    }
    UpdateAim(rUpdate);
}

void WaterPistolGadget::OnFiring(GadgetUpdate& rUpdate)
{
    ClearMovement(rUpdate);
    ShotWorldHooks& rWorld = ShotWorld::Get();
    rWorld.SetAvatarStateParameter(m_Ld.m_AvatarIndex, -1.0f);
    UpdateAimPose();
    UpdateAim(rUpdate);
    // Tested before emission, so the update that reaches the end time asks for no water.
    if (rUpdate.m_Time >= m_SquirtEnd)
    {
        FinishShot();
        m_SquirtEnd = 0;
        m_NextEmission = 0;
        return;
    }
    rUpdate.m_Busy = 1;
    if (!m_bEmits || rUpdate.m_Time < m_NextEmission)
        return;
    StopFireEffects();
    float afDirection[3], afOffset[3];
    GetLaunch(rUpdate.m_Facing, GetAimValue(), afDirection, afOffset);
    float x = 0.0f, y = 0.0f;
    GetAvatarPosition(&x, &y);
    rWorld.RequestAddWater(x + afOffset[0], y + afOffset[1], static_cast<int32_t>(m_NozzleSize), m_Spread, m_Spread,
                           afDirection[0] * m_Pressure, afDirection[1] * m_Pressure);
    // Counted from this update, not from the time that was due, so a late update is not made up
    // for. With a period of 33 and updates every 20 ms from time 1000, water is asked for at 1000,
    // 1040 and 1080.
    m_NextEmission = rUpdate.m_Time + m_Period;
}

void WaterPistolGadget::OnFinishing(GadgetUpdate& rUpdate)
{
    ClearMovement(rUpdate);
    ShotWorld::Get().SetAvatarStateParameter(m_Ld.m_AvatarIndex, -1.0f);
    // The first call tidies up and sets the deadline; later calls return until the time is past
    // it, and the state then becomes kDead before Complete runs.
    if (m_Ad.m_ResetTime == 0)
    {
        ShowHud(kHudComponent_Reticle, false);
        ShowHud(kHudComponent_Power, false);
        ResetGrubPose();
        m_Ad.m_ResetTime = GetGadgetTime() + kFinishPause;
        return;
    }
    if (GetGadgetTime() <= m_Ad.m_ResetTime)
        return;
    m_Ad.m_ResetTime = 0;
    AdvanceState();
    Complete();
}

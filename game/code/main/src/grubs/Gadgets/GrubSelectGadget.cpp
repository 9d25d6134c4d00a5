/*
 * Runs the choice of a grub as a gadget: Waiting until the helper reports a choice under way,
 * Choosing while movement is held, then Done. Equip starts the helper for the owner's team and
 * grub. Process polls it and hands over to Choose and later to Settle, which ends in Finish once
 * the grub is steady or the turn is nearly out. State changes happen in simulation too, while turn
 * flags and the sound are left out there.
 */
#include "grubs/Gadgets/GrubSelectGadget.h"

#include <cstring>

#include "grubs/Gadgets/GadgetHooks.h"
#include "grubs/Gadgets/GadgetIds.h"
#include "grubs/Gadgets/GrubSelectHelper.h"
#include "grubs/World/SoundMan.h"
#include "grubs/framework/GameUnit.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(GrubSelectGadget, BaseGadget, XEntityClass, &CLSID_GrubSelectGadget, &g_GameUnit)

namespace
{
void ClearMovement(GadgetUpdate& rUpdate)
{
    rUpdate.m_CanWalk = 0;
    rUpdate.m_CanJump = 0;
    rUpdate.m_CanMove = 0;
}
} // namespace

void GrubSelectGadget::Initialise()
{
    BaseGadget::Initialise();
    // With Enabled cleared, the helper's Start waits for Fire instead of opening the choice at
    // once; with ReturnToIdle cleared, the helper goes back to waiting after a choice rather than
    // to idle.
    if (QOR_CHECK(m_pGrubSelectHelper != nullptr, "m_pGrubSelectHelper!=0"))
        m_pGrubSelectHelper->SetFlags(static_cast<uint8_t>(m_pGrubSelectHelper->GetFlags() &
                                                           ~(GrubSelectHelper::kFlag_Enabled | GrubSelectHelper::kFlag_ReturnToIdle)));
}

uint32_t GrubSelectGadget::SaveData(uint8_t* pDest)
{
    std::memset(m_Sd.m_Pad, 0, sizeof(m_Sd.m_Pad));
    // The own block comes first and the base data follows at sizeof(Data); LoadData has to read in
    // the same order.
    std::memcpy(pDest, &m_Sd, sizeof(Data));
    return sizeof(Data) + BaseGadget::SaveData(pDest + sizeof(Data));
}

uint32_t GrubSelectGadget::LoadData(const uint8_t* pSource)
{
    std::memcpy(&m_Sd, pSource, sizeof(Data));
    std::memset(m_Sd.m_Pad, 0, sizeof(m_Sd.m_Pad));
    return sizeof(Data) + BaseGadget::LoadData(pSource + sizeof(Data));
}

void GrubSelectGadget::Equip()
{
    BaseGadget::Equip();
    m_Sd.m_State = kState_Waiting;
    m_Sd.m_Reserved = 0;
    if (!m_pGrubSelectHelper)
        return;
    // The flags must be cleared before Start, which reads Enabled to decide whether to open the
    // choice.
    m_pGrubSelectHelper->SetFlags(static_cast<uint8_t>(m_pGrubSelectHelper->GetFlags() &
                                                       ~(GrubSelectHelper::kFlag_Enabled | GrubSelectHelper::kFlag_ReturnToIdle)));
    m_pGrubSelectHelper->Start(GetTeam(), GetGrub());
}

void GrubSelectGadget::Process(GadgetUpdate& rUpdate)
{
    BaseGadget::Process(rUpdate);
    // The helper runs whatever this gadget's state is, so that it can go on from the choice to the
    // release of the button. The branches below exclude each other, so Settle runs in the update
    // after Choose at the earliest.
    const bool bUnderWay = m_pGrubSelectHelper && m_pGrubSelectHelper->Process();
    if (m_Sd.m_State == kState_Waiting && bUnderWay)
        Choose(rUpdate);
    else if (m_Sd.m_State == kState_Choosing)
        Settle(rUpdate);
}

void GrubSelectGadget::Choose(GadgetUpdate& rUpdate)
{
    m_Sd.m_State = kState_Choosing;
    ClearMovement(rUpdate);
    Deploy();
    // The computer player presses the choice and waits for the gadget to
    // answer before it plays on with the grub chosen.
    if (GadgetWatcher* pWatcher = GetGadgetWatcher())
        pWatcher->OnDeploying();
    // Choosing a grub is no shot: the turn clock runs on, and the grub
    // chosen takes its item afterwards (the deployment closed the choice).
    if (!IsSimulating())
    {
        GetGadgetHooks().SetTurnFlag(kTurnFlag_ClockRunning, true);
        GetGadgetHooks().SetTurnFlag(kTurnFlag_PlayerActed, true);
        GetGadgetHooks().SetTurnFlag(kTurnFlag_ItemChoice, true);
    }
}

void GrubSelectGadget::Settle(GadgetUpdate& rUpdate)
{
    GadgetHooks& rHooks = GetGadgetHooks();
    // With 1.0 or less of turn time left, the gadget completes without waiting for the helper or
    // for a steady grub.
    if (rHooks.GetTurnTimeLeft() <= 1.0f)
    {
        Finish();
        return;
    }
    ClearMovement(rUpdate);
    // A jumping grub without contact holds the end back unless the item allows deploying in a
    // jump. Falling holds it back in any case.
    const bool bSteady = rUpdate.m_Contact || !rUpdate.m_Jumping || ReadBool("CanDeployWhileJumping");
    // The comparison covers Choosing (2) and WaitRelease (3); Idle (0) and WaitFire (1) mean the
    // helper is through.
    const bool bUnderWay = m_pGrubSelectHelper && m_pGrubSelectHelper->GetState() >= GrubSelectHelper::kState_Choosing;
    if (!rUpdate.m_Falling && bSteady && !bUnderWay)
    {
        if (!IsSimulating())
            rHooks.SetTurnFlag(kTurnFlag_PlayerActed, true);
        Finish();
    }
}

void GrubSelectGadget::Finish()
{
    // Once Done is set, neither branch of Process runs again, so the finish happens once per
    // equip.
    m_Sd.m_State = kState_Done;
    ResetGrubPose();
    if (GadgetWatcher* pWatcher = GetGadgetWatcher())
        pWatcher->OnFinished();
    if (!IsSimulating())
    {
        float x = 0.0f, y = 0.0f;
        GetGadgetHooks().GetAvatarPosition(GetAvatarHandle().GetIdent(), &x, &y);
        const char* apszNames[3] = {"", "", ""};
        const float afValues[3] = {0.0f, 0.0f, 0.0f};
        SoundMan::PlaySoundAtWithParams("Fendle/Utilities/GrubSelect", x, y, 0, apszNames, afValues);
    }
    Complete();
}

void GrubSelectGadget::Stop()
{
    if (m_pGrubSelectHelper)
        m_pGrubSelectHelper->Stop();
    if (!IsSimulating())
        GetGadgetHooks().SetTurnFlag(kTurnFlag_ItemChoice, true);
    m_Sd.m_State = kState_Done;
}

void GrubSelectGadget::OnTurnEnd()
{
    // A finished gadget is left alone, so the item choice flag is not set a second time at the
    // turn's end.
    if (m_Sd.m_State != kState_Done)
        Stop();
}

void GrubSelectGadget::Unequip()
{
    BaseGadget::Unequip();
    Stop();
}

void GrubSelectGadget::DisableControls()
{
    // Only a choice under way is stopped here; a helper still waiting for Fire keeps its state.
    if (m_pGrubSelectHelper && m_pGrubSelectHelper->GetState() >= GrubSelectHelper::kState_Choosing)
        m_pGrubSelectHelper->Stop();
    BaseGadget::DisableControls();
    m_Sd.m_State = kState_Done;
}

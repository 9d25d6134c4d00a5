/*
 * Runs the skunk in two phases on top of AnimalPayload, with m_Gassing telling which one it is in.
 * The fuse's end and the "Fire" input lead to the same two steps, StartGas and then the blast in
 * ExplodeAndRemove. UpdateBehaviour times the gas clouds and hands the movement to the walk,
 * airborne or sunk update by m_State, which Jump, Land and StartSinking set. Most overrides keep
 * the skunk's loops, flag and state in step and leave the rest to the base.
 */
#include "grubs/Payloads/SkunkPayload.h"

#include <cstdint>
#include <cstring>

#include "grubs/Gadgets/PayloadDrop.h"
#include "grubs/Gadgets/UtilityGadgetInput.h"
#include "grubs/Payloads/PayloadCommon.h"
#include "grubs/Payloads/PayloadIds.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/Property.h"

namespace
{
constexpr GUID CLSID_SkunkPayload = GetPayloadClassId(kPayload_Skunk);
constexpr char kRunLoop[] = "Fendle/Weapons/SkunkRunLoop";
constexpr char kGasLoop[] = "Fendle/Weapons/SkunkGasLoop";
constexpr char kJumpSound[] = "Fendle/Weapons/SkunkJump";

const InputChannelBinding kSkunkBindings[] = {{"Fire", 0}};
InputChannelMap g_SkunkInputMap;
} // namespace

QOR_IMPLEMENT_TASK_CLASS(SkunkPayload, AnimalPayload, XEntityClass, &CLSID_SkunkPayload, &g_GameUnit)

SkunkPayload::SkunkPayload() : m_Link("SkunkPayload", m_Sd.m_LinkId, m_Sd.m_Input, kSkunkBindings, g_SkunkInputMap)
{
    SetKindBlock(m_Sd, &m_Link);
}

void SkunkPayload::Initialise()
{
    AnimalPayload::Initialise();
    m_pRunLoop = BaseSound::CreateChild(this, kRunLoop);
    m_pGasLoop = BaseSound::CreateChild(this, kGasLoop);
    // With 0 here the first update after the gas starts passes the time test, so the first cloud
    // comes without a delay.
    m_Sd.m_NextGasTime = 0;
}

bool SkunkPayload::IsGasLoopPlaying()
{
    return m_pGasLoop && m_pGasLoop->IsPlaying();
}

void SkunkPayload::StopLoops()
{
    StopLoop(m_pRunLoop.Get());
    StopLoop(m_pGasLoop.Get());
}

HRESULT SkunkPayload::Activate(const PayloadDrop& rDrop)
{
    const HRESULT hr = AnimalPayload::Activate(rDrop);
    if (XFAILED(hr))
        return hr;
    // Reached only when the base accepted the drop. Land then serves as the start of the walk: it
    // sets the state and starts the run loop.
    m_Sd.m_Gassing = 0;
    Land();
    return hr;
}

void SkunkPayload::RemoveFromPlay()
{
    if (IsGassing())
        StopTrailEffect();
    StopLoops();
    AnimalPayload::RemoveFromPlay();
}

void SkunkPayload::Explode()
{
    StopLoops();
    AnimalPayload::Explode();
}

// The gas begins with the drop's whole fuse again.
void SkunkPayload::StartGas()
{
    RestartFuse();
    m_Sd.m_Gassing = 1;
    AttachTrailEffect();
}

void SkunkPayload::GetGadgetStatus(PayloadGadgetStatus& rStatus)
{
    if (!IsInPlay() || !WasPressed(m_Sd.m_Input, g_SkunkInputMap, 0))
        return;
    if (IsGassing())
    {
        ExplodeAndRemove();
        return;
    }
    StartGas();
    if (!IsClipPlaying("JumpAnim"))
        PlayAnim("Activate", true);
}

// The fuse's end: the gas first, the blast the second time.
void SkunkPayload::ExplodeAndRemove()
{
    if (!IsGassing())
    {
        StartGas();
        return;
    }
    // Cleared before RemoveFromPlay, whose own gassing test then fails, so the trail isn't stopped
    // twice.
    m_Sd.m_Gassing = 0;
    StopTrailEffect();
    Explode();
    RemoveFromPlay();
}

void SkunkPayload::AttachTrailEffect()
{
    AnimalPayload::AttachTrailEffect();
    StartLoop(m_pGasLoop.Get());
}

void SkunkPayload::StopTrailEffect()
{
    AnimalPayload::StopTrailEffect();
    StopLoop(m_pGasLoop.Get());
}

void SkunkPayload::StartSinking()
{
    if (IsGassing())
        StopTrailEffect();
    m_Sd.m_State = kSkunk_Sinking;
    StopLoops();
    AnimalPayload::StartSinking();
}

void SkunkPayload::UpdateBehaviour(uint32_t uTime)
{
    if (IsGassing() && uTime > m_Sd.m_NextGasTime)
    {
        // Counted from this update, not from the time that was due: with a "LaunchDelay" of 0.5, a
        // cloud at 10000 sets 10500, and the next falls on the first update later than that.
        m_Sd.m_NextGasTime = uTime + static_cast<uint32_t>(ReadFloat("LaunchDelay") * 1000.0f);
        DropChainedPayloads();
        if (!IsClipPlaying("JumpAnim"))
            PlayAnim("Activate", true);
    }
    switch (m_Sd.m_State)
    {
    case kSkunk_Walking:
        UpdateWalk(uTime);
        break;
    case kSkunk_Jumping:
        UpdateAirborne(uTime);
        break;
    case kSkunk_Sinking:
        UpdateSunk(uTime);
        break;
    default:
        break;
    }
}

void SkunkPayload::UpdateAirborne(uint32_t uTime)
{
    if (!IsClipPlaying("JumpAnim"))
        PlayAnim(ReadText("JumpAnim"), true);
    AnimalPayload::UpdateAirborne(uTime);
}

void SkunkPayload::Jump()
{
    PlayAnim(ReadText("JumpAnim"), true);
    // Set before the base's Jump, so GetMotionValue already answers -1 while that runs.
    m_Sd.m_State = kSkunk_Jumping;
    StopLoop(m_pRunLoop.Get());
    PlayAtAnimal(kJumpSound);
    AnimalPayload::Jump();
}

void SkunkPayload::Land()
{
    m_Sd.m_State = kSkunk_Walking;
    StartLoop(m_pRunLoop.Get());
    AnimalPayload::Land();
}

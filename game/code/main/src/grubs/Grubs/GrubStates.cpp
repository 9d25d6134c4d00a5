// The grub's state machine: 16 single-bit states with their enter, update
// and exit operations, the shared transition table, the interest level and
// busy flag of the grub's activity, the contact information the physics
// reads and the avatar tags that follow the state.
#include "grubs/Grubs/Grub.h"

GrubTransition Grub::s_aTransitions[kNumGrubStates][kNumGrubStates];
bool Grub::s_bTransitionsBuilt = false;

void Grub::BuildTransitionTable()
{
    if (s_bTransitionsBuilt)
        return;
    s_bTransitionsBuilt = true;
}

const GrubTransition& Grub::GetTransition(uint32_t uFrom, uint32_t uTo)
{
    return s_aTransitions[uFrom % kNumGrubStates][uTo % kNumGrubStates];
}

void Grub::BuildStateTable()
{
}

const GrubStateEntry* Grub::FindStateEntry(uint32_t uState) const
{
    return nullptr;
}

const char* Grub::GetStateName(uint32_t uState)
{
    return "";
}

uint32_t Grub::ChangeState(uint32_t uRequested)
{
    const uint32_t uOld = m_Data.m_State;
    m_Data.m_State = uRequested;
    return uOld;
}

void Grub::SetSubState(uint32_t uSubState)
{
    m_Data.m_SubState = uSubState;
}

void Grub::UpdateState()
{
}

void Grub::UpdateActivityBusy()
{
}

void Grub::UpdateContactInfo()
{
}

void Grub::SetTags()
{
}

int32_t Grub::InterestFromName(const char* pszName)
{
    return 6;
}

void Grub::SetInterestLevel(uint32_t uState, const char* pszChild)
{
}

void Grub::LeavePlay()
{
}

void Grub::PlayIdleAnim()
{
}

void Grub::SetPoserIdle(bool bIdle)
{
}

void Grub::PokePoser(uint32_t uCode, int32_t nValue)
{
}

void Grub::PokePoserBool(uint32_t uCode, bool bValue)
{
}

void Grub::RefreshEquipFilterFromState()
{
}

void Grub::EnterStable()
{
}
void Grub::UpdateStable()
{
}
void Grub::ExitStable()
{
}
void Grub::EnterWalking()
{
}
void Grub::UpdateTurning()
{
}
void Grub::EnterJumping()
{
}
void Grub::ExitJumping()
{
}
void Grub::EnterFalling()
{
}
void Grub::UpdateFalling()
{
}
void Grub::ExitFalling()
{
}
void Grub::EnterBlasted()
{
}
void Grub::UpdateBlasted()
{
}
void Grub::ExitBlasted()
{
}
void Grub::EnterRecovering()
{
}
void Grub::UpdateRecovering()
{
}
void Grub::ExitRecovering()
{
}
void Grub::UpdateDrowning()
{
}
void Grub::UpdateDying()
{
}
void Grub::EnterDead()
{
}
void Grub::ExitDead()
{
}
void Grub::EnterKnockedOut()
{
}
void Grub::ExitKnockedOut()
{
}
void Grub::EnterSurrendering()
{
}
void Grub::UpdateSurrendering()
{
}
void Grub::ExitSurrendering()
{
}
void Grub::EnterResurrection()
{
}
void Grub::UpdateResurrection()
{
}
void Grub::EnterElectrocution()
{
}
void Grub::UpdateElectrocution()
{
}
void Grub::ExitElectrocution()
{
}

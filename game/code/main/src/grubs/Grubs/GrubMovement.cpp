// The grub's movement: walking with its step search, turning, jumping and
// backflips, falling, landing, recovering, sliding, stepping up and down,
// and the reading of its contacts every step.
#include "grubs/Grubs/Grub.h"

int32_t Grub::Step(float fDx, float fDown, float fUp)
{
    return 2;
}

void Grub::StartWalk()
{
}

void Grub::StartSlide(float fSpeed)
{
}

void Grub::PlaceAt(bool bRelative, float x, float y)
{
}

void Grub::CheckSupport()
{
}

void Grub::ReactToImpact(const PhysicsInteraction& rContact)
{
}

void Grub::ProcessContacts()
{
}

void Grub::StepMotionTimers()
{
}

void Grub::TryStartWalk()
{
}

bool Grub::ProcessWalkInput()
{
    return false;
}

bool Grub::TryJump()
{
    return false;
}

void Grub::UpdateJumpTiming()
{
}

float Grub::GetWalkInput() const
{
    return 0.0f;
}

bool Grub::CanRecover(const PhysicsInteraction& rContact) const
{
    return false;
}

bool Grub::ShouldSlide(const PhysicsInteraction& rContact) const
{
    return false;
}

bool Grub::IsNearRest(const PhysicsInteraction& rContact) const
{
    return false;
}

void Grub::UpdatePhysicsSlide()
{
}

void Grub::SlideBounce()
{
}

bool Grub::ShouldStopSliding() const
{
    return true;
}

void Grub::UpdateWalking()
{
}

void Grub::UpdateJumping()
{
}

void Grub::EnterSliding()
{
}

void Grub::UpdateSliding()
{
}

void Grub::ExitSliding()
{
}

void Grub::LaunchJump(XVector2f vImpulse)
{
}

// The grub's story words and damage: what it adds to stories as source and
// target, how it previews and applies them, pending damage, poison,
// drowning, falls, crushes, death and the blast reaction.
#include "grubs/Grubs/Grub.h"

void Grub::AddStorySource(StoryHelper* pHelper)
{
}

void Grub::AddStoryTarget(StoryHelper* pHelper)
{
}

void Grub::PreviewStory(StoryHelper* pHelper, StoryPreview& rPreview)
{
    rPreview = StoryPreview{};
}

bool Grub::ApplyStory(StoryId Story)
{
    return false;
}

bool Grub::TakeDamage(int32_t nAmount, bool bLimited)
{
    return IsInState(kGrubState_Dead);
}

void Grub::ApplyPendingDamage()
{
    PhysicalEntity::ApplyPendingDamage();
}

void Grub::ApplyPoison()
{
}

void Grub::ApplyDrowning()
{
}

void Grub::ApplyFallDamage(float fImpactSpeed)
{
}

float Grub::CrushContribution(float fOtherMass, float fImpulse)
{
    return 0.0f;
}

void Grub::ApplyCrushDamage(float fSum, const XVector2f& vPush)
{
}

bool Grub::Kill()
{
    return false;
}

void Grub::EnterWater()
{
}

void Grub::Blast(const XVector2f& vPush)
{
}

void Grub::Surrender()
{
}

void Grub::SetKnockedOut(bool bKnockedOut)
{
}

void Grub::Electrocute()
{
}

void Grub::Resurrect()
{
}

void Grub::SetHidden(bool bHidden)
{
}

void Grub::SetHealthToOne()
{
}

void Grub::ScriptApplyDamage(int32_t nDamage)
{
}

void Grub::RecordDamageDealt(StoryId Story, bool bPushed, int32_t nDealt)
{
}

float Grub::FallSpeedForHeight(float fHeight) const
{
    return 0.0f;
}

bool Grub::IsImpactDamaging(float fSpeed) const
{
    return false;
}

bool Grub::IsFallDamaging() const
{
    return false;
}

int32_t Grub::GetDamageKindSummary() const
{
    return 0;
}

void Grub::ClearDamageTotals()
{
}

void Grub::LockMovement()
{
    m_Data.m_FlagsA = static_cast<uint8_t>(m_Data.m_FlagsA | kGrubA_MovementLocked);
}

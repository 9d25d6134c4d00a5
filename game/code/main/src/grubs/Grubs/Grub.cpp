// The grub entity: construction, set-up from its class values, the
// snapshot record and the order of its per-step update.
#include "grubs/Grubs/Grub.h"

#include <cstring>

#include "grubs/Grubs/GrubStats.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/TaskManHooks.h"

QOR_IMPLEMENT_TASK_CLASS(Grub, PhysicalEntity, XEntityClass, &CLSID_Grub, &g_GameUnit)

float Grub::s_fWaterJumpStrengthMod = 0.0f;
float Grub::s_fWaterJumpStrengthFade = 0.0f;

GrubPoserLink& GrubPoserLink::GetDefault()
{
    static GrubPoserLink s_Default;
    return s_Default;
}

Grub::Grub()
{
    std::memset(static_cast<void*>(&m_Data), 0, sizeof(m_Data));
    m_Data.m_InteractionAvatar = AvatarHandle();
    m_Data.m_StandingOn = AvatarHandle();
    m_Data.m_NoCrateAvatar = AvatarHandle();
    for (GrubInteraction& r : m_Data.m_Interactions)
    {
        r.m_First = AvatarHandle();
        r.m_Second = AvatarHandle();
    }
    m_Data.m_Input.Reset();
    m_Data.m_State = kGrubState_Stable;
    m_Data.m_PoisonStory = ~0u;
    BuildTransitionTable();
}

Grub::~Grub()
{
}

void Grub::Initialise()
{
}

int32_t Grub::LogicalUpdate(uint32_t uClock)
{
    return 1;
}

int32_t Grub::GraphicalUpdate(uint32_t uClock)
{
    return 0;
}

uint32_t Grub::SaveData(uint8_t* pDest)
{
    std::memcpy(pDest, &m_Data, sizeof(m_Data));
    PhysicalEntity::SaveData(pDest + sizeof(m_Data));
    return kDataSize;
}

uint32_t Grub::LoadData(const uint8_t* pSource)
{
    std::memcpy(static_cast<void*>(&m_Data), pSource, sizeof(m_Data));
    PhysicalEntity::LoadData(pSource + sizeof(m_Data));
    return kDataSize;
}

void Grub::PostLoad()
{
}

void Grub::RegisterProperties()
{
    PhysicalEntity::RegisterProperties();
}

const std::string& Grub::GetName() const
{
    return m_HasCustomName ? m_CustomName : PhysicalEntity::GetName();
}

void Grub::Peek(const uint32_t& uCode, TrackableValue& rValue, uint8_t uPart)
{
    PhysicalEntity::Peek(uCode, rValue, uPart);
}

void Grub::Poke(const uint32_t& uCode, TrackableValue& rValue, uint8_t uPart)
{
    PhysicalEntity::Poke(uCode, rValue, uPart);
}

void Grub::Setup(int32_t nGrubIndex, int32_t nTeam, int32_t nUnit, const char* pszName)
{
}

void Grub::SetCustomName(const char* pszName)
{
    m_HasCustomName = 1;
    m_CustomName = pszName ? pszName : "";
}

void Grub::ClearCustomName()
{
    m_HasCustomName = 0;
    m_CustomName.clear();
}

void Grub::ComputeJumpImpulses()
{
}

void Grub::SetUpAvatar()
{
}

void Grub::SetInPlay(bool bInPlay, bool bTouchAvatar)
{
}

void Grub::Stop()
{
}

void Grub::OnTurnEnd()
{
}

float Grub::GetClassValue(int32_t nKind) const
{
    GrubStats* pStats = GrubStats::FindInstance();
    return pStats ? pStats->GetClassValue(nKind, m_Data.m_GrubIndex) : 0.0f;
}

XVector2f Grub::StepLookDirection(const XVector2f& vLook, const XVector2f& vNormal)
{
    return vLook;
}

uint32_t Grub::Now() const
{
    TaskMan* pTaskMan = TaskMan::GetInstance();
    return pTaskMan ? pTaskMan->GetTime() : 0;
}

bool Grub::IsSimulating() const
{
    TaskMan* pTaskMan = TaskMan::GetInstance();
    TaskManHooks* pHooks = pTaskMan ? pTaskMan->GetHooks() : nullptr;
    return pHooks && pHooks->IsSimulatingShot();
}

#include "grubs/Grubs/GrubMan.h"

#include <cstring>

#include "grubs/Grubs/GrubTracker.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/framework/GameUnit.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(GrubMan, BaseManager, XEntityClass, &CLSID_GrubMan, &g_GameUnit)

GrubMan* GrubMan::c_pTheInstance = nullptr;

namespace
{
GrubManHooks g_DefaultHooks;
GrubManHooks* g_pHooks = &g_DefaultHooks;
} // namespace

void GrubMan::SetHooks(GrubManHooks* pHooks) { g_pHooks = pHooks ? pHooks : &g_DefaultHooks; }
GrubManHooks& GrubMan::GetHooks() { return *g_pHooks; }

GrubMan::GrubMan() : m_Ld{0, -1}
{
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0"))
        c_pTheInstance = this;
}

GrubMan::~GrubMan()
{
    m_pDeathPlunger = nullptr;
    QOR_CHECK(c_pTheInstance != nullptr, "c_pTheInstance != 0");
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

void GrubMan::Initialise() {}
int32_t GrubMan::LogicalUpdate(uint32_t) { return 33; }
void GrubMan::Shutdown() {}

uint32_t GrubMan::SaveData(uint8_t* pDest)
{
    std::memcpy(pDest, &m_Ld, sizeof(m_Ld));
    return sizeof(m_Ld) + BaseManager::SaveData(pDest + sizeof(m_Ld));
}

uint32_t GrubMan::LoadData(const uint8_t* pSource)
{
    std::memcpy(&m_Ld, pSource, sizeof(m_Ld));
    return sizeof(m_Ld) + BaseManager::LoadData(pSource + sizeof(m_Ld));
}

bool GrubMan::IsGrub(int32_t nGrub) const { return nGrub >= 0 && static_cast<uint32_t>(nGrub) < m_Ld.m_NumGrubs; }
Grub* GrubMan::GetGrubByIndex(int32_t nGrub) { return QOR_CHECK(IsGrub(nGrub), "GrubIndex < m_Ld.m_NumGrubs") ? m_Grubs[nGrub] : nullptr; }
const Grub* GrubMan::GetGrubByIndex(int32_t nGrub) const { return QOR_CHECK(IsGrub(nGrub), "GrubIndex < m_Ld.m_NumGrubs") ? m_Grubs[nGrub] : nullptr; }
Grub* GrubMan::GetGrubByTeamUnit(int32_t, int32_t) { return nullptr; }
Grub* GrubMan::GetCurrentGrub() { return IsGrub(m_Ld.m_CurrentGrub) ? m_Grubs[m_Ld.m_CurrentGrub] : nullptr; }
int32_t GrubMan::GetHatedGrub(int32_t) const { return -1; }
void GrubMan::ClearHatedGrub(int32_t) {}
bool GrubMan::IsAnyGrubInRect(float, float, float, float) const { return false; }
bool GrubMan::AllianceHasPendingDamage(uint32_t) const { return false; }
int32_t GrubMan::FindGrubToKill() const { return -1; }
bool GrubMan::GetLeaderGrubPosition(float&, float&) const { return false; }
void GrubMan::RefreshRoundStats() {}
void GrubMan::ApplyAllPendingDamage() {}
void GrubMan::SetAllGrubsHealthToOne() {}
void GrubMan::ApplyPoisonToAll() {}
void GrubMan::ApplyDrowningToAll() {}
uint32_t GrubMan::GetScienceHealthBuff(int32_t) const { return 0; }
void GrubMan::ApplyScienceHealthBuff() {}
void GrubMan::ClearCurrentGrubMovementLock() {}
void GrubMan::MarkCurrentGrubTurnDone() {}
void GrubMan::SetCurrentGrub() {}
void GrubMan::StartCurrentGrubTurn() {}
void GrubMan::EndCurrentGrubTurn() {}
void GrubMan::HideGrub(int32_t) {}
void GrubMan::ShowGrub(int32_t, int32_t, float, float, bool) {}
void GrubMan::StopGrub(int32_t) {}
void GrubMan::KillGrub(int32_t) {}
HRESULT GrubMan::ScriptForceEquipHook(Script::Stack&) { return E_FAIL; }
HRESULT GrubMan::ScriptDistanceBetweenGrubsHook(Script::Stack&) { return E_FAIL; }
HRESULT GrubMan::IsTeamGrubInRect(Script::Stack&) { return E_FAIL; }
HRESULT GrubMan::IsGrubInRect(Script::Stack&) { return E_FAIL; }
HRESULT GrubMan::ScriptApplyGrubDamageHook(Script::Stack&) { return E_FAIL; }
HRESULT GrubMan::ScriptSetGrubHealthHook(Script::Stack&) { return E_FAIL; }
HRESULT GrubMan::ScriptGetGrubHealthHook(Script::Stack&) { return E_FAIL; }
HRESULT GrubMan::ScriptPlayAnimHook(Script::Stack&) { return E_FAIL; }
HRESULT GrubMan::ScriptSetEmoteHook(Script::Stack&) { return E_FAIL; }
HRESULT GrubMan::ScriptHideGrubHook(Script::Stack&) { return E_FAIL; }
HRESULT GrubMan::ScriptShowGrubHook(Script::Stack&) { return E_FAIL; }
void GrubMan::InstallNatives(bool) {}
HRESULT GrubMan::GetGrub(Script::Stack&, int32_t*, Grub**) { return E_FAIL; }
void GrubMan::CreateGrubs() {}
void GrubMan::ApplyStartRoundScienceBuff() {}
void GrubMan::CreatePlunger() {}

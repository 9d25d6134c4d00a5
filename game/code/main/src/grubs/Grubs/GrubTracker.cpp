#include "grubs/Grubs/GrubTracker.h"

#include <cstring>

#include "grubs/framework/GameUnit.h"
#include "xbase/XDebug.h"

QOR_IMPLEMENT_TASK_CLASS(GrubTracker, BaseEntity, XEntityClass, &CLSID_GrubTracker, &g_GameUnit)

GrubTracker* GrubTracker::c_pTheInstance = nullptr;

GrubTracker::GrubTracker()
{
    if (QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0"))
        c_pTheInstance = this;
}

GrubTracker::~GrubTracker()
{
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

void GrubTracker::Initialise() { m_Count = 0; }
uint32_t GrubTracker::GetDataSize() { return 0; }
uint32_t GrubTracker::SaveData(uint8_t*) { return 0; }
uint32_t GrubTracker::LoadData(const uint8_t*) { return 0; }
void GrubTracker::AddGrub(Grub*) {}
Grub* GrubTracker::GetGrub(int32_t) const { return nullptr; }
bool GrubTracker::GetGrubPosition(int32_t, float& x, float& y) const { x = y = 0.0f; return false; }
bool GrubTracker::GetCurrentGrubPosition(float& x, float& y) const { x = y = 0.0f; return false; }
TrackableHandle GrubTracker::GetGrubHandle(int32_t) const { return TrackableHandle(); }
int32_t GrubTracker::GetGrubTeam(int32_t) const { return -1; }
int32_t GrubTracker::GetGrubHealth(int32_t) const { return 0; }
bool GrubTracker::IsGrubInPlay(int32_t) const { return false; }
bool GrubTracker::IsGrubPoisoned(int32_t) const { return false; }
XString GrubTracker::GetGrubName(int32_t) const { return XString(); }
GrubPoserCore* GrubTracker::GetGrubPoser(int32_t) const { return nullptr; }
bool GrubTracker::IsGrubUnderWater(int32_t) const { return false; }
bool GrubTracker::IsCurrentGrubStable() const { return false; }
bool GrubTracker::IsCurrentGrubBlasted() const { return false; }
int32_t GrubTracker::FindNearestGrub(float, float) const { return -1; }
int32_t GrubTracker::FindFarthestGrub(float, float) const { return -1; }
int32_t GrubTracker::FindNearestGrubTo(int32_t) const { return -1; }
int32_t GrubTracker::FindNearestTeamMate(int32_t) const { return -1; }
int32_t GrubTracker::FindNearestOtherTeamGrub(int32_t) const { return -1; }
bool GrubTracker::IsTracked(int32_t) const { return false; }
int32_t GrubTracker::FindNearestTo(int32_t, TeamFilter) const { return -1; }
bool GrubTracker::ReadPosition(const Grub*, float& x, float& y) { x = y = 0.0f; return false; }

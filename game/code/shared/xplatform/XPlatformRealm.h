// Log realms of the platform layer: a process-wide table of 64 named
// realms, each with a level. Platform classes and game systems register
// their realm once during static initialisation and keep its index; the
// names are not copied and must live as long as the program.
#pragma once

#include <cstdint>

namespace XPlatform
{
constexpr uint32_t kRealm_Limit = 64;

// The index of the realm of that name (compared without regard to case),
// else the first free entry takes the name with level 0. With every entry
// taken it reports "false" and returns -1.
int32_t RegisterRealm(const char* pszName);
// Null, or 0, for a free entry; an index of 64 or more is reported.
const char* GetRealmName(uint32_t uRealm);
uint32_t GetRealmLevel(uint32_t uRealm);
// Every entry's level, used or not.
void SetAllRealmLevels(uint32_t uLevel);
// The named realm gets level 3.
void RaiseRealm(const char* pszName);
// Registered realms.
uint32_t GetRealmCount();
} // namespace XPlatform

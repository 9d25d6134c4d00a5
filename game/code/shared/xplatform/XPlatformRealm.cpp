/*
 * Keeps the log realms in a fixed array that is searched by name and filled from the front.
 * Entries are never freed, so an index handed out by registration stays good for the whole run.
 * Levels are set for the whole table or for one realm by name.
 */
#include "xplatform/XPlatformRealm.h"

#include <strings.h>

#include "xbase/XDebug.h"

namespace
{
// A null name marks a free entry.
struct Realm
{
    const char* pszName;
    uint32_t uLevel;
};

// Constant-initialised, so registration works from any static initialiser.
Realm s_aRealms[XPlatform::kRealm_Limit] = {};

int32_t Find(const char* pszName)
{
    // A null name never enters the loop, so it matches nothing.
    for (uint32_t i = 0; pszName && i < XPlatform::kRealm_Limit; ++i)
        if (s_aRealms[i].pszName && strcasecmp(s_aRealms[i].pszName, pszName) == 0)
            return static_cast<int32_t>(i);
    return -1;
}

bool CheckIndex(uint32_t uRealm)
{
    return QOR_CHECK(uRealm < XPlatform::kRealm_Limit, "Realm < kRealm_Limit");
}
} // namespace

namespace XPlatform
{
int32_t RegisterRealm(const char* pszName)
{
    if (!pszName)
        return -1;
    int32_t n = Find(pszName);
    if (n >= 0)
        return n;
    for (uint32_t i = 0; i < kRealm_Limit; ++i)
    {
        if (!s_aRealms[i].pszName)
        {
            // The level starts at 0 even if SetAllRealmLevels gave this free entry another one
            // before.
            s_aRealms[i] = {pszName, 0};
            return static_cast<int32_t>(i);
        }
    }
    QOR_CHECK(false, "false");
    return -1;
}

const char* GetRealmName(uint32_t uRealm)
{
    // A failed registration's -1 arrives as 4294967295 and is refused.
    return CheckIndex(uRealm) ? s_aRealms[uRealm].pszName : nullptr;
}

uint32_t GetRealmLevel(uint32_t uRealm)
{
    return CheckIndex(uRealm) ? s_aRealms[uRealm].uLevel : 0;
}

void SetAllRealmLevels(uint32_t uLevel)
{
    for (Realm& realm : s_aRealms)
        realm.uLevel = uLevel;
}

void RaiseRealm(const char* pszName)
{
    int32_t n = Find(pszName);
    // An unknown name is ignored, so a realm must be registered before it is raised. The level
    // becomes exactly 3, even from a higher one.
    if (n >= 0)
        s_aRealms[n].uLevel = 3;
}

uint32_t GetRealmCount()
{
    uint32_t n = 0;
    for (const Realm& realm : s_aRealms)
        n += realm.pszName ? 1 : 0;
    return n;
}
} // namespace XPlatform

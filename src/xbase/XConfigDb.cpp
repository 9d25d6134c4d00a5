/*
 * Answers integer lookups by scanning a table of text pairs from the top. One pointer selects the
 * table for the whole process, so SetTable changes what later GetInt calls see.
 */
#include "xbase/XConfigDb.h"

#include "xbase/StandardWrappers.h"

namespace
{
// The game's settings. Constant data: valid from static initialisation on.
constexpr XConfigEntry c_ConfigTable[] = {
    {"DRM.MaxInstances", "6050"},
    {"DRM.MaxHooks", "128"},
    {"MRS.MaxMessages", "128"},
    {"MRS.MaxInterests", "128"},
    {"GRM.MaxBitmaps", "50"},
    {"GRM.MaxMeshes", "1024"},
    {"GRM.MaxCustom", "100"},
    {"GRM.MaxSpriteSets", "120"},
    {"GRM.MaxParticleSet", "0"},
    {"GRM.MaxText", "500"},
    {"GRM.MaxNulls", "10"},
    {"Core.MessageBufferSize", "16384"},
    {"Core.MaxTasks", "128"},
    {"Core.MaxLogicTasks", "64"},
    {"Core.MaxServiceTasks", "32"},
    {"QOR.QorClass.InstanceIdTag", "0"},
    {"QOR.QorClass.StacktraceTag", "0"},
    {"QOR.LogFile", "1"},
    {"QOR.FileBuffering", "1"},
    {nullptr, nullptr},
};

const XConfigEntry* g_pTable = c_ConfigTable;
} // namespace

HRESULT XConfigDb::GetInt(const char* pszKey, int32_t* pnValue)
{
    if (!QOR_CHECK(pszKey, "QorStricmp does not handle NULL strings"))
        return E_FAIL;
    // Every entry is compared, the last one included.
    for (const XConfigEntry* p = g_pTable; p && p->pszKey; ++p)
    {
        // The first match wins, so a repeated key further down has no effect.
        if (QorStricmp(p->pszKey, pszKey) == 0)
        {
            // With a null pnValue the call only tests whether the key exists.
            if (pnValue)
                *pnValue = QorAtoi(p->pszValue);
            return S_OK;
        }
    }
    return E_FAIL;
}

const XConfigEntry* XConfigDb::GetTable()
{
    return g_pTable;
}

const XConfigEntry* XConfigDb::SetTable(const XConfigEntry* pTable)
{
    const XConfigEntry* pOld = g_pTable;
    // Only the pointer is kept: an installed table must outlive its use and end with a null key,
    // where GetInt stops.
    g_pTable = pTable ? pTable : c_ConfigTable;
    return pOld;
}

/*
 * Thin functions over one file-wide table map hook ids to handlers, so every caller shares the
 * same set and HookLibImplClear empties it for all.
 */
#include "grubs/Gui/GuiHookLibImpl.h"

#include "grubs/Gui/GuiHash.h"
#include "grubs/Gui/GuiRefTable.h"

namespace Gui
{
namespace
{
RefTable<HookFunction, kMaxHookRefs> g_Hooks;
} // namespace

bool HookLibImplAdd(uint32_t uHookId, HookFunction pfnHandler)
{
    return g_Hooks.Add(uHookId, pfnHandler, "HookLibImplFind(Id) == 0", "g_Count != kMaxHookRefs");
}

bool HookLibImplAdd(const char* pszName, HookFunction pfnHandler)
{
    // Hashed just as layout ids are, so a handler added by name is found by its record's id.
    return HookLibImplAdd(Hash::Of(pszName), pfnHandler);
}

HookFunction HookLibImplFind(uint32_t uHookId)
{
    return g_Hooks.Find(uHookId);
}

bool HookLibImplRemove(uint32_t uHookId)
{
    return g_Hooks.Remove(uHookId);
}

uint32_t HookLibImplGetCount()
{
    return g_Hooks.GetCount();
}

void HookLibImplClear()
{
    g_Hooks.Clear();
}
} // namespace Gui

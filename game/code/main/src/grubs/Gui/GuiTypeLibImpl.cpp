/*
 * Keeps one table of item factories for the whole program, to which the functions here forward.
 * Adding by name hashes the name first, so a factory added that way is found and removed by the
 * same id.
 */
#include "grubs/Gui/GuiTypeLibImpl.h"

#include "grubs/Gui/GuiHash.h"
#include "grubs/Gui/GuiRefTable.h"

namespace Gui
{
namespace
{
RefTable<TypeFactory, kTypeRef_Limit> g_Types;
} // namespace

bool TypeLibImplAdd(uint32_t uTypeId, TypeFactory pfnFactory)
{
    return g_Types.Add(uTypeId, pfnFactory, "TypeLibImplFind(Id) == 0", "g_Count != kTypeRef_Limit");
}

bool TypeLibImplAdd(const char* pszName, TypeFactory pfnFactory)
{
    return TypeLibImplAdd(Hash::Of(pszName), pfnFactory);
}

TypeFactory TypeLibImplFind(uint32_t uTypeId)
{
    return g_Types.Find(uTypeId);
}

bool TypeLibImplRemove(uint32_t uTypeId)
{
    return g_Types.Remove(uTypeId);
}

uint32_t TypeLibImplGetCount()
{
    return g_Types.GetCount();
}

void TypeLibImplClear()
{
    g_Types.Clear();
}
} // namespace Gui

// The type library: item factories by type id (the hash of the item class's
// name). A layout record names its item's kind by this id.
#pragma once

#include <cstdint>

namespace Gui
{
class BaseItemImpl;
class Data;

// A new item of the kind read from the record (count 0), or null.
typedef BaseItemImpl* (*TypeFactory)(Data& reader);

inline constexpr uint32_t kTypeRef_Limit = 64;

// A second factory of an id is reported and wins; the 65th is reported and
// refused (false).
bool TypeLibImplAdd(uint32_t uTypeId, TypeFactory pfnFactory);
bool TypeLibImplAdd(const char* pszName, TypeFactory pfnFactory);
TypeFactory TypeLibImplFind(uint32_t uTypeId);
bool TypeLibImplRemove(uint32_t uTypeId);
uint32_t TypeLibImplGetCount();
void TypeLibImplClear();
} // namespace Gui

// The hook library: item event handlers by hook id (the hash of the
// handler's name). A layout record names its item's handler by id; 0 and
// 5381 mean none.
#pragma once

#include <cstdint>

namespace Gui
{
class BaseItemImpl;
class BaseEventImpl;

// True when the event was handled.
typedef bool (*HookFunction)(BaseItemImpl* pItem, BaseEventImpl* pEvent);

inline constexpr uint32_t kMaxHookRefs = 64;

// A second handler of an id is reported and wins; the 65th is reported
// and refused (false).
bool HookLibImplAdd(uint32_t uHookId, HookFunction pfnHandler);
bool HookLibImplAdd(const char* pszName, HookFunction pfnHandler);
HookFunction HookLibImplFind(uint32_t uHookId);
bool HookLibImplRemove(uint32_t uHookId);
uint32_t HookLibImplGetCount();
void HookLibImplClear();
} // namespace Gui

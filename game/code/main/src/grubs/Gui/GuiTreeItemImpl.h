// A node of the GUI tree: a name, the list that holds it (no reference),
// an optional event handler and a caller's data word.
#pragma once

#include <cstdint>

#include "grubs/Gui/GuiHookLibImpl.h"
#include "grubs/Gui/GuiObjectImpl.h"

namespace Gui
{
class BaseEventImpl;
class ListItemImpl;

class TreeItemImpl : public ObjectImpl
{
public:
    static constexpr uint32_t g_TypeId = Hash::Of("TreeItemImpl");

    TreeItemImpl() = default;
    // Reports a parent still set.
    ~TreeItemImpl() override;
    bool IsKindOf(uint32_t uTypeId) const override { return uTypeId == g_TypeId || ObjectImpl::IsKindOf(uTypeId); }
    uint32_t GetTypeId() const override { return g_TypeId; }
    // The parent's, or false at the root.
    virtual bool HandleEvent(BaseEventImpl* pEvent);

    Hash GetName() const { return m_Name; }
    void SetName(Hash name) { m_Name = name; }
    HookFunction GetHandler() const { return m_pHandler; }
    void SetHandler(HookFunction pfnHandler) { m_pHandler = pfnHandler; }
    uint32_t GetUserData() const { return m_uUserData; }
    void SetUserData(uint32_t uData) { m_uUserData = uData; }
    ListItemImpl* GetParentImpl() const { return m_Parent; }
    // Set by list items only; a second parent while one is set is reported
    // (and stored all the same).
    void SetParent(ListItemImpl* pParent);

protected:
    Hash m_Name;
    ListItemImpl* m_Parent = nullptr;
    HookFunction m_pHandler = nullptr;
    uint32_t m_uUserData = 0;
};
} // namespace Gui

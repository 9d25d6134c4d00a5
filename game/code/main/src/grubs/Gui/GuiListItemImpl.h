// The container of the GUI tree: a base item with an ordered list of
// children, each placed by its own transform relative to the list, and one
// selected child per GUI user. A list's record holds its children's whole
// records inline, so one record describes a subtree.
#pragma once

#include <cstdint>
#include <vector>

#include "grubs/Gui/GuiBaseItemImpl.h"

namespace Gui
{
class ListItemImpl : public BaseItemImpl
{
public:
    static constexpr uint32_t g_TypeId = Hash::Of("ListItemImpl");

    ListItemImpl() = default;
    // The base fields, the child count and the children (factory id,
    // handler id, record), then the transform count and the transforms
    // (x, y, degrees). Transforms beyond the children are read and ignored;
    // an unknown child kind ends the reading of the record.
    explicit ListItemImpl(Data& reader);
    ~ListItemImpl() override;
    bool IsKindOf(uint32_t uTypeId) const override
    {
        return uTypeId == g_TypeId || BaseItemImpl::IsKindOf(uTypeId);
    }
    uint32_t GetTypeId() const override { return g_TypeId; }
    // Hidden: frees the subtree's resources; otherwise each child with the
    // world transform composed with its own.
    int32_t Layout(int32_t nDrawOrder, const Transform& world) override;
    void FreeResources() override;

    int32_t GetCount() const { return static_cast<int32_t>(m_Children.size()); }
    BaseItemImpl* GetChild(int32_t nIndex) const;
    int32_t IndexOf(const BaseItemImpl* pItem) const;
    int32_t FindIndex(Hash name) const;
    BaseItemImpl* FindChild(Hash name) const;
    void AddChild(BaseItemImpl* pItem);
    void AddChildFront(BaseItemImpl* pItem);
    void InsertChild(int32_t nIndex, BaseItemImpl* pItem);
    // Frees the child's resources, clears its parent, drops the reference.
    void RemoveAt(int32_t nIndex);
    void RemoveChild(BaseItemImpl* pItem);
    void RemoveAll();
    // The new item takes the old one's size and the slot's transform.
    void ReplaceAt(int32_t nIndex, BaseItemImpl* pItem);
    void MoveToFront(int32_t nIndex);
    void MoveToBack(int32_t nIndex);
    Vector2 GetChildPosition(int32_t nIndex) const;
    void SetChildPosition(int32_t nIndex, float x, float y);
    void SetChildRotation(int32_t nIndex, float fDegrees);
    float GetChildRotation(int32_t nIndex) const;
    Transform GetChildTransform(int32_t nIndex) const;
    void SetChildTransform(int32_t nIndex, const Transform& transform);
    // -1 (none) up to the child count and below 255.
    void SetSelectedIndex(uint32_t uUser, int32_t nIndex);
    // A stored choice past the end is first brought back to the last child.
    int32_t GetSelectedIndex(uint32_t uUser);
    void Reserve(int32_t nCount);

    // The list's record after the base fields, for the layout writer.
    struct ChildRecord
    {
        uint32_t uFactory;
        uint32_t uHandler;
        const RecordWriter* pRecord; // the child's own fields
    };
    static void WriteChildren(RecordWriter& writer, const std::vector<ChildRecord>& children,
                              const std::vector<Vector2>& positions, const std::vector<float>& rotations);

protected:
    bool CheckIndex(int32_t nIndex) const;
    void Insert(int32_t nIndex, BaseItemImpl* pItem);

    std::vector<BaseItemImpl*> m_Children; // one reference each
    std::vector<Transform> m_Transforms;   // one per child
    uint8_t m_Selected[kMaxUsers] = {};    // index + 1, 0 = none
};

class ListItem : public HandleOf<ListItemImpl>
{
public:
    using HandleOf<ListItemImpl>::HandleOf;
    using HandleOf<ListItemImpl>::operator=;
    // From the cursor on, the next child of that name (the cursor moves
    // past every child looked at); null at the end.
    BaseItem FindNextChild(int32_t& nCursor, Hash name) const;
    // Selects the item when it is a child; nothing otherwise.
    void SetSelectedItem(uint32_t uUser, const BaseItemImpl* pItem) const;
    // An item from the layout file appended as a child.
    BaseItem CreateChild(uint32_t uItemId, HookFunction pfnHandler = nullptr, uint32_t uUserData = 0) const;
};
} // namespace Gui

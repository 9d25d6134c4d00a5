/*
 * Keeps a list's children and their transforms in two parallel vectors, so an insert, removal or
 * move has to touch both at the same index. The list holds one reference on each child and is set
 * as its parent. Edits to the children or their placements call InvalidateLayout. Layout later
 * walks the children in order and passes one draw order counter through them. The handle class at
 * the end works on the same object and copes with an empty handle.
 */
#include "grubs/Gui/GuiListItemImpl.h"

#include <algorithm>

#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiData.h"
#include "grubs/Gui/GuiRecordWriter.h"
#include "xbase/XDebug.h"

namespace Gui
{
// Reads in the order WriteChildren writes. AddChild gives each child an identity transform, so a
// child without a stored transform stays at the list's origin.
ListItemImpl::ListItemImpl(Data& reader) : BaseItemImpl(reader)
{
    uint32_t uCount = 0;
    reader.Read(uCount);
    // Never more than the record could hold (a child takes 8 bytes at least).
    Reserve(static_cast<int32_t>(std::min(uCount, reader.GetSize() / 8)));
    for (uint32_t i = 0; i < uCount && !reader.HasFailed(); ++i)
    {
        BaseItemImpl* pChild =
            CreateItemFromReader(reader, nullptr, 0, "false && \"Invalid gui Factory identified\"");
        if (pChild)
            AddChild(pChild);
    }
    uint32_t uTransforms = 0;
    reader.Read(uTransforms);
    // Surplus transforms still have to be read, because the fields of a kind built on the list
    // follow them in the record.
    for (uint32_t i = 0; i < uTransforms && !reader.HasFailed(); ++i)
    {
        Transform transform;
        reader.ReadTransform(transform);
        // Surplus transforms have no child to place.
        if (i < m_Transforms.size())
            m_Transforms[i] = transform;
    }
}

ListItemImpl::~ListItemImpl()
{
    // A child held elsewhere can outlive the list, so its parent is cleared before the reference
    // is dropped.
    for (BaseItemImpl* pChild : m_Children)
    {
        pChild->SetParent(nullptr);
        pChild->Release();
    }
}

int32_t ListItemImpl::Layout(int32_t nDrawOrder, const Transform& world)
{
    // Registered before the children are laid out. A visible but inactive list skips this and
    // still lays out its children.
    if (AreAllFlags(kBaseFlag_Visible | kBaseFlag_Active))
        CoreRegisterHit(this, world);
    if (!AreAnyFlags(kBaseFlag_Visible))
    {
        FreeResources();
        return nDrawOrder;
    }
    // Each child starts from the number the one before it returned. Starting at 10, if the first
    // two children use one number each, the third gets 12.
    for (size_t i = 0; i < m_Children.size(); ++i)
        nDrawOrder = m_Children[i]->Layout(nDrawOrder, Transform::Compose(world, m_Transforms[i]));
    return nDrawOrder;
}

void ListItemImpl::FreeResources()
{
    for (BaseItemImpl* pChild : m_Children)
        pChild->FreeResources();
}

bool ListItemImpl::CheckIndex(int32_t nIndex) const
{
    // The check's result goes back to the callers, which leave early on false. An empty list
    // rejects every index, 0 included.
    return QOR_CHECK((0 <= nIndex) && (nIndex < GetCount()), "(0 <= Index) && (Index < GetCount())");
}

BaseItemImpl* ListItemImpl::GetChild(int32_t nIndex) const
{
    return CheckIndex(nIndex) ? m_Children[static_cast<size_t>(nIndex)] : nullptr;
}

int32_t ListItemImpl::IndexOf(const BaseItemImpl* pItem) const
{
    auto it = std::find(m_Children.begin(), m_Children.end(), pItem);
    return it == m_Children.end() ? -1 : static_cast<int32_t>(it - m_Children.begin());
}

int32_t ListItemImpl::FindIndex(Hash name) const
{
    // Names need not be unique: the lowest index wins. ListItem::FindNextChild reaches the later
    // ones.
    for (size_t i = 0; i < m_Children.size(); ++i)
        if (m_Children[i]->GetName() == name)
            return static_cast<int32_t>(i);
    return -1;
}

BaseItemImpl* ListItemImpl::FindChild(Hash name) const
{
    const int32_t n = FindIndex(name);
    return n < 0 ? nullptr : m_Children[static_cast<size_t>(n)];
}

// Shared by AddChild, AddChildFront and InsertChild. The index is not checked here, so callers
// must pass 0 up to and including GetCount().
void ListItemImpl::Insert(int32_t nIndex, BaseItemImpl* pItem)
{
    if (!pItem)
        return;
    // Grown four slots at a time.
    if (m_Children.size() == m_Children.capacity())
        Reserve(4);
    pItem->AddRef();
    pItem->SetParent(this);
    m_Children.insert(m_Children.begin() + nIndex, pItem);
    // Without a slot of its own here, the new child would take over the placement of the one
    // behind it.
    m_Transforms.insert(m_Transforms.begin() + nIndex, Transform::Identity());
    InvalidateLayout();
}

void ListItemImpl::AddChild(BaseItemImpl* pItem)
{
    Insert(GetCount(), pItem);
}

void ListItemImpl::AddChildFront(BaseItemImpl* pItem)
{
    Insert(0, pItem);
}

void ListItemImpl::InsertChild(int32_t nIndex, BaseItemImpl* pItem)
{
    // An index equal to the count is allowed and appends; CheckIndex would refuse it.
    if (QOR_CHECK((0 <= nIndex) && (nIndex <= GetCount()), "(0 <= Index) && (Index <= GetCount())"))
        Insert(nIndex, pItem);
}

void ListItemImpl::RemoveAt(int32_t nIndex)
{
    if (!CheckIndex(nIndex))
        return;
    // The pointer is kept because its slot is erased first. Release comes last, as it may destroy
    // the child.
    BaseItemImpl* pChild = m_Children[static_cast<size_t>(nIndex)];
    m_Children.erase(m_Children.begin() + nIndex);
    m_Transforms.erase(m_Transforms.begin() + nIndex);
    pChild->FreeResources();
    pChild->SetParent(nullptr);
    InvalidateLayout();
    pChild->Release();
}

void ListItemImpl::RemoveChild(BaseItemImpl* pItem)
{
    const int32_t n = IndexOf(pItem);
    if (n >= 0)
        RemoveAt(n);
}

void ListItemImpl::RemoveAll()
{
    std::vector<BaseItemImpl*> children;
    // Swapped out first, so the list is already empty while its children are being released.
    children.swap(m_Children);
    m_Transforms.clear();
    InvalidateLayout();
    for (BaseItemImpl* pChild : children)
    {
        pChild->SetParent(nullptr);
        pChild->Release();
    }
}

void ListItemImpl::ReplaceAt(int32_t nIndex, BaseItemImpl* pItem)
{
    if (!CheckIndex(nIndex) || !pItem)
        return;
    BaseItemImpl*& rSlot = m_Children[static_cast<size_t>(nIndex)];
    BaseItemImpl* pOld = rSlot;
    if (pOld == pItem)
        return;
    pItem->SetSize(pOld->GetStoredSize());
    // The old item is released only after the slot and both parents are up to date, as that may
    // destroy it.
    pItem->AddRef();
    pOld->SetParent(nullptr);
    rSlot = pItem;
    pItem->SetParent(this);
    InvalidateLayout();
    pOld->Release();
}

void ListItemImpl::MoveToFront(int32_t nIndex)
{
    if (!CheckIndex(nIndex) || nIndex == 0)
        return;
    // With index 2, A B C D becomes C A B D. Both vectors are rotated alike, so each child keeps
    // its transform.
    std::rotate(m_Children.begin(), m_Children.begin() + nIndex, m_Children.begin() + nIndex + 1);
    std::rotate(m_Transforms.begin(), m_Transforms.begin() + nIndex, m_Transforms.begin() + nIndex + 1);
    for (uint32_t u = 0; u < kMaxUsers; ++u)
    {
        // The choice follows the child, not the position. Values are stored as index + 1: when
        // index 2 moves to the front, a selected 2 is stored as 1, and a selected 1 becomes index
        // 2, stored as 3. Choices behind the moved child stay as they are.
        const int32_t nSelected = GetSelectedIndex(u);
        if (nSelected == nIndex)
            m_Selected[u] = 1;
        else if (nSelected >= 0 && nSelected < nIndex)
            m_Selected[u] = static_cast<uint8_t>(nSelected + 2);
    }
    InvalidateLayout();
}

void ListItemImpl::MoveToBack(int32_t nIndex)
{
    const int32_t nLast = GetCount() - 1;
    if (!CheckIndex(nIndex) || nIndex == nLast)
        return;
    // With index 1, A B C D becomes A C D B.
    std::rotate(m_Children.begin() + nIndex, m_Children.begin() + nIndex + 1, m_Children.end());
    std::rotate(m_Transforms.begin() + nIndex, m_Transforms.begin() + nIndex + 1, m_Transforms.end());
    for (uint32_t u = 0; u < kMaxUsers; ++u)
    {
        // The moved child gets the last index. Those behind it drop by one, so the old index is
        // also the new stored value: a selected 3 is stored as 3 and reads back as 2.
        const int32_t nSelected = GetSelectedIndex(u);
        if (nSelected == nIndex)
            m_Selected[u] = static_cast<uint8_t>(nLast + 1);
        else if (nSelected > nIndex)
            m_Selected[u] = static_cast<uint8_t>(nSelected);
    }
    InvalidateLayout();
}

Vector2 ListItemImpl::GetChildPosition(int32_t nIndex) const
{
    return CheckIndex(nIndex) ? m_Transforms[static_cast<size_t>(nIndex)].GetTranslation() : Vector2();
}

void ListItemImpl::SetChildPosition(int32_t nIndex, float x, float y)
{
    if (!CheckIndex(nIndex))
        return;
    m_Transforms[static_cast<size_t>(nIndex)].SetTranslation({x, y});
    InvalidateLayout();
}

void ListItemImpl::SetChildRotation(int32_t nIndex, float fDegrees)
{
    if (!CheckIndex(nIndex))
        return;
    m_Transforms[static_cast<size_t>(nIndex)].SetRotation(fDegrees);
    InvalidateLayout();
}

float ListItemImpl::GetChildRotation(int32_t nIndex) const
{
    return CheckIndex(nIndex) ? m_Transforms[static_cast<size_t>(nIndex)].GetRotationDegrees() : 0.0f;
}

Transform ListItemImpl::GetChildTransform(int32_t nIndex) const
{
    return CheckIndex(nIndex) ? m_Transforms[static_cast<size_t>(nIndex)] : Transform();
}

void ListItemImpl::SetChildTransform(int32_t nIndex, const Transform& transform)
{
    if (!CheckIndex(nIndex))
        return;
    m_Transforms[static_cast<size_t>(nIndex)] = transform;
    InvalidateLayout();
}

void ListItemImpl::SetSelectedIndex(uint32_t uUser, int32_t nIndex)
{
    if (!QOR_CHECK(uUser < kMaxUsers, "(0 <= UserIndex) && (UserIndex < kMaxUsers)"))
        return;
    // The limit keeps index + 1 within a byte: 254 is stored as 255, and -1 as 0.
    if (!QOR_CHECK((-1 <= nIndex) && (nIndex < 255) && (nIndex < GetCount()),
                   "(-1 <= ItemIndex) && (ItemIndex < 255) && (ItemIndex < GetCount())"))
        return;
    m_Selected[uUser] = static_cast<uint8_t>(nIndex + 1);
}

int32_t ListItemImpl::GetSelectedIndex(uint32_t uUser)
{
    if (!QOR_CHECK(uUser < kMaxUsers, "(0 <= UserIndex) && (UserIndex < kMaxUsers)"))
        return -1;
    // Removing children does not touch the stored value, so it is corrected on reading. A stored 5
    // with three children left becomes 3, which is index 2; with none left it becomes 0 and reads
    // as -1.
    if (m_Selected[uUser] > GetCount())
        m_Selected[uUser] = static_cast<uint8_t>(GetCount());
    return static_cast<int32_t>(m_Selected[uUser]) - 1;
}

// The count is room on top of the present capacity, not a total. The transforms then follow the
// children's new capacity.
void ListItemImpl::Reserve(int32_t nCount)
{
    if (nCount <= 0)
        return;
    m_Children.reserve(m_Children.capacity() + static_cast<size_t>(nCount));
    m_Transforms.reserve(m_Children.capacity());
}

// Writes what the constructor reads after the base fields. The transform count comes from the
// positions and may differ from the child count; a position without a rotation gets 0 degrees.
void ListItemImpl::WriteChildren(RecordWriter& writer, const std::vector<ChildRecord>& children,
                                 const std::vector<Vector2>& positions, const std::vector<float>& rotations)
{
    writer.U32(static_cast<uint32_t>(children.size()));
    for (const ChildRecord& child : children)
    {
        writer.U32(child.uFactory);
        writer.U32(child.uHandler);
        writer.Inline(*child.pRecord);
    }
    writer.U32(static_cast<uint32_t>(positions.size()));
    for (size_t i = 0; i < positions.size(); ++i)
        writer.Transform(positions[i].x, positions[i].y, i < rotations.size() ? rotations[i] : 0.0f);
}

BaseItem ListItem::FindNextChild(int32_t& nCursor, Hash name) const
{
    const ListItemImpl* pList = Get();
    if (!pList)
        return BaseItem();
    // The cursor moves on before the name is compared, so the next call starts behind the match.
    // For children X, Y, X and cursor 0, looking for X gives the first (cursor 1), then the third
    // (cursor 3), then an empty item. A negative cursor finds nothing.
    while (nCursor >= 0 && nCursor < pList->GetCount())
    {
        BaseItemImpl* pChild = pList->GetChild(nCursor++);
        if (pChild->GetName() == name)
            return BaseItem(pChild);
    }
    return BaseItem();
}

void ListItem::SetSelectedItem(uint32_t uUser, const BaseItemImpl* pItem) const
{
    if (!Get())
        return;
    // An item that is not a child leaves the earlier choice in place.
    const int32_t n = Get()->IndexOf(pItem);
    if (n >= 0)
        Get()->SetSelectedIndex(uUser, n);
}

BaseItem ListItem::CreateChild(uint32_t uItemId, HookFunction pfnHandler, uint32_t uUserData) const
{
    BaseItem item;
    // The item is returned even when this handle is empty; it is then not added to a list.
    BaseItem::Create(item, uItemId, pfnHandler, uUserData);
    if (Get() && item.IsValid())
        Get()->AddChild(item.Get());
    return item;
}
} // namespace Gui

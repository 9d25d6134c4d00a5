// The list item that stacks its visible children in a row (0x400) or a
// column (0x200), from its origin or from its far edge (0x800), and the
// item kind through which the game finds items by dotted name paths.
#pragma once

#include <cstdint>

#include "grubs/Gui/GuiListItemImpl.h"

namespace Gui
{
enum GridFlags : uint32_t
{
    kGridFlag_Column = 0x200,
    kGridFlag_Row = 0x400,
    kGridFlag_FromFarEdge = 0x800,
};

class GridItemImpl : public ListItemImpl
{
public:
    static constexpr uint32_t g_TypeId = Hash::Of("GridItemImpl");

    GridItemImpl() = default;
    explicit GridItemImpl(Data& reader) : ListItemImpl(reader) {}
    bool IsKindOf(uint32_t uTypeId) const override
    {
        return uTypeId == g_TypeId || ListItemImpl::IsKindOf(uTypeId);
    }
    uint32_t GetTypeId() const override { return g_TypeId; }
    // The own size; on the way the visible children are stacked (a row
    // wins over a column), or, without either, every child is asked its
    // size so that grids below lay themselves out.
    Vector2 GetSize() override;
    // The descendant at the dotted path, through list items only; null.
    BaseItemImpl* FindItem(const char* pszPath) const;
};

class GridItem : public HandleOf<GridItemImpl>
{
public:
    using HandleOf<GridItemImpl>::HandleOf;
    using HandleOf<GridItemImpl>::operator=;
    // The item of that id from the layout file, which must be a grid.
    static void Create(GridItem& out, uint32_t uItemId, HookFunction pfnHandler = nullptr, uint32_t uUserData = 0);
    BaseItem FindItem(const char* pszPath) const;
    // The path formatted first (at most 255 characters, longer is reported).
    BaseItem FindItemF(const char* pszFormat, ...) const __attribute__((format(printf, 2, 3)));
};
} // namespace Gui

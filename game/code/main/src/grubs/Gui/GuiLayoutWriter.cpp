#include "grubs/Gui/GuiLayoutWriter.h"

#include <cstring>

#include "grubs/Gui/GuiListItemImpl.h"

namespace Gui
{
LayoutItem MakeLayoutItem(const char* pszKind, const char* pszName, uint32_t uFlags, Vector2 size,
                          std::vector<LayoutItem> children)
{
    LayoutItem item;
    item.pszKind = pszKind;
    item.record.uName = Hash::Of(pszName);
    item.record.uFlags = uFlags;
    item.record.fWidth = size.x;
    item.record.fHeight = size.y;
    item.children = std::move(children);
    return item;
}

bool IsListKind(const char* pszKind)
{
    static const char* const c_apszLists[] = {"ListItemImpl", "GridItemImpl", "FormItemImpl", "TestItemImpl",
                                                  "FlowItemImpl", "FeButtonItemImpl", "GadgetButton",
                                                  "FeAudioButton", "FeMultiStateButton", "FeReplayButton",
                                                  "FeItemButton", "FeTextButton", "FeTeamButton"};
    for (const char* pszList : c_apszLists)
        if (std::strcmp(pszKind, pszList) == 0)
            return true;
    return false;
}

RecordWriter LayoutItemFields(const LayoutItem& item)
{
    RecordWriter writer;
    item.record.Write(writer);
    if (item.bList || IsListKind(item.pszKind))
    {
        std::vector<RecordWriter> bodies;
        bodies.reserve(item.children.size());
        for (const LayoutItem& child : item.children)
            bodies.push_back(LayoutItemFields(child));
        std::vector<ListItemImpl::ChildRecord> children;
        for (size_t i = 0; i < item.children.size(); ++i)
            children.push_back(
                {Hash::Of(item.children[i].pszKind), Hash::Of(item.children[i].pszHandler), &bodies[i]});
        ListItemImpl::WriteChildren(writer, children, item.positions, item.rotations);
    }
    writer.Inline(item.extra);
    return writer;
}

void WriteLayoutItem(RecordWriter& writer, const LayoutItem& item)
{
    writer.U32(Hash::Of(item.pszKind));
    writer.U32(Hash::Of(item.pszHandler));
    writer.Inline(LayoutItemFields(item));
}

std::vector<uint8_t> WriteLayoutItems(const std::vector<std::pair<const char*, LayoutItem>>& items, bool bReversed,
                                      uint8_t uLead)
{
    std::vector<std::pair<uint32_t, RecordWriter>> records;
    records.reserve(items.size());
    for (const auto& item : items)
    {
        RecordWriter writer;
        WriteLayoutItem(writer, item.second);
        records.emplace_back(Hash::Of(item.first), writer);
    }
    return WriteLayout(records, bReversed, uLead);
}
} // namespace Gui

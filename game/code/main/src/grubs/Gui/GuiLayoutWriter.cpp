/*
 * Turns layout items into the bytes of a layout. WriteLayoutItems makes one record for each
 * top-level item, keyed by the hash of its name: the hashes of kind and handler, then the fields.
 * LayoutItemFields builds those fields and calls itself for the children of a list. The style
 * functions build small separate records for page, paragraph and font styles.
 */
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

// The fallback for items whose bList is not set. A list kind built without that flag has to be
// named here, or its children are silently left out.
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
        // The child records point into bodies, so the addresses are taken only after it is filled,
        // and it has to live until WriteChildren is done.
        std::vector<ListItemImpl::ChildRecord> children;
        for (size_t i = 0; i < item.children.size(); ++i)
            children.push_back(
                {Hash::Of(item.children[i].pszKind), Hash::Of(item.children[i].pszHandler), &bodies[i]});
        ListItemImpl::WriteChildren(writer, children, item.positions, item.rotations);
    }
    // The kind's own fields come after the child table, the order in which the tree parser demands
    // them.
    writer.Inline(item.extra);
    return writer;
}

RecordWriter PageStyleRecord(uint32_t uAlign, uint8_t uGap)
{
    RecordWriter w;
    w.U32(0);
    w.U32(uAlign);
    w.U8(uGap);
    return w;
}

RecordWriter ParaStyleRecord(uint32_t uAlign, uint8_t uGap)
{
    // A paragraph style is a page style with one more zero byte, so a change to the page record
    // changes this one too.
    RecordWriter w = PageStyleRecord(uAlign, uGap);
    w.U8(0);
    return w;
}

// The name is the text resource's; a length past it (a broken record)
// stands as given, for the readers' tests.
RecordWriter FontStyleRecord(float fSize, const uint8_t aColour[4], uint8_t uMinSpace, uint8_t uSpace,
                             uint8_t uMaxSpace, uint32_t uNameLength)
{
    RecordWriter w;
    w.U32(0);
    w.U32(uNameLength);
    // Four characters without a terminating zero, whatever uNameLength says.
    w.Raw("Font", 4);
    w.F32(fSize);
    w.Colour(aColour);
    w.U8(uMinSpace);
    w.U8(uSpace);
    w.U8(uMaxSpace);
    return w;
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

// Layouts described as item trees and written as the layout file: the
// data generator and the tests describe each item by its kind, handler,
// base fields, the fields its own kind adds and, for lists, its children
// and their placements, and get the records the readers take back.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiRecordWriter.h"

namespace Gui
{
struct LayoutItem
{
    const char* pszKind = "BaseItemImpl";
    const char* pszHandler = ""; // "" hashes to 5381: no handler
    // The record holds children (also when the kind is not one IsListKind
    // knows).
    bool bList = false;
    BaseItemRecord record;
    // The fields the kind reads after the base fields (and, for a list,
    // after its children and placements).
    RecordWriter extra;
    std::vector<LayoutItem> children;
    std::vector<Vector2> positions;
    std::vector<float> rotations;
};

// An item of that kind and name with the flags and size.
LayoutItem MakeLayoutItem(const char* pszKind, const char* pszName, uint32_t uFlags = 0x3, Vector2 size = {},
                          std::vector<LayoutItem> children = {});
// Kinds whose records carry children (lists and the kinds built on them).
bool IsListKind(const char* pszKind);
// The item's fields: the base fields, a list's children and placements,
// then the kind's own.
RecordWriter LayoutItemFields(const LayoutItem& item);
// Factory id, handler id, then the fields.
void WriteLayoutItem(RecordWriter& writer, const LayoutItem& item);
// The flow markup's style records (looked up by name: "StdPage", "StdPara",
// "StdFont" and the names a text's tags give). A page style's vertical
// alignment (1 top, 2 bottom, 3 spread, else centred) and paragraph gap; a
// paragraph style's horizontal alignment (4 left, 8 right, 12 justified,
// else centred) and line gap; a font style's size, colour (alpha, red,
// green, blue) and the least, usual and most space between its words.
RecordWriter PageStyleRecord(uint32_t uAlign, uint8_t uGap);
RecordWriter ParaStyleRecord(uint32_t uAlign, uint8_t uGap);
RecordWriter FontStyleRecord(float fSize, const uint8_t aColour[4], uint8_t uMinSpace, uint8_t uSpace,
                             uint8_t uMaxSpace, uint32_t uNameLength = 4);
// The layout file of the items by their record names' ids.
std::vector<uint8_t> WriteLayoutItems(const std::vector<std::pair<const char*, LayoutItem>>& items, bool bReversed,
                                      uint8_t uLead = 0);
} // namespace Gui

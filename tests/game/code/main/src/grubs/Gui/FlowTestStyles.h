// Flow style records for test layouts (page, paragraph and font styles as
// the flow markup looks them up by name), and a layout of items and style
// records together.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "grubs/Gui/GuiDataLibImpl.h"
#include "grubs/Gui/GuiHash.h"
#include "grubs/Gui/GuiLayoutWriter.h"
#include "grubs/Gui/GuiRecordWriter.h"

namespace GuiTest
{
inline Gui::RecordWriter PageStyle(uint32_t uAlign, uint8_t uGap)
{
    return Gui::PageStyleRecord(uAlign, uGap);
}

inline Gui::RecordWriter ParaStyle(uint32_t uAlign, uint8_t uGap)
{
    return Gui::ParaStyleRecord(uAlign, uGap);
}

inline Gui::RecordWriter FontStyle(float fSize, uint32_t uNameLength = 4)
{
    const uint8_t aColour[4] = {255, 1, 2, 3};
    return Gui::FontStyleRecord(fSize, aColour, 5, 10, 20, uNameLength);
}

// The items by their names' ids, then the style records.
inline bool LoadLayoutWithStyles(const std::vector<std::pair<const char*, Gui::LayoutItem>>& items,
                                 std::vector<std::pair<uint32_t, Gui::RecordWriter>> styles)
{
    std::vector<std::pair<uint32_t, Gui::RecordWriter>> records;
    for (const auto& [pszName, item] : items)
    {
        Gui::RecordWriter writer;
        Gui::WriteLayoutItem(writer, item);
        records.emplace_back(Gui::Hash::Of(pszName), writer);
    }
    for (auto& style : styles)
        records.push_back(std::move(style));
    const std::vector<uint8_t> bytes = Gui::WriteLayout(records, false);
    return Gui::DataLibImplLoadFrom(bytes.data(), static_cast<uint32_t>(bytes.size()), "FrontEnd.gui");
}
} // namespace GuiTest

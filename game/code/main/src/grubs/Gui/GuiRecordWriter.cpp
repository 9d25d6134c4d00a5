/*
 * Builds a record as native-order bytes plus a list of where its wider values lie, so the byte
 * order is chosen only when Record is called. WriteLayout makes each writer a record and packs
 * them by id into one blob file.
 */
#include "grubs/Gui/GuiRecordWriter.h"

#include <algorithm>
#include <cstring>

#include "grubs/Gui/GuiBlob.h"

namespace Gui
{
void RecordWriter::Value(const void* p, uint32_t uSize)
{
    // A single byte has nothing to reverse. The offset is taken before Raw moves the end.
    if (uSize > 1)
        m_Values.emplace_back(GetSize(), uSize);
    Raw(p, uSize);
}

// Leaves no entry in m_Values, so strings and colours keep their byte order in a reversed record.
void RecordWriter::Raw(const void* p, uint32_t uSize)
{
    const auto* pBytes = static_cast<const uint8_t*>(p);
    m_Bytes.insert(m_Bytes.end(), pBytes, pBytes + uSize);
}

void RecordWriter::Colour(const uint8_t aColour[4])
{
    const uint8_t aFile[4] = {aColour[0], aColour[1], aColour[3], aColour[2]};
    Raw(aFile, 4);
}

void RecordWriter::Transform(float x, float y, float fDegrees)
{
    F32(x);
    F32(y);
    F32(fDegrees);
}

void RecordWriter::Inline(const RecordWriter& child)
{
    const uint32_t uBase = GetSize();
    // The child's offsets count from its own start: after 8 bytes here, its value at 4 is noted at
    // 12.
    for (const auto& value : child.m_Values)
        m_Values.emplace_back(uBase + value.first, value.second);
    Raw(child.m_Bytes.data(), child.GetSize());
}

std::vector<uint8_t> RecordWriter::Record(bool bReversed) const
{
    std::vector<uint8_t> out;
    PutU32(out, GetSize(), bReversed);
    // Value offsets count from the first field, so the length in front is skipped when reversing.
    const size_t uBase = out.size();
    out.insert(out.end(), m_Bytes.begin(), m_Bytes.end());
    if (bReversed)
        for (const auto& value : m_Values)
            std::reverse(out.begin() + static_cast<std::ptrdiff_t>(uBase + value.first),
                         out.begin() + static_cast<std::ptrdiff_t>(uBase + value.first + value.second));
    return out;
}

std::vector<uint8_t> WriteLayout(const std::vector<std::pair<uint32_t, RecordWriter>>& records, bool bReversed,
                                 uint8_t uLead)
{
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> items;
    items.reserve(records.size());
    for (const auto& record : records)
        items.emplace_back(record.first, record.second.Record(bReversed));
    return WriteBlobFile(true, uLead, bReversed, WriteBlob(std::move(items), bReversed));
}
} // namespace Gui

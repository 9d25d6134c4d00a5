// Writes item records and the layout file: the counterpart of the record
// reader, for the data generator and for tests. Fields are appended in the
// order the reader takes them; each value remembers its width so that the
// record can be written in either byte order.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace Gui
{
class RecordWriter
{
public:
    void U8(uint8_t u) { Value(&u, 1); }
    void U16(uint16_t u) { Value(&u, 2); }
    void U32(uint32_t u) { Value(&u, 4); }
    void I32(int32_t n) { Value(&n, 4); }
    void F32(float f) { Value(&f, 4); }
    void Raw(const void* p, uint32_t uSize);
    // Stored as the reader wants it back: b0, b1, b3, b2 in the file.
    void Colour(const uint8_t aColour[4]);
    void Transform(float x, float y, float fDegrees);
    // Another writer's fields, inline (a list's children follow their
    // parent's fields without a length of their own).
    void Inline(const RecordWriter& child);
    // Any value of 1 to 4 bytes.
    template <class T> void Put(const T& value)
    {
        static_assert(sizeof(T) <= 4);
        Value(&value, sizeof(T));
    }

    // The record: u32 length, then the fields, in the wanted order.
    std::vector<uint8_t> Record(bool bReversed) const;
    uint32_t GetSize() const { return static_cast<uint32_t>(m_Bytes.size()); }

private:
    void Value(const void* p, uint32_t uSize);
    std::vector<uint8_t> m_Bytes; // native order
    std::vector<std::pair<uint32_t, uint32_t>> m_Values; // offset, width
};

// The layout file of the records by item id, in either order.
std::vector<uint8_t> WriteLayout(const std::vector<std::pair<uint32_t, RecordWriter>>& records, bool bReversed,
                                 uint8_t uLead = 0);
} // namespace Gui

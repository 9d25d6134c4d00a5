// The record reader: a cursor over one item record of the loaded layout,
// covering exactly the record's length. Values are read in the field order
// of the item's classes, base class first, each reversed when the layout
// file is byte-reversed; strings and byte arrays are read raw. A read past
// the record's end is reported, yields zero, and ends the reading of that
// record: every later read of it yields zero too.
#pragma once

#include <cstdint>
#include <type_traits>

namespace Gui
{
class Text;
struct Transform;

class Data
{
public:
    Data() = default;
    // Over the record of that item id in the loaded layout: false (and an
    // empty reader) when there is none.
    bool Open(uint32_t uItemId);
    // Over raw bytes of a record body (its length word excluded).
    Data(const uint8_t* pRecord, uint32_t uSize, bool bReversed)
        : m_pCursor(pRecord), m_Size(uSize), m_bReversed(bReversed)
    {
    }

    // A value of uSize bytes (1, 2 or 4), reversed as the file needs.
    bool Read(void* pField, uint32_t uSize);
    template <class T> bool Read(T& field)
    {
        static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= 4);
        return Read(&field, sizeof(T));
    }
    // Bytes as they are.
    bool ReadRaw(void* pField, uint32_t uSize);
    // Four bytes b0, b1, b2, b3 stored as b0, b1, b3, b2.
    bool ReadColour(uint8_t aColour[4]);
    // A u32 text id, and the text of that id.
    bool ReadText(Text& text, uint32_t* puTextId = nullptr);
    // A child's placement: x, y and a rotation in degrees.
    bool ReadTransform(Transform& transform);
    // Ends the reading of this record quietly: every later read yields
    // zero (a record whose rest cannot be understood).
    void Stop();

    uint32_t GetSize() const { return m_Size; }
    bool IsByteReversed() const { return m_bReversed; }
    bool HasFailed() const { return m_bFailed; }
    const uint8_t* GetCursor() const { return m_pCursor; }

private:
    bool Take(uint32_t uSize);

    const uint8_t* m_pCursor = nullptr;
    uint32_t m_Size = 0;
    bool m_bReversed = false;
    bool m_bFailed = false;
};
} // namespace Gui

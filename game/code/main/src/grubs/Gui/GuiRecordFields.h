// One declaration of a record's fields serves its reader, its writer and
// the layout tree's text form. A record lists its fields in file order
// through a visitor, each under the name the tree's text gives it:
//
//     template <class V> void Fields(V&& v)
//     {
//         v("fontSize", uFontSize);
//         v("colour", AsColour(aColour));
//     }
//
// Plain numbers (u8, u16, u32, i32, f32 and fixed arrays of f32) are
// themselves; the wrappers below give the fields whose text and bytes
// differ: a name stored as its hash, a colour stored b0, b1, b3, b2, a
// length-prefixed string, a run of floats whose count an earlier field
// gives, and a form's link table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "grubs/Gui/GuiData.h"
#include "grubs/Gui/GuiHash.h"
#include "grubs/Gui/GuiRecordWriter.h"
#include "grubs/Gui/GuiText.h"

namespace Gui
{
// A layout string: a u32 length, then its bytes. A length beyond the rest of
// the record is reported and ends the record's reading (false, empty text).
bool ReadRecordString(Data& reader, Text& text);
void WriteRecordString(RecordWriter& writer, const char* pszText);

// An item's name and its five targets (up, down, left, right, fifth; 0 or
// 5381: no link), one entry of a form's link table.
struct FormLinks
{
    uint32_t uName = 0;
    uint32_t auTargets[5] = {kHashEmpty, kHashEmpty, kHashEmpty, kHashEmpty, kHashEmpty};
};

// A u32 that the text gives as a name ("-" for 0).
struct NameField
{
    uint32_t& u;
};
// Four bytes, stored b0, b1, b3, b2.
struct ColourField
{
    uint8_t (&a)[4];
};
// uCount floats without a count of their own: an earlier field of the
// record says how many follow. Reading takes only what the record holds.
struct FloatList
{
    std::vector<float>& values;
    uint32_t uCount;
};
// A u32 count, then the entries (name and five targets).
struct LinkList
{
    std::vector<FormLinks>& links;
};

inline NameField AsName(uint32_t& u)
{
    return {u};
}
inline ColourField AsColour(uint8_t (&a)[4])
{
    return {a};
}

// Reads the declared fields in order; a read past the record's end is
// reported by the reader and yields zeros from there on.
class FieldReader
{
public:
    explicit FieldReader(Data& reader) : m_Reader(reader) {}
    template <class T>
    void operator()(const char*, T& value)
    {
        m_Reader.Read(value);
    }
    template <size_t N>
    void operator()(const char*, float (&a)[N])
    {
        for (float& f : a)
            m_Reader.Read(f);
    }
    void operator()(const char*, NameField field) { m_Reader.Read(field.u); }
    void operator()(const char*, ColourField field) { m_Reader.ReadColour(field.a); }
    void operator()(const char*, Text& text) { ReadRecordString(m_Reader, text); }
    void operator()(const char* pszName, FloatList list);
    void operator()(const char* pszName, LinkList list);

private:
    Data& m_Reader;
};

class FieldWriter
{
public:
    explicit FieldWriter(RecordWriter& writer) : m_Writer(writer) {}
    template <class T>
    void operator()(const char*, const T& value)
    {
        m_Writer.Put(value);
    }
    template <size_t N>
    void operator()(const char*, const float (&a)[N])
    {
        for (float f : a)
            m_Writer.F32(f);
    }
    void operator()(const char*, NameField field) { m_Writer.U32(field.u); }
    void operator()(const char*, ColourField field) { m_Writer.Colour(field.a); }
    void operator()(const char*, const Text& text) { WriteRecordString(m_Writer, text.Get()); }
    void operator()(const char* pszName, FloatList list);
    void operator()(const char* pszName, LinkList list);

private:
    RecordWriter& m_Writer;
};

template <class R>
void ReadFields(R& record, Data& reader)
{
    record.Fields(FieldReader(reader));
}
// Fields is not const (the visitor takes references); writing changes
// nothing.
template <class R>
void WriteFields(const R& record, RecordWriter& writer)
{
    const_cast<R&>(record).Fields(FieldWriter(writer));
}
} // namespace Gui

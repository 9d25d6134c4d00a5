/*
 * Turns strings, float runs and link tables into record bytes and back. Each reader holds a length
 * or count against the bytes left before it sizes memory, and the writers emit the order and
 * widths the readers take. The visitor operators return nothing, so a failure shows only in the
 * Data reader.
 */
#include "grubs/Gui/GuiRecordFields.h"

#include <algorithm>
#include <cstring>

#include "xbase/XDebug.h"

namespace Gui
{
bool ReadRecordString(Data& reader, Text& text)
{
    uint32_t uLength = 0;
    text.Clear();
    if (!reader.Read(uLength))
        return false;
    if (!QOR_CHECK(uLength <= reader.GetSize() && uLength <= Text::kMaxLength, "Length <= Data.GetSize()"))
    {
        reader.Stop();
        return false;
    }
    if (uLength == 0)
        return true;
    char* p = text.Reserve(uLength);
    return p && reader.ReadRaw(p, uLength);
}

void WriteRecordString(RecordWriter& writer, const char* pszText)
{
    const uint32_t uLength = pszText ? static_cast<uint32_t>(std::strlen(pszText)) : 0;
    writer.U32(uLength);
    writer.Raw(pszText, uLength);
}

void FieldReader::operator()(const char*, FloatList list)
{
    // Never more than the record holds: a count from outside bytes sizes
    // nothing before it is checked against what remains.
    list.values.clear();
    // Dividing the size cannot wrap as multiplying the count could; with 10 bytes left, at most 2
    // floats pass.
    if (!QOR_CHECK(list.uCount <= m_Reader.GetSize() / 4, "Count <= Data.GetSize() / 4"))
    {
        m_Reader.Stop();
        return;
    }
    list.values.resize(list.uCount);
    for (float& f : list.values)
        m_Reader.Read(f);
}

void FieldReader::operator()(const char*, LinkList list)
{
    uint32_t uCount = 0;
    m_Reader.Read(uCount);
    list.links.clear();
    // An entry takes 24 bytes.
    list.links.reserve(std::min(uCount, m_Reader.GetSize() / 24));
    for (uint32_t i = 0; i < uCount && !m_Reader.HasFailed(); ++i)
    {
        FormLinks links;
        m_Reader.Read(links.uName);
        for (uint32_t& uTarget : links.auTargets)
            m_Reader.Read(uTarget);
        // An entry cut off by the record's end is dropped, so the list holds whole entries only.
        if (!m_Reader.HasFailed())
            list.links.push_back(links);
    }
}

void FieldWriter::operator()(const char*, FloatList list)
{
    // Exactly uCount floats go out, since an earlier field announces that number: count 3 with
    // values 1, 2 writes 1, 2, 0.
    for (uint32_t i = 0; i < list.uCount; ++i)
        m_Writer.F32(i < list.values.size() ? list.values[i] : 0.0f);
}

void FieldWriter::operator()(const char*, LinkList list)
{
    m_Writer.U32(static_cast<uint32_t>(list.links.size()));
    for (const FormLinks& entry : list.links)
    {
        m_Writer.U32(entry.uName);
        for (uint32_t uTarget : entry.auTargets)
            m_Writer.U32(uTarget);
    }
}
} // namespace Gui

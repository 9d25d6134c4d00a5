// The layout file's readable source: a tree of items in text, turned into
// layout items for WriteLayoutItems. Each item opens with its name and
// kind (and, inside a list, its placement), holds its base fields, its
// children and then the fields its kind declares, in the declared order:
//
//     ScreenTitle FeBaseScreen {
//         flags 0x3
//         size 1024 576
//         Title TextItemImpl at 0 200 {
//             textId Gui.Common.Title
//             ...
//         }
//         link Title - - - - -
//         overlay 0
//         ...
//     }
//
// Base fields are optional (flags 0x3, no size, every user, no cursor, no
// help text, no handler): "flags", "size", "userMask", "cursor",
// "helpText", "handler". A top-level item may end with "hotSpot x y", the
// two floats the pointer slots read after a cursor's record. An unknown
// kind, a field out of the kind's order, a missing one or a wrong number of
// values is an error naming the line: the data build stops on it.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "grubs/Gui/GuiLayoutWriter.h"
#include "grubs/Gui/GuiRecordFields.h"

namespace Gui
{
// One line of an item's body: a field's name and its values.
struct TreeStatement
{
    std::string name;
    std::vector<std::string> values;
    int32_t nLine = 0;
};

// Fills a record's declared fields from the statements, in order: each
// field takes the next statement, which must carry its name and exactly its
// number of values (a link table takes every following "link" line).
class FieldParser
{
public:
    FieldParser(const char* pszKind, const std::vector<TreeStatement>& statements, size_t& uNext, std::string& error)
        : m_pszKind(pszKind), m_Statements(statements), m_uNext(uNext), m_Error(error)
    {
    }
    bool IsGood() const { return m_Error.empty(); }

    void operator()(const char* pszName, uint8_t& u) { Unsigned(pszName, &u, 1); }
    void operator()(const char* pszName, uint16_t& u) { Unsigned(pszName, &u, 2); }
    void operator()(const char* pszName, uint32_t& u) { Unsigned(pszName, &u, 4); }
    void operator()(const char* pszName, int32_t& n);
    void operator()(const char* pszName, float& f) { Floats(pszName, &f, 1); }
    template <size_t N>
    void operator()(const char* pszName, float (&a)[N])
    {
        Floats(pszName, a, N);
    }
    void operator()(const char* pszName, NameField field);
    void operator()(const char* pszName, ColourField field);
    void operator()(const char* pszName, Text& text);
    void operator()(const char* pszName, FloatList list);
    void operator()(const char* pszName, LinkList list);

private:
    // The next statement, which must be this field's with that many values
    // (any number when nValues is negative); null after an error.
    const TreeStatement* Take(const char* pszName, int32_t nValues);
    void Unsigned(const char* pszName, void* pValue, uint32_t uSize);
    void Floats(const char* pszName, float* pf, uint32_t uCount);
    void Fail(const TreeStatement* pAt, const std::string& text);

    const char* m_pszKind;
    const std::vector<TreeStatement>& m_Statements;
    size_t& m_uNext;
    std::string& m_Error;
};

// A kind the tree knows: its base (whose fields come first; null for the
// base item, whose fields the tree reads itself) and its own fields' parser
// (null: the kind adds none). A list kind's children and placements follow
// the base item's fields.
struct LayoutKind
{
    typedef bool (*ParseFields)(const char* pszKind, const std::vector<TreeStatement>& statements, size_t& uNext,
                                RecordWriter& writer, std::string& error);
    const char* pszKind = nullptr;
    const char* pszBase = nullptr;
    ParseFields pfnParse = nullptr;
    // The own fields at their declared defaults (null with pfnParse).
    void (*pfnWriteDefaults)(RecordWriter& writer) = nullptr;
};

// Parses the next statements into a record R (declared through its Fields)
// and writes it.
template <class R>
bool ParseRecordFields(const char* pszKind, const std::vector<TreeStatement>& statements, size_t& uNext,
                       RecordWriter& writer, std::string& error)
{
    R record;
    FieldParser parser(pszKind, statements, uNext, error);
    record.Fields(parser);
    if (!parser.IsGood())
        return false;
    WriteFields(record, writer);
    return true;
}

template <class R>
void WriteDefaultFields(RecordWriter& writer)
{
    WriteFields(R(), writer);
}

template <class R>
LayoutKind DeclareLayoutKind(const char* pszKind, const char* pszBase)
{
    return {pszKind, pszBase, &ParseRecordFields<R>, &WriteDefaultFields<R>};
}
inline LayoutKind DeclarePlainLayoutKind(const char* pszKind, const char* pszBase)
{
    return {pszKind, pszBase, nullptr, nullptr};
}

// The GUI's own kinds and the front-end widgets it holds.
void AddGuiLayoutKinds(std::vector<LayoutKind>& kinds);

// The items of a tree source, by record name, ready for WriteLayoutItems
// (the names and kinds they point at live here).
struct LayoutTree
{
    std::deque<std::string> strings;
    std::vector<std::pair<const char*, LayoutItem>> items;
};

// False with the error ("line N: ...") when the text does not parse.
bool ParseLayoutTree(const std::string& text, const std::vector<LayoutKind>& kinds, LayoutTree& tree,
                     std::string& error);
} // namespace Gui

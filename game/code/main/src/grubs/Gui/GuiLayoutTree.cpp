/*
 * Parses the text source of a layout into items ready for the writer. ParseLayoutTree cuts the
 * text into lines of tokens, and TreeParser walks them with a single cursor, calling itself for
 * each child. Base fields go straight into the item's record, while other statements are collected
 * and handed to the parsers of the kind's chain, base first, which write their bytes to the item's
 * extra data through FieldParser. One error string is shared by all of them: the first failure
 * fills it and ends the parse.
 */
#include "grubs/Gui/GuiLayoutTree.h"

#include <charconv>
#include <cstring>
#include <limits>

#include "grubs/Gui/FeAnimMeshImpl.h"
#include "grubs/Gui/FeBaseButtonImpl.h"
#include "grubs/Gui/FeButtonItemImpl.h"
#include "grubs/Gui/FeGrubItemImpl.h"
#include "grubs/Gui/GuiFlowItemImpl.h"
#include "grubs/Gui/GuiFormItemImpl.h"
#include "grubs/Gui/GuiIconItemImpl.h"
#include "grubs/Gui/GuiMeshItemImpl.h"
#include "grubs/Gui/GuiTextEditItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Gui/GuiVideoItemImpl.h"

namespace Gui
{
namespace
{
std::string LineText(int32_t nLine)
{
    return "line " + std::to_string(nLine) + ": ";
}

// Numbers are read without the locale: "0x" starts hexadecimal.
bool ParseUnsigned(const std::string& text, uint64_t uMax, uint64_t& uValue)
{
    const char* p = text.data();
    const char* pEnd = p + text.size();
    int nBase = 10;
    // A bare "0x" has no digits, so it is left to the decimal branch, which stops at the "x" and
    // fails.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    {
        p += 2;
        nBase = 16;
    }
    // The whole text has to be used up, so "12a", "-1" and "+1" are refused. A number above uMax
    // is refused too, but uValue holds it by then: 300 against 255 returns false with 300 stored.
    const auto result = std::from_chars(p, pEnd, uValue, nBase);
    return result.ec == std::errc() && result.ptr == pEnd && uValue <= uMax;
}

bool ParseFloat(const std::string& text, float& f)
{
    const char* pEnd = text.data() + text.size();
    // Here too the whole text must be a number: "1.5x" returns false, though f already holds 1.5.
    const auto result = std::from_chars(text.data(), pEnd, f);
    return result.ec == std::errc() && result.ptr == pEnd;
}

// "-" is no name (0); anything else is hashed, "" to the empty name.
uint32_t ParseName(const std::string& text)
{
    // Quotes are gone by this point, so a quoted "-" also gives 0.
    return text == "-" ? 0u : Hash::Of(text.c_str());
}

// Words, and double-quoted texts kept whole (without their quotes); a word
// starting with "#" begins a comment unless it is quoted.
bool Tokenise(const std::string& line, std::vector<std::string>& tokens, std::string& error)
{
    tokens.clear();
    size_t i = 0;
    while (i < line.size())
    {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r')
        {
            ++i;
            continue;
        }
        // Only a "#" where a token would start opens a comment; "a#b" stays one word.
        if (c == '#')
            break;
        if (c == '"')
        {
            // There is no escape for a quote inside a quoted text. The closing quote has to be on
            // the same line, and "" gives an empty token, which still counts as a value.
            const size_t uEnd = line.find('"', i + 1);
            if (uEnd == std::string::npos)
            {
                error = "a quoted text is not closed";
                return false;
            }
            tokens.push_back(line.substr(i + 1, uEnd - i - 1));
            i = uEnd + 1;
            continue;
        }
        size_t uEnd = i;
        // Only a blank ends a word, so a quote in its middle is kept as an ordinary character.
        while (uEnd < line.size() && line[uEnd] != ' ' && line[uEnd] != '\t' && line[uEnd] != '\r')
            ++uEnd;
        tokens.push_back(line.substr(i, uEnd - i));
        i = uEnd;
    }
    return true;
}

// A line that holds at least one token, with its number in the source counted from 1. Since empty
// lines are never stored, the parser can read tokens[0] and tokens.back() unchecked.
struct SourceLine
{
    int32_t nLine;
    std::vector<std::string> tokens;
};

// Each name here needs its branch in TreeParser::BaseField; without one, its line would fail there
// as having bad values.
const char* const c_apszBaseFields[] = {"flags", "size", "userMask", "cursor", "helpText", "handler"};

bool IsBaseField(const std::string& name)
{
    for (const char* pszBase : c_apszBaseFields)
        if (name == pszBase)
            return true;
    return false;
}

// A recursive parser for one ParseAll call. It holds references only, so the lines, kinds, tree
// and error must outlive it.
class TreeParser
{
public:
    TreeParser(const std::vector<SourceLine>& lines, const std::vector<LayoutKind>& kinds, LayoutTree& tree,
               std::string& error)
        : m_Lines(lines), m_Kinds(kinds), m_Tree(tree), m_Error(error)
    {
    }

    bool ParseAll()
    {
        while (m_uNext < m_Lines.size())
        {
            const SourceLine& line = m_Lines[m_uNext];
            Vector2 position;
            float fRotation = 0.0f;
            // ParseItem reads the name, kind and bracket without checking the token count, so each
            // caller tests the header first.
            if (!IsItemHeader(line.tokens))
                return Fail(line.nLine, "an item (name, kind, \"{\") was expected");
            if (line.tokens.size() > 3 && line.tokens[2] == "at")
                return Fail(line.nLine, "a top-level item has no placement");
            // The tree's items store plain pointers to their names, so the text is copied into the
            // tree before its address is used.
            const char* pszName = Keep(line.tokens[0]);
            for (const auto& item : m_Tree.items)
                if (std::strcmp(item.first, pszName) == 0)
                    return Fail(line.nLine, "\"" + line.tokens[0] + "\" is named twice");
            LayoutItem item;
            if (!ParseItem(true, item, position, fRotation))
                return false;
            // An item joins the tree only once it has parsed completely; after a failure the tree
            // still holds the items before it.
            m_Tree.items.emplace_back(pszName, std::move(item));
        }
        return true;
    }

private:
    // Accepts the endings "{", "{}" and "{ }" after at least a name and a kind. This test runs
    // before a line is read as a field, so a field line of three or more tokens ending in "{"
    // counts as a header.
    static bool IsItemHeader(const std::vector<std::string>& tokens)
    {
        if (tokens.size() >= 3 && (tokens.back() == "{" || tokens.back() == "{}"))
            return true;
        return tokens.size() >= 4 && tokens.back() == "}" && tokens[tokens.size() - 2] == "{";
    }

    const char* Keep(const std::string& text)
    {
        // A deque does not move its elements when it grows at the end, so pointers returned
        // earlier stay valid. In a vector, short strings would move and leave them dangling.
        m_Tree.strings.push_back(text);
        return m_Tree.strings.back().c_str();
    }

    bool Fail(int32_t nLine, const std::string& text)
    {
        // Only the first error is kept, as it names the line where things went wrong. The false
        // result lets callers fail in one return statement.
        if (m_Error.empty())
            m_Error = LineText(nLine) + text;
        return false;
    }

    const LayoutKind* FindKind(const std::string& name) const
    {
        for (const LayoutKind& kind : m_Kinds)
            if (name == kind.pszKind)
                return &kind;
        return nullptr;
    }

    // The kind and its bases, base first; empty for an unknown kind or a
    // broken chain.
    std::vector<const LayoutKind*> Chain(const std::string& name) const
    {
        std::vector<const LayoutKind*> chain;
        const LayoutKind* pKind = FindKind(name);
        // The limit ends a chain whose bases form a loop: 32 kinds pass, more give an empty chain,
        // as does a base that is not in the table. FeTeamButton gives BaseItemImpl, ListItemImpl,
        // GridItemImpl, FeButtonItemImpl, FeTeamButton.
        while (pKind && chain.size() < 32)
        {
            chain.insert(chain.begin(), pKind);
            if (!pKind->pszBase)
                return chain;
            pKind = FindKind(pKind->pszBase);
        }
        return {};
    }

    // The header at m_uNext and its body; the cursor ends past the item.
    bool ParseItem(bool bTopLevel, LayoutItem& item, Vector2& position, float& fRotation)
    {
        const SourceLine& header = m_Lines[m_uNext++];
        const std::vector<std::string>& t = header.tokens;
        const bool bClosed = t.back() == "}" || t.back() == "{}";
        // Counts the tokens before the brackets. "Title TextItemImpl at 0 200 {" has six tokens
        // and gives 5; ending in "{ }" it has seven and still gives 5. A rotation makes it 6, and
        // 2 means no placement, which leaves the caller's values as they are.
        const size_t uHeaderEnd = t.size() - (t.back() == "}" ? 2 : 1);
        if (uHeaderEnd > 2)
        {
            if (t[2] != "at" || (uHeaderEnd != 5 && uHeaderEnd != 6))
                return Fail(header.nLine, "a placement is \"at x y\" or \"at x y rotation\"");
            if (!ParseFloat(t[3], position.x) || !ParseFloat(t[4], position.y) ||
                (uHeaderEnd == 6 && !ParseFloat(t[5], fRotation)))
                return Fail(header.nLine, "the placement's values are not numbers");
        }
        const std::vector<const LayoutKind*> chain = Chain(t[1]);
        if (chain.empty())
            return Fail(header.nLine, "unknown kind \"" + t[1] + "\"");
        // A kind is a list when ListItemImpl is anywhere in its chain. The writer goes by this
        // flag as well, so a new kind derived from a list needs no further entry to have its
        // children written.
        bool bList = false;
        for (const LayoutKind* pKind : chain)
            bList = bList || std::strcmp(pKind->pszKind, "ListItemImpl") == 0;
        // Points at the kind table's own string, not at a copy in the tree, so that string has to
        // outlive the tree.
        item.pszKind = chain.back()->pszKind;
        item.bList = bList;
        item.record.uName = Hash::Of(t[0].c_str());
        item.record.uFlags = 0x3;
        std::vector<TreeStatement> statements;
        bool bOpen = !bClosed;
        while (bOpen)
        {
            if (m_uNext >= m_Lines.size())
                return Fail(header.nLine, "the item \"" + t[0] + "\" is not closed");
            const SourceLine& line = m_Lines[m_uNext];
            if (line.tokens.size() == 1 && line.tokens[0] == "}")
            {
                ++m_uNext;
                bOpen = false;
            }
            else if (IsItemHeader(line.tokens))
            {
                if (!bList)
                    return Fail(line.nLine, "a " + t[1] + " holds no children");
                // The source keeps the record's order: the writer puts the child table after the
                // base fields and before the kind's own.
                if (!statements.empty())
                    return Fail(line.nLine, "children come before the kind's fields");
                LayoutItem child;
                Vector2 childPosition;
                float fChildRotation = 0.0f;
                if (!ParseItem(false, child, childPosition, fChildRotation))
                    return false;
                // The three vectors grow together, as the writer matches a child with its position
                // and rotation by index.
                item.children.push_back(std::move(child));
                item.positions.push_back(childPosition);
                item.rotations.push_back(fChildRotation);
            }
            else
            {
                ++m_uNext;
                TreeStatement statement{line.tokens[0], {line.tokens.begin() + 1, line.tokens.end()}, line.nLine};
                if (IsBaseField(statement.name))
                {
                    // Once a child or a field of the kind has been seen, base fields are refused.
                    // Before that they may come in any order, and a repeated one keeps its last
                    // value.
                    if (!statements.empty() || !item.children.empty())
                        return Fail(line.nLine, "base fields come first");
                    if (!BaseField(statement, item))
                        return false;
                }
                else
                    statements.push_back(std::move(statement));
            }
        }
        // One index runs through the whole chain, so each kind goes on where its base stopped. For
        // FeAnimMeshImpl the base item has no parser, MeshItemImpl takes its fields first and the
        // kind's own follow, all appended to item.extra in that order.
        size_t uNext = 0;
        for (const LayoutKind* pKind : chain)
            if (pKind->pfnParse && !pKind->pfnParse(pKind->pszKind, statements, uNext, item.extra, m_Error))
            {
                // A parser may fail without giving a reason; the header's line is named then, so
                // that the error is never empty.
                if (m_Error.empty())
                    m_Error = LineText(header.nLine) + "the fields of " + pKind->pszKind + " do not parse";
                return false;
            }
        // Looked for only after every kind has taken its fields, so its two floats end the record.
        // In a child item the statement is left over and reported below.
        if (bTopLevel && uNext < statements.size() && statements[uNext].name == "hotSpot")
        {
            const TreeStatement& hot = statements[uNext++];
            float afHot[2] = {};
            if (hot.values.size() != 2 || !ParseFloat(hot.values[0], afHot[0]) || !ParseFloat(hot.values[1], afHot[1]))
                return Fail(hot.nLine, "\"hotSpot\" takes two numbers");
            item.extra.F32(afHot[0]);
            item.extra.F32(afHot[1]);
        }
        if (uNext < statements.size())
            return Fail(statements[uNext].nLine,
                        "\"" + statements[uNext].name + "\" is no field of " + t[1] + " (or out of its order)");
        return true;
    }

    bool BaseField(const TreeStatement& statement, LayoutItem& item)
    {
        const std::vector<std::string>& v = statement.values;
        uint64_t u = 0;
        bool bGood = false;
        if (statement.name == "flags")
        {
            // The value is stored even when it is bad, which does not matter because the failure
            // below ends the parse.
            bGood = v.size() == 1 && ParseUnsigned(v[0], 0xFFFFFFFFu, u);
            item.record.uFlags = static_cast<uint32_t>(u);
        }
        else if (statement.name == "size")
            bGood = v.size() == 2 && ParseFloat(v[0], item.record.fWidth) && ParseFloat(v[1], item.record.fHeight);
        else if (statement.name == "userMask")
        {
            bGood = v.size() == 1 && ParseUnsigned(v[0], 255, u);
            item.record.uUserMask = static_cast<uint8_t>(u);
        }
        else if (statement.name == "cursor")
        {
            bGood = v.size() == 1 && ParseUnsigned(v[0], 255, u);
            item.record.uCursor = static_cast<uint8_t>(u);
        }
        else if (statement.name == "helpText")
        {
            bGood = v.size() == 1;
            item.record.uTextId = bGood ? ParseName(v[0]) : 0;
        }
        else if (statement.name == "handler")
        {
            bGood = v.size() == 1;
            // The statement's strings are gone after the parse, so the item points at a copy in
            // the tree.
            if (bGood)
                item.pszHandler = Keep(v[0]);
        }
        return bGood || Fail(statement.nLine, "bad values for \"" + statement.name + "\"");
    }

    const std::vector<SourceLine>& m_Lines;
    const std::vector<LayoutKind>& m_Kinds;
    LayoutTree& m_Tree;
    std::string& m_Error;
    // The next line not yet used, shared by all levels of the recursion: a child leaves it just
    // past its own closing bracket, where its parent goes on.
    size_t m_uNext = 0;
};
} // namespace

const TreeStatement* FieldParser::Take(const char* pszName, int32_t nValues)
{
    // After an error each further field does nothing, so a record's Fields can run to its end
    // unchecked and ParseRecordFields needs to test for success only once.
    if (!m_Error.empty())
        return nullptr;
    if (m_uNext >= m_Statements.size())
    {
        // With the statements used up there is no line to blame, so the last one present is named;
        // an item without statements gets no line number.
        const int32_t nLine = m_Statements.empty() ? 0 : m_Statements.back().nLine;
        Fail(nullptr, std::string(m_pszKind) + " expects the field \"" + pszName + "\"" +
                          (nLine ? " after line " + std::to_string(nLine) : std::string()));
        return nullptr;
    }
    const TreeStatement& statement = m_Statements[m_uNext];
    if (statement.name != pszName)
    {
        Fail(&statement,
             std::string(m_pszKind) + " expects the field \"" + pszName + "\" here, not \"" + statement.name + "\"");
        return nullptr;
    }
    // This check lets callers index the values without testing their number.
    if (nValues >= 0 && statement.values.size() != static_cast<size_t>(nValues))
    {
        Fail(&statement, "\"" + statement.name + "\" takes " + std::to_string(nValues) + " value(s), not " +
                             std::to_string(statement.values.size()));
        return nullptr;
    }
    // The statement counts as used only when its name and number of values are right.
    ++m_uNext;
    return &statement;
}

void FieldParser::Fail(const TreeStatement* pAt, const std::string& text)
{
    if (m_Error.empty())
        m_Error = (pAt ? LineText(pAt->nLine) : std::string()) + text;
}

void FieldParser::Unsigned(const char* pszName, void* pValue, uint32_t uSize)
{
    const TreeStatement* pStatement = Take(pszName, 1);
    if (!pStatement)
        return;
    // uSize is the field's size in bytes. For a one-byte field "256" is refused as no 8-bit
    // unsigned number, rather than being cut to 0.
    const uint64_t uMax = uSize == 1 ? 0xFFu : (uSize == 2 ? 0xFFFFu : 0xFFFFFFFFu);
    uint64_t u = 0;
    if (!ParseUnsigned(pStatement->values[0], uMax, u))
        return Fail(pStatement,
                    "\"" + pStatement->values[0] + "\" is no " + std::to_string(uSize * 8) + "-bit unsigned number");
    if (uSize == 1)
        *static_cast<uint8_t*>(pValue) = static_cast<uint8_t>(u);
    else if (uSize == 2)
        *static_cast<uint16_t*>(pValue) = static_cast<uint16_t>(u);
    else
        *static_cast<uint32_t*>(pValue) = static_cast<uint32_t>(u);
}

void FieldParser::operator()(const char* pszName, int32_t& n)
{
    const TreeStatement* pStatement = Take(pszName, 1);
    if (!pStatement)
        return;
    const std::string& text = pStatement->values[0];
    // Signed fields are decimal only: "-5" is read, but "0x10" stops after the 0 and fails, unlike
    // in the unsigned fields.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), n);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        Fail(pStatement, "\"" + text + "\" is no 32-bit number");
}

void FieldParser::Floats(const char* pszName, float* pf, uint32_t uCount)
{
    const TreeStatement* pStatement = Take(pszName, static_cast<int32_t>(uCount));
    if (!pStatement)
        return;
    // Values before a bad one are already stored, but ParseRecordFields does not write a record
    // that failed.
    for (uint32_t i = 0; i < uCount; ++i)
        if (!ParseFloat(pStatement->values[i], pf[i]))
            return Fail(pStatement, "\"" + pStatement->values[i] + "\" is no number");
}

void FieldParser::operator()(const char* pszName, NameField field)
{
    if (const TreeStatement* pStatement = Take(pszName, 1))
        field.u = ParseName(pStatement->values[0]);
}

void FieldParser::operator()(const char* pszName, ColourField field)
{
    const TreeStatement* pStatement = Take(pszName, 4);
    if (!pStatement)
        return;
    for (uint32_t i = 0; i < 4; ++i)
    {
        uint64_t u = 0;
        // Each byte may also be given in hexadecimal, such as 0xFF.
        if (!ParseUnsigned(pStatement->values[i], 255, u))
            return Fail(pStatement, "a colour is four bytes of 0 to 255");
        field.a[i] = static_cast<uint8_t>(u);
    }
}

void FieldParser::operator()(const char* pszName, Text& text)
{
    if (const TreeStatement* pStatement = Take(pszName, 1))
        text = pStatement->values[0].c_str();
}

void FieldParser::operator()(const char* pszName, FloatList list)
{
    // The count comes from the record, not from the line, and a line with more or fewer values is
    // an error.
    const TreeStatement* pStatement = Take(pszName, static_cast<int32_t>(list.uCount));
    if (!pStatement)
        return;
    list.values.resize(list.uCount);
    for (uint32_t i = 0; i < list.uCount; ++i)
        if (!ParseFloat(pStatement->values[i], list.values[i]))
            return Fail(pStatement, "\"" + pStatement->values[i] + "\" is no number");
}

void FieldParser::operator()(const char* pszName, LinkList list)
{
    list.links.clear();
    // The table ends at the first statement of another name, so having no "link" line at all is
    // valid and gives an empty table.
    while (m_Error.empty() && m_uNext < m_Statements.size() && m_Statements[m_uNext].name == pszName)
    {
        const TreeStatement* pStatement = Take(pszName, 6);
        if (!pStatement)
            return;
        FormLinks links;
        links.uName = ParseName(pStatement->values[0]);
        // The first value is the link's own name and the other five are its targets. A "-" means
        // different things in the two places: 0 as the name, kHashEmpty as a target.
        for (uint32_t i = 0; i < 5; ++i)
            links.auTargets[i] = pStatement->values[i + 1] == "-" ? kHashEmpty : ParseName(pStatement->values[i + 1]);
        list.links.push_back(links);
    }
}

// Appends to the table. Bases are looked up by name during the parse, so the order of entries is
// free, but each base needs an entry or its derived kinds are reported as unknown. Plain kinds add
// no fields and only link the chain.
void AddGuiLayoutKinds(std::vector<LayoutKind>& kinds)
{
    kinds.push_back(DeclarePlainLayoutKind("BaseItemImpl", nullptr));
    kinds.push_back(DeclarePlainLayoutKind("ListItemImpl", "BaseItemImpl"));
    kinds.push_back(DeclarePlainLayoutKind("GridItemImpl", "ListItemImpl"));
    kinds.push_back(DeclareLayoutKind<FormItemImpl::Record>("FormItemImpl", "GridItemImpl"));
    kinds.push_back(DeclareLayoutKind<TextItemRecord>("TextItemImpl", "BaseItemImpl"));
    kinds.push_back(DeclareLayoutKind<FlowItemRecord>("FlowItemImpl", "ListItemImpl"));
    kinds.push_back(DeclareLayoutKind<TextEditItemRecord>("TextEditItemImpl", "BaseItemImpl"));
    kinds.push_back(DeclareLayoutKind<IconItemRecord>("IconItemImpl", "BaseItemImpl"));
    kinds.push_back(DeclareLayoutKind<MeshItemRecord>("MeshItemImpl", "BaseItemImpl"));
    kinds.push_back(DeclareLayoutKind<VideoItemRecord>("VideoItemImpl", "BaseItemImpl"));
    kinds.push_back(DeclareLayoutKind<AnimMeshRecord>("FeAnimMeshImpl", "MeshItemImpl"));
    kinds.push_back(DeclareLayoutKind<FeButtonItemRecord>("FeButtonItemImpl", "GridItemImpl"));
    kinds.push_back(DeclarePlainLayoutKind("FeMultiStateButton", "FeButtonItemImpl"));
    kinds.push_back(DeclarePlainLayoutKind("FeReplayButton", "FeButtonItemImpl"));
    kinds.push_back(DeclarePlainLayoutKind("FeTeamButton", "FeButtonItemImpl"));
    kinds.push_back(DeclarePlainLayoutKind("FeAudioButton", "GridItemImpl"));
    kinds.push_back(DeclareLayoutKind<FeSpareWordRecord>("GadgetButton", "GridItemImpl"));
    kinds.push_back(DeclareLayoutKind<FeSpareWordRecord>("FeTextButton", "GridItemImpl"));
    kinds.push_back(DeclareLayoutKind<FeItemButtonRecord>("FeItemButton", "GridItemImpl"));
    kinds.push_back(DeclareLayoutKind<GrubItemRecord>("FeGrubItemImpl", "BaseItemImpl"));
}

bool ParseLayoutTree(const std::string& text, const std::vector<LayoutKind>& kinds, LayoutTree& tree,
                     std::string& error)
{
    error.clear();
    std::vector<SourceLine> lines;
    size_t uStart = 0;
    int32_t nLine = 0;
    // The "<=" visits the empty rest after a final line break, and the step past uEnd ends the
    // loop. "a\nb" has size 3: the lines start at 0 and 2, and the next start, 4, stops it.
    while (uStart <= text.size())
    {
        size_t uEnd = text.find('\n', uStart);
        if (uEnd == std::string::npos)
            uEnd = text.size();
        ++nLine;
        SourceLine line{nLine, {}};
        std::string tokenError;
        if (!Tokenise(text.substr(uStart, uEnd - uStart), line.tokens, tokenError))
        {
            error = LineText(nLine) + tokenError;
            return false;
        }
        // Blank and comment lines are dropped here but have been counted, so errors still give the
        // source's line numbers.
        if (!line.tokens.empty())
            lines.push_back(std::move(line));
        uStart = uEnd + 1;
    }
    // The tree is added to, not cleared, so names already in it count as duplicates. A text
    // without items succeeds and adds nothing.
    return TreeParser(lines, kinds, tree, error).ParseAll();
}
} // namespace Gui

// The README's controls against the default bindings: every key, mouse
// button and pad input its "How to play" tables name beside a channel is a
// leaf of that channel's default mapper (the keyboard, the mouse and pad 0,
// as a player's binder gets them).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TranslatorFixture.h"
#include "grubs/Input/InputMapper.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Input/UserMan.h"
#include "support/TestPaths.h"

namespace
{
struct ControlRow
{
    std::string channel;
    // The inputs named in the keyboard, mouse and pad columns.
    std::vector<std::string> inputs[3];
    size_t uLine = 0;
};

// The words in backticks of a table cell.
std::vector<std::string> Quoted(const std::string& cell)
{
    std::vector<std::string> words;
    for (size_t at = cell.find('`'); at != std::string::npos; at = cell.find('`', at))
    {
        const size_t end = cell.find('`', at + 1);
        if (end == std::string::npos)
            break;
        words.push_back(cell.substr(at + 1, end - at - 1));
        at = end + 1;
    }
    return words;
}

std::vector<std::string> Cells(const std::string& line)
{
    std::vector<std::string> cells;
    std::string cell;
    for (size_t i = 1; i < line.size(); ++i)
    {
        if (line[i] == '|')
        {
            cells.push_back(cell);
            cell.clear();
        }
        else
            cell += line[i];
    }
    return cells;
}

// The rows of the tables of the README's "How to play" section whose
// columns are "Action | Channel | Keyboard | Mouse | Pad".
std::vector<ControlRow> ReadControls(const std::string& text)
{
    std::vector<ControlRow> rows;
    std::istringstream in(text);
    bool bSection = false, bTable = false;
    size_t uLine = 0;
    for (std::string line; std::getline(in, line);)
    {
        ++uLine;
        if (line.rfind("## ", 0) == 0)
            bSection = line == "## How to play";
        if (!bSection)
            continue;
        if (line.rfind('|', 0) != 0)
        {
            bTable = false;
            continue;
        }
        if (line == "| Action | Channel | Keyboard | Mouse | Pad |")
        {
            bTable = true;
            continue;
        }
        const std::vector<std::string> cells = Cells(line);
        if (!bTable || cells.size() != 5 || line.rfind("|---", 0) == 0)
            continue;
        const std::vector<std::string> channel = Quoted(cells[1]);
        ControlRow row;
        row.channel = channel.size() == 1 ? channel[0] : "";
        for (int c = 0; c < 3; ++c)
            row.inputs[c] = Quoted(cells[2 + c]);
        row.uLine = uLine;
        rows.push_back(row);
    }
    return rows;
}

class ReadmeControlsTest : public TranslatorFixture
{
};
} // namespace

TEST_F(ReadmeControlsTest, EveryInputTheReadmeNamesIsBoundToItsChannel)
{
    std::ifstream file(std::filesystem::path(QOR_TEST_DATA_DIR) / ".." / ".." / "README.md", std::ios::binary);
    ASSERT_TRUE(file) << "README.md";
    std::stringstream text;
    text << file.rdbuf();
    const std::vector<ControlRow> rows = ReadControls(text.str());
    // The three tables: the menus, a match and the editor.
    ASSERT_GE(rows.size(), 30u);

    QorPtr<InputBinder> pBinder(new InputBinder);
    UserMan::SetDefaultBindings(0, nullptr, pBinder.Get());
    InputSource* const apSources[3] = {m_pTranslator->GetKeyboardSource(), m_pTranslator->GetMouseSource(),
                                       m_pTranslator->GetPadSource(0)};
    uint32_t uChecked = 0;
    for (const ControlRow& row : rows)
    {
        SCOPED_TRACE("README.md line " + std::to_string(row.uLine) + ": " + row.channel);
        const int32_t nChannel = InputSystem::FindChannel(row.channel.c_str());
        ASSERT_GE(nChannel, 0) << "no such channel";
        const InputMapper* pMapper = pBinder->GetMapper(static_cast<uint32_t>(nChannel));
        ASSERT_NE(pMapper, nullptr) << "the channel has no default binding";
        std::vector<const float*> leaves;
        pMapper->CollectValues(leaves);
        for (int c = 0; c < 3; ++c)
            for (const std::string& input : row.inputs[c])
            {
                const int32_t nAction = apSources[c]->GetDevice()->FindActionIndex(input.c_str());
                ASSERT_GE(nAction, 0) << input << " is no input of its device";
                const float* pValue = apSources[c]->GetValues() + nAction;
                EXPECT_NE(std::find(leaves.begin(), leaves.end(), pValue), leaves.end())
                    << input << " is not bound to " << row.channel;
                ++uChecked;
            }
    }
    EXPECT_GE(uChecked, rows.size());
}

// The GUI's data files: the front end's layout file and the language
// tables, from text sources of the content folder, through the GUI
// library's own writers.
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "grubs/Gui/FeAudioButton.h"
#include "grubs/Gui/GuiBlob.h"
#include "grubs/Gui/GuiHash.h"
#include "grubs/Gui/GuiLayoutTree.h"
#include "grubs/Gui/GuiLayoutWriter.h"
#include "grubs/frontend/FeLayoutKinds.h"
#include "grubs/OnlineScreens/OnlineScreenItems.h"
#include "grubs/PlayerData/StatsMan.h"
#include "grubs/frontend/HowToPlayTables.h"
#include "grubs/framework/EquipEnum.h"
#include "qordatagen/DataGen.h"

namespace DataGen
{
namespace
{
// The language files the game names (its language index picks one).
const char* const c_apszLanguages[] = {"Eng", "Usa", "Fra", "Ger", "Ita", "Jpn", "Pol", "Rus", "Spa"};

std::string LanguagePath(const char* pszLanguage)
{
    return std::string("DataPC/language/AllText") + pszLanguage + ".bin";
}

// Every item path of the tree source ("Screen.Child.Grandchild"): an item
// opens with "Name Kind [at x y] {" and closes with "}".
std::set<std::string> ItemPaths(const std::string& text)
{
    std::set<std::string> paths;
    std::vector<std::string> open;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
    {
        const size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos || line[first] == '#')
            continue;
        if (line.compare(first, std::string::npos, "}") == 0)
        {
            if (!open.empty())
                open.pop_back();
            continue;
        }
        if (line.back() != '{')
            continue;
        std::string path = open.empty() ? std::string() : open.back() + ".";
        path += line.substr(first, line.find(' ', first) - first);
        paths.insert(path);
        open.push_back(path);
    }
    return paths;
}

// The online screens' handlers find these items by name: one the layout
// lacks would leave a screen that silently does nothing.
bool CheckOnlineItems(Context& context, const std::string& text)
{
    const std::set<std::string> paths = ItemPaths(text);
    bool bAll = true;
    const auto need = [&](const std::string& path) {
        if (paths.count(path))
            return;
        context.Error("gui/FrontEnd.txt: the online screens need the item " + path);
        bAll = false;
    };
    for (const OnlineScreens::ScreenItems& screen : OnlineScreens::c_aScreenItems)
        for (const char* const* pp = screen.ppszItems; *pp; ++pp)
            need(std::string(screen.pszScreen) + "." + *pp);
    for (const char* pszSlot : {"PlayerSlot01", "PlayerSlot02", "PlayerSlot03", "PlayerSlot04"})
        for (const char* const* pp = OnlineScreens::c_apszLobbySlotItems; *pp; ++pp)
            need(std::string("ScreenNetworkGameLobby.") + pszSlot + "." + *pp);
    for (const char* pszRow : {"Button0", "Button1", "Button2", "Button3"})
        for (const char* const* pp = OnlineScreens::c_apszMuteRowItems; *pp; ++pp)
            need(std::string("ScreenMuteList.") + pszRow + "." + *pp);
    return bAll;
}

// The flow texts' standard styles (dialog messages, help pages, mission
// briefings), which the flow markup takes where a text names none: pages
// from the top, paragraphs from the left a few units apart, and the font at
// its standard size in white with the font's own space between words (a
// space of DejaVu Sans is 0.32 em, some 10 units at size 30; the layout
// shrinks or stretches a line's spaces within 7 to 13, which keeps the
// words of a ragged line evenly apart). Without them the words of a flow
// run together.
void AppendFlowStyles(std::vector<std::pair<uint32_t, Gui::RecordWriter>>& records)
{
    const uint8_t aWhite[4] = {255, 255, 255, 255};
    records.emplace_back(Gui::Hash::Of("StdPage"), Gui::PageStyleRecord(1, 12));
    records.emplace_back(Gui::Hash::Of("StdPara"), Gui::ParaStyleRecord(4, 4));
    records.emplace_back(Gui::Hash::Of("StdFont"), Gui::FontStyleRecord(30.0f, aWhite, 7, 10, 13));
}

// The layout file from its readable tree: an unknown kind or a field that
// does not match its kind's declaration stops the build with the line.
bool WriteLayoutFile(Context& context)
{
    std::string strText;
    if (!context.ReadContent("gui/FrontEnd.txt", &strText))
        return false;
    Gui::LayoutTree tree;
    std::string strError;
    if (!Gui::ParseLayoutTree(strText, FeAllLayoutKinds(), tree, strError))
    {
        context.Error("gui/FrontEnd.txt: " + strError);
        return false;
    }
    if (!CheckOnlineItems(context, strText))
        return false;
    // An audio bar's body the button has no looks for draws it without a
    // size (over the whole screen).
    for (size_t uAt = strText.find(" FeAudioButton at "); uAt != std::string::npos;
         uAt = strText.find(" FeAudioButton at ", uAt + 1))
    {
        const size_t uBody = strText.find("BoxVolumeButton MeshItemImpl", uAt);
        const size_t uMesh = uBody == std::string::npos ? uBody : strText.find("mesh ", uBody);
        const size_t uEnd = uMesh == std::string::npos ? uMesh : strText.find('\n', uMesh);
        const std::string mesh = uEnd == std::string::npos ? std::string() : strText.substr(uMesh + 5, uEnd - uMesh - 5);
        if (!FeAudioButton::IsBarBody(mesh.c_str()))
        {
            context.Error("gui/FrontEnd.txt: an audio bar's body \"" + mesh + "\" is none the bar has looks for");
            return false;
        }
    }
    std::vector<std::pair<uint32_t, Gui::RecordWriter>> records;
    for (const auto& [pszName, item] : tree.items)
    {
        Gui::RecordWriter writer;
        Gui::WriteLayoutItem(writer, item);
        records.emplace_back(Gui::Hash::Of(pszName), writer);
    }
    AppendFlowStyles(records);
    const std::vector<uint8_t> bytes = Gui::WriteLayout(records, false);
    return context.WriteBytes("DataPC/FrontEnd.gui", bytes.data(), bytes.size());
}

// Every end-of-match award names its holder: a missing award text, or one
// without the holder's tag, would show an empty or nameless line.
bool CheckAwardTexts(Context& context, const std::vector<std::pair<uint32_t, std::string>>& texts)
{
    auto check = [&](const char* pszKey, const char* pszTag) {
        const uint32_t uHash = Gui::Hash::Of(pszKey);
        const std::string tag = std::string("#") + pszTag + "#";
        for (const auto& text : texts)
            if (text.first == uHash)
            {
                if (text.second.find(tag) != std::string::npos)
                    return true;
                context.Error(std::string("gui/AllText.txt: the award text ") + pszKey + " lacks " + tag);
                return false;
            }
        context.Error(std::string("gui/AllText.txt: no award text ") + pszKey);
        return false;
    };
    bool bAll = true;
    for (uint32_t id = 0; id < StatsMan::kNumGrubAwards; ++id)
        bAll = check(StatsMan::GetGrubAwardText(id), "GrubName") && bAll;
    for (uint32_t id = 0; id < StatsMan::kNumTeamAwards; ++id)
        bAll = check(StatsMan::GetTeamAwardText(id), "TeamName") && bAll;
    return bAll;
}

// Every text the how-to-play tables show: a missing one would show its key.
bool CheckHowToPlayTexts(Context& context, const std::vector<std::pair<uint32_t, std::string>>& texts)
{
    auto has = [&](const char* pszKey) {
        const uint32_t uHash = Gui::Hash::Of(pszKey);
        for (const auto& text : texts)
            if (text.first == uHash)
                return true;
        context.Error(std::string("gui/AllText.txt: the how-to-play text ") + pszKey + " is missing");
        return false;
    };
    bool bAll = true;
    for (uint32_t t = 0; t < HowToPlay::GetTopicCount(); ++t)
        bAll = has(HowToPlay::GetTopic(t)->pszText) && bAll;
    for (uint32_t s = 0; s < HowToPlay::GetSectionCount(); ++s)
        for (uint32_t p = 0; p < HowToPlay::GetPageCount(s); ++p)
        {
            const HowToPlay::Page* pPage = HowToPlay::GetPage(s, p);
            bAll = has(pPage->pszHeader) && bAll;
            bAll = has(pPage->pszBody) && bAll;
        }
    // The weapon panel's page describes every item that has a weapon-panel
    // name.
    for (int32_t EquipID = 0; EquipID < kEquip_Max; ++EquipID)
    {
        const std::string strName = EquipEnum::GetEquipName(EquipID);
        const uint32_t uPrompt = Gui::Hash::Of(("Gui.WeaponPanel." + strName + ".Prompt").c_str());
        for (const auto& text : texts)
            if (text.first == uPrompt)
            {
                bAll = has(("Gui.HowToPlay.Weapons" + strName).c_str()) && bAll;
                break;
            }
    }
    return bAll;
}

bool WriteLanguageTables(Context& context)
{
    std::string strText;
    if (!context.ReadContent("gui/AllText.txt", &strText))
        return false;
    std::vector<std::pair<uint32_t, std::string>> texts;
    std::istringstream lines(strText);
    for (std::string line; std::getline(lines, line);)
    {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t uTab = line.find('\t');
        if (uTab == std::string::npos || uTab == 0)
        {
            context.Error("gui/AllText.txt: bad line \"" + line + "\"");
            return false;
        }
        texts.emplace_back(Gui::Hash::Of(line.substr(0, uTab).c_str()), line.substr(uTab + 1));
    }
    if (!CheckAwardTexts(context, texts) || !CheckHowToPlayTexts(context, texts))
        return false;
    const std::vector<uint8_t> bytes = Gui::WriteLanguageTable(texts, false);
    bool bDone = true;
    for (const char* pszLanguage : c_apszLanguages)
        bDone = context.WriteBytes(LanguagePath(pszLanguage), bytes.data(), bytes.size()) && bDone;
    return bDone;
}
} // namespace

std::vector<std::string> GuiFilePaths()
{
    std::vector<std::string> paths = {"DataPC/FrontEnd.gui"};
    for (const char* pszLanguage : c_apszLanguages)
        paths.push_back(LanguagePath(pszLanguage));
    return paths;
}

bool WriteGuiFiles(Context& context)
{
    const bool bLayout = WriteLayoutFile(context);
    return WriteLanguageTables(context) && bLayout;
}
} // namespace DataGen

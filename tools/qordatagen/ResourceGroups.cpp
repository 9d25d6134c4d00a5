// The resource group files read at start-up. Each starts with a "Header"
// holding "Version" 1 (and, for the gravestones and attachments, the root
// that maps the folder of the group file, where the teams' resource files
// lie: "gravestones:/GraveStone01.qor", "attachments:/Hat01Soldier.qor");
// the groups come from a template of the content
// folder. The match's background toys lie in the last theme toy file the
// flow loads; their theme is written as "@<theme>" and becomes the theme's
// id, as the background manager passes it. Files whose groups belong to
// later subsystems (the screen contents, the other theme toy files) hold
// only their header for now.
#include <cstring>
#include <string>

#include "grubs/framework/EquipEnum.h"
#include "qordatagen/DataGen.h"
#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"

namespace DataGen
{
namespace
{
struct GroupFile
{
    const char* pszPath;    // below the data root
    const char* pszContent; // the groups' template below content/groups, or null
    const char* pszRoot = nullptr; // the root naming the file's folder, or null
};

const GroupFile c_GroupFiles[] = {
    {"commondata/Scripts/Campaigns.txt", "Campaigns.txt"},
    {"commondata/Scripts/Themes.txt", "Themes.txt"},
    {"commondata/Scripts/Speech.txt", "Speech.txt"},
    {"commondata/Scripts/GraveStones.txt", "GraveStones.txt", kGravestoneRoot},
    {"commondata/Scripts/GrubAttachments.txt", "GrubAttachments.txt", kAttachmentRoot},
    {"commondata/Scripts/GrubClasses.txt", "GrubClasses.txt"},
    {"commondata/Scripts/VictoryDances.txt", "VictoryDances.txt"},
    {"commondata/Scripts/Reduz.txt", "Reduz.txt"},
    {"commondata/Scripts/HealthBars.txt", "HealthBars.txt"},
    {"commondata/Scripts/FeToys.txt", "FeToys.txt"},
    {"commondata/Scripts/Moods.txt", "Moods.txt"},
    {"commondata/Scripts/HelpDialogs.txt", "HelpDialogs.txt"},
    {"commondata/Scripts/ProgressLocks.txt", "ProgressLocks.txt"},
    {"commondata/Scripts/Themes/FarmToys.txt", nullptr},
    {"commondata/Scripts/Themes/SewerToys.txt", nullptr},
    {"commondata/Scripts/Themes/RockPoolToys.txt", nullptr},
    {"commondata/Scripts/Themes/MarsToys.txt", nullptr},
    {"commondata/Scripts/Themes/FunfairToys.txt", nullptr},
    {"commondata/Scripts/Themes/GardenToys.txt", "GameToys.txt"},
    {"commondata/Scripts/Screens/ContentsMainMenu.txt", nullptr},
    {"commondata/Scripts/Screens/ContentsAudio.txt", nullptr},
    {"commondata/Scripts/Screens/ContentsManageGrubs.txt", nullptr},
    {"commondata/Scripts/Screens/ContentsLeaderboards.txt", nullptr},
    {"commondata/Scripts/Screens/ContentsCustomisation.txt", nullptr},
    {"commondata/Scripts/Screens/ContentsOnline.txt", nullptr},
    {"commondata/Scripts/Screens/ContentsTitle.txt", nullptr},
    {"commondata/Scripts/Screens/ContentsCampaign.txt", nullptr},
    {"commondata/Scripts/Screens/ContentsCredits.txt", nullptr},
    {"commondata/Scripts/physics/objectlibrary.txt", "PhysicsObjects.txt"},
    {"commondata/Scripts/Equip/EquipEnabled.txt", nullptr},
};

std::string HeaderText(const GroupFile& file)
{
    std::string text = "Groups =\n{\n    Header =\n    {\n        Version = 1;\n";
    if (file.pszRoot)
        text += std::string("        Paths =\n        {\n            RootMappedPath = \"") + file.pszRoot +
                "\";\n            DataZip = \"\";\n            ZipMappedPath = \"\";\n        }\n";
    return text + "    }\n}\n";
}

// A group template with every "@<theme>" written as the theme's id: the
// hash of its group name printed as a number.
Script::Datum* LoadGroupContent(Context& context, const char* pszContent)
{
    std::string text;
    if (!context.ReadContent(std::string("groups/") + pszContent, &text))
        return nullptr;
    for (size_t nAt = text.find("\"@"); nAt != std::string::npos; nAt = text.find("\"@", nAt + 1))
    {
        const size_t nEnd = text.find('"', nAt + 2);
        if (nEnd == std::string::npos)
            break;
        const std::string theme = text.substr(nAt + 2, nEnd - nAt - 2);
        text.replace(nAt + 1, nEnd - nAt - 1, std::to_string(Script::Token::CalcHash(theme.c_str())));
    }
    Script::Datum* pDatum = Script::Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), pszContent);
    if (!pDatum)
        context.Error(std::string("cannot read the datum template groups/") + pszContent);
    return pDatum;
}

constexpr const char* kEquipEnabledPath = "commondata/Scripts/Equip/EquipEnabled.txt";

// One group per equipment item (the padding rows, of no category, aside),
// each enabled: a built match gives ammunition only to enabled items.
bool AddEquipEnabledGroups(Script::Datum* pRoot)
{
    std::string text = "Groups = {";
    for (int32_t e = 1; e < kEquip_Max; ++e)
        if (EquipEnum::GetCategory(e) != 0)
            text += std::string(" ") + EquipEnum::GetEquipName(e) + " = { Type = \"EquipEnabled\"; Enabled = true; }";
    text += " }";
    Script::Datum* pGroups = Script::Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), "equip");
    bool bDone = pGroups != nullptr;
    for (int32_t i = 0; bDone && i < pGroups->GetCount(); ++i)
        bDone = pRoot->AddChild(pGroups->GetChild(i));
    if (pGroups)
        pGroups->Release();
    return bDone;
}
} // namespace

std::vector<std::string> ResourceGroupPaths()
{
    std::vector<std::string> paths;
    for (const GroupFile& file : c_GroupFiles)
        paths.push_back(file.pszPath);
    return paths;
}

std::vector<std::pair<std::string, std::string>> GetGroupFileLoads()
{
    // "commondata/" is what the "scripts" root names.
    std::vector<std::pair<std::string, std::string>> loads;
    for (const GroupFile& file : c_GroupFiles)
    {
        const std::string strPath = std::string(file.pszPath).substr(std::strlen("commondata/"));
        const size_t nSlash = strPath.rfind('/');
        loads.emplace_back("scripts:/" + strPath.substr(0, nSlash + 1), strPath.substr(nSlash + 1));
    }
    return loads;
}

bool WriteResourceGroups(Context& context)
{
    for (const GroupFile& file : c_GroupFiles)
    {
        const std::string header = HeaderText(file);
        Script::Datum* pRoot = Script::Datum::LoadText(header.data(), static_cast<uint32_t>(header.size()), "header");
        if (!pRoot)
        {
            context.Error("cannot make a group file header");
            return false;
        }
        bool bDone = true;
        if (file.pszContent)
        {
            Script::Datum* pGroups = LoadGroupContent(context, file.pszContent);
            bDone = pGroups != nullptr;
            for (int32_t i = 0; bDone && i < pGroups->GetCount(); ++i)
                bDone = pRoot->AddChild(pGroups->GetChild(i));
            if (pGroups)
                pGroups->Release();
        }
        if (std::strcmp(file.pszPath, kEquipEnabledPath) == 0)
            bDone = bDone && AddEquipEnabledGroups(pRoot);
        bDone = bDone && context.WriteDatum(file.pszPath, pRoot);
        pRoot->Release();
        if (!bDone)
        {
            context.Error(std::string("cannot write the group file ") + file.pszPath);
            return false;
        }
    }
    return true;
}
} // namespace DataGen

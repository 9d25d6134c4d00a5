// The built-in schemes: "SchemeList.txt" in "scripts:/Scripts/Schemes/"
// lists nine "Scheme" resource groups, each naming its scheme file; every
// scheme file holds every scheme key, stored as the scheme value maps spell
// it, and one block per equipment item with its starting ammunition and
// delay. Beginner schemes are long and forgiving, Pro schemes short and
// sparse.
#include <string>

#include "grubs/framework/EquipEnum.h"
#include "qordatagen/DataGen.h"
#include "script/ScriptDatum.h"

namespace DataGen
{
namespace
{
constexpr const char* kFolder = "commondata/Scripts/Schemes/";

struct Level
{
    const char* pszName;     // "Beginner", ...
    const char* pszText;     // the GUI text key's level part
    const char* pszTurnTime; // TurnTime map words
    const char* pszRoundTime;
    const char* pszRetreatTime;
    const char* pszGrubHealth;
    const char* pszHealthInCrate;
    const char* pszChance; // crate chances
    const char* pszMines;
    const char* pszFallDamage;
    uint32_t uAmmo; // of ordinary weapons
};

const Level c_Levels[] = {
    {"Beginner", "Beginner", "60", "20", "5", "150", "high", "25", "few", "off", 3},
    {"Intermediate", "Intermediate", "45", "15", "3", "100", "medium", "15", "some", "on", 2},
    {"Pro", "Pro", "30", "10", "3", "100", "low", "10", "lots", "on", 1},
};

struct Type
{
    const char* pszName;     // list name prefix
    const char* pszGameType; // GameType map word
    const char* pszText;     // GUI text key part
};

const Type c_Types[] = {
    {"Deathmatch", "deathmatch", "Deathmatch"},
    {"Forts", "forts", "Forts"},
    {"Classic", "classic", "Classic"},
};

std::string SchemeText(const Type& type, const Level& level)
{
    std::string t = "Scheme =\n{\n";
    auto Key = [&](const char* pszKey, const std::string& value, bool bQuoted) {
        t += std::string("    ") + pszKey + " = " + (bQuoted ? "\"" + value + "\"" : value) + ";\n";
    };
    Key("Name", std::string("Scheme.") + type.pszText + "." + level.pszText, true);
    Key("GameType", type.pszGameType, true);
    Key("Hidden", "0", false);
    Key("TurnTime", level.pszTurnTime, true);
    Key("RoundTime", level.pszRoundTime, true);
    Key("RetreatTime", level.pszRetreatTime, true);
    Key("HotSeatTime", "5", false);
    Key("RoundsToWin", "2", true);
    Key("GrubHealth", level.pszGrubHealth, true);
    Key("HealthInCrate", level.pszHealthInCrate, true);
    Key("CoinChance", "5", true);
    Key("HealthCrateChance", level.pszChance, true);
    Key("UtilityCrateChance", level.pszChance, true);
    Key("WeaponCrateChance", level.pszChance, true);
    Key("CratesPerTurn", "1", true);
    Key("Stockpiling", "standard", true);
    Key("SuddenDeathType", "water", true);
    Key("WaterRiseRate", "normal", true);
    Key("NumRopeSwings", "5", true);
    Key("JetpackFuel", "100", false);
    Key("MineFuse", "3", true);
    Key("Mines", level.pszMines, true);
    Key("Barrels", "some", true);
    Key("Magnets", "none", true);
    Key("SentryGuns", "few", true);
    Key("PhysicsObjects", "some", true);
    Key("DynamicWater", "off", true);
    Key("FallDamage", level.pszFallDamage, true);
    Key("RestrictedGirders", "off", true);
    Key("Replays", "on", true);
    Key("DudMines", "on", true);
    Key("IndestructibleTerrain", "off", true);
    Key("ArtilleryMode", "off", true);
    Key("TeleportIn", "off", true);
    Key("SelectGrub", "off", true);
    Key("ShowRoundTime", "on", true);
    // One block per item but "Nothing": utilities are plentiful, the
    // strongest weapons wait a few turns.
    for (int32_t i = 1; i < kEquip_Max; ++i)
    {
        // The padding rows keep the table's numbering; they are no items.
        if (EquipEnum::GetCategory(i) == 0)
            continue;
        const std::string name = EquipEnum::GetEquipName(i);
        const bool bUtility = EquipEnum::IsUtility(i);
        const uint32_t uAmmo = bUtility ? 255 : level.uAmmo;
        const uint32_t uDelay = (name == "Doomsday" || name == "AirStrike" || name == "NapalmStrike") ? 3 : 0;
        t += "    " + name + " = { ammo = " + std::to_string(uAmmo) + "; delay = " + std::to_string(uDelay) + ";";
        if (name == "ClimbingRope")
            t += " retreat = \"5\";";
        t += " }\n";
    }
    return t + "}\n";
}

// Parses a text made here and writes it through the datum writer.
bool WriteText(Context& context, const std::string& strPath, const std::string& strText)
{
    Script::Datum* pRoot = Script::Datum::LoadText(strText.data(), static_cast<uint32_t>(strText.size()), strPath.c_str());
    if (!pRoot)
    {
        context.Error("cannot make " + strPath);
        return false;
    }
    const bool bDone = context.WriteDatum(strPath, pRoot);
    pRoot->Release();
    return bDone;
}
} // namespace

std::vector<std::string> SchemePaths()
{
    std::vector<std::string> paths = {std::string(kFolder) + "SchemeList.txt"};
    for (const Type& type : c_Types)
        for (const Level& level : c_Levels)
            paths.push_back(std::string(kFolder) + type.pszName + level.pszName + ".txt");
    return paths;
}

bool WriteSchemes(Context& context)
{
    std::string list = "Groups =\n{\n    Header = { Version = 1; }\n";
    for (const Type& type : c_Types)
        for (const Level& level : c_Levels)
        {
            const std::string name = std::string(type.pszName) + level.pszName;
            list += "    " + name + " = { Type = \"Scheme\"; SchemeFile = \"scripts:/Scripts/Schemes/" + name +
                    ".txt\"; }\n";
            if (!WriteText(context, kFolder + name + ".txt", SchemeText(type, level)))
                return false;
        }
    return WriteText(context, std::string(kFolder) + "SchemeList.txt", list + "}\n");
}
} // namespace DataGen

// What the grub classes bring to the data root: the grammar rules that give
// every grub class value in "Turn-Start" stories (from the value table of
// the content folder), and "common:/WeaponCache.aim", the gadget launch-point
// cache, written from the readable launch-point table of the content folder
// for every grub class and checked by loading it back. Items that launch
// nothing keep empty entries.
#include <charconv>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "grubs/Grubs/GadgetLaunchPointCache.h"
#include "grubs/Grubs/GrubStats.h"
#include "grubs/framework/EquipEnum.h"
#include "grubs/framework/ResourceGroupReaders.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "qordatagen/DataGen.h"
#include "script/ScriptDatum.h"
#include "script/ScriptToken.h"
#include "xbase/IXStream.h"

namespace DataGen
{
bool GrubClassGrammar(Context& context, std::string* pRules)
{
    std::string text;
    if (!context.ReadContent("story/GrubClassValues.txt", &text))
        return false;
    std::istringstream lines(text);
    std::string line;
    std::vector<std::string> classes;
    std::vector<std::string> targets;
    int32_t nKind = 0;
    while (std::getline(lines, line))
    {
        if (line.empty() || line.rfind("//", 0) == 0)
            continue;
        std::istringstream words(line);
        std::string key;
        words >> key;
        std::vector<std::string> values;
        for (std::string v; words >> v;)
            values.push_back(v);
        if (classes.empty())
        {
            if (key != "Class" || values.empty())
                break;
            classes = values;
            targets.resize(classes.size());
            continue;
        }
        const char* pszKeyword = GrubStats::GetKeyword(nKind);
        if (!pszKeyword || key != pszKeyword || values.size() != classes.size())
        {
            context.Error("the grub class values: line \"" + line + "\" is not the next keyword with one value per class");
            return false;
        }
        for (size_t c = 0; c < classes.size(); ++c)
            targets[c] += " " + key + " " + values[c];
        ++nKind;
    }
    if (classes.empty() || nKind != GrubStats::kNumKinds)
    {
        context.Error("the grub class values do not give all " + std::to_string(GrubStats::kNumKinds) + " keywords");
        return false;
    }
    // The turn start and the grub's own words up to its class word become
    // the class's values.
    pRules->clear();
    for (size_t c = 0; c < classes.size(); ++c)
        *pRules += "Turn-Start ... " + classes[c] + " |->" + targets[c] + " ;\n";
    return true;
}

std::vector<std::string> WeaponCachePaths() { return {"commondata/WeaponCache.aim"}; }

namespace
{
// One line of the launch-point table.
struct LaunchLine
{
    int32_t nEquip = kEquip_Max;
    float afValues[3] = {0.0f, 0.0f, 0.0f};
    bool bAimed = false;
};

// The table's lines, each checked: a known item that launches, named once,
// with two or three numbers. False (after the errors) when any line fails.
bool ReadLaunchTable(Context& context, std::vector<GadgetLaunchPointCache::Sample> (&aEntries)[kEquip_Max])
{
    std::string text;
    if (!context.ReadContent("equip/LaunchPoints.txt", &text))
        return false;
    std::istringstream lines(text);
    bool bOk = true;
    bool abNamed[kEquip_Max] = {};
    for (std::string line; std::getline(lines, line);)
    {
        std::istringstream words(line);
        std::string name;
        if (!(words >> name) || name.rfind("//", 0) == 0)
            continue;
        LaunchLine entry;
        entry.nEquip = EquipEnum::GetEquipFromName(name.c_str());
        std::vector<std::string> numbers;
        for (std::string word; words >> word;)
            numbers.push_back(word);
        bool bNumbers = numbers.size() == 2 || numbers.size() == 3;
        for (size_t i = 0; bNumbers && i < numbers.size(); ++i)
        {
            const char* pszBegin = numbers[i].c_str();
            const char* pszEnd = pszBegin + numbers[i].size();
            const auto result = std::from_chars(pszBegin, pszEnd, entry.afValues[i]);
            bNumbers = result.ec == std::errc() && result.ptr == pszEnd && std::isfinite(entry.afValues[i]);
        }
        entry.bAimed = numbers.size() == 3;
        std::string problem;
        if (entry.nEquip >= kEquip_Max)
            problem = "names no item";
        else if (!EquipEnum::Launches(entry.nEquip))
            problem = "names an item that launches nothing";
        else if (abNamed[entry.nEquip])
            problem = "names its item a second time";
        else if (!bNumbers)
            problem = "does not give x, y and an optional reach as numbers";
        if (!problem.empty())
        {
            context.Error("the launch-point table: line \"" + line + "\" " + problem);
            bOk = false;
            continue;
        }
        abNamed[entry.nEquip] = true;
        std::vector<GadgetLaunchPointCache::Sample>& rSamples = aEntries[entry.nEquip];
        if (!entry.bAimed)
        {
            rSamples.push_back({0.0f, 0.0f, entry.afValues[0], entry.afValues[1]});
            continue;
        }
        // Sample i aims i * 2 degrees from straight up, as the posed aim
        // clip does (its end is sample 0, its start sample 90).
        for (uint32_t i = 0; i < GadgetLaunchPointCache::kAimSamples; ++i)
        {
            const double fAngle = static_cast<double>(i) * 3.14159265358979323846 /
                                  static_cast<double>(GadgetLaunchPointCache::kAimSteps);
            const float fDirX = static_cast<float>(std::sin(fAngle));
            const float fDirY = static_cast<float>(std::cos(fAngle));
            rSamples.push_back({fDirX, fDirY, entry.afValues[0] + entry.afValues[2] * fDirX,
                                entry.afValues[1] + entry.afValues[2] * fDirY});
        }
    }
    for (int32_t e = 0; e < kEquip_Max; ++e)
        if (EquipEnum::Launches(e) && !abNamed[e])
        {
            context.Error(std::string("the launch-point table has no line for ") + EquipEnum::GetEquipName(e) +
                          ", which launches");
            bOk = false;
        }
    return bOk;
}
} // namespace

// The cache from the readable table: one row per grub class, every row the
// table's entries.
bool WriteWeaponCache(Context& context)
{
    std::vector<GadgetLaunchPointCache::Sample> aEntries[kEquip_Max];
    if (!ReadLaunchTable(context, aEntries))
        return false;
    Script::Datum* pGroups = context.LoadContent("groups/GrubClasses.txt");
    if (!pGroups)
        return false;
    ResourceGroupMan* pGroupMan = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
    pGroupMan->AddRef();
    ResourceGroupMan::ReadGroups("scripts:/Scripts/", pGroups);
    pGroups->Release();
    GadgetLaunchPointCache built;
    built.SetMaxEquips(GadgetLaunchPointCache::kFileMaxEquips);
    const uint32_t uClasses = ResourceGroupMan::GetGroupCount(kResourceType_GrubClasses);
    for (uint32_t c = 0; c < uClasses; ++c)
    {
        GrubClassEntry entry = {};
        if (XFAILED(ResourceGroupGrubClass::GetEntry(c, &entry)) || !entry.GroupName)
            continue;
        const uint32_t uRow = built.FindOrAddClass(Script::Token::CalcHash(entry.GroupName));
        for (int32_t e = 0; e < kEquip_Max; ++e)
            if (!aEntries[e].empty())
                built.SetEquip(uRow, static_cast<uint32_t>(e), aEntries[e]);
    }
    pGroupMan->Release();
    const std::vector<uint8_t> bytes = built.Serialise();
    if (uClasses == 0 || built.GetRowCount() != uClasses)
    {
        context.Error("the launch-point cache has " + std::to_string(built.GetRowCount()) + " rows for " +
                      std::to_string(uClasses) + " grub classes");
        return false;
    }
    const bool bSaved = context.Save("commondata/WeaponCache.aim", [&](IXStream* pStream) {
        uint32_t nWritten = 0;
        HRESULT hr = pStream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), &nWritten);
        return XSUCCEEDED(hr) && nWritten == bytes.size() ? S_OK : E_FAIL;
    });
    if (!bSaved)
        return false;

    // Read back as the game reads it.
    const uint8_t* pData = nullptr;
    uint32_t nSize = 0;
    GadgetLaunchPointCache loaded;
    if (!context.GetBytes("commondata/WeaponCache.aim", &pData, &nSize) || XFAILED(loaded.LoadFromBytes(pData, nSize)) ||
        loaded.Serialise() != bytes || loaded.GetMaxEquips() != GadgetLaunchPointCache::kFileMaxEquips)
    {
        context.Error("the launch-point cache does not load back as it was built");
        return false;
    }
    return true;
}
} // namespace DataGen

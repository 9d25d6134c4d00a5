// What the grub classes bring to the data root: the grammar rules that give
// every grub class value in "Turn-Start" stories (from the value table of
// the content folder), and "common:/WeaponCache.aim", the gadget launch-point
// cache, written by the cache's own build over the grub classes and the
// equipment items and checked by loading it back. Items (and classes) whose
// meshes do not exist yet keep empty entries.
#include <sstream>
#include <string>
#include <vector>

#include "grubs/Grubs/GrubStats.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "qordatagen/DataGen.h"
#include "script/ScriptDatum.h"
#include "xapp/BaseTask.h"
#include "xapp/QorTaskAppBase.h"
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

bool WriteWeaponCache(Context& context)
{
    Script::Datum* pGroups = context.LoadContent("groups/GrubClasses.txt");
    if (!pGroups)
        return false;
    ResourceGroupMan* pGroupMan = static_cast<ResourceGroupMan*>(ResourceGroupMan::QorCreate());
    pGroupMan->AddRef();
    ResourceGroupMan::ReadGroups("scripts:/Scripts/", pGroups);
    pGroups->Release();
    const uint32_t uClasses = ResourceGroupMan::GetGroupCount(kResourceType_GrubClasses);

    GrubStats* pStats = QorNewTask<GrubStats>();
    pStats->AddRef();
    QorHelp::QorTaskAppBase::SetDataCompiling(true);
    pStats->BuildLaunchPointCache();
    QorHelp::QorTaskAppBase::SetDataCompiling(false);
    const GadgetLaunchPointCache& rBuilt = pStats->GetLaunchPointCache();
    const std::vector<uint8_t> bytes = rBuilt.Serialise();
    const uint32_t uRows = rBuilt.GetRowCount();
    pStats->Release();
    pGroupMan->Release();

    if (uClasses == 0 || uRows != uClasses)
    {
        context.Error("the launch-point cache has " + std::to_string(uRows) + " rows for " +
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

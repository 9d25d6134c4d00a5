// What the grub classes bring to the data root: the grammar rules that give
// every grub class value in "Turn-Start" stories (from the value table of
// the content folder), and "common:/WeaponCache.aim", the gadget launch-point
// cache, written by the cache's own build posing the generated grub and
// gadget rigs for every grub class and equipment item, and checked by
// loading it back. Items without a gadget mesh keep empty entries.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "grubs/Grubs/GrubStats.h"
#include "grubs/framework/EquipData.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/framework/TweakCache.h"
#include "qordatagen/DataGen.h"
#include "qordatagen/ReadBack.h"
#include "script/ScriptDatum.h"
#include "xapp/BaseTask.h"
#include "xapp/QorTaskAppBase.h"
#include "xbase/IXStream.h"
#include "xrm/XGraphicalResourceManager.h"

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
// While it lives, the game's roots ("scripts", "common", "data", "bundles")
// read the files written so far, the equipment items are loaded, and the
// graphical resource manager holds the "In-Game" bundle with the grub and
// gadget meshes on the layers the cache poses them in.
class GeneratedMeshes
{
public:
    explicit GeneratedMeshes(Context& context)
        : m_Root(context.GetFolder()),
          m_Resources("Define Pass 'Main' Using Canvas None { 'Grubs' }\n"
                      "Define Pass 'ForegroundShadow' Using Canvas None { 'Shadow' }\n",
                      {{kRDT_Mesh, 16}})
    {
        EquipData::Load();
        XGraphicalResourceManager* pManager = m_Resources.Get();
        if (!pManager)
            context.Error(std::string("the launch-point cache: ") + m_Resources.GetFailure());
        else if (XFAILED(pManager->LoadStringTables("bundles:/BundleStrings.qor")) ||
                 XFAILED(pManager->LoadBundle(kBundle)))
            context.Error("the launch-point cache cannot load the grub and gadget meshes");
        else
            m_bLoaded = true;
    }
    ~GeneratedMeshes()
    {
        if (m_bLoaded)
            m_Resources.Get()->UnloadBundle(kBundle);
        EquipData::Release();
        TweakCache::Release();
    }
    GeneratedMeshes(const GeneratedMeshes&) = delete;
    GeneratedMeshes& operator=(const GeneratedMeshes&) = delete;

    bool IsLoaded() const { return m_bLoaded; }

private:
    static constexpr const char* kBundle = "bundles:/In-Game.bdl";
    RootStorage m_Root;
    GraphicalResources m_Resources;
    bool m_bLoaded = false;
};
} // namespace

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

    std::vector<uint8_t> bytes;
    uint32_t uRows = 0;
    bool bRowsFilled = true;
    {
        // The cache's own build poses the generated rigs.
        GeneratedMeshes meshes(context);
        if (!meshes.IsLoaded())
        {
            pGroupMan->Release();
            return false;
        }
        GrubStats* pStats = QorNewTask<GrubStats>();
        pStats->AddRef();
        QorHelp::QorTaskAppBase::SetDataCompiling(true);
        pStats->BuildLaunchPointCache();
        QorHelp::QorTaskAppBase::SetDataCompiling(false);
        const GadgetLaunchPointCache& rBuilt = pStats->GetLaunchPointCache();
        bytes = rBuilt.Serialise();
        uRows = rBuilt.GetRowCount();
        // Every class holds the launch data of the gadgets that have meshes.
        for (uint32_t r = 0; r < uRows; ++r)
        {
            const std::vector<std::vector<GadgetLaunchPointCache::Sample>>& rEquips = rBuilt.GetRow(r).m_Equips;
            if (std::all_of(rEquips.begin(), rEquips.end(), [](const auto& rEntry) { return rEntry.empty(); }))
            {
                context.Error("the launch-point cache row " + std::to_string(r) + " has no launch data");
                bRowsFilled = false;
            }
        }
        pStats->Release();
    }
    pGroupMan->Release();
    if (!bRowsFilled)
        return false;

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

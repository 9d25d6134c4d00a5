// The HUD data file "commondata/Scripts/HUD.txt" ("scripts:/Scripts/HUD.txt"
// to the game): the content's flat list of keys, checked against the HUD's
// own key table before it is written, so the file holds exactly the keys
// the elements read, each of the kind its reader takes.
#include <set>
#include <string>

#include "grubs/Hud/HudDefs.h"
#include "qordatagen/DataGen.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xmath/XVector2.h"

namespace DataGen
{
namespace
{
const char* const kPath = "commondata/Scripts/HUD.txt";

// Whether the root's entry of the key reads as the key's kind.
bool ReadsAs(const Script::Datum* pRoot, const HudDefs::KeyDef& key)
{
    switch (key.eType)
    {
    case HudDefs::kKey_Float:
    {
        float f = 0.0f;
        return XSUCCEEDED(Script::ToNumber(pRoot, key.pszName, &f));
    }
    case HudDefs::kKey_Vector:
    {
        XVector2f v;
        return XSUCCEEDED(Script::ToVector(pRoot, key.pszName, &v));
    }
    case HudDefs::kKey_U8:
    {
        uint8_t u = 0;
        return XSUCCEEDED(Script::ToNumber(pRoot, key.pszName, &u));
    }
    case HudDefs::kKey_U32:
    {
        uint32_t u = 0;
        return XSUCCEEDED(Script::ToNumber(pRoot, key.pszName, &u));
    }
    case HudDefs::kKey_I32:
    {
        int32_t n = 0;
        return XSUCCEEDED(Script::ToNumber(pRoot, key.pszName, &n));
    }
    }
    return false;
}
} // namespace

std::vector<std::string> HudFilePaths()
{
    return {kPath};
}

bool WriteHudFile(Context& context)
{
    Script::Datum* pRoot = context.LoadContent("HUD.txt");
    if (!pRoot)
        return false;
    uint32_t uCount = 0;
    const HudDefs::KeyDef* pKeys = HudDefs::GetKeyTable(&uCount);
    std::set<std::string> known;
    bool bOk = true;
    for (uint32_t i = 0; i < uCount; ++i)
    {
        known.insert(pKeys[i].pszName);
        if (!pRoot->GetChild(pKeys[i].pszName))
        {
            context.Error(std::string("HUD.txt: the key ") + pKeys[i].pszName + " is missing");
            bOk = false;
        }
        else if (!ReadsAs(pRoot, pKeys[i]))
        {
            context.Error(std::string("HUD.txt: the key ") + pKeys[i].pszName + " is not of its kind");
            bOk = false;
        }
    }
    std::set<std::string> seen;
    for (int32_t i = 0; i < pRoot->GetCount(); ++i)
    {
        const char* pszName = pRoot->GetChild(i)->GetName().GetText();
        const std::string name = pszName ? pszName : "";
        if (!known.count(name))
        {
            context.Error("HUD.txt: the key " + name + " is read by no element");
            bOk = false;
        }
        else if (!seen.insert(name).second)
        {
            context.Error("HUD.txt: the key " + name + " is given twice");
            bOk = false;
        }
    }
    bOk = bOk && context.WriteDatum(kPath, pRoot);
    pRoot->Release();
    return bOk;
}
} // namespace DataGen

// The grub placer's teleport-in datum ("scripts:/scripts/TeleportInHelper.txt"),
// written from its template.
#include "qordatagen/DataGen.h"
#include "script/ScriptDatum.h"

namespace DataGen
{
std::vector<std::string> TeleportInHelperPaths()
{
    return {"commondata/Scripts/TeleportInHelper.txt"};
}

bool WriteTeleportInHelper(Context& context)
{
    Script::Datum* pDatum = context.LoadContent("TeleportInHelper.txt");
    if (!pDatum)
        return false;
    const bool bDone = context.WriteDatum("commondata/Scripts/TeleportInHelper.txt", pDatum);
    pDatum->Release();
    return bDone;
}
} // namespace DataGen

// The platform layer's configuration as the game opens it: "scripts:/" is
// "commondata/", where the game's bridge reads "Platform.txt" and opens the
// platform with "AppletConfig.txt", which names the matron, switch and
// target files. Each is a datum template of the content folder written back
// through the datum writer.
#include "qordatagen/DataGen.h"
#include "script/ScriptDatum.h"

namespace DataGen
{
namespace
{
const char* const c_apszPlatformFiles[] = {"AppletConfig.txt",   "Platform.txt",       "PlatformLocal.txt",
                                           "PlatformMatron.txt", "PlatformSteam.txt", "PlatformSwitch.txt"};
} // namespace

std::vector<std::string> PlatformFilePaths()
{
    std::vector<std::string> paths;
    for (const char* pszFile : c_apszPlatformFiles)
        paths.push_back(std::string("commondata/") + pszFile);
    return paths;
}

bool WritePlatformFiles(Context& context)
{
    for (const char* pszFile : c_apszPlatformFiles)
    {
        Script::Datum* pDatum = context.LoadContent(std::string("platform/") + pszFile);
        if (!pDatum)
            return false;
        const bool bDone = context.WriteDatum(std::string("commondata/") + pszFile, pDatum);
        pDatum->Release();
        if (!bDone)
            return false;
    }
    return true;
}
} // namespace DataGen

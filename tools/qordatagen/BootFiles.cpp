// The files of the data root's top folder that start-up reads: the
// configuration file the command line falls back to, the build information
// and the store build number; and the licence of the font the text resource
// is drawn from.
#include "qordatagen/DataGen.h"

namespace DataGen
{
std::vector<std::string> BootFilesPaths()
{
    return {"Default.cfg", "BuildInfo.txt", "SteamBuildVersion.txt", "DejaVuFontLicence.txt"};
}

bool WriteBootFiles(Context& context)
{
    const Settings& settings = context.GetSettings();
    std::string strConfig;
    if (!context.ReadContent("Default.cfg", &strConfig))
        return false;
    // The build name fills a 32-byte buffer with its terminator.
    if (settings.strBuildName.empty() || settings.strBuildName.size() >= 32 ||
        settings.strBuildName.find_first_of("\r\n") != std::string::npos)
    {
        context.Error("the build name must have 1 to 31 characters on one line");
        return false;
    }
    const std::string strBuildInfo = "Version: " + settings.strVersion + "\r\nName:" + settings.strBuildName +
                                     "\r\nChangelist " + settings.strChangelist + "\r\n";
    std::string strLicence;
    if (!context.ReadFile(settings.strFontLicencePath, &strLicence))
        return false;
    return context.WriteText("Default.cfg", strConfig) && context.WriteText("BuildInfo.txt", strBuildInfo) &&
           context.WriteText("SteamBuildVersion.txt", "0") && context.WriteText("DejaVuFontLicence.txt", strLicence);
}
} // namespace DataGen

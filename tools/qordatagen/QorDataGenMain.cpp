// qordatagen: writes the default data root.
//
//   qordatagen --content <folder> --font <ttf> --font-licence <file>
//              [--version <v>] [--name <build name>] [--changelist <n>]
//              --out <data root>
//
// The root is written into "<data root>.tmp" beside it and renamed to the
// data root at the end, so a failed run never leaves half a root.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "qordatagen/DataGen.h"
#include "xbase/Logging.h"
#include "xbase/QorClassManager.h"
#include "xbase/XUnit.h"

namespace
{
int Usage()
{
    std::fprintf(stderr, "usage: qordatagen --content <folder> --font <ttf> --font-licence <file> "
                         "[--emoji-font <ttf> --emoji-licence <file>] [--icon-font <ttf> --icon-licence <file>] "
                         "[--version <v>] [--name <build name>] [--changelist <n>] --out <data root>\n");
    // Wrong arguments exit with 2, while a run that started and failed exits with 1, so a calling
    // script can tell them apart.
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    DataGen::Settings settings;
    std::string strOut;
    for (int i = 1; i < argc; ++i)
    {
        const std::string strArg = argv[i];
        // Options come strictly in pairs, so a last name without its value ends in the usage text
        // before argv is read past its end. A repeated option keeps its last value.
        if (i + 1 >= argc)
            return Usage();
        const std::string strValue = argv[++i];
        if (strArg == "--content")
            settings.strContentDir = strValue;
        else if (strArg == "--font")
            settings.strFontPath = strValue;
        else if (strArg == "--font-licence")
            settings.strFontLicencePath = strValue;
        else if (strArg == "--emoji-font")
            settings.strEmojiFontPath = strValue;
        else if (strArg == "--emoji-licence")
            settings.strEmojiLicencePath = strValue;
        else if (strArg == "--icon-font")
            settings.strIconFontPath = strValue;
        else if (strArg == "--icon-licence")
            settings.strIconLicencePath = strValue;
        else if (strArg == "--version")
            settings.strVersion = strValue;
        else if (strArg == "--name")
            settings.strBuildName = strValue;
        else if (strArg == "--changelist")
            settings.strChangelist = strValue;
        else if (strArg == "--out")
            strOut = strValue;
        else
            return Usage();
    }
    if (strOut.empty() || settings.strContentDir.empty() || settings.strFontPath.empty() ||
        settings.strFontLicencePath.empty())
        return Usage();
    // With the slash left on, "out/" would give "out/.tmp", inside the data root instead of beside
    // it. The size test keeps a lone "/" from becoming empty.
    while (strOut.size() > 1 && strOut.back() == '/')
        strOut.pop_back();

    namespace fs = std::filesystem;
    const std::string strTemp = strOut + ".tmp";
    std::error_code error;
    // What an earlier run left behind has to go first: create_directories returns false for a
    // folder that already exists, which would count as a failure here.
    fs::remove_all(strTemp, error);
    if (!fs::create_directories(strTemp, error))
    {
        std::fprintf(stderr, "qordatagen: cannot make %s\n", strTemp.c_str());
        return 1;
    }

    QorRegisterAllUnitClasses();
    QorEngineInit();
    QorClassManager::InitialiseAll();
    std::vector<std::string> errors;
    const bool bDone = DataGen::Generate(settings, strTemp, &errors);
    // The engine is shut down before the result is looked at, so both outcomes pass through it;
    // the errors are plain strings and outlive it.
    QorEngineShutdown();
    if (!bDone)
    {
        for (const std::string& strError : errors)
            std::fprintf(stderr, "qordatagen: %s\n", strError.c_str());
        fs::remove_all(strTemp, error);
        return 1;
    }
    // The old root stays until generation has succeeded. It is removed because a rename cannot
    // replace a folder that still has files in it. The rename sets the error anew, so a removal
    // that failed shows up as a failed rename.
    fs::remove_all(strOut, error);
    fs::rename(strTemp, strOut, error);
    if (error)
    {
        std::fprintf(stderr, "qordatagen: cannot rename %s to %s\n", strTemp.c_str(), strOut.c_str());
        return 1;
    }
    return 0;
}

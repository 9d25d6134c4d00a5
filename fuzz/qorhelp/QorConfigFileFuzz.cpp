// Feeds arbitrary text to the configuration reader and the command line:
// the file is read through the default storage (from a folder in memory
// where there is one), its comments stripped and its arguments split; every option is split into name
// and value, and every value read as an option number. Nothing may read past
// the text; a line set back into the file must read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qorhelp/QorConfigFile.h"
#include "qorhelp/XCmdLine.h"
#include <unistd.h>

#include "xbase/Win32Storage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    // A folder of this input's own (in memory where there is such a place),
    // removed again at the end, so a run leaves nothing behind.
    char szFolder[64] = "/dev/shm/qor_fuzz_cfg_XXXXXX";
    if (!mkdtemp(szFolder))
    {
        std::strcpy(szFolder, "/tmp/qor_fuzz_cfg_XXXXXX");
        if (!mkdtemp(szFolder))
            std::abort();
    }
    const std::string folder = szFolder;
    const std::string input = folder + "/fuzz.cfg";
    const std::string saved = folder + "/saved.cfg";

    // The command line as the shell would not have split it.
    std::string text(reinterpret_cast<const char*>(pData), nSize);
    XCmdLine cmd;
    cmd.Parse(text.c_str());
    for (uint32_t i = 0; i < cmd.GetCount(); ++i)
    {
        XString strName, strValue;
        XCmdLine::SplitOption(cmd.GetArg(i), &strName, &strValue);
        int64_t nValue = 0;
        if (XCmdLine::ParseNumber(strValue, -1000000, 1000000, &nValue) && (nValue < -1000000 || nValue > 1000000))
            std::abort();
    }

    // The same bytes as a configuration file.
    if (FILE* pFile = std::fopen(input.c_str(), "wb"))
    {
        std::fwrite(pData, 1, nSize, pFile);
        std::fclose(pFile);
    }
    QorConfigFile file;
    XCmdLine fromFile;
    file.Load(input.c_str(), &fromFile);

    // A value the file accepts must come back as the same option.
    std::string value(text.substr(0, text.find('\0')));
    if (value.size() > 200)
        value.resize(200);
    file.SetPath(saved.c_str());
    if (XSUCCEEDED(file.SetValue("/V", value.c_str())))
    {
        XCmdLine back;
        if (!file.Load(saved.c_str(), &back) || back.GetCount() != 1)
            std::abort();
        XString strName, strValue;
        XCmdLine::SplitOption(back.GetArg(0), &strName, &strValue);
        if (!(strName == "/V") || std::strcmp(strValue, value.c_str()) != 0)
            std::abort();
    }
    std::remove(input.c_str());
    std::remove(saved.c_str());
    rmdir(folder.c_str());
    return 0;
}

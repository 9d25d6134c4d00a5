// Feeds arbitrary bytes to the readers of the build information files
// ("root:/BuildInfo.txt" and "root:/SteamBuildVersion.txt"). Whatever the
// text, the build name stays a terminated string inside its field, and a
// text that holds a zero byte, a byte that is not plain text or no version
// line is named as damaged.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "grubs/framework/GameApp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    // As the game reads it: the bytes, then a NUL.
    const std::string text(reinterpret_cast<const char*>(pData), nSize);
    const uint32_t uSize = static_cast<uint32_t>(nSize);
    GameApp::BuildInfo info;
    const char* pszDamage = GameApp::ParseBuildInfo(text.c_str(), uSize, &info);
    if (std::memchr(info.szName, 0, sizeof(info.szName)) == nullptr)
        __builtin_trap();
    const bool bPlain = std::strlen(text.c_str()) == nSize && text.find("Version:") != std::string::npos;
    if (!bPlain && !pszDamage)
        __builtin_trap();
    int32_t nBuild = 0;
    (void)GameApp::ParseBuildNumber(text.c_str(), uSize, &nBuild);
    return 0;
}

#include "grubs/Platform/PlatformUnit.h"

#include "grubs/Platform/Platform.h"
#include "grubs/Platform/PlatformLinks.h"

namespace
{
constexpr GUID c_PlatformUnitGuid = {0x3C8D51A7, 0x92E4, 0x4B60, {0xA1, 0x7F, 0x5D, 0x0B, 0xE6, 0x42, 0x19, 0xC8}};

// A program that links the bridge has the game application start, pump
// and end the platform through it.
int32_t HooksStart()
{
    Platform::InstallHooks();
    return 0;
}

int32_t HooksStop()
{
    Platform::RemoveHooks();
    return 0;
}

// The local players' pages and gamers and the text fields' invite check go
// through the bridge.
int32_t LinksStart()
{
    Platform::InstallLinks();
    return 0;
}

int32_t LinksStop()
{
    Platform::RemoveLinks();
    return 0;
}
} // namespace

QOR_DEFINE_UNIT(Platform, c_PlatformUnitGuid)
QOR_UNIT_MODULE(Platform, "PlatformHooks", 0, &HooksStart, &HooksStop)
QOR_UNIT_MODULE(Platform, "PlatformLinks", 0, &LinksStart, &LinksStop)

/*
 * Defines the statistics' unit and ties the script hooks to its lifetime: the start function
 * installs them, the stop function removes them, and both report 0.
 */
#include "grubs/Stats/StatsUnit.h"

#include "grubs/Stats/StatsNatives.h"

namespace
{
constexpr GUID c_StatsUnitGuid = {0x256A9882, 0xEFED, 0x4F43, {0xA6, 0xD2, 0xDF, 0x8E, 0x6C, 0xB3, 0x32, 0x48}};

// Scripts reach the statistics while the unit runs.
int32_t NativesStart()
{
    StatsNatives::Install(true);
    return 0;
}

int32_t NativesStop()
{
    StatsNatives::Install(false);
    return 0;
}
} // namespace

QOR_DEFINE_UNIT(Stats, c_StatsUnitGuid)
QOR_UNIT_MODULE(Stats, "StatsNatives", 0, &NativesStart, &NativesStop)

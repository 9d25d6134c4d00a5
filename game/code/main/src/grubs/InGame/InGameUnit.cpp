#include "grubs/InGame/InGameUnit.h"

#include "grubs/InGame/HudNatives.h"
#include "grubs/InGame/InGameLinks.h"
#include "grubs/InGame/MatchGrubServices.h"

namespace
{
constexpr GUID c_InGameUnitGuid = {0x3E8B5A17, 0x2C64, 0x4D9F, {0x8E, 0x21, 0x7B, 0x05, 0xD3, 0xC9, 0x4A, 0x66}};

int32_t LinksStart()
{
    InGameLinks::Install(true);
    return 0;
}
int32_t LinksStop()
{
    InGameLinks::Install(false);
    return 0;
}
int32_t GrubServicesStart()
{
    MatchGrubServices::Install(true);
    return 0;
}
int32_t GrubServicesStop()
{
    MatchGrubServices::Install(false);
    return 0;
}
int32_t NativesStart()
{
    HudNatives::Install(true);
    return 0;
}
int32_t NativesStop()
{
    HudNatives::Install(false);
    return 0;
}
} // namespace

// The unit starts after the libraries below it, whose links answer the
// same seams first (the grubs' round rows, the gadgets' placer rows).
constexpr const char* c_apszInGameClassOrder[] = {nullptr};
QOR_DEFINE_UNIT_AT_PRIORITY(InGame, c_InGameUnitGuid, -10, c_apszInGameClassOrder)
// The HUD answers the gadgets', the turn and round logic's, the grubs',
// the camera's and the task manager's HUD seams.
QOR_UNIT_MODULE(InGame, "InGameLinks", 0, &LinksStart, &LinksStop)
// The HUD's script natives.
QOR_UNIT_MODULE(InGame, "HudNatives", 0, &NativesStart, &NativesStop)
// The front end's grub items in a match (the hot-seat card's grub, the
// debriefing's podium) show the match's grubs.
QOR_UNIT_MODULE(InGame, "MatchGrubServices", 0, &GrubServicesStart, &GrubServicesStop)

#include "grubs/Grubs/GrubsUnit.h"

#include "grubs/Grubs/GrubGroupManLink.h"
#include "grubs/Grubs/GrubLinks.h"
#include "grubs/Grubs/GrubRoundLink.h"

namespace
{
constexpr GUID c_GrubsUnitGuid = {0x8D41F2A7, 0x6C35, 0x4E0B, {0xA1, 0x9F, 0x2E, 0x57, 0xC0, 0x84, 0x13, 0xDB}};

int32_t LinksStart()
{
    GrubLinks::Install(true);
    return 0;
}
int32_t LinksStop()
{
    GrubLinks::Install(false);
    return 0;
}
int32_t SpeechLinkStart()
{
    GrubGroupManLink::Install(true);
    return 0;
}
int32_t SpeechLinkStop()
{
    GrubGroupManLink::Install(false);
    return 0;
}
int32_t RoundLinkStart()
{
    GrubRoundLink::Install(true);
    return 0;
}
int32_t RoundLinkStop()
{
    GrubRoundLink::Install(false);
    return 0;
}
} // namespace

QOR_DEFINE_UNIT(Grubs, c_GrubsUnitGuid)
// The grub manager and tracker answer the match flow's, the turn logic's,
// the sound manager's and the exit points' grub seams, and serve the grub
// natives.
QOR_UNIT_MODULE(Grubs, "GrubLinks", 0, &LinksStart, &LinksStop)
// The teams' speech manager sees the round, and the grubs' speech events
// reach it.
QOR_UNIT_MODULE(Grubs, "GrubGroupManLink", 0, &SpeechLinkStart, &SpeechLinkStop)
// The round logic's placer, grub statistics, winner grub and victory
// speech rows.
QOR_UNIT_MODULE(Grubs, "GrubRoundLink", 0, &RoundLinkStart, &RoundLinkStop)

#include "grubs/AI/AIUnit.h"

#include "grubs/AI/AILinks.h"

namespace
{
constexpr GUID c_AIUnitGuid = {0x7C3D19E4, 0x2B86, 0x4A5F, {0xB0, 0x7E, 0x61, 0xD4, 0x9A, 0x23, 0x5C, 0x08}};

int32_t LinksStart()
{
    AILinks::Install(true);
    return 0;
}
int32_t LinksStop()
{
    AILinks::Install(false);
    return 0;
}
} // namespace

QOR_DEFINE_UNIT(AI, c_AIUnitGuid)
// The computer player answers the round's and the turn's computer-player
// rows, the physics' simulated contacts, the task manager's simulation
// clock and the payloads' simulated drops.
QOR_UNIT_MODULE(AI, "AILinks", 0, &LinksStart, &LinksStop)

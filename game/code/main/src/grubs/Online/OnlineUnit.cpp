#include "grubs/Online/OnlineUnit.h"

#include "grubs/Online/OnlineLinks.h"
#include "grubs/Online/OnlineRun.h"

namespace
{
constexpr GUID c_OnlineUnitGuid = {0x5C2B7E41, 0x93A0, 0x4D6E, {0x8F, 0x12, 0x6B, 0x4A, 0xC9, 0x30, 0x7D, 0x15}};

int32_t LinksStart()
{
    OnlineLinks::Install(true);
    return 0;
}
int32_t LinksStop()
{
    // A run that ends in the middle of its match (its session failed, the
    // program asked to quit) closes its network game before the input
    // system it registered its device with goes.
    OnlineRun::Finish();
    OnlineRun::Reset();
    OnlineLinks::Install(false);
    return 0;
}
} // namespace

QOR_DEFINE_UNIT(Online, c_OnlineUnitGuid)
// The network game answers the turn logic's online seam.
QOR_UNIT_MODULE(Online, "OnlineLinks", 0, &LinksStart, &LinksStop)

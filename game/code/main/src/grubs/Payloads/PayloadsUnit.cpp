/*
 * Registers the "Payloads" unit and its one module, whose start and stop callbacks install and
 * remove the payload links and both report 0.
 */
#include "grubs/Payloads/PayloadsUnit.h"

#include "grubs/Payloads/PayloadLinks.h"

namespace
{
constexpr GUID c_PayloadsUnitGuid = {0x5E2A9B10, 0x1B7D, 0x4C83, {0x9F, 0x26, 0x3D, 0x81, 0xE4, 0x57, 0x0A, 0xC1}};

int32_t LinksStart()
{
    PayloadLinks::Install(true);
    return 0;
}
int32_t LinksStop()
{
    PayloadLinks::Install(false);
    return 0;
}
} // namespace

QOR_DEFINE_UNIT(Payloads, c_PayloadsUnitGuid)
QOR_UNIT_MODULE(Payloads, "PayloadLinks", 0, &LinksStart, &LinksStop)

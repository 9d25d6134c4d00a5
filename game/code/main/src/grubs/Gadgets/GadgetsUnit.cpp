/*
 * Defines the Gadgets unit and gives it four modules, each a pair of start and stop functions. The
 * rope's pair comes from its own class; the three links go through small wrappers that install
 * them on start and remove them on stop.
 */
#include "grubs/Gadgets/GadgetsUnit.h"

#include "grubs/Gadgets/ClimbingRopeGadget.h"
#include "grubs/Gadgets/GrubGadgetLink.h"
#include "grubs/Gadgets/GrubPlacerTargetLink.h"
#include "grubs/Gadgets/TurnGadgetLink.h"

namespace
{
constexpr GUID c_GadgetsUnitGuid = {0x3B9E51A4, 0x6C0D, 0x4E27, {0x9A, 0x15, 0x72, 0xD8, 0x40, 0x1F, 0xC3, 0x6B}};

// Adapts Install, which takes a flag, to the argument-free function a module entry names. The
// result is 0 whatever Install does.
int32_t TurnLinkStart()
{
    TurnGadgetLink::Install(true);
    return 0;
}
int32_t TurnLinkStop()
{
    TurnGadgetLink::Install(false);
    return 0;
}
int32_t GrubLinkStart()
{
    GrubGadgetLink::Install(true);
    return 0;
}
int32_t GrubLinkStop()
{
    GrubGadgetLink::Install(false);
    return 0;
}
int32_t PlacerLinkStart()
{
    GrubPlacerTargetLink::Install(true);
    return 0;
}
int32_t PlacerLinkStop()
{
    GrubPlacerTargetLink::Install(false);
    return 0;
}
} // namespace

QOR_DEFINE_UNIT(Gadgets, c_GadgetsUnitGuid)
// The rope's ribbon is built by the geometry creator "ClimbingRopeCreate".
QOR_UNIT_MODULE(Gadgets, "GadgetsClimbingRope", 0, &ClimbingRopeGadget::StartCreator, &ClimbingRopeGadget::StopCreator)
QOR_UNIT_MODULE(Gadgets, "TurnGadgetLink", 0, &TurnLinkStart, &TurnLinkStop)
QOR_UNIT_MODULE(Gadgets, "GrubGadgetLink", 0, &GrubLinkStart, &GrubLinkStop)
QOR_UNIT_MODULE(Gadgets, "GrubPlacerTargetLink", 0, &PlacerLinkStart, &PlacerLinkStop)

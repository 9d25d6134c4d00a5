// The engine base library's unit record and the object model's modules.
#include "xbase/XUnit.h"

namespace
{
constexpr GUID c_XBaseUnitGuid = {0x8BF56F2A, 0x99C3, 0x4C44, {0x96, 0x54, 0x8E, 0x23, 0x61, 0x5B, 0x24, 0x15}};
XUnitContext g_XBaseContext;

int32_t QorClassModuleStop()
{
    return 0;
}

// The registry outlives the units: it goes with the class manager's
// reference, after the units have stopped.
int32_t RezurModuleStop()
{
    return 0;
}
} // namespace

XUnit g_XBaseUnit = {"XBase", nullptr, nullptr, &c_XBaseUnitGuid, 0, &g_XBaseContext, false, true};

namespace
{
XUnitRegistration s_XBaseUnitRegistration(&g_XBaseUnit);
XUnitModule s_QorClassModule = {nullptr, "QorClass", nullptr, &QorClassModuleStop, 0, &g_XBaseUnit};
XUnitModuleRegistration s_QorClassModuleRegistration(&s_QorClassModule);
XUnitModule s_RezurModule = {nullptr, "Rezur", nullptr, &RezurModuleStop, -100, &g_XBaseUnit};
XUnitModuleRegistration s_RezurModuleRegistration(&s_RezurModule);
} // namespace

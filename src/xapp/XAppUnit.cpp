// The application framework's unit record and class registration.
#include "xapp/XAppUnit.h"

#include "xbase/QorClassManager.h"

namespace
{
constexpr GUID c_XAppUnitGuid = {0x316D8AB1, 0x71AA, 0x4026, {0xA3, 0x38, 0x5A, 0x87, 0xC6, 0x81, 0xCF, 0x46}};
XUnitContext g_XAppContext;
} // namespace

XUnit g_XAppUnit = {"XApp", nullptr, nullptr, &c_XAppUnitGuid, 0, &g_XAppContext, false, true};

namespace
{
XUnitRegistration s_XAppUnitRegistration(&g_XAppUnit);
// Parents before children, so lookups by name find the base classes first.
const char* const c_apszOrder[] = {"BaseTask", "Service", "Entity", "LogicEntity", nullptr};
} // namespace

void RegisterXAppClasses()
{
    QorRegisterUnitClasses(&g_XAppUnit, c_apszOrder);
}

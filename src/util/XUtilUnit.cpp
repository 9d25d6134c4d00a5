// The debug-services unit's record and class registration.
#include "util/XUtilUnit.h"

#include "xbase/QorClassManager.h"

namespace
{
constexpr GUID c_XUtilUnitGuid = {0x5FB64FA7, 0x3C1C, 0x4240, {0x93, 0x99, 0x13, 0x83, 0xBD, 0x88, 0x31, 0xB6}};
XUnitContext g_XUtilContext;
} // namespace

XUnit g_XUtilUnit = {"XUtil", nullptr, nullptr, &c_XUtilUnitGuid, 0, &g_XUtilContext, false, true};

namespace
{
XUnitRegistration s_XUtilUnitRegistration(&g_XUtilUnit);
} // namespace

void RegisterXUtilClasses()
{
    QorRegisterUnitClasses(&g_XUtilUnit, nullptr);
}

namespace XUtil
{
QOR_IMPLEMENT_UNIT_LOG_GETTERS(&g_XUtilUnit)
}

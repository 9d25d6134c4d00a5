// The network unit's record and class registration.
#include "net/XNetUnit.h"

#include "xbase/QorClassManager.h"

namespace
{
constexpr GUID c_XNetUnitGuid = {0xDC7E257E, 0x72C4, 0x4DFE, {0x8E, 0xD2, 0x52, 0x8C, 0x35, 0x45, 0xDC, 0xA7}};
XUnitContext g_XNetContext;
} // namespace

XUnit g_XNetUnit = {"XNet", nullptr, nullptr, &c_XNetUnitGuid, 0, &g_XNetContext, false, true};

namespace
{
XUnitRegistration s_XNetUnitRegistration(&g_XNetUnit);
} // namespace

void RegisterXNetClasses()
{
    QorRegisterUnitClasses(&g_XNetUnit, nullptr);
}

namespace XNet
{
QOR_IMPLEMENT_UNIT_LOG_GETTERS(&g_XNetUnit)
}

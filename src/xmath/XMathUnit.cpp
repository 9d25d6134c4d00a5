// The math unit "XMath" and its start-up module "InvSqrt".
#include "xmath/XMathUnit.h"

#include "xmath/XMath.h"

namespace
{
constexpr GUID c_XMathUnitGuid = {0x30EFC2E6, 0x7073, 0x4983, {0xB4, 0x95, 0xA6, 0x0B, 0x65, 0xEE, 0x48, 0x24}};
XUnitContext g_XMathContext;

int32_t InvSqrtModuleStart()
{
    return QorInvSqrtInit();
}

int32_t InvSqrtModuleStop()
{
    return QorInvSqrtShutdown();
}
} // namespace

XUnit g_XMathUnit = {"XMath", nullptr, nullptr, &c_XMathUnitGuid, 0, &g_XMathContext, false, true};

namespace
{
XUnitRegistration s_XMathUnitRegistration(&g_XMathUnit);
XUnitModule s_InvSqrtModule = {nullptr, "InvSqrt", &InvSqrtModuleStart, &InvSqrtModuleStop, 32, &g_XMathUnit};
XUnitModuleRegistration s_InvSqrtModuleRegistration(&s_InvSqrtModule);
} // namespace

namespace XMath
{
QOR_IMPLEMENT_UNIT_LOG_GETTERS(&g_XMathUnit)
}

// The math unit's record and its start-up module "InvSqrt".
#include "xmath/XMathUnit.h"

#include "xmath/XMath.h"

namespace
{
constexpr GUID c_XMathUnitGuid = {0x30EFC2E6, 0x7073, 0x4983, {0xB4, 0x95, 0xA6, 0x0B, 0x65, 0xEE, 0x48, 0x24}};

int32_t InvSqrtStart()
{
    return QorInvSqrtInit();
}

int32_t InvSqrtStop()
{
    return QorInvSqrtShutdown();
}
} // namespace

QOR_DEFINE_UNIT(XMath, c_XMathUnitGuid)
QOR_UNIT_MODULE(XMath, "InvSqrt", 32, &InvSqrtStart, &InvSqrtStop)

namespace XMath
{
QOR_IMPLEMENT_UNIT_LOG_GETTERS(&g_XMathUnit)
}

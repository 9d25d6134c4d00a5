// The application framework's unit record and class order.
#include "xapp/XAppUnit.h"

namespace
{
constexpr GUID c_XAppUnitGuid = {0x316D8AB1, 0x71AA, 0x4026, {0xA3, 0x38, 0x5A, 0x87, 0xC6, 0x81, 0xCF, 0x46}};
} // namespace

QOR_DEFINE_UNIT(XApp, c_XAppUnitGuid, "BaseTask", "Service", "Entity", "LogicEntity")

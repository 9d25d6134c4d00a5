// The network unit's record.
#include "net/XNetUnit.h"

namespace
{
constexpr GUID c_XNetUnitGuid = {0xDC7E257E, 0x72C4, 0x4DFE, {0x8E, 0xD2, 0x52, 0x8C, 0x35, 0x45, 0xDC, 0xA7}};
} // namespace

QOR_DEFINE_UNIT(XNet, c_XNetUnitGuid)

namespace XNet
{
// Passes the same unit object that the address and connection classes name in QOR_IMPLEMENT_CLASS.
QOR_IMPLEMENT_UNIT_LOG_GETTERS(&g_XNetUnit)
}

// The debug-services unit's record.
#include "util/XUtilUnit.h"

namespace
{
constexpr GUID c_XUtilUnitGuid = {0x5FB64FA7, 0x3C1C, 0x4240, {0x93, 0x99, 0x13, 0x83, 0xBD, 0x88, 0x31, 0xB6}};
} // namespace

QOR_DEFINE_UNIT(XUtil, c_XUtilUnitGuid)

namespace XUtil
{
QOR_IMPLEMENT_UNIT_LOG_GETTERS(&g_XUtilUnit)
}

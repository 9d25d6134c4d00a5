// The zip unit's record and class order.
#include "xzip/XZipUnit.h"

namespace
{
constexpr GUID c_XZipUnitGuid = {0x1FB19B7C, 0xD8A8, 0x4CE2, {0xAD, 0x06, 0x59, 0x36, 0x56, 0xBB, 0x19, 0x61}};
} // namespace

QOR_DEFINE_UNIT(XZip, c_XZipUnitGuid, "XZipManager", "XZipArchive")

namespace XZip
{
QOR_IMPLEMENT_UNIT_LOG_GETTERS(&g_XZipUnit)
}

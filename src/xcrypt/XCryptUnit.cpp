// The cipher library's unit record and class order.
#include "xcrypt/XCryptUnit.h"

namespace
{
constexpr GUID c_XCryptUnitGuid = {0x12DEC324, 0x7BD5, 0x4EC7, {0x85, 0x4E, 0xB6, 0x55, 0x10, 0xD2, 0x8A, 0x00}};
} // namespace

QOR_DEFINE_UNIT(XCrypt, c_XCryptUnitGuid, "XCryptSymKey", "XCryptRandom", "XCryptPubKey", "XCryptHasher",
                "XCryptPriKey")

namespace XCrypt
{
QOR_IMPLEMENT_UNIT_LOG_GETTERS(&g_XCryptUnit)
}

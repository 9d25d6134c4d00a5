// The cipher library's unit record and class registration.
#include "xbase/QorClassManager.h"
#include "xcrypt/XCryptUnit.h"

namespace
{
constexpr GUID c_XCryptUnitGuid = {0x12DEC324, 0x7BD5, 0x4EC7, {0x85, 0x4E, 0xB6, 0x55, 0x10, 0xD2, 0x8A, 0x00}};
XUnitContext g_XCryptContext;
} // namespace

XUnit g_XCryptUnit = {"XCrypt", nullptr, nullptr, &c_XCryptUnitGuid, 0, &g_XCryptContext, false, true};

namespace
{
XUnitRegistration s_XCryptUnitRegistration(&g_XCryptUnit);
} // namespace

namespace XCrypt
{
QOR_IMPLEMENT_UNIT_LOG_GETTERS(&g_XCryptUnit)
}

void RegisterCryptClasses()
{
    static const char* const s_Order[] = {"XCryptSymKey", "XCryptRandom", "XCryptPubKey", "XCryptHasher",
                                          "XCryptPriKey", nullptr};
    QorRegisterUnitClasses(&g_XCryptUnit, s_Order);
}

// The auxiliary action unit record. It has no modules and no classes that
// must register before the others: each action class registers against the
// unit from its own file.
#include "aux/XSAuxUnit.h"

namespace
{
constexpr GUID c_XSAuxUnitGuid = {0x4309A7F9, 0xB72C, 0x4BD1, {0xA5, 0x01, 0x00, 0xA6, 0xA9, 0xE2, 0x5C, 0xA1}};
} // namespace

QOR_DEFINE_UNIT(XSAux, c_XSAuxUnitGuid)

namespace XSAux
{
QOR_IMPLEMENT_UNIT_LOG_GETTERS(&g_XSAuxUnit)
}

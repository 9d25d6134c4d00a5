// The math unit's record, which the math type descriptions name as their
// owner; the fuzz program does not link the rest of the math unit.
#include "xmath/XMathUnit.h"

namespace
{
constexpr GUID c_XMathUnitGuid = {0x30EFC2E6, 0x7073, 0x4983, {0xB4, 0x95, 0xA6, 0x0B, 0x65, 0xEE, 0x48, 0x24}};
} // namespace

XUnit g_XMathUnit = {"XMath", nullptr, nullptr, &c_XMathUnitGuid, 0, nullptr, false, true};

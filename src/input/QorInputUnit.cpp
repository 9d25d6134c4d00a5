// The input devices' unit record.
#include "input/QorInputUnit.h"

namespace
{
constexpr GUID c_QorInputUnitGuid = {0x6CC0CA99, 0x1406, 0x4986, {0x9A, 0xA2, 0x56, 0xDC, 0x5E, 0x79, 0xFA, 0x87}};
} // namespace

QOR_DEFINE_UNIT(QorInput, c_QorInputUnitGuid)

// The helpers' unit record and class order.
#include "qorhelp/QorHelpUnit.h"

namespace
{
constexpr GUID c_QorHelpUnitGuid = {0xF0AB50A7, 0x9163, 0x4025, {0xB5, 0xB6, 0x84, 0xFF, 0x8B, 0x81, 0x5A, 0x89}};
} // namespace

QOR_DEFINE_UNIT(QorHelp, c_QorHelpUnitGuid, "QorAppBase", "Qor3dAppBase", "QorTaskAppBase")

// The resource managers' unit record. Classes register bases first.
#include "xrm/XrmUnit.h"

namespace
{
// Defines the unit's record in one macro call that pairs the GUID below with the names of the
// unit's classes, whose order carries meaning and must survive any insertion.
constexpr GUID c_XrmUnitGuid = {0x3C0B6A52, 0x41D7, 0x4F0E, {0x9A, 0x64, 0x2B, 0x8E, 0x17, 0xD3, 0x5C, 0x90}};
} // namespace

QOR_DEFINE_UNIT(Xrm, c_XrmUnitGuid, "XBaseResourceDescriptor", "XNullDescriptor", "XBundleStringTables",
                "XGraphicalResourceManager", "XResourceDetails", "XIntResourceDetails", "XUintResourceDetails",
                "XStringResourceDetails", "XFloatResourceDetails", "XVectorResourceDetails",
                "XContainerResourceDetails", "XColorResourceDetails", "XDataBank", "XDataResourceManager")

// The animation unit record. The data containers register first (the
// paper-clip library after the pieces and clips it holds), then the four
// run-time classes.
#include "anim/XSAnimUnit.h"

namespace
{
constexpr GUID c_XSAnimUnitGuid = {0x5D926D9D, 0xFE12, 0x4F9C, {0x8E, 0xCE, 0xEF, 0xC3, 0x1B, 0xF4, 0xAC, 0xAC}};

// Anchors the unit in the program; there is nothing to start.
int32_t VoodooStart()
{
    return 0;
}
} // namespace

QOR_DEFINE_UNIT(XSAnim, c_XSAnimUnitGuid, "XAnimClipLibraryData", "XAnimClip", "XAnimChannel", "XAttributeMap",
                "XAnimInfo", "XExpandedAnimInfo", "XPaperClip", "XPaperNode", "XPaperClipLibrary",
                "XAnimClipLibrary", "XAnimScheduler", "XAnimInstance", "XPaperClipInstance")
QOR_UNIT_MODULE(XSAnim, "XSAnimVoodoo", 0, &VoodooStart, nullptr)

namespace XSAnim
{
QOR_IMPLEMENT_UNIT_LOG_GETTERS(&g_XSAnimUnit)
}

#include "grubs/LandscapeEditor/LandscapeEditorUnit.h"

namespace
{
constexpr GUID c_LandscapeEditorUnitGuid = {
    0x6C1E2B54, 0x3F7A, 0x4D09, {0x9B, 0x21, 0x5E, 0x80, 0xC4, 0x17, 0xA2, 0x3D}};
} // namespace

QOR_DEFINE_UNIT(LandscapeEditor, c_LandscapeEditorUnitGuid)

namespace LandscapeEditor
{
QOR_IMPLEMENT_UNIT_LOG_GETTERS(&g_LandscapeEditorUnit)
}

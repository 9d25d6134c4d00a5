#include "grubs/LandscapeEditor/LandscapeEditorUnit.h"

#include "grubs/LandscapeEditor/LandscapeEditor.h"
#include "grubs/framework/ThemeMan.h"

namespace
{
constexpr GUID c_LandscapeEditorUnitGuid = {
    0x6C1E2B54, 0x3F7A, 0x4D09, {0x9B, 0x21, 0x5E, 0x80, 0xC4, 0x17, 0xA2, 0x3D}};

// The theme manager asks the editor for its theme while a session runs and
// the editor is awake: the generator's edge files and the landscape's
// textures then follow the editor's theme.
class EditorThemeSeam final : public ThemeEditorSeam
{
public:
    bool GetEditorTheme(uint32_t* pHash) override
    {
        const LandscapeEditor* pEditor = LandscapeEditor::GetInstance();
        if (!pEditor || !pEditor->IsSessionActive() || pEditor->IsSuspended())
            return false;
        *pHash = pEditor->GetThemeNameHash();
        return true;
    }
};
EditorThemeSeam g_ThemeSeam;

int32_t ThemeSeamStart()
{
    ThemeMan::SetEditorSeam(&g_ThemeSeam);
    return 0;
}

int32_t ThemeSeamStop()
{
    ThemeMan::SetEditorSeam(nullptr);
    return 0;
}
} // namespace

QOR_DEFINE_UNIT(LandscapeEditor, c_LandscapeEditorUnitGuid)
QOR_UNIT_MODULE(LandscapeEditor, "LandscapeEditorThemeSeam", 0, &ThemeSeamStart, &ThemeSeamStop)

XEventLogStream* LandscapeEditor::QorGetInfoStream()
{
    return QorGetUnitLogStream(&g_LandscapeEditorUnit, XUnitContext::kInfo);
}
XEventLogStream* LandscapeEditor::QorGetDebugStream()
{
    return QorGetUnitLogStream(&g_LandscapeEditorUnit, XUnitContext::kDebug);
}
XEventLogStream* LandscapeEditor::QorGetWarningStream()
{
    return QorGetUnitLogStream(&g_LandscapeEditorUnit, XUnitContext::kWarning);
}
XEventLogStream* LandscapeEditor::QorGetErrorStream()
{
    return QorGetUnitLogStream(&g_LandscapeEditorUnit, XUnitContext::kError);
}

#include "grubs/LandscapeEditor/LandEditorSaveLoad.h"

#include <string>

#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/LandscapeEditor/LandEditorFiles.h"
#include "grubs/LandscapeEditor/LandEditorTools.h"
#include "grubs/LandscapeEditor/LandEditorUndo.h"
#include "grubs/LandscapeEditor/LandEditorWaterTool.h"
#include "grubs/LandscapeEditor/LandscapeEditor.h"
#include "grubs/LandscapeEditor/UserLandscapeFile.h"
#include "grubs/Match/MatchSpec.h"
#include "landscape/BaseLandscape.h"
#include "xbase/XDebug.h"
#include "xbase/XLogStream.h"

namespace
{
void Open(LandscapeEditor& rEditor, int32_t nMode)
{
    // The session's own GUI user: the one the editor answers, whether or
    // not a primary local player is set.
    rEditor.GetLoadSaveScreen().Open(Gui::ListItem(Gui::GetMainItem().Get()), rEditor.GetGuiUser(), nMode,
                                     rEditor.GetUserMask());
    rEditor.SetOverlayState(&LandEditorSaveLoad::AfterLoadSave);
}

void Log(const char* pszWhat, const char* pszPath)
{
    if (XEventLogStream* pStream = LandscapeEditor::QorGetInfoStream())
        pStream->Printf("Landscape editor: %s \"%s\"\n", pszWhat, pszPath);
}

// The named file written or read; the flag and the error dialog follow.
void SaveOrLoad(LandscapeEditor& rEditor, bool bSave)
{
    LandEditorFiles::MakeFolder();
    const XString name = rEditor.GetLoadSaveScreen().GetFileName();
    const char* pszName = name;
    rEditor.ClearOverlayState();
    if (!pszName || !*pszName)
    {
        // Backed out: a quit or a load that waited behind the save is
        // dropped, and the editor stays.
        rEditor.DropWaitingBehindSave();
        return;
    }
    const std::string path = LandEditorFiles::PathOfName(pszName);
    const bool bDone = !path.empty() && (bSave ? LandEditorSaveLoad::SaveLandscape(rEditor, path.c_str())
                                               : LandEditorSaveLoad::LoadLandscape(rEditor, path.c_str()));
    Log(bDone ? (bSave ? "saved" : "loaded") : (bSave ? "could not save" : "could not load"), path.c_str());
    if (bDone)
    {
        rEditor.SetUnsavedChanges(false);
        return;
    }
    rEditor.ShowDialog("Gui.Common.Error", bSave ? "Gui.LandEd.SaveFailed" : "Gui.LandEd.LoadFailed",
                       "Gui.Common.Okay", "", "");
}
} // namespace

namespace LandEditorSaveLoad
{
void OpenSaveScreen(LandscapeEditor& rEditor)
{
    Open(rEditor, FeLoadSaveList::kLoadSaveMode_Save);
}

void OpenLoadScreen(LandscapeEditor& rEditor)
{
    Open(rEditor, FeLoadSaveList::kLoadSaveMode_Load);
}

void AfterLoadSave(LandscapeEditor& rEditor)
{
    FeLoadSaveList& rScreen = rEditor.GetLoadSaveScreen();
    if (rScreen.IsOpen())
        return;
    const bool bSave = rScreen.GetMode() == FeLoadSaveList::kLoadSaveMode_Save;
    if (bSave && rScreen.IsOverwrite())
    {
        rEditor.ShowDialog("XPlatform.ConfirmOverwrite.Title", "Gui.LandEd.ConfirmOverwrite", "Gui.Common.Yes",
                           "Gui.Common.No", "");
        rEditor.SetOverlayState(&SaveAfterOverwrite);
        return;
    }
    SaveOrLoad(rEditor, bSave);
}

void SaveAfterOverwrite(LandscapeEditor& rEditor)
{
    FeStandardDialog& rDialog = rEditor.GetDialog();
    const Gui::GridItem& item = rDialog.GetItem();
    if (item.IsValid() && item->AreAnyFlags(Gui::kBaseFlag_Visible))
        return;
    if (rDialog.GetResult() == FeStandardDialog::kResult_ButtonA)
        SaveOrLoad(rEditor, true);
    else
        OpenSaveScreen(rEditor);
}

bool SaveLandscape(LandscapeEditor& rEditor, const char* pszPath)
{
    LandEditorFileSession session;
    UserLandscapeData& rData = rEditor.GetUserLandscapeData();
    rData.SetThemeHash(rEditor.GetThemeNameHash());
    session.pData = &rData;
    session.pWater = rEditor.GetWaterTool();
    session.pObjects = LandEditorTools::GetObjectTool(rEditor);
    session.bCavern = rEditor.GetCavern();
    return LandEditorFiles::Save(pszPath, session);
}

bool LoadLandscape(LandscapeEditor& rEditor, const char* pszPath)
{
    if (!QOR_CHECK(rEditor.GetWaterTool(), "m_pWaterTool"))
        return false;
    // The whole file first: nothing of the editor changes unless it reads,
    // its theme is installed and its objects can be placed.
    UserLandscapeFile file;
    if (!LandEditorFiles::Read(pszPath, &file))
        return false;
    // The theme, the objects, the water boxes and "Cavern" as an undo step
    // brings them back (the images follow below, through the painter).
    LandEditorSnapshot loaded;
    loaded.m_UserLandscapeData = file.GetData();
    loaded.m_WaterBoxes = file.GetWater().GetBoxes();
    loaded.m_bCavern = file.IsCavern();
    rEditor.RestoreSnapshot(loaded);
    rEditor.GetUserLandscapeData() = file.GetData();
    // The same round again with the loaded settings and objects.
    MatchSpec::RewindRound();
    rEditor.ApplyEditorDataToRound();
    // Backdrop, land, water and masks; the water tool keeps the boxes.
    rEditor.GetWaterTool()->SetBoxesOnly(file.GetWater().GetBoxes());
    if (BaseLandscape* pLand = BaseLandscape::GetInstance())
        file.ApplyToLandscape(*pLand);
    rEditor.UpdateMeter();
    rEditor.GetLandData().SetObjectsPlaced(rEditor.GetObjectTool() && rEditor.GetObjectTool()->AnyPlaced());
    rEditor.PushSnapshot();
    return true;
}
} // namespace LandEditorSaveLoad

namespace
{
void FillMakers(LandEditorToolMakers& rMakers)
{
    rMakers.pfnOpenSaveScreen = &LandEditorSaveLoad::OpenSaveScreen;
    rMakers.pfnOpenLoadScreen = &LandEditorSaveLoad::OpenLoadScreen;
}
const LandEditorToolRegistrar c_Registrar(&FillMakers);
} // namespace

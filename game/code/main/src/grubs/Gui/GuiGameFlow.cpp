/*
 * The game's GUI start-up runs through these functions, which keep one full-screen item at a time
 * in g_FlowScreen. The core must be set up before FlowCreateScreen can make anything, and the
 * screen is made by name from the layout. FlowSetBootVideo and FlowShowScreenNotice then look up
 * their items inside whichever screen is current, so they have an effect only after the matching
 * screen was created.
 */
#include "grubs/Gui/GuiGameFlow.h"

#include "grubs/Gui/GuiDataLibImpl.h"
#include "grubs/Gui/GuiFlowItemImpl.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/Gui/GuiVideoItemImpl.h"
#include "grubs/framework/GameApp.h"
#include "grubs/Gui/GuiUnit.h"
#include "grubs/framework/PropertyInput.h"
#include "xbase/Logging.h"
#include "xbase/XDebug.h"
#include "xbase/XLogStream.h"

namespace Gui
{
namespace
{
// Cursor slots 0 to 4 of users 0 to 4; the fifth user shares the first
// user's colour.
const char* const c_apszCursors[5][5] = {
    {"DefaultCursorR", "TargetCursorValid", "TargetCursorInvalid", "AimCursorR", "AimCursorRed"},
    {"DefaultCursorG", "TargetCursorValid", "TargetCursorInvalid", "AimCursorG", "AimCursorBlue"},
    {"DefaultCursorB", "TargetCursorValid", "TargetCursorInvalid", "AimCursorB", "AimCursorYellow"},
    {"DefaultCursorY", "TargetCursorValid", "TargetCursorInvalid", "AimCursorY", "AimCursorGreen"},
    {"DefaultCursorR", "TargetCursorValid", "TargetCursorInvalid", "AimCursorR", "AimCursorRed"},
};
// The flow's current full-screen item; held so that it can be killed when
// the flow moves on.
BaseItem g_FlowScreen;

void LogInfo(const char* pszText, const char* pszPath)
{
    // Without an info stream for the unit the line is dropped.
    if (XEventLogStream* pStream = QorGetUnitLogStream(&g_GuiUnit, XUnitContext::kInfo))
        pStream->Printf("%s \"%s\"\n", pszText, pszPath ? pszPath : "");
}
} // namespace

Config MakeGameConfig()
{
    Config config;
    config.screenHalfExtent = {512.0f, 288.0f};
    config.guiExtent = {1024.0f, 576.0f};
    config.uPointerSelectMask = 0;
    config.nPointerX = FindInputChannel("PointerPosGuiX");
    config.nPointerY = FindInputChannel("PointerPosGuiY");
    config.nUserMenu = FindInputChannel("UserMenu");
    // The order is that of anNavigate: up, down, left, right.
    const char* const apszNavigate[4] = {"NavigateUp", "NavigateDown", "NavigateLeft", "NavigateRight"};
    for (int i = 0; i < 4; ++i)
        config.anNavigate[i] = FindInputChannel(apszNavigate[i]);
    config.nAccept = FindInputChannel("Select");
    config.nCancel = FindInputChannel("Cancel");
    // "Draw" is the left mouse button alone ("Select" also carries Return
    // and the pad's A).
    config.nPointerButton = FindInputChannel("Draw");
    config.pszHelpTextItem = "AutoPrompt";
    // The two-dimensional table is flattened with kMaxCursors entries per user: user 1, slot 3
    // lands at kMaxCursors + 3 and holds "AimCursorG". The table above has five rows, so kMaxUsers
    // must not exceed 5.
    for (uint32_t u = 0; u < kMaxUsers; ++u)
        for (uint32_t s = 0; s < 5; ++s)
            config.apszCursors[u * kMaxCursors + s] = c_apszCursors[u][s];
    return config;
}

void FlowSetUpCore()
{
    Init(MakeGameConfig());
    LogInfo("GUI core set up", "GuiRoot");
}

void FlowLoadLanguageText(const char* pszPath)
{
    const GameApp* pApp = GameApp::Get();
    // Language 0 is used when there is no app yet.
    TextLibImplLoad(pApp ? pApp->GetLanguage() : 0, pszPath);
    if (TextLibImplIsLoaded())
        LogInfo("GUI language table loaded", pszPath);
}

void FlowLoadLayout(const char* pszPath)
{
    DataLibImplLoad(pszPath);
    if (DataLibImplIsLoaded())
        LogInfo("GUI layout loaded", pszPath);
}

void FlowCreateScreen(const char* pszName)
{
    // The old screen goes before the checks, so a null name, or a core not yet initialised, leaves
    // the flow without a screen.
    FlowKillScreen();
    if (!pszName || !IsInitialised())
        return;
    g_FlowScreen = ListItem(GetMainItem()).CreateChild(Hash::Of(pszName));
    // A name the layout lacks is only logged; the later calls on the screen then find no grid and
    // return.
    if (!g_FlowScreen.IsValid())
        LogInfo("GUI screen missing from the layout", pszName);
}

void FlowKillScreen()
{
    if (g_FlowScreen.IsValid())
        g_FlowScreen.Kill();
}

void FlowSetBootVideo(const char* pszMovie, bool bShowWide)
{
    // A current screen that is no grid ends the call silently, whereas items missing from a grid
    // are reported below.
    auto* pGrid = Cast<GridItemImpl>(g_FlowScreen.Get());
    if (!pGrid)
        return;
    auto* pWide = Cast<VideoItemImpl>(pGrid->FindItem("bootVideo"));
    auto* pNarrow = Cast<VideoItemImpl>(pGrid->FindItem("bootVideo43"));
    // The second test is skipped when the first fails, so at most one of the two items is reported
    // per call.
    if (!QOR_CHECK(pWide != nullptr, "bootVideo is a GUI video item") ||
        !QOR_CHECK(pNarrow != nullptr, "bootVideo43 is a GUI video item"))
        return;
    // Hidden first: an item shown with the movie starts it at its next
    // layout, and only one movie plays at a time.
    VideoItemImpl* pShown = bShowWide ? pWide : pNarrow;
    // With bShowWide false, "bootVideo43" is shown and "bootVideo" hidden.
    VideoItemImpl* pHidden = bShowWide ? pNarrow : pWide;
    pHidden->ModifyFlags(kBaseFlag_Visible, 0);
    pHidden->SetMovie(pszMovie);
    pShown->SetMovie(pszMovie);
    // Made visible last, so an item that was hidden appears with its new movie already set.
    pShown->ModifyFlags(0, kBaseFlag_Visible);
}
void FlowShowScreenNotice(const char* pszTitle, const char* pszText)
{
    auto* pGrid = Cast<GridItemImpl>(g_FlowScreen.Get());
    if (!pGrid)
        return;
    auto* pTitle = Cast<TextItemImpl>(pGrid->FindItem("NoticeTitle"));
    auto* pText = Cast<FlowItemImpl>(pGrid->FindItem("NoticeText"));
    if (!QOR_CHECK(pTitle != nullptr, "NoticeTitle is a GUI text item") ||
        !QOR_CHECK(pText != nullptr, "NoticeText is a GUI flow item"))
        return;
    // Both texts are filled in before either item is shown, so a hidden notice never appears with
    // old text. Null becomes an empty text.
    pTitle->SetText(Text(pszTitle ? pszTitle : ""));
    pText->SetText(Text(pszText ? pszText : ""));
    pTitle->ModifyFlags(0, kBaseFlag_Visible);
    pText->ModifyFlags(0, kBaseFlag_Visible);
}
} // namespace Gui

// The landscape editor: the one game manager that owns an editor session.
// It lives in the game task tree for the whole run of the program and sleeps
// (suspended) while no session is open. The customise screen starts a
// session (CreateMatchSpec); the session runs as a match of its own with no
// teams and one neutral round whose landscape is the one being edited, and
// ends by going back to the front end.
//
// Each logic step (LogicalUpdate): the player's pointer becomes the cursor
// on the landscape; the tool overlay is kept tidy; the tool override or else
// the current tool runs; the camera runs; the overlay state or else the main
// state runs; the meter follows. States are member-function pointers that
// are replaced, not switched on.
//
// Input arrives only through the GUI, for the session's GUI user: the tool
// overlay "ScreenLandEdBack" turns channel presses and releases into the
// flags below, the menu screen "ScreenLandEd" takes navigation and button
// presses.
//
// The menus are in LandscapeEditorMenus.cpp, the cameras and the cursor in
// LandscapeEditorCamera.cpp, undo in LandscapeEditorUndo.cpp, themes and
// generated landscapes in LandscapeEditorThemes.cpp and the editor's match
// in LandscapeEditorMatch.cpp. The tools are reached through LandEditorTool.
//
// Main thread only, inside the game task tree.
#pragma once

#include <cstdint>

#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/LandscapeEditor/FeLoadSaveList.h"
#include "grubs/LandscapeEditor/LandEditorData.h"
#include "grubs/LandscapeEditor/LandEditorTool.h"
#include "grubs/LandscapeEditor/LandEditorUndo.h"
#include "grubs/LandscapeEditor/UserLandscapeData.h"
#include "grubs/framework/TaskObject.h"
#include "qorhelp/IXCamera.h"

class IXResourceInstance;
class XEventLogStream;
class LandEditorWaterTool;
class TaskObject;

namespace Gui
{
class BaseEventImpl;
class BaseItemImpl;
} // namespace Gui

// The channel flags of the tool overlay, each set while its channel is
// held; the mouse wheel sets the zoom steps instead (negative zooms in).
struct LandEditorInput
{
    bool bZoomIn = false;
    bool bZoomOut = false;
    bool bNavigateLeft = false;
    bool bNavigateRight = false;
    bool bNavigateUp = false;
    bool bNavigateDown = false;
    bool bCameraLeft = false;
    bool bCameraRight = false;
    bool bCameraUp = false;
    bool bCameraDown = false;
    bool bDraw = false;
    bool bErase = false;
    bool bBackground = false;
    bool bPrior = false;
    bool bNext = false;
    bool bPlus = false;
    bool bMinus = false;
    bool bToggle = false;
    bool bRotateCW = false;
    bool bRotateCCW = false;
    int32_t nZoomSteps = 0;
};

// Both cameras' parameters.
struct LandEditorCamera
{
    static constexpr float kMinDistance = 150.0f;
    static constexpr float kMaxDistance = 1000.0f;
    static constexpr float kMaxYaw = 35.0f;
    static constexpr float kMaxPitch = 35.0f;
    static constexpr float kMaxOffset = 300.0f;
    static constexpr float kZoomFactor = 1.05f;

    float afDragAnchor[2] = {};
    float fFreeYaw = 0.0f;
    float fFreePitch = 0.0f;
    float fFreeDistance = kMaxDistance;
    float fDetailDistance = kMaxDistance;
    float fDetailOffsetX = 0.0f;
    float fDetailOffsetY = 0.0f;
    XCameraFrustum detail = {};
    bool bMousePanning = false;
    float fLookAtX = 0.0f;
    float fLookAtY = 0.0f;
    // The application camera's projection when the editor started.
    XCameraFrustum saved = {};
    bool bSaved = false;
    bool bChanged = false;
    float afForward[3] = {0.0f, 0.0f, -1.0f};
    float afUp[3] = {0.0f, 1.0f, 0.0f};
    float afSide[3] = {1.0f, 0.0f, 0.0f};
};

class LandscapeEditor : public BaseManager
{
    QOR_DECLARE_TASK_CLASS(LandscapeEditor, XEntityClass)

public:
    using State = void (LandscapeEditor::*)();
    // A state or a tool override from outside this class (the file and test
    // flows): a plain function of the editor.
    using ExternalState = void (*)(LandscapeEditor& rEditor);

    static constexpr int32_t kLogicalStep = 33;
    static constexpr uint32_t kMaxUsers = 5;
    static constexpr uint32_t kNumThemePanels = 3;

    enum SubMenu : int32_t
    {
        kSubMenu_Main = 0,
        kSubMenu_Construction = 1,
        kSubMenu_Objects = 2,
        kSubMenu_Help = 3,
        kSubMenu_None = 4,
    };
    enum SubSubMenu : int32_t
    {
        kSubSubMenu_Theme = 0,
        kSubSubMenu_Brush = 1,
        kSubSubMenu_Physics = 2,
        kSubSubMenu_None = 3,
    };
    // The list entries' control types.
    enum : uint32_t
    {
        kControl_Theme = 5,
        kControl_Physics = 6,
        kControl_SquareBrush = 7,
        kControl_RoundBrush = 8,
    };

    LandscapeEditor();
    ~LandscapeEditor() override;
    static LandscapeEditor* GetInstance() { return c_pTheInstance; }
    // The unit's log streams.
    static XEventLogStream* QorGetInfoStream();
    static XEventLogStream* QorGetDebugStream();
    static XEventLogStream* QorGetWarningStream();
    static XEventLogStream* QorGetErrorStream();

    // --- the task object ---
    void Initialise() override;
    int32_t LogicalUpdate(uint32_t uClock) override;
    int32_t GraphicalUpdate(uint32_t) override { return 0; }
    void Shutdown() override;

    // --- the session ---
    // Starts a session for the GUI user (the customise screen; the firing
    // range's way back).
    void CreateMatchSpec(uint32_t uGuiUser);
    bool IsSessionActive() const { return m_bSessionActive; }
    uint32_t GetGuiUser() const { return m_GuiUser; }
    uint32_t GetUserMask() const { return 1u << (m_GuiUser & 31u); }
    // Adds one to (true) or takes one from (false) the busy count;
    // "BuildingLandscape" shows while it is above 0. While busy the menus
    // take no event but back, and swallow that.
    void SetBusy(bool bBusy);
    int32_t GetBusyCount() const { return m_BusyCount; }
    // The meter from the collision map's nodes in use (full at 62,456).
    void UpdateMeter();
    // The tool overlay is shown and the pointer rests on its "Back" button.
    bool IsPointerOverBack() const;
    // True: the menu screen hidden, the tool overlay shown with the focus
    // on its "DontMoveOrRemove"; false: the other way round.
    void ShowToolOverlay(bool bShow);
    // Leaves the current tool or camera mode for the menus.
    void ReturnToMenus();
    // Starts leaving the editor (the menu's "Back", a quit after a save).
    void ExitEditor();
    // Lets the session go for a firing-range test (LandEditorFiringRange):
    // the copy and the undo steps stay, the session starts again after it.
    void LeaveForTest();

    // --- tools ---
    void SelectFillTool();
    void SelectWaterTool();
    void SelectPaintBrush(int32_t nSizeIndex, int32_t nShape);
    void ActivatePaintTool();
    void SelectLineBrush(int32_t nSizeIndex, int32_t nShape);
    void ActivateLineTool();
    void SelectObjectTool(int32_t nObjectMode, int32_t nSetting);
    LandEditorTool* GetTool(LandEditorToolId id) const { return m_apTools[static_cast<uint32_t>(id)]; }
    LandEditorTool* GetCurrentTool() const { return m_pCurrentTool; }
    LandEditorObjectPlacer* GetObjectTool() const { return m_pObjectTool; }
    LandEditorWaterTool* GetWaterTool() const { return m_pWaterTool; }
    LandEditorMeterView* GetMeter() const { return m_pMeter; }
    // Runs instead of the current tool's update while set (null clears).
    void SetToolOverride(ExternalState pfn);
    // The point mirrored about the landscape's vertical centre line.
    void MirrorPoint(float* px, float* py) const;

    // --- states for the flows ---
    void SetMainState(ExternalState pfn);
    void SetOverlayState(ExternalState pfn);
    void ClearOverlayState();
    void GoIdle();
    bool IsIdle() const;
    bool HasOverlayState() const { return m_pfnOverlay != nullptr; }
    // The quit or load that waits behind a save (the menus' "Back" and
    // "Load" with unsaved changes); dropping it makes the editor idle.
    bool IsWaitingBehindSave() const;
    void DropWaitingBehindSave();

    // --- undo ---
    void PushSnapshot();
    void Undo();
    void Redo();
    void TakeSnapshot(LandEditorSnapshot& rSnapshot);
    void RestoreSnapshot(const LandEditorSnapshot& rSnapshot);
    LandEditorUndo& GetUndo() { return c_SnapshotBuffer; }
    bool HasUnsavedChanges() const { return c_SnapshotBuffer.IsUnsaved(); }
    void SetUnsavedChanges(bool b) { c_SnapshotBuffer.SetUnsaved(b); }

    // --- camera and cursor ---
    void SetUpCameras();
    void UpdateFreeCamera();
    void UpdateDetailCamera();
    void UseFreeCamera();
    void UseDetailCamera(bool bMousePanning);
    // The pointer in screen pixels into the cursor on the landscape plane.
    void UpdateCursor(float fPointerX, float fPointerY);
    void UpdateViewBasis();
    void RestoreSavedProjection();
    const LandEditorCamera& GetCamera() const { return m_Camera; }
    LandEditorCamera& GetCameraRecord() { return m_Camera; }
    void GetCursorWorldPos(float* px, float* py) const
    {
        *px = m_CursorWorldPos[0];
        *py = m_CursorWorldPos[1];
    }
    void GetPointerScreenPos(float* px, float* py) const
    {
        *px = m_PointerScreenPos[0];
        *py = m_PointerScreenPos[1];
    }
    bool IsFreeCamera() const;
    bool IsDetailCamera() const;

    // --- input ---
    const LandEditorInput& GetInput() const { return m_Input; }
    LandEditorInput& GetInputFlags() { return m_Input; }
    void ClearInput() { m_Input = LandEditorInput(); }
    bool HandleOverlayEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    static bool OnOverlayEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);

    // --- menus ---
    bool HandleMenuEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    static bool OnMenuEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent);
    void ShowSubMenu(int32_t nIndex, bool bShow, Gui::Hash focus);
    void ShowSubSubMenu(int32_t nIndex, bool bShow, Gui::Hash focus);
    bool CloseMenus();
    bool BackOneLevel();
    bool NavigateLeft();
    bool NavigateRight();
    bool NavigateUp(bool bCheckFocus);
    void ScrollHelp(int32_t nDelta);
    void UpdateObjectCounts();
    void RefreshMirrorItem();
    void RefreshIndestructibleItem();
    void RefreshCavernItem();
    void BuildThemeList();
    void BuildBrushList();
    void BuildPhysicsList();
    void ListEntryChosen(Gui::BaseItemImpl* pEntry);
    // The editor's one dialog for the session's user; the overlay state
    // waits until it has gone. Its result: 2, 3, 4 for buttons A, B, C.
    void ShowDialog(const char* pszTitle, const char* pszText, const char* pszA, const char* pszB,
                    const char* pszC);
    FeStandardDialog& GetDialog() { return m_Dialog; }
    // The dialog's result, or the answer a test gave in its place (-1: the
    // dialog's own).
    int32_t DialogResult() const { return m_nDialogAnswer >= 0 ? m_nDialogAnswer : m_Dialog.GetResult(); }
    void AnswerDialogForTests(int32_t nResult) { m_nDialogAnswer = nResult; }
    FeLoadSaveList& GetLoadSaveScreen() { return m_LoadSaveScreen; }
    const Gui::GridItem& GetMenuScreen() const { return m_MenuScreen; }
    const Gui::GridItem& GetBackScreen() const { return m_BackScreen; }
    int32_t GetSubMenu() const { return m_SubMenu; }
    int32_t GetSubSubMenu() const { return m_SubSubMenu; }
    int32_t GetHelpPage() const { return m_HelpPage; }
    bool IsLineMode() const { return m_LineMode; }

    // --- themes and generated landscapes ---
    void LoadThemeResources();
    void UnloadThemeResources();
    uint32_t PickRandomTheme();
    void ChooseTheme(uint32_t uThemeHash);
    void ApplyPendingTheme();
    void ApplyTheme();
    void ApplyCavernBorders();
    // Clears the background the generator stood about a new landscape's
    // land: the editor draws and saves only the land the template made.
    void ClearGeneratedBackdrop();
    void CreateConstructionGraphics();
    void ReleaseConstructionGraphics();
    // New seed, type and mask variant (the graphical stream); the theme is
    // left to the caller.
    void PickRandomLandscape();
    uint32_t GetNumThemes() const { return m_NumThemes; }
    uint32_t GetThemeIndex() const { return m_ThemeIndex; }
    uint32_t GetThemeNameHash() const { return m_ThemeNameHash; }
    uint32_t GetPendingThemeHash() const { return m_PendingThemeHash; }
    TaskObject* GetPhysicsMan() const { return m_pPhysicsMan; }
    IXResourceInstance* GetBorderMesh() const { return m_pBorderMesh; }

    // --- the editor's match ---
    void ApplyEditorDataToRound();
    void RecreateLandscapeVisuals();

    // --- the session's data ---
    LandEditorData& GetLandData() { return m_LandData; }
    UserLandscapeData& GetUserLandscapeData() { return m_UserLandscapeData; }
    bool GetMirror() const { return m_Mirror; }
    bool GetIndestructible() const { return m_Indestructible; }
    bool GetCavern() const { return m_Cavern; }
    void SetCavern(bool b) { m_Cavern = b; }
    // Whether any tool holds objects or water (a theme change warns first).
    bool HasObjectsOrWater() const;

    // --- main states (public for the tests that drive them) ---
    void StateIdle() {}
    void StateWaitFade();
    void StateBuildGui();
    void StateOpenEditorRound();
    void StateLoadEditorBundle();
    // The editor's bundle and the themes' previews, once a session.
    void LoadEditorBundle();
    void StateEnter();
    void StateEnterWaitFade();
    void StateGenerateRandomLandscape();
    void StateWaitForGeneration();
    void StateLeaveEditor();
    void StateLeaveWaitFade();
    void StateFinish();
    void StateWaitDialog();
    void StateQuitAnswer();
    void StateLoadAnswer();
    void StateQuitAfterSave();
    void StateLoadAfterSave();
    void StateRandomAnswer();
    void StateClearAnswer();
    void StateThemeAnswer();
    void StateToolUpdate();
    void StateToolMain();
    void StateExternalMain();
    void StateExternalOverlay();
    void StateExternalOverride();
    State GetMainState() const { return m_pfnState; }
    State GetOverlayState() const { return m_pfnOverlay; }
    State GetToolState() const { return m_pfnTool; }
    State GetToolOverrideState() const { return m_pfnToolOverride; }
    State GetCameraState() const { return m_pfnCamera; }
    void SetStates(State pfnMain, State pfnOverlay)
    {
        m_pfnState = pfnMain;
        m_pfnOverlay = pfnOverlay;
    }

    // The camera states.
    void CamFreeIdle();
    void CamFreeRotate();
    void CamFreeResetOrPan();
    void CamFreePan();
    void CamFreeWait();
    void CamDetailIdle();
    void CamDetailDrawWait();
    void CamDetailEraseWait();
    void CamDetailPan();
    void CamDetailReleaseWait();

    // The editor's match spec alone (tests): the header and round 0 as
    // CreateMatchSpec writes them, and the round opened as the session
    // opens it.
    void BuildMatchSpec();
    void OpenEditorRound();

    // The undo ring shared by every session (the firing range keeps its
    // landscape across a test in a snapshot of the same record).
    static LandEditorUndo c_SnapshotBuffer;

    // The session's tools, made from the makers (the session's start; tests).
    void CreateTools();
    void DeleteTools();

private:
    void ClearSession();
    // Takes the physics manager, the postmaster and the water manager out of
    // the task tree and lets them go (leaving the session, or for a test).
    void RemoveSessionChildren();
    // Lets go of the references held on them (the tree's own are the task
    // manager's).
    void ReleaseChildReferences();
    void ActivateTool(LandEditorToolId id, const LandEditorToolArgs& args, bool bShowOverlay);
    void ActivateBrushTool(LandEditorToolId id, int32_t nSizeIndex, int32_t nShape, bool bChoose);
    // No water, no objects, every tool's hold let go: a new landscape.
    void EmptyTools();
    void ReleaseScreens();
    void StartGeneration();
    void RecountObjectsPlaced();
    void SetThemeIndexFromHash();
    Gui::BaseItemImpl* FindMenuItem(Gui::Hash name) const;
    void SetItemVisible(Gui::BaseItemImpl* pItem, bool bVisible) const;
    void SelectMenuItem(Gui::Hash name);
    bool IsPointerMode() const;
    // The switch of LandEditorMenuNames::kToggles.
    void RefreshToggle(uint32_t uToggle, bool bOn);
    void RefreshToggle(const char* pszEntry, bool bOn, const char* pszImageOn, const char* pszImageOff,
                       const char* pszTextOn, const char* pszTextOff);
    void ZoomDistance(float* pfDistance);

    static LandscapeEditor* c_pTheInstance;

    bool m_bSessionActive = false;
    bool m_bThemeResourcesLoaded = false;
    Gui::GridItem m_BackScreen;
    Gui::GridItem m_MenuScreen;
    FeLoadSaveList m_LoadSaveScreen;
    FeStandardDialog m_Dialog;
    int32_t m_HelpPage = 0;
    State m_pfnState = nullptr;
    State m_pfnOverlay = nullptr;
    State m_pfnTool = nullptr;
    State m_pfnToolOverride = nullptr;
    State m_pfnCamera = nullptr;
    ExternalState m_pfnExternalMain = nullptr;
    ExternalState m_pfnExternalOverlay = nullptr;
    ExternalState m_pfnExternalOverride = nullptr;
    LandEditorInput m_Input;
    float m_CursorWorldPos[2] = {};
    float m_PointerScreenPos[2] = {};
    TaskObject* m_pPhysicsMan = nullptr; // one reference
    int32_t m_SubMenu = kSubMenu_None;
    int32_t m_SubSubMenu = kSubSubMenu_None;
    int32_t m_BusyCount = 0;
    IXResourceInstance* m_pBorderMesh = nullptr; // one reference
    IXResourceInstance* m_pBaseMesh = nullptr;   // one reference
    bool m_bEditorBundleLoaded = false;
    uint32_t m_NumThemes = 0;
    uint32_t m_ThemeIndex = 0;
    uint32_t m_PendingThemeHash = 0;
    uint32_t m_ThemeNameHash = 0;
    LandEditorData m_LandData;
    UserLandscapeData m_UserLandscapeData;
    bool m_Mirror = false;
    bool m_Indestructible = false;
    bool m_Cavern = false;
    LandEditorMeterView* m_pMeter = nullptr;
    LandEditorTool* m_apTools[static_cast<uint32_t>(LandEditorToolId::Count)] = {};
    LandEditorTool* m_pCurrentTool = nullptr;
    LandEditorObjectPlacer* m_pObjectTool = nullptr;
    LandEditorWaterTool* m_pWaterTool = nullptr;
    LandEditorCamera m_Camera;
    bool m_LineMode = false;
    uint32_t m_GuiUser = 0;
    TaskObject* m_pPostmaster = nullptr;   // one reference
    TaskObject* m_pDynamicWater = nullptr; // one reference
    // The GUI user's selection while a list panel holds the focus.
    Gui::BaseItemImpl* m_pSelectionBeforePanel = nullptr;
    // The brush the menus chose last (the paint and line tools take it).
    LandEditorToolArgs m_BrushArgs;
    // Entering: the fade from black has started; a resumed session is not
    // busy once it has.
    bool m_bEnterFadeDone = false;
    bool m_bPendingBusyOff = false;
    int32_t m_nDialogAnswer = -1;
};

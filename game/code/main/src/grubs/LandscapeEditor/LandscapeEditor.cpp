/*
 * Runs one landscape editing session as a small state machine. CreateMatchSpec resets the session,
 * makes the tools and starts a chain of states: build the screens, load the bundle, open the
 * round, enter, then generate or restore a landscape. LogicalUpdate drives separate function slots
 * each frame, and while the overlay slot is set the main state does not run, so a state can set a
 * fade wait and its successor together. Tools are fed from the GUI events that HandleOverlayEvent
 * turns into m_Input. ExitEditor starts the way out, which releases the session's landscape,
 * tools, child tasks and screens before the editor suspends itself.
 */
#include "grubs/LandscapeEditor/LandscapeEditor.h"

#include <cstring>

#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiListItemImpl.h"
#include "grubs/Gui/GuiMeshItemImpl.h"
#include "grubs/Gui/GuiUserImpl.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Landscape3D/Landscape3D.h"
#include "grubs/Landscape3D/LandscapeMan.h"
#include "grubs/Landscape3D/RandomLandscape.h"
#include "grubs/Landscape3D/SmokeEffect.h"
#include "grubs/LandscapeEditor/LandEditorMeter.h"
#include "grubs/LandscapeEditor/LandEditorWaterTool.h"
#include "grubs/LandscapeEditor/LandscapeEditorInternal.h"
#include "grubs/Match/MatchSpec.h"
#include "grubs/Online/PresenceHelper.h"
#include "grubs/Platform/Platform.h"
#include "grubs/World/DynamicWaterMan.h"
#include "grubs/World/FadeMan.h"
#include "grubs/World/LoadingScreen.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/TaskMan.h"
#include "grubs/framework/ThemeMan.h"
#include "grubs/frontend/FeScreenStack.h"
#include "landscape/BaseLandscape.h"
#include "xapp/QorTaskAppBase.h"
#include "xapp/TaskManager.h"
#include "xbase/QorClassManager.h"
#include "xbase/XDebug.h"
#include "xbase/XFreeMemory.h"

namespace
{
constexpr GUID CLSID_LandscapeEditor = {0x2B7C5E19, 0x8D04, 0x4F6A, {0xA3, 0x5E, 0x71, 0x0C, 0x9B, 0x2D, 0x46, 0xE8}};

} // namespace

QOR_IMPLEMENT_TASK_CLASS(LandscapeEditor, BaseManager, XEntityClass, &CLSID_LandscapeEditor, &g_GameUnit)

LandscapeEditor* LandscapeEditor::c_pTheInstance = nullptr;
// One undo buffer for the class, not one per editor. StateEnter allocates it; StateLeaveEditor and
// Shutdown free it.
LandEditorUndo LandscapeEditor::c_SnapshotBuffer;

// The table through which tools, the meter and the firing range's test copy are reached. Entries
// may be null, so the code here tests each function pointer before calling it.
LandEditorToolMakers& GetLandEditorToolMakers()
{
    static LandEditorToolMakers s_Makers;
    return s_Makers;
}

LandscapeEditor::LandscapeEditor()
{
    QOR_CHECK(c_pTheInstance == nullptr, "c_pTheInstance == 0");
    c_pTheInstance = this;
}

LandscapeEditor::~LandscapeEditor()
{
    QOR_CHECK(c_pTheInstance != nullptr, "c_pTheInstance");
    DeleteTools();
    if (m_Dialog.IsActive())
        m_Dialog.Close();
    ReleaseScreens();
    ReleaseConstructionGraphics();
    // An editor let go without leaving its session (a test, a shutdown
    // without the task tree) still holds its children: a water manager or
    // postmaster kept alive here would stand as the next session's.
    ReleaseChildReferences();
    if (c_pTheInstance == this)
        c_pTheInstance = nullptr;
}

// Takes the children out of the task tree first and gives up the editor's own references
// afterwards, so the pointers passed to RemoveChild are still held during the call.
void LandscapeEditor::RemoveSessionChildren()
{
    TaskMan* pTaskMan = TaskMan::GetInstance();
    for (TaskObject* pChild : {m_pPhysicsMan, m_pPostmaster, m_pDynamicWater})
        if (pChild && pTaskMan)
            pTaskMan->RemoveChild(this, pChild);
    ReleaseChildReferences();
}

// Gives back the reference that makeChild took for each child. Each pointer is nulled after its
// release, so a second call, as when Shutdown is followed by the destructor, does nothing.
void LandscapeEditor::ReleaseChildReferences()
{
    for (TaskObject** ppChild : {&m_pPhysicsMan, &m_pPostmaster, &m_pDynamicWater})
        if (*ppChild)
        {
            (*ppChild)->Release();
            *ppChild = nullptr;
        }
}

// --- the task object -------------------------------------------------------------

void LandscapeEditor::Initialise()
{
    ClearSession();
    LoadThemeResources();
    Suspend();
}

// One frame, in a fixed order: cursor, overlay input, tool, camera, tool drawing, overlay or main
// state, meter. The input is corrected before the tool reads it, and the current tool is tested
// again before Draw because the tool's own update may have ended it.
int32_t LandscapeEditor::LogicalUpdate(uint32_t)
{
    QOR_CHECK(m_GuiUser < kMaxUsers, "(0 <= UserIndex) && (UserIndex < kMaxUsers)");
    if (m_GuiUser < kMaxUsers)
    {
        const Gui::Vector2 pointer = Gui::GetUserPointer(m_GuiUser);
        UpdateCursor(pointer.x, pointer.y);
    }

    // The tool overlay: a click on "Back" never paints, and "Back" stays out
    // of the way while a button is held.
    if (m_BackScreen.IsValid() && m_BackScreen->AreAnyFlags(Gui::kBaseFlag_Visible))
    {
        Gui::BaseItemImpl* pBack = FindItemIn(m_BackScreen.Get(), "Back");
        if (pBack)
        {
            if (IsPointerOverBack())
            {
                m_Input.bDraw = false;
                m_Input.bErase = false;
            }
            else
            {
                Gui::BaseItemImpl* pKeep = FindItemIn(m_BackScreen.Get(), "DontMoveOrRemove");
                // With the pointer off "Back", focus is pulled to a placeholder item, so "Back"
                // does not keep it.
                if (pKeep && Gui::GetUserFocusImpl(m_GuiUser) != pKeep)
                    Gui::SetUserFocus(m_GuiUser, pKeep);
                // Hiding "Back" also keeps a running stroke whole: IsPointerOverBack answers false
                // for a hidden item, so dragging across its place does not clear bDraw or bErase.
                SetItemVisible(pBack, !(m_Input.bDraw || m_Input.bErase));
            }
        }
    }

    // An override stands in for the tool's update function alone; the camera, the tool's Draw and
    // the main state still run.
    if (m_pfnToolOverride)
        (this->*m_pfnToolOverride)();
    else if (m_pfnTool)
        (this->*m_pfnTool)();

    if (m_pfnCamera)
        (this->*m_pfnCamera)();

    if (m_pCurrentTool)
        m_pCurrentTool->Draw(*this);

    // The overlay has precedence over the main state. When an overlay function clears its slot,
    // the main state gets its first turn on the next frame, not in this one.
    if (m_pfnOverlay)
        (this->*m_pfnOverlay)();
    else if (m_pfnState)
        (this->*m_pfnState)();

    if (m_pMeter)
        m_pMeter->Update();
    return kLogicalStep;
}

// Ends the editor along with the task tree, whether or not a session was left properly. The
// physics manager is dealt with first, then the theme resources, then whatever children remain.
void LandscapeEditor::Shutdown()
{
    c_SnapshotBuffer.Free();
    if (m_pPhysicsMan)
    {
        // The tree that lets go of the editor (the program closed with a
        // session open) has taken its children off first: only a physics
        // manager still hung under the editor is taken off here.
        TaskMan* pTaskMan = TaskMan::GetInstance();
        if (pTaskMan && m_pPhysicsMan->GetParent() == this)
            pTaskMan->RemoveChild(this, m_pPhysicsMan);
        m_pPhysicsMan->Release();
        m_pPhysicsMan = nullptr;
    }
    m_pfnTool = nullptr;
    m_pfnState = nullptr;
    UnloadThemeResources();
    if (TaskMan* pTaskMan = TaskMan::GetInstance())
    {
        // Children may not be removed while the task manager is locked, so Shutdown must not be
        // reached from inside a locked pass over the tree.
        QOR_CHECK(!pTaskMan->IsLocked(), "!m_bLocked");
        pTaskMan->RemoveChildren(this);
    }
    // The tree has shut the children down and let go of them; so does the
    // editor.
    ReleaseChildReferences();
}

// --- the session --------------------------------------------------------------

void LandscapeEditor::ClearSession()
{
    if (m_pPhysicsMan)
    {
        if (TaskMan* pTaskMan = TaskMan::GetInstance())
            pTaskMan->RemoveChild(this, m_pPhysicsMan);
        m_pPhysicsMan->Release();
        m_pPhysicsMan = nullptr;
    }
    const LandEditorToolMakers& makers = GetLandEditorToolMakers();
    // A landscape out for testing on the firing range outlives its session. The undo buffer's
    // check is told of it, since what the buffer may hold depends on that.
    const bool bTestCopy = makers.pfnIsTestCopyHeld && makers.pfnIsTestCopyHeld();
    c_SnapshotBuffer.CheckEmpty(bTestCopy);
    m_pfnState = nullptr;
    m_pfnOverlay = nullptr;
    m_pfnTool = nullptr;
    m_pfnToolOverride = nullptr;
    m_pfnCamera = nullptr;
    m_pfnExternalMain = nullptr;
    m_pfnExternalOverlay = nullptr;
    m_pfnExternalOverride = nullptr;
    ClearInput();
    m_bEditorBundleLoaded = false;
    m_BusyCount = 0;
    ReleaseConstructionGraphics();
    DeleteTools();
    m_Mirror = false;
    m_Indestructible = false;
    m_Cavern = false;
    m_bSessionActive = false;
}

// Makes a fresh set of tools for the session, deleting any earlier set first so that none leaks.
void LandscapeEditor::CreateTools()
{
    DeleteTools();
    LandEditorToolMakers& makers = GetLandEditorToolMakers();
    if (makers.pfnMakeMeter)
    {
        float afViewport[4] = {0.0f, 0.0f, 1024.0f, 576.0f};
        GetEditorViewport(afViewport);
        // The meter sits 9% of the way across the viewport and halfway down it. With the initial
        // values of 1024 by 576 that is x = 92.16 and y = 288.
        m_pMeter = makers.pfnMakeMeter(afViewport[0] + afViewport[2] * 0.09f, afViewport[1] + afViewport[3] * 0.5f,
                                       9.6f, 43.52f);
    }
    // The water tool is owned through its own pointer, apart from the m_apTools table, and
    // DeleteTools deletes it separately.
    m_pWaterTool = new LandEditorWaterTool();
    for (uint32_t u = 0; u < static_cast<uint32_t>(LandEditorToolId::Count); ++u)
        m_apTools[u] = makers.pfnMake[u] ? makers.pfnMake[u](*this) : nullptr;
    // A second view of the tool already in the table, not another owner. It is null when the slot
    // is empty or holds a tool of another type, so users must test it.
    m_pObjectTool = dynamic_cast<LandEditorObjectPlacer*>(GetTool(LandEditorToolId::Object));
}

void LandscapeEditor::DeleteTools()
{
    // The two borrowed pointers are cleared first, as both may point at a tool deleted below.
    m_pCurrentTool = nullptr;
    m_pObjectTool = nullptr;
    // The line tool may share the paint tool's object.
    for (uint32_t u = 0; u < static_cast<uint32_t>(LandEditorToolId::Count); ++u)
    {
        LandEditorTool* pTool = m_apTools[u];
        if (!pTool)
            continue;
        // Every slot holding this object is emptied before the delete. If slots 0 and 1 share one
        // tool, the pass for 0 clears both and the pass for 1 finds null, so the object is deleted
        // once.
        for (uint32_t v = u; v < static_cast<uint32_t>(LandEditorToolId::Count); ++v)
            if (m_apTools[v] == pTool)
                m_apTools[v] = nullptr;
        delete pTool;
    }
    delete m_pMeter;
    m_pMeter = nullptr;
    delete m_pWaterTool;
    m_pWaterTool = nullptr;
}

// Starts a session for one GUI user. The work done here is what needs no screens; the rest waits
// in StateBuildGui until the fade to black has finished.
void LandscapeEditor::CreateMatchSpec(uint32_t uGuiUser)
{
    ClearSession();
    m_bSessionActive = true;
    CreateTools();
    // The menus' draws come from the graphical stream; a scripted run draws
    // alike every time.
    QorSeedGraphicRand(LandEditorMilliseconds());
    Resume();
    QOR_CHECK(uGuiUser < kMaxUsers, "(0 <= UserIndex) && (UserIndex < kMaxUsers)");
    // An index out of range falls back to user 0, because m_GuiUser is used for pointer and focus
    // calls throughout the session.
    m_GuiUser = uGuiUser < kMaxUsers ? uGuiUser : 0u;
    PublishEditorArea(m_GuiUser, "FrontEndLandscapeEditor");

    m_NumThemes = ThemeMan::GetThemeCount();
    m_ThemeIndex = PickRandomTheme();
    ThemeInfo info = {};
    // A theme that cannot be looked up gives hash 0. The hash goes into the user landscape data
    // first, and m_LandData then takes its theme from there, so the two agree.
    m_ThemeNameHash = XSUCCEEDED(ThemeMan::GetThemeInfo(m_ThemeIndex, &info)) ? info.NameHash : 0u;
    m_UserLandscapeData.SetThemeHash(m_ThemeNameHash);
    m_LandData.ClearSettings();
    PickRandomLandscape();
    m_LandData.SetTheme(m_UserLandscapeData.GetThemeHash());
    BuildMatchSpec();

    ClearInput();
    if (RandomLandscape* pGen = RandomLandscape::GetInstance())
    {
        pGen->ClearSpanFileName();
        pGen->SetLoadingLevel(false);
    }
    if (LoadingScreen* pLoading = LoadingScreen::GetInstance())
        pLoading->FadeToBlack();
    m_pfnOverlay = &LandscapeEditor::StateWaitFade;
    m_pfnState = &LandscapeEditor::StateBuildGui;
}

// Holds the main state back until the fade is over. Without a fade manager the wait ends at once,
// so the session cannot hang on a missing one.
void LandscapeEditor::StateWaitFade()
{
    const FadeMan* pFade = FadeMan::GetInstance();
    if (!pFade || pFade->IsIdle())
        m_pfnOverlay = nullptr;
}

// Runs once, behind the black screen: makes the child tasks, both GUI screens and their lists,
// then fades in and passes on to the bundle load.
void LandscapeEditor::StateBuildGui()
{
    TaskMan* pTaskMan = TaskMan::GetInstance();
    // Makes a task object from its class name, takes a reference for the editor, initialises it
    // and hangs it in the tree. Returns null when the class is unknown or is not a task object.
    auto makeChild = [this, pTaskMan](const char* pszClass) -> TaskObject* {
        QorClass* pClass = QorClassManager::FindClass(pszClass);
        IXUnknown* pUnknown = pClass ? pClass->CreateInstance() : nullptr;
        auto* pObject = dynamic_cast<TaskObject*>(pUnknown);
        if (!pObject)
        {
            if (pUnknown)
            {
                // An object of the wrong type still has to be disposed of: taking a reference and
                // giving it back lets its reference count destroy it.
                pUnknown->AddRef();
                pUnknown->Release();
            }
            return nullptr;
        }
        pObject->AddRef();
        pObject->Initialise();
        if (pTaskMan)
            pTaskMan->AddChild(this, pObject);
        return pObject;
    };
    // Children still held from a session that was not left are kept, not made twice; ClearSession
    // drops the physics manager alone.
    if (!m_pPostmaster)
        m_pPostmaster = makeChild("Postmaster");
    if (!m_pDynamicWater)
        m_pDynamicWater = makeChild("DynamicWaterMan");
    if (auto* pWater = dynamic_cast<DynamicWaterMan*>(m_pDynamicWater))
        pWater->SetPaused(true);

    Gui::ListItem main(Gui::GetMainItem().Get());
    m_BackScreen = Gui::GridItem(main.CreateChild(Gui::Hash("ScreenLandEdBack"), &LandscapeEditor::OnOverlayEvent).Get());
    if (m_BackScreen.IsValid())
    {
        m_BackScreen->ModifyFlags(Gui::kBaseFlag_Visible, Gui::kBaseFlag_Focusable);
        m_BackScreen->SetCursor(-1);
        m_BackScreen->SetUserMask(GetUserMask());
    }
    m_MenuScreen = Gui::GridItem(main.CreateChild(Gui::Hash("ScreenLandEd"), &LandscapeEditor::OnMenuEvent).Get());
    if (m_MenuScreen.IsValid())
        m_MenuScreen->SetUserMask(GetUserMask());
    SetItemVisible(FindMenuItem("BuildingLandscape"), false);

    m_SubMenu = kSubMenu_None;
    m_SubSubMenu = kSubSubMenu_None;
    // Each submenu is closed explicitly, so the menu starts from a known layout whatever the
    // screen's data shows at first.
    for (int32_t i = 0; i < kSubMenu_None; ++i)
        ShowSubMenu(i, false, Gui::Hash(""));
    m_SubMenu = kSubMenu_None;
    for (int32_t i = 0; i < kSubSubMenu_None; ++i)
        ShowSubSubMenu(i, false, Gui::Hash(""));
    BuildThemeList();
    BuildBrushList();
    m_Mirror = false;
    m_Indestructible = false;
    RefreshMirrorItem();
    RefreshIndestructibleItem();
    m_HelpPage = 0;
    ScrollHelp(0);

    const LandEditorToolMakers& makers = GetLandEditorToolMakers();
    const bool bTestCopy = makers.pfnIsTestCopyHeld && makers.pfnIsTestCopyHeld();
    // Back from the firing range, the session that tested the landscape
    // still holds the screens hidden (the flow's own hide and restore for
    // the range's match nest inside it): this session's way out restores
    // them.
    if (!bTestCopy)
        FeHideScreens(Gui::GetMainItem().Get());
    const FeStackLinks& links = FeGetStackLinks();
    // The background hooks are optional, and all the conditions must hold before the menu screen
    // is given one for this user.
    if (m_MenuScreen.IsValid() && links.pfnHasBackground && links.pfnApplyBackground &&
        links.pfnHasBackground(m_MenuScreen.Get()))
        links.pfnApplyBackground(m_MenuScreen.Get(), m_GuiUser);
    if (m_MenuScreen.IsValid())
        SelectMenuItem(Gui::Hash("MainButton"));

    if (LoadingScreen* pLoading = LoadingScreen::GetInstance())
    {
        pLoading->Show();
        pLoading->FadeFromBlack();
    }
    m_pfnOverlay = &LandscapeEditor::StateWaitFade;
    m_pfnState = &LandscapeEditor::StateOpenEditorRound;
}

void LandscapeEditor::StateOpenEditorRound()
{
    // The round's construction graphics and the landscape's preview
    // textures come from the editor's bundle and the themes' previews: they
    // are loaded before the round that makes them opens.
    LoadEditorBundle();
    OpenEditorRound();
    m_pfnState = &LandscapeEditor::StateEnter;
}

// The bundle load in the form of an overlay state: it holds the main state back for the frame in
// which it loads, then clears itself.
void LandscapeEditor::StateLoadEditorBundle()
{
    LoadEditorBundle();
    m_pfnOverlay = nullptr;
}

// Loads once per session however many states ask for it. The flag is also what tells
// StateLeaveEditor to unload, so bundle, previews and flag must change together.
void LandscapeEditor::LoadEditorBundle()
{
    if (m_bEditorBundleLoaded)
        return;
    QorHelp::GrmLoadBundle(kEditorBundle);
    ThemeMan::LoadPreviewResources();
    m_bEditorBundleLoaded = true;
}

// Chooses how the session begins: with the landscape that comes back from a test, or with a newly
// generated one. Either successor waits until StateEnterWaitFade has cleared the overlay.
void LandscapeEditor::StateEnter()
{
    if (LoadingScreen* pLoading = LoadingScreen::GetInstance())
        pLoading->FadeToBlack();
    m_pfnOverlay = &LandscapeEditor::StateEnterWaitFade;
    if (Landscape3D* pLand3D = Landscape3D::GetSelf())
        pLand3D->SetPlaneUniform(1.0f, 0.0f, 0.0f);

    const LandEditorToolMakers& makers = GetLandEditorToolMakers();
    if (makers.pfnIsTestCopyHeld && makers.pfnIsTestCopyHeld())
    {
        // The copy is freed after the restore, which reads from it; once freed, a later entry
        // takes the random landscape path.
        if (makers.pfnRestoreTestCopy)
            makers.pfnRestoreTestCopy(*this);
        if (makers.pfnFreeTestCopy)
            makers.pfnFreeTestCopy();
        if (SmokeEffect* pSmoke = SmokeEffect::GetInstance())
            pSmoke->SetupLayers(false);
        m_pfnState = &LandscapeEditor::StateIdle;
        // No generator runs on this path to end the busy sign, so StateEnterWaitFade is asked to
        // take back the busy count it adds.
        m_bPendingBusyOff = true;
        return;
    }
    c_SnapshotBuffer.Allocate();
    m_pfnState = &LandscapeEditor::StateGenerateRandomLandscape;
}

// Serves two fades with one function. The first time the fade is idle the screen is black: it
// starts the fade back in and sets the flag. The second time the picture is back: it resets the
// flag for the next session and lets the main state go on.
void LandscapeEditor::StateEnterWaitFade()
{
    const FadeMan* pFade = FadeMan::GetInstance();
    if (pFade && !pFade->IsIdle())
        return;
    if (!m_bEnterFadeDone)
    {
        m_bEnterFadeDone = true;
        if (LoadingScreen* pLoading = LoadingScreen::GetInstance())
        {
            // The count is tested first so that the loading screen is not released below zero.
            if (pLoading->GetRefCount() > 0)
                pLoading->Release();
            pLoading->FadeFromBlack();
        }
        SetBusy(true);
        if (m_bPendingBusyOff)
        {
            m_bPendingBusyOff = false;
            SetBusy(false);
        }
        return;
    }
    m_bEnterFadeDone = false;
    m_pfnOverlay = nullptr;
}

// Begins the way out. Nothing of the session is torn down yet apart from a held test copy;
// StateLeaveEditor does that once the screen is black.
void LandscapeEditor::ExitEditor()
{
    MatchSpec::SetState(MatchSpec::kState_Dead);
    const LandEditorToolMakers& makers = GetLandEditorToolMakers();
    if (makers.pfnIsTestCopyHeld && makers.pfnIsTestCopyHeld() && makers.pfnFreeTestCopy)
        makers.pfnFreeTestCopy();
    if (LoadingScreen* pLoading = LoadingScreen::GetInstance())
        pLoading->FadeToBlack();
    m_pfnOverlay = &LandscapeEditor::StateWaitFade;
    m_pfnState = &LandscapeEditor::StateLeaveEditor;
}

// Takes the session apart behind the black screen. The order matters: the current tool must leave
// before the tools are deleted, and the editor's screens must go before the front end's are
// restored.
void LandscapeEditor::StateLeaveEditor()
{
    if (RandomLandscape* pGen = RandomLandscape::GetInstance())
        pGen->SetStage(RandomLandscape::kStage_Invalid);
    QorPrintf("LandscapeMan::End() 1\n");
    if (LandscapeMan* pMan = LandscapeMan::GetInstance())
        if (pMan->IsActive())
        {
            QorPrintf("LandscapeMan::End() 2\n");
            pMan->DestroyLandscape();
            pMan->SetActive(false);
        }
    // The flag guards against unloading a bundle that was not loaded, as when the editor is left
    // before StateOpenEditorRound has run.
    if (m_bEditorBundleLoaded)
    {
        QorHelp::GrmUnloadBundle(kEditorBundle);
        ThemeMan::UnloadPreviewResources();
        m_bEditorBundleLoaded = false;
    }
    RestoreSavedProjection();
    if (SmokeEffect* pSmoke = SmokeEffect::GetInstance())
        pSmoke->SetupLayers(true);
    if (m_pCurrentTool)
        m_pCurrentTool->Leave(*this);
    DeleteTools();
    c_SnapshotBuffer.Free();
    RemoveSessionChildren();
    if (m_Dialog.IsActive())
        m_Dialog.Close();
    ReleaseScreens();
    PublishEditorArea(m_GuiUser, "FrontEndGeneral");
    // The screens come back as they were; the top one hears event 50 from
    // the stack itself.
    FeRestoreScreens(Gui::GetMainItem().Get());
    ReleaseConstructionGraphics();
    if (LoadingScreen* pLoading = LoadingScreen::GetInstance())
        pLoading->FadeFromBlack();
    m_pfnOverlay = &LandscapeEditor::StateWaitFade;
    m_pfnState = &LandscapeEditor::StateFinish;
}

void LandscapeEditor::StateLeaveWaitFade()
{
    StateWaitFade();
}

// The last state. It empties the slots and suspends the task, which CreateMatchSpec resumes for
// the next session.
void LandscapeEditor::StateFinish()
{
    m_bSessionActive = false;
    m_BusyCount = 0;
    m_pfnState = nullptr;
    m_pfnOverlay = nullptr;
    m_pfnTool = nullptr;
    m_pfnToolOverride = nullptr;
    m_pfnCamera = nullptr;
    // The screen the player is back on (its name's hash).
    QorPrintf("LandscapeEditor: left the editor for the screen %08x\n", static_cast<uint32_t>(FeGetTopScreenName()));
    Suspend();
    // The session's landscape and construction graphics are gone: their
    // memory goes back to the system rather than staying resident.
    QorReleaseFreeMemory();
}

void LandscapeEditor::ReleaseScreens()
{
    for (Gui::GridItem* pScreen : {&m_MenuScreen, &m_BackScreen})
        if (pScreen->IsValid())
        {
            // A local handle takes over the screen so that the member is already empty when Kill
            // runs; code reached from there finds no valid screen in the editor.
            Gui::BaseItem item(pScreen->Get());
            *pScreen = nullptr;
            item.Kill();
        }
    // This pointed at an item of the menu screen that has just gone.
    m_pSelectionBeforePanel = nullptr;
}

// Counts nested requests, so calls must come in pairs. After two calls with true and one with
// false the count is 1 and the sign still shows; the next false hides it. The count moves even
// when the item cannot be found.
void LandscapeEditor::SetBusy(bool bBusy)
{
    m_BusyCount += bBusy ? 1 : -1;
    Gui::BaseItemImpl* pItem = FindMenuItem("BuildingLandscape");
    if (!pItem)
        return;
    auto* pMesh = dynamic_cast<Gui::MeshItemImpl*>(pItem);
    if (m_BusyCount <= 0)
    {
        if (pMesh)
            pMesh->StopAnimation();
        SetItemVisible(pItem, false);
    }
    else
    {
        SetItemVisible(pItem, true);
        if (pMesh)
            pMesh->SetAnimation(Gui::Text("Idle1"), 1, 1.0f);
    }
}

// Passes the size of the landscape to the meter, worked out from the number of nodes in the
// collision map. Does nothing until both the meter and a landscape exist.
void LandscapeEditor::UpdateMeter()
{
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    if (!m_pMeter || !pLand)
        return;
    m_pMeter->SetLandValue(LandEditorMeter::LandValue(pLand->GetCollisionMap().GetNumNodes()));
}

bool LandscapeEditor::IsPointerOverBack() const
{
    if (!m_BackScreen.IsValid() || !m_BackScreen->AreAnyFlags(Gui::kBaseFlag_Visible))
        return false;
    Gui::BaseItemImpl* pBack = FindItemIn(m_BackScreen.Get(), "Back");
    if (!pBack || !pBack->AreAnyFlags(Gui::kBaseFlag_Visible))
        return false;
    // The item's "Highlight" child, where there is one, decides: its visibility shows that "Back"
    // is selected. The user's hover item is asked when that child is missing.
    Gui::BaseItemImpl* pHighlight = FindItemIn(pBack, "Highlight");
    if (pHighlight)
        return pHighlight->AreAnyFlags(Gui::kBaseFlag_Visible);
    return Gui::GetUserHoverImpl(m_GuiUser) == pBack;
}

// Swaps the menu screen and the tool overlay and moves the user's focus to the one now shown, so
// that input does not go to the hidden screen.
void LandscapeEditor::ShowToolOverlay(bool bShow)
{
    if (m_MenuScreen.IsValid())
        SetItemVisible(m_MenuScreen.Get(), !bShow);
    if (m_BackScreen.IsValid())
        SetItemVisible(m_BackScreen.Get(), bShow);
    if (bShow && m_BackScreen.IsValid())
        if (Gui::BaseItemImpl* pKeep = FindItemIn(m_BackScreen.Get(), "DontMoveOrRemove"))
            Gui::SetUserFocus(m_GuiUser, pKeep);
    if (!bShow && m_MenuScreen.IsValid())
        Gui::SetUserFocus(m_GuiUser, m_MenuScreen.Get());
    Gui::InvalidateLayout();
}

// --- tools --------------------------------------------------------------------

void LandscapeEditor::ActivateTool(LandEditorToolId id, const LandEditorToolArgs& args, bool bShowOverlay)
{
    if (m_pCurrentTool)
        m_pCurrentTool->Leave(*this);
    if (bShowOverlay)
        ShowToolOverlay(true);
    UseDetailCamera(false);
    m_pCurrentTool = GetTool(id);
    // Cleared before Activate, so an override that the new tool installs there survives. The tool
    // and main slots are set after Activate and replace whatever it put in them.
    m_pfnToolOverride = nullptr;
    m_pfnExternalOverride = nullptr;
    if (!m_pCurrentTool)
    {
        m_pfnTool = nullptr;
        m_pfnState = &LandscapeEditor::StateIdle;
        return;
    }
    m_pCurrentTool->Activate(*this, args);
    m_pfnTool = &LandscapeEditor::StateToolUpdate;
    m_pfnState = &LandscapeEditor::StateToolMain;
}

// The half of the tool that runs in the tool slot, so it goes on while an overlay state is active;
// StateToolMain, in the main slot, pauses then.
void LandscapeEditor::StateToolUpdate()
{
    if (m_pCurrentTool)
        m_pCurrentTool->Update(*this);
}

void LandscapeEditor::StateToolMain()
{
    if (m_pCurrentTool)
        m_pCurrentTool->UpdateState(*this);
}

void LandscapeEditor::SelectFillTool()
{
    if (m_pMeter)
        m_pMeter->ShowLandState();
    ActivateTool(LandEditorToolId::Fill, LandEditorToolArgs(), true);
}

void LandscapeEditor::SelectWaterTool()
{
    ActivateTool(LandEditorToolId::Water, LandEditorToolArgs(), true);
}

// The paint and line tools: the brush the menus chose, the meter on the
// land, and the landscape no longer counted as one with placed objects.
void LandscapeEditor::ActivateBrushTool(LandEditorToolId id, int32_t nSizeIndex, int32_t nShape, bool bChoose)
{
    // Without a choice the arguments passed in are ignored and the last brush comes back, which is
    // why the Activate functions can pass zeros.
    if (bChoose)
    {
        m_BrushArgs.nSizeIndex = nSizeIndex;
        m_BrushArgs.nShape = nShape;
    }
    if (m_pMeter)
        m_pMeter->ShowLandState();
    m_LandData.SetObjectsPlaced(false);
    ActivateTool(id, m_BrushArgs, true);
}

void LandscapeEditor::SelectPaintBrush(int32_t nSizeIndex, int32_t nShape)
{
    ActivateBrushTool(LandEditorToolId::Paint, nSizeIndex, nShape, true);
}

void LandscapeEditor::ActivatePaintTool()
{
    ActivateBrushTool(LandEditorToolId::Paint, 0, 0, false);
}

void LandscapeEditor::SelectLineBrush(int32_t nSizeIndex, int32_t nShape)
{
    ActivateBrushTool(LandEditorToolId::Line, nSizeIndex, nShape, true);
}

void LandscapeEditor::ActivateLineTool()
{
    ActivateBrushTool(LandEditorToolId::Line, 0, 0, false);
}

void LandscapeEditor::SelectObjectTool(int32_t nObjectMode, int32_t nSetting)
{
    LandEditorToolArgs args;
    args.nObjectMode = nObjectMode;
    args.nSetting = nSetting;
    ActivateTool(LandEditorToolId::Object, args, true);
}

// The slots hold member functions, so an outside function is kept in a pointer of its own and
// called through a small forwarding state. Passing null gives the tool its update back.
void LandscapeEditor::SetToolOverride(ExternalState pfn)
{
    m_pfnExternalOverride = pfn;
    m_pfnToolOverride = pfn ? &LandscapeEditor::StateExternalOverride : nullptr;
}

void LandscapeEditor::StateExternalOverride()
{
    if (m_pfnExternalOverride)
        m_pfnExternalOverride(*this);
}

// Reflects a point across the middle of the landscape: at a world width of 1000, x = 300 becomes
// 700. The y coordinate is left alone, and without a landscape so is x.
void LandscapeEditor::MirrorPoint(float* px, float* py) const
{
    const BaseLandscape* pLand = BaseLandscape::GetInstance();
    if (pLand)
        *px = pLand->GetWorldWidth() - *px;
    (void)py;
}

// Ends the current tool and shows the menus again. The slots are reset before the tool leaves, so
// a state that Leave sets is kept.
void LandscapeEditor::ReturnToMenus()
{
    UpdateDetailCamera();
    m_pfnTool = nullptr;
    m_pfnToolOverride = nullptr;
    m_pfnExternalOverride = nullptr;
    m_pfnCamera = nullptr;
    m_pfnState = &LandscapeEditor::StateIdle;
    if (m_pCurrentTool)
        m_pCurrentTool->Leave(*this);
    m_pCurrentTool = nullptr;
    if (m_pMeter)
        m_pMeter->Hide();
    UpdateObjectCounts();
    ShowToolOverlay(false);
}

// --- states for the flows ---------------------------------------------------------

void LandscapeEditor::SetMainState(ExternalState pfn)
{
    m_pfnExternalMain = pfn;
    m_pfnState = pfn ? &LandscapeEditor::StateExternalMain : &LandscapeEditor::StateIdle;
}

void LandscapeEditor::SetOverlayState(ExternalState pfn)
{
    m_pfnExternalOverlay = pfn;
    m_pfnOverlay = pfn ? &LandscapeEditor::StateExternalOverlay : nullptr;
}

void LandscapeEditor::ClearOverlayState()
{
    m_pfnExternalOverlay = nullptr;
    m_pfnOverlay = nullptr;
}

void LandscapeEditor::StateExternalMain()
{
    if (m_pfnExternalMain)
        m_pfnExternalMain(*this);
}

void LandscapeEditor::StateExternalOverlay()
{
    if (m_pfnExternalOverlay)
        m_pfnExternalOverlay(*this);
}

void LandscapeEditor::GoIdle()
{
    m_pfnExternalMain = nullptr;
    m_pfnState = &LandscapeEditor::StateIdle;
}

// Looks at the main slot alone; an overlay may still be running while this is true.
bool LandscapeEditor::IsIdle() const
{
    return m_pfnState == &LandscapeEditor::StateIdle;
}

bool LandscapeEditor::IsWaitingBehindSave() const
{
    return m_pfnState == &LandscapeEditor::StateQuitAfterSave || m_pfnState == &LandscapeEditor::StateLoadAfterSave;
}

// Gives up a quit or load that is waiting for a save, and leaves any other main state untouched.
void LandscapeEditor::DropWaitingBehindSave()
{
    if (IsWaitingBehindSave())
        GoIdle();
}

bool LandscapeEditor::HasObjectsOrWater() const
{
    return (m_pObjectTool && m_pObjectTool->AnyPlaced()) || (m_pWaterTool && m_pWaterTool->HasWater());
}

// --- input of the tool overlay ----------------------------------------------------------

bool LandscapeEditor::OnOverlayEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    LandscapeEditor* pEditor = GetInstance();
    return pEditor && pEvent && pEditor->HandleOverlayEvent(pItem, pEvent);
}

bool LandscapeEditor::HandleOverlayEvent(Gui::BaseItemImpl*, Gui::BaseEventImpl* pEvent)
{
    const int32_t nType = pEvent->GetType();
    if (nType == Gui::kGuiEvent_ButtonActivated)
    {
        const Gui::BaseItemImpl* pFrom = EventItem(pEvent);
        if (pFrom && pFrom->GetName() == Gui::Hash("Back"))
        {
            // The press that reached "Back" is no stroke.
            m_Input.bDraw = false;
            // Both flags are cleared before the return to the menus, so the click is not left
            // behind as a held button for the next tool.
            m_Input.bErase = false;
            ReturnToMenus();
            return true;
        }
        return false;
    }
    switch (nType)
    {
    case Gui::kGuiEvent_NavigateUp:
        // Navigation events have no matching release, so the handler just raises these flags and
        // does not lower them.
        m_Input.bNavigateUp = true;
        return true;
    case Gui::kGuiEvent_NavigateDown:
        m_Input.bNavigateDown = true;
        return true;
    case Gui::kGuiEvent_NavigateLeft:
        m_Input.bNavigateLeft = true;
        return true;
    case Gui::kGuiEvent_NavigateRight:
        m_Input.bNavigateRight = true;
        return true;
    default:
        break;
    }
    if (nType != Gui::kGuiEvent_InputPress && nType != Gui::kGuiEvent_InputEnd &&
        nType != Gui::kGuiEvent_InputChange)
        return false;
    const auto* pInput = static_cast<const Gui::InputEventImpl*>(pEvent);
    if (!pEvent->IsKindOf(Gui::InputEventImpl::g_TypeId))
        return false;
    const int32_t nChannel = pInput->GetChannel();
    const LandEditorChannels& channels = GetLandEditorChannels();
    // Both the press and the release of cancel are consumed, but the press alone acts; otherwise
    // one click would return to the menus twice.
    if (nChannel == channels.nCancel && nType != Gui::kGuiEvent_InputChange)
    {
        if (nType == Gui::kGuiEvent_InputPress)
            ReturnToMenus();
        return true;
    }
    if (nChannel == channels.nMouseZoomIn || nChannel == channels.nMouseZoomOut)
    {
        const int32_t nSign = nChannel == channels.nMouseZoomIn ? -1 : 1;
        if (nType == Gui::kGuiEvent_InputPress)
            m_Input.nZoomSteps = nSign;
        else if (nType == Gui::kGuiEvent_InputEnd)
            m_Input.nZoomSteps = 0;
        else
            m_Input.nZoomSteps = nSign * static_cast<int32_t>(pInput->GetValue());
        return true;
    }
    if (nType == Gui::kGuiEvent_InputChange)
        return false;
    // Finds the input flag that belongs to the channel. A channel without one gives null, and the
    // event is left for others to handle.
    bool* pFlag = channels.FlagFor(m_Input, nChannel);
    if (!pFlag)
        return false;
    *pFlag = nType == Gui::kGuiEvent_InputPress;
    return true;
}

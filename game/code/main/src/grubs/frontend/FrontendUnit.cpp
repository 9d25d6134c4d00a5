/*
 * Connects the front end to the rest of the program by filling tables of function pointers: the
 * game flow's, the screen stack's, the fades', the widgets', the toys' and the camera's. The small
 * functions in the first unnamed namespace are the targets; those that need a manager object look
 * it up at call time and do nothing or give a neutral answer without one, so the hooks can be set
 * before the managers exist. FeInstallFrontEnd sets the tables, and FeRemoveFrontEnd leaves the
 * front end first and then clears them. The unit's two modules run these pairs as their start and
 * stop functions.
 */
#include "grubs/frontend/FrontendUnit.h"

#include <algorithm>
#include <cstring>

#include "grubs/Gui/FeFrontEndHooks.h"
#include "grubs/Gui/FeListControl.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiUserImpl.h"
#include "grubs/PlayerData/LoadedSettings.h"
#include "grubs/World/BackgroundMan.h"
#include "grubs/World/BaseMesh.h"
#include "grubs/World/BaseParticleEffect.h"
#include "grubs/World/ExplosionMan.h"
#include "grubs/World/FadeMan.h"
#include "grubs/World/OglGameRenderEventHandler.h"
#include "grubs/World/SoundMan.h"
#include "grubs/World/SoundResourceMan.h"
#include "grubs/framework/GameFlowHooks.h"
#include "grubs/framework/TaskManHooks.h"
#include "grubs/Gui/FeStandardDialog.h"
#include "grubs/frontend/FeBackground.h"
#include "grubs/frontend/FeBaseScreen.h"
#include "grubs/frontend/FeContentsTable.h"
#include "grubs/frontend/FeFrontEnd.h"
#include "grubs/frontend/FeGameFlowLinks.h"
#include "grubs/frontend/FeGame.h"
#include "grubs/frontend/FeScreenFactory.h"
#include "grubs/frontend/FeScreenStack.h"
#include "grubs/frontend/FeScriptHooks.h"
#include "grubs/frontend/FeTransitions.h"
#include "grubs/frontend/ScreenAchievementsHandler.h"
#include "grubs/frontend/ScreenAudioSettingsHandler.h"
#include "grubs/frontend/LeaderboardGameModeHandler.h"
#include "grubs/frontend/ScreenControlsHandler.h"
#include "grubs/frontend/ScreenLeaderboardsHandler.h"
#include "grubs/frontend/ScreenCreditsHandler.h"
#include "grubs/frontend/ScreenHowToPlayHandler.h"
#include "grubs/frontend/ScreenHelpAndOptionsHandler.h"
#include "grubs/frontend/ScreenMainHandler.h"
#include "grubs/frontend/ScreenMouseHandler.h"
#include "grubs/frontend/ScreenReplaysHandler.h"
#include "grubs/frontend/ScreenQuillbarrow.h"
#include "grubs/frontend/ScreenTitleHandler.h"
#include "grubs/frontend/ScreenVideoSettingsHandler.h"
#include "grubs/frontend/ToyCamera.h"
#include "grubs/frontend/ToyMan.h"
#include "xbase/Win32Timer.h"
#include "grubs/frontend/ToyPositioned.h"
#include "xrm/XMeshInstance.h"

namespace
{
constexpr GUID c_FrontendUnitGuid = {0x9B41D2E7, 0x5C08, 0x4A3F, {0xB6, 0x1D, 0x72, 0xE9, 0x04, 0xA8, 0x5F, 0x3C}};

// A gamer's loaded volumes reach the sound manager.
void SetLoadedVolumes(float fMusic, float fEffects, float fNarration, float fMaster)
{
    // Volumes that arrive while there is no sound manager are dropped here, not kept for later.
    if (SoundResourceMan* pSound = SoundResourceMan::GetInstance())
        pSound->SetVolumes(fMusic, fEffects, fNarration, fMaster);
}

// The platform bridge asks its dialogs, text entry, game state and screens
// of the game through this object.
int32_t GameStart()
{
    FeInstallGame();
    LoadedSettings::SetVolumeSink(&SetLoadedVolumes);
    LoadedSettings::SetGuiUserSink(&ToyMan::OnGamerLoaded);
    return 0;
}

// Undoes GameStart in reverse: the sinks go first, so loaded settings no longer call into the game
// when it is removed.
int32_t GameStop()
{
    LoadedSettings::SetVolumeSink(nullptr);
    LoadedSettings::SetGuiUserSink(nullptr);
    FeRemoveGame();
    return 0;
}

// --- What the stack asks of the screens and the scenery -------------------

const FeBaseScreen* Form(const Gui::BaseItemImpl* pItem)
{
    // The kind test is what makes the static_cast valid. Null and items of other kinds give null,
    // which the functions below take as "not a screen".
    return pItem && pItem->IsKindOf(FeBaseScreen::g_TypeId) ? static_cast<const FeBaseScreen*>(pItem) : nullptr;
}

bool IsDialog(const Gui::BaseItemImpl* pItem)
{
    const FeBaseScreen* pForm = Form(pItem);
    // An item that is not a screen form counts as no dialog.
    return pForm && pForm->m_Overlay;
}

bool HasBackground(const Gui::BaseItemImpl* pItem)
{
    const FeBaseScreen* pForm = Form(pItem);
    // A form has scenery of its own only if it names contents; an empty name means it has none.
    return pForm && !pForm->m_Contents.IsEmpty();
}

// A form holds two angles, and the third is fixed at zero. pForm must not be null; both callers
// test it first.
void Rotation(const FeBaseScreen* pForm, float afRotation[3])
{
    afRotation[0] = pForm->m_Angles[0];
    afRotation[1] = pForm->m_Angles[1];
    afRotation[2] = 0.0f;
}

void ApplyBackground(const Gui::BaseItemImpl* pItem, uint32_t uUser)
{
    // An item that is no screen form leaves the current scenery as it is.
    if (const FeBaseScreen* pForm = Form(pItem))
    {
        float afRotation[3];
        Rotation(pForm, afRotation);
        FeSetBackground(pForm->m_Contents, uUser, afRotation, pForm->m_Origin);
    }
}

// A screen change that keeps the region moves the scene to the new
// screen's placement, and the grubs standing in it react to the menu.
void MoveBackground(const Gui::BaseItemImpl* pItem, float fMs)
{
    if (const FeBaseScreen* pForm = Form(pItem))
    {
        float afRotation[3];
        Rotation(pForm, afRotation);
        FeBackgroundMoveCamera(pForm->m_Origin, afRotation, fMs);
    }
    // Outside the test above on purpose of the flow: the toys react to the change even when the
    // item is no screen form and the camera stays put.
    if (ToyMan* pToys = ToyMan::GetInstance())
        pToys->ReactToMenu();
}

// Covering fades the scenery out and uncovering fades it in, both over fMs.
void FadeBackground(bool bCover, float fMs)
{
    if (bCover)
        FeBackgroundFadeOut(fMs);
    else
        FeBackgroundFadeIn(fMs);
}

void FadeColour(const float afEnd[4], const float afStart[4], uint32_t uMs, const char* pszLayer)
{
    // Without a fade manager no fade starts, and IsFading below then answers false, so a
    // transition waiting for this fade is not held up.
    if (FadeMan* pFade = FadeMan::GetInstance())
        pFade->FadeColour(afEnd, afStart, uMs, pszLayer);
}

// The dialogs' narration: its event group loaded as speech while a dialog
// speaks, through the sound resources when there are any.
void LoadNarrationGroup(const char* pszGroup)
{
    if (SoundResourceMan* pSound = SoundResourceMan::GetInstance())
        pSound->LoadGroup(pszGroup, SoundResourceMan::kMode_Speech);
}

void UnloadNarrationGroup(const char* pszGroup)
{
    if (SoundResourceMan* pSound = SoundResourceMan::GetInstance())
        pSound->UnloadGroup(pszGroup);
}

void StopNarration(const char* pszEvent)
{
    // A static call, so unlike the two functions above it needs no sound resource object to be
    // looked up.
    SoundResourceMan::StopEvent(pszEvent);
}

bool IsFading()
{
    const FadeMan* pFade = FadeMan::GetInstance();
    // No manager counts as not fading; otherwise anything but idle counts as fading.
    return pFade && !pFade->IsIdle();
}

uint32_t FadeUpdates()
{
    const FadeMan* pFade = FadeMan::GetInstance();
    // Stays at 0 while there is no fade manager, so the count does not advance.
    return pFade ? pFade->GetUpdateCount() : 0u;
}

// --- What the widgets ask of the front end ---------------------------------

void GotoScreen(Gui::Hash screen, float fSeconds, uint32_t uUser)
{
    FeGotoScreen(screen, fSeconds, uUser);
}

void PushPopup(const Gui::ListItem& parent, Gui::Hash name)
{
    FeAddScreen(parent, name);
}

uint32_t StackDepth()
{
    // The widgets count screens in unsigned numbers and the stack in signed ones, hence the casts
    // here and in StackScreen.
    return static_cast<uint32_t>(FeGetStackDepth());
}

Gui::BaseItemImpl* StackScreen(uint32_t uIndex)
{
    return FeGetScreenItem(static_cast<int32_t>(uIndex));
}

// False means the item is not a screen form and nothing was placed. The matrix is handed on
// untested, null included.
bool PlaceScreen(Gui::BaseItemImpl* pScreen, const XMatrix43f* pMatrix)
{
    FeBaseScreen* pForm = FeAsScreenForm(pScreen);
    if (!pForm)
        return false;
    pForm->SetExtraTransform(pMatrix);
    return true;
}

// --- The game flow's front-end entries -------------------------------------

void HideScreens()
{
    // The main item is asked for only once the Gui is up; before that, hiding is a no-op, and so
    // is showing below.
    if (Gui::IsInitialised())
        FeHideScreens(Gui::GetMainItem().Get());
}

void ShowScreens()
{
    if (Gui::IsInitialised())
        FeRestoreScreens(Gui::GetMainItem().Get());
}

// The step's argument is ignored: one call is one FeUpdate, whatever the value.
void FrontEndStep(uint32_t)
{
    FeUpdate();
}

// --- The scene's toys -----------------------------------------------------

void CreateFrontEndToys()
{
    ToyMan::CreateFrontEnd();
}

void SetToyLayer(const char* pszLayer)
{
    if (ToyMan* pToys = ToyMan::GetInstance())
        pToys->SetLayer(pszLayer);
}

// A match's background: its theme's toys, by the theme's id.
void LoadThemeToys(const char* pszThemeId)
{
    ToyMan::CreateInGame(pszThemeId);
}

void RefreshToys(const char* pszId)
{
    if (ToyMan* pToys = ToyMan::GetInstance())
        pToys->RefreshToysById(pszId);
}

void HideForegroundToys()
{
    if (ToyMan* pToys = ToyMan::GetInstance())
        pToys->HideForegroundToys();
}

// The uniform's dance screen names the dance the toy grubs show.
void SetToyVariable(const char* pszName, const char* pszValue)
{
    if (ToyMan* pToys = ToyMan::GetInstance())
        pToys->SetVariable(pszName, pszValue);
}

bool SetCursorTarget(const float afPosition[3])
{
    ToyMan* pToys = ToyMan::GetInstance();
    // False when there are no toys or when they do not take the position.
    return pToys && pToys->SetHighlightPosition(afPosition[0], afPosition[1], afPosition[2]);
}

// The front end's scene mesh holding the node: the region's contents mesh,
// then its background; the first there is for an empty node.
FeSceneMesh* FrontEndSceneMesh(const char* pszNode)
{
    // The order decides which mesh wins: a node present in both is found in the contents mesh, and
    // the background serves only when the contents mesh is absent, has no view or lacks the node.
    for (FeSceneMesh* pMesh : {FeGetContentsMesh(), FeGetBackgroundMesh()})
    {
        XMatrix43f matrix;
        // The matrix is only a place for GetLocator to write; the result that counts is whether
        // the node was found. A null or empty node skips that search, so the first mesh with a
        // view is returned.
        if (pMesh && pMesh->GetView() && (!pszNode || !*pszNode || pMesh->GetLocator(pszNode, &matrix)))
            return pMesh;
    }
    return nullptr;
}

bool IsForeground(const char* pszScene)
{
    // The match is exact and case-sensitive; null and other names mean the main scene.
    return pszScene && std::strcmp(pszScene, "FOREGROUND") == 0;
}

// The mesh toys hang on: a match's background (its second mesh for the
// foreground), or the front end's scene. The title screen shows no intro
// scene of its own, so "INTRO" finds none.
MeshView* GetSceneView(bool bInGame, const char* pszScene, const char* pszNode)
{
    // In a match the node is not looked at: the scene name alone picks the mesh, and "INTRO" gets
    // the main one because it is not the foreground.
    if (bInGame)
    {
        const BackgroundMan* pBackground = BackgroundMan::GetInstance();
        return pBackground ? pBackground->GetSceneView(IsForeground(pszScene)) : nullptr;
    }
    if (pszScene && std::strcmp(pszScene, "INTRO") == 0)
        return nullptr;
    // Here the node picks the mesh and the scene name no longer matters: "FOREGROUND" finds the
    // same mesh as any other name but "INTRO".
    FeSceneMesh* pMesh = FrontEndSceneMesh(pszNode);
    return pMesh ? pMesh->GetView() : nullptr;
}

// A scene clip's handle: a match's background plays its clips on its own
// channels (the handle is the clip's index), the front end's scene through
// the engine's clip player.
XMeshInstance* FrontEndSceneInstance(const char* pszScene)
{
    // The empty node selects the first scene mesh with a view, so clips are looked for on the
    // contents mesh when there is one and on the background mesh otherwise. Playing, stopping and
    // polling all come through here, so they agree on the instance as long as the scene meshes
    // stay the same.
    MeshView* pView = GetSceneView(false, pszScene, "");
    return pView ? pView->GetEngineInstance() : nullptr;
}

// Starts a clip and returns the handle for StopSceneClip and IsSceneClipDone, or -1 if nothing was
// started. Those two accept -1, so a caller may store the result without testing it.
int32_t PlaySceneClip(bool bInGame, const char* pszScene, const char* pszClip, bool bLoop)
{
    if (bInGame)
    {
        BackgroundMan* pBackground = BackgroundMan::GetInstance();
        if (!pBackground || !pBackground->GetSceneView(IsForeground(pszScene)))
            return -1;
        const int32_t nClip = pBackground->FindAnim(pszClip, IsForeground(pszScene));
        // An unknown clip is not played, and its -1 goes back to the caller as the failure value.
        if (nClip != -1)
            pBackground->PlayAnim(pszClip, bLoop, IsForeground(pszScene));
        return nClip;
    }
    XMeshInstance* pInstance = FrontEndSceneInstance(pszScene);
    uint32_t uClip = 0;
    int32_t nHandle = -1;
    // The order of the tests matters: uClip is valid only after FindAnim has succeeded, and
    // nHandle only after PlayAnim has.
    if (!pInstance || XFAILED(pInstance->FindAnim(pszClip, &uClip)) ||
        XFAILED(pInstance->PlayAnim(uClip, bLoop, 1.0f, 0.0f, 0.0f, &nHandle)))
        return -1;
    return nHandle;
}

void StopSceneClip(bool bInGame, const char* pszScene, int32_t nHandle)
{
    // A clip that never started has nothing to stop, so -1 does not reach either player.
    if (nHandle == -1)
        return;
    if (bInGame)
    {
        BackgroundMan* pBackground = BackgroundMan::GetInstance();
        // The scene may have gone since the clip was started; the view is tested again before its
        // channel is used.
        if (pBackground && pBackground->GetSceneView(IsForeground(pszScene)))
            pBackground->StopAnim(nHandle, IsForeground(pszScene));
        return;
    }
    if (XMeshInstance* pInstance = FrontEndSceneInstance(pszScene))
        pInstance->StopAnims(nHandle);
}

// Answers true whenever there is nothing left to wait for: a handle of -1, no background manager,
// no such scene or no instance. A toy polling for the end of its clip is therefore not stuck when
// the scene goes away under it.
bool IsSceneClipDone(bool bInGame, const char* pszScene, int32_t nHandle)
{
    if (nHandle == -1)
        return true;
    if (bInGame)
    {
        BackgroundMan* pBackground = BackgroundMan::GetInstance();
        return !pBackground || !pBackground->GetSceneView(IsForeground(pszScene)) ||
               !pBackground->IsAnimPlaying(nHandle, IsForeground(pszScene));
    }
    XMeshInstance* pInstance = FrontEndSceneInstance(pszScene);
    return !pInstance || pInstance->IsAnimFinished(nHandle);
}

// The scene's locator nodes: a match's background meshes, or the front
// end's scene meshes.
bool FindSceneLocator(bool bInGame, const char* pszNode, XVector3f* pPosition)
{
    XMatrix43f matrix;
    if (bInGame)
    {
        const BackgroundMan* pBackground = BackgroundMan::GetInstance();
        // False asks for the main mesh and true for the foreground, so the main mesh wins when
        // both hold the node.
        for (bool bSecond : {false, true})
        {
            MeshView* pView = pBackground ? pBackground->GetSceneView(bSecond) : nullptr;
            // The position is the translation row of the node's matrix, m41 to m43; its rotation
            // and scale are not passed on.
            if (pView && pView->GetLocatorTransform(pszNode, &matrix))
            {
                *pPosition = {matrix.m41, matrix.m42, matrix.m43};
                return true;
            }
        }
        return false;
    }
    // The background mesh is asked first, so its node is the one used if both meshes hold the
    // name.
    for (FeSceneMesh* pMesh : {FeGetBackgroundMesh(), FeGetContentsMesh()})
        if (pMesh && pMesh->GetLocator(pszNode, &matrix))
        {
            *pPosition = {matrix.m41, matrix.m42, matrix.m43};
            return true;
        }
    // On failure *pPosition is left as the caller had it, so the result must be tested before it
    // is read.
    return false;
}

// Effects hang at a scene's node: a match's background takes them through
// its manager (its second scene is the foreground); the front end's scene
// mesh holding the node takes them on its own instance.
bool AttachSceneEffect(bool bInGame, const char* pszScene, const char* pszNode, BaseParticleEffect* pEffect, bool)
{
    if (bInGame)
    {
        BackgroundMan* pBackground = BackgroundMan::GetInstance();
        // The scene is tested before the effect is handed over: a match without a foreground mesh
        // refuses a foreground effect.
        return pBackground && pBackground->GetSceneView(IsForeground(pszScene)) &&
               XSUCCEEDED(pBackground->AttachEffect(pszNode, pEffect, IsForeground(pszScene)));
    }
    // The node is passed along so that the effect lands on the mesh that really holds it, not
    // simply on the first one.
    MeshView* pView = GetSceneView(false, pszScene, pszNode);
    if (!pView || !pEffect)
        return false;
    pEffect->AttachToMeshInstance(pView, pszNode, 1.5707964f);
    return true;
}

bool GetFirstPointer(float* pfX, float* pfY)
{
    if (!Gui::IsInitialised())
        return false;
    // Reads the pointer of user 0. Before the Gui is up the function returns false and leaves both
    // outputs unwritten.
    const Gui::Vector2 pointer = Gui::GetUserPointer(0);
    *pfX = pointer.x;
    *pfY = pointer.y;
    return true;
}

// The camera toy shakes the background camera, or the title's offset.
bool CameraPosition(float afPosition[3])
{
    const FeBackgroundState& state = FeGetBackgroundState();
    // The camera's present position, which changes during a move; CameraTarget below gives the
    // home position instead.
    std::copy(state.afPosition, state.afPosition + 3, afPosition);
    return true;
}

bool CameraTarget(float afPosition[3])
{
    const FeBackgroundState& state = FeGetBackgroundState();
    std::copy(state.afHomePosition, state.afHomePosition + 3, afPosition);
    return true;
}

void MoveCamera(const float afPosition[3], float fBlend)
{
    // The home rotation is passed unchanged, so a move asked for by the camera toy alters the
    // position and keeps the scene's orientation.
    FeBackgroundMoveCamera(afPosition, FeGetBackgroundState().afHomeRotation, fBlend);
}

bool HasTitle()
{
    // The title counts as present exactly as long as its handler object exists.
    return ScreenTitleHandler::GetInstance() != nullptr;
}

void SetTitleOffset(const float afOffset[3])
{
    if (ScreenTitleHandler* pTitle = ScreenTitleHandler::GetInstance())
        pTitle->SetCameraOffset(afOffset);
}

// Sets or clears the links between the toys and the scenery, explosions, cursor and camera. One
// function does both, so a hook added here gets its installed and its cleared value side by side.
void InstallToys(bool bInstall)
{
    BackgroundHooks& rBackground = BackgroundMan::GetHooks();
    // A freshly made table supplies the values to go back to. They are copied one by one, so
    // background hooks not named here keep what they have.
    const BackgroundHooks backgroundDefaults;
    rBackground.LoadToys = bInstall ? &LoadThemeToys : backgroundDefaults.LoadToys;
    rBackground.ShutdownToys = bInstall ? &ToyMan::Destroy : backgroundDefaults.ShutdownToys;
    rBackground.RefreshToys = bInstall ? &RefreshToys : backgroundDefaults.RefreshToys;
    rBackground.HideForegroundToys = bInstall ? &HideForegroundToys : backgroundDefaults.HideForegroundToys;
    rBackground.SetToyVariable = bInstall ? &SetToyVariable : backgroundDefaults.SetToyVariable;
    ExplosionMan::GetHooks().RefreshToys = bInstall ? &RefreshToys : ExplosionManHooks().RefreshToys;

    // The table is read, changed in one field and written back because FeInstallFrontEnd keeps its
    // own entries in it; writing a new table would wipe them.
    FeFrontEndHooks hooks = FeGetFrontEndHooks();
    hooks.pfnSetCursorTarget = bInstall ? &SetCursorTarget : nullptr;
    FeSetFrontEndHooks(hooks);

    // Left at its defaults when removing, so passing it to ToySetLinks clears the toys' links. The
    // camera links below work the same way.
    ToyLinks links;
    if (bInstall)
    {
        links.pfnFindLocator = &FindSceneLocator;
        links.pfnGetPointer = &GetFirstPointer;
        links.pfnAttachEffect = &AttachSceneEffect;
        links.pfnHasTitle = &HasTitle;
        links.pfnGetSceneView = &GetSceneView;
        links.pfnPlaySceneClip = &PlaySceneClip;
        links.pfnStopSceneClip = &StopSceneClip;
        links.pfnIsSceneClipDone = &IsSceneClipDone;
    }
    ToySetLinks(links);
    ToyCameraLinks camera;
    if (bInstall)
    {
        camera.pfnGetPosition = &CameraPosition;
        camera.pfnGetTarget = &CameraTarget;
        camera.pfnMoveTo = &MoveCamera;
        // A screen change flies the camera: a shake waits for it to end.
        camera.pfnHasOverride = &FeIsTransitioning;
        camera.pfnHasTitle = &HasTitle;
        camera.pfnSetTitleOffset = &SetTitleOffset;
    }
    ToySetCameraLinks(camera);
}

// The item classes and the screen table, then the screens whose handler
// classes are built take their creators.
void RegisterItemsAndScreens()
{
    // The classes and the table come first, since FeInstallScreenHandlers attaches creators to
    // screens by name.
    FeRegisterItemClasses();
    FeInstallScreenHandlers();
}

} // namespace

// Gives a screen, found by the hash of its name, the function that creates its handler. The
// spelling must match the screen's name exactly, as a different string hashes differently. It runs
// when the game flow registers its items, through RegisterItemsAndScreens.
void FeInstallScreenHandlers()
{
    FeSetScreenCreator(Gui::Hash("ScreenTitle"), &ScreenTitleHandler::Create);
    FeSetScreenCreator(Gui::Hash("ScreenMain"), &ScreenMainHandler::Create);
    FeSetScreenCreator(Gui::Hash("ScreenHelpAndOptions"), &ScreenHelpAndOptionsHandler::Create);
    FeSetScreenCreator(Gui::Hash("ScreenCredits"), &ScreenCreditsHandler::Create);
    FeSetScreenCreator(Gui::Hash("ScreenVideoSettings"), &ScreenVideoSettingsHandler::Create);
    FeSetScreenCreator(Gui::Hash("ScreenAudioSettings"), &ScreenAudioSettingsHandler::Create);
    FeSetScreenCreator(Gui::Hash("ScreenMouse"), &ScreenMouseHandler::Create);
    FeSetScreenCreator(Gui::Hash("ScreenPCControls"), &ScreenPCControlsHandler::Create);
    FeSetScreenCreator(Gui::Hash("ScreenControls"), &ScreenControlsHandler::Create);
    // The leaderboards: the mode choice (from the menus and from a match)
    // and the boards.
    FeSetScreenCreator(Gui::Hash("LeaderboardGameMode"), &LeaderboardGameModeHandler::Create);
    FeSetScreenCreator(Gui::Hash("LeaderboardGameModeInGame"), &LeaderboardGameModeHandler::Create);
    FeSetScreenCreator(Gui::Hash("ScreenLeaderboardsALT"), &ScreenLeaderboardsHandler::Create);
    // Shares its handler class with "ScreenControls" above: two screens, one creator.
    FeSetScreenCreator(Gui::Hash("ScreenControlsGamePad"), &ScreenControlsHandler::Create);
    FeSetScreenCreator(Gui::Hash("ScreenLandscapeEditor"), &ScreenLandscapeEditorHandler::Create);
    FeSetScreenCreator(Gui::Hash("ScreenQuillbarrowOptions"), &ScreenQuillbarrowHandler::Create);
    FeSetScreenCreator(Gui::Hash("ScreenReplays"), &ScreenReplaysHandler::Create);
    FeSetScreenCreator(Gui::Hash("ScreenAchievements"), &ScreenAchievementsHandler::Create);
    FeSetScreenCreator(Gui::Hash("ScreenHowToPlay"), &ScreenHowToPlayHandler::Create);
    FeSetScreenCreator(Gui::Hash("ScreenHowToPlayTemplate"), &ScreenHowToPlayTemplateHandler::Create);
    // Run after the list above, so the creators set here are already in place when the installers
    // start.
    FeRunScreenInstallers();
}

// Hands over function addresses and does not enter the front end itself: that happens when the
// game flow calls pfnEnter. The link tables are local variables passed to setters, and
// FeRemoveFrontEnd must clear whatever is set here.
void FeInstallFrontEnd()
{
    GameFlowFrontEnd flow;
    flow.pfnSetUpNavigation = &FeInitNavigationChannels;
    flow.pfnSetUpCamera = &FeCamera::Setup;
    flow.pfnRegisterItems = &RegisterItemsAndScreens;
    flow.pfnEnter = &FeEnter;
    flow.pfnLeave = &FeLeave;
    flow.pfnHideItems = &HideScreens;
    flow.pfnShowItems = &ShowScreens;
    flow.pfnIsTransitioning = &FeIsTransitioning;
    flow.pfnResetScreens = &FeResetScreens;
    flow.pfnCreateToys = &CreateFrontEndToys;
    flow.pfnSetToyState = &SetToyLayer;
    SetGameFlowFrontEnd(flow);
    TaskManHooks::SetFrontEndStep(&FrontEndStep);

    // The stack's view of screens and scenery: it works on plain items, and the functions above
    // turn them into screen forms where needed.
    FeStackLinks links;
    links.pfnCreateHandler = &FeCreateScreenHandler;
    links.pfnIsDialog = &IsDialog;
    links.pfnHasBackground = &HasBackground;
    links.pfnApplyBackground = &ApplyBackground;
    links.pfnMoveBackground = &MoveBackground;
    links.pfnFadeBackground = &FadeBackground;
    links.pfnTrackBackground = &FeBackgroundTrackCamera;
    links.pfnIsBackgroundUpdating = &FeIsBackgroundUpdating;
    links.pfnReleaseBackground = &FeReleaseBackgroundObjects;
    links.pfnRebuildBackground = &FeRebuildBackgroundObjects;
    links.pfnGetTransitionKind = &FeGetTransitionKind;
    FeSetStackLinks(links);
    // Filled by position in the order of FeFadeLinks: start, is fading, clock, update count. The
    // last two have the same type, so swapping them would compile and make the waits measure the
    // wrong thing.
    FeSetFadeLinks({&FadeColour, &IsFading, &QorGetMilliseconds, &FadeUpdates});

    // Read first and then changed, so that entries set elsewhere, such as the cursor target,
    // survive.
    FeFrontEndHooks hooks = FeGetFrontEndHooks();
    hooks.pfnGotoScreen = &GotoScreen;
    hooks.pfnPushPopupScreen = &PushPopup;
    hooks.pfnPopPopupScreen = &FeRemoveTopScreen;
    hooks.pfnGetScreenDepth = &StackDepth;
    hooks.pfnGetScreen = &StackScreen;
    hooks.pfnPlaceScreen = &PlaceScreen;
    FeSetFrontEndHooks(hooks);
    FeSetSoundHook(&SoundMan::PlaySound);
    // The order is load, unload, stop. All three functions have the same signature, so the
    // compiler cannot catch a swap.
    FeSetNarrationHooks({&LoadNarrationGroup, &UnloadNarrationGroup, &StopNarration});
    // The same camera set-up the game flow uses, here for when the renderer needs the camera
    // fitted again.
    OglGameRenderEventHandler::GetHooks().FitFrontEndCamera = &FeCamera::Setup;
    // Changes the front-end hook table too, but reads it afresh, so the entries written just above
    // are kept.
    InstallToys(true);
    FeInstallScriptHooks(true);
}

// Takes down what FeInstallFrontEnd set up. The front end is left first, while the stack, fade,
// sound and toy links are still in place for the work of leaving.
void FeRemoveFrontEnd()
{
    FeLeave();
    FeInstallScriptHooks(false);
    // The toys go before their links are cleared, so a toy being destroyed can still reach the
    // scene through them.
    ToyMan::Destroy();
    InstallToys(false);
    OglGameRenderEventHandler::GetHooks().FitFrontEndCamera = nullptr;
    FeSetSoundHook(nullptr);
    // A default-made table clears all the narration hooks at once; the fade, stack and game flow
    // links below are cleared the same way.
    FeSetNarrationHooks(FeNarrationHooks());
    // Read again after InstallToys(false) has changed the table; only the six entries
    // FeInstallFrontEnd set are cleared, one by one.
    FeFrontEndHooks hooks = FeGetFrontEndHooks();
    hooks.pfnGotoScreen = nullptr;
    hooks.pfnPushPopupScreen = nullptr;
    hooks.pfnPopPopupScreen = nullptr;
    hooks.pfnGetScreenDepth = nullptr;
    hooks.pfnGetScreen = nullptr;
    hooks.pfnPlaceScreen = nullptr;
    FeSetFrontEndHooks(hooks);
    FeSetFadeLinks(FeFadeLinks());
    FeSetStackLinks(FeStackLinks());
    // The frame step is taken away near the end, after the front end has been left and its links
    // are gone.
    TaskManHooks::SetFrontEndStep(nullptr);
    SetGameFlowFrontEnd(GameFlowFrontEnd());
}

namespace
{
int32_t FrontEndStart()
{
    FeInstallFrontEnd();
    // The game flow's links go in after the front end's hooks and come out before them in
    // FrontEndStop.
    FeInstallGameFlowLinks(true);
    return 0;
}

int32_t FrontEndStop()
{
    FeInstallGameFlowLinks(false);
    FeRemoveFrontEnd();
    return 0;
}
} // namespace

QOR_DEFINE_UNIT(Frontend, c_FrontendUnitGuid)

namespace Frontend
{
QOR_IMPLEMENT_UNIT_LOG_GETTERS(&g_FrontendUnit)
}

// The first module makes the game known to the platform bridge and the second connects the front
// end; each pairs a start function with the stop function that undoes it.
QOR_UNIT_MODULE(Frontend, "FeGame", 0, &GameStart, &GameStop)
QOR_UNIT_MODULE(Frontend, "FeFrontEnd", 0, &FrontEndStart, &FrontEndStop)

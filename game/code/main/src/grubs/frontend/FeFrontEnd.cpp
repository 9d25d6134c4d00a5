/*
 * Switches the menu front end on and off as a whole and drives it in fixed steps. FeEnter loads
 * sounds and scenery, clears the screen stack's transition state, sets the base screen and then
 * raises g_bActive; FeLeave and FeUpdate do nothing while that flag is down. The audio links and
 * the step hooks are tables of function pointers that start with working defaults and can be
 * swapped from outside. A null audio link falls back to the engine's function, while a null hook
 * leaves its slot idle.
 */
#include "grubs/frontend/FeFrontEnd.h"


#include "grubs/Gui/FeListControl.h"
#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/World/SoundResourceMan.h"
#include "grubs/frontend/FeBackground.h"
#include "grubs/frontend/FeContentsTable.h"
#include "grubs/frontend/FeForeground.h"
#include "grubs/frontend/FeGame.h"
#include "grubs/frontend/FeScreenFactory.h"
#include "grubs/frontend/FeScreenStack.h"
#include "grubs/frontend/FeStackState.h"
#include "grubs/frontend/FeStillView.h"
#include "grubs/frontend/FeTransitions.h"
#include "grubs/frontend/FeValueMaps.h"
#include "sound/IXAudioManager.h"

namespace
{
// The hooks are told this much time per FeUpdate, whatever the clock says: ten updates add up to
// 330 ms.
constexpr float kStepMs = 33.0f;
const char* const c_apszGroups[] = {"Fendle/Frontend", "Fendle/Narrator/MenuText"};

// Indexed by FeSound, so the order must follow the enum. An entry left out would still compile and
// leave a null at the end, which FePlayFrontEndSound skips.
const char* const c_apszSounds[kFeSound_Count] = {
    "Fendle/Frontend/FE_ScreenIn", "Fendle/Frontend/FE_ScreenOut",       "Fendle/Frontend/FE_MenuIn",
    "Fendle/Frontend/FE_MenuOut",  "Fendle/Frontend/FE_Select",          "Fendle/Frontend/FE_Back",
    "Fendle/Frontend/FE_Shift",    "Fendle/Frontend/FE_HighlightShift",  "Fendle/Frontend/FE_Reject",
    "Fendle/HUD/WP_Open",          "Fendle/HUD/WP_Close",                "Fendle/HUD/WP_Shift",
    "Fendle/Frontend/FE_Back"};

IXAudioManager* AudioManager()
{
    SoundResourceMan* pRes = SoundResourceMan::GetInstance();
    return pRes ? pRes->GetAudioManager() : nullptr;
}

bool EngineLoadGroup(const char* pszGroup)
{
    IXAudioManager* pAudio = AudioManager();
    if (!pAudio)
        return false;
    pAudio->LoadGroup(pszGroup);
    return true;
}

bool EngineUnloadGroup(const char* pszGroup)
{
    IXAudioManager* pAudio = AudioManager();
    if (!pAudio)
        return false;
    pAudio->UnloadGroup(pszGroup);
    return true;
}

FeAudioGroupLinks g_Audio{&EngineLoadGroup, &EngineUnloadGroup};
bool g_bActive = false;

void UpdateSlide(float fMs);
void UpdateDarkening(float fMs);
// The constant copy FeResetStepHooks restores from; keep it in the same order as g_apfnHooks.
const FeStepHook c_apfnOwnHooks[kFeStepHooks] = {&FeUpdateTransition, &UpdateSlide, &UpdateDarkening,
                                                 &FeRunForegroundUpdate, &FeRunBackgroundUpdate};
FeStepHook g_apfnHooks[kFeStepHooks] = {&FeUpdateTransition, &UpdateSlide, &UpdateDarkening, &FeRunForegroundUpdate,
                                        &FeRunBackgroundUpdate};

void UpdateSlide(float fMs)
{
    FeUpdateSlide(fMs);
}

void UpdateDarkening(float fMs)
{
    FeUpdateDarkening(fMs);
}
} // namespace

const char* FeGetSoundName(uint32_t uSound)
{
    return uSound < kFeSound_Count ? c_apszSounds[uSound] : nullptr;
}

void FePlayFrontEndSound(uint32_t uSound)
{
    if (const char* pszSound = FeGetSoundName(uSound))
        FePlaySound(pszSound);
}

void FePlayTransitionSound(uint32_t uEntry)
{
    // Entries 0 to 3 are used directly as FeSound values, so the four screen and menu sounds must
    // stay first in the enum.
    if (uEntry < 4)
        FePlayFrontEndSound(uEntry);
}

void FeSetAudioGroupLinks(const FeAudioGroupLinks& links)
{
    g_Audio.pfnLoadGroup = links.pfnLoadGroup ? links.pfnLoadGroup : &EngineLoadGroup;
    g_Audio.pfnUnloadGroup = links.pfnUnloadGroup ? links.pfnUnloadGroup : &EngineUnloadGroup;
}

void FeEnter()
{
    // A false means there is no audio manager, so the remaining group is not tried either.
    for (const char* pszGroup : c_apszGroups)
        if (!g_Audio.pfnLoadGroup(pszGroup))
            break;
    FeForegroundInit("Cavern_VignetteMiddle");
    FeBackgroundEnter();
    // The stack's transition state from new.
    FeResetAnimations();
    FeStackState& s = FeStack();
    s.pfnUpdate = nullptr;
    s.inScreen = nullptr;
    s.outScreen = nullptr;
    s.inDialog = nullptr;
    s.outDialog = nullptr;
    s.fTime = 0.0f;
    s.nUser = -1;
    FeResetViewState();
    FeBuildContentsTable();
    FeCreateButtonValueMappings();
    // Without the GUI there is no main item to hang the title screen on; the front end still
    // becomes active, with no base screen set here.
    if (Gui::IsInitialised())
        FeSetBaseScreen(Gui::Object(Gui::GetMainItem().Get()), Gui::Hash("ScreenTitle"));
    g_bActive = true;
}

void FeLeave()
{
    // A second call, or one without FeEnter, stops here, so nothing is unloaded twice.
    if (!g_bActive)
        return;
    FeNoteViewLeft();
    g_bActive = false;
    FeDeleteButtonValueMappings();
    FeForegroundShutdown();
    FeBackgroundLeave();
    FeClearContentsTable();
    for (const char* pszGroup : c_apszGroups)
        if (!g_Audio.pfnUnloadGroup(pszGroup))
            break;
    FeUnregisterItemClasses();
    FeClearScreens();
    // A platform notice shown in the front end made the dialog's pop-up
    // mesh; it goes with the front end's resources.
    FeReleaseGameDialogMesh();
}

void FeUpdate()
{
    if (!g_bActive)
        return;
    // Each slot is read when the loop reaches it, so a hook that replaces a later slot takes
    // effect within the same step.
    for (FeStepHook pfnHook : g_apfnHooks)
        if (pfnHook)
            pfnHook(kStepMs);
    // Runs after the hooks, so it sees the state this step has left behind.
    FeNoteViewState();
}

bool FeIsActive()
{
    return g_bActive;
}

void FeSetStepHook(uint32_t uIndex, FeStepHook pfnHook)
{
    if (uIndex < kFeStepHooks)
        g_apfnHooks[uIndex] = pfnHook;
}

FeStepHook FeGetStepHook(uint32_t uIndex)
{
    return uIndex < kFeStepHooks ? g_apfnHooks[uIndex] : nullptr;
}

void FeResetStepHooks()
{
    for (uint32_t i = 0; i < kFeStepHooks; ++i)
        g_apfnHooks[i] = c_apfnOwnHooks[i];
}

bool FeIsItemUsable(Gui::BaseItem item)
{
    constexpr uint32_t kUsable = Gui::kBaseFlag_Visible | Gui::kBaseFlag_Active | Gui::kBaseFlag_Focusable;
    return item.IsValid() && item->AreAllFlags(kUsable);
}

// The front end's entry and exit: FeEnter brings up what the menu screens
// need (audio groups, the scenery in front of and behind the screens, the
// contents table, the option buttons' value maps, the title screen as the
// base of the stack); FeLeave takes it down again; while it is on, FeUpdate
// runs its five step hooks once per logical step. The table of front-end
// sound names lives here too.
#pragma once

#include <cstdint>

#include "grubs/Gui/GuiBaseItemImpl.h"

// The sounds screens, buttons and transitions play.
enum FeSound : uint32_t
{
    kFeSound_ScreenIn,
    kFeSound_ScreenOut,
    kFeSound_MenuIn,
    kFeSound_MenuOut,
    kFeSound_Select,
    kFeSound_Back,
    kFeSound_Shift,
    kFeSound_HighlightShift,
    kFeSound_Reject,
    kFeSound_PanelOpen,
    kFeSound_PanelClose,
    kFeSound_PanelShift,
    kFeSound_PanelBack,
    kFeSound_Count
};
const char* FeGetSoundName(uint32_t uSound);
void FePlayFrontEndSound(uint32_t uSound);
// Entry 0 to 3 (screen in, screen out, menu in, menu out).
void FePlayTransitionSound(uint32_t uEntry);

// The audio groups (the audio manager's by default); false: no audio
// manager, the groups are neither loaded nor unloaded.
struct FeAudioGroupLinks
{
    bool (*pfnLoadGroup)(const char* pszGroup) = nullptr;
    bool (*pfnUnloadGroup)(const char* pszGroup) = nullptr;
};
void FeSetAudioGroupLinks(const FeAudioGroupLinks& links);

void FeEnter();
void FeLeave();
void FeUpdate();
bool FeIsActive();

// The five step hooks, in the order FeUpdate calls them: the transition
// runner, the slide, the darkening, the foreground, the background (null
// when idle).
inline constexpr uint32_t kFeStepHooks = 5;
using FeStepHook = void (*)(float fMs);
void FeSetStepHook(uint32_t uIndex, FeStepHook pfnHook);
FeStepHook FeGetStepHook(uint32_t uIndex);
// The front end's own hooks back.
void FeResetStepHooks();

// The handle is taken over and released: true when the item is visible,
// enabled and selectable.
bool FeIsItemUsable(Gui::BaseItem item);
